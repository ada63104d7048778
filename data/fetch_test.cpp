// Field values of a print run from sources of several kinds and sizes, with
// their status beside the text.
#include "data/counting.h"
#include "data/fetch.h"
#include "data/quantity.h"
#include "data/sources.h"

#include "document/globals.h"
#include "document/hooks.h"
#include "platform/ado/db_connection.h"
#include "platform/ado/db_recordset.h"
#include "platform/ado/testing/private_odbc.h"
#include "platform/edb/table_file.h"
#include "platform/text/shell_services.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace kv::data {
namespace {

namespace fs = std::filesystem;

// Gives a test three small sources of known content: a SQLite table of 25 rows, an EDB file of 10
// records and a text file of 21 lines. A test adds source objects and bound texts to g_objects,
// starts a run, and compares fetched values and the messages collected in shown_. The object list,
// the print settings and the cache are globals, so they are put back around a test.
class FetchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes running at the same time out of one another's files.
        dir_ = fs::temp_directory_path() / ("kvfetch-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        g_objects.clear();
        g_print_settings = PrintSettings{};
        reset_document_hooks();
        reset_shell_services();
        // Installed after the reset, so that the reset does not undo it. Messages are collected
        // instead of shown, which lets a test check their number, order and wording.
        shell_services().show_error = [this](const std::string& m) { shown_.push_back(m); };
        sqlite_ = (dir_ / "items.db").string();
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(sqlite_.c_str(), &db), SQLITE_OK);
        std::string sql = "CREATE TABLE items (qty INTEGER, name TEXT, note TEXT);";
        // Row i holds i, n followed by i, and a note that is empty in rows 5, 10, 15, 20 and 25
        // and x in the others.
        for (int i = 1; i <= 25; ++i)
            sql += "INSERT INTO items VALUES (" + std::to_string(i) + ", 'n" + std::to_string(i) + "', " +
                   (i % 5 ? "'x'" : "''") + ");";
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        edb_ = (dir_ / "codes.edb").string();
        kv::edb::Table t;
        t.fields = {"code", "qty"};
        for (int i = 1; i <= 10; ++i)
            t.add_record({"c" + std::to_string(i), std::to_string(i)});
        ASSERT_EQ(kv::edb::write_table(edb_, t), kv::edb::Error::none);
        text_ = (dir_ / "lines.txt").string();
        std::string lines;
        for (int i = 1; i <= 20; ++i)
            lines += "A" + std::to_string(i) + ",B,C\r\n";
        lines += "short\r\n";
        std::ofstream(text_, std::ios::binary) << lines;
    }
    void TearDown() override
    {
        // The cache may still hold sources open, so it is closed before their directory is
        // removed. The shell services are reset because the error hook captures this fixture,
        // which is about to be destroyed.
        close_source_connections();
        g_objects.clear();
        reset_document_hooks();
        reset_shell_services();
        fs::remove_all(dir_);
    }

    void add_source(const std::string& name, DataSourceProps p)
    {
        // Leaves record_count as the caller gave it. A test either sets the count by hand and
        // calls prepare_print_run, or lets start_run count the source.
        LabelObject o;
        o.name = name;
        o.shape.kind = OBJ_DATA_SOURCE;
        o.shape.data_source = std::move(p);
        g_objects.push_back(std::move(o));
    }
    // A text object bound to the source's field; returns its index.
    int32_t add_bound(const std::string& source, int32_t position)
    {
        LabelObject o;
        // The name carries the index the object is about to get: after two sources, the first
        // bound text is t3.
        o.name = "t" + std::to_string(g_objects.size() + 1);
        o.shape.kind = OBJ_TEXT;
        o.shape.text.content_mode = CONTENT_FIELD;
        o.shape.text.binding.source_name = source;
        o.shape.text.binding.field_position = position;
        g_objects.push_back(std::move(o));
        // g_objects is indexed from 1, so its size after the push is the index of the object just
        // added.
        return g_objects.size();
    }
    // With an empty range the source covers the whole table, 25 records; a range such as 3-12
    // makes row 3 record 1.
    DataSourceProps sqlite_source(const std::string& range = {}) const
    {
        DataSourceProps s;
        s.kind = SRC_SQLITE;
        s.sqlite.path = sqlite_;
        s.sqlite.table = "items";
        s.sqlite.range = range;
        return s;
    }
    DataSourceProps edb_source() const
    {
        DataSourceProps s;
        s.kind = SRC_EDB;
        s.edb.path = edb_;
        return s;
    }
    DataSourceProps text_source(const std::string& range = {}) const
    {
        DataSourceProps s;
        s.kind = SRC_TEXT;
        s.text.path = text_;
        s.text.separator = ",";
        // The separator is given both as text and as a kind; a test that needs another one has to
        // change the two together.
        s.text.separator_kind = SEP_COMMA;
        s.text.range = range;
        return s;
    }
    // Counts the sources and builds the cache, as a run starts.
    void start_run()
    {
        // The counts are written into the source objects before the cache is built, in the order a
        // run uses. Tests that need a count differing from the file's call the two steps
        // themselves, or set the count and skip this one.
        count_all_source_records();
        prepare_print_run();
    }

    fs::path dir_;
    std::string sqlite_, edb_, text_;
    // Error messages in the order they were shown, from SetUp on. Most tests end by requiring it
    // to be empty, which catches a failure reported beside a correct value.
    std::vector<std::string> shown_;
};

