// A label file dragged from another program and dropped with the pointer, the way a user
// drops one from a file manager: the program runs on a private X server with a window
// manager, the drag comes from a small program of the test's own (testing/drag_source.cpp)
// and the pointer is moved with xdotool. Nothing here runs offscreen: the drop goes
// through the window system's drag protocol and the modality of the new-label window.
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Generous: the program starts with the sanitizers on, on a machine that may be busy.
constexpr int kDeadlineMs = 120000;

// Asks `done` again until it holds or the deadline passes; the pause between two looks
// only spares the processor.
bool wait_until(const std::function<bool()>& done, int timeout_ms = kDeadlineMs)
{
    const QDeadlineTimer deadline(timeout_ms);
    while (true) {
        if (done())
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
}

QString program_path()
{
    const char* dir = std::getenv("KORVELL_PROGRAM_DIR");
    return QDir(dir != nullptr ? QString::fromLocal8Bit(dir) : QString(".")).filePath("korvell");
}

struct Window {
    QString id, name;
    QRect frame;
};

// One private X server with openbox on it, and the programs started on it.
class LabelDropTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder_.isValid());
        for (const char* tool : {"Xvfb", "openbox", "xdotool"})
            ASSERT_FALSE(QStandardPaths::findExecutable(tool).isEmpty())
                << tool << " is not installed (scripts/install-deps.sh installs it)";
        ASSERT_TRUE(QFileInfo::exists(program_path())) << program_path().toStdString();
        ASSERT_TRUE(QFileInfo::exists(KORVELL_DRAG_SOURCE)) << KORVELL_DRAG_SOURCE;
        for (const char* sub : {"home", "run"})
            ASSERT_TRUE(QDir(folder_.path()).mkpath(sub));
        QFile::setPermissions(path("run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        // The server names its display on the descriptor it is given: its standard output.
        xvfb_ = start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"});
        QByteArray number;
        ASSERT_TRUE(wait_until([&] {
            xvfb_->waitForReadyRead(50);
            number += xvfb_->readAllStandardOutput();
            return number.contains('\n') || xvfb_->state() != QProcess::Running;
        })) << "Xvfb named no display";
        ASSERT_EQ(xvfb_->state(), QProcess::Running)
            << "Xvfb could not start: " << xvfb_->readAllStandardError().toStdString();
        display_ = ":" + QString::fromLatin1(number.trimmed());
        openbox_ = start("openbox", {"--sm-disable"});
        // The window manager is up once it has set up its desktops.
        ASSERT_TRUE(wait_until([&] { return xdotool({"get_num_desktops"}).has_value(); }))
            << "openbox did not start on " << display_.toStdString();
    }

    void TearDown() override
    {
        for (auto it = started_.rbegin(); it != started_.rend(); ++it)
            stop(**it);
    }

    QString path(const QString& name) const { return QDir(folder_.path()).filePath(name); }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display_);
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("HOME", path("home"));
        env.insert("XDG_RUNTIME_DIR", path("run"));
        // The program is ended by the test, not closed by a user.
        env.insert("ASAN_OPTIONS", "detect_leaks=0:abort_on_error=0");
        return env;
    }

    QProcess* start(const QString& program, const QStringList& args)
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment());
        process->start(program, args);
        process->waitForStarted(kDeadlineMs);
        started_.push_back(std::move(process));
        return started_.back().get();
    }

    static void stop(QProcess& p)
    {
        if (p.state() == QProcess::NotRunning)
            return;
        p.terminate();
        if (!p.waitForFinished(5000)) {
            p.kill();
            p.waitForFinished(5000);
        }
    }

    // xdotool's output, or nothing when it failed.
    std::optional<QString> xdotool(const QStringList& args) const
    {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start("xdotool", args);
        if (!p.waitForFinished(kDeadlineMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return std::nullopt;
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    void pointer(const QStringList& args) const { ASSERT_TRUE(xdotool(args).has_value()) << args.join(' ').toStdString(); }

    // The mapped windows of a process, with their names and places on the screen.
    std::vector<Window> windows_of(const QProcess& p) const
    {
        std::vector<Window> out;
        const auto ids = xdotool({"search", "--onlyvisible", "--pid", QString::number(p.processId())});
        if (!ids)
            return out;
        for (const QString& id : ids->split('\n', Qt::SkipEmptyParts)) {
            const auto name = xdotool({"getwindowname", id});
            const auto shape = xdotool({"getwindowgeometry", "--shell", id});
            if (!name || !shape)
                continue;
            QMap<QString, int> v;
            for (const QString& line : shape->split('\n')) {
                const auto parts = line.split('=');
                if (parts.size() == 2)
                    v[parts[0]] = parts[1].toInt();
            }
            out.push_back({id, *name, QRect(v["X"], v["Y"], v["WIDTH"], v["HEIGHT"])});
        }
        return out;
    }

    std::optional<Window> window_named(const QProcess& p, const QRegularExpression& name) const
    {
        for (const Window& w : windows_of(p))
            if (name.match(w.name).hasMatch())
                return w;
        return std::nullopt;
    }

    // Reads the drag source's lines until one starts with `what`; its number.
    std::optional<int> said(QProcess& source, const QString& what, int timeout_ms = kDeadlineMs)
    {
        std::optional<int> value;
        wait_until(
            [&] {
                while (source.canReadLine() || source.waitForReadyRead(20)) {
                    const QString line = QString::fromUtf8(source.readLine()).trimmed();
                    heard_ << line;
                    if (line.startsWith(what + " ")) {
                        value = line.mid(what.size() + 1).toInt();
                        return true;
                    }
                }
                return source.state() != QProcess::Running && !source.canReadLine();
            },
            timeout_ms);
        return value;
    }

    QTemporaryDir folder_;
    QString display_;
    QProcess* xvfb_ = nullptr;
    QProcess* openbox_ = nullptr;
    QStringList heard_;
    std::vector<std::unique_ptr<QProcess>> started_;
};

const QRegularExpression kNewLabelWindow("^新建标签$");
const QRegularExpression kMainWindow("^Korvell ");

struct DropCase {
    const char* what;
    bool opened_by_ctrl_n; // else the one start-up opens
    bool on_main_window;   // else on the new-label window itself
};

// A point of the main window clear of the other two windows (and a margin round them).
std::optional<QPoint> clear_point(const QRect& main, const QRect& dialog, const QRect& source)
{
    const QRect inner = main.adjusted(20, 80, -20, -40);
    for (int y = inner.top(); y <= inner.bottom(); y += 20)
        for (int x = inner.left(); x <= inner.right(); x += 20) {
            const QPoint p(x, y);
            if (!dialog.adjusted(-20, -20, 20, 20).contains(p) && !source.adjusted(-20, -20, 20, 20).contains(p))
                return p;
        }
    return std::nullopt;
}

class LabelDrop : public LabelDropTest, public ::testing::WithParamInterface<DropCase> {};

// The new-label window closes and the dropped label opens, the program running on, whether
// the label is dropped on that window or on the main window it blocks.
TEST_P(LabelDrop, ClosesTheNewLabelWindowAndOpensTheLabel)
{
    const DropCase c = GetParam();
    const QString label = QFileInfo(program_path()).dir().filePath("Template/_画条码图形/条码标签示例.kvd");
    ASSERT_TRUE(QFileInfo::exists(label)) << label.toStdString();
    const QString dropped = path("dropped.kvd");
    ASSERT_TRUE(QFile::copy(label, dropped));

    QProcess* korvell = start(program_path(), {});
    std::optional<Window> dialog;
    ASSERT_TRUE(wait_until([&] { return (dialog = window_named(*korvell, kNewLabelWindow)).has_value(); }))
        << "the start-up new-label window did not open";
    if (c.opened_by_ctrl_n) {
        // Escape goes to the window as it stands when pressed: a window still being mapped
        // may refuse it, so press it again until the window has closed.
        ASSERT_TRUE(wait_until([&] {
            const auto d = window_named(*korvell, kNewLabelWindow);
            if (!d)
                return true;
            xdotool({"windowactivate", "--sync", d->id});
            xdotool({"key", "--window", d->id, "Escape"});
            return wait_until([&] { return !window_named(*korvell, kNewLabelWindow); }, 2000);
        })) << "Escape did not close the start-up new-label window";
        // A busy machine maps the main window again some time after the dialog has gone.
        std::optional<Window> shown;
        ASSERT_TRUE(wait_until([&] { return (shown = window_named(*korvell, kMainWindow)).has_value(); }))
            << "the main window did not show after the start-up window closed";
        pointer({"windowactivate", "--sync", shown->id});
        pointer({"key", "--clearmodifiers", "ctrl+n"});
        ASSERT_TRUE(wait_until([&] { return (dialog = window_named(*korvell, kNewLabelWindow)).has_value(); }))
            << "Ctrl+N opened no new-label window";
    }
    std::optional<Window> main;
    ASSERT_TRUE(wait_until([&] { return (main = window_named(*korvell, kMainWindow)).has_value(); }));

    QProcess* source = start(KORVELL_DRAG_SOURCE, {dropped});
    ASSERT_TRUE(said(*source, "ready")) << heard_.join('\n').toStdString();
    std::optional<Window> from;
    ASSERT_TRUE(wait_until([&] { return (from = window_named(*source, QRegularExpression("^korvell-drag-source$"))).has_value(); }));
    // Down in the lower left corner, over the main window and clear of the new-label window.
    pointer({"windowmove", "--sync", from->id, "0", QString::number(1024 - 160)});
    ASSERT_TRUE(wait_until([&] {
        from = window_named(*source, QRegularExpression("^korvell-drag-source$"));
        return from && !from->frame.intersects(dialog->frame) && from->frame.bottom() < 1024;
    }));
    pointer({"windowactivate", "--sync", from->id});

    const QPoint start_at = from->frame.center();
    QPoint drop_at = dialog->frame.center();
    if (c.on_main_window) {
        const auto clear = clear_point(main->frame, dialog->frame, from->frame);
        ASSERT_TRUE(clear) << "no part of the main window is clear of the other windows";
        drop_at = *clear;
    }
    pointer({"mousemove", "--sync", QString::number(start_at.x()), QString::number(start_at.y())});
    pointer({"mousedown", "1"});
    for (int step = 1; step <= 10; ++step) {
        const QPoint at = start_at + (drop_at - start_at) * step / 10;
        pointer({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())});
    }
    // The drop is made once the window under the pointer has taken the drag.
    const auto action = said(*source, "action", 30000);
    pointer({"mouseup", "1"});
    ASSERT_TRUE(action.has_value()) << "the window under the pointer did not answer the drag\n"
                                    << heard_.join('\n').toStdString();
    EXPECT_NE(*action, int(Qt::IgnoreAction)) << "the window refused the drag";
    const auto ended = said(*source, "ended");
    ASSERT_TRUE(ended.has_value()) << heard_.join('\n').toStdString();
    EXPECT_NE(*ended, int(Qt::IgnoreAction)) << "the drop was not taken";

    ASSERT_TRUE(wait_until([&] {
        const auto m = window_named(*korvell, kMainWindow);
        return korvell->state() != QProcess::Running || (m && m->name.endsWith(dropped));
    })) << "the dropped label did not open";
    ASSERT_EQ(korvell->state(), QProcess::Running)
        << "the program ended: " << korvell->readAllStandardError().right(4000).toStdString();
    EXPECT_FALSE(window_named(*korvell, kNewLabelWindow)) << "the new-label window is still open";
    // Still answering: a second Ctrl+N opens the window again over the dropped label.
    pointer({"windowactivate", "--sync", window_named(*korvell, kMainWindow)->id});
    pointer({"key", "--clearmodifiers", "ctrl+n"});
    EXPECT_TRUE(wait_until([&] { return window_named(*korvell, kNewLabelWindow).has_value(); }));
    EXPECT_EQ(korvell->state(), QProcess::Running);
}

INSTANTIATE_TEST_SUITE_P(Drops, LabelDrop,
                         ::testing::Values(DropCase{"StartUpWindow", false, false},
                                           DropCase{"CtrlNWindow", true, false},
                                           DropCase{"MainWindowUnderStartUpWindow", false, true},
                                           DropCase{"MainWindowUnderCtrlNWindow", true, true}),
                         [](const ::testing::TestParamInfo<DropCase>& i) { return std::string(i.param.what); });

} // namespace
