#pragma once
// Select mode on the main canvas: the branches the canvas handlers take while the pointer
// selects, moves and resizes, and the menu commands that select or duplicate.

namespace kv::designer {

void select_mode_press(int x, int y, int keys);
void select_mode_move(int x, int y, int keys);
void select_mode_release(int x, int y, int keys);
// Esc during a move or resize; true when it ended one.
bool cancel_select_gesture();

// "全选(&A)", "反选(&E)", "分类选择..." and "再制(&D)": 1 when they changed the label or its
// selection. Each records its undo step and returns to the pointer tool.
int select_all_command();
int invert_selection_command();
int select_kind_command(int category);
int duplicate_command();

} // namespace kv::designer
