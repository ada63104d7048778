/*
 * Turns optional style values into a full drawing state, so that no pen, brush or font setting
 * carries over from the object drawn before. apply_canvas_style fills absent values with defaults
 * and converts pen width and font height by one UnitScale. draw_arrow_head builds on that state
 * and takes its colour from the current pen, so the style must be set first.
 */
#include "render/style.h"

#include "render/geometry.h"
#include "render/ui_text.h"

#include <cmath>

namespace kv::render {

int UnitScale::length(double mm100) const
{
    if (pixels)
        return mm100_to_pixels(mm100, dpi);
    // Cuts toward zero, so 0.9 gives 0 and -1.7 gives -1; canvas_font rounds its height instead.
    return static_cast<int>(std::trunc(mm100));
}

FontProps default_font()
{
    FontProps f;
    f.escapement = 0;
    f.bold = f.italic = f.strikeout = f.underline = false;
    f.size = 9;
    f.face = ui_font_face("宋体");
    return f;
}

gdi::Font canvas_font(const FontProps& f, const UnitScale& units, double size_scale)
{
    gdi::Font out;
    out.face = f.face;
    const double points = f.size * size_scale;
    // Character (em) height of the point size: points / 72 inch.
    const double mm100 = points * 2540.0 / 72.0;
    // Negative means character height, not cell height: 9 points are 317.5 label units, giving
    // -318. The minimum of 1 avoids height 0, which GDI takes as a default size.
    out.height = -std::max(1, units.pixels ? mm100_to_pixels(mm100, units.dpi) : static_cast<int>(std::lround(mm100)));
    out.weight = f.bold ? 700 : 400;
    out.italic = f.italic;
    out.underline = f.underline;
    out.strikeout = f.strikeout;
    out.escapement = f.escapement;
    return out;
}

void apply_canvas_style(gdi::Canvas& canvas, const CanvasStyle& s, const UnitScale& units)
{
    gdi::Pen pen;
    const int pen_style = s.pen_style.value_or(1);
    pen.style = pen_style == 0 ? gdi::PenStyle::null : gdi::pen_style_from_index(pen_style);
    pen.width = 0;
    if (s.pen_width) {
        const int mm100 = gdi::pixels_to_label_x(*s.pen_width);
        pen.width = units.length(mm100);
    }
    pen.colour = static_cast<gdi::Rgb>(s.pen_colour.value_or(0));
    canvas.set_pen(pen);
    canvas.set_raster_op(gdi::raster_op_from_code(s.draw_mode.value_or(12)));
    canvas.set_brush(gdi::brush_from_code(s.brush_style.value_or(1),
                                          static_cast<gdi::Rgb>(s.brush_colour.value_or(0xFFFFFF))));
    canvas.set_text_colour(static_cast<gdi::Rgb>(s.text_colour.value_or(0)));
    canvas.set_text_background(static_cast<gdi::Rgb>(s.text_back.value_or(COLOUR_NONE)));
    canvas.set_font(canvas_font(s.font ? *s.font : default_font(), units));
}

void draw_arrow_head(gdi::Canvas& canvas, int x1, int y1, int x2, int y2, int size)
{
    const auto v = arrow_head_vertices(x1, y1, x2, y2, size);
    if (!v)
        return;
    // The changed pen width and brush colour stay on the canvas afterwards, so whatever is drawn
    // next needs its own style applied.
    gdi::Pen pen = canvas.pen();
    pen.width = 1;
    canvas.set_pen(pen);
    gdi::Brush brush = canvas.brush();
    brush.colour = pen.colour;
    canvas.set_brush(brush);
    const gdi::Point pts[3] = {{(*v)[0].x, (*v)[0].y}, {(*v)[1].x, (*v)[1].y}, {(*v)[2].x, (*v)[2].y}};
    canvas.polygon(pts);
}

} // namespace kv::render
