// Excel workbooks: .xls (BIFF) through freexl, .xlsx through libzip and pugixml.
// With a header row the first row of a sheet holds the field names and the
// sheet reads as the table "<sheet>$", as Jet names it.
#include "platform/ado/memory_tables.h"
#include "platform/ado/refusal.h"
#include "platform/ado/xls_directory.h"

#include <freexl.h>
#include <pugixml.hpp>
#include <sys/stat.h>
#include <zip.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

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

// Reads one archive entry, never more than the bound whatever its header says.
bool read_entry(zip_t* z, const std::string& path, const std::string& name, std::string& out, bool& missing,
                std::string& error)
{
    missing = false;
    zip_file_t* f = zip_fopen(z, name.c_str(), 0);
    if (!f) {
        missing = true;
        return false;
    }
    out.clear();
    char buf[65536];
    bool ok = true;
    for (;;) {
        const zip_int64_t n = zip_fread(f, buf, sizeof buf);
        if (n < 0) {
            error = refusal({"Excel 工作簿已损坏（", name, "）：", path});
            ok = false;
            break;
        }
        if (n == 0)
            break;
        if (out.size() + size_t(n) > kMaxFileSourceBytes) {
            error = refusal({"Excel 工作簿的 ", name, " 解压后超过 ", std::to_string(kMaxFileSourceBytes >> 20),
                             " MB，工作簿不能这么大：", path});
            ok = false;
            break;
        }
        out.append(buf, size_t(n));
    }
    zip_fclose(f);
    return ok;
}

std::string text_of_si(const pugi::xml_node& si)
{
    // Plain <t>, or rich runs <r><t>; phonetic runs (<rPh>) are not shown text.
    std::string s;
    if (auto t = si.child("t"))
        s += t.text().get();
    for (auto r : si.children("r"))
        s += r.child("t").text().get();
    return s;
}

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

std::vector<bool> date_styles_of(const std::string& xml)
{
    std::vector<bool> out;
    pugi::xml_document doc;
    if (xml.empty() || !doc.load_buffer(xml.data(), xml.size()))
        return out;
    auto sheet = doc.child("styleSheet");
    std::map<int, bool> custom;
    for (auto f : sheet.child("numFmts").children("numFmt"))
        custom[f.attribute("numFmtId").as_int()] = is_date_format_code(f.attribute("formatCode").value());
    for (auto xf : sheet.child("cellXfs").children("xf")) {
        const int id = xf.attribute("numFmtId").as_int();
        auto it = custom.find(id);
        out.push_back(it != custom.end() ? it->second : is_builtin_date_format(id));
    }
    return out;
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

constexpr size_t kMaxColumns = 16384;
constexpr size_t kMaxRows = 1048576;

} // namespace

