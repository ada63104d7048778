#include "platform/text/ui_text.h"

namespace kv::text {

namespace {
UiTranslator& translator()
{
    static UiTranslator instance;
    return instance;
}
int g_language = 0;
} // namespace

void set_ui_translator(UiTranslator translator_) { translator() = std::move(translator_); }

std::string ui_text(std::string_view text)
{
    const UiTranslator& t = translator();
    return t ? t(std::string(text)) : std::string(text);
}

void set_ui_language(int language) { g_language = (language >= 0 && language <= 3) ? language : 0; }

int ui_language() { return g_language; }

int edition_language() { return g_language == 0 ? 0 : (g_language == 1 ? 1 : 2); }

} // namespace kv::text
