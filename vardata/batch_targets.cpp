/*
 * Flattens the ticked rows of a batch grid into records, writes them to a workbook or a SQLite
 * table, and builds the data-source records that describe an exported file. In the grid, row 0
 * holds headings, column 0 the tick, column 1 the quantity and the columns from 2 on the values.
 * Both writers take headings and records from the same two helpers, so their columns agree. The
 * SQLite export works on a temporary file beside the target and renames it last. The source
 * builders touch no file and take the record count from their caller.
 */
#include "vardata/batch_targets.h"

#include "platform/profile/profile.h"
#include "platform/xlsx/workbook_writer.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace kv::vardata {
namespace {

// Doubles each quote inside the name, so new "table" becomes "new ""table""" and cannot end the
// identifier early.
std::string sql_identifier(const std::string& name)
{
    std::string out = "\"";
    for (char ch : name) {
        if (ch == '"')
            out += '"';
        out += ch;
    }
    return out + "\"";
}

// A name SQLite can hold: not empty, no NUL, valid as text.
bool usable_name(const std::string& name) { return !name.empty() && name.find('\0') == std::string::npos; }

// Closes the connection at the end of its scope, on early returns too. A failed open usually still
// leaves a handle that must be closed, so the test is on the pointer and not on the result of the
// open.
struct Db {
    sqlite3* db = nullptr;
    ~Db()
    {
        if (db)
            sqlite3_close(db);
    }
    bool exec(const std::string& sql, std::string* error)
    {
        // SQLite allocates this text, so it is copied into error and released with sqlite3_free,
        // which accepts null.
        char* message = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK)
            return true;
        if (error)
            *error = message ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        return false;
    }
};

// SQLite reads the file lazily, so a file that is no database often opens without error and fails
// only at this first query. A step that fails midway returns false with some names already added;
// sqlite_user_tables clears them.
bool read_tables(sqlite3* db, std::vector<std::string>& tables)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "select name from sqlite_master where type = 'table' and name not like 'sqlite_%'",
                           -1, &st, nullptr) != SQLITE_OK)
        return false;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    // The loop also ends on an error; only SQLITE_DONE means that the list is complete.
    return rc == SQLITE_DONE;
}

} // namespace

std::vector<std::string> batch_value_headings(const BatchGrid& grid)
{
    std::vector<std::string> out;
    for (int c = 2; c < grid.cols; ++c)
        out.push_back(grid.at(0, c).text);
    return out;
}

std::vector<std::vector<std::string>> batch_export_rows(const BatchGrid& grid)
{
    std::vector<std::vector<std::string>> out;
    for (int r = 1; r < grid.rows; ++r) {
        if (!grid.at(r, 0).checked)
            continue;
        std::vector<std::string> row;
        for (int c = 2; c < grid.cols; ++c)
            row.push_back(grid.at(r, c).text);
        // Copies of a row stand next to each other: quantity 3 adds it three times before the next
        // row is looked at. Zero or less adds nothing.
        for (std::int64_t k = batch_row_quantity(grid, r); k > 0; --k)
            out.push_back(row);
    }
    return out;
}

bool export_batch_xlsx(const std::string& path, const BatchGrid& grid, std::int64_t* records, std::string* error)
{
    std::vector<std::vector<std::string>> rows = batch_export_rows(grid);
    // Counted before the heading row goes in front, so records holds data rows only.
    const std::int64_t n = static_cast<std::int64_t>(rows.size());
    rows.insert(rows.begin(), batch_value_headings(grid));
    if (!xlsx::write_text_sheet(path, "Sheet1", rows, error))
        return false;
    if (records)
        *records = n;
    return true;
}

