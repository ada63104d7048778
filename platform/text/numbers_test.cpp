#include "platform/text/numbers.h"

#include <cmath>
#include <limits>
#include <utility>

#include <gtest/gtest.h>

using namespace kv::text;

// Sizes as typed: a half goes away from zero even where binary holds it a hair
// below, and a value that rounds to zero never shows a minus sign.
TEST(Numbers, TwoDecimals)
{
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {0.125, "0.13"},
        {0.005, "0.01"},
        {1.005, "1.01"},
        {12.345, "12.35"},
        {2.675, "2.68"},
        {-0.125, "-0.13"},
        {-2.675, "-2.68"},
        {-0.5, "-0.50"},
        {-0.001, "0.00"},
        {-0.004, "0.00"},
        {-0.005, "-0.01"},
        {0.0, "0.00"},
        {-0.0, "0.00"},
        {0.004, "0.00"},
        {0.994, "0.99"},
        {0.995, "1.00"},
        {60, "60.00"},
        {124, "124.00"},
        {210.0f, "210.00"},
        {40.1f, "40.10"},
        {123456789.125, "123456789.13"},
        {1e15, "1000000000000000.00"},
        {987654321012.34, "987654321012.34"},
        {12345678.904, "12345678.90"},
        {-1e15, "-1000000000000000.00"},
        {std::numeric_limits<double>::quiet_NaN(), "0.00"},
        {std::numeric_limits<double>::infinity(), "0.00"},
        {-std::numeric_limits<double>::infinity(), "0.00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(two_decimals(c.value), c.text) << c.value;
}

TEST(Numbers, HundredthsAsDecimal)
{
    struct Case {
        double hundredths;
        const char* text;
    } cases[] = {
        {1234.5, "12.35"}, {-1234.5, "-12.35"}, {-0.4, "0.00"}, {5, "0.05"}, {100, "1.00"}, {-99.5, "-1.00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hundredths_as_decimal(c.hundredths), c.text) << c.hundredths;
}

TEST(Numbers, RoundHalfAway)
{
    const int most = std::numeric_limits<int>::max();
    const int least = std::numeric_limits<int>::min();
    struct Case {
        double value;
        int rounded;
    } cases[] = {
        {0.5, 1},
        {-0.5, -1},
        {1.5, 2},
        {2.5, 3},
        {-2.5, -3},
        {0.49999999999999994, 0},  // the largest double below a half
        {-0.49999999999999994, 0},
        {1e300, most},
        {-1e300, least},
        {2147483647.4, most},
        {std::nan(""), 0},
        {std::numeric_limits<double>::infinity(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(round_half_away(c.value), c.rounded) << c.value;
}

// Within +-2e9 the truncation is the plain cast the barcode painters used; past it,
// where a cast was undefined or no canvas could draw, it holds at the bound.
TEST(Numbers, TruncIIsThePlainCastWithinItsRange)
{
    struct Case {
        double value;
        int truncated;
    } cases[] = {
        {0.99, 0},
        {-0.99, 0},
        {2.5, 2},
        {-2.5, -2},
        {1999999999.9, 1999999999},
        {2e9, 2000000000},
        {2.1e9, 2000000000},
        {-2e9, -2000000000},
        {-1e300, -2000000000},
        {1e300, 2000000000},
        {std::nan(""), 0},
        {std::numeric_limits<double>::infinity(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(trunc_i(c.value), c.truncated) << c.value;
    for (double v = -2e9; v <= 2e9; v += 12345678.9)
        EXPECT_EQ(trunc_i(v), static_cast<int>(std::trunc(v))) << v;
}

TEST(Numbers, RoundHalfUpTakesHalvesUpward)
{
    const std::pair<double, double> cases[] = {{2.5, 3}, {-2.5, -2}, {2.49, 2}, {-2.51, -3}, {0, 0}, {7, 7}};
    for (const auto& [value, rounded] : cases)
        EXPECT_EQ(round_half_up(value), rounded) << value;
}

// The painter's pixel counts: a bar height from its step, a module from its width in
// mils at a printer's dots, each on or a hair beside its half.
TEST(Numbers, NudgedHalfUpLiftsAHairUnderTheHalf)
{
    const std::pair<double, double> plain[] = {
        {2.5, 3},           {2.4999999995, 3}, {2.499999998, 2}, {-2.5, -2},
        {-2.5000000005, -2}, {0, 0},           {7, 7},           {2131.0 * 1.5, 3197},
        {2593.0 * 1.5, 3890}, {2593.0 * 0.8, 2074}, {2131.0 * 0.9, 1918},
    };
    for (const auto& [value, rounded] : plain)
        EXPECT_EQ(round_half_up_nudged(value), rounded) << value;
    struct Module {
        float mils;
        int dpi;
        double pixels;
    } modules[] = {
        {2.5f, 200, 1}, {7.5f, 200, 2},  {17.5f, 200, 4}, {12.5f, 200, 3}, {5.0f, 300, 2},
        {35.0f, 300, 11}, {7.5f, 600, 5}, {37.5f, 600, 23}, {10.0f, 203, 2}, {13.0f, 203, 3},
    };
    for (const Module& m : modules) {
        const double pixel = 2540.0 / m.dpi;
        EXPECT_EQ(round_half_up_nudged(m.mils * 2.54 / pixel), m.pixels) << m.mils << " mils at " << m.dpi;
    }
}

// A size rounded for use and the same size shown agree: what a box shows is what the
// label keeps.
TEST(Numbers, RoundDecimalsAgreesWithTheShownText)
{
    struct Case {
        double value;
        int decimals;
        double rounded;
    } cases[] = {
        {0.125, 2, 0.13},   {1.005, 2, 1.01},      {-0.125, 2, -0.13}, {12.345, 2, 12.35},
        {2.0005, 3, 2.001}, {7.5, 0, 8.0},         {-0.004, 2, 0.0},   {1e300, 3, 1e300},
        {123.4567, 9, 123.456700},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(round_as_typed(c.value, c.decimals), c.rounded) << c.value << " to " << c.decimals;
    EXPECT_TRUE(std::isnan(round_as_typed(std::nan(""), 2)));
    EXPECT_TRUE(std::isinf(round_as_typed(std::numeric_limits<double>::infinity(), 2)));
    for (int k = -20000; k <= 20000; ++k) {
        const double v = k / 1000.0;
        ASSERT_EQ(two_decimals(round_as_typed(v, 2)), two_decimals(v)) << v;
    }
}

// Text sizes in points and the measured character width round the binary value as it
// lies: a value a hair under its half goes down, unlike the typed rules above.
TEST(Numbers, HalfAwayToPlacesTakesTheValueAsItLies)
{
    struct Case {
        double value;
        int places;
        double rounded;
    } cases[] = {
        {1.005, 2, 1.0},   {0.285, 2, 0.28},  {0.125, 2, 0.13}, {-0.125, 2, -0.13}, {12.3456, 3, 12.346},
        {-2.5, 0, -3.0},   {864.0 / 203, 2, 4.26}, {720.0 / 96, 2, 7.5}, {0.0005, 3, 0.001}, {9.9994, 3, 9.999},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(round_half_away_to_places(c.value, c.places), c.rounded) << c.value << " to " << c.places;
    EXPECT_TRUE(std::isnan(round_half_away_to_places(std::nan(""), 2)));
    EXPECT_TRUE(std::isinf(round_half_away_to_places(std::numeric_limits<double>::infinity(), 3)));
}

// The 1e-12 nudge lifts a value held a hair under its half (2.675, 1.005), as the number
// was typed does; unlike it, any count of places is taken, tens and hundreds too.
TEST(Numbers, NudgedHalvesGoAwayFromZeroAtAnyPlace)
{
    struct Case {
        double value;
        int places;
        double rounded;
    } cases[] = {
        {2.675, 2, 2.68},   {1.005, 2, 1.01},  {-2.5, 0, -3.0}, {2.4999, 0, 2.0},
        {1234.5, -1, 1230}, {1250, -2, 1300},  {-0.004, 2, 0.0}, {0.125, 9, 0.125},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(round_nudged_half_away(c.value, c.places), c.rounded) << c.value << " to " << c.places;
    EXPECT_EQ(nudged_half_away_units(4.5, 0), 5.0);
    EXPECT_EQ(nudged_half_away_units(-0.125, 2), 13.0);
    EXPECT_TRUE(std::isinf(round_nudged_half_away(std::numeric_limits<double>::infinity(), 2)));
}
