#include "barcode/matrix/maxicode/maxicode_encoder.h"

#include "barcode/matrix/rows.h"
#include "barcode/matrix/testing/symbol_image.h"

#include <gtest/gtest.h>

using namespace kv::matrix;
using kv::matrix::testing::decode;
using kv::matrix::testing::draw_maxicode;
using kv::matrix::testing::Format;

namespace {

MaxiCodeOptions options(const std::string& mode, const std::string& postal, const std::string& country,
                        const std::string& service, const std::string& secondary = {})
{
    MaxiCodeOptions o;
    o.mode = mode;
    o.postal_code = postal;
    o.country = country;
    o.service_class = service;
    o.secondary_message = secondary;
    return o;
}

std::string encode(const MaxiCodeOptions& o)
{
    const char* r = enMaxiCode(&o);
    std::string copy = r ? r : "";
    freeMe3();
    return copy;
}

std::optional<kv::matrix::testing::Decoded> read(const std::string& rows)
{
    return decode(draw_maxicode(rows, 8, 7, 8), Format::MaxiCode, {}, true);
}

std::vector<uint8_t> head(const maxicode::Codewords& cw, size_t from, size_t n)
{
    return {cw.begin() + static_cast<long>(from), cw.begin() + static_cast<long>(from + n)};
}

const std::string kGS = "\x1D", kRS = "\x1E", kEOT = "\x04";

} // namespace

TEST(MaxiCodeEncoder, WorkedExamples)
{
    auto a = maxicode::build_codewords(options("2", "450000", "156", "012", "ABC"));
    ASSERT_TRUE(a);
    EXPECT_EQ(head(*a, 0, 10), (std::vector<uint8_t>{2, 52, 29, 27, 0, 32, 1, 39, 48, 0}));
    EXPECT_EQ(head(*a, 10, 10), (std::vector<uint8_t>{29, 39, 56, 39, 3, 63, 51, 45, 4, 42}));
    EXPECT_EQ(head(*a, 20, 5), (std::vector<uint8_t>{1, 2, 3, 33, 33}));

    auto b = maxicode::build_codewords(options("3", "AB", "840", "001"));
    ASSERT_TRUE(b);
    EXPECT_EQ(head(*b, 0, 10), (std::vector<uint8_t>{3, 8, 8, 8, 40, 16, 0, 18, 7, 0}));

    // Mode 4 with ABC: the primary holds the mode and the first nine codewords.
    auto c = maxicode::build_codewords(options("4", "1", "1", "1", "ABC"));
    ASSERT_TRUE(c);
    EXPECT_EQ(head(*c, 0, 20),
              (std::vector<uint8_t>{4, 1, 2, 3, 33, 33, 33, 33, 33, 33, 13, 1, 28, 60, 35, 56, 0, 48, 52, 15}));
    // The same codewords with a one- or two-digit service class zero-padded.
    EXPECT_EQ(*maxicode::build_codewords(options("2", "450000", "156", "12", "ABC")), *a);
}

TEST(MaxiCodeEncoder, TextEncodationFollowsTheCodeSets)
{
    struct Case {
        const char* text;
        std::vector<uint8_t> codewords;
    } cases[] = {
        {"Ab1", {1, 59, 2, 49}},             // SHIFT B for one character
        {"Abc", {1, 63, 2, 3}},              // LATCH B for a run
        {"A-B", {1, 45, 2}},
        {"ab c", {63, 1, 2, 47, 3}},         // space in set B is 47
        {"ab,c.", {63, 1, 2, 48, 3, 49}},
        {"abC", {63, 1, 2, 59, 3}},          // SHIFT A
        {"abCDe", {63, 1, 2, 56, 3, 4, 5}},  // 2 SHIFT A
        {"abCDEf", {63, 1, 2, 57, 3, 4, 5, 6}},
        {"abCDEFG", {63, 1, 2, 63, 3, 4, 5, 6, 7}}, // back to set A
        {"A\x04" "B", {1, 62, 4, 2}},         // SHIFT E
        {"x{}", {63, 24, 32, 34}},
        {"\\GSXRS", {29, 24, 18, 19}},
        {"A\\", {1, 59, 43}},                // a lone backslash stays
        {"\\NS123456789", {31, 7, 22, 60, 52, 21}},
    };
    for (const auto& c : cases) {
        auto cw = maxicode::encode_text(c.text);
        ASSERT_TRUE(cw) << c.text;
        EXPECT_EQ(*cw, c.codewords) << c.text;
    }
    // Bytes 128-255 shift into code sets C, D and E.
    EXPECT_EQ(*maxicode::encode_text("A\x80" "B"), (std::vector<uint8_t>{1, 60, 48, 2}));
    EXPECT_EQ(*maxicode::encode_text("a\xC0\xE0\x95"), (std::vector<uint8_t>{59, 1, 60, 0, 61, 0, 62, 48}));
    // Fewer than nine digits: the value in the same five groups.
    EXPECT_EQ(*maxicode::encode_text("\\NS12345"), (std::vector<uint8_t>{31, 0, 0, 3, 0, 57}));
}

