// The lower layers reach the program through registries of slots that app/*_link.cpp
// fills when the main window is made. A slot left empty shows only when a user reaches
// the one command that calls it; here every slot is checked once, right after start-up.
#include "app/main_window.h"

#include "app/document_link.h"
#include "app/globals.h"
#include "app/program.h"
#include "app/settings.h"
#include "barcode/paint/paint_hooks.h"
#include "designer/designer_state.h"
#include "document/file_commands.h"
#include "document/hooks.h"
#include "document/label_document.h"
#include "panels/panel_state.h"
#include "platform/gdi/canvas.h"
#include "platform/text/shell_services.h"
#include "platform/ui/messages.h"
#include "platform/ui/qt_test_env.h"
#include "print/engine/print_engine.h"
#include "print/engine/resolution.h"
#include "print/print_driver.h"
#include "print/print_entry.h"
#include "print/printer/printer_renderer.h"
#include "print/run_data.h"
#include "render/env.h"
#include "render/multicolor_windows.h"
#include "barcode/linear/windows/window_links.h"
#include "print/print_windows.h"
#include "setup/setup_links.h"
#include "vardata/windows/window_links.h"

#include <QPointer>
#include <QTemporaryDir>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kv {
namespace {

struct Slot {
    const char* name;
    bool set;
};

struct Registry {
    const char* name;
    std::vector<Slot> entries;
    // Slots whose emptiness the caller answers with a default of its own.
    std::set<std::string> optional;
    // What the struct holds besides its slots.
    size_t other_bytes = 0;
    size_t bytes = 0;
};

#define KV_SLOT(r, s) Slot{#s, static_cast<bool>((r).s)}

std::vector<Registry> registries()
{
    std::vector<Registry> out;
    {
        const ShellServices& r = shell_services();
        out.push_back({"shell_services",
                       {KV_SLOT(r, main_window), KV_SLOT(r, show_error), KV_SLOT(r, program_folder),
                        KV_SLOT(r, draw_all_objects), KV_SLOT(r, show_selection_size)},
                       {},
                       0,
                       sizeof r});
    }
    {
        const FileCommandHooks& r = file_command_hooks();
        out.push_back({"file_command_hooks",
                       {KV_SLOT(r, designer_locked), KV_SLOT(r, ask_save), KV_SLOT(r, choose_save_path),
                        KV_SLOT(r, choose_open_path), KV_SLOT(r, set_title),
                        KV_SLOT(r, reset_history), KV_SLOT(r, after_load), KV_SLOT(r, open_label_tip),
                        KV_SLOT(r, new_label_window_open), KV_SLOT(r, open_new_label_window),
                        KV_SLOT(r, close_new_label_window), KV_SLOT(r, drop_blocked), KV_SLOT(r, read_recent),
                        KV_SLOT(r, write_recent), KV_SLOT(r, show_recent_menu), KV_SLOT(r, suspend_redraw)},
                       {},
                       0,
                       sizeof r});
    }
    {
        const HistoryHooks& r = history_hooks();
        out.push_back({"history_hooks",
                       {KV_SLOT(r, show_undo_icon), KV_SLOT(r, show_redo_icon), KV_SLOT(r, layer_list_redraw),
                        KV_SLOT(r, refresh_after_load)},
                       {},
                       0,
                       sizeof r});
    }
    {
        const DocumentHooks& r = document_hooks();
        out.push_back({"document_hooks",
                       {KV_SLOT(r, ui_text_in_every_language),
                        KV_SLOT(r, message_title), KV_SLOT(r, ask_password),
                        KV_SLOT(r, find_installed_font), KV_SLOT(r, device_pixels_to_label_units),
                        KV_SLOT(r, panel_module_width), KV_SLOT(r, printer_dpi), KV_SLOT(r, current_view),
                        KV_SLOT(r, apply_view), KV_SLOT(r, backup_enabled), KV_SLOT(r, now)},
                       {},
                       0,
                       sizeof r});
    }
    {
        const panels::PanelServices& r = panels::panel_services();
        out.push_back({"panel_services",
                       {KV_SLOT(r, focus_main_canvas), KV_SLOT(r, update_page_setup), KV_SLOT(r, label_open),
                        KV_SLOT(r, show_message), KV_SLOT(r, ask_yes_no), KV_SLOT(r, store_nudge_step),
                        KV_SLOT(r, picture_link_setting)},
                       {},
                       0,
                       sizeof r});
    }
    {
        const PaintHooks& r = paint_hooks();
        out.push_back({"paint_hooks",
                       {KV_SLOT(r, dot_driver), KV_SLOT(r, char_colour),
                        KV_SLOT(r, show_module_width), KV_SLOT(r, select_scale_entry),
                        KV_SLOT(r, select_ratio_entry), KV_SLOT(r, addon_data_box_text),
                        KV_SLOT(r, module_box_value)},
                       {},
                       0,
                       sizeof r});
    }
    {
        const RunDataServices& r = run_data_services();
        out.push_back({"run_data_services",
                       {KV_SLOT(r, fetch_field_value), KV_SLOT(r, fetch_quantity_field)},
                       {},
                       0,
                       sizeof r});
    }
    {
        const PrintEngineServices& r = print_engine_services();
        out.push_back({"print_engine_services",
                       {KV_SLOT(r, total_print_quantity), KV_SLOT(r, close_source_connections),
                        KV_SLOT(r, remove_header_objects), KV_SLOT(r, rewind_serial_object),
                        KV_SLOT(r, serials_committed)},
                       {},
                       0,
                       sizeof r});
    }
    {
        const ResolutionServices& r = resolution_services();
        out.push_back({"resolution_services",
                       {KV_SLOT(r, set_driver_units), KV_SLOT(r, fill_ratio_combo), KV_SLOT(r, new_label_window_open),
                        KV_SLOT(r, regenerate_barcode), KV_SLOT(r, selected_index), KV_SLOT(r, show_module_width),
                        KV_SLOT(r, show_2d_module_size), KV_SLOT(r, ask)},
                       {},
                       0,
                       sizeof r});
    }
    {
        const PrinterRenderServices& r = printer_render_services();
        out.push_back({"printer_render_services",
                       {KV_SLOT(r, header_objects_start), KV_SLOT(r, fetch_field_value), KV_SLOT(r, show_error),
                        KV_SLOT(r, variant_text_canvas), KV_SLOT(r, ask_cancel_job)},
                       {},
                       0,
                       sizeof r});
    }
    {
        const PrintEntryServices& r = print_entry_services();
        out.push_back({"print_entry_services",
                       {KV_SLOT(r, count_all_source_records), KV_SLOT(r, source_count_failures),
                        KV_SLOT(r, count_bound_objects), KV_SLOT(r, find_source_object),
                        KV_SLOT(r, source_field_position), KV_SLOT(r, prepare_print_run),
                        KV_SLOT(r, quantity_source_failure), KV_SLOT(r, installed_printer_count),
                        KV_SLOT(r, open_preview_window), KV_SLOT(r, open_page_range_window), KV_SLOT(r, print_pages),
                        KV_SLOT(r, open_print_settings_window)},
                       {},
                       0,
                       sizeof r});
    }
    {
        const PrintDriverServices& r = print_driver_services();
        out.push_back({"print_driver_services",
                       {KV_SLOT(r, process_events)},
                       {},
                       0,
                       sizeof r});
    }
    {
        const designer::DesignerServices& r = designer::services();
        out.push_back(
            {"designer::services",
             {KV_SLOT(r, build_new_object_record), KV_SLOT(r, show_live_size), KV_SLOT(r, reset_property_panel),
              KV_SLOT(r, load_properties_to_panel), KV_SLOT(r, select_pointer_tool), KV_SLOT(r, capture_mouse),
              KV_SLOT(r, show_selection_position), KV_SLOT(r, present_main_canvas),
              KV_SLOT(r, draw_selection_marks), KV_SLOT(r, redraw), KV_SLOT(r, label_open), KV_SLOT(r, canvas_enabled),
              KV_SLOT(r, place_inplace_editor), KV_SLOT(r, reset_inplace_editor), KV_SLOT(r, hide_inplace_editor),
              KV_SLOT(r, inplace_editor_visible), KV_SLOT(r, inplace_editor_extent), KV_SLOT(r, inplace_editor_text),
              KV_SLOT(r, focus_inplace_editor), KV_SLOT(r, choose_picture_file), KV_SLOT(r, set_picture_path_box),
              KV_SLOT(r, linear_symbol_width), KV_SLOT(r, encode_2d),
              KV_SLOT(r, show_2d_module_size), KV_SLOT(r, rebuild_source_tree),
              KV_SLOT(r, refresh_text_object), KV_SLOT(r, measure_text_from_font), KV_SLOT(r, loading),
              KV_SLOT(r, refresh_source_combos), KV_SLOT(r, open_object_editor),
              KV_SLOT(r, set_cursor), KV_SLOT(r, restore_tool_cursor), KV_SLOT(r, show_page_properties),
              KV_SLOT(r, clear_position_boxes), KV_SLOT(r, write_size_boxes),
              KV_SLOT(r, reflow_paragraph), KV_SLOT(r, sync_text_toolbars), KV_SLOT(r, focus_main_canvas),
              KV_SLOT(r, ask_password), KV_SLOT(r, show_error_message), KV_SLOT(r, relink_source_fields),
              KV_SLOT(r, set_property_tab), KV_SLOT(r, property_tab), KV_SLOT(r, show_size_strip),
              KV_SLOT(r, pointer_tool_chosen), KV_SLOT(r, clear_clipboard_setting), KV_SLOT(r, show_paste_icon)},
             {},
             sizeof r.variant_text_canvas,
             sizeof r});
    }
    {
        const SetupLinks& r = setup_links();
        out.push_back({"setup_links",
                       {KV_SLOT(r, read_setting), KV_SLOT(r, write_setting), KV_SLOT(r, show_new_label),
                        KV_SLOT(r, show_loaded_label), KV_SLOT(r, apply_printer_resolution), KV_SLOT(r, refresh_printer_dpi),
                        KV_SLOT(r, reset_clipboard), KV_SLOT(r, show_help)},
                       {},
                       0,
                       sizeof r});
    }
    {
        const PrintWindowLinks& r = print_window_links();
        out.push_back({"print_window_links",
                       {KV_SLOT(r, show_help), KV_SLOT(r, set_paper_size),
                        KV_SLOT(r, preview_window_open), KV_SLOT(r, printer_dpi), KV_SLOT(r, read_setting),
                        KV_SLOT(r, write_setting)},
                       {},
                       0,
                       sizeof r});
    }
    {
        const LinearWindowLinks& r = linear_window_links();
        out.push_back({"linear_window_links",
                       {KV_SLOT(r, selected_index), KV_SLOT(r, regenerate_object),
                        KV_SLOT(r, on_barcode_type_changed)},
                       {},
                       0,
                       sizeof r});
    }
    {
        const vardata::WindowLinks& r = vardata::window_links();
        out.push_back({"vardata::window_links",
                       {KV_SLOT(r, selected_index), KV_SLOT(r, rebuild_barcode), KV_SLOT(r, add_data_source)},
                       {},
                       0,
                       sizeof r});
    }
    {
        const render::DesignerViewSlots& r = render::g_view;
        out.push_back({"render::g_view",
                       {KV_SLOT(r, scroll_origin), KV_SLOT(r, draw_page), KV_SLOT(r, draw_selection_marks)},
                       {},
                       0,
                       sizeof r});
    }
    {
        const render::MulticolorWindowHooks& r = render::g_multicolor_window_hooks;
        out.push_back({"render::g_multicolor_window_hooks",
                       {KV_SLOT(r, redraw), KV_SLOT(r, pick_colour)},
                       {},
                       0,
                       sizeof r});
    }
    return out;
}

#undef KV_SLOT

class LinkSlots : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_app_globals();
        reset_document_globals();
        gdi::set_screen_dpi(96);
        ui::set_message_hook([](const ui::MessageRequest&) { return ui::ANSWER_NO; });
        initialise_globals();
        load_startup_settings();
        window_ = open_main_window();
        set_program_folder(program_folder_.path().toStdString());
    }
    void TearDown() override
    {
        if (window_)
            window_->close();
        ASSERT_TRUE(ui::testing::deliver_queued_events());
        delete window_.data();
        set_program_folder("");
        finalise_program();
        ui::set_message_hook({});
        reset_document_globals();
        reset_app_globals();
    }

    QTemporaryDir program_folder_;
    QPointer<MainWindow> window_;
};