struct Expect {
    FetchStatus status;
    std::string text;
};

// Compares the text only when ok is expected; for empty and failed the status alone decides. The
// statuses are cast to int so that a mismatch prints as numbers. A mismatch does not stop the
// test, so the remaining cases of a table are still tried.
void expect_fetch(int32_t object, int32_t record, const Expect& e, const std::string& what)
{
    const FetchResult r = fetch_field_value(object, record, false);
    EXPECT_EQ(int(r.status), int(e.status)) << what;
    if (e.status == FetchStatus::ok) {
        EXPECT_EQ(r.text, e.text) << what;
    }
}

TEST_F(FetchTest, MixedSourcesEachCountTheirOwnAndAFetchPastASourcesEndIsEmpty)
{
    add_source("big", sqlite_source());
    add_source("small", edb_source());
    const int32_t qty = add_bound("big", 0);
    const int32_t name = add_bound("big", 1);
    const int32_t code = add_bound("small", 0);
    start_run();
    // The two lists count differently: the sources are objects 1 and 2 of g_objects, but entries 0
    // and 1 of g_source_connections.
    EXPECT_EQ(g_objects[1].shape.data_source.record_count, 25);
    EXPECT_EQ(g_objects[2].shape.data_source.record_count, 10);
    // The source handled last leaves its count as the label quantity.
    EXPECT_EQ(g_print_settings.label_quantity, 10);
    ASSERT_EQ(g_source_connections.size(), 2u);
    EXPECT_EQ(g_source_connections[0].name, "big");
    EXPECT_EQ(g_source_connections[1].conn_class, CONN_EDB);

    // Record 11 is the telling case: it lies past the 10 records of the EDB file but inside the 25
    // of the table, so one source's end must not end the other. Record 0 is before the first
    // record and gives empty, not failed. The step from record 3 back to 2 checks that a source
    // can be asked backwards.
    const struct {
        int32_t object, record;
        Expect e;
    } cases[] = {
        {qty, 1, {FetchStatus::ok, "1"}},     {name, 1, {FetchStatus::ok, "n1"}},
        {code, 1, {FetchStatus::ok, "c1"}},   {code, 10, {FetchStatus::ok, "c10"}},
        {code, 11, {FetchStatus::empty, ""}}, {qty, 11, {FetchStatus::ok, "11"}},
        {name, 25, {FetchStatus::ok, "n25"}}, {qty, 26, {FetchStatus::empty, ""}},
        {qty, 3, {FetchStatus::ok, "3"}},     {qty, 2, {FetchStatus::ok, "2"}},
        {qty, 0, {FetchStatus::empty, ""}},
    };
    for (const auto& c : cases)
        expect_fetch(c.object, c.record, c.e, "object " + std::to_string(c.object) + " record " + std::to_string(c.record));
    EXPECT_TRUE(shown_.empty());
}

TEST_F(FetchTest, EachSourceIsReadOncePerRunWhateverTheRecordOrder)
{
    add_source("first", sqlite_source("1-10"));
    // Two entries over the same table with different ranges. Record r of this one is row r + 2, so
    // record 10 is row 12, while record 10 of the other is row 10. Sharing a position between the
    // entries would show up at once.
    add_source("third", sqlite_source("3-12"));
    const int32_t a = add_bound("first", 0);
    const int32_t b = add_bound("third", 0);
    const int32_t name = add_bound("first", 1);
    start_run();
    // Records asked forward, back and out of order: each source keeps to its own range.
    const struct {
        int32_t record;
        const char* first;
        const char* third;
    } cases[] = {{1, "1", "3"}, {2, "2", "4"}, {3, "3", "5"}, {2, "2", "4"}, {10, "10", "12"}, {1, "1", "3"}};
    for (const auto& c : cases) {
        expect_fetch(a, c.record, {FetchStatus::ok, c.first}, "first, record " + std::to_string(c.record));
        expect_fetch(b, c.record, {FetchStatus::ok, c.third}, "third, record " + std::to_string(c.record));
    }
    // The file changes during the run: the run goes on with what it read.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(sqlite_.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "UPDATE items SET name = 'changed'", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    // The name column was not fetched before the update, only the quantity was. The old n4 comes
    // back because the window holds whole rows, with the fields no object had asked for yet.
    expect_fetch(name, 4, {FetchStatus::ok, "n4"}, "read before the change");
    // The next run reads the source again.
    close_source_connections();
    // No new count is needed: record_count stays in the source object when the cache is closed,
    // and the update left the number of rows as it was.
    prepare_print_run();
    expect_fetch(name, 4, {FetchStatus::ok, "changed"}, "the next run");
    EXPECT_TRUE(shown_.empty());
}

TEST_F(FetchTest, PositionsRangesAndEmptyValues)
{
    add_source("lines", text_source());
    add_source("span", text_source("11-20"));
    add_source("db", sqlite_source("2-6"));
    // Positions count from 1 in a text source and from 0 in a database table: 3 is the third field
    // of a line, while 2 is the note, the third column of items.
    const int32_t c3 = add_bound("lines", 3);
    const int32_t c4 = add_bound("lines", 4);
    const int32_t first = add_bound("span", 1);
    const int32_t note = add_bound("db", 2);
    const int32_t qty = add_bound("db", 0);
    start_run();
    const struct {
        const char* what;
        int32_t object, record;
        Expect e;
    } cases[] = {
        {"third field", c3, 1, {FetchStatus::ok, "C"}},
        {"past a line's fields", c4, 1, {FetchStatus::empty, ""}},
        {"a short line", c3, 21, {FetchStatus::empty, ""}},
        {"record 1 of 11-20 is line 11", first, 1, {FetchStatus::ok, "A11"}},
        {"record 10 of 11-20", first, 10, {FetchStatus::ok, "A20"}},
        {"record 11 of a 10-record range", first, 11, {FetchStatus::empty, ""}},
        {"record 1 of 2-6 is row 2", qty, 1, {FetchStatus::ok, "2"}},
        {"an empty text value", note, 4, {FetchStatus::empty, ""}},
        {"a value", note, 3, {FetchStatus::ok, "x"}},
    };
    for (const auto& c : cases)
        expect_fetch(c.object, c.record, c.e, c.what);
}

