// Excel workbooks: .xls (BIFF8) read record by record from its compound file,
// .xlsx through libzip and expat, each part inflated and parsed a piece at a time.
// With a header row the first row of a sheet holds the field names and the
// sheet reads as the table "<sheet>$", as Jet names it.
#include "platform/ado/memory_tables.h"
#include "platform/ado/refusal.h"
#include "platform/ado/xls_directory.h"
#include "platform/text/encoding.h"

#include <expat.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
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
// A workbook of a version before Excel 5.0, or of none Excel wrote.
std::string old_workbook(const std::string& path)
{
    return refusal({"Excel 工作簿不是 Excel 5.0 或以后的格式，请另存为 Excel 97-2003 或 .xlsx 工作簿：", path});
}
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

// The number of the record a sheet row holds, from 1, for a refusal; `first` is the
// table's first row when rows before this one hold values. The header row is none (0).
int64_t record_number(bool has_rows, size_t first, bool header_row, size_t row)
{
    if (!has_rows)
        first = row;
    if (row < first || (header_row && row == first))
        return 0;
    return int64_t(row - first) + (header_row ? 0 : 1);
}

constexpr size_t kMaxColumns = 16384;
constexpr size_t kMaxRows = 1048576;

} // namespace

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

enum class SheetFault { none, damaged, too_large, sink, value_too_long, record_too_long };

// The rows of one sheet of either kind of workbook, read twice: `scan` checks every
// row against the bounds and finds the extent and what the table will hold; `load`
// puts the rows into the sink one at a time. A row is held only as wide as the table.
class SheetRows {
public:
    SheetRows(bool load, bool header_row, size_t room, SheetExtent& extent, const std::string& name, TableSink* sink)
        : load_(load), header_row_(header_row), room_(room), extent_(extent), name_(name), sink_(sink)
    {
        if (load_)
            values_.assign(extent_.width, Value::null_value());
        next_out_ = extent_.first + (header_row_ ? 1 : 0);
    }

    SheetFault fault = SheetFault::none;
    std::string sink_error;
    size_t row() const { return row_; }

    // False once a fault is set; the first fault stays.
    bool fail(SheetFault f)
    {
        if (fault == SheetFault::none)
            fault = f;
        return false;
    }

    // What the table may still hold, the rows so far as wide as the widest.
    size_t room_left() const
    {
        // Rows before the first and after the last that hold a value are not held.
        const size_t upto = std::min(row_, extent_.last);
        const size_t rows = extent_.has_rows && upto >= extent_.first ? upto - extent_.first + 1 : 0;
        const size_t held = rows * (extent_.width * sizeof(Value) + sizeof(std::vector<Value>)) + text_;
        return held < room_ ? room_ - held : 0;
    }

    void start_row(size_t row)
    {
        row_ = row;
        row_width_ = 0;
        row_bytes_ = 0;
    }

    // A cell of the row; a later cell of the same column wins, as it would in the sheet.
    bool take(size_t col, Value v)
    {
        if (!v.is_null_or_empty())
            row_width_ = std::max(row_width_, col + 1);
        text_ += value_footprint(v) - sizeof(Value);
        row_bytes_ += value_bytes(v);
        if (row_bytes_ > kMaxRecordBytes)
            return fail(SheetFault::record_too_long);
        if (!load_ && text_ > room_)
            return fail(SheetFault::too_large);
        if (load_ && col < values_.size())
            values_[col] = std::move(v);
        return true;
    }

    bool end_row()
    {
        if (!load_) {
            if (row_width_ > 0) {
                if (!extent_.has_rows)
                    extent_.first = row_;
                extent_.has_rows = true;
                extent_.last = row_;
                extent_.width = std::max(extent_.width, row_width_);
            }
            // The table holds every row as wide as the widest.
            if (room_left() == 0)
                return fail(SheetFault::too_large);
            const size_t rows = extent_.has_rows ? extent_.last - extent_.first + 1 : 0;
            extent_.held = rows * (extent_.width * sizeof(Value) + sizeof(std::vector<Value>)) + text_;
            return true;
        }
        if (extent_.has_rows && row_ >= extent_.first && row_ <= extent_.last) {
            if (header_row_ && row_ == extent_.first) {
                std::vector<std::string> names(extent_.width);
                for (size_t c = 0; c < names.size(); ++c)
                    names[c] = header_text(values_[c]);
                if (!begin(std::move(names)))
                    return false;
            } else {
                if (!began_ && !begin())
                    return false;
                // Rows the sheet leaves out between held ones are blank rows of the table.
                for (; next_out_ < row_; ++next_out_) {
                    std::vector<Value> blank(extent_.width, Value::null_value());
                    if (!put(blank))
                        return false;
                }
                if (!put(values_))
                    return false;
                next_out_ = row_ + 1;
            }
        }
        values_.assign(extent_.width, Value::null_value());
        return true;
    }

