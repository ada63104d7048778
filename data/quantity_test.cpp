// Quantity totals: the SUM statements of every kind as the sources receive
// them, and real sums over SQLite, EDB and text sources.
#include "data/quantity.h"

#include "data/counting.h"
#include "data/links.h"

#include "document/globals.h"
#include "document/hooks.h"
#include "platform/edb/table_file.h"
#include "platform/text/ui_text.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace kv::data {
namespace {

namespace fs = std::filesystem;

// Fills in the table and range of each listed kind at once, so that `kind` alone decides which of
// them the statements are built from. Text and EDB get no settings here because their cases expect
// an empty list.
DataSourceProps of_kind(int32_t kind, const std::string& range)
{
    DataSourceProps s;
    s.kind = kind;
    s.excel.sheet = "Sheet1$";
    s.excel.range = range;
    s.access.tables = {"orders"};
    // Position 1 picks the only entry of `tables`, which is why the Access cases expect [orders].
    s.access.table_position = 1;
    s.access.range = range;
    s.mysql.table = "orders";
    s.mysql.range = range;
    s.sql_server.table = "orders";
    s.sql_server.range = range;
    // The expected DBF statement names [stock.dbf] alone, so the directory part has to be dropped
    // on the way.
    s.dbf.path = "/data/stock.dbf";
    s.dbf.range = range;
    s.oracle.table = "orders";
    s.oracle.range = range;
    s.sqlite.table = "orders";
    s.sqlite.range = range;
    s.db2.table = "orders";
    s.db2.range = range;
    s.custom.table = "orders";
    s.custom.range = range;
    return s;
}

// Compares the statements character for character, uneven spaces included, so a mere change of
// layout in the SQL fails here too.
TEST(QuantitySumQueries, EveryKindAndRangeForm)
{
    using Q = std::vector<std::string>;
    // A range a-b comes out in one of two shapes. Kinds that can only take the first rows give two
    // statements: Excel "3-5" asks for top 5 and top 2, and the difference is rows 3 to 5. Oracle
    // "4-6" writes both bounds unchanged, and its "<" does the minus one. MySQL and SQLite can
    // skip rows, so "3-5" becomes one statement with limit 2,3: skip 3-1 rows, take 5-3+1.
    const struct {
        int32_t kind;
        const char* range;
        Q queries;
    } cases[] = {
        {SRC_EXCEL, "", {"select SUM([n]) from [Sheet1$]"}},
        {SRC_EXCEL, "3-5",
         {"select SUM([n]) from (select top 5 [n] from [Sheet1$])", "select SUM([n]) from (select top 2 [n] from [Sheet1$])"}},
        {SRC_EXCEL, "sql|select n from [Sheet1$]", {"select SUM([n]) from (select n from [Sheet1$])"}},
        {SRC_DBF, "", {"select SUM([n]) from [stock.dbf]"}},
        {SRC_ACCESS, "1-10",
         {"select SUM([n]) from (select top 10 [n] from [orders]) TARVE",
          "select SUM([n]) from (select top 0 [n] from [orders]) TARVE"}},
        {SRC_ACCESS, "sql|select * from orders", {"select SUM([n]) from (select * from orders) TARVE"}},
        {SRC_SQLSERVER, "", {"select SUM([n]) from [orders]"}},
        {SRC_SQLSERVER, "2-4",
         {"select SUM([n]) AS tarve from (select top 4 [n] from [orders]) DERIVEDTBL",
          "select SUM([n]) AS tarve from (select top 1 [n] from [orders]) DERIVEDTBL"}},
        {SRC_SQLSERVER, "sql|select * from orders", {"select SUM([n])  AS tarve from (select * from orders) DERIVEDTBL"}},
        {SRC_CUSTOM, "", {"select SUM([n]) from [orders]"}},
        {SRC_CUSTOM, "sql|select * from orders", {"select SUM(n) from (select * from orders) TARVE"}},
        {SRC_DB2, "", {"select SUM(n) from orders"}},
        {SRC_DB2, "2-4",
         {"select SUM(n) from (select n from orders fetch first 4rows only) TARVE",
          "select SUM(n) from (select n from orders fetch first 1rows only) TARVE"}},
        {SRC_ORACLE, "4-6",
         {"select SUM(n) from (select n from orders where ROWNUM<= 6) TARVE",
          "select SUM(n) from (select n from orders where ROWNUM< 4) TARVE"}},
        {SRC_ORACLE, "sql|select n from orders", {"select SUM(n) from (select n from orders) TARVE"}},
        {SRC_MYSQL, "", {"select SUM(n) from orders"}},
        {SRC_MYSQL, "3-5", {"select SUM(n) from (select n from orders limit 2,3) orders"}},
        {SRC_MYSQL, "sql|select n from orders", {"select SUM(n) from (select n from orders) orders"}},
        {SRC_SQLITE, "3-5", {"select SUM(n) from (select n from orders limit 2,3)"}},
        {SRC_SQLITE, "sql|select n from orders", {"select SUM(n) from (select n from orders)"}},
        {SRC_TEXT, "", {}},
        {SRC_EDB, "", {}},
        {SRC_NONE, "", {}},
    };
    // The vectors must agree in length and order as well: the sum up to b comes first and the one
    // to subtract second.
    for (const auto& c : cases)
        EXPECT_EQ(quantity_sum_queries(of_kind(c.kind, c.range), "n"), c.queries) << c.kind << " " << c.range;
}

// Gives each test one small file per kind of source and freshly reset globals. A test describes a
// source, binds the quantity to it with use_source and then calls total_print_quantity, which
// takes no arguments and works from g_objects and g_print_settings.
class QuantityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time out of each other's files.
        dir_ = fs::temp_directory_path() / ("kvqty-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        g_objects.clear();
        g_print_settings = PrintSettings{};
        // One test installs a hook and TearDown leaves it in place, so it is dropped here before
        // the next test starts.
        reset_document_hooks();
        db_ = (dir_ / "q.db").string();
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(db_.c_str(), &db), SQLITE_OK);
        // 1..10, a real quantity, a zero column and values that overflow 32 bits.
        std::string sql = "CREATE TABLE q (n INTEGER, r REAL, z INTEGER, big INTEGER);";
        // Over the ten rows n sums to 55. The r values sum to 17.5, but each record prints one
        // whole copy, so the run's total is 10. Each big value is 2^30: it fits 32 bits by itself,
        // while two of them already pass the limit of 2147483647.
        for (int i = 1; i <= 10; ++i)
            sql += "INSERT INTO q VALUES (" + std::to_string(i) + ", 1.75, 0, 1073741824);";
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        edb_ = (dir_ / "q.edb").string();
        kv::edb::Table t;
        t.fields = {"code", "n"};
        // The n values are 1, 2, 3, 2, 2, 2, in all 12. Records 4 to 6 are identical, so a sum
        // that dropped duplicates would give 2 for that range instead of 6.
        for (int i = 1; i <= 6; ++i)
            t.add_record({"c", i >= 4 ? "2" : std::to_string(i)});
        ASSERT_EQ(kv::edb::write_table(edb_, t), kv::edb::Error::none);
        text_ = (dir_ / "q.txt").string();
        // The unnamed stream is destroyed at the end of the statement, which writes out and closes
        // the file before a test reads it. Binary mode keeps the line ends exactly as given.
        std::ofstream(text_, std::ios::binary) << "a,1\r\nb,2\r\nc,3\r\nd,4\r\n";
        quoted_ = (dir_ / "quoted.csv").string();
        // The first column holds commas and doubled quotes inside its quotes. Cutting at every
        // comma would make the second field of the first line ` b"` instead of 1; read properly,
        // the quantities are 1, 2 and 3.
        std::ofstream(quoted_, std::ios::binary) << "\"a, b\",1\r\n\"c \"\"d\"\"\",\"2\"\r\n\"e,f,g\",3\r\n";
    }
    void TearDown() override
    {
        g_objects.clear();
        fs::remove_all(dir_);
    }
    // The quantity bound to `field` of the source, counted as a run counts it; a text
    // field's position is its column, as the window gives it, another kind's `position`.
    void use_source(DataSourceProps p, const std::string& field, int32_t position = 0)
    {
        g_objects.clear();
        LabelObject o;
        o.name = "src";
        o.shape.kind = OBJ_DATA_SOURCE;
        o.shape.data_source = std::move(p);
        // Counted while the source is still in the local object, so the copy stored in g_objects
        // already carries its record count.
        o.shape.data_source.record_count = count_source_records(o.shape.data_source);
        g_objects.push_back(std::move(o));
        g_print_settings.quantity.from_field = 1;
        g_print_settings.quantity.source_name = "src";
        g_print_settings.quantity.field_name = field;
        // g_objects counts from 1, so this is the source just added. The position is looked up in
        // the stored source, after its field names and count are in place.
        const DataSourceProps& d = g_objects[1].shape.data_source;
        g_print_settings.quantity.field_position = d.kind == SRC_TEXT ? find_source_field(d, field) : position;
    }
    // A source over table q of the fixture's database; an empty range takes all ten rows.
    DataSourceProps sqlite(const std::string& range) const
    {
        DataSourceProps s;
        s.kind = SRC_SQLITE;
        s.sqlite.path = db_;
        s.sqlite.table = "q";
        s.sqlite.range = range;
        return s;
    }
    fs::path dir_;
    std::string db_, edb_, text_, quoted_;
};