// A cell with a line break as spreadsheets save it, in LibreOffice's LF form and
// Python csv's CR LF form: the print's count, its fetch and the quantity sum read 80
// rows and a header as 81 records, the break kept in the cell's value.
TEST_F(FetchTest, ACellWithALineBreakIsOneValueOnTheCountFetchAndQuantityRoutes)
{
    // The two passes differ in the line end between records; the break inside the quoted cell is a
    // plain LF in both, and must come back unchanged.
    for (const std::string line_end : {"\n", "\r\n"}) {
        SCOPED_TRACE(line_end == "\n" ? "LF" : "CR LF");
        std::string csv = "code,name,note,qty" + line_end;
        // The header is record 1, so item i is record i + 1. Item 10 is the first with a quoted
        // note, hence record 11; the doubled quotes around boxed are single ones in the value.
        for (int i = 1; i <= 80; ++i)
            csv += "69" + std::to_string(100000 + i) + ",Item " + std::to_string(i) + "," +
                   (i % 10 == 0 ? "\"line one\nline two, \"\"boxed\"\"\"" : "plain") + "," + std::to_string(i) +
                   line_end;
        std::ofstream(text_, std::ios::binary | std::ios::trunc) << csv;
        // On the second pass the cache and the object list still belong to the first, with rows
        // read from the file just overwritten; both are emptied before the new source is added.
        close_source_connections();
        g_objects.clear();
        add_source("sheet", text_source());
        const int32_t note = add_bound("sheet", 3);
        const int32_t qty = add_bound("sheet", 4);
        std::string cause;
        EXPECT_EQ(count_source_records(g_objects[1].shape.data_source, &cause), 81) << cause;
        start_run();
        expect_fetch(note, 11, {FetchStatus::ok, "line one\nline two, \"boxed\""}, "the cell with a break");
        expect_fetch(qty, 11, {FetchStatus::ok, "10"}, "the field after it");
        expect_fetch(note, 12, {FetchStatus::ok, "plain"}, "the next record");
        expect_fetch(qty, 81, {FetchStatus::ok, "80"}, "the last record");
        expect_fetch(qty, 82, {FetchStatus::empty, ""}, "past the last record");
        // The items add up to 80 * 81 / 2 = 3240, and the header's text qty adds nothing. A record
        // split at the line break would have disturbed the sum as well as the count.
        EXPECT_EQ(sum_source_quantity(g_objects[1].shape.data_source, "字段 4", &cause), 3240) << cause;
        EXPECT_TRUE(shown_.empty()) << (shown_.empty() ? "" : shown_[0]);
    }
}

// Each line closes the quote the line before opened and opens a new one: the whole
// file is one record, its quoted fields holding the line ends, on the count, the fetch
// and the quantity sum alike; the last quote, never closed, takes the rest of its line.
TEST_F(FetchTest, LinesThatEachCloseAQuoteAndOpenOneAreOneRecordOnTheCountFetchAndQuantityRoutes)
{
    // The first A is not at the start of a quoted field, so the quote after it is an ordinary
    // character and field 1 is A with its quote. The quote before C opens a field that runs over
    // the line end to the quote after the next A, which gives C, a line feed and A as field 3.
    std::string csv;
    for (int i = 0; i < 900; ++i)
        csv += "A\",5,\"C\n";
    std::ofstream(text_, std::ios::binary | std::ios::trunc) << csv;
    close_source_connections();
    g_objects.clear();
    add_source("sheet", text_source());
    const int32_t first = add_bound("sheet", 1);
    const int32_t qty = add_bound("sheet", 2);
    const int32_t third = add_bound("sheet", 3);
    std::string cause;
    EXPECT_EQ(count_source_records(g_objects[1].shape.data_source, &cause), 1) << cause;
    start_run();
    expect_fetch(first, 1, {FetchStatus::ok, "A\""}, "the first field");
    expect_fetch(qty, 1, {FetchStatus::ok, "5"}, "the second");
    expect_fetch(third, 1, {FetchStatus::ok, "C\nA"}, "a field across a line end");
    expect_fetch(qty, 2, {FetchStatus::empty, ""}, "past the one record");
    // Only the second field of the one record is added, so the sum is 5; taking the 900 lines as
    // records would give 4500.
    EXPECT_EQ(sum_source_quantity(g_objects[1].shape.data_source, "字段 2", &cause), 5) << cause;
    EXPECT_TRUE(shown_.empty()) << (shown_.empty() ? "" : shown_[0]);
}

