#pragma once
// The main window: menus, tool bars, rulers, the designer canvases, scroll bars, the
// property area and the status bar. Controls carry the names the rest of the program
// looks them up by.

#include "app/canvas_menus.h"
#include "app/commands.h"

#include <QMainWindow>
#include <QPointer>

#include <map>
#include <string>
#include <vector>

class QAction;
class QActionGroup;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollBar;
class QTabWidget;
class QTextEdit;
class QToolBar;
class QRadioButton;

namespace kv {

class TemplatePage;

class PrinterControl;

namespace ui {
class CanvasControl;
struct FileDialogRequest;
}

class MainWindow : public QMainWindow {
    Q_OBJECT
    // The command table's rows run the window's own steps.
    friend const std::vector<CommandInfo>& command_table();

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Runs a command of the command table; refused while a long loop runs or a modal window
    // is open. Returns false when refused or not available.
    bool run_command(int command, bool from_tool_bar = false);
    // The main tool bar's handler: the command of the code, then the focus back to the canvas.
    void run_main_toolbar_command(int code);

    // Drawing tool bar.
    void select_drawing_tool(int button);
    void select_pointer_tool();
    int checked_tool_button() const;
    void set_tool_cursor(int code);

    // Edit menu commands that a focused text box takes first; true when it did.
    bool edit_command_to_focused_text(int command);

    // History pictures of the tool bar.
    void set_undo_icon_disabled();
    void set_undo_icon_enabled();
    void set_redo_icon_disabled();
    void set_redo_icon_enabled();
    void set_paste_icon_disabled();
    void set_paste_icon_enabled();
    bool undo_icon_greyed() const { return undo_greyed_; }
    bool redo_icon_greyed() const { return redo_greyed_; }
    bool paste_icon_greyed() const { return paste_greyed_; }

    // Closes the open label, asking to save unsaved changes first. False when the user cancelled
    // or the save failed.
    bool close_label();
    // Asks whether to save a modified label: true when the caller may go on.
    bool confirm_discard_changes();
    void empty_clipboard_command();

    // Layer alias of the current object; true when it changed.
    bool layer_alias_command();
    void fill_layer_combo();
    TemplatePage* template_page() const { return template_page_; }
    // The version check and the program password commands.
    void version_check_command();
    void program_password_command();
    // The settings window (its changes reach the designer at once) and the feedback window.
    void settings_command();
    void feedback_command();

    void toggle_property_bar();
    bool property_bar_open() const;
    void layout_main_window();
    void show_page_properties();
    void fill_font_combos();
    void fill_picture_library();
    void update_title();
    void show_zoom();

    // Keys seen before any control: Esc ends a drawing or the zoom frame. True when taken.
    bool keyboard_hook_proc(int key);

    // Ruler press and release: start and end dragging a new guide line.
    void start_guide_drag_from_ruler(bool vertical_ruler);
    void end_guide_drag_from_ruler();

    // Common dialogs of the window, set up as the label file, picture and export dialogs.
    ui::FileDialogRequest label_file_dialog(bool save_mode) const;
    ui::FileDialogRequest picture_dialog() const;
    ui::FileDialogRequest picture_export_dialog() const;

    // Controls by name, for the handlers of other parts of the program.
    ui::CanvasControl* canvas(const QString& name) const;
    PrinterControl* printer_control() const { return printer_; }
    QAction* command_action(int command) const;
    QToolBar* drawing_tool_bar() const { return drawing_bar_; }
    QScrollBar* horizontal_scroll_bar() const { return h_bar_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build_menus();
    void add_select_by_kind_menu(QMenu* edit);
    void build_tool_bars();
    void build_canvas_area();
    void build_property_area();
    void build_status_bar();
    void build_hidden_controls();
    void connect_canvas_handlers();
    void not_available(int command);
    void on_palette_press(int x, int y, bool right);
    // The colour dialog over "颜色画板3" (first colour) or "颜色画板4" (second colour).
    void on_fill_swatch_double_click(bool second);
    void on_drawing_button(int button);
    void on_picture_toolbar_button(int button);
    // Cut, Copy or Paste on the label's objects, after the window's guards.
    bool run_clipboard_command(int command);

    std::map<int, QAction*> actions_;
    std::vector<QAction*> tool_actions_;
    QActionGroup* tool_group_ = nullptr;
    QToolBar* main_bar_ = nullptr;
    QToolBar* drawing_bar_ = nullptr;
    QToolBar* style_bar_ = nullptr;
    QToolBar* align_bar_ = nullptr;
    QToolBar* picture_bar_ = nullptr;
    QMenu* text_menu1_ = nullptr;
    QMenu* text_menu2_ = nullptr;
    CanvasMenus canvas_menus_;  // the right-press menus

    ui::CanvasControl* main_canvas_ = nullptr;
    ui::CanvasControl* h_ruler_ = nullptr;
    ui::CanvasControl* v_ruler_ = nullptr;
    QScrollBar* h_bar_ = nullptr;
    QScrollBar* v_bar_ = nullptr;
    QTextEdit* text_editor_ = nullptr;
    bool copy_ended_by_right_press_ = false;
    std::map<QString, ui::CanvasControl*> canvases_;
    PrinterControl* printer_ = nullptr;

    QWidget* property_area_ = nullptr;
    QTabWidget* property_tabs_ = nullptr; // "总选择夹"
    TemplatePage* template_page_ = nullptr;  // the page "模板"
    QTabWidget* frame_tabs_ = nullptr;    // "容器选择夹"
    QTabWidget* pages_ = nullptr;         // "选择夹2"
    QScrollBar* page_bar_ = nullptr;      // "页面滚动条"
    QWidget* size_group_ = nullptr;       // "属性_总底"
    QPushButton* property_button_ = nullptr;
    int remembered_property_width_ = 0;
    // Widens "总选择夹" until every page fits beside its frames (long captions, high dpi).
    void fit_property_bar();
    int page_chrome_ = 0;   // width of "总选择夹" less that of a page of "选择夹2"
    int outer_chrome_ = 0;  // width of "总选择夹" less that of its own page

    QLineEdit* status_left_ = nullptr;
    QLineEdit* status_top_ = nullptr;
    QLabel* zoom_label_ = nullptr;
    QLabel* mouse_label_ = nullptr;
    ui::CanvasControl* palette_strip_ = nullptr;
    QLineEdit* nudge_box_ = nullptr;

    bool undo_greyed_ = true;
    bool redo_greyed_ = true;
    bool paste_greyed_ = true;
};

extern QPointer<MainWindow> g_main_window;

} // namespace kv
