// An .xls file whose compound-file directory gives a name longer than its entry,
// or whose directory chain is broken, is refused before its records are read;
// damaged records are refused naming the file, in little memory; sound workbooks
// as LibreOffice, Gnumeric and xlwt write them read cell for cell.
#include "platform/ado/xls_directory.h"

#include "platform/ado/db_connection.h"
#include "platform/ado/memory_tables.h"
#include "platform/ado/testing/resident_memory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <codecvt>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <locale>
#include <sstream>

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
    // third's directory starts at no sector, which a reader of the offsets takes for the header.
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

TEST(XlsReader, DamagedWorkbooksFoundByTheFuzzerAreRefusedAsDamagedNamingTheFileInLittleMemory)
{
    // A sheet whose dimensions claim 436 million rows; records on which the library
    // this reader replaced read past its buffer or jumped through a wild pointer; a
    // table of strings of 5.5 KB that claims 26 million of them (the library took
    // 208 MB for it, then called the workbook unreadable).
    for (const char* file : {"platform/ado/testdata/sst_claims_26_million_strings.xls",
                             "platform/ado/testdata/dimension_claims_billions_of_rows.xls",
                             "platform/ado/testdata/freexl_reads_past_its_record_buffer.xls",
                             "platform/ado/testdata/freexl_segv_at_2778.xls",
                             "platform/ado/testdata/freexl_segv_at_32c3.xls",
                             "platform/ado/fuzz_corpus_xls/freexl_leaks_on_it.xls"}) {
        const std::string bad = source_file(file).string();
        ASSERT_TRUE(fs::exists(bad)) << bad;
        for (const bool header : {true, false}) {
            testing::reset_resident_peak();
            const long before = testing::resident_peak_kb();
            std::vector<LoadedTable> tables;
            std::string error;
            EXPECT_FALSE(read_xls_workbook(bad, header, tables, error));
            EXPECT_LT((testing::resident_peak_kb() - before) >> 10, 16) << "MB the refusal took: " << file;
            EXPECT_EQ(error, "Excel 工作簿已损坏：" + bad);
            DbConnection c;
            EXPECT_FALSE(header ? c.open_excel(bad) : c.open_excel(bad, false)) << file;
            EXPECT_NE(c.last_error().find("Excel 工作簿已损坏：" + bad), std::string::npos) << c.last_error();
        }
    }
}

