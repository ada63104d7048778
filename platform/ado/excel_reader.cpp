// Excel workbooks: .xls (BIFF) through freexl, .xlsx through libzip and expat,
// each part inflated and parsed a piece at a time.
// With a header row the first row of a sheet holds the field names and the
// sheet reads as the table "<sheet>$", as Jet names it.
#include "platform/ado/memory_tables.h"
#include "platform/ado/refusal.h"
#include "platform/ado/xls_directory.h"

#include <expat.h>
#include <freexl.h>
#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string_view>

namespace kv::ado {

namespace {

// A header cell's text: numbers as the cell shows them.
std::string header_text(const Value& v)
{
    switch (v.kind) {
    case ValueKind::integer:
        return std::to_string(v.integer);
    case ValueKind::real: {
        const std::string whole = integral_text(v.real);
        return whole.empty() ? format_g(v.real, 15) : whole;
    }
    case ValueKind::empty:
    case ValueKind::null:
        return {};
    default:
        return v.text;
    }
}

// Rows of cells into a table: the header row names the columns, wholly empty
// rows at the end are dropped (Excel keeps formatted but empty rows).
void shape_table(std::vector<std::vector<Value>> cells, bool header_row, LoadedTable& t)
{
    size_t width = 0;
    for (const auto& r : cells)
        for (size_t c = r.size(); c > 0; --c)
            if (!r[c - 1].is_null_or_empty()) {
                width = std::max(width, c);
                break;
            }
    auto empty_row = [](const std::vector<Value>& r) {
        for (const auto& v : r)
            if (!v.is_null_or_empty())
                return false;
        return true;
    };
    while (!cells.empty() && empty_row(cells.back()))
        cells.pop_back();
    // The table starts at the first row that holds anything, as the sheet's used range does.
    size_t lead = 0;
    while (lead < cells.size() && empty_row(cells[lead]))
        ++lead;
    cells.erase(cells.begin(), cells.begin() + long(lead));
    size_t first = 0;
    t.columns.assign(width, std::string());
    if (header_row && !cells.empty()) {
        for (size_t c = 0; c < width && c < cells[0].size(); ++c)
            t.columns[c] = header_text(cells[0][c]);
        first = 1;
    }
    for (size_t r = first; r < cells.size(); ++r) {
        cells[r].resize(width, Value::null_value());
        t.rows.push_back(std::move(cells[r]));
    }
}

// ---------------------------------------------------------------- refusals
// One routine per cause; each names the file when the reader is given one.

std::string naming(std::vector<std::string> pieces, const std::string& path)
{
    if (!path.empty()) {
        pieces.back() += "：";
        pieces.push_back(path);
    }
    return refusal(pieces);
}
// A refusal from below (the in-memory tables) with the workbook it came from.
std::string with_file(const std::string& text, const std::string& path)
{
    return path.empty() ? text : text + refusal({"：", path});
}
std::string mb(size_t bytes) { return std::to_string(bytes >> 20); }
std::string file_too_large(const std::string& path) { return refusal({"Excel 工作簿太大，无法读取：", path}); }
std::string password_protected(const std::string& path) { return refusal({"Excel 工作簿有密码保护：", path}); }
std::string cannot_read(const std::string& path) { return refusal({"Excel 工作簿无法读取：", path}); }
std::string no_workbook(const std::string& path) { return refusal({"文件不是 Excel 工作簿：", path}); }
std::string damaged_workbook(const std::string& path) { return refusal({"Excel 工作簿已损坏：", path}); }
std::string damaged_strings(const std::string& path) { return refusal({"Excel 工作簿的字符串已损坏：", path}); }
std::string damaged_sheet(const std::string& sheet, const std::string& path)
{
    return naming({"Excel 工作簿的工作表“", sheet, "”已损坏"}, path);
}
std::string sheet_gone(const std::string& sheet, const std::string& path)
{
    return naming({"Excel 工作簿的工作表“", sheet, "”不存在"}, path);
}
std::string sheet_too_large(const std::string& sheet, const std::string& path)
{
    return naming({"Excel 工作表“", sheet, "”太大，无法读取（超过 ", mb(kMaxResultBytes), " MB）"}, path);
}
// Every part within its bound, but not all of them together.
std::string workbook_too_large(const std::string& path)
{
    return refusal({"Excel 工作簿太大，无法读取（超过 ", mb(kMaxResultBytes), " MB）：", path});
}
std::string workbook_inflates(const std::string& path)
{
    return refusal({"Excel 工作簿解压后超过 ", mb(kMaxFileSourceBytes), " MB，工作簿不能这么大：", path});
}

// ---------------------------------------------------------------- .xls

struct XlsHandle {
    const void* h = nullptr;
    ~XlsHandle()
    {
        if (h)
            freexl_close(h);
    }
};

// ---------------------------------------------------------------- .xlsx

bool is_date_format_code(const std::string& code)
{
    bool quoted = false, bracket = false;
    for (size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == '\\')
            ++i;
        else if (c == '[')
            bracket = true;
        else if (c == ']')
            bracket = false;
        else if (!bracket && std::strchr("dDmMyYhHsS", c))
            return true;
    }
    return false;
}

bool is_builtin_date_format(int id)
{
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

// Excel's day count from 1899-12-30 (from 1904-01-01 in a 1904 workbook) as
// "YYYY-MM-DD", with the time when it has one.
std::string serial_date_text(double serial, bool date1904)
{
    if (!(serial >= 0) || serial > 2958465.0)
        return format_g(serial, 15);
    if (date1904)
        serial += 1462;
    long long secs = std::llround(serial * 86400.0);
    long long days = secs / 86400;
    secs %= 86400;
    // Civil date from days since 1970-01-01 (Howard Hinnant's algorithm).
    long long z = days - 25569 + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long y = yoe + era * 400;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const long long d = doy - (153 * mp + 2) / 5 + 1;
    const long long m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2)
        ++y;
    char buf[96];
    if (secs == 0)
        std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lld", y, m, d);
    else
        std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld", y, m, d, secs / 3600,
                      secs / 60 % 60, secs % 60);
    return buf;
}

