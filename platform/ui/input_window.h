#pragma once
// The one-line input window behind ask_text.

#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kv::ui {

enum InputMode : int { INPUT_TEXT = 0, INPUT_INTEGER = 2, INPUT_DECIMAL = 3, INPUT_PASSWORD = 4 };

class InputWindow : public QDialog {
    Q_OBJECT
public:
    InputWindow(const std::string& prompt, const std::string& title, const std::string& default_text,
                int mode, QWidget* parent = nullptr);

    std::string entered_text() const;
    QLineEdit* entry() const { return entry_; }

private:
    QLabel* prompt_label_;
    QLineEdit* entry_;
    QPushButton* ok_button_;
    QPushButton* cancel_button_;
};

// Shows InputWindow modally. Returns 1 and sets `out` when confirmed; returns 0 and leaves
// `out` untouched when cancelled or closed. Nothing of an earlier entry is kept between calls:
// the text may be a password.
int ask_text(const std::string& prompt, const std::string& title, const std::string& default_text,
             std::string& out, int mode = INPUT_TEXT, QWidget* parent = nullptr);

} // namespace kv::ui
