#pragma once
// SQLite files the tests write their fixtures into.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

namespace kv::ado::testing {

// Runs `sql` on the SQLite file at `path`, made where it is not there yet; a failure is
// the test's, with SQLite's message.
inline void run_sql(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    const std::string said = message != nullptr ? message : "";
    sqlite3_free(message);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << said;
}

}  // namespace kv::ado::testing
