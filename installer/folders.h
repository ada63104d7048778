#pragma once
// Where the product goes: ~/.local/opt/<name> for a user, /opt/<name> for root.

#include <string>

namespace kv::installer {

bool running_as_root();

// The folder installs go under when the package asks for the programs folder.
std::string install_base(bool root, const std::string& home);

// The folder box's first text from the package's default folder:
// - Windows separators become '/';
// - a drive prefix ("D:") is dropped and the rest counts from the top of the user's
//   own space (the home folder, or "/" for root), as "D:\Tool" counted from its drive;
// - an absolute folder stays as it is;
// - a relative one goes under install_base() when under_program_files is set, else
//   from the top of the user's own space.
std::string default_install_folder(const std::string& default_folder, bool under_program_files, bool root,
                                   const std::string& home);

// The install folder from the folder box's text: spaces around it and one final '/'
// removed, a leading "~/" taken from home, a relative folder made absolute against the
// working folder. "" when nothing is left ("/" alone counts as empty).
std::string install_folder_from_text(const std::string& text, const std::string& home);

} // namespace kv::installer
