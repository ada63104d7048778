#pragma once
// What the main window takes from the settings file and the translation of captions,
// gathered in one place so the window code calls these few functions only.

#include <string>

class QWidget;

namespace kv {

// The text in the current user-interface language.
std::string ui_text(const std::string& text);
// Translates every caption of a window and its children.
void translate_captions(QWidget* window);
// The UI language index: 0 Simplified Chinese, 1 Traditional Chinese, 2 English, 3 Japanese.
int current_ui_language();

// Ksystem.ini, key by key; a missing key gives the default.
std::string setting_text(const std::string& section, const std::string& key, const std::string& default_value);
int setting_int(const std::string& section, const std::string& key, int default_value);
double setting_number(const std::string& section, const std::string& key, double default_value);
bool write_setting(const std::string& section, const std::string& key, const std::string& value);

// The program folder: the folder of the executable, or KORVELL_PROGRAM_DIR when set.
std::string program_folder();

} // namespace kv
