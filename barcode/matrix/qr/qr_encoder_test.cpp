/*
 * Checks the QR encoder mainly by round trip: text is encoded to run-length rows, the rows are
 * drawn as an image, and the bytes decoded from it must equal the input. The small helpers at the
 * top wrap those steps, so a test passes a string of rows from one to the next. Other tests look
 * inside the encoder instead, at segment choices, version growth, mask choice and timing modules.
 * The penalty score is held against a second, plainer reckoning written here. The tests share no
 * state and can run in any order.
 */
#include "barcode/matrix/qr/qr_encoder.h"

#include "barcode/matrix/testing/symbol_image.h"
#include "platform/text/encoding.h"

#include <gtest/gtest.h>

using namespace kv::matrix;
using kv::matrix::testing::decode;
using kv::matrix::testing::draw_rows;
using kv::matrix::testing::Format;

namespace {

std::string encode(int level, int version, int grow, int mask, const std::string& text)
{
    return qr::encode_rows(level, version, grow != 0, mask, text);
}

// Width of the first row in modules. No rows give 0, a width no version has, so a failed encode
// also fails the size comparison.
int symbol_size(const std::string& rows)
{
    auto split = split_rows(rows);
    return split.empty() ? 0 : row_module_count(split[0]);
}

std::optional<kv::matrix::testing::Decoded> read(const std::string& rows, const std::string& charset = {})
{
    return decode(draw_rows(split_rows(rows), 3, 4), Format::QRCode, charset);
}

// n is the length of the result in bytes, not a number of copies: repeat("A1", 700) is 350 pairs.
// The last copy may be cut short. s must not be empty, or the loop would not end.
std::string repeat(const std::string& s, size_t n)
{
    std::string r;
    while (r.size() < n) r += s;
    r.resize(n);
    return r;
}

} // namespace

TEST(QrEncoder, DecodesEveryVersionLevelAndMask)
{
    // In the byte text, the space after \xFF also ends the escape; a b straight after it would be
    // read as one more hex digit.
    const std::string kinds[] = {
        "0123456789012345",            // numeric
        "KORVELL LABEL $%*+-./:",      // alphanumeric
        "label\x01\xB0\xFF bytes",     // byte
        "12345678901234ABCDEFGHIJ-abc" // mixed
    };
    int n = 0;
    for (int version : {1, 7, 10, 27, 40}) {
        for (int level = 0; level < 4; ++level) {
            for (int mask = -1; mask < 8; ++mask) {
                // n runs on through all the loops, so the nine masks of a level take in all four
                // kinds, and each level starts one kind further on: mask -1 gets the numeric text
                // at L and the alphanumeric one at M.
                std::string data = kinds[(n++) % 4];
                // Version 1-H has 9 data codewords, 72 bits, and 7 bytes take at most 4 + 8 + 56 =
                // 68. Ten bytes take up to 92 bits, which fit the 104 of level Q.
                if (version == 1) data.resize(level == 3 ? 7 : 10);
                std::string rows = encode(level, version, 0, mask, data);
                ASSERT_FALSE(rows.empty()) << version << " " << level << " " << mask;
                EXPECT_EQ(symbol_size(rows), 4 * version + 17);
                auto d = read(rows);
                ASSERT_TRUE(d) << "version " << version << " level " << level << " mask " << mask;
                EXPECT_EQ(d->bytes, data);
                EXPECT_EQ(d->ec_level, std::string(1, "LMQH"[level]));
            }
        }
    }
}

