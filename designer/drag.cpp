// Moving and resizing by mouse: the outlines while dragging and the commit at the end.

#include "designer/designer_canvas.h"
#include "platform/text/numbers.h"

#include "designer/designer_state.h"
#include "designer/point_lists.h"

#include "document/globals.h"
#include "document/label_document.h"
#include "platform/gdi/canvas.h"
#include "render/context.h"
#include "render/env.h"
#include "render/geometry.h"
#include "render/style.h"

#include <algorithm>
#include <cmath>

namespace kv::designer {

namespace {

// Margin in device pixels by which the vertical travel of a Shift move must exceed the horizontal
// travel before the move counts as vertical.
constexpr double kShiftAxis = 5;  // pixels

using render::trunc_i;

// Both a preview and a commit stop on a rectangle that fails this test. The range checks before it
// cannot do the job, because every ordered comparison with a NaN is false and the value would pass
// through.
bool finite_rect(const RectF& r)
{
    return std::isfinite(r.x1) && std::isfinite(r.y1) && std::isfinite(r.x2) && std::isfinite(r.y2);
}

// The invert raster operation lets a second drawing of the same outline restore the pixels under
// it. redraw_outlines() erases this way, so both passes must use this same style.
void set_outline_style(gdi::Canvas& c)
{
    render::CanvasStyle s;
    s.pen_style = PEN_DOT;
    s.draw_mode = static_cast<int>(gdi::RasterOp::invert);
    s.brush_style = 0;
    render::apply_canvas_style(c, s);
}

// Every kind other than a polygon gets the curve's list, so callers test for polygon or curve
// first. The result refers into the record itself; preview_resize() therefore copies it before
// converting units.
const std::vector<PointF>& point_list(const ShapeRecord& s)
{
    return s.kind == OBJ_POLYGON ? s.polygon.points : s.curve.points;
}

} // namespace

// ---------------------------------------------------------------- outlines

void DesignerCanvas::draw_outline(gdi::Canvas& c, const OutlineRecord& o)
{
    // Coordinates are canvas units and are truncated the same way on each call, so one record hits
    // the same pixels when it is drawn and when it is erased. Kinds without an outline of their
    // own, such as text and barcodes, show as their bounding rectangle.
    switch (o.shape) {
    case OBJ_LINE: c.line(trunc_i(o.x1), trunc_i(o.y1), trunc_i(o.x2), trunc_i(o.y2)); break;
    case OBJ_ELLIPSE: c.ellipse(gdi::Rect{trunc_i(o.x1), trunc_i(o.y1), trunc_i(o.x2), trunc_i(o.y2)}); break;
    case OBJ_DIAMOND: {
        const auto v = render::diamond_points(o.x1, o.y1, o.x2, o.y2, render::DiamondRounding::float_extent);
        const gdi::Point pts[4] = {{v[0].x, v[0].y}, {v[1].x, v[1].y}, {v[2].x, v[2].y}, {v[3].x, v[3].y}};
        c.polygon(pts);
        break;
    }
    case OBJ_CURVE: draw_polyline(c, o.points, o.roughness); break;
    case OBJ_POLYGON: {
        // The flat list alternates x and y, so the loop takes two values at a time and ignores an
        // unpaired last one.
        const std::vector<int32_t> ints = points_to_ints(o.points);
        std::vector<gdi::Point> pts;
        for (std::size_t i = 0; i + 1 < ints.size(); i += 2)
            pts.push_back({ints[i], ints[i + 1]});
        if (!pts.empty())
            c.polygon(pts);
        break;
    }
    default: c.rectangle(gdi::Rect{trunc_i(o.x1), trunc_i(o.y1), trunc_i(o.x2), trunc_i(o.y2)}); break;
    }
}

// Erases the outlines on screen and draws the fresh ones in their place.
void DesignerCanvas::redraw_outlines(const std::vector<OutlineRecord>& fresh)
{
    // outline_list must hold exactly what is inverted on the canvas: an entry that was never drawn
    // would appear, not vanish, at the next erase. Without a canvas the list is still replaced, so
    // a commit works without a window. The argument must not be outline_list itself, since the
    // list is cleared before fresh is read.
    gdi::Canvas* main = render::g_view.main_canvas;
    if (main != nullptr) {
        set_outline_style(*main);
        for (const OutlineRecord& o : outline_list)
            draw_outline(*main, o);
    }
    outline_list.clear();
    for (const OutlineRecord& o : fresh) {
        if (main != nullptr)
            draw_outline(*main, o);
        outline_list.push_back(o);
    }
    services().present_main_canvas();
}

// ---------------------------------------------------------------- resize preview

void DesignerCanvas::preview_resize(int handle, int x, int y, int keys)
{
    // Each mouse move starts again from the stored record and not from the last preview, so
    // rounding does not build up during a drag. The record itself stays unchanged until
    // commit_drag().
    const LabelObject* o = g_objects.find(selected_index());
    if (o == nullptr)
        return;
    if (!usable(*o)) {
        // Clearing the flag ends the resize for an object that is hidden or locked.
        resizing() = 0;
        return;
    }
    const ShapeRecord& s = o->shape;
    const bool shift = keys == KEYS_SHIFT_ONLY;
    const PointF m = device_to_canvas({float(x), float(y)});
    const PointF c1 = label_to_canvas(s.corners[0]), c2 = label_to_canvas(s.corners[1]);
    // The rectangle starts as the object's own corners in canvas units, and the handle then
    // overwrites just the edges it moves. commit_drag() later refills it in label units.
    drag_rect = {c1.x, c1.y, c2.x, c2.y};
    const double x1 = c1.x, y1 = c1.y, x2 = c2.x, y2 = c2.y;
    const double w = std::fabs(x2 - x1), h = std::fabs(y2 - y1);
    float r = static_cast<float>(w / h);
    // A flat or thin object has no proportion to keep: Shift keeps it square.
    if (!std::isfinite(r) || !(r > 0))
        r = 1.0f;

    // Polygons and curves scale their points about the fixed corner.
    double fx = x1, fy = y1;
    // Ratios for the point list, 1 meaning unchanged. The fixed corner starts at corner 1, which
    // already suits the right and bottom handles, so those cases do not set it.
    float sx = 1, sy = 1;
    const bool pointed = s.kind == OBJ_POLYGON || s.kind == OBJ_CURVE;
    if (pointed) {
        double X = m.x, Y = m.y;
        const bool corner = handle == HANDLE_TOP_LEFT || handle == HANDLE_TOP_RIGHT ||
                            handle == HANDLE_BOTTOM_LEFT || handle == HANDLE_BOTTOM_RIGHT;
        switch (handle) {
        // A corner handle dragged onto or past the fixed corner returns at once, which leaves the
        // previous outline on screen. The side handles further down are held MIN_DRAG_EXTENT away
        // from the fixed edge instead.
        case HANDLE_TOP_LEFT:
            fx = x2, fy = y2;
            if (X - x2 >= -kTiny || Y - y2 >= -kTiny)
                return;
            break;
        case HANDLE_TOP_RIGHT:
            fx = x1, fy = y2;
            if (X - x1 <= kTiny || Y - y2 >= -kTiny)
                return;
            break;
        case HANDLE_BOTTOM_LEFT:
            fx = x2, fy = y1;
            if (X - x2 >= -kTiny || Y - y1 <= kTiny)
                return;
            break;
        case HANDLE_BOTTOM_RIGHT:
            fx = x1, fy = y1;
            if (X - x1 <= kTiny || Y - y1 <= kTiny)
                return;
            break;
        case HANDLE_TOP:
            fx = x2, fy = y2;
            if (Y - (y2 - MIN_DRAG_EXTENT) > kTiny)
                Y = trunc_i(y2 - MIN_DRAG_EXTENT);
            break;
        case HANDLE_LEFT:
            fx = x2, fy = y2;
            if (X - (x2 - MIN_DRAG_EXTENT) > kTiny)
                X = trunc_i(x2 - MIN_DRAG_EXTENT);
            break;
        case HANDLE_RIGHT:
            if (X - (x1 + MIN_DRAG_EXTENT) < -kTiny)
                X = trunc_i(x1 + MIN_DRAG_EXTENT);
            break;
        case HANDLE_BOTTOM:
            if (Y - (y1 + MIN_DRAG_EXTENT) < -kTiny)
                Y = trunc_i(y1 + MIN_DRAG_EXTENT);
            break;
        default: break;
        }
        // For points, the vertical travel decides the width under Shift. With the bottom right
        // handle, a fixed corner at (10, 10), a proportion of 2 and Y at 40, X becomes 10 + 30 * 2
        // = 70.
        if (corner && shift)
            X = trunc_i(fx + (Y - fy) * r);
        scale_ratios(float(fx), float(fy), float(X), float(Y), float(x2 - x1), float(y2 - y1), sx, sy);
        // X was truncated above, so the two ratios can differ slightly; sharing one keeps the
        // proportion.
        if (corner && shift)
            sy = sx;
        // A side handle changes one axis. The mouse also drifts along the other one, and that
        // ratio has to be dropped or the shape would stretch sideways.
        if (handle == HANDLE_TOP || handle == HANDLE_BOTTOM)
            sx = 1.0f;
        if (handle == HANDLE_LEFT || handle == HANDLE_RIGHT)
            sy = 1.0f;
    }

    // From here the bounding rectangle is worked out for all kinds, polygons and curves included,
    // from the raw mouse position and not from the adjusted X and Y used for the ratios.
    RectF& d = drag_rect;
    const float X = m.x, Y = m.y;
    const auto exceeds = [](double a, double b) { return a - b > kTiny; };
    const auto below = [](double a, double b) { return a - b < -kTiny; };
    // Under Shift a side handle moves one coordinate of the line and keeps it MIN_DRAG_EXTENT from
    // the other end. Otherwise the grabbed end follows the mouse freely and may cross the other
    // end, because a line's corners need no order.
    if (s.kind == OBJ_LINE) {
        if (shift && handle == HANDLE_LEFT)
            d.x1 = exceeds(X, d.x2 - MIN_DRAG_EXTENT) ? d.x2 - MIN_DRAG_EXTENT : X;
        else if (shift && handle == HANDLE_TOP)
            d.y1 = exceeds(Y, d.y2 - MIN_DRAG_EXTENT) ? d.y2 - MIN_DRAG_EXTENT : Y;
        else if (shift && handle == HANDLE_BOTTOM)
            d.y2 = below(Y, d.y1 + MIN_DRAG_EXTENT) ? d.y1 + MIN_DRAG_EXTENT : Y;
        else if (shift && handle == HANDLE_RIGHT)
            d.x2 = below(X, d.x1 + MIN_DRAG_EXTENT) ? d.x1 + MIN_DRAG_EXTENT : X;
        else if (grabbed_line_end() == 1)
            d.x1 = X, d.y1 = Y;
        else
            d.x2 = X, d.y2 = Y;
    } else {
        // The test is strict, so a rectangle of zero width or height also counts as out of order.
        const auto ordered = [&] { return d.x1 < d.x2 && d.y1 < d.y2; };
        // It reads the edges as they are at the call, so the moved x edge must be set first. With
        // a proportion of 2, x2 at 100 and the mouse at 20, the width is 80 and the height 40. The
        // absolute width hides a crossing, which is why ordered() is still checked afterwards.
        const auto shift_height = [&] { return static_cast<float>(std::fabs(double(d.x2) - d.x1) / r); };
        switch (handle) {
        case HANDLE_TOP_LEFT:
            if (shift) {
                d.x1 = X;
                d.y1 = d.y2 - shift_height();
                if (!ordered())
                    return;
            } else {
                // Without Shift a crossing on either axis resets both edges, so the outline
                // becomes a square of MIN_DRAG_EXTENT at the fixed corner. The other three corner
                // handles follow the same rule.
                d.x1 = X, d.y1 = Y;
                if (!ordered())
                    d.x1 = d.x2 - MIN_DRAG_EXTENT, d.y1 = d.y2 - MIN_DRAG_EXTENT;
            }
            break;
        case HANDLE_TOP_RIGHT:
            if (shift) {
                d.x2 = X;
                d.y1 = d.y2 - shift_height();
                if (!ordered())
                    return;
            } else {
                d.x2 = X, d.y1 = Y;
                if (!ordered())
                    d.x2 = d.x1 + MIN_DRAG_EXTENT, d.y1 = d.y2 - MIN_DRAG_EXTENT;
            }
            break;
        case HANDLE_BOTTOM_LEFT:
            if (shift) {
                d.x1 = X;
                d.y2 = d.y1 + shift_height();
                if (!ordered())
                    return;
            } else {
                d.x1 = X, d.y2 = Y;
                if (!ordered())
                    d.x1 = d.x2 - MIN_DRAG_EXTENT, d.y2 = d.y1 + MIN_DRAG_EXTENT;
            }
            break;
        case HANDLE_BOTTOM_RIGHT:
            if (shift) {
                d.x2 = X;
                d.y2 = d.y1 + shift_height();
                if (!ordered())
                    return;
            } else {
                d.x2 = X, d.y2 = Y;
                if (!ordered())
                    d.x2 = d.x1 + MIN_DRAG_EXTENT, d.y2 = d.y1 + MIN_DRAG_EXTENT;
            }
            break;
        // A side handle moves its one edge and stops it MIN_DRAG_EXTENT short of the opposite
        // edge, so the rectangle cannot turn over.
        case HANDLE_TOP: d.y1 = exceeds(Y, d.y2 - MIN_DRAG_EXTENT) ? d.y2 - MIN_DRAG_EXTENT : Y; break;
        case HANDLE_LEFT: d.x1 = exceeds(X, d.x2 - MIN_DRAG_EXTENT) ? d.x2 - MIN_DRAG_EXTENT : X; break;
        case HANDLE_RIGHT: d.x2 = below(X, d.x1 + MIN_DRAG_EXTENT) ? d.x1 + MIN_DRAG_EXTENT : X; break;
        case HANDLE_BOTTOM: d.y2 = below(Y, d.y1 + MIN_DRAG_EXTENT) ? d.y1 + MIN_DRAG_EXTENT : Y; break;
        default: break;
        }
    }
    if (!finite_rect(d))
        return;

    OutlineRecord out;
    out.x1 = d.x1, out.y1 = d.y1, out.x2 = d.x2, out.y2 = d.y2;
    out.shape = s.kind;
    out.points.clear();
    if (pointed) {
        // Worked on as a copy, because the conversion to canvas units happens in place and the
        // record must keep its label units.
        std::vector<PointF> pts = point_list(s);
        points_label_to_screen(pts);
        // Scaled about the fixed corner; a flat axis keeps its coordinates.
        const double ow = x2 - x1, oh = y2 - y1;
        // The source box begins at the fixed corner even when the points lie on its other side;
        // only the ratio between the two boxes matters. With fx 100, a width of 40 and sx 1.5, the
        // span 100 to 140 maps to 100 to 160, and a point at 80 goes to 70.
        fit_points(pts, PointF{float(fx), float(fy)}, PointF{float(fx + ow), float(fy + oh)}, float(fx), float(fy),
                   float(fx + sx * ow), float(fy + sy * oh));
        out.points = std::move(pts);
        if (s.kind == OBJ_CURVE)
            out.roughness = s.curve.roughness;
    }
    if (resizing() == 1)
        services().show_live_size(s.kind);
    redraw_outlines({out});
}

// ---------------------------------------------------------------- move preview

void DesignerCanvas::preview_move(int x, int y, int keys)
{
    const PointF m = device_to_canvas({float(x), float(y)});
    std::vector<int32_t> moved;
    // A valid current object moves alone, and the selection counts only when there is none.
    // Outline k is paired with drag_anchors[k], so this order must match the order in which the
    // anchors were taken.
    if (g_objects.valid_index(selected_index()))
        moved.push_back(selected_index());
    else
        for (int32_t i : selection())
            if (g_objects.valid_index(i))
                moved.push_back(i);
    // One axis under Shift, the same for every object and point.
    int keep = -1;  // 0 keep x (vertical move), 1 keep y (horizontal move)
    if (keys == KEYS_SHIFT_ONLY) {
        // Measured in device pixels from the start of the drag. 20 down and 10 across gives 10,
        // above the margin, so the move is vertical; 12 down and 10 across gives 2, so it is
        // horizontal. At exactly the margin the last axis stays.
        const double d = std::fabs(double(y) - drag_start.y) - std::fabs(double(x) - drag_start.x);
        if (d - kShiftAxis > kTiny) {
            shift_move_vertical() = 1;
        } else if (d - kShiftAxis < -kTiny) {
            shift_move_vertical() = 0;
        }
        keep = shift_move_vertical() == 1 ? 0 : 1;
    }
    std::vector<OutlineRecord> fresh;
    for (std::size_t k = 0; k < moved.size() && k < drag_anchors.size(); ++k) {
        const ShapeRecord& s = g_objects[moved[k]].shape;
        const OutlineRecord& a = drag_anchors[k];
        OutlineRecord out;
        out.shape = s.kind;
        // An anchor is the distance from a corner to the mouse. With an anchor of 20, a mouse at
        // 150 puts the corner at 130.
        out.x1 = m.x - a.x1, out.y1 = m.y - a.y1, out.x2 = m.x - a.x2, out.y2 = m.y - a.y2;
        // The locked axis takes its coordinate from the record, which does not change during the
        // drag, so the outline stays in line with the object even when the axis switches midway.
        const PointF c1 = label_to_canvas(s.corners[0]), c2 = label_to_canvas(s.corners[1]);
        if (keep == 0)
            out.x1 = c1.x, out.x2 = c2.x;
        else if (keep == 1)
            out.y1 = c1.y, out.y2 = c2.y;
        out.points.clear();
        if (s.kind == OBJ_POLYGON || s.kind == OBJ_CURVE) {
            const std::vector<PointF>& pts = point_list(s);
            // Points follow the same anchor and axis rules as the corners. The loop stops at the
            // shorter list, so a point without an anchor is left out.
            for (std::size_t j = 0; j < pts.size() && j < a.points.size(); ++j) {
                PointF p{m.x - a.points[j].x, m.y - a.points[j].y};
                const PointF now = label_to_canvas(pts[j]);
                if (keep == 0)
                    p.x = now.x;
                else if (keep == 1)
                    p.y = now.y;
                out.points.push_back(p);
            }
            if (s.kind == OBJ_CURVE)
                out.roughness = a.roughness;
        }
        fresh.push_back(std::move(out));
    }
    redraw_outlines(fresh);
}

// ---------------------------------------------------------------- commit

void DesignerCanvas::take_outline_as_drag_rect(OutlineRecord& o, int32_t index)
{
    // During a copy the target is 0, which names no object, so the source keeps its points. The
    // record's points are converted to label units in place, so each record may pass through here
    // just once. The caller reads the result from drag_rect.
    const int32_t target = copy_drag() != 0 ? 0 : index;
    switch (o.shape) {
    case OBJ_LINE:
        // The line's own direction decides the order of its ends.
        drag_rect = {o.x1, o.y1, o.x2, o.y2};
        store_drag_rect(o.x1, o.y1, o.x2, o.y2, true);
        break;
    case OBJ_POLYGON:
        screen_points_to_label(o.points, target);
        bounds_of_points(o.points);
        break;
    case OBJ_CURVE:
        // The unsmoothed points are stored and measured before smooth_point_list() changes the
        // list; smoothing first would write the smoothed points into the object.
        points_screen_to_label_raw(o.points);
        if (LabelObject* obj = g_objects.find(target))
            obj->shape.curve.points = o.points;
        bounds_of_points(o.points);
        smooth_point_list(o.points, o.roughness);
        break;
    default: store_drag_rect(o.x1, o.y1, o.x2, o.y2, false); break;
    }
}

void DesignerCanvas::remeasure_after_resize(int32_t index)
{
    // Reached at the end of a resize for kinds other than text and linear barcodes, after the new
    // corners have been stored, since the 2-D barcode reads its size from them.
    LabelObject* o = g_objects.find(index);
    if (o == nullptr)
        return;
    ShapeRecord& s = o->shape;
    const RectF d = drag_rect;
    switch (s.kind) {
    case OBJ_PARAGRAPH:
        services().place_inplace_editor(d.x1, d.y1, d.x2, d.y2);
        // The paragraph is reflowed here just when its in-place editor is not showing.
        if (!services().inplace_editor_visible()) {
            services().sync_text_toolbars();
            services().reflow_paragraph();
        }
        break;
    case OBJ_2D_BARCODE: {
        float x1 = s.corners[0].x, y1 = s.corners[0].y, x2 = s.corners[1].x, y2 = s.corners[1].y;
        scale_2d_barcode_to_size(index, x1, y1, x2, y2);
        break;
    }
    default: break;
    }
}

void DesignerCanvas::commit_drag()
{
    // Turns the last outlines into object changes. One outline with a valid current object takes
    // the single path, otherwise the selection is used. Copies record their undo snapshot here,
    // while a plain move or resize does not.
    const int32_t current = selected_index();
    const bool single = g_objects.valid_index(current) && outline_list.size() == 1;
    if (single) {
        // Converted in place: a resize-copy takes the record's points in label units.
        take_outline_as_drag_rect(outline_list.front(), current);
        const RectF d = drag_rect;
        if (!finite_rect(d)) {
            // Nothing that is not a number reaches the objects.
        } else if (copy_drag() != 0) {
            // The copy is placed at whole label units, so 12.9 becomes 12. A result of 0 means
            // that nothing was added, and then no snapshot may be recorded.
            if (duplicate_current(std::array<int32_t, 4>{trunc_i(d.x1), trunc_i(d.y1), trunc_i(d.x2), trunc_i(d.y2)}) !=
                0) {
                services().refresh_source_combos();
                push_undo_snapshot();
                services().show_selection_position();
            }
        } else {
            LabelObject& o = g_objects[current];
            ShapeRecord& s = o.shape;
            // A data source can be moved but not resized, so its corners stay unless a move is
            // under way.
            if (!(s.kind == OBJ_DATA_SOURCE && moving() != 1)) {
                int rotation = 0;
                if (s.kind == OBJ_BARCODE)
                    rotation = s.barcode.rotation;
                else if (s.kind == OBJ_TEXT)
                    rotation = s.text.rotation;
                // The length runs along x at rotation 0 or 180 and along y otherwise; kinds
                // without a rotation count as 0. The old length has to be read before the corners
                // are overwritten below.
                const bool along_x = rotation == 0 || rotation == 180;
                const double old_len = along_x ? double(s.corners[1].x) - s.corners[0].x
                                               : double(s.corners[1].y) - s.corners[0].y;
                const double new_len = along_x ? double(d.x2) - d.x1 : double(d.y2) - d.y1;
                // Comparing at two decimals keeps noise from the unit conversion from counting as
                // a new length: 30.001 and 30.004 are equal, 30.00 and 30.02 are not.
                const float old_rounded = static_cast<float>(text::round_as_typed(old_len, 2));
                const float new_rounded = static_cast<float>(text::round_as_typed(new_len, 2));
                const bool length_changed = std::fabs(double(old_rounded) - new_rounded) > kTiny;
                s.corners = {PointF{d.x1, d.y1}, PointF{d.x2, d.y2}};
                if (resizing() == 1) {
                    if (s.kind == OBJ_TEXT) {
                        // A new length has the text refreshed from its stored corners. With the
                        // length unchanged, the extent across it becomes the character height: at
                        // rotation 0, a box from y 10 to 34.6 gives 24.
                        if (length_changed)
                            services().refresh_text_object(current);
                        else
                            s.text.char_height = along_x ? trunc_i(double(d.y2) - d.y1) : trunc_i(double(d.x2) - d.x1);
                    } else if (s.kind == OBJ_BARCODE) {
                        // A change of height alone needs no new layout, because the corners stored
                        // above already hold it.
                        if (length_changed)
                            place_linear_symbol(s.barcode, linear_display_text(s.barcode), s.corners[0], s.corners[1]);
                    } else {
                        remeasure_after_resize(current);
                    }
                }
            }
        }
    } else if (!selection().empty() && !outline_list.empty()) {
        // An offset left by an earlier duplicate must go first, because the loop below sets one
        // only while it is still zero.
        reset_duplicate_offset();
        std::vector<int32_t>& sel = selection();
        // Record k belongs to member k; a current object beside the selection has been
        // folded into it when the drag began.
        for (std::size_t k = 0; k < sel.size() && k < outline_list.size(); ++k) {
            const int32_t mi = sel[k];
            if (!g_objects.valid_index(mi))
                continue;
            take_outline_as_drag_rect(outline_list[k], mi);
            const RectF d = drag_rect;
            if (!finite_rect(d))
                continue;
            ShapeRecord& s = g_objects[mi].shape;
            if (copy_drag() == 0) {
                // A move writes each member's corners. A copy leaves the members alone and takes
                // one shared offset, from a polygon or else from the last member: a corner dragged
                // from 10 to 25.7 gives 15. If it stays zero, duplicate_selection() uses its
                // default step.
                s.corners = {PointF{d.x1, d.y1}, PointF{d.x2, d.y2}};
            } else if (duplicate_offset == DuplicateOffset{} &&
                       (s.kind == OBJ_POLYGON || k + 1 == sel.size())) {
                duplicate_offset = {trunc_i(double(d.x1) - s.corners[0].x), trunc_i(double(d.y1) - s.corners[0].y)};
            }
        }
        if (copy_drag() != 0 && duplicate_selection() != 0) {
            services().refresh_source_combos();
            push_undo_snapshot();
        }
    }
    // The gesture's records are dropped on every path, including refused copies and values that
    // are not finite, so the next drag starts with empty lists.
    drag_anchors.clear();
    outline_list.clear();
    draw_all_objects();
}

} // namespace kv::designer
