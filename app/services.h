#pragma once
// What the main window takes from the settings file and the translation of captions,
// gathered in one place so the window code calls these few functions only.

#include "app/settings.h"
#include "app/translation.h"

#include <string>

class QWidget;

namespace kv {

// The text in the current user-interface language.
std::string ui_text(const std::string& text);
// Translates every caption of a window and its children (with g_updating_controls held).
void translate_captions(QWidget* window);

// Ksystem.ini, key by key; a missing key or a value that is not a number gives the default.
std::string setting_text(const std::string& section, const std::string& key, const std::string& default_value);
int setting_int(const std::string& section, const std::string& key, int default_value);
double setting_number(const std::string& section, const std::string& key, double default_value);

} // namespace kv