TEST(MaxiCodeEncoder, StructuredMessagesDecode)
{
    std::string secondary = "[)>\\RS01\\GS961Z00004951\\GSUPSN\\GS06X610\\GS159\\GS1234567\\GS1/1\\GS\\GSY\\GS634 ALPHA "
                            "DR\\GSPITTSBURGH\\GSPA\\RS\\EOT";
    struct Case {
        MaxiCodeOptions o;
        std::string expected;
    } cases[] = {
        {options("2", "152382802", "840", "001", secondary),
         "[)>" + kRS + "01" + kGS + "96152382802" + kGS + "840" + kGS + "001" + kGS + "1Z00004951" + kGS + "UPSN" +
             kGS + "06X610" + kGS + "159" + kGS + "1234567" + kGS + "1/1" + kGS + kGS + "Y" + kGS + "634 ALPHA DR" +
             kGS + "PITTSBURGH" + kGS + "PA" + kRS + kEOT},
        // Mode 3: the postal code padded to six characters, the class to three digits.
        {options("3", "B1050", "Canada", "1", "[)>\\RS01\\GS96ABC\\GSUPSN\\RS\\EOT"),
         "[)>" + kRS + "01" + kGS + "96B1050 " + kGS + "124" + kGS + "001" + kGS + "ABC" + kGS + "UPSN" + kRS + kEOT},
        {options("3", "B1050", "Canada", "1", "Parcel for b1050, floor 3"),
         "B1050 " + kGS + "124" + kGS + "001" + kGS + "Parcel for b1050, floor 3"},
        {options("2", "00501", "United States", "12", "leading zeros kept"),
         "00501" + kGS + "840" + kGS + "012" + kGS + "leading zeros kept"},
    };
    for (const auto& c : cases) {
        std::string rows = encode(c.o);
        ASSERT_FALSE(rows.empty()) << c.o.postal_code;
        auto d = read(rows);
        ASSERT_TRUE(d) << c.o.postal_code;
        EXPECT_EQ(d->bytes, c.expected);
    }
}

TEST(MaxiCodeEncoder, Mode4And5AndSixDecode)
{
    std::string text = "Korvell MaxiCode: lower case, 0123456789, {braces} ~ |";
    for (const char* mode : {"4", "5", "6"}) {
        auto o = options(mode, "1", "1", "1", text);
        std::string rows = encode(o);
        ASSERT_FALSE(rows.empty()) << mode;
        auto d = read(rows);
        ASSERT_TRUE(d) << mode;
        EXPECT_EQ(d->bytes, text) << mode;
    }
    // Mode 4 holds 93 codewords of set A, mode 5 only 77.
    EXPECT_FALSE(encode(options("4", "1", "1", "1", std::string(93, 'A'))).empty());
    EXPECT_TRUE(encode(options("4", "1", "1", "1", std::string(94, 'A'))).empty());
    EXPECT_FALSE(encode(options("5", "1", "1", "1", std::string(77, 'A'))).empty());
    EXPECT_TRUE(encode(options("5", "1", "1", "1", std::string(78, 'A'))).empty());
}

