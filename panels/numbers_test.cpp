/*
 * Pins how text typed into the property boxes becomes a number and how numbers are written back as
 * text. Reading is checked with tables of text and expected value, once for plain boxes and once
 * for position boxes. Rounding is checked at the places where a binary value and its decimal form
 * part ways. The tests share no state and can run in any order.
 */
#include "panels/numbers.h"

#include <gtest/gtest.h>

namespace kv::panels {
namespace {

// Reading stops where the number can't go on: "1.2.3" ends at the second point, "1e" drops the
// exponent that has no digits, and "0x1A" is just its leading 0.
TEST(BoxNumbers, ReadTheLeadingDecimalNumberOnly)
{
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"12.345", 12.345},      {"  -3.5mm", -3.5},     {"+7", 7},           {"1e3", 1000},
        {"2.5e-1x", 0.25},       {"1e", 1},              {"1.2.3", 1.2},      {".5", 0.5},
        {"5.", 5},               {"abc", 0},             {"", 0},             {"-", 0},
        {"0x1A", 0},             {"inf", 0},             {"nan", 0},          {"-infinity", 0},
        {"1e999", 0},            {"１２.５", 12.5},       {"　３", 3},          {"－２", -2},
        {"１ ２", 1},            {"12abc", 12},          {"\t4", 4},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(read_number(c.text), c.value) << c.text;
}

// Blanks inside the number go too, so "1 2.5 mm" reads 12.5 where read_number would stop at 1. An
// uppercase "MM" stays in the text but merely follows the number.
TEST(BoxNumbers, PositionBoxesDropBlanksAndTheUnit)
{
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"12.5 mm", 12.5}, {"12.5mm", 12.5}, {"1 2.5 mm", 12.5}, {"１２．５", 12.5},
        {"1　2.5", 12.5},  {"abc", 0},       {"-1", -1},         {"3 MM", 3},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(read_position_number(c.text), c.value) << c.text;
}

TEST(BoxNumbers, WholeNumbersTruncateTowardZeroAndSaturate)
{
    EXPECT_EQ(truncate_to_int(2.9), 2);
    EXPECT_EQ(truncate_to_int(-1.5), -1);
    EXPECT_EQ(truncate_to_int(1e30), 2147483647);
    EXPECT_EQ(truncate_to_int(-1e30), -2147483647 - 1);
}

TEST(BoxNumbers, MillimetresHaveTwoDecimalsRoundedHalfAwayFromZero)
{
    // A typed 12.345 mm is 1234.5 label units as float32 and shows 12.35 mm.
    const float x = static_cast<float>(12.345 * 100.0);
    EXPECT_FLOAT_EQ(x, 1234.5f);
    EXPECT_EQ(format_position(x), "12.35 mm");
    struct Case {
        double units;
        const char* text;
    } cases[] = {
        {0, "0.00"},     {1250, "12.50"},  {-50, "-0.50"},  {-0.4, "0.00"},
        {0.5, "0.01"},   {-0.5, "-0.01"},  {300000, "3000.00"}, {99.5, "1.00"},
    };
    // -0.4 units round to zero and must not show as "-0.00".
    for (const Case& c : cases)
        EXPECT_EQ(format_units_as_mm(c.units), c.text) << c.units;
    EXPECT_EQ(format_two_decimals(12.345), "12.35");
    // The double nearest to 1.005 lies slightly below it, so rounding the binary value would give
    // 1.00.
    EXPECT_EQ(format_two_decimals(1.005), "1.01");
    EXPECT_EQ(format_two_decimals(-2.675), "-2.68");
    EXPECT_EQ(format_two_decimals(60), "60.00");
}

TEST(BoxNumbers, OtherNumbersAreWrittenWithoutTrailingZeros)
{
    EXPECT_EQ(format_float(12.5f), "12.5");
    EXPECT_EQ(format_float(100.0f), "100");
    EXPECT_EQ(format_float(0.125f), "0.125");
    EXPECT_EQ(format_float(10.393f), "10.393");
    EXPECT_EQ(format_float(1.0f / 3.0f), "0.333333");
    EXPECT_EQ(format_double(1.5), "1.5");
    EXPECT_EQ(format_double(-1), "-1");
    // The sum is 0.30000000000000004 as a double; 13 significant digits hide the tail.
    EXPECT_EQ(format_double(0.1 + 0.2), "0.3");
    EXPECT_EQ(format_double(-0.0), "0");
}

} // namespace
} // namespace kv::panels
