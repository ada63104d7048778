#pragma once
// NewLabelWindow "新建标签": a new label from a shipped template or from the page
// set up in its boxes (printer kind, paper, orientation, label size and shape,
// gaps, columns and rows, margins, order, mirror, driver), with the label's
// description, password and tip flag. While it is open its layout boxes write the
// open label's print settings and page setup live; Cancel puts them back.

#include "document/records.h"

#include <QDialog>

#include <memory>
#include <string>
#include <string_view>

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace kv {

namespace gdi { class ImageCanvas; }
class PageLayoutForm;

class NewLabelWindow : public QDialog {
    Q_OBJECT
public:
    explicit NewLabelWindow(QWidget* parent = nullptr);
    ~NewLabelWindow() override;

    // The layout recomputation every layout control runs.
    void check_new_label_layout();
    void compute_paper_layout();
    void read_new_label_print_settings();
    void show_new_label_layout_counts();
    void select_paper_entry(int index);
    void choose_label_printer();
    void choose_sheet_printer();
    void toggle_auto_layout();
    // Up (+1) or down (-1) on a spinner box, then the recomputation.
    void step_box(QLineEdit* box, int direction);

    void load_new_label_defaults();
    void save_new_label_defaults();
    void fill_template_categories();
    void list_templates_in_folder(const std::string& folder);
    // cause 1: a mouse click; the keyboard and the program change nothing.
    void choose_template_category(int cause);
    void preselect_first_template(int tab);
    void preview_selected_list_template();

    void create_new_label();
    void create_label_from_template_item();
    void cancel_new_label();
    void show_new_label_help();

    // The template picked in the list, as a path without ".kvd"; "" when none.
    std::string selected_template_path() const;
    // The category folder the tree's current item stands for.
    std::string current_category() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;
    // A label file dropped on the window is opened as one dropped on the main window.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void build();
    QWidget* build_template_page();
    QWidget* build_new_label_page();
    QWidget* build_label_page();
    QWidget* build_shape_choice(QWidget* parent);
    QWidget* build_info_page();
    QHBoxLayout* build_button_row();
    void connect_layout_controls();
    void connect_template_page();
    void connect_buttons();
    QLineEdit* make_box(const char* name, QWidget* parent, bool spinner);
    double number(const QLineEdit* box) const;
    // The message of the first size or count box whose text its rule does not take.
    std::string refused_box(QLineEdit** which = nullptr) const;
    void set_text(QLineEdit* box, const std::string& text);
    void set_shape_radio(int shape);
    bool open_template_into_designer(const std::string& path);

    QTabWidget* outer_tabs_ = nullptr;
    QTabWidget* inner_tabs_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    QListWidget* list_ = nullptr;
    QLabel* preview_ = nullptr;     // "画板1"
    QLabel* info_ = nullptr;        // "标签信息标签"
    QLabel* layout_view_ = nullptr; // "画板3"
    QLabel* warning_ = nullptr;     // "警告标签"
    QLabel* corner_caption_ = nullptr;  // "标签圆角"
    gdi::ImageCanvas* back_canvas_ = nullptr;  // "后台画板"

    std::unique_ptr<PageLayoutForm> form_;  // printer kind, driver, paper, gaps and counts
    QLineEdit* label_w_ = nullptr;
    QLineEdit* label_h_ = nullptr;
    QRadioButton* shape_rect_ = nullptr;
    QRadioButton* shape_ellipse_ = nullptr;
    QRadioButton* shape_round_ = nullptr;
    QRadioButton* shape_diamond_ = nullptr;
    QLineEdit* corner_ = nullptr;
    QLineEdit* description_ = nullptr;
    QLineEdit* password1_ = nullptr;
    QLineEdit* password2_ = nullptr;
    QCheckBox* show_tip_ = nullptr;
    QCheckBox* no_start_ = nullptr;
    QPushButton* open_button_ = nullptr;
    QPushButton* ok_button_ = nullptr;  // the default button
    QPushButton* cancel_button_ = nullptr;
    QPushButton* help_button_ = nullptr;

    int printer_dpi_ = 0;
    bool had_label_ = false;
    PrintSettings saved_print_settings_;
    PageSetup saved_page_setup_;
    std::string saved_label_path_;
};

// The new-label window's lifetime as the file commands see it.
bool new_label_window_open();
// The open new-label window, nullptr when there is none.
QDialog* new_label_window();
// Opens the window modally over the main window.
void open_new_label_window();
void close_new_label_window();
// A label of the stored new-label defaults, without the window.
void new_label_from_defaults();

// The password check of the new-label and label-property windows: both boxes
// must hold the same text once leading and trailing spaces are stripped; a
// mismatch shows "重复输入的密码不相同！". The new-label window keeps the spaces
// of the first box in the password, the label-property window strips them.
bool passwords_match(const std::string& first, const std::string& second, QWidget* parent);

// text without its leading and trailing spaces.
std::string strip_outer_spaces(std::string_view text);

} // namespace kv
