#pragma once
// The engines under DbConnection. Each runs a checked, rewritten statement and
// hands back the whole result; none keeps a cursor open between calls.

#include "platform/ado/result.h"
#include "platform/ado/sql_text.h"
#include "platform/ado/text_table.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kv::ado {

struct TableEntry {
    std::string name;
    std::string type;  // "TABLE", "VIEW" or "SYSTEM TABLE"
};

struct OpenOptions {
    int connect_timeout_s = 15;  // ADO's ConnectionTimeout default
    int command_timeout_s = 30;  // ADO's CommandTimeout default
};

// The rows of one statement, one at a time, for a walk that keeps only the row it
// stands on. Column types settle as the rows arrive, as the whole result's do.
class RowCursor {
public:
    virtual ~RowCursor() = default;
    virtual const std::vector<Column>& columns() const = 0;
    // The next row into `row`; false at the end, or on a failure (error() not empty).
    virtual bool next(std::vector<Value>& row) = 0;
    // Back before the first row of the same rows; false when the cursor cannot
    // (the statement must then run again).
    virtual bool rewind() { return false; }
    const std::string& error() const { return error_; }
    // The number of the cursor's first row among the source's records, for a
    // refusal that names its record: a page read from record `first` on.
    void number_records_from(int64_t first) { first_record_ = first; }

protected:
    // The source's record number of the cursor's n-th row (from 1).
    int64_t record_number(int64_t n) const { return first_record_ - 1 + n; }
    std::string error_;

private:
    int64_t first_record_ = 1;
};

// A cursor over a result read whole.
class TableCursor : public RowCursor {
public:
    explicit TableCursor(ResultTable table) : table_(std::move(table)) {}
    // The rows a reading gave before its failure, which comes after them; the
    // failure is told the record number of the row that failed.
    using Failure = std::function<std::string(int64_t record)>;
    TableCursor(ResultTable table, Failure failure) : table_(std::move(table)), failure_(std::move(failure)) {}
    const std::vector<Column>& columns() const override { return table_.columns; }
    bool next(std::vector<Value>& row) override
    {
        if (at_ >= table_.rows.size()) {
            if (failure_)
                error_ = failure_(record_number(int64_t(table_.rows.size()) + 1));
            return false;
        }
        row = std::move(table_.rows[at_]);
        table_.rows[at_++] = {};
        return true;
    }

private:
    ResultTable table_;
    Failure failure_;
    std::size_t at_ = 0;
};

// A reading that hands back the rows before one it cannot read, and that row's
// refusal. As a whole result the refusal fails it; as a cursor the rows still come.
using PartialRead = std::function<bool(ResultTable& out, std::string& error, TableCursor::Failure& failure)>;
inline bool whole_result(const PartialRead& read, ResultTable& out, std::string& error)
{
    TableCursor::Failure failure;
    if (!read(out, error, failure))
        return false;
    if (failure) {
        error = failure(int64_t(out.rows.size()) + 1);
        out = ResultTable{};
        return false;
    }
    return true;
}
inline std::unique_ptr<RowCursor> cursor_over(const PartialRead& read, std::string& error)
{
    ResultTable t;
    TableCursor::Failure failure;
    if (!read(t, error, failure))
        return nullptr;
    return std::make_unique<TableCursor>(std::move(t), std::move(failure));
}

class Backend {
public:
    virtual ~Backend() = default;
    virtual Dialect dialect() const = 0;
    virtual char identifier_quote() const { return '"'; }
    // Runs one statement in the dialect of dialect(); false with a message.
    virtual bool query(const std::string& sql, ResultTable& out, std::string& error) = 0;
    // The same statement's rows one at a time; nullptr with a message when it does not run.
    // Engines that cannot step read the result whole.
    virtual std::unique_ptr<RowCursor> open_cursor(const std::string& sql, std::string& error)
    {
        ResultTable t;
        if (!query(sql, t, error))
            return nullptr;
        return std::make_unique<TableCursor>(std::move(t));
    }
    // The same rows read as they are asked for, for a reading kept for a whole run:
    // where the engine streams (streams()), the cursor holds one row, and the
    // connection serves it alone while it lives; a stream dropped before its end may
    // leave the connection closed. Elsewhere as open_cursor.
    virtual bool streams() const { return false; }
    // Whether a driver below may hold a statement's whole result before its first row
    // comes (an ODBC driver may); engines stepping their rows say no.
    virtual bool may_hold_results() const { return true; }
    virtual std::unique_ptr<RowCursor> open_stream(const std::string& sql, std::string& error)
    {
        return open_cursor(sql, error);
    }
    virtual bool tables(std::vector<TableEntry>& out, std::string& error) = 0;
    virtual std::string provider() const = 0;
    virtual std::string version() const { return {}; }
    // The server and database a refusal names in place of a file; "" for a file.
    virtual std::string source_name() const { return {}; }
    virtual void set_command_timeout(int) {}
    // Whether the last statement was refused only because its rows together passed
    // kMaxResultBytes: the same rows asked for in smaller pieces may still be read.
    bool result_past_bound() const { return result_past_bound_; }
    // Text sources only: the settings a file of the folder is read with, held in
    // memory in place of a Schema.ini section.
    virtual bool set_text_format(const std::string&, const TextFormat&) { return false; }

protected:
    bool result_past_bound_ = false;  // set by each reading as it starts and where it refuses
};

// Each returns nullptr with a message when the source does not open. Passwords
// never reach `error`.
std::unique_ptr<Backend> open_sqlite_backend(const std::string& path, std::string& error);
std::unique_ptr<Backend> open_mariadb_backend(const std::string& host, const std::string& user,
                                              const std::string& password, const std::string& database,
                                              unsigned port, const std::string& socket, const OpenOptions& options,
                                              std::string& error);
std::unique_ptr<Backend> open_odbc_backend(const std::string& odbc_string, const OpenOptions& options,
                                           std::string& error);
std::unique_ptr<Backend> open_text_backend(const std::string& folder, const std::string& extensions,
                                           bool default_header, const std::string& default_charset,
                                           std::string& error);

// Workbooks, Access databases and dBase tables, named by Jet, ACE or ODBC
// driver strings: our own .xls reader, libzip with expat, mdbtools and
// shapelib open them here (file_sources.cpp).
enum class FileSourceKind { excel, access, dbase };
class ConnectionString;
std::unique_ptr<Backend> open_file_source_backend(FileSourceKind kind, const ConnectionString& connection,
                                                  std::string& error);

} // namespace kv::ado
