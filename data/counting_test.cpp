// Record counts of sources of every form of range, and the label-wide pass
// that stores them.
#include "data/counting.h"
#include "data/fetch.h"
#include "data/quantity.h"

#include "document/globals.h"
#include "document/hooks.h"
#include "platform/ado/statement_limits.h"
#include "platform/edb/table_file.h"
#include "platform/text/shell_services.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <algorithm>
#include <iterator>

namespace kv::data {
namespace {

namespace fs = std::filesystem;

// Gives the tests a private directory holding a SQLite database, an EDB table and a text file of
// known record counts (25, 10 and 3), plus helpers that build sources and label objects over them.
// The counting code reads the globals g_objects and g_print_settings, so SetUp brings both back to
// a blank state before a test fills them. Objects are numbered from 1 in the order they are
// pushed, and the tests rely on that when they index g_objects.
class CountingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test programs running side by side out of one another's files.
        // Tests of one process reuse the name, which works because TearDown removes the directory.
        dir_ = fs::temp_directory_path() / ("kvcount-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        g_objects.clear();
        g_print_settings = PrintSettings{};
        db_ = (dir_ / "items.db").string();
        sqlite3* db = nullptr;
        // A fatal assertion in SetUp makes GoogleTest skip the test body but still run TearDown,
        // so a failed setup leaves no directory behind.
        ASSERT_EQ(sqlite3_open(db_.c_str(), &db), SQLITE_OK);
        std::string sql = "CREATE TABLE items (qty INTEGER, name TEXT);";
        // qty runs from 1 to 25 and so equals the record number, which makes expected counts easy
        // to derive: "qty > 20" leaves 21 to 25, five records.
        for (int i = 1; i <= 25; ++i)
            sql += "INSERT INTO items VALUES (" + std::to_string(i) + ", 'n" + std::to_string(i) + "');";
        // A table that exists but has no rows, to tell an empty table from one that is gone.
        sql += "CREATE TABLE blank (n INTEGER);";
        sql += "CREATE TABLE one (only_column TEXT); INSERT INTO one VALUES ('a'), ('b');";
        // The space in this name makes the count query work only if the name reaches the engine
        // quoted.
        sql += "CREATE TABLE \"order lines\" (n INTEGER); INSERT INTO \"order lines\" VALUES (1), (2), (3);";
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        edb_ = (dir_ / "items.edb").string();
        kv::edb::Table t;
        t.fields = {"code", "qty"};
        // Ten records, c0 to c9 with quantities 0 to 9, so here the quantity is one less than the
        // record number.
        for (int i = 0; i < 10; ++i)
            t.add_record({"c" + std::to_string(i), std::to_string(i)});
        ASSERT_EQ(kv::edb::write_table(edb_, t), kv::edb::Error::none);
        text_ = (dir_ / "lines.txt").string();
        // Binary mode keeps the CRLF line ends as written. The last line ends in CRLF too, and the
        // expected count of 3 shows that this closing line end starts no fourth record. The
        // temporary stream closes at the end of the statement, so the file is complete before a
        // test reads it.
        std::ofstream(text_, std::ios::binary) << "a,1\r\nb,2\r\nc,3\r\n";
    }
    void TearDown() override
    {
        // Only the objects are cleared here; the print settings a test changed are replaced by the
        // next SetUp.
        g_objects.clear();
        fs::remove_all(dir_);
    }

    // An empty `path` stands for the fixture's own database, so a test that wants another file has
    // to pass its path or set sqlite.path afterwards.
    DataSourceProps sqlite_source(const std::string& table, const std::string& range,
                                  const std::string& path = {}) const
    {
        DataSourceProps s;
        s.kind = SRC_SQLITE;
        s.sqlite.path = path.empty() ? db_ : path;
        s.sqlite.table = table;
        s.sqlite.range = range;
        return s;
    }
    DataSourceProps edb_source(const std::string& range) const
    {
        DataSourceProps s;
        s.kind = SRC_EDB;
        s.edb.path = edb_;
        s.edb.range = range;
        return s;
    }
    // from_field set to 1 is what count_bound_objects tests for, so this also adds one to the
    // bound objects of the label. The source is referred to by the name of its object in
    // g_objects.
    static void take_quantity_from(const std::string& source, const std::string& field)
    {
        g_print_settings.quantity.from_field = 1;
        g_print_settings.quantity.source_name = source;
        g_print_settings.quantity.field_name = field;
    }
    // The object is of kind OBJ_DATA_SOURCE even when `props` has kind SRC_NONE. Tests use that
    // pair to check that such an object is passed over by name lookup yet still given a count of
    // 0.
    static LabelObject source_object(const std::string& name, DataSourceProps props)
    {
        LabelObject o;
        o.name = name;
        o.shape.kind = OBJ_DATA_SOURCE;
        o.shape.data_source = std::move(props);
        return o;
    }
    // CONTENT_FIELD alone makes the object count as bound. No source or field is named, so it
    // suits tests of counting but not of fetching; showing_first_field adds the binding for those.
    static LabelObject bound_text(const std::string& name)
    {
        LabelObject o;
        o.name = name;
        o.shape.kind = OBJ_TEXT;
        o.shape.text.content_mode = CONTENT_FIELD;
        return o;
    }
    // A text object showing the source's first field.
    static LabelObject showing_first_field(const std::string& source)
    {
        LabelObject o = bound_text("t");
        o.shape.text.binding.source_name = source;
        o.shape.text.binding.field_position = 1;
        return o;
    }