// Objects 1 and 2 are the sources, and the bound texts follow as 3 to 6. Each kind of failure is
// produced once or twice, and the messages are then compared as a list, so a repeated, lacking or
// reordered report fails the test.
TEST_F(FetchTest, FailuresAreReportedOncePerSourceAndRun)
{
    add_source("db", sqlite_source());
    DataSourceProps gone = sqlite_source();
    gone.sqlite.path = (dir_ / "gone.db").string();
    gone.record_count = 5;
    add_source("gone", gone);
    // The table has positions 0 to 2, so 7 is a column that does not exist. In a database source
    // this is a failure, unlike a position past the end of a text line, which is empty.
    const int32_t dropped = add_bound("db", 7);
    const int32_t unbound = add_bound("nobody", 0);
    const int32_t broken = add_bound("gone", 0);
    // A text object named like a source is no source.
    const int32_t by_text_name = add_bound(g_objects[dropped].name, 0);
    count_all_source_records();
    g_objects[2].shape.data_source.record_count = 5;  // as counted before the file went
    prepare_print_run();

    EXPECT_EQ(fetch_field_value(dropped, 1, false).status, FetchStatus::failed) << "a column that is gone";
    EXPECT_EQ(fetch_field_value(dropped, 2, false).status, FetchStatus::failed);
    EXPECT_EQ(fetch_field_value(broken, 1, false).status, FetchStatus::failed);
    EXPECT_EQ(fetch_field_value(broken, 2, false).status, FetchStatus::failed);
    EXPECT_EQ(fetch_field_value(unbound, 1, false).status, FetchStatus::failed);
    EXPECT_EQ(fetch_field_value(by_text_name, 1, false).status, FetchStatus::failed);
    // The file that went is named with the reader's reason.
    const std::vector<std::string> expected = {
        "连接Sqlite数据库失败！",
        "连接Sqlite数据库失败！\r\nSQLite 数据库无法打开（文件无法打开）：" + gone.sqlite.path,
        "没有正确连接数据库！\r\n请选择数据源并指定连接字段名！",
        "没有正确连接数据库！\r\n请选择数据源并指定连接字段名！",
    };
    // Six failed fetches leave four messages. The two fetches from db share one and the two from
    // gone share one; the two bindings that name no source were fetched once each and give a
    // message each.
    EXPECT_EQ(shown_, expected);

    // A source that has no entry (the list changed after the run began) fails, without reading past the cache.
    add_source("late", sqlite_source());
    // The size is the index of the source just added. A count of 25 puts record 1 inside the
    // range, so the failure comes from the absent entry and not from an empty source.
    g_objects[g_objects.size()].shape.data_source.record_count = 25;
    const int32_t late = add_bound("late", 0);
    EXPECT_EQ(fetch_field_value(late, 1, false).status, FetchStatus::failed);

    close_source_connections();
    EXPECT_TRUE(g_source_connections.empty());
    // Closing a cache that is already empty must do nothing, since a run's end and a later
    // cleanup, such as TearDown here, may both call it.
    close_source_connections();
}

TEST_F(FetchTest, TableNamesFromTheLabelReachSqlQuoted)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(sqlite_.c_str(), &db), SQLITE_OK);
    // The name contains a double quote and a closing bracket, the two characters that would end a
    // quoted SQL name early if they were not treated specially.
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE \"odd \"\"name] ok\" (code TEXT); INSERT INTO \"odd \"\"name] ok\" VALUES ('c1');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    // A table name that is a statement of its own must name no table at all.
    DataSourceProps injected = sqlite_source();
    injected.sqlite.table = "items union select 99, 'leak', 'x'";
    // Run as a query, the text would give the 25 rows of items and one more, so the count of 26
    // keeps that extra row within the range of records asked for.
    injected.record_count = 26;
    add_source("injected", injected);
    DataSourceProps odd = sqlite_source();
    odd.sqlite.table = "odd \"name] ok";
    odd.record_count = 1;
    add_source("odd", odd);
    const int32_t leaked = add_bound("injected", 1);
    const int32_t quoted = add_bound("odd", 0);
    // The counts were set by hand above, so the cache is built without counting the sources first.
    prepare_print_run();

    for (int32_t record = 1; record <= 26; ++record) {
        const FetchResult r = fetch_field_value(leaked, record, false);
        // Accepts failed as well as empty: what matters is that no record gives a value.
        EXPECT_NE(r.status, FetchStatus::ok) << record << ": " << r.text;
    }
    expect_fetch(quoted, 1, {FetchStatus::ok, "c1"}, "a name with quotes and brackets");
}

TEST_F(FetchTest, QuantityBindingAndExcelPositionZero)
{
    add_source("db", sqlite_source());
    DataSourceProps excel;
    excel.kind = SRC_EXCEL;
    // The workbook does not exist, and the text bound to it asks for position 0. The fetch must
    // fail and show one message; counting the sources at the start of the run must not add
    // another.
    excel.excel.path = (dir_ / "none.xlsx").string();
    excel.excel.sheet = "S$";
    excel.excel.range = "1-3";
    add_source("book", excel);
    const int32_t zero = add_bound("book", 0);
    g_print_settings.quantity.from_field = 1;
    g_print_settings.quantity.source_name = "db";
    g_print_settings.quantity.field_position = 0;
    start_run();
    // With the last argument true the binding comes from the print settings, so no object is
    // involved and the index 0, which belongs to no object, is passed. Record 7 of the table has
    // the quantity 7.
    const FetchResult q = fetch_field_value(0, 7, true);
    EXPECT_EQ(q.status, FetchStatus::ok);
    EXPECT_EQ(q.text, "7");
    EXPECT_EQ(fetch_field_value(zero, 1, false).status, FetchStatus::failed);
    EXPECT_EQ(shown_, std::vector<std::string>{"连接EXCEL数据表失败！"});
}

