#pragma once
// A query result held whole in memory: the record sets are client-side, so a
// backend runs the statement once, hands every row over and keeps nothing open.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kv::ado {

// ADO's data type codes, as DbRecordSet::field_type reports them.
enum AdoType : int32_t {
    AD_EMPTY = 0,
    AD_SMALLINT = 2,
    AD_INTEGER = 3,
    AD_SINGLE = 4,
    AD_DOUBLE = 5,
    AD_DATE = 7,
    AD_BSTR = 8,
    AD_BOOLEAN = 11,
    AD_DECIMAL = 14,
    AD_TINYINT = 16,
    AD_BIGINT = 20,
    AD_UNSIGNED_BIGINT = 21,
    AD_BINARY = 128,
    AD_CHAR = 129,
    AD_WCHAR = 130,
    AD_NUMERIC = 131,
    AD_DBDATE = 133,
    AD_DBTIME = 134,
    AD_DBTIMESTAMP = 135,
    AD_VARCHAR = 200,
    AD_LONGVARCHAR = 201,
    AD_VARWCHAR = 202,
    AD_LONGVARWCHAR = 203,
    AD_VARBINARY = 204,
    AD_LONGVARBINARY = 205,
};

enum class ValueKind : uint8_t {
    empty,    // no value at all
    null,     // SQL NULL
    integer,  // whole number in `integer`; `text` set when it does not fit (unsigned 64-bit)
    real,     // double in `real`
    single,   // float stored in `real`
    decimal,  // exact number kept as the source's text
    text,
    boolean,  // `integer` 0 or 1
    date,     // text "YYYY-MM-DD hh:mm:ss" (or the date or time part alone)
    bytes,
};

struct Value {
    ValueKind kind = ValueKind::empty;
    int64_t integer = 0;
    double real = 0.0;
    std::string text;

    static Value null_value() { return Value{ValueKind::null, 0, 0.0, {}}; }
    static Value of_int(int64_t v) { return Value{ValueKind::integer, v, 0.0, {}}; }
    static Value of_real(double v) { return Value{ValueKind::real, 0, v, {}}; }
    static Value of_single(float v) { return Value{ValueKind::single, 0, double(v), {}}; }
    static Value of_decimal(std::string t) { return Value{ValueKind::decimal, 0, 0.0, std::move(t)}; }
    static Value of_text(std::string t) { return Value{ValueKind::text, 0, 0.0, std::move(t)}; }
    static Value of_bool(bool b) { return Value{ValueKind::boolean, b ? 1 : 0, 0.0, {}}; }
    static Value of_date(std::string t) { return Value{ValueKind::date, 0, 0.0, std::move(t)}; }
    static Value of_bytes(std::string b) { return Value{ValueKind::bytes, 0, 0.0, std::move(b)}; }

    bool is_null_or_empty() const { return kind == ValueKind::empty || kind == ValueKind::null; }
};

struct Column {
    std::string name;
    int32_t type = AD_VARWCHAR;  // AdoType
    int64_t defined_size = 0;
    int32_t attributes = 0;
};

struct ResultTable {
    std::vector<Column> columns;
    std::vector<std::vector<Value>> rows;  // each row has columns.size() values
};

// Largest result a record set materialises, and the most a file reader holds of
// one table; a bigger one fails with a message instead of taking the desktop's
// memory. A sheet of 100,000 rows by 30 columns fits.
inline constexpr std::size_t kMaxResultBytes = std::size_t(256) << 20;

// Longest value a reader takes from a source, as bytes of UTF-8 (or raw bytes):
// no label prints more, and a longer one is refused before it is copied, so that
// memory grows with the rows read and never with one value. The largest 2-D
// symbol holds some 7,000 characters; a text line of a hundred fields of that
// size stays under this too.
inline constexpr std::size_t kMaxValueBytes = std::size_t(1) << 20;

// Most a reader takes of one record, its values together, as the same bytes: a
// label of a few symbols at the value bound fits, and a row of a thousand values
// near the value bound is refused before it is held, so that a run costs what a
// few records cost however wide the table is.
inline constexpr std::size_t kMaxRecordBytes = std::size_t(4) << 20;
static_assert(kMaxValueBytes <= kMaxRecordBytes, "a record holds at least one value at the bound");

// Bytes of a value's own text or bytes, and of a record's values together, for
// the record bound.
inline std::size_t value_bytes(const Value& v) { return v.text.size(); }
inline std::size_t record_bytes(const std::vector<Value>& row)
{
    std::size_t n = 0;
    for (const Value& v : row)
        n += value_bytes(v);
    return n;
}

// Size of a value in memory, for the bound above: a text held in the value
// itself costs nothing more.
inline std::size_t value_footprint(const Value& v)
{
    return sizeof(Value) + (v.text.capacity() > std::string().capacity() ? v.text.capacity() + 1 : 0);
}

// Text forms shared by the readers and the conversions.
std::string integral_text(double v);          // whole value, every digit; empty when not whole
std::string format_g(double v, int digits);   // printf "%.<digits>g"
// Decimal text of an exact number read as a double; 0 when it is no number.
bool parse_number(const std::string& text, double& out);
bool parse_int64(const std::string& text, int64_t& out);

} // namespace kv::ado