    // Paths set by SetUp. Tests put their extra files under dir_ so that TearDown removes them as
    // well.
    fs::path dir_;
    std::string db_, edb_, text_;
};

// Runs one count per row with no `cause` argument, which also exercises the path where the caller
// wants no reason.
TEST_F(CountingTest, EachFormOfRangeCounts)
{
    DataSourceProps text;
    text.kind = SRC_TEXT;
    text.text.path = text_;
    DataSourceProps missing = sqlite_source("items", "");
    missing.sqlite.path = (dir_ / "gone.db").string();
    // Copied after the path was changed, so it names the same absent file. The whole-table count
    // behind a span fails first, and the span must then give 0 without any arithmetic on it.
    DataSourceProps span_on_missing = missing;
    span_on_missing.sqlite.range = "5-20";
    DataSourceProps text_statement = text;
    text_statement.text.range = "sql|select * from lines.txt";
    DataSourceProps text_span = text;
    text_span.text.range = "2-9";
    // A span gives the smaller of its own length and total - (first - 1), with first rounded down
    // and at least 1. For "20-40" over 25 records that is 25 - 19 = 6. For "24.5-40" the start
    // becomes 24, leaving 25 - 23 = 2. For "26-30" the start lies beyond the total, so the result
    // is 0.
    const struct {
        const char* what;
        DataSourceProps source;
        int32_t count;
    } cases[] = {
        {"whole SQLite table", sqlite_source("items", ""), 25},
        {"SQLite table of one column", sqlite_source("one", ""), 2},
        {"SQLite statement", sqlite_source("items", "sql|select * from items where qty > 20"), 5},
        {"span on a missing file", span_on_missing, 0},
        {"span", sqlite_source("items", "3-7"), 5},
        {"span to the table's last record", sqlite_source("items", "21-25"), 5},
        {"span cut at the table's end", sqlite_source("items", "20-40"), 6},
        {"span past the table's end", sqlite_source("items", "26-30"), 0},
        {"span of a real start cut where a run starts it", sqlite_source("items", "24.5-40"), 2},
        {"span ending before it starts", sqlite_source("items", "9-7"), 0},
        {"span of no numbers", sqlite_source("items", "a-b"), 0},
        {"EDB span cut at the file's end", edb_source("8-20"), 3},
        {"text span cut at the file's end", text_span, 2},
        {"missing SQLite file", missing, 0},
        {"table that is gone", sqlite_source("dropped", ""), 0},
        {"faulty statement", sqlite_source("items", "sql|select nothing from"), 0},
        {"writing statement", sqlite_source("items", "sql|delete from items"), 0},
        {"EDB table", edb_source(""), 10},
        {"EDB span", edb_source("2-4"), 3},
        {"text file, every line", text, 3},
        {"statement on a text file", text_statement, 0},
        {"no source kind", DataSourceProps{}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(count_source_records(c.source), c.count) << c.what;
}

// A source that gives no records says which cause: each form of failure its own,
// with the engine's reason after it; the Access reader's own complaints stay off
// standard error.
TEST_F(CountingTest, SourcesThatGiveNoRecordsSayWhy)
{
    // Without the variable the test data is looked for from the current directory; the assertion
    // below then prints the path tried if the file is not there.
    const char* root = std::getenv("KORVELL_SOURCE_DIR");
    const std::string truncated_mdb = std::string(root ? root : ".") + "/data/testdata/truncated.mdb";
    ASSERT_TRUE(fs::exists(truncated_mdb)) << truncated_mdb;
    const std::string empty_csv = (dir_ / "empty.csv").string();
    // Opening the stream is what creates the file; nothing is written, so it stays at zero bytes.
    std::ofstream(empty_csv, std::ios::binary).flush();
    // Comma-separated text under a workbook's extension: the source kind is Excel, so opening has
    // to fail on the content.
    const std::string fake_xlsx = (dir_ / "sheet.xlsx").string();
    std::ofstream(fake_xlsx, std::ios::binary) << "name,qty\nA,1\n";
    const std::string not_db = (dir_ / "notes.db").string();
    std::ofstream(not_db, std::ios::binary) << std::string(4096, 'x');
    // One line of 3 MB of comma-separated numbers, and 3 MB of NUL bytes.
    const std::string long_line = (dir_ / "line.csv").string();
    {
        std::string line;
        // The loop adds 8 bytes at a time and stops at 5,242,880, after 655,360 rounds. The digits
        // alone come to 4,587,520 bytes, above the 4 MB record limit (4,194,304), while each value
        // is just 7 bytes long. The refusal must therefore come from the record limit and not from
        // the value limit.
        while (line.size() < (std::size_t(5) << 20))
            line += "1234567,";
        std::ofstream(long_line, std::ios::binary) << line << "\n";
    }
    const std::string nul_file = (dir_ / "nul.txt").string();
    std::ofstream(nul_file, std::ios::binary) << std::string(std::size_t(3) << 20, '\0');

    // The other text sources below start as copies of this one and so inherit its kind; they
    // differ in path and, for the long line, in separator.
    DataSourceProps missing_csv;
    missing_csv.kind = SRC_TEXT;
    missing_csv.text.path = (dir_ / "gone.csv").string();
    DataSourceProps empty = missing_csv;
    empty.text.path = empty_csv;
    DataSourceProps line_csv = missing_csv;
    line_csv.text.path = long_line;
    line_csv.text.separator = ",";
    line_csv.text.separator_kind = SEP_COMMA;
    DataSourceProps nul_text = missing_csv;
    nul_text.text.path = nul_file;
    DataSourceProps access;
    access.kind = SRC_ACCESS;
    access.access.path = truncated_mdb;
    access.access.tables = {"users"};
    // The position counts from 1, so this picks "users", the single entry of the list.
    access.access.table_position = 1;
    DataSourceProps excel;
    excel.kind = SRC_EXCEL;
    excel.excel.path = fake_xlsx;
    excel.excel.sheet = "Sheet1";
    DataSourceProps refused = sqlite_source("items", "sql|select nothing from");
    DataSourceProps past_text;
    past_text.kind = SRC_TEXT;
    past_text.text.path = text_;
    // The file has 3 records and the span starts at 7, so the whole-table count succeeds and it is
    // the span that is refused, with the total of 3 in its text.
    past_text.text.range = "7-9";
    const struct {
        const char* what;
        DataSourceProps source;
        // Compared as a prefix, which pins the form of failure while leaving the engine's own
        // wording after it free.
        std::string cause;  // how the cause begins
        // An empty detail is found in any string, so rows that leave it empty check the prefix
        // alone.
        std::string detail; // a part of it that names what went wrong
    } cases[] = {
        {"missing CSV", missing_csv, "文件不存在：", "gone.csv"},
        {"empty CSV", empty, "文件中没有记录：", "empty.csv"},
        {"CSV of one record whose values pass what a label reads", line_csv,
         "数据源 Text 的第 1 条记录的值合起来超过 4 MB，标签不能使用这么长的记录：", "line.csv"},
        {"file of NUL bytes", nul_text, "文件中有空字符（NUL），不是文本文件：", "nul.txt"},
        {"truncated Access database", access, "数据源无法打开：", "Access"},
        {"text file named .xlsx", excel, "数据源无法打开：", ""},
        {"SQLite file that is no database", sqlite_source("items", "", not_db), "数据源无法打开：", "文件不是 SQLite 数据库"},
        {"refused statement", refused, "查询语句被拒绝：", ""},
        {"table that is gone", sqlite_source("dropped", ""), "数据表无法读取：", "dropped"},
        {"empty table", sqlite_source("blank", ""), "数据源中没有记录", ""},
        {"span past a table's end", sqlite_source("items", "26-30"), "记录范围“26-30”中没有记录，数据源只有 25 条记录：",
         "items.db"},
        {"span past a text file's end", past_text, "记录范围“7-9”中没有记录，数据源只有 3 条记录：", "lines.txt"},
        {"span ending before it starts", sqlite_source("items", "9-7"), "记录范围“9-7”中没有记录", ""},
        {"span of no numbers", sqlite_source("items", "a-b"), "记录范围无效：", "a-b"},
        {"span on an empty table", sqlite_source("blank", "1-5"), "数据源中没有记录", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting from a leftover text shows that the count replaces what the caller's string
        // held before instead of adding to it.
        std::string cause = "stale";
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(count_source_records(c.source, &cause), 0);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        // rfind with position 0 can match at the very start only, so a result of 0 means "begins
        // with".
        EXPECT_EQ(cause.rfind(c.cause, 0), 0u) << cause;
        EXPECT_NE(cause.find(c.detail), std::string::npos) << cause;
    }
    // A successful count must clear the string: the caller takes an empty cause to mean that
    // nothing went wrong.
    std::string cause = "stale";
    EXPECT_EQ(count_source_records(sqlite_source("items", ""), &cause), 25);
    EXPECT_EQ(cause, "");

    // The label-wide pass names each source that gave none, and only those.
    g_objects.push_back(source_object("＠数据源1", sqlite_source("items", "")));
    g_objects.push_back(source_object("＠数据源2", missing_csv));
    g_objects.push_back(source_object("＠数据源3", refused));
    // Without a bound object count_all_source_records returns before it opens a source, and no
    // failures would be gathered.
    g_objects.push_back(bound_text("Ｔ文字1"));
    count_all_source_records();
    const std::string failures = source_count_failures();
    EXPECT_EQ(failures.find("＠数据源1"), std::string::npos) << failures;
    // The first source counts 25 and adds no line, so the text has to begin with the second
    // source.
    EXPECT_EQ(failures.rfind("数据源“＠数据源2”：文件不存在：", 0), 0u) << failures;
    // The leading line break checks that the failures are joined one to a line, in the order of
    // the objects.
    EXPECT_NE(failures.find("\n数据源“＠数据源3”：查询语句被拒绝："), std::string::npos) << failures;
    g_objects.clear();
    // With no objects the pass returns early, but it empties the stored failures before that, so
    // the causes of the previous label do not linger.
    count_all_source_records();
    EXPECT_EQ(source_count_failures(), "");
}

// A count that would run for minutes (a view counting to 10^9) ends at the time limit,
// or sooner when the watcher stops it, with the cause and the file; the next count of
// the same file runs as before. A fetch and a quantity sum end alike.
TEST_F(CountingTest, ACountThatRunsLongEndsAtTheLimitOrWhenStoppedNamingTheFile)
{
    // The recursion makes its rows one by one up to 1,000,000,000, so the engine has real work to
    // do and can be interrupted in the middle of it.
    const char* endless_cte = "with recursive c(n) as (select 1 union all select n + 1 from c where n < 1000000000) "
                              "select n from c";
    {
        // The view goes into the fixture's database through a separate connection, closed before
        // the counts start.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(db_.c_str(), &db), SQLITE_OK);
        const std::string sql = std::string("CREATE VIEW endless AS ") + endless_cte;
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    // A dBase table of one field and one record: its statement runs over the table
    // read into memory, which knows no file of its own.
    const std::string dbf = (dir_ / "one.dbf").string();
    {
        // The lengths in this header have to agree with what is written below: 65 is the 32-byte
        // header, one 32-byte field description and the 0x0D that ends them; 6 is the record " A1
        // ", a blank deletion mark followed by the field's 5 characters. Changing the field's
        // width means changing b[10], field[16] and the record together.
        std::string b(32, '\0');
        b[0] = 0x03;
        b[4] = 1;
        b[8] = 65;
        b[10] = 6;
        std::string field(32, '\0');
        field.replace(0, 4, "CODE");
        field[11] = 'C';
        field[16] = 5;
        std::ofstream(dbf, std::ios::binary) << b << field << '\x0D' << " A1   " << '\x1A';
    }
    DataSourceProps dbase;
    dbase.kind = SRC_DBF;
    dbase.dbf.path = dbf;
    // The table itself counts.
    ASSERT_EQ(count_source_records(dbase), 1);
    // Set only after the plain table has counted as 1, so that a failure of the statement cannot
    // be put down to a badly built file.
    dbase.dbf.range = std::string("sql|") + endless_cte;

    struct Case {
        const char* what;
        DataSourceProps source;
        std::string file;
        bool stop;            // the watcher stops it, else the limit ends it
        std::string cause;    // how the cause begins
    };
    // The limit and the stop have different texts, so the prefix tells which of the two ended the
    // count. The dBase row's prefix ends before the colon, as its file name is added by
    // naming_source_file.
    const Case cases[] = {
        {"a view counted whole", sqlite_source("endless", ""), db_, false,
         "数据表无法读取：查询超过时间限制（1 秒），已停止："},
        {"a statement over the view", sqlite_source("endless", "sql|select n from endless"), db_, false,
         "查询语句被拒绝：查询超过时间限制（1 秒），已停止："},
        {"a view counted whole, stopped", sqlite_source("endless", ""), db_, true, "数据表无法读取：查询已被停止："},
        {"a dBase statement", dbase, dbf, false, "查询语句被拒绝：查询超过时间限制（1 秒），已停止"},
    };
    // One second keeps the test short, and it is also the figure the expected messages quote.
    kv::ado::set_default_statement_seconds(1);
    // Put back however the test ends: the later tests of this program run with the defaults.
    struct Defaults {
        // A destructor runs on a fatal assertion's early return too, which plain statements at the
        // end of the test would not.
        ~Defaults()
        {
            reset_document_hooks();
            reset_shell_services();
            kv::ado::set_default_statement_seconds(kv::ado::kDefaultStatementSeconds);
        }
    } defaults;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Counts the watcher's calls. Expecting more than none in the rows ended by the limit as
        // well shows that the watcher is consulted during those queries too.
        int asked = 0;
        // Stopped soon, so that a stop never meets the limit first.
        kv::ado::set_statement_watcher([&](double seconds) {
            ++asked;
            // Stops after a tenth of a second, far from the one-second limit, and only in the rows
            // that ask for a stop; in the others it returns false and lets the limit act.
            return c.stop && seconds > 0.1;
        });
        std::string cause;
        EXPECT_EQ(count_source_records(c.source, &cause), 0);
        EXPECT_GT(asked, 0);
        EXPECT_EQ(cause.rfind(c.cause, 0), 0u) << cause;
        EXPECT_NE(cause.find(c.file), std::string::npos) << cause;
        // The watcher refers to `asked` and `c`, which end with this round of the loop, so it has
        // to be removed before the round is over.
        kv::ado::set_statement_watcher({});
        // The same file counts again, unharmed by the stop.
        EXPECT_EQ(count_source_records(sqlite_source("items", "")), 25);
    }

    // A print reads and sums the same dBase statement, each route ending with the cause
    // and the file, not as an empty source or a field that is no number.
    dbase.dbf.range = std::string("sql|select count(*) as CODE from (") + endless_cte + ")";
    std::vector<std::string> shown;
    // Collects the messages instead of displaying them, so the test can check both their text and
    // their number.
    shell_services().show_error = [&](const std::string& m) { shown.push_back(m); };
    g_objects.clear();
    g_objects.push_back(source_object("src", dbase));
    // Set by hand because no counting pass runs here; the fetch is meant to find a source believed
    // to have one record.
    g_objects[1].shape.data_source.record_count = 1;
    g_objects.push_back(showing_first_field("src"));
    prepare_print_run();
    // Object 2 is the text bound to the source at index 1. The status must be a failure, since an
    // empty value would print as if the record had none.
    EXPECT_EQ(fetch_field_value(2, 1, false).status, FetchStatus::failed);
    // Fatal, because the next line reads shown[0].
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("查询超过时间限制（1 秒），已停止：" + dbf), std::string::npos) << shown[0];
    close_source_connections();
    take_quantity_from("src", "CODE");
    EXPECT_EQ(total_print_quantity(), -2);
    // Compared whole: on this route the cause follows the source's name directly, without the
    // "statement refused" opening that the count puts before it.
    EXPECT_EQ(quantity_source_failure(), "数据源“src”：查询超过时间限制（1 秒），已停止：" + dbf);
}

// An EDB value too long for a label refuses the source on every route, naming the field
// and the file: the count, the fetch and the quantity sum.
TEST_F(CountingTest, AnEdbValuePastTheValueBoundIsRefusedNamingFieldAndFileOnEveryRoute)
{
    // Overwrites the fixture's EDB file for this test; SetUp writes a fresh one for the next.
    kv::edb::Table t;
    t.fields = {"code", "qty"};
    t.add_record({"c1", "1"});
    // One byte over the bound, the smallest value that has to be refused. The first record is
    // sound, so the refusal comes from this one.
    t.add_record({std::string(kv::edb::kMaxValueLength + 1, 'c'), "2"});
    ASSERT_EQ(kv::edb::write_table(edb_, t), kv::edb::Error::none);
    const std::string cause = "数据源 EDB 的字段“code”有一个值超过 1 MB，标签不能使用这么长的值：" + edb_;

    std::string counted;
    EXPECT_EQ(count_source_records(edb_source(""), &counted), 0);
    EXPECT_EQ(counted, cause);

    std::vector<std::string> shown;
    shell_services().show_error = [&](const std::string& m) { shown.push_back(m); };
    g_objects.push_back(source_object("src", edb_source("")));
    // Both records are declared by hand, so the fetch has no reason to take the source for empty.
    g_objects[1].shape.data_source.record_count = 2;
    g_objects.push_back(showing_first_field("src"));
    prepare_print_run();
    // Record 1 holds only short values and still fails: the table is read whole, so one value over
    // the bound refuses the entire source.
    EXPECT_EQ(fetch_field_value(2, 1, false).status, FetchStatus::failed);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find(cause), std::string::npos) << shown[0];
    close_source_connections();
    reset_document_hooks();
    reset_shell_services();

    // The sum is over qty, whose values are short. It still fails because the oversized code value
    // is met while the file is read, before any quantity is added up.
    take_quantity_from("src", "qty");
    EXPECT_EQ(total_print_quantity(), -2);
    EXPECT_EQ(quantity_source_failure(), "数据源“src”：" + cause);
}

// The compound file of an .xls: its allocation table and its workbook stream's
// directory entry and chain of sectors, to damage them as a broken disk or copy does.
struct XlsCompound {
    std::string bytes;
    // Only a starting value; read() replaces it with the size the file itself states.
    size_t sector = 512;
    // Numbers of the sectors that hold the allocation table, in table order, so that an index into
    // this list selects a stretch of the table.
    std::vector<uint32_t> fat_sectors;
    size_t entry = 0;  // offset of the workbook's directory entry
    // The stream's sector numbers in reading order. The damage cases pick positions from it, not
    // from the file's layout.
    std::vector<uint32_t> chain;

    // Puts four bytes together with the lowest first: 01 02 00 00 gives 0x0201, or 513. Going
    // through uint8_t keeps a byte above 0x7F from spreading its sign into the higher bits. There
    // is no bounds check, so the caller must know that at + 3 lies inside.
    static uint32_t get(const std::string& b, size_t at)
    {
        return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
               uint32_t(uint8_t(b[at + 3])) << 24;
    }
    // The reverse of get, changing four bytes in place. It works on the string passed in, so a
    // damaged copy can be edited while `bytes` stays sound.
    static void put(std::string& b, size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
    }
    // The file's header takes up the first sector-sized block, hence the added 1: with 512-byte
    // sectors, sector 0 starts at byte 512.
    size_t offset(uint32_t s) const { return (size_t(s) + 1) * sector; }
    // Finds the byte where the table entry for sector `s` lies. A 512-byte sector holds 128
    // entries of 4 bytes, so sector 130 is entry 2 of the second table sector, 8 bytes into it.
    size_t fat_at(uint32_t s) const { return offset(fat_sectors[s / (sector / 4)]) + 4 * (s % (sector / 4)); }
    uint32_t next(uint32_t s) const { return get(bytes, fat_at(s)); }

    // Fills the fields from a sound workbook. Offsets are taken from the file without bounds
    // checks and the directory's chain is followed without a cap, so this is for the file just
    // written, not for a damaged one. It returns false when there is no workbook stream or it is
    // too short for the damage cases.
    bool read(const std::string& file_bytes)
    {
        bytes = file_bytes;
        // The file stores the size as a power of two: 9 gives 512.
        sector = size_t(1) << (uint8_t(bytes[0x1E]) | uint8_t(bytes[0x1F]) << 8);
        // The header has room for 109 of these numbers, which bounds the loop; a file with a
        // longer table would not be covered fully.
        for (uint32_t i = 0; i < get(bytes, 0x2C) && i < 109; ++i)
            fat_sectors.push_back(get(bytes, 0x4C + 4 * i));
        const std::u16string name = u"Workbook";
        // Follows the directory from sector to sector until the end mark 0xFFFFFFFE, looking at
        // its entries of 128 bytes.
        for (uint32_t s = get(bytes, 0x30); s != 0xFFFFFFFE; s = next(s))
            for (size_t e = offset(s); e < offset(s) + sector; e += 128) {
                // The stored length is in bytes and includes the closing zero: for "Workbook" 2 *
                // (8 + 1) = 18. Checking it first rules out longer names that merely begin alike.
                bool same = uint8_t(bytes[e + 0x40]) == 2 * (name.size() + 1);
                // Names are stored as two bytes per character, so the low byte must match and the
                // high byte must be zero.
                for (size_t k = 0; k < name.size() && same; ++k)
                    same = uint8_t(bytes[e + 2 * k]) == name[k] && bytes[e + 2 * k + 1] == 0;
                if (same)
                    entry = e;
            }
        // Offset 0 belongs to the file's header and can hold no directory entry, so it serves as
        // "not found".
        if (entry == 0)
            return false;
        // The cap ends the walk even if the chain should loop.
        for (uint32_t s = get(bytes, entry + 0x74); s != 0xFFFFFFFE && chain.size() < 100000; s = next(s))
            chain.push_back(s);
        // Eight sectors give the cases room: the middle is then at least index 4, clear of
        // chain[1] where the loop leads back to, and taking 4 sectors off the size still leaves
        // some.
        return chain.size() >= 8;
    }
};

// A workbook whose stream's chain of sectors loops back from its middle, ends early or
// holds other than the stream's size would give part of its sheet: it is refused as
// damaged, naming the file, on the count and fetch routes of a print.
TEST_F(CountingTest, AnXlsWhoseStreamChainIsBrokenIsRefusedAsDamagedNamingTheFile)
{
    const std::string sound = (dir_ / "sound.xls").string();
    // Writes a row of field names and 400 rows under it, which is why the sound workbook must
    // count 400 and not 401. The stream closes at the end of the statement, before Python runs the
    // script.
    std::ofstream(dir_ / "write.py") << "import sys, xlwt\n"
                                        "book = xlwt.Workbook()\n"
                                        "sheet = book.add_sheet('items')\n"
                                        "sheet.write(0, 0, 'code'); sheet.write(0, 1, 'qty')\n"
                                        "for r in range(1, 401):\n"
                                        "    sheet.write(r, 0, 'C%05d' % r); sheet.write(r, 1, r)\n"
                                        "book.save(sys.argv[1])\n";
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + (dir_ / "write.py").string() + "' '" + sound + "'").c_str()), 0)
        << "python3-xlwt is needed";
    std::string bytes;
    {
        std::ifstream in(sound, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    XlsCompound book;
    ASSERT_TRUE(book.read(bytes)) << "no workbook stream of eight sectors or more";
    const size_t middle = book.chain.size() / 2;
    // The stream's size in bytes, from the same directory entry; two of the cases change it while
    // leaving the chain alone.
    const uint32_t size = XlsCompound::get(bytes, book.entry + 0x78);
    // Each case edits one number in a copy of the file. Offsets found in the sound file hold for
    // the copy because no edit changes its length. With 512-byte sectors the size cases are off by
    // 2048 bytes, a difference of whole sectors.
    const struct {
        const char* what;
        std::function<void(std::string&)> damage;
    } cases[] = {
        {"loops from its middle back to its second sector",
         [&](std::string& b) { XlsCompound::put(b, book.fat_at(book.chain[middle]), book.chain[1]); }},
        {"ends early", [&](std::string& b) { XlsCompound::put(b, book.fat_at(book.chain[middle]), 0xFFFFFFFE); }},
        {"holds fewer sectors than the size",
         [&](std::string& b) { XlsCompound::put(b, book.entry + 0x78, size + 4 * uint32_t(book.sector)); }},
        {"holds more sectors than the size",
         [&](std::string& b) { XlsCompound::put(b, book.entry + 0x78, size - 4 * uint32_t(book.sector)); }},
    };
    DataSourceProps excel;
    excel.kind = SRC_EXCEL;
    excel.excel.sheet = "items$";
    excel.excel.path = sound;
    std::string cause;
    // Proves first that the undamaged workbook reads, so the refusals below can be laid to the
    // damage.
    EXPECT_EQ(count_source_records(excel, &cause), 400) << cause;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, so that damage does not add up from one to the next.
        std::string damaged = bytes;
        c.damage(damaged);
        const std::string file = (dir_ / "damaged.xls").string();
        std::ofstream(file, std::ios::binary | std::ios::trunc) << damaged;
        excel.excel.path = file;
        EXPECT_EQ(count_source_records(excel, &cause), 0);
        EXPECT_NE(cause.find("Excel 工作簿已损坏："), std::string::npos) << cause;
        EXPECT_NE(cause.find(file), std::string::npos) << cause;

        std::vector<std::string> shown;
        shell_services().show_error = [&](const std::string& m) { shown.push_back(m); };
        g_objects.clear();
        g_objects.push_back(source_object("src", excel));
        g_objects[1].shape.data_source.record_count = 400;
        g_objects.push_back(showing_first_field("src"));
        prepare_print_run();
        EXPECT_EQ(fetch_field_value(2, 1, false).status, FetchStatus::failed);
        // A second record from further on in the sheet must fail as well, while the assertion
        // below still allows a single message: one broken source is reported once, not per record.
        EXPECT_EQ(fetch_field_value(2, 171, false).status, FetchStatus::failed);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0].find("Excel 工作簿已损坏："), std::string::npos) << shown[0];
        EXPECT_NE(shown[0].find(file), std::string::npos) << shown[0];
        // The next case writes other bytes to the same path, so connections are closed here. The
        // services are put back as well, because show_error refers to `shown`, which ends with
        // this round.
        close_source_connections();
        reset_document_hooks();
        reset_shell_services();
        g_objects.clear();
    }
}

