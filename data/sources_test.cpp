/*
 * Pins down the exact connection strings, resolved paths, parsed ranges and table names that data
 * sources produce. The checks compare whole strings, so a changed key order, letter case or
 * trailing semicolon fails them. Where a value needs escaping, some tests also parse the string
 * back and expect the original value. No database is opened: the two attempts to open a connection
 * are expected to be refused.
 */
#include "data/sources.h"

#include "document/globals.h"
#include "document/paths.h"

#include <gtest/gtest.h>

namespace kv::data {
namespace {

using namespace kv::ado;

// Runs one path through the driver kinds, and through 6 and -1, which match no driver and must
// give an empty string. The path keeps its backslashes because the builder is called directly,
// without local_source_path.
TEST(SourcesTest, DbfConnectionStrings)
{
    const std::string path = "C:\\data\\stock.dbf";
    const std::pair<int, const char*> cases[] = {
        {DBF_JET, "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\data\\;Extended Properties=dBASE IV;User ID=Admin;"
                  "Password=;"},
        {DBF_VFP_FOLDER, "Driver={Microsoft Visual FoxPro Driver};UID=;PWD=;SourceType=DBF;SourceDB=C:\\data\\;"},
        {DBF_DBASE_ODBC_533, "ODBC;DefaultDir=C:\\data\\;DRIVER=Driver do Microsoft dBase (*.dbf);DriverId=533;"},
        {DBF_DBASE_ODBC_277, "Driver={Microsoft dBASE Driver (*.dbf)};DriverID=277;Dbq=C:\\data\\;"},
        {DBF_VFP_FILE, "Driver={Microsoft Visual FoxPro Driver};SourceType=DBF;SourceDB=C:\\data\\stock.dbf;"
                       "Exclusive=No;Collate=Machine;NULL=NO;DELETED=NO;BACKGROUNDFETCH=NO"},
        {DBF_ACE, "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=C:\\data\\;Extended Properties=dBASE IV;User ID=Admin;"},
        {6, ""},
        {-1, ""},
    };
    for (const auto& [driver, expected] : cases)
        EXPECT_EQ(build_dbf_connection_string(path, driver), expected) << driver;
    // The connection names the folder, so the table name has to carry the file with its extension.
    // The brackets from quote_identifier keep the dot inside a single name.
    DataSourceProps src;
    src.kind = SRC_DBF;
    src.dbf.path = path;
    EXPECT_EQ(source_table_name(src), "stock.dbf");
    EXPECT_EQ(quote_identifier(source_table_name(src)), "[stock.dbf]");
}

TEST(SourcesTest, OracleConnectionStrings)
{
    OracleSourceSettings s;
    s.server = "db1";
    s.database = "orcl";
    s.user = "scott";
    s.password = "tiger";
    const char* expected[] = {
        "Provider=msdaora.1;Data Source=orcl_db1;User ID=scott;Password=tiger;",
        "Provider=MSDAORA.1;Password=tiger;User ID=scott;Data Source=orcl_db1;Persist Security Info=True",
        "Provider=OraOLEDB.Oracle.1;Persist Security Info=True;User ID=scott;Password=tiger;Data Source=orcl_db1",
        "Provider=OraOLEDB.Oracle;Data Source=orcl_db1;User Id=scott;Password=tiger;",
        "Provider=OraOLEDB.Oracle;Data Source=orcl_db1;User Id=scott;Password=tiger;",
        "",
    };
    // The version is also the index into expected, so the order of that array matters. Versions 3
    // and 4 share one string, and 5 stands for a number without a case.
    for (int v = 0; v <= 5; ++v) {
        s.version = v;
        EXPECT_EQ(build_oracle_connection_string(s), expected[v]) << v;
    }
    s.version = 3;
    // A server of blanks counts as no server, so the data source is the database alone, with no
    // underscore after it.
    s.server = "   ";
    EXPECT_EQ(build_oracle_connection_string(s), "Provider=OraOLEDB.Oracle;Data Source=orcl;User Id=scott;Password=tiger;");
    // The semicolon would end the value and the brace would close a quoted one, so the value is
    // wrapped in braces and its own closing brace doubled: p;a}ss word becomes {p;a}}ss word}.
    s.password = "p;a}ss word";
    EXPECT_EQ(build_oracle_connection_string(s),
              "Provider=OraOLEDB.Oracle;Data Source=orcl;User Id=scott;Password={p;a}}ss word};");
    // Parsing undoes the wrapping and the doubling, and the key is found in lower case although
    // the string spells it "Password".
    EXPECT_EQ(ConnectionString::parse(build_oracle_connection_string(s)).get_or("password"), "p;a}ss word");
}

TEST(SourcesTest, Db2ConnectionStrings)
{
    Db2SourceSettings s;
    s.server = "host1";
    s.database = "SAMPLE";
    s.user = "db2inst1";
    s.password = "pw";
    s.port = "50000";
    s.protocol = "TCPIP";
    EXPECT_EQ(build_db2_connection_string(s), "Driver={IBM DB2 ODBC DRIVER};Database=SAMPLE;Hostname=host1;Port=50000;"
                                              "Protocol=TCPIP;Uid=db2inst1;Pwd=pw;");
    // Default settings still produce the complete list of keys, each with an empty value.
    EXPECT_EQ(build_db2_connection_string(Db2SourceSettings{}),
              "Driver={IBM DB2 ODBC DRIVER};Database=;Hostname=;Port=;Protocol=;Uid=;Pwd=;");
    s.password = "a;b";
    EXPECT_EQ(ConnectionString::parse(build_db2_connection_string(s)).get_or("pwd"), "a;b");
    // Lower case must match too, since connection strings may be typed by hand. The second check
    // shows that another driver is not taken for DB2.
    EXPECT_TRUE(is_db2_connection_string("driver={ibm db2 odbc driver};database=x"));
    EXPECT_FALSE(is_db2_connection_string("Driver={SQL Server};"));
}

// Covers the builders that the connection class uses for its own kinds. The file extension picks
// the provider without regard to case, and a name with no extension is treated like .accdb. The
// pairs with plain and special passwords show that braces appear just where a value needs them.
TEST(SourcesTest, StringsTheConnectionBuilds)
{
    struct Case {
        // Held as a std::string because the builders return temporaries, which a plain pointer
        // would outlive. The expected texts are literals, so a pointer is enough there.
        std::string got;
        const char* expected;
    };
    const Case cases[] = {
        {access_connection_string("D:\\Stock.MDB", "pw"), "Driver={Microsoft Access Driver (*.mdb)};DBQ=D:\\Stock.MDB;Password=pw;"},
        {access_connection_string("a.mdb", ""), "Driver={Microsoft Access Driver (*.mdb)};DBQ=a.mdb;Password=;"},
        {access_connection_string("a.accdb", ""), "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=a.accdb;Jet OLEDB:Database Password=;"},
        {access_connection_string("noext", "x"), "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=noext;Jet OLEDB:Database Password=x;"},
        {access_connection_string("a.mdb", "p;w}"), "Driver={Microsoft Access Driver (*.mdb)};DBQ=a.mdb;Password={p;w}}};"},
        {excel_connection_string("a.xls", true, false), "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.xls;Extended Properties='Excel 8.0;HDR=yes;IMEX=1';"},
        {excel_connection_string("a.xls", false, true), "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.xls;Extended Properties='Excel 8.0;HDR=no';"},
        {excel_connection_string("A.XLSX", true, false), "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=A.XLSX;Extended Properties=\"Excel 12.0 Xml;HDR=yes;IMEX=1;\""},
        {excel_connection_string("a.xlsb", true, false), "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=a.xlsb;Extended Properties=\"Excel 12.0;HDR=yes;IMEX=1;\""},
        {excel_connection_string("a.xlsm", true, true), "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=a.xlsm;Extended Properties=\"Excel 12.0 Macro;HDR=yes;IMEX=1;\""},
        {excel_connection_string("a.csv", true, false), ""},
        {sqlite_odbc_connection_string("/d/a.db", ""), "Provider=MSDASQL.1;Extended Properties=Driver={SQLite3 ODBC Driver};Database=/d/a.db;PWD='';"},
        {sqlite_odbc_connection_string("/d/a.db", "s;x"), "Provider=MSDASQL.1;Extended Properties=Driver={SQLite3 ODBC Driver};Database=/d/a.db;PWD={s;x};"},
        {sql_server_odbc_connection_string("srv", "db", "sa", "pw"), "driver={sql server};server=srv;database=db;uid=sa;pwd=pw"},
        {sql_server_odbc_connection_string("srv", "db", "sa", "p;a}ss word"), "driver={sql server};server=srv;database=db;uid=sa;pwd={p;a}}ss word}"},
        {sql_server_connection_string("srv", "db", "sa", "pw"), "Provider=sqloledb;Data Source=srv;Initial Catalog=db;User Id=sa;Password=pw"},
        {text_driver_connection_string("/d/"), "Driver={Microsoft Text Driver (*.txt; *.csv)};Dbq=/d/;Extensions=asc,csv,tab,txt;Persist Security Info=False"},
        {jet_text_connection_string("/d/", false, "936"), "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/d/;Extended Properties=\"text;HDR=No;CharacterSet=936;FMT=Delimited\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.expected);
    // The table above gives an empty string for a .csv name, and opening such a file as a workbook
    // must fail as well.
    DbConnection csv;
    EXPECT_FALSE(csv.open_excel("a.csv"));
}

TEST(SourcesTest, PathsAndRanges)
{
    EXPECT_EQ(folder_of_path("C:\\labels\\a.kvd", false), "C:\\labels\\");
    EXPECT_EQ(folder_of_path("C:\\labels\\a.kvd", true), "C:\\labels");
    EXPECT_EQ(folder_of_path("a/b/c.txt", false), "a/b/");
    // With no slash in the path there is no folder to cut off, and the whole text comes back for
    // both settings of the flag.
    EXPECT_EQ(folder_of_path("c.txt", false), "c.txt");
    EXPECT_EQ(folder_of_path("c.txt", true), "c.txt");
    EXPECT_EQ(folder_of_path("", false), "");
    // When both kinds of slash occur, the cut is made at the last backslash, so the part after it
    // with forward slashes is dropped as well.
    EXPECT_EQ(folder_of_path("C:\\data/sub/a.txt", false), "C:\\");

    // g_label_path is global, so it is saved here and put back below to keep other tests
    // independent of this one. EXPECT checks do not leave the function on failure, so the
    // restoring line is still reached.
    const std::string saved = g_label_path;
    g_label_path = "/home/u/labels/a.kvd";
    EXPECT_EQ(resolve_source_path("D:data.txt"), "D:data.txt");
    EXPECT_EQ(resolve_source_path("data.txt"), "/home/u/labels/data.txt");
    // Resolving joins the folder and leaves the backslash alone. Converting it is the extra step
    // of local_source_path, checked next.
    EXPECT_EQ(resolve_source_path("aaa\\data.txt"), "/home/u/labels/aaa\\data.txt");
    EXPECT_EQ(local_source_path("aaa\\data.txt"), "/home/u/labels/aaa/data.txt");
    EXPECT_EQ(resolve_source_path("\\\\server\\share\\d.txt"), "/home/u/labels/\\\\server\\share\\d.txt");
    EXPECT_EQ(resolve_source_path("/srv/d.txt"), "/srv/d.txt");
    // An empty label path has an empty folder, so a relative name stays as it is.
    g_label_path.clear();
    EXPECT_EQ(resolve_source_path("data.txt"), "data.txt");
    g_label_path = saved;

    struct Case {
        const char* text;
        int form;
        double first, last;
        int64_t count;
        const char* statement;
        bool valid;
    };
    // "1-1" is one record because both ends count. "5-" checks that the 5 already read is cleared
    // again, and "abc" has no dash at all. Both stay spans, marked invalid, rather than falling
    // back to all records.
    const Case cases[] = {
        {"", RANGE_ALL, 0, 0, 0, "", true},
        {"1-1", RANGE_SPAN, 1, 1, 1, "", true},
        {"12-30", RANGE_SPAN, 12, 30, 19, "", true},
        {"sql|select * from t", RANGE_SQL, 0, 0, 0, "select * from t", true},
        {"abc", RANGE_SPAN, 0, 0, 0, "", false},
        {"5-", RANGE_SPAN, 0, 0, 0, "", false},
    };
    for (const auto& c : cases) {
        // The text is streamed into each check so that a failure tells which row of the table it
        // came from.
        const RecordRange r = parse_record_range(c.text);
        EXPECT_EQ(r.form, c.form) << c.text;
        EXPECT_EQ(r.first, c.first) << c.text;
        EXPECT_EQ(r.last, c.last) << c.text;
        EXPECT_EQ(r.count, c.count) << c.text;
        EXPECT_EQ(r.statement, c.statement) << c.text;
        EXPECT_EQ(r.valid, c.valid) << c.text;
    }
}

TEST(SourcesTest, TablesTheQueriesRead)
{
    DataSourceProps s;
    s.kind = SRC_ACCESS;
    s.access.tables = {"a", "b"};
    s.access.table_position = 2;
    EXPECT_EQ(source_table_name(s), "b");
    // One past the end of the two tables must give an empty name, not a read outside the list.
    s.access.table_position = 3;  // a damaged label file
    EXPECT_EQ(source_table_name(s), "");
    s.kind = SRC_EXCEL;
    s.excel.sheet = "Sheet1$";
    EXPECT_EQ(source_table_name(s), "Sheet1$");
    // This kind has no connection to open, so the call returns false without using c.
    s.kind = SRC_NONE;
    DbConnection c;
    EXPECT_FALSE(open_source_connection(s, c));
}

} // namespace
} // namespace kv::data
