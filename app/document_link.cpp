/*
 * Ties the open label's global state to the designer's drawing. connect_designer_view fills
 * render::g_view from the main window's canvases and settings, and the default redraw runs it each
 * time before rendering. A function set in designer_passes() replaces the full redraw or the undo
 * depth setting, while empty_designer is an extra step before a label is forgotten. Opening the
 * default label and forgetting one share a helper that resets the document globals but keeps the
 * undo depth.
 */
#include "app/document_link.h"

#include "app/globals.h"
#include "app/page_view.h"
#include "app/services.h"
#include "designer/designer_canvas.h"
#include "designer/designer_state.h"
#include "document/label_document.h"
#include "render/env.h"
#include "render/renderers.h"
#include "platform/ui/canvas_control.h"
#include "platform/ui/messages.h"

#include <algorithm>

namespace kv {

DesignerPasses& designer_passes()
{
    static DesignerPasses passes;
    return passes;
}

void connect_designer_view()
{
    render::DesignerView& view = render::g_view;
    view.main_canvas = g_main_canvas != nullptr ? &g_main_canvas->canvas() : nullptr;
    view.back_buffer = g_back_buffer != nullptr ? &g_back_buffer->canvas() : nullptr;
    view.work_canvas2 = g_work_canvas2 != nullptr ? &g_work_canvas2->canvas() : nullptr;
    // Looks up g_page_view at each call, whereas the display mode and mark line values below are
    // copies that stay old until this function runs again.
    view.scroll_origin = []() { return g_page_view != nullptr ? g_page_view->get_scroll_origin() : PointF{}; };
    view.field_display_mode = g_field_display_mode;
    view.mark_line_style = g_mark_line_style;
    view.mark_line_colour = static_cast<std::int32_t>(g_mark_line_colour);
    // The page with its shadow and outline, as the page view draws it.
    view.draw_page = [](gdi::Canvas&, PointF) {
        if (g_page_view != nullptr && document_open())
            g_page_view->draw_page();
    };
}

void draw_all_objects()
{
    if (designer_passes().draw_all_objects) {
        designer_passes().draw_all_objects();
        return;
    }
    if (g_back_buffer == nullptr || g_main_canvas == nullptr || g_page_view == nullptr)
        return;
    connect_designer_view();
    render::draw_all_objects(0);
    // Drawn after the objects so they do not cover it, and before present() so it is part of the
    // same picture.
    designer::g_canvas.redraw_rubber_band();
    g_main_canvas->present();
}

void set_undo_limit(int limit)
{
    // Limits the value for both branches: 0 becomes 2 and 500 becomes 101.
    limit = std::clamp(limit, 2, 101);
    if (designer_passes().set_undo_limit)
        designer_passes().set_undo_limit(limit);
    else
        g_document.set_undo_limit(limit);
}

int current_object_index()
{
    const int index = render::g_view.selected_index;
    // A selection left beyond the list counts as none: with three objects, index 4 gives 0.
    return index >= 1 && index <= g_objects.size() ? index : 0;
}

namespace {
// Empties the open label; the history's depth is a program setting and stays.
void empty_open_label()
{
    // Saved before the reset and written straight back, without passing through set_undo_limit.
    const int32_t limit = g_document.undo_limit;
    reset_document_globals();
    g_document.undo_limit = limit;
}
} // namespace

void open_default_label()
{
    empty_open_label();
    g_page_setup.width = 80.0f;
    g_page_setup.height = 50.0f;
    g_page_setup.colour = 0xFFFFFF;
    g_page_setup.pattern = HATCH_NONE;
    g_page_setup.pattern_colour = COLOUR_NONE;
    g_document_open = true;
    // The new label is the base of its own history.
    g_document.reset_history();
}

void forget_open_label()
{
    if (designer_passes().empty_designer)
        designer_passes().empty_designer();
    empty_open_label();
    // No source is left for the tree or the property pages' combos.
    designer::services().refresh_source_combos();
}

} // namespace kv
