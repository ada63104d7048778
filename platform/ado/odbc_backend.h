#pragma once
// unixODBC: installed drivers and the engine over a driver connection.

#include <string>
#include <vector>

namespace kv::ado {

// Names of the drivers unixODBC has registered (odbcinst.ini, ODBCSYSINI).
std::vector<std::string> installed_odbc_drivers();

} // namespace kv::ado
