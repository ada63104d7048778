#pragma once
// The position boxes "状左边框" and "状顶边框", the size boxes "属性_总宽框" and
// "属性_总高框" and the nudge-step box "微调框".

#include <string>

class QMainWindow;
class QWidget;

namespace kv::panels {

// The current object's first corner, or the current guide line's position.
void show_selection_position();
// Moves the current guide line or object to the typed texts, which come back rewritten.
// 1 when something moved.
int apply_typed_position(std::string& left, std::string& top);
// The current object's corners into the drag rectangle and its size into the size boxes.
void show_selection_size();
// Resizes the current object to the two size boxes; refused sizes are written back.
// True when the object changed.
bool resize_to_typed_size();
// While a rectangle is dragged: its size at the current zoom.
void show_live_size(int kind);

// The nudge step into "微调框", in the form the box reads back.
void show_nudge_step();

// The tool bar "对齐工具条组件" with the position boxes and the nudge-step box.
void build_position_bar(QMainWindow* window);
// The size boxes inside the size group "属性_总底".
void build_size_group(QWidget* size_group);

// Handlers, also for tests.
void on_position_enter();
void on_size_enter(bool width);
void on_size_focus_lost(bool width);
void on_size_spinner(bool width, int direction);
void on_nudge_step_confirmed();

} // namespace kv::panels
