#pragma once
// The windows of the server sources: MySQL through its client library, SQL
// Server, Oracle and DB2 through their ODBC drivers, and any connection string
// the user types. They share the table windows' lists, preview, range and
// confirm; only the connection boxes and the table listing differ.

#include "datasource/table_source_window.h"

namespace kv::data::windows {

class MySqlSourceWindow : public TableSourceWindow {
    Q_OBJECT
public:
    explicit MySqlSourceWindow(QWidget* parent = nullptr);
};
class SqlServerSourceWindow : public TableSourceWindow {
    Q_OBJECT
public:
    explicit SqlServerSourceWindow(QWidget* parent = nullptr);
};
class OracleSourceWindow : public TableSourceWindow {
    Q_OBJECT
public:
    explicit OracleSourceWindow(QWidget* parent = nullptr);
};
class Db2SourceWindow : public TableSourceWindow {
    Q_OBJECT
public:
    explicit Db2SourceWindow(QWidget* parent = nullptr);
};
class CustomSourceWindow : public TableSourceWindow {
    Q_OBJECT
public:
    explicit CustomSourceWindow(QWidget* parent = nullptr);
};

// The texts of the Oracle version list, in the order of the stored choice.
extern const char* const kOracleVersions[5];

} // namespace kv::data::windows
