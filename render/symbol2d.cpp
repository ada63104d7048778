#include "render/symbol2d.h"

#include "barcode/paint/object_draw.h"

#include <charconv>
#include <cmath>

namespace kv::render {

bool encode_2d_symbol(const Barcode2DProps& p, const std::string& text, int32_t, std::vector<std::string>& rows)
{
    // One encoding of a 2-D record for every target: the barcode painter's.
    return kv::encode_2d_rows(p, text, rows);
}

namespace {

// A rectangle of symbol coordinates (label units from the symbol's top-left) on the canvas.
struct Placer {
    double x0, y0, W, H, scale;
    int rotation;
    gdi::Rect place(double sx, double sy, double w, double h) const
    {
        double ax, ay, bx, by;
        switch (rotation) {
        case 90: ax = H - sy - h; ay = sx; bx = H - sy; by = sx + w; break;
        case 180: ax = W - sx - w; ay = H - sy - h; bx = W - sx; by = H - sy; break;
        case 270: ax = sy; ay = W - sx - w; bx = sy + h; by = W - sx; break;
        default: ax = sx; ay = sy; bx = sx + w; by = sy + h; break;
        }
        auto px = [&](double v, double o) { return static_cast<int>(std::lround(o + v * scale)); };
        return {px(ax, x0), px(ay, y0), px(bx, x0), px(by, y0)};
    }
};

std::vector<int> runs_of(const std::string& row)
{
    std::vector<int> runs;
    std::size_t start = 0;
    while (start < row.size()) {
        std::size_t comma = row.find(',', start);
        if (comma == std::string::npos)
            comma = row.size();
        int v = 0;
        std::from_chars(row.data() + start, row.data() + comma, v);
        runs.push_back(v);
        start = comma + 1;
    }
    return runs;
}

} // namespace

void draw_2d_symbol(gdi::Canvas& c, const Barcode2DProps& p, const std::vector<std::string>& rows, float module_size,
                    const Box& box, double scale)
{
    if (rows.empty())
        return;
    const double unit = module_size * 2.54;
    const bool maxi = p.type == 53;
    const double row_h = p.type == 50 ? unit * std::max(1, p.pdf417.row_height)
                                      : (p.type == 54 ? unit * std::max(1, p.micro_pdf417.row_height) : unit);
    int cols = 0;
    if (!maxi)
        for (int v : runs_of(rows.front()))
            cols += std::abs(v);
    const double W = maxi ? 30 * unit + 29 * unit / 4 : cols * unit;
    const double H = maxi ? 33 * (unit / std::sqrt(3.0) * 2) - 32 * unit / 12 : rows.size() * row_h;
    const Placer pl{std::min(box.x1, box.x2), std::min(box.y1, box.y2), W, H, scale, p.rotation};
    const gdi::Brush dark = c.brush();
    if (p.back_colour != COLOUR_NONE)
        c.fill_rect(pl.place(0, 0, W, H), gdi::Brush::solid(static_cast<gdi::Rgb>(p.back_colour)));
    if (dark.style == gdi::BrushStyle::none)
        return;
    if (maxi) {
        // Hexagonal cells, odd rows shifted by half a cell, and the bull's eye.
        const double cw = unit + unit / 4 * 29 / 30, rh = H / 33;
        for (std::size_t r = 0; r < rows.size() && r < 33; ++r) {
            const std::string& row = rows[r];
            for (std::size_t k = 0; k < row.size() && k < 30; ++k) {
                if (row[k] != '1')
                    continue;
                const double sx = k * cw + (r % 2 ? cw / 2 : 0);
                c.fill_rect(pl.place(sx + cw * 0.1, r * rh, cw * 0.8, rh * 0.9), dark);
            }
        }
        const double cx = W / 2, cy = H / 2;
        for (int ring = 6; ring >= 1; --ring) {
            const double rad = ring * unit * 0.9;
            const gdi::Rect r = pl.place(cx - rad, cy - rad, 2 * rad, 2 * rad);
            gdi::Pen none;
            none.style = gdi::PenStyle::null;
            c.set_pen(none);
            c.set_brush(ring % 2 ? dark : gdi::Brush::solid(p.back_colour == COLOUR_NONE ? 0xFFFFFF : static_cast<gdi::Rgb>(p.back_colour)));
            c.ellipse(r);
        }
        c.set_brush(dark);
        return;
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
        double x = 0;
        for (int v : runs_of(rows[r])) {
            const double w = std::abs(v) * unit;
            if (v > 0)
                c.fill_rect(pl.place(x, r * row_h, w, row_h), dark);
            x += w;
        }
    }
}

} // namespace kv::render