// "BC12" -> column 54 (0-based), row 11; false for a broken reference.
bool parse_cell_ref(const char* ref, size_t& col, size_t& row)
{
    col = 0;
    size_t i = 0, letters = 0;
    for (; ref[i] >= 'A' && ref[i] <= 'Z'; ++i, ++letters)
        col = col * 26 + size_t(ref[i] - 'A' + 1);
    if (letters == 0 || letters > 3)
        return false;
    row = 0;
    size_t digits = 0;
    for (; ref[i] >= '0' && ref[i] <= '9'; ++i, ++digits)
        row = row * 10 + size_t(ref[i] - '0');
    if (digits == 0 || digits > 7 || ref[i] != 0 || row == 0)
        return false;
    --col;
    --row;
    return true;
}

// Column 54 (0-based), row 11 -> "BC12".
std::string cell_ref(size_t col, size_t row)
{
    std::string letters;
    for (size_t c = col + 1; c > 0; c = (c - 1) / 26)
        letters.insert(letters.begin(), char('A' + (c - 1) % 26));
    return letters + std::to_string(row + 1);
}

// A cell past kMaxValueBytes: the sheet and the cell name the field.
std::string cell_too_long(const std::string& sheet, size_t col, size_t row, const std::string& path)
{
    return value_too_long("Excel", sheet + "!" + cell_ref(col, row), path);
}

constexpr size_t kMaxColumns = 16384;
constexpr size_t kMaxRows = 1048576;

} // namespace

bool read_xls_workbook(const std::string& path, bool header_row, std::vector<LoadedTable>& tables, std::string& error)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && size_t(st.st_size) > kMaxFileSourceBytes) {
        error = file_too_large(path);
        return false;
    }
    if (!xls_directory_names_fit(path)) {
        error = damaged_workbook(path);
        return false;
    }
    XlsHandle wb;
    if (freexl_open(path.c_str(), &wb.h) != FREEXL_OK) {
        error = cannot_read(path);
        return false;
    }
    unsigned int password = 0, sheets = 0;
    if (freexl_get_info(wb.h, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK && password == FREEXL_BIFF_OBFUSCATED) {
        error = password_protected(path);
        return false;
    }
    if (freexl_get_info(wb.h, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK) {
        error = damaged_workbook(path);
        return false;
    }
    // One bound for every sheet of the workbook together: `held` is what the
    // sheets before this one hold.
    size_t held = 0;
    const auto too_large = [&](const char* name) {
        error = held == 0 ? sheet_too_large(std::string(name ? name : "") + "$", path) : workbook_too_large(path);
        return false;
    };
    const auto dimensions = [&](unsigned short s, const char*& name, unsigned int& rows, unsigned short& cols) {
        if (freexl_get_worksheet_name(wb.h, s, &name) != FREEXL_OK || freexl_select_active_worksheet(wb.h, s) != FREEXL_OK ||
            freexl_worksheet_dimensions(wb.h, &rows, &cols) != FREEXL_OK) {
            error = damaged_workbook(path);
            return false;
        }
        // A sheet of an .xls holds at most 65536 rows of 256 columns; a damaged
        // dimension record claims billions.
        if (rows > 65536 || cols > 256) {
            error = damaged_workbook(path);
            return false;
        }
        return true;
    };
    // Every cell of the declared ranges is held, set or not: a damaged file may
    // declare more than it holds. All the sheets are measured before any is read.
    const auto declared_bytes = [](unsigned int rows, unsigned short cols) {
        return uint64_t(rows) * cols * sizeof(Value) + rows * sizeof(std::vector<Value>);
    };
    {
        uint64_t declared = 0;
        for (unsigned short s = 0; s < sheets; ++s) {
            const char* name = nullptr;
            unsigned int rows = 0;
            unsigned short cols = 0;
            if (!dimensions(s, name, rows, cols))
                return false;
            if (declared_bytes(rows, cols) > kMaxResultBytes)
                return too_large(name);
            declared += declared_bytes(rows, cols);
            if (declared > kMaxResultBytes) {
                error = workbook_too_large(path);
                return false;
            }
        }
    }
    for (unsigned short s = 0; s < sheets; ++s) {
        const char* name = nullptr;
        unsigned int rows = 0;
        unsigned short cols = 0;
        if (!dimensions(s, name, rows, cols))
            return false;
        if (declared_bytes(rows, cols) > kMaxResultBytes - held)
            return too_large(name);
        std::vector<std::vector<Value>> cells(rows);
        size_t bytes = 0;
        for (unsigned int r = 0; r < rows; ++r) {
            cells[r].reserve(cols);
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue cell;
                if (freexl_get_cell_value(wb.h, r, c, &cell) != FREEXL_OK) {
                    error = damaged_workbook(path);
                    return false;
                }
                Value v = Value::null_value();
                switch (cell.type) {
                case FREEXL_CELL_INT:
                    v = Value::of_int(cell.value.int_value);
                    break;
                case FREEXL_CELL_DOUBLE:
                    v = Value::of_real(cell.value.double_value);
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                    if (cell.value.text_value && std::strlen(cell.value.text_value) > kMaxValueBytes) {
                        error = cell_too_long(std::string(name ? name : "") + "$", c, r, path);
                        return false;
                    }
                    v = Value::of_text(cell.value.text_value ? cell.value.text_value : "");
                    break;
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    v = Value::of_date(cell.value.text_value ? cell.value.text_value : "");
                    break;
                default:
                    break;
                }
                bytes += value_footprint(v);
                cells[r].push_back(std::move(v));
            }
            if (record_bytes(cells[r]) > kMaxRecordBytes) {
                error = record_too_long("Excel", int64_t(r) + 1, path, std::string(name ? name : "") + "$");
                return false;
            }
            if (bytes > kMaxResultBytes - held)
                return too_large(name);
        }
        held += bytes;
        LoadedTable t;
        t.name = std::string(name ? name : "") + "$";
        shape_table(std::move(cells), header_row, t);
        tables.push_back(std::move(t));
    }
    return true;
}

