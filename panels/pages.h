#pragma once
// Builds the property pages into the frame the main window keeps, and wires every
// control's handler.

class QMainWindow;
class QTabWidget;
class QWidget;

namespace kv::panels {

// The frame: "选择夹2" with its 16 empty pages "选择夹2_<caption>", and the window around it,
// whose named controls ("字体组合框", "字型工具条", "字对齐工具条", "文字1", "文字2",
// "文字编辑框", "属性_总底", ...) the pages use.
void build_pages(QWidget* window, QTabWidget* pages);

// Label page: shows g_page_setup in its controls.
void show_page_properties();

// Menu and tool bar commands of the text style.
void toggle_text_style(const char* item);
void select_alignment(int button);
void on_text_editor_right_click();
// The handlers of the shape pages (also reached by tests through the controls).
void on_width_box_enter(const char* box, double minimum);
void on_width_box_spinner(const char* box, int direction, double minimum);

} // namespace kv::panels
