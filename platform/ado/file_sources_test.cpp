// Workbooks, Access databases and dBase tables read through DbConnection: the
// Access files give mdb-export's rows; damaged, truncated and inflating files
// fail with a message and change nothing.
#include "platform/ado/access_child.h"
#include "platform/ado/db_connection.h"
#include "platform/ado/db_recordset.h"
#include "platform/ado/memory_tables.h"
#include "platform/ado/testing/recordset_testing.h"
#include "platform/ado/testing/resident_memory.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <chrono>
#include <cstring>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

namespace kv::ado {
namespace {

namespace fs = std::filesystem;
using Row = std::vector<std::string>;

// The Access fixtures under the test-data folder that ctest names; without it each test
// that needs them fails with a message instead of the program crashing at start.
fs::path access_fixtures()
{
    // An unset variable and an empty one are treated alike; an empty root would otherwise give the
    // relative path "access".
    const char* root = std::getenv("KORVELL_TESTDATA");
    if (root == nullptr || *root == '\0') {
        // ADD_FAILURE records the failure and carries on, which a function returning a value
        // needs: the ASSERT macros return void and would not compile here. The placeholder path
        // returned next then makes the caller's file operations fail.
        ADD_FAILURE() << "KORVELL_TESTDATA is not set: run this test through ctest, or set it to the testdata folder";
        return fs::path("KORVELL_TESTDATA-unset") / "access";
    }
    return fs::path(root) / "access";
}

// Gives each test a scratch folder of its own. The folder is named by process id, so test programs
// running side by side do not share one; tests within a process run one after another, and
// TearDown empties the place before the next SetUp, so file names may repeat between tests.
class FileSourcesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("kvfiles-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    // GoogleTest runs this after a failed ASSERT in the test body too, so large or damaged files
    // do not stay behind.
    void TearDown() override { fs::remove_all(dir_); }
    std::string write(const std::string& name, const std::string& bytes)
    {
        // The stream is a temporary destroyed at the end of this statement, so the bytes are
        // flushed and the file closed before the path is handed to a reader.
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
        return (dir_ / name).string();
    }
    fs::path dir_;
};

// A file that cannot be opened reads as an empty string, with no error. a_process_reads relies on
// that for processes that end while it walks /proc.
std::string read_bytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// stdout of a program run by its argument list.
bool capture(const std::vector<std::string>& args, const fs::path& out_file, std::string& out)
{
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The child opens the output file as its descriptor 1 before the program starts, so no pipe
    // has to be drained while waiting for it.
    posix_spawn_file_actions_addopen(&fa, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    // The pointers refer to the strings in args, which outlive the spawn; the array must end with
    // a null pointer.
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // A program that is not installed may be reported here or, as POSIX also allows, by a child
    // that exits with 127; the status check below covers the second case.
    if (rc != 0)
        return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    out = read_bytes(out_file);
    return true;
}

// mdb-export's CSV: fields cut at commas outside double quotes, "" inside.
std::vector<Row> parse_csv(const std::string& text)
{
    // The parser gets its rows by one pass with a single state, inside or outside quotes. A row is
    // stored when its newline is met, so text after the last newline gives no row; a comma or
    // newline inside quotes stays in the field. The line "a ""b""",2 gives the two fields a "b"
    // and 2.
    std::vector<Row> rows;
    Row row;
    std::string field;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // The doubled quote must be tested before the single one, or the first of the pair
            // would end the field. The extra step of i skips the second quote.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
                field.push_back('"'), ++i;
            else if (c == '"')
                quoted = false;
            else
                field.push_back(c);
        } else if (c == '"')
            quoted = true;
        else if (c == ',')
            row.push_back(field), field.clear();
        else if (c == '\n') {
            row.push_back(field), field.clear();
            rows.push_back(row), row.clear();
        } else if (c != '\r')
            field.push_back(c);
    }
    return rows;
}

TEST_F(FileSourcesTest, AccessTablesEqualMdbExport)
{
    for (const char* file : {"jet3-mixed-types.mdb", "jet4-512-rows.mdb", "jet4-users.mdb"}) {
        // The reader is given a copy, so that anything it wrote would land on the copy and show up
        // in the byte comparison with the fixture at the end.
        const fs::path copy = dir_ / file;
        fs::copy_file(access_fixtures() / file, copy);
        std::string listing;
        // The option -1 prints one table name to a line, which the getline loop below depends on
        // for names holding spaces.
        ASSERT_TRUE(capture({"mdb-tables", "-1", copy.string()}, dir_ / "tables.txt", listing)) << "mdbtools is needed";
        Row expected_tables;
        std::istringstream ls(listing);
        for (std::string t; std::getline(ls, t);)
            if (!t.empty())
                expected_tables.push_back(t);

        DbConnection c;
        ASSERT_TRUE(c.open_access(copy.string())) << c.last_error();
        Row tables;
        c.list_tables(tables);
        // The vectors are compared whole, so the order of the tables has to match that of
        // mdb-tables as well as their names.
        EXPECT_EQ(tables, expected_tables) << file;
        for (const auto& table : expected_tables) {
            std::string csv;
            // The -T format makes mdb-export write date-times with the year first and a 24-hour
            // clock, the form in which field_text is compared with them.
            ASSERT_TRUE(capture({"mdb-export", "-T", "%Y-%m-%d %H:%M:%S", copy.string(), table}, dir_ / "rows.csv", csv));
            const auto expected = parse_csv(csv);
            // The first row holds the column names, so there must be at least one row before
            // expected[0] is used and before 1 is taken from the size.
            ASSERT_FALSE(expected.empty());
            DbRecordSet rs;
            rs.set_connection(c);
            ASSERT_TRUE(rs.open("select * from [" + table + "]")) << rs.last_error();
            Row names;
            for (int f = 0; f < rs.field_count(); ++f)
                names.push_back(rs.field_name(f));
            EXPECT_EQ(names, expected[0]) << file << " " << table;
            EXPECT_EQ(rs.record_count(), int64_t(expected.size() - 1)) << file << " " << table;
            size_t r = 1;
            // r starts at 1 to pass over the header row. The second condition keeps the index
            // within expected when the reader gives more records than mdb-export; the count check
            // above reports that difference.
            for (rs.move_first(); !rs.at_end() && r < expected.size(); rs.move_next(), ++r) {
                Row got;
                for (int f = 0; f < rs.field_count(); ++f)
                    got.push_back(rs.field_text(f));
                EXPECT_EQ(got, expected[r]) << file << " " << table << " row " << r;
            }
        }
        EXPECT_EQ(read_bytes(copy), read_bytes(access_fixtures() / file)) << "the reader wrote to " << file;
    }
}

// A one-sheet workbook in a zip written by libzip, with entries as given.
bool write_zip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries)
{
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z)
        return false;
    for (const auto& [name, data] : entries) {
        // The last argument, 0, leaves the buffer with the caller, and libzip reads it only when
        // the archive is closed. The entries must therefore stay alive and unchanged until
        // zip_close returns.
        zip_source_t* s = zip_source_buffer(z, data.data(), data.size(), 0);
        if (!s || zip_file_add(z, name.c_str(), s, ZIP_FL_OVERWRITE) < 0)
            return false;
    }
    // The archive is written out here, so a failure to write or compress shows in this result and
    // not in the calls that added the entries.
    return zip_close(z) == 0;
}

// The sheet is tied to its part through the relationship id: rId1 here is looked up in kRelsXml,
// whose target is relative to the xl folder. The tests query the sheet named S as [S$].
const char* kWorkbookXml =
    R"(<workbook xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)"
    R"(<sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>)";
const char* kRelsXml =
    R"(<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>)";

