/*
 * Either removes an install and returns that command's code at once, or loads a package, shows the
 * backdrop and stays in the event loop until the backdrop is destroyed.
 */
#include "installer/program.h"

#include "installer/backdrop_window.h"
#include "installer/install_state.h"
#include "installer/uninstall.h"
#include "platform/ui/qt_translation.h"

#include <QApplication>

namespace kv::installer {

int run_korsetup(const std::vector<std::string>& arguments)
{
    QCoreApplication::setApplicationName("korsetup");
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // Korsetup speaks Chinese: the buttons Qt puts on its boxes must too.
    ui::use_qt_translation("qtbase_zh_CN");
    if (arguments.size() == 2 && arguments[0] == "--uninstall")
        return run_uninstall_command(arguments[1]);

    g_uninstaller_source = QCoreApplication::applicationFilePath().toStdString();
    if (!load_install_package(arguments))
        return 1;
    auto* backdrop = new InstallerBackdropWindow;
    QObject::connect(backdrop, &QWidget::destroyed, qApp, &QCoreApplication::quit);
    // Closing alone would not end exec(), since quitting on the last closed window is off;
    // deletion on close emits destroyed, which quits.
    backdrop->setAttribute(Qt::WA_DeleteOnClose);
    backdrop->start();
    return QCoreApplication::exec();
}

} // namespace kv::installer
