#pragma once
// The data-source wizard: a kind page that opens the chosen kind's window over
// a new source (or the tree's selected one), and a link page that binds the
// label's graphics to the source's enabled fields. Only Finish changes the
// label for good, with one undo step; Cancel, Back and a kind window that
// enables no field leave the label as it was.

#include "document/records.h"

#include <QDialog>

#include <cstdint>
#include <vector>

class QListWidget;
class QListWidgetItem;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace kv::data::windows {

inline constexpr int32_t LINK_KEEP = -1;   // leave the graphic as it is
inline constexpr int32_t LINK_CLEAR = -2;  // fixed content, no binding

class DataSourceWizardWindow : public QDialog {
    Q_OBJECT
public:
    // Edit mode when the tree's edit command opened it (g_tree_edit_active).
    explicit DataSourceWizardWindow(QWidget* parent = nullptr);
    ~DataSourceWizardWindow() override;

    void next();    // "下一步": open the kind window, or Finish on the link page
    void back();    // "上一步"
    void cancel();  // "取消", and any other way of closing but Finish

    int page() const { return page_; }
    bool edit_mode() const { return edit_; }
    // The graphics' link marks, in the order of "图形列表框".
    const std::vector<int32_t>& link_marks() const { return marks_; }

protected:
    void reject() override { cancel(); }

private:
    void show_page(int page, bool back_enabled);
    void check_kind_radio(int kind);
    int chosen_kind() const;
    void open_kind_window();
    void discard_new_source();
    void undo_changes();
    void fill_link_lists();
    void apply_links();
    void on_graphic_selected();
    void on_field_selected();
    void on_field_checked(QListWidgetItem* item);

    bool edit_ = false;
    int page_ = 0;
    bool created_ = false;   // new mode: the new source is in the label
    bool finished_ = false;
    int32_t saved_selection_ = 0;
    int saved_layer_item_ = -1;
    DataSourceProps original_;  // edit mode: the source as it was
    std::vector<int32_t> objects_;  // the graphics listed
    std::vector<int32_t> marks_;

    QTabWidget* pages_ = nullptr;
    std::vector<std::pair<QRadioButton*, int>> radios_;
    QListWidget* graphics_ = nullptr;
    QListWidget* fields_ = nullptr;
    QLineEdit* preview_ = nullptr;
    QPushButton* back_ = nullptr;
    QPushButton* next_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// Runs the wizard modally over the label (new mode unless the tree's edit
// command set g_tree_edit_active).
void run_source_wizard(QWidget* parent);

} // namespace kv::data::windows
