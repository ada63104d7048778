#pragma once
// InputAndPrintWindow ("输入打印"): one caption and entry box per object whose content
// is entered at print time. Print stores the entries in the objects; the flags tell
// the print driver whether to go on and whether to show the window again.

#include <cstdint>
#include <vector>

#include <QDialog>

class QCheckBox;
class QLineEdit;

namespace kv {

// State of "打印后清除输入" at the last Print.
extern int32_t g_input_clear_after_print;

class InputAndPrintWindow : public QDialog {
    Q_OBJECT
public:
    explicit InputAndPrintWindow(QWidget* parent = nullptr);
    ~InputAndPrintWindow() override;
    // The entry boxes, row 1 first.
    const std::vector<QLineEdit*>& boxes() const { return boxes_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    void on_input_print();

    std::vector<QLineEdit*> boxes_;
    QCheckBox* clear_after_ = nullptr;
    QCheckBox* keep_showing_ = nullptr;
    QCheckBox* enter_prints_ = nullptr;
    QWidget* print_ = nullptr;
};

// The entered value of every print-time object from the boxes, or "" for all.
void apply_print_inputs(const std::vector<std::string>& values);
void clear_print_inputs();
// Shows the window modally over the preview window when it is open, else the main window.
void open_input_and_print_window();

} // namespace kv
