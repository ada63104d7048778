#pragma once
// What every data-source window shares: the record-range rules, the preview
// list with its row limit, the range group (all records, a numbered range, a
// statement) and the confirm tail that writes the edited source back.
//
// A window works on its own copy of the source; nothing reaches the label
// until its confirm has succeeded.

#include "document/records.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTreeWidget;

namespace kv::data::windows {

// Set while the wizard drives a window: confirm leaves the refresh steps to it.
extern int g_wizard_active;

// Range boxes read as reals (text that is not a number reads as 0).
double read_number(const std::string& text);
// Plain decimal text of a whole or real number.
std::string number_text(double value);
// "共: " + n + " 条记录", each piece translated.
std::string count_label_text(int64_t count);
// "共有" + n + "条数据！" and " 连接表共有" + n + "个字段！", each piece translated and
// kept a word apart from the number.
std::string row_count_text(int64_t count);
std::string field_count_status(size_t count);

// The start box after the user leaves it or spins: below 1 gives "1".
std::string settle_start(const std::string& text, int step = 0);
// The end box after the user leaves it or spins: above the limit, or not above
// 0, gives the limit (the record total when the limit is 0).
std::string settle_end(const std::string& text, int64_t limit, int64_t total, int step = 0);

struct RangeVerdict {
    bool refused = false;  // end below start: the start box takes the end's text
    int64_t count = 0;     // records of the range when not refused
};
// The range check of the count label.
RangeVerdict check_range(int64_t total, const std::string& start, const std::string& end);

// Rows a preview shows of a result of `total` rows, and whether the "......"
// row follows them (only when rows are left out).
inline constexpr int kPreviewRows = 20;
struct PreviewShape {
    int64_t shown = 0;
    bool ellipsis = false;
};
PreviewShape preview_shape(int64_t total, int limit = kPreviewRows);

// What a preview shows at most of a source: its first columns, and the first
// characters of one value or title. A source the readers take may be far wider or
// hold far longer values than a window can lay out; the rest is left out, and a
// last column says how many columns were.
inline constexpr int kPreviewColumns = 200;
inline constexpr int kPreviewChars = 200;
// Bytes of one value a preview needs to show it cut: kPreviewChars characters and one more.
inline constexpr size_t kPreviewValueBytes = 4 * (kPreviewChars + 1);
// A value or title as a preview shows it: its first kPreviewChars characters, "…"
// after them when more follow.
std::string preview_text(const std::string& text);
// The last column's title when `left_out` columns are not shown.
std::string left_out_columns_text(size_t left_out);

// Empties the preview: no rows and one untitled column, as a window opens.
void clear_preview(QTreeWidget* list);
// Fills a report list: one column per title, the rows cut to the preview shape, the
// columns and every text to the preview's bounds.
void fill_preview(QTreeWidget* list, const std::vector<std::string>& titles,
                  const std::vector<std::vector<std::string>>& rows, int64_t total, int limit = kPreviewRows);

// The path box's tip, with the kind's example file ("data.txt", "data.mdb", ...).
std::string path_tip(const std::string& example);
// Runs `action` when the widget is double-clicked (path boxes browse, kind radios open).
void on_double_click(QWidget* widget, std::function<void()> action);

// A list item with an unticked check box.
QListWidgetItem* add_checkable(QListWidget* list, const std::string& text);
// The 全选, 反选 and 取消 buttons that tick every field of `list`, put under it
// in row `row` of its group's grid.
void add_tick_buttons(QGridLayout* grid, int row, QListWidget* list);

// What the help button of a kind's window says: how the window is used.
std::string source_window_help(int kind);

// The enabled field names of a source; the stored form of "none" is one empty name.
int enabled_field_count(const DataSourceProps& source);

// The names of a window's range group, as each kind names them.
struct RangeNames {
    const char* all;
    const char* range;
    const char* sql;  // nullptr: no statement radio
    const char* start;
    const char* end;
    const char* statement;
    const char* execute;
    const char* range_caption = "序号从";
};

class SourceWindow : public QDialog {
    Q_OBJECT
public:
    SourceWindow(int kind, const char* title, QWidget* parent = nullptr);

    int kind() const { return kind_; }
    // Confirm: the kind's checks, then the common tail. False (the window stays
    // open) when the kind's checks refuse.
    bool confirm();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Enter settles the box it was typed in and presses no button.
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // The range group, built into the window's layout by the kind.
    QWidget* build_range_group(const RangeNames& names);
    // The row of 确认, 取消 and 帮助.
    QWidget* build_buttons();

    // Reads the range group into a range text and a record count.
    void read_range(std::string& range, int32_t& count) const;
    // The same for confirm: a numbered range must lie within the record total,
    // else it refuses with the message shown.
    bool read_checked_range(std::string& range, int32_t& count);
    // The ticked fields of `list` (every one of `fields` when `every`), with
    // their positions; refuses with the message shown when there are none.
    bool read_enabled_fields(const QListWidget* list, const std::vector<std::string>& fields, bool every,
                             std::vector<std::string>& enabled, std::vector<int32_t>& positions);
    // Puts a stored range text back (all, a span or a statement).
    void restore_range(const std::string& range);
    // Back to all records with the boxes closed, as a new connection starts.
    void reset_range_to_all();
    // The span and statement boxes disabled, the statement mode left.
    void close_range_boxes();

    void on_all_records();
    void on_range_records();
    void on_sql_records();
    void on_start_settled(int step);
    void on_end_settled(int step);
    void run_range_check();

    // The kind's part: fill working_ from the controls; false refuses with a
    // message already shown.
    virtual bool store_controls() = 0;
    // The record total of a statement, -1 when it fails; the statement preview.
    virtual int64_t count_statement(const std::string&) { return -1; }
    virtual bool preview_statement(const std::string&, std::vector<std::string>&,
                                   std::vector<std::vector<std::string>>&) { return false; }
    virtual void on_statement_mode(bool) {}
    virtual int64_t recount_table() { return record_total_; }
    void on_execute();

    void warn(const std::string& text);
    void fail(const std::string& text);
    // Texts already translated around the names and numbers they hold: shown as they are.
    void warn_translated(const std::string& text);
    void fail_translated(const std::string& text);
    void set_status(const std::string& text);

    int kind_;
    DataSourceProps working_;
    int64_t record_total_ = 0;
    int64_t end_limit_ = 0;
    int preview_limit_ = kPreviewRows;  // rows a preview shows before "......"
    int statement_preview_limit_ = kPreviewRows;  // the same for a statement's preview
    // The statement preview's column titles, enabled whole in statement mode.
    std::vector<std::string> statement_columns_;
    // The statement those columns came from, as it ran.
    std::string statement_run_;

    QRadioButton* all_radio_ = nullptr;
    QRadioButton* range_radio_ = nullptr;
    QRadioButton* sql_radio_ = nullptr;
    QLineEdit* start_box_ = nullptr;
    QLineEdit* end_box_ = nullptr;
    QLineEdit* statement_box_ = nullptr;
    QPushButton* execute_button_ = nullptr;
    QLabel* count_label_ = nullptr;
    QTreeWidget* preview_ = nullptr;
    QStatusBar* status_ = nullptr;
    QPushButton* ok_button_ = nullptr;
    QPushButton* cancel_button_ = nullptr;
};

// Writes a confirmed working copy into the selected data-source object and,
// unless the wizard drives the window, refreshes the lists, rechecks the
// bindings and records an undo step.
void store_into_selected(const DataSourceProps& source);

} // namespace kv::data::windows
