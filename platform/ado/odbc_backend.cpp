// Every ODBC connection string goes to unixODBC's driver manager.
#include "platform/ado/odbc_backend.h"
#include "platform/ado/refusal.h"
#include "platform/ado/statement_limits.h"

#include "platform/ado/backend.h"
#include "platform/ado/connection_string.h"
#include "platform/ado/utf16.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace kv::ado {

namespace {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC's SQLWCHAR is UTF-16");

std::string diagnostics(SQLSMALLINT type, SQLHANDLE handle)
{
    std::string out;
    for (SQLSMALLINT i = 1; i < 6; ++i) {
        SQLCHAR state[8] = {};
        SQLINTEGER native = 0;
        SQLCHAR text[1024] = {};
        SQLSMALLINT len = 0;
        const SQLRETURN rc = SQLGetDiagRec(type, handle, i, state, &native, text, sizeof text, &len);
        if (!SQL_SUCCEEDED(rc))
            break;
        if (!out.empty())
            out += "; ";
        out += reinterpret_cast<char*>(text);
    }
    return out.empty() ? std::string("unknown ODBC error") : out;
}

// The driver ended the statement at the query time-out.
bool timed_out(SQLHSTMT st)
{
    SQLCHAR state[8] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    if (!SQL_SUCCEEDED(SQLGetDiagRec(SQL_HANDLE_STMT, st, 1, state, &native, nullptr, 0, &len)))
        return false;
    const std::string s(reinterpret_cast<char*>(state));
    return s == "HYT00" || s == "HYT01";
}

std::string info_text(SQLHDBC dbc, SQLUSMALLINT what)
{
    char buf[256] = {};
    SQLSMALLINT len = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(dbc, what, buf, sizeof buf, &len)))
        return {};
    return buf;
}

struct Handles {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    bool connected = false;
    ~Handles()
    {
        if (connected)
            SQLDisconnect(dbc);
        if (dbc != SQL_NULL_HDBC)
            SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        if (env != SQL_NULL_HENV)
            SQLFreeHandle(SQL_HANDLE_ENV, env);
    }
};

bool make_env(SQLHENV& env)
{
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        return false;
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    return true;
}

int32_t ado_type_of(SQLSMALLINT sql_type)
{
    switch (sql_type) {
    case SQL_TINYINT:
        return AD_TINYINT;
    case SQL_SMALLINT:
        return AD_SMALLINT;
    case SQL_INTEGER:
        return AD_INTEGER;
    case SQL_BIGINT:
        return AD_BIGINT;
    case SQL_REAL:
        return AD_SINGLE;
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return AD_DOUBLE;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
        return AD_NUMERIC;
    case SQL_BIT:
        return AD_BOOLEAN;
    case SQL_TYPE_DATE:
    case SQL_DATE:
        return AD_DBDATE;
    case SQL_TYPE_TIME:
    case SQL_TIME:
        return AD_DBTIME;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
        return AD_DBTIMESTAMP;
    case SQL_BINARY:
        return AD_BINARY;
    case SQL_VARBINARY:
        return AD_VARBINARY;
    case SQL_LONGVARBINARY:
        return AD_LONGVARBINARY;
    case SQL_CHAR:
    case SQL_WCHAR:
        return AD_WCHAR;
    case SQL_LONGVARCHAR:
    case SQL_WLONGVARCHAR:
        return AD_LONGVARWCHAR;
    default:
        return AD_VARWCHAR;
    }
}

bool is_binary(int32_t t) { return t == AD_BINARY || t == AD_VARBINARY || t == AD_LONGVARBINARY; }

class OdbcBackend : public Backend {
public:
    OdbcBackend(std::unique_ptr<Handles> h, int command_timeout) : h_(std::move(h)), timeout_(command_timeout)
    {
        dbms_ = info_text(h_->dbc, SQL_DBMS_NAME);
        version_ = info_text(h_->dbc, SQL_DBMS_VER);
        const std::string q = info_text(h_->dbc, SQL_IDENTIFIER_QUOTE_CHAR);
        quote_ = q.empty() ? '"' : q[0];
        dialect_ = dialect_of_dbms_name(dbms_);
        // The server and its database, as a refusal names them in place of a file.
        server_ = info_text(h_->dbc, SQL_SERVER_NAME);
        // A file driver (SQLite's) gives the file as both: it is named once.
        const std::string database = info_text(h_->dbc, SQL_DATABASE_NAME);
        if (!database.empty() && database != server_)
            server_ += (server_.empty() ? "" : "/") + database;
        utf8_text_ = sends_utf8_text();
    }
    Dialect dialect() const override { return dialect_; }
    char identifier_quote() const override { return quote_; }
    std::string provider() const override { return "MSDASQL (" + dbms_ + ")"; }
    std::string version() const override { return version_; }
    std::string source_name() const override { return server_; }
    void set_command_timeout(int seconds) override { timeout_ = seconds; }

