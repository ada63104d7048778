/*
 * Ties undo, redo and the clipboard commands to the main window. The history and the designer call
 * back through hooks set by link_history, while the commands act on the canvas first and then
 * bring combos, drawing, history and position boxes up to date. A command whose canvas step fails
 * returns false.
 */
#include "app/history_link.h"

#include "app/document_link.h"
#include "app/globals.h"
#include "app/main_window.h"
#include "app/page_view.h"
#include "designer/designer_canvas.h"
#include "designer/designer_state.h"
#include "designer/layer_list.h"
#include "document/label_document.h"
#include "platform/text/numbers.h"

#include <QLineEdit>
#include <QPointer>
#include <QTabWidget>

namespace kv {

namespace {

QPointer<MainWindow> g_window;

// The current object's position in the position boxes "状左边框" and "状顶边框".
void show_position_boxes(MainWindow& window, bool none)
{
    auto* left = window.findChild<QLineEdit*>("状左边框");
    auto* top = window.findChild<QLineEdit*>("状顶边框");
    if (left == nullptr || top == nullptr)
        return;
    const LabelObject* o = g_objects.find(designer::selected_index());
    if (none || o == nullptr) {
        left->setText("0.00 mm");
        top->setText("0.00 mm");
        return;
    }
    // The two corners can lie either way round, so the smaller value is the left or top edge. With
    // x at 1250 and 300 hundredths, the box reads 3.00 mm.
    const auto& c = o->shape.corners;
    left->setText(QString::fromStdString(text::hundredths_as_decimal(std::min(c[0].x, c[1].x)) + " mm"));
    top->setText(QString::fromStdString(text::hundredths_as_decimal(std::min(c[0].y, c[1].y)) + " mm"));
}

// The combos are refilled before the panel is synced, because the refill empties the current
// object's binding on its page.
void refresh_after_history()
{
    if (!g_window)
        return;
    if (g_page_view != nullptr)
        g_page_view->refresh_view();
    g_window->show_page_properties();
    designer::services().refresh_source_combos();
    draw_all_objects();
    designer::g_canvas.fill_layer_combo();
    designer::g_canvas.sync_panel_with_current();
    g_window->update_title();
    show_position_boxes(*g_window, false);
}

} // namespace

void link_history(MainWindow* window)
{
    g_window = window;
    HistoryHooks& h = history_hooks();
    h.show_undo_icon = [](bool enabled) {
        if (g_window)
            enabled ? g_window->set_undo_icon_enabled() : g_window->set_undo_icon_disabled();
    };
    h.show_redo_icon = [](bool enabled) {
        if (g_window)
            enabled ? g_window->set_redo_icon_enabled() : g_window->set_redo_icon_disabled();
    };
    // Turning redraw on also enables the list; turning it off leaves its enabled state alone.
    h.layer_list_redraw = [](bool redraw) {
        designer::layer_list().set_updates(redraw);
        if (redraw)
            designer::layer_list().set_enabled(true);
    };
    h.refresh_after_load = refresh_after_history;

    designer::DesignerServices& s = designer::services();
    s.clear_clipboard_setting = [] { return g_clear_clipboard == 1; };
    s.show_paste_icon = [](bool enabled) {
        if (g_window)
            enabled ? g_window->set_paste_icon_enabled() : g_window->set_paste_icon_disabled();
    };
}

void unlink_history()
{
    // The designer's paste icon service stays installed, so it relies on this null to do nothing.
    g_window = nullptr;
    history_hooks() = {};
}

void undo_command() { g_document.undo(); }

void redo_command() { g_document.redo(); }

bool cut_command(MainWindow& window)
{
    if (!designer::g_canvas.cut_selection())
        return false;
    designer::services().refresh_source_combos();
    designer::services().relink_source_fields();
    draw_all_objects();
    // Taken after the relinking, so the undo image holds the label with its bindings settled.
    push_undo_snapshot();
    window.select_pointer_tool();
    window.set_paste_icon_enabled();
    // The cut objects are gone, so no object is current; the second tab, the zeroed boxes and the
    // page properties below follow from that.
    designer::selected_index() = 0;
    if (auto* pages = window.findChild<QTabWidget*>("选择夹2"); pages != nullptr && pages->count() > 1)
        pages->setCurrentIndex(1);
    show_position_boxes(window, true);
    g_hover_handle = 0;
    window.show_page_properties();
    return true;
}

bool copy_command(MainWindow& window)
{
    if (!designer::g_canvas.copy_selection())
        return false;
    window.set_paste_icon_enabled();
    window.select_pointer_tool();
    return true;
}

bool paste_command(MainWindow& window)
{
    if (!designer::g_canvas.paste())
        return false;
    designer::services().refresh_source_combos();
    designer::services().relink_source_fields();
    // The combos' refill emptied the current object's binding on its page: show it again.
    designer::g_canvas.sync_panel_with_current();
    draw_all_objects();
    push_undo_snapshot();
    show_position_boxes(window, false);
    window.select_pointer_tool();
    return true;
}

// Duplicates the selection by a copy and a paste in one step. The pointer tool is selected even
// when either fails, and an undo image is pushed only after a paste.
bool keypad_plus_command(MainWindow& window)
{
    if (designer::selected_index() == 0 && designer::selection().empty())
        return false;
    // Pasting what an earlier copy left would put other objects down: only a copy
    // that succeeded now is pasted.
    bool pasted = false;
    if (designer::g_canvas.copy_selection()) {
        window.set_paste_icon_enabled();
        pasted = designer::g_canvas.paste();
        if (pasted)
            push_undo_snapshot();
    }
    window.select_pointer_tool();
    return pasted;
}

void empty_clipboard_and_history(MainWindow& window)
{
    const int kept = g_clear_clipboard;
    // reset_clipboard is run with the clear setting at 1, whatever the user chose, and the user's
    // value is put back straight after.
    g_clear_clipboard = 1;
    designer::g_canvas.reset_clipboard();
    g_clear_clipboard = kept;
    window.set_undo_icon_disabled();
    window.set_redo_icon_disabled();
    // Drops the undo images but keeps the modified mark, so unsaved changes still count as
    // unsaved.
    g_document.reset_history_keep_modified();
}

// Unlike empty_clipboard_and_history, this leaves the user's clear setting in force.
void reset_clipboard_for_new_label() { designer::g_canvas.reset_clipboard(); }

} // namespace kv
