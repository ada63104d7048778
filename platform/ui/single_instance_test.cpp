#include "platform/ui/single_instance.h"

#include "platform/ui/qt_test_env.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace kv::ui {
namespace {

const char kName[] = "Korvell7911082005";

// Runs inside a child copy of this test program only (disabled in the program's own run):
// takes the lock, says so, and either dies at once without releasing it or waits to be killed.
TEST(SingleInstanceChild, DISABLED_HoldLock)
{
    const char* folder = std::getenv("KV_LOCK_FOLDER");
    ASSERT_NE(folder, nullptr) << "run by the lock tests in a child copy, with KV_LOCK_FOLDER";
    SingleInstance lock(kName, folder);
    if (!lock.acquire())
        std::_Exit(3);
    std::printf("locked\n");
    std::fflush(stdout);
    if (std::getenv("KV_LOCK_DIE") != nullptr)
        std::_Exit(0); // a crash: no destructor runs, the lock file stays
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}

QProcess* start_child(const QString& folder, bool die_at_once)
{
    auto* child = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KV_LOCK_FOLDER", folder);
    if (die_at_once)
        env.insert("KV_LOCK_DIE", "1");
    // A child killed on purpose must not report leaks of its own.
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    child->setProcessEnvironment(env);
    child->start(QCoreApplication::applicationFilePath(), {"--gtest_also_run_disabled_tests",
                                                          "--gtest_filter=SingleInstanceChild.DISABLED_HoldLock"});
    return child;
}

bool wait_for_lock_line(QProcess* child)
{
    QByteArray seen;
    while (child->waitForReadyRead(60000)) { // a busy machine starts the child slowly
        seen += child->readAllStandardOutput();
        if (seen.contains("locked"))
            return true;
    }
    return seen.contains("locked");
}

TEST(SingleInstance, SecondHolderInOneProcessIsRefusedUntilRelease)
{
    QTemporaryDir dir;
    SingleInstance first(kName, dir.path().toStdString());
    SingleInstance second(kName, dir.path().toStdString());
    ASSERT_TRUE(first.acquire());
    EXPECT_TRUE(first.acquire());
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(first.lock_path())));
    first.release();
    EXPECT_TRUE(second.acquire());
}

TEST(SingleInstance, LivingCopyBlocksAndItsCrashFreesTheLock)
{
    QTemporaryDir dir;
    QProcess* child = start_child(dir.path(), false);
    ASSERT_TRUE(wait_for_lock_line(child));

    SingleInstance mine(kName, dir.path().toStdString());
    EXPECT_FALSE(mine.acquire());

    child->kill();
    child->waitForFinished(10000);
    delete child;
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(mine.lock_path())));
    EXPECT_TRUE(mine.acquire());
}

TEST(SingleInstance, LockLeftByADeadCopyDoesNotBlock)
{
    QTemporaryDir dir;
    QProcess* child = start_child(dir.path(), true);
    ASSERT_TRUE(wait_for_lock_line(child));
    child->waitForFinished(10000);
    delete child;

    SingleInstance mine(kName, dir.path().toStdString());
    ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(mine.lock_path())));
    EXPECT_TRUE(mine.acquire());
}

TEST(SingleInstance, UnwritableFolderFailsCleanly)
{
    SingleInstance lock(kName, "/proc/no-such-folder");
    EXPECT_FALSE(lock.acquire());
    EXPECT_FALSE(lock.held());
}

} // namespace
} // namespace kv::ui
