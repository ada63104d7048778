#include "render/symbol2d.h"

#include "barcode/matrix/wrappers.h"

#include <charconv>
#include <cmath>

namespace kv::render {

bool encode_2d_symbol(const Barcode2DProps& p, const std::string& text, int32_t index, std::vector<std::string>& rows)
{
    kv::matrix::RowsArray out;
    bool ok = false;
    switch (p.type) {
    case 50:
        ok = kv::matrix::encode_pdf417_rows(text, p.pdf417.error_level, p.pdf417.rows, p.pdf417.columns,
                                            p.pdf417.truncated ? 1 : 0, out);
        break;
    case 51:
        ok = kv::matrix::encode_qr_rows(text, p.qr.error_level, p.qr.version, p.qr.auto_grow ? 1 : 0, p.qr.mask,
                                        p.qr.utf8, out, index);
        break;
    case 52: ok = kv::matrix::encode_datamatrix_rows(text, p.data_matrix.size, p.data_matrix.scheme, out); break;
    case 53: {
        kv::matrix::MaxiCodeOptions m;
        m.postal_code = p.maxicode.postal_code;
        m.country = p.maxicode.country_code;
        m.service_class = p.maxicode.service_class;
        m.mode = p.maxicode.mode;
        m.primary_text = p.maxicode.primary_message;
        m.secondary_message = p.maxicode.secondary_message;
        m.special_message = p.maxicode.special_message;
        m.fixed_size = p.maxicode.fixed_size;
        ok = kv::matrix::encode_maxicode_rows(text, m, out);
        break;
    }
    case 54:
        ok = kv::matrix::encode_micropdf417_rows(text, p.micro_pdf417.input.rows, p.micro_pdf417.input.columns, out);
        break;
    default: break;
    }
    if (!ok || out.empty())
        return false;
    rows.assign(out.begin(), out.end());
    return true;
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
