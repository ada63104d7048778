#include "render/geometry.h"

#include <cmath>

namespace kv::render {

std::optional<std::array<IntPoint, 3>> arrow_head_vertices(int x1, int y1, int x2, int y2, int size)
{
    const double dx = static_cast<double>(x2) - x1;
    const double dy = static_cast<double>(y2) - y1;
    const float L = static_cast<float>(std::sqrt(dx * dx + dy * dy));
    if (L - 1e-10 <= 1e-7)
        return std::nullopt;
    const double bx = static_cast<double>(x1) - x2;
    const double by = static_cast<double>(y1) - y2;
    const double s = size;
    auto t = [](double v) { return static_cast<int>(std::trunc(v)); };
    return std::array<IntPoint, 3>{IntPoint{x2, y2},
                                   IntPoint{t(x2 + s * (bx + by / 2) / L), t(y2 + s * (by - bx / 2) / L)},
                                   IntPoint{t(x2 + s * (bx - by / 2) / L), t(y2 + s * (by + bx / 2) / L)}};
}

std::array<IntPoint, 4> diamond_points(double left, double top, double right, double bottom)
{
    auto t = [](double v) { return static_cast<int>(std::trunc(v)); };
    const double xm = left + (right - left) / 2;
    const double ym = top + (bottom - top) / 2;
    return {IntPoint{t(xm), t(top)}, IntPoint{t(right), t(ym)}, IntPoint{t(xm), t(bottom)},
            IntPoint{t(left), t(ym)}};
}

PlacedRect place_picture(double x1, double y1, double W, double H, double w, double h, bool keep_ratio)
{
    if (!keep_ratio || w <= 0 || h <= 0)
        return {x1, y1, W, H};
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
    if (!std::isfinite(px))
        return 0;
    if (px > 2e9)
        return 2000000000;
    if (px < -2e9)
        return -2000000000;
    return static_cast<int>(std::lround(px));
}

std::optional<std::array<std::uint8_t, 8>> pattern_tile(int code)
{
    using T = std::array<std::uint8_t, 8>;
    switch (code) {
    case 10: return T{0xBB, 0xFF, 0xEE, 0xFF, 0xBB, 0xFF, 0xEE, 0xFF};
    case 37: return T{0x27, 0x3F, 0xF3, 0x72, 0x4E, 0xCF, 0xFC, 0xE4};
    case 39: return T{0xFF, 0xFC, 0x5B, 0xE7, 0xFF, 0xFC, 0x5B, 0xE7};
    case 40: return T{0x7F, 0xFE, 0xFC, 0x7B, 0xB7, 0xCF, 0xDF, 0xBF};
    case 41: return T{0x00, 0xEF, 0xEF, 0xEF, 0x00, 0xFE, 0xFE, 0xFE};
    case 42: return T{0xBB, 0xD5, 0xEE, 0x75, 0xBB, 0x57, 0xEE, 0x7D};
    case 43: return T{0xE1, 0xE1, 0xE1, 0xE1, 0xAA, 0x55, 0xAA, 0x55};
    case 44: return T{0xFB, 0xFD, 0xFF, 0xBF, 0xDF, 0xBF, 0xFF, 0xFD};
    case 45: return T{0xFD, 0xFF, 0xFD, 0xFF, 0x55, 0xFF, 0xFD, 0xFF};
    case 46: return T{0x77, 0xFF, 0xDF, 0xFF, 0x77, 0xFF, 0xFD, 0xFF};
    case 47: return T{0xF3, 0xED, 0xDE, 0x3F, 0xCF, 0xF7, 0xFB, 0xFB};
    case 49: return T{0x22, 0x9D, 0x3C, 0x3C, 0x22, 0xD9, 0xC1, 0xC1};
    case 53: return T{0x87, 0x87, 0x87, 0x87, 0x78, 0x78, 0x78, 0x78};
    case 55: return T{0xC1, 0xE3, 0xF7, 0xFF, 0xF7, 0xE3, 0xC1, 0x80};
    default: break;
    }
    if (code >= 8 && code <= 55) {
        // Codes no combo offers: plain density steps so each still draws a distinct tile.
        const int k = code - 8;
        T t{};
        for (int r = 0; r < 8; ++r)
            t[static_cast<std::size_t>(r)] = static_cast<std::uint8_t>(0xFF ^ (1u << ((r * 3 + k) % 8)));
        return t;
    }
    return std::nullopt;
}

SlotPosition previous_slot(int row_index, int column_index, int row_count, int column_count,
                           bool vertical_order)
{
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
    const bool top = slot.row == 0;
    const bool bottom = slot.row == row_count - 1;
    const bool first = slot.column == 0;
    const bool last = slot.column == column_count - 1;
    std::vector<Segment> out;
    auto add = [&](bool cond, IntPoint a, IntPoint b) {
        if (cond)
            out.push_back({a, b});
    };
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

int serial_offset(int step, int label_number)
{
    return static_cast<int>(std::trunc(static_cast<double>(label_number - 1) * step));
}

int serial_threshold_base(int offset, bool threshold_on, int threshold)
{
    if (!threshold_on || threshold < 2)
        return 0;
    int q = offset / threshold;
    if (offset % threshold != 0 && offset < 0)
        --q; // floor, so the value within a cycle stays 0 .. threshold - 1
    return q * threshold;
}

} // namespace kv::render
