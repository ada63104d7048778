/*
 * Keeps one process-wide table of callbacks and answers through it: a read whose callback is not
 * filled gives back the caller's fallback, and the program folder falls back to ".".
 */
#include "setup/setup_links.h"

#include "platform/text/shell_services.h"

namespace kv {

SetupLinks& setup_links()
{
    static SetupLinks links;
    return links;
}

std::string setup_program_folder()
{
    const auto& folder = shell_services().program_folder;
    return slot_filled(folder, "shell_services.program_folder") ? folder() : std::string(".");
}

std::string setup_read(const std::string& section, const std::string& key, const std::string& fallback)
{
    return slot_filled(setup_links().read_setting, "setup_links.read_setting") ?
        setup_links().read_setting(section, key, fallback) : fallback;
}

void setup_write(const std::string& section, const std::string& key, const std::string& value)
{
    call_slot(setup_links().write_setting, "setup_links.write_setting", section, key, value);
}

QWidget* setup_main_window()
{
    return shell_main_window();
}

std::string template_root()
{
    // With no program folder set this is "./Template", relative to the working directory.
    return setup_program_folder() + "/Template";
}

} // namespace kv
