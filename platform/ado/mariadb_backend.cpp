// MySQL sources through the MariaDB client library.
#include "platform/ado/backend.h"
#include "platform/ado/refusal.h"
#include "platform/ado/statement_limits.h"

#include <errmsg.h>
#include <mysql.h>

#include <cstdlib>
#include <mutex>

namespace kv::ado {

namespace {

class MariaDbBackend : public Backend {
public:
    explicit MariaDbBackend(MYSQL* db) : db_(db) {}
    ~MariaDbBackend() override { mysql_close(db_); }
    Dialect dialect() const override { return Dialect::mysql; }
    char identifier_quote() const override { return '`'; }
    std::string provider() const override { return "MariaDB"; }
    std::string version() const override { return mysql_get_server_info(db_) ? mysql_get_server_info(db_) : ""; }
    std::string source_name() const override { return server_name(); }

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
        return [this, &sql](ResultTable& t, std::string& e, TableCursor::Failure& f) { return read_rows(sql, t, e, f); };
    }

    // The rows come off the wire one at a time for as long as the cursor lives: the
    // connection serves it alone. The server's statement limit would end a read kept
    // for a whole run, so each wait for rows is bounded by the read time-out instead
    // (the same seconds), and the server waits for a run that pauses.
    bool streams() const override { return true; }
    bool may_hold_results() const override { return false; }
    std::unique_ptr<RowCursor> open_stream(const std::string& sql, std::string& error) override
    {
        result_past_bound_ = false;
        if (lost_) {
            error = lost_refusal();
            return nullptr;
        }
        const std::string unlimited = "SET SESSION max_statement_time = 0";
        mysql_real_query(db_, unlimited.data(), static_cast<unsigned long>(unlimited.size()));
        const std::string patient = "SET SESSION net_write_timeout = 86400";
        mysql_real_query(db_, patient.data(), static_cast<unsigned long>(patient.size()));
        seconds_ = -1;  // the next statement sets its limit again
        std::unique_ptr<Stream> s = start(sql, error);
        if (s)
            s->abandon_on_drop = true;
        return s;
    }

    bool tables(std::vector<TableEntry>& out, std::string& error) override
    {
        ResultTable t;
        if (!query("SHOW FULL TABLES", t, error))
            return false;
        for (const auto& row : t.rows) {
            if (row.size() < 2)
                continue;
            TableEntry e;
            e.name = row[0].text;
            const std::string& type = row[1].text;
            e.type = type == "VIEW" ? "VIEW" : type == "SYSTEM VIEW" ? "SYSTEM TABLE" : "TABLE";
            out.push_back(std::move(e));
        }
        return true;
    }

    // The server ends a statement past the limit (MariaDB's max_statement_time); a
    // server without it still meets the connection's read time-out.
    void set_command_timeout(int seconds) override
    {
        if (seconds < 0 || seconds == seconds_ || lost_)
            return;
        seconds_ = seconds;
        const std::string set = "SET SESSION max_statement_time = " + std::to_string(seconds);
        mysql_real_query(db_, set.data(), static_cast<unsigned long>(set.size()));
    }

private:
    // A statement's rows as the server sends them, each measured before it is copied.
    class Stream : public RowCursor {
    public:
        Stream(MariaDbBackend& backend, MYSQL_RES* res) : b_(backend), res_(res)
        {
            const unsigned ncol = mysql_num_fields(res);
            fields_ = mysql_fetch_fields(res);
            for (unsigned c = 0; c < ncol; ++c) {
                Column col;
                col.name = fields_[c].name ? fields_[c].name : "";
                col.defined_size = int64_t(fields_[c].length);
                col.type = type_of(fields_[c]);
                columns_.push_back(std::move(col));
            }
            table_ = ncol > 0 ? table_of(fields_[0]) : std::string();
            server_ = b_.server_name();
        }
        // A stream left before its end would have the library read the rest of the
        // result off the wire: the connection is cut instead, and serves no more.
        ~Stream() override
        {
            if (abandon_on_drop && !at_end_) {
                mariadb_cancel(b_.db_);
                b_.lost_ = true;
            }
            mysql_free_result(res_);
        }
        const std::vector<Column>& columns() const override { return columns_; }
        bool next(std::vector<Value>& row) override
        {
            if (ended_)
                return false;
            MYSQL_ROW r = mysql_fetch_row(res_);
            if (!r) {
                ended_ = at_end_ = true;
                // A row the library could not take in (past its packet bound) ends the rows too.
                if (mysql_errno(b_.db_) == CR_NET_PACKET_TOO_LARGE)
                    return refuse([table = table_, server = server_](int64_t n) {
                        return record_too_long("MySQL", n, server, table);
                    });
                if (mysql_errno(b_.db_) != 0)
                    return refuse([why = b_.server_refusal()](int64_t) { return why; });
                return false;
            }
            const unsigned ncol = unsigned(columns_.size());
            unsigned long* lengths = mysql_fetch_lengths(res_);
            size_t record = 0;
            for (unsigned c = 0; c < ncol; ++c) {
                if (!r[c])
                    continue;
                if (lengths[c] > kMaxValueBytes)
                    return refuse([field = columns_[c].name, of = table_of(fields_[c]), server = server_](int64_t) {
                        return value_too_long("MySQL", field, server, of);
                    });
                record += lengths[c];
            }
            if (record > kMaxRecordBytes)
                return refuse([table = table_, server = server_](int64_t n) {
                    return record_too_long("MySQL", n, server, table);
                });
            row.clear();
            row.reserve(ncol);
            for (unsigned c = 0; c < ncol; ++c)
                row.push_back(r[c] ? value_of(fields_[c], columns_[c].type, std::string(r[c], lengths[c]))
                                   : Value::null_value());
            ++read_;
            return true;
        }
        // Why the rows ended before the result did, told the record it stopped at.
        const TableCursor::Failure& failure() const { return failure_; }
        bool abandon_on_drop = false;

