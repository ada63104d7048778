#pragma once
// The program's editing and window state, shared by the main window and its handlers.
// The open label's records live with the label file code.

#include "designer/designer_state.h"
#include "document/records.h"
#include "render/env.h"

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
extern std::uint32_t g_canvas_background; // colour around the page
extern int g_field_display_mode;       // 0 stored text, 1 field name, 2 current record value
extern int g_mark_line_style;          // guide-line pen type 1..6
extern std::uint32_t g_mark_line_colour;
extern int g_clear_clipboard;
extern int g_printer_dpi;              // 0: no printer resolution known

// The UI language is kept by the translation service (platform/text/ui_text.h).

// Palette: entries 1..33 (0 unused); entry 1 is "透明" (0xFF000000), entry 2 black.
constexpr int kPaletteSize = 33;
extern std::array<std::uint32_t, kPaletteSize + 1> g_palette_colours;
extern std::array<std::string, kPaletteSize + 1> g_palette_names;

// The zoom and canvas origin (render/env.h) and the mouse modes, tools, press point,
// nudge step and editor flags (designer/designer_state.h) live in the lowest layer that
// reads them, as does g_opening_template.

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
