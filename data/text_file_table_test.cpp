/*
 * Checks text tables on real files written into a temporary folder that is made and removed for
 * each test. The cases cover code page detection, line reads in mixed order, row cursors, sums,
 * long lines, a user's Schema.ini and files that must be refused. Most open a table through the
 * text driver, read lines back and compare them with the bytes written; the sums go through the
 * Jet form.
 */
#include "data/text_file_table.h"

#include "platform/ado/testing/private_odbc.h"
#include "platform/text/encoding.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace kv::data {
namespace {

namespace fs = std::filesystem;

class TextFileTableTest : public ::testing::Test {
protected:
    // The process id and the test name keep runs that happen side by side out of each other's
    // folder.
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("kvtft-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string write(const std::string& name, const std::string& bytes)
    {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
        return (dir_ / name).string();
    }

    // A directory iterator promises no order, so the names are sorted before they are compared.
    std::vector<std::string> folder_listing() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir_;
};

TEST_F(TextFileTableTest, ByteOrderMarksAndTheFirstLine)
{
    struct Case {
        std::string bytes;
        const char* code_page;
    };
    // The UTF-16 texts hold zero bytes, where a plain C string would end, so their lengths are
    // given: 2 bytes of mark and 13 characters of 2 bytes make 28, and without the CR 12
    // characters make 26.
    const Case cases[] = {
        {"\xEF\xBB\xBF" "a,b,c\r\nline 2\r\n", "65001"},
        {std::string("\xFF\xFE" "a\0,\0b\0,\0c\0\r\0\n\0l\0i\0n\0e\0 \0" "2\0", 28), "1200"},
        {std::string("\xFE\xFF\0a\0,\0b\0,\0c\0\n\0l\0i\0n\0e\0 \0" "2", 26), "1201"},
        {kv::text::utf8_to_gbk("a,b,c\nline 2"), "65001"},  // plain ASCII is UTF-8 too
    };
    for (const auto& c : cases) {
        TextFileTable t;
        std::string sep;
        ASSERT_TRUE(t.open_with_text_driver(write("d.txt", c.bytes), 0, &sep)) << t.last_error();
        EXPECT_EQ(sep, kLineSeparator);
        EXPECT_EQ(t.code_page(), c.code_page);
        EXPECT_EQ(t.field_count(), 1);
        EXPECT_EQ(t.read_line(1), "a,b,c") << c.code_page;  // one field: the whole line, its mark gone
        EXPECT_EQ(t.read_line(2), "line 2");
        t.close();
    }
    // No mark and bytes that are not valid UTF-8: the code page falls to 936.
    TextFileTable gbk;
    ASSERT_TRUE(gbk.open_with_text_driver(write("g.txt", kv::text::utf8_to_gbk("名称\n苹果\n"))));
    EXPECT_EQ(gbk.code_page(), "936");
    EXPECT_EQ(gbk.read_line(2), "苹果");
    // A file of no bytes is still a table that opens, with no rows.
    TextFileTable empty;
    ASSERT_TRUE(empty.open_with_text_driver(write("e.txt", "")));
    EXPECT_EQ(empty.count_records(), 0);
    EXPECT_TRUE(empty.record_set().at_end());
}

TEST_F(TextFileTableTest, ReadingLinesInAnyOrder)
{
    std::string text;
    for (int i = 1; i <= 6; ++i)
        text += "line " + std::to_string(i) + "\n";
    TextFileTable t;
    ASSERT_TRUE(t.open_with_text_driver(write("l.csv", text)));
    EXPECT_EQ(t.count_records(), 6);
    const std::pair<int, const char*> reads[] = {{1, "line 1"}, {2, "line 2"}, {3, "line 3"}, {2, "line 2"},
                                                 {2, "line 2"}, {5, "line 5"}, {6, "line 6"}, {7, ""}};
    for (const auto& [n, expected] : reads) {
        EXPECT_EQ(t.read_line(n), expected) << n;
        EXPECT_EQ(t.current_line(), n);
    }
}

TEST_F(TextFileTableTest, ConnectionOnlyUntilTheRowsAreRead)
{
    TextFileTable t;
    ASSERT_TRUE(t.open_with_text_driver(write("d.txt", "1\n2\n3\n"), 1));
    EXPECT_TRUE(t.is_open());
    // With open_mode 1 the record set is closed, so a line read gives an empty string instead of
    // the first line.
    EXPECT_EQ(t.read_line(1), "");
    std::unique_ptr<kv::ado::RowCursor> rows = t.open_rows();
    ASSERT_NE(rows, nullptr) << t.last_error();
    std::vector<std::string> lines;
    for (std::vector<kv::ado::Value> row; rows->next(row);)
        lines.push_back(kv::ado::value_as_variant_text(row.at(0)));
    EXPECT_EQ(lines, (std::vector<std::string>{"1", "2", "3"}));
}

TEST_F(TextFileTableTest, SumsOverAFieldAndOverAStatement)
{
    TextFileTable t;
    std::string sep = ",";
    ASSERT_TRUE(t.open_with_jet(write("q.txt", "2,a\n4.5,b\nx,c\n"), 1, &sep, 0));
    EXPECT_EQ(t.sum_field("F1", ""), 6);  // 6.5 truncated; text counts as 0
    // The statement narrows the rows before the sum: its first row alone holds 2. The next one
    // matches no row, and an unknown field makes the query fail; both give 0.
    EXPECT_EQ(t.sum_field("F1", "select top 1 [F1] from [q.txt]"), 2);
    EXPECT_EQ(t.sum_field("F1", "select [F1] from [q.txt] where [F2] = 'none'"), 0);
    EXPECT_EQ(t.sum_field("no such", ""), 0);
}

TEST_F(TextFileTableTest, LongLinesAreKeptWhole)
{
    // 300 characters is more than the 255 a database text column commonly holds, so a reader with
    // that limit would cut the line.
    const std::string line(300, 'y');
    const std::string chinese = std::string(200, 'z') + "中文在二百五十五字节之后";
    TextFileTable t;
    ASSERT_TRUE(t.open_with_text_driver(write("long.txt", line + "\n" + chinese + "\n")));
    EXPECT_EQ(t.read_line(1), line);
    EXPECT_EQ(t.read_line(2), chinese);
}

TEST_F(TextFileTableTest, NothingIsWrittenIntoTheFolder)
{
    const std::string mine = "[d.txt]\r\nFormat=TabDelimited\r\nColNameHeader=True\r\n[other.csv]\r\nX=1\r\n";
    write("Schema.ini", mine);
    const std::string path = write("d.txt", "a\tb\n1\t2\n");
    write("plain.txt", "x\n");
    {
        TextFileTable t;
        ASSERT_TRUE(t.open_with_text_driver(path));
        EXPECT_EQ(t.read_line(1), "a\tb");  // our own settings win over the user's section
        TextFileTable other;
        ASSERT_TRUE(other.open_with_text_driver((dir_ / "plain.txt").string()));
        t.close();
        other.close();
    }
    // The user's own settings, when this table sets none, are read.
    kv::ado::DbConnection c;
    // This connection is given no text format, so the section applies: the first line names the
    // columns and the first row is 1, 2.
    ASSERT_TRUE(c.open(kv::ado::text_driver_connection_string(dir_.string() + "/")));
    kv::ado::DbRecordSet rs;
    rs.set_connection(c);
    ASSERT_TRUE(rs.open("select * from [d.txt]")) << rs.last_error();
    EXPECT_EQ(rs.field_name(0), "a");
    EXPECT_EQ(rs.field_text("b"), "2");

    // The exact list shows that no file was added, and the byte comparison after it that
    // Schema.ini was not rewritten.
    EXPECT_EQ(folder_listing(), (std::vector<std::string>{"Schema.ini", "d.txt", "plain.txt"}));
    std::ifstream in(dir_ / "Schema.ini", std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), mine);
}

TEST_F(TextFileTableTest, MissingFilesAndFilesThatAreNoText)
{
    TextFileTable missing;
    EXPECT_FALSE(missing.open_with_text_driver((dir_ / "none.txt").string()));
    EXPECT_FALSE(missing.last_error().empty());
    EXPECT_EQ(missing.read_line(1), "");
    EXPECT_TRUE(missing.at_end());

    TextFileTable no_folder;
    EXPECT_FALSE(no_folder.open_with_text_driver((dir_ / "none" / "d.txt").string()));
    EXPECT_FALSE(no_folder.is_open());

    TextFileTable binary;
    // The length 5 is needed to carry the zero byte, which is what gets the file refused as no
    // text.
    EXPECT_FALSE(binary.open_with_text_driver(write("b.txt", std::string("\xFF\xFF\x80\x00\x01", 5))));
    EXPECT_NE(binary.last_error().find("文件中有空字符（NUL），不是文本文件"), std::string::npos) << binary.last_error();
    EXPECT_EQ(binary.count_records(), 0);

    TextFileTable wrong_ext;
    // The content is plain text, so the refusal comes from the .dat extension.
    EXPECT_FALSE(wrong_ext.open_with_text_driver(write("d.dat", "1\n")));
}

} // namespace
} // namespace kv::data