    private:
        bool refuse(TableCursor::Failure why)
        {
            ended_ = true;
            failure_ = std::move(why);
            error_ = failure_(record_number(read_ + 1));
            return false;
        }
        TableCursor::Failure failure_;
        MariaDbBackend& b_;
        MYSQL_RES* res_;
        MYSQL_FIELD* fields_ = nullptr;
        std::vector<Column> columns_;
        std::string table_, server_;
        int64_t read_ = 0;
        bool ended_ = false;   // no more rows: the end, or a row refused
        bool at_end_ = false;  // the library has read the whole result
    };

    // Sends the statement; its rows stay on the server until they are asked for.
    // nullptr with `error` when it does not run, or gives no rows.
    std::unique_ptr<Stream> start(const std::string& sql, std::string& error)
    {
        if (lost_) {
            error = lost_refusal();
            return nullptr;
        }
        if (mysql_real_query(db_, sql.data(), static_cast<unsigned long>(sql.size())) != 0) {
            error = server_refusal();
            return nullptr;
        }
        MYSQL_RES* res = mysql_use_result(db_);
        if (!res) {
            error = mysql_field_count(db_) != 0 ? server_refusal() : std::string();
            return nullptr;
        }
        return std::make_unique<Stream>(*this, res);
    }

    // The statement's rows, taken from the server one at a time, each measured before
    // it is copied. False with `error` when the statement does not run; when a row
    // cannot be read the rows before it are kept and `failure` tells why.
    bool read_rows(const std::string& sql, ResultTable& out, std::string& error, TableCursor::Failure& failure)
    {
        out = ResultTable{};
        failure = nullptr;
        result_past_bound_ = false;
        std::unique_ptr<Stream> s = start(sql, error);
        if (!s)
            return error.empty();
        out.columns = s->columns();
        size_t bytes = 0;
        std::vector<Value> values;
        while (s->next(values)) {
            for (const Value& v : values)
                bytes += value_footprint(v);
            if (bytes > kMaxResultBytes) {
                out = ResultTable{};
                result_past_bound_ = true;
                error = refusal({"MySQL 查询结果太大，无法读取"});
                return false;
            }
            out.rows.push_back(std::move(values));
        }
        failure = s->failure();
        return true;
    }

    static std::string table_of(const MYSQL_FIELD& f)
    {
        if (f.org_table && *f.org_table)
            return f.org_table;
        return f.table ? f.table : "";
    }
    // The server and database, as a refusal names them in place of a file.
    std::string server_name() const
    {
        std::string at = db_->host ? db_->host : "";
        if (db_->port != 0 && !(db_->unix_socket && at == "localhost"))
            at += ":" + std::to_string(db_->port);
        return at + "/" + database();
    }
    std::string database() const { return db_->db ? db_->db : ""; }
    std::string server_refusal() const
    {
        const unsigned code = mysql_errno(db_);
        // A row past the client's packet bound holds far more than a record may:
        // it is refused before the library takes the row in.
        if (code == CR_NET_PACKET_TOO_LARGE)
            return record_too_long("MySQL", 0, server_name());
        // ER_STATEMENT_TIMEOUT, and the read time-out's lost connection.
        if (code == 1969 || code == 3024 || code == 2013) {
            const char* host = mysql_get_host_info(db_);
            return statement_end_refusal(StatementEnd::out_of_time, seconds_ > 0 ? seconds_ : kDefaultStatementSeconds,
                                         std::string("MySQL ") + (host ? host : ""));
        }
        return std::string("MySQL: ") + mysql_error(db_);
    }

