/*
 * Checks the character helpers and the two wrapping functions against fixed results, with Google
 * Test. Most inputs mix ASCII, three-byte characters and broken sequences, because bytes,
 * characters and columns then give different numbers. The longer tests run a table of cases and
 * print the case's name or angle on failure. Paragraph wrapping gets col_width as its measure, so
 * its results do not depend on a font.
 */
#include "render/paragraph_wrap.h"
#include "render/text_chars.h"

#include <gtest/gtest.h>

using namespace kv::render;

TEST(TextChars, CountMidAndMirrorKeepCjkWhole)
{
    // Five bytes but three characters, so a count by bytes would show.
    const std::string abz = "AB中";
    EXPECT_EQ(mbcs_char_count(abz), 3);
    EXPECT_EQ(mbcs_mid(abz, 3, 1), "中");
    // A count of 0 takes the rest of the text.
    EXPECT_EQ(mbcs_mid(abz, 2, 0), "B中");
    EXPECT_EQ(mbcs_mid(abz, 9, 1), "");
    EXPECT_EQ(mirror_text_lines("AB中\r\n12"), "中BA\r\n21");
    EXPECT_EQ(mirror_text_lines(""), "");
    // A broken sequence counts byte by byte and never reads past the end.
    EXPECT_EQ(mbcs_char_count(std::string("A\xE4\xB8", 3)), 3);
    // A lead byte alone, with nothing after it, comes back unchanged.
    EXPECT_EQ(mbcs_mid(std::string("\xE4", 1), 1, 1), std::string("\xE4", 1));
}

// The count takes ASCII eight bytes at a time: a character or a broken sequence at
// any place around those steps is still counted as the one-by-one walk counts it.
TEST(TextChars, CountIsTheCharacterWalksAtEveryPlaceOfAWideOrBrokenCharacter)
{
    // Three and four bytes, a three-byte sequence cut short, a following byte without a lead, and
    // two bytes.
    const std::string pieces[] = {"中", "\xF0\x9F\x98\x80", std::string("\xE4\xB8", 2), "\x80", "\xC3\xA9"};
    for (const std::string& piece : pieces) {
        // Up to 17 letters in front put the piece at each offset of an eight-byte step, also
        // across its edge: after 7 letters, "中" fills bytes 7 to 9.
        for (std::size_t before = 0; before <= 17; ++before) {
            // With 0 the text ends inside the cut sequence; otherwise a "z" stands where its third
            // byte should be.
            for (std::size_t after : {0, 1, 7, 8, 9}) {
                const std::string text = std::string(before, 'a') + piece + std::string(after, 'z');
                int walked = 0;
                for (std::size_t pos = 0; pos < text.size(); pos += char_length_at(text, pos))
                    ++walked;
                EXPECT_EQ(mbcs_char_count(text), walked) << before << " + " << piece.size() << " + " << after;
            }
        }
    }
    // ASCII alone, so the count gets there in 131072 steps of eight.
    EXPECT_EQ(mbcs_char_count(std::string(1 << 20, 'x')), 1 << 20);
}

TEST(TextChars, SpacingToFitWorkedExample)
{
    // target 1000, whole text 800, spacing 10, five characters: (1000 - 800 - 40) / 4.
    EXPECT_EQ(spacing_to_fit(1000, 800, 10, 5), 40);
    EXPECT_EQ(spacing_to_fit(1000, 800, 10, 1), 0);
    // Fewer than two characters have no gap, and the answer comes before the division by chars -
    // 1.
    EXPECT_EQ(spacing_to_fit(1000, 800, 10, 0), 0);
    EXPECT_EQ(spacing_to_fit(1001, 800, 10, 5), 40); // 40.25
    EXPECT_EQ(spacing_to_fit(1002, 800, 10, 5), 41); // 40.5 rounds away from zero
}

TEST(TextChars, RotatedTextOrigin)
{
    struct Case { int angle; TextOrigin want; };
    // Each angle picks another corner of the box (0, 0)-(500, 300), with y negated.
    const Case cases[] = {{0, {0, 0}}, {900, {500, 0}}, {1800, {500, -300}}, {2700, {0, -300}}};
    for (const auto& c : cases) {
        rotated_text_origin(0, 0, 500, 300, c.angle);
        EXPECT_EQ(g_text_origin.x, c.want.x) << c.angle;
        EXPECT_EQ(g_text_origin.y, c.want.y) << c.angle;
    }
    rotated_text_origin(0, 0, 500, 300, 900);
    // 450 is not a handled angle. The box differs from the one before, so a wrong write would show
    // as a 7 or 9 in place of (500, 0).
    rotated_text_origin(7, 7, 9, 9, 450);
    EXPECT_EQ(g_text_origin.x, 500);
    EXPECT_EQ(g_text_origin.y, 0);
}

