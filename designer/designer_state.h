#pragma once
// State the designer's creation code works on: the main canvas's interaction values
// (the program's own, declared here), the selection, the template record of every
// drawing tool and the services of neighbouring parts.

#include "document/records.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kv::gdi {
class Canvas;
}

namespace kv {

// The main canvas's interaction values, one holder each: the designer works on them and
// the main window reads them. Mouse modes and tools: mode 1 drawing, 2 selecting; tool 0
// pointer, 1..14 an object kind, 15 guide line. The pending pair is the tool bar's choice,
// made current at the next press.
extern int g_canvas_mode;
extern int g_current_tool;
extern int g_pending_mode;
extern int g_pending_tool;
extern int g_saved_mode;
extern int g_saved_tool;
extern PointF g_press_point;  // device pixels of the last left press
extern PointF g_mouse_point;  // device pixels of the last mouse move
extern int g_drawing_active;
extern int g_curve_in_progress;
extern int g_polygon_in_progress;
extern int g_polygon_close_snap;
extern int g_guide_drag_fresh;
extern int g_zoom_area_mode;
extern float g_line_dx_mm;
extern float g_line_dy_mm;
extern int g_edit_after_draw;  // [Edit] "Always": 1 back to the pointer after drawing
extern int g_hover_handle;     // what lies under the mouse on the current object
extern float g_nudge_step;     // arrow-key step in 0.01 mm
extern int g_suppress_editor_growth;  // the in-place editor keeps its size
extern int g_skip_size_apply;         // the size boxes are being written, not typed
// 1 while a template is being opened into the designer from the template tree.
extern int g_opening_template;
// The zoom and the canvas origin live with the renderer (render/env.h).

} // namespace kv