    static int32_t type_of(const MYSQL_FIELD& f)
    {
        const bool binary = f.charsetnr == 63;
        switch (f.type) {
        case MYSQL_TYPE_TINY:
            return AD_TINYINT;
        case MYSQL_TYPE_SHORT:
            return AD_SMALLINT;
        case MYSQL_TYPE_LONG:
        case MYSQL_TYPE_INT24:
        case MYSQL_TYPE_YEAR:
            return AD_INTEGER;
        case MYSQL_TYPE_LONGLONG:
            return (f.flags & UNSIGNED_FLAG) ? AD_UNSIGNED_BIGINT : AD_BIGINT;
        case MYSQL_TYPE_FLOAT:
            return AD_SINGLE;
        case MYSQL_TYPE_DOUBLE:
            return AD_DOUBLE;
        case MYSQL_TYPE_DECIMAL:
        case MYSQL_TYPE_NEWDECIMAL:
            return AD_NUMERIC;
        case MYSQL_TYPE_BIT:
            return f.length == 1 ? AD_BOOLEAN : AD_BIGINT;
        case MYSQL_TYPE_DATE:
        case MYSQL_TYPE_NEWDATE:
            return AD_DBDATE;
        case MYSQL_TYPE_TIME:
            return AD_DBTIME;
        case MYSQL_TYPE_DATETIME:
        case MYSQL_TYPE_TIMESTAMP:
            return AD_DBTIMESTAMP;
        case MYSQL_TYPE_TINY_BLOB:
        case MYSQL_TYPE_MEDIUM_BLOB:
        case MYSQL_TYPE_LONG_BLOB:
        case MYSQL_TYPE_BLOB:
            return binary ? AD_LONGVARBINARY : AD_LONGVARWCHAR;
        default:
            return binary ? AD_VARBINARY : AD_VARWCHAR;
        }
    }

    static Value value_of(const MYSQL_FIELD& f, int32_t type, std::string text)
    {
        switch (type) {
        case AD_TINYINT:
        case AD_SMALLINT:
        case AD_INTEGER:
        case AD_BIGINT: {
            Value v = Value::of_int(std::strtoll(text.c_str(), nullptr, 10));
            v.text = std::move(text);  // BIGINT keeps its digits as the server wrote them
            return v;
        }
        case AD_UNSIGNED_BIGINT:
            return Value::of_decimal(std::move(text));
        case AD_SINGLE:
            return Value::of_single(std::strtof(text.c_str(), nullptr));
        case AD_DOUBLE:
            return Value::of_real(std::strtod(text.c_str(), nullptr));
        case AD_NUMERIC:
            return Value::of_decimal(std::move(text));
        case AD_BOOLEAN: {
            bool on = false;
            for (char c : text)
                on = on || c != 0;
            return Value::of_bool(on);
        }
        case AD_DBDATE:
        case AD_DBTIME:
        case AD_DBTIMESTAMP:
            return Value::of_date(std::move(text));
        case AD_VARBINARY:
        case AD_LONGVARBINARY:
            return Value::of_bytes(std::move(text));
        default:
            if (f.type == MYSQL_TYPE_BIT) {
                int64_t v = 0;
                for (char c : text)
                    v = (v << 8) | static_cast<unsigned char>(c);
                return Value::of_int(v);
            }
            return Value::of_text(std::move(text));
        }
    }

    std::string lost_refusal() const { return refusal({"MySQL：与服务器的连接已断开：", server_name()}); }

    MYSQL* db_;
    int seconds_ = -1;
    bool lost_ = false;  // a stream left before its end cut the connection
};

} // namespace

std::unique_ptr<Backend> open_mariadb_backend(const std::string& host, const std::string& user,
                                              const std::string& password, const std::string& database,
                                              unsigned port, const std::string& socket, const OpenOptions& options,
                                              std::string& error)
{
    static std::once_flag init;
    std::call_once(init, [] { mysql_library_init(0, nullptr, nullptr); });
    MYSQL* db = mysql_init(nullptr);
    if (!db) {
        error = refusal({"MySQL 客户端库无法启动"});
        return nullptr;
    }
    unsigned connect_timeout = unsigned(options.connect_timeout_s > 0 ? options.connect_timeout_s : 15);
    unsigned rw_timeout = unsigned(options.command_timeout_s > 0 ? options.command_timeout_s : 30);
    mysql_options(db, MYSQL_OPT_CONNECT_TIMEOUT, &connect_timeout);
    mysql_options(db, MYSQL_OPT_READ_TIMEOUT, &rw_timeout);
    mysql_options(db, MYSQL_OPT_WRITE_TIMEOUT, &rw_timeout);
    unsigned local_infile = 0;
    mysql_options(db, MYSQL_OPT_LOCAL_INFILE, &local_infile);
    mysql_options(db, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    // One row in from the server: a row past the record bound is still taken in
    // whole, to be refused with its number; one far past it ends the reading.
    unsigned long most_packet = 4 * kMaxRecordBytes;
    mysql_options(db, MYSQL_OPT_MAX_ALLOWED_PACKET, &most_packet);
    // Empty texts are passed as absent so that the library's defaults apply.
    auto opt = [](const std::string& s) { return s.empty() ? nullptr : s.c_str(); };
    if (!mysql_real_connect(db, opt(host), opt(user), opt(password), opt(database), port, opt(socket), 0)) {
        error = std::string("MySQL: ") + mysql_error(db);
        mysql_close(db);
        return nullptr;
    }
    // Statements are checked before they are sent; the session is read-only too.
    mysql_query(db, "SET SESSION TRANSACTION READ ONLY");
    return std::make_unique<MariaDbBackend>(db);
}

} // namespace kv::ado
