/*
 * Checks the page-range functions with typed samples and their expected lists. One test runs a
 * table through parse_page_range, the other looks at the expanded text and the list check on their
 * own.
 */
#include "print/page_range.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

TEST(PageRange, TypedListsOfTwelvePages)
{
    using Pages = std::vector<int32_t>;
    struct Case {
        const char* text;
        int32_t page_count;
        std::optional<Pages> pages;  // nullopt: "页码范围无效！"
    };
    // Some literals are cut in two after a hex escape, because the escape would otherwise take in
    // the digit that follows it.
    const Case cases[] = {
        {"1,3,5-12", 12, Pages{1, 3, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"1,3,5-12", 11, std::nullopt},
        {"2/4.6", 12, Pages{2, 4, 6}},
        {"1\xEF\xBC\x8C" "3\xEF\xBC\x8D" "5", 12, Pages{1, 3, 4, 5}},  // full-width comma and dash
        {"\xEF\xBC\x93,5", 12, std::nullopt},                        // starts with a full-width 3
        {"12-5", 12, Pages{5, 12}},
        {"3-3", 12, Pages{3, 3}},
        {"1,,3", 12, std::nullopt},
        {"0,1", 12, std::nullopt},
        {" 1 - 3 ", 12, Pages{1, 2, 3}},
        {"1\xE3\x80\x80-3", 12, Pages{1, 2, 3}},  // ideographic space
        {"1-3-5", 12, Pages{1, 2, 3, 4, 5}},
        {"2-5,8-10", 12, Pages{2, 3, 4, 5, 8, 9, 10}},
        {"", 12, std::nullopt},
        {"-3", 12, std::nullopt},
        {"a", 12, std::nullopt},
        {"1,b", 12, std::nullopt},
        {"5-", 12, std::nullopt},     // a range with no end
        {"1--3", 12, std::nullopt},   // two dashes
        {"1-999999999", 12, std::nullopt},  // refused before it is written out
        {"99999999999999", 12, std::nullopt},
    };
    for (const Case& c : cases) {
        // Adds the typed text to a failure message, since the cases share one EXPECT_EQ.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_page_range(c.text, c.page_count), c.pages);
    }
}

TEST(PageRange, ExpandedText)
{
    EXPECT_EQ(expand_page_range("1,3,5-12", 100), "1,3,5,6,7,8,9,10,11,12");
    // A falling range keeps its typed order here; the sorting happens later, in parse_page_range.
    EXPECT_EQ(expand_page_range("9-6", 100), "9,6");
    EXPECT_EQ(expand_page_range("4-4", 100), "4,4");
    EXPECT_EQ(expand_page_range("1-999999999", 100), std::nullopt);
    // An empty list passes because no entry breaks the limits, which is why parse_page_range tests
    // for emptiness separately.
    EXPECT_EQ(validate_page_list({}, 3), 1);
    EXPECT_EQ(validate_page_list({1, 4}, 3), 0);
}

} // namespace
} // namespace kv
