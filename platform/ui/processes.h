#pragma once
// Outside programs: always started with an argument list, never through a shell, so no
// text can be read as a command.

#include <string>
#include <vector>

namespace kv::ui {

// Starts the program and does not wait for it. False when it could not be started.
bool start_program(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& working_folder = {});

// Help topics are named as in the help file ("\korvell.chm::/code/9.htm"); the help is a
// folder "help" of HTML pages beside the program. Returns the page's path, "" for a topic
// that leaves the help folder or is malformed.
std::string help_topic_path(const std::string& program_folder, const std::string& topic);

// Opens a help topic in the desktop's viewer. False when the page is missing or the viewer
// could not be started.
bool open_help_topic(const std::string& program_folder, const std::string& topic);

} // namespace kv::ui
