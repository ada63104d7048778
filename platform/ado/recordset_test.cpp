// The record set over real SQLite files, directly and through unixODBC's drivers
// under every name the connection strings use.
#include "platform/ado/db_connection.h"
#include "platform/ado/db_recordset.h"
#include "platform/ado/odbc_backend.h"
#include "platform/ado/testing/private_odbc.h"
#include "platform/ado/testing/recordset_testing.h"
#include "platform/ado/testing/sqlite_file.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>

namespace kv::ado {
namespace {

namespace fs = std::filesystem;

// Checks how DbConnection and DbRecordSet read, move, search, refuse and report, using small
// databases built afresh for each test. SetUp makes a private folder and fills data.db through
// exec, which writes by file path rather than through the connection under test, since that
// connection refuses writes. A test then opens a connection, attaches it to a record set with
// set_connection and opens a statement or table on it. The ODBC setup in odbc_ is shared by the
// whole suite, so tests that need it first assert ok() on it. TearDown deletes the folder, after
// the test body's own connections have gone out of scope.
class RecordSetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { odbc_ = new testing::PrivateOdbc; }
    static void TearDownTestSuite()
    {
        delete odbc_;
        odbc_ = nullptr;
    }

    void SetUp() override
    {
        // The process id and the test name keep test processes that run side by side out of each
        // other's folders.
        dir_ = fs::temp_directory_path() / ("kvrs-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        db_ = (dir_ / "data.db").string();
        // The values sit at the edges of the conversions. 16777217 is 2^24 + 1, the first whole
        // number a float cannot hold, and the 18 digits of 123456789012345678 are more than a
        // double keeps. Each of name, flag and price is NULL in one row, and the view gives the
        // table lists something to tell apart from a table.
        exec("CREATE TABLE items (id INTEGER, name TEXT, qty INTEGER, ratio REAL, gtin INTEGER, gtin_real REAL, "
             "flag BOOLEAN, price DECIMAL(20,4));"
             "INSERT INTO items VALUES (1, '苹果', 16777217, 1.0/3, 12345678901231, 12345678901231.0, 1, 12.5);"
             "INSERT INTO items VALUES (2, NULL, 42, 0.1, 123456789012345678, 1.5e20, 0, NULL);"
             "INSERT INTO items VALUES (3, 'pear', 7, 2.5, 1, -3.0, NULL, 7);"
             "CREATE VIEW v AS SELECT id FROM items;");
    }
    void TearDown() override { fs::remove_all(dir_); }

    void exec(const std::string& sql) { testing::run_sql(db_, sql); }

    static testing::PrivateOdbc* odbc_;
    fs::path dir_;
    std::string db_;
};

testing::PrivateOdbc* RecordSetTest::odbc_ = nullptr;

TEST_F(RecordSetTest, FieldTextConversions)
{
    DbConnection c;
    ASSERT_TRUE(c.open_sqlite(db_)) << c.last_error();
    DbRecordSet rs;
    rs.set_connection(c);
    ASSERT_TRUE(rs.open("select * from items order by id")) << rs.last_error();
    struct Case {
        const char* field;
        const char* rows[3];
    };
    // The three strings are the expected texts of the rows with id 1, 2 and 3. A third is cut to
    // 13 decimals, 1.5e20 is written out without an exponent, and -3.0 loses its fraction. A NULL
    // and a field that does not exist both read as the empty string, so a caller needs lacks_field
    // to tell them apart.
    const Case cases[] = {
        {"name", {"苹果", "", "pear"}},
        {"qty", {"16777217", "42", "7"}},
        {"ratio", {"0.3333333333333", "0.1", "2.5"}},
        {"gtin", {"12345678901231", "123456789012345678", "1"}},
        {"gtin_real", {"12345678901231", "150000000000000000000", "-3"}},
        {"flag", {"真", "假", ""}},
        {"price", {"12.5", "", "7"}},
        {"no such field", {"", "", ""}},
    };
    for (int row = 0; row < 3; ++row) {
        // Inside this loop c is the case and hides the connection of the same name.
        for (const auto& c : cases)
            EXPECT_EQ(rs.field_text(c.field), c.rows[row]) << c.field << " row " << row + 1;
        if (row == 0) {
            // A float has 24 significant bits, so 16777217 comes back as its neighbour 16777216,
            // while field_text above still gives the exact digits.
            EXPECT_FLOAT_EQ(rs.field_float("qty"), 16777216.0f);
            EXPECT_EQ(rs.field_long("ratio"), 0);
            EXPECT_DOUBLE_EQ(rs.field_double("ratio"), 1.0 / 3);
            EXPECT_EQ(rs.field_text(1), "苹果");
            EXPECT_EQ(rs.field_name(1), "name");
            EXPECT_TRUE(rs.lacks_field("no such field"));
            // The column was created as "name", so finding it as "NAME" shows that field names are
            // matched without regard to case.
            EXPECT_FALSE(rs.lacks_field("NAME"));
        }
        rs.move_next();
    }
    EXPECT_TRUE(rs.at_end());
}

TEST_F(RecordSetTest, MovingFindingAndFiltering)
{
    DbConnection c;
    ASSERT_TRUE(c.open_sqlite(db_));
    DbRecordSet rs;
    rs.set_connection(c);
    // With kSourceTable the text is a bare table name, not a statement.
    ASSERT_TRUE(rs.open("items", kSourceTable)) << rs.last_error();
    EXPECT_EQ(rs.record_count(), 3);
    EXPECT_EQ(rs.field_count(), 8);
    EXPECT_TRUE(rs.move(2));
    EXPECT_EQ(rs.field_long("id"), 3);
    EXPECT_TRUE(rs.move(0));  // from the first row: the first row
    EXPECT_EQ(rs.field_long("id"), 1);
    EXPECT_FALSE(testing::at_start(rs));
    // Stepping back from the first row succeeds and lands before it, where at_start turns true; on
    // the first row itself it was still false. A second step back has nowhere to go and returns
    // false.
    EXPECT_TRUE(rs.move_previous());
    EXPECT_TRUE(testing::at_start(rs));
    EXPECT_FALSE(rs.move_previous());
    EXPECT_TRUE(testing::move_last(rs));
    // Positions count from 1, so the last of three rows is 3.
    EXPECT_EQ(rs.position(), 3);

    EXPECT_TRUE(rs.find("name = 'pear'", 1));  // the current row counts
    EXPECT_EQ(rs.field_long("id"), 3);
    rs.move_first();
    // The first row, with 16777217, already matches, so a search given no direction can stop on
    // the row it starts from.
    EXPECT_TRUE(rs.find("qty > 10"));
    EXPECT_EQ(rs.field_long("id"), 1);
    // find_from goes on with the last condition from beyond the current row. It reaches row 2 with
    // 42; the next call finds 7 in row 3, which is not above 10, and leaves the record set at its
    // end.
    EXPECT_TRUE(rs.find_from());
    EXPECT_EQ(rs.field_long("id"), 2);
    EXPECT_FALSE(rs.find_from());
    EXPECT_TRUE(rs.at_end());
    testing::move_last(rs);
    EXPECT_TRUE(rs.find("name like 'p*'", -1));
    EXPECT_EQ(rs.field_long("id"), 3);
    EXPECT_FALSE(rs.find("name = 'kiwi'", 1));
    EXPECT_TRUE(rs.at_end());

    // Rows 2 and 3 pass, with quantities 42 and 7. The count then covers just the filtered rows,
    // and the record set stands on the first of them without a move.
    ASSERT_TRUE(rs.set_filter("qty < 100 and id >= 2"));
    EXPECT_EQ(rs.record_count(), 2);
    EXPECT_EQ(rs.field_long("id"), 2);
    // An empty condition lifts the filter.
    ASSERT_TRUE(rs.set_filter(""));
    EXPECT_EQ(rs.record_count(), 3);
    EXPECT_FALSE(rs.set_filter("nonsense"));

    std::vector<std::string> names;
    EXPECT_EQ(rs.list_tables(names), 2);
    EXPECT_EQ(rs.list_tables(names), 4);  // appended, not replaced
    EXPECT_EQ(c.list_tables(names), 1);    // tables only, no views
    // The four names gathered above are gone: the connection's list replaces what the vector held,
    // while the record set's adds to it.
    EXPECT_EQ(names, std::vector<std::string>{"items"});
}

// Callers loop with "while not at_end", so a record set that is unopened or closed has to report
// its end at once, and its fields have to read as empty or zero.
TEST_F(RecordSetTest, ClosedRecordSetsReadEmptyAndStandAtTheirEnd)
{
    DbRecordSet never;
    EXPECT_TRUE(never.at_end());
    EXPECT_TRUE(testing::at_start(never));
    EXPECT_FALSE(never.move_next());
    EXPECT_EQ(never.record_count(), 0);
    EXPECT_EQ(never.field_text(0), "");
    int steps = 0;
    // The limit of 10 lets the test fail rather than hang should at_end stay false.
    while (!never.at_end() && steps < 10) {
        never.move_next();
        ++steps;
    }
    EXPECT_EQ(steps, 0);

    DbConnection c;
    ASSERT_TRUE(c.open_sqlite(db_));
    DbRecordSet rs;
    rs.set_connection(c);
    ASSERT_TRUE(rs.open("select * from items"));
    ASSERT_FALSE(rs.at_end());
    // Closing the record set leaves its connection usable, which the reopening below relies on.
    ASSERT_TRUE(rs.close());
    EXPECT_TRUE(rs.at_end());
    EXPECT_EQ(rs.field_long("id"), 0);
    EXPECT_FALSE(rs.state());
    // Reopened on another statement.
    ASSERT_TRUE(rs.open("select id from items where id = 3"));
    EXPECT_EQ(rs.field_long(0), 3);
}

TEST_F(RecordSetTest, RefusedStatementsLeaveTheTableUnchanged)
{
    DbConnection c;
    ASSERT_TRUE(c.open_sqlite(db_));
    // Two statements write outright; the other two start with a harmless select and carry the
    // write behind a semicolon, so looking at the first word would not be enough. Each is tried
    // through the record set and through execute.
    for (const char* sql : {"UPDATE items SET qty = 0", "DELETE FROM items", "select * from items; delete from items",
                            "select * from items; drop table items"}) {
        DbRecordSet rs;
        rs.set_connection(c);
        EXPECT_FALSE(rs.open(sql)) << sql;
        EXPECT_FALSE(rs.last_error().empty()) << sql;
        EXPECT_FALSE(c.execute(sql)) << sql;
    }
    DbRecordSet rs;
    rs.set_connection(c);
    // One query covers all three kinds of damage: a dropped table would not open, a delete would
    // change the count of 3, and the update would turn the sum of 16777266 into 0.
    ASSERT_TRUE(rs.open("select count(*), sum(qty) from items"));
    EXPECT_EQ(rs.field_long(0), 3);
    EXPECT_EQ(rs.field_long(1), 16777217 + 42 + 7);
}

TEST_F(RecordSetTest, MissingNoDatabaseAndLockedFiles)
{
    DbConnection missing;
    EXPECT_FALSE(missing.open_sqlite((dir_ / "none.db").string()));
    EXPECT_FALSE(missing.last_error().empty());
    EXPECT_FALSE(fs::exists(dir_ / "none.db"));  // never created

    { std::ofstream(dir_ / "text.db") << "this is not a database, just some text that is long enough........"; }
    // sqlite3_open by itself does not read a file's content, so this refusal shows that
    // open_sqlite looks further before it reports success.
    DbConnection junk;
    EXPECT_FALSE(junk.open_sqlite((dir_ / "text.db").string()));

    // A second, plain SQLite connection plays the other program. BEGIN EXCLUSIVE keeps readers out
    // until the ROLLBACK below.
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(db_.c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    DbConnection locked;
    // Set before opening, so that a wait on the lock is short even if it happens during the open.
    locked.set_timeout(1, true);
    const bool opened = locked.open_sqlite(db_);
    // The lock may show up while opening or at the first read. Both are accepted, but the message
    // must be the same one.
    if (opened) {
        DbRecordSet rs;
        rs.set_connection(locked);
        EXPECT_FALSE(rs.open("select * from items"));
        EXPECT_NE(rs.last_error().find("数据库被其他程序锁定"), std::string::npos) << rs.last_error();
    } else {
        EXPECT_NE(locked.last_error().find("数据库被其他程序锁定"), std::string::npos) << locked.last_error();
    }
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
}

TEST_F(RecordSetTest, OdbcRoutesOfEveryKindReachTheDriver)
{
    ASSERT_TRUE(odbc_->ok()) << odbc_->error();
    ASSERT_TRUE(odbc_->has_sqlite()) << "libsqliteodbc is not installed (scripts/install-deps.sh installs it)";
    // The SQLite driver stands in for the SQL Server, Oracle and DB2 drivers:
    // each string reaches it with the file as its database.
    const std::string cases[] = {
        sqlite_odbc_connection_string(db_, ""),
        "Driver={SQLite3 ODBC Driver};Database=" + escape_connection_value(db_) + ";",
        sql_server_odbc_connection_string("srv", db_, "sa", "p;w}d"),
        sql_server_connection_string("srv", db_, "sa", "p;w}d"),
        "Driver={IBM DB2 ODBC DRIVER};Database=" + db_ + ";Hostname=h;Port=50000;Protocol=TCPIP;Uid=u;Pwd=p;",
        "Provider=OraOLEDB.Oracle;Data Source=" + db_ + ";User Id=u;Password=p;",
    };
    for (const auto& cs : cases) {
        DbConnection c;
        ASSERT_TRUE(c.open(cs)) << cs << ": " << c.last_error();
        // OdbcBackend puts MSDASQL in its provider name, so this proves that the string went
        // through ODBC and not to the direct SQLite engine.
        EXPECT_NE(c.provider().find("MSDASQL"), std::string::npos) << c.provider();
        DbRecordSet rs;
        rs.set_connection(c);
        // SQLite has no TOP, so the statement has to be put into SQLite's form before it reaches
        // the driver. Two rows out of three show that the limit survived.
        ASSERT_TRUE(rs.open("select top 2 [name], [gtin], [ratio] from [items] order by [id]")) << cs << ": "
                                                                                            << rs.last_error();
        EXPECT_EQ(rs.record_count(), 2) << cs;
        EXPECT_EQ(rs.field_text("name"), "苹果") << cs;
        EXPECT_EQ(rs.field_text("gtin"), "12345678901231") << cs;
        rs.move_next();
        EXPECT_EQ(rs.field_text("name"), "") << cs;
        // read_cell keeps the driver's own text beside the parsed integer, so all 18 digits come
        // through.
        EXPECT_EQ(rs.field_text("gtin"), "123456789012345678") << cs;
        EXPECT_FALSE(rs.open("delete from items")) << cs;
        std::vector<std::string> names;
        // A lower bound, since a driver may list more than the one table.
        EXPECT_GE(c.list_tables(names), 1) << cs;
    }
    DbConnection none;
    EXPECT_FALSE(none.open("Driver={No Such Driver};Database=x"));
    EXPECT_NE(none.last_error().find("No Such Driver"), std::string::npos);
    DbConnection access;
    EXPECT_FALSE(access.open_access((dir_ / "a.mdb").string()));
    EXPECT_FALSE(access.last_error().empty());
}

// One value past the bound a label can use is refused with the source, the
// field and the file, before it is copied; a value at the bound still reads. Far
// past it the engine refuses the value unread.
TEST_F(RecordSetTest, AValuePastTheBoundIsRefusedNamingTheFieldAndTheFile)
{
    const std::string mb2 = std::to_string(2 << 20), at = std::to_string(kMaxValueBytes);
    // hex() writes two characters per byte, which sets the sizes. For memo, 524,288 zero bytes
    // become 1,048,576 characters, each replaced by one of 3 bytes, 3,145,728 in all. For fits,
    // half of kMaxValueBytes doubles to exactly the bound.
    exec("CREATE TABLE blobs (id INTEGER, photo BLOB); INSERT INTO blobs VALUES (1, x'01'), (2, zeroblob(" + mb2 +
         "));"
         "CREATE TABLE texts (id INTEGER, memo TEXT); INSERT INTO texts VALUES (1, replace(hex(zeroblob(" +
         std::to_string(1 << 19) + ")), '0', '条'));"
         "CREATE TABLE fits (id INTEGER, b BLOB, t TEXT); INSERT INTO fits VALUES (1, zeroblob(" + at +
         "), replace(hex(zeroblob(" + std::to_string(kMaxValueBytes / 2) + ")), '0', 'x'));"
         "CREATE TABLE huge (id INTEGER, b BLOB); INSERT INTO huge VALUES (1, zeroblob(" +
         std::to_string(20 << 20) + "));"
         "CREATE TABLE hugetext (id INTEGER, t TEXT); INSERT INTO hugetext VALUES (1, replace(hex(zeroblob(" +
         std::to_string(10 << 20) + ")), '0', 'x'));");
    struct Case {
        const char* sql;
        const char* field;  // nullptr: the value reads
    };
    // The huge value is asked for in several forms, with a star, a trailing semicolon and a limit,
    // because the refusal must not depend on how the statement is written. Through ODBC, memo
    // takes 2 bytes a character in UTF-16, 2,097,152 in all; with a bound of 1,048,576 that just
    // passes read_cell's first check of twice the bound, and the check after conversion to UTF-8
    // refuses it.
    const Case cases[] = {
        {"select id, photo from blobs order by id", "photo"},
        {"select memo from texts", "memo"},  // 3 MB of UTF-8 in a million characters
        {"select * from huge", "b"},  // past the engine's own bound too
        {"select id, b from huge where id = 1;", "b"},
        {"select * from hugetext", "t"},
        {"select id, b from huge where id = 1 limit 5 offset 0", "b"},
        {"select * from fits", nullptr},
    };
    DbConnection direct;
    ASSERT_TRUE(direct.open_sqlite(db_)) << direct.last_error();
    ASSERT_TRUE(odbc_->ok()) << odbc_->error();
    ASSERT_TRUE(odbc_->has_sqlite()) << "libsqliteodbc is not installed (scripts/install-deps.sh installs it)";
    DbConnection odbc;
    ASSERT_TRUE(odbc.open(sqlite_odbc_connection_string(db_, ""))) << odbc.last_error();
    for (DbConnection* c : {&direct, &odbc}) {
        const bool through_odbc = c == &odbc;
        for (const Case& k : cases) {
            const char* field = k.field;
            DbRecordSet rs;
            rs.set_connection(*c);
            const bool opened = rs.open(k.sql);
            // Both b and t are at the bound, so this record also shows that the limit on a whole
            // record leaves room for two such values.
            if (!field) {
                ASSERT_TRUE(opened) << k.sql << ": " << rs.last_error();
                EXPECT_EQ(rs.field_text("t").size(), kMaxValueBytes) << k.sql;
                continue;
            }
            // The first row of blobs is readable, yet the open fails as a whole instead of giving
            // the rows before the refused one.
            EXPECT_FALSE(opened) << k.sql;
            const std::string& e = rs.last_error();
            EXPECT_NE(e.find(through_odbc ? "ODBC" : "SQLite"), std::string::npos) << e;
            EXPECT_NE(e.find("有一个值超过 1 MB"), std::string::npos) << e;
            EXPECT_NE(e.find(std::string("“") + field + "”"), std::string::npos) << e;
            // Through ODBC the refusal names the server and database as the driver reports them,
            // which need not be the path, so the path is checked on the direct route alone.
            if (!through_odbc) {
                EXPECT_NE(e.find(db_), std::string::npos) << e;
            }
            EXPECT_LT(e.size(), 1000u) << "the value is not quoted";
        }
    }
}

TEST_F(RecordSetTest, WindowsDriverNamesFindTheDriversInstalledHere)
{
    ASSERT_TRUE(odbc_->ok()) << odbc_->error();
    // A driver registered under the very name asked for wins before the aliases are tried; the
    // alias table would lead to other drivers.
    EXPECT_EQ(installed_driver_for("sql server"), "sql server");
    // The match ignores case, and the answer is the name as registered, not as asked.
    EXPECT_EQ(installed_driver_for("SQLITE3 ODBC DRIVER"), "SQLite3 ODBC Driver");
    if (odbc_->has_mariadb()) {
        // This name matches the alias "mysql odbc*", whose first candidate is "MariaDB Unicode".
        EXPECT_EQ(installed_driver_for("MySQL ODBC 5.3 Unicode Driver"), "MariaDB Unicode");
    }
    const auto drivers = installed_odbc_drivers();
    if (std::find(drivers.begin(), drivers.end(), "FreeTDS") != drivers.end()) {
        // The alias lists ODBC Driver 18 and 17 for SQL Server before FreeTDS, so this holds where
        // neither of those is registered.
        EXPECT_EQ(installed_driver_for("SQL Server Native Client 11.0"), "FreeTDS");
    }
    EXPECT_EQ(installed_driver_for("No Such Driver"), "");
}

TEST_F(RecordSetTest, TableListsKeepTablesAndOnDemandSystemTables)
{
    const std::string path = (dir_ / "schema.db").string();
    // SQLite creates sqlite_sequence by itself for the AUTOINCREMENT column, which gives the file
    // a system table to list. A fatal failure inside run_sql ends the test here.
    ASSERT_NO_FATAL_FAILURE(testing::run_sql(path, "CREATE TABLE A (id INTEGER PRIMARY KEY AUTOINCREMENT); "
                                                   "CREATE VIEW V AS SELECT 1;CREATE TABLE B (x);"));
    DbConnection c;
    ASSERT_TRUE(c.open_sqlite(path));
    EXPECT_EQ(c.last_error(), "");
    // The stale entry must vanish, as the list is replaced and not added to.
    std::vector<std::string> names = {"left over"};
    EXPECT_EQ(c.list_tables(names), 2);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(c.list_tables(names, true), 3);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "sqlite_sequence", "B"}));
}

