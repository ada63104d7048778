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

// Label file text converts back to the bytes it came from, whatever they hold.
TEST(Encoding, CodePageTextKeepsEveryByte)
{
    struct Case {
        const char* bytes;
        const char* utf8;
    } cases[] = {
        {"\x80", "€"},
        {"A\x80" "B", "A€B"},
        {"\xC4\xE3\xBA\xC3", "你好"},
        {"A\xCC", "A\xCC"},              // a lead byte at the end
        {"\x81 x", "\x81 x"},            // a lead byte before a byte that is no trail
        {"\xFF", "\xFF"},
        {"\x81\x30Z", "\x81" "0Z"},      // half of a four-byte sequence
        {"\xFF\x80\xCC", "\xFF€\xCC"},
        // Both forms of the euro sign read as the euro sign and write back as they were.
        {"\x80" "5\xA2\xE3" "6", "€5€\xEF\xB8\x8E" "6"},
        {"\xA2\xE3\xA2\xE3\x80", "€\xEF\xB8\x8E€\xEF\xB8\x8E€"},
        {"\xB0\xA2\xE3\x41", "阿\xE9\x89\x87"},  // A2 E3 straddling two characters
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(code_page_to_utf8(c.bytes), c.utf8);
        EXPECT_EQ(utf8_to_code_page(code_page_to_utf8(c.bytes)), c.bytes);
    }
    // A typed euro sign is written as code page 936 writes it; other characters as GB18030 does.
    EXPECT_EQ(utf8_to_code_page("€5 条码 😀"), std::string("\x80" "5 ") + utf8_to_gbk("条码 😀"));
    EXPECT_EQ(utf8_to_gbk("€\xEF\xB8\x8E" "5"), "\xA2\xE3" "5");
    EXPECT_EQ(plain_utf8(code_page_to_utf8("\xA2\xE3" "5\x80\xA2\xE3")), "€5€€");
}
