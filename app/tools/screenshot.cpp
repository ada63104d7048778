// Starts the designer the way the program does, waits until the window is laid out and saves
// a picture of it: korvell_screenshot out.png [milliseconds [label.kvd]]
#include "app/globals.h"
#include "app/main_window.h"
#include "app/program.h"
#include "app/services.h"
#include "platform/ui/ui_state.h"

#include <QApplication>
#include <QWidget>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: korvell_screenshot out.png [milliseconds [label.kvd]]\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const int wait_ms = argc > 2 ? std::atoi(argv[2]) : 1500;
    kv::initialise_globals();
    kv::load_startup_settings();
    // A label given opens as it would from the command line.
    kv::g_command_line.clear();
    if (argc > 3)
        kv::g_command_line.emplace_back(argv[3]);
    // A window left open over the designer (a message, a question) is saved beside the
    // picture and closed, so the tool never waits for an answer.
    QTimer modal_closer;
    modal_closer.setInterval(200);
    QObject::connect(&modal_closer, &QTimer::timeout, [&]() {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modal->grab().save(out + ".modal.png");
            std::fprintf(stderr, "a window was open over the designer: %s.modal.png\n", argv[1]);
            modal->close();
        }
    });
    modal_closer.start();
    QPointer<kv::MainWindow> window = kv::open_main_window();
    int rc = 0;
    QTimer::singleShot(wait_ms, &app, [&]() {
        QPixmap shot = window ? window->grab() : QPixmap();
        if (shot.isNull() || !shot.save(out)) {
            std::fprintf(stderr, "cannot write %s\n", argv[1]);
            rc = 1;
        }
        if (window)
            window->close();
        app.quit();
    });
    app.exec();
    delete window.data();
    kv::finalise_program();
    return rc;
}
