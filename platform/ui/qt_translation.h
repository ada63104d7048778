#pragma once
// Qt's own texts (the message boxes' buttons, the file and colour dialogs) in the
// program's language, from the qtbase catalogue installed with Qt.

namespace kv::ui {

// Replaces the catalogue loaded before by Qt's catalogue `name` (for instance
// "qtbase_zh_CN"); null takes Qt's own English back. False when there is no
// application yet or the catalogue is not installed.
bool use_qt_translation(const char* name);

} // namespace kv::ui
