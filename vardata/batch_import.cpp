/*
 * Reads a text file or a database table into rows of strings and lays such rows out as a batch
 * grid. Text goes through a line loader and is split here; workbooks and databases share one
 * opening step that picks the driver by file extension, after which the table is checked against
 * the file's own list and read record by record. The readers fill a local table and move it to the
 * caller's only on success.
 */
#include "vardata/batch_import.h"

#include "platform/ado/db_connection.h"
#include "platform/ado/db_recordset.h"
#include "platform/ado/text_table.h"

#include <algorithm>
#include <filesystem>

namespace kv::vardata {
namespace {

enum class Kind { excel, access, sqlite, other };

Kind kind_of(const std::string& path)
{
    const std::string ext = ado::lower_extension_of(path);
    if (ext == "xls" || ext == "xlsx")
        return Kind::excel;
    if (ext == "mdb" || ext == "accdb")
        return Kind::access;
    if (ext == "db" || ext == "sqlite" || ext == "sqlite3")
        return Kind::sqlite;
    return Kind::other;
}

// Sets kind even on failure. On success the connection is left open, and closing it is up to the
// caller.
bool open_database(const std::string& path, const std::string& password, ado::DbConnection& c, Kind& kind,
                   std::string* error)
{
    kind = kind_of(path);
    std::error_code ec;
    // The error_code form reports trouble without throwing, and a folder or missing path is
    // refused before a driver is tried.
    if (!std::filesystem::is_regular_file(path, ec)) {
        if (error)
            *error = "the file does not exist";
        return false;
    }
    bool ok = false;
    switch (kind) {
    case Kind::excel: ok = c.open_excel(path, true, false); break;
    case Kind::access: ok = c.open_access(path, password); break;
    case Kind::sqlite: ok = c.open_sqlite(path); break;
    case Kind::other: break;
    }
    // For an unsupported extension the connection was never used, so it has no error text to pass
    // on.
    if (!ok && error)
        *error = kind == Kind::other ? "not a workbook or database" : c.last_error();
    return ok;
}

} // namespace

bool import_text_table(const std::string& path, const std::string& separator, ImportedTable& out, std::string* error)
{
    const bool split = !(separator.empty() || separator == "\r\n");
    ado::TextFormat whole;  // each record one field, no header
    if (split)
        whole.quoted_for = separator;  // a quoted field runs on across line ends
    ado::TextTable lines;
    std::string message;
    if (ado::load_text_file(path, whole, lines, message) != ado::TextError::none) {
        if (error)
            *error = message;
        return false;
    }
    ImportedTable t;
    t.rows.reserve(lines.rows.size());
    std::size_t width = 1;
    for (std::size_t i = 0; i < lines.rows.size(); ++i) {
        const std::string line = lines.rows[i].empty() ? std::string() : lines.rows[i][0];
        std::vector<std::string> fields;
        if (split) {
            fields = ado::split_by_separator(line, separator);
            // The first line alone sets the width. After "a,b,c" it is 3: "1,2" gains an empty
            // third field and "1,2,3,4" loses its "4".
            if (i == 0)
                width = std::max<std::size_t>(fields.size(), 1);
            fields.resize(width);
        } else {
            fields.push_back(line);
        }
        t.rows.push_back(std::move(fields));
    }
    out = std::move(t);
    return true;
}

bool list_import_tables(const std::string& path, const std::string& password, std::vector<std::string>& tables,
                        std::string* error)
{
    ado::DbConnection c;
    Kind kind = Kind::other;
    if (!open_database(path, password, c, kind, error))
        return false;
    c.list_tables(tables, kind == Kind::excel);
    c.close();
    return true;
}

bool import_database_table(const std::string& path, const std::string& password, const std::string& table,
                           ImportedTable& out, std::string* error)
{
    ado::DbConnection c;
    Kind kind = Kind::other;
    if (!open_database(path, password, c, kind, error))
        return false;
    std::vector<std::string> tables;
    c.list_tables(tables, kind == Kind::excel);
    // The name must match a listed one exactly, so only a table that the file reports gets as far
    // as the query.
    if (std::find(tables.begin(), tables.end(), table) == tables.end()) {
        if (error)
            *error = "the table \"" + table + "\" is not in the file";
        c.close();
        return false;
    }
    ado::DbRecordSet rs;
    rs.set_connection(c);
    // The name goes to SQL only as a quoted identifier.
    if (!rs.open("select * from " + ado::quote_table_name(table, ado::Dialect::jet))) {
        if (error)
            *error = rs.last_error();
        c.close();
        return false;
    }
    ImportedTable t;
    const int n = rs.field_count();
    for (int k = 0; k < n; ++k)
        t.names.push_back(rs.field_name(k));
    // The count serves only to reserve space; the loop below runs until at_end, so a count of zero
    // or less does no harm to the result.
    if (rs.record_count() > 0)
        t.rows.reserve(static_cast<std::size_t>(rs.record_count()));
    for (rs.move_first(); !rs.at_end(); rs.move_next()) {
        std::vector<std::string> row;
        row.reserve(static_cast<std::size_t>(n));
        for (int k = 0; k < n; ++k)
            row.push_back(rs.field_text(k));
        t.rows.push_back(std::move(row));
    }
    // The record set works on the connection, so it is closed first.
    rs.close();
    c.close();
    out = std::move(t);
    return true;
}

BatchGrid imported_grid(const ImportedTable& table, bool use_names, const std::string& heading_word,
                        const std::string& enable_word, const std::string& quantity_word)
{
    // Without names the first row gives the width, and a table without rows gets one value column.
    // Names asked for but absent also end at width 1, headed by heading_word and 1.
    std::size_t width = use_names ? table.names.size() : table.rows.empty() ? 1 : table.rows.front().size();
    width = std::max<std::size_t>(width, 1);
    BatchGrid g;
    // One extra row for the headings and two extra columns for the check box and the quantity: 10
    // records of 3 fields make 11 rows by 5 columns.
    g.resize(static_cast<int>(table.rows.size()) + 1, static_cast<int>(width) + 2);
    g.at(0, 0).text = enable_word;
    g.at(0, 1).text = quantity_word;
    for (std::size_t k = 0; k < width; ++k)
        g.at(0, static_cast<int>(k) + 2).text =
            use_names && k < table.names.size() ? table.names[k] : heading_word + std::to_string(k + 1);
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        const int r = static_cast<int>(i) + 1;
        g.at(r, 0).checked = true;
        g.at(r, 1).text = "1";
        // Both limits are needed: a short record leaves its last cells blank, and a long one is
        // cut at the grid's width.
        for (std::size_t k = 0; k < width && k < table.rows[i].size(); ++k)
            g.at(r, static_cast<int>(k) + 2).text = table.rows[i][k];
    }
    // Runs over the heading row as well, so headings are centred too.
    for (auto& cell : g.cells)
        cell.align = CellAlign::centre;
    return g;
}

} // namespace kv::vardata
