#include "platform/ado/sqlite_backend.h"
#include "platform/ado/refusal.h"
#include "platform/ado/statement_limits.h"

#include "platform/ado/connection_string.h"

#include <sqlite3.h>

namespace kv::ado {

namespace {

int32_t type_of_decl(const char* decl, int storage)
{
    if (decl && *decl) {
        const std::string d = to_upper_ascii(decl);
        if (d.find("BIGINT") != std::string::npos)
            return AD_BIGINT;
        if (d.find("BOOL") != std::string::npos || d == "BIT")
            return AD_BOOLEAN;
        if (d.find("INT") != std::string::npos)
            return AD_INTEGER;
        if (d.find("CHAR") != std::string::npos || d.find("CLOB") != std::string::npos ||
            d.find("TEXT") != std::string::npos)
            return AD_VARWCHAR;
        if (d.find("REAL") != std::string::npos || d.find("FLOA") != std::string::npos ||
            d.find("DOUB") != std::string::npos)
            return AD_DOUBLE;
        if (d.find("DEC") != std::string::npos || d.find("NUMERIC") != std::string::npos)
            return AD_NUMERIC;
        if (d.find("DATE") != std::string::npos || d.find("TIME") != std::string::npos)
            return AD_DBTIMESTAMP;
        if (d.find("BLOB") != std::string::npos)
            return AD_LONGVARBINARY;
    }
    switch (storage) {
    case SQLITE_INTEGER:
        return AD_BIGINT;
    case SQLITE_FLOAT:
        return AD_DOUBLE;
    case SQLITE_BLOB:
        return AD_LONGVARBINARY;
    default:
        return AD_VARWCHAR;
    }
}

Value value_of(sqlite3_stmt* st, int col, int32_t type, int storage)
{
    switch (storage) {
    case SQLITE_NULL:
        return Value::null_value();
    case SQLITE_INTEGER: {
        const int64_t v = sqlite3_column_int64(st, col);
        return type == AD_BOOLEAN ? Value::of_bool(v != 0) : Value::of_int(v);
    }
    case SQLITE_FLOAT:
        return Value::of_real(sqlite3_column_double(st, col));
    case SQLITE_BLOB: {
        const void* p = sqlite3_column_blob(st, col);
        const int n = sqlite3_column_bytes(st, col);
        return Value::of_bytes(std::string(static_cast<const char*>(p), p ? size_t(n) : 0));
    }
    default: {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
        const int n = sqlite3_column_bytes(st, col);
        std::string t(p ? p : "", p ? size_t(n) : 0);
        return type == AD_DBTIMESTAMP ? Value::of_date(std::move(t)) : Value::of_text(std::move(t));
    }
    }
}

// False for a text or blob past kMaxValueBytes, measured before it is copied.
bool value_of(sqlite3_stmt* st, int col, int32_t type, Value& out)
{
    const int storage = sqlite3_column_type(st, col);
    if ((storage == SQLITE_BLOB || storage == SQLITE_TEXT) && size_t(sqlite3_column_bytes(st, col)) > kMaxValueBytes)
        return false;
    out = value_of(st, col, type, storage);
    return true;
}

// The engine takes a row's values in before it hands the row over: while it steps
// to a row it may take a record's worth more than it held, with room for its pages
// and sorting, and a row past that fails before it is all in memory.
constexpr sqlite3_int64 kStepWorkingBytes = sqlite3_int64(32) << 20;

class StepMemoryBound {
public:
    StepMemoryBound() : hard_(sqlite3_hard_heap_limit64(-1)), soft_(sqlite3_soft_heap_limit64(-1))
    {
        const sqlite3_int64 limit = sqlite3_memory_used() + sqlite3_int64(kMaxRecordBytes) + kStepWorkingBytes;
        if (hard_ == 0 || hard_ > limit)
            sqlite3_hard_heap_limit64(limit);
    }
    ~StepMemoryBound()
    {
        sqlite3_hard_heap_limit64(hard_);
        sqlite3_soft_heap_limit64(soft_);  // the hard limit lowered it
    }
    StepMemoryBound(const StepMemoryBound&) = delete;
    StepMemoryBound& operator=(const StepMemoryBound&) = delete;

private:
    sqlite3_int64 hard_;
    sqlite3_int64 soft_;
};

// Bytes of the row's texts and blobs, as the engine holds them.
std::size_t row_bytes(sqlite3_stmt* st, int columns)
{
    std::size_t n = 0;
    for (int c = 0; c < columns; ++c) {
        const int storage = sqlite3_column_type(st, c);
        if (storage == SQLITE_TEXT || storage == SQLITE_BLOB)
            n += std::size_t(sqlite3_column_bytes(st, c));
    }
    return n;
}

void harden(sqlite3* db)
{
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_busy_timeout(db, 2000);
    // A statement past its time, or stopped, ends at the engine's next check.
    sqlite3_progress_handler(db, 1000, [](void*) { return statement_must_end() ? 1 : 0; }, nullptr);
}

} // namespace

SqliteBackend::~SqliteBackend() { sqlite3_close_v2(db_); }

std::string SqliteBackend::version() const { return sqlite3_libversion(); }

void SqliteBackend::set_command_timeout(int seconds)
{
    sqlite3_busy_timeout(db_, seconds > 0 ? seconds * 1000 : 0);
    seconds_ = seconds;
}

namespace {

// The database file, empty for a database in memory.
std::string file_of(sqlite3* db)
{
    const char* file = db != nullptr ? sqlite3_db_filename(db, "main") : nullptr;
    return file != nullptr ? file : "";
}

// The engine's cause in the UI's language where it is one of the engine's fixed
// causes; any other words (a name the statement used) as the engine gave them.
std::string engine_cause(sqlite3* db, const char* words)
{
    const std::string w = words ? words : "";
    switch (db != nullptr ? sqlite3_errcode(db) & 0xff : SQLITE_ERROR) {
    case SQLITE_CORRUPT: return refusal({"数据库文件已损坏"});
    case SQLITE_NOTADB: return refusal({"文件不是 SQLite 数据库"});
    case SQLITE_NOMEM: return refusal({"内存不足"});
    case SQLITE_TOOBIG: return refusal({"值太大"});
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return refusal({"数据库被其他程序锁定"});
    case SQLITE_IOERR: return refusal({"读取文件时出错"});
    case SQLITE_CANTOPEN: return refusal({"文件无法打开"});
    case SQLITE_PERM:
    case SQLITE_AUTH: return refusal({"没有读取的权限"});
    case SQLITE_INTERRUPT: return refusal({"查询已被停止"});
    default: break;
    }
    if (w.rfind("too many columns", 0) == 0)
        return refusal({"列数超过 SQLite 能容纳的列数"});
    if (w.rfind("no such table: ", 0) == 0)
        return refusal({"表不存在：", w.substr(15)});
    if (w.rfind("no such column: ", 0) == 0)
        return refusal({"列不存在：", w.substr(16)});
    return w;
}

// The engine's own cause, with the database file when it is one.
std::string engine_refusal(sqlite3* db, const char* words)
{
    const std::string file = file_of(db);
    const std::string cause = engine_cause(db, words);
    if (!file.empty())
        return refusal({"SQLite 报告错误（", cause, "）：", file});
    return refusal({"SQLite 报告错误（", cause, "）"});
}

// One read-only statement, or nullptr with a message.
sqlite3_stmt* prepare_select(sqlite3* db, const std::string& sql, std::string& error)
{
    sqlite3_stmt* st = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &st, &tail) != SQLITE_OK || !st) {
        error = engine_refusal(db, sqlite3_errmsg(db));
        sqlite3_finalize(st);
        return nullptr;
    }
    for (const char* p = tail; p && *p; ++p)
        if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n' && *p != ';') {
            error = refusal({"SQLite 只接受一条查询语句"});
            sqlite3_finalize(st);
            return nullptr;
        }
    if (!sqlite3_stmt_readonly(st)) {
        error = refusal({"查询语句会修改数据库，不能执行"});
        sqlite3_finalize(st);
        return nullptr;
    }
    return st;
}

