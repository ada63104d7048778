#pragma once
// Multi-line edit boxes held to what their text can store.

class QPlainTextEdit;
class QTextEdit;
class QWidget;

namespace kv::ui {

// Typing or pasting past max_chars keeps the characters that fit: those past the bound
// go from just before the caret, where they came in, and a tip at the caret says how many
// were kept and how many left out. A paste longer than the room left is cut before it
// goes in, by every route: the paste keys, the Paste of the box's own context menu, a
// drop and the middle button's X11 selection. A text the program writes (under
// UpdatingControls) is left whole, as its own source bounds it. A filter of the box's own
// that takes its context menu is installed after this, so that it sees the event first.
void bound_typed_text(QTextEdit* box, int max_chars);
void bound_typed_text(QPlainTextEdit* box, int max_chars);

// A paste (the box's own keys do it) of the clipboard's text into a bound box: when the
// text is longer than the bound leaves room for, only what fits is put in and the tip
// says so; false when the box has no bound or the text fits, to paste as usual.
bool paste_bounded_text(QTextEdit* box);
bool paste_bounded_text(QPlainTextEdit* box);

// A tip that a menu's command showed over `owner` stays up through the focus's return to
// the window once the menu has closed (on X11 it comes back after the command), until the
// user does something else. Nothing when no tip is up.
void keep_tip_through_menu_close(QWidget* owner);

} // namespace kv::ui
