/*
 * Pins down counting, cutting, measuring and joining on Chinese, ASCII, emoji and damaged text.
 * Damaged input and results are spelled as raw bytes, so a single lost or added byte fails the
 * comparison. The tests share no state and can run in any order.
 */
#include "platform/text/chars.h"
#include "platform/text/testing/chars_testing.h"

#include <gtest/gtest.h>

using namespace kv::text;
using kv::text::testing::char_columns;
using kv::text::testing::char_mid;
using kv::text::testing::fit_columns;
using kv::text::testing::reverse_chars;

TEST(Chars, CountAndMid)
{
    // first counts from 1, and a count of 0 runs to the end: from 2, AB中 gives B中. A first below 1
    // acts as 1, and one past the end gives an empty text. The literal before B is split because a
    // hex escape would take B as another digit.
    struct Case {
        const char* text;
        long first;
        long count;
        const char* mid;
    } cases[] = {
        {"AB中", 3, 1, "中"},
        {"AB中", 2, 0, "B中"},
        {"AB中", 1, 2, "AB"},
        {"AB中", 4, 1, ""},
        {"AB中", 0, 1, "A"},
        {"AB中", -5, 0, "AB中"},
        {"", 1, 1, ""},
        {"条码ABC", 2, 2, "码A"},
        {"😀x", 1, 1, "😀"},
        {"A\xCC" "B", 2, 1, "\xCC"},  // a damaged byte is one character
        {"A\xE6\x9D", 2, 0, "\xE6\x9D"}, // a truncated sequence: two characters, kept whole
    };
    for (const Case& c : cases)
        EXPECT_EQ(char_mid(c.text, c.first, c.count), c.mid) << c.text << " " << c.first << " " << c.count;

    EXPECT_EQ(char_count("AB中"), 3u);
    EXPECT_EQ(char_count(""), 0u);
    // E6 announces three bytes but two are left, so each counts alone: 1 + 2 = 3.
    EXPECT_EQ(char_count("A\xE6\x9D"), 3u);
    EXPECT_EQ(char_count("条码标签"), 4u);
}

TEST(Chars, LeftRightAndReverse)
{
    EXPECT_EQ(char_left("条码AB", 3), "条码A");
    EXPECT_EQ(char_left("条码AB", 0), "");
    EXPECT_EQ(char_left("条码AB", 10), "条码AB");
    EXPECT_EQ(char_right("条码AB", 3), "码AB");
    // Asking for more characters than there are returns the whole text.
    EXPECT_EQ(char_right("条码AB", 10), "条码AB");
    EXPECT_EQ(char_right("条码AB", 0), "");
    EXPECT_EQ(reverse_chars("AB中"), "中BA");
    EXPECT_EQ(reverse_chars(""), "");
    // The outer parentheses keep the macro from splitting its arguments at the commas in the
    // braces.
    EXPECT_EQ(split_chars("a条\xCC"), (std::vector<std::string>{"a", "条", "\xCC"}));
    // Reversing twice gives back every byte, damaged or not.
    for (const char* s : {"A\xCC\xF5z", "\xF0\x9F", "中文 text"})
        EXPECT_EQ(reverse_chars(reverse_chars(s)), s);
}

TEST(Chars, ColumnsCountNonAsciiTwice)
{
    EXPECT_EQ(column_width("AB中"), 4u);
    // Width does not follow the stored size: code page 936 can hold the euro sign in one byte, yet
    // it takes two columns.
    EXPECT_EQ(column_width("€"), 2u);
    EXPECT_EQ(char_columns("中"), 2);
    EXPECT_EQ(char_columns("a"), 1);
    // bytes is the length of the longest start of the text that fits in columns without splitting
    // a character. In ab中 the last character needs columns 3 and 4, so 3 columns give 2 bytes and
    // 4 give 5.
    struct Case {
        const char* text;
        std::size_t columns;
        std::size_t bytes;
    } cases[] = {
        {"中中中中中中", 5, 6},   // two characters of two columns; a third would split
        {"ab中", 3, 2},
        {"ab中", 4, 5},
        {"abc", 0, 0},
        {"abc", 10, 3},
        {"\r\nx", 1, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fit_columns(c.text, c.columns), c.bytes) << c.text << " " << c.columns;
}

TEST(Chars, HalfWidthAndGbkLength)
{
    // The gap between 2 and 3 is the ideographic space, which lies outside the FF01 to FF5E run
    // and is handled apart.
    EXPECT_EQ(to_half_width("１，２　３ａ"), "1,2 3a");
    EXPECT_EQ(to_half_width("中文"), "中文");
    // Two bytes for each Chinese character and one for each letter: 2 + 2 + 1 + 1.
    EXPECT_EQ(gbk_byte_length("条码AB"), 6u);
    EXPECT_EQ(gbk_byte_length(""), 0u);
}

TEST(Chars, JoinWordsSpacesWordsFromNumbers)
{
    EXPECT_EQ(join_words({"Total", "4", "links!"}), "Total 4 links!");
    // The first piece already ends in a space, which is neither letter nor digit, so no second one
    // is added.
    EXPECT_EQ(join_words({"Database: ", "Total", "4", "links!"}), "Database: Total 4 links!");
    EXPECT_EQ(join_words({"Print preview - of", "152", "pages / page 1"}), "Print preview - of 152 pages / page 1");
    EXPECT_EQ(join_words({"共有", "4", "处连接！"}), "共有4处连接！");
    EXPECT_EQ(join_words({"(", "12", ")"}), "(12)");
    // Two digits join without a space, so a number may arrive in parts.
    EXPECT_EQ(join_words({"1", "2"}), "12");
    // Empty pieces leave no trace: page meets 3 directly and gets one space.
    EXPECT_EQ(join_words({"", "page", "", "3"}), "page 3");
    EXPECT_EQ(join_words({}), "");
}