    bool query(const std::string& sql, ResultTable& out, std::string& error) override
    {
        return whole_result(reading(sql), out, error);
    }

    // The rows before one that cannot be read still come, its refusal after them.
    std::unique_ptr<RowCursor> open_cursor(const std::string& sql, std::string& error) override
    {
        return cursor_over(reading(sql), error);
    }

    PartialRead reading(const std::string& sql)
    {
        return [this, &sql](ResultTable& t, std::string& e, TableCursor::Failure& f) { return run(sql, t, e, f); };
    }

    // One statement fetched a row at a time: what it holds beyond the row is the
    // driver's (some drivers keep the whole result).
    std::unique_ptr<RowCursor> open_stream(const std::string& sql, std::string& error) override
    {
        result_past_bound_ = false;
        SQLHSTMT st = execute(sql, error);
        if (st == SQL_NULL_HSTMT)
            return nullptr;
        auto stream = std::make_unique<Stream>(*this, st);
        describe(st, stream->columns_, stream->tables_);
        return stream;
    }

    bool tables(std::vector<TableEntry>& out, std::string& error) override
    {
        SQLHSTMT st = SQL_NULL_HSTMT;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, h_->dbc, &st))) {
            error = refusal({"ODBC：", diagnostics(SQL_HANDLE_DBC, h_->dbc)});
            return false;
        }
        ResultTable t;
        // The tables of the connection's own database: a driver asked with no
        // catalogue lists every database it can see (the server's own among
        // them), whose tables the connection's queries cannot name.
        SQLCHAR catalog[512] = {};
        SQLINTEGER catalog_length = 0;
        const bool has_catalog =
            SQL_SUCCEEDED(SQLGetConnectAttr(h_->dbc, SQL_ATTR_CURRENT_CATALOG, catalog, SQLINTEGER(sizeof catalog) - 1,
                                            &catalog_length)) &&
            catalog_length > 0 && catalog_length < SQLINTEGER(sizeof catalog);
        SQLRETURN rc = has_catalog ? SQLTables(st, catalog, SQLSMALLINT(catalog_length), nullptr, 0, nullptr, 0, nullptr, 0)
                                   : SQLTables(st, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0);
        TableCursor::Failure failure;
        bool ok = read_result(st, rc, t, error, failure);
        SQLFreeHandle(SQL_HANDLE_STMT, st);
        if (ok && failure)
            error = failure(int64_t(t.rows.size()) + 1);
        if (!ok || failure)
            return false;
        // TABLE_CAT, TABLE_SCHEM, TABLE_NAME, TABLE_TYPE, REMARKS
        for (const auto& row : t.rows) {
            if (row.size() < 4)
                continue;
            out.push_back({row[2].text, row[3].text});
        }
        return true;
    }

