#pragma once
// korsetup --uninstall <dir>: removes what the install into <dir> recorded in its
// "uninstall.ini": the listed files and links, the listed folders when they are empty
// (files the user made there stay), the desktop integration files, the default
// applications and the uninstall entry of the key store.

#include <string>

namespace kv::installer {

struct UninstallResult {
    bool ok = false;
    int removed = 0;
    std::string message; // why it could not run
};

// Removes without asking.
UninstallResult uninstall_product(const std::string& install_dir);

// The command: asks first, then reports. Returns the process exit code.
int run_uninstall_command(const std::string& install_dir);

} // namespace kv::installer