TEST(TextChars, FitPrefixAndLineSplit)
{
    EXPECT_EQ(fit_prefix_length("abcdef", 4), 4u);
    // Two characters fill four columns; a third would need six of the five.
    EXPECT_EQ(fit_prefix_length("中文字", 5), 6u); // two characters of three bytes
    // The LF belongs to the prefix, so the next line starts right at the returned offset.
    EXPECT_EQ(fit_prefix_length("ab\ncd", 9), 3u);
    // Two columns do not fit into one, so nothing is taken.
    EXPECT_EQ(fit_prefix_length("中", 1), 0u);
    EXPECT_EQ(split_text_lines("a\r\nb"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(split_text_lines("a\nb\n"), (std::vector<std::string>{"a", "b", ""}));
    EXPECT_EQ(split_text_lines("ab"), (std::vector<std::string>{"ab"}));
}

namespace {
// Every column measures 10 units, so a line of n ASCII characters is 10 n wide.
double col_width(std::string_view s)
{
    // Counts columns as fit_prefix_length does, one for ASCII and two for others, but gives CR and
    // LF no special part: "a中" is 3 columns, 30 units.
    int cols = 0;
    for (std::size_t i = 0; i < s.size(); i += char_length_at(s, i))
        cols += static_cast<unsigned char>(s[i]) < 0x80 ? 1 : 2;
    return cols * 10.0;
}
} // namespace

TEST(WrapTextToWidth, BreaksByColumnsOfTheLetterB)
{
    struct Case {
        const char* name;
        const char* text;
        int width, b;
        const char* want;
    };
    // The columns a line holds are width / b: 1000 / 200 = 5 takes five letters or two wide
    // characters, as a third would need six columns. 600 / 200 = 3 leaves room for one wide
    // character a line.
    const Case cases[] = {
        {"n = 5, twelve letters: three lines", "ABCDEFGHIJKL", 1000, 200, "ABCDE\r\nFGHIJ\r\nKL"},
        {"six wide characters, two a line", "一二三四五六", 1000, 200, "一二\r\n三四\r\n五六"},
        {"four wide characters and n = 3: the fourth after another break", "一二三四", 600, 200,
         "一\r\n二\r\n三\r\n四"},
        {"narrower than one b: letters one a line", "abc", 100, 200, "a\r\nb\r\nc"},
        {"narrower than one b: from the wide character on the pieces are empty", "a中b", 100, 200,
         "a\r\n\r\n\r\n\r\n中b"},
        {"a column width of 0", "ABCDEFGHIJKL", 1000, 0, ""},
        {"an empty text", "", 1000, 200, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wrap_text_to_width(c.text, c.width, c.b), c.want) << c.name;
}

TEST(ParagraphWrap, Cases)
{
    struct Case {
        const char* name;
        std::vector<std::string> in;
        double width;
        std::vector<std::string> want;
    };
    // Width 50 at 10 units a column makes five columns. "aaa bbbbbb" breaks after its space, then
    // the six letters left are cut into five and one. The LF itself is dropped from the pieces. At
    // one column a wide character still gets a line, though it needs two.
    const Case cases[] = {
        {"fits", {"hello", "world"}, 50, {"hello", "world"}},
        {"word break keeps the space", {"aaa bbbbbb"}, 50, {"aaa ", "bbbbb", "b"}},
        {"no space cuts inside the word", {"abcdefghij"}, 50, {"abcde", "fghij"}},
        {"six CJK characters, c = 5", {"一二三四五六"}, 50, {"一二", "三四", "五六"}},
        {"line feed ends a piece", {"abcdefg\nhi"}, 50, {"abcde", "fg", "hi"}},
        {"c = 1 with wide characters still ends", {"中文"}, 10, {"中", "文"}},
    };
    for (const auto& c : cases) {
        // A copy, because the wrapping replaces the lines in the vector it is given.
        std::vector<std::string> lines = c.in;
        wrap_paragraph_lines(lines, c.width, 10, col_width);
        EXPECT_EQ(lines, c.want) << c.name;
    }
}