private:
    class Stream : public RowCursor {
    public:
        Stream(OdbcBackend& b, SQLHSTMT st) : b_(b), st_(st) {}
        ~Stream() override { SQLFreeHandle(SQL_HANDLE_STMT, st_); }
        const std::vector<Column>& columns() const override { return columns_; }
        bool next(std::vector<Value>& row) override
        {
            if (ended_)
                return false;
            TableCursor::Failure failure;
            // The row refused is the one after those read: every row counts.
            ++read_;
            if (b_.fetch_row(st_, columns_, tables_, row, failure))
                return true;
            ended_ = true;
            if (failure)
                error_ = failure(record_number(read_));
            return false;
        }

    private:
        friend class OdbcBackend;
        OdbcBackend& b_;
        SQLHSTMT st_;
        std::vector<Column> columns_;
        std::vector<std::string> tables_;
        int64_t read_ = 0;
        bool ended_ = false;
    };

    // The statement run on a handle of its own; SQL_NULL_HSTMT with `error` when it
    // does not run.
    SQLHSTMT execute(const std::string& sql, std::string& error)
    {
        SQLHSTMT st = SQL_NULL_HSTMT;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, h_->dbc, &st))) {
            error = refusal({"ODBC：", diagnostics(SQL_HANDLE_DBC, h_->dbc)});
            return SQL_NULL_HSTMT;
        }
        if (timeout_ > 0)
            SQLSetStmtAttr(st, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(timeout_)), 0);
        std::u16string wide = utf8_to_utf16(sql);
        const SQLRETURN rc = SQLExecDirectW(st, reinterpret_cast<SQLWCHAR*>(wide.data()), SQLINTEGER(wide.size()));
        if (rc != SQL_NO_DATA && !SQL_SUCCEEDED(rc)) {
            error = ran_refusal(st);
            SQLFreeHandle(SQL_HANDLE_STMT, st);
            return SQL_NULL_HSTMT;
        }
        return st;
    }

    std::string ran_refusal(SQLHSTMT st) const
    {
        return timed_out(st) ? statement_end_refusal(StatementEnd::out_of_time, timeout_, "ODBC")
                             : refusal({"ODBC：", diagnostics(SQL_HANDLE_STMT, st)});
    }

    // Runs the statement: false with `error` when it does not run; when a row cannot
    // be read the rows before it are kept and `failure` tells why.
    bool run(const std::string& sql, ResultTable& out, std::string& error, TableCursor::Failure& failure)
    {
        out = ResultTable{};
        result_past_bound_ = false;
        SQLHSTMT st = execute(sql, error);
        if (st == SQL_NULL_HSTMT)
            return false;
        bool ok = read_result(st, SQL_SUCCESS, out, error, failure);
        SQLFreeHandle(SQL_HANDLE_STMT, st);
        if (!ok)
            out = ResultTable{};
        return ok;
    }

    bool read_result(SQLHSTMT st, SQLRETURN rc, ResultTable& out, std::string& error, TableCursor::Failure& failure)
    {
        failure = nullptr;
        if (rc == SQL_NO_DATA)
            return true;
        if (!SQL_SUCCEEDED(rc)) {
            error = ran_refusal(st);
            return false;
        }
        std::vector<std::string> tables;
        describe(st, out.columns, tables);
        size_t bytes = 0;
        std::vector<Value> row;
        while (fetch_row(st, out.columns, tables, row, failure)) {
            for (const Value& v : row)
                bytes += value_footprint(v);
            if (bytes > kMaxResultBytes) {
                result_past_bound_ = true;
                error = refusal({"ODBC 查询结果太大，无法读取"});
                return false;
            }
            out.rows.push_back(std::move(row));
        }
        return true;
    }

    // The result's columns and the table each comes from, when the driver tells.
    void describe(SQLHSTMT st, std::vector<Column>& columns, std::vector<std::string>& tables)
    {
        SQLSMALLINT ncol = 0;
        SQLNumResultCols(st, &ncol);
        for (SQLSMALLINT c = 1; c <= ncol; ++c) {
            SQLWCHAR name[512] = {};
            SQLSMALLINT name_len = 0, type = 0, digits = 0, nullable = 0;
            SQLULEN size = 0;
            SQLDescribeColW(st, SQLUSMALLINT(c), name, 511, &name_len, &type, &size, &digits, &nullable);
            Column col;
            size_t units = 0;
            while (units < 511 && name[units])
                ++units;
            col.name = utf16_units_to_utf8(reinterpret_cast<const char16_t*>(name), units).value_or(std::string());
            col.type = ado_type_of(type);
            col.defined_size = int64_t(size);
            columns.push_back(std::move(col));
            tables.push_back(table_of(st, c));
        }
    }

    // The next row into `row`: false at the end, and false with `failure` set when
    // the row cannot be read or passes a bound.
    bool fetch_row(SQLHSTMT st, const std::vector<Column>& columns, const std::vector<std::string>& tables,
                   std::vector<Value>& row, TableCursor::Failure& failure)
    {
        failure = nullptr;
        const SQLRETURN rc = SQLFetch(st);
        if (rc == SQL_NO_DATA)
            return false;
        const std::string server = server_;
        if (!SQL_SUCCEEDED(rc)) {
            const std::string why = refusal({"ODBC：", diagnostics(SQL_HANDLE_STMT, st)});
            failure = [why](int64_t) { return why; };
            return false;
        }
        row.clear();
        row.reserve(columns.size());
        size_t record = 0;
        const std::string first = tables.empty() ? std::string() : tables[0];
        for (size_t c = 0; c < columns.size(); ++c) {
            Value v;
            std::string why;
            // What the record may still take: a value past it is not read on.
            const size_t room = kMaxRecordBytes - record;
            if (!read_cell(st, SQLSMALLINT(c + 1), columns[c], tables[c], room, v, why)) {
                if (why.empty())
                    failure = [first, server](int64_t n) { return record_too_long("ODBC", n, server, first); };
                else
                    failure = [why](int64_t) { return why; };
                return false;
            }
            record += value_bytes(v);
            if (record > kMaxRecordBytes) {
                failure = [first, server](int64_t n) { return record_too_long("ODBC", n, server, first); };
                return false;
            }
            row.push_back(std::move(v));
        }
        return true;
    }

    // The table a result column comes from, when the driver tells.
    static std::string table_of(SQLHSTMT st, SQLSMALLINT c)
    {
        for (const SQLUSMALLINT what : {SQLUSMALLINT(SQL_DESC_BASE_TABLE_NAME), SQLUSMALLINT(SQL_DESC_TABLE_NAME)}) {
            char name[512] = {};
            SQLSMALLINT len = 0;
            if (SQL_SUCCEEDED(SQLColAttribute(st, SQLUSMALLINT(c), what, name, SQLSMALLINT(sizeof name - 1), &len,
                                              nullptr)) &&
                name[0] != 0)
                return name;
        }
        return {};
    }

    // The whole cell, read in chunks when it is long; text as UTF-16, bytes as bytes.
    // A value past kMaxValueBytes is refused as soon as its length shows it, before
    // the rest is fetched.
    // `room` is what the record may still hold: past it the cell fails with `error`
    // left empty, the record being too long rather than the value.
    bool read_cell(SQLHSTMT st, SQLSMALLINT c, const Column& column, const std::string& table, size_t room_left,
                   Value& v, std::string& error)
    {
        const int32_t type = column.type;
        const bool binary = is_binary(type);
        // UTF-16 takes at most twice the bytes of UTF-8; the exact UTF-8 length is
        // checked once converted.
        const bool wide = !binary && !utf8_text_;
        const size_t value_most = wide ? 2 * kMaxValueBytes : kMaxValueBytes;
        const size_t record_most = wide ? 2 * room_left : room_left;
        const size_t most = std::min(value_most, record_most);
        // `seen`: as much of the value as is known to come.
        const auto too_long = [&](size_t seen) {
            error.clear();
            if (seen > value_most)
                error = value_too_long("ODBC", column.name, server_, table);
            return false;
        };
        const SQLSMALLINT ctype = binary ? SQL_C_BINARY : wide ? SQL_C_WCHAR : SQL_C_CHAR;
        const size_t unit = binary ? 0 : wide ? sizeof(SQLWCHAR) : 1;  // the terminator's bytes
        // A driver may go through the whole value again for each piece (SQLite's
        // converts it, MariaDB's counts its characters), so a long value should come
        // in one piece: the first asks for as much as this column's last value took,
        // and after it the rest comes in one piece when the driver tells its length,
        // else each piece is twice the last (at most what the value may still take).
        if (cell_hints_.size() <= size_t(c))
            cell_hints_.resize(size_t(c) + 1, 0);
        size_t& hint = cell_hints_[size_t(c)];
        // Text comes in whole UTF-16 units: an odd piece would split one.
        const auto whole = [&](size_t n) { return wide ? std::max(n & ~size_t(1), 2 * unit) : std::max(n, 2 * unit); };
        // At least 8 KB, so that a piece always takes something; what passes `most` is refused below.
        size_t ask = whole(std::max(std::min(hint, most + unit), size_t(8192)));
        // The pieces land in one buffer kept for every cell, grown only when a value
        // needs more; the value itself keeps only its own bytes.
        std::string& buf = cell_buffer_;
        size_t held = 0;
        while (true) {
            if (buf.size() < held + ask)
                buf.resize(held + ask);
            SQLLEN ind = 0;
            const SQLRETURN rc = SQLGetData(st, SQLUSMALLINT(c), ctype, buf.data() + held, SQLLEN(ask), &ind);
            if (rc == SQL_NO_DATA)
                break;
            if (!SQL_SUCCEEDED(rc)) {
                error = refusal({"ODBC：", diagnostics(SQL_HANDLE_STMT, st)});
                return false;
            }
            if (ind == SQL_NULL_DATA) {
                // A NULL says nothing of the column's next value's size.
                v = Value::null_value();
                return true;
            }
            size_t got;
            const size_t room = ask - unit;
            if (ind != SQL_NO_TOTAL && size_t(ind) > most - held)
                return too_long(held + size_t(ind));
            if (ind == SQL_NO_TOTAL || size_t(ind) > room)
                got = room;
            else
                got = size_t(ind);
            if (got > most - held)
                return too_long(held + got);
            held += got;
            if (rc == SQL_SUCCESS)
                break;
            if (ind != SQL_NO_TOTAL && size_t(ind) > got)
                ask = whole(size_t(ind) - got + unit);
            else if (ind == SQL_NO_TOTAL)
                ask = whole(std::max(ask, std::min(2 * ask, most - held + 2 * unit)));
        }
        hint = held + unit;
        if (binary) {
            v = Value::of_bytes(std::string(buf.data(), held));
            return true;
        }
        std::string t = wide ? utf16_units_to_utf8(reinterpret_cast<const char16_t*>(buf.data()), held / 2)
                                   .value_or(std::string())
                             : std::string(buf.data(), held);
        if (t.size() > kMaxValueBytes)
            return too_long(value_most + 1);
        switch (type) {
        case AD_TINYINT:
        case AD_SMALLINT:
        case AD_INTEGER:
        case AD_BIGINT: {
            v = Value::of_int(std::strtoll(t.c_str(), nullptr, 10));
            v.text = std::move(t);
            break;
        }
        case AD_SINGLE:
            v = Value::of_single(std::strtof(t.c_str(), nullptr));
            break;
        case AD_DOUBLE:
            v = Value::of_real(std::strtod(t.c_str(), nullptr));
            break;
        case AD_NUMERIC:
            v = Value::of_decimal(std::move(t));
            break;
        case AD_BOOLEAN:
            v = Value::of_bool(t != "0" && !t.empty());
            break;
        case AD_DBDATE:
        case AD_DBTIME:
        case AD_DBTIMESTAMP:
            v = Value::of_date(std::move(t));
            break;
        default:
            v = Value::of_text(std::move(t));
        }
        return true;
    }

    // MariaDB's driver hands text over as the session's bytes when asked for
    // characters: when those are UTF-8 they are taken as they come, not turned into
    // UTF-16 by the driver and back by us (a third of a large table's read).
    bool sends_utf8_text()
    {
        const std::string driver = info_text(h_->dbc, SQL_DRIVER_NAME);
        if (driver.find("maodbc") == std::string::npos)
            return false;
        ResultTable t;
        std::string error;
        TableCursor::Failure failure;
        if (!run("select @@character_set_results", t, error, failure) || t.rows.size() != 1 || t.rows[0].empty())
            return false;
        const std::string& set = t.rows[0][0].text;
        return set == "utf8mb4" || set == "utf8mb3" || set == "utf8";
    }

    std::unique_ptr<Handles> h_;
    bool utf8_text_ = false;  // text columns read as the driver's UTF-8 bytes
    std::vector<size_t> cell_hints_;  // bytes the last value of each column took
    std::string cell_buffer_;  // where each cell's pieces land, as large as the largest value read
    int timeout_;
    std::string dbms_;
    std::string version_;
    std::string server_;
    char quote_ = '"';
    Dialect dialect_ = Dialect::generic;
};

