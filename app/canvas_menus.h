#pragma once
// The pop-up menus of a right press on the main canvas, one for each state of the object
// under the mouse: "复制" for an object or a multiple selection, "锁定" for a locked
// object, "可见" for a hidden one, the text menu "文字2" over a paragraph and the
// paste-only menu "粘贴右键" beside every object.

#include <functional>

class QMenu;
class QWidget;

namespace kv {

struct CanvasMenus {
    QMenu* object = nullptr;  // "复制"
    QMenu* locked = nullptr;  // "锁定"
    QMenu* hidden = nullptr;  // "可见"
    QMenu* text = nullptr;    // "文字2"
    QMenu* paste = nullptr;   // "粘贴右键"
};

// Builds the menus under `window`; `text` is the style menu "文字2", which gets the
// clipboard items and "删除..." below its styles. Items run `run_command` with the main
// window's command code, or the layer menu's command.
CanvasMenus build_canvas_menus(QWidget* window, QMenu* text, std::function<void(int)> run_command);

// The menu a right press at (x, y) (canvas pixels) opens, its items shown and enabled
// for the current state; nullptr for none.
QMenu* canvas_menu_for_press(const CanvasMenus& menus, int x, int y);

} // namespace kv