TEST(QrEncoder, FullVersionsOfEachDataKindDecode)
{
    // Data that fills large symbols, chosen automatically.
    const std::string cases[] = {
        repeat("31415926535897932384626433832795", 7000),
        repeat("HELLO WORLD 42 ", 4000),
        repeat("bytes\x80\x90\xA0:", 2500),
        repeat("0123456789abcdefABCDEF", 1500),
    };
    for (const auto& data : cases) {
        std::string rows = encode(0, 0, 0, -1, data);
        ASSERT_FALSE(rows.empty()) << data.size();
        // Guards the premise that the data is large: version 20 is 97 modules wide.
        EXPECT_GE(symbol_size(rows), 4 * 20 + 17);
        auto d = read(rows);
        ASSERT_TRUE(d) << data.size();
        EXPECT_EQ(d->bytes, data);
    }
    // One byte more than version 40-L holds in byte mode fails.
    EXPECT_TRUE(encode(0, 0, 1, -1, std::string(2953, 'a')).size() > 0);
    EXPECT_TRUE(encode(0, 0, 1, -1, std::string(2954, 'a')).empty());
    // Version 40-L has 2956 data codewords, 23648 bits. 7089 digits take 4 + 14 + 2363 * 10 =
    // 23648, filling it to the last bit, so one more digit cannot fit. The 2953 bytes above take 4
    // + 16 + 23624 = 23644.
    EXPECT_TRUE(encode(0, 0, 1, -1, std::string(7089, '7')).size() > 0);
    EXPECT_TRUE(encode(0, 0, 1, -1, std::string(7090, '7')).empty());
}

TEST(QrEncoder, ChineseTextInGbkAndUtf8)
{
    const std::string text = "条码标签 Korvell 123";
    std::string gbk = kv::text::utf8_to_gbk(text);
    auto d = read(encode(1, 0, 0, -1, gbk), "GBK");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->bytes, gbk);
    EXPECT_EQ(d->text, text);

    auto u = read(encode(1, 0, 0, -1, text), "UTF-8");
    ASSERT_TRUE(u);
    EXPECT_EQ(u->bytes, text);
    EXPECT_EQ(u->text, text);
}

TEST(QrEncoder, ShiftJisLookingPairsStayBytes)
{
    // 0x93 0x5F would be a Kanji character in Shift JIS; here it is two bytes.
    auto segs = qr::segment_text("\x93\x5F", 0);
    ASSERT_EQ(segs.size(), 1u);
    EXPECT_EQ(segs[0].cls, qr::SegmentClass::Byte);
    EXPECT_EQ(segs[0].length, 2);
    for (const char* s : {"\x93\x5F", "\x9F\xFD", "\xEB\xC0", "\xB5\xE7\xC4\xD4"}) {
        auto d = read(encode(0, 0, 0, -1, s), "ISO-8859-1");
        ASSERT_TRUE(d);
        EXPECT_EQ(d->bytes, s);
    }
}

TEST(QrEncoder, SegmentationChoices)
{
    using C = qr::SegmentClass;
    // Each expected split is cheaper than a single segment at group 0 widths, or is that single
    // segment. ABCDEF with 16 digits takes 46 + 68 = 114 bits as two segments and 134 as one; in
    // a1b the lone digit would not pay for two more headers.
    struct Case {
        const char* text;
        std::vector<qr::Segment> expected;
    } cases[] = {
        {"01234567", {{C::Numeric, 8}}},
        {"123ABC", {{C::Alphanumeric, 6}}},
        {"ABCDEF0123456789012345", {{C::Alphanumeric, 6}, {C::Numeric, 16}}},
        {"a1b", {{C::Byte, 3}}},
        {"abcdefgh0123456789012345678abcdefgh", {{C::Byte, 8}, {C::Numeric, 19}, {C::Byte, 8}}},
    };
    for (const auto& c : cases) {
        auto segs = qr::segment_text(c.text, 0);
        // ASSERT rather than EXPECT, since the loop below indexes expected by the size of segs.
        ASSERT_EQ(segs.size(), c.expected.size()) << c.text;
        for (size_t i = 0; i < segs.size(); ++i) {
            EXPECT_EQ(segs[i].cls, c.expected[i].cls) << c.text << " " << i;
            EXPECT_EQ(segs[i].length, c.expected[i].length) << c.text << " " << i;
        }
        auto d = read(encode(1, 0, 0, -1, c.text));
        ASSERT_TRUE(d) << c.text;
        EXPECT_EQ(d->bytes, c.text);
    }
    // The sums behind 123ABC staying whole: split, it takes 4 + 10 + 10 = 24 and 4 + 9 + 17 = 30
    // bits, 54 together, against 4 + 9 + 33 = 46 as one alphanumeric segment.
    EXPECT_EQ(qr::segment_bits(C::Numeric, 3, 0) + qr::segment_bits(C::Alphanumeric, 3, 0), 24 + 30);
    EXPECT_EQ(qr::segment_bits(C::Alphanumeric, 6, 0), 46);
}

