/*
 * Routes arrangement codes and edit commands to the shared canvas and records undo snapshots for
 * the changes. A canvas result of 1 counts as a change to the objects, and the wrappers push a
 * snapshot on that value. Guide lines are not covered by this result, so delete and nudge compare
 * the guide state before and after the canvas call. The palette route pushes nothing itself.
 */
#include "designer/arrange_commands.h"

#include "designer/designer_canvas.h"
#include "designer/designer_state.h"

#include "document/globals.h"
#include "document/label_document.h"

namespace kv::designer {

int run_arrange_code(int code)
{
    DesignerCanvas& c = g_canvas;
    switch (code) {
    case ARRANGE_ALIGN_LEFT: return c.align_left();
    case ARRANGE_ALIGN_RIGHT: return c.align_right();
    case ARRANGE_ALIGN_TOP: return c.align_top();
    case ARRANGE_ALIGN_BOTTOM: return c.align_bottom();
    case ARRANGE_CENTRE_VERTICALLY: return c.centre_vertically_on_page();
    case ARRANGE_CENTRE_HORIZONTALLY: return c.centre_horizontally_on_page();
    case ARRANGE_HORIZONTAL_CENTRES: return c.align_horizontal_centres();
    case ARRANGE_VERTICAL_CENTRES: return c.align_vertical_centres();
    case ARRANGE_DISTRIBUTE_HORIZONTALLY: return c.distribute_horizontally();
    case ARRANGE_DISTRIBUTE_VERTICALLY: return c.distribute_vertically();
    case ARRANGE_SAME_WIDTH: return c.same_width();
    case ARRANGE_SAME_HEIGHT: return c.same_height();
    case ARRANGE_SAME_SIZE: return c.same_size();
    case ARRANGE_RAISE: return c.raise_one_layer();
    case ARRANGE_LOWER: return c.lower_one_layer();
    case ARRANGE_TO_TOP: return c.bring_to_top();
    case ARRANGE_TO_BOTTOM: return c.send_to_bottom();
    case ARRANGE_SHOW: return c.show_selection();
    case ARRANGE_HIDE: return c.hide_selection();
    case ARRANGE_LOCK: return c.lock_selection();
    case ARRANGE_UNLOCK: return c.unlock_selection();
    case ARRANGE_PASSWORD_LOCK: return c.lock_selection_with_password();
    case ARRANGE_NOT_PRINTABLE: return c.set_selection_not_printable(1);
    case ARRANGE_PRINTABLE: return c.set_selection_not_printable(0);
    default: return 0;
    }
}

int run_arrange_toolbar_command(int code)
{
    if (!services().canvas_enabled())
        return 0;
    const int r = run_arrange_code(code);
    // The boxes are refreshed whatever the result, even after a refusal.
    services().show_selection_position();
    if (r == 1)
        push_undo_snapshot();
    return r;
}

int run_layer_menu_command(int code)
{
    const int r = run_arrange_code(code);
    if (r == 1)
        push_undo_snapshot();
    return r;
}

int delete_command()
{
    if (!services().label_open())
        return 0;
    // The canvas result does not tell a guide deletion apart, so the count from before the call
    // has to reveal it.
    const int32_t guides = g_guide_lines.size();
    const int r = g_canvas.delete_selection();
    if (g_guide_lines.size() != guides) {
        // The guide line is part of the label: its removal is a change like any other.
        push_undo_snapshot();
        return 0;
    }
    if (r != 1)
        return r;
    services().refresh_source_combos();
    services().relink_source_fields();
    g_canvas.draw_all_objects();
    push_undo_snapshot();
    if (g_objects.size() == 0)
        services().set_property_tab(1);
    services().clear_position_boxes();
    // The hovered handle may have belonged to a deleted object, so none is kept.
    g_hover_handle = HANDLE_NONE;
    services().show_page_properties();
    return 1;
}

int delete_data_source_named(const std::string& name)
{
    // Objects count from 1. The kind is tested along with the name because an object of another
    // kind can carry a source's name.
    for (int32_t i = 1; i <= g_objects.size(); ++i) {
        if (g_objects[i].name == name && g_objects[i].shape.kind == OBJ_DATA_SOURCE) {
            // delete_command takes a current guide line first and deletes a whole selection, so
            // both are emptied to leave object i as the one target. Returning at once matters too,
            // since the deletion changes the list being walked.
            clear_selection();
            current_guide() = 0;
            selected_index() = i;
            return delete_command();
        }
    }
    return 0;
}

int nudge_command(int key, int modifier)
{
    const int32_t g = current_guide();
    const float before = g_guide_lines.valid_index(g) ? g_guide_lines[g].position : 0.0f;
    const int r = g_canvas.nudge(key, modifier);
    if (r == 1) {
        push_undo_snapshot();
        services().show_selection_position();
    } else if (g_guide_lines.valid_index(g) && g_guide_lines[g].position != before) {
        push_undo_snapshot();
    }
    return r;
}

bool palette_colour_for_current(int32_t colour, bool first)
{
    const int32_t index = selected_index();
    if (!g_objects.valid_index(index))
        return false;
    // One colour is passed for both slots and the two flags pick the slot that takes it. The
    // result is true even when the object refuses the colour.
    g_canvas.apply_palette_colour(index, colour, first, colour, !first);
    return true;
}

} // namespace kv::designer
