#pragma once
// Watches for what a test waits for inside a call that blocks: a modal window that opens, a
// state a window reaches. For test programs only; any QApplication will do.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace kv::ui::testing {

// Waits for what a test expects to happen inside a call that blocks (a modal window that
// opens, a state the window reaches) and acts on it there. A watch ends when it goes out of
// scope, when it is cancelled, once it has acted (unless it acts on every one) and at the
// latest when the test ends, so that it never acts in a later test. A watch that expects
// its moment fails the test when that has not come by its deadline; it keeps watching, so
// that a window that opens late is still answered instead of leaving the test waiting.
class Watch : public QObject {
public:
    enum Flags { Once = 0, Every = 1, Optional = 2 };
    static constexpr int default_deadline_ms = 60000;

    ~Watch() override
    {
        cancel();
        auto& live = watches();
        live.erase(std::remove(live.begin(), live.end(), this), live.end());
    }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    // Stops watching: the action does not run again.
    void cancel()
    {
        if (cancelled_)
            return;
        cancelled_ = true;
        deadline_.stop();
        stop_watching();
    }
    bool cancelled() const { return cancelled_; }
    // How often the action has run.
    int acted() const { return acted_; }
    bool seen() const { return acted_ > 0; }
    // The watch belongs to no scope: the end of the test deletes it.
    void delete_at_test_end() { owned_ = true; }
    // Lets events run until the action has run `times` times in all; false at the deadline.
    bool wait(int times = 1, int timeout_ms = default_deadline_ms)
    {
        return wait_until([&] { return acted_ >= times; }, timeout_ms);
    }

    // Lets events run until `done` holds; false when it does not within `timeout_ms`.
    static bool wait_until(const std::function<bool()>& done, int timeout_ms = default_deadline_ms)
    {
        if (done())
            return true;
        const QDeadlineTimer deadline(timeout_ms);
        QEventLoop loop;
        QTimer tick;
        tick.setInterval(5);
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            if (done() || deadline.hasExpired())
                loop.quit();
        });
        tick.start();
        loop.exec();
        return done();
    }

    // Called when the test ends: ends every watch, deletes those that when_modal_opens
    // made, and fails the test for an expected moment that never came.
    static void end_of_test()
    {
        const std::vector<Watch*> live = watches();
        for (Watch* w : live) {
            if (w->expected() && !w->seen() && !w->cancelled() && !w->reported_)
                ADD_FAILURE() << w->what_ << " the test waited for never came";
            w->cancel();
            if (w->owned_)
                delete w;
        }
    }

protected:
    Watch(int flags, int deadline_ms, const char* what) : flags_(flags), what_(what)
    {
        watches().push_back(this);
        deadline_.setSingleShot(true);
        QObject::connect(&deadline_, &QTimer::timeout, this, [this, deadline_ms] {
            if (expected() && !seen()) {
                reported_ = true;
                ADD_FAILURE() << what_ << " the test waited for did not come within " << deadline_ms << " ms";
            }
        });
        deadline_.start(deadline_ms);
    }
    virtual void stop_watching() = 0;
    // Runs the action (a once-watch ends first, so that what the action opens is not its own).
    template <typename Action>
    void act(Action&& action)
    {
        if (cancelled_)
            return;
        if (!(flags_ & Every))
            cancel();
        deadline_.stop();
        ++acted_;
        action();
    }

private:
    static std::vector<Watch*>& watches()
    {
        static std::vector<Watch*> live;
        return live;
    }
    bool expected() const { return !(flags_ & Optional); }

    int flags_;
    const char* what_;
    QTimer deadline_;
    bool cancelled_ = false;
    bool reported_ = false;
    bool owned_ = false;
    int acted_ = 0;
};

// Hands each modal window (a dialog, a message box) that shows while the watch lives to
// `action`, inside that window's own event loop; by default only the first one, and a
// window is expected.
class ModalWatch : public Watch {
public:
    explicit ModalWatch(std::function<void(QWidget*)> action, int flags = Once, int deadline_ms = default_deadline_ms)
        : Watch(flags, deadline_ms, "the modal window"), action_(std::move(action))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~ModalWatch() override { cancel(); }

protected:
    void stop_watching() override
    {
        if (QCoreApplication* app = QCoreApplication::instance())
            app->removeEventFilter(this);
    }
    bool eventFilter(QObject* receiver, QEvent* e) override
    {
        if (e->type() == QEvent::Show && receiver->isWidgetType()) {
            auto* w = static_cast<QWidget*>(receiver);
            if (w->isWindow() && w->isModal()) {
                // Shown, its event loop starts next: act from inside that loop.
                QPointer<QWidget> shown(w);
                QTimer::singleShot(0, this, [this, shown] {
                    if (shown && shown->isVisible())
                        act([&] { action_(shown.data()); });
                });
            }
        }
        return false;
    }

private:
    std::function<void(QWidget*)> action_;
};

// Runs `action` once `ready` holds, looked at on every turn of whichever event loop runs
// (the loop of a long command that lets events through, a modal window's loop).
class StateWatch : public Watch {
public:
    StateWatch(std::function<bool()> ready, std::function<void()> action, int flags = Once,
               int deadline_ms = default_deadline_ms)
        : Watch(flags, deadline_ms, "the state"), ready_(std::move(ready)), action_(std::move(action))
    {
        QObject::connect(&poll_, &QTimer::timeout, this, [this] {
            if (ready_())
                act(action_);
        });
        poll_.start(0);
    }
    ~StateWatch() override { cancel(); }

protected:
    void stop_watching() override { poll_.stop(); }

private:
    std::function<bool()> ready_;
    std::function<void()> action_;
    QTimer poll_;
};

// Runs `action` on the next modal window that opens (the caller then opens it); the watch
// lasts until that window has shown or the test ends, and fails the test when the window
// does not come.
inline ModalWatch& when_modal_opens(std::function<void(QWidget*)> action,
                                    int deadline_ms = Watch::default_deadline_ms)
{
    auto* watch = new ModalWatch(std::move(action), Watch::Once, deadline_ms);
    watch->delete_at_test_end();
    return *watch;
}

namespace detail {
// Ends the watches of each test as it ends (end events reach this listener before the
// result printer, so a failure it adds is reported with the test).
class WatchesEndWithTheTest : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { Watch::end_of_test(); }
};
inline const bool watches_end_with_the_test =
    (::testing::UnitTest::GetInstance()->listeners().Append(new WatchesEndWithTheTest), true);
} // namespace detail

} // namespace kv::ui::testing
