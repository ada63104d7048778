#pragma once
// The variable-data settings windows of the current object: additional characters
// ("附加字符设置"), character segmentation ("字符分段设置"), special data processing
// ("数据特殊处理"), and the label's interface variables ("设置接口变量"). Each is modal,
// changes nothing until "确定(&O)" and then records one undo step.

#include <QDialog>
#include <QPlainTextEdit>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;

namespace kv::vardata {

// An edit box for head and tail texts: multi-line, or one line of digits only.
class CharsBox : public QPlainTextEdit {
public:
    explicit CharsBox(QWidget* parent);
    void set_single_line(bool on) { single_line_ = on; }
    void set_integer_only(bool on) { integer_only_ = on; }
    std::string text() const;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    QString allowed(const QString& typed) const;
    bool single_line_ = false;
    bool integer_only_ = false;
};

class AdditionalCharsWindow : public QDialog {
public:
    explicit AdditionalCharsWindow(QWidget* parent = nullptr);
    void on_confirm();

private:
    int index_ = 0;
    CharsBox* head_ = nullptr;
    CharsBox* tail_ = nullptr;
};

class CharSegmentWindow : public QDialog {
public:
    explicit CharSegmentWindow(QWidget* parent = nullptr);
    void on_confirm();

private:
    int index_ = 0;
    QLineEdit* separator_ = nullptr;
    QLineEdit* rule_ = nullptr;
};

class SpecialDataWindow : public QDialog {
public:
    explicit SpecialDataWindow(QWidget* parent = nullptr);
    void on_mode_chosen(int mode);
    void on_confirm();

private:
    void enable_options(bool decimals, bool length);
    int index_ = 0;
    QRadioButton* modes_[9] = {};
    QLineEdit* decimals_ = nullptr;
    QCheckBox* thousands_ = nullptr;
    QCheckBox* rounding_ = nullptr;
    QLineEdit* length_ = nullptr;
    QLabel* example_ = nullptr;
};

class InterfaceVariablesWindow : public QDialog {
public:
    explicit InterfaceVariablesWindow(QWidget* parent = nullptr);
    void on_item_selected();
    void on_confirm();
    void on_help();

private:
    QListWidget* list_ = nullptr;
    QLineEdit* content_ = nullptr;
};

// The property pages' "设置" and "文本特殊处理" buttons: nothing without a current object.
void open_additional_chars_window(QWidget* parent = nullptr);
void open_char_segment_window(QWidget* parent = nullptr);
void open_special_data_window(QWidget* parent = nullptr);
// The menu command "设置接口变量": opens with or without a current object.
void open_interface_variables_window(QWidget* parent = nullptr);

} // namespace kv::vardata
