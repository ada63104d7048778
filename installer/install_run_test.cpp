/*
 * Installs small made-up packages below home.root and checks what reaches the disk, the uninstall
 * record, the registry and the desktop's own tools. A test fills a PackageSpec, passes it to
 * install with a folder and a RecordingView, then reads the results back; several go on to
 * uninstall, or install over the first result. What the user is told collects in messages and
 * failures, so loops that compare either list empty it first. The cancel tests share
 * g_cancel_pressed, which has to be false again before each run they mean to interrupt.
 */
#include "installer/install_run.h"

#include "installer/install_testing.h"
#include "installer/registration.h"
#include "installer/uninstall.h"
#include "installer/uninstall_record.h"
#include "platform/registry/registry.h"
#include "platform/ui/qt_test_env.h"
#include "tests/small_mounts.h"

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

namespace kv::installer {
namespace {

using namespace testing;

// The paths an uninstall has to take away, in the order of the record. Tests compare the whole
// sequence, since files must come before the folders that hold them.
std::vector<std::string> listed(const profile::IniFile& f) { return numbered_values(f, "uninstall"); }

// Qt writes the icon to a file that is read back and removed. The process id in the name keeps
// test programs running at the same time off each other's file; within one process the calls
// follow each other and reuse the name.
std::string ico_bytes(QColor colour)
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(colour);
    const std::string path = "/tmp/korvell-icon-" + std::to_string(::getpid()) + ".ico";
    image.save(QString::fromStdString(path), "ICO");
    std::string bytes = read_file(path);
    fs::remove(path);
    return bytes;
}

// Korvell's files as a package brings them: the program, settings, icons under ico/.
PackageSpec korvell_package()
{
    // The first member of a tree entry is the place of its parent in the same list, counted from
    // 1, with 0 for the install folder itself. Here ico is entry 1 and Template entry 5, so the
    // three icons go into ico and a.kvd into Template. Putting an entry before Template shifts
    // that 5, and tests that append files with parent 5 rely on it too.
    PackageSpec s;
    s.files = {{PKG_FILE_MAIN_PROGRAM, "korvell", "", "#!/bin/sh\nexit 0\n"}, {0, "Ksystem.ini", "", "[Open]\r\n"}};
    s.tree = {{0, false, "ico", ""},
              {1, true, "newfile.ico", ico_bytes(Qt::green)},
              {1, true, "xdb.ico", ico_bytes(Qt::yellow)},
              {1, true, "korvell.ico", ico_bytes(Qt::blue)},
              {0, false, "Template", ""},
              {5, true, "a.kvd", "label"}};
    return s;
}

using InstallRun = InstallerTest;

// The record may name only folders the run made, or an uninstall would go after one that was there
// before.
TEST_F(InstallRun, MakesOnlyTheMissingFoldersOfTheChain)
{
    // Apps exists beforehand, so the first record must end with Apps/Tool and leave Apps out.
    fs::create_directories(home.root + "/Apps");
    PackageSpec s;
    s.files = {{PKG_FILE_MAIN_PROGRAM, "korvell", "", "#!/bin/sh\n"}};
    RecordingView view;
    // This folder is given with a slash at its end and the one for the second install without. The
    // stored install folder has exactly one, so that a file name can be appended to it.
    ASSERT_EQ(install(s, home.root + "/Apps/Tool/", view), InstallOutcome::done);
    EXPECT_EQ(g_install_dir, home.root + "/Apps/Tool/");
    EXPECT_EQ(g_main_program_path, home.root + "/Apps/Tool/korvell");
    // The record lists itself and the uninstaller as well, both ahead of the folder, which cannot
    // be removed while they are still in it.
    EXPECT_EQ(listed(record(home.root + "/Apps/Tool")),
              (std::vector<std::string>{home.root + "/Apps/Tool/korvell", home.root + "/Apps/Tool/uninstall",
                                        home.root + "/Apps/Tool/uninstall.ini", home.root + "/Apps/Tool"}));
    // A package without tree entries ends at 50.
    EXPECT_EQ(view.progress, (std::vector<int>{50}));

    // Neither New nor New/Deep exists yet, so both are made and both are listed, the deeper one
    // first: New can only be removed once Deep is gone.
    RecordingView deep;
    ASSERT_EQ(install(s, home.root + "/New/Deep", deep), InstallOutcome::done);
    const auto deep_list = listed(record(home.root + "/New/Deep"));
    ASSERT_GE(deep_list.size(), 2u);
    EXPECT_EQ(deep_list[deep_list.size() - 2], home.root + "/New/Deep");
    EXPECT_EQ(deep_list.back(), home.root + "/New");
}

TEST_F(InstallRun, AnEmptyFolderBoxIsRefusedBeforeAnythingHappens)
{
    // The three texts all count as empty: a lone slash, blanks only, and no text. The untouched
    // copy page shows that the refusal comes before the copying starts.
    for (const char* text : {"/", "   ", ""}) {
        messages.clear();
        RecordingView view;
        // Unlike the failures further down, this refusal arrives through messages, as a dialog
        // with its own title and icon.
        EXPECT_EQ(install(PackageSpec{}, text, view), InstallOutcome::empty_folder) << text;
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, "所输入安装目录不能为空。");
        EXPECT_EQ(messages[0].title, "错误");
        EXPECT_EQ(messages[0].icon, ui::MessageIcon::Error);
        EXPECT_FALSE(view.copy_page);
    }
}

