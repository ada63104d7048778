#pragma once
// How the main window reaches the arrangement commands: the codes of the arrangement tool
// bar (the layer menu uses the same), the delete command, the arrow keys and the palette.

#include <cstdint>
#include <string>

namespace kv::designer {

enum ArrangeCode : int {
    ARRANGE_ALIGN_LEFT = 2,
    ARRANGE_ALIGN_RIGHT = 3,
    ARRANGE_ALIGN_TOP = 4,
    ARRANGE_ALIGN_BOTTOM = 5,
    ARRANGE_CENTRE_VERTICALLY = 7,
    ARRANGE_CENTRE_HORIZONTALLY = 8,
    ARRANGE_HORIZONTAL_CENTRES = 9,
    ARRANGE_VERTICAL_CENTRES = 10,
    ARRANGE_DISTRIBUTE_HORIZONTALLY = 11,
    ARRANGE_DISTRIBUTE_VERTICALLY = 12,
    ARRANGE_SAME_WIDTH = 14,
    ARRANGE_SAME_HEIGHT = 15,
    ARRANGE_SAME_SIZE = 16,
    ARRANGE_RAISE = 18,
    ARRANGE_LOWER = 19,
    ARRANGE_TO_TOP = 20,
    ARRANGE_TO_BOTTOM = 21,
    ARRANGE_SHOW = 23,
    ARRANGE_HIDE = 24,
    ARRANGE_LOCK = 26,
    ARRANGE_UNLOCK = 27,
    ARRANGE_PASSWORD_LOCK = 28,
    ARRANGE_NOT_PRINTABLE = 29,
    ARRANGE_PRINTABLE = 30,
};

// The command of a code; 0 for a code without one.
int run_arrange_code(int code);
// The tool bar: nothing while the canvas is disabled; the position boxes afterwards and
// an undo snapshot after a change.
int run_arrange_toolbar_command(int code);
// A menu item of " 图层(&L) ": an undo snapshot after a change.
int run_layer_menu_command(int code);
// "删除...": its follow-up after a deletion. A deleted guide line is recorded too.
int delete_command();
// The data-source panel's "删除": the source named `name`, when it still is one.
int delete_data_source_named(const std::string& name);
// An arrow key (37 to 40; modifier 2 with Shift). A moved guide line is recorded too.
int nudge_command(int key, int modifier);
// A palette pick for the current object: the first (left button) or the second colour.
// False when no object is current, so the caller sets the page colour instead.
bool palette_colour_for_current(int32_t colour, bool first);

} // namespace kv::designer