TEST(XlsReader, ANamedPipeOrAFileOfOtherBytesIsRefusedAtOnceNamingIt)
{
    // A named pipe that nobody writes: opening it to read would wait for good.
    const fs::path dir = fs::temp_directory_path() / ("kvxls-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string pipe = (dir / "waits.xls").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string text = (dir / "text.xls").string();
    std::ofstream(text) << "code,name\r\nL-1,a\r\n";
    for (const std::string& path : {pipe, text}) {
        DbConnection c;
        EXPECT_FALSE(c.open_excel(path));
        EXPECT_NE(c.last_error().find("Excel 工作簿"), std::string::npos) << c.last_error();
        EXPECT_NE(c.last_error().find(path), std::string::npos) << c.last_error();
    }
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

// A cell as the tables below write it: "i:7", "r:2.5", "t:text", "d:2024-03-15",
// "b:1", "n" for none.
std::string cell_text(const Value& v)
{
    std::ostringstream out;
    switch (v.kind) {
    case ValueKind::integer: out << "i:" << v.integer; break;
    case ValueKind::real: out << "r:" << std::setprecision(17) << v.real; break;
    case ValueKind::text: out << "t:" << v.text; break;
    case ValueKind::date: out << "d:" << v.text; break;
    case ValueKind::boolean: out << "b:" << v.integer; break;
    case ValueKind::null:
    case ValueKind::empty: out << "n"; break;
    default: out << "?"; break;
    }
    return out.str();
}

std::string repeated(size_t n, const std::string& pattern)
{
    std::u32string units;
    const std::u32string p = std::wstring_convert<std::codecvt_utf8<char32_t>, char32_t>().from_bytes(pattern);
    while (units.size() < n)
        units += p;
    units.resize(n);
    return std::wstring_convert<std::codecvt_utf8<char32_t>, char32_t>().to_bytes(units);
}

TEST(XlsReader, WorkbooksOfLibreOfficeGnumericAndXlwtReadEveryCellOfEverySheet)
{
    // Written from one spreadsheet by LibreOffice Calc, and that file again by Gnumeric:
    // a cell of 17,000 characters of Chinese and digits (continued over five records,
    // by Gnumeric without the width byte), one of 32,767, numbers as RK and NUMBER
    // records, dates, booleans (numbers to LibreOffice), formulas with their results,
    // two sheets. LibreOffice, run without a window, writes a text formula's result as
    // 0: that column ("*") is not checked in its file.
    const std::string l17 = "t:" + repeated(17000, "条码0123456789");
    const std::string l32 = "t:" + repeated(32767, "0123456789abcdef");
    struct Sheet {
        const char* name;
        std::vector<std::string> columns;
        std::vector<std::vector<std::string>> rows;
    };
    const auto items = [&](bool text_formulas) {
        const auto joined = [&](const char* v) { return std::string(text_formulas ? v : "*"); };
        return Sheet{"items$",
                     {"code", "name", "qty", "price", "when", "ok", "joined", "doubled"},
                     {{"t:L-1", "t:短标签", "i:7", "r:2.5", "d:2024-03-15", "i:1", joined("t:L-1-1"), "r:14"},
                      {"t:L-2", l17, "i:123456", "r:-0.01", "d:1999-12-31", "i:0", joined("t:L-2-2"), "r:246912"},
                      {"t:L-3", l32, "i:1000000", "r:3.1415899999999999", "n", "n", joined("t:L-3-3"), "r:2000000"},
                      {"t:L-4", "t:短标签", "i:-5", "r:1e+20", "d:2024-02-29", "i:1", joined("t:L-4-4"), "r:-10"}}};
    };
    const Sheet more{"more$",
                     {"id", "tag"},
                     {{"i:1", "t:again"}, {"i:2", "t:其它"}, {"i:3", "t:again"}, {"i:4", "t:其它"}, {"i:5", "t:again"}}};
    struct Case {
        const char* file;
        std::vector<Sheet> sheets;
    };
    const Case cases[] = {
        {"platform/ado/testdata/libreoffice_long_cells.xls", {items(false), more}},
        {"platform/ado/testdata/gnumeric_long_cells.xls", {items(true), more}},
        // Excel 5.0/95, written by Gnumeric: text in code page 1252, its euro sign the byte 0x80.
        {"platform/ado/testdata/gnumeric_excel95.xls",
         {{"items.csv$", {"code", "name", "qty"}, {{"t:L-1", "t:Größe €", "i:7"}, {"t:L-2", "t:café", "r:2.5"}}}}},
        // xlwt: booleans, a date with its time, a sheet of a header row alone.
        {"platform/ado/fuzz_corpus_xls/kinds_two_sheets.xls",
         {{"货品$", {"name", "qty", "when", "ok"}, {{"t:螺丝", "i:12", "d:2024-03-15 08:30:00", "b:1"},
                                                   {"n", "r:0.25", "n", "n"}}},
          {"two$", {"", "", "late"}, {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = source_file(c.file).string();
        std::vector<LoadedTable> tables;
        std::string error;
        ASSERT_TRUE(read_xls_workbook(path, true, tables, error)) << error;
        ASSERT_EQ(tables.size(), c.sheets.size());
        for (size_t t = 0; t < tables.size(); ++t) {
            const Sheet& want = c.sheets[t];
            EXPECT_EQ(tables[t].name, want.name);
            EXPECT_EQ(tables[t].columns, want.columns);
            ASSERT_EQ(tables[t].rows.size(), want.rows.size()) << want.name;
            for (size_t r = 0; r < want.rows.size(); ++r)
                for (size_t k = 0; k < want.columns.size(); ++k) {
                    if (want.rows[r][k] == "*")
                        continue;
                    const std::string got = cell_text(tables[t].rows[r].at(k));
                    EXPECT_TRUE(got == want.rows[r][k])
                        << want.name << " row " << r + 1 << " column " << want.columns[k] << ": "
                        << got.substr(0, 80) << " (" << got.size() << " bytes)";
                }
        }
        // Without a header row the first row is a record too; the same through a connection.
        std::vector<LoadedTable> plain;
        ASSERT_TRUE(read_xls_workbook(path, false, plain, error)) << error;
        ASSERT_EQ(plain.size(), tables.size());
        EXPECT_EQ(plain[0].rows.size(), tables[0].rows.size() + 1);
        EXPECT_EQ(cell_text(plain[0].rows[0][0]), "t:" + c.sheets[0].columns[0]);
        DbConnection con;
        EXPECT_TRUE(con.open_excel(path)) << con.last_error();
    }
}

} // namespace
} // namespace kv::ado