// Reads one cell of each kind through the whole path from zip to recordset: shared, inline and
// formula text, plain and date-styled numbers, a boolean and an ISO date.
TEST_F(FileSourcesTest, XlsxSheetValuesOfEveryCellKind)
{
    // C1, row 3 and several cells are absent on purpose, so the reader must place cells by their
    // references, not by counting them. Row 9 is present but holds no cell.
    const std::string sheet =
        R"(<worksheet><sheetData><row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="inlineStr"><is><t>when</t></is></c>)"
        R"(<c r="D1" t="str"><v>flag</v></c></row>)"
        R"(<row r="2"><c r="A2"><v>12345678901234</v></c><c r="B2" s="1"><v>45000.5</v></c><c r="C2"><v>0.25</v></c>)"
        R"(<c r="D2" t="b"><v>1</v></c></row>)"
        R"(<row r="4"><c r="B4" s="1"><v>1</v></c><c r="C4" t="d"><v>2024-03-15T08:30:00.000</v></c></row>)"
        R"(<row r="9"/></sheetData></worksheet>)";
    // The s attribute of a cell is an index into cellXfs, counted from 0: s="1" picks the second
    // entry, whose format 22 is a built-in date and time format. Without it 45000.5 would read as
    // a plain number.
    const std::string styles = R"(<styleSheet><cellXfs><xf numFmtId="0"/><xf numFmtId="22"/></cellXfs></styleSheet>)";
    const std::string path = (dir_ / "kinds.xlsx").string();
    // The shared string is split into two runs, "co" and "de", which have to be joined to give the
    // header "code".
    ASSERT_TRUE(write_zip(path, {{"xl/workbook.xml", kWorkbookXml},
                                 {"xl/_rels/workbook.xml.rels", kRelsXml},
                                 {"xl/sharedStrings.xml", "<sst><si><r><t>co</t></r><r><t>de</t></r></si></sst>"},
                                 {"xl/styles.xml", styles},
                                 {"xl/worksheets/sheet1.xml", sheet}}));
    DbConnection c;
    ASSERT_TRUE(c.open_excel(path)) << c.last_error();
    DbRecordSet rs;
    rs.set_connection(c);
    ASSERT_TRUE(rs.open("select * from [S$]")) << rs.last_error();
    // The missing header of column C is named by its place; blank row 3 stays, row 9 is dropped.
    ASSERT_EQ(rs.field_count(), 4);
    EXPECT_EQ(rs.field_name(0) + "|" + rs.field_name(1) + "|" + rs.field_name(2) + "|" + rs.field_name(3),
              "code|when|F3|flag");
    // Row 1 gives the names, so the records are sheet rows 2, 3 and 4.
    ASSERT_EQ(rs.record_count(), 3);
    std::vector<Row> got;
    for (rs.move_first(); !rs.at_end(); rs.move_next())
        got.push_back({rs.field_text(0), rs.field_text(1), rs.field_text(2), rs.field_text(3)});
    // Serial 45000.5 is day 45000 counted from 1899-12-30, and the half is noon. Serial 1 has no
    // fraction and reads as a date without a time. Absent cells read as empty text.
    const std::vector<Row> expected = {
        {"12345678901234", "2023-03-15 12:00:00", "0.25", "1"},
        {"", "", "", ""},
        {"", "1899-12-31", "2024-03-15 08:30:00", ""},
    };
    EXPECT_EQ(got, expected);
}

TEST(XlsxSheetXml, DatesOfBothDateSystems)
{
    const std::string xml = R"(<worksheet><sheetData><row r="1"><c r="A1" s="1"><v>0</v></c></row>)"
                            R"(<row r="2"><c r="A2" s="1"><v>45366.25</v></c></row></sheetData></worksheet>)";
    // The two systems count from days 1,462 apart, so the same serial differs by that much:
    // 45366.25 is 2024-03-15 in the first and 2028-03-16 in the second, and the quarter is 06:00
    // in both.
    const struct {
        bool date1904;
        const char* first;
        const char* second;
    } cases[] = {{false, "1899-12-30", "2024-03-15 06:00:00"}, {true, "1904-01-01", "2028-03-16 06:00:00"}};
    for (const auto& c : cases) {
        LoadedTable t;
        std::string error;
        // The list {false, true} says for each style whether it is a date, so s="1" is one. No
        // header is asked for, which makes both rows data; the empty list stands for no shared
        // strings.
        ASSERT_TRUE(read_xlsx_sheet_xml(xml, {}, {false, true}, false, t, error, c.date1904)) << error;
        ASSERT_EQ(t.rows.size(), 2u);
        EXPECT_EQ(t.rows[0][0].text, c.first);
        EXPECT_EQ(t.rows[1][0].text, c.second);
    }
}

// Empty rows above the first used one are not part of the table: row 3 becomes the header and row
// 4 the one record. Blank rows between used rows, in contrast, are kept, as
// XlsxSheetValuesOfEveryCellKind shows.
TEST_F(FileSourcesTest, XlsxTableStartsAtItsFirstUsedRow)
{
    const std::string sheet =
        R"(<worksheet><sheetData><row r="3"><c r="A3" t="inlineStr"><is><t>code</t></is></c></row>)"
        R"(<row r="4"><c r="A4" t="inlineStr"><is><t>x1</t></is></c></row></sheetData></worksheet>)";
    const std::string path = (dir_ / "offset.xlsx").string();
    ASSERT_TRUE(write_zip(path, {{"xl/workbook.xml", kWorkbookXml},
                                 {"xl/_rels/workbook.xml.rels", kRelsXml},
                                 {"xl/worksheets/sheet1.xml", sheet}}));
    DbConnection c;
    ASSERT_TRUE(c.open_excel(path)) << c.last_error();
    DbRecordSet rs;
    rs.set_connection(c);
    ASSERT_TRUE(rs.open("select * from [S$]")) << rs.last_error();
    EXPECT_EQ(rs.field_name(0), "code");
    ASSERT_EQ(rs.record_count(), 1);
    EXPECT_EQ(rs.field_text(0), "x1");
}

