// The programs themselves: korsetup refusing bad command lines and packages before it
// writes anything, and Korvell's own program folder packaged by the build, installed
// into a temporary HOME and started from there.
#include "installer/install_testing.h"
#include "installer/wizard_window.h"
#include "installer/uninstall.h"
#include "installer/uninstall_record.h"
#include "platform/ui/qt_test_env.h"

#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QPushButton>
#include <QRadioButton>
#include <QLineEdit>
#include <QThread>

#include <functional>
#include <map>

#include <unistd.h>

namespace kv::installer {
namespace {

using namespace testing;

QProcessEnvironment hermetic_environment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("KORVELL_UNATTENDED", "1");
    env.remove("KORVELL_PROGRAM_DIR"); // the program folder is the installed one
    return env;
}

struct Result {
    int exit_code = -1;
    std::string errors;
};

Result run_korsetup(const QStringList& arguments)
{
    QProcess p;
    p.setProcessEnvironment(hermetic_environment());
    p.start(KORSETUP_PATH, arguments);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardError().toStdString()};
}

std::vector<std::string> every_file(const std::string& folder)
{
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        out.push_back(e.path().string());
    std::sort(out.begin(), out.end());
    return out;
}

// Every entry under folder with what it holds: a file's bytes, a link's target, "/" for
// a folder.
std::map<std::string, std::string> every_entry(const std::string& folder)
{
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        const std::string path = e.path().string();
        if (e.is_symlink())
            out[path] = "-> " + fs::read_symlink(e.path()).string();
        else if (e.is_directory())
            out[path] = "/";
        else
            out[path] = read_file(path);
    }
    return out;
}

// What one listing has that the other has not, or holds otherwise, one path a line.
std::string differences(const std::map<std::string, std::string>& before, const std::map<std::string, std::string>& after)
{
    std::string out;
    for (const auto& [path, what] : after)
        if (!before.count(path))
            out += "left behind: " + path + "\n";
        else if (before.at(path) != what)
            out += "changed: " + path + "\n" + before.at(path) + "\n-- now --\n" + what + "\n";
    for (const auto& [path, what] : before)
        if (!after.count(path))
            out += "removed: " + path + "\n";
    return out;
}

using Korsetup = InstallerTest;

TEST_F(Korsetup, RefusesBadCommandLinesAndPackagesWithoutWritingAnything)
{
    PackageSpec good;
    good.files = {{PKG_FILE_MAIN_PROGRAM, "korvell", "", "x"}};
    good.uninstall_support = 1;
    good.desktop_shortcut = 1;
    const std::string bytes = write_package(good);
    PackageSpec escaping = good;
    escaping.files = {{0, "../../evil", "", "x"}};
    PackageSpec self_parent = good;
    self_parent.tree = {{1, false, "A", ""}};
    write_file(home.root + "/truncated.dat", bytes.substr(0, bytes.size() - 1));
    write_file(home.root + "/escaping.dat", write_package(escaping));
    write_file(home.root + "/self_parent.dat", write_package(self_parent));
    std::string big_endian = bytes;
    big_endian.replace(0, 4, std::string("\x02\xBB\xF4\xF8", 4));
    write_file(home.root + "/big_endian.dat", big_endian);
    // Packages cut where a record list starts: their counts are missing.
    const char* source = std::getenv("KORVELL_SOURCE_DIR");
    const std::string fixtures = std::string(source ? source : ".") + "/installer/testdata/";
    for (const char* name : {"cut_after_header.pkg", "cut_after_file_records.pkg"}) {
        const std::string fixture = read_file(fixtures + name);
        ASSERT_FALSE(fixture.empty()) << name;
        write_file(home.root + "/" + name, fixture);
    }
    const auto before = every_file(home.root);

    struct Case {
        QStringList arguments;
        std::string message;
    } cases[] = {
        {{}, "命令行错误!"},
        {{"a.dat", "b.dat"}, "命令行错误!"},
        {{QString::fromStdString(home.root + "/missing.dat")}, "数据文件名不存在!"},
        {{QString::fromStdString(home.root)}, "打开数据文件失败!"},
        {{QString::fromStdString(home.root + "/truncated.dat")}, kBadPackageMessage},
        {{QString::fromStdString(home.root + "/escaping.dat")}, kBadPackageMessage},
        {{QString::fromStdString(home.root + "/self_parent.dat")}, kBadPackageMessage},
        {{QString::fromStdString(home.root + "/big_endian.dat")}, kBadPackageMessage},
        {{QString::fromStdString(home.root + "/cut_after_header.pkg")}, kBadPackageMessage},
        {{QString::fromStdString(home.root + "/cut_after_file_records.pkg")}, kBadPackageMessage},
    };
    for (const auto& c : cases) {
        const Result r = run_korsetup(c.arguments);
        EXPECT_EQ(r.exit_code, 1) << c.message;
        EXPECT_NE(r.errors.find("错误 " + c.message), std::string::npos) << r.errors;
    }
    EXPECT_EQ(every_file(home.root), before);
}

