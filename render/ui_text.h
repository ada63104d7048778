#pragma once
// Fixed texts shown by the renderers pass through the program's UI translation.
// The application installs its translator at start-up; until then texts stay as written.

#include <functional>
#include <string>
#include <string_view>

namespace kv::render {

using UiTranslator = std::function<std::string(std::string_view)>;

void set_ui_translator(UiTranslator translator);
std::string translate_ui_text(std::string_view text);

// UI language index: 0 Simplified Chinese, 1 Traditional Chinese, 2 English, 3 Japanese.
void set_ui_language(int language);
int ui_language();

// "Tahoma" for the Traditional Chinese and English UIs, else the face unchanged.
std::string ui_font_face(std::string_view face);

} // namespace kv::render