bool read_xls_workbook(const std::string& path, bool header_row, std::vector<LoadedTable>& tables, std::string& error)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && size_t(st.st_size) > kMaxFileSourceBytes) {
        error = refusal({"Excel 工作簿太大，无法读取：", path});
        return false;
    }
    if (!xls_directory_names_fit(path)) {
        error = refusal({"Excel 工作簿已损坏：", path});
        return false;
    }
    XlsHandle wb;
    if (freexl_open(path.c_str(), &wb.h) != FREEXL_OK) {
        error = refusal({"Excel 工作簿无法读取：", path});
        return false;
    }
    unsigned int password = 0, sheets = 0;
    if (freexl_get_info(wb.h, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK && password == FREEXL_BIFF_OBFUSCATED) {
        error = refusal({"Excel 工作簿有密码保护：", path});
        return false;
    }
    if (freexl_get_info(wb.h, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK) {
        error = refusal({"Excel 工作簿已损坏：", path});
        return false;
    }
    for (unsigned short s = 0; s < sheets; ++s) {
        const char* name = nullptr;
        unsigned int rows = 0;
        unsigned short cols = 0;
        if (freexl_get_worksheet_name(wb.h, s, &name) != FREEXL_OK || freexl_select_active_worksheet(wb.h, s) != FREEXL_OK ||
            freexl_worksheet_dimensions(wb.h, &rows, &cols) != FREEXL_OK) {
            error = refusal({"Excel 工作簿已损坏：", path});
            return false;
        }
        // A sheet of an .xls holds at most 65536 rows of 256 columns; a damaged
        // dimension record claims billions.
        if (rows > 65536 || cols > 256) {
            error = refusal({"Excel 工作簿已损坏：", path});
            return false;
        }
        // Every cell of the declared range is held, set or not: a damaged file may
        // declare more than it holds.
        if (uint64_t(rows) * cols * sizeof(Value) + rows * sizeof(std::vector<Value>) > kMaxResultBytes) {
            error = refusal({"Excel 工作表“", std::string(name ? name : "") + "$", "”太大，无法读取（超过 ",
                             std::to_string(kMaxResultBytes >> 20), " MB）：", path});
            return false;
        }
        std::vector<std::vector<Value>> cells(rows);
        size_t bytes = 0;
        for (unsigned int r = 0; r < rows; ++r) {
            cells[r].reserve(cols);
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue cell;
                if (freexl_get_cell_value(wb.h, r, c, &cell) != FREEXL_OK) {
                    error = refusal({"Excel 工作簿已损坏：", path});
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
            if (bytes > kMaxResultBytes) {
                error = refusal({"Excel 工作表“", std::string(name ? name : "") + "$", "”太大，无法读取（超过 ",
                                 std::to_string(kMaxResultBytes >> 20), " MB）：", path});
                return false;
            }
        }
        LoadedTable t;
        t.name = std::string(name ? name : "") + "$";
        shape_table(std::move(cells), header_row, t);
        tables.push_back(std::move(t));
    }
    return true;
}

bool read_xlsx_sheet_xml(const std::string& xml, const std::vector<std::string>& shared,
                         const std::vector<bool>& date_styles, bool header_row, LoadedTable& table, std::string& error,
                         bool date1904)
{
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.data(), xml.size())) {
        error = refusal({"Excel 工作簿的工作表“", table.name, "”已损坏"});
        return false;
    }
    // Rows stay sparse while the sheet is read: a cell far to the right must not
    // cost the empty cells before it until the table's width is known.
    struct Cell {
        size_t col;
        Value value;
    };
    std::vector<std::vector<Cell>> rows;
    // `bytes` is what the sparse rows hold, `text` what their values hold beyond
    // themselves; either bound alone refuses the sheet.
    size_t next_row = 0, bytes = 0, text = 0, width = 0;
    const auto too_large = [&] {
        error = refusal({"Excel 工作表“", table.name, "”太大，无法读取（超过 ", std::to_string(kMaxResultBytes >> 20),
                         " MB）"});
        return false;
    };
    for (auto row : doc.child("worksheet").child("sheetData").children("row")) {
        size_t r = next_row;
        if (auto a = row.attribute("r")) {
            const long long n = a.as_llong();
            if (n < 1 || size_t(n) > kMaxRows || size_t(n - 1) < next_row) {
                error = refusal({"Excel 工作簿的工作表“", table.name, "”已损坏"});
                return false;
            }
            r = size_t(n - 1);
        }
        next_row = r + 1;
        if (rows.size() < r + 1) {
            bytes += (r + 1 - rows.size()) * sizeof(std::vector<Cell>);
            rows.resize(r + 1);
        }
        auto& out = rows[r];
        size_t next_col = 0;
        for (auto c : row.children("c")) {
            size_t col = next_col, ref_row = r;
            if (auto ref = c.attribute("r")) {
                if (!parse_cell_ref(ref.value(), col, ref_row) || ref_row != r || col >= kMaxColumns) {
                    error = refusal({"Excel 工作簿的工作表“", table.name, "”已损坏"});
                    return false;
                }
            }
            next_col = col + 1;
            const std::string type = c.attribute("t").value();
            const char* raw = c.child("v").text().get();
            Value v = Value::null_value();
            if (type == "s") {
                const long long i = c.child("v").text().as_llong(-1);
                if (i < 0 || size_t(i) >= shared.size()) {
                    error = refusal({"Excel 工作簿的工作表“", table.name, "”已损坏"});
                    return false;
                }
                v = Value::of_text(shared[size_t(i)]);
            } else if (type == "inlineStr") {
                v = Value::of_text(text_of_si(c.child("is")));
            } else if (type == "str" || type == "e") {
                v = Value::of_text(raw);
            } else if (type == "d") {
                // An ISO 8601 date cell: "2024-03-15T12:00:00" reads as "2024-03-15 12:00:00".
                std::string t = raw;
                if (t.size() > 10 && t[10] == 'T')
                    t[10] = ' ';
                v = Value::of_date(t.substr(0, 19));
            } else if (type == "b") {
                v = Value::of_bool(std::string(raw) == "1");
            } else if (*raw) {
                double d = 0;
                if (!parse_number(raw, d))
                    v = Value::of_text(raw);
                else {
                    const size_t style = c.attribute("s").as_uint();
                    v = style < date_styles.size() && date_styles[style] ? Value::of_date(serial_date_text(d, date1904))
                                                                         : Value::of_real(d);
                }
            }
            if (!v.is_null_or_empty())
                width = std::max(width, col + 1);
            bytes += value_footprint(v) + sizeof(Cell) - sizeof(Value);
            text += value_footprint(v) - sizeof(Value);
            out.push_back({col, std::move(v)});
        }
        // The table holds every row as wide as the widest.
        if (bytes > kMaxResultBytes || rows.size() * width * sizeof(Value) + text > kMaxResultBytes)
            return too_large();
    }
    std::vector<std::vector<Value>> cells(rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
        cells[r].assign(width, Value::null_value());
        // A later cell of the same column wins, as it would in the sheet's order.
        for (auto& cell : rows[r])
            if (cell.col < width)
                cells[r][cell.col] = std::move(cell.value);
        std::vector<Cell>().swap(rows[r]);
    }
    shape_table(std::move(cells), header_row, table);
    return true;
}

