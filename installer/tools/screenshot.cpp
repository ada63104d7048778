// Pictures of Korsetup to look at (run under xvfb-run with a temporary HOME):
//   korsetup_screenshot pages PACKAGE OUTDIR INSTALLDIR  every wizard page and the backdrop
//   korsetup_screenshot screen OUT.png                   the whole screen, e.g. while xdotool drives korsetup
#include "installer/backdrop_window.h"
#include "installer/install_state.h"
#include "installer/wizard_window.h"
#include "platform/ui/messages.h"

#include <QApplication>
#include <QLineEdit>
#include <QPixmap>
#include <QRadioButton>
#include <QScreen>

#include <cstdio>
#include <string>

using namespace kv::installer;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "screen" && argc == 3) {
        QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
        return shot.save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    }
    if (mode != "pages" || argc != 5) {
        std::fprintf(stderr, "usage: korsetup_screenshot pages PACKAGE OUTDIR INSTALLDIR | screen OUT.png\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[3]);
    // Messages go to stderr and are answered as if the box had been closed, so no modal box holds
    // up the run.
    kv::ui::set_message_hook([](const kv::ui::MessageRequest& r) {
        std::fprintf(stderr, "%s: %s\n", r.title.c_str(), r.text.c_str());
        return kv::ui::closed_answer(r.buttons);
    });
    g_uninstaller_source = QCoreApplication::applicationFilePath().toStdString();
    if (!load_install_package({argv[2]}))
        return 1;
    auto* backdrop = new InstallerBackdropWindow;
    backdrop->start();
    InstallWizardWindow* wizard = backdrop->wizard();
    // Handling one event can post others, such as layout and paint requests, so the queue is run
    // several times before a picture is taken.
    auto settle = [&]() {
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    };
    settle();
    QGuiApplication::primaryScreen()->grabWindow(0).save(out + "/backdrop.png");
    int shot = 0;
    // The first number counts the pictures and the second is the wizard's page, so two pictures of
    // one page get different names.
    auto save = [&]() { wizard->grab().save(out + QString("/page%1-%2.png").arg(++shot).arg(wizard->page())); };
    save();
    while (wizard->page() < 4) {
        if (wizard->page() == 1) {
            save();
            // Found by object name, here and for the folder field below: renaming the widget in
            // the wizard makes findChild return null.
            wizard->findChild<QRadioButton*>(QString::fromUtf8("接受单选框"))->setChecked(true);
        }
        wizard->on_wizard_next();
        settle();
        save();
    }
    // Set before the next step, so that the wizard leaves this page with INSTALLDIR instead of the
    // folder it had offered.
    wizard->findChild<QLineEdit*>(QString::fromUtf8("目录编辑框"))->setText(QString::fromLocal8Bit(argv[4]));
    wizard->on_wizard_next();
    settle();
    save();
    // The backdrop was made without a parent and exec() is not used here, so it is deleted by hand
    // while app still exists; wizard must not be used after this.
    delete backdrop;
    return 0;
}
