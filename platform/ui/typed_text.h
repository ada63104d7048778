#pragma once
// Multi-line edit boxes held to what their text can store.

class QPlainTextEdit;
class QTextEdit;

namespace kv::ui {

// Typing or pasting past max_chars keeps the characters that fit: those past the bound
// go from just before the caret, where they came in. A text the program writes (under
// UpdatingControls) is left whole, as its own source bounds it.
void bound_typed_text(QTextEdit* box, int max_chars);
void bound_typed_text(QPlainTextEdit* box, int max_chars);

} // namespace kv::ui
