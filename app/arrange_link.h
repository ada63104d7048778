#pragma once
// The main window's way into the arrangement commands: the menu " 图层(&L) ", the
// arrangement tool bar, the arrow keys and the designer services the commands ask for.

class QKeyEvent;
class QMainWindow;
class QMenu;
class QTabWidget;
class QToolBar;
class QWidget;

namespace kv {

// The layer menu, placed before `before` in the menu bar, and the tool bar
// "对齐工具条组件"; both run the designer's arrangement codes.
QMenu* build_layer_menu(QMainWindow* window, QMenu* before);
QToolBar* build_arrange_tool_bar(QMainWindow* window);

// Password prompts, the error message, the property tabs and the size strip.
void link_arrange_services(QWidget* window, QTabWidget* pages, QWidget* size_strip);

// An arrow key for the designer: true when it was taken (the focus is not in a text box).
bool nudge_by_arrow_key(const QKeyEvent* key);

} // namespace kv
