#pragma once
// unixODBC: installed drivers and the engine over a driver connection.

#include <string>
#include <vector>

namespace kv::ado {

// Names of the drivers unixODBC has registered (odbcinst.ini, ODBCSYSINI).
std::vector<std::string> installed_odbc_drivers();

// The installed driver to use for a driver name a connection string carries:
// the name itself when it is installed, else the first installed driver known to
// stand for it here ("sql server" is FreeTDS, "SQLite3 ODBC Driver" is SQLite3,
// ...); "" when there is none.
std::string installed_driver_for(const std::string& name);

} // namespace kv::ado
