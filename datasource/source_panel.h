#pragma once
// The data-source panel of the main window: the tree "数据源树型框" with its
// three buttons on the "数据库" tab, the kind radios and "↑连接设置↓" on the
// data-source property page, and the two refreshes the rest of the program
// calls after any change to the label's sources.

#include <functional>
#include <string>

class QDialog;
class QTreeWidget;
class QWidget;

namespace kv::data::windows {

// 1 while the tree's edit command has a window open; the tree is not rebuilt meanwhile.
extern int g_tree_edit_active;

// Builds the panel's controls into the two pages. `root` is the window whose property
// pages hold the source and field combos.
void attach_source_panel(QWidget* root, QWidget* database_tab, QWidget* source_page);
void detach_source_panel();

void rebuild_source_tree();
// The five source combos get "＠不连接" and every source; their field combos are
// emptied; the label is redrawn unless no_redraw; then the tree is rebuilt.
void refresh_source_combos(bool no_redraw);

// The window of a source kind (1-11) over the selected source; nullptr for the
// kinds whose windows are not built here.
QDialog* make_source_window(int kind, QWidget* parent);
// Runs a window modally; tests replace it to drive the window offscreen.
using WindowRunner = std::function<void(QDialog&)>;
void set_window_runner(WindowRunner runner);
// Runs a window through the runner (modally when none is set).
void run_source_window(QDialog& w);
// The wizard, when one is linked; without it the kind's window opens.
void set_wizard_opener(std::function<void()> opener);

// The handlers of the panel's controls.
void edit_data_source();            // "编辑数据源按钮"
void on_source_tree_activated();    // a double click in the tree
void on_delete_source_button();     // "删除数据源按钮"
void new_data_source();             // "新建数据源按钮"
void open_source_window_for_kind(); // "数据源设置按钮2"
void on_source_tree_selection();
// Ticks the kind radio of the selected source on the data-source page.
void show_selected_kind();

// The tree's text lines, for tests: depth-first, children indented by two spaces.
std::string source_tree_text();

} // namespace kv::data::windows