TEST_F(Korsetup, UninstallUnattendedAnswersNoAndRemovesNothing)
{
    RecordingView view;
    PackageSpec s;
    s.files = {{PKG_FILE_MAIN_PROGRAM, "korvell", "", "x"}};
    ASSERT_EQ(install(s, home.root + "/K", view), InstallOutcome::done);
    const Result r = run_korsetup({"--uninstall", QString::fromStdString(home.root + "/K")});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(fs::exists(home.root + "/K/korvell"));
}

TEST_F(Korsetup, KorvellInstalledFromItsPackageOpensTheSampleLabel)
{
    // The package made by the build, read as korsetup reads it.
    g_package_path = KORVELL_PACKAGE_PATH;
    FileSource file;
    ASSERT_TRUE(file.open(g_package_path));
    ASSERT_EQ(check_package(file, g_package), PackageError::none);
    file.close();
    EXPECT_EQ(g_package.product_name, "Korvell");
    g_uninstaller_source = KORSETUP_PATH;
    RecordingView view;
    const std::string dir = home.root + "/opt/Korvell";
    ASSERT_EQ(install_package_files(dir, view), InstallOutcome::done);
    EXPECT_TRUE(view.run_box);
    const std::string label = dir + "/Template/_画条码图形/条码标签示例.kvd";
    ASSERT_TRUE(fs::exists(label));
    ASSERT_TRUE(fs::exists(dir + "/LANGUAGE/All.lngu"));
    // Access databases are read by the reader program beside korvell.
    EXPECT_EQ(::access((dir + "/korvell_access_reader").c_str(), X_OK), 0);
    EXPECT_TRUE(fs::exists(home.data + "/applications/Korvell/Korvell.desktop"));
    EXPECT_TRUE(fs::exists(home.data + "/applications/Korvell/卸载.desktop"));
    EXPECT_TRUE(fs::exists(home.desktop + "/Korvell.desktop"));
    // The program's launchers show its icon.
    for (const std::string& launcher : {home.data + "/applications/Korvell/Korvell.desktop", home.desktop + "/Korvell.desktop",
                                        home.data + "/applications/korvell.desktop"})
        EXPECT_NE(read_file(launcher).find("\nIcon=korvell\n"), std::string::npos) << launcher << "\n" << read_file(launcher);
    // So does the uninstaller's menu entry.
    const std::string uninstall_entry = home.data + "/applications/Korvell/卸载.desktop";
    EXPECT_NE(read_file(uninstall_entry).find("\nIcon=korvell\n"), std::string::npos) << read_file(uninstall_entry);
    EXPECT_EQ(QImage(QString::fromStdString(home.data + "/icons/hicolor/48x48/apps/korvell.png")).size(), QSize(48, 48));
    // The uninstall record names only what the install made.
    const std::vector<std::string> listed = numbered_values(record(dir), "uninstall");
    EXPECT_FALSE(listed.empty());
    for (const std::string& path : listed)
        EXPECT_TRUE(fs::exists(path)) << path;
    for (const auto& e : fs::recursive_directory_iterator(home.data))
        if (e.path().extension() == ".desktop") {
            std::string report;
            EXPECT_TRUE(desktop_file_valid(e.path().string(), &report)) << e.path() << "\n" << report;
        }
    EXPECT_NE(read_file(home.data + "/applications/korvell.quickprint.desktop")
                  .find("Exec=" + dir + "/korvell -Print %f\n"),
              std::string::npos);
    write_file(home.root + "/货架.kvd", "x");
    EXPECT_EQ(xdg_mime({"query", "filetype", home.root + "/货架.kvd"}), "application/x-korvell-label");
    EXPECT_EQ(xdg_mime({"query", "default", "application/x-korvell-label"}), "korvell.desktop");

    // Started as the desktop entry starts it: the program with the label as its argument.
    QProcess korvell;
    korvell.setProcessEnvironment(hermetic_environment());
    korvell.setWorkingDirectory(QString::fromStdString(dir));
    korvell.start(QString::fromStdString(dir + "/korvell"), {QString::fromStdString(label)});
    ASSERT_TRUE(korvell.waitForStarted(10000));
    // An opened label joins the recent files in the program folder's settings.
    std::string recent;
    QElapsedTimer t;
    t.start();
    while (recent.empty() && t.elapsed() < 30000 && korvell.state() == QProcess::Running) {
        QThread::msleep(100);
        recent = profile::read_profile_string(dir + "/Ksystem.ini", "Recent File List", "1", "");
    }
    const std::string errors = korvell.readAllStandardError().toStdString();
    korvell.kill();
    korvell.waitForFinished(5000);
    EXPECT_EQ(recent, label) << errors;

    // The uninstaller it brought removes it again.
    ASSERT_TRUE(fs::exists(dir + "/uninstall"));
    ASSERT_TRUE(uninstall_product(dir).ok);
    EXPECT_FALSE(fs::exists(home.root + "/opt"));
    EXPECT_FALSE(fs::exists(home.desktop + "/Korvell.desktop"));
    EXPECT_FALSE(fs::exists(home.data + "/applications/Korvell"));
    EXPECT_NE(xdg_mime({"query", "filetype", home.root + "/货架.kvd"}), "application/x-korvell-label");
}