// Steps the statement row by row; a column takes its type from its first value
// that is not NULL, as in a result read whole.
class SqliteCursor : public RowCursor {
public:
    SqliteCursor(sqlite3* db, sqlite3_stmt* st, int seconds) : db_(db), st_(st), seconds_(seconds)
    {
        const int ncol = sqlite3_column_count(st);
        decls_.resize(size_t(ncol));
        for (int c = 0; c < ncol; ++c) {
            Column col;
            const char* name = sqlite3_column_name(st, c);
            col.name = name ? name : "";
            decls_[size_t(c)] = sqlite3_column_decltype(st, c);
            col.type = type_of_decl(decls_[size_t(c)], SQLITE_NULL);
            columns_.push_back(std::move(col));
        }
        settled_.assign(size_t(ncol), false);
    }
    ~SqliteCursor() override { sqlite3_finalize(st_); }
    const std::vector<Column>& columns() const override { return columns_; }
    bool next(std::vector<Value>& row) override
    {
        if (done_)
            return false;
        int rc = SQLITE_OK;
        StatementEnd end = StatementEnd::ran;
        {
            // Each step has the whole limit: a long fetch is many short steps, a count one long one.
            StatementClock clock(seconds_);
            const StepMemoryBound bound;
            rc = sqlite3_step(st_);
            end = last_statement_end();
        }
        if (rc != SQLITE_ROW) {
            done_ = true;
            // Past the engine's bound a value is refused before it is read at all.
            if (rc == SQLITE_TOOBIG)
                error_ = value_too_long("SQLite", field_past_bound(), file_of(db_));
            else if (rc == SQLITE_NOMEM && end == StatementEnd::ran)
                error_ = record_too_long("SQLite", record_number(rows_ + 1), file_of(db_));
            else if (rc != SQLITE_DONE && end != StatementEnd::ran)
                error_ = statement_end_refusal(end, seconds_, file_of(db_));
            else if (rc != SQLITE_DONE)
                error_ = engine_refusal(db_, sqlite3_errmsg(db_));
            return false;
        }
        ++rows_;
        // Measured before any of it is copied.
        if (row_bytes(st_, int(columns_.size())) > kMaxRecordBytes) {
            for (size_t c = 0; c < columns_.size(); ++c) {
                const int storage = sqlite3_column_type(st_, int(c));
                if ((storage == SQLITE_TEXT || storage == SQLITE_BLOB) &&
                    size_t(sqlite3_column_bytes(st_, int(c))) > kMaxValueBytes) {
                    done_ = true;
                    error_ = value_too_long("SQLite", columns_[c].name, file_of(db_));
                    return false;
                }
            }
            done_ = true;
            error_ = record_too_long("SQLite", record_number(rows_), file_of(db_));
            return false;
        }
        row.resize(columns_.size());
        for (size_t c = 0; c < columns_.size(); ++c) {
            const int storage = sqlite3_column_type(st_, int(c));
            if (!settled_[c] && storage != SQLITE_NULL) {
                columns_[c].type = type_of_decl(decls_[c], storage);
                settled_[c] = true;
            }
            if (!value_of(st_, int(c), columns_[c].type, row[c])) {
                done_ = true;
                error_ = value_too_long("SQLite", columns_[c].name, file_of(db_));
                return false;
            }
        }
        return true;
    }

private:
    // The field of the value the engine refused unread: the first field whose own
    // column, in its table, holds a value past the bound. A blob's length is had
    // without its bytes; a text too long to count is refused again, which tells
    // as much. Empty for a field that is no table's column.
    std::string field_past_bound() const
    {
        const auto quoted = [](const char* name) {
            std::string q = "\"";
            for (const char* p = name; *p; ++p)
                q += *p == '"' ? std::string("\"\"") : std::string(1, *p);
            return q + "\"";
        };
        for (size_t c = 0; c < columns_.size(); ++c) {
            const char* base = sqlite3_column_database_name(st_, int(c));
            const char* table = sqlite3_column_table_name(st_, int(c));
            const char* column = sqlite3_column_origin_name(st_, int(c));
            if (!base || !table || !column)
                continue;
            const std::string probe = "select 1 from " + quoted(base) + "." + quoted(table) + " where length(" +
                                      quoted(column) + ") > " + std::to_string(kMaxValueBytes) + " limit 1";
            std::string unused;
            sqlite3_stmt* st = prepare_select(db_, probe, unused);
            const int rc = st ? sqlite3_step(st) : SQLITE_ERROR;
            sqlite3_finalize(st);
            if (rc == SQLITE_ROW || rc == SQLITE_TOOBIG)
                return columns_[c].name;
        }
        return {};
    }