// Compares the run's fetch with the text a record set gives for the same cell, read over a
// connection of the test's own. The expected values are therefore not written out: a change in how
// the record set formats a type moves both sides, and what is checked is that they agree.
TEST_F(FetchTest, ValuesOfEveryTypeAndNullReadAsTheRecordSetShowsThem)
{
    // NULLs before a column's first value, numbers, reals, blobs and mixed storage in one column.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(sqlite_.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE mixed (a, b REAL, c BOOLEAN, d DATETIME, e BLOB, f INTEGER);"
                           "INSERT INTO mixed VALUES (NULL, NULL, NULL, NULL, NULL, NULL);"
                           "INSERT INTO mixed VALUES (7, 2.5, 1, '2024-01-02 03:04:05', x'4142', 12345678901);"
                           "INSERT INTO mixed VALUES ('seven', 3, 0, NULL, 'text', 1.25);"
                           "INSERT INTO mixed VALUES (0.1, NULL, 5, '2024-02-03', NULL, -4);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    DataSourceProps mixed = sqlite_source();
    mixed.sqlite.table = "mixed";
    // One for each inserted row. The source is not counted in this test, so the number has to
    // follow the INSERT statements above.
    mixed.record_count = 4;
    add_source("mixed", mixed);
    std::vector<int32_t> objects;
    for (int32_t f = 0; f < 6; ++f)
        objects.push_back(add_bound("mixed", f));
    prepare_print_run();

    kv::ado::DbConnection c;
    ASSERT_TRUE(c.open_sqlite(sqlite_));
    kv::ado::DbRecordSet rs;
    rs.set_connection(c);
    ASSERT_TRUE(rs.open("select * from [mixed]"));
    int32_t record = 1;
    for (rs.move_first(); !rs.at_end(); rs.move_next(), ++record)
        for (int32_t f = 0; f < 6; ++f) {
            const std::string shown = rs.field_text(f);
            // The fetch has no separate status for NULL: a cell whose text is empty, whether NULL
            // or an empty string, is expected as empty.
            expect_fetch(objects[size_t(f)], record, {shown.empty() ? FetchStatus::empty : FetchStatus::ok, shown},
                         "record " + std::to_string(record) + " field " + std::to_string(f));
        }
    // The counter ends one past the last row, so 5 means that four rows were compared. Without
    // this check an empty record set would pass the loop unnoticed.
    EXPECT_EQ(record, 5);
    EXPECT_TRUE(shown_.empty());
}

TEST_F(FetchTest, ALongTextFileAnswersRecordsInAnyOrderWhileHoldingOnlyAWindowOfThem)
{
    // 12,000 lines, more than a run keeps at once; every 7th line is short.
    const std::string long_text = (dir_ / "long.csv").string();
    {
        std::string text;
        for (int i = 1; i <= 12000; ++i)
            text += "K" + std::to_string(i) + (i % 7 ? ",v" + std::to_string(i) : std::string()) + "\n";
        std::ofstream(long_text, std::ios::binary) << text;
    }
    DataSourceProps src = text_source();
    src.text.path = long_text;
    add_source("long", src);
    const int32_t key = add_bound("long", 1);
    const int32_t value = add_bound("long", 2);
    start_run();
    ASSERT_EQ(g_objects[1].shape.data_source.record_count, 12000);
    // Asserts instead of expecting, so the first wrong record ends the test rather than 12,000
    // messages following it.
    for (int32_t r = 1; r <= 12000; ++r) {
        const FetchResult k = fetch_field_value(key, r, false);
        ASSERT_EQ(k.text, "K" + std::to_string(r)) << r;
        const FetchResult v = fetch_field_value(value, r, false);
        ASSERT_EQ(int(v.status), int(r % 7 ? FetchStatus::ok : FetchStatus::empty)) << r;
        if (r % 7) {
            ASSERT_EQ(v.text, "v" + std::to_string(r));
        }
    }
    // A run over 12,000 records may end with 4096 rows in memory at most; keeping the rows already
    // passed would break this bound.
    EXPECT_LE(g_source_connections[0].rows.size(), 4096u) << "the run held more than a window of rows";
    // Back a little, far back to the start, ahead past the window, and past the end.
    const int32_t jumps[] = {11999, 12000, 11000, 1, 2, 9000, 8999, 3, 12000, 6000};
    for (const int32_t r : jumps)
        expect_fetch(key, r, {FetchStatus::ok, "K" + std::to_string(r)}, "record " + std::to_string(r));
    expect_fetch(key, 12001, {FetchStatus::empty, ""}, "past the end");
    expect_fetch(key, 5, {FetchStatus::ok, "K5"}, "after the end");

    // Saved anew under the same name during the run: the run goes on with the file it opened.
    const std::string fresh = (dir_ / "fresh.csv").string();
    std::ofstream(fresh, std::ios::binary) << "changed,x\n";
    // On a POSIX system the rename gives the name to the new file, while a handle opened before
    // keeps the old contents. Going back to record 1 must therefore use the open file and not open
    // the path again.
    fs::rename(fresh, long_text);
    for (const int32_t r : {1, 11111, 2, 12000})
        expect_fetch(key, r, {FetchStatus::ok, "K" + std::to_string(r)}, "after the file was replaced, " + std::to_string(r));
    close_source_connections();
    prepare_print_run();
    // The new file has one line, and the source is not counted again, so the old count of 12,000
    // is replaced by hand.
    g_objects[1].shape.data_source.record_count = 1;
    expect_fetch(key, 1, {FetchStatus::ok, "changed"}, "the next run");
    EXPECT_TRUE(shown_.empty());
}