// With no files and no tree, what the record lists is just the uninstaller, the record and the
// folder.
TEST_F(InstallRun, AnEmptyPayloadStillBringsTheUninstallerAndItsRecord)
{
    PackageSpec s;
    s.uninstall_support = 1;
    RecordingView view;
    const std::string dir = home.root + "/Korvell";
    ASSERT_EQ(install(s, dir, view), InstallOutcome::done);
    EXPECT_TRUE(view.finished);
    EXPECT_EQ(read_file(dir + "/uninstall"), read_file(g_uninstaller_source));
    // The program the uninstaller was copied from stays.
    EXPECT_TRUE(fs::exists(g_uninstaller_source));
    EXPECT_TRUE(fs::exists(package));
    const auto r = record(dir);
    EXPECT_EQ(listed(r), (std::vector<std::string>{dir + "/uninstall", dir + "/uninstall.ini", dir}));
    // The record keeps the key without its root, while the registry is asked with
    // HKEY_LOCAL_MACHINE in front. The last part of the key is the name of the install folder.
    EXPECT_EQ(r.value("unreg", "1", ""), "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Korvell");
    EXPECT_EQ(registry::value("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Korvell",
                              "UninstallString")
                  .value_or(""),
              dir + "/uninstall");
}

TEST_F(InstallRun, ARecordWithoutDataIsCopiedFromTheWorkingFolder)
{
    PackageSpec s;
    // The last member marks a record whose data is not in the package; the empty data string alone
    // would mean an empty file.
    s.files = {{0, "side.dat", "", "", true}};
    write_file(work + "/side.dat", "beside the package");
    RecordingView view;
    ASSERT_EQ(install(s, home.root + "/A", view), InstallOutcome::done);
    EXPECT_EQ(read_file(home.root + "/A/side.dat"), "beside the package");

    // With the source gone the same package must fail. The message names the file that was to be
    // made in the new folder, not the missing source.
    fs::remove(work + "/side.dat");
    RecordingView again;
    EXPECT_EQ(install(s, home.root + "/B", again), InstallOutcome::failed);
    EXPECT_EQ(failures, (std::vector<std::string>{"复制文件“" + home.root + "/B/side.dat”失败!"}));
}

// A file or folder the run cannot make names itself and why: a name longer than the
// system takes, a file in a folder's place, a full disk; a read-only folder is refused
// before the run makes anything.
TEST_F(InstallRun, AFileThatCannotBeMadeIsNamedWithItsCause)
{
    const std::string read_only = home.root + "/ReadOnly";
    const std::string full = home.root + "/Full";
    fs::create_directories(read_only);
    fs::create_directories(full);
    PackageSpec s;
    // 64 KiB of data, so that on the full disk it is the writing out that fails, as the expected
    // message says, and not the creating of the file.
    s.files = {{0, "Ksystem.ini", "", std::string(64 * 1024, 'k')}};
    PackageSpec long_name;
    // 300 letters and the extension make 304 bytes, past the 255 that Linux file systems usually
    // allow for one name.
    long_name.files = {{0, std::string(300, 'n') + ".ini", "", "x"}};
    struct Case {
        const char* what;
        PackageSpec package;
        std::string folder;
        std::string message;
    };
    // A file where the package puts a folder: the folder names itself, not the file
    // that would have gone into it.
    write_file(home.root + "/Clash/Template", "the user's file");
    // These two cases need no special rights and run everywhere; the full disk joins them only if
    // its mount succeeded.
    std::vector<Case> cases = {
        {"a name past the system's", long_name, home.root + "/Long",
         "创建文件“" + home.root + "/Long/" + std::string(300, 'n') + ".ini”失败!\n文件名或路径太长。"},
        {"a file where a folder goes", korvell_package(), home.root + "/Clash",
         "创建文件夹“" + home.root + "/Clash/Template”失败!\n已有同名的文件。"},
    };
    // Mounting comes after the folders exist, since a mount needs a folder to sit on. Both mounts
    // are held in named objects for the rest of the test, so they are still in place when the
    // cases run.
    const kv::testing::SmallMount read_only_mount(read_only, kv::testing::SmallMount::Kind::read_only);
    const kv::testing::SmallMount full_mount(full, kv::testing::SmallMount::Kind::full);
    if (full_mount.ok())
        cases.push_back({"a full disk", s, full,
                         "写出文件“" + full + "/Ksystem.ini”失败!\n磁盘空间不足。"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case compares the whole list, so a message left from the case before would fail it.
        // The comparison also shows that one failure is reported once, without a second message
        // from a later step.
        failures.clear();
        RecordingView view;
        EXPECT_EQ(install(c.package, c.folder, view), InstallOutcome::failed);
        EXPECT_EQ(failures, std::vector<std::string>{c.message});
    }
    // A read-only folder is refused before anything is made, as the wizard's ready page
    // refuses it.
    if (read_only_mount.ok()) {
        failures.clear();
        messages.clear();
        RecordingView view;
        // The outcome differs from the cases above: the folder is turned down with a dialog, no
        // failure is reported and the copy page is never shown.
        EXPECT_EQ(install(s, read_only, view), InstallOutcome::folder_refused);
        EXPECT_FALSE(view.copy_page);
        EXPECT_TRUE(failures.empty());
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, "不能安装到“" + read_only + "”。\n文件夹是只读的。");
    }
    // The run that met this file in the place of its folder must not have replaced or emptied it.
    EXPECT_EQ(read_file(home.root + "/Clash/Template"), "the user's file");
    // The skip stands last, so that without the right to mount the other cases have still been
    // checked and only the missing ones are reported as skipped.
    if (!read_only_mount.ok() || !full_mount.ok())
        GTEST_SKIP() << "mounting a small file system needs CAP_SYS_ADMIN";
}

