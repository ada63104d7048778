/*
 * Defines the program-wide editing and window state together with its start and end.
 * initialise_globals makes the page view and tooltips, and finalise_program frees them and forgets
 * the canvases. reset_app_globals puts plain values back without creating or freeing the page
 * view.
 */
#include "app/globals.h"
#include "setup/setup_links.h"

#include "app/page_view.h"
#include "app/tooltip.h"
#include "platform/ui/ui_state.h"

namespace kv {

std::uint32_t g_canvas_background = 11505518; // RGB(110, 143, 175)
int g_field_display_mode = 2;
int g_mark_line_style = 3;
// Red is in the lowest byte: 128 + 128 * 65536 gives RGB(128, 0, 128).
std::uint32_t g_mark_line_colour = 8388736;
int g_clear_clipboard = 0;
int g_printer_dpi = 0;
std::array<std::uint32_t, kPaletteSize + 1> g_palette_colours{};
std::array<std::string, kPaletteSize + 1> g_palette_names{};

std::string g_program_folder;
std::vector<std::string> g_command_line;
std::string g_pending_batch_file;
int g_startup_done = 0;
int g_program_locked = 0;

ui::CanvasControl* g_main_canvas = nullptr;
ui::CanvasControl* g_back_buffer = nullptr;
ui::CanvasControl* g_work_canvas2 = nullptr;
ui::CanvasControl* g_variant_text_canvas = nullptr;
ui::CanvasControl* g_paragraph_canvas = nullptr;
ui::CanvasControl* g_picture_canvas = nullptr;

PageView* g_page_view = nullptr;

void reset_app_globals()
{
    designer::reset_designer_state();
    g_canvas_background = 11505518;
    g_field_display_mode = 2;
    g_mark_line_style = 3;
    g_mark_line_colour = 8388736;
    g_clear_clipboard = 0;
    g_printer_dpi = 0;
    g_palette_colours.fill(0);
    g_palette_names.fill(std::string());
    g_pending_batch_file.clear();
    g_startup_done = 0;
    g_program_locked = 0;
    ui::g_updating_controls = 0;
    ui::g_busy = 0;
    ui::g_message_title = "Korvell:";
}

void initialise_globals()
{
    // A repeated call keeps the existing page view instead of leaking it.
    if (g_page_view == nullptr)
        g_page_view = new PageView;
    create_tooltips();
    ui::g_message_title = "Korvell:";
}

void finalise_program()
{
    delete g_page_view;
    // Null again, so a later initialise_globals makes a new one.
    g_page_view = nullptr;
    destroy_tooltips();
    // The canvases are not deleted here, only the pointers to them.
    g_main_canvas = g_back_buffer = g_work_canvas2 = nullptr;
    g_variant_text_canvas = g_paragraph_canvas = g_picture_canvas = nullptr;
}

} // namespace kv
