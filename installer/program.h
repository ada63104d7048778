#pragma once
// Korsetup as its main() runs it, on the application main() made.

#include <string>
#include <vector>

namespace kv::installer {

// Installs from the package named by the arguments, or removes an install with
// "--uninstall <folder>". Returns the process exit code.
int run_korsetup(const std::vector<std::string>& arguments);

} // namespace kv::installer
