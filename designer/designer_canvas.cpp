// The drag rectangle, its conversions, the drag previews and the point-list operations.

#include "designer/designer_canvas.h"
#include "platform/text/numbers.h"

#include "designer/designer_state.h"
#include "designer/point_lists.h"

#include "document/globals.h"
#include "platform/gdi/canvas.h"
#include "render/env.h"
#include "render/geometry.h"
#include "render/style.h"

#include "render/context.h"

#include <algorithm>
#include <cmath>

namespace kv::designer {

// Turns mouse drags on the designer surface into one shared rectangle, drag_rect, and shows the
// shape being drawn while the drag goes on. Positions arrive in device pixels, become canvas units
// through device_to_canvas, and end as label units once zoom and view origin are taken out. Filled
// shapes, lines and curves are composed on a back buffer that is first restored from a clean copy,
// then copied to the main canvas and presented. Dotted frames skip the buffer and are inverted
// straight on the main canvas, with outline_list remembering what must be inverted again to remove
// them. The remaining methods convert, bound, fit and move point lists.
DesignerCanvas g_canvas;

namespace {

// Truncation toward zero as the renderers do it.
using render::trunc_i;

// A line runs from its upper end to its lower end, or left to right when level. (50,10)-(10,40)
// stays as it is because y grows, while (10,40)-(50,10) needs its ends exchanged. A line of zero
// length also answers true, which does no harm since both ends are equal.
bool line_needs_swap(const RectF& r) { return r.y2 < r.y1 || (r.y2 == r.y1 && r.x2 <= r.x1); }

gdi::Canvas* main_canvas() { return render::g_view.main_canvas; }
gdi::Canvas* back_buffer() { return render::g_view.back_buffer; }
// Previews only read this canvas: it holds the picture without the shape being dragged, and the
// back buffer is restored from it.
gdi::Canvas* clean_copy() { return render::g_view.work_canvas2; }

const QImage* picture_of(gdi::Canvas* c) { return c != nullptr ? c->backing_image() : nullptr; }

// The whole picture of one canvas onto another, device pixel for device pixel.
void copy_whole(gdi::Canvas* from, gdi::Canvas* to)
{
    // Copying a canvas onto itself is a no-op, and a missing canvas on either side is tolerated,
    // so callers need not check first.
    if (from == nullptr || to == nullptr || from == to)
        return;
    // Two image-backed canvases can hand the picture over directly, with no painting and no change
    // to the target's clip or raster operation.
    if (auto* img = dynamic_cast<gdi::ImageCanvas*>(to)) {
        if (auto* src = dynamic_cast<gdi::ImageCanvas*>(from)) {
            img->set_image(src->image());
            return;
        }
    }
    const QImage* pic = picture_of(from);
    if (pic == nullptr)
        return;
    // QImage shares its pixels when copied, so this is cheap and keeps the source picture
    // unchanged while the target is painted, even if both had been sharing one buffer.
    const QImage copy = *pic;
    to->clear_clip();
    const gdi::RasterOp op = to->raster_op();
    // The target may still be set to invert or another mixing mode, which would blend the pictures
    // instead of replacing one with the other. The old mode is put back afterwards, but the clip
    // stays cleared.
    to->set_raster_op(gdi::RasterOp::copy_pen);
    // Drawing works in logical coordinates, so device pixel 0,0 is mapped back to find the origin
    // that makes the pictures coincide.
    to->draw_image(to->to_logical_x(0), to->to_logical_y(0), copy);
    to->set_raster_op(op);
}

// Part of one canvas (logical rectangle) onto the same place of another.
void copy_region(gdi::Canvas* from, gdi::Canvas* to, const gdi::Rect& r)
{
    const QImage* pic = picture_of(from);
    if (pic == nullptr || to == nullptr)
        return;
    const QImage copy = *pic;
    // The whole picture is drawn at its usual origin and the clip lets only r through, so no
    // source offset has to be worked out. The clip is removed at the end, or later drawing would
    // be cut to r.
    to->set_clip_rect(r);
    const gdi::RasterOp op = to->raster_op();
    to->set_raster_op(gdi::RasterOp::copy_pen);
    to->draw_image(to->to_logical_x(0), to->to_logical_y(0), copy);
    to->set_raster_op(op);
    to->clear_clip();
}

gdi::Rect rect_of(const RectF& r) { return gdi::Rect{trunc_i(r.x1), trunc_i(r.y1), trunc_i(r.x2), trunc_i(r.y2)}; }

// With the invert operation, drawing the same frame a second time restores the pixels below it.
// Drawing and erasing must therefore both use this style.
void set_frame_style(gdi::Canvas& c)
{
    render::CanvasStyle s;
    s.pen_style = PEN_DOT;
    s.draw_mode = static_cast<int>(gdi::RasterOp::invert);
    s.brush_style = 0;
    render::apply_canvas_style(c, s);
}

// as_line has to be the same when a record is drawn and when it is erased, since a line does not
// cancel a rectangle.
void draw_frame(gdi::Canvas& c, const OutlineRecord& o, bool as_line)
{
    if (as_line)
        c.line(trunc_i(o.x1), trunc_i(o.y1), trunc_i(o.x2), trunc_i(o.y2));
    else
        c.rectangle(gdi::Rect{trunc_i(o.x1), trunc_i(o.y1), trunc_i(o.x2), trunc_i(o.y2)});
}

} // namespace

// ---------------------------------------------------------------- shift rules

void apply_line_rule(RectF& r)
{
    const double d = std::fabs(double(r.y2) - r.y1) - std::fabs(double(r.x2) - r.x1);
    if (d < 5.0 - kTiny)
        r.y2 = r.y1;
    else if (d > 5.0 + kTiny)
        r.x2 = r.x1;
}

// Makes the sides equal by moving one coordinate of the second corner; the first corner stays
// fixed. With dx = 40, dy = 30 the second test holds and x2 becomes x1 + 30; with dx = 30, dy = 50
// the third holds and y2 becomes y1 + 30. For dx = -40, dy = -30 the first test gives -10, so y2
// becomes y1 - 40. It needs the signed extents, so it must run before the rectangle is normalised.
void apply_square_rule(RectF& r)
{
    const double dx = double(r.x2) - r.x1;
    const double dy = double(r.y2) - r.y1;
    if (std::fabs(dy) + dx < 5.0 - kTiny)
        r.y2 = static_cast<float>(r.y1 + dx);
    else if (dy - dx < 5.0 - kTiny)
        r.x2 = static_cast<float>(r.x1 + std::fabs(dy));
    else if (dy - dx > 5.0 + kTiny)
        r.y2 = static_cast<float>(r.y1 + std::fabs(dx));
}

// ---------------------------------------------------------------- conversions

PointF DesignerCanvas::canvas_to_label(PointF c) const
{
    const PointF o = view_origin();
    const double z = g_zoom;
    return {static_cast<float>(double(c.x) / z - double(o.x) * 100.0),
            static_cast<float>(double(c.y) / z - double(o.y) * 100.0)};
}

// Exact reverse of canvas_to_label apart from float rounding: at zoom 2 and origin 3, label 200
// gives 400 + 600 = 1000.
PointF DesignerCanvas::label_to_canvas(PointF l) const
{
    const PointF o = view_origin();
    const double z = g_zoom;
    return {static_cast<float>(double(l.x) * z + double(o.x) * z * 100.0),
            static_cast<float>(double(l.y) * z + double(o.y) * z * 100.0)};
}

// The fraction of a pixel is dropped before the conversion. Neither zoom nor view origin plays a
// part here; canvas_to_label accounts for them.
PointF DesignerCanvas::device_to_canvas(PointF d)
{
    return {static_cast<float>(gdi::pixels_to_label_x(trunc_i(d.x))),
            static_cast<float>(gdi::pixels_to_label_y(trunc_i(d.y)))};
}

PointF DesignerCanvas::device_to_label(PointF d) const { return canvas_to_label(device_to_canvas(d)); }

// Puts drag_rect in order and, unless keep_units is set, converts it from canvas to label units.
// The conversion is not repeatable: a second call without keep_units would apply zoom and origin
// again.
void DesignerCanvas::normalise_drag_rect(bool keep_units, bool line_order)
{
    RectF r = drag_rect;
    if (g_current_tool == OBJ_LINE || line_order) {
        // Both ends are exchanged together so that the slope survives. Taking minimum and maximum
        // would turn (50,10)-(10,40) into (10,10)-(50,40), the opposite diagonal.
        if (line_needs_swap(r))
            r = {r.x2, r.y2, r.x1, r.y1};
    } else {
        r = {std::min(r.x1, r.x2), std::min(r.y1, r.y2), std::max(r.x1, r.x2), std::max(r.y1, r.y2)};
    }
    if (!keep_units) {
        const PointF a = canvas_to_label({r.x1, r.y1});
        const PointF b = canvas_to_label({r.x2, r.y2});
        r = {a.x, a.y, b.x, b.y};
    }
    drag_rect = r;
    if (g_current_tool == OBJ_LINE) {
        g_line_dx_mm = static_cast<float>(text::round_as_typed((double(r.x2) - r.x1) / 100.0, 2));
        g_line_dy_mm = static_cast<float>(text::round_as_typed((double(r.y2) - r.y1) / 100.0, 2));
    }
}

// Takes corners in canvas units and leaves drag_rect in label units. Unlike normalise_drag_rect it
// does not sort the corners of a box; only the line rule can exchange them.
void DesignerCanvas::store_drag_rect(float x1, float y1, float x2, float y2, bool line_order)
{
    const bool line_rule = (g_current_tool == OBJ_LINE && g_canvas_mode == CANVAS_MODE_DRAW) || line_order;
    RectF r{x1, y1, x2, y2};
    // The test looks at drag_rect as it stood before this call, not at the arguments, so drag_rect
    // must not be overwritten earlier.
    if (line_rule && line_needs_swap(drag_rect))
        r = {x2, y2, x1, y1};
    const PointF a = canvas_to_label({r.x1, r.y1});
    const PointF b = canvas_to_label({r.x2, r.y2});
    drag_rect = {a.x, a.y, b.x, b.y};
    if (g_current_tool == OBJ_LINE) {
        g_line_dx_mm = static_cast<float>(text::round_as_typed((double(drag_rect.x2) - drag_rect.x1) / 100.0, 2));
        g_line_dy_mm = static_cast<float>(text::round_as_typed((double(drag_rect.y2) - drag_rect.y1) / 100.0, 2));
    }
}

void DesignerCanvas::move_guide_line(int x, int y)
{
    const int32_t g = current_guide();
    // Guide numbers start at 1, so the size itself is a valid index and anything below 1 means
    // there is no guide to move.
    if (g < 1 || g > g_guide_lines.size())
        return;
    const PointF p = device_to_label({float(x), float(y)});
    drag_rect.x1 = p.x;
    drag_rect.y1 = p.y;
    GuideLine& line = g_guide_lines[g];
    // A non-zero orientation is an upright guide, placed by x; zero is a level one, placed by y.
    line.position = line.orientation != 0 ? p.x : p.y;
    draw_all_objects();
}

std::vector<PointF> DesignerCanvas::points_convert_units(const std::vector<PointF>& device) const
{
    std::vector<PointF> out;
    out.reserve(device.size());
    for (const PointF& p : device)
        out.push_back(device_to_canvas(p));
    return out;
}

// Starts from device pixels and goes all the way to label units, in place. Points already in
// canvas units belong in points_screen_to_label_raw, or the pixel conversion would be applied
// twice.
void DesignerCanvas::points_screen_to_label(std::vector<PointF>& device) const
{
    for (PointF& p : device)
        p = device_to_label(p);
}

void DesignerCanvas::points_screen_to_label_raw(std::vector<PointF>& canvas) const
{
    for (PointF& p : canvas)
        p = canvas_to_label(p);
}

void DesignerCanvas::points_label_to_screen(std::vector<PointF>& label) const
{
    for (PointF& p : label)
        p = label_to_canvas(p);
}

// Flattens the points to x, y, x, y and so on, cutting fractions toward zero: (1.9, -1.9) gives 1,
// -1.
std::vector<int32_t> DesignerCanvas::points_to_ints(const std::vector<PointF>& points)
{
    std::vector<int32_t> out;
    out.reserve(points.size() * 2);
    for (const PointF& p : points) {
        out.push_back(trunc_i(p.x));
        out.push_back(trunc_i(p.y));
    }
    return out;
}

// The caller's list is converted in place even when no object has this index; the object, if
// found, then gets the converted points.
void DesignerCanvas::screen_points_to_label(std::vector<PointF>& canvas, int32_t index)
{
    points_screen_to_label_raw(canvas);
    if (LabelObject* o = g_objects.find(index))
        o->shape.polygon.points = canvas;
}

// An empty list leaves drag_rect as it was. Otherwise the box starts at the first point rather
// than at zero, so that the origin is not drawn into it.
void DesignerCanvas::bounds_of_points(const std::vector<PointF>& points)
{
    if (points.empty())
        return;
    float lx = points[0].x, ly = points[0].y, hx = lx, hy = ly;
    for (const PointF& p : points) {
        lx = std::min(lx, p.x);
        ly = std::min(ly, p.y);
        hx = std::max(hx, p.x);
        hy = std::max(hy, p.y);
    }
    drag_rect = {lx, ly, hx, hy};
}

void DesignerCanvas::bounds_of_drawn_points(const std::vector<PointF>& device)
{
    // Without this return, bounds_of_points would leave the old drag_rect in place and the
    // conversion below would treat it as pixels.
    if (device.empty())
        return;
    bounds_of_points(device);
    const RectF r = drag_rect;
    drag_rect = {float(gdi::pixels_to_label_x(trunc_i(r.x1))), float(gdi::pixels_to_label_y(trunc_i(r.y1))),
                 float(gdi::pixels_to_label_x(trunc_i(r.x2))), float(gdi::pixels_to_label_y(trunc_i(r.y2)))};
}

// ---------------------------------------------------------------- previews

void DesignerCanvas::present() { services().present_main_canvas(); }

// The corners keep the order in which they were dragged, because the shift rules depend on the
// direction.
void DesignerCanvas::take_drag_points(PointF start, PointF end)
{
    const PointF a = device_to_canvas(start);
    const PointF b = device_to_canvas(end);
    drag_rect = {a.x, a.y, b.x, b.y};
}

// Wipes the previous preview by restoring only its area from the clean copy, widened by the margin
// on each side. For x from 10 to 50 and margin m the strip runs from 10 - m to 10 - m + 40 + 2m =
// 50 + m. It takes x1, y1 as the upper left corner, which region_preview_end provides by
// normalising a box before storing it.
void DesignerCanvas::region_preview_begin()
{
    const RectF& l = last_preview_rect;
    const float m = PREVIEW_RESTORE_MARGIN;
    const gdi::Rect r{trunc_i(l.x1 - m), trunc_i(l.y1 - m),
                      trunc_i(l.x1 - m + std::fabs(double(l.x2) - l.x1) + 2 * m),
                      trunc_i(l.y1 - m + std::fabs(double(l.y2) - l.y1) + 2 * m)};
    copy_region(clean_copy(), back_buffer(), r);
}

// Closes what begin_box_preview opened, after the shape is on the back buffer. Units are kept
// because the rectangle stored at the end is used by the next region_preview_begin in canvas
// units.
void DesignerCanvas::region_preview_end(int kind)
{
    normalise_drag_rect(true);
    services().show_live_size(kind);
    copy_whole(back_buffer(), main_canvas());
    present();
    last_preview_rect = drag_rect;
}

void DesignerCanvas::preview_guide_line(PointF end, int)
{
    const PointF b = device_to_canvas(end);
    drag_rect.x2 = b.x;
    drag_rect.y2 = b.y;
    gdi::Canvas* back = back_buffer();
    if (back == nullptr)
        return;
    copy_whole(clean_copy(), back);
    render::CanvasStyle s;
    s.pen_style = render::g_view.mark_line_style;
    s.pen_colour = 0xFFFF00;
    render::apply_canvas_style(*back, s);
    // The canvas size is in device pixels, so it is converted to logical units for the guide to
    // reach right across.
    const float w = static_cast<float>(back->to_logical_x(back->device_width()));
    const float h = static_cast<float>(back->to_logical_y(back->device_height()));
    // Only one coordinate of the pointer matters. An upright guide at x = 120 becomes
    // (120,0)-(120,h), a level one at y = 80 becomes (0,80)-(w,80).
    if (g_dragged_guide.orientation != 0)
        drag_rect = {drag_rect.x2, 0.0f, drag_rect.x2, h};
    else
        drag_rect = {0.0f, drag_rect.y2, w, drag_rect.y2};
    back->line(trunc_i(drag_rect.x1), trunc_i(drag_rect.y1), trunc_i(drag_rect.x2), trunc_i(drag_rect.y2));
    copy_whole(back, main_canvas());
    present();
}

void DesignerCanvas::preview_guide_line_twin(PointF end, int keys) { preview_guide_line(end, keys); }

void DesignerCanvas::preview_line(PointF start, PointF end, int keys)
{
    designer::clear_selection();
    take_drag_points(start, end);
    gdi::Canvas* back = back_buffer();
    if (back == nullptr)
        return;
    // The whole picture is restored on each move, so the line from the previous move disappears
    // and no record of it is needed.
    copy_whole(clean_copy(), back);
    if (keys == KEYS_SHIFT_ONLY)
        apply_line_rule(drag_rect);
    back->line(trunc_i(drag_rect.x1), trunc_i(drag_rect.y1), trunc_i(drag_rect.x2), trunc_i(drag_rect.y2));
    services().show_live_size(g_current_tool);
    copy_whole(back, main_canvas());
    present();
}

void DesignerCanvas::preview_curve(PointF start, PointF end, int keys)
{
    designer::clear_selection();
    take_drag_points(start, end);
    gdi::Canvas* back = back_buffer();
    if (back == nullptr)
        return;
    copy_whole(clean_copy(), back);
    if (keys == KEYS_SHIFT_ONLY)
        apply_line_rule(drag_rect);
    // The moving end is added to a copy, so g_curve_points keeps only its own points. The stored
    // points are in device pixels like end, and the list is converted as a whole. The shift rule
    // above affects drag_rect, not the curve drawn here.
    std::vector<PointF> points = g_curve_points.points;
    points.push_back(end);
    draw_polyline(*back, points_convert_units(points), g_curve_points.roughness);
    services().show_live_size(g_current_tool);
    copy_whole(back, main_canvas());
    present();
}

// The clean copy is not restored here, so each segment stays on the back buffer and successive
// calls build up a chain.
void DesignerCanvas::preview_segment(PointF start, PointF end, int)
{
    take_drag_points(start, end);
    gdi::Canvas* back = back_buffer();
    if (back == nullptr)
        return;
    back->line(trunc_i(drag_rect.x1), trunc_i(drag_rect.y1), trunc_i(drag_rect.x2), trunc_i(drag_rect.y2));
    copy_whole(back, main_canvas());
    present();
}

// Common start of the box previews: sets drag_rect, wipes the last preview and applies the square
// rule. A null result means there is nothing to draw on. Otherwise the caller draws its shape on
// the returned canvas and then calls region_preview_end, which records the area to wipe next time.
gdi::Canvas* DesignerCanvas::begin_box_preview(PointF start, PointF end, int keys)
{
    designer::clear_selection();
    take_drag_points(start, end);
    gdi::Canvas* back = back_buffer();
    if (back == nullptr)
        return nullptr;
    region_preview_begin();
    if (keys == KEYS_SHIFT_ONLY)
        apply_square_rule(drag_rect);
    return back;
}

void DesignerCanvas::preview_rectangle(PointF start, PointF end, int keys)
{
    gdi::Canvas* back = begin_box_preview(start, end, keys);
    if (back == nullptr)
        return;
    if (g_current_tool == OBJ_RECTANGLE && g_default_rect_style.rounded) {
        // The corner size is scaled by the zoom to match the rectangle on the canvas: 25 at zoom
        // 1.5 gives 37.5, cut to 37.
        const int c = trunc_i(double(g_default_rect_style.corner_width) * g_zoom);
        back->round_rect(rect_of(drag_rect), c, c);
    } else {
        back->rectangle(rect_of(drag_rect));
    }
    region_preview_end(g_current_tool);
}

void DesignerCanvas::preview_gradient_rect(PointF start, PointF end, int keys)
{
    gdi::Canvas* back = begin_box_preview(start, end, keys);
    if (back == nullptr)
        return;
    const RectF& r = drag_rect;
    const FilledRectProps& g = g_default_gradient_style;
    // This call takes a corner with width and height, and drag_rect is not normalised until
    // region_preview_end. A drag from (90,70) to (40,20) must therefore be passed as 40, 20, 50,
    // 50.
    back->gradient_rect(trunc_i(std::min(r.x1, r.x2)), trunc_i(std::min(r.y1, r.y2)),
                        trunc_i(std::fabs(double(r.x2) - r.x1)), trunc_i(std::fabs(double(r.y2) - r.y1)), g.mode,
                        static_cast<gdi::Rgb>(g.colours[0]), static_cast<gdi::Rgb>(g.colours[1]));
    region_preview_end(g_current_tool);
}

void DesignerCanvas::preview_ellipse(PointF start, PointF end, int keys)
{
    gdi::Canvas* back = begin_box_preview(start, end, keys);
    if (back == nullptr)
        return;
    back->ellipse(rect_of(drag_rect));
    region_preview_end(g_current_tool);
}

void DesignerCanvas::preview_diamond(PointF start, PointF end, int keys)
{
    gdi::Canvas* back = begin_box_preview(start, end, keys);
    if (back == nullptr)
        return;
    const auto v = render::diamond_points(drag_rect.x1, drag_rect.y1, drag_rect.x2, drag_rect.y2,
                                          render::DiamondRounding::float_extent);
    const gdi::Point pts[4] = {{v[0].x, v[0].y}, {v[1].x, v[1].y}, {v[2].x, v[2].y}, {v[3].x, v[3].y}};
    back->polygon(pts);
    region_preview_end(g_current_tool);
}

// Draws the frame by inversion directly on the main canvas: the recorded frames are drawn again to
// cancel them, then the new one is drawn and recorded. This works only while the canvas still
// shows those frames; if it was repainted in between, the first pass would add frames instead of
// removing them.
void DesignerCanvas::frame_preview(PointF start, PointF end, int keys, bool clear, std::optional<int> live_kind,
                                   bool as_line)
{
    if (clear)
        designer::clear_selection();
    take_drag_points(start, end);
    if (!as_line && keys == KEYS_SHIFT_ONLY)
        apply_square_rule(drag_rect);
    gdi::Canvas* main = main_canvas();
    if (main == nullptr)
        return;
    set_frame_style(*main);
    for (const OutlineRecord& o : outline_list)
        draw_frame(*main, o, as_line);
    // The list must be emptied once its frames are cancelled, or the next move would invert them
    // back into view.
    outline_list.clear();
    if (live_kind)
        services().show_live_size(*live_kind);
    // The record holds the rectangle after the square rule, so the next pass repeats exactly the
    // same pixels.
    OutlineRecord o;
    o.x1 = drag_rect.x1;
    o.y1 = drag_rect.y1;
    o.x2 = drag_rect.x2;
    o.y2 = drag_rect.y2;
    draw_frame(*main, o, as_line);
    outline_list.push_back(o);
    present();
}

void DesignerCanvas::preview_polygon_outline(PointF start, PointF end, int keys)
{
    frame_preview(start, end, keys, true, g_current_tool, true);
}
void DesignerCanvas::preview_picture_frame(PointF start, PointF end, int keys)
{
    frame_preview(start, end, keys, true, OBJ_PICTURE, false);
}
void DesignerCanvas::preview_text_frame(PointF start, PointF end, int keys)
{
    frame_preview(start, end, keys, true, g_current_tool, false);
}
void DesignerCanvas::preview_barcode_frame(PointF start, PointF end, int keys)
{
    frame_preview(start, end, keys, false, g_current_tool, false);
}
void DesignerCanvas::preview_data_source_frame(PointF start, PointF end, int keys)
{
    frame_preview(start, end, keys, true, std::nullopt, false);
}
void DesignerCanvas::preview_frame_b(PointF start, PointF end, int keys)
{
    frame_preview(start, end, keys, true, std::nullopt, false);
}

// Expects points in canvas units. Fewer than two draw nothing, and two give a straight line
// whatever the roughness; smoothing starts at three.
void DesignerCanvas::draw_polyline(gdi::Canvas& canvas, const std::vector<PointF>& points, int roughness)
{
    if (points.size() < 2)
        return;
    if (points.size() == 2) {
        canvas.line(trunc_i(points[0].x), trunc_i(points[0].y), trunc_i(points[1].x), trunc_i(points[1].y));
        return;
    }
    const std::vector<PointF> line = smooth_curve_points(points, roughness);
    std::vector<gdi::Point> ints;
    ints.reserve(line.size());
    for (const PointF& p : line)
        ints.push_back({trunc_i(p.x), trunc_i(p.y)});
    canvas.polyline(ints);
}

// Cancels frames drawn with as_line set; those drawn as rectangles need erase_rect_outlines. The
// list is emptied even without a main canvas, so no stale record is inverted later.
void DesignerCanvas::erase_line_outlines()
{
    if (gdi::Canvas* main = main_canvas()) {
        set_frame_style(*main);
        for (const OutlineRecord& o : outline_list)
            draw_frame(*main, o, true);
        if (!outline_list.empty())
            present();
    }
    outline_list.clear();
}

void DesignerCanvas::erase_rect_outlines()
{
    if (gdi::Canvas* main = main_canvas()) {
        set_frame_style(*main);
        for (const OutlineRecord& o : outline_list)
            draw_frame(*main, o, false);
        if (!outline_list.empty())
            present();
    }
    outline_list.clear();
}

// Forgets the outlines without erasing them from the canvas, so any erasing has to come first.
// Both point lists are reset to a single zero point, not to an empty list.
void DesignerCanvas::clear_point_lists()
{
    outline_list.clear();
    g_polygon_points.points = {PointF{}};
    g_curve_points.points = {PointF{}};
}

// ---------------------------------------------------------------- point lists

void DesignerCanvas::smooth_point_list(const std::vector<PointF>& points, int roughness, PointF* first,
                                       PointF* second)
{
    PointF lo, hi;
    if (!smoothed_bounds(points, roughness, lo, hi))
        return;
    if (first != nullptr && second != nullptr) {
        *first = lo;
        *second = hi;
    } else {
        drag_rect = {lo.x, lo.y, hi.x, hi.y};
    }
}

void DesignerCanvas::fit_polygon_to_rect(int32_t index, float x1, float y1, float x2, float y2)
{
    LabelObject* o = g_objects.find(index);
    if (o == nullptr)
        return;
    // The stored corners describe the box the points fit now and serve as the reference for the
    // change. They must be replaced only afterwards, so that the next fit starts from the new box.
    fit_points(o->shape.polygon.points, o->shape.corners[0], o->shape.corners[1], x1, y1, x2, y2);
    o->shape.corners = {PointF{x1, y1}, PointF{x2, y2}};
}

void DesignerCanvas::fit_curve_to_rect(int32_t index, float x1, float y1, float x2, float y2)
{
    LabelObject* o = g_objects.find(index);
    if (o == nullptr)
        return;
    fit_points(o->shape.curve.points, o->shape.corners[0], o->shape.corners[1], x1, y1, x2, y2);
    o->shape.corners = {PointF{x1, y1}, PointF{x2, y2}};
}

void DesignerCanvas::move_polygon_points(int32_t index, float x1, float y1, float x2, float y2)
{
    LabelObject* o = g_objects.find(index);
    if (o == nullptr)
        return;
    // Only the old first corner and the new one set the shift; x2 and y2 are stored as given and
    // do not affect the points. The caller should pass a box of unchanged size to keep corners and
    // points in step.
    move_points(o->shape.polygon.points, o->shape.corners[0], x1, y1);
    o->shape.corners = {PointF{x1, y1}, PointF{x2, y2}};
}

void DesignerCanvas::move_curve_points(int32_t index, float x1, float y1, float x2, float y2)
{
    LabelObject* o = g_objects.find(index);
    if (o == nullptr)
        return;
    move_points(o->shape.curve.points, o->shape.corners[0], x1, y1);
    o->shape.corners = {PointF{x1, y1}, PointF{x2, y2}};
}

void DesignerCanvas::draw_all_objects() { services().redraw(); }

void DesignerCanvas::draw_selection_marks(int32_t index) { services().draw_selection_marks(index); }

} // namespace kv::designer
