#include "platform/ado/memory_tables.h"
#include "platform/ado/refusal.h"

#include "platform/ado/connection_string.h"
#include "platform/ado/sqlite_backend.h"

#include <sqlite3.h>

#include <set>

namespace kv::ado {

namespace {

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

void bind_value(sqlite3_stmt* st, int slot, const Value& v)
{
    switch (v.kind) {
    case ValueKind::empty:
    case ValueKind::null:
        sqlite3_bind_null(st, slot);
        break;
    case ValueKind::integer:
    case ValueKind::boolean:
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

bool fill(sqlite3* db, const std::string& provider, const LoadedTable& t, std::string& error)
{
    if (t.columns.empty())
        return true;  // an empty sheet has no columns to hold
    // Columns carry no declared type, so each value keeps the kind it was read with.
    std::string create = "CREATE TABLE " + quote_name(t.name) + " (";
    std::string insert = "INSERT INTO " + quote_name(t.name) + " VALUES (";
    for (size_t c = 0; c < t.columns.size(); ++c) {
        create += (c ? ", " : "") + quote_name(t.columns[c]);
        insert += c ? ", ?" : "?";
    }
    create += ")";
    insert += ")";
    char* msg = nullptr;
    if (sqlite3_exec(db, create.c_str(), nullptr, nullptr, &msg) != SQLITE_OK) {
        error = refusal({"", provider, " 的表无法装入（", msg ? msg : "", "）：", t.name});
        sqlite3_free(msg);
        return false;
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, insert.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        error = refusal({"", provider, " 的表无法装入（", sqlite3_errmsg(db), "）：", t.name});
        return false;
    }
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    bool ok = true;
    for (const auto& row : t.rows) {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        for (size_t c = 0; c < t.columns.size() && c < row.size(); ++c)
            bind_value(st, int(c + 1), row[c]);
        if (sqlite3_step(st) != SQLITE_DONE) {
            error = refusal({"", provider, " 的表无法装入（", sqlite3_errmsg(db), "）：", t.name});
            ok = false;
            break;
        }
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
    return ok;
}

class MemoryTablesBackend : public Backend {
public:
    MemoryTablesBackend(std::unique_ptr<SqliteBackend> db, std::string provider, std::vector<TableEntry> list,
                        TableLoader loader = {})
        : db_(std::move(db)), provider_(std::move(provider)), list_(std::move(list)), loader_(std::move(loader))
    {
    }
    Dialect dialect() const override { return Dialect::sqlite; }
    std::string provider() const override { return provider_; }
    std::string version() const override { return "1"; }
    bool query(const std::string& sql, ResultTable& out, std::string& error) override
    {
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
        return db_->query(sql, out, error);
    }
    bool tables(std::vector<TableEntry>& out, std::string& error) override
    {
        out.insert(out.end(), list_.begin(), list_.end());
        return true;
    }
    void set_command_timeout(int seconds) override { db_->set_command_timeout(seconds); }

private:
    bool load(const std::string& name, std::string& error)
    {
        for (const auto& e : list_) {
            if (!equals_ignore_case(e.name, name))
                continue;
            if (loaded_.count(e.name))
                return true;
            LoadedTable t;
            if (!loader_(e.name, t, error))
                return false;
            t.name = e.name;
            settle_column_names(t.columns);
            if (!fill(db_->handle(), provider_, t, error))
                return false;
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
};

} // namespace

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
    auto db = open_sqlite_memory(provider, error);
    if (!db)
        return nullptr;
    std::vector<TableEntry> list;
    for (auto& t : tables) {
        settle_column_names(t.columns);
        if (!fill(db->handle(), provider, t, error))
            return nullptr;
        list.push_back({t.name, "TABLE"});
        t.rows.clear();
        t.rows.shrink_to_fit();
    }
    return std::make_unique<MemoryTablesBackend>(std::move(db), std::move(provider), std::move(list));
}

std::unique_ptr<Backend> make_lazy_tables_backend(std::string provider, std::vector<std::string> names,
                                                  TableLoader loader, std::string& error)
{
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