// Runs the same call over each kind of source and range. A total of -2 must leave the binding in
// force, unlike the -1 of a missing source, hence the second check in the loop.
TEST_F(QuantityTest, TotalsOverRealSources)
{
    DataSourceProps edb;
    edb.kind = SRC_EDB;
    edb.edb.path = edb_;
    DataSourceProps edb_span = edb;
    edb_span.edb.range = "4-6";
    DataSourceProps edb_sql = edb;
    edb_sql.edb.range = "sql|select * from x";
    DataSourceProps text;
    text.kind = SRC_TEXT;
    text.text.path = text_;
    text.text.separator = ",";
    text.text.separator_kind = SEP_COMMA;
    DataSourceProps text_span = text;
    text_span.text.range = "2-3";
    DataSourceProps gone = sqlite("");
    // No file of this name is created, so the source has nothing to open.
    gone.sqlite.path = (dir_ / "gone.db").string();
    DataSourceProps quoted = text;
    quoted.text.path = quoted_;
    DataSourceProps fixed = text;
    fixed.text.path = (dir_ / "fixed.txt").string();
    // With a width of 2, set further down, the lines split into "xy" and "12", "zw" and "34", and
    // the second column sums to 46.
    std::ofstream(fixed.text.path, std::ios::binary) << "xy12\r\nzw34\r\n";
    // One record's quantity past 32 bits, or past 64, is a total no run counts.
    DataSourceProps past_32 = text;
    past_32.text.path = (dir_ / "past32.txt").string();
    std::ofstream(past_32.text.path, std::ios::binary) << "a,5000000000\r\n";
    DataSourceProps past_64 = text;
    past_64.text.path = (dir_ / "past64.txt").string();
    // The first record is an ordinary 1, so the oversized value has to be noticed while adding up,
    // not just at the start.
    std::ofstream(past_64.text.path, std::ios::binary) << "a,1\r\nb,99999999999999999999\r\n";
    fixed.text.separator = "2";
    fixed.text.separator_kind = SEP_FIXED_WIDTH;
    // The text sources are copies made before the names existed, so each one needs them set. The
    // names have a space before the number, yet one case below asks for the column without it.
    for (DataSourceProps* t : {&text, &text_span, &quoted, &fixed, &past_32, &past_64})
        t->field_names = {"字段 1", "字段 2"};
    const struct {
        const char* what;
        DataSourceProps source;
        std::string field;
        int32_t position;  // of a kind other than text
        int32_t total;
    } cases[] = {
        {"whole table", sqlite(""), "n", 0, 55},
        {"range 3-5", sqlite("3-5"), "n", 0, 12},
        {"statement", sqlite("sql|select n from q where n > 8"), "n", 0, 19},
        {"real values print their whole part", sqlite(""), "r", 1, 10},
        {"a zero sum", sqlite(""), "z", 2, -2},
        {"a total past 32 bits", sqlite("1-4"), "big", 3, -2},
        {"a field that is gone", sqlite(""), "nothing", 9, -2},
        {"a source that does not open", gone, "n", 0, -2},
        {"EDB, every record", edb, "n", 1, 12},
        {"EDB range counts repeated values", edb_span, "n", 1, 6},
        {"EDB statement", edb_sql, "n", 1, -2},
        {"text column 字段2", text, "字段2", 0, 10},
        {"text range", text_span, "字段 2", 0, 5},
        {"quoted text fields, a quoted quantity among them", quoted, "字段 2", 0, 6},
        {"fixed widths cut the lines, not their list's text", fixed, "字段 2", 0, 46},
        {"one value past 32 bits", past_32, "字段 2", 0, -2},
        {"one value past 64 bits", past_64, "字段 2", 0, -2},
    };
    for (const auto& c : cases) {
        // Sets from_field back to 1 for each case, so the check after the total speaks for this
        // case alone.
        use_source(c.source, c.field, c.position);
        EXPECT_EQ(total_print_quantity(), c.total) << c.what;
        EXPECT_EQ(g_print_settings.quantity.from_field, 1) << c.what;
    }
}