bool sqlite_user_tables(const std::string& path, std::vector<std::string>& tables, std::string* error)
{
    tables.clear();
    // The error_code overload keeps exists() from throwing.
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return true;
    Db d;
    // Read-only mode never creates a file. read_tables runs only when the open succeeded.
    if (sqlite3_open_v2(path.c_str(), &d.db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK || !read_tables(d.db, tables)) {
        // The message belongs to the connection, so it is copied before d goes out of scope.
        if (error)
            *error = d.db ? sqlite3_errmsg(d.db) : "cannot open the database";
        tables.clear();
        return false;
    }
    return true;
}

SqliteExportProblem export_batch_sqlite(const std::string& path, const std::string& table, const BatchGrid& grid,
                                        std::int64_t* records, std::string* error)
{
    const std::vector<std::string> headings = batch_value_headings(grid);
    using P = SqliteExportProblem;
    // A table needs at least one column, so a grid without value columns is refused here, before a
    // file is made. A NUL would cut the SQL text short, since exec passes it as a C string.
    if (!usable_name(table) || headings.empty()) {
        if (error)
            *error = "the table name cannot be used";
        return P::table_not_created;
    }
    for (const std::string& h : headings)
        if (!usable_name(h)) {
            if (error)
                *error = "a column heading is empty";
            return P::table_not_created;
        }
    std::string temp;
    // The new file is in the target's folder so that the final rename stays on one file system.
    // Its descriptor is closed at once, because SQLite opens the file by name and takes an empty
    // file as an empty database.
    const int fd = profile::create_file_beside(path, temp);
    if (fd < 0) {
        if (error)
            *error = "cannot create a file in the target folder";
        return P::not_written;
    }
    ::close(fd);
    // The exit for failures once the temporary file exists. exec has often put SQLite's own
    // message in error already, and that one is kept; `why` only fills an empty text.
    auto give_up = [&](P problem, const std::string& why) {
        if (error && error->empty())
            *error = why;
        std::remove(temp.c_str());
        // SQLite may have left a rollback journal beside the temporary file if a transaction was
        // open.
        std::remove((temp + "-journal").c_str());
        return problem;
    };
    {
        Db out;
        if (sqlite3_open_v2(temp.c_str(), &out.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            return give_up(P::not_written, "cannot open the new database");
        std::error_code ec;
        if (std::filesystem::exists(path, ec)) {
            // An existing database keeps its tables: it is copied into the new file first.
            Db in;
            if (sqlite3_open_v2(path.c_str(), &in.db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
                return give_up(P::database_unreadable, "the existing file is no database that can be read");
            // The copy replaces the whole content of the new file, so it has to come before
            // "begin". Its errors are recorded on the destination connection, which is why the
            // message is read from out.db.
            sqlite3_backup* b = sqlite3_backup_init(out.db, "main", in.db, "main");
            if (b == nullptr)
                return give_up(P::database_unreadable, sqlite3_errmsg(out.db));
            // A page count of -1 copies everything in one step; a result other than SQLITE_DONE
            // means the copy is not complete.
            const int rc = sqlite3_backup_step(b, -1);
            sqlite3_backup_finish(b);
            if (rc != SQLITE_DONE)
                return give_up(P::database_unreadable, "the existing file is no database that can be read");
        }
        // A varchar column has text affinity, so "001" keeps its zeros. SQLite does not enforce
        // the 255, so longer values are stored whole.
        std::string create = "create table " + sql_identifier(table) + " (";
        for (std::size_t k = 0; k < headings.size(); ++k)
            create += (k ? ", " : "") + sql_identifier(headings[k]) + " varchar(255) null";
        create += ")";
        // One transaction holds the table and its rows, which also spares a disk sync for each
        // insert.
        if (!out.exec("begin", error))
            return give_up(P::not_written, "cannot write the database");
        // This fails if the copied database already has the table or if two headings are the same
        // to SQLite, which ignores ASCII case in names.
        if (!out.exec(create, error))
            return give_up(P::table_not_created, "cannot create the table");
        // Three headings give "values (?, ?, ?)". Values are bound and never become part of the
        // SQL.
        std::string insert = "insert into " + sql_identifier(table) + " values (";
        for (std::size_t k = 0; k < headings.size(); ++k)
            insert += k ? ", ?" : "?";
        insert += ")";
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(out.db, insert.c_str(), -1, &st, nullptr) != SQLITE_OK)
            return give_up(P::not_written, sqlite3_errmsg(out.db));
        std::int64_t n = 0;
        bool ok = true;
        for (const auto& row : batch_export_rows(grid)) {
            // Each row has as many values as there are headings, so every parameter is bound anew
            // and none keeps a value from the row before. Parameters count from 1.
            for (std::size_t k = 0; k < row.size(); ++k)
                sqlite3_bind_text(st, static_cast<int>(k) + 1, row[k].c_str(), static_cast<int>(row[k].size()),
                                  SQLITE_TRANSIENT);
            ok = sqlite3_step(st) == SQLITE_DONE;
            // A statement must be reset before it can take new values.
            sqlite3_reset(st);
            if (!ok)
                break;
            ++n;
        }
        if (!ok && error)
            *error = sqlite3_errmsg(out.db);
        // An open statement would make sqlite3_close refuse with a busy result.
        sqlite3_finalize(st);
        if (!ok || !out.exec("commit", error))
            return give_up(P::not_written, "a record cannot be written");
        // Closed by hand because the destructor could not report a failure; the pointer is then
        // cleared so that it is not closed twice.
        if (sqlite3_close(out.db) != SQLITE_OK) {
            out.db = nullptr;
            return give_up(P::not_written, "the database cannot be closed");
        }
        out.db = nullptr;
        if (records)
            *records = n;
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0)
        return give_up(P::not_written, "cannot replace the file");
    return P::none;
}

DataSourceProps text_export_source(const BatchGrid& grid, const std::string& path, const std::string& separator,
                                   int separator_kind, std::int64_t records)
{
    DataSourceProps p;
    p.kind = SRC_TEXT;
    p.field_names.clear();
    p.first_record.clear();
    // An empty separator or CR LF means one record per line. Such a line is a single field, so the
    // values "苹果" and "A,1" become "苹果A,1" under the first value heading; with a tab they stay two
    // fields.
    const bool split = !(separator.empty() || separator == "\r\n");
    if (split) {
        p.field_names = batch_value_headings(grid);
        for (int c = 2; c < grid.cols; ++c)
            p.first_record.push_back(grid.rows > 1 ? grid.at(1, c).text : "");
    } else {
        p.field_names.push_back(grid.cols > 2 ? grid.at(0, 2).text : "");
        std::string joined;
        for (int c = 2; c < grid.cols && grid.rows > 1; ++c)
            joined += grid.at(1, c).text;
        p.first_record.push_back(joined);
    }
    p.record_count = static_cast<std::int32_t>(records);
    p.text.path = path;
    p.text.separator = separator;
    p.text.separator_kind = separator_kind;
    return p;
}

namespace {
// first_record gets one entry per heading, empty when the grid has only its heading row, so the
// two lists have equal length.
DataSourceProps table_source(const BatchGrid& grid, int kind, std::int64_t records)
{
    DataSourceProps p;
    p.kind = kind;
    p.field_names = batch_value_headings(grid);
    p.first_record.clear();
    for (int c = 2; c < grid.cols; ++c)
        p.first_record.push_back(grid.rows > 1 ? grid.at(1, c).text : "");
    p.record_count = static_cast<std::int32_t>(records);
    return p;
}
} // namespace

DataSourceProps xlsx_export_source(const BatchGrid& grid, const std::string& path, std::int64_t records)
{
    DataSourceProps p = table_source(grid, SRC_EXCEL, records);
    p.excel.path = path;
    p.excel.sheet_number = "1";
    // The sheet name that export_batch_xlsx writes, with the "$" that the import side puts after
    // sheet names.
    p.excel.sheet = "Sheet1$";
    p.excel.field_indexes.clear();
    // Workbook fields count from 1, so two value columns give 1, 2; sqlite_export_source counts
    // from 0 and gives 0, 1.
    for (int k = 1; k <= grid.cols - 2; ++k)
        p.excel.field_indexes.push_back(k);
    p.excel.field_list.clear();
    for (std::size_t k = 0; k < p.field_names.size(); ++k)
        p.excel.field_list += (k ? "korvell2008" : "") + p.field_names[k];
    p.excel.sheet_record_count = static_cast<std::int32_t>(records);
    return p;
}

DataSourceProps sqlite_export_source(const BatchGrid& grid, const std::string& path, const std::string& table,
                                     std::int64_t records)
{
    DataSourceProps p = table_source(grid, SRC_SQLITE, records);
    p.sqlite.path = path;
    p.sqlite.table = table;
    p.sqlite.field_indexes.clear();
    for (int k = 0; k < grid.cols - 2; ++k)
        p.sqlite.field_indexes.push_back(k);
    return p;
}

} // namespace kv::vardata
