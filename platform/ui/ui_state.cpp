#include "platform/ui/ui_state.h"

#include <QApplication>
#include <QWidget>

namespace kv::ui {

std::string g_message_title = "Korvell:";
int g_updating_controls = 0;
int g_busy = 0;

bool commands_blocked()
{
    if (g_busy != 0)
        return true;
    return QApplication::activeModalWidget() != nullptr;
}

} // namespace kv::ui