TEST(MaxiCodeEncoder, RowsAreThirtyThreeOfThirtyCells)
{
    std::string rows = encode(options("2", "450000", "156", "012", "ABC"));
    auto split = split_rows(rows);
    ASSERT_EQ(split.size(), 33u);
    for (size_t y = 0; y < split.size(); ++y) {
        ASSERT_EQ(split[y].size(), 59u);
        for (size_t i = 0; i < split[y].size(); ++i) {
            EXPECT_EQ(split[y][i], i % 2 ? ',' : (split[y][i] == '1' ? '1' : '0'));
        }
        if (y % 2) {
            EXPECT_EQ(split[y].back(), '0');
        }
    }
    EXPECT_EQ(split[0].substr(56), "1,1");
    const int dark[][2] = {{9, 10}, {9, 11}, {10, 11}, {15, 7}, {16, 8}, {16, 20}, {17, 20}, {22, 10}, {22, 17},
                           {23, 10}, {23, 17}};
    for (auto& d : dark) EXPECT_EQ(split[d[0]][2 * d[1]], '1') << d[0] << "," << d[1];
}

TEST(MaxiCodeEncoder, InvalidFieldsFail)
{
    const MaxiCodeOptions bad[] = {
        options("2", "1234567890", "840", "001"),        // postal code of ten
        options("2", "12A45", "840", "001"),             // mode 2 needs digits
        options("3", "AB12345", "840", "001"),           // seven characters in mode 3
        options("3", "ab", "840", "001"),                // not in set A
        options("2", "12345", "Atlantis", "001"),
        options("2", "12345", "united states", "001"),
        options("2", "12345", "8400", "001"),
        options("2", "12345", "8A", "001"),
        options("2", "12345", "840", "0012"),
        options("2", "12345", "840", "0 1"),
        options("22", "12345", "840", "001"),
        options("7", "12345", "840", "001"),
        options("x", "12345", "840", "001"),
        options("2", "", "840", "001"),
        options("2", "12345", "", "001"),
        options("2", "12345", "840", ""),
        options("", "12345", "840", "001"),
        options("2", "12345", "840", "001", std::string(85, 'A')), // too long for the secondary
        options("2", "12345", "840", "001", std::string(256, 'A')),
        // The postal code check holds in every mode.
        options("4", "ABCDEFGHIJ", "840", "001", "ABC"),
        options("5", "1234567890", "840", "001", "ABC"),
        options("6", "ABCDEFG", "840", "001", "ABC"),
        options("4", "12345 67X", "840", "001", "ABC"),
    };
    for (const auto& o : bad) {
        EXPECT_EQ(enMaxiCode(&o), nullptr) << o.mode << "|" << o.postal_code << "|" << o.country << "|"
                                          << o.service_class << "|" << o.secondary_message.size();
    }
    EXPECT_EQ(enMaxiCode(nullptr), nullptr);
    auto fits = options("2", "12345", "840", "001", std::string(84, 'A'));
    EXPECT_NE(enMaxiCode(&fits), nullptr);
    auto six = options("3", "AB1234", "840", "001");
    EXPECT_NE(enMaxiCode(&six), nullptr);
    freeMe3();
}

