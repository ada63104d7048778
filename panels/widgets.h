#pragma once
// The small controls of the property pages: a number box with spinner buttons, a colour
// picker, and the set-and-notify write of an edit box.

#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

#include "platform/ui/given_lines_layout.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QToolButton;

namespace kv::panels {

// Writes an edit box's text from code so that its text-changed handlers run as they do
// for typing: QLineEdit::setText is silent when the text is unchanged, so the box
// re-announces the text itself then.
void set_text_notify(QLineEdit* box, const QString& text);

// An edit box with up and down buttons. A spinner press is reported, never stepped by
// the box itself: the handler writes the new text (the handled form of the up-down box).
class NumberBox : public QLineEdit {
    Q_OBJECT
public:
    explicit NumberBox(const QString& name, QWidget* parent = nullptr, bool with_spinner = true);
    // A press of the up (+1) or the down (-1) button, as the user gives it.
    void press_spinner(int direction);
signals:
    void spinner(int direction);
    void enter_pressed();
    void focus_left();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* up_ = nullptr;
    QToolButton* down_ = nullptr;
};

// The data box of a barcode page: Enter is reported; the type's rule limits what is typed
// or pasted (digits only, a length) or changes it (upper case). The length limit holds
// for input only, as the platform's edit box has it: a text written from code (show_text,
// or a limit set over a longer text) is shown whole, and typing then adds nothing to it.
class DataBox : public QLineEdit {
    Q_OBJECT
public:
    explicit DataBox(const QString& name, QWidget* parent = nullptr);
    void set_rule(bool digits_only, bool to_upper);
    // 0 = no limit.
    void set_limit(int length);
    int limit() const { return limit_; }
    // Writes the text from code, never cut by the limit.
    void show_text(const QString& text);
    // A text pasted or dropped at the caret, as the other label-text boxes take it: cut
    // to the room the limit leaves, or refused whole when the type's rule refuses it,
    // with a tip at the caret that says which. False when it goes in as Qt puts it.
    bool paste_within(const QString& text);
    // The clipboard's text pasted as the menus' Paste does it: held to the limit and the
    // rule as the keys are, its tip kept up as the menu closes.
    void paste_clipboard();
signals:
    void enter_pressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void fit_length_to(int length);
    // The characters a dropped text has room for.
    int drop_room() const;
    void tip(const QString& text);
    int limit_ = 0;
};

// A data box of several lines (a MaxiCode message is one token a line): Enter is reported,
// Shift+Enter starts a new line. The text is given and taken with CR LF line breaks. Its
// lines are cut at the box's width by the given-lines layout: Qt's own wrap of a long
// line costs seconds a key.
class LinesDataBox : public ui::ShownSizeTextEdit {
    Q_OBJECT
public:
    explicit LinesDataBox(const QString& name, QWidget* parent = nullptr);
    std::string text() const;
    void set_text(const std::string& text);
    // The caret as a byte offset into text().
    std::size_t caret() const;
signals:
    void enter_pressed();
    void focus_left();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // A line of the text in lines the box's width wide (UTF-16 units each).
    std::vector<int> widths_of(const QString& line) const;
};

// A colour picker: shows a Windows RGB colour (0xFF000000 = none). A click opens the colour
// dialog; a confirmed choice stores the colour and raises colour_chosen. Writes from code
// (set_colour) raise nothing.
class ColourButton : public QPushButton {
    Q_OBJECT
public:
    explicit ColourButton(const QString& name, QWidget* parent = nullptr);
    std::int32_t colour() const { return colour_; }
    void set_colour(std::int32_t colour);
    // A choice as the user makes it: stores and announces it.
    void choose(std::int32_t colour);
signals:
    void colour_chosen(std::int32_t colour);

private:
    void open_dialog();
    std::int32_t colour_ = 0;
};

} // namespace kv::panels
