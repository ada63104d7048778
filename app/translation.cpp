#include "app/translation.h"

namespace kv {

int g_ui_language = 0;
int g_edition_language = 0;

void set_ui_language(int language)
{
    if (language < 0 || language > 3)
        language = 0;
    g_ui_language = language;
    g_edition_language = language == 0 ? 0 : (language == 1 ? 1 : 2);
}

bool open_translation(int ui_language, const std::string&)
{
    set_ui_language(ui_language);
    return false;
}

void close_translation() {}

std::string translate_ui_text(std::string_view text) { return std::string(text); }

std::string translate_ui_text(const char* text) { return text ? std::string(text) : std::string(); }

QString translate_ui_text(const QString& text) { return text; }

void translate_ui_text_in_place(std::string& text) { text = translate_ui_text(std::string_view(text)); }

void translate_ui_text_in_place(QString& text) { text = translate_ui_text(text); }

void translate_window(QWidget*) {}

std::vector<std::string> untranslated_captions(QWidget*) { return {}; }

std::string ui_font_face(std::string_view face)
{
    if (g_ui_language == 1 || g_ui_language == 2)
        return "Tahoma";
    return std::string(face);
}

} // namespace kv
