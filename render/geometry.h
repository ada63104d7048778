#pragma once
// Small geometric rules shared by the renderers: arrow heads, diamonds, fitted
// pictures, export pixels, hatch tiles, cut marks and serial offsets.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace kv::render {

struct IntPoint {
    int x = 0;
    int y = 0;
    bool operator==(const IntPoint&) const = default;
};

// Tip at (x2, y2), pointing from (x1, y1); empty when the two points coincide.
std::optional<std::array<IntPoint, 3>> arrow_head_vertices(int x1, int y1, int x2, int y2, int size);

// How a diamond's midpoints are worked out before they are truncated. Each drawing
// keeps its own, so that its pixels stay as they were: the renderers and the page view
// halve the extent in double (for whole-pixel edges the same as halving their sum);
// the designer's outlines hold the extent as a float first; the layout thumbnail adds
// the float half to the edge in float.
enum class DiamondRounding { exact, float_extent, float_sum };

// Midpoints of the top, right, bottom and left edges, each truncated toward zero.
std::array<IntPoint, 4> diamond_points(double left, double top, double right, double bottom,
                                       DiamondRounding rounding = DiamondRounding::exact);

struct PlacedRect {
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;
};
// An image of w x h pixels in the box (x1, y1) W x H: kept ratio, centred across
// the free direction; with keep_ratio off, stretched to the box.
PlacedRect place_picture(double x1, double y1, double W, double H, double w, double h, bool keep_ratio);

// Label units (0.01 mm) to pixels at `dpi`, halves away from zero.
int mm100_to_pixels(double value, int dpi);

// A line segment in whole pixels.
struct Segment {
    IntPoint from;
    IntPoint to;
    bool operator==(const Segment&) const = default;
};

// The label's own row and column from the page-slot counters, which the page
// driver has already stepped to the next slot.
struct SlotPosition {
    int row = 0;
    int column = 0;
};
SlotPosition previous_slot(int row_index, int column_index, int row_count, int column_count,
                           bool vertical_order);

// Outer cut lines of a label at `slot` of a page of row_count x column_count labels.
std::vector<Segment> outer_cut_lines(int L, int T, int R, int B, int n, int d, SlotPosition slot,
                                     int row_count, int column_count, bool mirrored);
// The eight inner cut lines, two per corner.
std::vector<Segment> inner_cut_lines(int L, int T, int R, int B, int n);

// Serial offset from the label number: step x (n - 1), truncated.
std::int64_t serial_offset(int step, std::int64_t label_number);
// The restart base of a serial number with a threshold, derived from the offset
// alone so that skipped labels still give the right value; 0 when no restart applies.
std::int64_t serial_threshold_base(std::int64_t offset, bool threshold_on, int threshold);

} // namespace kv::render
