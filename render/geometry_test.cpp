/*
 * Checks the geometry rules with small hand-worked numbers, mostly as tables of cases run through
 * one loop. The expected values pin down truncation, rounding and the order in which cut lines are
 * returned, since outer_numbers identifies lines by their place in that order. The slot and
 * cut-line tests are also chained, as the renderers' page counters need previous_slot before
 * outer_cut_lines. The serial tests derive each base from an offset alone, without running through
 * earlier labels.
 */
#include "render/geometry.h"

#include <gtest/gtest.h>

#include <set>

using namespace kv::render;

TEST(Geometry, ArrowHeadVertices)
{
    // The back vector is (-1000, 0) and L is 1000, so the first barb is 100 back and 50 across:
    // (900, 50).
    const auto v = arrow_head_vertices(0, 0, 1000, 0, 100);
    ASSERT_TRUE(v);
    EXPECT_EQ((*v)[0], (IntPoint{1000, 0}));
    EXPECT_EQ((*v)[1], (IntPoint{900, 50}));
    EXPECT_EQ((*v)[2], (IntPoint{900, -50}));
    EXPECT_FALSE(arrow_head_vertices(5, 5, 5, 5, 100));
    const auto up = arrow_head_vertices(0, 1000, 0, 0, 100); // pointing up
    ASSERT_TRUE(up);
    EXPECT_EQ((*up)[1], (IntPoint{50, 100}));
    EXPECT_EQ((*up)[2], (IntPoint{-50, 100}));
}

TEST(Geometry, DiamondPointsTruncate)
{
    // The middles are 50.5 and 25.5, so rounding to nearest instead of truncating would show here.
    const auto p = diamond_points(0, 0, 101, 51);
    EXPECT_EQ(p[0], (IntPoint{50, 0}));
    EXPECT_EQ(p[1], (IntPoint{101, 25}));
    EXPECT_EQ(p[2], (IntPoint{50, 51}));
    EXPECT_EQ(p[3], (IntPoint{0, 25}));
}

// Whole-pixel edges: halving the extent is halving the edges' sum, which the page
// view drew its diamond with, on both sides of zero.
TEST(Geometry, DiamondOfWholePixelEdgesHalvesTheirSum)
{
    const int edges[][4] = {{0, 0, 101, 51}, {-7, -3, 8, 12}, {-101, -51, -1, -2}, {3, 5, 3, 5}, {-1, 0, 0, 1}};
    for (const auto& e : edges) {
        const auto p = diamond_points(e[0], e[1], e[2], e[3]);
        // Integer division also truncates toward zero, so negative sums agree: -51 and -2 give -26
        // here, and -26.5 truncated in diamond_points.
        const int cx = (e[0] + e[2]) / 2, cy = (e[1] + e[3]) / 2;
        EXPECT_EQ(p[0], (IntPoint{cx, e[1]})) << e[0] << "," << e[1];
        EXPECT_EQ(p[1], (IntPoint{e[2], cy})) << e[0] << "," << e[1];
        EXPECT_EQ(p[2], (IntPoint{cx, e[3]})) << e[0] << "," << e[1];
        EXPECT_EQ(p[3], (IntPoint{e[0], cy})) << e[0] << "," << e[1];
    }
}