TEST_F(InstallRun, TreeEntriesAndTheNumberingOfTheRecord)
{
    PackageSpec s;
    s.files = {{0, "one.txt", "", "1"}, {0, "two.txt", "", "2"}};
    s.tree = {{0, false, "A", ""}, {1, false, "B", ""}, {2, true, "c.txt", "c"}, {1, true, "d.txt", "d"}};
    RecordingView view;
    const std::string d = home.root + "/T";
    ASSERT_EQ(install(s, d, view), InstallOutcome::done);
    EXPECT_EQ(read_file(d + "/A/B/c.txt"), "c");
    EXPECT_EQ(read_file(d + "/A/d.txt"), "d");
    // Files come first in the order they were made, then the uninstaller and the record, then the
    // folders from the deepest up: A/B, A and the install folder. Removing from the top of the
    // list down thus finds each folder already emptied of what the run put there.
    EXPECT_EQ(listed(record(d)),
              (std::vector<std::string>{d + "/one.txt", d + "/two.txt", d + "/A/B/c.txt", d + "/A/d.txt",
                                        d + "/uninstall", d + "/uninstall.ini", d + "/A/B", d + "/A", d}));
    // Files share the first half and tree entries the second, folders counted too. Two files give
    // 25 and 50; four entries add 12.5 each, cut to whole numbers: 62, 75, 87 and 100.
    EXPECT_EQ(view.progress, (std::vector<int>{25, 50, 62, 75, 87, 100}));
    EXPECT_EQ(view.paths.back(), d + "/A/d.txt");
    // No uninstaller was asked for, so none was copied; the record still names it.
    EXPECT_FALSE(fs::exists(d + "/uninstall"));
}

// The package carries no permission bits, so the run has to find out by itself what can be
// executed.
TEST_F(InstallRun, ProgramsGetTheExecuteBitsAndOtherFilesDoNot)
{
    PackageSpec s;
    // The first file is a program by its flag alone, as its bytes say nothing; the next two are
    // known by how they begin, an ELF mark and a #! line. The ELF literal is split because the E
    // after \x7f would otherwise be read as one more hex digit.
    s.files = {{PKG_FILE_MAIN_PROGRAM, "korvell", "", "binary"},
               {0, "tool", "", "\x7f" "ELF..."},
               {0, "run.sh", "", "#!/bin/sh\n"},
               {0, "Ksystem.ini", "", "[Open]"}};
    RecordingView view;
    ASSERT_EQ(install(s, home.root + "/M", view), InstallOutcome::done);
    for (const auto& [name, runnable] :
         std::vector<std::pair<std::string, bool>>{{"korvell", true}, {"tool", true}, {"run.sh", true}, {"Ksystem.ini", false}}) {
        // Only the owner's execute bit is looked at, since the bits for group and others can
        // depend on the umask.
        struct stat st {};
        ASSERT_EQ(::stat((home.root + "/M/" + name).c_str(), &st), 0);
        EXPECT_EQ((st.st_mode & S_IXUSR) != 0, runnable) << name;
    }
}

// Keeps the hook from pressing Cancel twice. Set it to false before every install that should be
// interrupted; left true, the run would go through without a question.
bool g_cancel_pressed = false;
// Called with the number of the record at hand, counted from 1. By clearing g_copying in the
// middle of a run it plays the button press without a window or a second thread.
void press_cancel_at_second_record(int record)
{
    if (record == 2 && !g_cancel_pressed) {
        g_cancel_pressed = true;
        g_copying = false; // what the Cancel button does while copying
    }
}

// Clearing g_copying does not stop the run by itself: the view is asked first, and its stay member
// decides whether the copying goes on.
TEST_F(InstallRun, CancelIsAskedAboutAtTheNextRecord)
{
    PackageSpec s;
    s.files = {{0, "one.txt", "", "1"}, {0, "two.txt", "", "2"}, {0, "three.txt", "", "3"}};
    set_record_hook(&press_cancel_at_second_record);

    g_cancel_pressed = false;
    RecordingView stay;
    ASSERT_EQ(install(s, home.root + "/Stay", stay), InstallOutcome::done);
    // One question and a finished install show that the run takes up copying again after the user
    // stays, and does not ask anew at the third record.
    EXPECT_EQ(stay.questions, 1);
    EXPECT_TRUE(fs::exists(home.root + "/Stay/three.txt"));

    g_cancel_pressed = false;
    RecordingView quit;
    quit.stay = false;
    // The press comes at record 2 before its file is written, so one.txt is complete, two.txt was
    // never made, and no record of the install has been written yet.
    ASSERT_EQ(install(s, home.root + "/Quit", quit), InstallOutcome::cancelled);
    EXPECT_EQ(quit.questions, 1);
    EXPECT_TRUE(fs::exists(home.root + "/Quit/one.txt"));
    EXPECT_FALSE(fs::exists(home.root + "/Quit/two.txt"));
    EXPECT_FALSE(fs::exists(home.root + "/Quit/uninstall.ini"));
    // Nothing half-written is left beside the files.
    for (const auto& e : fs::directory_iterator(home.root + "/Quit"))
        EXPECT_EQ(e.path().filename(), "one.txt");
}

