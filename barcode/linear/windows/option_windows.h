#pragma once
// BearerBarWindow ("支承条设置") and AddOnCodeWindow ("附加码设置窗口"): option
// records of the selected linear barcode.

#include <QDialog>

class QComboBox;
class QLabel;
class QRadioButton;

namespace kv {

class BearerBarWindow : public QDialog {
public:
    explicit BearerBarWindow(QWidget* parent = nullptr);
    void on_bearer_bar_window_created();
    void on_bearer_bar_kind_selected();
    void on_bearer_bar_confirm();

private:
    QComboBox* kind_ = nullptr;
    QComboBox* quiet_ = nullptr;
    QComboBox* bar_ = nullptr;
    QLabel* picture_ = nullptr;
};

class AddOnCodeWindow : public QDialog {
public:
    explicit AddOnCodeWindow(QWidget* parent = nullptr);
    void on_addon_window_created();
    void on_addon_confirm();

private:
    QComboBox* length_ = nullptr;
    QComboBox* gap_ = nullptr;
    QRadioButton* styles_[3] = {};
};

// The property page's buttons "条码_支承条设置按钮" and "条码附加码设置按钮".
void open_bearer_bar_window(QWidget* parent = nullptr);
void open_addon_code_window(QWidget* parent = nullptr);

} // namespace kv
