// Segmentation, half-width reading and number reading of variable texts.

#include "vardata/core/text_steps.h"

#include <gtest/gtest.h>

namespace kv::vardata {
namespace {

// Rows with an empty separator expect a blank between the groups.
TEST(SegmentText, RuleTable)
{
    struct Case {
        const char* text;
        const char* rule;
        const char* separator;
        const char* expected;
    };
    // A group that takes nothing still adds its separator unless it is last: "0,2" gives "-", then
    // "AB", then "-CDEF". "x" reads as 0 and "-3" takes nothing, so both behave the same way. For
    // "," the empty element adds one separator and the untouched text another, hence "--ABCDEF".
    // An empty text under "2,2" leaves just the separator of the first group.
    const Case cases[] = {
        {"ABCDEFGHI", "3,3,3", "-", "ABC-DEF-GHI"},
        {"ABCDEFGHIJ", "4,4", "", "ABCD EFGH IJ"},
        {"中文ABC", "1,2", "", "中 文A BC"},
        {"ABCDEF", "２，２", "", "AB CD EF"},
        {"ABC", "", "-", "ABC"},
        {"12", "3,3", "", "12 "},
        {"ABCDEF", "2,,2", "-", "AB--CD-EF"},
        {"ABCDEF", "0,2", "-", "-AB-CDEF"},
        {"ABCDEF", ",", "-", "--ABCDEF"},
        // Beyond the nine: blanks in the rule, an empty text, rules without digits.
        {"ABCDEF", " 2 , 2 ", "-", "AB-CD-EF"},
        {"ABCDEF", "２，　２", "-", "AB-CD-EF"},
        {"", "2,2", "", " "},
        {"", "", "-", ""},
        {"ABCDEF", "x", "-", "ABCDEF"},
        {"ABCDEF", "x,2", "-", "-AB-CDEF"},
        {"ABCDEF", "-3,2", "-", "-AB-CDEF"},
        {"ABCDEF", "2,", "-", "AB-CDEF"},
        {"ABCDEF", "9", "-", "ABCDEF"},
    };
    for (const Case& c : cases) {
        // Each row needs its own string, because the call writes to it.
        std::string sep = c.separator;
        EXPECT_EQ(segment_text(c.text, c.rule, sep), c.expected) << c.text << " / " << c.rule;
        EXPECT_EQ(sep, *c.separator ? c.separator : " ") << "the separator used is written back";
    }
}

TEST(SegmentText, WithoutKeepFlagTheSeparatorIsABlank)
{
    std::string sep = "-";
    EXPECT_EQ(segment_text("ABCD", "2", sep, 0), "AB CD");
    EXPECT_EQ(sep, " ");
}

// The 23-digit length is held at 10^18 and the loop ends with the text. The first group is not the
// last element, so its separator remains although the second group finds nothing.
TEST(SegmentText, HugeGroupLengthsTakeTheWholeText)
{
    std::string sep = "-";
    EXPECT_EQ(segment_text("ABC", "99999999999999999999999,1", sep), "ABC-");
}

TEST(HalfWidth, FullWidthFormsBecomeAscii)
{
    EXPECT_EQ(half_width_text("１２．５ＡＢｃ！"), "12.5ABc!");
    // The ideographic space becomes a plain blank, and characters without an ASCII form, as in the
    // next check, stay.
    EXPECT_EQ(half_width_text("　～☆★￥￣"), " ~**$~");
    EXPECT_EQ(half_width_text("中文"), "中文");
}

TEST(ReadNumber, ReadsTheLeadingNumberOnly)
{
    struct Case {
        const char* text;
        double value;
    };
    // "1,234.5" stops at the comma, as grouping marks are not part of a number. "inf" and "nan"
    // have no leading digit and so read as 0.
    const Case cases[] = {{"12abc", 12},   {"1,234.5", 1},    {"  -3.25", -3.25}, {"+.5", 0.5},  {"1e3", 1000},
                          {"1e", 1},       {"abc", 0},        {"", 0},            {"十二", 0},   {"１２.５", 12.5},
                          {"inf", 0},      {"nan", 0},        {"0x10", 0},        {"-", 0},      {"5.", 5}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(read_number(c.text), c.value) << c.text;
    EXPECT_EQ(read_whole_number(" -12x"), -12);
    EXPECT_EQ(read_whole_number("３"), 3);
    EXPECT_EQ(read_whole_number("x3"), 0);
    EXPECT_EQ(read_whole_number("-99999999999999999999999"), -1000000000000000000LL) << "never overflows";
}

} // namespace
} // namespace kv::vardata