// An Access database whose pages of a table's rows are overwritten: libmdb passes over
// them, so the table is refused as damaged, naming the file, on the count and fetch
// routes of a print, where it printed the rows of the pages left.
TEST_F(CountingTest, AnAccessTableWithOverwrittenPagesIsRefusedAsDamagedNamingTheFile)
{
    const char* data = std::getenv("KORVELL_TESTDATA");
    ASSERT_NE(data, nullptr) << "KORVELL_TESTDATA is not set: run this test through ctest";
    std::string bytes;
    {
        std::ifstream in(fs::path(data) / "access" / "jet4-512-rows.mdb", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    constexpr size_t kPage = 4096;
    // Also catches a file that could not be opened, since that leaves `bytes` empty.
    ASSERT_GE(bytes.size(), 32 * kPage);
    // The data pages (type 1) of the table that owns the most rows: Table1's.
    std::map<uint32_t, std::vector<size_t>> pages_of;
    // Rows are added up per owning table, so the table under test can be found by its size instead
    // of by fixed page numbers.
    std::map<uint32_t, size_t> rows_of;
    for (size_t p = 1; p < bytes.size() / kPage; ++p)
        if (bytes[p * kPage] == 1) {
            // Borrows the little-endian reader of the workbook helper; nothing here concerns .xls
            // files.
            const uint32_t owner = XlsCompound::get(bytes, p * kPage + 4);
            pages_of[owner].push_back(p);
            rows_of[owner] += uint8_t(bytes[p * kPage + 12]) | uint8_t(bytes[p * kPage + 13]) << 8;
        }
    const auto most = std::max_element(rows_of.begin(), rows_of.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    // Confirms that the table found is large enough to be the one whose 512 rows are counted
    // below.
    ASSERT_GE(most->second, 512u);
    const std::vector<size_t> pages = pages_of[most->first];
    // The cases use pages[0] and pages[1]; with two pages or more, overwriting one also leaves
    // sound rows that a lenient reader could still return.
    ASSERT_GE(pages.size(), 2u);
    const struct {
        const char* what;
        size_t page;
        // Starting at 0 wipes the page's type and row count along with its rows. Starting at kPage
        // / 2 = 2048 leaves both intact, so that page still looks like a data page and its damage
        // shows only further in.
        size_t from;  // the bytes of the page overwritten from here
        char with;
    } cases[] = {
        {"a page of rows zeroed", pages[0], 0, '\0'},
        {"a page of rows overwritten with FF", pages[1], 0, '\xFF'},
        {"the second half of a page of rows overwritten", pages[0], kPage / 2, '\xAA'},
    };
    DataSourceProps access;
    access.kind = SRC_ACCESS;
    access.access.tables = {"Table1"};
    access.access.table_position = 1;
    const std::string sound = (dir_ / "sound.mdb").string();
    std::ofstream(sound, std::ios::binary) << bytes;
    access.access.path = sound;
    std::string cause;
    EXPECT_EQ(count_source_records(access, &cause), 512) << cause;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string damaged = bytes;
        // Fills from the chosen byte to the end of that one page; the file's length and its other
        // pages are unchanged.
        std::fill(damaged.begin() + std::ptrdiff_t(c.page * kPage + c.from),
                  damaged.begin() + std::ptrdiff_t((c.page + 1) * kPage), c.with);
        const std::string file = (dir_ / "damaged.mdb").string();
        std::ofstream(file, std::ios::binary | std::ios::trunc) << damaged;
        access.access.path = file;
        // The count must be 0 and not the number of rows on the remaining pages, which would look
        // like a valid but smaller table.
        EXPECT_EQ(count_source_records(access, &cause), 0);
        EXPECT_NE(cause.find("已损坏"), std::string::npos) << cause;
        EXPECT_NE(cause.find(file), std::string::npos) << cause;

        std::vector<std::string> shown;
        shell_services().show_error = [&](const std::string& m) { shown.push_back(m); };
        g_objects.clear();
        g_objects.push_back(source_object("src", access));
        g_objects[1].shape.data_source.record_count = 512;
        g_objects.push_back(showing_first_field("src"));
        prepare_print_run();
        EXPECT_EQ(fetch_field_value(2, 1, false).status, FetchStatus::failed);
        // Checked before shown[0] is read; it also requires that the failure be reported exactly
        // once.
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0].find("已损坏"), std::string::npos) << shown[0];
        EXPECT_NE(shown[0].find(file), std::string::npos) << shown[0];
        close_source_connections();
        reset_document_hooks();
        reset_shell_services();
        g_objects.clear();
    }
}