    // After the load pass: the table of a sheet without rows.
    bool finish() { return began_ || begin(); }

private:
    bool begin(std::vector<std::string> names = {})
    {
        began_ = true;
        names.resize(extent_.width);
        if (!sink_->begin_table(name_, std::move(names), sink_error))
            return fail(SheetFault::sink);
        return true;
    }
    bool put(std::vector<Value>& row)
    {
        if (!sink_->add_row(row, sink_error))
            return fail(SheetFault::sink);
        return true;
    }

    const bool load_, header_row_;
    const size_t room_;
    SheetExtent& extent_;
    const std::string& name_;
    TableSink* sink_;
    bool began_ = false;
    size_t row_ = 0, row_width_ = 0, text_ = 0, next_out_ = 0;
    size_t row_bytes_ = 0;       // the row's values so far, for the record bound
    std::vector<Value> values_;  // the row being read, as wide as the table (load)
};

// One sheet of an .xlsx, its rows read as SheetRows says. Rows stay sparse while
// read: a cell far to the right costs the empty cells before it only in the count,
// until the table's width is known.
class SheetPart : public XmlPart {
public:
    enum class Pass { scan, load };

    SheetPart(Pass pass, const SharedStrings& shared, const std::vector<bool>& date_styles, bool date1904,
              bool header_row, size_t room, SheetExtent& extent, const std::string& name, TableSink* sink)
        : shared_(shared), date_styles_(date_styles), date1904_(date1904),
          rows_(pass == Pass::load, header_row, room, extent, name, sink)
    {
    }

    SheetFault fault() const { return rows_.fault; }
    const std::string& sink_error() const { return rows_.sink_error; }
    // The cell being read, for a refusal.
    size_t column() const { return col_; }
    size_t row() const { return rows_.row(); }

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
            return fail(SheetFault::value_too_long);
        // A cell's text is held once the cell ends: it may not pass the room left.
        if (raw_.size() + item_.text.size() + n > rows_.room_left())
            return fail(SheetFault::too_large);
        (value ? raw_ : item_.text).append(s, n);
    }

    // After the load pass: the table of a sheet without rows.
    bool finish() { return rows_.finish(); }

