// The watches the GUI tests wait with: a window that comes late is still answered, a watch
// that has ended never acts in a later window, and a window that never comes fails the test.
#include "platform/ui/messages.h"
#include "platform/ui/qt_test_env.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace kv::ui {
namespace {

using testing::ModalWatch;
using testing::StateWatch;
using testing::Watch;

TEST(TestWatch, AWindowThatComesLateIsStillAnswered)
{
    QString text;
    ModalWatch answer([&](QWidget* modal) {
        text = qobject_cast<QMessageBox*>(modal)->text();
        modal->close();
    });
    // Longer than a short timer would have waited for it.
    EXPECT_FALSE(Watch::wait_until([] { return false; }, 300));
    EXPECT_EQ(show_message("late", MessageIcon::Warning, MessageButtons::OkCancel), ANSWER_CANCEL);
    EXPECT_EQ(text, "late");
    EXPECT_EQ(answer.acted(), 1);
}

TEST(TestWatch, AnEndedWatchNeverActsInALaterWindow)
{
    int stale = 0;
    {
        ModalWatch gone([&](QWidget*) { ++stale; }, Watch::Optional);
    }
    ModalWatch cancelled([&](QWidget*) { ++stale; }, Watch::Optional);
    cancelled.cancel();
    int later = 0;
    QDialog dialog;
    {
        ModalWatch every(
            [&](QWidget* modal) {
                ++later;
                modal->close();
            },
            Watch::Every);
        for (int i = 0; i < 3; ++i)
            dialog.exec();
    }
    ModalWatch once([](QWidget* modal) { modal->close(); });
    dialog.exec();
    ModalWatch next([](QWidget* modal) { modal->close(); });
    dialog.exec();
    EXPECT_EQ(stale, 0);
    EXPECT_EQ(once.acted(), 1);
    EXPECT_EQ(next.acted(), 1);
    EXPECT_EQ(later, 3) << "the same window shown again is answered again";
}

TEST(TestWatch, AWindowThatNeverComesFailsTheTest)
{
    EXPECT_NONFATAL_FAILURE(
        {
            ModalWatch never([](QWidget*) {}, Watch::Once, 50);
            Watch::wait_until([] { return false; }, 300);
        },
        "did not come within 50 ms");
    // Made without a scope, it ends with the test, and acts in no later window.
    static int late = 0;
    EXPECT_NONFATAL_FAILURE(
        {
            testing::when_modal_opens([](QWidget* modal) {
                ++late;
                modal->close();
            });
            Watch::end_of_test();
        },
        "never came");
    QDialog later;
    later.setModal(true);
    later.show();
    EXPECT_FALSE(Watch::wait_until([] { return late > 0; }, 300));
    later.close();
    // A window that may come is not missed.
    ModalWatch maybe([](QWidget*) {}, Watch::Optional, 50);
    EXPECT_FALSE(maybe.wait(1, 300));
}

TEST(TestWatch, AStateIsActedOnInsideTheLoopThatReachesIt)
{
    int step = 0;
    int seen_at = -1;
    StateWatch watch([&] { return step >= 3; }, [&] { seen_at = step; });
    // A long command that lets events through between its steps.
    for (; step < 6; ++step)
        QCoreApplication::processEvents();
    EXPECT_EQ(seen_at, 3);
    EXPECT_EQ(watch.acted(), 1);
}

// What the settle helper delivers: zero-delay calls and what they queue in turn, by either
// form of zero-delay timer.
TEST(DeliverQueuedEvents, RunsZeroDelayCallsAndWhatTheyQueue)
{
    QObject context; // ends what is left with the test
    int single_shots = 0;
    std::function<void()> next = [&] {
        if (++single_shots < 3)
            QTimer::singleShot(0, &context, next);
    };
    QTimer::singleShot(0, &context, next);
    int timer_shots = 0;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (++timer_shots < 3)
            timer.start();
    });
    timer.start();
    EXPECT_TRUE(testing::deliver_queued_events(5000));
    EXPECT_EQ(single_shots, 3);
    EXPECT_EQ(timer_shots, 3);
}

// On a loaded machine a round is slow, so a timer with a delay that a window keeps
// re-arming fires within every round. That is not something queued: the rounds go quiet.
TEST(DeliverQueuedEvents, IsQuietBesideADelayedTimerThatFiresInEveryRound)
{
    QObject context; // ends the last shot with the test
    bool stop = false;
    int fired = 0;
    std::function<void()> rearm = [&] {
        if (stop)
            return;
        ++fired;
        QTimer::singleShot(1, &context, rearm);
        // A slow handler: the next shot is already due when it returns.
        QElapsedTimer busy;
        busy.start();
        while (busy.elapsed() < 3) {
        }
    };
    QTimer::singleShot(1, &context, rearm);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fired > 0; }, 5000));
    EXPECT_TRUE(testing::deliver_queued_events(3000));
    stop = true;
}

} // namespace
} // namespace kv::ui