// One cell past the bound a label can use, as an inline string, a shared string or
// a plain value, is refused naming the sheet, the cell and the workbook; a shared
// string no cell shows, and a cell at the bound, still read.
TEST_F(FileSourcesTest, XlsxCellPastTheValueBoundIsRefusedNamingTheCell)
{
    // Each half is 614,400 bytes and within the bound alone, but two make 1,228,800 and pass 1 MB,
    // so the bound has to be applied to the joined runs. The string "at" is exactly as long as the
    // bound allows.
    const std::string big(2 << 20, 'x'), at(kMaxValueBytes, 'y'), half(600 << 10, 'r');
    // Cells under test go into row 3, below a header and one short record, so the references in
    // the messages carry the row number 3.
    const auto sheet = [](const std::string& cells) {
        return R"(<worksheet><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>code</t></is></c></row>)"
               R"(<row r="2"><c r="A2" t="inlineStr"><is><t>a</t></is></c></row><row r="3">)" +
               cells + "</row></sheetData></worksheet>";
    };
    // The indexes matter to the cases: 0 is the 2 MB string, 1 is "short" and 2 the string of two
    // runs. The part is the same in each case, so the overlong strings are present even where no
    // cell refers to them.
    const std::string shared = "<sst><si><t>" + big + "</t></si><si><t>short</t></si><si><r><t>" + half +
                               "</t></r><r><t>" + half + "</t></r></si></sst>";
    struct Case {
        const char* what;
        std::string cells;
        const char* cell;  // nullptr: the sheet reads
    };
    const Case cases[] = {
        {"an inline string of 2 MB", R"(<c r="B3" t="inlineStr"><is><t>)" + big + "</t></is></c>", "S$!B3"},
        {"a shared string of 2 MB", R"(<c r="A3" t="s"><v>0</v></c>)", "S$!A3"},
        {"a shared string of two runs, 1.2 MB together", R"(<c r="C3" t="s"><v>2</v></c>)", "S$!C3"},
        {"a formula's text of 2 MB", R"(<c r="AB3" t="str"><v>)" + big + "</v></c>", "S$!AB3"},
        {"the long shared string unused, and a cell at the bound",
         R"(<c r="A3" t="s"><v>1</v></c><c r="B3" t="inlineStr"><is><t>)" + at + "</t></is></c>", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case overwrites the same file, which works because write_zip truncates and the
        // connection of the case before is gone by then.
        const std::string path = (dir_ / "long.xlsx").string();
        ASSERT_TRUE(write_zip(path, {{"xl/workbook.xml", kWorkbookXml},
                                     {"xl/_rels/workbook.xml.rels", kRelsXml},
                                     {"xl/sharedStrings.xml", shared},
                                     {"xl/worksheets/sheet1.xml", sheet(c.cells)}}));
        DbConnection con;
        const bool opened = con.open_excel(path);
        if (!c.cell) {
            ASSERT_TRUE(opened) << con.last_error();
            DbRecordSet rs;
            rs.set_connection(con);
            ASSERT_TRUE(rs.open("select * from [S$]")) << rs.last_error();
            // The cells of the case are in the second record, so the recordset has to be moved
            // there before its fields are read.
            testing::move_last(rs);
            EXPECT_EQ(rs.field_text(0), "short");
            // Equality shows that the bound is inclusive and that a value at it is not cut.
            EXPECT_EQ(rs.field_text(1).size(), kMaxValueBytes);
            continue;
        }
        EXPECT_FALSE(opened);
        const std::string& e = con.last_error();
        EXPECT_NE(e.find(std::string("Excel 的字段“") + c.cell + "”有一个值超过 1 MB"), std::string::npos) << e;
        EXPECT_NE(e.find(path), std::string::npos) << e;
        // The message must name the cell without carrying the 2 MB value along.
        EXPECT_LT(e.size(), 1000u) << "the value is not quoted";
    }
}

// A path of 100,000 characters is quoted cut in a refusal, keeping its file name:
// the message still fits a message box.
TEST_F(FileSourcesTest, RefusalsQuoteAnEndlessPathCutKeepingItsFileName)
{
    // The folder need not exist: a path this long cannot be opened, and it is the text of the
    // refusal that is tested.
    const std::string folder = "/" + std::string(100000, 'd') + "/";
    const struct {
        // The name must be the last part of the path, since the checks below expect to find it at
        // the end of the message.
        const char* name;
        std::function<bool(const std::string&, std::string&)> read;
    } cases[] = {
        {"stock.dbf",
         [](const std::string& p, std::string& e) {
             LoadedTable t;
             return read_dbase_table(p, t, e);
         }},
        {"book.xlsx",
         [](const std::string& p, std::string& e) {
             std::vector<LoadedTable> t;
             return read_xlsx_workbook(p, true, t, e);
         }},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(c.read(folder + c.name, error));
        EXPECT_LT(error.size(), 1000u) << error.substr(0, 300);
        // The 4 counts bytes: the ellipsis takes three in UTF-8 and the slash one. For "stock.dbf"
        // the last 13 bytes of the message are compared.
        EXPECT_EQ(error.substr(error.size() - std::string(c.name).size() - 4), std::string("…/") + c.name) << error;
        // The start of the path is kept too, right after the full-width colon, so the cut falls in
        // the middle.
        EXPECT_NE(error.find("：/ddd"), std::string::npos) << error;
    }
}

// Each broken workbook must be refused with a message naming its file and be left byte for byte as
// it was. Other damaged kinds follow, and last an Access file cut at several lengths.
TEST_F(FileSourcesTest, DamagedWorkbooksAndTablesFailWithAMessage)
{
    const std::string good_sheet = R"(<worksheet><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>a</t></is></c></row>)"
                                   R"(<row r="2"><c r="A2"><v>1</v></c></row></sheetData></worksheet>)";
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> entries;
    };
    // Spaces, 4,096 more than the bound on what is read, which deflate packs into a small file.
    // The bound must therefore be kept on inflated bytes, not on the size of the file.
    const std::string bomb(size_t(kMaxFileSourceBytes) + 4096, ' ');
    // The order counts: a case's place in this list becomes the number in its file name, and the
    // size check after the loop refers to one of them by that name.
    const Case cases[] = {
        {"no workbook part", {{"xl/_rels/workbook.xml.rels", kRelsXml}, {"xl/worksheets/sheet1.xml", good_sheet}}},
        {"the sheet is gone", {{"xl/workbook.xml", kWorkbookXml}, {"xl/_rels/workbook.xml.rels", kRelsXml}}},
        {"broken sheet XML",
         {{"xl/workbook.xml", kWorkbookXml}, {"xl/_rels/workbook.xml.rels", kRelsXml}, {"xl/worksheets/sheet1.xml", "<worksheet><sheetData><row>"}}},
        {"shared string out of range",
         {{"xl/workbook.xml", kWorkbookXml},
          {"xl/_rels/workbook.xml.rels", kRelsXml},
          {"xl/worksheets/sheet1.xml", R"(<worksheet><sheetData><row r="1"><c r="A1" t="s"><v>7</v></c></row></sheetData></worksheet>)"}}},
        {"rows out of order",
         {{"xl/workbook.xml", kWorkbookXml},
          {"xl/_rels/workbook.xml.rels", kRelsXml},
          {"xl/worksheets/sheet1.xml", R"(<worksheet><sheetData><row r="5"/><row r="2"/></sheetData></worksheet>)"}}},
        {"cell reference past the last column",
         {{"xl/workbook.xml", kWorkbookXml},
          {"xl/_rels/workbook.xml.rels", kRelsXml},
          {"xl/worksheets/sheet1.xml", R"(<worksheet><sheetData><row r="1"><c r="ZZZZ1"><v>1</v></c></row></sheetData></worksheet>)"}}},
        {"a sheet inflating beyond the bound",
         {{"xl/workbook.xml", kWorkbookXml}, {"xl/_rels/workbook.xml.rels", kRelsXml}, {"xl/worksheets/sheet1.xml", bomb}}},
        // Entities that expand into each other, the start of a billion laughs.
        {"entities declared",
         {{"xl/workbook.xml", kWorkbookXml},
          {"xl/_rels/workbook.xml.rels", kRelsXml},
          {"xl/worksheets/sheet1.xml", R"(<!DOCTYPE worksheet [<!ENTITY a "aaaaaaaa"><!ENTITY b "&a;&a;&a;&a;">]>)"
                                       R"(<worksheet><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>&b;</t>)"
                                       R"(</is></c></row></sheetData></worksheet>)"}}},
        {"elements nested deeper than any workbook's",
         {{"xl/workbook.xml", kWorkbookXml},
          {"xl/_rels/workbook.xml.rels", kRelsXml},
          {"xl/worksheets/sheet1.xml", "<worksheet><sheetData>" + [] {
               // Opens 100,000 elements and closes them all again, so the XML is well formed and
               // its depth is the one thing to refuse. A reader that recursed once per level could
               // run out of stack here.
               std::string deep;
               for (int i = 0; i < 100000; ++i)
                   deep += "<x>";
               for (int i = 0; i < 100000; ++i)
                   deep += "</x>";
               return deep;
           }() + "</sheetData></worksheet>"}}},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string path = (dir_ / ("bad" + std::to_string(n++) + ".xlsx")).string();
        ASSERT_TRUE(write_zip(path, c.entries)) << c.what;
        // The bytes are taken before the read and compared afterwards, which shows that a refused
        // workbook is not altered.
        const std::string before = read_bytes(path);
        DbConnection con;
        EXPECT_FALSE(con.open_excel(path)) << c.what;
        EXPECT_FALSE(con.last_error().empty()) << c.what;
        EXPECT_NE(con.last_error().find(path), std::string::npos) << c.what << ": " << con.last_error();
        EXPECT_EQ(read_bytes(path), before) << c.what;
    }
    // Cases are numbered from 0, so bad6.xlsx is the seventh, the inflating sheet. A case added
    // above it shifts the number.
    EXPECT_LT(fs::file_size(dir_ / "bad6.xlsx"), 2u << 20) << "the bomb is small on disk";

    // Files that are not what their extension says, and truncations of real ones.
    const std::string junk = write("junk.xls", std::string(4096, '\x11'));
    const std::string empty = write("empty.xlsx", "");
    const std::string not_mdb = write("not.mdb", "Standard Jet DB is not at the start");
    // Eight bytes of a 32-byte table header. The length is passed explicitly because the literal
    // holds zero bytes, at the first of which the string would otherwise end.
    const std::string short_dbf = write("short.dbf", std::string("\x03\x7A\x01\x01\x10\x00\x00\x00", 8));
    for (const auto& p : {junk, empty}) {
        DbConnection con;
        EXPECT_FALSE(con.open_excel(p)) << p;
        EXPECT_FALSE(con.last_error().empty()) << p;
    }
    {
        DbConnection con;
        EXPECT_FALSE(con.open_access(not_mdb));
        EXPECT_FALSE(con.last_error().empty());
    }
    {
        LoadedTable t;
        std::string error;
        EXPECT_FALSE(read_dbase_table(short_dbf, t, error));
        EXPECT_FALSE(error.empty());
    }
    const std::string mdb = read_bytes(access_fixtures() / "jet4-512-rows.mdb");
    // The cuts run from an empty file to one that lacks just its last byte, so both the start of
    // the file and its table data get cut.
    for (size_t cut : {size_t(0), size_t(100), size_t(4096), mdb.size() / 2, mdb.size() - 1}) {
        const std::string p = write("cut" + std::to_string(cut) + ".mdb", mdb.substr(0, cut));
        DbConnection con;
        if (con.open_access(p)) {
            // A cut past the catalogue may still open; its table then reads fewer rows or fails.
            DbRecordSet rs;
            rs.set_connection(con);
            if (rs.open("select * from [Table1]")) {
                // The whole fixture has 512 rows; a cut file may give fewer but must not invent
                // any.
                EXPECT_LE(rs.record_count(), 512) << cut;
            }
        } else {
            EXPECT_FALSE(con.last_error().empty()) << cut;
        }
    }
}

