#include "platform/text/encoding.h"

#include <gtest/gtest.h>

using namespace kv::text;

TEST(Encoding, GbkBytesOfCommonText)
{
    // "条码" in GBK is CC F5 C2 EB; ASCII passes unchanged.
    EXPECT_EQ(utf8_to_gbk("条码"), "\xCC\xF5\xC2\xEB");
    EXPECT_EQ(utf8_to_gbk("AB 12"), "AB 12");
    EXPECT_EQ(gbk_to_utf8("\xCC\xF5\xC2\xEB"), "条码");
}

TEST(Encoding, RoundTripKeepsCharactersOutsideGbk)
{
    // Euro sign, an emoji and a Traditional character survive through GB18030.
    for (const char* s : {"€", "😀", "條碼標籤", "", "mixed 文本 text"}) {
        EXPECT_EQ(gbk_to_utf8(utf8_to_gbk(s)), s) << s;
    }
}

TEST(Encoding, DamagedBytesAreMarkedNotDropped)
{
    // A lead byte at the end has no trail byte.
    EXPECT_EQ(gbk_to_utf8("A\xCC"), "A\xEF\xBF\xBD");
    EXPECT_FALSE(gbk_to_utf8_strict("A\xCC").has_value());
    EXPECT_EQ(gbk_to_utf8_strict("\xCC\xF5").value(), "条");
    EXPECT_EQ(utf8_to_gbk("A\xFF" "B"), "A?B");
}

TEST(Encoding, Utf8Validation)
{
    EXPECT_TRUE(is_valid_utf8("条码 abc"));
    EXPECT_FALSE(is_valid_utf8("\xC0\x80"));       // overlong
    EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));   // surrogate
    EXPECT_FALSE(is_valid_utf8("\xE6\x9D"));       // truncated
}
