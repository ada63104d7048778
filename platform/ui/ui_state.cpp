#include "platform/ui/ui_state.h"

#include <QApplication>
#include <QWidget>

namespace kv::ui {

std::string g_message_title = "Korvell:";
int g_updating_controls = 0;
int g_busy = 0;

namespace {
TextTranslator& translator()
{
    static TextTranslator instance;
    return instance;
}
} // namespace

bool commands_blocked()
{
    if (g_busy != 0)
        return true;
    return QApplication::activeModalWidget() != nullptr;
}

void set_text_translator(TextTranslator t) { translator() = std::move(t); }

std::string translate_text(const std::string& text)
{
    const TextTranslator& t = translator();
    return t ? t(text) : text;
}

} // namespace kv::ui
