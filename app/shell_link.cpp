#include "app/shell_link.h"

#include "app/document_link.h"
#include "app/main_window.h"
#include "app/settings.h"
#include "panels/position_boxes.h"
#include "platform/text/shell_services.h"
#include "platform/ui/messages.h"

#include <QPointer>

namespace kv {

void link_shell(MainWindow* window)
{
    ShellServices& s = shell_services();
    QPointer<MainWindow> w = window;
    s.main_window = [w]() -> QWidget* { return w.data(); };
    s.show_error = [w](const std::string& text) {
        ui::show_message(text, ui::MessageIcon::Error, ui::MessageButtons::Ok, w.data());
    };
    s.program_folder = [] { return program_folder(); };
    s.draw_all_objects = [] { draw_all_objects(); };
    s.show_selection_size = [] { panels::show_selection_size(); };
}

void unlink_shell() { reset_shell_services(); }

} // namespace kv
