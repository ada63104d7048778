/*
 * Keeps tables in an in-memory SQLite database and answers statements over them, with the rows
 * either written beforehand or read when a statement first names their table. For the first route,
 * MemoryTablesWriter expects begin_table, then add_row for that table's rows, and so on per table,
 * then finish, which commits and hands the database to a MemoryTablesBackend. For the second,
 * query scans the statement's words, and load calls the loader and passes the result to fill. Both
 * routes share create_table and insert_row. SQLite cannot create a table without columns, so such
 * tables exist only as names in a set that query consults before it runs a statement.
 */
#include "platform/ado/memory_tables.h"
#include "platform/ado/refusal.h"

#include "platform/ado/connection_string.h"
#include "platform/ado/sqlite_backend.h"

#include <sqlite3.h>

#include <set>

namespace kv::ado {

namespace {

// A table the in-memory database could not take: the engine's words and the table.
std::string cannot_hold(const std::string& provider, const std::string& why, const std::string& table)
{
    return refusal({"", provider, " 的表无法装入（", why, "）：", table});
}

// Makes an SQL identifier out of any name: wrapped in double quotes, with inner ones doubled, so
// a"b becomes "a""b". Sheet and column names can hold spaces or punctuation, which would break the
// statement unquoted.
std::string quote_name(std::string_view name)
{
    std::string out = "\"";
    for (char c : name) {
        out.push_back(c);
        if (c == '"')
            out.push_back('"');
    }
    return out + "\"";
}

// Binds without copying: SQLITE_STATIC makes SQLite read the bytes straight from v, so v must stay
// alive and unchanged until the statement has been stepped. insert_row steps right after binding,
// which keeps to this.
void bind_value(sqlite3_stmt* st, int slot, const Value& v)
{
    switch (v.kind) {
    case ValueKind::empty:
    case ValueKind::null:
        sqlite3_bind_null(st, slot);
        break;
    case ValueKind::integer:
    case ValueKind::boolean:
        // A value of these kinds that carries text is stored as that text; the integer field
        // counts only when the text is empty.
        if (!v.text.empty())
            sqlite3_bind_text(st, slot, v.text.data(), int(v.text.size()), SQLITE_STATIC);
        else
            sqlite3_bind_int64(st, slot, v.integer);
        break;
    case ValueKind::real:
    case ValueKind::single:
        sqlite3_bind_double(st, slot, v.real);
        break;
    case ValueKind::bytes:
        sqlite3_bind_blob(st, slot, v.text.data(), int(v.text.size()), SQLITE_STATIC);
        break;
    default:
        sqlite3_bind_text(st, slot, v.text.data(), int(v.text.size()), SQLITE_STATIC);
        break;
    }
}

// Creates the table and prepares the insert of one of its rows; a table without
// columns (an empty sheet) is only listed, and gets no statement.
bool create_table(sqlite3* db, const std::string& provider, const std::string& name,
                  const std::vector<std::string>& columns, sqlite3_stmt*& insert_row, std::string& error)
{
    insert_row = nullptr;
    if (columns.empty())
        return true;
    // SQLite's own words here would be "too many columns": say what is too wide.
    const int most = sqlite3_limit(db, SQLITE_LIMIT_COLUMN, -1);
    if (most > 0 && columns.size() > size_t(most)) {
        const std::string n = std::to_string(columns.size()), limit = std::to_string(most);
        error = provider == "Excel" ? refusal({"工作表“", name, "”有 ", n, " 列，比数据表能容纳的 ", limit, " 列多"})
                                    : refusal({"表“", name, "”有 ", n, " 列，比数据表能容纳的 ", limit, " 列多"});
        return false;
    }
    // Columns carry no declared type, so each value keeps the kind it was read with.
    std::string create = "CREATE TABLE " + quote_name(name) + " (";
    std::string insert = "INSERT INTO " + quote_name(name) + " VALUES (";
    // For table T with columns a and b this builds CREATE TABLE "T" ("a", "b") and INSERT INTO "T"
    // VALUES (?, ?), one placeholder per column in column order, which is what lets insert_row
    // bind by position.
    for (size_t c = 0; c < columns.size(); ++c) {
        create += (c ? ", " : "") + quote_name(columns[c]);
        insert += c ? ", ?" : "?";
    }
    create += ")";
    insert += ")";
    char* msg = nullptr;
    if (sqlite3_exec(db, create.c_str(), nullptr, nullptr, &msg) != SQLITE_OK) {
        // The message is allocated by SQLite, so its text goes into error before sqlite3_free
        // releases it.
        error = cannot_hold(provider, msg ? msg : "", name);
        sqlite3_free(msg);
        return false;
    }
    if (sqlite3_prepare_v2(db, insert.c_str(), -1, &insert_row, nullptr) != SQLITE_OK) {
        error = cannot_hold(provider, sqlite3_errmsg(db), name);
        return false;
    }
    return true;
}

bool insert_row(sqlite3* db, const std::string& provider, const std::string& name, sqlite3_stmt* st, size_t width,
                const std::vector<Value>& row, std::string& error)
{
    // A statement that has been stepped must be reset before it takes new bindings. Reset keeps
    // the old bindings, so they are cleared too: with width 3 and a row of one value, slots 2 and
    // 3 are then NULL instead of holding the previous row's values.
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    // Values past the table's width are ignored. SQLite numbers its slots from 1, hence c + 1.
    for (size_t c = 0; c < width && c < row.size(); ++c)
        bind_value(st, int(c + 1), row[c]);
    if (sqlite3_step(st) != SQLITE_DONE) {
        error = cannot_hold(provider, sqlite3_errmsg(db), name);
        return false;
    }
    return true;
}

// Writes one whole table for the lazy route. All its rows go into one transaction, since otherwise
// SQLite would open and commit one for each insert.
bool fill(sqlite3* db, const std::string& provider, const LoadedTable& t, std::string& error)
{
    sqlite3_stmt* st = nullptr;
    if (!create_table(db, provider, t.name, t.columns, st, error)) {
        sqlite3_finalize(st);
        return false;
    }
    // No statement means the table has no columns, so there is nothing to insert.
    if (!st)
        return true;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    bool ok = true;
    for (const auto& row : t.rows)
        if (!(ok = insert_row(db, provider, t.name, st, t.columns.size(), row, error)))
            break;
    sqlite3_finalize(st);
    sqlite3_exec(db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
    return ok;
}

// The names a statement gives: its quoted and bare words.
std::vector<std::string> names_in(const std::string& sql)
{
    std::vector<std::string> names;
    for (const auto& t : tokenize_sql(sql, false))
        if (t.kind == SqlToken::identifier)
            names.push_back(t.value);
        else if (t.kind == SqlToken::word)
            names.push_back(t.raw);
    return names;
}

// The table a statement reads when it is "select * from <table>", empty otherwise.
std::string all_rows_of(const std::string& sql)
{
    std::vector<SqlToken> tokens;
    for (auto& t : tokenize_sql(sql, false))
        if (t.kind != SqlToken::space)
            tokens.push_back(std::move(t));
    // Exactly four tokens must remain once spaces are dropped, so a column list in place of the
    // star or an added WHERE clause gives an empty result.
    if (tokens.size() != 4 || to_lower_ascii(tokens[0].raw) != "select" || tokens[1].raw != "*" ||
        to_lower_ascii(tokens[2].raw) != "from")
        return {};
    return tokens[3].kind == SqlToken::identifier ? tokens[3].value
           : tokens[3].kind == SqlToken::word     ? tokens[3].raw
                                                  : std::string();
}

// Serves both routes: with a loader, tables are created as statements name them; without one, the
// database must already hold them and the set of empty tables comes from the writer.
class MemoryTablesBackend : public Backend {
public:
    MemoryTablesBackend(std::unique_ptr<SqliteBackend> db, std::string provider, std::vector<TableEntry> list,
                        TableLoader loader = {}, std::set<std::string> empty = {})
        : db_(std::move(db)), provider_(std::move(provider)), list_(std::move(list)), loader_(std::move(loader)),
          empty_(std::move(empty))
    {
    }
    Dialect dialect() const override { return Dialect::sqlite; }
    std::string provider() const override { return provider_; }
    std::string version() const override { return "1"; }
    bool query(const std::string& sql, ResultTable& out, std::string& error) override
    {
        // This must come before the check for empty tables, because load is what finds out that a
        // table has no columns. For "SELECT * FROM Sheet1" the words SELECT and FROM are tried as
        // well; load returns true for names that are not listed.
        if (loader_) {
            // Every quoted or bare name that is a listed table not read yet is read now.
            for (const auto& t : tokenize_sql(sql, false)) {
                const std::string name = t.kind == SqlToken::identifier ? t.value
                                         : t.kind == SqlToken::word     ? t.raw
                                                                        : std::string();
                if (!name.empty() && !load(name, error))
                    return false;
            }
        }
        // A table without columns (an empty sheet) is listed but never made: all its
        // rows are none, and any other statement on it is told why it has no field.
        if (!empty_.empty()) {
            if (const std::string all = all_rows_of(sql); !all.empty() && is_empty_table(all)) {
                out = ResultTable{};
                return true;
            }
            for (const std::string& name : names_in(sql))
                if (is_empty_table(name)) {
                    error = provider_ == "Excel"
                                ? refusal({"Excel 工作表“", name, "”没有字段：工作表中没有一个有值的单元格"})
                                : refusal({"表“", name, "”没有字段"});
                    return false;
                }
        }
        return db_->query(sql, out, error);
    }
    bool tables(std::vector<TableEntry>& out, std::string&) override
    {
        out.insert(out.end(), list_.begin(), list_.end());
        return true;
    }
    void set_command_timeout(int seconds) override { db_->set_command_timeout(seconds); }

private:
    // Compares without regard to case, as SQLite does with table names.
    bool is_empty_table(const std::string& name) const
    {
        for (const std::string& e : empty_)
            if (equals_ignore_case(e, name))
                return true;
        return false;
    }

    // Reads the listed table of that name once. It returns true for an unlisted name or a table
    // already read, and false with the error when reading or filling fails.
    bool load(const std::string& name, std::string& error)
    {
        for (const auto& e : list_) {
            if (!equals_ignore_case(e.name, name))
                continue;
            // The key is the listed spelling, so sheet1 and SHEET1 in different statements lead to
            // the same entry and a single read.
            if (loaded_.count(e.name))
                return true;
            LoadedTable t;
            if (!loader_(e.name, t, error))
                return false;
            // The table is created under its listed name, whatever name the loader put in.
            t.name = e.name;
            settle_column_names(t.columns);
            if (!fill(db_->handle(), provider_, t, error))
                return false;
            // A table without columns is also marked as loaded below, so later statements do not
            // call the loader for it again.
            if (t.columns.empty())
                empty_.insert(e.name);
            loaded_.insert(e.name);
            return true;
        }
        return true;
    }

    std::unique_ptr<SqliteBackend> db_;
    std::string provider_;
    std::vector<TableEntry> list_;
    TableLoader loader_;
    std::set<std::string> loaded_;
    std::set<std::string> empty_;  // listed tables without columns
};

} // namespace

// What the writer carries between calls. The insert statement belongs to the table begun last and
// is null when that table has no columns; began is true while the transaction is open.
struct MemoryTablesWriter::State {
    std::string provider;
    std::unique_ptr<SqliteBackend> db;
    std::vector<TableEntry> list;
    std::set<std::string> empty;
    sqlite3_stmt* insert = nullptr;
    size_t width = 0;
    bool began = false;
    // Once set it stays set: begin_table and add_row then refuse at once, and finish gives no
    // backend.
    bool failed = false;

