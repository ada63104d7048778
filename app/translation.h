#pragma once
// UI translation. The program's fixed texts are written in Simplified Chinese;
// Traditional Chinese is made by term replacement and character conversion,
// English (and Japanese, falling back to English) is looked up in the SQLite
// database LANGUAGE/All.lngu of the program folder, table "Language", keyed by
// the Simplified Chinese text. A text without a translation comes back as it is.

#include "platform/text/ui_text.h"

#include <QString>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QWidget;

namespace kv {

// Sets the program's UI language (text::ui_language, out-of-range values give 0) and
// installs translate_ui_text as the translation service. Windows translate their
// captions on creation only while text::edition_language() is not 0.
void set_ui_language(int language);
// Loads Qt's own translations for the language (none for English); false when they are missing.
bool load_qt_translation(int language);

// Opens the translation database and sets the UI language. An empty path means
// program_folder() + "/LANGUAGE/All.lngu". False when the database cannot be
// opened or has no "Language" table; texts then stay as written, except that
// Traditional Chinese still works (it needs no database).
bool open_translation(int ui_language, const std::string& database_path = {});
// Forgets the database; the UI language stays.
void close_translation();

// The text in the current UI language. Never fails.
std::string translate_ui_text(std::string_view text);
std::string translate_ui_text(const char* text);
// The text in every UI language, whichever is current: the text itself first, then
// its Traditional Chinese, English and Japanese forms that differ from those before.
std::vector<std::string> translate_ui_text_in_every_language(std::string_view text);
QString translate_ui_text(const QString& text);
void translate_ui_text_in_place(std::string& text);
void translate_ui_text_in_place(QString& text);

// Captions of the window (and its children) that still hold Chinese characters:
// with the English UI an untranslated caption shows up here. Each entry is
// "<object name>: <text>".
std::vector<std::string> untranslated_captions(QWidget* window);

// Every caption ui::translate_captions would rewrite, as (object name, text) pairs.
std::vector<std::pair<std::string, std::string>> window_captions(QWidget* window);


} // namespace kv