// The roundings part only where single precision runs out: an extent that a float
// cannot hold (the designer's outlines), a half added at 2^23 (the layout thumbnail).
TEST(Geometry, DiamondRoundingsPartWhereFloatsRunOut)
{
    // From 157 to 18924812 the extent is 18924655, which a float rounds to 18924656; half of that
    // plus 157 is 9462485, against 9462484.5 in double. Just above 2^23 floats are 1 apart, so
    // 8388609 + 0.5 rounds to the even 8388610.
    struct Case {
        double left, right;
        DiamondRounding rounding;
        int middle;
    } cases[] = {
        {0, 101, DiamondRounding::exact, 50},
        {0, 101, DiamondRounding::float_extent, 50},
        {0, 101, DiamondRounding::float_sum, 50},
        {-250.5, 749.5, DiamondRounding::float_extent, 249},
        {157, 18924812, DiamondRounding::exact, 9462484},
        {157, 18924812, DiamondRounding::float_extent, 9462485},
        {8388609, 8388610, DiamondRounding::exact, 8388609},
        {8388609, 8388610, DiamondRounding::float_extent, 8388609},
        {8388609, 8388610, DiamondRounding::float_sum, 8388610},
    };
    for (const Case& c : cases) {
        // The top and bottom points share the horizontal middle, so both must show the chosen
        // rounding.
        const auto p = diamond_points(c.left, 0, c.right, 10, c.rounding);
        EXPECT_EQ(p[0].x, c.middle) << c.left << ".." << c.right << " " << int(c.rounding);
        EXPECT_EQ(p[2].x, c.middle) << c.left << ".." << c.right << " " << int(c.rounding);
    }
}

TEST(Geometry, KeepRatioPlacement)
{
    struct Case { double w, h; bool keep; PlacedRect want; };
    // The box is 100 x 100 at (10, 20). A wide image is centred vertically, a tall one
    // horizontally, and a square one fills it with no margin. The last case is stretched, so its
    // ratio is ignored.
    const Case cases[] = {
        {200, 100, true, {10, 20 + 25, 100, 50}},
        {100, 200, true, {10 + 25, 20, 50, 100}},
        {100, 100, true, {10, 20, 100, 100}},
        {200, 100, false, {10, 20, 100, 100}},
    };
    for (const auto& c : cases) {
        const PlacedRect r = place_picture(10, 20, 100, 100, c.w, c.h, c.keep);
        EXPECT_DOUBLE_EQ(r.x, c.want.x);
        EXPECT_DOUBLE_EQ(r.y, c.want.y);
        EXPECT_DOUBLE_EQ(r.w, c.want.w);
        EXPECT_DOUBLE_EQ(r.h, c.want.h);
    }
}

TEST(Geometry, ExportPixelRounding)
{
    struct Case { double v; int dpi; int want; };
    // 25 units at 254 dpi are exactly 2.5 pixels, which shows halves going away from zero on both
    // sides. At 300 dpi, 1045 gives 123.4 and 2045 gives 241.5, so the total rounds to 242 while
    // the parts add up to 241.
    const Case cases[] = {
        {25, 254, 3}, {-25, 254, -3}, {24, 254, 2}, {1045, 300, 123}, {2045, 300, 242},
        {300, 254, 30}, {100, 254, 10}, {0, 300, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mm100_to_pixels(c.v, c.dpi), c.want) << c.v << " at " << c.dpi;
    // Converting the sum differs from adding converted parts.
    EXPECT_EQ(mm100_to_pixels(1045, 300) + mm100_to_pixels(1000, 300), 241);
}

namespace {
// Which of the eight numbered outer cut lines a label gets.
std::set<int> outer_numbers(SlotPosition slot, int rows, int cols, bool mirrored)
{
    const int L = 100, T = 100, R = 200, B = 200, n = 30, d = 10;
    // A label alone on its page touches all four edges and gets all eight lines, whose order
    // supplies the numbers. It must use the same mirrored flag, or the horizontal lines would not
    // match.
    const auto all = outer_cut_lines(L, T, R, B, n, d, {0, 0}, 1, 1, mirrored);
    const auto got = outer_cut_lines(L, T, R, B, n, d, slot, rows, cols, mirrored);
    // A segment equal to none of the eight adds no number, so a misplaced line shows up as a
    // missing one.
    std::set<int> numbers;
    for (const auto& s : got)
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i] == s)
                numbers.insert(static_cast<int>(i) + 1);
    return numbers;
}
} // namespace

