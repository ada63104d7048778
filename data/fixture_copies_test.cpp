// One 25-row table, each copy written by its own writer: text files in every
// encoding and with every separator and fixed widths, a SQLite file, the private
// MariaDB, ODBC strings to both through libsqliteodbc and odbc-mariadb, .xlsx
// by libxlsxwriter, .xls by python3-xlwt and dBase by shapelib's DBFCreate.
// Every copy must give the same field names, count and values.
#include "data/counting.h"
#include "data/fetch.h"
#include "data/quantity.h"
#include "data/sources.h"
#include "data/text_file_table.h"
#include "document/globals.h"
#include "platform/edb/table_file.h"
#include "platform/ado/testing/private_mariadb.h"
#include "platform/ado/testing/private_odbc.h"
#include "platform/ado/utf16.h"
#include "platform/text/encoding.h"
#include "data/testing/fixture_files.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>

namespace kv::data {
namespace {

namespace fs = std::filesystem;
using namespace kv::ado;
using namespace kv::data::fixture;

// Holds a whole source as text, so a copy that was read and the expected fixture can be compared
// with plain equality. Each row keeps its values in the order of `names`.
struct Table {
    Row names;
    std::vector<Row> rows;
};

// Walks the set by field index, names first and then each record's text. It moves to the first
// record itself, so the caller's position does not matter, and leaves the set at its end.
Table read_all(DbRecordSet& rs)
{
    Table t;
    for (int c = 0; c < rs.field_count(); ++c)
        t.names.push_back(rs.field_name(c));
    // The end is tested before a record is read, so an empty set gives names and no rows.
    for (rs.move_first(); !rs.at_end(); rs.move_next()) {
        Row r;
        for (int c = 0; c < rs.field_count(); ++c)
            r.push_back(rs.field_text(c));
        t.rows.push_back(std::move(r));
    }
    return t;
}

// `what` names the copy in each message, because many copies pass through this one check. Names
// and values are EXPECTs, so one run reports all differing rows. The ASSERT leaves just this
// function, and the calling test goes on.
void expect_fixture(const Table& t, const std::string& what)
{
    const auto rows = fixture_rows();
    EXPECT_EQ(t.names, kNames) << what;
    // The loop below indexes `t.rows` by the fixture's row numbers, so a short result has to stop
    // here.
    ASSERT_EQ(t.rows.size(), rows.size()) << what;
    // Messages count rows from 1: a difference at index 2 is reported as row 3.
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(t.rows[i], rows[i]) << what << ", row " << i + 1;
}

// ---------------------------------------------------------------- writers

// Fixed widths 3,14,7,4,300 in characters; the note is the rest of the line.
std::string fixed_width_text()
{
    // Five widths for six fields: 3 + 14 + 7 + 4 + 300 = 328 characters come before the note,
    // which ends at the line break.
    const int widths[] = {3, 14, 7, 4, 300};
    std::string text;
    Row header = kNames;
    // Just the header is padded: "gtin" gets ten spaces to fill its 14. Here `resize` counts
    // bytes, which equal characters because the field names are ASCII.
    for (int c = 0; c < 5; ++c)
        header[size_t(c)].resize(size_t(widths[c]), ' ');
    // Joins the fields with nothing between them and no padding, so the first five values of each
    // fixture row must already fill their widths exactly. A shorter value would shift all fields
    // after it.
    auto line = [&](const Row& r) {
        std::string l;
        for (const auto& f : r)
            l += f;
        text += l + "\n";
    };
    line(header);
    for (const auto& r : fixture_rows())
        line(r);
    return text;
}

// Needs a started server. Returns false if either the table or the rows are refused, which the
// suite keeps in `server_ok_`. All rows go into one INSERT, so they arrive together or not at all.
bool write_mariadb(testing::PrivateMariaDb& server)
{
    // `long` is a reserved word in MariaDB and needs the backticks. The utf8mb4 character set lets
    // the text columns hold any Unicode character.
    if (!server.admin_sql("CREATE TABLE kvtest.fixture (qty INT, gtin BIGINT, price DECIMAL(20,4), name VARCHAR(20), "
                          "`long` TEXT, note VARCHAR(40) NULL) CHARACTER SET utf8mb4"))
        return false;
    std::string sql = "INSERT INTO kvtest.fixture VALUES ";
    bool first = true;
    for (const auto& r : fixture_rows()) {
        // The first three columns are numeric and go in bare, the others in single quotes. Nothing
        // is escaped, so fixture text must hold no quote or backslash. An empty note is stored as
        // NULL, and since `expect_fixture` compares with the empty string, a NULL has to read back
        // as empty text.
        sql += (first ? "(" : ",(") + r[0] + "," + r[1] + "," + r[2] + ",'" + r[3] + "','" + r[4] + "'," +
               (r[5].empty() ? std::string("NULL") : "'" + r[5] + "'") + ")";
        first = false;
    }
    return server.admin_sql(sql);
}


// Statements a label file's "sql|" range may carry that change data: each is
// refused with a message, and the source reads as before.
void expect_refused_ranges(DbConnection& c, const std::string& what)
{
    // The changing statement stands alone in two ranges and behind a harmless select in the other
    // two, so looking at the first word of the text is not enough to pass. The table name is fixed
    // here; `expect_refused_ranges_on` takes other names.
    const char* ranges[] = {
        "sql|UPDATE fixture SET qty = 0",
        "sql|DELETE FROM fixture",
        "sql|select * from fixture; delete from fixture",
        "sql|select * from fixture; UPDATE fixture SET qty = 0",
    };
    for (const char* range : ranges) {
        // The range goes through the same parser a label's range does, and the part after "sql|"
        // is what gets opened.
        const RecordRange r = parse_record_range(range);
        ASSERT_EQ(r.form, RANGE_SQL);
        // A new record set for each statement, so the error text checked below belongs to this
        // statement and is not left from the one before.
        DbRecordSet rs;
        rs.set_connection(c);
        EXPECT_FALSE(rs.open(r.statement)) << what << ": " << range;
        EXPECT_FALSE(rs.last_error().empty()) << what << ": " << range;
    }
    // The same connection must still accept a plain select after the refusals, and a full
    // comparison shows that no quantity was set to 0 and no row was deleted.
    DbRecordSet rs;
    rs.set_connection(c);
    ASSERT_TRUE(rs.open(parse_record_range("sql|select * from fixture").statement)) << rs.last_error();
    expect_fixture(read_all(rs), what + " after the refused statements");
}

// The same for a source whose table has another name; nothing is written to the file.
void expect_refused_ranges_on(DbConnection& c, const std::string& table, const std::string& what)
{
    // For "[fixture$]" this gives "DELETE FROM [fixture$]" and the same delete behind a select.
    // `table` is pasted in as it stands, so the caller supplies any brackets.
    for (const std::string& statement : {"DELETE FROM " + table, "select * from " + table + "; delete from " + table}) {
        DbRecordSet rs;
        rs.set_connection(c);
        EXPECT_FALSE(rs.open(statement)) << what << ": " << statement;
    }
    DbRecordSet rs;
    rs.set_connection(c);
    ASSERT_TRUE(rs.open("select * from " + table)) << rs.last_error();
    expect_fixture(read_all(rs), what + " after the refused statements");
}

// ---------------------------------------------------------------- test

class FixtureCopiesTest : public ::testing::Test {
protected:
    // Runs once for the suite, so the tests share one server and one filled table, and none of
    // them may leave that table changed. A server that does not start is not reported here:
    // `server_ok_` stays false, and the MariaDB tests assert it while the file-based tests still
    // run.
    static void SetUpTestSuite()
    {
        odbc_ = new testing::PrivateOdbc;
        server_ = new testing::PrivateMariaDb;
        if (server_->start())
            server_ok_ = write_mariadb(*server_);
    }
    // Releases the two in the reverse order of their creation.
    static void TearDownTestSuite()
    {
        delete server_;
        delete odbc_;
    }
    // The process id in the name keeps test processes running at the same time apart. Each test
    // starts with a new folder, so tests can reuse names such as fixture.xlsx.
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("kvfix-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Binary mode keeps UTF-16 bytes and line ends exactly as given. The stream is a temporary
    // that closes at the end of its statement, so the file is complete when the path is returned.
    // An existing file of that name is replaced.
    std::string write(const std::string& name, const std::string& bytes)
    {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
        return (dir_ / name).string();
    }

    static testing::PrivateOdbc* odbc_;
    static testing::PrivateMariaDb* server_;
    // True once the server has started and `write_mariadb` has filled the table; both are needed
    // before a MariaDB test can read anything.
    static bool server_ok_;
    fs::path dir_;
};

testing::PrivateOdbc* FixtureCopiesTest::odbc_ = nullptr;
testing::PrivateMariaDb* FixtureCopiesTest::server_ = nullptr;
bool FixtureCopiesTest::server_ok_ = false;

// Five separators times five encodings give 25 files, each opened by the settings the text source
// window would store. Two fixed-width files follow, one described by those settings and one by a
// Schema.ini.
TEST_F(FixtureCopiesTest, TextFilesInEveryEncodingAndWithEverySeparator)
{
    struct Kind {
        int32_t kind;
        std::string separator;  // as the text source window stores it
        std::string written;    // what the writer puts between fields
    };
    const Kind kinds[] = {
        {SEP_SPACE, " ", " "}, {SEP_SLASH, "/", "/"},       {SEP_COMMA, ",", ","},
        {SEP_OTHER, "|#|", "|#|"}, {SEP_TAB, "\t", "\t"},
    };
    const std::pair<Encoding, const char*> encodings[] = {
        {Encoding::utf8_bom, "UTF-8 with mark"}, {Encoding::utf8, "UTF-8"}, {Encoding::utf16le, "UTF-16 LE"},
        {Encoding::utf16be, "UTF-16 BE"},         {Encoding::gbk, "GBK"},
    };
    int n = 0;
    for (const auto& k : kinds)
        for (const auto& [enc, enc_name] : encodings) {
            // The running number keeps the names distinct. With comma as the third separator,
            // files 10 to 14 become copy10.csv to copy14.csv and the others end in .txt.
            const std::string file = "copy" + std::to_string(n++) + (k.kind == SEP_COMMA ? ".csv" : ".txt");
            const std::string path = write(file, encode(delimited_text(k.written), enc));
            TextSourceSettings s;
            s.path = path;
            s.separator = k.separator;
            s.separator_kind = k.kind;
            TextFileTable t;
            const std::string what = file + " (" + enc_name + ", separator kind " + std::to_string(k.kind) + ")";
            // An ASSERT in the test body ends the whole test, so the first copy that does not open
            // hides the ones after it; differences in values do not.
            ASSERT_TRUE(t.open_with_format(local_source_path(s.path), text_format_of(s, true))) << what << ": "
                                                                                               << t.last_error();
            expect_fixture(read_all(t.record_set()), what);
            // The table's own count has to agree with the rows just walked, and the header line
            // must not be counted.
            EXPECT_EQ(t.count_records(), 25) << what;
        }

    // Fixed widths as the text source window stores them ...
    TextSourceSettings s;
    s.path = write("fixed.txt", encode(fixed_width_text(), Encoding::utf8_bom));
    // For this kind the separator field carries the widths, matching those in `fixed_width_text`.
    // The sixth field has no width and takes the rest of the line.
    s.separator = "3,14,7,4,300";
    s.separator_kind = SEP_FIXED_WIDTH;
    TextFileTable t;
    ASSERT_TRUE(t.open_with_format(s.path, text_format_of(s, true))) << t.last_error();
    expect_fixture(read_all(t.record_set()), "fixed widths");

    // ... and as the user's own Schema.ini describes them, in GBK, read through
    // the text driver's connection string.
    write("gbkfixed.txt", encode(fixed_width_text(), Encoding::gbk));
    // The section name must equal the file name, and the ini must lie in the same folder.
    // ColNameHeader keeps the header line from becoming a record. The widths put the columns at
    // offsets 0, 3, 17, 24, 28 and 328; unlike the settings above, the last column has a width
    // here too.
    write("schema.ini", "[gbkfixed.txt]\r\nColNameHeader=True\r\nFormat=FixedLength\r\nCharacterSet=ANSI\r\n"
                        "Col1=qty Integer Width 3\r\nCol2=gtin Text Width 14\r\nCol3=price Text Width 7\r\n"
                        "Col4=name Text Width 4\r\nCol5=long Text Width 300\r\nCol6=note Text Width 40\r\n");
    DbConnection c;
    // The text driver connects to a folder, and each file in it is a table, so the file name is
    // given when the record set is opened.
    ASSERT_TRUE(c.open(text_driver_connection_string(dir_.string() + "/"))) << c.last_error();
    DbRecordSet rs;
    rs.set_connection(c);
    ASSERT_TRUE(rs.open("gbkfixed.txt", kSourceTable)) << rs.last_error();
    expect_fixture(read_all(rs), "Schema.ini fixed widths");
}

// Reads one file by two routes. The refused statements run on the direct connection first, so a
// change that slipped through would also show in the ODBC read.
TEST_F(FixtureCopiesTest, SqliteFileDirectlyAndThroughOdbc)
{
    const std::string db = (dir_ / "fixture.db").string();
    ASSERT_TRUE(write_sqlite(db));
    DataSourceProps src;
    src.kind = SRC_SQLITE;
    src.sqlite.path = db;
    src.sqlite.table = "fixture";
    DbConnection direct;
    ASSERT_TRUE(open_source_connection(src, direct)) << direct.last_error();
    DbRecordSet rs;
    rs.set_connection(direct);
    ASSERT_TRUE(rs.open(source_table_name(src), kSourceTable)) << rs.last_error();
    expect_fixture(read_all(rs), "SQLite");
    expect_refused_ranges(direct, "SQLite");

    // The driver checks come after the direct part, so a machine without libsqliteodbc still tests
    // that part before the test fails with the install hint.
    ASSERT_TRUE(odbc_->ok()) << odbc_->error();
    ASSERT_TRUE(odbc_->has_sqlite()) << "libsqliteodbc is not installed (scripts/install-deps.sh installs it)";
    DbConnection odbc;
    ASSERT_TRUE(odbc.open_sqlite_odbc(db)) << odbc.last_error();
    DbRecordSet ors;
    ors.set_connection(odbc);
    ASSERT_TRUE(ors.open("select * from [fixture]")) << ors.last_error();
    expect_fixture(read_all(ors), "SQLite through ODBC");
    expect_refused_ranges(odbc, "SQLite through ODBC");
}

// A wrong password and a statement the server refuses each say why the source gave
// no records; the password itself is never part of it.
TEST_F(FixtureCopiesTest, MariaDbFailuresSayWhyTheSourceGaveNoRecords)
{
    ASSERT_TRUE(server_ok_) << server_->error();
    DataSourceProps src;
    src.kind = SRC_MYSQL;
    src.mysql.server = server_->host();
    src.mysql.port = server_->port();
    src.mysql.user = server_->user();
    src.mysql.password = server_->password();
    src.mysql.database = server_->database();
    src.mysql.table = "fixture";
    // Starts with text in it, so the check below proves that a successful count clears the cause
    // and does not merely leave it alone.
    std::string cause = "stale";
    EXPECT_EQ(count_source_records(src, &cause), 25);
    EXPECT_EQ(cause, "");

    // A copy, so `src` keeps the working password for the refused statement further down.
    DataSourceProps wrong = src;
    wrong.mysql.password = "not the password";
    EXPECT_EQ(count_source_records(wrong, &cause), 0);
    // `rfind` with position 0 can match just at the start, so a result of 0 means the message
    // begins with this prefix.
    EXPECT_EQ(cause.rfind("数据源无法打开：", 0), 0u) << cause;
    EXPECT_NE(cause.find("denied"), std::string::npos) << cause;
    EXPECT_EQ(cause.find("not the password"), std::string::npos) << cause;

    DataSourceProps refused = src;
    // The login is good here and the statement is broken, so the message must carry the
    // refused-query prefix and not the one for a source that could not be opened.
    refused.mysql.range = "sql|select nothing from";
    EXPECT_EQ(count_source_records(refused, &cause), 0);
    EXPECT_EQ(cause.rfind("查询语句被拒绝：", 0), 0u) << cause;
}

// Reads the server's one table through the direct client and then through a custom ODBC connection
// string, with the refused statements tried on both connections.
TEST_F(FixtureCopiesTest, MariaDbDirectlyAndThroughOdbc)
{
    ASSERT_TRUE(server_ok_) << server_->error();
    DataSourceProps src;
    src.kind = SRC_MYSQL;
    src.mysql.server = server_->host();
    src.mysql.port = server_->port();
    src.mysql.user = server_->user();
    src.mysql.password = server_->password();
    src.mysql.database = server_->database();
    src.mysql.table = "fixture";
    DbConnection direct;
    ASSERT_TRUE(open_source_connection(src, direct)) << direct.last_error();
    DbRecordSet rs;
    rs.set_connection(direct);
    ASSERT_TRUE(rs.open(source_table_name(src), kSourceTable)) << rs.last_error();
    expect_fixture(read_all(rs), "MariaDB");
    expect_refused_ranges(direct, "MariaDB");

    ASSERT_TRUE(odbc_->has_mariadb()) << "odbc-mariadb is not installed (scripts/install-deps.sh installs it)";
    src.kind = SRC_CUSTOM;
    // The database name is the schema `write_mariadb` creates its table in. A numeric host makes
    // the client use TCP and the given port, where "localhost" could mean a local socket. The
    // password is escaped because a character such as a semicolon would otherwise end the value
    // early.
    src.custom.connection = "Driver={MariaDB Unicode};Server=127.0.0.1;Port=" + std::to_string(server_->port()) +
                            ";Database=kvtest;UID=korvell;PWD=" + escape_connection_value(server_->password()) + ";";
    src.custom.table = "fixture";
    DbConnection odbc;
    ASSERT_TRUE(open_source_connection(src, odbc)) << odbc.last_error();
    DbRecordSet ors;
    ors.set_connection(odbc);
    ASSERT_TRUE(ors.open("select * from [fixture]")) << ors.last_error();
    expect_fixture(read_all(ors), "MariaDB through ODBC");
    expect_refused_ranges(odbc, "MariaDB through ODBC");
}

// The same steps run on both formats, so the sheet must look alike whichever writer made it: one
// table, named with the trailing "$".
TEST_F(FixtureCopiesTest, ExcelWorkbooksOfBothFormats)
{
    const std::string xlsx = (dir_ / "fixture.xlsx").string();
    const std::string xls = (dir_ / "fixture.xls").string();
    ASSERT_TRUE(write_xlsx(xlsx));
    ASSERT_TRUE(write_xls(dir_, xls)) << "python3-xlwt is needed to write the .xls copy";
    for (const auto& path : {xlsx, xls}) {
        DataSourceProps src;
        src.kind = SRC_EXCEL;
        src.excel.path = path;
        src.excel.sheet = "fixture$";
        DbConnection c;
        ASSERT_TRUE(open_source_connection(src, c)) << path << ": " << c.last_error();
        std::vector<std::string> tables;
        // Exactly one table may be listed; an extra entry for the same sheet would fail here.
        EXPECT_EQ(c.list_tables(tables), 1) << path;
        EXPECT_EQ(tables, std::vector<std::string>{"fixture$"}) << path;
        DbRecordSet rs;
        rs.set_connection(c);
        // The "$" in the name requires the brackets.
        ASSERT_TRUE(rs.open("select * from [" + source_table_name(src) + "]")) << rs.last_error();
        expect_fixture(read_all(rs), path);
        expect_refused_ranges_on(c, "[fixture$]", path);
    }
}

// One file is read through six driver settings, and all must give the same names and values.
// `expect_fixture` does not fit here because the long text is stored shortened.
TEST_F(FixtureCopiesTest, DbaseTableByEveryDriverForm)
{
    const std::string path = (dir_ / "fixture.dbf").string();
    ASSERT_TRUE(write_dbase(path));
    for (int32_t driver : {DBF_JET, DBF_VFP_FOLDER, DBF_DBASE_ODBC_533, DBF_DBASE_ODBC_277, DBF_VFP_FILE, DBF_ACE}) {
        DataSourceProps src;
        src.kind = SRC_DBF;
        src.dbf.path = path;
        src.dbf.driver = driver;
        DbConnection c;
        ASSERT_TRUE(open_source_connection(src, c)) << driver << ": " << c.last_error();
        DbRecordSet rs;
        rs.set_connection(c);
        ASSERT_TRUE(rs.open("select * from [" + source_table_name(src) + "]")) << rs.last_error();
        Table t = read_all(rs);
        for (auto& r : t.rows)
            ASSERT_EQ(r.size(), kNames.size());
        Table expected{kNames, fixture_rows()};
        // The dBase copy holds the long text up to `kDbaseTextMax`, so the expected value is
        // brought to that length before comparing.
        for (auto& r : expected.rows)
            r[4].resize(kDbaseTextMax);
        EXPECT_EQ(t.names, expected.names) << driver;
        EXPECT_EQ(t.rows, expected.rows) << driver;
    }
}

// Three outcomes are accepted for a cut file: the connection fails with a message, the select
// fails with a message, or it opens with fewer than 25 records. A full count or an empty message
// fails the test.
TEST_F(FixtureCopiesTest, TruncatedCopiesFailCleanly)
{
    const std::string xlsx = (dir_ / "fixture.xlsx").string();
    const std::string xls = (dir_ / "fixture.xls").string();
    const std::string dbf = (dir_ / "fixture.dbf").string();
    ASSERT_TRUE(write_xlsx(xlsx));
    ASSERT_TRUE(write_xls(dir_, xls));
    ASSERT_TRUE(write_dbase(dbf));
    auto bytes_of = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    for (const auto& path : {xlsx, xls, dbf}) {
        const std::string whole = bytes_of(path);
        // Includes the dot. It names the cut file and decides below which kind of source opens it.
        const std::string ext = path.substr(path.rfind('.'));
        // Cuts run from an empty file to one lacking its last two bytes. The subtractions are
        // unsigned, so each whole copy must be longer than 100 bytes; a smaller one would wrap
        // round and `substr` would return the whole file.
        for (size_t cut : {size_t(0), size_t(1), size_t(31), size_t(512), whole.size() / 3, whole.size() / 2,
                           whole.size() - 100, whole.size() - 2}) {
            const std::string cut_path = write("cut" + std::to_string(cut) + ext, whole.substr(0, cut));
            DataSourceProps src;
            if (ext == ".dbf") {
                src.kind = SRC_DBF;
                src.dbf.path = cut_path;
            } else {
                src.kind = SRC_EXCEL;
                src.excel.path = cut_path;
                src.excel.sheet = "fixture$";
            }
            const std::string what = path + " cut at " + std::to_string(cut);
            DbConnection c;
            // A refusal this early is a good result as long as it gives a reason; there is nothing
            // left to select from.
            if (!open_source_connection(src, c)) {
                EXPECT_FALSE(c.last_error().empty()) << what;
                continue;
            }
            DbRecordSet rs;
            rs.set_connection(c);
            if (rs.open("select * from [" + source_table_name(src) + "]"))
                EXPECT_LT(rs.record_count(), 25) << what << ": a cut file cannot hold every row";
            else
                EXPECT_FALSE(rs.last_error().empty()) << what;
            // Opening a damaged file must not repair or rewrite it: its bytes are compared while
            // the connection is still open.
            EXPECT_EQ(bytes_of(cut_path), whole.substr(0, cut)) << what;
        }
    }
}

// Every value of every record through the run's fetch, as a label prints it.
Table fetch_all(const DataSourceProps& props, int first_position)
{
    // The run works on the global object list, so it is emptied here and again at the end, and no
    // copy sees the objects of another.
    g_objects.clear();
    LabelObject src;
    src.name = "copy";
    src.shape.kind = OBJ_DATA_SOURCE;
    src.shape.data_source = props;
    // The count respects the range in `props`: with "3-5" it is 3, and the loop below asks for
    // records 1 to 3 of the range, not 3 to 5 of the source.
    src.shape.data_source.record_count = count_source_records(props);
    g_objects.push_back(src);
    LabelObject text;
    text.name = "shown";
    text.shape.kind = OBJ_TEXT;
    text.shape.text.content_mode = CONTENT_FIELD;
    // The binding finds its source by name, so this must equal `src.name` above.
    text.shape.text.binding.source_name = "copy";
    g_objects.push_back(text);
    // Called once both objects are in the list and before the first fetch.
    prepare_print_run();
    // The names are taken from the fixture and not from the source, so callers compare just the
    // rows of this result.
    Table t{kNames, {}};
    for (int32_t r = 1; r <= src.shape.data_source.record_count; ++r) {
        Row row;
        for (int f = 0; f < int(kNames.size()); ++f) {
            // One text object is pointed at each field in turn: positions 0 to 5 when
            // `first_position` is 0, and 1 to 6 when it is 1.
            g_objects[2].shape.text.binding.field_position = first_position + f;
            const FetchResult v = fetch_field_value(2, r, false);
            // A status other than ok gives empty text, as for an empty note. A failed fetch is
            // then marked, so it cannot pass for a value that is really empty.
            row.push_back(v.status == FetchStatus::ok ? v.text : std::string());
            if (v.status == FetchStatus::failed)
                row.back() = "<failed>";
        }
        t.rows.push_back(std::move(row));
    }
    // Ends the run's connections before the next copy is fetched and before the test folder is
    // removed.
    close_source_connections();
    g_objects.clear();
    return t;
}

// Five file copies go through counting, summing and the print run's fetch, first whole and then
// limited to records 3 to 5.
TEST_F(FixtureCopiesTest, EveryCopyCountsFetchesAndSumsAlike)
{
    const std::string db = (dir_ / "fixture.db").string();
    const std::string xlsx = (dir_ / "fixture.xlsx").string();
    const std::string xls = (dir_ / "fixture.xls").string();
    const std::string dbf = (dir_ / "fixture.dbf").string();
    const std::string edb = (dir_ / "fixture.edb").string();
    ASSERT_TRUE(write_sqlite(db));
    ASSERT_TRUE(write_xlsx(xlsx));
    ASSERT_TRUE(write_xls(dir_, xls));
    ASSERT_TRUE(write_dbase(dbf));
    kv::edb::Table et;
    et.fields = kNames;
    for (const auto& r : fixture_rows())
        et.add_record(r);
    ASSERT_EQ(kv::edb::write_table(edb, et), kv::edb::Error::none);

    // Puts the marker text between names and none before the first, so six names are joined by
    // five markers.
    std::string names;
    for (const auto& n : kNames)
        names += (names.empty() ? "" : "korvell2008") + n;
    struct Copy {
        std::string what;
        DataSourceProps props;
        // Position of the first field in a binding. The workbook copies, which carry a field list,
        // count from 1; the others count from 0.
        int first_position;
    };
    std::vector<Copy> copies;
    DataSourceProps p;
    p.kind = SRC_SQLITE;
    p.sqlite.path = db;
    p.sqlite.table = "fixture";
    copies.push_back({"SQLite", p, 0});
    for (const auto& path : {xlsx, xls}) {
        DataSourceProps x;
        x.kind = SRC_EXCEL;
        x.excel.path = path;
        x.excel.sheet = "fixture$";
        x.excel.field_list = names;
        copies.push_back({path, x, 1});
    }
    DataSourceProps d;
    d.kind = SRC_DBF;
    d.dbf.path = dbf;
    copies.push_back({"dBase", d, 0});
    DataSourceProps e;
    e.kind = SRC_EDB;
    e.edb.path = edb;
    copies.push_back({"EDB", e, 0});

    Table expected{kNames, fixture_rows()};
    for (auto& c : copies) {
        EXPECT_EQ(count_source_records(c.props), 25) << c.what;
        // 3400 is what 25 quantities starting at 100 and rising by 3 add up to: 25 × 100 + 3 ×
        // 300. The 106, 109 and 112 of records 3 to 5 fit that series.
        EXPECT_EQ(sum_source_quantity(c.props, "qty"), 3400) << c.what;
        Table got = fetch_all(c.props, c.first_position);
        // Copied for each source, so shortening the long text for dBase does not affect what the
        // other copies are compared with.
        Table want = expected;
        if (c.props.kind == SRC_DBF)
            for (auto& r : want.rows)
                r[4].resize(kDbaseTextMax);
        EXPECT_EQ(got.rows, want.rows) << c.what;
        // Records 3 to 5 hold the quantities 106, 109 and 112.
        DataSourceProps ranged = c.props;
        // Sets the range for each kind of source used in `copies`, so one line serves whichever
        // kind this copy has.
        ranged.sqlite.range = ranged.excel.range = ranged.dbf.range = ranged.edb.range = "3-5";
        EXPECT_EQ(count_source_records(ranged), 3) << c.what;
        // 106 + 109 + 112 = 327.
        EXPECT_EQ(sum_source_quantity(ranged, "qty"), 327) << c.what;
        Table part = fetch_all(ranged, c.first_position);
        ASSERT_EQ(part.rows.size(), 3u) << c.what;
        // The first record of the range is the source's third, which is index 2 in the zero-based
        // expected rows. The size check above makes index 0 valid.
        EXPECT_EQ(part.rows[0], want.rows[2]) << c.what;
    }
}

} // namespace
} // namespace kv::data
