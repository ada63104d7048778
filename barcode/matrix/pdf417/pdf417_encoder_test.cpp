#include "barcode/matrix/pdf417/pdf417_encoder.h"

#include "barcode/matrix/pdf417/pdf417_common.h"
#include "barcode/matrix/testing/symbol_image.h"
#include "platform/text/encoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace kv::matrix;
using kv::matrix::testing::decode;
using kv::matrix::testing::draw_rows;
using kv::matrix::testing::Format;

namespace {

std::string encode(const std::string& text, int level, int rows, int columns, int truncated = 0)
{
    const char* r = pdf417Code(text.c_str(), level, rows, columns, truncated);
    std::string copy = r ? r : "";
    freeMe2();
    return copy;
}

std::optional<kv::matrix::testing::Decoded> read(const std::string& rows, const std::string& charset = {})
{
    return decode(draw_rows(split_rows(rows), 2, 4, 3), Format::PDF417, charset);
}

std::string sample(size_t n)
{
    static const std::string base = "Korvell label 2026-12-15, lot #A17; qty=250 / price $3.75 (net) ~ OK? ";
    std::string s;
    for (size_t i = 0; s.size() < n; ++i) {
        s += base;
        s += std::to_string(1234567890123ull + i * 7919);
    }
    s.resize(n);
    return s;
}

// Widths of the bars and spaces of a 17-module pattern.
std::vector<int> widths(uint32_t pattern, int modules)
{
    std::vector<int> w;
    int prev = -1;
    for (int b = modules - 1; b >= 0; --b) {
        int m = (pattern >> b) & 1;
        if (m == prev) {
            ++w.back();
        } else {
            w.push_back(1);
            prev = m;
        }
    }
    return w;
}

} // namespace

TEST(Pdf417Encoder, CodewordPatternsBelongToTheirClusters)
{
    std::set<uint32_t> seen;
    for (int k = 0; k < 3; ++k) {
        for (int cw = 0; cw < 929; ++cw) {
            uint32_t p = pdf417::codeword_pattern(k, cw);
            auto w = widths(p, 17);
            ASSERT_EQ(w.size(), 8u) << k << " " << cw;
            ASSERT_EQ(p >> 16, 1u); // starts with a bar
            EXPECT_EQ((w[0] - w[2] + w[4] - w[6] + 9) % 9, 3 * k);
            EXPECT_TRUE(seen.insert(p).second);
        }
    }
}

TEST(Pdf417Encoder, ErrorCorrectionOfTheWorkedExample)
{
    // The data codewords of "PDF417" in text compaction at level 1.
    EXPECT_EQ(pdf417::error_correction({5, 453, 178, 121, 239}, 4), (std::vector<int>{452, 327, 657, 619}));
}

TEST(Pdf417Encoder, DecodesEveryErrorLevelAndColumnCount)
{
    int n = 0;
    for (int level = 0; level <= 8; ++level) {
        for (int columns : {-1, 1, 4, 12, 30}) {
            std::string data = sample(20 + 37 * (n++ % 7));
            if (columns == 1 && level > 5) data.resize(20);
            std::string rows = encode(data, level, -1, columns);
            ASSERT_FALSE(rows.empty()) << level << " " << columns;
            auto split = split_rows(rows);
            if (columns > 0 && split.size() < 90) {
                EXPECT_EQ(row_module_count(split[0]), 17 * columns + 69);
            }
            auto d = read(rows);
            ASSERT_TRUE(d) << "level " << level << " columns " << columns;
            EXPECT_EQ(d->bytes, data);
        }
    }
}

TEST(Pdf417Encoder, DecodesEachCompactionMode)
{
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i == 0 ? 1 : i);
    const std::string cases[] = {
        "1234567890123",                      // numeric
        "123456789012",                       // all digits, one text segment turned numeric
        std::string(500, '7') + "x",          // long numeric run
        "abc\xB0" "def",                      // byte shift inside text
        "MiXeD CaSe text, with: punct!!! ;<>@[] and\ttabs\r\nlines",
        bytes,                                // byte compaction
        std::string(600, '\xA5'),             // byte compaction, multiple of six
        "ABCdefGHI 123 jkl !!! x",
        kv::text::utf8_to_gbk("条码标签打印 Korvell"),
    };
    for (const auto& data : cases) {
        auto d = read(encode(data, -1, -1, -1));
        ASSERT_TRUE(d) << data;
        EXPECT_EQ(d->bytes, data);
    }
    auto gbk = read(encode(kv::text::utf8_to_gbk("条码标签"), 2, -1, 3), "GBK");
    ASSERT_TRUE(gbk);
    EXPECT_EQ(gbk->text, "条码标签");
}

