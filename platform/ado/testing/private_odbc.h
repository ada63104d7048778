#pragma once
// A private unixODBC setup for tests: ODBCSYSINI and ODBCINI point at a temporary
// folder whose odbcinst.ini registers the installed SQLite and MariaDB drivers
// under the names the connection strings use, and the SQLite driver also under
// the SQL Server, Oracle and DB2 names, so those routes run without their servers;
// FreeTDS, when installed, under its own name.
// Make it before the first ODBC call of the process; the old settings come back
// when it goes.

#include <string>
#include <vector>

namespace kv::ado::testing {

class PrivateOdbc {
public:
    PrivateOdbc();
    ~PrivateOdbc();
    PrivateOdbc(const PrivateOdbc&) = delete;
    PrivateOdbc& operator=(const PrivateOdbc&) = delete;

    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }
    const std::string& folder() const { return folder_; }
    bool has_sqlite() const { return !sqlite_lib_.empty(); }
    bool has_mariadb() const { return !mariadb_lib_.empty(); }

private:
    bool ok_ = false;
    std::string error_;
    std::string folder_;
    std::string sqlite_lib_;
    std::string mariadb_lib_;
    std::vector<std::pair<std::string, std::string>> saved_;  // variable, old value ("\x01" for unset)
};

} // namespace kv::ado::testing