bool read_xlsx_workbook(const std::string& path, bool header_row, std::vector<LoadedTable>& tables,
                        std::string& error)
{
    int code = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (!z) {
        error = refusal({"Excel 工作簿无法读取：", path});
        return false;
    }
    struct Closer {
        zip_t* z;
        ~Closer() { zip_discard(z); }
    } closer{z};

    bool missing = false;
    std::string workbook, rels, strings, styles;
    if (!read_entry(z, path, "xl/workbook.xml", workbook, missing, error) ||
        !read_entry(z, path, "xl/_rels/workbook.xml.rels", rels, missing, error)) {
        if (missing)
            error = refusal({"文件不是 Excel 工作簿：", path});
        return false;
    }
    if (!read_entry(z, path, "xl/sharedStrings.xml", strings, missing, error) && !missing)
        return false;
    if (!read_entry(z, path, "xl/styles.xml", styles, missing, error) && !missing)
        return false;

    std::vector<std::string> shared;
    if (!strings.empty()) {
        pugi::xml_document doc;
        if (!doc.load_buffer(strings.data(), strings.size())) {
            error = refusal({"Excel 工作簿的字符串已损坏：", path});
            return false;
        }
        for (auto si : doc.child("sst").children("si"))
            shared.push_back(text_of_si(si));
    }
    const std::vector<bool> date_styles = date_styles_of(styles);

    pugi::xml_document rel_doc, wb_doc;
    if (!rel_doc.load_buffer(rels.data(), rels.size()) || !wb_doc.load_buffer(workbook.data(), workbook.size())) {
        error = refusal({"Excel 工作簿已损坏：", path});
        return false;
    }
    const pugi::xml_attribute d1904 = wb_doc.child("workbook").child("workbookPr").attribute("date1904");
    const bool date1904 = d1904 && (std::string(d1904.value()) == "1" || std::string(d1904.value()) == "true");
    std::map<std::string, std::string> targets;
    for (auto r : rel_doc.child("Relationships").children("Relationship"))
        targets[r.attribute("Id").value()] = r.attribute("Target").value();
    for (auto s : wb_doc.child("workbook").child("sheets").children("sheet")) {
        LoadedTable t;
        t.name = std::string(s.attribute("name").value()) + "$";
        auto it = targets.find(s.attribute("r:id").value());
        if (it == targets.end()) {
            error = refusal({"Excel 工作簿的工作表“", t.name, "”不存在：", path});
            return false;
        }
        std::string target = it->second;
        if (!target.empty() && target[0] == '/')
            target = target.substr(1);
        else
            target = "xl/" + target;
        std::string xml;
        if (!read_entry(z, path, target, xml, missing, error)) {
            if (missing)
                error = refusal({"Excel 工作簿的工作表“", t.name, "”不存在：", path});
            return false;
        }
        if (!read_xlsx_sheet_xml(xml, shared, date_styles, header_row, t, error, date1904)) {
            error += refusal({"：", path});
            return false;
        }
        tables.push_back(std::move(t));
    }
    return true;
}

} // namespace kv::ado
