#include "render/ui_text.h"

namespace kv::render {

namespace {
UiTranslator g_translator;
int g_language = 0;
} // namespace

void set_ui_translator(UiTranslator translator)
{
    g_translator = std::move(translator);
}

std::string translate_ui_text(std::string_view text)
{
    return g_translator ? g_translator(text) : std::string(text);
}

void set_ui_language(int language)
{
    g_language = language;
}

int ui_language()
{
    return g_language;
}

std::string ui_font_face(std::string_view face)
{
    if (g_language == 1 || g_language == 2)
        return "Tahoma";
    return std::string(face);
}

} // namespace kv::render
