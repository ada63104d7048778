#pragma once
// The installer's state for its whole run, and the two questions several windows ask.

#include "installer/package.h"

#include <functional>
#include <string>

class QWidget;

namespace kv::installer {

extern std::string g_package_path;      // the package named on the command line
extern PackageHeader g_package;         // its header as read at start-up
extern std::string g_install_dir;       // ends with '/' from the start of the install run
extern std::string g_main_program_path; // the installed main program, "" when none
extern bool g_copying;                  // true while copying; Cancel clears it to ask for a stop
extern bool g_installed;                // the install run has finished
extern bool g_quit_requested;           // the close box was answered with quit during copying
// The program copied into the install folder as its uninstaller: this installer itself.
extern std::string g_uninstaller_source;

void reset_install_state();

// Shows the message (title "错误", error icon), then ends the installer. Tests replace
// the ending; the caller returns at once after it.
using FailHandler = std::function<void(const std::string& message)>;
void set_fail_handler(FailHandler handler);
void fail_install(const std::string& message);

// An error message (title "错误") that does not end the installer.
void show_install_error(const std::string& message, QWidget* parent = nullptr);

// The quit question. True = stay (No), false = quit (Yes); false at once when installed.
bool confirm_cancel_install(QWidget* parent = nullptr);

// The message a package that cannot be used gets.
inline constexpr const char* kBadPackageMessage = "读取或解析数据文件失败!";

} // namespace kv::installer