// The table name comes from the label file: it names a table, never a piece of SQL.
TEST_F(CountingTest, TableNamesFromTheLabelReachTheCountQueryQuoted)
{
    EXPECT_EQ(count_source_records(sqlite_source("order lines", "")), 3);
    // Quoted, the whole text is the name of a table that does not exist. Put into the query as it
    // is, it would count the five rows with qty above 20.
    EXPECT_EQ(count_source_records(sqlite_source("items where qty > 20", "")), 0);
    // Unquoted, this would run as a union and return rows, so 0 shows that the text was taken as a
    // name.
    EXPECT_EQ(count_source_records(sqlite_source("items union select 99", "")), 0);
}

TEST_F(CountingTest, LabelPassStoresEachCountAndTheLastSourcesCountAsQuantity)
{
    g_objects.push_back(source_object("small", edb_source("")));
    g_objects.push_back(source_object("big", sqlite_source("items", "")));
    // A value that no source here yields, so any write to the quantity would show.
    g_print_settings.label_quantity = 7;

    // Nothing bound: nothing is opened or changed.
    count_all_source_records();
    EXPECT_EQ(g_objects[1].shape.data_source.record_count, 0);
    EXPECT_EQ(g_print_settings.label_quantity, 7);

    // One bound object is enough to have all sources counted, including those it does not refer
    // to.
    g_objects.push_back(bound_text("shown"));
    count_all_source_records();
    EXPECT_EQ(g_objects[1].shape.data_source.record_count, 10);
    EXPECT_EQ(g_objects[2].shape.data_source.record_count, 25);
    // The quantity is that of the last source in object order; here this happens to be the larger
    // one too, which the swapped order below tells apart.
    EXPECT_EQ(g_print_settings.label_quantity, 25);

    // The other order: the smaller source last leaves its count.
    std::swap(g_objects[1], g_objects[2]);
    count_all_source_records();
    EXPECT_EQ(g_objects[1].shape.data_source.record_count, 25);
    EXPECT_EQ(g_objects[2].shape.data_source.record_count, 10);
    EXPECT_EQ(g_print_settings.label_quantity, 10);

    // Becomes object 4, after the two sources and the text. As the last source it also decides the
    // label quantity.
    g_objects.push_back(source_object("none", DataSourceProps{}));
    count_all_source_records();
    EXPECT_EQ(g_objects[4].shape.data_source.record_count, 0) << "SRC_NONE counts 0, not the count before it";
    EXPECT_EQ(g_print_settings.label_quantity, 0);
}