namespace {

// ---------------------------------------------------------------- reading parts

// The bytes a workbook may put into memory, and what it may inflate to, are
// shared by all its parts: a part read twice (sheets naming one entry) counts twice.
struct Budget {
    size_t inflated = 0;  // out of the archive, every part
    size_t held = 0;      // names, strings, styles and tables, as a table's values hold them
    size_t sheets = 0;    // of `held`, what the tables of the sheets read so far hold
    size_t room() const { return held < kMaxResultBytes ? kMaxResultBytes - held : 0; }
};

// Deeper than any part of a workbook nests; the parser's memory grows with the depth.
constexpr int kMaxXmlDepth = 256;

// Takes the elements of one part as the parser meets them.
class XmlPart {
public:
    enum class Stop { no, done, refused };
    virtual ~XmlPart() = default;
    virtual void open(const char* name, const char** attrs) = 0;
    virtual void close() = 0;
    virtual void text(const char*, size_t) {}
    // Set by the part to end the reading: done when it has what it needs,
    // refused when it cannot go on (the part says why).
    Stop stop = Stop::no;
};

const char* attribute(const char** attrs, const char* name)
{
    for (; attrs && *attrs; attrs += 2)
        if (std::strcmp(attrs[0], name) == 0)
            return attrs[1];
    return nullptr;
}

// A whole number at the start of an attribute or text, after blanks, as the
// readers of these parts take one; `fallback` when there is none.
long long leading_integer(const char* s, long long fallback)
{
    if (!s)
        return fallback;
    while (*s == ' ' || *s == '\t' || *s == '\r' || *s == '\n')
        ++s;
    const bool minus = *s == '-';
    if (*s == '-' || *s == '+')
        ++s;
    if (!std::isdigit(static_cast<unsigned char>(*s)))
        return fallback;
    long long n = 0;
    for (; std::isdigit(static_cast<unsigned char>(*s)); ++s)
        n = n > (LLONG_MAX - 9) / 10 ? LLONG_MAX : n * 10 + (*s - '0');
    return minus ? -n : n;
}

bool is_xml_blank(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

// One expat parser, fed a piece at a time; no tree is built.
class XmlReader {
public:
    explicit XmlReader(XmlPart& part) : part_(part), parser_(XML_ParserCreate(nullptr))
    {
        if (!parser_)
            return;
        XML_SetUserData(parser_, this);
        XML_SetElementHandler(parser_, &XmlReader::on_open, &XmlReader::on_close);
        XML_SetCharacterDataHandler(parser_, &XmlReader::on_text);
        // No part of a workbook declares entities: one that does is refused before
        // it can expand them.
        XML_SetEntityDeclHandler(parser_, &XmlReader::on_entity);
    }
    ~XmlReader()
    {
        if (parser_)
            XML_ParserFree(parser_);
    }
    XmlReader(const XmlReader&) = delete;
    XmlReader& operator=(const XmlReader&) = delete;

    // False once the reading has ended: the part stopped it, or the XML is broken.
    bool feed(const char* data, size_t n, bool last)
    {
        if (!parser_) {
            broken_ = true;
            return false;
        }
        do {
            const size_t piece = std::min<size_t>(n, size_t(1) << 20);
            const bool final_piece = last && piece == n;
            if (XML_Parse(parser_, data, int(piece), final_piece) != XML_STATUS_OK || ended()) {
                if (part_.stop == XmlPart::Stop::no)
                    broken_ = true;
                return false;
            }
            data += piece;
            n -= piece;
        } while (n > 0);
        return true;
    }
    bool broken() const { return broken_; }

private:
    bool ended() const { return broken_ || part_.stop != XmlPart::Stop::no; }
    void halt() { XML_StopParser(parser_, XML_FALSE); }
    static void XMLCALL on_open(void* self, const XML_Char* name, const XML_Char** attrs)
    {
        auto& r = *static_cast<XmlReader*>(self);
        if (r.ended())
            return;
        if (++r.depth_ > kMaxXmlDepth) {
            r.broken_ = true;
            r.halt();
            return;
        }
        r.part_.open(name, attrs);
        if (r.ended())
            r.halt();
    }
    static void XMLCALL on_close(void* self, const XML_Char*)
    {
        auto& r = *static_cast<XmlReader*>(self);
        if (r.ended())
            return;
        --r.depth_;
        r.part_.close();
        if (r.ended())
            r.halt();
    }
    static void XMLCALL on_text(void* self, const XML_Char* s, int n)
    {
        auto& r = *static_cast<XmlReader*>(self);
        if (r.ended())
            return;
        r.part_.text(s, size_t(n));
        if (r.ended())
            r.halt();
    }
    static void XMLCALL on_entity(void* self, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                  const XML_Char*, const XML_Char*, const XML_Char*)
    {
        auto& r = *static_cast<XmlReader*>(self);
        r.broken_ = true;
        r.halt();
    }

    XmlPart& part_;
    XML_Parser parser_;
    int depth_ = 0;
    bool broken_ = false;
};

enum class PartRead {
    read,      // to its end, or as far as the part wanted
    missing,   // no such entry
    damaged,   // the archive cannot give it
    inflates,  // past what the whole workbook may inflate to
    broken,    // not well-formed XML
    refused,   // the part stopped the reading (it says why)
};

// Inflates one archive entry a piece at a time into the part, counting what it
// inflates to in the workbook's budget; `bytes` is the entry's share.
PartRead read_part(zip_t* z, const std::string& name, XmlPart& part, Budget& budget, size_t& bytes)
{
    bytes = 0;
    if (zip_name_locate(z, name.c_str(), 0) < 0)
        return PartRead::missing;
    zip_file_t* f = zip_fopen(z, name.c_str(), 0);
    if (!f)
        return PartRead::damaged;
    XmlReader xml(part);
    std::vector<char> buf(size_t(1) << 16);
    PartRead out = PartRead::read;
    for (;;) {
        const zip_int64_t n = zip_fread(f, buf.data(), buf.size());
        if (n < 0) {
            out = PartRead::damaged;
            break;
        }
        if (size_t(n) > kMaxFileSourceBytes - budget.inflated) {
            out = PartRead::inflates;
            break;
        }
        budget.inflated += size_t(n);
        bytes += size_t(n);
        if (!xml.feed(buf.data(), size_t(n), n == 0)) {
            out = xml.broken() ? PartRead::broken
                  : part.stop == XmlPart::Stop::refused ? PartRead::refused
                                                        : PartRead::read;
            break;
        }
        if (n == 0)
            break;
    }
    zip_fclose(f);
    return out;
}

// The same for a part already in memory.
PartRead read_part(std::string_view xml_text, XmlPart& part)
{
    XmlReader xml(part);
    if (xml.feed(xml_text.data(), xml_text.size(), true))
        return PartRead::read;
    return xml.broken() ? PartRead::broken : part.stop == XmlPart::Stop::refused ? PartRead::refused : PartRead::read;
}

// What the elements of the parts are to the readers. An element that is none of
// these, and all below it, is passed over.
enum Role : uint8_t {
    kOther,
    kRoot,
    kSheetData, kRow, kCell, kValue,
    kItem, kItemText, kRun, kRunText,  // a string item (<si>, <is>) and its text
    kSheets, kSheet, kWorkbookPr,
    kRelationship,
    kNumFmts, kNumFmt, kCellXfs, kXf,
};

// The shown text of a string item: its first <t>, or the first <t> of each run
// <r>; phonetic runs (<rPh>) are not shown. Blank text counts as none, as it did
// for the tree reader we had.
class StringItem {
public:
    void start()
    {
        text.clear();
        too_long = false;
        seen_text_ = false;
    }
    Role open(Role parent, const char* name)
    {
        if (parent == kItem && std::strcmp(name, "t") == 0 && !seen_text_) {
            seen_text_ = true;
            mark_ = text.size();
            return kItemText;
        }
        if (parent == kItem && std::strcmp(name, "r") == 0) {
            seen_run_text_ = false;
            return kRun;
        }
        if (parent == kRun && std::strcmp(name, "t") == 0 && !seen_run_text_) {
            seen_run_text_ = true;
            mark_ = text.size();
            return kRunText;
        }
        return kOther;
    }
    void close(Role role)
    {
        if ((role == kItemText || role == kRunText) && !too_long && is_xml_blank(std::string_view(text).substr(mark_)))
            text.resize(mark_);
    }
    bool takes_text(Role role) const { return role == kItemText || role == kRunText; }
    // The text from the part, unless it grows past kMaxValueBytes: then it is
    // dropped and the item marked, before the text is held whole.
    void take(const char* s, size_t n)
    {
        if (too_long)
            return;
        if (text.size() + n > kMaxValueBytes) {
            too_long = true;
            text = std::string();
            return;
        }
        text.append(s, n);
    }
    std::string text;
    bool too_long = false;

private:
    bool seen_text_ = false, seen_run_text_ = false;
    size_t mark_ = 0;
};

// The shared strings, one text after another.
struct SharedStrings {
    std::string text;
    std::vector<uint32_t> ends;
    std::vector<uint32_t> too_long;  // items past kMaxValueBytes, held empty, in order
    size_t size() const { return ends.size(); }
    bool is_too_long(size_t i) const { return std::binary_search(too_long.begin(), too_long.end(), uint32_t(i)); }
    std::string_view at(size_t i) const
    {
        const size_t begin = i == 0 ? 0 : ends[i - 1];
        return std::string_view(text).substr(begin, ends[i] - begin);
    }
};

class SharedStringsPart : public XmlPart {
public:
    SharedStringsPart(SharedStrings& out, Budget& budget) : out_(out), budget_(budget) {}
    void open(const char* name, const char**) override
    {
        const Role parent = roles_.empty() ? kOther : roles_.back();
        Role role = kOther;
        if (roles_.empty())
            role = std::strcmp(name, "sst") == 0 ? kRoot : kOther;
        else if (parent == kRoot && std::strcmp(name, "si") == 0) {
            role = kItem;
            item_.start();
        } else if (parent != kOther && parent != kRoot)
            role = item_.open(parent, name);
        roles_.push_back(role);
    }
    void close() override
    {
        const Role role = roles_.back();
        roles_.pop_back();
        item_.close(role);
        if (role != kItem)
            return;
        if (!hold(item_.text.size() + sizeof(uint32_t)))
            return;
        // Refused only where a cell shows it: a string no cell uses costs nothing.
        if (item_.too_long && hold(sizeof(uint32_t)))
            out_.too_long.push_back(uint32_t(out_.ends.size()));
        out_.text += item_.text;
        out_.ends.push_back(uint32_t(out_.text.size()));
    }
    void text(const char* s, size_t n) override
    {
        if (roles_.empty() || !item_.takes_text(roles_.back()) || item_.too_long)
            return;
        // A text past its bound is dropped, not counted.
        if (item_.text.size() + n > kMaxValueBytes || hold(n))
            item_.take(s, n);
    }

private:
    bool hold(size_t n)
    {
        if (n > budget_.room()) {
            stop = Stop::refused;
            return false;
        }
        budget_.held += n;
        return true;
    }
    SharedStrings& out_;
    Budget& budget_;
    std::vector<Role> roles_;
    StringItem item_;
};

// Of the styles only what tells a date from a number: the number format of each
// cell format, read no further than the cell formats and custom formats go.
class StylesPart : public XmlPart {
public:
    explicit StylesPart(Budget& budget) : budget_(budget) {}
    void open(const char* name, const char** attrs) override
    {
        const Role parent = roles_.empty() ? kOther : roles_.back();
        Role role = kOther;
        if (roles_.empty())
            role = std::strcmp(name, "styleSheet") == 0 ? kRoot : kOther;
        else if (parent == kRoot && std::strcmp(name, "numFmts") == 0 && !seen_formats_)
            role = kNumFmts, seen_formats_ = true;
        else if (parent == kRoot && std::strcmp(name, "cellXfs") == 0 && !seen_xfs_)
            role = kCellXfs, seen_xfs_ = true;
        else if (parent == kNumFmts && std::strcmp(name, "numFmt") == 0) {
            if (hold(sizeof(CustomFormat))) {
                const char* code = attribute(attrs, "formatCode");
                custom_.push_back({int(std::clamp<long long>(leading_integer(attribute(attrs, "numFmtId"), 0),
                                                             INT_MIN, INT_MAX)),
                                   is_date_format_code(code ? code : "")});
            }
        } else if (parent == kCellXfs && std::strcmp(name, "xf") == 0) {
            if (hold(sizeof(int)))
                xf_formats_.push_back(int(
                    std::clamp<long long>(leading_integer(attribute(attrs, "numFmtId"), 0), INT_MIN, INT_MAX)));
        }
        roles_.push_back(role);
    }
    void close() override
    {
        const Role role = roles_.back();
        roles_.pop_back();
        if (role == kNumFmts)
            formats_done_ = true;
        else if (role == kCellXfs)
            xfs_done_ = true;
        // Fonts, fills, borders and the rest say nothing of dates.
        if (formats_done_ && xfs_done_)
            stop = Stop::done;
    }
    bool refused() const { return stop == Stop::refused; }

    // Whether each cell format shows a date; a later custom format of one id wins.
    std::vector<bool> date_styles()
    {
        std::stable_sort(custom_.begin(), custom_.end(),
                         [](const CustomFormat& a, const CustomFormat& b) { return a.id < b.id; });
        std::vector<bool> out;
        out.reserve(xf_formats_.size());
        for (const int id : xf_formats_) {
            auto it = std::upper_bound(custom_.begin(), custom_.end(), id,
                                       [](int v, const CustomFormat& f) { return v < f.id; });
            out.push_back(it != custom_.begin() && (it - 1)->id == id ? (it - 1)->date : is_builtin_date_format(id));
        }
        return out;
    }

private:
    struct CustomFormat {
        int id;
        bool date;
    };
    bool hold(size_t n)
    {
        if (n > budget_.room()) {
            stop = Stop::refused;
            return false;
        }
        budget_.held += n;
        return true;
    }
    Budget& budget_;
    std::vector<Role> roles_;
    std::vector<CustomFormat> custom_;
    std::vector<int> xf_formats_;
    bool seen_formats_ = false, seen_xfs_ = false, formats_done_ = false, xfs_done_ = false;
};

struct SheetEntry {
    std::string name;  // as listed, with its "$"
    std::string rel;   // r:id
};

// xl/workbook.xml: the sheets in their order and the date system.
class WorkbookPart : public XmlPart {
public:
    WorkbookPart(std::vector<SheetEntry>& sheets, bool& date1904, Budget& budget)
        : sheets_(sheets), date1904_(date1904), budget_(budget)
    {
    }
    void open(const char* name, const char** attrs) override
    {
        const Role parent = roles_.empty() ? kOther : roles_.back();
        Role role = kOther;
        if (roles_.empty())
            role = std::strcmp(name, "workbook") == 0 ? kRoot : kOther;
        else if (parent == kRoot && std::strcmp(name, "workbookPr") == 0 && !seen_pr_) {
            seen_pr_ = true;
            const char* d = attribute(attrs, "date1904");
            date1904_ = d && (std::strcmp(d, "1") == 0 || std::strcmp(d, "true") == 0);
        } else if (parent == kRoot && std::strcmp(name, "sheets") == 0 && !seen_sheets_)
            role = kSheets, seen_sheets_ = true;
        else if (parent == kSheets && std::strcmp(name, "sheet") == 0) {
            const char* n = attribute(attrs, "name");
            const char* id = attribute(attrs, "r:id");
            SheetEntry e{std::string(n ? n : "") + "$", id ? id : ""};
            const size_t cost = sizeof e + e.name.size() + e.rel.size();
            if (cost > budget_.room()) {
                stop = Stop::refused;
                return;
            }
            budget_.held += cost;
            sheets_.push_back(std::move(e));
        }
        roles_.push_back(role);
    }
    void close() override { roles_.pop_back(); }

private:
    std::vector<SheetEntry>& sheets_;
    bool& date1904_;
    Budget& budget_;
    std::vector<Role> roles_;
    bool seen_pr_ = false, seen_sheets_ = false;
};

// xl/_rels/workbook.xml.rels: where each sheet's part is; a later one of an id wins.
class RelationshipsPart : public XmlPart {
public:
    RelationshipsPart(std::map<std::string, std::string>& targets, Budget& budget) : targets_(targets), budget_(budget)
    {
    }
    void open(const char* name, const char** attrs) override
    {
        Role role = kOther;
        if (roles_.empty())
            role = std::strcmp(name, "Relationships") == 0 ? kRoot : kOther;
        else if (roles_.back() == kRoot && std::strcmp(name, "Relationship") == 0) {
            const char* id = attribute(attrs, "Id");
            const char* target = attribute(attrs, "Target");
            std::string key = id ? id : "";
            std::string to = target ? target : "";
            const size_t cost = 64 + key.size() + to.size();  // and the map's node
            if (cost > budget_.room()) {
                stop = Stop::refused;
                return;
            }
            budget_.held += cost;
            targets_[std::move(key)] = std::move(to);
        }
        roles_.push_back(role);
    }
    void close() override { roles_.pop_back(); }

private:
    std::map<std::string, std::string>& targets_;
    Budget& budget_;
    std::vector<Role> roles_;
};

// What the first reading of a sheet finds: where its table lies.
struct SheetExtent {
    size_t width = 0;  // up to the last column that holds a value
    bool has_rows = false;
    size_t first = 0, last = 0;  // the first and last row that hold a value
    size_t held = 0;             // what its table holds, as values
};

// One sheet, read twice: `scan` checks every cell, finds the extent and what the
// table will hold; `load` puts its rows into the sink one at a time. Rows stay
// sparse while read: a cell far to the right costs the empty cells before it only
// in the count, until the table's width is known.
class SheetPart : public XmlPart {
public:
    enum class Pass { scan, load };
    enum class Fault { none, damaged, too_large, sink, value_too_long, record_too_long };

    SheetPart(Pass pass, const SharedStrings& shared, const std::vector<bool>& date_styles, bool date1904,
              bool header_row, size_t room, SheetExtent& extent, const std::string& name, TableSink* sink)
        : pass_(pass), shared_(shared), date_styles_(date_styles), date1904_(date1904), header_row_(header_row),
          room_(room), extent_(extent), name_(name), sink_(sink)
    {
        if (pass_ == Pass::load)
            values_.assign(extent_.width, Value::null_value());
        next_out_ = extent_.first + (header_row_ ? 1 : 0);
    }

    Fault fault = Fault::none;
    std::string sink_error;
    // The cell being read, for a refusal.
    size_t column() const { return col_; }
    size_t row() const { return row_; }

    void open(const char* name, const char** attrs) override
    {
        const Role parent = roles_.empty() ? kOther : roles_.back();
        Role role = kOther;
        if (roles_.empty())
            role = std::strcmp(name, "worksheet") == 0 ? kRoot : kOther;
        else if (parent == kRoot && std::strcmp(name, "sheetData") == 0 && !seen_data_)
            role = kSheetData, seen_data_ = true;
        else if (parent == kSheetData && std::strcmp(name, "row") == 0) {
            role = kRow;
            begin_row(attrs);
        } else if (parent == kRow && std::strcmp(name, "c") == 0) {
            role = kCell;
            begin_cell(attrs);
        } else if (parent == kCell && std::strcmp(name, "v") == 0 && !seen_v_) {
            role = kValue, seen_v_ = true;
            raw_.clear();
        } else if (parent == kCell && std::strcmp(name, "is") == 0 && !seen_is_) {
            role = kItem, seen_is_ = true;
            item_.start();
        } else if (parent == kItem || parent == kRun)
            role = item_.open(parent, name);
        roles_.push_back(role);
    }

    void close() override
    {
        const Role role = roles_.back();
        roles_.pop_back();
        if (role == kValue && is_xml_blank(raw_))
            raw_.clear();
        item_.close(role);
        if (role == kCell)
            end_cell();
        else if (role == kRow)
            end_row();
    }

    void text(const char* s, size_t n) override
    {
        const Role role = roles_.empty() ? kOther : roles_.back();
        const bool value = role == kValue;
        if (!value && !item_.takes_text(role))
            return;
        // One value may not pass its own bound, read before it is held whole.
        if ((value ? raw_ : item_.text).size() + n > kMaxValueBytes)
            return fail(Fault::value_too_long);
        // A cell's text is held once the cell ends: it may not pass the room left.
        if (raw_.size() + item_.text.size() + n > room_left())
            return fail(Fault::too_large);
        (value ? raw_ : item_.text).append(s, n);
    }

    // After the load pass: the table of a sheet without rows.
    bool finish()
    {
        if (!began_)
            return begin();
        return true;
    }

private:
    size_t room_left() const
    {
        // Rows before the first and after the last that hold a value are not held.
        const size_t upto = std::min(row_, extent_.last);
        const size_t rows = extent_.has_rows && upto >= extent_.first ? upto - extent_.first + 1 : 0;
        const size_t held = rows * (extent_.width * sizeof(Value) + sizeof(std::vector<Value>)) + text_;
        return held < room_ ? room_ - held : 0;
    }

    void fail(Fault f)
    {
        if (fault == Fault::none)
            fault = f;
        stop = Stop::refused;
    }

    void begin_row(const char** attrs)
    {
        size_t r = next_row_;
        if (const char* a = attribute(attrs, "r")) {
            const long long n = leading_integer(a, 0);
            if (n < 1 || size_t(n) > kMaxRows || size_t(n - 1) < next_row_)
                return fail(Fault::damaged);
            r = size_t(n - 1);
        }
        next_row_ = r + 1;
        row_ = r;
        next_col_ = 0;
        row_width_ = 0;
        row_bytes_ = 0;
    }

    void begin_cell(const char** attrs)
    {
        size_t col = next_col_, ref_row = row_;
        if (const char* ref = attribute(attrs, "r"))
            if (!parse_cell_ref(ref, col, ref_row) || ref_row != row_ || col >= kMaxColumns)
                return fail(Fault::damaged);
        next_col_ = col + 1;
        col_ = col;
        const char* t = attribute(attrs, "t");
        type_ = t ? t : "";
        style_ = size_t(std::max(0LL, leading_integer(attribute(attrs, "s"), 0)));
        raw_.clear();
        item_.start();
        seen_v_ = seen_is_ = false;
    }

    void end_cell()
    {
        Value v = Value::null_value();
        if (type_ == "s") {
            const long long i = leading_integer(raw_.c_str(), -1);
            if (i < 0 || size_t(i) >= shared_.size())
                return fail(Fault::damaged);
            if (shared_.is_too_long(size_t(i)))
                return fail(Fault::value_too_long);
            v = Value::of_text(std::string(shared_.at(size_t(i))));
        } else if (type_ == "inlineStr") {
            v = Value::of_text(item_.text);
        } else if (type_ == "str" || type_ == "e") {
            v = Value::of_text(raw_);
        } else if (type_ == "d") {
            // An ISO 8601 date cell: "2024-03-15T12:00:00" reads as "2024-03-15 12:00:00".
            std::string t = raw_;
            if (t.size() > 10 && t[10] == 'T')
                t[10] = ' ';
            v = Value::of_date(t.substr(0, 19));
        } else if (type_ == "b") {
            v = Value::of_bool(raw_ == "1");
        } else if (!raw_.empty()) {
            double d = 0;
            if (!parse_number(raw_, d))
                v = Value::of_text(raw_);
            else
                v = style_ < date_styles_.size() && date_styles_[style_] ? Value::of_date(serial_date_text(d, date1904_))
                                                                         : Value::of_real(d);
        }
        if (!v.is_null_or_empty())
            row_width_ = std::max(row_width_, col_ + 1);
        text_ += value_footprint(v) - sizeof(Value);
        row_bytes_ += value_bytes(v);
        if (row_bytes_ > kMaxRecordBytes)
            return fail(Fault::record_too_long);
        // A later cell of the same column wins, as it would in the sheet's order.
        if (pass_ == Pass::load && col_ < values_.size())
            values_[col_] = std::move(v);
    }

    void end_row()
    {
        if (pass_ == Pass::scan) {
            if (row_width_ > 0) {
                if (!extent_.has_rows)
                    extent_.first = row_;
                extent_.has_rows = true;
                extent_.last = row_;
                extent_.width = std::max(extent_.width, row_width_);
            }
            // The table holds every row as wide as the widest.
            if (room_left() == 0)
                return fail(Fault::too_large);
            const size_t rows = extent_.has_rows ? extent_.last - extent_.first + 1 : 0;
            extent_.held = rows * (extent_.width * sizeof(Value) + sizeof(std::vector<Value>)) + text_;
            return;
        }
        if (extent_.has_rows && row_ >= extent_.first && row_ <= extent_.last) {
            if (header_row_ && row_ == extent_.first) {
                std::vector<std::string> names(extent_.width);
                for (size_t c = 0; c < names.size(); ++c)
                    names[c] = header_text(values_[c]);
                if (!begin(std::move(names)))
                    return;
            } else {
                if (!began_ && !begin())
                    return;
                // Rows the sheet leaves out between held ones are blank rows of the table.
                for (; next_out_ < row_; ++next_out_) {
                    std::vector<Value> blank(extent_.width, Value::null_value());
                    if (!put(blank))
                        return;
                }
                if (!put(values_))
                    return;
                next_out_ = row_ + 1;
            }
        }
        values_.assign(extent_.width, Value::null_value());
    }

    bool begin(std::vector<std::string> names = {})
    {
        began_ = true;
        names.resize(extent_.width);
        if (!sink_->begin_table(name_, std::move(names), sink_error)) {
            fail(Fault::sink);
            return false;
        }
        return true;
    }
    bool put(std::vector<Value>& row)
    {
        if (!sink_->add_row(row, sink_error)) {
            fail(Fault::sink);
            return false;
        }
        return true;
    }

    const Pass pass_;
    const SharedStrings& shared_;
    const std::vector<bool>& date_styles_;
    const bool date1904_, header_row_;
    const size_t room_;
    SheetExtent& extent_;
    const std::string& name_;
    TableSink* sink_;

    std::vector<Role> roles_;
    bool seen_data_ = false, seen_v_ = false, seen_is_ = false, began_ = false;
    size_t next_row_ = 0, row_ = 0, next_col_ = 0, col_ = 0, row_width_ = 0, style_ = 0, text_ = 0, next_out_ = 0;
    size_t row_bytes_ = 0;  // the row's values so far, for the record bound
    std::string type_, raw_;
    StringItem item_;
    std::vector<Value> values_;  // the row being read, as wide as the table (load)
};

// The refusal of a part that did not read.
std::string part_refusal(PartRead r, const std::string& path)
{
    switch (r) {
    case PartRead::inflates: return workbook_inflates(path);
    case PartRead::refused: return workbook_too_large(path);
    default: return damaged_workbook(path);
    }
}

// Reads a sheet's part (through `read`, once per pass) into the sink.
template <class ReadPart>
bool read_sheet(ReadPart read, const SharedStrings& shared, const std::vector<bool>& date_styles, bool date1904,
                bool header_row, const std::string& name, Budget& budget, SheetExtent& extent, TableSink* sink,
                SheetPart::Pass pass, const std::string& path, std::string& error)
{
    SheetPart part(pass, shared, date_styles, date1904, header_row, budget.room(), extent, name, sink);
    const PartRead r = read(part);
    if (part.fault == SheetPart::Fault::too_large) {
        // The sheet itself, or the sheet together with the ones before it.
        error = budget.sheets == 0 ? sheet_too_large(name, path) : workbook_too_large(path);
        return false;
    }
    if (part.fault == SheetPart::Fault::value_too_long) {
        error = cell_too_long(name, part.column(), part.row(), path);
        return false;
    }
    if (part.fault == SheetPart::Fault::record_too_long) {
        error = record_too_long("Excel", int64_t(part.row()) + 1, path, name);
        return false;
    }
    if (part.fault == SheetPart::Fault::sink) {
        error = with_file(part.sink_error, path);
        return false;
    }
    if (part.fault == SheetPart::Fault::damaged || r == PartRead::broken) {
        error = damaged_sheet(name, path);
        return false;
    }
    if (r == PartRead::missing) {
        error = sheet_gone(name, path);
        return false;
    }
    if (r != PartRead::read) {
        error = part_refusal(r, path);
        return false;
    }
    if (pass == SheetPart::Pass::load) {
        if (!part.finish()) {
            error = with_file(part.sink_error, path);
            return false;
        }
        return true;
    }
    budget.held += extent.held;
    budget.sheets += extent.held;
    return true;
}

SharedStrings shared_strings_of(const std::vector<std::string>& texts)
{
    SharedStrings s;
    for (const auto& t : texts) {
        s.text += t;
        s.ends.push_back(uint32_t(s.text.size()));
    }
    return s;
}

} // namespace

bool read_xlsx_sheet_xml(const std::string& xml, const std::vector<std::string>& shared,
                         const std::vector<bool>& date_styles, bool header_row, LoadedTable& table, std::string& error,
                         bool date1904)
{
    const SharedStrings strings = shared_strings_of(shared);
    const auto from_memory = [&xml](XmlPart& part) { return read_part(xml, part); };
    Budget budget;
    SheetExtent extent;
    const std::string name = table.name;
    if (!read_sheet(from_memory, strings, date_styles, date1904, header_row, name, budget, extent, nullptr,
                    SheetPart::Pass::scan, std::string(), error))
        return false;
    std::vector<LoadedTable> tables;
    LoadedTablesSink sink(tables);
    if (!read_sheet(from_memory, strings, date_styles, date1904, header_row, name, budget, extent, &sink,
                    SheetPart::Pass::load, std::string(), error))
        return false;
    table = std::move(tables.front());
    table.name = name;
    return true;
}

bool read_xlsx_workbook(const std::string& path, bool header_row, TableSink& sink, std::string& error)
{
    int code = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (!z) {
        error = cannot_read(path);
        return false;
    }
    struct Closer {
        zip_t* z;
        ~Closer() { zip_discard(z); }
    } closer{z};

    Budget budget;
    size_t bytes = 0;
    std::vector<SheetEntry> sheets;
    bool date1904 = false;
    WorkbookPart workbook(sheets, date1904, budget);
    std::map<std::string, std::string> targets;
    RelationshipsPart rels(targets, budget);
    for (auto [part, entry] : {std::pair<XmlPart*, const char*>{&workbook, "xl/workbook.xml"},
                               {&rels, "xl/_rels/workbook.xml.rels"}}) {
        const PartRead r = read_part(z, entry, *part, budget, bytes);
        if (r != PartRead::read) {
            error = r == PartRead::missing ? no_workbook(path) : part_refusal(r, path);
            return false;
        }
    }

    SharedStrings shared;
    {
        SharedStringsPart part(shared, budget);
        const PartRead r = read_part(z, "xl/sharedStrings.xml", part, budget, bytes);
        // An empty part holds no strings; a damaged one could mean any of them.
        if (r == PartRead::broken && bytes > 0) {
            error = damaged_strings(path);
            return false;
        }
        if (r != PartRead::read && r != PartRead::missing && r != PartRead::broken) {
            error = part_refusal(r, path);
            return false;
        }
        if (r == PartRead::broken)
            shared = {};
    }
    std::vector<bool> date_styles;
    {
        StylesPart part(budget);
        const PartRead r = read_part(z, "xl/styles.xml", part, budget, bytes);
        // Styles that do not read leave every number a number.
        if (r == PartRead::read)
            date_styles = part.date_styles();
        else if (r != PartRead::missing && r != PartRead::broken) {
            error = part_refusal(r, path);
            return false;
        }
    }

    // Every sheet is checked, and the workbook's bound applied to all of them,
    // before any row is put into the sink.
    std::vector<std::string> parts(sheets.size());
    std::vector<SheetExtent> extents(sheets.size());
    for (size_t i = 0; i < sheets.size(); ++i) {
        auto it = targets.find(sheets[i].rel);
        if (it == targets.end()) {
            error = sheet_gone(sheets[i].name, path);
            return false;
        }
        const std::string& target = it->second;
        parts[i] = !target.empty() && target[0] == '/' ? target.substr(1) : "xl/" + target;
        const auto from_archive = [&](XmlPart& part) { return read_part(z, parts[i], part, budget, bytes); };
        if (!read_sheet(from_archive, shared, date_styles, date1904, header_row, sheets[i].name, budget, extents[i],
                        nullptr, SheetPart::Pass::scan, path, error))
            return false;
    }
    for (size_t i = 0; i < sheets.size(); ++i) {
        // The second reading inflates what the first did; the bound is counted once.
        Budget again;
        const auto from_archive = [&](XmlPart& part) { return read_part(z, parts[i], part, again, bytes); };
        if (!read_sheet(from_archive, shared, date_styles, date1904, header_row, sheets[i].name, again, extents[i],
                        &sink, SheetPart::Pass::load, path, error))
            return false;
    }
    return true;
}

bool read_xlsx_workbook(const std::string& path, bool header_row, std::vector<LoadedTable>& tables,
                        std::string& error)
{
    LoadedTablesSink sink(tables);
    return read_xlsx_workbook(path, header_row, sink, error);
}

} // namespace kv::ado
