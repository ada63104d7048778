/*
 * Builds connection strings for the supported kinds of source, routes any such string to a
 * backend, and runs statements on it. The open methods end in open_string, which notes the
 * passwords of the string and lets open_routed pick the engine; some providers are first
 * translated into another string and routed again. Statements must pass is_single_select and are
 * rewritten to the backend's dialect before they run. The backend, settings, last error and
 * passwords lie in one shared State, and messages from the backends are masked before they are
 * stored.
 */
#include "platform/ado/db_connection.h"
#include "platform/ado/refusal.h"
#include "platform/ado/statement_limits.h"

#include "platform/ado/connection_string.h"
#include "platform/ado/db_recordset.h"
#include "platform/ado/odbc_backend.h"

#include <cstdlib>

namespace kv::ado {

// ---------------------------------------------------------------- strings

namespace {

std::string esc(const std::string& v) { return escape_connection_value(v); }

} // namespace

// "Book.XLSX" gives "xlsx". A path without a dot is returned whole, in lower case.
std::string lower_extension_of(const std::string& path)
{
    const size_t dot = path.rfind('.');
    return to_lower_ascii(dot == std::string::npos ? path : path.substr(dot + 1));
}

// The two forms take different branches of open_routed, one by its driver and one by its provider,
// and both end at the Access file source.
std::string access_connection_string(const std::string& path, const std::string& password)
{
    if (lower_extension_of(path) == "mdb")
        return "Driver={Microsoft Access Driver (*.mdb)};DBQ=" + esc(path) + ";Password=" + esc(password) + ";";
    return "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=" + esc(path) + ";Jet OLEDB:Database Password=" +
           esc(password) + ";";
}

// Returns an empty string for an extension that is none of the four workbook kinds; open_excel
// turns that into a refusal.
std::string excel_connection_string(const std::string& path, bool header_row, bool without_import_mode)
{
    const std::string ext = lower_extension_of(path);
    const std::string hdr = header_row ? "yes" : "no";
    if (ext == "xls")
        return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + esc(path) + ";Extended Properties='Excel 8.0;HDR=" +
               hdr + (without_import_mode ? "" : ";IMEX=1") + "';";
    std::string version;
    if (ext == "xlsb")
        version = "Excel 12.0";
    else if (ext == "xlsx")
        version = "Excel 12.0 Xml";
    else if (ext == "xlsm")
        version = "Excel 12.0 Macro";
    else
        return {};
    // The double quotes keep the semicolons of the extended properties inside one value; without
    // them HDR and IMEX would become keys of the outer string.
    return "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=" + esc(path) + ";Extended Properties=\"" + version +
           ";HDR=" + hdr + ";IMEX=1;\"";
}

// The extended properties are not quoted here, so their value ends at the first ";" and holds the
// driver alone. Database and PWD are outer keys, which the MSDASQL branch of open_routed joins to
// the driver again.
std::string sqlite_odbc_connection_string(const std::string& path, const std::string& password)
{
    // The password keeps its single quotes unless it needs the braces.
    const std::string pwd = connection_value_needs_quoting(password) ? esc(password) : "'" + password + "'";
    return "Provider=MSDASQL.1;Extended Properties=Driver={SQLite3 ODBC Driver};Database=" + esc(path) +
           ";PWD=" + pwd + ";";
}

// Also the form into which open_routed translates the SQL Server OLE DB providers.
std::string sql_server_odbc_connection_string(const std::string& server, const std::string& database,
                                              const std::string& user, const std::string& password)
{
    return "driver={sql server};server=" + esc(server) + ";database=" + esc(database) + ";uid=" + esc(user) +
           ";pwd=" + esc(password);
}

std::string sql_server_connection_string(const std::string& server, const std::string& database,
                                         const std::string& user, const std::string& password)
{
    return "Provider=sqloledb;Data Source=" + esc(server) + ";Initial Catalog=" + esc(database) +
           ";User Id=" + esc(user) + ";Password=" + esc(password);
}

// The driver's name needs its braces because it holds a ";".
std::string text_driver_connection_string(const std::string& folder)
{
    return "Driver={Microsoft Text Driver (*.txt; *.csv)};Dbq=" + esc(folder) +
           ";Extensions=asc,csv,tab,txt;Persist Security Info=False";
}

std::string jet_text_connection_string(const std::string& folder, bool header_row, const std::string& code_page)
{
    return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + esc(folder) + ";Extended Properties=\"text;HDR=" +
           std::string(header_row ? "yes" : "No") + ";CharacterSet=" + code_page + ";FMT=Delimited\"";
}

// The provider name is this program's own: open_routed knows it and opens the MariaDB backend
// directly, without ODBC.
std::string mysql_connection_string(const std::string& server, const std::string& user, const std::string& password,
                                    const std::string& database, int port)
{
    return "Provider=Korvell.MySQL;Server=" + esc(server) + ";UID=" + esc(user) + ";PWD=" + esc(password) +
           ";Database=" + esc(database) + ";Port=" + std::to_string(port) + ";";
}

std::string sqlite_connection_string(const std::string& path)
{
    return "Provider=Korvell.SQLite;Data Source=" + esc(path) + ";";
}

// ---------------------------------------------------------------- routing

namespace {

// The last test looks for a part of the key, so that "Jet OLEDB:Database Password" is caught.
bool is_secret_key(std::string_view key)
{
    return equals_ignore_case(key, "pwd") || equals_ignore_case(key, "password") ||
           contains_ignore_case(key, "database password");
}

// Gathers the values that must not appear in messages. Extended properties are a connection string
// of their own and are searched the same way; the recursion ends because a nested value is shorter
// than the string that held it.
void collect_secrets(const ConnectionString& cs, std::vector<std::string>& out)
{
    for (const auto& p : cs.parts()) {
        if (is_secret_key(p.key) && !p.value.empty())
            out.push_back(p.value);
        if (equals_ignore_case(p.key, "extended properties"))
            collect_secrets(ConnectionString::parse(p.value), out);
    }
}

// Replaces each occurrence of each secret with three asterisks.
std::string masked(std::string text, const std::vector<std::string>& secrets)
{
    for (const auto& s : secrets) {
        // A secret of one character is left out: masking "a" would star every a in the message and
        // make it unreadable.
        if (s.size() < 2)
            continue;
        // The search goes on after the three asterisks just written. Otherwise a secret such as
        // "**" would be found in its own replacement and the loop would not end.
        for (size_t at = text.find(s); at != std::string::npos; at = text.find(s, at + 3))
            text.replace(at, s.size(), "***");
    }
    return text;
}

} // namespace

// What stays between calls. Closing drops the backend only, so the mode, timeouts, last error and
// secrets outlive it, until the next open clears the error and secrets.
struct DbConnection::State {
    std::unique_ptr<Backend> backend;
    int mode = 0;             // ADO's adModeUnknown
    int cursor_location = 2;  // ADO's adUseServer until set
    int connect_timeout = 15;
    int command_timeout = default_statement_seconds();
    std::string error;
    std::vector<std::string> secrets;
    bool result_past_bound = false;  // of the last open_cursor
};

DbConnection::DbConnection() : state_(std::make_shared<State>()) {}
DbConnection::~DbConnection() = default;

// The state itself remains, so the object can be opened again afterwards.
void DbConnection::destroy()
{
    close();
}

// Both settings go in before the open. If a connection is already open, set_mode refuses and the
// old mode stays.
bool DbConnection::open(const std::string& connection_string, int mode, int cursor_location)
{
    set_mode(mode);
    set_cursor_location(cursor_location);
    return open_string(connection_string);
}

// While a backend is open the string is not looked at: the call returns true, leaves a note in the
// error and keeps the present source. To change the source, close first.
bool DbConnection::open_string(const std::string& connection_string)
{
    State& s = *state_;
    if (s.backend) {
        s.error = "the connection is already open";
        return true;
    }
    s.error.clear();
    s.secrets.clear();
    // Collected before routing, since an error raised while opening may already quote a password.
    collect_secrets(ConnectionString::parse(connection_string), s.secrets);
    const bool ok = open_routed(connection_string);
    s.error = masked(s.error, s.secrets);
    return ok && s.backend != nullptr;
}

// Tries the ODBC lead-in, then the provider, then the driver, then a data source name; the first
// one present decides. A translated string is routed by a further call, so its driver is chosen by
// the same rules as one given directly.
bool DbConnection::open_routed(const std::string& text)
{
    State& s = *state_;
    ConnectionString cs = ConnectionString::parse(text);
    OpenOptions options{s.connect_timeout, s.command_timeout};
    std::string& error = s.error;

    // "ODBC;" in front of an ODBC string.
    if (!cs.parts().empty() && equals_ignore_case(cs.parts().front().key, "odbc") && cs.parts().front().value.empty()) {
        // Removes every key of that name, so the string passed on has no lead-in and this branch
        // is not taken twice.
        cs.remove("odbc");
        return open_routed(cs.to_string());
    }

    if (auto provider = cs.get("provider")) {
        // The providers below are compared in lower case, most of them by their beginning, so that
        // a version suffix as in "MSDASQL.1" does not matter.
        const std::string p = to_lower_ascii(*provider);
        if (p == "korvell.sqlite") {
            s.backend = open_sqlite_backend(cs.get_or("data source"), error);
            return s.backend != nullptr;
        }
        if (p == "korvell.mysql") {
            // A port that is missing, not a number or outside 0 to 65535 is passed on as 0;
            // "70000" gives 0, for example.
            const long port = std::strtol(cs.get_or("port", "0").c_str(), nullptr, 10);
            s.backend = open_mariadb_backend(cs.get_or("server"), cs.get_or("uid"), cs.get_or("pwd"),
                                             cs.get_or("database"), unsigned(port < 0 || port > 65535 ? 0 : port),
                                             cs.get_or("socket"), options, error);
            return s.backend != nullptr;
        }
        if (p.rfind("msdasql", 0) == 0) {
            // The ODBC bridge: the extended properties and every other key go to the driver.
            ConnectionString odbc = ConnectionString::parse(cs.get_or("extended properties"));
            // set() replaces, so an outer key wins over the same key in the extended properties.
            // The string of sqlite_odbc_connection_string becomes "Driver=SQLite3 ODBC
            // Driver;Database=...;PWD=...;" and goes on to the driver branch.
            for (const auto& part : cs.parts())
                if (!equals_ignore_case(part.key, "provider") && !equals_ignore_case(part.key, "extended properties"))
                    odbc.set(part.key, part.value);
            return open_routed(odbc.to_string());
        }
        if (p.rfind("microsoft.jet.oledb", 0) == 0 || p.rfind("microsoft.ace.oledb", 0) == 0) {
            const std::string ep = cs.get_or("extended properties");
            // Text sources are known by the first word of the extended properties, as in
            // "text;HDR=No;CharacterSet=936".
            if (to_lower_ascii(ep).rfind("text", 0) == 0) {
                ConnectionString props = ConnectionString::parse(ep);
                // Only HDR=no turns the header row off; a missing HDR counts as yes.
                const bool header = !equals_ignore_case(props.get_or("hdr", "yes"), "no");
                s.backend = open_text_backend(cs.get_or("data source"), {}, header, props.get_or("characterset"), error);
                return s.backend != nullptr;
            }
            // "Excel 8.0;HDR=yes" selects the workbook reader. Jet and ACE strings naming neither
            // Excel nor dBase, including those without extended properties, are taken as Access
            // databases.
            const FileSourceKind kind = contains_ignore_case(ep, "excel")   ? FileSourceKind::excel
                                        : contains_ignore_case(ep, "dbase") ? FileSourceKind::dbase
                                                                            : FileSourceKind::access;
            s.backend = open_file_source_backend(kind, cs, error);
            return s.backend != nullptr;
        }
        if (p == "sqloledb" || p.rfind("sqlncli", 0) == 0 || p.rfind("msoledbsql", 0) == 0) {
            // Only the server, database, user and password are carried over; other keys of the OLE
            // DB string are dropped here.
            return open_routed(sql_server_odbc_connection_string(cs.get_or("data source"), cs.get_or("initial catalog"),
                                                                 cs.get_or("user id"), cs.get_or("password")));
        }
        if (p.rfind("msdaora", 0) == 0 || p.rfind("oraoledb.oracle", 0) == 0) {
            // Oracle's ODBC driver names the service DBQ; drivers that call it
            // Database find it there.
            const std::string d = cs.get_or("data source");
            ConnectionString odbc;
            // A generic name, which the driver branch replaces with the installed driver that
            // matches it.
            odbc.set("Driver", "Oracle");
            odbc.set("DBQ", d);
            odbc.set("Database", d);
            odbc.set("UID", cs.get_or("user id"));
            odbc.set("PWD", cs.get_or("password"));
            return open_routed(odbc.to_string());
        }
        // An unknown provider is refused even when the string also names a driver; the branches
        // below are for strings without a provider.
        error = refusal({"找不到提供程序：", *provider});
        return false;
    }

    if (auto driver = cs.get("driver")) {
        // Text, Access, dBase, FoxPro and Excel drivers are recognised by name and served by the
        // program's own backends, so these sources need no ODBC driver installed. The other names
        // go to ODBC.
        const std::string d = to_lower_ascii(*driver);
        if (d.find("microsoft text driver") != std::string::npos) {
            // DefaultDir counts only when the string has no DBQ key at all.
            std::string folder = cs.get_or("dbq", cs.get_or("defaultdir"));
            s.backend = open_text_backend(folder, cs.get_or("extensions"), true, {}, error);
            return s.backend != nullptr;
        }
        if (d.find("access driver") != std::string::npos) {
            s.backend = open_file_source_backend(FileSourceKind::access, cs, error);
            return s.backend != nullptr;
        }
        if (d.find("dbase") != std::string::npos || d.find("foxpro") != std::string::npos) {
            s.backend = open_file_source_backend(FileSourceKind::dbase, cs, error);
            return s.backend != nullptr;
        }
        if (d.find("excel driver") != std::string::npos) {
            s.backend = open_file_source_backend(FileSourceKind::excel, cs, error);
            return s.backend != nullptr;
        }
        const std::string installed = installed_driver_for(*driver);
        if (installed.empty()) {
            error = refusal({"没有安装 ODBC 驱动程序：", *driver});
            return false;
        }
        // The driver manager must get the name under which the driver is installed, which can
        // differ from the one in the string.
        cs.set("driver", installed);
        s.backend = open_odbc_backend(cs.to_string(), options, error);
        return s.backend != nullptr;
    }

    // With a data source name the string names no driver, so it goes to ODBC as it was parsed.
    if (cs.has("dsn") || cs.has("filedsn")) {
        s.backend = open_odbc_backend(cs.to_string(), options, error);
        return s.backend != nullptr;
    }
    error = refusal({"连接字符串中没有提供程序、驱动程序或数据源名称"});
    return false;
}

// The mode must be set before opening, because set_mode refuses once a backend exists.
bool DbConnection::open_access(const std::string& path, const std::string& password)
{
    set_mode(kModeShareDenyNone);
    return open_string(access_connection_string(path, password));
}

bool DbConnection::open_sqlite_odbc(const std::string& path, const std::string& password)
{
    return open_string(sqlite_odbc_connection_string(path, password));
}

bool DbConnection::open_excel(const std::string& path, bool header_row, bool without_import_mode)
{
    set_mode(kModeShareDenyNone);
    const std::string cs = excel_connection_string(path, header_row, without_import_mode);
    if (cs.empty()) {
        // No open is tried. The result is false unless an earlier connection is still open, which
        // this call leaves in place.
        state_->error = refusal({"文件不是 Excel 工作簿：", path});
        return is_open();
    }
    return open_string(cs);
}

bool DbConnection::open_sql_server_odbc(const std::string& server, const std::string& database,
                                        const std::string& user, const std::string& password)
{
    return open_string(sql_server_odbc_connection_string(server, database, user, password));
}

bool DbConnection::open_mysql(const std::string& server, const std::string& user, const std::string& password,
                              const std::string& database, int port)
{
    return open_string(mysql_connection_string(server, user, password, database, port));
}

bool DbConnection::open_sqlite(const std::string& path) { return open_string(sqlite_connection_string(path)); }

// Returns true also when nothing was open.
bool DbConnection::close()
{
    state_->backend.reset();
    return true;
}

// Reads the whole result into `out`, which is emptied first, so a call refused before the query
// leaves no rows of an earlier one.
bool DbConnection::run_query(const std::string& sql, ResultTable& out)
{
    State& s = *state_;
    out = ResultTable{};
    if (!s.backend) {
        s.error = "the connection is not open";
        return false;
    }
    std::string message;
    // The statement is checked as the caller wrote it, before rewriting, and one that fails never
    // reaches the backend.
    if (!is_single_select(sql, message)) {
        s.error = message;
        return false;
    }
    const std::string rewritten = rewrite_sql(sql, s.backend->dialect(), s.backend->identifier_quote());
    // Handed over before each statement, so a timeout changed after opening applies from the next
    // statement on.
    s.backend->set_command_timeout(s.command_timeout);
    std::string error;
    if (!s.backend->query(rewritten, out, error)) {
        // The backend's message may quote parts of the connection string, so it is masked before
        // last_error() can show it.
        s.error = masked(error, s.secrets);
        return false;
    }
    s.error.clear();
    return true;
}

std::unique_ptr<RowCursor> DbConnection::open_cursor(const std::string& sql) { return open_rows(sql, false); }

std::unique_ptr<RowCursor> DbConnection::open_stream(const std::string& sql) { return open_rows(sql, true); }

bool DbConnection::streams() const { return state_->backend && state_->backend->streams(); }

// Without a connection the answer is the cautious one, true.
bool DbConnection::may_hold_results() const { return !state_->backend || state_->backend->may_hold_results(); }

// Does the work of open_cursor and open_stream, with the same checks as run_query. It returns
// nullptr with the reason in last_error().
std::unique_ptr<RowCursor> DbConnection::open_rows(const std::string& sql, bool stream)
{
    State& s = *state_;
    // Reset before any check, so a refusal for another reason does not carry the flag of the
    // statement before.
    s.result_past_bound = false;
    if (!s.backend) {
        s.error = "the connection is not open";
        return nullptr;
    }
    std::string message;
    if (!is_single_select(sql, message)) {
        s.error = message;
        return nullptr;
    }
    const std::string rewritten = rewrite_sql(sql, s.backend->dialect(), s.backend->identifier_quote());
    s.backend->set_command_timeout(s.command_timeout);
    std::string error;
    std::unique_ptr<RowCursor> cursor = stream ? s.backend->open_stream(rewritten, error) : s.backend->open_cursor(rewritten, error);
    if (!cursor) {
        s.error = masked(error, s.secrets);
        // Copied here because the backend's own flag goes away with the backend, while a caller
        // may still ask after closing.
        s.result_past_bound = s.backend->result_past_bound();
        return nullptr;
    }
    s.error.clear();
    return cursor;
}

bool DbConnection::result_past_bound() const { return state_->result_past_bound; }

// Runs the statement and drops its rows. Only a single SELECT gets through run_query, so nothing
// is changed: the count is 0 on success and -1 on failure.
bool DbConnection::execute(const std::string& sql, int64_t* records_affected)
{
    ResultTable t;
    const bool ok = run_query(sql, t);
    if (records_affected)
        *records_affected = ok ? 0 : -1;
    return ok;
}

int DbConnection::mode() const { return state_->mode; }
bool DbConnection::set_mode(int mode)
{
    if (state_->backend)
        return false;  // ADO refuses a mode change on an open connection
    state_->mode = mode;
    return true;
}
int DbConnection::cursor_location() const { return state_->cursor_location; }
bool DbConnection::set_cursor_location(int location)
{
    state_->cursor_location = location;
    return true;
}
int DbConnection::timeout(bool command) const { return command ? state_->command_timeout : state_->connect_timeout; }
// A new connect timeout counts from the next open, a command timeout from the next statement. Zero
// is accepted, negative values are refused and change nothing.
bool DbConnection::set_timeout(int seconds, bool command)
{
    if (seconds < 0)
        return false;
    (command ? state_->command_timeout : state_->connect_timeout) = seconds;
    return true;
}

std::string DbConnection::last_error() const { return state_->error; }
// Can be const because the state lies behind a pointer. Text from callers is masked like the
// backends' messages.
void DbConnection::set_error(std::string text) const { state_->error = masked(std::move(text), state_->secrets); }
bool DbConnection::is_open() const { return state_->backend != nullptr; }
std::string DbConnection::provider() const { return state_->backend ? state_->backend->provider() : std::string(); }
std::string DbConnection::version() const { return state_->backend ? state_->backend->version() : std::string(); }
std::string DbConnection::source_name() const
{
    return state_->backend ? masked(state_->backend->source_name(), state_->secrets) : std::string();
}
// Falls back to the Jet dialect while nothing is open.
Dialect DbConnection::dialect() const { return state_->backend ? state_->backend->dialect() : Dialect::jet; }

bool DbConnection::set_text_format(const std::string& file, const TextFormat& format)
{
    return state_->backend && state_->backend->set_text_format(file, format);
}

// Passes on the backend's list unfiltered, system tables and views included; list_tables does the
// choosing.
bool DbConnection::schema_tables(std::vector<TableEntry>& rows)
{
    if (!state_->backend) {
        state_->error = "the connection is not open";
        return false;
    }
    std::string error;
    if (!state_->backend->tables(rows, error)) {
        state_->error = masked(error, state_->secrets);
        return false;
    }
    return true;
}

// Returns the number of names, which is 0 both when the listing fails and when no entry fits.
// Views are left out whatever `include_system` says.
int DbConnection::list_tables(std::vector<std::string>& names, bool include_system)
{
    names.clear();
    std::vector<TableEntry> rows;
    if (!schema_tables(rows))
        return 0;
    for (const auto& r : rows) {
        // An entry without a type ends the list; the ones after it are not looked at.
        if (r.type.empty())
            break;
        if (r.type == "TABLE" || (include_system && r.type == "SYSTEM TABLE"))
            names.push_back(r.name);
    }
    return int(names.size());
}

} // namespace kv::ado