// Menu entries, the desktop link and the uninstaller's own entry all come from one install call,
// with no separate step after it.
TEST_F(InstallRun, TheRunMakesTheMenuEntriesItself)
{
    PackageSpec s;
    s.version = 4;
    s.start_menu_shortcuts = 1;
    s.desktop_shortcut = 1;
    s.main_program_link = 1;
    // A backslash parts the menu folder from the entry, and blanks around a name are dropped. The
    // last entry names no target and leads to the uninstaller, under the shorter file name
    // 卸载.desktop.
    s.shortcuts = {{"Korvell", "Korvell", 0}, {"Korvell\\Korvell", "korvell", 1}, {"Korvell\\ 卸载文件 ", "", 1}};
    s.files = {{PKG_FILE_MAIN_PROGRAM, "korvell", "", "#!/bin/sh\n"}};
    RecordingView view;
    // The blank in My Apps is there on purpose: it forces the Exec lines checked below to be
    // quoted.
    const std::string d = home.root + "/My Apps/Korvell";
    ASSERT_EQ(install(s, d, view), InstallOutcome::done);
    const std::string P = home.data + "/applications/";
    const auto r = record(d);
    // Menu entries stand before the files here, and paths are not made unique: Korvell.desktop and
    // its folder each appear twice. Code that walks this list must accept a path it has already
    // removed. The desktop link is not in the list but in Info under LinkFileName.
    EXPECT_EQ(listed(r), (std::vector<std::string>{P + "Korvell/卸载.desktop", P + "Korvell",
                                                   P + "Korvell/Korvell.desktop", P + "Korvell/Korvell.desktop",
                                                   P + "Korvell", d + "/korvell", d + "/uninstall",
                                                   d + "/uninstall.ini", d, home.root + "/My Apps"}));
    // The record names only what the run made.
    for (const std::string& path : listed(r))
        EXPECT_TRUE(fs::exists(path)) << path;
    EXPECT_EQ(r.value("Info", "title", ""), "Korvell");
    EXPECT_EQ(r.value("Info", "InstallDir", ""), d);
    EXPECT_EQ(r.value("Info", "LinkFileName", ""), home.desktop + "/Korvell.desktop");
    // The uninstaller entry brings the uninstaller.
    EXPECT_TRUE(fs::exists(d + "/uninstall"));
    const std::string uninstall_link = read_file(P + "Korvell/卸载.desktop");
    // The uninstaller is started with the folder as an argument. Both paths are quoted, or the
    // blank in My Apps would split each of them in two.
    EXPECT_NE(uninstall_link.find("Exec=\"" + d + "/uninstall\" --uninstall \"" + d + "\"\n"), std::string::npos)
        << uninstall_link;
    EXPECT_NE(read_file(P + "Korvell/Korvell.desktop").find("Exec=\"" + d + "/korvell\"\n"), std::string::npos);
    EXPECT_TRUE(fs::exists(home.desktop + "/Korvell.desktop"));
    // Finding the right Exec line does not prove that a desktop accepts the file, so each entry
    // also goes through a check of its whole form; the report tells what is wrong.
    for (const std::string& f : {P + "Korvell/卸载.desktop", P + "Korvell/Korvell.desktop", home.desktop + "/Korvell.desktop"}) {
        std::string report;
        EXPECT_TRUE(desktop_file_valid(f, &report)) << f << "\n" << report;
    }
}

// Asks xdg-mime itself for the type and the default program, so the check covers what a desktop
// would find and not only the files that were written.
TEST_F(InstallRun, FileTypesOpenWithTheInstalledProgram)
{
    RecordingView view;
    const std::string d = home.root + "/My Apps/Korvell 7";
    ASSERT_EQ(install(korvell_package(), d, view), InstallOutcome::done);
    // The names are not ASCII and the content is a single letter, so the type can only come from
    // the extension.
    write_file(home.root + "/货架.kvd", "x");
    write_file(home.root + "/批量.xdb", "x");
    EXPECT_EQ(xdg_mime({"query", "filetype", home.root + "/货架.kvd"}), kLabelMimeType);
    EXPECT_EQ(xdg_mime({"query", "filetype", home.root + "/批量.xdb"}), kBatchMimeType);

    // The folder needs quotes, which xdg-open cannot read: the entries name a link to
    // the program at a plain path.
    const std::string apps = home.data + "/applications/";
    // The link sits in the user's data folder, whose path here needs no quotes; the entries can
    // then stay unquoted although the install folder has blanks in it.
    const std::string launcher = home.data + "/korvell/korvell";
    EXPECT_EQ(fs::read_symlink(launcher), fs::path(d + "/korvell"));
    const std::string program = read_file(apps + kProgramDesktopId);
    EXPECT_NE(program.find("Exec=" + launcher + " %f\n"), std::string::npos) << program;
    // Path still names the real install folder, so the program starts there even though Exec goes
    // through the link.
    EXPECT_NE(program.find("Path=" + d + "\n"), std::string::npos) << program;
    EXPECT_NE(program.find("Icon=korvell\n"), std::string::npos) << program;
    EXPECT_NE(program.find("MimeType=application/x-korvell-label;application/x-korvell-batch;\n"), std::string::npos);
    const std::string print = read_file(apps + kQuickPrintDesktopId);
    // Quick print starts the same program with -Print before the file. NoDisplay keeps this entry
    // out of the menu while it can still be offered for a file.
    EXPECT_NE(print.find("Exec=" + launcher + " -Print %f\n"), std::string::npos) << print;
    EXPECT_NE(print.find("Icon=korvell\n"), std::string::npos) << print;
    EXPECT_NE(print.find("NoDisplay=true\n"), std::string::npos);
    for (const auto& e : fs::recursive_directory_iterator(home.data))
        if (e.path().extension() == ".desktop") {
            std::string report;
            EXPECT_TRUE(desktop_file_valid(e.path().string(), &report)) << e.path() << "\n" << report;
        }
    // The package's icons are 32 by 32, so a size of 48 by 48 shows that they were scaled and
    // written as images that can be read, not just copied.
    for (const char* icon : {"mimetypes/application-x-korvell-label.png", "mimetypes/application-x-korvell-batch.png",
                             "apps/korvell.png"})
        EXPECT_EQ(QImage(QString::fromStdString(home.data + "/icons/hicolor/48x48/" + icon)).size(), QSize(48, 48))
            << icon;
    // Print files belong to a program not built here.
    EXPECT_EQ(read_file(registry::mime_package_path("korvell")).find("kvp"), std::string::npos);

    // xdg-mime's own lookup of the default reads the Exec line's first word without its
    // quotes; it then falls back on the entries that take the type, the program's first.
    EXPECT_EQ(xdg_mime({"query", "default", kLabelMimeType}), kProgramDesktopId);
    EXPECT_EQ(xdg_mime({"query", "default", kBatchMimeType}), kProgramDesktopId);
    // The default is also written down by name. The xdg-mime answer alone would not show this, as
    // it can come from the entry's list of types.
    EXPECT_NE(read_file(home.config + "/mimeapps.list").find(std::string(kLabelMimeType) + "=" + kProgramDesktopId),
              std::string::npos);
}

