// Starts the designer the way the program does, waits until the window is laid out and saves
// a picture of it: korvell_screenshot out.png [milliseconds]
#include "app/globals.h"
#include "app/main_window.h"
#include "app/program.h"
#include "app/services.h"
#include "platform/ui/ui_state.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: korvell_screenshot out.png [milliseconds]\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const int wait_ms = argc > 2 ? std::atoi(argv[2]) : 1500;
    kv::ui::set_text_translator([](const std::string& t) { return kv::ui_text(t); });
    kv::initialise_globals();
    kv::load_startup_settings();
    QPointer<kv::MainWindow> window = kv::open_main_window();
    int rc = 0;
    QTimer::singleShot(wait_ms, &app, [&]() {
        QPixmap shot = window->grab();
        if (!shot.save(out)) {
            std::fprintf(stderr, "cannot write %s\n", argv[1]);
            rc = 1;
        }
        window->close();
        app.quit();
    });
    app.exec();
    delete window.data();
    kv::finalise_program();
    return rc;
}
