#pragma once
// The designer's panel side and the painter's and linear windows' reach into the linear
// page, as the program links them (tests of the panels link them the same way).

#include "barcode/linear/windows/window_links.h"
#include "barcode/paint/paint_hooks.h"
#include "designer/designer_state.h"
#include "designer/panel_defaults.h"
#include "document/globals.h"
#include "panels/linear_page.h"
#include "panels/panel_link.h"
#include "panels/panel_state.h"
#include "panels/position_boxes.h"
#include "panels/property_panel.h"

#include <string>

namespace kv {

inline void link_panel_pages()
{
    designer::DesignerServices& d = designer::services();
    d.build_new_object_record = [](int kind) { return panels::build_new_object_record(kind); };
    d.reset_property_panel = [](int kind) { panels::reset_property_panel(kind); };
    d.load_properties_to_panel = [](int kind) { panels::load_properties_to_panel(kind); };
    d.show_live_size = [](int kind) { panels::show_live_size(kind); };
    d.show_selection_position = [] { panels::show_selection_position(); };
    d.place_inplace_editor = [](float x1, float y1, float x2, float y2) {
        panels::g_property_panel.place_inplace_editor(x1, y1, x2, y2, true);
    };
    d.reset_inplace_editor = [] { panels::g_property_panel.reset_inplace_editor(); };
    d.write_size_boxes = [](const std::string& width, const std::string& height) {
        panels::write_size_boxes(width, height);
    };
    d.reflow_paragraph = [] { panels::g_property_panel.reflow_paragraph(); };
    d.sync_text_toolbars = [] { panels::g_property_panel.sync_text_toolbars(); };
    d.open_object_editor = [](int kind) { panels::open_object_editor(kind); };

    PaintHooks& h = paint_hooks();
    h.dot_driver = [] { return g_print_settings.pixel_driver; };
    h.show_module_width = [](const std::string& text) { panels::show_module_width_box(text); };
    h.select_scale_entry = [](int i) { panels::select_scale_entry(i); };
    h.select_ratio_entry = [](int i) { panels::select_ratio_entry(i); };
    h.addon_data_box_text = [] { return panels::addon_data_box_text(); };
    h.module_box_value = [] { return panels::module_box_value(); };
    LinearWindowLinks& l = linear_window_links();
    l.selected_index = [] { return designer::selected_index(); };
    l.regenerate_object = [](int index) { panels::regenerate_linear_object(index); };
    l.on_barcode_type_changed = [](const std::string& data) { panels::apply_entered_type_and_data(data); };
}

// The designer gets its own panel side back.
inline void unlink_panel_pages()
{
    designer::DesignerServices& d = designer::services();
    d.build_new_object_record = [](int kind) { return designer::build_default_record(kind); };
    d.reset_property_panel = [](int) {};
    d.load_properties_to_panel = [](int) {};
    d.show_live_size = [](int) {};
    d.show_selection_position = [] {};
    d.open_object_editor = [](int) {};
    d.write_size_boxes = [](const std::string&, const std::string&) {};
    d.reflow_paragraph = [] {};
    d.sync_text_toolbars = [] {};
    reset_paint_hooks();
    reset_linear_window_links();
}


} // namespace kv
