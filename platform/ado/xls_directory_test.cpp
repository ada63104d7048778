// An .xls file whose compound-file directory gives a name longer than its entry,
// or whose directory chain is broken, is refused before freexl reads it; a sheet
// that claims more rows than the format holds is refused before they are
// allocated; one on which freexl itself crashes or waits for good is refused by the
// reader program while this process lives on; sound workbooks still read, the
// same through the reader program as in this process.
#include "platform/ado/xls_directory.h"

#include "platform/ado/access_child.h"
#include "platform/ado/db_connection.h"
#include "platform/ado/memory_tables.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace kv::ado {
namespace {

namespace fs = std::filesystem;

fs::path source_file(const char* relative)
{
    const char* root = std::getenv("KORVELL_SOURCE_DIR");
    if (root == nullptr || *root == '\0') {
        ADD_FAILURE() << "KORVELL_SOURCE_DIR is not set: run this test through ctest";
        return relative;
    }
    return fs::path(root) / relative;
}

TEST(XlsDirectory, NameLongerThanItsEntryOrBrokenChainIsRefusedWithAMessage)
{
    // Found by the .xls fuzzer: a directory entry's name length is 8995 bytes; in the
    // second 41984, and the header's count of table sectors runs past the file; the
    // third's directory starts at no sector, which freexl reads as the header.
    for (const char* file : {"platform/ado/testdata/directory_name_past_entry.xls",
                             "platform/ado/testdata/directory_name_past_entry_fat_count_past_file.xls",
                             "platform/ado/testdata/directory_starts_at_no_sector.xls"}) {
        const std::string bad = source_file(file).string();
        ASSERT_TRUE(fs::exists(bad)) << bad;
        EXPECT_FALSE(xls_directory_names_fit(bad)) << file;
        std::vector<LoadedTable> tables;
        std::string error;
        EXPECT_FALSE(read_xls_workbook(bad, true, tables, error)) << file;
        EXPECT_NE(error.find("已损坏"), std::string::npos) << error;
        EXPECT_NE(error.find(bad), std::string::npos) << error;
        EXPECT_TRUE(tables.empty()) << file;
        DbConnection c;
        EXPECT_FALSE(c.open_excel(bad)) << file;
        EXPECT_NE(c.last_error().find(bad), std::string::npos) << c.last_error();
    }
}

TEST(XlsSheet, DimensionPastTheFormatsRowsIsRefusedWithAMessage)
{
    // Found by the .xls fuzzer: the first sheet's dimensions claim 436 million rows,
    // whose empty rows alone took 10 GB.
    const std::string bad = source_file("platform/ado/testdata/dimension_claims_billions_of_rows.xls").string();
    ASSERT_TRUE(fs::exists(bad)) << bad;
    std::vector<LoadedTable> tables;
    std::string error;
    EXPECT_FALSE(read_xls_workbook(bad, true, tables, error));
    EXPECT_NE(error.find("已损坏"), std::string::npos) << error;
    EXPECT_NE(error.find(bad), std::string::npos) << error;
    EXPECT_TRUE(tables.empty());
}

TEST(XlsReader, WorkbooksOnWhichFreexlCrashesAreRefusedNamingTheFileAndTheProgramLivesOn)
{
    // Found by the .xls fuzzer: freexl 1.0.6 reads past its record buffer or jumps
    // through a wild pointer on these; read in this process they end it.
    for (const char* file : {"platform/ado/testdata/freexl_reads_past_its_record_buffer.xls",
                             "platform/ado/testdata/freexl_segv_at_2778.xls",
                             "platform/ado/testdata/freexl_segv_at_32c3.xls"}) {
        const std::string bad = source_file(file).string();
        ASSERT_TRUE(fs::exists(bad)) << bad;
        for (const bool header : {true, false}) {
            DbConnection c;
            ::testing::internal::CaptureStderr();  // the reader's last words
            const bool opened = header ? c.open_excel(bad) : c.open_excel(bad, false);
            ::testing::internal::GetCapturedStderr();
            EXPECT_FALSE(opened) << file;
            EXPECT_EQ(c.last_error().rfind("Excel 工作簿", 0), 0u) << c.last_error();
            EXPECT_NE(c.last_error().find(bad), std::string::npos) << c.last_error();
        }
    }
}

TEST(XlsReader, AWorkbookThatNeverFinishesReadingIsRefusedAsTimedOut)
{
    // A named pipe that nobody writes: opening it waits for good.
    const fs::path dir = fs::temp_directory_path() / ("kvxls-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string path = (dir / "waits.xls").string();
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    DbConnection c;
    EXPECT_FALSE(c.open_excel(path));
    EXPECT_NE(c.last_error().find("超时"), std::string::npos) << c.last_error();
    EXPECT_NE(c.last_error().find(path), std::string::npos) << c.last_error();
    fs::remove_all(dir);
}

TEST(XlsReader, SheetsEachWithinTheBoundButNotTogetherAreRefusedNamingTheFile)
{
    // Two sheets from A1 to BL65536, written by xlwt: 4.2 million cells each, which
    // one sheet may hold, but not two.
    const fs::path dir = fs::temp_directory_path() / ("kvxls-bound-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string path = (dir / "two sheets.xls").string();
    {
        std::ofstream script(dir / "write.py");
        script << "import sys, xlwt\n"
                  "book = xlwt.Workbook()\n"
                  "for name in ('A', 'B'):\n"
                  "    sheet = book.add_sheet(name)\n"
                  "    sheet.write(0, 0, 'code')\n"
                  "    sheet.write(65535, 63, 1)\n"
                  "book.save(sys.argv[1])\n";
    }
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + (dir / "write.py").string() + "' '" + path + "'").c_str()), 0)
        << "python3-xlwt is needed";
    for (const bool header : {true, false}) {
        std::vector<LoadedTable> tables;
        std::string error;
        EXPECT_FALSE(read_xls_workbook(path, header, tables, error));
        EXPECT_NE(error.find("太大，无法读取"), std::string::npos) << error;
        EXPECT_NE(error.find(path), std::string::npos) << error;
    }
    DbConnection c;
    EXPECT_FALSE(c.open_excel(path));
    EXPECT_NE(c.last_error().find("太大，无法读取"), std::string::npos) << c.last_error();
    EXPECT_NE(c.last_error().find(path), std::string::npos) << c.last_error();
    fs::remove_all(dir);
}

