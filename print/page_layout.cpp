#include "print/page_layout.h"

#include "document/globals.h"
#include "platform/text/numbers.h"
#include "render/label_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace kv {

const std::array<PaperEntry, 10> kPaperTable = {{
    {"Letter", "215.90", "279.40"},
    {"Tobloid", "279.40", "431.80"},
    {"legal", "215.90", "355.60"},
    {"A3", "297.00", "420.00"},
    {"A4", "210.00", "297.00"},
    {"A5", "148.00", "210.00"},
    {"B4(JIS)", "257.00", "364.00"},
    {"B5(JIS)", "182.00", "257.00"},
    {"Japanese Postcard", "100.00", "148.00"},
    {"自定义", "", ""},
}};

const std::array<ResolutionEntry, 13> kResolutionTable = {{
    {"200 DPI", 200}, {"203 DPI", 203}, {"300 DPI", 300}, {"400 DPI", 400}, {"600 DPI", 600},
    {"1200 DPI", 1200}, {"120 DPI", 120}, {"150 DPI", 150}, {"180 DPI", 180}, {"240 DPI", 240},
    {"360 DPI", 360}, {"720 DPI", 720}, {"1440 DPI", 1440},
}};

int32_t resolution_combo_index(int32_t dpi)
{
    if (dpi == 203)
        return 1;
    struct Band {
        int32_t low, high, index;
    };
    static constexpr Band bands[] = {
        {191, 209, 0}, {291, 309, 2}, {391, 409, 3}, {591, 609, 4}, {1191, 1209, 5},
        {116, 124, 6}, {146, 154, 7}, {176, 184, 8}, {236, 244, 9}, {356, 364, 10},
        {716, 724, 11}, {1436, 1444, 12},
    };
    for (const Band& b : bands)
        if (dpi >= b.low && dpi <= b.high)
            return b.index;
    return -1;
}

double box_number(std::string_view text)
{
    std::string s(text);
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    const char* start = s.c_str() + i;
    char* end = nullptr;
    const double v = std::strtod(start, &end);
    if (end == start || !std::isfinite(v))
        return 0.0;
    return v;
}

std::string mm_text(double value) { return text::two_decimals(value); }

double label_printer_paper_width(double label_w, double label_h, double columns, double gap, bool landscape)
{
    return (landscape ? label_h : label_w) * columns + gap * (columns - 1);
}

namespace {

// Whole screen pixels of a length in mm, as the main canvas converts it.
int screen_units(double mm, int axis)
{
    const double v = mm * 100.0;
    if (!std::isfinite(v) || std::fabs(v) > 2e9)
        return 0;
    return gdi::mm_to_device_units(static_cast<int>(v), axis);
}

int div_trunc(double v, double s)
{
    if (!(s != 0.0) || !std::isfinite(s))
        return 0;
    const double q = v / s;
    if (!std::isfinite(q) || std::fabs(q) > 1e8)
        return 0;
    return static_cast<int>(q);
}

} // namespace

