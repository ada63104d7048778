/*
 * Checks the UTF-16 encoder against hand-written bytes at the edges of each UTF-8 length and
 * against broken surrogate pairs, then sends a long mixed text through both directions.
 */
#include "platform/ado/utf16.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kv::ado {
namespace {

std::optional<std::string> from_units(const std::u16string& units)
{
    return utf16_units_to_utf8(units.data(), units.size());
}

TEST(Utf16, UnitsOfEveryLengthBecomeTheirUtf8AndBrokenPairsAreRefused)
{
    struct Case {
        std::u16string units;
        std::optional<std::string> utf8;
    };
    // U+07FF and U+0800 sit on either side of the step from two bytes to three; U+FFFF and
    // U+10FFFF are the last of three and of four.
    const Case cases[] = {
        {u"", std::string()},
        {u"A-1", std::string("A-1")},
        {u"\u00e9\u07ff", std::string("\xc3\xa9\xdf\xbf")},
        {u"\u0800\u6807\uffff", std::string("\xe0\xa0\x80\xe6\xa0\x87\xef\xbf\xbf")},
        {u"a\U0001F600b\U0010FFFF", std::string("a\xf0\x9f\x98\x80" "b\xf4\x8f\xbf\xbf")},
        {std::u16string(1, char16_t(0xD83D)), std::nullopt},             // high half at the end
        {std::u16string{char16_t(0xD83D), u'x'}, std::nullopt},          // high half before another unit
        {std::u16string{u'x', char16_t(0xDE00)}, std::nullopt},          // low half alone
        {std::u16string{char16_t(0xD83D), char16_t(0xD83D)}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(from_units(c.units), c.utf8) << std::string(c.units.begin(), c.units.end()).size();
}

TEST(Utf16, ALongMixedTextGoesThereAndBack)
{
    std::string text;
    // The first character is not ASCII, so the encoder's leading ASCII run is empty and its
    // general loops handle all 133,333 units.
    for (int i = 0; i < 100000; ++i)
        text += i % 3 == 0 ? "\xe6\xa0\x87" : i % 3 == 1 ? "x" : "\xf0\x9f\x98\x80";
    EXPECT_EQ(from_units(utf8_to_utf16(text)), text);
}

} // namespace
} // namespace kv::ado
