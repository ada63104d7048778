/*
 * Turns canvas mouse and key events into new label objects. A press settles tool and mode, moves
 * draw feedback, and the release creates the object, while polygons and curves gather points over
 * several clicks until a closing press, double click or right release. The steps share only global
 * state, so the events must arrive in that order and the flags must be cleared on every way out of
 * a drawing. A one-shot skip flag, set by Esc or by a full label, is used up by the next undo
 * recording. Guide drags from a ruler and library imports join this flow with state they set up
 * themselves.
 */
#include "designer/creation_handlers.h"

#include "designer/designer_canvas.h"
#include "designer/designer_state.h"
#include "designer/selection_handlers.h"

#include "document/globals.h"
#include "document/label_document.h"
#include "platform/text/shell_services.h"
#include "render/picture.h"

#include <cmath>

namespace kv::designer {

namespace {

// An idle point list is not empty but holds one point at (0, 0). This test recognises that
// placeholder, so the first press overwrites element 0 instead of appending.
bool at_rest(const std::vector<PointF>& points)
{
    return !points.empty() && std::fabs(points[0].x) <= kTiny && std::fabs(points[0].y) <= kTiny;
}

// Positions count as different only beyond kTiny, so float noise on an unmoved mouse is not taken
// for a drag.
bool differs(float a, float b) { return std::fabs(double(a) - double(b)) > kTiny; }

// Records at most one snapshot per call. A set skip flag is cleared here and swallows just this
// one step. While a label loads or the in-place editor is visible nothing is recorded either.
void record_undo()
{
    // A drawing ended by Esc, or one the label had no room for, changed nothing.
    if (skip_undo() == 1) {
        skip_undo() = 0;
        return;
    }
    if (!services().loading() && !services().inplace_editor_visible())
        push_undo_snapshot();
}

// Ends a curve's drawing state. It leaves g_curve_in_progress and the point list alone, so callers
// must reset those themselves.
void end_drawing()
{
    g_drawing_active = 0;
    g_canvas_mode = CANVAS_MODE_SELECT;
    services().capture_mouse(false);
}

// Closes the polygon being drawn and creates it. `check_point` drops a last vertex that
// the finishing click did not land on.
void finish_polygon(PointF at, bool check_point, int keys)
{
    // A reference to the global list: the edits below are what creation sees, and it must hold at
    // least one point, because front() and back() are read without a test.
    std::vector<PointF>& v = g_polygon_points.points;
    g_canvas.erase_line_outlines();
    // Both axes must differ for the vertex to go; a click that matches it on one axis keeps it.
    // The close snap also keeps it, since its click is aimed at the first vertex, not the last.
    if (check_point && v.size() > 1 && differs(at.x, v.back().x) && differs(at.y, v.back().y) &&
        g_polygon_close_snap == 0)
        v.pop_back();
    // A last vertex equal to the first would repeat the closing corner. For example (100,100),
    // (300,100), (200,300), (100,100) becomes three vertices.
    if (v.size() > 1 && !differs(v.back().x, v.front().x) && !differs(v.back().y, v.front().y))
        v.pop_back();
    g_canvas.preview_segment(v.front(), v.back(), keys);
    // The bounds are taken while the points are still in screen pixels; the next call converts the
    // list to label units, so the two cannot change places.
    g_canvas.bounds_of_drawn_points(v);
    g_canvas.points_screen_to_label(v);
    g_drawing_active = 0;
    g_polygon_in_progress = 0;
    g_canvas_mode = CANVAS_MODE_SELECT;
    services().capture_mouse(false);
    g_canvas.create_object_from_drag(keys);
    record_undo();
    // Back to the single zero point that at_rest looks for; an empty list would make the next
    // polygon's first press fail that test.
    g_polygon_points.points = {PointF{}};
}

} // namespace

void on_canvas_left_press(int x, int y, int keys)
{
    // A press starts a gesture of its own: an earlier Esc between clicks does not skip it.
    skip_undo() = 0;
    const PointF p{float(x), float(y)};
    g_press_point = p;
    g_mouse_point = p;
    // Captured before the tool is chosen: a handle or the line body under the mouse decides
    // whether this press may switch tools.
    const int h = g_hover_handle;
    const bool on_handle = (h >= HANDLE_TOP_LEFT && h <= HANDLE_CENTRE) || h == HANDLE_LINE_BODY;
    // Later clicks of an open polygon stay with the polygon tool, whatever tool is pending by now.
    if (g_polygon_in_progress != 0) {
        g_current_tool = OBJ_POLYGON;
        g_canvas_mode = CANVAS_MODE_DRAW;
    } else if (!on_handle || g_canvas_mode != CANVAS_MODE_SELECT || g_zoom_area_mode != 0) {
        // A press on the current object's handles keeps selecting whatever tool is chosen.
        g_current_tool = g_pending_tool;
        g_canvas_mode = g_pending_mode;
    }
    if (g_zoom_area_mode == 0 && g_canvas_mode == CANVAS_MODE_SELECT) {
        select_mode_press(x, y, keys);
        return;
    }
    if (g_zoom_area_mode != 0 || g_canvas_mode != CANVAS_MODE_DRAW)
        return;
    // Guide lines are exempt from the object limit, and so are the later clicks of a curve or
    // polygon, whose first press already passed this test.
    const int tool = g_current_tool;
    // A full label takes no drawing: nothing is previewed or asked for, and the release
    // records no undo step.
    if (tool != TOOL_GUIDE_LINE && g_curve_in_progress == 0 && g_polygon_in_progress == 0 && !room_for_objects(1)) {
        skip_undo() = 1;
        return;
    }
    g_drawing_active = 1;
    services().capture_mouse(true);
    services().reset_property_panel(tool);
    // A click without movement starts from the press point (tables have no preview).
    const PointF c = DesignerCanvas::device_to_canvas(p);
    if (tool == OBJ_TABLE)
        g_canvas.drag_rect = {c.x, c.y, c.x, c.y};
    // These kinds get their record from the release handler, once the frame is known or a file is
    // chosen. The others are built here, and a curve or polygon only on its first click, so later
    // clicks do not start the record again.
    const bool built_at_release = tool == OBJ_PARAGRAPH || tool == OBJ_TEXT || tool == OBJ_PICTURE ||
                                  tool == OBJ_BARCODE || tool == OBJ_2D_BARCODE || tool == OBJ_DATA_SOURCE;
    if (!built_at_release && g_curve_in_progress == 0 && g_polygon_in_progress == 0)
        services().build_new_object_record(tool);
    if (tool == OBJ_POLYGON) {
        g_polygon_in_progress = 1;
        std::vector<PointF>& v = g_polygon_points.points;
        if (at_rest(v)) {
            v[0] = p;
            return;
        }
        // The snap flag must still be set while finish_polygon runs, because it keeps the last
        // real vertex there; hence it is cleared only afterwards.
        if (g_polygon_close_snap != 0) {
            finish_polygon(v.front(), true, keys);
            g_polygon_close_snap = 0;
            return;
        }
        // The moving outline is erased before the fixed segment to the new vertex is drawn, and
        // the vertex joins the list last so that back() is still the segment's start.
        g_canvas.erase_line_outlines();
        g_canvas.preview_segment(v.back(), p, keys);
        v.push_back(p);
    } else if (tool == OBJ_CURVE) {
        // A press sets only the curve's first point. The following points are added at each
        // release, so dragging between clicks places them where the button goes up.
        g_curve_in_progress = 1;
        if (at_rest(g_curve_points.points))
            g_curve_points.points[0] = p;
    }
}

void on_canvas_mouse_move(int x, int y, int keys)
{
    // An axis above 65000 counts as 0, so 65535 becomes 0. Only m is adjusted; the select-mode
    // handler still gets the raw x and y.
    PointF m{x > 65000 ? 0.0f : float(x), y > 65000 ? 0.0f : float(y)};
    g_mouse_point = m;
    const int tool = g_current_tool;
    const PointF press = g_press_point;
    // An unmoved mouse draws no feedback, except for barcodes and pictures, which show their frame
    // even at the press point.
    if (m == press && tool != OBJ_BARCODE && tool != OBJ_2D_BARCODE && tool != OBJ_PICTURE)
        return;
    if (!services().label_open())
        return;
    if (g_zoom_area_mode != 0) {
        if (g_drawing_active != 0)
            g_canvas.preview_frame_b(press, m, keys);
        return;
    }
    if (g_canvas_mode == CANVAS_MODE_SELECT) {
        select_mode_move(x, y, keys);
        return;
    }
    if (g_canvas_mode != CANVAS_MODE_DRAW || g_drawing_active == 0)
        return;
    switch (tool) {
    case TOOL_GUIDE_LINE:
        // The first move of a ruler drag redraws all objects once, before any guide preview is on
        // the screen.
        if (g_guide_drag_fresh != 0) {
            g_canvas.draw_all_objects();
            g_guide_drag_fresh = 0;
        }
        g_canvas.preview_guide_line(m, keys);
        break;
    case OBJ_LINE: g_canvas.preview_line(press, m, keys); break;
    case OBJ_RECTANGLE:
    case OBJ_TABLE: g_canvas.preview_rectangle(press, m, keys); break;
    case OBJ_ELLIPSE: g_canvas.preview_ellipse(press, m, keys); break;
    case OBJ_FILLED_RECT: g_canvas.preview_gradient_rect(press, m, keys); break;
    case OBJ_PICTURE: g_canvas.preview_picture_frame(press, m, keys); break;
    case OBJ_PARAGRAPH:
    case OBJ_TEXT: g_canvas.preview_text_frame(press, m, keys); break;
    case OBJ_BARCODE:
    case OBJ_2D_BARCODE: g_canvas.preview_barcode_frame(press, m, keys); break;
    case OBJ_DATA_SOURCE: g_canvas.preview_data_source_frame(press, m, keys); break;
    case OBJ_DIAMOND: g_canvas.preview_diamond(press, m, keys); break;
    case OBJ_CURVE: g_canvas.preview_curve(press, m, keys); break;
    case OBJ_POLYGON: {
        const std::vector<PointF>& v = g_polygon_points.points;
        // Snapping needs three vertices and less than 10 pixels on both axes: with a first vertex
        // at (100,100), (105,104) snaps and (110,100) does not. Ctrl alone turns it off. The
        // outline then runs to the first vertex itself, and the next press closes the polygon.
        if (v.size() > 2 && std::fabs(m.x - v[0].x) < 10 && std::fabs(m.y - v[0].y) < 10 &&
            keys != KEYS_CTRL_ONLY) {
            m = v[0];
            g_mouse_point = m;
            g_polygon_close_snap = 1;
        } else {
            g_polygon_close_snap = 0;
        }
        g_canvas.preview_polygon_outline(v.back(), m, keys);
        break;
    }
    default: break;
    }
}

void on_canvas_left_release(int x, int y, int keys)
{
    services().capture_mouse(false);
    if (g_zoom_area_mode != 0) {
        g_canvas.erase_rect_outlines();
        return;
    }
    if (g_canvas_mode == CANVAS_MODE_SELECT) {
        select_mode_release(x, y, keys);
        return;
    }
    if (g_canvas_mode != CANVAS_MODE_DRAW)
        return;
    const int tool = g_current_tool;
    // One-drag tools fall back to select mode here; a curve or polygon stays in draw mode for its
    // next click.
    if (tool != OBJ_CURVE && tool != OBJ_POLYGON)
        g_canvas_mode = CANVAS_MODE_SELECT;
    const PointF press = g_press_point;
    const PointF mouse = g_mouse_point;
    // Movement compares the release with the press, not with the last move, so a drag that returns
    // to its start counts as a click.
    const bool moved_x = differs(float(x), press.x);
    const bool moved_y = differs(float(y), press.y);
    if (moved_x || moved_y)
        g_canvas.reset_duplicate_offset();
    // Zero here means that Esc ended the drawing or that the press was refused, so the cases below
    // create nothing.
    const bool active = g_drawing_active != 0;
    const bool frame_tool = tool == OBJ_PARAGRAPH || tool == OBJ_TEXT || tool == OBJ_PICTURE ||
                            tool == OBJ_BARCODE || tool == OBJ_2D_BARCODE || tool == OBJ_DATA_SOURCE;
    switch (tool) {
    case OBJ_LINE:
        // Movement on one axis is enough for a line; the box shapes below need both. From
        // (100,100) to (300,100) a line is made but an ellipse is not.
        if (active && (moved_x || moved_y))
            g_canvas.create_object_from_drag(keys);
        break;
    case OBJ_ELLIPSE:
    case OBJ_RECTANGLE:
    case OBJ_FILLED_RECT:
    case OBJ_DIAMOND:
        if (active && moved_x && moved_y)
            g_canvas.create_object_from_drag(keys);
        break;
    case OBJ_TABLE:
        // Every release makes a table, unless Esc ended the drawing.
        if (active)
            g_canvas.create_object_from_drag(keys);
        break;
    case TOOL_GUIDE_LINE:
        if (active) {
            g_canvas.create_object_from_drag(keys);
            // A guide line is no object, so no object stays selected beside it.
            clear_selection();
        }
        break;
    case OBJ_PICTURE:
        if (!active)
            break;
        // The record is built only after a file is chosen; a cancelled dialog leaves just the
        // outline to erase.
        if (auto file = services().choose_picture_file(
                shell_program_folder() + "/Picture Library")) {
            g_picture_dialog_file = *file;
            g_canvas.preview_picture_frame(press, mouse, keys);
            services().set_picture_path_box(*file);
            services().build_new_object_record(OBJ_PICTURE);
            g_canvas.create_object_from_drag(keys);
        } else {
            g_canvas.erase_rect_outlines();
        }
        break;
    case OBJ_PARAGRAPH:
    case OBJ_TEXT:
        if (!active)
            break;
        // A plain click had no preview from the move handler, so the frame is put through the
        // preview here before creation.
        g_canvas.preview_text_frame(press, mouse, keys);
        services().build_new_object_record(tool);
        g_canvas.create_object_from_drag(keys);
        break;
    case OBJ_BARCODE:
    case OBJ_2D_BARCODE:
        if (!active)
            break;
        g_canvas.preview_barcode_frame(press, mouse, keys);
        // Only a result of 1 leads to an object; with any other the frame is erased and the label
        // stays as it was.
        if (services().build_new_object_record(tool) == 1) {
            g_canvas.create_object_from_drag(keys);
            services().load_properties_to_panel(tool);
        } else {
            g_canvas.erase_rect_outlines();
        }
        break;
    case OBJ_DATA_SOURCE:
        if (!active)
            break;
        g_canvas.preview_data_source_frame(press, mouse, keys);
        services().build_new_object_record(OBJ_DATA_SOURCE);
        g_canvas.create_object_from_drag(keys);
        services().rebuild_source_tree();
        break;
    case OBJ_CURVE:
        // After Esc the curve is no longer in progress, so the release that follows adds no point.
        if (g_curve_in_progress != 0)
            g_curve_points.points.push_back({float(x), float(y)});
        break;
    default: break;
    }
    if (frame_tool && !active)
        g_canvas.erase_rect_outlines();
    // Curves and polygons keep the drawing active between clicks, so moves go on previewing and
    // Esc can still end them.
    if (tool != OBJ_CURVE && tool != OBJ_POLYGON)
        g_drawing_active = 0;
    record_undo();
    services().show_selection_position();
}

void on_canvas_double_click(int x, int y, int keys)
{
    const PointF at{float(x), float(y)};
    if (g_polygon_in_progress != 0) {
        // With fewer than three vertices the double click is ignored and the polygon stays open.
        if (g_polygon_points.points.size() >= 3)
            finish_polygon(at, true, keys);
        return;
    }
    if (g_curve_in_progress != 0) {
        std::vector<PointF>& v = g_curve_points.points;
        if (v.size() < 2)
            return;
        // As with polygons, the last point goes only if the click misses it on both axes. Curve
        // points are handed to creation still in pixels, unlike a polygon's.
        if (differs(at.x, v.back().x) && differs(at.y, v.back().y))
            v.pop_back();
        g_curve_in_progress = 0;
        end_drawing();
        g_canvas.create_object_from_drag(keys);
        record_undo();
        g_curve_points.points = {PointF{}};
        return;
    }
    if (const LabelObject* o = g_objects.find(selected_index()))
        services().open_object_editor(o->shape.kind);
}

void on_canvas_right_release(int x, int y, int keys)
{
    if (g_curve_in_progress != 0) {
        // The right click's own position becomes the last control point of a curve, whereas a
        // polygon below ends with the vertices it already has.
        g_curve_points.points.push_back({float(x), float(y)});
        g_canvas.create_object_from_drag(keys);
        g_curve_in_progress = 0;
        end_drawing();
        record_undo();
        services().show_selection_position();
        return;
    }
    if (g_polygon_in_progress != 0 && g_polygon_points.points.size() >= 3)
        finish_polygon({float(x), float(y)}, false, keys);
}

bool on_escape_key()
{
    // A move or resize gesture is tried first; only if there was none does Esc apply to a drawing.
    if (cancel_select_gesture())
        return true;
    if (g_drawing_active == 0)
        return false;
    // The canvas mode is left alone: the release still to come runs through the draw branch, finds
    // nothing active and uses up the skip flag.
    g_drawing_active = 0;
    g_curve_in_progress = 0;
    // The release that follows makes nothing and records no undo step.
    skip_undo() = 1;
    // The points are gone; a polygon mark left set would force the polygon tool.
    g_polygon_in_progress = 0;
    g_polygon_close_snap = 0;
    g_canvas.draw_all_objects();
    g_canvas.clear_point_lists();
    // The size boxes showed the drag; left so, their spinners would resize the label from it.
    if (g_objects.find(selected_index()) != nullptr)
        shell_show_selection_size();
    else
        services().show_page_properties();
    return true;
}

void start_guide_drag_from_ruler(bool vertical)
{
    if (g_drawing_active != 0 || g_curve_in_progress != 0 || g_polygon_in_progress != 0 ||
        services().inplace_editor_visible() || !services().label_open())
        return;
    // Mode and tool are saved so that a release on the ruler can put them back. The drawing flags
    // are set here because no canvas press will do it.
    g_saved_mode = g_canvas_mode;
    g_saved_tool = g_current_tool;
    g_drawing_active = 1;
    g_canvas_mode = CANVAS_MODE_DRAW;
    g_current_tool = TOOL_GUIDE_LINE;
    g_guide_drag_fresh = 1;
    prepare_guide_drag(vertical);
}

void prepare_guide_drag(bool vertical)
{
    // Clears an old skip flag, as a canvas press does, or the new guide line would get no undo
    // step.
    skip_undo() = 0;
    current_guide() = 0;
    g_dragged_guide.orientation = vertical ? 1 : 0;
}

void end_guide_drag_from_ruler()
{
    // Acts only while the guide tool is current; otherwise the saved mode and tool could overwrite
    // ones chosen since.
    if (g_current_tool != TOOL_GUIDE_LINE || services().inplace_editor_visible() || !services().label_open())
        return;
    g_canvas_mode = g_saved_mode;
    g_current_tool = g_saved_tool;
    g_drawing_active = 0;
    g_guide_drag_fresh = 0;
}

bool import_library_picture(const std::string& path)
{
    if (path.empty() || !services().canvas_enabled() || !services().label_open() || !render::file_exists(path))
        return false;
    // A full label takes it no further: the picture is not read.
    if (!room_for_objects(1))
        return false;
    g_picture_dialog_file = path;
    // A reference to the shared default style: creation takes the picture's settings from it, and
    // the changes remain for later pictures.
    PictureProps& t = g_default_picture_style;
    t.source = PIC_EMBEDDED;
    t.transparent_colour = static_cast<int32_t>(0xFF000000u);
    // A container gives its image in the creation itself; any other file embeds its own
    // image, not whatever the page held before.
    if (!render::is_kvm_path(path)) {
        t.image = render::load_picture_file(path);
        t.path = path;
    }
    g_mouse_point = {0.0f, 0.0f};
    g_current_tool = OBJ_PICTURE;
    // Key state 0 and a fixed origin stand for the missing mouse gesture.
    g_canvas.create_object_from_drag(0, PointF{0.0f, 0.0f});
    g_canvas.sync_panel_with_current();
    return true;
}

} // namespace kv::designer
