#include "app/panels_link.h"
#include "app/panel_pages_link.h"
#include "platform/text/ui_text.h"
#include "setup/setup_links.h"

#include "app/document_link.h"
#include "app/globals.h"
#include "app/main_window.h"
#include "app/page_view.h"
#include "app/services.h"
#include "app/settings.h"
#include "app/translation.h"
#include "panels/colours.h"
#include "panels/panel_link.h"
#include "panels/panel_state.h"
#include "platform/ui/canvas_control.h"
#include "platform/ui/messages.h"
#include "render/multicolor_windows.h"

#include <QPointer>

namespace kv {

void link_panels(MainWindow* window)
{
    link_panel_pages();
    panels::PanelServices& s = panels::panel_services();
    QPointer<MainWindow> w = window;
    s.focus_main_canvas = [] {
        if (g_main_canvas != nullptr)
            g_main_canvas->setFocus();
    };
    s.update_page_setup = [](float width, int wg, float height, int hg, int shape, int sg, int32_t colour, int cg,
                             int32_t pattern, int pg, int32_t pattern_colour, int pcg) {
        if (g_page_view == nullptr)
            return 0;
        return g_page_view->update_page_setup(width, wg, height, hg, shape, sg, colour, cg, pattern, pg,
                                              pattern_colour, pcg);
    };
    s.label_open = [] { return document_open(); };
    s.show_message = [w](const std::string& text, ui::MessageIcon icon) {
        ui::show_message(text, icon, ui::MessageButtons::Ok, w.data());
    };
    s.ask_yes_no = [w](const std::string& question) {
        return ui::show_message(question, ui::MessageIcon::Question, ui::MessageButtons::YesNo, w.data()) ==
               ui::ANSWER_YES;
    };
    s.store_nudge_step = [](float step) { return write_nudge_step_setting(step); };
    s.picture_link_setting = [] { return picture_link_setting(); };
    // The multicolour window the text page opens redraws and records through the same passes.
    render::g_multicolor_window_hooks.redraw = [] { draw_all_objects(); };
    render::g_multicolor_window_hooks.pick_colour = [](std::int32_t& colour, QWidget* owner) {
        std::uint32_t c = static_cast<std::uint32_t>(colour) == 0xFF000000u ? 0xFFFFFFu : static_cast<std::uint32_t>(colour);
        if (!panels::pick_colour(c, owner))
            return false;
        colour = static_cast<std::int32_t>(c);
        return true;
    };
    panels::localise_panels();
}

void unlink_panels()
{
    unlink_panel_pages();
    panels::detach_panels();
    render::g_multicolor_window_hooks = {};
    panels::reset_panel_services();
}

} // namespace kv