    sqlite3* db_;
    sqlite3_stmt* st_;
    int seconds_;
    std::vector<Column> columns_;
    std::vector<const char*> decls_;
    std::vector<bool> settled_;
    int64_t rows_ = 0;  // rows stepped to
    bool done_ = false;
};

} // namespace

std::unique_ptr<RowCursor> SqliteBackend::open_cursor(const std::string& sql, std::string& error)
{
    result_past_bound_ = false;  // rows are stepped, never held together
    sqlite3_stmt* st = prepare_select(db_, sql, error);
    if (!st)
        return nullptr;
    return std::make_unique<SqliteCursor>(db_, st, seconds_);
}

bool SqliteBackend::query(const std::string& sql, ResultTable& out, std::string& error)
{
    out = ResultTable{};
    result_past_bound_ = false;
    sqlite3_stmt* st = prepare_select(db_, sql, error);
    if (!st)
        return false;
    SqliteCursor cursor(db_, st, seconds_);
    size_t bytes = 0;
    std::vector<Value> row;
    while (cursor.next(row)) {
        for (const Value& v : row)
            bytes += value_footprint(v);
        if (bytes > kMaxResultBytes) {
            result_past_bound_ = true;
            error = refusal({"SQLite 查询结果太大，无法读取"});
            out = ResultTable{};
            return false;
        }
        out.rows.push_back(std::move(row));
    }
    if (!cursor.error().empty()) {
        error = cursor.error();
        out = ResultTable{};
        return false;
    }
    out.columns = cursor.columns();
    return true;
}

