// DbConnection and DbRecordSet against a real MariaDB server of the test's own:
// the conversions, the password that needs escaping, refused statements and
// every way a server can fail to answer.
#include "platform/ado/backend.h"
#include "platform/ado/connection_string.h"
#include "platform/ado/db_connection.h"
#include "platform/ado/db_recordset.h"
#include "platform/ado/testing/private_mariadb.h"
#include "platform/ado/testing/private_odbc.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>

namespace kv::ado {
namespace {

using testing::PrivateMariaDb;
using testing::PrivateOdbc;

// One private server serves the whole suite, so tables made by one test are still there for the
// next. Each test therefore creates tables under names of its own, and a new test must pick an
// unused name or its CREATE TABLE fails.
class MariaDbTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        odbc_ = new PrivateOdbc;
        server_ = new PrivateMariaDb;
        // The outcome is kept rather than asserted here, so that SetUp can fail each test with the
        // server's own error.
        started_ = server_->start();
        if (!started_)
            std::fprintf(stderr, "%s\n", server_->error().c_str());
    }
    static void TearDownTestSuite()
    {
        delete server_;
        delete odbc_;
        server_ = nullptr;
        odbc_ = nullptr;
    }
    // A fatal failure in SetUp makes GoogleTest skip the test's body, so no test runs against a
    // server that did not start.
    void SetUp() override { ASSERT_TRUE(started_) << server_->error(); }

    // The password is a parameter of its own so that a test can pass a wrong one while host, user,
    // database and port stay right.
    static bool open(DbConnection& c, const std::string& password)
    {
        return c.open_mysql(server_->host(), server_->user(), password, server_->database(), server_->port());
    }

    static PrivateMariaDb* server_;
    static PrivateOdbc* odbc_;
    static bool started_;
};

PrivateMariaDb* MariaDbTest::server_ = nullptr;
PrivateOdbc* MariaDbTest::odbc_ = nullptr;
bool MariaDbTest::started_ = false;