QImage draw_layout_preview(gdi::ImageCanvas& back, const LayoutPreviewInput& in)
{
    const PrintSettings& ps = g_print_settings;
    const PageSetup& page = g_page_setup;
    back.set_mapping(gdi::Mapping{});

    int paper_w = screen_units(ps.paper_width, 1);
    int paper_h = screen_units(ps.paper_height, 2);
    int label_w = screen_units(page.width, 1);
    int label_h = screen_units(page.height, 2);
    int left = screen_units(ps.left_margin, 1);
    int top = screen_units(ps.top_margin, 2);
    int h_gap = screen_units(ps.horizontal_gap, 1);
    int v_gap = screen_units(ps.vertical_gap, 2);

    float s = 0.0f;
    if (in.sheet_printer) {
        back.set_background_colour(0xFFFFFF);
        if (in.portrait)
            s = in.preview_width > 0 ? float(paper_w) / float(in.preview_width) : 0.0f;
        else
            s = in.preview_height > 0 ? float(paper_h) / float(in.preview_height) : 0.0f;
        paper_w = div_trunc(paper_w, s);
        paper_h = div_trunc(paper_h, s);
        label_w = div_trunc(label_w, s);
        label_h = div_trunc(label_h, s);
    } else {
        int cols = ps.printer_columns;
        if (cols == 0)
            cols = 1;
        back.set_background_colour(0xC0C0C0);
        if (in.portrait)
            s = in.preview_width > 0
                    ? float(double(label_w) * cols + double(cols - 1) * h_gap) / float(in.preview_width)
                    : 0.0f;
        else
            s = in.preview_height > 0 ? float(label_h) / float(in.preview_height) : 0.0f;
        label_w = div_trunc(label_w, s);
        label_h = div_trunc(label_h, s);
        if (in.portrait) {
            paper_w = label_w * cols + div_trunc(double(cols - 1) * h_gap, s);
            paper_h = label_h;
        } else {
            paper_w = label_w;
            paper_h = label_h * cols + div_trunc(double(cols - 1) * h_gap, s);
            std::swap(label_w, label_h);
        }
    }
    // A preview area or a page of no size has no scale: nothing to draw.
    if (!(s > 0.0f) || !std::isfinite(s))
        return {};
    const int r = div_trunc(page.corner, s);
    left = div_trunc(left, s);
    top = div_trunc(top, s);
    h_gap = div_trunc(h_gap, s);
    v_gap = div_trunc(v_gap, s);

    const gdi::Size one = back.text_extent("1");
    int canvas_w = in.portrait ? paper_w : paper_h;
    int canvas_h = in.portrait ? paper_h : paper_w;
    // The paper and each label are cut to whole pixels on their own, so a sheet its labels
    // fill exactly comes out a pixel short of them: the picture holds every slot's border.
    if (!in.mirror && in.per_row > 0 && in.rows > 0) {
        const int64_t grid_w = int64_t(left) + int64_t(in.per_row) * label_w + int64_t(in.per_row - 1) * h_gap;
        const int64_t grid_h = int64_t(top) + int64_t(in.rows) * label_h + int64_t(in.rows - 1) * v_gap;
        if (grid_w > canvas_w && grid_w <= 4000)
            canvas_w = int(grid_w);
        if (grid_h > canvas_h && grid_h <= 4000)
            canvas_h = int(grid_h);
    }
    if (canvas_w < 1 || canvas_h < 1 || int64_t(canvas_w) * canvas_h > 4000 * 4000)
        return {};
    back.resize(canvas_w, canvas_h);
    back.clear();

    // Slots before the start slot stay empty; the first label drawn is number 1. Without
    // a label to draw (a count below one) every slot from the start is numbered.
    const int64_t first = in.first < 1 ? 1 : in.first;
    const int64_t last = int64_t(first) + in.count - 1;
    const bool ends = last >= 1;
    // A slot wholly off the picture, its number too, draws nothing: it is only counted.
    const int64_t reach_x = int64_t(one.cx) * 24 + label_w, reach_y = int64_t(one.cy) * 2 + label_h;
    auto draw_slot = [&](int64_t j, int64_t x64, int64_t y64) {
        if (x64 >= canvas_w + reach_x || x64 <= -reach_x || y64 >= canvas_h + reach_y || y64 <= -reach_y)
            return;
        const int x = int(x64), y = int(y64);
        const int64_t k = j - first + 1;
        const gdi::Rect box{x, y, x + label_w, y + label_h};
        render::draw_label_shape(back, page.shape, box, r, render::LabelShapeDraw::outline,
                                 render::DiamondRounding::float_sum);
        const std::string number = std::to_string(k);
        const int estimate = one.cx * static_cast<int>(number.size());
        back.text_out(x + (label_w - estimate) / 2, y + (label_h - one.cy) / 2, number);
    };

    // Slot k of the page lies in row r and column c (from 0): row by row k = r x per_row
    // + c + 1, column by column k = c x rows + r + 1. The columns count from the right
    // edge with the mirror.
    const int64_t rows = in.rows;
    const int64_t per_row = in.per_row;
    const int64_t mirror_edge = in.landscape_checked ? paper_h : paper_w;
    const int64_t step_x = int64_t(label_w) + h_gap, step_y = int64_t(label_h) + v_gap;
    auto column_x = [&](int64_t c) {
        return in.mirror ? mirror_edge - left - int64_t(label_w) * (c + 1) - int64_t(h_gap) * c
                         : left + step_x * c;
    };
    auto row_y = [&](int64_t row) { return top + step_y * row; };
    // Past the picture in the direction the slots run: every later one is too.
    auto column_gone = [&](int64_t c) {
        if (!(step_x > 0))
            return false;
        const int64_t x = column_x(c);
        return in.mirror ? x <= -reach_x : x >= canvas_w + reach_x;
    };
    auto row_gone = [&](int64_t row) { return step_y > 0 && row_y(row) >= canvas_h + reach_y; };
    const int64_t lines = in.row_by_row ? rows : per_row;
    const int64_t line_length = in.row_by_row ? per_row : rows;
    for (int64_t o = 0; o < lines; ++o) {
        const int64_t line_first = o * line_length + 1;
        if (ends && line_first > last)
            break;
        if (line_first + line_length - 1 < first)
            continue;
        if (in.row_by_row ? row_gone(o) : column_gone(o))
            break;
        for (int64_t n = std::max<int64_t>(first - line_first, 0); n < line_length; ++n) {
            const int64_t k = line_first + n;
            if (ends && k > last)
                return back.image();
            const int64_t row = in.row_by_row ? o : n;
            const int64_t c = in.row_by_row ? n : o;
            if (in.row_by_row ? column_gone(c) : row_gone(row))
                break;
            draw_slot(k, column_x(c), row_y(row));
        }
    }
    return back.image();
}

} // namespace kv
