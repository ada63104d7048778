// Big integers: decimal text both ways, arithmetic past 64 bits, truncating division.

#include "platform/bignum/bignum.h"

#include <gtest/gtest.h>

namespace kv::bignum {
namespace {

TEST(BigInt, DecimalTextRoundTripsAndRefusesOtherText)
{
    const std::string big = "-123456789012345678901234567890123456789";
    ASSERT_TRUE(BigInt::from_decimal(big));
    EXPECT_EQ(BigInt::from_decimal(big)->to_decimal(), big);
    // Reading normalises: a plus, leading zeros and the sign of zero do not come back.
    EXPECT_EQ(BigInt::from_decimal("+007")->to_decimal(), "7");
    EXPECT_EQ(BigInt::from_decimal("-0")->to_decimal(), "0");
    for (const char* bad : {"", "-", "+", "12a", " 1", "1 ", "0x10", "1.5", "--1"})
        EXPECT_FALSE(BigInt::from_decimal(bad)) << bad;
}

TEST(BigInt, ArithmeticDoesNotOverflowAt64Bits)
{
    const BigInt max = INT64_MAX;
    EXPECT_EQ((max + 1).to_decimal(), "9223372036854775808");
    EXPECT_FALSE((max + 1).to_int64());
    EXPECT_EQ((max * max).to_decimal(), "85070591730234615847396907784232501249");
    EXPECT_EQ((BigInt(INT64_MIN) - 1).to_decimal(), "-9223372036854775809");
    EXPECT_EQ(*BigInt(-5).to_int64(), -5);
}

TEST(BigInt, DivisionAndRemainderTruncateTowardZero)
{
    struct Case { std::int64_t a, d, q, r; };
    // The remainder takes the sign of the dividend: -7 by 2 gives -3 and -1, as -3 * 2 - 1 = -7.
    // For -1 by 36 the quotient is 0, where rounding down would give -1.
    const Case cases[] = {{7, 2, 3, 1}, {-7, 2, -3, -1}, {7, -2, -3, 1}, {-7, -2, 3, -1}, {0, 5, 0, 0}, {-1, 36, 0, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(BigInt(c.a).div_trunc(c.d), BigInt(c.q)) << c.a << "/" << c.d;
        EXPECT_EQ(BigInt(c.a).rem_trunc(c.d), c.r) << c.a << "%" << c.d;
    }
    const BigInt big = *BigInt::from_decimal("100000000000000000000000000000");
    // 100 is 2 * 36 + 28, and with the next digit 280 is 7 * 36 + 28, so the quotient goes on in
    // sevens and the remainder stays 28.
    EXPECT_EQ(big.div_trunc(36).to_decimal(), "2777777777777777777777777777");
    EXPECT_EQ(big.rem_trunc(36), 28);
    EXPECT_LT(BigInt(-1), BigInt(0));
    EXPECT_GT(big, BigInt(INT64_MAX));
}

} // namespace
} // namespace kv::bignum
