#pragma once
// BarcodeCharInputWindow ("条码字符辅助输入"): assisted entry of the data of the
// selected linear barcode: type, data under the type's limits, the check digit
// while typing, the EAN/UPC add-on and up to six GS1 element rows.

#include <QDialog>

#include <string>

class QCheckBox;
class QComboBox;
class QFrame;
class QLineEdit;
class QPushButton;

namespace kv {

class BarcodeCharInputWindow : public QDialog {
public:
    explicit BarcodeCharInputWindow(QWidget* parent = nullptr);

    void on_barcode_input_window_created();
    void on_input_type_selected();
    void on_input_data_changed();
    void fill_ai_lists();
    void apply_ai_choice(QComboBox* list, QLineEdit* box);
    void load_gs1_elements(const std::string& element_string, const std::string& segment_list);
    // OK: validates the entry and hands it to the main window's linear page;
    // false when a check failed (the window stays open).
    bool confirm_barcode_input();

private:
    std::string combined_text() const;
    void show_input_message(const std::string& message, int icon);

    QComboBox* type_list_ = nullptr;
    QLineEdit* data_box_ = nullptr;
    QLineEdit* check_digit_box_ = nullptr;
    QCheckBox* check_box_ = nullptr;
    QLineEdit* addon_box_ = nullptr;
    QFrame* gs1_frame_ = nullptr;
    QComboBox* ai_lists_[6] = {};
    QLineEdit* ai_boxes_[6] = {};
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    int addon_max_length_ = 0;  // 0 = no limit
};

// The type last chosen in the window; kept for the whole run.
int barcode_input_chosen_type();

// The linear page's button "辅助输入按钮": opens the window modally.
void open_barcode_input_window(QWidget* parent = nullptr);

} // namespace kv
