/*
 * Holds the designer's shared editing state and the table of callbacks through which it reaches
 * the user interface. The state is the mode and tool in use, the gesture under way, the selection,
 * and the starting styles and point lists for drawing. Small accessor functions hand out
 * references, so callers read and write one copy; the selection itself lives in render::g_view,
 * where the renderers see the same values. services() fills the callback table with defaults on
 * first use, and its entries can be replaced afterwards. reset_designer_state() puts all of this
 * back to its starting values.
 */
#include "designer/designer_state.h"

#include "data/links.h"
#include "platform/text/numbers.h"
#include "platform/text/slots.h"

#include "designer/panel_defaults.h"
#include "platform/text/ui_text.h"
#include "render/barcodes.h"
#include "render/env.h"
#include "render/renderers.h"
#include "render/symbol2d.h"
#include "render/ui_text.h"

#include "document/globals.h"
#include "document/label_limits.h"
#include "platform/gdi/canvas.h"

#include <algorithm>
#include <cmath>

namespace kv {

int g_canvas_mode = designer::CANVAS_MODE_SELECT;
int g_current_tool = designer::TOOL_POINTER;
// Kept apart from the current pair: the default pointer button writes these two and leaves
// g_current_tool alone, and pointer_tool_chosen reads the pending tool, so it answers for the
// latest choice even before that tool is in use.
int g_pending_mode = designer::CANVAS_MODE_SELECT;
int g_pending_tool = designer::TOOL_POINTER;
int g_saved_mode = 0;
int g_saved_tool = 0;
PointF g_press_point;
PointF g_mouse_point;
int g_drawing_active = 0;
int g_curve_in_progress = 0;
int g_polygon_in_progress = 0;
int g_polygon_close_snap = 0;
int g_guide_drag_fresh = 0;
int g_zoom_area_mode = 0;
float g_line_dx_mm = 0.0f;
float g_line_dy_mm = 0.0f;
int g_edit_after_draw = 1;
int g_hover_handle = 0;
float g_nudge_step = 100.0f;
int g_suppress_editor_growth = 0;
int g_skip_size_apply = 0;
int g_opening_template = 0;

} // namespace kv

