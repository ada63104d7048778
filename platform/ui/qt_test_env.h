#pragma once
// One QApplication for a test program, made before the first test and destroyed after the last.

#include "platform/ui/test_watch.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QTimer>

#include <gtest/gtest.h>

namespace kv::ui::testing {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "korvell-test";
        static char* argv[] = {name, nullptr};
        app_ = new QApplication(argc, argv);
    }
    void TearDown() override
    {
        delete app_;
        app_ = nullptr;
    }

private:
    QApplication* app_ = nullptr;
};

inline ::testing::Environment* const qt_environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Delivers what is queued: posted events, queued calls and zero-delay timers, and what
// those queue in turn. A marker posted at the lowest priority comes back once the events
// posted before it have been delivered; rounds go on until one passes without a queued
// call or zero-delay timer. False when that has not happened within `timeout_ms`
// (something keeps queueing). A timer with a delay is not waited for, nor counted when it
// fires within a slow round: wait for the state it brings about instead. Qt 6 runs a
// zero-delay QTimer::singleShot as a queued call; its QSingleShotTimer always has a delay.
inline bool deliver_queued_events(int timeout_ms = 10000)
{
    class Watcher : public QObject {
    public:
        static QEvent::Type marker_type()
        {
            static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
            return type;
        }
        bool marker_back = false;
        int queued_delivered = 0;

    protected:
        bool event(QEvent* e) override
        {
            if (e->type() != marker_type())
                return QObject::event(e);
            marker_back = true;
            return true;
        }
        bool eventFilter(QObject* receiver, QEvent* e) override
        {
            if (e->type() == QEvent::MetaCall)
                ++queued_delivered;
            else if (e->type() == QEvent::Timer)
                if (const auto* timer = qobject_cast<const QTimer*>(receiver); timer && timer->interval() == 0)
                    ++queued_delivered;
            return false;
        }
    };
    Watcher watcher;
    QCoreApplication::instance()->installEventFilter(&watcher);
    const QDeadlineTimer deadline(timeout_ms);
    bool quiet = false;
    while (!quiet && !deadline.hasExpired()) {
        watcher.marker_back = false;
        watcher.queued_delivered = 0;
        QCoreApplication::postEvent(&watcher, new QEvent(Watcher::marker_type()), Qt::LowEventPriority);
        while (!watcher.marker_back && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Zero-delay timers started by the last deliveries are due now.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        quiet = watcher.marker_back && watcher.queued_delivered == 0;
    }
    QCoreApplication::instance()->removeEventFilter(&watcher);
    return quiet;
}

} // namespace kv::ui::testing