TEST_F(QuantityTest, MissingSourceTurnsTheBindingBackToOneCopy)
{
    use_source(sqlite(""), "n");
    g_print_settings.quantity.copies = 4;
    // The source object is still there under the name "src"; only the binding's name no longer
    // matches, and the lookup goes by name.
    g_print_settings.quantity.source_name = "renamed";
    EXPECT_EQ(total_print_quantity(), -1);
    EXPECT_EQ(g_print_settings.quantity.from_field, 0);
    // The 4 set above must not survive: the fixed count becomes 1, not whatever was stored before.
    EXPECT_EQ(g_print_settings.quantity.copies, 1);
}

// A label file names a text column as the UI of the day wrote it; the total is the
// same whatever UI language reads it.
TEST_F(QuantityTest, ATextColumnSumsAlikeWhicheverUiLanguageNamedItOrReadsIt)
{
    DataSourceProps text;
    text.kind = SRC_TEXT;
    text.text.path = text_;
    text.text.separator = ",";
    text.text.separator_kind = SEP_COMMA;
    // Stands in for the translation tables: the column word yields its three spellings, and any
    // other text yields only itself.
    document_hooks().ui_text_in_every_language = [](const std::string& t) {
        return t == "字段" ? std::vector<std::string>{"字段", "欄位", "Field"} : std::vector<std::string>{t};
    };
    const struct {
        const char* ui;
        std::string word;
    } languages[] = {{"Chinese", "字段"}, {"Traditional Chinese", "欄位"}, {"English", "Field"}};
    for (const auto& reading : languages) {
        // The lambda refers to an element of `languages`, which lives until the end of the test,
        // so the translator is still usable after the loops.
        text::set_ui_translator([&](const std::string& t) { return t == "字段" ? reading.word : t; });
        for (const auto& writing : languages) {
            SCOPED_TRACE(std::string(writing.ui) + " name read in the " + reading.ui + " UI");
            // The names stored in the source vary independently of the binding's name and of the
            // UI, which makes 3 x 3 x 2 = 18 combinations, each with the total 1+2+3+4 = 10.
            for (const std::vector<std::string>& stored :
                 {std::vector<std::string>{"字段 1", "字段 2"}, std::vector<std::string>{"Field 1", "Field 2"}}) {
                text.field_names = stored;
                use_source(text, writing.word + " 2");
                EXPECT_EQ(total_print_quantity(), 10);
            }
        }
    }
    // A bare number is enough to name a column.
    use_source(text, "2");
    EXPECT_EQ(total_print_quantity(), 10);
    // "Spalte" is not among the spellings the hook returns, so the name finds no column although
    // its number would fit. The file itself can be read, so no cause is reported.
    use_source(text, "Spalte 2");
    EXPECT_EQ(total_print_quantity(), -2);
    EXPECT_EQ(quantity_source_failure(), "");
    // The installed translator refers to this test's local array and must be gone before the array
    // is.
    text::set_ui_translator({});
}

