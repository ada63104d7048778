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
        if (seconds < 0 || seconds == seconds_)
            return;
        seconds_ = seconds;
        const std::string set = "SET SESSION max_statement_time = " + std::to_string(seconds);
        mysql_real_query(db_, set.data(), static_cast<unsigned long>(set.size()));
    }

private:
    // The statement's rows, taken from the server one at a time, each measured before
    // it is copied. False with `error` when the statement does not run; when a row
    // cannot be read the rows before it are kept and `failure` tells why.
    bool read_rows(const std::string& sql, ResultTable& out, std::string& error, TableCursor::Failure& failure)
    {
        out = ResultTable{};
        failure = nullptr;
        result_past_bound_ = false;
        if (mysql_real_query(db_, sql.data(), static_cast<unsigned long>(sql.size())) != 0) {
            error = server_refusal();
            return false;
        }
        MYSQL_RES* res = mysql_use_result(db_);
        if (!res) {
            if (mysql_field_count(db_) != 0) {
                error = server_refusal();
                return false;
            }
            return true;
        }
        const unsigned ncol = mysql_num_fields(res);
        MYSQL_FIELD* fields = mysql_fetch_fields(res);
        for (unsigned c = 0; c < ncol; ++c) {
            Column col;
            col.name = fields[c].name ? fields[c].name : "";
            col.defined_size = int64_t(fields[c].length);
            col.type = type_of(fields[c]);
            out.columns.push_back(std::move(col));
        }
        const std::string table = ncol > 0 ? table_of(fields[0]) : std::string();
        const std::string server = server_name();
        size_t bytes = 0;
        while (MYSQL_ROW row = mysql_fetch_row(res)) {
            unsigned long* lengths = mysql_fetch_lengths(res);
            size_t record = 0;
            for (unsigned c = 0; c < ncol; ++c) {
                if (!row[c])
                    continue;
                if (lengths[c] > kMaxValueBytes) {
                    const std::string field = out.columns[c].name, of = table_of(fields[c]);
                    failure = [field, of, server](int64_t) { return value_too_long("MySQL", field, server, of); };
                    break;
                }
                record += lengths[c];
            }
            if (!failure && record > kMaxRecordBytes)
                failure = [table, server](int64_t n) { return record_too_long("MySQL", n, server, table); };
            if (failure)
                break;
            std::vector<Value> values;
            values.reserve(ncol);
            for (unsigned c = 0; c < ncol; ++c) {
                if (!row[c]) {
                    values.push_back(Value::null_value());
                    continue;
                }
                values.push_back(value_of(fields[c], out.columns[c].type, std::string(row[c], lengths[c])));
                bytes += value_footprint(values.back());
            }
            if (bytes > kMaxResultBytes) {
                mysql_free_result(res);
                out = ResultTable{};
                result_past_bound_ = true;
                error = refusal({"MySQL 查询结果太大，无法读取"});
                return false;
            }
            out.rows.push_back(std::move(values));
        }
        // A row the library could not take in (past its packet bound) ends the rows too.
        if (!failure && mysql_errno(db_) != 0) {
            const std::string why = server_refusal();
            failure = [why](int64_t) { return why; };
            if (mysql_errno(db_) == CR_NET_PACKET_TOO_LARGE)
                failure = [table, server](int64_t n) { return record_too_long("MySQL", n, server, table); };
        }
        mysql_free_result(res);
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

    MYSQL* db_;
    int seconds_ = -1;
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