TEST(QrEncoder, VersionChoiceAndGrow)
{
    EXPECT_EQ(split_rows(encode(1, 0, 0, -1, "01234567")).size(), 21u);
    // 100 bytes at level M need version 7 (5-M holds 84 bytes, 6-M 106 minus headers).
    std::string data = repeat("abcdefghij", 120);
    auto sym = qr::encode_symbol(1, 0, false, -1, data);
    ASSERT_TRUE(sym);
    int needed = sym->version;
    // Keeps needed - 2 at 4 or more, a real version and not 0, which would mean automatic.
    ASSERT_GT(needed, 5);
    EXPECT_TRUE(encode(1, needed - 2, 0, -1, data).empty());
    EXPECT_EQ(symbol_size(encode(1, needed - 2, 1, -1, data)), 4 * needed + 17);
    // A version larger than needed is kept as asked, not shrunk to the smallest that fits.
    EXPECT_EQ(symbol_size(encode(1, needed + 2, 0, -1, data)), 4 * (needed + 2) + 17);
    // Too long for versions 1-9: the M group's widths are used.
    std::string big = repeat("A1", 700);
    // 700 alphanumeric characters take 4 + 11 + 3850 = 3865 bits, while 9-L holds 1840. The 9-bit
    // count of versions 1-9 also ends at 511.
    auto s2 = qr::encode_symbol(0, 0, false, -1, big);
    ASSERT_TRUE(s2);
    EXPECT_GE(s2->version, 10);
    auto d = read(qr::symbol_rows(*s2));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->bytes, big);
}

TEST(QrEncoder, AutomaticMaskIsTheLowestScore)
{
    std::string data = "Korvell mask choice";
    auto chosen = qr::encode_symbol(2, 3, false, -1, data);
    ASSERT_TRUE(chosen);
    int best = -1, best_score = 0;
    for (int m = 0; m < 8; ++m) {
        auto s = qr::encode_symbol(2, 3, false, m, data);
        int score = qr::penalty_score(s->modules, s->size);
        // The strict comparison keeps the lowest mask number on a tie, so the encoder has to
        // settle ties the same way.
        if (best < 0 || score < best_score) {
            best = m;
            best_score = score;
        }
    }
    EXPECT_EQ(chosen->mask, best);
}

TEST(QrEncoder, RowsAreFreshRunsOfTheSymbolWidth)
{
    std::string rows = encode(3, 0, 0, -1, "https://example.com/korvell?id=12345");
    auto split = split_rows(rows);
    // at(0) throws when there are no rows, which fails the test instead of reading past the end.
    int size = row_module_count(split.at(0));
    EXPECT_EQ(static_cast<int>(split.size()), size);
    bool saw_light_start = false;
    for (const auto& r : split) {
        EXPECT_EQ(row_module_count(r), size);
        // Two commas together would be a run without a length.
        EXPECT_EQ(r.find(",,"), std::string::npos);
        if (r[0] == '-') saw_light_start = true;
    }
    // The first row begins with the finder's dark run of 7.
    EXPECT_EQ(split[0].substr(0, 2), "7,");
    (void)saw_light_start;
}

TEST(QrEncoder, BadArgumentsGiveNoRows)
{
    struct Case {
        int level, version, mask;
        const char* text;
    } cases[] = {
        {0, 0, -1, ""}, {4, 0, -1, "A"}, {-1, 0, -1, "A"}, {0, 41, -1, "A"}, {0, -1, -1, "A"},
        {0, 0, 8, "A"}, {0, 0, -2, "A"},
    };
    // Each case has one bad argument among valid ones, so a missing check cannot hide behind
    // another.
    for (const auto& c : cases) {
        EXPECT_EQ(qr::encode_rows(c.level, c.version, false, c.mask, c.text), "") << c.level << c.version << c.mask;
    }
}

