/*
 * Works out positions for arrow heads, diamonds, fitted pictures and cut marks from plain numbers,
 * with no shared state. Shapes are computed in floating point and turned into whole pixels at the
 * very end, by truncation for arrows and diamonds and by rounding for export pixels. For cut
 * marks, previous_slot first recovers the label's own slot, which outer_cut_lines then uses to
 * pick the page edges it touches.
 */
#include "render/geometry.h"

#include "render/context.h"
#include "vardata/core/serial_counter.h"

#include <cmath>

namespace kv::render {

std::optional<std::array<IntPoint, 3>> arrow_head_vertices(int x1, int y1, int x2, int y2, int size)
{
    const double dx = static_cast<double>(x2) - x1;
    const double dy = static_cast<double>(y2) - y1;
    const float L = static_cast<float>(std::sqrt(dx * dx + dy * dy));
    // Distinct whole-pixel points are at least 1 apart, so this stops only coincident points,
    // which would divide by zero below.
    if (L - 1e-10 <= 1e-7)
        return std::nullopt;
    // Vector from the tip back to the tail. Each barb goes size along it and half of size across,
    // so the head is as wide as it is long.
    const double bx = static_cast<double>(x1) - x2;
    const double by = static_cast<double>(y1) - y2;
    const double s = size;
    auto t = [](double v) { return static_cast<int>(std::trunc(v)); };
    return std::array<IntPoint, 3>{IntPoint{x2, y2},
                                   IntPoint{t(x2 + s * (bx + by / 2) / L), t(y2 + s * (by - bx / 2) / L)},
                                   IntPoint{t(x2 + s * (bx - by / 2) / L), t(y2 + s * (by + bx / 2) / L)}};
}

std::array<IntPoint, 4> diamond_points(double left, double top, double right, double bottom,
                                       DiamondRounding rounding)
{
    // The subtraction is done in double in each mode; the modes differ in where the result is
    // narrowed to float.
    const auto middle = [rounding](double low, double high) -> double {
        switch (rounding) {
        case DiamondRounding::float_extent: return low + double(static_cast<float>(high - low)) / 2.0;
        case DiamondRounding::float_sum:
            return static_cast<float>(low) + static_cast<float>(high - low) / 2.0f;
        case DiamondRounding::exact: break;
        }
        return low + (high - low) / 2;
    };
    const int xm = trunc_i(middle(left, right));
    const int ym = trunc_i(middle(top, bottom));
    return {IntPoint{xm, trunc_i(top)}, IntPoint{trunc_i(right), ym}, IntPoint{xm, trunc_i(bottom)},
            IntPoint{trunc_i(left), ym}};
}

PlacedRect place_picture(double x1, double y1, double W, double H, double w, double h, bool keep_ratio)
{
    if (!keep_ratio || w <= 0 || h <= 0)
        return {x1, y1, W, H};
    // Tries the full height first and falls back to the full width if that is too wide. A 300 x
    // 200 image in a 90 x 90 box would be 135 wide, so s becomes 0.3 and the 60 high result moves
    // down 15. The tolerance keeps rounding noise from switching an exact fit.
    double s = H / h;
    if (w * s - W > 1e-7) {
        s = W / w;
        return {x1, y1 + (H - h * s) / 2, W, h * s};
    }
    return {x1 + (W - w * s) / 2, y1, w * s, H};
}

int mm100_to_pixels(double value, int dpi)
{
    const double px = value / 100.0 * dpi / 25.4;
    // Must come before the limits: NaN fails both comparisons and would reach lround. Infinities
    // give 0 too, not a limit.
    if (!std::isfinite(px))
        return 0;
    if (px > 2e9)
        return 2000000000;
    if (px < -2e9)
        return -2000000000;
    return static_cast<int>(std::lround(px));
}

SlotPosition previous_slot(int row_index, int column_index, int row_count, int column_count,
                           bool vertical_order)
{
    // The counters must have been stepped at least once, as (0, 0) would give a row or column of
    // -1.
    if (!vertical_order) {
        if (column_index == 0)
            return {row_index - 1, column_count - 1};
        return {row_index, column_index - 1};
    }
    if (row_index == 0)
        return {row_count - 1, column_index - 1};
    return {row_index - 1, column_index};
}

std::vector<Segment> outer_cut_lines(int L, int T, int R, int B, int n, int d, SlotPosition slot,
                                     int row_count, int column_count, bool mirrored)
{
    // A label can touch opposite edges at once: on a page of one row it is both top and bottom.
    const bool top = slot.row == 0;
    const bool bottom = slot.row == row_count - 1;
    const bool first = slot.column == 0;
    const bool last = slot.column == column_count - 1;
    std::vector<Segment> out;
    auto add = [&](bool cond, IntPoint a, IntPoint b) {
        if (cond)
            out.push_back({a, b});
    };
    // Mirroring puts the first column on the right, so only the horizontal lines change sides.
    // Each line starts d away from the label and is n long.
    auto side = [&](bool left_side, int y) -> Segment {
        return left_side ? Segment{{L - d, y}, {L - d - n, y}} : Segment{{R + d, y}, {R + d + n, y}};
    };
    add(top, {L, T - d}, {L, T - d - n});
    if (first)
        out.push_back(side(!mirrored, T));
    add(bottom, {L, B + d}, {L, B + d + n});
    if (first)
        out.push_back(side(!mirrored, B));
    add(top, {R, T - d}, {R, T - d - n});
    if (last)
        out.push_back(side(mirrored, T));
    add(bottom, {R, B + d}, {R, B + d + n});
    if (last)
        out.push_back(side(mirrored, B));
    return out;
}

std::vector<Segment> inner_cut_lines(int L, int T, int R, int B, int n)
{
    return {{{L, T}, {L, T + n}}, {{L, T}, {L + n, T}}, {{L, B}, {L, B - n}}, {{L, B}, {L + n, B}},
            {{R, T}, {R, T + n}}, {{R, T}, {R - n, T}}, {{R, B}, {R, B - n}}, {{R, B}, {R - n, B}}};
}

std::int64_t serial_offset(int step, std::int64_t label_number)
{
    return vardata::serial_offset(step, label_number);
}

// Offset 36 with threshold 10 gives base 30, leaving 6 within the cycle.
std::int64_t serial_threshold_base(std::int64_t offset, bool threshold_on, int threshold)
{
    return vardata::serial_threshold_base(offset, threshold_on, threshold);
}

} // namespace kv::render