// Windows driver names the label files carry, and the names the same drivers
// are installed under here, in the order they are tried.
struct DriverAlias {
    const char* windows_name;  // matched case-insensitively; a trailing "*" matches any rest
    std::vector<const char*> installed;
};

const std::vector<DriverAlias>& driver_aliases()
{
    static const std::vector<DriverAlias> table = {
        {"sql server", {"ODBC Driver 18 for SQL Server", "ODBC Driver 17 for SQL Server", "FreeTDS"}},
        {"sql server native client*", {"ODBC Driver 18 for SQL Server", "ODBC Driver 17 for SQL Server", "FreeTDS"}},
        {"odbc driver * for sql server", {"FreeTDS"}},
        {"sqlite3 odbc driver", {"SQLite3"}},
        {"sqlite odbc driver", {"SQLite"}},
        {"mysql odbc*", {"MariaDB Unicode", "MariaDB", "MySQL"}},
        {"mariadb odbc*", {"MariaDB Unicode", "MariaDB"}},
        {"ibm db2 odbc driver", {"Db2", "DB2"}},
        {"oracle", {"Oracle"}},
    };
    return table;
}

bool wildcard_match(std::string_view pattern, std::string_view text)
{
    const std::string p = to_lower_ascii(pattern), t = to_lower_ascii(text);
    const size_t star = p.find('*');
    if (star == std::string::npos)
        return p == t;
    const std::string head = p.substr(0, star), tail = p.substr(star + 1);
    return t.size() >= head.size() + tail.size() && t.compare(0, head.size(), head) == 0 &&
           t.compare(t.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

// The installed driver to use for the name in a connection string: the name
// itself when it is installed, else the first installed alias; "" for none.
std::string installed_driver_for(const std::string& name)
{
    const auto installed = installed_odbc_drivers();
    auto find = [&](std::string_view want) -> std::string {
        for (const auto& d : installed)
            if (equals_ignore_case(d, want))
                return d;
        return {};
    };
    if (auto d = find(name); !d.empty())
        return d;
    for (const auto& alias : driver_aliases())
        if (wildcard_match(alias.windows_name, name))
            for (const char* candidate : alias.installed)
                if (auto d = find(candidate); !d.empty())
                    return d;
    // Oracle's own driver is installed under its version's name.
    if (equals_ignore_case(name, "oracle"))
        for (const auto& d : installed)
            if (to_lower_ascii(d).rfind("oracle", 0) == 0)
                return d;
    return {};
}

std::vector<std::string> installed_odbc_drivers()
{
    std::vector<std::string> out;
    SQLHENV env = SQL_NULL_HENV;
    if (!make_env(env))
        return out;
    SQLCHAR name[512];
    SQLCHAR attrs[2048];
    SQLSMALLINT name_len = 0, attrs_len = 0;
    SQLUSMALLINT dir = SQL_FETCH_FIRST;
    while (SQL_SUCCEEDED(SQLDrivers(env, dir, name, sizeof name, &name_len, attrs, sizeof attrs, &attrs_len))) {
        out.emplace_back(reinterpret_cast<char*>(name));
        dir = SQL_FETCH_NEXT;
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return out;
}

std::unique_ptr<Backend> open_odbc_backend(const std::string& odbc_string, const OpenOptions& options,
                                           std::string& error)
{
    auto h = std::make_unique<Handles>();
    if (!make_env(h->env) || !SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, h->env, &h->dbc))) {
        error = refusal({"ODBC 驱动程序管理器无法启动"});
        return nullptr;
    }
    const auto login = static_cast<intptr_t>(options.connect_timeout_s > 0 ? options.connect_timeout_s : 15);
    SQLSetConnectAttr(h->dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(login), 0);
    SQLSetConnectAttr(h->dbc, SQL_ATTR_CONNECTION_TIMEOUT, reinterpret_cast<SQLPOINTER>(login), 0);
    SQLSetConnectAttr(h->dbc, SQL_ATTR_ACCESS_MODE, reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY), 0);
    std::u16string wide = utf8_to_utf16(odbc_string);
    SQLWCHAR out[1024];
    SQLSMALLINT out_len = 0;
    const SQLRETURN rc = SQLDriverConnectW(h->dbc, nullptr, reinterpret_cast<SQLWCHAR*>(wide.data()),
                                           SQLSMALLINT(wide.size()), out, 1023, &out_len, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
        error = refusal({"ODBC：", diagnostics(SQL_HANDLE_DBC, h->dbc)});
        return nullptr;
    }
    h->connected = true;
    return std::make_unique<OdbcBackend>(std::move(h), options.command_timeout_s);
}

} // namespace kv::ado
