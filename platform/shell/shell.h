#pragma once
// The desktop shell on Linux: the user's XDG folders, shortcuts as .desktop files, and
// outside tools run with argument lists (never a shell).

#include <string>
#include <vector>

namespace kv::shell {

// $HOME; "" when unset or relative.
std::string home_folder();
// $XDG_DATA_HOME and $XDG_CONFIG_HOME (relative values are ignored, as XDG asks), else
// ~/.local/share and ~/.config. "" when neither is known.
std::string data_home();
std::string config_home();
// Where menu entries live: data_home() + "/applications".
std::string applications_folder();
// The user's desktop folder as `xdg-user-dir DESKTOP` names it; ~/Desktop when the tool
// is missing or answers nothing usable.
std::string desktop_folder();

// Runs a tool with an argument list and waits (at most timeout_ms). True when it ran and
// exited with 0; its standard output goes to `output` when given.
bool run_tool(const std::string& program, const std::vector<std::string>& arguments,
              std::string* output = nullptr, int timeout_ms = 60000);

// A key value of a desktop entry: backslash, line breaks and tabs escaped.
std::string desktop_escape(const std::string& value);
// One argument of an Exec line: quoted only when it is empty or holds a character the
// key reserves (space, control characters, " ' \ > < ~ | & ; $ * ? # ( ) ` and %), with
// '"', '`', '$' and '\' escaped inside the quotes and '%' doubled. Field codes such as
// %f are passed by the caller as they are. Tools that split the line on spaces read an
// unquoted program path, so only what needs quotes gets them.
std::string desktop_exec_argument(const std::string& argument);

struct DesktopEntry {
    std::string type = "Application"; // "Application" or "Link"
    std::string name;
    std::string comment;
    std::string exec;         // an Exec line already built with desktop_exec_argument
    std::string path;         // working folder
    std::string url;          // for type Link
    std::string icon;
    std::vector<std::string> mime_types;
    std::vector<std::string> categories;
    bool no_display = false;
};

// The file's text (the keys in the order desktop-file-validate expects).
std::string desktop_entry_text(const DesktopEntry& entry);
// Writes atomically; `executable` gives mode 0755 (desktop launchers ask for it).
bool write_desktop_entry(const std::string& path, const DesktopEntry& entry, bool executable = false);

// A shortcut's file name: ".desktop" added unless the path ends in it (any case); a
// Windows ".lnk" ending is replaced.
std::string shortcut_file_path(const std::string& link_path);

// Makes a shortcut at link_path (see shortcut_file_path) to target: an executable file
// (or any target when `program` is set, for a program still to come) is started with
// `arguments` in its own folder; anything else is opened as a link. The folder of the
// shortcut must exist. False when it could not be written.
bool create_shortcut(const std::string& link_path, const std::string& target,
                     const std::vector<std::string>& arguments = {}, const std::string& icon = {},
                     bool program = false);

} // namespace kv::shell