// Two rows are read through one table of expected texts, first as text and then through the typed
// getters, with the cursor moved on in between.
TEST_F(MariaDbTest, ValuesConvertToTextAsTheReadersShowThem)
{
    ASSERT_TRUE(server_->admin_sql(
        "CREATE TABLE kvtest.conv (id INT PRIMARY KEY, i INT, f FLOAT, d DOUBLE, dec20 DECIMAL(20,4), big BIGINT, "
        "gtin_big BIGINT, gtin_dbl DOUBLE, b BIT(1), t VARCHAR(20), dt DATETIME)"));
    // The numbers sit where a detour through a narrower type would show: 16777217 is 2^24 + 1,
    // which a float cannot hold, and 9007199254740993 is 2^53 + 1, which a double cannot hold. The
    // second row adds the smallest 64-bit integer and a double too large to print in full.
    ASSERT_TRUE(server_->admin_sql(
        "INSERT INTO kvtest.conv VALUES (1, 16777217, 0.1, 1e0/3, 1234567890123456.1234, 9007199254740993, "
        "12345678901231, 12345678901231, 1, NULL, '2024-02-29 13:14:15'), "
        "(2, 42, 0.5, 123456789012345678, -0.0001, -9223372036854775808, 123456789012345678, "
        "1.5e300, 0, '真', NULL)"));
    DbConnection c;
    ASSERT_TRUE(open(c, server_->password())) << c.last_error();
    DbRecordSet rs;
    rs.set_connection(c);
    // The order matters, since the checks below take row 1 first and row 2 after a single
    // move_next.
    ASSERT_TRUE(rs.open("select * from [conv] order by [id]")) << rs.last_error();

    struct Case {
        const char* field;
        const char* row1;
        const char* row2;
    };
    const Case cases[] = {
        {"i", "16777217", "42"},
        {"f", "0.1", "0.5"},  // single precision, at most 6 digits
        {"d", "0.3333333333333", "123456789012345680"},       // 13 digits; a whole double in full
        {"dec20", "1234567890123456.1234", "-0.0001"},        // DECIMAL keeps its digits
        {"big", "9007199254740993", "-9223372036854775808"},  // 2^53 + 1 is no double
        {"gtin_big", "12345678901231", "123456789012345678"},
        {"gtin_dbl", "12345678901231", "1.5e+300"},           // never 1.234567890123e+13
        {"b", "真", "假"},
        {"t", "", "真"},
        {"dt", "2024-02-29 13:14:15", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rs.field_text(c.field), c.row1) << c.field;
    // 16777217 lies halfway between two floats and rounds to the even one, 16777216, so the loss
    // here is expected.
    EXPECT_FLOAT_EQ(rs.field_float("i"), 16777216.0f);
    // Passing through a double would give 9007199254740992, so this holds only if the integer is
    // carried as an integer.
    EXPECT_EQ(rs.field_long("big"), 9007199254740993LL);
    EXPECT_EQ(rs.field_type("f"), AD_SINGLE);
    EXPECT_EQ(rs.field_type("dec20"), AD_NUMERIC);
    EXPECT_EQ(rs.field_type("big"), AD_BIGINT);
    ASSERT_TRUE(rs.move_next());
    for (const auto& c : cases)
        EXPECT_EQ(rs.field_text(c.field), c.row2) << c.field;
    EXPECT_EQ(rs.field_long("big"), INT64_MIN);
    // Stepping from the last row to the end still succeeds; only the step after that, from the end
    // itself, returns false.
    ASSERT_TRUE(rs.move_next());
    EXPECT_TRUE(rs.at_end());
    EXPECT_FALSE(rs.move_next());
}

// One value past the bound a label can use is refused with the source, the table,
// the field and the server, by the client library and by the ODBC driver; a value
// at the bound reads.
TEST_F(MariaDbTest, AValuePastTheBoundIsRefusedNamingTheField)
{
    // Row 1 holds a blob of 2 MB and row 3 a text of exactly kMaxValueBytes. Row 2 holds 1,048,576
    // characters of three bytes each: counted in characters it would just meet the bound, counted
    // in bytes it is 3 MB, so its refusal shows that bytes are what count.
    ASSERT_TRUE(server_->admin_sql("CREATE TABLE kvtest.longs (id INT PRIMARY KEY, photo LONGBLOB, memo LONGTEXT)"));
    ASSERT_TRUE(server_->admin_sql("INSERT INTO kvtest.longs VALUES (1, REPEAT('b', " + std::to_string(2 << 20) +
                                   "), 'short'), (2, 'x', REPEAT('条', " + std::to_string(1 << 20) + ")), (3, 'x', REPEAT('m', " +
                                   std::to_string(kMaxValueBytes) + "))"));
    struct Case {
        const char* sql;
        const char* field;  // nullptr: the value reads
    };
    const Case cases[] = {
        {"select id, photo from [longs] where id = 1", "photo"},
        {"select id, memo from [longs] where id = 2", "memo"},
        {"select id, memo from [longs] where id = 3", nullptr},
    };
    // The first member of each pair is the source name expected at the start of the refusal, so
    // one loop can check the wording for both routes.
    std::vector<std::pair<std::string, std::unique_ptr<DbConnection>>> routes;
    routes.emplace_back("MySQL", std::make_unique<DbConnection>());
    ASSERT_TRUE(open(*routes.back().second, server_->password())) << routes.back().second->last_error();
    // The ODBC route is optional in this test: without the driver the cases still run through the
    // client library alone.
    if (odbc_->has_mariadb()) {
        routes.emplace_back("ODBC", std::make_unique<DbConnection>());
        // The password holds a semicolon, a brace and a space, which would end or garble the PWD
        // entry if it were joined in unescaped.
        const std::string cs = "Driver={MySQL ODBC 8.0 Unicode Driver};Server=127.0.0.1;Port=" +
                               std::to_string(server_->port()) + ";Database=kvtest;UID=korvell;PWD=" +
                               escape_connection_value(server_->password()) + ";";
        ASSERT_TRUE(routes.back().second->open(cs)) << routes.back().second->last_error();
    }
    for (auto& [source, c] : routes)
        for (const Case& k : cases) {
            DbRecordSet rs;
            rs.set_connection(*c);
            // The refusal is expected from open itself, before any field is asked for.
            const bool opened = rs.open(k.sql);
            if (!k.field) {
                ASSERT_TRUE(opened) << source << " " << k.sql << ": " << rs.last_error();
                EXPECT_EQ(rs.field_text("memo").size(), kMaxValueBytes);
                continue;
            }
            EXPECT_FALSE(opened) << source << " " << k.sql;
            const std::string& e = rs.last_error();
            // The "1 MB" in the expected text is kMaxValueBytes >> 20, so changing that bound
            // means changing this string too.
            EXPECT_NE(e.find(source + " 的数据表“longs”的字段“" + k.field + "”有一个值超过 1 MB"), std::string::npos) << e;
            EXPECT_NE(e.find("kvtest"), std::string::npos) << e;
            // The refused values are 2 MB and 3 MB long, so a message under 1,000 bytes cannot
            // contain one.
            EXPECT_LT(e.size(), 1000u) << "the value is not quoted";
        }
}

// Values long and short in turn, NULL and empty among them, text of one to four
// bytes a character and bytes of every value, read back whole and in order by both
// routes: a reader that sizes its reads by the value before must not carry a
// length, a piece or a half character over to the next.
TEST_F(MariaDbTest, ValuesOfEverySizeInTurnReadBackWhole)
{
    ASSERT_TRUE(server_->admin_sql("CREATE TABLE kvtest.turns (id INT PRIMARY KEY, memo LONGTEXT, photo LONGBLOB) "
                                   "DEFAULT CHARSET=utf8mb4"));
    // The SQL expression makes the server build the value, and the optional holds what must come
    // back: nullopt stands for NULL and is kept apart from the empty string.
    struct Row {
        std::string memo_sql, photo_sql;
        std::optional<std::string> memo, photo;
    };
    // These characters take three, four and two bytes in UTF-8, so a read that stops at a fixed
    // byte count can fall inside one of them.
    const std::string han = "\xe6\x9d\xa1", face = "\xf0\x9f\x98\x80", acute = "\xc3\xa9";
    const auto times = [](const std::string& s, int n) {
        std::string r;
        for (int i = 0; i < n; ++i)
            r += s;
        return r;
    };
    // Long and short rows alternate on purpose. Counts such as 4097 and 8193 are one past a power
    // of two: 4097 two-byte characters make 8,194 bytes, and the four-byte one after them ends the
    // value at 8,198. Each value stays under the 1 MB value bound and each row under the 4 MB
    // record bound; the first row, the largest, has 900,000 + 600,000 bytes. The explicit length 2
    // keeps the leading NUL, at which a plain literal would stop.
    const Row rows[] = {
        {"REPEAT('a', 900000)", "REPEAT(x'00ff', 300000)", times("a", 900000), times(std::string("\0\xff", 2), 300000)},
        {"'b'", "x'01'", "b", "\x01"},
        {"NULL", "NULL", std::nullopt, std::nullopt},
        {"''", "''", "", ""},
        {"REPEAT('" + han + "', 200000)", "REPEAT('z', 10)", times(han, 200000), "zzzzzzzzzz"},
        {"CONCAT(REPEAT('" + acute + "', 4097), '" + face + "')", "REPEAT('y', 8193)", times(acute, 4097) + face,
         times("y", 8193)},
        {"REPEAT('" + face + "', 3000)", "x'00'", times(face, 3000), std::string(1, '\0')},
        {"'end'", "REPEAT('q', 700001)", "end", times("q", 700001)},
    };
    // All rows go in with one INSERT whose ids count from 1, so ordering by id returns them in
    // array order.
    std::string insert;
    for (size_t i = 0; i < std::size(rows); ++i)
        insert += std::string(insert.empty() ? "INSERT INTO kvtest.turns VALUES " : ",") + "(" + std::to_string(i + 1) +
                  ", " + rows[i].memo_sql + ", " + rows[i].photo_sql + ")";
    ASSERT_TRUE(server_->admin_sql(insert));

    std::vector<std::pair<std::string, std::unique_ptr<DbConnection>>> routes;
    routes.emplace_back("MySQL", std::make_unique<DbConnection>());
    ASSERT_TRUE(open(*routes.back().second, server_->password())) << routes.back().second->last_error();
    ASSERT_TRUE(odbc_->has_mariadb());
    routes.emplace_back("ODBC", std::make_unique<DbConnection>());
    const std::string cs = "Driver={MySQL ODBC 8.0 Unicode Driver};Server=127.0.0.1;Port=" +
                           std::to_string(server_->port()) + ";Database=kvtest;UID=korvell;PWD=" +
                           escape_connection_value(server_->password()) + ";";
    ASSERT_TRUE(routes.back().second->open(cs)) << routes.back().second->last_error();
    // Maps NULL to nullopt, which lets the has_value checks tell a NULL from an empty text before
    // the contents are compared.
    const auto shown = [](const Value& v) -> std::optional<std::string> {
        if (v.kind == ValueKind::null)
            return std::nullopt;
        return v.text;
    };
    for (auto& [source, c] : routes)
        for (int pass = 0; pass < 2; ++pass) {  // the second reads on after the first's last, long value
            std::unique_ptr<RowCursor> cursor = c->open_cursor("select memo, photo from [turns] order by [id]");
            ASSERT_TRUE(cursor) << source << ": " << c->last_error();
            std::vector<Value> row;
            for (size_t i = 0; i < std::size(rows); ++i) {
                ASSERT_TRUE(cursor->next(row)) << source << " row " << i + 1 << ": " << cursor->error();
                ASSERT_EQ(row.size(), 2u);
                const std::optional<std::string> memo = shown(row[0]), photo = shown(row[1]);
                EXPECT_EQ(memo.has_value(), rows[i].memo.has_value()) << source << " row " << i + 1;
                EXPECT_EQ(photo.has_value(), rows[i].photo.has_value()) << source << " row " << i + 1;
                // The comparison is wrapped in EXPECT_TRUE so that a failure prints the two sizes
                // instead of up to 900,000 bytes of text.
                EXPECT_TRUE(memo.value_or("") == rows[i].memo.value_or(""))
                    << source << " row " << i + 1 << ": memo of " << memo.value_or("").size() << " bytes, not "
                    << rows[i].memo.value_or("").size();
                EXPECT_TRUE(photo.value_or("") == rows[i].photo.value_or(""))
                    << source << " row " << i + 1 << ": photo of " << photo.value_or("").size() << " bytes, not "
                    << rows[i].photo.value_or("").size();
            }
            // next returns false both at the end and on a failure; the empty error is what shows
            // that the rows simply ran out.
            EXPECT_FALSE(cursor->next(row)) << source;
            EXPECT_EQ(cursor->error(), "") << source;
        }
}

// A table of many small values opens whole by both routes: each value costs its own
// bytes, not the size of the piece it was read in, and a column of NULLs reads as fast
// as any other.
TEST_F(MariaDbTest, ManySmallValuesOpenWholeByBothRoutes)
{
    ASSERT_TRUE(server_->admin_sql("CREATE TABLE kvtest.small (id INT PRIMARY KEY, a VARCHAR(8), b VARCHAR(8), "
                                   "c VARCHAR(8), d VARCHAR(8), e VARCHAR(8), f VARCHAR(8), g VARCHAR(8), h INT, "
                                   "photo VARBINARY(8), none VARCHAR(8)) DEFAULT CHARSET=utf8mb4"));
    // With 11 columns this makes 55,000 values. If each kept a piece of, say, 8 KB, they would
    // need about 430 MB and pass the 256 MB of kMaxResultBytes, though the data itself is small.
    constexpr int kRows = 5000;
    std::string insert = "INSERT INTO kvtest.small VALUES ";
    for (int i = 1; i <= kRows; ++i) {
        const std::string v = "'v" + std::to_string(i) + "'";
        // The values carry the row number, so a row handed over twice or out of place is noticed;
        // the last column is NULL in all rows.
        insert += (i > 1 ? ",(" : "(") + std::to_string(i) + "," + v + "," + v + "," + v + "," + v + "," + v + "," +
                  v + "," + v + "," + std::to_string(i) + ",x'0102',NULL)";
    }
    ASSERT_TRUE(server_->admin_sql(insert));
    DbConnection mysql;
    ASSERT_TRUE(open(mysql, server_->password())) << mysql.last_error();
    ASSERT_TRUE(odbc_->has_mariadb());
    DbConnection odbc;
    ASSERT_TRUE(odbc.open("Driver={MySQL ODBC 8.0 Unicode Driver};Server=127.0.0.1;Port=" +
                          std::to_string(server_->port()) + ";Database=kvtest;UID=korvell;PWD=" +
                          escape_connection_value(server_->password()) + ";"))
        << odbc.last_error();
    const std::pair<const char*, DbConnection*> routes[] = {{"MySQL", &mysql}, {"ODBC", &odbc}};
    for (const auto& [source, c] : routes) {
        ResultTable t;
        ASSERT_TRUE(c->run_query("select * from [small] order by [id]", t)) << source << ": " << c->last_error();
        ASSERT_EQ(t.rows.size(), size_t(kRows)) << source;
        // The first, middle and last rows are sampled; ids start at 1 while the vector starts at
        // 0, hence i - 1.
        for (int i : {1, kRows / 2, kRows}) {
            const std::vector<Value>& row = t.rows[size_t(i - 1)];
            ASSERT_EQ(row.size(), 11u) << source;
            // Column 0 is the id, 1 to 7 are the texts a to g, 8 is the INT, 9 the bytes and 10
            // the NULLs. The INT is checked through its text, so the digits are expected there as
            // well.
            EXPECT_EQ(row[1].text, "v" + std::to_string(i)) << source << " row " << i;
            EXPECT_EQ(row[7].text, "v" + std::to_string(i)) << source << " row " << i;
            EXPECT_EQ(row[8].text, std::to_string(i)) << source << " row " << i;
            EXPECT_EQ(row[9].text, std::string("\x01\x02")) << source << " row " << i;
            EXPECT_EQ(int(row[10].kind), int(ValueKind::null)) << source << " row " << i;
        }
    }
}

// A row whose values together pass the record bound is refused with its number, the
// table and the server, by both routes; the rows before it still come from a cursor.
TEST_F(MariaDbTest, ARecordPastTheRecordBoundIsRefusedNamingItsNumber)
{
    ASSERT_TRUE(server_->admin_sql("CREATE TABLE kvtest.wide (id INT PRIMARY KEY, a LONGTEXT, b LONGTEXT, "
                                   "c LONGTEXT, d LONGTEXT, e LONGTEXT)"));
    // Each such value has 921,600 bytes, under the value bound of 1,048,576, so only the record
    // bound can refuse a row. Four of them with 's' make 3,686,401 bytes and pass under 4,194,304;
    // five make 4,608,000 and do not.
    const std::string near = "REPEAT('w', " + std::to_string(900 << 10) + ")";
    ASSERT_TRUE(server_->admin_sql("INSERT INTO kvtest.wide VALUES (1, " + near + ", " + near + ", " + near + ", " +
                                   near + ", 's'), (2, " + near + ", " + near + ", " + near + ", " + near + ", " +
                                   near + ")"));
    std::vector<std::pair<std::string, std::unique_ptr<DbConnection>>> routes;
    routes.emplace_back("MySQL", std::make_unique<DbConnection>());
    ASSERT_TRUE(open(*routes.back().second, server_->password())) << routes.back().second->last_error();
    ASSERT_TRUE(odbc_->has_mariadb()) << "the MariaDB ODBC driver is not installed";
    routes.emplace_back("ODBC", std::make_unique<DbConnection>());
    const std::string cs = "Driver={MySQL ODBC 8.0 Unicode Driver};Server=127.0.0.1;Port=" +
                           std::to_string(server_->port()) + ";Database=kvtest;UID=korvell;PWD=" +
                           escape_connection_value(server_->password()) + ";";
    ASSERT_TRUE(routes.back().second->open(cs)) << routes.back().second->last_error();
    for (auto& [source, c] : routes) {
        SCOPED_TRACE(source);
        {
            // The block ends the record set before a cursor is opened on the same connection.
            DbRecordSet rs;
            rs.set_connection(*c);
            // The record set takes the whole result while opening, so the second row fails the
            // open although the first is within bounds.
            EXPECT_FALSE(rs.open("select * from [wide] order by [id]"));
            const std::string& e = rs.last_error();
            EXPECT_NE(e.find("数据源 " + source + " 的数据表“wide”的第 2 条记录的值合起来超过 4 MB"), std::string::npos)
                << e.substr(0, 600);
            EXPECT_NE(e.find("kvtest"), std::string::npos) << e.substr(0, 600);
        }
        // The cursor hands over one row at a time, which lets the first row arrive before the
        // second is refused.
        std::unique_ptr<RowCursor> rows = c->open_cursor("select * from wide order by id");
        ASSERT_NE(rows, nullptr) << c->last_error();
        std::vector<Value> row;
        ASSERT_TRUE(rows->next(row)) << rows->error();
        EXPECT_EQ(row.at(1).text.size(), std::size_t(900 << 10));
        // Here false means a refusal rather than the end, and the reason is read from the cursor,
        // not from the connection.
        EXPECT_FALSE(rows->next(row));
        EXPECT_NE(rows->error().find("的第 2 条记录"), std::string::npos) << rows->error().substr(0, 600);
    }
}

// Opens with the right password by both routes, then fails on purpose with a wrong one and
// searches the error text for it.
TEST_F(MariaDbTest, PasswordWithSemicolonBraceAndSpaceOpensAndStaysOutOfErrors)
{
    const std::string pw = server_->password();
    // These three checks guard the test itself: with a plainer password the escaping would no
    // longer be exercised and the test would still pass.
    ASSERT_NE(pw.find(';'), std::string::npos);
    ASSERT_NE(pw.find('}'), std::string::npos);
    ASSERT_NE(pw.find(' '), std::string::npos);

    DbConnection right;
    // This route takes the password as a separate argument, so it is passed as it stands, without
    // escaping.
    EXPECT_TRUE(open(right, pw)) << right.last_error();

    // The same password through the ODBC driver, escaped into the string.
    if (odbc_->has_mariadb()) {
        DbConnection odbc;
        const std::string cs = "Driver={MySQL ODBC 8.0 Unicode Driver};Server=127.0.0.1;Port=" +
                               std::to_string(server_->port()) + ";Database=kvtest;UID=korvell;PWD=" +
                               escape_connection_value(pw) + ";";
        EXPECT_TRUE(odbc.open(cs)) << odbc.last_error();
    }

    DbConnection wrong;
    // The wrong password begins with the right one. An error that quoted it would therefore hold
    // both, and the search for pw also catches a message that shows only that first part.
    const std::string bad = pw + "x;y";
    EXPECT_FALSE(open(wrong, bad));
    EXPECT_FALSE(wrong.is_open());
    EXPECT_FALSE(wrong.last_error().empty());
    EXPECT_EQ(wrong.last_error().find(bad), std::string::npos);
    EXPECT_EQ(wrong.last_error().find(pw), std::string::npos);
}

TEST_F(MariaDbTest, OnlyOneSelectIsRunAndTheTableStaysAsItWas)
{
    ASSERT_TRUE(server_->admin_sql("CREATE TABLE kvtest.stock (n INT)"));
    ASSERT_TRUE(server_->admin_sql("INSERT INTO kvtest.stock VALUES (1),(2),(3)"));
    DbConnection c;
    ASSERT_TRUE(open(c, server_->password())) << c.last_error();
    // Beyond plain writes, the list has statements that begin like a query. In the fourth, the
    // server reads '\'' as one complete literal holding a quote, so the delete after it is a
    // second statement; a scanner that ignored the backslash would take the rest for another
    // literal and see a single select. The last two write a file and lock rows.
    const char* refused[] = {
        "UPDATE stock SET n = 0",
        "DELETE FROM stock",
        "select * from stock; delete from stock",
        "select * from stock where n = '\\'' ; delete from stock; -- '",
        "select * into outfile '/tmp/kv-out' from stock",
        "select n from stock for update",
    };
    for (const char* sql : refused) {
        // Each statement gets a fresh record set on the one connection, so the final query also
        // shows that the refusals left the connection usable.
        DbRecordSet rs;
        rs.set_connection(c);
        EXPECT_FALSE(rs.open(sql)) << sql;
        EXPECT_FALSE(rs.last_error().empty()) << sql;
        EXPECT_TRUE(rs.at_end());
    }
    DbRecordSet rs;
    rs.set_connection(c);
    // Both figures are needed: a delete would change the count of 3, while the update to 0 would
    // keep the count and change only the sum, 1 + 2 + 3 = 6.
    ASSERT_TRUE(rs.open("select count(*), sum(n) from stock"));
    EXPECT_EQ(rs.field_long(0), 3);
    EXPECT_EQ(rs.field_long(1), 6);
}

TEST_F(MariaDbTest, TopAndBracketsAreRewrittenForTheServer)
{
    ASSERT_TRUE(server_->admin_sql("CREATE TABLE kvtest.`odd name` (`qty` INT)"));
    ASSERT_TRUE(server_->admin_sql("INSERT INTO kvtest.`odd name` VALUES (5),(6),(7),(8)"));
    DbConnection c;
    ASSERT_TRUE(open(c, server_->password())) << c.last_error();
    DbRecordSet rs;
    rs.set_connection(c);
    // The expected 11 is 5 + 6, the two rows let through by TOP 2; all four would add up to 26.
    // The brackets must become quoting the server accepts, since the table's name holds a space.
    ASSERT_TRUE(rs.open("select SUM([qty]) from (select top 2 [qty] from [odd name]) TARVE")) << rs.last_error();
    EXPECT_EQ(rs.field_long(0), 11);
    rs.close();
    // With kSourceTable the text is a bare table name and not a statement, so the space needs no
    // brackets from the caller.
    ASSERT_TRUE(rs.open("odd name", kSourceTable)) << rs.last_error();
    EXPECT_EQ(rs.record_count(), 4);
    std::vector<std::string> names;
    // The lower bound is loose because tables of other tests may share the database; the search by
    // name is the real check.
    EXPECT_GE(c.list_tables(names), 1);
    EXPECT_NE(std::find(names.begin(), names.end(), "odd name"), names.end());
}

// A statement that would run for long ends at the connection's command time-out with
// the cause and the server, and the connection goes on answering.
TEST_F(MariaDbTest, AStatementPastTheCommandTimeOutEndsWithTheCauseAndTheConnectionGoesOn)
{
    DbConnection c;
    ASSERT_TRUE(open(c, server_->password())) << c.last_error();
    // The second argument picks the command time-out, the one that limits a running statement; the
    // value is in seconds, as the expected message shows.
    ASSERT_TRUE(c.set_timeout(1, true));
    DbRecordSet rs;
    rs.set_connection(c);
    // A hundred billion MD5 rounds cannot finish within the one second allowed, so the statement
    // can end only by being stopped.
    EXPECT_FALSE(rs.open("select count(*) from (select benchmark(100000000000, md5('x')) as b) TARVE"));
    // rfind with position 0 tests for a prefix, so the cause must open the message; what follows
    // "MySQL " is left unchecked.
    EXPECT_EQ(rs.last_error().rfind("查询超过时间限制（1 秒），已停止：MySQL ", 0), 0u) << rs.last_error();
    rs.close();
    ASSERT_TRUE(rs.open("select 7")) << rs.last_error();
    EXPECT_EQ(rs.field_long(0), 7);
}

// This test starts a server of its own, because stopping the shared one would break the tests of
// the suite above.
TEST(MariaDbFailureTest, StoppedServerRefusesAndSilentServerTimesOut)
{
    PrivateMariaDb server;
    ASSERT_TRUE(server.start()) << server.error();
    // The port is noted while the server runs, so that the attempt after the stop goes to the
    // address where it used to answer.
    const int port = server.port();
    server.stop();
    DbConnection stopped;
    EXPECT_FALSE(stopped.open_mysql("127.0.0.1", "korvell", "x", "kvtest", port));
    EXPECT_FALSE(stopped.last_error().empty());

    // A port that takes the connection and never says a word.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    // The port stays 0 from the zeroed structure, which lets the system choose a free one;
    // getsockname writes the chosen port back into addr.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Nothing here calls accept. The kernel completes the TCP handshake for a listening socket by
    // itself, so the client does connect and then waits for the greeting that a MySQL server sends
    // first.
    ASSERT_EQ(::listen(fd, 4), 0);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    DbConnection silent;
    // Both time-outs are shortened to two seconds, so the wait ends soon whichever of them covers
    // the missing greeting.
    silent.set_timeout(2);
    silent.set_timeout(2, true);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(silent.open_mysql("127.0.0.1", "korvell", "x", "kvtest", ntohs(addr.sin_port)));
    const auto waited = std::chrono::steady_clock::now() - t0;
    // Twenty seconds leaves ample room over the two-second limits on a slow machine, while still
    // failing if the limits were not applied and the client waited much longer.
    EXPECT_LT(waited, std::chrono::seconds(20));
    EXPECT_FALSE(silent.last_error().empty());
    ::close(fd);
}

} // namespace
} // namespace kv::ado