private:
    void fail(SheetFault f)
    {
        rows_.fail(f);
        stop = Stop::refused;
    }

    void begin_row(const char** attrs)
    {
        size_t r = next_row_;
        if (const char* a = attribute(attrs, "r")) {
            const long long n = leading_integer(a, 0);
            if (n < 1 || size_t(n) > kMaxRows || size_t(n - 1) < next_row_)
                return fail(SheetFault::damaged);
            r = size_t(n - 1);
        }
        next_row_ = r + 1;
        rows_.start_row(r);
        next_col_ = 0;
    }

    void begin_cell(const char** attrs)
    {
        size_t col = next_col_, ref_row = rows_.row();
        if (const char* ref = attribute(attrs, "r"))
            if (!parse_cell_ref(ref, col, ref_row) || ref_row != rows_.row() || col >= kMaxColumns)
                return fail(SheetFault::damaged);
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
                return fail(SheetFault::damaged);
            if (shared_.is_too_long(size_t(i)))
                return fail(SheetFault::value_too_long);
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
        if (!rows_.take(col_, std::move(v)))
            stop = Stop::refused;
    }

    void end_row()
    {
        if (!rows_.end_row())
            stop = Stop::refused;
    }

    const SharedStrings& shared_;
    const std::vector<bool>& date_styles_;
    const bool date1904_;
    SheetRows rows_;

    std::vector<Role> roles_;
    bool seen_data_ = false, seen_v_ = false, seen_is_ = false;
    size_t next_row_ = 0, next_col_ = 0, col_ = 0, style_ = 0;
    std::string type_, raw_;
    StringItem item_;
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
    if (part.fault() == SheetFault::too_large) {
        // The sheet itself, or the sheet together with the ones before it.
        error = budget.sheets == 0 ? sheet_too_large(name, path) : workbook_too_large(path);
        return false;
    }
    if (part.fault() == SheetFault::value_too_long) {
        error = cell_too_long(name, part.column(), part.row(), path);
        return false;
    }
    if (part.fault() == SheetFault::record_too_long) {
        error = record_too_long("Excel", record_number(extent.has_rows, extent.first, header_row, part.row()), path,
                                name);
        return false;
    }
    if (part.fault() == SheetFault::sink) {
        error = with_file(part.sink_error(), path);
        return false;
    }
    if (part.fault() == SheetFault::damaged || r == PartRead::broken) {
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
            error = with_file(part.sink_error(), path);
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

// ---------------------------------------------------------------- .xls

namespace {

// The workbook stream of an .xls, read through its pieces a window at a time: the
// reader holds the window, never the stream.
class XlsBytes {
public:
    XlsBytes(int fd, const XlsStream& stream) : fd_(fd), stream_(stream) {}
    uint64_t size() const { return stream_.size; }
    // `n` bytes at `at`; false past the end of the stream or when the file cannot give them.
    bool read(uint64_t at, unsigned char* out, size_t n)
    {
        if (at > stream_.size || n > stream_.size - at)
            return false;
        while (n > 0) {
            if (at < start_ || at >= start_ + window_.size()) {
                if (!fill(at))
                    return false;
            }
            const size_t k = std::min<uint64_t>(n, start_ + window_.size() - at);
            std::memcpy(out, window_.data() + (at - start_), k);
            out += k, at += k, n -= k;
        }
        return true;
    }

private:
    static constexpr size_t kWindow = size_t(1) << 16;
    bool fill(uint64_t at)
    {
        const uint64_t piece = uint64_t(1) << stream_.shift;
        start_ = at & ~(piece - 1);
        const uint64_t end = std::min(stream_.size, start_ + std::max<uint64_t>(kWindow, piece));
        window_.resize(size_t(end - start_));
        // Pieces that follow one another in the file are read together.
        for (uint64_t pos = start_; pos < end;) {
            const size_t first = size_t(pos >> stream_.shift);
            size_t last = first;
            while ((uint64_t(last) + 1) << stream_.shift < end && stream_.pieces[last + 1] == stream_.pieces[last] + piece)
                ++last;
            const uint64_t upto = std::min(end, (uint64_t(last) + 1) << stream_.shift);
            const size_t n = size_t(upto - pos);
            if (::pread(fd_, window_.data() + (pos - start_), n, off_t(stream_.pieces[first])) != ssize_t(n)) {
                window_.clear();
                return false;
            }
            pos = upto;
        }
        return true;
    }
    int fd_;
    const XlsStream& stream_;
    uint64_t start_ = 0;
    std::vector<unsigned char> window_;
};

// Record types of BIFF8 that the reader takes.
enum : uint16_t {
    kBof = 0x0809, kEof = 0x000A, kContinue = 0x003C, kFilePass = 0x002F, kDateMode = 0x0022, kCodePage = 0x0042,
    kBoundSheet = 0x0085, kSst = 0x00FC, kFormat = 0x041E, kCellFormat = 0x00E0,
    kNumber = 0x0203, kRk = 0x027E, kMulRk = 0x00BD, kLabel = 0x0204, kLabelSst = 0x00FD, kRString = 0x00D6,
    kBoolErr = 0x0205, kFormula = 0x0006, kString = 0x0207, kBlank = 0x0201, kMulBlank = 0x00BE,
};

uint16_t le16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t le32(const unsigned char* p) { return uint32_t(le16(p)) | uint32_t(le16(p + 2)) << 16; }
double le_double(const unsigned char* p)
{
    uint64_t bits = uint64_t(le32(p)) | uint64_t(le32(p + 4)) << 32;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// An RK value: a whole number of 30 bits or the high 30 bits of a double, either
// perhaps a hundredth of what it holds.
Value rk_value(uint32_t rk)
{
    const bool hundredths = rk & 1;
    if (rk & 2) {
        const int32_t whole = int32_t(rk) >> 2;
        if (!hundredths)
            return Value::of_int(whole);
        return Value::of_real(whole / 100.0);
    }
    double d;
    const uint64_t bits = uint64_t(rk & 0xFFFFFFFC) << 32;
    std::memcpy(&d, &bits, sizeof d);
    return Value::of_real(hundredths ? d / 100.0 : d);
}

void append_utf8(std::string& out, uint32_t c)
{
    if (c < 0x80)
        out.push_back(char(c));
    else if (c < 0x800) {
        out.push_back(char(0xC0 | c >> 6));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(char(0xE0 | c >> 12));
        out.push_back(char(0x80 | (c >> 6 & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else {
        out.push_back(char(0xF0 | c >> 18));
        out.push_back(char(0x80 | (c >> 12 & 0x3F)));
        out.push_back(char(0x80 | (c >> 6 & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

// The text of an Excel 5.0/95 workbook: bytes of the code page its CODEPAGE record
// names (1252 when it names none, or one of no other system).
class CodePageText {
public:
    void set(uint16_t code_page)
    {
        static const std::pair<uint16_t, const char*> kNames[] = {
            {367, "ASCII"},    {437, "CP437"},    {850, "CP850"},   {852, "CP852"},   {866, "CP866"},
            {874, "CP874"},    {932, "CP932"},    {936, "CP936"},   {949, "CP949"},   {950, "CP950"},
            {1250, "CP1250"},  {1251, "CP1251"},  {1252, "CP1252"}, {1253, "CP1253"}, {1254, "CP1254"},
            {1255, "CP1255"},  {1256, "CP1256"},  {1257, "CP1257"}, {1258, "CP1258"}, {10000, "MACINTOSH"},
            {32768, "MACINTOSH"}, {32769, "CP1252"},
        };
        name_ = "CP1252";
        for (const auto& [page, name] : kNames)
            if (page == code_page)
                name_ = name;
    }
    void append(std::string_view bytes, std::string& out) const { out += text::code_page_bytes_to_utf8(bytes, name_); }

private:
    const char* name_ = "CP1252";
};

// The records of a substream one after another; the body of a record and of the
// CONTINUE records after it is read as one, a string's characters as BIFF8 splits
// them (each CONTINUE that goes on with them starts with their width again).
class BiffRecords {
public:
    // `old_text`: the strings are those of Excel 5.0/95, bytes of a code page.
    BiffRecords(XlsBytes& bytes, uint64_t at, const CodePageText* old_text = nullptr)
        : bytes_(bytes), next_(at), old_text_(old_text)
    {
    }

    // The next record; false at the end of the stream or at a record cut short.
    bool next()
    {
        unsigned char h[4];
        if (!bytes_.read(next_, h, 4))
            return false;
        type_ = le16(h);
        start_ = next_;
        return load(le16(h + 2), next_ + 4);
    }
    void use_old_text(const CodePageText* text) { old_text_ = text; }
    uint16_t type() const { return type_; }
    // Where the current record starts in the stream.
    uint64_t start() const { return start_; }
    // The bytes of the record left to read, without its CONTINUE records.
    size_t left() const { return body_.size() - at_; }

    bool bytes(unsigned char* out, size_t n)
    {
        while (n > 0) {
            if (left() == 0 && !go_on())
                return false;
            const size_t k = std::min(n, left());
            take(out, k);
            out += k, n -= k;
        }
        return true;
    }
    bool skip(uint64_t n)
    {
        while (n > 0) {
            if (left() == 0 && !go_on())
                return false;
            const size_t k = size_t(std::min<uint64_t>(n, left()));
            take(nullptr, k);
            n -= k;
        }
        return true;
    }
    bool u8(uint8_t& v) { return bytes(&v, 1); }
    bool u16(uint16_t& v)
    {
        unsigned char b[2];
        return bytes(b, 2) && (v = le16(b), true);
    }
    bool u32(uint32_t& v)
    {
        unsigned char b[4];
        return bytes(b, 4) && (v = le32(b), true);
    }

    // A string of BIFF8 (`count` characters, `flags` its option byte), its formatting
    // runs and phonetic data passed over, as UTF-8. A string that ends before its
    // count, its runs or its phonetic data is damage.
    bool string(uint16_t count, uint8_t flags, std::string& out)
    {
        uint16_t runs = 0;
        uint32_t phonetic = 0;
        if ((flags & 0x08) && !u16(runs))
            return false;
        if ((flags & 0x04) && !u32(phonetic))
            return false;
        out.clear();
        bool wide = flags & 0x01;
        // Excel never splits a character between records. Gnumeric continues a long
        // cell's text as plain bytes, a character split at every record's end, without
        // the width byte: such a string goes on so to its end.
        bool plain = false;
        uint32_t high = 0;  // a high surrogate waiting for its pair
        for (size_t i = 0; i < count; ++i) {
            // Each CONTINUE the characters go on in starts with their width; one that
            // holds nothing more, or nothing at all, passes them on to the next.
            while (left() == 0) {
                if (!go_on())
                    return false;
                uint8_t width = 0;
                if (!plain && take(&width, 1))
                    wide = width & 0x01;
            }
            unsigned char b[2] = {0, 0};
            if (!take(b, 1))
                return false;
            if (wide) {
                if (left() == 0)
                    plain = true;
                if (!bytes(b + 1, 1))
                    return false;
            }
            const uint32_t c = uint32_t(b[0]) | uint32_t(b[1]) << 8;
            if (high != 0 && c >= 0xDC00 && c <= 0xDFFF) {
                append_utf8(out, 0x10000 + ((high - 0xD800) << 10) + (c - 0xDC00));
                high = 0;
                continue;
            }
            if (high != 0)
                append_utf8(out, 0xFFFD), high = 0;
            if (c >= 0xD800 && c <= 0xDBFF)
                high = c;
            else
                append_utf8(out, c >= 0xDC00 && c <= 0xDFFF ? 0xFFFD : c);
        }
        if (high != 0)
            append_utf8(out, 0xFFFD);
        return skip(uint64_t(runs) * 4 + phonetic);
    }
    // A string with its count of characters (of 16 bits) and option byte before it.
    bool string(std::string& out)
    {
        uint16_t count = 0;
        uint8_t flags = 0;
        if (old_text_)
            return u16(count) && old_string(count, out);
        return u16(count) && u8(flags) && string(count, flags, out);
    }
    // A string with a count of one byte: a sheet's name, an old workbook's format.
    bool short_string(std::string& out)
    {
        uint8_t count = 0, flags = 0;
        if (old_text_)
            return u8(count) && old_string(count, out);
        return u8(count) && u8(flags) && string(count, flags & 0x01, out);
    }

private:
    // `count` bytes of the code page, continued in CONTINUE records as they come.
    bool old_string(size_t count, std::string& out)
    {
        std::string bytes(count, '\0');
        if (!this->bytes(reinterpret_cast<unsigned char*>(bytes.data()), count))
            return false;
        out.clear();
        old_text_->append(bytes, out);
        return true;
    }
    // `n` bytes of the current record's body, into `out` unless it is null; false,
    // nothing read, when the body holds fewer. Every byte of a record is read here.
    bool take(unsigned char* out, size_t n)
    {
        if (n > left())
            return false;
        if (out != nullptr)
            std::memcpy(out, body_.data() + at_, n);
        at_ += n;
        return true;
    }
    bool load(uint16_t size, uint64_t at)
    {
        body_.resize(size);
        at_ = 0;
        if (!bytes_.read(at, body_.data(), size)) {
            body_.clear();
            return false;
        }
        next_ = at + size;
        return true;
    }
    // The body read to its end: the next record goes on with it when it is a CONTINUE.
    bool go_on()
    {
        unsigned char h[4];
        if (!bytes_.read(next_, h, 4) || le16(h) != kContinue)
            return false;
        return load(le16(h + 2), next_ + 4);
    }

    XlsBytes& bytes_;
    uint64_t next_;
    const CodePageText* old_text_;
    uint16_t type_ = 0;
    uint64_t start_ = 0;
    std::vector<unsigned char> body_;
    size_t at_ = 0;
};

struct XlsSheetEntry {
    std::string name;  // with its "$"
    uint64_t at = 0;   // of its BOF record in the stream
};

// What the workbook's globals give the sheets.
struct XlsGlobals {
    std::vector<XlsSheetEntry> sheets;
    SharedStrings shared;
    std::vector<bool> date_styles;  // of each cell format
    bool date1904 = false;
    bool old = false;                // Excel 5.0/95: text in `old_text`'s code page
    CodePageText old_text;
    const CodePageText* text() const { return old ? &old_text : nullptr; }
};

enum class XlsFault { none, damaged, password, too_large, not_biff8 };

// BOF: the version and the kind of substream.
bool read_bof(BiffRecords& r, uint16_t& version, uint16_t& kind)
{
    return r.type() == kBof && r.u16(version) && r.u16(kind);
}

// The globals, from the stream's first record to their EOF. The shared strings are
// held as they are read, within the room left.
XlsFault read_xls_globals(XlsBytes& bytes, XlsGlobals& g, Budget& budget)
{
    BiffRecords r(bytes, 0);
    uint16_t version = 0, kind = 0;
    if (!r.next() || !read_bof(r, version, kind) || kind != 0x0005)
        return XlsFault::damaged;
    // Excel 97 and later write BIFF8; Excel 5.0 and 95 BIFF5, whose text is of a code page.
    if (version != 0x0600 && version != 0x0500)
        return XlsFault::not_biff8;
    g.old = version == 0x0500;
    r.use_old_text(g.text());
    struct Format {
        uint16_t id;
        bool date;
    };
    std::vector<Format> formats;
    std::vector<uint16_t> xf_formats;
    const auto hold = [&](size_t n) {
        if (n > budget.room())
            return false;
        budget.held += n;
        return true;
    };
    bool seen_sst = false;
    for (;;) {
        if (!r.next())
            return XlsFault::damaged;  // the globals end with their EOF
        switch (r.type()) {
        case kEof: {
            std::stable_sort(formats.begin(), formats.end(),
                             [](const Format& a, const Format& b) { return a.id < b.id; });
            for (const uint16_t id : xf_formats) {
                auto it = std::upper_bound(formats.begin(), formats.end(), id,
                                           [](uint16_t v, const Format& f) { return v < f.id; });
                g.date_styles.push_back(it != formats.begin() && (it - 1)->id == id ? (it - 1)->date
                                                                                  : is_builtin_date_format(id));
            }
            return XlsFault::none;
        }
        case kFilePass:
            return XlsFault::password;
        case kCodePage: {
            uint16_t page = 0;
            if (!r.u16(page))
                return XlsFault::damaged;
            if (g.old)
                g.old_text.set(page);
            break;
        }
        case kDateMode: {
            uint16_t v = 0;
            if (!r.u16(v))
                return XlsFault::damaged;
            g.date1904 = v == 1;
            break;
        }
        case kBoundSheet: {
            uint32_t at = 0;
            uint8_t state = 0, type = 0;
            XlsSheetEntry e;
            if (!r.u32(at) || !r.u8(state) || !r.u8(type) || !r.short_string(e.name))
                return XlsFault::damaged;
            // Charts, macro sheets and modules hold no table.
            if (type != 0)
                break;
            e.name += "$";
            e.at = at;
            if (!hold(sizeof e + e.name.size()))
                return XlsFault::too_large;
            g.sheets.push_back(std::move(e));
            break;
        }
        case kFormat: {
            uint16_t id = 0;
            std::string code;
            if (!r.u16(id) || !(g.old ? r.short_string(code) : r.string(code)))
                return XlsFault::damaged;
            if (!hold(sizeof(Format)))
                return XlsFault::too_large;
            formats.push_back({id, is_date_format_code(code)});
            break;
        }
        case kCellFormat: {
            uint16_t font = 0, format = 0;
            if (!r.u16(font) || !r.u16(format))
                return XlsFault::damaged;
            if (!hold(sizeof(uint16_t) + 1))
                return XlsFault::too_large;
            xf_formats.push_back(format);
            break;
        }
        case kSst: {
            // One table of strings; its count of unique strings says how many follow.
            if (seen_sst)
                return XlsFault::damaged;
            seen_sst = true;
            uint32_t total = 0, unique = 0;
            if (!r.u32(total) || !r.u32(unique))
                return XlsFault::damaged;
            // The strings are read twice: once to measure them, then into blocks made
            // as large as they need and counted whole before they are made (a block
            // that grew as they came would hold up to twice what it counts, and both
            // its old and new room while it moves).
            std::string text;
            size_t text_bytes = 0;
            {
                BiffRecords measure = r;
                for (uint32_t i = 0; i < unique; ++i) {
                    if (!measure.string(text))
                        return XlsFault::damaged;
                    text_bytes += text.size();
                    if (text_bytes > UINT32_MAX || text_bytes + (size_t(i) + 1) * sizeof(uint32_t) > budget.room())
                        return XlsFault::too_large;
                }
            }
            if (!hold(text_bytes + size_t(unique) * sizeof(uint32_t)))
                return XlsFault::too_large;
            g.shared.text.reserve(text_bytes);
            g.shared.ends.reserve(unique);
            for (uint32_t i = 0; i < unique; ++i) {
                // The same bytes as measured: they give the same strings.
                if (!r.string(text) || g.shared.text.size() + text.size() > text_bytes)
                    return XlsFault::damaged;
                g.shared.text += text;
                g.shared.ends.push_back(uint32_t(g.shared.text.size()));
            }
            break;
        }
        default:
            break;
        }
    }
}

// A BIFF8 string holds at most 65,535 characters, each at most three bytes of UTF-8
// (a pair of surrogates four bytes for two): no cell of an .xls passes the value bound.
static_assert(65535 * 3 <= kMaxValueBytes, "an .xls cell fits the value bound");

// One sheet of an .xls, its rows read as SheetRows says. Cells come row by row, as
// every writer puts them; a row before one already read is damage.
class XlsSheet {
public:
    XlsSheet(bool load, const XlsGlobals& g, bool header_row, size_t room, SheetExtent& extent, const std::string& name,
             TableSink* sink)
        : g_(g), rows_(load, header_row, room, extent, name, sink)
    {
    }

    SheetFault fault() const { return rows_.fault; }
    const std::string& sink_error() const { return rows_.sink_error; }
    size_t row() const { return rows_.row(); }

    // The sheet's records from its BOF at `at` to its EOF, which comes before `end`:
    // sheets share no records, so that each is read once.
    SheetFault read(XlsBytes& bytes, uint64_t at, uint64_t end)
    {
        BiffRecords r(bytes, at, g_.text());
        uint16_t version = 0, kind = 0;
        if (!r.next() || !read_bof(r, version, kind) || kind != 0x0010)
            return fail(SheetFault::damaged);
        int depth = 1;  // a chart inside the sheet has records of its own, between its BOF and EOF
        bool string_due = false;
        for (;;) {
            if (!r.next() || r.start() >= end)
                return fail(SheetFault::damaged);
            const uint16_t type = r.type();
            if (type == kBof) {
                ++depth;
                continue;
            }
            if (type == kEof) {
                if (--depth == 0)
                    break;
                continue;
            }
            if (depth != 1)
                continue;
            if (type == kString) {
                // The text a formula gave, after its FORMULA record.
                std::string text;
                if (!string_due)
                    continue;
                string_due = false;
                if (!r.string(text))
                    return fail(SheetFault::damaged);
                if (!cell(formula_row_, formula_col_, Value::of_text(std::move(text))))
                    return fault();
                continue;
            }
            if (!is_cell(type))
                continue;
            string_due = false;
            uint16_t row = 0, col = 0, xf = 0;
            if (!r.u16(row) || !r.u16(col))
                return fail(SheetFault::damaged);
            if (type == kMulRk) {
                // Pairs of a format and an RK value, then the last column.
                if (r.left() < 2 || (r.left() - 2) % 6 != 0)
                    return fail(SheetFault::damaged);
                for (size_t n = (r.left() - 2) / 6, k = 0; k < n; ++k) {
                    uint32_t rk = 0;
                    if (!r.u16(xf) || !r.u32(rk))
                        return fail(SheetFault::damaged);
                    if (!cell(row, size_t(col) + k, number(rk_value(rk), xf)))
                        return fault();
                }
                continue;
            }
            if (type == kMulBlank)
                continue;
            if (!r.u16(xf))
                return fail(SheetFault::damaged);
            Value v = Value::null_value();
            switch (type) {
            case kNumber: {
                unsigned char b[8];
                if (!r.bytes(b, 8))
                    return fail(SheetFault::damaged);
                v = number(Value::of_real(le_double(b)), xf);
                break;
            }
            case kRk: {
                uint32_t rk = 0;
                if (!r.u32(rk))
                    return fail(SheetFault::damaged);
                v = number(rk_value(rk), xf);
                break;
            }
            case kLabel:
            case kRString: {
                std::string text;
                if (!r.string(text))
                    return fail(SheetFault::damaged);
                v = Value::of_text(std::move(text));
                break;
            }
            case kLabelSst: {
                uint32_t i = 0;
                if (!r.u32(i) || i >= g_.shared.size())
                    return fail(SheetFault::damaged);
                v = Value::of_text(std::string(g_.shared.at(i)));
                break;
            }
            case kBoolErr: {
                uint8_t value = 0, is_error = 0;
                if (!r.u8(value) || !r.u8(is_error))
                    return fail(SheetFault::damaged);
                v = is_error ? Value::of_text(error_text(value)) : Value::of_bool(value != 0);
                break;
            }
            case kFormula: {
                // The value the formula last gave: a number, or a kind and a byte.
                unsigned char b[8];
                if (!r.bytes(b, 8))
                    return fail(SheetFault::damaged);
                if (b[6] != 0xFF || b[7] != 0xFF)
                    v = number(Value::of_real(le_double(b)), xf);
                else if (b[0] == 0) {
                    string_due = true;
                    formula_row_ = row, formula_col_ = col;
                } else if (b[0] == 1)
                    v = Value::of_bool(b[2] != 0);
                else if (b[0] == 2)
                    v = Value::of_text(error_text(b[2]));
                break;
            }
            default:  // kBlank
                break;
            }
            if (!cell(row, col, std::move(v)))
                return fault();
        }
        if (in_row_)
            rows_.end_row();
        return fault();
    }

    // After the load pass: the table of a sheet without rows.
    bool finish() { return rows_.finish(); }

private:
    static bool is_cell(uint16_t type)
    {
        switch (type) {
        case kNumber: case kRk: case kMulRk: case kLabel: case kLabelSst: case kRString: case kBoolErr:
        case kFormula: case kBlank: case kMulBlank:
            return true;
        default:
            return false;
        }
    }
    static std::string error_text(uint8_t code)
    {
        switch (code) {
        case 0x00: return "#NULL!";
        case 0x07: return "#DIV/0!";
        case 0x0F: return "#VALUE!";
        case 0x17: return "#REF!";
        case 0x1D: return "#NAME?";
        case 0x24: return "#NUM!";
        case 0x2A: return "#N/A";
        default: return "#N/A";
        }
    }
    // A number as its cell format shows it: a date format makes it a date.
    Value number(Value v, uint16_t xf) const
    {
        if (xf < g_.date_styles.size() && g_.date_styles[xf])
            return Value::of_date(serial_date_text(v.kind == ValueKind::integer ? double(v.integer) : v.real,
                                                   g_.date1904));
        return v;
    }

    SheetFault fail(SheetFault f)
    {
        rows_.fail(f);
        return fault();
    }

    bool cell(size_t row, size_t col, Value v)
    {
        if (col >= kMaxColumns)
            return rows_.fail(SheetFault::damaged);
        if (!in_row_ || row != rows_.row()) {
            if (in_row_ && row < rows_.row())
                return rows_.fail(SheetFault::damaged);
            if (in_row_ && !rows_.end_row())
                return false;
            in_row_ = true;
            rows_.start_row(row);
        }
        return rows_.take(col, std::move(v));
    }

    const XlsGlobals& g_;
    SheetRows rows_;
    bool in_row_ = false;
    size_t formula_row_ = 0, formula_col_ = 0;
};

} // namespace

bool read_xls_workbook(const std::string& path, bool header_row, TableSink& sink, std::string& error)
{
    // Not opened to wait: a named pipe or a device is no workbook.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = cannot_read(path);
        return false;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = cannot_read(path);
        return false;
    }
    if (size_t(st.st_size) > kMaxFileSourceBytes) {
        error = file_too_large(path);
        return false;
    }
    XlsStream stream;
    switch (find_xls_workbook_stream(fd, uint64_t(st.st_size), stream)) {
    case XlsDirectory::found:
        break;
    default:  // no compound file, or none with a workbook in it
        error = damaged_workbook(path);
        return false;
    }
    XlsBytes bytes(fd, stream);
    Budget budget;
    XlsGlobals g;
    switch (read_xls_globals(bytes, g, budget)) {
    case XlsFault::none:
        break;
    case XlsFault::password:
        error = password_protected(path);
        return false;
    case XlsFault::too_large:
        error = workbook_too_large(path);
        return false;
    case XlsFault::not_biff8:
        error = old_workbook(path);
        return false;
    default:
        error = damaged_workbook(path);
        return false;
    }
    // Every workbook Excel writes holds a sheet: one that lists none lost its list.
    if (g.sheets.empty()) {
        error = damaged_workbook(path);
        return false;
    }

    // Every sheet is checked, and the workbook's bound applied to all of them,
    // before any row is put into the sink.
    std::vector<SheetExtent> extents(g.sheets.size());
    // Each sheet ends before the next one in the stream begins; two at one place are damage.
    std::vector<uint64_t> ends(g.sheets.size(), stream.size);
    {
        std::vector<uint64_t> starts;
        for (const auto& e : g.sheets)
            starts.push_back(e.at);
        std::sort(starts.begin(), starts.end());
        if (std::adjacent_find(starts.begin(), starts.end()) != starts.end()) {
            error = damaged_workbook(path);
            return false;
        }
        for (size_t i = 0; i < g.sheets.size(); ++i) {
            auto it = std::upper_bound(starts.begin(), starts.end(), g.sheets[i].at);
            if (it != starts.end())
                ends[i] = *it;
        }
    }
    const auto refuse = [&](const XlsSheet& sheet, size_t i, const SheetExtent& extent) {
        switch (sheet.fault()) {
        case SheetFault::too_large:
            error = budget.sheets == 0 ? sheet_too_large(g.sheets[i].name, path) : workbook_too_large(path);
            break;
        case SheetFault::record_too_long:
            error = record_too_long("Excel", record_number(extent.has_rows, extent.first, header_row, sheet.row()),
                                    path, g.sheets[i].name);
            break;
        case SheetFault::sink:
            error = with_file(sheet.sink_error(), path);
            break;
        default:
            error = damaged_workbook(path);
            break;
        }
        return false;
    };
    for (size_t i = 0; i < g.sheets.size(); ++i) {
        XlsSheet sheet(false, g, header_row, budget.room(), extents[i], g.sheets[i].name, nullptr);
        if (sheet.read(bytes, g.sheets[i].at, ends[i]) != SheetFault::none)
            return refuse(sheet, i, extents[i]);
        budget.held += extents[i].held;
        budget.sheets += extents[i].held;
    }
    for (size_t i = 0; i < g.sheets.size(); ++i) {
        XlsSheet sheet(true, g, header_row, kMaxResultBytes, extents[i], g.sheets[i].name, &sink);
        if (sheet.read(bytes, g.sheets[i].at, ends[i]) != SheetFault::none || !sheet.finish())
            return refuse(sheet, i, extents[i]);
    }
    return true;
}

bool read_xls_workbook(const std::string& path, bool header_row, std::vector<LoadedTable>& tables, std::string& error)
{
    LoadedTablesSink sink(tables);
    return read_xls_workbook(path, header_row, sink, error);
}

} // namespace kv::ado