using kv::ado::testing::reset_resident_peak;
using kv::ado::testing::resident_peak_kb;

// A sheet of 4,000 rows, each holding one number in the last column, XFD: 22 KB on
// disk that a reader padding every row to its cell would hold as 3.6 GB.
std::string last_column_sheet()
{
    // XFD is column 16,384, so padding each of the 4,000 rows up to it would make over 65 million
    // cells, of which 4,000 hold a value.
    std::string xml = "<worksheet><sheetData>";
    for (int r = 1; r <= 4000; ++r)
        xml += "<row r=\"" + std::to_string(r) + "\"><c r=\"XFD" + std::to_string(r) + "\"><v>1</v></c></row>";
    return xml + "</sheetData></worksheet>";
}

TEST_F(FileSourcesTest, AWorkbookOfOneCellInTheLastColumnOfEachRowIsRefusedNamingTheFileWithinItsMemory)
{
    const std::string path = (dir_ / "wide.xlsx").string();
    ASSERT_TRUE(write_zip(path, {{"xl/workbook.xml", kWorkbookXml},
                                 {"xl/_rels/workbook.xml.rels", kRelsXml},
                                 {"xl/worksheets/sheet1.xml", last_column_sheet()}}));
    // Shows that the size on disk gives no hint of the trouble: the file is below 64 KB.
    EXPECT_LT(fs::file_size(path), 64u << 10);
    // The peak is reset and read before the open, so the difference taken after it is the growth
    // caused by the read alone, not by building the workbook.
    reset_resident_peak();
    const long before = resident_peak_kb();
    DbConnection c;
    EXPECT_FALSE(c.open_excel(path));
    // The figures are in KB; the shift by 10 turns them into MB.
    const long grown_mb = (resident_peak_kb() - before) >> 10;
    EXPECT_NE(c.last_error().find(path), std::string::npos) << c.last_error();
    EXPECT_NE(c.last_error().find("太大，无法读取"), std::string::npos) << c.last_error();
    EXPECT_LT(grown_mb, 300) << "the refusal took that much memory";

    // The sheet alone, with and without its header row.
    for (const bool header : {true, false}) {
        LoadedTable t;
        t.name = "S$";
        std::string error;
        reset_resident_peak();
        const long start = resident_peak_kb();
        EXPECT_FALSE(read_xlsx_sheet_xml(last_column_sheet(), {}, {}, header, t, error)) << header;
        EXPECT_NE(error.find("太大，无法读取"), std::string::npos) << error;
        EXPECT_LT((resident_peak_kb() - start) >> 10, 300) << header;
    }
}

TEST_F(FileSourcesTest, AWorkbookOfAHundredThousandRowsOfThirtyColumnsOpensUnderTheSizeBound)
{
    // Neither rows nor cells carry an r attribute, so the reader has to place them by their order.
    std::string xml = "<worksheet><sheetData><row>";
    for (int c = 1; c <= 30; ++c)
        xml += "<c t=\"inlineStr\"><is><t>F" + std::to_string(c) + "</t></is></c>";
    xml += "</row>";
    for (int r = 1; r <= 100000; ++r) {
        xml += "<row>";
        // Every third column holds text and the others a number that depends on row and column:
        // row 1 has 1 * 31 + 2 = 33 in F2 and "N-1" in F3.
        for (int c = 1; c <= 30; ++c)
            xml += c % 3 ? "<c><v>" + std::to_string(r * 31 + c) + "</v></c>"
                         : "<c t=\"inlineStr\"><is><t>N-" + std::to_string(r) + "</t></is></c>";
        xml += "</row>";
    }
    xml += "</sheetData></worksheet>";
    const std::string path = (dir_ / "large.xlsx").string();
    ASSERT_TRUE(write_zip(path, {{"xl/workbook.xml", kWorkbookXml},
                                 {"xl/_rels/workbook.xml.rels", kRelsXml},
                                 {"xl/worksheets/sheet1.xml", xml}}));
    // Swapping with an empty string releases the memory at once, which clear() need not do; the
    // XML is not needed again once it is zipped.
    std::string().swap(xml);
    DbConnection c;
    ASSERT_TRUE(c.open_excel(path)) << c.last_error();
    DbRecordSet rs;
    rs.set_connection(c);
    // The query touches the last column and all the rows, so a row lost or shifted by a column
    // would change the answer.
    ASSERT_TRUE(rs.open("select count(*), max(F30), min(F2) from [S$]")) << rs.last_error();
    EXPECT_EQ(rs.field_long(0), 100000);
    // As text "N-99999" sorts after "N-100000", because 9 is greater than 1 at the first digit
    // that differs.
    EXPECT_EQ(rs.field_text(1), "N-99999");  // text order
    // F2 grows with the row number, so its smallest value is that of the first row, 31 + 2.
    EXPECT_EQ(rs.field_long(2), 33);
}

// A workbook of one sheet part that every one of `sheets` sheets names.
std::string sheets_naming_one_part(int sheets)
{
    // The names S1, S2 and so on differ while the relationship id is the same, so one small part
    // is read once for each sheet.
    std::string xml = R"(<workbook xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)";
    for (int s = 1; s <= sheets; ++s)
        xml += "<sheet name=\"S" + std::to_string(s) + "\" sheetId=\"" + std::to_string(s) + "\" r:id=\"rId1\"/>";
    return xml + "</sheets></workbook>";
}

// A header "code" over `rows` rows of one number each, 1, 2, 3, ...
std::string one_number_rows(int rows)
{
    std::string xml = R"(<worksheet><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>code</t></is></c></row>)";
    for (int r = 1; r <= rows; ++r) {
        // Sheet row 1 is the header, so the number r sits in sheet row r + 1: the value 1 is in
        // A2.
        const std::string n = std::to_string(r + 1);
        xml += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + std::to_string(r) + "</v></c></row>";
    }
    return xml + "</sheetData></worksheet>";
}

// Styles of about 100 MB: a date format among fonts and differential formats that
// say nothing of dates.
std::string hundred_megabyte_styles()
{
    std::string fonts, dxfs;
    // Each round adds 48 bytes of font and 51 of differential format, so 1,250,000 rounds come to
    // about 124 million bytes.
    for (int i = 0; i < 1250000; ++i) {
        fonts += R"(<font><sz val="11"/><name val="Calibri"/></font>)";
        dxfs += R"(<dxf><font><b/><color rgb="FF9C0006"/></font></dxf>)";
    }
    // Format 164 is a custom one, defined by its code, and is reached through the second cellXfs
    // entry. The bulk lies on both sides of that entry, so the reader has to get past the fonts to
    // find it.
    return R"(<styleSheet><numFmts count="1"><numFmt numFmtId="164" formatCode="yyyy-mm-dd hh:mm"/></numFmts>)"
           "<fonts>" + fonts + R"(</fonts><cellXfs><xf numFmtId="0"/><xf numFmtId="164"/></cellXfs><dxfs>)" + dxfs +
           "</dxfs></styleSheet>";
}