namespace kv::designer {

namespace {

// The select-mode gesture, which only the designer reads.
struct Gesture {
    // Each field carries its own starting value because the reset assigns a fresh Gesture. A field
    // added here is reset with the rest, while a new global above needs its own line in
    // reset_designer_state().
    int moving = 0;
    int resizing = 0;
    int left_button_down = 0;
    int rubber_banding = 0;
    int press_in_selection = 0;
    int copy_drag = 0;
    int undo_pending = 0;
    int skip_undo = 0;
    int grabbed_line_end = 0;
    int shift_move_vertical = 0;
    std::array<PointF, 2> mark_corners{};
    PointF band_start, band_end;
    int band_anchored = 0;
    int band_shown = 0;
    int assistance_line_style = 1;
    int32_t assistance_line_colour = 16776960;
};

Gesture g_gesture;
// Has no defaults until services() has run once, so reach it through that function rather than
// directly.
DesignerServices g_services;

// Draws first and presents second, so what is shown is the finished drawing. Presenting goes
// through services(), so a replaced present_main_canvas is honoured here too.
void default_redraw()
{
    render::draw_all_objects();
    services().present_main_canvas();
}

// Builds a complete set of defaults that need no window: some entries do real work on the document
// and renderers, the others do nothing or give a neutral answer such as false, an empty text or no
// choice.
DesignerServices default_services()
{
    DesignerServices s;
    s.build_new_object_record = [](int kind) { return build_default_record(kind); };
    s.show_live_size = [](int) {};
    s.reset_property_panel = [](int) {};
    s.load_properties_to_panel = [](int) {};
    // The tool bar's pointer button: the pointer becomes current at the next press.
    s.select_pointer_tool = [] {
        g_pending_tool = TOOL_POINTER;
        g_pending_mode = CANVAS_MODE_SELECT;
    };
    s.capture_mouse = [](bool) {};
    s.show_selection_position = [] {};
    s.present_main_canvas = [] {};
    // The slot is read when the marks are drawn, not when the table is built, so a painter
    // installed later is still used.
    s.draw_selection_marks = [](int32_t index) {
        call_slot(render::g_view.draw_selection_marks, "render::g_view.draw_selection_marks", index);
    };
    s.redraw = default_redraw;
    s.label_open = [] { return g_document_open; };
    s.canvas_enabled = [] { return true; };
    s.place_inplace_editor = [](float, float, float, float) {};
    s.reset_inplace_editor = [] {};
    s.hide_inplace_editor = [] {};
    s.inplace_editor_visible = [] { return false; };
    s.inplace_editor_extent = [] { return std::pair<int, int>(0, 0); };
    s.inplace_editor_text = [] { return std::string(); };
    s.focus_inplace_editor = [] {};
    s.choose_picture_file = [](const std::string&) { return std::optional<std::string>(); };
    s.set_picture_path_box = [](const std::string&) {};
    // Measured by the same painter that draws the symbol, so a new object's box is the symbol's length.
    s.linear_symbol_width = [](const LinearBarcodeProps& p, const std::string& text, float module_width) {
        // The caller's properties are const, so text and module width go into a copy. The request
        // keeps a pointer to that copy, which must therefore live until paint_linear returns.
        LinearBarcodeProps work = p;
        work.data = text;
        work.options.module_width = module_width;
        render::LinearSymbolRequest request;
        request.props = &work;
        request.measure_only = true;
        request.scale = 1.0;
        // One pixel is enough because the request only measures. The mapping has to be set before
        // paint_linear is called, since the painter works on the canvas as it finds it.
        auto canvas = gdi::ImageCanvas(1, 1);
        canvas.set_mm100_mapping();
        bool drawn = false;
        const float length = render::paint_linear(canvas, request, drawn);
        // A length counts only when the painter reports success; 0 tells the caller that there is
        // no usable width.
        return drawn ? length : 0.0f;
    };
    // The renderers' own encoding, so a new symbol gets the box it will be drawn in.
    s.encode_2d = [](const Barcode2DProps& p, std::vector<std::string>& rows) {
        // An installed engine takes precedence over the built-in encoder. The choice is made at
        // each call, so setting or clearing the engine takes effect at the next symbol.
        return render::g_2d_engine.encode ? render::g_2d_engine.encode(p, p.data, 0, rows)
                                          : render::encode_2d_symbol(p, p.data, 0, rows);
    };
    s.show_2d_module_size = [](float) {};
    s.rebuild_source_tree = [] {};
    s.refresh_text_object = [](int32_t) {};
    s.measure_text_from_font = [](int32_t) {};
    s.loading = [] { return g_loading; };
    s.refresh_source_combos = [] {};
    s.open_object_editor = [](int) {};
    s.set_cursor = [](int) {};
    s.restore_tool_cursor = [] {};
    s.show_page_properties = [] {};
    s.clear_position_boxes = [] {};
    s.write_size_boxes = [](const std::string&, const std::string&) {};
    s.reflow_paragraph = [] {};
    s.sync_text_toolbars = [] {};
    s.focus_main_canvas = [] {};
    // No value means that no password was entered, which differs from an empty password.
    s.ask_password = [](const std::string&) { return std::optional<std::string>(); };
    s.show_error_message = [](const std::string&) {};
    s.relink_source_fields = [] { data::relink_source_fields(); };
    s.set_property_tab = [](int) {};
    s.property_tab = [] { return -1; };
    s.show_size_strip = [](bool) {};
    s.pointer_tool_chosen = [] { return g_pending_tool == TOOL_POINTER; };
    s.clear_clipboard_setting = [] { return false; };
    s.show_paste_icon = [](bool) {};
    return s;
}

} // namespace

// The references stay valid across a reset, because g_gesture is assigned in place; a held
// reference then reads the starting value.
int& moving() { return g_gesture.moving; }
int& resizing() { return g_gesture.resizing; }
int& left_button_down() { return g_gesture.left_button_down; }
int& rubber_banding() { return g_gesture.rubber_banding; }
int& press_in_selection() { return g_gesture.press_in_selection; }
int& copy_drag() { return g_gesture.copy_drag; }
int& undo_pending() { return g_gesture.undo_pending; }
int& skip_undo() { return g_gesture.skip_undo; }
int& grabbed_line_end() { return g_gesture.grabbed_line_end; }
int& shift_move_vertical() { return g_gesture.shift_move_vertical; }
std::array<PointF, 2>& mark_corners() { return g_gesture.mark_corners; }
PointF& band_start() { return g_gesture.band_start; }
PointF& band_end() { return g_gesture.band_end; }
int& band_anchored() { return g_gesture.band_anchored; }
int& band_shown() { return g_gesture.band_shown; }
int& assistance_line_style() { return g_gesture.assistance_line_style; }
int32_t& assistance_line_colour() { return g_gesture.assistance_line_colour; }

// Adds the scroll position to the canvas origin when a scroll source is installed. With an origin
// of (10, 20) and a scroll of (0, 300) the result is (10, 320); without a source it is the origin
// alone.
PointF view_origin()
{
    PointF o = g_canvas_origin;
    if (slot_filled(render::g_view.scroll_origin, "render::g_view.scroll_origin")) {
        const PointF s = render::g_view.scroll_origin();
        o.x += s.x;
        o.y += s.y;
    }
    return o;
}

int32_t& selected_index() { return render::g_view.selected_index; }
std::vector<int32_t>& selection() { return render::g_view.selection; }
int32_t& current_guide() { return render::g_view.current_guide; }

// Changes the state without redrawing, and leaves the current guide line as it is.
void clear_selection()
{
    selected_index() = 0;
    selection().clear();
}

// Drops indexes that no longer fit the object list. Objects count from 1 and 0 means no current
// object. With three objects, a current index of 4 becomes 0 and a selection of 2, 5, 2, 0, 3
// becomes 2, 3, in its old order. Only range and duplicates are checked: after objects are removed
// or reordered, an index still in range may mean a different object.
void normalise_selection()
{
    const int32_t n = g_objects.size();
    if (selected_index() < 0 || selected_index() > n)
        selected_index() = 0;
    std::vector<int32_t>& sel = selection();
    std::vector<int32_t> kept;
    kept.reserve(sel.size());
    for (int32_t i : sel)
        if (i >= 1 && i <= n && std::find(kept.begin(), kept.end(), i) == kept.end())
            kept.push_back(i);
    sel = std::move(kept);
}

LineProps g_default_line_style;
EllipseProps g_default_ellipse_style;
RectangleProps g_default_rect_style;
FilledRectProps g_default_gradient_style;
DiamondProps g_default_diamond_style;
ParagraphProps g_default_paragraph_style;
PictureProps g_default_picture_style;
LinearBarcodeProps g_default_barcode_style;
DataSourceProps g_editing_source;
// Runs during static initialisation, so start_text_template() cannot count on namespace-scope
// objects of other source files being constructed yet.
TextProps g_default_text_style = start_text_template();
TableProps g_default_table_style;
Barcode2DProps g_default_2d_barcode_style;
CurveProps g_curve_points;
PolygonProps g_polygon_points;
GuideLine g_dragged_guide;
std::string g_picture_dialog_file;

// Filling on first call rather than at program start keeps the defaults independent of
// initialisation order. Later calls return the same table, so replaced entries last until a reset.
DesignerServices& services()
{
    static bool ready = false;
    if (!ready) {
        g_services = default_services();
        ready = true;
    }
    return g_services;
}

bool room_for_objects(int32_t added)
{
    // Widened to 64 bits so that a large count cannot overflow the sum. Reaching the limit exactly
    // is allowed: two places short of it, adding 2 passes and adding 3 is refused.
    if (static_cast<int64_t>(g_objects.size()) + added <= MAX_LABEL_OBJECTS)
        return true;
    // A refusal shows a message, so ask once before adding, not as a silent query. Nothing is
    // reserved by a positive answer.
    services().show_error_message(text::ui_text("标签的对象已达上限，不能再添加对象！"));
    return false;
}

bool room_for_guide_line()
{
    // Asks for one more line, hence the strict comparison: the last free place can still be
    // filled.
    if (g_guide_lines.size() < MAX_LABEL_GUIDE_LINES)
        return true;
    services().show_error_message(text::ui_text("标签的辅助线已达上限，不能再添加辅助线！"));
    return false;
}

// Leaves the label's objects and guide lines alone; only editing state goes back.
void reset_designer_state()
{
    // This also restores the style and colour of the assistance lines, which live in the same
    // struct.
    g_gesture = Gesture{};
    g_canvas_mode = CANVAS_MODE_SELECT;
    g_current_tool = TOOL_POINTER;
    g_pending_mode = CANVAS_MODE_SELECT;
    g_pending_tool = TOOL_POINTER;
    g_saved_mode = g_saved_tool = 0;
    g_press_point = g_mouse_point = {};
    g_drawing_active = g_curve_in_progress = g_polygon_in_progress = g_polygon_close_snap = 0;
    g_guide_drag_fresh = g_zoom_area_mode = 0;
    g_line_dx_mm = g_line_dy_mm = 0.0f;
    g_edit_after_draw = 1;
    g_hover_handle = 0;
    g_nudge_step = 100.0f;
    g_suppress_editor_growth = g_skip_size_apply = g_opening_template = 0;
    g_zoom = 1.0f;
    g_canvas_origin = {};
    // With the source gone and the origin zeroed, view_origin() gives (0, 0) until either is set
    // again.
    render::g_view.scroll_origin = nullptr;
    // Drops replaced callbacks as well, so a user interface has to install its own again after a
    // reset.
    services() = default_services();
    clear_selection();
    current_guide() = 0;
    g_default_line_style = {};
    g_default_ellipse_style = {};
    g_default_rect_style = {};
    g_default_gradient_style = {};
    g_default_diamond_style = {};
    g_default_paragraph_style = {};
    g_default_picture_style = {};
    g_default_barcode_style = {};
    g_editing_source = {};
    // Needs the template call again; an empty value would skip the template the program starts
    // with.
    g_default_text_style = start_text_template();
    g_default_table_style = {};
    g_default_2d_barcode_style = {};
    g_curve_points = {};
    g_polygon_points = {};
    g_dragged_guide = {};
    g_picture_dialog_file.clear();
}

} // namespace kv::designer
