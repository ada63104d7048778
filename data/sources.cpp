/*
 * Turns the stored settings of a data source into what a reader needs: a parsed record range, a
 * usable path, a connection string, a table name or a text format. The work is mainly a switch on
 * the source kind, with an empty or false result where no case fits. Relative paths depend on the
 * global g_label_path at the moment of the call, so the same settings can lead to another file
 * once that global changes.
 */
#include "data/sources.h"

#include "document/globals.h"
#include "document/paths.h"
#include "platform/ado/connection_string.h"

#include <cmath>
#include <cstdlib>

namespace kv::data {

using kv::ado::escape_connection_value;

namespace {

bool read_decimal(const std::string& text, double& out)
{
    return kv::ado::parse_number(text, out);
}

} // namespace

// SQL text has to be tested before the span, since a statement may itself hold a dash. What is
// neither empty nor SQL must then parse as a span.
RecordRange parse_record_range(const std::string& range)
{
    RecordRange r;
    if (range.empty())
        return r;
    if (range.find("sql|") != std::string::npos) {
        r.form = RANGE_SQL;
        r.statement = range.size() > 4 ? range.substr(4) : std::string();
        return r;
    }
    r.form = RANGE_SPAN;
    // The search starts at index 1 so that a leading minus stays with the first number: "-5-3" is
    // cut into "-5" and "3".
    const size_t dash = range.find('-', 1);
    if (dash == std::string::npos || !read_decimal(range.substr(0, dash), r.first) ||
        !read_decimal(range.substr(dash + 1), r.last)) {
        r.valid = false;
        // With "5-" the first number is already stored when the second fails, so both go back to 0
        // and no half-read bounds remain.
        r.first = r.last = 0;
        return r;
    }
    // Both ends count, hence the + 1: "12-30" gives 30 - 12 + 1 = 19.
    const double n = std::trunc(r.last - r.first + 1.0);
    // Converting a double beyond the int64_t range (about 9.22e18) is undefined, so such sizes
    // become 0. A NaN fails the comparison too and also gives 0.
    r.count = std::fabs(n) < 9.2e18 ? int64_t(n) : 0;
    return r;
}

// When g_label_path is empty its folder is empty too, and the path comes back unchanged.
std::string resolve_source_path(const std::string& path)
{
    if (path.find(':') != std::string::npos || (!path.empty() && path[0] == '/'))
        return path;
    return folder_of_path(g_label_path, false) + path;
}

std::string local_source_path(const std::string& path) { return with_forward_slashes(resolve_source_path(path)); }

// DBF_VFP_FILE is pointed at the file itself, the other drivers at its folder, where
// source_table_name then supplies the file name as the table. A driver number outside the cases
// gives an empty string.
std::string build_dbf_connection_string(const std::string& path, int32_t driver)
{
    const std::string f = escape_connection_value(folder_of_path(path, false));
    switch (driver) {
    case DBF_JET:
        return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + f +
               ";Extended Properties=dBASE IV;User ID=Admin;Password=;";
    case DBF_VFP_FOLDER:
        return "Driver={Microsoft Visual FoxPro Driver};UID=;PWD=;SourceType=DBF;SourceDB=" + f + ";";
    case DBF_DBASE_ODBC_533:
        return "ODBC;DefaultDir=" + f + ";DRIVER=Driver do Microsoft dBase (*.dbf);DriverId=533;";
    case DBF_DBASE_ODBC_277:
        return "Driver={Microsoft dBASE Driver (*.dbf)};DriverID=277;Dbq=" + f + ";";
    case DBF_VFP_FILE:
        return "Driver={Microsoft Visual FoxPro Driver};SourceType=DBF;SourceDB=" + escape_connection_value(path) +
               ";Exclusive=No;Collate=Machine;NULL=NO;DELETED=NO;BACKGROUNDFETCH=NO";
    case DBF_ACE:
        return "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=" + f + ";Extended Properties=dBASE IV;User ID=Admin;";
    default:
        return {};
    }
}

std::string build_oracle_connection_string(const OracleSourceSettings& s)
{
    std::string server_compact;
    for (char c : s.server)
        if (c != ' ')
            server_compact.push_back(c);
    // Database "orcl" and server "db1" give "orcl_db1". The copy without spaces just decides
    // whether a server was given, so a name of blanks counts as none and leaves "orcl".
    const std::string d = escape_connection_value(server_compact.empty() ? s.database : s.database + "_" + s.server);
    const std::string u = escape_connection_value(s.user);
    const std::string p = escape_connection_value(s.password);
    switch (s.version) {
    case 0:
        return "Provider=msdaora.1;Data Source=" + d + ";User ID=" + u + ";Password=" + p + ";";
    case 1:
        return "Provider=MSDAORA.1;Password=" + p + ";User ID=" + u + ";Data Source=" + d +
               ";Persist Security Info=True";
    case 2:
        return "Provider=OraOLEDB.Oracle.1;Persist Security Info=True;User ID=" + u + ";Password=" + p +
               ";Data Source=" + d;
    case 3:
    case 4:
        return "Provider=OraOLEDB.Oracle;Data Source=" + d + ";User Id=" + u + ";Password=" + p + ";";
    default:
        return {};
    }
}

// No setting is checked here: a blank one still yields its key with an empty value, such as
// "Port=;".
std::string build_db2_connection_string(const Db2SourceSettings& s)
{
    auto e = [](const std::string& v) { return escape_connection_value(v); };
    return "Driver={IBM DB2 ODBC DRIVER};Database=" + e(s.database) + ";Hostname=" + e(s.server) +
           ";Port=" + e(s.port) + ";Protocol=" + e(s.protocol) + ";Uid=" + e(s.user) + ";Pwd=" + e(s.password) + ";";
}

bool is_db2_connection_string(const std::string& connection_string)
{
    // The search text must stay in capitals, because the input is raised to upper case first, and
    // in step with the driver name written by build_db2_connection_string.
    return kv::ado::to_upper_ascii(connection_string).find("{IBM DB2 ODBC DRIVER}") != std::string::npos;
}

// The result refers into s and must not outlive it. The static empty string gives the default case
// something lasting to refer to, where a local one would dangle.
const std::string& source_range_text(const DataSourceProps& s)
{
    static const std::string none;
    switch (s.kind) {
    case SRC_TEXT: return s.text.range;
    case SRC_EXCEL: return s.excel.range;
    case SRC_ACCESS: return s.access.range;
    case SRC_MYSQL: return s.mysql.range;
    case SRC_SQLSERVER: return s.sql_server.range;
    case SRC_EDB: return s.edb.range;
    case SRC_DBF: return s.dbf.range;
    case SRC_ORACLE: return s.oracle.range;
    case SRC_SQLITE: return s.sqlite.range;
    case SRC_DB2: return s.db2.range;
    case SRC_CUSTOM: return s.custom.range;
    default: return none;
    }
}

std::string source_table_name(const DataSourceProps& src)
{
    switch (src.kind) {
    case SRC_TEXT:
        return file_name_of_path(local_source_path(src.text.path), 1);
    case SRC_EXCEL:
        return src.excel.sheet;
    case SRC_ACCESS: {
        // Positions count from 1, so 2 in {"a", "b"} is "b". Zero, negative numbers and positions
        // past the end give an empty name instead of reading outside the vector.
        const int32_t i = src.access.table_position;
        return i >= 1 && size_t(i) <= src.access.tables.size() ? src.access.tables[size_t(i - 1)] : std::string();
    }
    case SRC_MYSQL:
        return src.mysql.table;
    case SRC_SQLSERVER:
        return src.sql_server.table;
    case SRC_EDB:
        return file_name_of_path(local_source_path(src.edb.path), 1);
    case SRC_DBF:
        return file_name_of_path(local_source_path(src.dbf.path), 1);
    case SRC_ORACLE:
        return src.oracle.table;
    case SRC_SQLITE:
        return src.sqlite.table;
    case SRC_DB2:
        return src.db2.table;
    case SRC_CUSTOM:
        return src.custom.table;
    default:
        return {};
    }
}

// File paths go through local_source_path before they are used, so relative names follow the
// label's folder. For a kind without a case, c is left untouched.
bool open_source_connection(const DataSourceProps& src, kv::ado::DbConnection& c)
{
    switch (src.kind) {
    case SRC_EXCEL:
        return c.open_excel(local_source_path(src.excel.path));
    case SRC_ACCESS:
        return c.open_access(local_source_path(src.access.path), src.access.password);
    case SRC_MYSQL:
        return c.open_mysql(src.mysql.server, src.mysql.user, src.mysql.password, src.mysql.database, src.mysql.port);
    case SRC_SQLSERVER:
        return c.open_sql_server_odbc(src.sql_server.server, src.sql_server.database, src.sql_server.user,
                                      src.sql_server.password);
    case SRC_DBF:
        return c.open(build_dbf_connection_string(local_source_path(src.dbf.path), src.dbf.driver));
    case SRC_ORACLE:
        return c.open(build_oracle_connection_string(src.oracle));
    case SRC_SQLITE:
        return c.open_sqlite(local_source_path(src.sqlite.path));
    case SRC_DB2:
        return c.open(build_db2_connection_string(src.db2));
    case SRC_CUSTOM:
        return c.open(src.custom.connection);
    default:
        return false;
    }
}

kv::ado::TextFormat text_format_of(const TextSourceSettings& s, bool header_line)
{
    kv::ado::TextFormat f;
    f.header = header_line;
    switch (s.separator_kind) {
    case SEP_SPACE:
        f.split = kv::ado::TextFormat::Split::delimited;
        f.delimiter = " ";
        break;
    case SEP_SLASH:
        f.split = kv::ado::TextFormat::Split::delimited;
        f.delimiter = "/";
        break;
    case SEP_COMMA:
        f.split = kv::ado::TextFormat::Split::delimited;
        f.delimiter = ",";
        break;
    case SEP_TAB:
        f.split = kv::ado::TextFormat::Split::delimited;
        f.delimiter = "\t";
        break;
    case SEP_OTHER:
        f.split = s.separator.empty() ? kv::ado::TextFormat::Split::none : kv::ado::TextFormat::Split::delimited;
        f.delimiter = s.separator;
        break;
    case SEP_FIXED_WIDTH:
        f.split = s.separator.empty() ? kv::ado::TextFormat::Split::none : kv::ado::TextFormat::Split::fixed;
        // For fixed width the separator setting holds the column widths, so it goes to widths and
        // not to the delimiter.
        f.widths = s.separator;
        break;
    default:
        f.split = kv::ado::TextFormat::Split::none;
    }
    return f;
}

kv::ado::TextFormat text_record_format(int separator_kind, const std::string& separator)
{
    TextSourceSettings s;
    s.separator_kind = separator_kind;
    s.separator = separator;
    kv::ado::TextFormat f = text_format_of(s, false);
    // The delimiter must be copied before it is cleared below: quoted_for keeps the quoting rule
    // that joins lines, while split none stops the reader from cutting fields. A fixed-width or
    // unsplit source leaves quoted_for at its default.
    if (f.split == kv::ado::TextFormat::Split::delimited)
        f.quoted_for = f.delimiter;
    f.split = kv::ado::TextFormat::Split::none;
    f.delimiter.clear();
    f.widths.clear();
    f.column_names = {"Drennik"};
    return f;
}

} // namespace kv::data