// Korvell's package installed through the wizard into a folder that was there with an
// empty picture folder, run (its settings changed), installed again over itself, and
// uninstalled as its menu entry does it: the reinstall keeps the user's settings and
// brings the program files back, and the HOME is as it was, the folder that was there
// before, the user's default applications and the desktop databases included. Each home
// is tried in turn in the same HOME, which every uninstall leaves as it was, a MIME
// folder that is a link to another included.
TEST_F(Korsetup, UninstallRemovesExactlyWhatTheInstallMade)
{
    g_package_path = KORVELL_PACKAGE_PATH;
    {
        FileSource file;
        ASSERT_TRUE(file.open(g_package_path));
        ASSERT_EQ(check_package(file, g_package), PackageError::none);
    }
    g_uninstaller_source = KORSETUP_PATH;
    const std::string dir = home.root + "/opt/Korvell";
    fs::create_directories(dir + "/Picture Library");
    write_file(dir + "/笔记.txt", "the user's");
    write_file(home.config + "/mimeapps.list", "[Added Associations]\ntext/plain=gedit.desktop;\n");
    const std::string mime = home.data + "/mime";
    const struct {
        const char* what;
        std::function<void()> make;
    } homes[] = {
        {"a home without a MIME database", [] {}},
        {"a home with a MIME folder and no package in it", [&] { fs::create_directories(mime + "/packages"); }},
        {"a home with a MIME database of its own",
         [&] {
             write_file(mime + "/packages/notes.xml",
                        "<?xml version=\"1.0\"?>\n<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                        "  <mime-type type=\"text/x-user-notes\"><glob pattern=\"*.usernotes\"/></mime-type>\n"
                        "</mime-info>\n");
             ASSERT_TRUE(shell::run_tool("update-mime-database", {mime}));
         }},
        // As a dotfiles manager links it: the generator writes through the link.
        {"a home whose MIME folder is a link to one with no package in it",
         [&] {
             fs::remove_all(mime);
             fs::create_directories(home.root + "/dotfiles/mime/packages");
             fs::create_directory_symlink(home.root + "/dotfiles/mime", mime);
         }},
    };
    for (const auto& h : homes) {
        SCOPED_TRACE(h.what);
        h.make();
        g_installed = false;
        g_copying = false;
        g_quit_requested = false;
        failures.clear();
        InstallWizardWindow wizard(true);
        wizard.show();
        // The test's own font cache is made as its window first draws, before the listing:
        // drawn here at once rather than on an event-loop turn that may come later.
        QFontDatabase::families();
        wizard.grab();
        const auto before = every_entry(home.root);

        const auto control = [&](const char* name) { return wizard.findChild<QWidget*>(QString::fromUtf8(name)); };
        while (wizard.page() < 4) {
            if (wizard.page() == 1)
                static_cast<QRadioButton*>(control("接受单选框"))->setChecked(true);
            static_cast<QPushButton*>(control("下一步按钮"))->click();
        }
        static_cast<QLineEdit*>(control("目录编辑框"))->setText(QString::fromStdString(dir));
        static_cast<QPushButton*>(control("下一步按钮"))->click();
        ASSERT_EQ(wizard.page(), 6) << (failures.empty() ? "" : failures.front());
        // Finish without starting the program, whose own settings are no part of the install.
        static_cast<QCheckBox*>(control("退出启动选择框"))->setChecked(false);
        static_cast<QPushButton*>(control("取消按钮"))->click();
        ASSERT_TRUE(fs::exists(dir + "/Picture Library"));
        EXPECT_EQ(xdg_mime({"query", "default", "application/x-korvell-label"}), "korvell.desktop");

        // The program ran and kept the user's settings; a program file was damaged.
        const std::string settings = dir + "/Ksystem.ini";
        const std::string shipped_settings = read_file(settings);
        ASSERT_TRUE(profile::write_profile_string(settings, "Options", "UserKeptThis", "用户的设置"));
        const std::string users_settings = read_file(settings);
        const std::string reader = dir + "/korvell_access_reader";
        const std::string shipped_reader = read_file(reader);
        write_file(reader, "damaged");

        // Installed again over itself: what the first run made is still the install's.
        g_installed = false;
        g_copying = false;
        g_quit_requested = false;
        RecordingView again;
        ASSERT_EQ(install_package_files(dir, again), InstallOutcome::done) << (failures.empty() ? "" : failures.front());
        EXPECT_NE(users_settings, shipped_settings);
        EXPECT_EQ(read_file(settings), users_settings) << "the reinstall put the package's settings back";
        EXPECT_EQ(read_file(reader), shipped_reader) << "the reinstall left a program file as it found it";

        question_answer = ui::ANSWER_YES;
        messages.clear();
        EXPECT_EQ(run_uninstall_command(dir), 0);
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.back().text, "“Korvell”已经被卸载。");
        const auto after = every_entry(home.root);
        EXPECT_EQ(differences(before, after), "");
    }
}

} // namespace
} // namespace kv::installer
