/*
 * Draws one label of a run on any LabelPageSurface. draw_label_page converts the label's box and
 * corner to canvas units once, and background, clip and guides all use these same values. The
 * order is fixed: the background step sets the label clip under which the objects are drawn, and
 * the clip widens to the paper just before the guides, which may lie outside the label. Filling,
 * outlining and clipping all pass the shape code through drawn_label_shape, so they agree on the
 * shape. Page and objects come from the globals.
 */
#include "render/label_page.h"

#include "document/globals.h"
#include "document/page_header_objects.h"
#include "render/geometry.h"
#include "render/style.h"

#include <algorithm>
#include <array>

namespace kv::render {

namespace {

std::array<gdi::Point, 4> diamond(const gdi::Rect& r, DiamondRounding rounding = DiamondRounding::exact)
{
    const auto d = diamond_points(r.left, r.top, r.right, r.bottom, rounding);
    return {gdi::Point{d[0].x, d[0].y}, gdi::Point{d[1].x, d[1].y}, gdi::Point{d[2].x, d[2].y},
            gdi::Point{d[3].x, d[3].y}};
}

void draw_lines(gdi::Canvas& c, const std::vector<Segment>& segments)
{
    for (const Segment& seg : segments)
        c.line(seg.from.x, seg.from.y, seg.to.x, seg.to.y);
}

// The label's shape as the clip of its objects, and its colour or pattern.
void draw_background(LabelPageSurface& s, const gdi::Rect& b, int corner)
{
    const PageSetup& ps = g_page_setup;
    const int32_t shape = drawn_label_shape(ps.shape);
    // Half a main-canvas pixel in canvas units. The clip is widened by it on each side, so that it
    // does not shave the edge of the shape drawn on the unwidened box.
    const int hx = s.to_units(gdi::pixels_to_label_x(1) / 2.0);
    const int hy = s.to_units(gdi::pixels_to_label_y(1) / 2.0);
    s.clip_to_label(shape, {b.left - hx, b.top - hy, b.right + hx, b.bottom + hy}, corner);
    // White with pattern 1 needs no paint on white paper. The return comes after the clip is set,
    // because the objects need it in this case too.
    if (ps.colour == 0xFFFFFF && ps.pattern == 1)
        return;
    gdi::Canvas& c = s.canvas();
    CanvasStyle style;
    // The pen matters for the shapes other than the rectangle, which LabelShapeDraw::fill paints
    // by the brush alone.
    if (!s.outlines_label_shape())
        style.pen_style = 0;
    else if (shape != PAGE_RECTANGLE)
        style.pen_colour = ps.colour;
    style.brush_style = ps.pattern;
    // Pattern 1 is filled with the label's own colour; the other patterns are drawn in
    // pattern_colour, with the label's colour handed over as text_back.
    style.brush_colour = ps.pattern == 1 ? ps.colour : ps.pattern_colour;
    style.text_back = ps.colour;
    apply_canvas_style(c, style, s.units());
    draw_label_shape(c, shape, b, corner, LabelShapeDraw::fill);
}

// The first guide the run asks for: outline, inner cut lines, cut points or outer cut marks.
void draw_guides(LabelPageSurface& s, const BitmapRun& run, const gdi::Rect& b, int corner)
{
    // One guide at most is drawn, and the order of the tests is the precedence: a run with both
    // print_border and cut_points set gets the border.
    enum { none, border, inner, points, outer } kind = none;
    if (run.print_border)
        kind = border;
    else if (run.inner_cut_lines)
        kind = inner;
    else if (run.cut_points)
        kind = points;
    else if (run.outer_cut_lines)
        kind = outer;
    if (kind == none)
        return;
    gdi::Canvas& c = s.canvas();
    CanvasStyle style;
    style.pen_width = 1;
    style.pen_colour = run.cut_line_colour;
    if (kind == points) {
        style.pen_style = 0;
        style.brush_colour = run.cut_line_colour;
    } else {
        // Guides are drawn after the objects, so the brush must be off: the outline drawing of a
        // shape also uses the brush and would paint over the label.
        style.pen_style = 1;
        style.brush_style = 0;
    }
    apply_canvas_style(c, style, s.units());
    // 3 mm, as to_units takes 0.01 mm.
    const int n = s.to_units(300);
    switch (kind) {
    case border: draw_label_shape(c, g_page_setup.shape, b, corner, LabelShapeDraw::outline); break;
    case inner: draw_lines(c, inner_cut_lines(b.left, b.top, b.right, b.bottom, n)); break;
    case points: {
        // Half the point's diameter, so that each circle is centred on a corner of the label's
        // box.
        const int r = s.to_units(gdi::pixels_to_label_x(s.cut_point_pixels()) / 2.0);
        for (const gdi::Point p : {gdi::Point{b.left, b.top}, gdi::Point{b.left, b.bottom},
                                   gdi::Point{b.right, b.top}, gdi::Point{b.right, b.bottom}})
            c.ellipse({p.x - r, p.y - r, p.x + r, p.y + r});
        break;
    }
    case outer: {
        const SlotPosition slot =
            previous_slot(run.row_index, run.column_index, run.row_count, run.column_count, run.vertical_order);
        draw_lines(c, outer_cut_lines(b.left, b.top, b.right, b.bottom, n, run.outer_cut_offset, slot,
                                      run.row_count, run.column_count, run.mirrored));
        break;
    }
    default: break;
    }
}

} // namespace

void draw_label_shape(gdi::Canvas& c, int shape, const gdi::Rect& r, int corner, LabelShapeDraw draw,
                      DiamondRounding rounding)
{
    switch (drawn_label_shape(shape)) {
    case PAGE_ELLIPSE: c.ellipse(r); break;
    case PAGE_ROUNDED_RECT: c.round_rect(r, corner, corner); break;
    case PAGE_DIAMOND: c.polygon(diamond(r, rounding)); break;
    default:
        if (draw == LabelShapeDraw::fill)
            c.fill_rect(r);
        else
            c.rectangle(r);
        break;
    }
}

std::optional<gdi::Region> label_shape_region(int shape, const gdi::Rect& r, int corner_w, int corner_h)
{
    switch (drawn_label_shape(shape)) {
    case PAGE_ELLIPSE: return gdi::Region::ellipse(r);
    case PAGE_ROUNDED_RECT: return gdi::Region::round_rect(r, corner_w, corner_h);
    case PAGE_DIAMOND: return gdi::Region::polygon(diamond(r));
    default: return gdi::Region::rect(r);
    }
}

QImage label_shape_picture(int shape, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    gdi::PainterCanvas c(&image);
    c.set_pen({gdi::PenStyle::solid, 0, 0});
    c.set_brush(gdi::Brush::solid(0xFFFFFF));
    // The corner is a third of the shorter side but at least 2: a picture of 30 by 20 gets 6, one
    // only 4 high gets 2 instead of 1.
    draw_label_shape(c, shape, {3, 2, width - 3, height - 2}, std::max(2, std::min(width, height) / 3),
                     LabelShapeDraw::outline);
    return image;
}

void LabelPageSurface::clip_to_label(int shape, const gdi::Rect& r, int corner)
{
    gdi::Canvas& c = canvas();
    // If no region can be made the clip is removed, so the clip of an earlier label does not
    // linger.
    if (const auto region = label_shape_region(shape, r, corner, corner))
        c.set_clip_region(*region);
    else
        c.clear_clip();
}

int draw_label_page(LabelPageSurface& s, const BitmapRun& run)
{
    const PageSetup& ps = g_page_setup;
    const double x = run.label_origin_x, y = run.label_origin_y;
    // Page width and height are in mm, hence the factor 100. The far edges are converted from the
    // full position and not from a rounded width, so rounding errors do not add up.
    const gdi::Rect b{s.to_units(x), s.to_units(y), s.to_units(x + double(ps.width) * 100.0),
                      s.to_units(y + double(ps.height) * 100.0)};
    const int corner = s.to_units(gdi::pixels_to_label_x(ps.corner));
    draw_background(s, b, corner);

    const PageHeaderObjects header(g_print_settings, run.header_objects_start);
    const int32_t n = g_objects.size();
    // n is taken before the loop, so objects added while drawing are not visited; the second
    // condition ends the loop if the list has become shorter.
    for (int32_t i = 1; i <= n && i <= g_objects.size(); ++i) {
        if (header.label_ends_at(i))
            break;
        const LabelObject& o = g_objects[i];
        if (o.is_hidden || o.not_printable || header.is_header_picture(o))
            continue;
        // Stopping here leaves the guides undrawn and the label's clip still set on the canvas.
        if (!s.draw_object(i, o))
            return 0;
    }
    s.clip_to_paper();
    draw_guides(s, run, b, corner);
    return 1;
}

} // namespace kv::render