TEST_F(FetchTest, ALargeTableIsReadInPagesFromTheRowsTheRunAsksFor)
{
    // 40,000 rows, more than two pages of a query.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(sqlite_.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE big (code INTEGER, name TEXT);"
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40000) "
                           "INSERT INTO big SELECT i, 'row ' || i FROM n;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    // The range lies at the far end of the table: record 1 is row 39991 and record 10 is row
    // 40000.
    DataSourceProps last_ten = sqlite_source("39991-40000");
    last_ten.sqlite.table = "big";
    add_source("last", last_ten);
    DataSourceProps all = sqlite_source();
    all.sqlite.table = "big";
    add_source("all", all);
    const int32_t last_name = add_bound("last", 1);
    const int32_t all_code = add_bound("all", 0);
    start_run();
    ASSERT_EQ(g_objects[1].shape.data_source.record_count, 10);
    ASSERT_EQ(g_objects[2].shape.data_source.record_count, 40000);
    for (int32_t r = 1; r <= 10; ++r)
        expect_fetch(last_name, r, {FetchStatus::ok, "row " + std::to_string(39990 + r)}, "last ten, " + std::to_string(r));
    expect_fetch(last_name, 11, {FetchStatus::empty, ""}, "past the range");
    // The range is read from its own first row, not from the table's.
    EXPECT_EQ(g_source_connections[0].first_line, 39991);
    EXPECT_LE(g_source_connections[0].rows.size(), 10u) << "the run read rows it does not print";

    // Forward across pages, back within a page and across pages, far ahead, past the end.
    const int32_t order[] = {1, 2, 16384, 16385, 16386, 40000, 39999, 20000, 19999, 1, 32769, 3};
    for (const int32_t r : order) {
        expect_fetch(all_code, r, {FetchStatus::ok, std::to_string(r)}, "all, record " + std::to_string(r));
        ASSERT_LE(g_source_connections[1].rows.size(), 16384u) << "the run held more than a page";
    }
    expect_fetch(all_code, 40001, {FetchStatus::empty, ""}, "past the end");
    // No read stays open on the file between the requests: another program may write.
    ASSERT_EQ(sqlite3_open(sqlite_.c_str(), &db), SQLITE_OK);
    // With no waiting time a lock held by the run makes the update fail at once with a busy error,
    // instead of hiding behind a wait.
    sqlite3_busy_timeout(db, 0);
    EXPECT_EQ(sqlite3_exec(db, "UPDATE big SET name = 'changed' WHERE code = 1", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    EXPECT_TRUE(shown_.empty());
}

// A driver that hands its result over whole cannot take a page of rows of 900 KB past
// the result bound: the table still gives every record once and in order, whether its
// large rows come first or after more small rows than a page holds.
TEST_F(FetchTest, RowsOfLargeValuesAreEveryRecordThroughADriverThatHoldsItsResultWhole)
{
    // Static, so the environment is set up once and lasts until the process ends.
    static kv::ado::testing::PrivateOdbc odbc;
    ASSERT_TRUE(odbc.ok()) << odbc.error();
    ASSERT_TRUE(odbc.has_sqlite()) << "libsqliteodbc is not installed (scripts/install-deps.sh installs it)";
    // Together the large rows pass 256 MB, the bound of a result read whole.
    constexpr int kLarge = 300;
    // 900 << 10 is 921,600 bytes, and 300 such values make 276,480,000, past the 268,435,456 bytes
    // of 256 MB. A single value stays below 1 MB, the size at which a value is refused in the test
    // after this one.
    constexpr int kValueBytes = 900 << 10;
    const struct {
        const char* what;
        int small;  // rows of a few bytes before the large ones
    } cases[] = {
        {"large rows from the first", 0},
        {"large rows after more than a page of small ones", 21845},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = (dir_ / "wide.db").string();
        fs::remove(path);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        // The recursive query yields its first row even when the number of small rows is 0, so the
        // WHERE with 0 > 0 is what keeps that row out. For the memo, hex gives two digits a byte:
        // 460,800 zero bytes become 921,600 zeros, which are replaced by a letter chosen by the
        // row, b for row 1 and o for row 300.
        const std::string sql =
            "CREATE TABLE wide (code TEXT, memo TEXT);"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(c.small) + ") "
            "INSERT INTO wide SELECT 's' || i, 'x' FROM n WHERE " + std::to_string(c.small) + " > 0;"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kLarge) + ") "
            "INSERT INTO wide SELECT 'L' || i, replace(hex(zeroblob(" + std::to_string(kValueBytes / 2) + ")), '0', "
            "char(97 + i % 26)) FROM n;";
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
        g_objects.clear();
        DataSourceProps src;
        src.kind = SRC_CUSTOM;
        src.custom.connection = "Driver={SQLite3 ODBC Driver};Database=" + path + ";";
        src.custom.table = "wide";
        add_source("wide", src);
        const int32_t code = add_bound("wide", 0);
        const int32_t memo = add_bound("wide", 1);
        start_run();
        ASSERT_EQ(g_objects[1].shape.data_source.record_count, c.small + kLarge);
        for (int32_t r = 1; r <= c.small + kLarge; ++r) {
            const bool large = r > c.small;
            // The number within the large rows: after 21,845 small ones, record 21846 is L1. For
            // small rows it is zero or negative and is not used.
            const int i = r - c.small;
            const FetchResult got = fetch_field_value(code, r, false);
            ASSERT_EQ(int(got.status), int(FetchStatus::ok)) << "record " << r << ": " << ::testing::PrintToString(shown_);
            ASSERT_EQ(got.text, large ? "L" + std::to_string(i) : "s" + std::to_string(r)) << "record " << r;
            // The full memo is compared in the first and last large rows; for the rows between,
            // the code shows that none is lost, repeated or out of order.
            if (large && (i == 1 || i == kLarge)) {
                const FetchResult m = fetch_field_value(memo, r, false);
                ASSERT_EQ(int(m.status), int(FetchStatus::ok)) << "record " << r;
                EXPECT_EQ(m.text, std::string(kValueBytes, char('a' + i % 26))) << "record " << r;
            }
        }
        EXPECT_EQ(int(fetch_field_value(code, c.small + kLarge + 1, false).status), int(FetchStatus::empty));
        EXPECT_TRUE(shown_.empty()) << ::testing::PrintToString(shown_);
        close_source_connections();
    }
}