TEST_F(LinkSlots, StartUpFillsEverySlotTheProgramCalls)
{
    std::string empty;
    for (const Registry& r : registries()) {
        // A slot added to a registry but not to this list would go unchecked.
        EXPECT_EQ(r.entries.size() * sizeof(std::function<void()>), r.bytes - r.other_bytes)
            << r.name << ": a slot is missing from this list";
        for (const Slot& s : r.entries)
            if (!s.set && !r.optional.contains(s.name))
                empty += std::string(" ") + r.name + "." + s.name;
    }
    EXPECT_EQ(empty, "") << "empty after start-up:" << empty;
}

// Every layer's owner window, folder and redraw is the one shell entry: the main window
// while it is up, nothing once it has closed.
TEST_F(LinkSlots, TheShellServesTheMainWindowAndItsFolderUntilTheWindowCloses)
{
    EXPECT_EQ(shell_main_window(), window_.data());
    EXPECT_EQ(shell_program_folder(), program_folder_.path().toStdString());
    window_->close();
    ASSERT_TRUE(ui::testing::deliver_queued_events());
    delete window_.data();
    EXPECT_FALSE(shell_services().main_window);
    EXPECT_FALSE(shell_services().draw_all_objects);
    EXPECT_EQ(shell_main_window(), nullptr);
}

} // namespace
} // namespace kv