    bool fail(std::string& error, const std::string& message)
    {
        failed = true;
        error = message;
        return false;
    }
    void end_insert()
    {
        sqlite3_finalize(insert);
        insert = nullptr;
    }
};

MemoryTablesWriter::MemoryTablesWriter(std::string provider) : s_(std::make_unique<State>())
{
    s_->provider = std::move(provider);
}

// Abandons whatever was not finished. The statement is finalized first, since SQLite does not
// close a connection cleanly while statements remain; after a successful finish the database has
// moved out and there is nothing to roll back.
MemoryTablesWriter::~MemoryTablesWriter()
{
    s_->end_insert();
    if (s_->db && s_->began)
        sqlite3_exec(s_->db->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

bool MemoryTablesWriter::begin_table(const std::string& name, std::vector<std::string> columns, std::string& error)
{
    State& s = *s_;
    if (s.failed)
        return false;
    // The previous table's statement has to go first, because create_table overwrites the pointer.
    s.end_insert();
    if (!s.db) {
        s.db = open_sqlite_memory(s.provider, error);
        if (!s.db)
            return s.fail(error, error);
        // One transaction for every table: the rows go in at the speed of memory.
        sqlite3_exec(s.db->handle(), "BEGIN", nullptr, nullptr, nullptr);
        s.began = true;
    }
    s.list.push_back({name, "TABLE"});
    if (columns.empty())
        s.empty.insert(name);
    s.width = columns.size();
    // Only names change here, not their number, so the width taken above still holds.
    settle_column_names(columns);
    if (!create_table(s.db->handle(), s.provider, name, columns, s.insert, error))
        return s.fail(error, error);
    return true;
}

bool MemoryTablesWriter::add_row(std::vector<Value>& row, std::string& error)
{
    State& s = *s_;
    if (s.failed)
        return false;
    // Rows of a table without columns are accepted and dropped.
    if (!s.insert)
        return true;
    if (!insert_row(s.db->handle(), s.provider, s.list.back().name, s.insert, s.width, row, error))
        return s.fail(error, error);
    return true;
}

std::unique_ptr<Backend> MemoryTablesWriter::finish(std::string& error)
{
    State& s = *s_;
    // The refusing calls after a failure leave error untouched, so a caller that passes a fresh
    // string here still gets a message.
    if (s.failed) {
        if (error.empty())
            error = cannot_hold(s.provider, "", "");
        return nullptr;
    }
    s.end_insert();
    // No table was begun, so the backend gets an empty database and an empty list.
    if (!s.db) {
        s.db = open_sqlite_memory(s.provider, error);
        if (!s.db)
            return nullptr;
    }
    if (s.began && sqlite3_exec(s.db->handle(), "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        error = cannot_hold(s.provider, sqlite3_errmsg(s.db->handle()), "");
        return nullptr;
    }
    // Cleared only after the commit succeeded; if it fails, the destructor still rolls back.
    s.began = false;
    return std::make_unique<MemoryTablesBackend>(std::move(s.db), s.provider, std::move(s.list), TableLoader{},
                                                 std::move(s.empty));
}

bool LoadedTablesSink::begin_table(const std::string& name, std::vector<std::string> columns, std::string&)
{
    LoadedTable t;
    t.name = name;
    t.columns = std::move(columns);
    tables_.push_back(std::move(t));
    return true;
}

// Needs a begin_table before it, since the row goes to the last table in the vector. The caller's
// row is moved from.
bool LoadedTablesSink::add_row(std::vector<Value>& row, std::string&)
{
    tables_.back().rows.push_back(std::move(row));
    return true;
}

// Works left to right, ignoring case as SQLite does for column names, and the number is the
// column's position from 1. Id, an empty name and ID become Id, F2 and F3: the second is empty,
// the third repeats the first.
void settle_column_names(std::vector<std::string>& names)
{
    std::set<std::string> seen;
    for (size_t i = 0; i < names.size(); ++i) {
        std::string key = to_lower_ascii(names[i]);
        if (names[i].empty() || seen.count(key)) {
            names[i] = "F" + std::to_string(i + 1);
            key = to_lower_ascii(names[i]);
        }
        seen.insert(key);
    }
}

std::unique_ptr<Backend> make_memory_tables_backend(std::string provider, std::vector<LoadedTable> tables,
                                                    std::string& error)
{
    MemoryTablesWriter w(std::move(provider));
    for (auto& t : tables) {
        if (!w.begin_table(t.name, t.columns, error))
            return nullptr;
        for (auto& row : t.rows)
            if (!w.add_row(row, error))
                return nullptr;
        // Gives each table's rows back once SQLite holds them, so that two full copies of all
        // tables do not pile up.
        t.rows.clear();
        t.rows.shrink_to_fit();
    }
    return w.finish(error);
}

std::unique_ptr<Backend> make_lazy_tables_backend(std::string provider, std::vector<std::string> names,
                                                  TableLoader loader, std::string& error)
{
    // Opened before provider is moved into the backend below. No table is created yet; the names
    // only fill the list.
    auto db = open_sqlite_memory(provider, error);
    if (!db)
        return nullptr;
    std::vector<TableEntry> list;
    for (auto& n : names)
        list.push_back({std::move(n), "TABLE"});
    return std::make_unique<MemoryTablesBackend>(std::move(db), std::move(provider), std::move(list),
                                                 std::move(loader));
}

} // namespace kv::ado
