#pragma once
// The batch barcode window ("条码批量编制:"): generates series of values into the
// grid "高级表格1", edits them, saves and reopens them as .xdb files, imports
// tables and exports the checked rows.

#include "vardata/batch_grid.h"

#include <QDialog>

#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QRadioButton;
class QTableWidget;

namespace kv::vardata {

// 1 while a generation, an import or an export runs: those commands and the
// window's closing are refused meanwhile.
extern int g_batch_busy;
extern std::vector<std::string> g_batch_values;

class BatchBarcodeWindow : public QDialog {
public:
    explicit BatchBarcodeWindow(QWidget* parent = nullptr, const std::string& pending_file = "");

    // The grid as plain data, and back (row 0 is the header row).
    BatchGrid grid() const;
    void set_grid(const BatchGrid& grid);

    void on_batch_type_selected();
    void on_batch_start_changed();
    void on_batch_generate();
    void fill_batch_grid();
    void show_batch_total();
    void setup_batch_grid_columns(const std::vector<std::string>& names, bool use_names);
    void reset_batch_grid();
    void on_batch_add_column();
    void on_batch_delete_column();
    void on_batch_add_row();
    void on_batch_delete_row();
    void on_batch_select_all();
    void on_batch_invert_selection();
    void on_batch_clear_selection();
    void on_batch_exit();
    void on_batch_copy_mode_clicked();
    void on_batch_check_digit_clicked();
    void save_batch_data_file();
    void open_batch_data_file();
    // Loads a file into the grid; a file that cannot be read leaves the grid as it
    // was and gives the reason ("" on success).
    std::string load_batch_data_file(const std::string& path);
    void on_batch_export();
    void on_batch_import();

    QTableWidget* table() const { return grid_; }

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;
    void resizeEvent(QResizeEvent* e) override;
    // Enter in a box presses no button.
    void keyPressEvent(QKeyEvent* e) override;

private:
    void build();
    void layout_batch_window();
    bool export_text(const std::string& path);
    bool export_xlsx(const std::string& path);
    bool export_sqlite(const std::string& path);
    bool import_text(const std::string& path);
    bool import_table(const std::string& path, const std::string& ext);
    std::string open_failure(const std::string& path, const std::string& reason) const;
    void set_row_defaults(int table_row);

    QComboBox* type_ = nullptr;
    QLineEdit* start_ = nullptr;
    QLineEdit* check_digit_ = nullptr;
    QCheckBox* check_on_ = nullptr;
    QLineEdit* description_ = nullptr;
    QCheckBox* keep_length_ = nullptr;
    QLineEdit* copies_ = nullptr;
    QLineEdit* step_ = nullptr;
    QRadioButton* copy_mode_ = nullptr;
    QRadioButton* down_mode_ = nullptr;
    QRadioButton* up_mode_ = nullptr;
    QLineEdit* head_ = nullptr;
    QLineEdit* tail_ = nullptr;
    QLineEdit* rule_ = nullptr;
    QLineEdit* separator_ = nullptr;
    QCheckBox* shuffle_ = nullptr;
    QTableWidget* grid_ = nullptr;
    QLabel* total_ = nullptr;
    QLineEdit* count_ = nullptr;
    QMenu* menu_ = nullptr;
    int batch_type_ = 1000;
};

// The field separator chosen in "导入文本设置:"/"导出文本设置:" and its kind.
struct TextSettingsChoice {
    std::string separator = "\r\n";
    int kind = 0;
};
TextSettingsChoice ask_text_settings(const std::string& caption, QWidget* parent);

// "导入文本设置:" (also opened by the text export with its own caption). It can be
// closed only through "确定(&O)", so the caller always has a choice.
class ImportTextSettingsWindow : public QDialog {
public:
    explicit ImportTextSettingsWindow(const std::string& caption = "", QWidget* parent = nullptr);
    TextSettingsChoice choice() const;

protected:
    void reject() override;
    void closeEvent(QCloseEvent* e) override;

private:
    std::vector<QRadioButton*> radios_;
    QLineEdit* other_text_ = nullptr;
};

// "导入Access设置:": the tables offered, item 0 current at the start.
class ImportAccessSettingsWindow : public QDialog {
public:
    explicit ImportAccessSettingsWindow(const std::vector<std::string>& tables = {}, QWidget* parent = nullptr);
    std::string chosen_table() const;

protected:
    void reject() override;
    void closeEvent(QCloseEvent* e) override;

private:
    QListWidget* list_ = nullptr;
};
// "导入Access设置:": the table to import, item 0 chosen at the start.
std::string choose_import_table(const std::vector<std::string>& tables, QWidget* parent);

// Opens the window modally over the main window.
void open_batch_window(QWidget* parent, const std::string& pending_file = "");

} // namespace kv::vardata
