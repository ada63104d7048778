#include "render/multicolor.h"

#include <gtest/gtest.h>

#include <set>

using namespace kv::render;

TEST(Multicolor, SequentialRangesAndOrders)
{
    const std::vector<std::int32_t> abc = {0xA, 0xB, 0xC};
    const std::vector<std::int32_t> ab = {0xA, 0xB};
    const std::vector<std::int32_t> none;
    const std::int32_t D = 0x123;
    struct Case {
        const char* name;
        MulticolorView s;
        std::vector<std::int32_t> want; // characters 1..n
    };
    const Case cases[] = {
        {"all characters", {true, abc, 0, "-65535"}, {0xA, 0xB, 0xC, 0xA, 0xB, 0xC, 0xA}},
        {"range 3-6", {true, ab, 0, "3-6"}, {D, D, 0xA, 0xB, 0xA, 0xB, D, D}},
        {"reversed range", {true, ab, 0, "5-2"}, {D, D, D, D, D, D}},
        {"range 0-0", {true, ab, 0, "0-0"}, {D, D, D}},
        {"disabled", {false, abc, 0, "-65535"}, {D, D, D}},
        {"unknown order is black", {true, abc, 7, "2-3"}, {0, 0, 0, 0}},
        {"empty list, sequential", {true, none, 0, "-65535"}, {D, D, D}},
        {"empty list, random", {true, none, 1, "-65535"}, {D, D, D}},
        {"spaces in the range", {true, ab, 0, " 2 - 3 "}, {D, 0xA, 0xB, D}},
    };
    for (const auto& c : cases)
        for (std::size_t k = 0; k < c.want.size(); ++k)
            EXPECT_EQ(multicolor_colour(c.s, static_cast<int>(k) + 1, D), c.want[k]) << c.name << " " << k + 1;
}

TEST(Multicolor, RandomOrdersDrawFromTheirSets)
{
    multicolor_random().seed(7);
    const std::vector<std::int32_t> abc = {0xA, 0xB, 0xC};
    std::set<std::int32_t> seen;
    for (int k = 1; k <= 200; ++k) {
        const auto c = multicolor_colour({true, abc, 1, "-65535"}, k, 0);
        EXPECT_TRUE(c == 0xA || c == 0xB || c == 0xC);
        seen.insert(c);
    }
    EXPECT_EQ(seen.size(), 3u);
    std::set<std::int32_t> any;
    for (int k = 1; k <= 50; ++k) {
        const auto c = multicolor_colour({true, abc, 2, "-65535"}, k, 0);
        EXPECT_EQ(c & ~0xFFFFFF, 0);
        any.insert(c);
    }
    EXPECT_GT(any.size(), 40u);
}
