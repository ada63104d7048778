#pragma once
// The main canvas's mouse and key handling while objects are drawn: the main window's
// canvas callbacks call these with device pixels and the key state (1 Ctrl, 2 Shift, 4 Alt).

#include <string>

namespace kv::designer {

void on_canvas_left_press(int x, int y, int keys);
void on_canvas_mouse_move(int x, int y, int keys);
void on_canvas_left_release(int x, int y, int keys);
void on_canvas_double_click(int x, int y, int keys);
void on_canvas_right_release(int x, int y, int keys);
// A right press during a move or resize ends it as a copy (true); otherwise in select
// mode it selects like a left press before the context menu.
bool on_canvas_right_press(int x, int y, int keys);
// Esc while drawing ends the drawing without an object; during a move or resize it ends
// the gesture without a change. True when it did.
bool on_escape_key();
// A press on a ruler starts a guide line (vertical from the vertical ruler); a release on
// the ruler itself ends it without one.
void start_guide_drag_from_ruler(bool vertical);
void end_guide_drag_from_ruler();
// The guide line a ruler press starts, for a window that keeps the press itself.
void prepare_guide_drag(bool vertical);
// The picture library's import: places the file's picture at the label's origin.
// False when nothing was imported.
bool import_library_picture(const std::string& path);

} // namespace kv::designer