namespace kv::designer {

constexpr int TOOL_POINTER = 0;
constexpr int TOOL_GUIDE_LINE = 15;
constexpr int CANVAS_MODE_DRAW = 1;
constexpr int CANVAS_MODE_SELECT = 2;
constexpr int KEYS_CTRL_ONLY = 1;
constexpr int KEYS_SHIFT_ONLY = 2;

// Below this two designer lengths or angles are one.
constexpr double kTiny = 1e-7;

// An object the pointer can select, move or size: shown and not locked.
inline bool usable(const LabelObject& o) { return o.is_hidden == 0 && o.is_locked == 0; }

// Canvas origin plus the view's scroll origin, mm.
PointF view_origin();

// Current object (1-based, 0 none), multiple selection and current guide line: the
// designer pass draws from the same values.
int32_t& selected_index();
std::vector<int32_t>& selection();
int32_t& current_guide();
void clear_selection();
// Drops selection entries that name no object or repeat an earlier one, and a current
// index past the end.
void normalise_selection();

// What lies under the mouse on the current object.
enum HandleCode : int {
    HANDLE_NONE = 0,
    HANDLE_TOP_LEFT = 1,
    HANDLE_TOP = 2,
    HANDLE_TOP_RIGHT = 3,
    HANDLE_LEFT = 4,
    HANDLE_BOTTOM_LEFT = 5,
    HANDLE_RIGHT = 6,
    HANDLE_BOTTOM_RIGHT = 7,
    HANDLE_BOTTOM = 8,
    HANDLE_CENTRE = 9,
    HANDLE_LINE_BODY = 12,
    HANDLE_INSIDE = -2,
};

// Select-mode gesture state.
int& moving();
int& resizing();
int& left_button_down();
int& rubber_banding();
int& press_in_selection();
int& copy_drag();    // 1 a move, 2 a resize ended by the right button as a copy
int& undo_pending(); // the next release records a snapshot
int& skip_undo();    // the next release records none (a gesture ended by Esc or refused)
int& grabbed_line_end();    // 1 corner 1 of the line is under the mouse, 0 corner 2
int& shift_move_vertical(); // axis of the last Shift move: 1 vertical
// Corners of the object marked last, canvas units.
std::array<PointF, 2>& mark_corners();
// The rubber band, label units, so that it follows a zoom or a scroll made while it is
// dragged: its anchor (the press) and its far corner as last drawn.
PointF& band_start();
PointF& band_end();
int& band_anchored(); // band_start holds this gesture's press
int& band_shown();    // the band is drawn (inverted) on the main canvas
// Assistance lines of the selection marks: style 0 none, 1 to 3; Windows RGB colour.
int& assistance_line_style();
int32_t& assistance_line_colour();

// Template records of the drawing tools.
extern LineProps g_default_line_style;
extern EllipseProps g_default_ellipse_style;
extern RectangleProps g_default_rect_style;
extern FilledRectProps g_default_gradient_style;
extern DiamondProps g_default_diamond_style;
extern ParagraphProps g_default_paragraph_style;
extern PictureProps g_default_picture_style;
extern LinearBarcodeProps g_default_barcode_style;
extern DataSourceProps g_editing_source;
extern TextProps g_default_text_style;
extern TableProps g_default_table_style;
extern Barcode2DProps g_default_2d_barcode_style;
extern CurveProps g_curve_points;     // device pixels while drawn
extern PolygonProps g_polygon_points; // device pixels while drawn
extern GuideLine g_dragged_guide;
// The picture dialog "图片对话框": the file it last returned.
extern std::string g_picture_dialog_file;

// Services of the window, the panels and the painters. Every member has a default that
// works without a window (tests, tools).
struct DesignerServices {
    gdi::Canvas* variant_text_canvas = nullptr;  // "变体字画板"; null: a private canvas
    // Template from the property page; 1 when built (default: build_default_record).
    std::function<int(int kind)> build_new_object_record;
    std::function<void(int kind)> show_live_size;
    // The tool's property page back to its defaults, at the press that starts a drawing.
    std::function<void(int kind)> reset_property_panel;
    std::function<void(int kind)> load_properties_to_panel;
    std::function<void()> select_pointer_tool;
    std::function<void(bool)> capture_mouse;
    std::function<void()> show_selection_position;
    std::function<void()> present_main_canvas;
    std::function<void(int32_t index)> draw_selection_marks;
    std::function<void()> redraw;  // default: the designer pass of the label renderer
    std::function<bool()> label_open;
    std::function<bool()> canvas_enabled;
    // "文字编辑框"
    std::function<void(float x1, float y1, float x2, float y2)> place_inplace_editor;  // label units
    std::function<void()> reset_inplace_editor;
    std::function<void()> hide_inplace_editor;
    std::function<bool()> inplace_editor_visible;
    // The editor's wrapped line count and its height in pixels.
    std::function<std::pair<int, int>()> inplace_editor_extent;
    std::function<std::string()> inplace_editor_text;
    std::function<void()> focus_inplace_editor;
    // "图片对话框" in a folder; nullopt when cancelled.
    std::function<std::optional<std::string>(const std::string& folder)> choose_picture_file;
    std::function<void(const std::string&)> set_picture_path_box;  // "图片路径"
    // Linear symbol length along the bars in label units at a module width (mils).
    std::function<float(const LinearBarcodeProps&, const std::string& text, float module_width)>
        linear_symbol_width;
    // Run-length rows of a 2-D symbol; false when the data does not encode.
    std::function<bool(const Barcode2DProps&, std::vector<std::string>& rows)> encode_2d;
    std::function<void(float)> show_2d_module_size;  // "二维条码窄单元值"
    std::function<void()> rebuild_source_tree;
    // Shown text and extent of a new text object (variable-data code).
    std::function<void(int32_t index)> refresh_text_object;
    // The box of a text object from its font size (as when a size is picked).
    std::function<void(int32_t index)> measure_text_from_font;
    std::function<bool()> loading;  // a label is being loaded
    std::function<void()> refresh_source_combos;
    std::function<void(int kind)> open_object_editor;          // double click outside drawing
    // Select mode.
    std::function<void(int code)> set_cursor;        // cursor codes of the main canvas
    std::function<void()> restore_tool_cursor;       // the drawing tool bar's cursor
    std::function<void()> show_page_properties;      // the label page in the property panel
    std::function<void()> clear_position_boxes;      // "0.00 mm" into the position boxes
    std::function<void(const std::string& width, const std::string& height)> write_size_boxes;
    std::function<void()> reflow_paragraph;
    std::function<void()> sync_text_toolbars;
    std::function<void()> focus_main_canvas;
    // Arrangement commands.
    // A masked entry with the window title; nullopt when cancelled.
    std::function<std::optional<std::string>(const std::string& title)> ask_password;
    std::function<void(const std::string& text)> show_error_message;
    std::function<void()> relink_source_fields;       // bindings to vanished sources cleared
    std::function<void(int tab)> set_property_tab;    // "选择夹2": 0 none, 1 the page, kind + 1
    std::function<int()> property_tab;                // the page "选择夹2" shows
    std::function<void(bool shown)> show_size_strip;  // "属性_总底"
    std::function<bool()> pointer_tool_chosen;        // the drawing tool bar's pointer button
    // Object clipboard: [Clipboard] Default is "1"; the paste button's pictures.
    std::function<bool()> clear_clipboard_setting;
    std::function<void(bool enabled)> show_paste_icon;
};
DesignerServices& services();

// True when the label can take added more objects; otherwise says that the label holds
// as many objects as a label file takes, and nothing is to be added.
bool room_for_objects(int32_t added);
// The same for one more guide line.
bool room_for_guide_line();

// Every value above back to its start value, the default services and own storage.
void reset_designer_state();

} // namespace kv::designer
