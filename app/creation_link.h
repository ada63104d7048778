#pragma once
// Connects the designer's object creation to the main window: its interaction values,
// canvases, in-place text box, picture dialog and layer list.

#include <functional>

class QComboBox;
class QTextEdit;
class QWidget;

namespace kv {

namespace ui {
class CanvasControl;
}

struct CreationControls {
    ui::CanvasControl* main_canvas = nullptr;
    ui::CanvasControl* back_buffer = nullptr;
    ui::CanvasControl* work_canvas = nullptr;
    ui::CanvasControl* variant_text_canvas = nullptr;
    QTextEdit* text_editor = nullptr;  // "文字编辑框"
    QComboBox* layer_combo = nullptr;  // "图层组合框"
    QWidget* window = nullptr;
    std::function<void()> select_pointer_tool;
    std::function<void(int code)> set_cursor;  // cursor codes of the main canvas
    std::function<void()> restore_tool_cursor;
    std::function<void()> show_page_properties;
};

// The assistance lines of the selection marks from the settings file.
void load_selection_mark_settings();

void link_creation(const CreationControls& controls);
void unlink_creation();

} // namespace kv
