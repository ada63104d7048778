#pragma once
// PrintPageRangeWindow "打印页码设置": all pages, the current preview page, or a
// typed list of pages and ranges for a prepared print run.

#include <QDialog>

class QLineEdit;
class QRadioButton;

namespace kv {

class PrintPageRangeWindow : public QDialog {
    Q_OBJECT
public:
    explicit PrintPageRangeWindow(QWidget* parent = nullptr);
    void on_page_range_ok();

private:
    void set_box_enabled(bool on);
    QRadioButton* all_ = nullptr;
    QRadioButton* current_ = nullptr;
    QRadioButton* range_ = nullptr;
    QLineEdit* box_ = nullptr;
};

} // namespace kv
