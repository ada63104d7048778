#pragma once
// The SQLite engine, over a database file (read-only) or in memory (text tables).

#include "platform/ado/backend.h"
#include "platform/ado/statement_limits.h"

struct sqlite3;

namespace kv::ado {

class SqliteBackend : public Backend {
public:
    explicit SqliteBackend(sqlite3* db, std::string provider) : db_(db), provider_(std::move(provider)) {}
    ~SqliteBackend() override;
    Dialect dialect() const override { return Dialect::sqlite; }
    bool query(const std::string& sql, ResultTable& out, std::string& error) override;
    std::unique_ptr<RowCursor> open_cursor(const std::string& sql, std::string& error) override;
    bool may_hold_results() const override { return false; }
    bool tables(std::vector<TableEntry>& out, std::string& error) override;
    std::string provider() const override { return provider_; }
    std::string version() const override;
    void set_command_timeout(int seconds) override;
    sqlite3* handle() const { return db_; }

private:
    sqlite3* db_;
    std::string provider_;
    int seconds_ = default_statement_seconds();
};

// A new empty in-memory database; nullptr when SQLite cannot make one.
std::unique_ptr<SqliteBackend> open_sqlite_memory(std::string provider, std::string& error);

} // namespace kv::ado
