#pragma once

#include <QWidget>

#include <functional>

namespace kv {

// The start-up window: keeps a second copy from starting, stores the command line and opens
// the main window at once ("Start screen" = "1") or after 400 ms.
class SplashWindow : public QWidget {
    Q_OBJECT
public:
    explicit SplashWindow(QWidget* parent = nullptr);

    // False when another copy runs: the message has been shown and the program must end.
    bool start(std::function<void()> open_main_window);
    int delay_ms() const { return delay_ms_; }

private:
    int delay_ms_ = 400;
};

} // namespace kv