TEST(Pdf417Encoder, SegmentsAndCompaction)
{
    struct Case {
        std::string text;
        std::string kinds;
        std::vector<int> codewords; // empty: not checked
    } cases[] = {
        {"1234567890123", "N", {}},
        {"123456789012", "N", {}},
        {"123456789012A", "T", {}},
        {"abc\xB0" "def", "T", {}},
        {std::string("ab\x01\x02\x03\x04\x05\x06", 8), "B", {}},
        {"AAAA", "T", {0, 0}},
    };
    for (const auto& c : cases) {
        auto segs = pdf417::split_segments(c.text);
        std::string kinds;
        for (auto& s : segs) kinds += s.kind;
        EXPECT_EQ(kinds, c.kinds) << c.text;
        if (!c.codewords.empty()) {
            EXPECT_EQ(*pdf417::compact(c.text), c.codewords);
        }
    }
    // 13 and 12 digits: 902 and five codewords.
    EXPECT_EQ(pdf417::compact("1234567890123")->size(), 6u);
    EXPECT_EQ(pdf417::compact("123456789012")->size(), 6u);
    EXPECT_EQ(pdf417::compact("123456789012")->front(), 902);
    // The byte 0xB0 between texts: 913 and 176.
    auto cw = *pdf417::compact("abc\xB0" "def");
    auto it = std::find(cw.begin(), cw.end(), 913);
    ASSERT_NE(it, cw.end());
    EXPECT_EQ(*(it + 1), 176);
}

TEST(Pdf417Encoder, SizingRules)
{
    // Ten codewords, length descriptor included: level 2, one column, 18 rows.
    auto s = pdf417::build_symbol("ABCDEFGHIJKLMNOPQR", -1, -1, -1);
    ASSERT_TRUE(s);
    ASSERT_EQ(pdf417::compact("ABCDEFGHIJKLMNOPQR")->size(), 9u);
    EXPECT_EQ(s->level, 2);
    EXPECT_EQ(s->columns, 1);
    EXPECT_EQ(s->rows, 18);
    EXPECT_EQ(s->codewords.front(), 10);
    // Rows given with columns: the columns follow from the rows.
    auto r = pdf417::build_symbol(sample(100), 3, 5, 10);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->rows, 5);
    EXPECT_NE(r->columns, 10);
    EXPECT_EQ(r->columns * r->rows, static_cast<int>(r->codewords.size()));
    // Out-of-range requests are clamped.
    auto c = pdf417::build_symbol("short", 1, -1, 40);
    EXPECT_EQ(c->columns, 30);
    EXPECT_EQ(c->rows, 3);
    auto t = pdf417::build_symbol("short", 1, 2, -1);
    EXPECT_EQ(t->rows, 3);
    // The level grows to fill the symbol.
    auto g = pdf417::build_symbol(sample(30), 0, 40, -1);
    EXPECT_GT(g->level, 0);
    auto d = read(encode(sample(30), 0, 40, -1));
    ASSERT_TRUE(d);
}

TEST(Pdf417Encoder, RowsStartAndStopWithTheStandardPatterns)
{
    for (int truncated : {0, 1}) {
        for (int columns : {1, 3, 7}) {
            std::string rows = encode(sample(60), 2, -1, columns, truncated);
            auto split = split_rows(rows);
            ASSERT_FALSE(split.empty());
            const int width = truncated ? 17 * (columns + 2) + 1 : 17 * columns + 69;
            for (const auto& r : split) {
                EXPECT_EQ(row_module_count(r), width);
                EXPECT_EQ(r.rfind("8,-1,1,-1,1,-1,1,-3,", 0), 0u) << r;
                if (truncated) {
                    EXPECT_EQ(r.substr(r.size() - 2), ",1") << r;
                    EXPECT_EQ(r[r.rfind(',', r.size() - 3) + 1], '-');
                } else {
                    const std::string stop = ",7,-1,1,-3,1,-1,1,-2,1";
                    EXPECT_EQ(r.substr(r.size() - stop.size()), stop) << r;
                }
            }
        }
    }
}

TEST(Pdf417Encoder, TruncatedSymbolsDecode)
{
    std::string data = sample(80);
    for (int columns : {1, 4, 9}) {
        auto d = read(encode(data, 3, -1, columns, 1));
        ASSERT_TRUE(d) << columns;
        EXPECT_EQ(d->bytes, data);
    }
}

TEST(Pdf417Encoder, FailuresAreClean)
{
    EXPECT_EQ(pdf417Code(nullptr, -1, -1, -1, 0), std::string());
    EXPECT_EQ(pdf417Code("", -1, -1, -1, 0), nullptr);
    EXPECT_EQ(pdf417Code(std::string(5421, 'a').c_str(), -1, -1, -1, 0), nullptr);
    std::string bytes(1200, '\x81');
    EXPECT_EQ(pdf417Code(bytes.c_str(), -1, -1, -1, 0), nullptr);
    // The largest byte payload still fits: 926 data codewords.
    std::string fits(1104, '\x81'); // 924 + 184 x 5 = 921 codewords
    const char* r = pdf417Code(fits.c_str(), 0, -1, -1, 0);
    ASSERT_NE(r, nullptr);
    auto d = read(r);
    freeMe2();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->bytes, fits);
    freeMe2();
}
