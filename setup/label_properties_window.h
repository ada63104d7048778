#pragma once
// LabelPropertiesWindow "标签属性" edits the label's name, description, author and
// contact texts, its password and its tip flag; LabelTipWindow "标签提示" shows
// the name and description when a label that asks for it is opened.

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QLabel;

namespace kv {

class LabelPropertiesWindow : public QDialog {
    Q_OBJECT
public:
    explicit LabelPropertiesWindow(QWidget* parent = nullptr);
    // OK: stores the boxes into the label header and records an undo step.
    void apply_label_properties();

private:
    QLineEdit* name_ = nullptr;
    QPlainTextEdit* description_ = nullptr;
    QCheckBox* show_tip_ = nullptr;
    QLineEdit* author_ = nullptr;
    QLineEdit* post_code_ = nullptr;
    QLineEdit* address_ = nullptr;
    QLineEdit* phone_ = nullptr;
    QLineEdit* fax_ = nullptr;
    QLineEdit* email_ = nullptr;
    QLineEdit* home_page_ = nullptr;
    QLineEdit* password1_ = nullptr;
    QLineEdit* password2_ = nullptr;
};

class LabelTipWindow : public QDialog {
    Q_OBJECT
public:
    explicit LabelTipWindow(QWidget* parent = nullptr);
};

// The menu command "标签属性": only while a label is open.
void open_label_properties_window();
// Opens LabelTipWindow modally when the open label asks for it and it is not open.
void show_label_tip_window();

} // namespace kv