// Puts a cap on memory for workbooks that are small on disk and large once inflated. Some must be
// refused with a set message, others must be read correctly; the growth in memory is held to the
// same figure for both.
TEST_F(FileSourcesTest, HostileWorkbooksAreReadOrRefusedNamingTheFileWithinTheMemoryTheirTablesNeed)
{
    const std::string sheet_of_a_date =
        R"(<worksheet><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>when</t></is></c></row>)"
        R"(<row r="2"><c r="A2" s="1"><v>45366.25</v></c></row></sheetData></worksheet>)";
    struct Case {
        const char* what;
        // The parts are built by a call, not stored in the table, so the large strings of one case
        // exist only while its zip is written and are freed before memory is measured.
        std::function<std::vector<std::pair<std::string, std::string>>()> entries;
        const char* refusal;                            // nullptr: read
        // Left empty where a refusal is expected; where refusal is null it must be set, because
        // the loop then calls it without testing it.
        std::function<void(DbConnection&)> check = {};  // of a workbook read
    };
    const Case cases[] = {
        {"a sheet part that inflates past the bound",
         [] {
             // Well-formed XML all the way, past the bound on what a workbook inflates to.
             return std::vector<std::pair<std::string, std::string>>{
                 {"xl/workbook.xml", kWorkbookXml}, {"xl/_rels/workbook.xml.rels", kRelsXml},
                 {"xl/worksheets/sheet1.xml", R"(<worksheet><sheetData><row r="1"><c r="A1"><v>1</v></c></row>)" +
                                                  std::string(size_t(kMaxFileSourceBytes) + (1u << 20), ' ') +
                                                  "</sheetData></worksheet>"}};
         },
         "解压后超过"},
        {"a hundred sheets naming one part of 50,000 rows, each within the bound alone",
         [] {
             // Together the sheets would come to 5 million rows, so the bound has to be kept over
             // the whole workbook and not be started afresh for each sheet.
             return std::vector<std::pair<std::string, std::string>>{
                 {"xl/workbook.xml", sheets_naming_one_part(100)}, {"xl/_rels/workbook.xml.rels", kRelsXml},
                 {"xl/worksheets/sheet1.xml", one_number_rows(50000)}};
         },
         "太大，无法读取"},
        {"styles of 100 MB",
         [&sheet_of_a_date] {
             // The sheet is captured by reference, which holds because it is declared before the
             // cases and lives until the test ends.
             return std::vector<std::pair<std::string, std::string>>{
                 {"xl/workbook.xml", kWorkbookXml}, {"xl/_rels/workbook.xml.rels", kRelsXml},
                 {"xl/styles.xml", hundred_megabyte_styles()}, {"xl/worksheets/sheet1.xml", sheet_of_a_date}};
         },
         nullptr,
         [](DbConnection& c) {
             DbRecordSet rs;
             rs.set_connection(c);
             ASSERT_TRUE(rs.open("select * from [S$]")) << rs.last_error();
             EXPECT_EQ(rs.field_name(0), "when");
             ASSERT_EQ(rs.record_count(), 1);
             // The date comes out right only if the custom format was found among the 100 MB of
             // styles; otherwise the field would show the bare serial 45366.25.
             EXPECT_EQ(rs.field_text(0), "2024-03-15 06:00:00");
         }},
        {"a million one-number rows",
         [] {
             return std::vector<std::pair<std::string, std::string>>{
                 {"xl/workbook.xml", kWorkbookXml}, {"xl/_rels/workbook.xml.rels", kRelsXml},
                 {"xl/worksheets/sheet1.xml", one_number_rows(1000000)}};
         },
         nullptr,
         [](DbConnection& c) {
             DbRecordSet rs;
             rs.set_connection(c);
             ASSERT_TRUE(rs.open("select count(*), min(code), max(code) from [S$]")) << rs.last_error();
             // The count with the smallest and largest value shows that neither end of the sheet
             // was dropped.
             EXPECT_EQ(rs.field_long(0), 1000000);
             EXPECT_EQ(rs.field_long(1), 1);
             EXPECT_EQ(rs.field_long(2), 1000000);
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = (dir_ / ("hostile" + std::to_string(n++) + ".xlsx")).string();
        ASSERT_TRUE(write_zip(path, c.entries()));
        EXPECT_LT(fs::file_size(path), 16u << 20) << "small on disk";
        reset_resident_peak();
        const long before = resident_peak_kb();
        {
            // The inner block closes the connection and frees its tables before the next case. The
            // peak is a high-water mark, so the check after the block still sees the most that was
            // held.
            DbConnection con;
            const bool opened = con.open_excel(path);
            if (c.refusal) {
                EXPECT_FALSE(opened);
                EXPECT_NE(con.last_error().find(path), std::string::npos) << con.last_error();
                EXPECT_NE(con.last_error().find(c.refusal), std::string::npos) << con.last_error();
            } else {
                ASSERT_TRUE(opened) << con.last_error();
                // An ASSERT that fails inside the check returns from the lambda alone, so the
                // memory check below still runs.
                c.check(con);
            }
        }
        // Far below what the parts inflate to: the reader holds the table, never a part.
        // (A table of a million rows takes some 40 MB; the sanitizers hold freed
        // memory back for a while, which the bound leaves room for.)
        EXPECT_LT((resident_peak_kb() - before) >> 10, 200) << "MB the read took";
    }
}

// The Jet 3 fixture with one byte changed in its catalogue: libmdb's catalogue
// reading then loops for good, quietly or printing a complaint again and again.
struct LoopingDamage {
    const char* what;
    size_t offset;
    char byte;
};
const LoopingDamage kLoopingDamage[] = {
    {"quiet", 95592, '\x00'},
    {"printing on standard error", 96269, '\xff'},
};

// Whether some process still has `path` among its arguments.
bool a_process_reads(const std::string& path)
{
    for (const auto& e : fs::directory_iterator("/proc")) {
        // The arguments in cmdline are separated by zero bytes, which std::string::find passes
        // over. A process that ended since the listing gives empty text and does not match.
        const std::string cmdline = read_bytes(e.path() / "cmdline");
        // The test's own process is left out by its id, so the answer is about other processes.
        if (cmdline.find(path) != std::string::npos && e.path().filename() != std::to_string(::getpid()))
            return true;
    }
    return false;
}

TEST_F(FileSourcesTest, AnAccessFileThatLoopsTheLibraryIsRefusedAsTimedOutAndItsReaderEnded)
{
    const std::string sound = read_bytes(access_fixtures() / "jet3-mixed-types.mdb");
    // Another version of the fixture would put the changed bytes somewhere else, and the test
    // would no longer produce the endless loop. The check stops it here instead.
    ASSERT_EQ(sound.size(), 118784u);
    for (const LoopingDamage& d : kLoopingDamage) {
        std::string bytes = sound;
        bytes[d.offset] = d.byte;
        // The byte decides the name: zero gives "quiet", the other "loud". Two names also keep the
        // process search of one case from matching a reader of the other.
        const std::string path = write(std::string("looping-") + (d.byte ? "loud" : "quiet") + ".mdb", bytes);
        DbConnection c;
        EXPECT_FALSE(c.open_access(path)) << d.what;
        // The refusal must say that the time ran out, which tells this outcome from that of a
        // reader that ended by itself.
        EXPECT_NE(c.last_error().find("超时"), std::string::npos) << d.what << ": " << c.last_error();
        EXPECT_NE(c.last_error().find(path), std::string::npos) << d.what << ": " << c.last_error();
        // The reader has the file's path among its arguments, so searching for the path finds it.
        // It must be gone by the time the open has returned, not some time later.
        EXPECT_FALSE(a_process_reads(path)) << d.what << ": the reader was left running";
        EXPECT_EQ(read_bytes(path), bytes) << d.what;
    }
}

TEST_F(FileSourcesTest, AccessReaderThatDiesSaysSoAndPassesOnItsStandardError)
{
    // A reader that reports on standard error and is killed before it answers, as
    // one stopped by a sanitizer is.
    const std::string path = write("any.mdb", read_bytes(access_fixtures() / "jet4-users.mdb"));
    // Stands in for the real starter. It must hand back the child's process id with the read ends
    // of its standard output and standard error, and read_access_in_child does the rest.
    const AccessChildStarter dying = [](const std::string&, AccessChild& child, std::string&) {
        int out[2], err[2];
        if (::pipe(out) != 0 || ::pipe(err) != 0)
            return false;
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(err[1], 2);
            // The child uses plain system calls and then kills itself, so it never gets back into
            // the test program's code, of which it is a copy after the fork. SIGKILL cannot be
            // caught, so nothing runs after it.
            const char report[] = "==1==ERROR: AddressSanitizer: a report\n";
            (void)!::write(2, report, sizeof report - 1);
            ::raise(SIGKILL);
        }
        ::close(out[1]);
        ::close(err[1]);
        // The write ends are closed in the parent first. The child then holds the last ones, and
        // its death gives the reader an end of file instead of a wait that lasts until the time
        // limit.
        child = {pid, out[0], err[0]};
        return pid > 0;
    };
    std::vector<LoadedTable> tables;
    std::string error;
    AccessChildOutcome outcome;
    ::testing::internal::CaptureStderr();
    // The child dies at once, so the 30 seconds should not be used up; the outcome checked below
    // must be "failed" and not a timeout.
    EXPECT_FALSE(read_access_in_child(path, dying, std::chrono::seconds(30), tables, error, &outcome));
    const std::string passed_on = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(outcome.end, AccessChildEnd::failed);
    // The signal number is part of the message: SIGKILL is 9.
    EXPECT_NE(error.find("信号 9"), std::string::npos) << error;
    EXPECT_NE(error.find(path), std::string::npos) << error;
    // What the child printed is passed on to the test's own standard error, so a sanitizer's
    // report is not lost with the process.
    EXPECT_NE(passed_on.find("AddressSanitizer: a report"), std::string::npos) << passed_on;
    EXPECT_TRUE(tables.empty());
}

// Little- and big-endian integers as the table and memo files hold them.
std::string le_bytes(uint64_t v, int n)
{
    // The lowest byte comes first: 0x0102 in two bytes gives 02 01. Bytes of v beyond n are
    // dropped.
    std::string out;
    for (int i = 0; i < n; ++i)
        out.push_back(char((v >> (8 * i)) & 0xFF));
    return out;
}

std::string be_bytes(uint64_t v, int n)
{
    // The same bytes reversed, so 64 in two bytes gives 00 40.
    std::string out = le_bytes(v, n);
    return std::string(out.rbegin(), out.rend());
}

// Bytes laid into a file at an offset, the file growing (with zeros) to hold them.
void put_at(std::string& file, size_t at, const std::string& bytes)
{
    // A file is grown but never cut, so the blocks of a memo file can be laid in any order, and
    // whatever is not written stays zero.
    if (file.size() < at + bytes.size())
        file.resize(at + bytes.size(), '\0');
    file.replace(at, bytes.size(), bytes);
}

// A column as its descriptor needs it. The width is in bytes within the record, which for a memo
// field is the width of the block number and not of the text.
struct DbfField {
    const char* name;
    char type;
    int width;
};

// A dBase table: its header (version byte, language driver), the field descriptors,
// and each record as its fields' bytes end to end.
std::string dbf_bytes(unsigned char version, unsigned char language, const std::vector<DbfField>& fields,
                      const std::vector<std::string>& records)
{
    // Starts at 1 for the deletion mark in front of each record. With a code field of 5 and a memo
    // field of 10 a record takes 16 bytes.
    size_t record_length = 1;
    for (const DbfField& f : fields)
        record_length += size_t(f.width);
    std::string out(32, '\0');
    out[0] = char(version);
    // Bytes 1 to 3 are the date of the last update: years since 1900, month and day.
    out[1] = 124, out[2] = 5, out[3] = 17;
    put_at(out, 4, le_bytes(records.size(), 4));
    // The header length is 32 bytes, 32 more for each field and 1 for the end mark: 97 for two
    // fields. Records start at that offset.
    put_at(out, 8, le_bytes(32 + 32 * fields.size() + 1, 2));
    put_at(out, 10, le_bytes(record_length, 2));
    out[29] = char(language);
    for (const DbfField& f : fields) {
        // The name is padded with zeros by the descriptor's own fill. It must stay short enough
        // not to reach the type letter at byte 11.
        std::string d(32, '\0');
        d.replace(0, std::strlen(f.name), f.name);
        d[11] = f.type;
        d[16] = char(f.width);
        out += d;
    }
    out += '\x0D';
    for (const std::string& r : records) {
        // Catches a test whose field bytes do not add up to the declared widths, which would shift
        // all the records after it.
        EXPECT_EQ(r.size() + 1, record_length) << r;
        // The space is the deletion mark of a live record.
        out += ' ' + r;
    }
    return out + '\x1A';
}

// Memo blocks as each format lays them.
const std::string kDbase4Mark("\xFF\xFF\x08\x00", 4);
// The length in a dBase IV block counts its own 8 header bytes: "Pear tart" has 9 bytes and is
// stored with 17.
std::string dbase4_memo(const std::string& text) { return kDbase4Mark + le_bytes(8 + text.size(), 4) + text; }
// Unlike dBase IV, the FoxPro length counts the data alone, and both numbers are big-endian. The
// tests use type 1 for text and 2 for an object.
std::string foxpro_memo(uint32_t type, const std::string& text)
{
    return be_bytes(type, 4) + be_bytes(text.size(), 4) + text;
}

std::string ten_digits(uint64_t block)
{
    // The number is set to the right among spaces, as in eight spaces and "40". It must have ten
    // digits at most, or the subtraction would wrap around.
    const std::string n = std::to_string(block);
    return std::string(10 - n.size(), ' ') + n;
}

// A table of a code field and a memo field, with its memo file beside it; the memo
// file stretched (sparse) to `memo_size` when that is larger.
struct MemoTable {
    unsigned char version;
    unsigned char language;
    // Despite its name this is the extension, added to the table's stem. Its letter case is kept,
    // so a test can give a .FPT beside a .dbf.
    const char* memo_name;
    std::string memo;
    // Ten for block numbers written as digits, 4 for binary ones. Each entry of blocks must be
    // exactly this long, which dbf_bytes checks.
    int memo_width;
    std::vector<std::string> blocks;  // each record's memo field bytes
    uint64_t memo_size = 0;
};

std::string write_memo_table(const fs::path& dir, const std::string& stem, const MemoTable& t)
{
    std::vector<std::string> records;
    for (size_t i = 0; i < t.blocks.size(); ++i) {
        const std::string code = "R" + std::to_string(i + 1);
        // The code is padded to 5 bytes, the width of the CODE field, so the block number starts
        // where the NOTE field does.
        records.push_back(code + std::string(5 - code.size(), ' ') + t.blocks[i]);
    }
    const fs::path table = dir / (stem + ".dbf"), memo = dir / (stem + t.memo_name);
    std::ofstream(table, std::ios::binary)
        << dbf_bytes(t.version, t.language, {{"CODE", 'C', 5}, {"NOTE", 'M', t.memo_width}}, records);
    std::ofstream(memo, std::ios::binary) << t.memo;
    // Extending the file leaves a hole that reads as zeros and takes no disk space. The file is
    // not shortened here, and the default of 0 leaves it as written.
    if (t.memo_size > t.memo.size())
        fs::resize_file(memo, t.memo_size);
    return table.string();
}

// A memo field reads as its text from the memo file beside the table, whichever of
// the three layouts it has; a memo that is not there reads as a blank field does.
TEST_F(FileSourcesTest, DbaseMemoFieldsReadTheirTextFromTheMemoFile)
{
    const std::string long_text = std::string(700, 'w') + " end";
    // dBase III leaves its memo header past the next free block as it was: the bytes
    // where dBase IV keeps a block size are no block size here.
    std::string dbase3(512, '\0');
    // Blocks are 512 bytes, so block 1 is at 512, block 2 at 1024 and block 5 at 2560. The 7 put
    // at byte 20 must be ignored; taken as a block size it would send each lookup to the wrong
    // place.
    put_at(dbase3, 0, le_bytes(5, 4));
    dbase3[16] = 0x03;
    put_at(dbase3, 20, le_bytes(7, 2));
    // The two spaces before the line break must survive, and the length 26 is that of the text
    // with its two end marks.
    put_at(dbase3, 512, std::string("Apple pie, baked  \r\nwarm\x1A\x1A", 26));
    // 704 bytes from offset 1024 run past the block boundary at 1536, so the text must be read on
    // until the end mark is met.
    put_at(dbase3, 1024, long_text + "\x1A\x1A");
    // Block 5 holds end marks and no text, and the case expects it to read as null.
    put_at(dbase3, 2560, "\x1A\x1A");

    std::string dbase4(1024, '\0');
    put_at(dbase4, 0, le_bytes(4, 4));
    // Here byte 20 does hold the block size, so block 1 starts at 1024 and block 3 at 3072.
    put_at(dbase4, 20, le_bytes(1024, 2));
    // The ZZZZ after the text must not be read: the length ends the memo, and no end mark follows
    // it.
    put_at(dbase4, 1024, dbase4_memo("Pear tart") + "ZZZZ");
    put_at(dbase4, 2048, "Plum\x1A\x1Ajunk");  // no block header: read as dBase III writes it
    put_at(dbase4, 3072, dbase4_memo(long_text));

    std::string foxpro(512, '\0');
    put_at(foxpro, 0, be_bytes(11, 4));
    // The block size is 64, so block 8 starts at 512 and block 9 at 576. Had the size been read as
    // little-endian, both lookups would miss.
    put_at(foxpro, 6, be_bytes(64, 2));
    put_at(foxpro, 512, foxpro_memo(1, "Quince jam") + "ZZZZ");
    put_at(foxpro, 576, foxpro_memo(1, long_text));

    std::string gbk(512, '\0');
    // GBK bytes for the text the case expects, converted by the language byte 0x7A in the table's
    // header.
    put_at(gbk, 512, "\xC6\xBB\xB9\xFB \xD6\xD6\x1A\x1A");

    using Text = std::optional<std::string>;
    // An empty optional asks for a null value. Blank digits, ten zeros and a binary 0 all mean
    // that the record has no memo, so the reader must not look up block 0, where the memo file's
    // header is.
    const struct Case {
        const char* what;
        MemoTable table;
        std::vector<Text> notes;
    } cases[] = {
        {"dBase III: to the first end mark, across blocks",
         {0x83, 0, ".dbt", dbase3, 10,
          {ten_digits(1), ten_digits(2), std::string(10, ' '), "0000000000", ten_digits(5)}},
         {"Apple pie, baked  \r\nwarm", long_text, std::nullopt, std::nullopt, std::nullopt}},
        {"dBase IV: the length in the block header, blocks of the header's size",
         {0x8B, 0, ".dbt", dbase4, 10, {ten_digits(1), ten_digits(2), ten_digits(3)}},
         {"Pear tart", "Plum", long_text}},
        {"Visual FoxPro: 4-byte block numbers, the header's big-endian block size",
         {0x30, 0, ".fpt", foxpro, 4, {le_bytes(8, 4), le_bytes(0, 4), le_bytes(9, 4)}},
         {"Quince jam", std::nullopt, long_text}},
        {"FoxPro 2: ten digits, the memo file's name in capitals",
         {0xF5, 0, ".FPT", foxpro, 10, {ten_digits(9), ten_digits(8)}},
         {long_text, "Quince jam"}},
        {"GBK text under a GBK code page", {0x83, 0x7A, ".dbt", gbk, 10, {ten_digits(1)}}, {"苹果 种"}},
        {"a memo at the start of a memo file of 1 GB",
         {0x30, 0, ".fpt", foxpro, 4, {le_bytes(8, 4)}, uint64_t(1) << 30},
         {"Quince jam"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = write_memo_table(dir_, "memo" + std::to_string(n++), c.table);
        LoadedTable t;
        std::string error;
        reset_resident_peak();
        const long before = resident_peak_kb();
        ASSERT_TRUE(read_dbase_table(path, t, error)) << error;
        // The last case has a memo file of 1 GB, so a reader that loaded the file whole would go
        // far beyond 64 MB.
        EXPECT_LT((resident_peak_kb() - before) >> 10, 64) << "the memo file was read whole";
        ASSERT_EQ(t.columns, (std::vector<std::string>{"CODE", "NOTE"}));
        ASSERT_EQ(t.rows.size(), c.notes.size());
        for (size_t r = 0; r < c.notes.size(); ++r) {
            SCOPED_TRACE(r);
            EXPECT_EQ(t.rows[r][0].text, "R" + std::to_string(r + 1));
            const Value& v = t.rows[r][1];
            // The kind is checked as well as the text, because a null and an empty text would look
            // alike by their text.
            if (c.notes[r]) {
                EXPECT_EQ(v.kind, ValueKind::text);
                EXPECT_EQ(v.text, *c.notes[r]);
            } else {
                EXPECT_EQ(v.kind, ValueKind::null) << v.text;
            }
        }
    }

    // A general field's object is kept as its bytes, zeros and all.
    std::string object(512, '\0');
    put_at(object, 6, be_bytes(64, 2));
    // The length 7 is given because the object holds a zero byte, which would end the string
    // early. The type is 2, and the field is declared 'G' below, so no text conversion may touch
    // the bytes.
    put_at(object, 512, foxpro_memo(2, std::string("\x89PNG\0\x01 ", 7)));
    std::ofstream(dir_ / "object.dbf", std::ios::binary)
        << dbf_bytes(0x30, 0, {{"PIC", 'G', 4}}, {le_bytes(8, 4)});
    std::ofstream(dir_ / "object.fpt", std::ios::binary) << object;
    LoadedTable t;
    std::string error;
    ASSERT_TRUE(read_dbase_table((dir_ / "object.dbf").string(), t, error)) << error;
    ASSERT_EQ(t.rows.size(), 1u);
    EXPECT_EQ(t.rows[0][0].kind, ValueKind::bytes);
    EXPECT_EQ(t.rows[0][0].text, std::string("\x89PNG\0\x01 ", 7));
}

// The memo text reaches a label the way the user reads the table: a statement over
// the dBase folder.
TEST_F(FileSourcesTest, ARecordsetOverADbaseFolderGivesTheMemoText)
{
    std::string memo(512, '\0');
    put_at(memo, 512, "Ship with care\x1A\x1A");
    // The table gets a folder of its own, which the connection names as its data source; the .dbf
    // files in it become the tables.
    const fs::path folder = dir_ / "tables";
    fs::create_directories(folder);
    write_memo_table(folder, "stock", {0x83, 0, ".dbt", memo, 10, {ten_digits(1), std::string(10, ' ')}});
    DbConnection c;
    // The connection is made from a full connection string, so the choice of the dBase source from
    // the extended properties is tested along with the read.
    ASSERT_TRUE(c.open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + folder.string() +
                       "/;Extended Properties=dBASE IV;"))
        << c.last_error();
    DbRecordSet rs;
    rs.set_connection(c);
    ASSERT_TRUE(rs.open("select * from [stock.dbf]")) << rs.last_error();
    ASSERT_EQ(rs.record_count(), 2);
    EXPECT_EQ(rs.field_text("CODE"), "R1");
    EXPECT_EQ(rs.field_text("NOTE"), "Ship with care");
    rs.move_next();
    // The blank memo is a null in the loaded table and shows as empty text in the recordset.
    EXPECT_EQ(rs.field_text("NOTE"), "");
}

// A memo file that does not hold what the table points at refuses the table, naming
// both files, without holding more than one value's bound.
TEST_F(FileSourcesTest, ADamagedOrOverlongMemoRefusesTheTable)
{
    std::string dbase3(1024, '\0');
    put_at(dbase3, 512, "fine\x1A\x1A");
    std::string dbase4(1024, '\0');
    // The header claims 100,000 bytes in a file of 1,024, so the length has to be checked against
    // the file before it is trusted.
    put_at(dbase4, 512, kDbase4Mark + le_bytes(100000, 4) + "short");
    std::string dbase4_short(1024, '\0');
    // A length of 5 is less than the 8 header bytes it should include; taking 8 from it unsigned
    // would wrap to a huge number.
    put_at(dbase4_short, 512, kDbase4Mark + le_bytes(5, 4));
    std::string foxpro(512, '\0');
    put_at(foxpro, 6, be_bytes(64, 2));
    put_at(foxpro, 512, foxpro_memo(1, "Quince jam"));
    std::string foxpro_long = foxpro;
    put_at(foxpro_long, 512, be_bytes(1, 4) + be_bytes(5000, 4) + "Quince jam");
    // Cut at 516, the file holds 4 of the 8 bytes of the block header at 512.
    std::string foxpro_cut = foxpro.substr(0, 516);

    // The stretched size keeps the overlong lengths inside the file, so it is the bound on a value
    // that refuses them and not the end of the file.
    const uint64_t big = uint64_t(512) << 20;  // sparse: the file costs no disk
    std::string fox_over = foxpro;
    put_at(fox_over, 512, be_bytes(1, 4) + be_bytes(kMaxValueBytes + 1, 4));
    std::string dbase4_over(512, '\0');
    // The added 8 is the block header, so the text itself is one byte past the bound.
    put_at(dbase4_over, 512, kDbase4Mark + le_bytes(8 + kMaxValueBytes + 1, 4));
    std::string dbase3_over(1024, '\0');  // zeros to the end: no end mark within the bound

    const char* damaged = "dBase 表的备注文件已损坏（";
    const char* too_long = "dBase 的字段“NOTE”有一个值超过 1 MB";
    // In the case of block 0xFFFFFFFF, blocks of 64 bytes put the offset near 256 GB, which does
    // not fit 32 bits; cut to that size it could land inside the file and read the wrong bytes.
    const struct Case {
        const char* what;
        MemoTable table;
        const char* message;
    } cases[] = {
        {"a dBase III block past the end", {0x83, 0, ".dbt", dbase3, 10, {ten_digits(1), ten_digits(40)}}, damaged},
        {"a block number that is no number", {0x83, 0, ".dbt", dbase3, 10, {"     12x4 "}}, damaged},
        {"a dBase IV length past the end", {0x8B, 0, ".dbt", dbase4, 10, {ten_digits(1)}}, damaged},
        {"a dBase IV length shorter than its block header", {0x8B, 0, ".dbt", dbase4_short, 10, {ten_digits(1)}},
         damaged},
        {"a FoxPro block past the end", {0x30, 0, ".fpt", foxpro, 4, {le_bytes(8, 4), le_bytes(4000, 4)}}, damaged},
        {"a FoxPro block number past any file", {0x30, 0, ".fpt", foxpro, 4, {le_bytes(0xFFFFFFFF, 4)}}, damaged},
        {"a FoxPro length past the end", {0x30, 0, ".fpt", foxpro_long, 4, {le_bytes(8, 4)}}, damaged},
        {"a FoxPro block header cut short", {0x30, 0, ".fpt", foxpro_cut, 4, {le_bytes(8, 4)}}, damaged},
        {"a FoxPro length past the value bound", {0x30, 0, ".fpt", fox_over, 4, {le_bytes(8, 4)}, big}, too_long},
        {"a dBase IV length past the value bound", {0x8B, 0, ".dbt", dbase4_over, 10, {ten_digits(1)}, big},
         too_long},
        {"dBase III text with no end mark within the value bound",
         {0x83, 0, ".dbt", dbase3_over, 10, {ten_digits(1)}, big}, too_long},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string stem = "bad" + std::to_string(n++);
        const std::string path = write_memo_table(dir_, stem, c.table);
        LoadedTable t;
        std::string error;
        reset_resident_peak();
        const long before = resident_peak_kb();
        EXPECT_FALSE(read_dbase_table(path, t, error));
        EXPECT_LT((resident_peak_kb() - before) >> 10, 64) << "the refusal took that much memory";
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_NE(error.find(path), std::string::npos) << error;
        // Compares pointers, which works because the cases hold this very pointer. The refusal for
        // an overlong value names the field, and the memo file's name is not asked of it.
        if (c.message == damaged) {
            EXPECT_NE(error.find((dir_ / (stem + c.table.memo_name)).string()), std::string::npos) << error;
        }
    }
}

// Records may all name one long memo: together they are bounded as a whole table is.
TEST_F(FileSourcesTest, RecordsSharingALongMemoAreBoundedAsATable)
{
    std::string memo(512, '\0');
    put_at(memo, 512, std::string(kMaxValueBytes, 'm') + "\x1A\x1A");
    // All 300 records point at block 1. The memo is exactly at the bound and passes by itself, but
    // the table would hold 300 MB made from a memo file of little more than 1 MB.
    const std::vector<std::string> blocks(300, ten_digits(1));
    const std::string path = write_memo_table(dir_, "shared", {0x83, 0, ".dbt", memo, 10, blocks});
    LoadedTable t;
    std::string error;
    EXPECT_FALSE(read_dbase_table(path, t, error));
    EXPECT_NE(error.find("dBase 表太大，无法读取：" + path), std::string::npos) << error;
}

// A record whose values together pass the record bound is refused by the reader of
// each file kind, naming the record and the file; one within it reads.
TEST_F(FileSourcesTest, ARecordPastTheRecordBoundIsRefusedNamingTheRecordAndTheFile)
{
    // 921,600 bytes, within the bound on one value. Four make 3,686,400 and stay below 4 MB, or
    // 4,194,304; five make 4,608,000 and pass it.
    const std::string near(900 << 10, 'w');
    struct Case {
        const char* what;
        int values;          // of 900 KB, in the second record; of an .xls, its bytes in thousandths of a MB
        const char* said;    // nullptr: the table reads
    };
    const Case cases[] = {
        {"an xlsx row of four values of 900 KB", 4, nullptr},
        {"an xlsx row of five values of 900 KB", 5, "数据源 Excel 的数据表“S$”的第 2 条记录的值合起来超过 4 MB"},
        {"an xls row of 3.99 MB, in cells of 32,767 characters", 3990, nullptr},
        {"an xls row of 4.01 MB, in cells of 32,767 characters", 4010,
         "数据源 Excel 的数据表“S$”的第 2 条记录的值合起来超过 4 MB"},
        {"a dBase record of four memos of 900 KB", 4, nullptr},
        {"a dBase record of five memos of 900 KB", 5, "数据源 dBase 的第 2 条记录的值合起来超过 4 MB"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The description picks the branch: "xlsx" goes to the zip, "xls row" to xlwt and the rest
        // to dBase. Rewording a case can therefore change what it tests.
        const bool excel = std::string(c.what).find("xlsx") != std::string::npos;
        const bool xls = std::string(c.what).find("xls row") != std::string::npos;
        std::string path;
        LoadedTable t;
        std::string error;
        bool read = false;
        if (xls) {
            // Written by xlwt: the header row, record 1, then record 2 as wide as the case says.
            path = (dir_ / ("wide" + std::to_string(n++) + ".xls")).string();
            std::ofstream(dir_ / "wide.py") << "import sys, xlwt\n"
                                               "total = int(sys.argv[2])\n"
                                               "book = xlwt.Workbook()\n"
                                               "sheet = book.add_sheet('S')\n"
                                               "sheet.write(0, 0, 'code')\n"
                                               "sheet.write(1, 0, 'a')\n"
                                               "col = 0\n"
                                               "while total > 0:\n"
                                               "    n = min(total, 32767)\n"
                                               "    sheet.write(2, col, ('%d' % (col % 10)) * n)\n"
                                               "    total -= n\n"
                                               "    col += 1\n"
                                               "book.save(sys.argv[1])\n";
            // 3990 gives 4,183,818 bytes and 4010 gives 4,204,789, just below and just above
            // 4,194,304. In cells of 32,767 characters, the most an .xls cell holds, that is 128
            // and 129 columns, within the format's 256.
            const size_t bytes = size_t(c.values) * (1 << 20) / 1000;
            // The script gets the output path and the byte count as its arguments. A result other
            // than 0 also covers a Python without the xlwt module.
            ASSERT_EQ(std::system(("/usr/bin/python3 '" + (dir_ / "wide.py").string() + "' '" + path + "' " +
                                   std::to_string(bytes)).c_str()),
                      0)
                << "python3-xlwt is needed";
            DbConnection con;
            read = con.open_excel(path);
            error = con.last_error();
        } else if (excel) {
            std::string row3;
            // Cell references are built from one letter, A3 to E3 for five values, which is enough
            // for up to 26.
            for (int k = 0; k < c.values; ++k)
                row3 += "<c r=\"" + std::string(1, char('A' + k)) + "3\" t=\"inlineStr\"><is><t>" + near + "</t></is></c>";
            path = (dir_ / ("wide" + std::to_string(n++) + ".xlsx")).string();
            ASSERT_TRUE(write_zip(path, {{"xl/workbook.xml", kWorkbookXml},
                                         {"xl/_rels/workbook.xml.rels", kRelsXml},
                                         {"xl/worksheets/sheet1.xml",
                                          R"(<worksheet><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>code</t></is></c></row>)"
                                          R"(<row r="2"><c r="A2" t="inlineStr"><is><t>a</t></is></c></row><row r="3">)" +
                                              row3 + "</row></sheetData></worksheet>"}}));
            DbConnection con;
            read = con.open_excel(path);
            error = con.last_error();
        } else {
            // Every memo field of the second record names the one long memo.
            std::string memo(512, '\0');
            put_at(memo, 512, near + "\x1A\x1A");
            std::vector<DbfField> fields{{"CODE", 'C', 5}};
            std::string first = "R1   ", second = "R2   ";
            // DbfField keeps a pointer to its name, so the names must outlive the loop. There are
            // five, the most that a case may ask for.
            static const char* names[] = {"N1", "N2", "N3", "N4", "N5"};
            for (int k = 0; k < c.values; ++k) {
                fields.push_back({names[k], 'M', 10});
                // The first record leaves its memo fields blank, so the refusal has to name record
                // 2 and not simply the first one read.
                first += std::string(10, ' ');
                second += ten_digits(1);
            }
            const std::string stem = "wide" + std::to_string(n++);
            path = (dir_ / (stem + ".dbf")).string();
            std::ofstream(path, std::ios::binary) << dbf_bytes(0x83, 0, fields, {first, second});
            std::ofstream(dir_ / (stem + ".dbt"), std::ios::binary) << memo;
            read = read_dbase_table(path, t, error);
        }
        if (!c.said) {
            EXPECT_TRUE(read) << error;
            continue;
        }
        EXPECT_FALSE(read);
        // Errors are cut to 600 bytes when shown, so that a message quoting a value by mistake
        // does not flood the test's output.
        EXPECT_NE(error.find(c.said), std::string::npos) << error.substr(0, 600);
        EXPECT_NE(error.find(path), std::string::npos) << error.substr(0, 600);
        EXPECT_LT(error.size(), 1000u);
    }
}

TEST_F(FileSourcesTest, DbaseTableThatIsGoneFailsWhenRead)
{
    const std::string folder = (dir_ / "tables").string();
    fs::create_directories(folder);
    DbConnection c;
    // The folder is there but empty, and opening the connection succeeds: the open asks for the
    // folder and not for a particular table. The lack of stock.dbf shows when a statement names
    // it.
    ASSERT_TRUE(c.open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + folder + "/;Extended Properties=dBASE IV;"))
        << c.last_error();
    DbRecordSet rs;
    rs.set_connection(c);
    EXPECT_FALSE(rs.open("select * from [stock.dbf]"));
    EXPECT_FALSE(rs.last_error().empty());
}

} // namespace
} // namespace kv::ado
