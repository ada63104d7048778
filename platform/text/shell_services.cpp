#include "platform/text/shell_services.h"

namespace kv {

ShellServices& shell_services()
{
    static ShellServices services;
    return services;
}

void reset_shell_services() { shell_services() = ShellServices{}; }

QWidget* shell_main_window() { return call_slot(shell_services().main_window, "shell_services.main_window"); }

void shell_show_error(const std::string& text)
{
    call_slot(shell_services().show_error, "shell_services.show_error", text);
}

std::string shell_program_folder()
{
    return call_slot(shell_services().program_folder, "shell_services.program_folder");
}

void shell_draw_all_objects() { call_slot(shell_services().draw_all_objects, "shell_services.draw_all_objects"); }

void shell_show_selection_size()
{
    call_slot(shell_services().show_selection_size, "shell_services.show_selection_size");
}

} // namespace kv
