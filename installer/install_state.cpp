/*
 * Holds the state the parts of a running install share, and the dialogs for a fatal error and for
 * leaving early. Errors go through fail_install, which passes them to the handler if one is set.
 */
#include "installer/install_state.h"

#include "platform/ui/messages.h"

#include <QCoreApplication>

#include <cstdlib>

namespace kv::installer {

std::string g_package_path;
PackageHeader g_package;
std::string g_install_dir;
std::string g_main_program_path;
bool g_copying = false;
bool g_installed = false;
bool g_quit_requested = false;
std::string g_uninstaller_source;

// g_uninstaller_source and the fail handler keep their values.
void reset_install_state()
{
    g_package_path.clear();
    g_package = PackageHeader{};
    g_install_dir.clear();
    g_main_program_path.clear();
    g_copying = false;
    g_installed = false;
    g_quit_requested = false;
}

namespace {
// Built on first use, so a handler can be set even during static initialisation.
FailHandler& fail_handler()
{
    static FailHandler handler;
    return handler;
}
} // namespace

void set_fail_handler(FailHandler handler) { fail_handler() = std::move(handler); }

void show_install_error(const std::string& message, QWidget* parent)
{
    ui::MessageRequest request{"错误", message, ui::MessageIcon::Error, ui::MessageButtons::Ok};
    ui::show_message(request, parent);
}

// Returns only when a handler is set, so callers must be ready to go on after it.
void fail_install(const std::string& message)
{
    if (fail_handler()) {
        fail_handler()(message);
        return;
    }
    show_install_error(message);
    std::exit(1);
}

// True means stay: any answer but Yes. Once installed, it returns false without asking.
bool confirm_cancel_install(QWidget* parent)
{
    if (g_installed)
        return false;
    ui::MessageRequest request{
        "询问",
        "您确定要退出吗？\n\n安装还没有完成，如果您现在关闭安装程序，本软件将不会被安装到您的计算机中。\n\n"
        "您也可以稍后运行安装程序来完成安装。\n\n要继续安装，请单击“否”按钮。\n要退出安装，请单击“是”按钮。",
        ui::MessageIcon::Question, ui::MessageButtons::YesNo, ui::ANSWER_NO};
    return ui::show_message(request, parent) != ui::ANSWER_YES;
}

} // namespace kv::installer
