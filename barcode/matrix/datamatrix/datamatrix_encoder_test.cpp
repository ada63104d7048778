/*
 * Checks the Data Matrix encoder by turning its run-length rows back into data and comparing
 * bytes. Most cases go through the C entry point, get copied into a string, are drawn as an image
 * and are then read by the shared decoder or by the external dmtxread program. One test instead
 * feeds libdmtx's own codewords to the placement code and compares modules, without decoding. The
 * entry point holds its result until freeMe5, so the helper copies before it frees, and an empty
 * string stands for a refusal throughout.
 */
#include "barcode/matrix/datamatrix/datamatrix_encoder.h"

#include "barcode/matrix/testing/symbol_image.h"
#include "platform/text/encoding.h"

#include <dmtx.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

using namespace kv::matrix;
using kv::matrix::testing::decode;
using kv::matrix::testing::draw_rows;
using kv::matrix::testing::Format;

namespace {

// The copy has to be made before freeMe5, because the returned pointer is valid only until then.
// Null becomes an empty string, which the tests take as a refusal.
std::string encode(const std::string& text, int size, int scheme)
{
    const char* r = enDataMatrixCode(text.c_str(), size, scheme);
    std::string copy = r ? r : "";
    freeMe5();
    return copy;
}

std::optional<kv::matrix::testing::Decoded> read(const std::string& rows)
{
    return decode(draw_rows(split_rows(rows), 4, 2), Format::DataMatrix);
}

// Decodes with dmtxread from dmtx-utils; nullopt when it reads nothing.
std::optional<std::string> dmtxread(const std::string& rows)
{
    auto dir = std::filesystem::temp_directory_path();
    // The process id keeps test processes that run at the same time from overwriting each other's
    // image. Calls within one process reuse the same name, so they must not overlap.
    std::string img = (dir / ("kv_dm_" + std::to_string(getpid()) + ".pgm")).string();
    std::string out = img + ".txt";
    if (!kv::matrix::testing::write_pgm(draw_rows(split_rows(rows), 4, 2), img)) return std::nullopt;
    std::string cmd = "dmtxread -N1 '" + img + "' > '" + out + "' 2>/dev/null";
    // The status is kept and judged only after the output has been read and both files removed, so
    // a failed read leaves nothing behind in the temporary directory.
    int rc = std::system(cmd.c_str());
    std::string text;
    if (FILE* f = std::fopen(out.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
        std::fclose(f);
    }
    std::filesystem::remove(img);
    std::filesystem::remove(out);
    if (rc != 0 || text.empty()) return std::nullopt;
    return text;
}

bool have_dmtxread()
{
    return std::system("command -v dmtxread >/dev/null 2>&1") == 0;
}

// Gives {rows, modules per row}. The width comes from the first row alone, and is 0 when there are
// no rows.
std::pair<int, int> dimensions(const std::string& rows)
{
    auto split = split_rows(rows);
    return {static_cast<int>(split.size()), split.empty() ? 0 : row_module_count(split[0])};
}

} // namespace

TEST(DataMatrixEncoder, EveryFixedSizeDecodes)
{
    // The index is the size argument itself, so the order must stay that of libdmtx: entry 7 is
    // 24x24 and entry 26 is 12x26.
    const int dims[30][2] = {{10, 10}, {12, 12}, {14, 14}, {16, 16}, {18, 18}, {20, 20}, {22, 22}, {24, 24},
                             {26, 26}, {32, 32}, {36, 36}, {40, 40}, {44, 44}, {48, 48}, {52, 52}, {64, 64},
                             {72, 72}, {80, 80}, {88, 88}, {96, 96}, {104, 104}, {120, 120}, {132, 132},
                             {144, 144}, {8, 18}, {8, 32}, {12, 26}, {12, 36}, {16, 36}, {16, 48}};
    std::string base;
    for (int i = 0; base.size() < 3200; ++i) base += "Lot" + std::to_string(1000 + i) + "/";
    for (int size = 0; size < 30; ++size) {
        // The longest prefix that fits this size, then one byte more fails.
        size_t lo = 1, hi = 3200;
        // Binary search for the longest prefix that encodes. The midpoint rounds up so that lo =
        // mid always advances: with lo 1 and hi 2 it tries 2, where rounding down would try 1
        // forever. If not even one byte fits, lo ends at 1 and the assertion below catches it.
        while (lo < hi) {
            size_t mid = (lo + hi + 1) / 2;
            if (!encode(base.substr(0, mid), size, 0).empty()) lo = mid; else hi = mid - 1;
        }
        std::string data = base.substr(0, lo);
        std::string rows = encode(data, size, 0);
        ASSERT_FALSE(rows.empty()) << size;
        EXPECT_TRUE(encode(base.substr(0, lo + 1), size, 0).empty()) << size;
        EXPECT_EQ(dimensions(rows), std::make_pair(dims[size][0], dims[size][1])) << size;
        auto d = read(rows);
        ASSERT_TRUE(d) << "size " << size;
        EXPECT_EQ(d->bytes, data);
    }
}

TEST(DataMatrixEncoder, OwnPlacementGivesLibdmtxRowsForEverySizeBelow144)
{
    // The placement used for 144x144 is checked against libdmtx's on every
    // other size: the same codewords give the same modules.
    std::string base;
    for (int i = 0; base.size() < 1200; ++i) base += "Korvell " + std::to_string(i * 7919) + ";";
    for (int size = 0; size < 30; ++size) {
        // Index 23 is 144x144, where the error codewords are deliberately ordered differently from
        // libdmtx's, so equal rows cannot be expected.
        if (size == 23) continue;
        DmtxEncode* enc = dmtxEncodeCreate();
        dmtxEncodeSetProp(enc, DmtxPropMarginSize, 0);
        dmtxEncodeSetProp(enc, DmtxPropModuleSize, 1);
        dmtxEncodeSetProp(enc, DmtxPropSizeRequest, size);
        // Capacity counts codewords, and in ASCII each of these characters needs at most one, so
        // this length fits: 10x10 has 3 data codewords and gets 1 character. For 132x132 the base
        // text is shorter than the capacity, and substr simply returns all of it.
        const int capacity = dmtxGetSymbolAttribute(DmtxSymAttribSymbolDataWords, size);
        std::string data = base.substr(0, static_cast<size_t>(capacity) - 2);
        std::vector<unsigned char> bytes(data.begin(), data.end());
        ASSERT_EQ(dmtxEncodeDataMatrix(enc, static_cast<int>(bytes.size()), bytes.data()), DmtxPass) << size;
        // The codewords belong to enc, so the rows must be built before dmtxEncodeDestroy.
        const std::string ours = datamatrix::rows_from_codewords(enc->message->code, enc->region.sizeIdx);
        dmtxEncodeDestroy(&enc);
        EXPECT_EQ(ours, encode(data, size, 0)) << "size " << size;
    }
}

TEST(DataMatrixEncoder, TheLargestSquareReadsWithZxingInEveryScheme)
{
    // 144x144 in the corrected standard's order: zxing-cpp reads it.
    struct Case {
        // The first text fills the symbol exactly: 3116 digits pair up into 1558 codewords, all
        // the data that 144x144 holds.
        std::string data;
        int scheme;
    } cases[] = {{std::string(3116, '1'), 0}, {std::string(1500, 'K') + "orvell", 0},
                 {std::string(1400, '\xB5'), 5}, {std::string(2000, 'C'), 1}};
    for (const auto& c : cases) {
        std::string rows = encode(c.data, 23, c.scheme);
        ASSERT_FALSE(rows.empty()) << c.scheme;
        ASSERT_EQ(dimensions(rows), std::make_pair(144, 144));
        auto d = read(rows);
        ASSERT_TRUE(d) << "scheme " << c.scheme;
        EXPECT_EQ(d->bytes, c.data);
    }
}

TEST(DataMatrixEncoder, SchemesAndAutomaticShapes)
{
    struct Case {
        int scheme;
        // Each text stays within the characters its scheme can carry, and is short enough for the
        // largest rectangle, 16x48, because every case is also run with size -2. Schemes 6 and -1
        // must fall back to ASCII.
        std::string data;
    } cases[] = {
        {0, "Korvell 2026 ASCII 1234567890"},
        {1, "C40 UPPER CASE 1234 ABC"},
        {2, "text lower case 1234 abc"},
        {3, "X12*ABC>123 DEF"},
        {4, "EDIFACT@ABC:123?=;"},
        {5, std::string("\x80\x81\xFE\xFF binary \x01\x02", 14)},
        {5, kv::text::utf8_to_gbk("条码标签")},
        {6, "scheme six is ascii"},
        {-1, "scheme minus one is ascii"},
    };
    for (const auto& c : cases) {
        for (int size : {-1, -2}) {
            std::string rows = encode(c.data, size, c.scheme);
            ASSERT_FALSE(rows.empty()) << c.scheme << " " << size;
            auto [r, w] = dimensions(rows);
            if (size == -1) {
                EXPECT_EQ(r, w);
            } else {
                // All the rectangular sizes are wider than they are high, so fewer rows than
                // columns proves that a rectangle was chosen.
                EXPECT_LT(r, w);
            }
            auto d = read(rows);
            ASSERT_TRUE(d) << "scheme " << c.scheme << " size " << size;
            EXPECT_EQ(d->bytes, c.data);
        }
    }
}

TEST(DataMatrixEncoder, ReadBackWithDmtxread)
{
    // A missing tool fails the test instead of skipping it, so the cross-check cannot drop out
    // unnoticed.
    ASSERT_TRUE(have_dmtxread()) << "dmtxread is not installed (scripts/install-deps.sh installs it)";
    struct Case {
        std::string data;
        int size, scheme;
    } cases[] = {
        {"123456", -1, 0}, {"Korvell label", 7, 0}, {"C40 DATA 123", -1, 1}, {"text data", -2, 2},
        {"X12*DATA>1", -1, 3}, {"EDIFACT:DATA", -1, 4}, {"base 256 \xB5", 26, 5},
    };
    for (const auto& c : cases) {
        auto text = dmtxread(encode(c.data, c.size, c.scheme));
        ASSERT_TRUE(text) << c.data;
        EXPECT_EQ(*text, c.data);
    }
}

TEST(DataMatrixEncoder, RowsOfTheSmallestSymbol)
{
    // Three digit pairs make 3 codewords, exactly what 10x10 holds. Positive runs are dark and
    // negative ones light, so the top row is the alternating timing pattern and the bottom row one
    // dark run of 10.
    auto rows = split_rows(encode("123456", -1, 0));
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows.front(), "1,-1,1,-1,1,-1,1,-1,1,-1");
    EXPECT_EQ(rows.back(), "10");
    for (const auto& r : rows) {
        EXPECT_NE(r[0], '-') << r; // the solid left edge
        EXPECT_EQ(row_module_count(r), 10);
    }
}

