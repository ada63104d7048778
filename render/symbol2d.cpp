#include "render/symbol2d.h"

#include "barcode/matrix/rows.h"
#include "barcode/paint/canvas_target.h"
#include "barcode/paint/object_draw.h"
#include "barcode/paint/symbol2d.h"
#include "render/geometry.h"

#include <algorithm>
#include <cstdlib>

namespace kv::render {

bool encode_2d_symbol(const Barcode2DProps& p, const std::string& text, int32_t, std::vector<std::string>& rows)
{
    // One encoding of a 2-D record for every target: the barcode painter's.
    return kv::encode_2d_rows(p, text, rows);
}

namespace {

// w: one module in canvas units.
void draw_2d_modules(gdi::Canvas& c, const Barcode2DProps& p, const std::vector<std::string>& rows, double w,
                     const Box& box)
{
    if (rows.empty())
        return;
    // The modules take the brush the object's style set: none leaves them out.
    const gdi::Brush dark = c.brush();
    const std::int32_t bar = dark.style == gdi::BrushStyle::none ? kNoColour : static_cast<std::int32_t>(dark.colour);
    const std::int32_t back = p.back_colour;
    const float x1 = std::min(box.x1, box.x2), y1 = std::min(box.y1, box.y2);
    const float x2 = std::max(box.x1, box.x2), y2 = std::max(box.y1, box.y2);
    // The painters change pen, brush and font; the object after this one starts
    // from its own style, but the caller's state is put back all the same.
    const gdi::CanvasState saved = c.state();
    {
        CanvasTarget target(c);
        draw_2d_symbol_in_units(target, p, rows, w, p.rotation, x1, y1, x2, y2, bar, back);
    }
    c.set_state(saved);
}

} // namespace

void draw_2d_symbol(gdi::Canvas& c, const Barcode2DProps& p, const std::vector<std::string>& rows, float module_size,
                    const Box& box, double scale)
{
    draw_2d_modules(c, p, rows, module_units(module_size, scale), box);
}

int module_pixels(float module_mils, int dpi)
{
    return std::max(1, mm100_to_pixels(double(module_mils) * 2.54, dpi));
}

void symbol_2d_pixel_size(const Barcode2DProps& p, const std::vector<std::string>& rows, int module_px, int& w,
                          int& h)
{
    int across = 0;
    if (!rows.empty())
        for (std::size_t i = 0, n = rows.front().size(); i < n;) {
            const std::size_t comma = std::min(rows.front().find(',', i), n);
            across += std::abs(std::atoi(rows.front().substr(i, comma - i).c_str()));
            i = comma + 1;
        }
    const int down = static_cast<int>(rows.size()) * symbol_row_height(p);
    w = across * module_px;
    h = down * module_px;
    if (p.rotation == 90 || p.rotation == 270)
        std::swap(w, h);
}

void draw_2d_symbol_in_pixels(gdi::Canvas& c, const Barcode2DProps& p, const std::vector<std::string>& rows,
                              int module_px, int x, int y)
{
    int w = 0, h = 0;
    symbol_2d_pixel_size(p, rows, module_px, w, h);
    draw_2d_modules(c, p, rows, module_px,
                    {static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + w), static_cast<float>(y + h)});
}

} // namespace kv::render