// The SQLite ODBC driver gives its file as the server and as the database: a refusal
// names the file once.
TEST_F(FetchTest, ARefusalThroughTheSqliteOdbcDriverNamesTheFileOnce)
{
    static kv::ado::testing::PrivateOdbc odbc;
    ASSERT_TRUE(odbc.ok()) << odbc.error();
    ASSERT_TRUE(odbc.has_sqlite()) << "libsqliteodbc is not installed (scripts/install-deps.sh installs it)";
    const std::string path = (dir_ / "rb.db").string();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // 1,048,576 zero bytes give 2,097,152 hex digits, so the memo is about twice the 1 MB a value
    // may have.
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE t (code TEXT, memo TEXT);"
                           "INSERT INTO t VALUES ('A', replace(hex(zeroblob(1048576)), '0', 'm'));",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    DataSourceProps src;
    src.kind = SRC_CUSTOM;
    src.custom.connection = "Driver={SQLite3 ODBC Driver};Database=" + path + ";";
    src.custom.table = "t";
    add_source("rb", src);
    const int32_t code = add_bound("rb", 0);
    start_run();
    // The bound field is the short code, yet the fetch fails: the row is read whole, and its
    // oversized memo refuses it.
    EXPECT_EQ(int(fetch_field_value(code, 1, false).status), int(FetchStatus::failed));
    ASSERT_EQ(shown_.size(), 1u);
    const std::string& said = shown_[0];
    EXPECT_NE(said.find("有一个值超过 1 MB"), std::string::npos) << said;
    // Finds the path once, then searches again from the next character to show that it does not
    // come a second time. The last check excludes the path followed by a slash, the form it would
    // have as a server name in front of a database name.
    const size_t at = said.find(path);
    ASSERT_NE(at, std::string::npos) << said;
    EXPECT_EQ(said.find(path, at + 1), std::string::npos) << said;
    EXPECT_EQ(said.find(path + "/"), std::string::npos) << said;
    close_source_connections();
}

// Field 1 of line `line` (from 1) of the table as `select *` orders it; empty past its end.
std::string name_at_line(sqlite3* db, const std::string& table, int64_t line)
{
    sqlite3_stmt* st = nullptr;
    const std::string sql = "SELECT * FROM \"" + table + "\" LIMIT 1 OFFSET " + std::to_string(line - 1);
    // A table that cannot be queried gives a text no row holds, so the comparison fails visibly
    // instead of passing as an empty value.
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
        return "(" + table + " does not read)";
    std::string name;
    // The text belongs to the statement and goes with sqlite3_finalize, so it is copied into the
    // string first.
    if (sqlite3_step(st) == SQLITE_ROW)
        name = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    sqlite3_finalize(st);
    return name;
}

