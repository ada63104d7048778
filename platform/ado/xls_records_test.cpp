// Strings of an .xls read across CONTINUE records: each goes on where the next record
// goes on with it, and one that ends before its count, its formatting runs or its
// phonetic data is refused as damage naming the file, never read past its record.
#include "platform/ado/memory_tables.h"
#include "platform/ado/testing/biff_writer.h"
#include "platform/ado/testing/resident_memory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

namespace kv::ado {
namespace {

namespace fs = std::filesystem;
using namespace kv::ado::testing;

std::string continued(std::string_view body) { return biff_record(kBiffContinue, body); }

// A table of strings: its counts, then the strings as they come, cut into the SST
// record and the CONTINUE records given.
std::string sst(uint32_t unique, std::string_view first, const std::vector<std::string>& continues = {})
{
    std::string out = biff_record(kBiffSst, le32(unique) + le32(unique) + std::string(first));
    for (const std::string& c : continues)
        out += continued(c);
    return out;
}

TEST(XlsReader, AStringAcrossContinueRecordsReadsWholeOrIsRefusedAsDamagedNamingTheFile)
{
    const std::string wide_zhong_wen = "\x2d\x4e\x87\x65";  // 中文 in UTF-16LE
    const std::string other = biff_label(0, 1, biff_string("other"));
    struct Case {
        const char* what;
        std::string globals;
        std::string cells;   // of the one sheet; its first cell, A1, is checked
        const char* read;    // the text of A1, or nullptr: refused as damaged
    };
    const Case cases[] = {
        {"a LABEL of 200 characters cut after 3 by a CONTINUE of its width byte alone", "",
         biff_label(0, 0, biff_string_head(200, 0) + "abc") + continued(std::string(1, '\0')) + other, nullptr},
        {"a CONTINUE of its width byte alone, the characters going on in the next", "",
         biff_label(0, 0, biff_string_head(6, 0) + "abc") + continued(std::string(1, '\0')) +
             continued(std::string(1, '\0') + "def"),
         "abcdef"},
        {"an empty CONTINUE the characters go on after", "",
         biff_label(0, 0, biff_string_head(6, 0) + "abc") + continued("") + continued(std::string(1, '\0') + "def"),
         "abcdef"},
        {"an empty CONTINUE, then no more", "", biff_label(0, 0, biff_string_head(6, 0) + "abc") + continued("") + other,
         nullptr},
        {"a wide character split between records, then an empty CONTINUE and no more", "",
         biff_label(0, 0, biff_string_head(2, 1) + std::string("a\0b", 3)) + continued("") + other, nullptr},
        {"a wide character split between records, an empty CONTINUE, then the rest", "",
         biff_label(0, 0, biff_string_head(3, 1) + std::string("a\0b", 3)) + continued("") +
             continued(std::string("\0c\0", 3)),
         "abc"},
        {"a wide character split between records, as Gnumeric writes it", "",
         biff_label(0, 0, biff_string_head(3, 1) + std::string("a\0b", 3)) + continued(std::string("\0c\0", 3)), "abc"},
        {"single-byte characters going on wide", "",
         biff_label(0, 0, biff_string_head(4, 0) + "ab") + continued("\x01" + wide_zhong_wen), "ab中文"},
        {"wide characters going on single-byte", "",
         biff_label(0, 0, biff_string_head(4, 1) + wide_zhong_wen) + continued(std::string(1, '\0') + "ab"), "中文ab"},
        {"formatting runs past the record", "", biff_label(0, 0, biff_string_head(3, 0x08) + le16(2) + "abc") + other,
         nullptr},
        {"formatting runs in the CONTINUE after", "",
         biff_label(0, 0, biff_string_head(3, 0x08) + le16(2) + "abc") + continued(std::string(8, '\x07')), "abc"},
        {"phonetic data past the record", "",
         biff_label(0, 0, biff_string_head(3, 0x04) + le32(10) + "abc") + continued(std::string(5, '\x07')) + other,
         nullptr},
        {"phonetic data in the CONTINUE after", "",
         biff_label(0, 0, biff_string_head(3, 0x04) + le32(10) + "abc") + continued(std::string(10, '\x07')), "abc"},
        {"a table of strings that claims one more than it holds",
         sst(3, biff_string("one") + biff_string("two")), biff_label_sst(0, 0, 0), nullptr},
        {"a shared string of 60,000 characters cut after 4 by a CONTINUE of its width byte alone",
         sst(1, biff_string_head(60000, 0) + "abcd", {std::string(1, '\0')}), biff_label_sst(0, 0, 0), nullptr},
        {"a shared string going on wide in a CONTINUE",
         sst(1, biff_string_head(6, 0) + "abc", {"\x01" + std::string("d\0e\0f\0", 6)}), biff_label_sst(0, 0, 0),
         "abcdef"},
        {"a shared string's runs in a CONTINUE, the next string after them",
         sst(2, biff_string_head(3, 0x08) + le16(1) + "abc", {le32(0) + biff_string("xyz")}), biff_label_sst(0, 0, 1),
         "xyz"},
    };
    const fs::path dir = fs::temp_directory_path() / ("kvxlsrec-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = (dir / ("book" + std::to_string(n++) + ".xls")).string();
        ASSERT_TRUE(write_xls(path, biff_workbook(c.globals, {{"S", c.cells}})));
        std::vector<LoadedTable> tables;
        std::string error;
        const bool read = read_xls_workbook(path, false, tables, error);
        if (c.read == nullptr) {
            EXPECT_FALSE(read);
            EXPECT_EQ(error, "Excel 工作簿已损坏：" + path);
            EXPECT_TRUE(tables.empty());
            continue;
        }
        ASSERT_TRUE(read) << error;
        ASSERT_EQ(tables.size(), 1u);
        ASSERT_FALSE(tables[0].rows.empty());
        ASSERT_FALSE(tables[0].rows[0].empty());
        EXPECT_EQ(tables[0].rows[0][0].kind, ValueKind::text);
        EXPECT_EQ(tables[0].rows[0][0].text, c.read);
    }
    fs::remove_all(dir);
}

// A table of 20,000,000 strings (60 MB), all empty but the last, holds 80 MB of their
// ends: read, it takes little more, where a block that grew as they came took up to
// three times as much while it moved.
TEST(XlsReader, ATableOfManyEmptyStringsTakesTheMemoryOfItsEndsOnce)
{
    constexpr uint32_t kStrings = 20000000;
    const fs::path dir = fs::temp_directory_path() / ("kvxlssst-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string path = (dir / "empty_strings.xls").string();
    ASSERT_TRUE(write_xls(path, biff_workbook(biff_sst(kStrings,
                                                        [](uint32_t i) {
                                                            return biff_string(i + 1 == kStrings ? "last" : "");
                                                        }),
                                               {{"S", biff_label_sst(0, 0, kStrings - 1)}})));
    testing::reset_resident_peak();
    const long before = testing::resident_peak_kb();
    std::vector<LoadedTable> tables;
    std::string error;
    ASSERT_TRUE(read_xls_workbook(path, false, tables, error)) << error;
    EXPECT_LT((testing::resident_peak_kb() - before) >> 10, 100) << "MB the read took";
    ASSERT_EQ(tables.size(), 1u);
    ASSERT_EQ(tables[0].rows.size(), 1u);
    EXPECT_EQ(tables[0].rows[0][0].text, "last");
    fs::remove_all(dir);
}

} // namespace
} // namespace kv::ado
