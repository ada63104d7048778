#pragma once
// DbConnection: one connection to a data source, routed by its connection string
// to SQLite, the MariaDB client, unixODBC or the text reader. Copies share the
// connection. Results are held whole on the client (ADO's client-side cursor),
// so a record set never keeps the engine busy.
//
// Every statement passes one check (a single SELECT that reads only) and is
// rewritten from the layer's dialect ([x], TOP n) into the engine's. Nothing
// here shows a message or writes a file; failures read back as false, 0 or ""
// and leave their reason in last_error(), which never holds a password.

#include "platform/ado/backend.h"
#include "platform/ado/connection_string.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kv::ado {

class DbRecordSet;

// ADO's share-deny-none mode and client-side cursor, the defaults of open().
inline constexpr int kModeShareDenyNone = 16;
inline constexpr int kCursorClient = 3;

// The connection strings the class builds itself; values that would change the
// string's shape are escaped (escape_connection_value), so plain values give the
// strings exactly as the data-source kinds define them.
std::string access_connection_string(const std::string& path, const std::string& password);
std::string excel_connection_string(const std::string& path, bool header_row, bool without_import_mode);
std::string sqlite_odbc_connection_string(const std::string& path, const std::string& password);
std::string sql_server_odbc_connection_string(const std::string& server, const std::string& database,
                                              const std::string& user, const std::string& password);
std::string sql_server_connection_string(const std::string& server, const std::string& database,
                                         const std::string& user, const std::string& password);
std::string text_driver_connection_string(const std::string& folder);
std::string jet_text_connection_string(const std::string& folder, bool header_row, const std::string& code_page);
// Our own forms for the sources the kinds open without ADO.
std::string mysql_connection_string(const std::string& server, const std::string& user, const std::string& password,
                                    const std::string& database, int port);
std::string sqlite_connection_string(const std::string& path);

// The lower-cased text after the last "." (the whole path when there is none).
std::string lower_extension_of(const std::string& path);

class DbConnection {
public:
    DbConnection();
    ~DbConnection();
    DbConnection(const DbConnection&) = default;
    DbConnection& operator=(const DbConnection&) = default;

    // Closes the shared connection for every copy.
    void destroy();
    DbConnection copy() const { return *this; }

    bool open(const std::string& connection_string, int mode = kModeShareDenyNone, int cursor_location = kCursorClient);
    bool open_string(const std::string& connection_string);
    bool open_access(const std::string& path, const std::string& password = {});
    bool open_sqlite_odbc(const std::string& path, const std::string& password = {});
    bool open_excel(const std::string& path, bool header_row = true, bool without_import_mode = false);
    bool open_sql_server_odbc(const std::string& server, const std::string& database, const std::string& user,
                              const std::string& password);
    // A MySQL server through its own client (empty texts take the library's
    // defaults, port 0 its default port).
    bool open_mysql(const std::string& server, const std::string& user, const std::string& password,
                    const std::string& database, int port);
    // An existing SQLite file, read-only; a missing file is not created.
    bool open_sqlite(const std::string& path);

    bool close();
    // Runs a checked statement and drops its rows; only a single SELECT is accepted.
    bool execute(const std::string& sql, int64_t* records_affected = nullptr);

    int mode() const;
    bool set_mode(int mode);
    int cursor_location() const;
    bool set_cursor_location(int location);
    int timeout(bool command = false) const;
    bool set_timeout(int seconds, bool command = false);

    std::string last_error() const;
    bool is_open() const;
    std::string provider() const;
    std::string version() const;
    // The server and database a refusal names; "" for a file or a closed connection.
    std::string source_name() const;
    Dialect dialect() const;

    // TABLE rows of the schema, SYSTEM TABLE rows too when asked, never views;
    // the list is emptied first.
    int list_tables(std::vector<std::string>& names, bool include_system = false);
    // Every row of the schema, for DbRecordSet::list_tables.
    bool schema_tables(std::vector<TableEntry>& rows);

    // Text sources: the settings the file is read with, in memory for the life
    // of the connection; false on a connection of another kind.
    bool set_text_format(const std::string& file, const TextFormat& format);

    // Checks the statement, rewrites it for the engine and runs it.
    bool run_query(const std::string& sql, ResultTable& out);
    // The same, handing its rows out one at a time; nullptr when it does not run
    // (last_error() says why). The cursor must not outlive the connection.
    std::unique_ptr<RowCursor> open_cursor(const std::string& sql);
    // The same for a reading kept for a run (Backend::open_stream): on a connection
    // that streams(), the connection serves the stream alone while it lives, and a
    // stream dropped before its end may leave it unusable: open it again.
    std::unique_ptr<RowCursor> open_stream(const std::string& sql);
    bool streams() const;
    bool may_hold_results() const;
    // Whether the last open_cursor was refused only because its rows together passed
    // the result bound: fewer rows of the same statement may still be read.
    bool result_past_bound() const;
    // The connection's error text of the record set's last call.
    void set_error(std::string text) const;


private:
    struct State;
    bool open_routed(const std::string& connection_string);
    std::unique_ptr<RowCursor> open_rows(const std::string& sql, bool stream);
    std::shared_ptr<State> state_;
};

} // namespace kv::ado