// A far range must give the rows a plain query gives at those lines, even where rowids and line
// numbers differ. The expected value is asked from SQLite with an offset, through name_at_line, so
// the cases need no hand-written values and depend on no assumed order of the rows.
TEST_F(FetchTest, AFarRangeOfATableGivesTheRowsItsQueryGivesWhateverItsRowids)
{
    // 40,000 rows each (past two pages), kept in every way a SQLite file keeps them.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(sqlite_.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE dense (code INTEGER, name TEXT);"
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40000) "
                           "INSERT INTO dense SELECT i, 'row ' || i FROM n;"
                           // Rowids from 1001 on, without a gap.
                           "CREATE TABLE shifted (code INTEGER, name TEXT);"
                           "INSERT INTO shifted (rowid, code, name) SELECT code + 1000, code, name FROM dense;"
                           // Rowids in the opposite order to the codes, and an index holding every column.
                           "CREATE TABLE backwards (code INTEGER, name TEXT);"
                           "INSERT INTO backwards (rowid, code, name) SELECT 40001 - code, code, name FROM dense;"
                           "CREATE INDEX backwards_all ON backwards (code, name);"
                           // 40 rowids missing, one in every thousand.
                           "CREATE TABLE gaps AS SELECT * FROM dense; DELETE FROM gaps WHERE rowid % 1000 = 7;"
                           // The rowid is an INTEGER PRIMARY KEY of the table's own.
                           "CREATE TABLE keyed_rowid (id INTEGER PRIMARY KEY, name TEXT);"
                           "INSERT INTO keyed_rowid SELECT code * 2, name FROM dense;"
                           "CREATE VIEW odd AS SELECT * FROM dense WHERE code % 2 = 1;"
                           "CREATE TABLE keyed (code TEXT PRIMARY KEY, name TEXT) WITHOUT ROWID;"
                           "INSERT INTO keyed SELECT printf('k%05d', 40001 - code), name FROM dense;"
                           // A column of that name hides the rowid from a query.
                           "CREATE TABLE hidden (_rowid_ INTEGER, name TEXT);"
                           "INSERT INTO hidden (rowid, _rowid_, name) SELECT code, 40001 - code, name FROM dense;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // The records are asked in the order written, which for 2-40000 includes going back to record
    // 1 and on to 40000, one past its 39,999. The range 16385-40000 has 23,616 records, so 23617
    // is the first beyond it. The range 6990-7010 of gaps runs across the deleted rowid 7007.
    const struct {
        const char* table;
        const char* range;
        std::vector<int32_t> records;
    } cases[] = {
        {"dense", "39991-40000", {1, 2, 9, 10, 11}},
        {"dense", "39995-40004", {1, 6, 7, 10}},  // runs past the last row
        {"dense", "40001-40010", {1, 10}},        // starts past it
        {"dense", "2-40000", {1, 16384, 16385, 39999, 20000, 1, 40000}},
        {"shifted", "39991-40000", {1, 10}},
        {"shifted", "2-40000", {16385, 39999, 1}},
        {"backwards", "39991-40000", {1, 10}},
        {"backwards", "16385-40000", {1, 16384, 23616, 23617}},
        {"gaps", "39951-39960", {1, 10, 11}},
        {"gaps", "6990-7010", {1, 21}},
        {"keyed_rowid", "39991-40000", {1, 10}},
        {"odd", "19991-20000", {1, 10, 11}},
        {"keyed", "39991-40000", {1, 10}},
        {"hidden", "39991-40000", {1, 10}},
    };
    for (const auto& c : cases) {
        close_source_connections();
        g_objects.clear();
        DataSourceProps src = sqlite_source(c.range);
        src.sqlite.table = c.table;
        add_source("db", src);
        const int32_t name = add_bound("db", 1);
        start_run();
        const RecordRange range = parse_record_range(c.range);
        for (const int32_t r : c.records) {
            const std::string expected = r <= range.count ? name_at_line(db, c.table, int64_t(range.first) + r - 1) : "";
            expect_fetch(name, r, {expected.empty() ? FetchStatus::empty : FetchStatus::ok, expected},
                         std::string(c.table) + " " + c.range + ", record " + std::to_string(r));
        }
    }
    sqlite3_close(db);
    EXPECT_TRUE(shown_.empty());
}

// The three rows have 3, 0 and 1 fields. The middle one starts at the same field as the row after
// it, which is how a width of 0 shows. The empty field in row 0 must still count as a field, or
// the next one would move to its place.
TEST(RowTexts, FieldsOfRowsOfAnyWidthIncludingEmptyOnes)
{
    RowTexts rows;
    rows.add_row();
    ASSERT_TRUE(rows.add_field("a"));
    ASSERT_TRUE(rows.add_field(""));
    ASSERT_TRUE(rows.add_field("ccc"));
    rows.add_row();
    rows.add_row();
    // The length is passed because a string built from the literal alone would stop at the zero
    // byte; the field must keep all three characters.
    ASSERT_TRUE(rows.add_field(std::string("x\0y", 3)));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows.width(0), 3u);
    EXPECT_EQ(rows.width(1), 0u);
    EXPECT_EQ(rows.width(2), 1u);
    EXPECT_EQ(rows.field(0, 0), "a");
    EXPECT_EQ(rows.field(0, 1), "");
    EXPECT_EQ(rows.field(0, 2), "ccc");
    EXPECT_EQ(rows.field(2, 0), std::string("x\0y", 3));
    rows.clear();
    EXPECT_EQ(rows.size(), 0u);
}

// Works without the fixture and without files: neither source names a server or path, and
// preparing the run must succeed all the same, since it opens nothing.
TEST(RunCache, OneClosedEntryPerSourceObjectInObjectOrder)
{
    g_objects.clear();
    LabelObject src;
    src.name = "s1";
    src.shape.kind = OBJ_DATA_SOURCE;
    src.shape.data_source.kind = SRC_MYSQL;
    LabelObject text;
    text.name = "t";
    text.shape.kind = OBJ_TEXT;
    LabelObject src2 = src;
    src2.name = "s2";
    src2.shape.data_source.kind = SRC_TEXT;
    // The text object stands between the two sources, so s2 is object 3 but entry 1 of the cache;
    // an entry made for the text would shift it.
    for (const auto* o : {&src, &text, &src2})
        g_objects.push_back(*o);
    prepare_print_run();
    ASSERT_EQ(g_source_connections.size(), 2u);
    EXPECT_EQ(g_source_connections[0].name, "s1");
    EXPECT_EQ(g_source_connections[0].conn_class, CONN_MYSQL);
    EXPECT_EQ(g_source_connections[1].conn_class, CONN_TEXT);
    EXPECT_EQ(g_source_connections[1].record, 0);
    close_source_connections();
    g_objects.clear();
}

} // namespace
} // namespace kv::data
