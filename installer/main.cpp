// Korsetup: installs from a package data file, or removes an install with
// "korsetup --uninstall <folder>".
#include "installer/backdrop_window.h"
#include "installer/install_state.h"
#include "installer/uninstall.h"

#include <QApplication>

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setApplicationName("korsetup");
    app.setQuitOnLastWindowClosed(false);
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    if (arguments.size() == 2 && arguments[0] == "--uninstall")
        return kv::installer::run_uninstall_command(arguments[1]);

    kv::installer::g_uninstaller_source = QCoreApplication::applicationFilePath().toStdString();
    if (!kv::installer::load_install_package(arguments))
        return 1;
    auto* backdrop = new kv::installer::InstallerBackdropWindow;
    QObject::connect(backdrop, &QWidget::destroyed, &app, &QCoreApplication::quit);
    backdrop->setAttribute(Qt::WA_DeleteOnClose);
    backdrop->start();
    return app.exec();
}
