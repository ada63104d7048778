#pragma once
// The program's one translation service. Fixed texts are written in Simplified Chinese;
// the application installs its translator and language at start-up, and every layer
// translates through ui_text. Until then texts pass unchanged and the language is 0.

#include <functional>
#include <string>
#include <string_view>

namespace kv::text {

using UiTranslator = std::function<std::string(const std::string&)>;
void set_ui_translator(UiTranslator translator);

// The text in the current UI language.
std::string ui_text(std::string_view text);

// UI language: 0 Simplified Chinese, 1 Traditional Chinese, 2 English, 3 Japanese
// (out-of-range values give 0).
void set_ui_language(int language);
int ui_language();
// The language edition: 0 Simplified, 1 Traditional, 2 English (and Japanese).
int edition_language();

} // namespace kv::text