bool SqliteBackend::tables(std::vector<TableEntry>& out, std::string& error)
{
    ResultTable t;
    if (!query("select name, type from sqlite_master where type in ('table','view') order by rowid", t, error))
        return false;
    for (const auto& row : t.rows) {
        TableEntry e;
        e.name = row[0].text;
        if (row[1].text == "view")
            e.type = "VIEW";
        else
            e.type = e.name.rfind("sqlite_", 0) == 0 ? "SYSTEM TABLE" : "TABLE";
        out.push_back(std::move(e));
    }
    return true;
}

std::unique_ptr<Backend> open_sqlite_backend(const std::string& path, std::string& error)
{
    sqlite3* db = nullptr;
    // Read-only and never created: a missing file is an error, not a new database.
    // A "file:" name would be read as a URI with options where URIs are on by default.
    const std::string name = path.rfind("file:", 0) == 0 ? "./" + path : path;
    const int rc = sqlite3_open_v2(name.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
        error = refusal({"SQLite 数据库无法打开（", db ? engine_cause(db, sqlite3_errmsg(db)) : sqlite3_errstr(rc), "）：", path});
        sqlite3_close_v2(db);
        return nullptr;
    }
    harden(db);
    // The engine itself refuses a string or blob past this before it reads it: a
    // value of hundreds of megabytes never reaches memory. Rows of several values
    // near the bound (sorted, say) still fit; one value past kMaxValueBytes is
    // refused by the reader, with its field.
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, int(16 * kMaxValueBytes));
    // Opening is lazy in SQLite: read the schema now so a file that is no
    // database, or is locked, fails here.
    char* msg = nullptr;
    if (sqlite3_exec(db, "select count(*) from sqlite_master", nullptr, nullptr, &msg) != SQLITE_OK) {
        error = refusal({"SQLite 数据库无法读取（", engine_cause(db, msg ? msg : sqlite3_errmsg(db)), "）：", path});
        sqlite3_free(msg);
        sqlite3_close_v2(db);
        return nullptr;
    }
    return std::make_unique<SqliteBackend>(db, "SQLite");
}

std::unique_ptr<SqliteBackend> open_sqlite_memory(std::string provider, std::string& error)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        error = refusal({"SQLite 无法建立内存数据库"});
        sqlite3_close_v2(db);
        return nullptr;
    }
    harden(db);
    return std::make_unique<SqliteBackend>(db, std::move(provider));
}

} // namespace kv::ado