TEST_F(QuantityTest, ASourceFileThatIsGoneIsNamedAsTheCause)
{
    DataSourceProps text;
    text.kind = SRC_TEXT;
    text.text.path = (dir_ / "moved.csv").string();
    text.text.range = "1-3";  // a span counts without opening the file
    DataSourceProps db = sqlite("");
    db.sqlite.path = (dir_ / "moved.db").string();
    // Both kinds have to report the same wording with their own path, although the text source was
    // given a record count without its file.
    for (const DataSourceProps& gone : {text, db}) {
        const std::string file = gone.kind == SRC_TEXT ? gone.text.path : gone.sqlite.path;
        SCOPED_TRACE(file);
        use_source(gone, gone.kind == SRC_TEXT ? "字段 2" : "n");
        EXPECT_EQ(total_print_quantity(), -2);
        EXPECT_EQ(quantity_source_failure(), "数据源“src”：文件不存在：" + file);
    }
    // The loop has just left a cause behind, so the empty text expected here also shows that an
    // old cause does not carry over into the next total.
    use_source(sqlite(""), "nothing", 9);
    EXPECT_EQ(total_print_quantity(), -2);
    EXPECT_EQ(quantity_source_failure(), "") << "a source that was read is not blamed";
}

} // namespace
} // namespace kv::data