TEST(DataMatrixEncoder, FailuresAreClean)
{
    EXPECT_EQ(enDataMatrixCode("", -1, 0), nullptr);
    EXPECT_EQ(enDataMatrixCode(nullptr, -1, 0), nullptr);
    EXPECT_EQ(enDataMatrixCode("abc", -1, 3), nullptr);  // lower case in X12
    EXPECT_EQ(enDataMatrixCode("abc", -1, 4), nullptr);  // lower case in EDIFACT
    EXPECT_EQ(enDataMatrixCode("12345678901234567890", 0, 0), nullptr); // 10x10 too small
    // 60 letters take 60 ASCII codewords: more than the 49 of 16x48, but within the 62 of a 32x32
    // square.
    std::string rect(60, 'A');
    EXPECT_EQ(enDataMatrixCode(rect.c_str(), -2, 0), nullptr); // more than 16x48 holds
    EXPECT_NE(enDataMatrixCode(rect.c_str(), -1, 0), nullptr);
    EXPECT_EQ(enDataMatrixCode(std::string(4095, '1').c_str(), -1, 0), nullptr); // passed on, too long
    EXPECT_EQ(enDataMatrixCode(std::string(4096, '1').c_str(), -1, 0), nullptr);
    EXPECT_NE(enDataMatrixCode(std::string(3116, '1').c_str(), -1, 0), nullptr); // 144x144 digits
    freeMe5();
    // The second call finds nothing held and must do no harm.
    freeMe5();
}
