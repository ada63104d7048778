/*
 * Turns mouse events in select mode, and the commands for selecting and duplicating, into calls on
 * g_canvas. A press starts a resize, a rubber band or a move and records it in shared flags; moves
 * preview what the flags name, and the release applies it, clears them and records an undo step.
 * With no gesture running, a move stores the handle under the mouse in g_hover_handle, and the
 * next press relies on it. A right press during a drag turns it into a copy, and copy_drag() then
 * tells the following release to do nothing more.
 */
#include "designer/selection_handlers.h"

#include "designer/designer_canvas.h"
#include "designer/designer_state.h"
#include "designer/layer_list.h"

#include "document/globals.h"
#include "document/label_document.h"
#include "render/env.h"

#include <cmath>

namespace kv::designer {

namespace {

bool differs(float a, float b) { return std::fabs(double(a) - double(b)) > kTiny; }

// Code that sets the cursor without show_cursor() must update this too, or a later change would be
// skipped as already shown.
int g_cursor_shown = 0;  // the handle cursor set last, 0 the tool cursor

void show_cursor(int code)
{
    if (code == g_cursor_shown)
        return;
    g_cursor_shown = code;
    if (code == 0)
        services().restore_tool_cursor();
    else
        services().set_cursor(code);
}

// Opposite handles share a cursor because they resize along the same axis. HANDLE_INSIDE falls to
// the default, so the tool cursor stays there.
int cursor_for_handle(int handle)
{
    switch (handle) {
    case HANDLE_TOP_LEFT:
    case HANDLE_BOTTOM_RIGHT: return 11;
    case HANDLE_TOP:
    case HANDLE_BOTTOM: return 10;
    case HANDLE_TOP_RIGHT:
    case HANDLE_BOTTOM_LEFT: return 9;
    case HANDLE_LEFT:
    case HANDLE_RIGHT: return 12;
    case HANDLE_CENTRE:
    case HANDLE_LINE_BODY: return 8;
    default: return 0;
    }
}

bool on_canvas_edge(int x, int y)
{
    // Without a main canvas only the zero edges can be tested.
    const gdi::Canvas* main = render::g_view.main_canvas;
    if (x == 0 || y == 0)
        return true;
    return main != nullptr && (x == main->device_width() || y == main->device_height());
}

void hover(int x, int y)
{
    // While anything is selected only handles are looked for; guide lines react to the hover only
    // when nothing is.
    if (selected_index() != 0 || !selection().empty()) {
        const int h = g_canvas.handle_under_cursor(x, y);
        g_hover_handle = h;
        const LabelObject* o = g_objects.find(selected_index());
        // A handle cursor needs a current object that is usable, so a multi-selection, with index
        // 0, shows the tool cursor.
        show_cursor(h > 0 && o != nullptr && usable(*o) ? cursor_for_handle(h) : 0);
        return;
    }
    if (g_guide_lines.empty())
        return;
    if (const int g = g_canvas.guide_line_under_cursor(x, y); g != 0) {
        g_dragged_guide = g_guide_lines[g];
        show_cursor(17);
    } else {
        show_cursor(0);
    }
}

} // namespace

void select_mode_press(int x, int y, int keys)
{
    if (!services().label_open() || on_canvas_edge(x, y))
        return;
    if (g_current_tool != OBJ_PARAGRAPH && g_polygon_in_progress == 0)
        g_canvas.discard_empty_text_object();
    const bool editor_holds_text = services().inplace_editor_visible() && !services().inplace_editor_text().empty();
    if (editor_holds_text) {
        services().reflow_paragraph();
        // Remembered until the release, which then records the typed text as an undo step even if
        // the mouse did not move.
        undo_pending() = 1;
        if (g_hover_handle == HANDLE_NONE) {
            g_canvas.clear_selection();
            services().hide_inplace_editor();
        }
    }
    // Guide lines come before objects: a press on one starts its move, drops the selection and
    // never reaches the hit test.
    if (!g_guide_lines.empty()) {
        current_guide() = g_canvas.guide_line_under_cursor(x, y);
        if (current_guide() != 0) {
            g_dragged_guide = g_guide_lines[current_guide()];
            moving() = 1;
            left_button_down() = 1;
            g_canvas.clear_selection();
            g_cursor_shown = 17;
            services().set_cursor(17);
            services().capture_mouse(true);
            if (layer_list().count() > 0)
                layer_list().set_current(layer_list().count() - 1);
            return;
        }
        services().set_cursor(1);
        g_cursor_shown = 0;
        if (selected_index() == 0 && selection().empty())
            g_canvas.draw_all_objects();
    } else {
        current_guide() = 0;
    }
    left_button_down() = 1;
    const int handle = g_hover_handle;
    // Relies on the enum keeping the resize handles together between these two values, with
    // centre, inside and line body outside them.
    if (handle >= HANDLE_TOP_LEFT && handle <= HANDLE_BOTTOM && g_objects.size() > 0) {
        services().capture_mouse(true);
        resizing() = 1;
        return;
    }
    // The hit test stands first so that it runs on each press that gets here, whatever the tool;
    // only a miss with the pointer tool starts the rubber band.
    if (g_canvas.hit_test_left_press(x, y, keys) == 0 && rubber_banding() == 0 && g_current_tool == TOOL_POINTER) {
        // The position boxes show the label page's values only while its page is shown.
        if (services().property_tab() == 1)
            services().clear_position_boxes();
        rubber_banding() = 1;
        g_canvas.begin_rubber_band({float(x), float(y)});
        services().capture_mouse(true);
        return;
    }
    // Read again instead of reusing handle, so that a change made during the hit test counts.
    const int now = g_hover_handle;
    if (now == HANDLE_CENTRE || now == HANDLE_LINE_BODY || now == HANDLE_INSIDE || press_in_selection() == 1) {
        services().set_cursor(8);
        g_cursor_shown = 8;
        services().capture_mouse(true);
        moving() = 1;
        g_canvas.begin_drag(x, y);
    }
}

void select_mode_move(int x, int y, int keys)
{
    if (resizing() == 1) {
        g_canvas.preview_resize(g_hover_handle, x, y, keys);
        return;
    }
    if (rubber_banding() == 1) {
        g_canvas.draw_rubber_band(g_press_point, g_mouse_point);
        return;
    }
    // A move without the button held is a leftover; it is dropped and the event goes on to
    // hover().
    if (moving() == 1 && left_button_down() == 0) {
        moving() = 0;
    } else if (moving() == 1) {
        if (current_guide() != 0)
            g_canvas.preview_guide_line_twin(g_mouse_point, keys);
        else
            g_canvas.preview_move(x, y, keys);
        return;
    }
    hover(x, y);
}

void select_mode_release(int x, int y, int)
{
    press_in_selection() = 0;
    // The right press has already applied the copy, so only the flag is cleared. Leaving here also
    // keeps the duplicate offset, which an ordinary release resets below.
    if (copy_drag() != 0 || !services().label_open()) {
        copy_drag() = 0;
        return;
    }
    g_hover_handle = HANDLE_NONE;
    g_canvas.reset_duplicate_offset();
    const PointF press = g_press_point;
    const bool moved = differs(float(x), press.x) || differs(float(y), press.y);
    bool applied = false;
    // Both axes must differ, as a band without width or height encloses nothing. A move or resize
    // is content with one.
    if (rubber_banding() == 1 && differs(float(x), press.x) && differs(float(y), press.y)) {
        if (g_canvas.select_in_rubber_band() == 0)
            g_press_point = {float(x), float(y)};
    }
    if (moving() == 1 && moved) {
        if (current_guide() != 0)
            g_canvas.move_guide_line(x, y);
        else
            g_canvas.commit_drag();
        applied = true;
    }
    if (resizing() == 1 && moved) {
        g_canvas.commit_drag_forward();
        applied = true;
    }
    if (rubber_banding() == 1)
        g_canvas.end_rubber_band();
    rubber_banding() = moving() = resizing() = left_button_down() = 0;
    g_canvas.sync_panel_with_current();
    if (services().inplace_editor_visible())
        services().focus_inplace_editor();
    else
        services().focus_main_canvas();
    g_cursor_shown = 0;
    services().restore_tool_cursor();
    if (!services().loading()) {
        const PointF p = g_press_point;
        // An undo step is due after an applied move or resize, after a drag over both axes, or for
        // pending editor text; an open editor holds back the first two.
        const bool due = (!services().inplace_editor_visible() &&
                          (applied || (differs(float(x), p.x) && differs(float(y), p.y)))) ||
                         undo_pending() == 1;
        if (due && skip_undo() != 1)
            push_undo_snapshot();
        undo_pending() = 0;
    }
    // A cancelled gesture skips its own release only; a later change keeps its undo step.
    skip_undo() = 0;
    services().show_selection_position();
}

// Returns true when the press ended or belonged to a drag, and false when the caller may go on
// with it.
bool on_canvas_right_press(int x, int y, int keys)
{
    if (!services().label_open())
        return false;
    const auto end_copy = [] {
        if (const LabelObject* o = g_objects.find(selected_index()); o != nullptr && selection().empty())
            services().load_properties_to_panel(o->shape.kind);
        services().capture_mouse(false);
        g_cursor_shown = 0;
        services().restore_tool_cursor();
    };
    if (moving() == 1 && current_guide() == 0) {
        // Set before commit_drag(), so that the mark is in place while the drag is applied: 1 for
        // a move, 2 for a resize.
        copy_drag() = 1;
        g_canvas.commit_drag();
        end_copy();
        moving() = 0;
        return true;
    }
    if (g_canvas_mode == CANVAS_MODE_SELECT && resizing() == 1) {
        const LabelObject* o = g_objects.find(selected_index());
        // A data source is not copied by a resize; the press is used up and the resize goes on.
        if (o != nullptr && o->shape.kind == OBJ_DATA_SOURCE)
            return true;
        copy_drag() = 2;
        g_canvas.commit_drag();
        end_copy();
        moving() = resizing() = left_button_down() = 0;
        return true;
    }
    if (g_canvas_mode == CANVAS_MODE_SELECT && current_guide() == 0 && g_drawing_active == 0) {
        if (g_canvas.hit_test_left_press(x, y, keys) != 0 && services().property_tab() == 1)
            services().clear_position_boxes();
        g_canvas.sync_panel_with_current();
    }
    return false;
}

// Ends a move or resize without applying it and reports whether there was one. A rubber band is
// not affected.
bool cancel_select_gesture()
{
    if (moving() == 0 && resizing() == 0)
        return false;
    moving() = resizing() = 0;
    g_canvas.draw_all_objects();
    g_canvas.clear_point_lists();
    g_canvas.drag_anchors.clear();
    // The button is still to be released, and that release must not record a step for the
    // cancelled drag.
    skip_undo() = 1;
    services().capture_mouse(false);
    return true;
}

int select_all_command()
{
    const int r = g_canvas.select_all();
    if (r == 1)
        push_undo_snapshot();
    services().select_pointer_tool();
    return r;
}

int invert_selection_command()
{
    const int r = g_canvas.invert_selection();
    if (r == 1)
        push_undo_snapshot();
    services().select_pointer_tool();
    return r;
}

// Unlike the two commands above, this one records no undo step.
int select_kind_command(int category)
{
    const int r = g_canvas.select_kind(category);
    services().select_pointer_tool();
    return r;
}

int duplicate_command()
{
    if (!services().canvas_enabled() || !services().label_open())
        return 0;
    // Cleaned before the branch is chosen, since stray indexes could otherwise decide between the
    // selection and the current object.
    normalise_selection();
    int r = 0;
    if (selected_index() == 0 && !selection().empty()) {
        r = g_canvas.duplicate_selection();
        if (r == 1) {
            services().refresh_source_combos();
            push_undo_snapshot();
        }
    } else {
        r = g_canvas.duplicate_current();
        if (r == 1) {
            services().refresh_source_combos();
            push_undo_snapshot();
            services().show_selection_position();
        }
    }
    services().select_pointer_tool();
    return r;
}

} // namespace kv::designer
