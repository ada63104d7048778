#include "barcode/matrix/micropdf417/micropdf417_encoder.h"

#include "barcode/matrix/rows.h"
#include "barcode/matrix/testing/symbol_image.h"

#include <gtest/gtest.h>
#include <zint.h>

#include <map>

using namespace kv::matrix;

namespace {

std::string encode(const std::string& text, int columns, int rows)
{
    MicroPdf417Params p{text, columns, rows};
    const char* r = enMicropdf417(&p);
    std::string copy = r ? r : "";
    freeMe4();
    return copy;
}

// zint's MicroPDF417 of the data with a column count, as rows of "0"/"1".
std::vector<std::string> zint_rows(const std::string& data, int columns)
{
    zint_symbol* s = ZBarcode_Create();
    s->symbology = BARCODE_MICROPDF417;
    s->option_2 = columns;
    std::vector<std::string> rows;
    if (ZBarcode_Encode(s, reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size())) < 5) {
        for (int y = 0; y < s->rows; ++y) {
            std::string r;
            for (int x = 0; x < s->width; ++x) r += ((s->encoded_data[y][x / 8] >> (x % 8)) & 1) ? '1' : '0';
            rows.push_back(r);
        }
    }
    ZBarcode_Delete(s);
    return rows;
}

std::vector<std::string> module_rows(const std::string& text)
{
    std::vector<std::string> out;
    for (const auto& r : kv::matrix::testing::rows_to_modules(split_rows(text))) {
        std::string s;
        for (auto m : r) s += m ? '1' : '0';
        out.push_back(s);
    }
    return out;
}

} // namespace

TEST(MicroPdf417Encoder, EverySizeMatchesZint)
{
    // zint compacts differently where the standard leaves the choice (a
    // leading text latch, short digit runs); this data leaves none.
    std::string data_source = "12345678901234567890";
    while (data_source.size() < 400) data_source += " KORVELL LABEL printing, lot xlii; Korvell labels (ok)";
    std::map<std::pair<int, int>, std::string> sizes; // (columns, rows) -> data
    for (int columns = 1; columns <= 4; ++columns) {
        for (size_t n = 7; n < data_source.size(); ++n) {
            std::string data = data_source.substr(0, n);
            auto z = zint_rows(data, columns);
            static constexpr int kWidth[5] = {0, 38, 55, 82, 99};
            if (z.empty() || static_cast<int>(z[0].size()) != kWidth[columns]) break;
            sizes.emplace(std::make_pair(columns, static_cast<int>(z.size())), data);
        }
    }
    ASSERT_EQ(sizes.size(), 34u);
    for (const auto& [size, data] : sizes) {
        auto z = zint_rows(data, size.first);
        EXPECT_EQ(module_rows(encode(data, size.first, size.second)), z)
            << size.first << " x " << size.second << ": " << data;
        EXPECT_EQ(module_rows(encode(data, size.first, 0)), z) << size.first << " x auto";
    }
}

TEST(MicroPdf417Encoder, TheCodewordExample)
{
    // The symbol starts in byte compaction: text latches with 900 first.
    EXPECT_EQ(micropdf417::compact("AAAA"), (std::vector<int>{900, 0, 0}));
    auto s = micropdf417::build_symbol("AAAA", 2, 0);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->size, 7);
    EXPECT_EQ(s->rows, 8);
    EXPECT_EQ(s->codewords[0], 900);
    EXPECT_EQ(s->codewords[1], 0);
    EXPECT_EQ(s->codewords[2], 0);
    auto rows = split_rows(micropdf417::symbol_rows(*s));
    ASSERT_EQ(rows.size(), 8u);
    // Left row address pattern 1, then codeword 900 of cluster 0.
    EXPECT_EQ(rows[0].rfind("2,-2,1,-3,1,-1,", 0), 0u) << rows[0];
}

TEST(MicroPdf417Encoder, EveryBlockLatchesAndOnlyTextShiftsToByte)
{
    struct Case {
        std::string text;
        std::vector<int> start; // the first codewords
    } cases[] = {
        {"ABC", {900, 1, 89}},
        {"\xB5", {901, 181}},
        {"\xB5\xB6", {901, 181, 182}},
        {"12345678\xB5", {902}},
        {"1234567890\xB5" "AB", {902}},
    };
    for (const auto& c : cases) {
        auto cw = micropdf417::compact(c.text);
        ASSERT_GE(cw.size(), c.start.size()) << c.text;
        EXPECT_TRUE(std::equal(c.start.begin(), c.start.end(), cw.begin())) << c.text;
        // 913 only ever follows text compaction: never after 901/924/902 data.
        int mode = 901;
        for (size_t i = 0; i < cw.size(); ++i) {
            if (cw[i] == 900 || cw[i] == 901 || cw[i] == 924 || cw[i] == 902) {
                mode = cw[i];
            } else if (cw[i] == 913) {
                EXPECT_EQ(mode, 900) << c.text << " at " << i;
                ++i;
            }
        }
    }
    // A lone byte after digits latches to byte compaction.
    auto n = micropdf417::compact("1234567890\xB5" "AB");
    auto at = std::find(n.begin(), n.end(), 181);
    ASSERT_NE(at, n.end());
    EXPECT_EQ(*(at - 1), 901);
}

