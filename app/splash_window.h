#pragma once

#include <QWidget>

#include <functional>

class QLabel;

namespace kv {

// The start-up window: keeps a second copy from starting, stores the command line and opens
// the main window at once ("Start screen" = "1", or a print run from the command line, which
// shows no window) or after 400 ms.
class SplashWindow : public QWidget {
    Q_OBJECT
public:
    explicit SplashWindow(QWidget* parent = nullptr);

    // False when another copy runs: the message has been shown and the program must end.
    bool start(std::function<void()> open_main_window);
    int delay_ms() const { return delay_ms_; }
    // A run from a script waits for no one looking at the start-up window.
    void set_printing_from_command_line(bool on) { printing_ = on; }

private:
    void show_texts();

    QLabel* purpose_ = nullptr;
    QLabel* status_ = nullptr;
    int delay_ms_ = 400;
    bool printing_ = false;
};

} // namespace kv
