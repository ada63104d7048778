#pragma once
// The renderers' default face follows the program's UI language (platform/text/ui_text.h).

#include <string>
#include <string_view>

namespace kv::render {

// "Tahoma" for the Traditional Chinese and English UIs, else the face unchanged.
std::string ui_font_face(std::string_view face);

} // namespace kv::render