TEST(MicroPdf417Encoder, TextFirstSymbolsMatchZintAndItsCapacity)
{
    // With the opening latch our symbols are zint's, and the largest size
    // refuses exactly what zint refuses.
    for (const std::string& data : {std::string("KORVELL"), std::string("Korvell label 2026"), std::string("\xB5"),
                                   std::string(60, 'A'), std::string(250, 'A')}) {
        auto z = zint_rows(data, 4);
        ASSERT_FALSE(z.empty()) << data;
        EXPECT_EQ(module_rows(encode(data, 4, 0)), z) << data;
    }
    for (size_t n : {250u, 251u, 252u}) {
        const std::string data(n, 'A');
        EXPECT_EQ(encode(data, 4, 0).empty(), zint_rows(data, 4).empty()) << n;
    }
    EXPECT_TRUE(encode(std::string(252, 'A'), 4, 0).empty());
    EXPECT_FALSE(encode(std::string(250, 'A'), 4, 0).empty());
}

TEST(MicroPdf417Encoder, BlocksAndSizes)
{
    auto seven = micropdf417::compact("1234567");
    EXPECT_EQ(seven.size(), 4u);
    EXPECT_EQ(seven[0], 902);
    auto blocks = micropdf417::smoothed_blocks("1234567abc");
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].mode, 'T');
    auto b = micropdf417::compact("a\xB5" "bcdefghijk"); // inside text: a shift
    auto it = std::find(b.begin(), b.end(), 913);
    ASSERT_NE(it, b.end());
    EXPECT_EQ(*(it + 1), 181);

    struct Case {
        std::string text;
        int columns, rows, size;
    } cases[] = {
        {"AB", 0, 0, 1},          // four codewords or fewer: 1 x 11
        {"ABCDEFGHIJ", 0, 0, 14}, // five or six: 3 x 6
        {"AB", 2, 20, 11},
        {"AB", 2, 30, 13},
        {"AB", 1, 24, 5},
        {"AB", 9, 0, 1},          // columns outside 1-4 mean automatic
        {std::string(60, 'A'), 2, 8, 12}, // too small: the smallest 2-column size that holds it
    };
    for (const auto& c : cases) {
        auto s = micropdf417::build_symbol(c.text, c.columns, c.rows);
        ASSERT_TRUE(s) << c.text;
        EXPECT_EQ(s->size, c.size) << c.text << " " << c.columns << "x" << c.rows;
    }
}

TEST(MicroPdf417Encoder, RowsEndWithTheStopBar)
{
    static constexpr int kWidth[5] = {0, 38, 55, 82, 99};
    for (int columns = 1; columns <= 4; ++columns) {
        auto rows = split_rows(encode("Korvell 2026", columns, 0));
        ASSERT_FALSE(rows.empty());
        for (const auto& r : rows) {
            EXPECT_EQ(row_module_count(r), kWidth[columns]);
            EXPECT_EQ(r.substr(r.size() - 2), ",1");
            EXPECT_NE(r[0], '-');
        }
    }
}

TEST(MicroPdf417Encoder, FailuresAreClean)
{
    EXPECT_EQ(enMicropdf417(nullptr), nullptr);
    MicroPdf417Params empty{"", 0, 0};
    EXPECT_EQ(enMicropdf417(&empty), nullptr);
    MicroPdf417Params rows_only{"ABC", 0, 11};
    EXPECT_EQ(enMicropdf417(&rows_only), nullptr);
    // 21 data codewords (the latch and 20) do not fit one column.
    std::string t40(40, 'A');
    ASSERT_EQ(micropdf417::compact(t40).size(), 21u);
    MicroPdf417Params narrow{t40, 1, 0};
    EXPECT_EQ(enMicropdf417(&narrow), nullptr);
    std::string big(300, '\x81');
    MicroPdf417Params too_much{big, 4, 0};
    EXPECT_EQ(enMicropdf417(&too_much), nullptr);
    MicroPdf417Params fits{std::string(150, '\x81'), 4, 0};
    EXPECT_NE(enMicropdf417(&fits), nullptr);
    freeMe4();
}
