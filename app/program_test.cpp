// The program itself, started as a separate process the way a user starts it.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

QString program_path()
{
    const char* dir = std::getenv("KORVELL_PROGRAM_DIR");
    return QDir(dir != nullptr ? QString::fromLocal8Bit(dir) : QString(".")).filePath("korvell");
}

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(runtime_.isValid());
        ASSERT_TRUE(QFileInfo::exists(program_path())) << program_path().toStdString();
    }

    std::unique_ptr<QProcess> start(const QStringList& args, bool check_leaks = true)
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", runtime_.path());
        env.insert("XDG_RUNTIME_DIR", runtime_.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("KORVELL_UNATTENDED", "1");
        if (!check_leaks)
            env.insert("ASAN_OPTIONS", "detect_leaks=0");
        process->setProcessEnvironment(env);
        process->start(program_path(), args);
        process->waitForStarted(10000);
        return process;
    }

    bool wait_for_lock()
    {
        const QString lock = QDir(runtime_.path()).filePath("Korvell7911082005.lock");
        for (int i = 0; i < 600; ++i) {
            if (QFileInfo::exists(lock))
                return true;
            QThread::msleep(50);
        }
        return false;
    }

    static QString errors_of(QProcess& p) { return QString::fromUtf8(p.readAllStandardError()); }

    QTemporaryDir runtime_;
};

TEST_F(ProgramTest, SecondCopyIsRefusedAndACrashedCopyDoesNotBlock)
{
    // The first copy runs until it is killed, which leaves its lock behind as a crash would.
    auto first = start({}, false);
    ASSERT_TRUE(wait_for_lock());

    auto second = start({});
    ASSERT_TRUE(second->waitForFinished(60000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_TRUE(errors_of(*second).contains(QString::fromUtf8("Korvell 已经启动，请不要重复运行！")));
    EXPECT_EQ(first->state(), QProcess::Running);

    first->kill();
    first->waitForFinished(10000);
    ASSERT_TRUE(QFileInfo::exists(QDir(runtime_.path()).filePath("Korvell7911082005.lock")));

    // The next start gets past the lock: asked to print a file that is not there, it
    // says the file did not open and ends the program with a failure code.
    auto third = start({"-Print", "/nonexistent/label.kvd"});
    ASSERT_TRUE(third->waitForFinished(60000));
    const QString errors = errors_of(*third);
    EXPECT_FALSE(errors.contains(QString::fromUtf8("已经启动"))) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QString::fromUtf8("文件打开失败"))) << errors.toStdString();
    EXPECT_EQ(third->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(third->exitCode(), 1);
}

} // namespace