TEST(MaxiCodeEncoder, HighBytesShortNumericShiftsAndPostalCodesRead)
{
    // Each symbol is read back by zxing-cpp: bytes 128-255 through code sets
    // C, D and E, numeric shifts of fewer than nine digits, and the postal
    // codes every mode takes.
    std::string high;
    for (int b = 128; b < 256; ++b) high += static_cast<char>(b);
    struct Case {
        MaxiCodeOptions o;
        std::string expected; // the secondary message as read (modes 4-6)
    } cases[] = {
        {options("4", "1", "1", "1", "A\xD6\xD0" "B"), "A\xD6\xD0" "B"}, // "A中B" in GBK
        {options("4", "1", "1", "1", high.substr(0, 45)), high.substr(0, 45)},
        {options("4", "1", "1", "1", high.substr(45, 45)), high.substr(45, 45)},
        {options("4", "1", "1", "1", high.substr(90)), high.substr(90)},
        {options("5", "1", "1", "1", "caf\xE9 \xA9 2026"), "caf\xE9 \xA9 2026"},
        {options("4", "1", "1", "1", "N\\NS12345X"), "N000012345X"},
        {options("4", "1", "1", "1", "\\NS1"), "000000001"},
        {options("4", "1", "1", "1", "\\NSX"), "\\NSX"},
        {options("4", "ABCDEF", "840", "001", "six letters"), "six letters"},
        {options("6", "123456789", "840", "001", "nine digits"), "nine digits"},
        {options("4", "12345 678", "840", "001", "digits and a space"), "digits and a space"},
    };
    for (const auto& c : cases) {
        std::string rows = encode(c.o);
        ASSERT_FALSE(rows.empty()) << c.o.mode << " " << c.o.secondary_message;
        auto d = read(rows);
        ASSERT_TRUE(d) << c.o.secondary_message;
        EXPECT_EQ(d->bytes, c.expected) << c.o.secondary_message;
    }
    // The structured message of mode 2 carries them too.
    auto o = options("2", "152382802", "840", "001", "A\xD6\xD0" "B \\NS42");
    std::string rows = encode(o);
    ASSERT_FALSE(rows.empty());
    auto d = read(rows);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->bytes, "152382802" + kGS + "840" + kGS + "001" + kGS + "A\xD6\xD0" "B 000000042");
}

namespace {

constexpr int16_t kTestGrid[33][30] = {
#include "barcode/matrix/maxicode/maxicode_grid.inc"
};

// GF(64) with x^6 + x + 1, one multiplication at a time.
uint8_t gf_mul(uint8_t a, uint8_t b)
{
    uint8_t r = 0;
    for (int i = 0; i < 6; ++i) {
        if (b & (1 << i)) r ^= a;
        a = static_cast<uint8_t>(a << 1);
        if (a & 64) a ^= 0x43;
    }
    return r;
}

// Textbook division by the generator with roots alpha^1 .. alpha^n.
std::vector<uint8_t> plain_error_correction(const std::vector<uint8_t>& data, int n)
{
    std::vector<uint8_t> g{1};
    uint8_t root = 1;
    for (int i = 1; i <= n; ++i) {
        root = gf_mul(root, 2);
        std::vector<uint8_t> next(g.size() + 1, 0);
        for (size_t j = 0; j < g.size(); ++j) {
            next[j] ^= g[j];
            next[j + 1] ^= gf_mul(g[j], root);
        }
        g = next;
    }
    std::vector<uint8_t> rem(static_cast<size_t>(n), 0);
    for (uint8_t d : data) {
        const uint8_t f = d ^ rem[0];
        for (int j = 0; j + 1 < n; ++j) rem[j] = rem[j + 1] ^ gf_mul(f, g[j + 1]);
        rem[n - 1] = gf_mul(f, g[n]);
    }
    return rem;
}

} // namespace

TEST(MaxiCodeEncoder, ErrorWordsAndCellsEqualAPlainComputationOnRandomCodewords)
{
    uint32_t state = 9001;
    auto next = [&] {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    };
    for (int round = 0; round < 2000; ++round) {
        std::vector<uint8_t> data(1 + next() % 100);
        for (auto& d : data) d = static_cast<uint8_t>(next() % 64);
        const int n = 1 + static_cast<int>(next() % 32);
        EXPECT_EQ(maxicode::error_correction(data, n), plain_error_correction(data, n)) << n;

        maxicode::Codewords cw;
        for (auto& c : cw) c = static_cast<uint8_t>(next() % 64);
        const std::string rows = maxicode::grid_rows(cw);
        std::string expected;
        for (int y = 0; y < 33; ++y) {
            for (int x = 0; x < 30; ++x) {
                const int v = kTestGrid[y][x];
                expected += v == -1 ? '1' : v == -2 ? '0' : static_cast<char>('0' + ((cw[v / 6] >> (5 - v % 6)) & 1));
                expected += x == 29 ? '#' : ',';
            }
        }
        ASSERT_EQ(rows, expected);
    }
}