TEST_F(RecordSetTest, TextTablesAreFilesOfTheFolderOnly)
{
    // The connection is opened on the inner folder, so secret.txt lies one level above it. It is
    // asked for by a relative and by an absolute path, and both must fail.
    fs::create_directories(dir_ / "in");
    { std::ofstream(dir_ / "secret.txt") << "a\nsecret\n"; }
    { std::ofstream(dir_ / "in" / "d.csv") << "a\n1\n"; }
    DbConnection c;
    ASSERT_TRUE(c.open(text_driver_connection_string((dir_ / "in").string())));
    DbRecordSet rs;
    rs.set_connection(c);
    EXPECT_FALSE(rs.open("select * from [../secret.txt]"));
    EXPECT_FALSE(rs.open("select * from [" + (dir_ / "secret.txt").string() + "]"));
    ASSERT_TRUE(rs.open("select * from [d.csv]")) << rs.last_error();
    // The file's first line gives the field names, so "1" is the first record.
    EXPECT_EQ(rs.field_text("a"), "1");
    std::vector<std::string> names;
    EXPECT_EQ(c.list_tables(names), 1);
    DbConnection none;
    EXPECT_FALSE(none.open(text_driver_connection_string((dir_ / "missing").string())));
}

TEST_F(RecordSetTest, BuiltQueriesJoinAndPage)
{
    testing::QueryParts q;
    q.tables = "items";
    EXPECT_EQ(testing::build_query_text(q), "select * from items");
    // The field list is copied as given, spaces included, hence the double spaces in the expected
    // text.
    q.fields = " name , qty ";
    q.condition = "qty > 5";
    q.order = "name";
    EXPECT_EQ(testing::build_query_text(q), "select  name , qty  from items where qty > 5 order by name");
    testing::QueryParts j;
    // A bar separates the tables. Join kind 1 puts the condition into a LEFT JOIN, while kind 4
    // lists the tables with commas and moves it to the where clause.
    j.tables = "items i|items k";
    j.joins = "i.id = k.id";
    j.join_kind = 1;
    EXPECT_EQ(testing::build_query_text(j), "select * from (items i LEFT JOIN items k ON i.id = k.id)");
    j.join_kind = 4;
    EXPECT_EQ(testing::build_query_text(j), "select * from items i,items k where i.id = k.id");
    testing::QueryParts bad;
    bad.tables = "items";
    // A page number without a page_size builds no text, and open_query at the end of the test must
    // refuse such parts.
    bad.page = 2;
    EXPECT_EQ(testing::build_query_text(bad), "");

    exec("CREATE TABLE pages (ID INTEGER, v TEXT);"
         "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 25) "
         "INSERT INTO pages SELECT x, 'v' || x FROM n;");
    DbConnection c;
    ASSERT_TRUE(c.open_sqlite(db_));
    for (int page = 1; page <= 3; ++page) {
        DbRecordSet rs;
        rs.set_connection(c);
        testing::QueryParts p;
        p.tables = "pages";
        p.page = page;
        p.page_size = 10;
        ASSERT_TRUE(testing::open_query(rs, p)) << testing::build_query_text(p) << ": " << rs.last_error();
        // 25 rows in tens give pages of 10, 10 and 5, starting at ID 1, 11 and 21.
        EXPECT_EQ(rs.record_count(), page < 3 ? 10 : 5) << page;
        EXPECT_EQ(rs.field_long("ID"), (page - 1) * 10 + 1) << page;
    }
    DbRecordSet rs;
    rs.set_connection(c);
    EXPECT_FALSE(testing::open_query(rs, bad));
}

TEST_F(RecordSetTest, CopiesShareOneConnection)
{
    DbConnection a;
    ASSERT_TRUE(a.open_sqlite(db_));
    // The copy uses the same underlying connection, so destroying one object closes it for the
    // other as well.
    DbConnection b = a.copy();
    EXPECT_TRUE(b.is_open());
    a.destroy();
    EXPECT_FALSE(b.is_open());
    EXPECT_TRUE(a.close());  // closing a closed connection is no harm
}

} // namespace
} // namespace kv::ado