// A label opened from a file manager: xdg-open in a session whose desktop it does not
// know reads the Exec line itself, gio (as the desktops do) parses it; both must start
// the installed program with the label, whether or not the install folder needs
// quotes. The uninstaller then takes the link and the entries away.
TEST_F(InstallRun, ALabelOpenedWithXdgOpenOrGioStartsTheInstalledProgram)
{
    const std::string started = home.root + "/started";
    // The blank in the file name matters: a label passed on without care would reach the program
    // as two arguments.
    const std::string label = home.root + "/货架 1.kvd";
    write_file(label, "x");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", ":97");  // a display, but no desktop xdg-open knows
    for (const char* v : {"WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                          "GNOME_DESKTOP_SESSION_ID", "BROWSER", "DBUS_SESSION_BUS_ADDRESS"})
        env.remove(v);
    // The first folder can stand in an Exec line as it is; the second has blanks and parentheses
    // and needs the link.
    const struct {
        const char* folder;
        bool plain;  // the Exec line names the program itself
    } folders[] = {{"/opt/Korvell", true}, {"/My Apps/Korvell 7 (x86)", false}};
    for (const auto& f : folders) {
        const std::string d = home.root + f.folder;
        PackageSpec s = korvell_package();
        // In place of the program comes a script that writes each argument on a line of its own. A
        // label that arrives whole gives one line, 货架 1.kvd; one split at the blank would give
        // two.
        s.files[0].data = "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + started + "'\n";
        RecordingView view;
        ASSERT_EQ(install(s, d, view), InstallOutcome::done) << f.folder;
        const std::string entry = read_file(home.data + "/applications/" + kProgramDesktopId);
        EXPECT_EQ(entry.find("Exec=" + d + "/korvell %f\n") != std::string::npos, f.plain) << entry;
        std::string report;
        EXPECT_TRUE(desktop_file_valid(home.data + "/applications/" + kProgramDesktopId, &report)) << report;
        for (const QStringList& command : {QStringList{"xdg-open"}, QStringList{"gio", "open"}}) {
            SCOPED_TRACE(f.folder + std::string(" ") + command.join(' ').toStdString());
            // Otherwise what the previous command left here would satisfy the wait below even if
            // this one started nothing.
            fs::remove(started);
            QProcess p;
            p.setProcessEnvironment(env);
            p.start(command[0], command.mid(1) << QString::fromStdString(label));
            ASSERT_TRUE(p.waitForFinished(30000));
            EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
            // gio starts the program and returns at once.
            // QTRY_ macros leave a gtest case quietly on a time-out: the wait is checked.
            EXPECT_TRUE(QTest::qWaitFor([&] { return read_file(started) == label + "\n"; }, 10000))
                << read_file(started);
        }
        // Uninstalling in each round also clears the way for the next folder, whose entries and
        // link go to the same places.
        ASSERT_TRUE(uninstall_product(d).ok);
        EXPECT_FALSE(fs::exists(home.data + "/applications/" + kProgramDesktopId));
        EXPECT_FALSE(fs::exists(home.data + "/korvell")) << "the link and its folder go";
    }
}

// Follows one install through a refused and an accepted uninstall, then repeats it without files
// of the user's.
TEST_F(InstallRun, UninstallRemovesWhatWasInstalledAndKeepsTheUsersFiles)
{
    PackageSpec s = korvell_package();
    s.uninstall_support = 1;
    s.start_menu_shortcuts = 1;
    s.main_program_link = 1;
    s.desktop_shortcut = 1;
    RecordingView view;
    const std::string d = home.root + "/opt/Korvell";
    ASSERT_EQ(install(s, d, view), InstallOutcome::done);
    EXPECT_TRUE(fs::exists(home.desktop + "/Korvell.desktop"));
    EXPECT_TRUE(fs::exists(home.data + "/applications/Korvell/Korvell.desktop"));
    write_file(d + "/Template/mine.kvd", "the user's label");
    // This file lies outside the install folder. The record is made to list it below, and it must
    // outlive the uninstall all the same: being listed is not enough to be removed.
    write_file(home.root + "/outside.txt", "not ours");
    // A record edited to name a file the install never made.
    profile::write_profile_string(d + "/uninstall.ini", "uninstall", "99", home.root + "/outside.txt");

    // Answering No gives 1 and changes nothing; Yes gives 0.
    question_answer = ui::ANSWER_NO;
    EXPECT_EQ(run_uninstall_command(d), 1);
    EXPECT_TRUE(fs::exists(d + "/korvell"));

    question_answer = ui::ANSWER_YES;
    EXPECT_EQ(run_uninstall_command(d), 0);
    EXPECT_FALSE(fs::exists(d + "/korvell"));
    EXPECT_FALSE(fs::exists(d + "/ico"));
    EXPECT_FALSE(fs::exists(d + "/uninstall.ini"));
    EXPECT_FALSE(fs::exists(d + "/uninstall"));
    // The user's label keeps Template and the folders above it in place, though all of them are in
    // the record.
    EXPECT_EQ(read_file(d + "/Template/mine.kvd"), "the user's label");
    EXPECT_TRUE(fs::exists(home.root + "/outside.txt"));
    EXPECT_FALSE(fs::exists(home.desktop + "/Korvell.desktop"));
    EXPECT_FALSE(fs::exists(home.data + "/applications/Korvell"));
    EXPECT_FALSE(fs::exists(home.data + "/applications/korvell.desktop"));
    EXPECT_FALSE(fs::exists(home.data + "/applications/" + kQuickPrintDesktopId));
    EXPECT_FALSE(fs::exists(registry::mime_package_path("korvell")));
    EXPECT_FALSE(fs::exists(home.data + "/icons/hicolor/48x48/apps/korvell.png"));
    // A fresh file of the same extension must no longer be recognised, which shows that the type
    // is gone from the shared MIME data and not only its package file.
    write_file(home.root + "/货架.kvd", "x");
    EXPECT_NE(xdg_mime({"query", "filetype", home.root + "/货架.kvd"}), kLabelMimeType);
    EXPECT_EQ(read_file(home.config + "/mimeapps.list").find("korvell.desktop"), std::string::npos);
    EXPECT_FALSE(registry::value(std::string(kUninstallRoot) + kUninstallKeyPrefix + "Korvell", "DisplayName"));

    // Without files of the user's, the folders go as well.
    fs::remove_all(home.root + "/opt");
    RecordingView again;
    ASSERT_EQ(install(s, d, again), InstallOutcome::done);
    ASSERT_TRUE(uninstall_product(d).ok);
    EXPECT_FALSE(fs::exists(home.root + "/opt"));
}

// An install over an earlier one keeps the settings the user changed and brings every
// program file and unchanged settings file up to the new package; a settings file of the
// user's own, there before any install, is neither replaced nor removed by the uninstall.
TEST_F(InstallRun, AReinstallKeepsTheSettingsTheUserChangedAndUpdatesTheRest)
{
    // The version goes into the program and both settings files, so the content of any of them
    // tells which install wrote it. Parent 5 is Template, which makes Template/Template.ini a
    // settings file inside a tree folder.
    const auto package = [](const std::string& version) {
        PackageSpec s = korvell_package();
        s.uninstall_support = 1;
        s.files = {{PKG_FILE_MAIN_PROGRAM, "korvell", "", "#!/bin/sh\nexit 0\n# " + version + "\n"},
                   {0, "Ksystem.ini", "", "[Open]\r\nVersion=" + version + "\r\n"}};
        s.tree.push_back({5, true, "Template.ini", "[Template]\r\nVersion=" + version + "\r\n"});
        return s;
    };
    // The expected text shows that a changed file is kept whole and not merged: with Language=2
    // added by the user, Version stays 1 after the install of version 2.
    const struct {
        const char* what;
        bool first_install;     // an install before the one that is checked
        bool user_changes;      // the program wrote the user's settings after it
        bool users_own_before;  // the user's own settings files were there before any install
        const char* settings_after;
    } cases[] = {
        {"settings changed since the last install", true, true, false, "[Open]\r\nVersion=1\r\nLanguage=2\r\n"},
        {"settings as the last install left them", true, false, false, "[Open]\r\nVersion=2\r\n"},
        {"the user's own settings, no install before", false, false, true, "[Open]\r\nLanguage=mine\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string d = home.root + "/Korvell";
        fs::remove_all(d);
        failures.clear();
        // Written before any install, so no record exists that could claim them; the run has to
        // see by itself that they are the user's.
        if (c.users_own_before) {
            write_file(d + "/Ksystem.ini", "[Open]\r\nLanguage=mine\r\n");
            write_file(d + "/Template/Template.ini", "mine");
        }
        if (c.first_install) {
            RecordingView first;
            ASSERT_EQ(install(package("1"), d, first), InstallOutcome::done);
        }
        if (c.user_changes) {
            // One file is changed through the profile functions, as the program would do it, the
            // other is overwritten outright. Both have to count as changed.
            ASSERT_TRUE(profile::write_profile_string(d + "/Ksystem.ini", "Open", "Language", "2"));
            write_file(d + "/Template/Template.ini", "changed");
        }
        RecordingView second;
        ASSERT_EQ(install(package("2"), d, second), InstallOutcome::done) << (failures.empty() ? "" : failures.front());
        EXPECT_EQ(read_file(d + "/Ksystem.ini"), c.settings_after);
        // Program files are replaced in every case, whatever happened to the settings.
        EXPECT_EQ(read_file(d + "/korvell"), "#!/bin/sh\nexit 0\n# 2\n");
        EXPECT_EQ(read_file(d + "/ico/korvell.ico"), ico_bytes(Qt::blue));
        const std::string template_settings = read_file(d + "/Template/Template.ini");
        EXPECT_EQ(template_settings, c.users_own_before ? "mine"
                                     : c.user_changes   ? "changed"
                                                        : "[Template]\r\nVersion=2\r\n");

        // A third install still tells the user's settings from the package's.
        if (c.user_changes) {
            // The second install kept the changed file. Had it noted that content as the package's
            // own, this run would take the file for unchanged and put Version=3 over it.
            RecordingView third;
            ASSERT_EQ(install(package("3"), d, third), InstallOutcome::done);
            EXPECT_EQ(read_file(d + "/Ksystem.ini"), c.settings_after);
        }

        // By now the record comes from a later install, but it must still cover what the first one
        // made.
        ASSERT_TRUE(uninstall_product(d).ok);
        if (c.users_own_before) {
            EXPECT_EQ(read_file(d + "/Ksystem.ini"), "[Open]\r\nLanguage=mine\r\n");
            EXPECT_EQ(read_file(d + "/Template/Template.ini"), "mine");
            EXPECT_FALSE(fs::exists(d + "/korvell"));
        } else {
            // This holds for changed settings too: a settings file that an install made goes with
            // the uninstall, even if the user has edited it since.
            EXPECT_FALSE(fs::exists(d)) << "the uninstall left what the first install made";
        }
    }
}

// Settings the user keeps elsewhere and links into the folder are the user's: a
// reinstall keeps the link and what it leads to, and the uninstall leaves what it leads to.
TEST_F(InstallRun, AReinstallKeepsASettingsFileTheUserLinkedIn)
{
    PackageSpec s = korvell_package();
    s.uninstall_support = 1;
    const std::string d = home.root + "/Korvell";
    const std::string kept = home.root + "/dotfiles/Ksystem.ini";
    // Both rounds end with the same link in the folder. They differ in whether an earlier install
    // had made a file of that name, and only the uninstall at the end treats them differently.
    for (const bool installed_before : {true, false}) {
        SCOPED_TRACE(installed_before ? "a link in place of the installed settings" : "a link there before any install");
        fs::remove_all(d);
        write_file(kept, "[Open]\r\nLanguage=mine\r\n");
        if (installed_before) {
            RecordingView first;
            ASSERT_EQ(install(s, d, first), InstallOutcome::done);
            fs::remove(d + "/Ksystem.ini");
        }
        // Needed in the second round, where nothing has made the folder yet; in the first it
        // changes nothing.
        fs::create_directories(d);
        fs::create_symlink(kept, d + "/Ksystem.ini");
        RecordingView again;
        ASSERT_EQ(install(s, d, again), InstallOutcome::done) << (failures.empty() ? "" : failures.front());
        // Writing through the link would alter the user's file, and renaming a new file over it
        // would lose the link; this line and the next rule out both.
        EXPECT_TRUE(fs::is_symlink(d + "/Ksystem.ini"));
        EXPECT_EQ(read_file(kept), "[Open]\r\nLanguage=mine\r\n");
        ASSERT_TRUE(uninstall_product(d).ok);
        EXPECT_EQ(read_file(kept), "[Open]\r\nLanguage=mine\r\n");
        // After an earlier install the name Ksystem.ini belongs to the product, so the link goes
        // and the folder with it. A link that was there before any install stays and keeps the
        // folder.
        EXPECT_EQ(fs::exists(d), !installed_before) << "the uninstall left what the install made, or took the user's link";
    }
}

// Cancelling at record 2 means that the program, record 1, has already been written again when the
// run stops, while the settings and the tree have not been reached.
TEST_F(InstallRun, ACancelledReinstallLeavesTheFirstInstallWorkingAndRemovable)
{
    PackageSpec s = korvell_package();
    s.uninstall_support = 1;
    const std::string d = home.root + "/Korvell";
    RecordingView first;
    ASSERT_EQ(install(s, d, first), InstallOutcome::done);
    const std::string record_before = read_file(d + "/uninstall.ini");

    g_cancel_pressed = false;
    set_record_hook(&press_cancel_at_second_record);
    RecordingView second;
    second.stay = false;
    ASSERT_EQ(install(s, d, second), InstallOutcome::cancelled);
    // The old record must be unchanged to the byte, as it is all that tells the uninstall which
    // files to remove.
    EXPECT_EQ(read_file(d + "/uninstall.ini"), record_before);
    EXPECT_EQ(read_file(d + "/korvell"), "#!/bin/sh\nexit 0\n");
    // Running the program shows that it is whole and still has its execute bits after being
    // written again.
    EXPECT_EQ(std::system(("\"" + d + "/korvell\"").c_str()), 0);

    ASSERT_TRUE(uninstall_product(d).ok);
    EXPECT_FALSE(fs::exists(d));
}

// A run killed between writing a file and renaming it over the old one leaves the
// temporary file beside it. An install over it removes those of the files it writes, a
// long name's, the uninstaller's and the record's too, and the uninstall then leaves only the user's files, one that only
// looks like such a temporary file among them.
TEST_F(InstallRun, AnInstallOverAKilledOneRemovesTheTemporaryFilesItLeft)
{
    PackageSpec s = korvell_package();
    s.uninstall_support = 1;
    // 254 bytes, one below the usual limit of 255 for a name. A temporary name made by adding a
    // suffix would not fit, so such a file needs a pattern of its own, and the cleaning up has to
    // know that one too.
    const std::string long_name = std::string(250, 'l') + ".kvd";
    s.tree.push_back({5, true, long_name, "long"});
    const std::string d = home.root + "/Korvell";
    RecordingView first;
    ASSERT_EQ(install(s, d, first), InstallOutcome::done);
    // The pattern ends in six characters that are filled in for each temporary file. A fixed text
    // in their place gives a name that a killed run could have left.
    const auto temporary_of = [](const std::string& file) {
        std::string pattern = profile::temporary_pattern_beside(file);
        return pattern.replace(pattern.size() - 6, 6, "Ab3xQ9");
    };
    const std::vector<std::string> left = {temporary_of(d + "/korvell"), temporary_of(d + "/ico/korvell.ico"),
                                           temporary_of(d + "/Template/" + long_name),
                                           temporary_of(d + "/" + kUninstallerName), temporary_of(d + "/" + kRecordName),
                                           // as earlier Korsetups named it
                                           d + "/Ksystem.ini.korsetup-new"};
    for (const std::string& file : left)
        write_file(file, "half of a file");
    // Same ending as a real temporary file, but the package writes no 笔记.txt. Cleaning up by the
    // ending alone, without matching it to a file of the package, would delete this one.
    const std::string users = d + "/笔记.txt.tmp-Ab3xQ9";
    write_file(users, "the user's");

    RecordingView again;
    ASSERT_EQ(install(s, d, again), InstallOutcome::done) << (failures.empty() ? "" : failures.front());
    for (const std::string& file : left)
        EXPECT_FALSE(fs::exists(file)) << file;
    EXPECT_EQ(read_file(d + "/korvell"), "#!/bin/sh\nexit 0\n");
    EXPECT_EQ(read_file(users), "the user's");

    ASSERT_TRUE(uninstall_product(d).ok);
    std::vector<std::string> after;
    // The walk returns folders as well as files, so finding just this one path also proves that
    // ico and Template are gone.
    for (const auto& e : fs::recursive_directory_iterator(d))
        after.push_back(e.path().string());
    EXPECT_EQ(after, std::vector<std::string>{users});
}

// A shipped korvellUN takes the name uninstall, and the uninstaller that was copied in before it
// is kept as unkvr.
TEST_F(InstallRun, ANewerUninstallerShippedInThePackageIsSwappedIn)
{
    PackageSpec s;
    s.uninstall_support = 1;
    s.files = {{0, "korvellUN", "", "#!/bin/sh\necho newer\n"}};
    RecordingView view;
    const std::string d = home.root + "/K";
    ASSERT_EQ(install(s, d, view), InstallOutcome::done);
    EXPECT_EQ(read_file(d + "/uninstall"), "#!/bin/sh\necho newer\n");
    EXPECT_EQ(read_file(d + "/unkvr"), read_file(g_uninstaller_source));
    EXPECT_FALSE(fs::exists(d + "/korvellUN"));
    // The record follows the renaming: its first line, which stood for korvellUN, now names unkvr,
    // or the uninstall would leave that file behind.
    EXPECT_EQ(listed(record(d))[0], d + "/unkvr");

    // Without one, the uninstaller and its record stay as they are.
    PackageSpec plain;
    plain.uninstall_support = 1;
    RecordingView again;
    ASSERT_EQ(install(plain, home.root + "/L", again), InstallOutcome::done);
    EXPECT_EQ(read_file(home.root + "/L/uninstall"), read_file(g_uninstaller_source));
    EXPECT_FALSE(fs::exists(home.root + "/L/unkvr"));
}

// The font goes to the user's font folder, which installs in different folders share.
TEST_F(InstallRun, TheBarcodeFontIsAddedOnce)
{
    PackageSpec s;
    s.files = {{0, "Ocrb10n.ttf", "", "font bytes"}};
    RecordingView view;
    ASSERT_EQ(install(s, home.root + "/F1", view), InstallOutcome::done);
    EXPECT_EQ(read_file(home.data + "/fonts/Ocrb10n.ttf"), "font bytes");
    // Kept in a section apart from the uninstall list, which is how the record shows which install
    // brought the font.
    const auto integration = numbered_values(record(home.root + "/F1"), "integration");
    EXPECT_NE(std::find(integration.begin(), integration.end(), home.data + "/fonts/Ocrb10n.ttf"), integration.end());

    // Different bytes under the same name tell a font left alone from one written again. The
    // second record must not name it either, or uninstalling F2 would take away the font that F1
    // brought.
    s.files[0].data = "other bytes";
    RecordingView again;
    ASSERT_EQ(install(s, home.root + "/F2", again), InstallOutcome::done);
    EXPECT_EQ(read_file(home.data + "/fonts/Ocrb10n.ttf"), "font bytes");
    for (const auto& path : numbered_values(record(home.root + "/F2"), "integration"))
        EXPECT_EQ(path.find("Ocrb10n"), std::string::npos);
}

} // namespace
} // namespace kv::installer
