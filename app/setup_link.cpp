#include "app/setup_link.h"

#include "app/document_link.h"
#include "app/history_link.h"
#include "app/globals.h"
#include "app/main_window.h"
#include "app/page_view.h"
#include "app/print_link.h"
#include "app/settings.h"
#include "app/translation.h"
#include "designer/designer_state.h"
#include "document/file_commands.h"
#include "platform/printing/queries.h"
#include "platform/text/ui_text.h"
#include "platform/ui/canvas_control.h"
#include "platform/ui/processes.h"
#include "setup/label_properties_window.h"
#include "setup/new_label_window.h"
#include "setup/setup_links.h"

#include <QPointer>

namespace kv {

namespace {
QPointer<MainWindow> g_setup_window;
} // namespace

void install_setup_links(MainWindow* window)
{
    g_setup_window = window;
    SetupLinks& l = setup_links();
    l.read_setting = [](const std::string& section, const std::string& key, const std::string& fallback) {
        return read_setting(section, key, fallback);
    };
    l.write_setting = [](const std::string& section, const std::string& key, const std::string& value) {
        write_setting(section, key, value);
    };
    l.show_new_label = []() {
        if (!g_setup_window)
            return;
        if (g_page_view != nullptr)
            g_page_view->refresh_view();
        g_setup_window->fill_layer_combo();
        // The new label has no objects: its page's own properties show, not the last object's,
        // and the position boxes no longer stand for an object's place.
        designer::services().clear_position_boxes();
        designer::services().set_property_tab(1);
        g_setup_window->show_page_properties();
        g_setup_window->update_title();
        designer::services().refresh_source_combos();
        g_setup_window->set_undo_icon_disabled();
        g_setup_window->set_redo_icon_disabled();
        draw_all_objects();
    };
    l.show_loaded_label = []() {
        if (g_main_canvas != nullptr)
            g_main_canvas->setFocus();
    };
    l.refresh_printer_dpi = []() {
        g_printer_dpi = printing::snap_printer_resolution(printing::printer_print_quality(printing::default_printer_name()));
        return g_printer_dpi;
    };
    l.reset_clipboard = []() { reset_clipboard_for_new_label(); };
    l.show_help = [](const std::string& page) { ui::open_help_topic(program_folder(), "\\korvell.chm::" + page); };

    FileCommandHooks& h = file_command_hooks();
    h.open_new_label_window = []() { open_new_label_window(); };
    h.close_new_label_window = []() { close_new_label_window(); };
    h.new_label_window_open = []() { return new_label_window_open(); };
    h.open_label_tip = []() { show_label_tip_window(); };
    install_print_links(window);
}

void remove_setup_links()
{
    g_setup_window = nullptr;
    setup_links() = SetupLinks();
    remove_print_links();
}

} // namespace kv
