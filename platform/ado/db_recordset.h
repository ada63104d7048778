#pragma once
// DbRecordSet: the rows of one statement, read whole when it is opened and then
// walked on the client. Copies share the rows and the position.
//
// A closed record set reads as empty and stands at its end (at_end() is true),
// so a loop "until at_end" over it always ends.

#include "platform/ado/db_connection.h"
#include "platform/ado/result.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kv::ado {

// A field by name (case-insensitive) or by position from 0.
struct FieldRef {
    std::string name;
    int position = 0;
    bool by_name = false;
    FieldRef(int p) : position(p) {}
    FieldRef(const char* n) : name(n ? n : ""), by_name(true) {}
    FieldRef(const std::string& n) : name(n), by_name(true) {}
};

// ADO's command types of DbRecordSet::open.
inline constexpr int kSourceText = 1;
inline constexpr int kSourceTable = 2;

// The conversions of field_text and field_variant_text, for any value.
std::string value_as_field_text(const Value& v, int32_t column_type);
std::string value_as_variant_text(const Value& v);
double value_as_double(const Value& v);
int64_t value_as_long(const Value& v);

class DbRecordSet {
public:
    DbRecordSet();
    ~DbRecordSet();
    DbRecordSet(const DbRecordSet&) = default;
    DbRecordSet& operator=(const DbRecordSet&) = default;

    void destroy();
    DbRecordSet copy() const { return *this; }

    bool set_connection(const DbConnection& connection);
    DbConnection connection() const;

    // A table name (source kind 2) is read as "select * from [name]"; any
    // other kind takes the text as a statement.
    bool open(const std::string& source, int source_kind = kSourceText);
    bool close();

    std::string field_text(const FieldRef& field = 0) const;
    std::string field_variant_text(const FieldRef& field = 0) const;
    double field_double(const FieldRef& field = 0) const;
    float field_float(const FieldRef& field = 0) const;
    int64_t field_long(const FieldRef& field = 0) const;

    bool move_first();
    bool move_next();
    bool move_previous();
    // rows from start: 1 the first row (the default), 0 the current row, 2 the last.
    bool move(int64_t rows, int start = 1);

    std::string field_name(int position) const;
    int field_type(const FieldRef& field = 0) const;
    bool lacks_field(const FieldRef& field) const;

    // "field op value" (=, <>, <, >, <=, >=, LIKE with * or % wildcards);
    // direction 1 searches forward, -1 backward. True when a row was found.
    bool find(const std::string& criteria, int direction = 1);
    bool find_from();
    // Criteria joined by AND; the empty text shows every row again.
    bool set_filter(const std::string& filter);

    bool state() const;
    int status() const;
    int64_t record_count() const;
    int field_count() const;
    bool at_end() const;
    // From 1; -2 before the first row, -3 after the last, -1 when closed.
    int64_t position() const;
    // Appends every table name of the bound connection's schema.
    int list_tables(std::vector<std::string>& names);

    std::string last_error() const;

private:
    struct State;
    const Value* cell(const FieldRef& field, const Column** column = nullptr) const;
    int column_index(const FieldRef& field) const;
    bool fail(const std::string& message) const;
    bool search(int skip);
    std::shared_ptr<State> state_;
};

} // namespace kv::ado