TEST(CutLines, OuterLinesFollowTheLabelPosition)
{
    // Odd numbers are vertical lines and even ones horizontal. The middle column touches no side
    // edge, so it gets only the two vertical lines of its row's outer edge.
    struct Case { int row, col; std::set<int> want; };
    // 3 labels per row, 2 rows.
    const Case cases[] = {
        {0, 0, {1, 2, 4, 5}}, {0, 1, {1, 5}}, {0, 2, {1, 5, 6, 8}},
        {1, 0, {2, 3, 4, 7}}, {1, 1, {3, 7}}, {1, 2, {3, 6, 7, 8}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(outer_numbers({c.row, c.col}, 2, 3, false), c.want) << c.row << "," << c.col;
    EXPECT_EQ(outer_numbers({0, 0}, 1, 1, false).size(), 8u);
    const auto lines = outer_cut_lines(100, 100, 200, 200, 30, 10, {0, 0}, 2, 3, false);
    EXPECT_EQ(lines[0], (Segment{{100, 90}, {100, 60}}));
    // The first column now lies on the right, so its top horizontal line runs from 200 + 10
    // outward by 30.
    const auto mirrored = outer_cut_lines(100, 100, 200, 200, 30, 10, {0, 0}, 2, 3, true);
    EXPECT_EQ(mirrored[1], (Segment{{210, 100}, {240, 100}}));
}

TEST(CutLines, PreviousSlotOfBothFillingOrders)
{
    // The slots are those after stepping. Column 3 on a page of three columns is the state after
    // the last label of a vertical fill, and it must lead back to (1, 2).
    struct Case { int row_index, column_index; bool vertical; SlotPosition want; };
    const Case cases[] = {
        {0, 1, false, {0, 0}}, {1, 0, false, {0, 2}}, {1, 2, false, {1, 1}},
        {1, 0, true, {0, 0}}, {0, 1, true, {1, 0}}, {0, 3, true, {1, 2}},
    };
    for (const auto& c : cases) {
        const SlotPosition s = previous_slot(c.row_index, c.column_index, 2, 3, c.vertical);
        EXPECT_EQ(s.row, c.want.row);
        EXPECT_EQ(s.column, c.want.column);
    }
    // Filled column by column, every label gets the lines of its own position.
    const SlotPosition last = previous_slot(0, 3, 2, 3, true);
    EXPECT_EQ(outer_numbers(last, 2, 3, false), (std::set<int>{3, 6, 7, 8}));
}

TEST(CutLines, InnerLinesAtEachCorner)
{
    const auto v = inner_cut_lines(0, 0, 100, 50, 30);
    ASSERT_EQ(v.size(), 8u);
    // The lines run inward from the corner: up from the bottom left here, and leftward from the
    // bottom right in the last one.
    EXPECT_EQ(v[2], (Segment{{0, 50}, {0, 20}}));
    EXPECT_EQ(v[7], (Segment{{100, 50}, {70, 50}}));
}

TEST(Serial, ThresholdBaseComesFromTheLabelNumber)
{
    // Step 1, threshold 10: labels 1..10 give 0..9, label 11 starts again.
    for (int label = 1; label <= 25; ++label) {
        // Label 11 has offset 10 and base 10, so the difference returns to 0.
        const int offset = serial_offset(1, label);
        EXPECT_EQ(offset - serial_threshold_base(offset, true, 10), (label - 1) % 10) << label;
    }
    // A skipped range still lands on the right value: label 37 alone gives 6.
    EXPECT_EQ(36 - serial_threshold_base(36, true, 10), 6);
    // No restart applies when the threshold is off or is 1, so the base stays 0. With threshold 2
    // cycles begin at 0, 2 and 4, so offset 5 belongs to base 4.
    EXPECT_EQ(serial_threshold_base(36, false, 10), 0);
    EXPECT_EQ(serial_threshold_base(36, true, 1), 0);
    EXPECT_EQ(serial_threshold_base(5, true, 2), 4);
    EXPECT_EQ(serial_offset(3, 4), 9);
}
