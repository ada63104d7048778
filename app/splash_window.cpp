/*
 * Takes a program-wide lock, opens the translation and hands over to the main window from the
 * event loop. The lock sits in a function static, not in the window, so it can outlive the splash
 * and is dropped by a refused start or by release_instance_lock.
 */
#include "app/splash_window.h"

#include "app/globals.h"
#include "app/program.h"
#include "app/services.h"
#include "platform/ui/messages.h"
#include "platform/ui/single_instance.h"

#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace kv {

namespace {
std::unique_ptr<ui::SingleInstance>& instance_lock()
{
    static std::unique_ptr<ui::SingleInstance> lock;
    return lock;
}
} // namespace

void release_instance_lock() { instance_lock().reset(); }

SplashWindow::SplashWindow(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName("SplashWindow");
    setStyleSheet("background-color: rgb(40, 70, 120); color: white;");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(30, 30, 30, 30);
    auto* name = new QLabel("<h1>Korvell</h1>", this);
    name->setObjectName("名称标签");
    purpose_ = new QLabel(this);
    purpose_->setObjectName("说明标签");
    status_ = new QLabel(this);
    status_->setObjectName("状态标签");
    show_texts();
    layout->addWidget(name);
    layout->addWidget(purpose_);
    layout->addStretch(1);
    layout->addWidget(status_);
    setFixedSize(420, 220);
}

void SplashWindow::show_texts()
{
    purpose_->setText(QString::fromStdString(ui_text("条码标签设计与打印系统")));
    status_->setText(QString::fromStdString(ui_text("正在启动……")));
}

bool SplashWindow::start(std::function<void()> open_main_window)
{
    auto& lock = instance_lock();
    if (!lock)
        lock = std::make_unique<ui::SingleInstance>("Korvell7911082005");
    // The language comes first: even the refusal below is shown in it.
    open_translation(ui_language_setting());
    // The window was made before the language was known.
    show_texts();
    if (!lock->acquire()) {
        ui::show_message(ui_text("Korvell 已经启动，请不要重复运行！"), ui::MessageIcon::Warning);
        lock.reset();
        return false;
    }
    // move() sets the top left corner, so half the window is taken off the screen's centre: on a
    // 1920 x 1080 screen at the origin, (959, 539) less (209, 109) gives (750, 430).
    if (QScreen* screen = this->screen())
        move(screen->geometry().center() - rect().center());
    show();
    // The || binds tighter than the ?:, so either condition alone gives 0.
    delay_ms_ = start_screen_setting() || printing_ ? 0 : 400;
    // Even a delay of 0 runs the callback from the event loop, after start() has returned. With
    // this as context, it is dropped if the window is destroyed first.
    QTimer::singleShot(delay_ms_, this, [open_main_window]() { open_main_window(); });
    return true;
}

} // namespace kv