TEST(XlsDirectory, SoundWorkbooksPassAndRead)
{
    for (const char* file : {"platform/ado/fuzz_corpus_xls/fixture.xls", "platform/ado/fuzz_corpus_xls/kinds_two_sheets.xls"}) {
        const std::string path = source_file(file).string();
        EXPECT_TRUE(xls_directory_names_fit(path)) << file;
        std::vector<LoadedTable> tables;
        std::string error;
        EXPECT_TRUE(read_xls_workbook(path, true, tables, error)) << file << ": " << error;
        EXPECT_FALSE(tables.empty()) << file;
        // The reader program gives the same tables, with and without a header row.
        for (const bool header : {true, false}) {
            std::vector<LoadedTable> here, there;
            ASSERT_TRUE(read_xls_workbook(path, header, here, error)) << error;
            ASSERT_TRUE(read_xls_workbook_in_child(path, header, there, error)) << file << ": " << error;
            ASSERT_EQ(here.size(), there.size()) << file;
            for (size_t t = 0; t < here.size(); ++t) {
                EXPECT_EQ(here[t].name, there[t].name);
                EXPECT_EQ(here[t].columns, there[t].columns) << here[t].name;
                ASSERT_EQ(here[t].rows.size(), there[t].rows.size()) << here[t].name;
                for (size_t r = 0; r < here[t].rows.size(); ++r)
                    for (size_t c = 0; c < here[t].columns.size(); ++c) {
                        // The reader program sends a short row as NULLs, as it reads.
                        const auto& row = here[t].rows[r];
                        const Value a = c < row.size() ? row[c] : Value::null_value();
                        const Value& b = there[t].rows[r].at(c);
                        EXPECT_TRUE(a.kind == b.kind && a.integer == b.integer && a.text == b.text &&
                                    (a.real == b.real || (a.real != a.real && b.real != b.real)))
                            << file << " " << here[t].name << " row " << r << " column " << c;
                    }
            }
        }
    }
}

} // namespace
} // namespace kv::ado
