#pragma once
// The program's editing and window state, shared by the main window and its handlers.
// The open label's records live with the label file code.

#include "document/records.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kv {

namespace ui {
class CanvasControl;
}
class PageView;

// Designer view.
extern float g_zoom;                   // 1 = 100 %
extern PointF g_canvas_origin;      // mm: the page's top-left corner in the view
extern std::uint32_t g_canvas_background; // colour around the page
extern int g_field_display_mode;       // 0 stored text, 1 field name, 2 current record value
extern int g_mark_line_style;          // guide-line pen type 1..6
extern std::uint32_t g_mark_line_colour;
extern float g_nudge_step;             // arrow-key step in 0.01 mm
extern int g_edit_after_draw;
extern int g_clear_clipboard;
extern int g_printer_dpi;              // 0: no printer resolution known

// The UI language is kept by the translation service (platform/text/ui_text.h).

// Palette: entries 1..33 (0 unused); entry 1 is "透明" (0xFF000000), entry 2 black.
constexpr int kPaletteSize = 33;
extern std::array<std::uint32_t, kPaletteSize + 1> g_palette_colours;
extern std::array<std::string, kPaletteSize + 1> g_palette_names;

// Mouse modes and tools: mode 1 drawing, 2 selecting; tool 0 pointer, 1..14 an object kind,
// 15 guide line. The pending pair is the tool bar's choice, made current at the next press.
extern int g_canvas_mode;
extern int g_current_tool;
extern int g_pending_mode;
extern int g_pending_tool;
extern int g_saved_mode;
extern int g_saved_tool;
extern PointF g_press_point; // device pixels
extern PointF g_mouse_point; // device pixels
extern int g_drawing_active;
extern int g_curve_in_progress;
extern int g_polygon_in_progress;
extern int g_polygon_close_snap;
extern int g_guide_drag_fresh;
extern int g_zoom_area_mode;
extern float g_line_dx_mm;
extern float g_line_dy_mm;
extern int g_hover_handle;
extern int g_suppress_editor_growth;
extern int g_skip_size_apply;
// g_opening_template lives with the template commands (setup/setup_links.h).

// Start-up.
extern std::string g_program_folder;
extern std::vector<std::string> g_command_line; // arguments without the program name
extern std::string g_pending_batch_file;
extern int g_startup_done;
extern int g_program_locked;

// Canvases of the main window, set when it is created.
extern ui::CanvasControl* g_main_canvas;       // "主画板组件"
extern ui::CanvasControl* g_back_buffer;       // "临时画板组件1"
extern ui::CanvasControl* g_work_canvas2;      // "临时画板组件2"
extern ui::CanvasControl* g_variant_text_canvas; // "变体字画板"
extern ui::CanvasControl* g_paragraph_canvas;  // "段落临时画板组件"
extern ui::CanvasControl* g_picture_canvas;    // "图片临时画板组件"

extern PageView* g_page_view;

// Creates the program's single instances and start values. Safe to call again after
// finalise_program.
void initialise_globals();
// Frees everything initialise_globals made. Runs at most once per initialisation.
void finalise_program();
// Start values of every global above, for tests.
void reset_app_globals();

} // namespace kv
