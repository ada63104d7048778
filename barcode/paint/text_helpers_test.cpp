// Grouping, splitting and GS1 display of the human-readable line.

#include "barcode/paint/text_helpers.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

TEST(SplitAt, PiecesEndingAtSeparatorsCount) {
    EXPECT_EQ(split_at("a;b;;", ";"), (std::vector<std::string>{"a", "b", ""}));
    EXPECT_EQ(split_at("a;b", ";"), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(split_at("", ";").empty());
    EXPECT_EQ(split_at("中;文", ";"), (std::vector<std::string>{"中", "文"}));
}

TEST(SegmentText, Groups) {
    struct Case {
        const char* text;
        const char* lengths;
        const char* sep;
        int keep;
        const char* expected;
        const char* sep_after;
    };
    const Case cases[] = {
        {"12345678", "4,4", "-", 1, "1234-5678", "-"},
        {"123456789", "4,4", "-", 1, "1234-5678-9", "-"},
        {"12345678", "4,4", "", 1, "1234 5678", " "},
        {"12345678", "4,4", "-", 0, "1234 5678", " "},
        {"12345678", "２, 2", "-", 1, "12-34-5678", "-"},
        {"中文条码", "2", "/", 1, "中文/条码", "/"},
        {"12345678", "", "-", 1, "12345678", "-"},
    };
    for (const auto& c : cases) {
        std::string sep = c.sep;
        EXPECT_EQ(segment_text(c.text, c.lengths, sep, c.keep), c.expected) << c.text << " " << c.lengths;
        EXPECT_EQ(sep, c.sep_after);
    }
}

TEST(Gs1Text, ElementsInParentheses) {
    EXPECT_EQ(format_gs1_text("0109501101530003", false), "(01)09501101530003");
    EXPECT_EQ(format_gs1_text("0109501101530003", true), "0109501101530003");
    EXPECT_EQ(format_gs1_text("01", false), "01");
    EXPECT_EQ(format_gs1_text("XY123", false), "XY123");
    EXPECT_EQ(format_gs1_text("010950110153000317261231", false), "(01)09501101530003(17)261231");
    // A variable-length element ends where the encoder puts FNC1, not at its maximum length.
    EXPECT_EQ(format_gs1_text("10ABC\x1d" "17261231", false), "(10)ABC(17)261231");
    EXPECT_EQ(format_gs1_text("10ABC17261231", false), "(10)ABC17261231");
}

} // namespace
} // namespace kv