TEST_F(CountingTest, BoundObjectsSkipThePageHeader)
{
    g_objects.push_back(bound_text("a"));
    g_objects.push_back(bound_text("head"));
    g_objects.push_back(bound_text("merged"));
    // A value the function cannot produce, so a write made without being asked would be noticed.
    int32_t count = -5;
    EXPECT_TRUE(count_bound_objects(count, false));
    EXPECT_EQ(count, -5) << "the count is left alone unless asked";
    EXPECT_TRUE(count_bound_objects(count, true));
    EXPECT_EQ(count, 3);

    g_print_settings.page_header_on = 1;
    g_print_settings.page_header.header_kind = 1;
    g_print_settings.page_header.object_name = "head";
    EXPECT_TRUE(count_bound_objects(count, true));
    // "head" is the page header now and is left out; "a" and "merged" remain.
    EXPECT_EQ(count, 2);
    // An object with an alias is chosen as the header by its name and alias, as printing skips it.
    g_objects[2].shape.alias = "抬头";
    g_print_settings.page_header.object_name = "head(抬头)";
    EXPECT_TRUE(count_bound_objects(count, true));
    EXPECT_EQ(count, 2);

    g_print_settings.page_header.header_kind = 2;
    // With the merged header starting at object 3, the walk ends there. "a" and "head" are
    // counted, the latter because the header kind is no longer the one that names an object.
    EXPECT_TRUE(count_bound_objects(count, true, 3));
    EXPECT_EQ(count, 2) << "objects from the merged header file on are not looked at";

    g_print_settings.quantity.from_field = 1;
    EXPECT_TRUE(count_bound_objects(count, true, 3));
    EXPECT_EQ(count, 3) << "the quantity binding counts";

    g_objects.clear();
    // Needed besides clearing the objects: the quantity binding set above would by itself count as
    // one and make the result true.
    g_print_settings = PrintSettings{};
    count = 9;
    EXPECT_FALSE(count_bound_objects(count, true));
    // When nothing is bound the function returns before it writes, so the caller's value stays
    // even though the count was asked for.
    EXPECT_EQ(count, 9);
}

TEST_F(CountingTest, SourceLookupIsExactAndAmongSourcesOnly)
{
    // The objects rule out one wrong match each: 1 has the name but is a text, 2 has a longer
    // name, 3 has the name but no source kind. Objects 4 and 5 both qualify, and the lower index
    // wins.
    g_objects.push_back(bound_text("Items"));
    g_objects.push_back(source_object("Items2", DataSourceProps{}));
    g_objects.push_back(source_object("Items", DataSourceProps{}));
    g_objects.push_back(source_object("Items", sqlite_source("items", "")));
    g_objects.push_back(source_object("Items", sqlite_source("other", "")));
    EXPECT_EQ(find_source_object("Items"), 4) << "a text object of that name, or a source of no kind, is no source";
    // The comparison respects case and takes the whole name, so neither a different case nor a
    // shortened name matches.
    EXPECT_EQ(find_source_object("items"), -1);
    EXPECT_EQ(find_source_object("Item"), -1);
    // An empty name is turned away before the search, so it cannot match a source object that has
    // no name.
    EXPECT_EQ(find_source_object(""), -1);
}

} // namespace
} // namespace kv::data
