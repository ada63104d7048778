#include "platform/text/quoted.h"

#include "platform/text/chars.h"
#include "platform/text/encoding.h"

#include <gtest/gtest.h>

using namespace kv::text;

TEST(Quoted, ShortTextsStandAsTheyAre)
{
    for (const char* s : {"", "ABC", "条码", "/home/user/标签/data.db"}) {
        EXPECT_EQ(quoted_value(s), s);
        EXPECT_EQ(quoted_path(s), s);
    }
    const std::string exact(kQuotedChars, 'x');
    EXPECT_EQ(quoted_value(exact), exact);
    EXPECT_EQ(quoted_path(exact), exact);
}

TEST(Quoted, LongValueIsCutWithAnEllipsisAtACharacter)
{
    struct Case {
        std::string value;
        std::size_t most;
    } cases[] = {
        {std::string(50u << 20, 'A'), kQuotedChars},  // a 50 MB cell
        {std::string(1000, 'A') + "条码", 10},
        {[] {
             std::string s;
             for (int i = 0; i < 300; ++i)
                 s += "条";
             return s;
         }(),
         kQuotedChars},
        {"A\xCC\xCC\xCC\xCC\xCC\xCC\xCC\xCC\xCC\xCC\xCC", 5},  // damaged bytes, one character each
    };
    for (const Case& c : cases) {
        const std::string q = quoted_value(c.value, c.most);
        EXPECT_EQ(char_count(q), c.most);
        ASSERT_GE(q.size(), 3u);
        EXPECT_EQ(q.substr(q.size() - 3), "…");
        EXPECT_EQ(c.value.compare(0, q.size() - 3, q, 0, q.size() - 3), 0) << "the start is kept";
        if (is_valid_utf8(c.value)) {
            EXPECT_TRUE(is_valid_utf8(q));
        }
    }
}

TEST(Quoted, LongPathKeepsItsFileName)
{
    const std::string folder = "/data/" + std::string(100000, 'd') + "/";
    {
        const std::string q = quoted_path(folder + "货品.db");
        EXPECT_LE(char_count(q), kQuotedChars);
        EXPECT_EQ(q.rfind("/data/ddd", 0), 0u) << q;
        EXPECT_NE(q.find("…/货品.db"), std::string::npos) << q;
        EXPECT_EQ(q.substr(q.size() - std::string("货品.db").size()), "货品.db");
    }
    {
        // The name alone is too long: its start and its extension remain.
        const std::string name = std::string(5000, 'n') + "条码.xlsx";
        const std::string q = quoted_path(folder + name);
        EXPECT_LE(char_count(q), kQuotedChars);
        EXPECT_EQ(q.rfind("…/nnn", 0), 0u) << q;
        EXPECT_EQ(q.substr(q.size() - std::string("nn条码.xlsx").size()), "nn条码.xlsx") << q;
        EXPECT_TRUE(is_valid_utf8(q));
        // No folder at all.
        const std::string bare = quoted_path(name);
        EXPECT_LE(char_count(bare), kQuotedChars);
        EXPECT_EQ(bare.rfind("nnn", 0), 0u);
        EXPECT_EQ(bare.substr(bare.size() - 5), ".xlsx");
    }
}
