// An .xls file whose compound-file directory gives a name longer than its entry,
// or whose directory chain is broken, is refused before freexl reads it; a sheet
// that claims more rows than the format holds is refused before they are
// allocated; sound workbooks still read.
#include "platform/ado/xls_directory.h"

#include "platform/ado/db_connection.h"
#include "platform/ado/memory_tables.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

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
        EXPECT_NE(error.find("damaged"), std::string::npos) << error;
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
    EXPECT_NE(error.find("damaged"), std::string::npos) << error;
    EXPECT_NE(error.find(bad), std::string::npos) << error;
    EXPECT_TRUE(tables.empty());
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
    }
}

} // namespace
} // namespace kv::ado
