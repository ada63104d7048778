// Batch imports of the data layer's 25-row fixture from every file kind give the
// same grid; files and tables that are not there are refused with their reason.

#include "data/testing/fixture_files.h"
#include "vardata/batch_import.h"
#include "vardata/batch_targets.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace kv::vardata {
namespace {

namespace fs = std::filesystem;
using namespace kv::data::fixture;

// Each test gets its own new folder under /tmp, so files written by one test cannot be seen by
// another, and the counts of folder entries stay exact. path() turns a bare file name into a full
// path inside that folder.
class BatchImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so the template has to be a writable
        // array and not a pointer to a string literal.
        char tmpl[] = "/tmp/kv-batchimp-XXXXXX";
        dir_ = ::mkdtemp(tmpl);
    }
    // TearDown also runs after a failed ASSERT has left the test body early, so the folder goes in
    // that case too.
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    fs::path dir_;
};

// Binary mode keeps the bytes as they are on disk, which the comparison with the original content
// relies on.
std::string read_all(const std::string& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The value cells of data rows from `first` on.
std::vector<Row> values(const BatchGrid& g, int first = 1)
{
    std::vector<Row> out;
    for (int r = first; r < g.rows; ++r) {
        Row row;
        // Columns 0 and 1 hold the tick and the quantity, so values start at column 2. Row 0 holds
        // the headings, which is why `first` defaults to 1.
        for (int c = 2; c < g.cols; ++c)
            row.push_back(g.at(r, c).text);
        out.push_back(row);
    }
    return out;
}

// An imported row starts ticked, with quantity "1" and its first value cell centred. The heading
// row is left out because it has no tick or quantity of its own.
void expect_import_defaults(const BatchGrid& g, const std::string& what)
{
    for (int r = 1; r < g.rows; ++r) {
        EXPECT_TRUE(g.at(r, 0).checked) << what << " row " << r;
        EXPECT_EQ(g.at(r, 1).text, "1") << what << " row " << r;
        EXPECT_EQ(g.at(r, 2).align, CellAlign::centre) << what;
    }
}

TEST_F(BatchImportTest, EveryFileKindGivesTheFixtureGrid)
{
    // The same rows are written in three database kinds and two text encodings, then compared with
    // this one expected list, so a difference in how a reader formats a cell shows up here.
    const std::vector<Row> expected = fixture_rows();
    ASSERT_TRUE(write_sqlite(path("fixture.db")));
    ASSERT_TRUE(write_xlsx(path("fixture.xlsx")));
    ASSERT_TRUE(write_xls(dir_, path("fixture.xls"))) << "python3-xlwt is needed to write the .xls copy";

    // A workbook sheet is listed and opened by its name with a "$" after it, while a SQLite table
    // goes by its bare name.
    const std::pair<const char*, const char*> tables[] = {
        {"fixture.db", "fixture"}, {"fixture.xlsx", "fixture$"}, {"fixture.xls", "fixture$"}};
    for (const auto& [file, table] : tables) {
        std::vector<std::string> listed;
        ASSERT_TRUE(list_import_tables(path(file), "", listed)) << file;
        ASSERT_FALSE(listed.empty()) << file;
        // The listed name is the one passed to the import below, so this also checks that a choice
        // from the list can be opened.
        EXPECT_EQ(listed.front(), table) << file;
        ImportedTable t;
        std::string error;
        ASSERT_TRUE(import_database_table(path(file), "", table, t, &error)) << file << ": " << error;
        // With true the headings come from the table's own column names; with false they are the
        // prefix and a number, as the text half below shows with "字段1".
        const BatchGrid g = imported_grid(t, true, "字段");
        // Eight columns are the tick, the quantity and the six fixture fields.
        EXPECT_EQ(g.cols, 8) << file;
        Row headings;
        for (int c = 2; c < g.cols; ++c)
            headings.push_back(g.at(0, c).text);
        EXPECT_EQ(headings, kNames) << file;
        EXPECT_EQ(g.at(0, 0).text, "启用");
        EXPECT_EQ(values(g), expected) << file;
        expect_import_defaults(g, file);
    }

    // Text in GBK and UTF-8 with a mark: the names line is the first record, headings are numbered.
    for (const auto& [file, enc] : {std::pair{"gbk.csv", Encoding::gbk}, std::pair{"bom.txt", Encoding::utf8_bom}}) {
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before the import opens it.
        std::ofstream(path(file), std::ios::binary) << encode(delimited_text(","), enc);
        ImportedTable t;
        ASSERT_TRUE(import_text_table(path(file), ",", t)) << file;
        const BatchGrid g = imported_grid(t, false, "字段");
        EXPECT_EQ(g.at(0, 2).text, "字段1");
        EXPECT_EQ(g.at(0, 7).text, "字段6");
        // The flag is false here, so the names line is data in row 1 and the fixture rows begin at
        // row 2. That is why the two checks start at different rows.
        EXPECT_EQ(values(g, 1).front(), kNames) << file;
        EXPECT_EQ(values(g, 2), expected) << file;
        expect_import_defaults(g, file);
    }
}

TEST_F(BatchImportTest, TextLinesFollowTheFirstLinesWidth)
{
    // The first line has three fields, which fixes the width. The second line loses "4" and "5",
    // the third is filled up with two empty values, and the last CR LF adds no fourth record.
    std::ofstream(path("a.txt"), std::ios::binary) << "a,b,c\r\n1,2,3,4,5\r\nx\r\n";
    ImportedTable t;
    ASSERT_TRUE(import_text_table(path("a.txt"), ",", t));
    const BatchGrid g = imported_grid(t, false, "字段");
    // Three value columns after the tick and the quantity.
    EXPECT_EQ(g.cols, 5);
    EXPECT_EQ(values(g), (std::vector<Row>{{"a", "b", "c"}, {"1", "2", "3"}, {"x", "", ""}}));
    // One record per line keeps the separators in the value.
    ASSERT_TRUE(import_text_table(path("a.txt"), "\r\n", t));
    // The same ImportedTable is used again, so this also shows that a new import replaces the
    // earlier rows instead of adding to them.
    EXPECT_EQ(values(imported_grid(t, false, "字段")), (std::vector<Row>{{"a,b,c"}, {"1,2,3,4,5"}, {"x"}}));
}

// A cell holding a line break, saved by a spreadsheet as a quoted field across two
// lines, is one value of one record; one record per line leaves lines alone.
TEST_F(BatchImportTest, AQuotedCellWithALineBreakIsOneValue)
{
    std::ofstream(path("sheet.csv"), std::ios::binary) << "code,note,qty\n1,\"line one\nline two\",5\n2,plain,6\n";
    ImportedTable t;
    ASSERT_TRUE(import_text_table(path("sheet.csv"), ",", t));
    EXPECT_EQ(values(imported_grid(t, false, "字段")),
              (std::vector<Row>{{"code", "note", "qty"}, {"1", "line one\nline two", "5"}, {"2", "plain", "6"}}));
    ASSERT_TRUE(import_text_table(path("sheet.csv"), "\r\n", t));
    // Without a field separator quotes mean nothing: the line break inside the cell ends a record,
    // so three records become four and the quote characters stay in the values.
    EXPECT_EQ(values(imported_grid(t, false, "字段")),
              (std::vector<Row>{{"code,note,qty"}, {"1,\"line one"}, {"line two\",5"}, {"2,plain,6"}}));
}

// A quoted cell runs to its closing quote however many lines it takes: past the value
// bound its record is refused whole, naming the record and the file, and nothing is
// imported; lines that each close a quote and open one are one record, cut in one pass.
TEST_F(BatchImportTest, AQuotedCellPastTheValueBoundIsRefusedWholeAndChainedQuotesAreOneRecord)
{
    // The loop stops at 1048577 characters, one more than 1 MB (1048576). A line break after every
    // 999 characters spreads the cell over more than a thousand lines, so the bound must apply to
    // the whole value and not to a line.
    std::string cell;
    while (cell.size() <= (std::size_t(1) << 20))
        cell += cell.size() % 1000 == 999 ? '\n' : 'x';
    std::ofstream(path("past.csv"), std::ios::binary) << "code,note\n1,\"" << cell << "\"\n2,x\n";
    ImportedTable t;
    std::string error;
    // The names line counts as record 1, so the long value is in record 2, the number the message
    // must give.
    EXPECT_FALSE(import_text_table(path("past.csv"), ",", t, &error));
    EXPECT_NE(error.find("数据源 Text 的第 2 条记录有一个值超过 1 MB，标签不能使用这么长的值：" + path("past.csv")),
              std::string::npos)
        << error.substr(0, 300);
    EXPECT_TRUE(t.rows.empty());

    // A quote after the A is plain text because it does not begin the field. The quote before C
    // opens a field that runs over the line break to the quote after the next A, giving "C\nA".
    // Each of the 200000 lines has two separators outside quotes, so the single record has 400001
    // values.
    std::string chained;
    for (int i = 0; i < 200000; ++i)
        chained += "A\",B,\"C\n";
    std::ofstream(path("chained.csv"), std::ios::binary) << chained;
    ASSERT_TRUE(import_text_table(path("chained.csv"), ",", t, &error)) << error;
    ASSERT_EQ(t.rows.size(), 1u);
    ASSERT_EQ(t.rows[0].size(), 400001u);
    EXPECT_EQ(t.rows[0][0], "A\"");
    EXPECT_EQ(t.rows[0][1], "B");
    EXPECT_EQ(t.rows[0][2], "C\nA");
    // The last opening quote is never closed; the value is still C, without the quote or the final
    // line break.
    EXPECT_EQ(t.rows[0].back(), "C");
}

TEST_F(BatchImportTest, AccessTablesAreReadOnlyAndMatchTheFile)
{
    // The environment variable must name the folder holding access/jet4-users.mdb; there is no
    // fallback.
    const fs::path source = fs::path(std::getenv("KORVELL_TESTDATA")) / "access" / "jet4-users.mdb";
    fs::copy_file(source, path("users.mdb"));
    // The bytes are taken before the first listing, so a change made by either the listing or the
    // import is caught at the end.
    const std::string before = [&] {
        std::ifstream in(path("users.mdb"), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    std::vector<std::string> tables;
    ASSERT_TRUE(list_import_tables(path("users.mdb"), "", tables));
    EXPECT_EQ(tables, (std::vector<std::string>{"users"}));
    ImportedTable t;
    ASSERT_TRUE(import_database_table(path("users.mdb"), "", "users", t));
    const BatchGrid g = imported_grid(t, true, "字段");
    // An ASSERT, because the checks below read cells of row 2.
    ASSERT_GE(g.rows, 3);
    EXPECT_EQ(g.at(0, 2).text, "i_user_id");
    EXPECT_EQ(g.at(0, 3).text, "c_user_login");
    // The first rows as mdb-export gives them.
    EXPECT_EQ(g.at(1, 2).text, "1");
    EXPECT_EQ(g.at(1, 3).text, "CORE USER");
    EXPECT_EQ(g.at(2, 3).text, "admin");
    EXPECT_EQ(g.at(2, 6).text, "Admin User");
    std::ifstream in(path("users.mdb"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before) << "the database is only read";
}

TEST_F(BatchImportTest, MissingFilesAndTablesAreRefused)
{
    ASSERT_TRUE(write_sqlite(path("fixture.db")));
    ImportedTable t;
    // A marker row: the last check finds it only if none of the failed imports cleared or filled
    // the table.
    t.rows = {{"kept"}};
    std::string error;
    EXPECT_FALSE(import_database_table(path("fixture.db"), "", "absent", t, &error));
    EXPECT_NE(error.find("absent"), std::string::npos);
    // A name that would close the quotes is a name, not SQL.
    EXPECT_FALSE(import_database_table(path("fixture.db"), "", "fixture]; drop table fixture; --", t, &error));
    std::vector<std::string> tables;
    // The fixture table is still listed, so the name above was not run as a statement.
    ASSERT_TRUE(list_import_tables(path("fixture.db"), "", tables));
    EXPECT_EQ(tables, (std::vector<std::string>{"fixture"}));

    EXPECT_FALSE(import_database_table(path("none.xlsx"), "", "Sheet1$", t, &error));
    EXPECT_FALSE(import_text_table(path("none.txt"), ",", t, &error));
    // This file exists but is no workbook, unlike none.xlsx, which cannot be opened at all.
    std::ofstream(path("junk.xlsx"), std::ios::binary) << "not a workbook";
    EXPECT_FALSE(list_import_tables(path("junk.xlsx"), "", tables, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(t.rows, (std::vector<Row>{{"kept"}})) << "a failed import leaves its table alone";
}

TEST_F(BatchImportTest, DatabaseExportQuotesNamesAndKeepsOtherTables)
{
    ASSERT_TRUE(write_sqlite(path("fixture.db")));
    // Row 1 is ticked with quantity 2 and row 2 is not ticked, so two records are expected. The
    // headings and the value hold quotes, a bracket and SQL text to test the quoting.
    BatchGrid g;
    g.resize(3, 4);
    g.at(0, 2).text = "a\"b";
    g.at(0, 3).text = "x] y";
    g.at(1, 0).checked = true;
    g.at(1, 1).text = "2";
    g.at(1, 2).text = "1";
    g.at(1, 3).text = "'; drop table fixture; --";
    g.at(2, 0).checked = false;
    g.at(2, 1).text = "1";
    std::int64_t records = 0;
    ASSERT_EQ(export_batch_sqlite(path("fixture.db"), "new \"table\"", g, &records), SqliteExportProblem::none);
    EXPECT_EQ(records, 2);
    std::vector<std::string> tables;
    ASSERT_TRUE(sqlite_user_tables(path("fixture.db"), tables));
    // The order in which SQLite lists its tables is not part of the check.
    std::sort(tables.begin(), tables.end());
    EXPECT_EQ(tables, (std::vector<std::string>{"fixture", "new \"table\""}));
    ImportedTable t;
    ASSERT_TRUE(import_database_table(path("fixture.db"), "", "new \"table\"", t));
    EXPECT_EQ(t.names, (Row{"a\"b", "x] y"}));
    EXPECT_EQ(t.rows, (std::vector<Row>{{"1", "'; drop table fixture; --"}, {"1", "'; drop table fixture; --"}}));
    ASSERT_TRUE(import_database_table(path("fixture.db"), "", "fixture", t));
    // The 25 old rows came through the copy made for the export.
    EXPECT_EQ(t.rows.size(), 25u);

    // A table that is already there: refused, and the file is as it was.
    const auto size = fs::file_size(path("fixture.db"));
    std::string error;
    EXPECT_EQ(export_batch_sqlite(path("fixture.db"), "fixture", g, &records, &error),
              SqliteExportProblem::table_not_created);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(fs::file_size(path("fixture.db")), size);
    // Not a database, or no folder to write in: nothing is written.
    std::ofstream(path("text.db"), std::ios::binary) << "plain text, no database";
    EXPECT_EQ(export_batch_sqlite(path("text.db"), "t", g, &records, &error), SqliteExportProblem::database_unreadable);
    EXPECT_EQ(read_all(path("text.db")), "plain text, no database");
    EXPECT_EQ(export_batch_sqlite(path("gone/x.db"), "t", g, &records, &error), SqliteExportProblem::not_written);
    // The two entries are fixture.db and text.db; a leftover from one of the refused exports would
    // be a third.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), {}), 2) << "no temporary file is left";
}

} // namespace
} // namespace kv::vardata