namespace {

// The penalty rules written out plainly, module by module.
int plain_penalty(const std::vector<uint8_t>& m, int n)
{
    auto at = [&](int x, int y) { return m[static_cast<size_t>(y) * n + x]; };
    int score = 0;
    for (int dir = 0; dir < 2; ++dir) {
        for (int k = 0; k < n; ++k) {
            // Row k when dir is 0, column k when it is 1. Cells beyond the edge read as light, so
            // a finder at the border has the light margin that the pattern rule asks for.
            auto cell = [&](int t) { return t < 0 || t >= n ? 0 : dir == 0 ? at(t, k) : at(k, t); };
            for (int t = 0; t < n;) {
                int u = t;
                while (u < n && cell(u) == cell(t)) ++u;
                // A run of 5 scores 3 and each further module 1, so a run of 7 scores 5.
                if (u - t >= 5) score += 3 + (u - t - 5);
                t = u;
            }
            for (int s = 0; s + 7 <= n; ++s) {
                const int pattern[7] = {1, 0, 1, 1, 1, 0, 1};
                bool match = true;
                for (int i = 0; i < 7; ++i) match = match && cell(s + i) == pattern[i];
                // The pattern needs a light cell on both sides, then three more on at least one
                // side. Light on both sides still scores 40 once.
                if (!match || cell(s - 1) || cell(s + 7)) continue;
                bool before = !cell(s - 2) && !cell(s - 3) && !cell(s - 4);
                bool after = !cell(s + 8) && !cell(s + 9) && !cell(s + 10);
                if (before || after) score += 40;
            }
        }
    }
    for (int y = 0; y + 1 < n; ++y) {
        for (int x = 0; x + 1 < n; ++x) {
            int c = at(x, y);
            // Blocks overlap: a 3 x 3 area of one colour holds four of them and scores 12.
            if (c == at(x + 1, y) && c == at(x, y + 1) && c == at(x + 1, y + 1)) score += 3;
        }
    }
    long dark = 0;
    for (auto v : m) dark += v;
    // The share of light modules, rounded down, and the choice of colour matters. With 240 of 441
    // dark, light is 45 percent and scores 10; the dark share would round to 54 and score 0.
    int p = static_cast<int>(100 * (static_cast<long>(n) * n - dark) / (static_cast<long>(n) * n));
    return score + std::abs(50 - p) / 5 * 10;
}

} // namespace

TEST(QrEncoder, PenaltyScoreFollowsTheRules)
{
    uint32_t seed = 12345;
    auto rnd = [&] {
        // A fixed seed and unsigned wraparound give the same matrices on every run.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    for (int n : {21, 25, 45, 101, 177}) {
        for (int density : {2, 3, 8}) {
            std::vector<uint8_t> m(static_cast<size_t>(n) * n);
            for (auto& v : m) v = rnd() % density == 0;
            EXPECT_EQ(qr::penalty_score(m, n), plain_penalty(m, n)) << n << " " << density;
        }
    }
    // Real symbols add what random modules seldom form: finders at the edges and long regular
    // runs.
    for (int version : {1, 7, 40}) {
        for (int mask = 0; mask < 8; ++mask) {
            auto s = qr::encode_symbol(1, version, false, mask, "PENALTY 0123");
            ASSERT_TRUE(s);
            EXPECT_EQ(qr::penalty_score(s->modules, s->size), plain_penalty(s->modules, s->size));
        }
    }
}

TEST(QrEncoder, TimingPatternsRunFromFinderToFinderInEveryVersion)
{
    // Both timing patterns alternate from module 8 to module size - 9, dark
    // at even positions, (8, 6) and (6, 8) included; (8, size - 8) is the
    // dark module.
    for (int version = 1; version <= 40; ++version) {
        // Both masks would show if they were applied to the timing modules: on row 6, mask 0 flips
        // the even positions, leaving the line all light, and mask 5 flips every module.
        for (int mask : {0, 5}) {
            auto s = qr::encode_symbol(0, version, false, mask, "1");
            ASSERT_TRUE(s) << version;
            const int n = s->size;
            auto at = [&](int x, int y) { return s->modules[static_cast<size_t>(y) * n + x]; };
            // In version 1 this is modules 8 to 12. From version 7 on, alignment patterns are
            // centred on this line too; their centres are at even positions, so their dark and
            // light modules agree with the timing.
            for (int i = 8; i <= n - 9; ++i) {
                EXPECT_EQ(at(i, 6), i % 2 == 0 ? 1 : 0) << "version " << version << " row 6, x " << i;
                EXPECT_EQ(at(6, i), i % 2 == 0 ? 1 : 0) << "version " << version << " column 6, y " << i;
            }
            EXPECT_EQ(at(8, n - 8), 1) << version;
        }
    }
}
