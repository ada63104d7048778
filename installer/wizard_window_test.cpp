/*
 * Drives the real wizard through its buttons and checks pages, messages and the files on disk. The
 * Wizard fixture loads a package and opens a window on it; messages are answered by
 * question_answer or by a hook that a test sets itself. For events in the middle of a copy, a
 * record hook presses Cancel or closes the window while next() is still running. The last tests
 * cover the backdrop window and the placing of its advertising picture.
 */
#include "installer/wizard_window.h"
#include "tests/small_mounts.h"

#include "installer/backdrop_window.h"
#include "installer/folders.h"
#include "installer/install_testing.h"
#include "platform/ui/qt_test_env.h"
#include "platform/ui/testing/caption_fit.h"

#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>

namespace kv::installer {
namespace {

using namespace testing;

// The record hooks are plain functions that capture nothing, so they reach the window and the
// counter through these globals.
InstallWizardWindow* g_wizard = nullptr;
// Points at a local counter of the running test and must be set before a hook that reads it.
std::size_t* g_message_count = nullptr;
std::size_t g_messages_at_press = 0;

class Wizard : public InstallerTest {
protected:
    // The package is loaded first because the wizard's constructor reads it. A second call within
    // one test replaces the earlier window.
    void open(const PackageSpec& spec)
    {
        load(spec);
        wizard = std::make_unique<InstallWizardWindow>(true);
        wizard->show();
        g_wizard = wizard.get();
    }
    void TearDown() override
    {
        // Cleared before the window goes, so that a record hook finds null instead of a deleted
        // wizard.
        g_wizard = nullptr;
        wizard.reset();
        InstallerTest::TearDown();
    }
    // A missing control is reported by name and null is returned; the caller's use of it then
    // fails.
    template <class W> W* control(const char* name)
    {
        W* w = wizard->findChild<W*>(QString::fromUtf8(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void next() { control<QPushButton>("下一步按钮")->click(); }
    void previous() { control<QPushButton>("上一步按钮")->click(); }
    bool next_enabled() { return control<QPushButton>("下一步按钮")->isEnabled(); }
    // Presses Next up to page 4, accepting a licence on the way. The folder is typed only there,
    // although its box is on page 3, because the install reads the box when Next is pressed on the
    // ready page.
    void go_to_ready_page(const std::string& folder)
    {
        while (wizard->page() < 4) {
            if (wizard->page() == 1)
                control<QRadioButton>("接受单选框")->setChecked(true);
            next();
        }
        control<QLineEdit>("目录编辑框")->setText(QString::fromStdString(folder));
    }

    std::unique_ptr<InstallWizardWindow> wizard;
};

// The main program is a script that creates "started" in its working folder, so a test can see on
// disk whether it ran and where.
PackageSpec three_files()
{
    PackageSpec s;
    s.files = {{PKG_FILE_MAIN_PROGRAM, "korvell", "", "#!/bin/sh\ntouch started\n"}, {0, "two.txt", "", "2"},
               {0, "three.txt", "", "3"}};
    return s;
}

TEST_F(Wizard, EmptyLicenceAndReadmePagesAreSkippedBothWays)
{
    // A default spec has neither licence nor readme, so the path is 0, 3, 4 and back over 3 to 0.
    open(PackageSpec{});
    EXPECT_FALSE(control<QPushButton>("上一步按钮")->isEnabled());
    next();
    EXPECT_EQ(wizard->page(), 3);
    EXPECT_EQ(wizard->banner_title(), "安装目录");
    next();
    EXPECT_EQ(wizard->page(), 4);
    EXPECT_EQ(wizard->banner_title(), "开始安装");
    previous();
    previous();
    EXPECT_EQ(wizard->page(), 0);
    EXPECT_EQ(wizard->banner_title(), "");
    EXPECT_TRUE(messages.empty());
}

// Every page of the wizard shows each caption whole.
TEST_F(Wizard, EveryPageShowsItsCaptionsWhole)
{
    open(PackageSpec{});
    EXPECT_EQ(ui::testing::joined_lines(ui::testing::cut_captions(wizard.get(), "InstallWizardWindow")), "");
}

// With both texts present no page is skipped. Coming back from the readme must reset the choice to
// "not accepted" and disable Next again.
TEST_F(Wizard, NextWaitsForTheLicenceToBeAcceptedAnewEachTime)
{
    PackageSpec s;
    s.licence_text = "许可";
    s.readme_text = "自述";
    open(s);
    next();
    ASSERT_EQ(wizard->page(), 1);
    EXPECT_EQ(wizard->banner_title(), "许可协议");
    EXPECT_FALSE(next_enabled());
    control<QRadioButton>("接受单选框")->setChecked(true);
    EXPECT_TRUE(next_enabled());
    next();
    ASSERT_EQ(wizard->page(), 2);
    previous();
    ASSERT_EQ(wizard->page(), 1);
    EXPECT_TRUE(control<QRadioButton>("不接受单选框")->isChecked());
    EXPECT_FALSE(next_enabled());

    // Going back without accepting asks whether to quit.
    question_answer = ui::ANSWER_NO;
    // Answering No keeps the page and the window, and Yes closes it. Previous is used because Next
    // is disabled here.
    previous();
    EXPECT_EQ(wizard->page(), 1);
    EXPECT_FALSE(wizard->closed());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, "询问");
    EXPECT_EQ(messages[0].default_answer, ui::ANSWER_NO);
    question_answer = ui::ANSWER_YES;
    previous();
    EXPECT_TRUE(wizard->closed());
}

TEST_F(Wizard, TheFolderBoxStartsAtThePackagesDefaultFolder)
{
    // The expected value comes from default_install_folder itself, so this checks that the
    // header's folder and flag reach the box, not the rule behind them.
    for (int32_t flag : {0, 1}) {
        PackageSpec s;
        s.default_folder = "条码\\Tool";
        s.under_program_files = flag;
        open(s);
        EXPECT_EQ(control<QLineEdit>("目录编辑框")->text().toStdString(),
                  default_install_folder("条码\\Tool", flag != 0, running_as_root(), home.home));
    }
}

TEST_F(Wizard, AnEmptyFolderBoxKeepsTheReadyPage)
{
    open(PackageSpec{});
    // A slash between spaces counts as an empty folder too.
    go_to_ready_page(" / ");
    next();
    EXPECT_EQ(wizard->page(), 4);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "所输入安装目录不能为空。");
    // A visible Next shows that the copy page was not entered, since entering it hides the button.
    EXPECT_FALSE(control<QPushButton>("下一步按钮")->isHidden());
}

// A folder the install cannot write into is refused on the ready page with its cause,
// before the copy page and before anything is made: a read-only file system (which
// root cannot write either), and a file where a folder of the path should be.
TEST_F(Wizard, AFolderThatCannotBeWrittenIsRefusedWithItsCauseBeforeCopying)
{
    const kv::testing::SmallFileSystem read_only(kv::testing::SmallMount::Kind::read_only);
    const std::string file = home.root + "/一个文件";
    write_file(file, "not a folder");
    struct Case {
        const char* what;
        std::string folder;
        std::string cause;
    };
    std::vector<Case> cases = {
        {"a file on the path", file + "/Korvell", "“" + file + "”是文件，不是文件夹。"},
    };
    // The read-only case joins only when the mount worked; the case with the file on the path runs
    // regardless.
    if (read_only.ok())
        cases.push_back({"a read-only file system", read_only.path() + "/程序/Korvell", "文件夹是只读的。"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(three_files());
        go_to_ready_page(c.folder);
        // Only messages caused by the coming press are to be compared.
        messages.clear();
        next();
        EXPECT_EQ(wizard->page(), 4);
        std::vector<std::string> shown;
        for (const ui::MessageRequest& m : messages)
            shown.push_back(m.text);
        EXPECT_EQ(shown, std::vector<std::string>{"不能安装到“" + c.folder + "”。\n" + c.cause});
        EXPECT_EQ(failures, std::vector<std::string>{});
        // Emptied so that a failure in one case is not reported again in the next.
        failures.clear();
        EXPECT_FALSE(control<QPushButton>("下一步按钮")->isHidden());
        EXPECT_FALSE(g_installed);
        EXPECT_FALSE(fs::exists(c.folder));
    }
    // The file is as it was: nothing was written beside or into it.
    EXPECT_EQ(read_file(file), "not a folder");
    // Comes after the checks, so the case that could run has been tested before the test is marked
    // as skipped.
    if (!read_only.ok())
        GTEST_SKIP() << "mounting a read-only file system needs CAP_SYS_ADMIN";
}

// Presses Cancel in the middle of a copy. With three_files(), stopping at this point leaves
// "korvell" written and "two.txt" not.
void press_cancel(int record)
{
    if (record == 2 && g_wizard != nullptr) {
        g_wizard->findChild<QPushButton*>(QString::fromUtf8("取消按钮"))->click();
        // click() returns after the handler has run, so this is the number of questions asked by
        // the press itself.
        g_messages_at_press = *g_message_count;
    }
}

// The press only leaves a mark; the single question comes from the copy afterwards. After No, the
// remaining files are written and the finished page appears.
TEST_F(Wizard, CancelDuringCopyingAsksBeforeTheNextFileAndNoGoesOn)
{
    open(three_files());
    go_to_ready_page(home.root + "/K");
    std::size_t count = 0;
    g_message_count = &count;
    // Replaces the fixture's answers in order to count messages as they come.
    ui::set_message_hook([&](const ui::MessageRequest& r) {
        messages.push_back(r);
        ++count;
        return ui::ANSWER_NO;
    });
    set_record_hook(&press_cancel);
    next();
    EXPECT_EQ(g_messages_at_press, 0u); // not asked while pressing
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, "询问");
    EXPECT_EQ(wizard->page(), 6);
    EXPECT_EQ(wizard->banner_title(), "安装成功!");
    EXPECT_TRUE(fs::exists(home.root + "/K/three.txt"));
    auto* finish = control<QPushButton>("取消按钮");
    EXPECT_EQ(finish->text().toStdString(), "完成(&F)");
    EXPECT_TRUE(control<QPushButton>("下一步按钮")->isHidden());

    // Finish closes without a question; the check box was not offered, so nothing starts.
    set_record_hook(nullptr);
    finish->click();
    EXPECT_TRUE(wizard->closed());
    EXPECT_EQ(messages.size(), 1u);
    // Gives a program started by mistake time to leave its "started" file.
    QThread::msleep(300);
    EXPECT_FALSE(fs::exists(home.root + "/K/started"));
    // Closing the wizard by itself does not delete the package; the backdrop test below covers its
    // removal.
    EXPECT_TRUE(fs::exists(package));
}

TEST_F(Wizard, CancelDuringCopyingAnsweredYesStopsAndKeepsWhatWasWritten)
{
    open(three_files());
    go_to_ready_page(home.root + "/K");
    std::size_t count = 0;
    // This test does not count messages, but press_cancel reads through the pointer and needs a
    // live variable.
    g_message_count = &count;
    question_answer = ui::ANSWER_YES;
    set_record_hook(&press_cancel);
    next();
    EXPECT_TRUE(wizard->closed());
    EXPECT_TRUE(fs::exists(home.root + "/K/korvell"));
    EXPECT_FALSE(fs::exists(home.root + "/K/two.txt"));
    EXPECT_TRUE(fs::exists(package));
}

// Unlike Cancel, closing the window asks inside close() itself, so the question is already counted
// on the next line.
void close_window(int record)
{
    if (record == 2 && g_wizard != nullptr) {
        g_wizard->close();
        g_messages_at_press = *g_message_count;
    }
}

TEST_F(Wizard, TheCloseBoxDuringCopyingAsksAtOnceAndStopsAtARecord)
{
    open(three_files());
    go_to_ready_page(home.root + "/K");
    std::size_t count = 0;
    g_message_count = &count;
    ui::set_message_hook([&](const ui::MessageRequest& r) {
        messages.push_back(r);
        ++count;
        return ui::ANSWER_YES;
    });
    set_record_hook(&close_window);
    next();
    EXPECT_EQ(g_messages_at_press, 1u);
    // Still one question: the answer given to the close box is not asked for again when the copy
    // stops.
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_TRUE(wizard->closed());
    EXPECT_FALSE(fs::exists(home.root + "/K/two.txt"));
}

// No must leave the window open and visible, and Yes must close it.
TEST_F(Wizard, TheCloseBoxAsksBeforeInstalling)
{
    open(PackageSpec{});
    question_answer = ui::ANSWER_NO;
    wizard->close();
    EXPECT_FALSE(wizard->closed());
    EXPECT_TRUE(wizard->isVisible());
    question_answer = ui::ANSWER_YES;
    wizard->close();
    EXPECT_TRUE(wizard->closed());
}

// The third case ticks a box that was not offered: a tick on the hidden box must not start the
// program.
TEST_F(Wizard, TheProgramStartsAfterFinishOnlyWhenTheBoxWasOfferedAndTicked)
{
    struct Case {
        int32_t offered;
        bool ticked;
        bool starts;
    } cases[] = {{1, true, true}, {1, false, false}, {0, true, false}};
    int n = 0;
    for (const auto& c : cases) {
        PackageSpec s = three_files();
        s.offer_run_after_exit = c.offered;
        open(s);
        // Each case installs into its own folder, R1 to R3, so a "started" file from one cannot be
        // taken for another's.
        const std::string dir = home.root + "/R" + std::to_string(++n);
        go_to_ready_page(dir);
        next();
        ASSERT_EQ(wizard->page(), 6);
        auto* box = control<QCheckBox>("退出启动选择框");
        EXPECT_EQ(!box->isHidden(), c.offered != 0);
        box->setChecked(c.ticked);
        control<QPushButton>("取消按钮")->click();
        EXPECT_TRUE(wizard->closed());
        QElapsedTimer t;
        t.start();
        // Waits up to 5 seconds for an expected start but ends as soon as the file appears. When
        // no start is expected, the full half second passes before its absence counts.
        while (!fs::exists(dir + "/started") && t.elapsed() < (c.starts ? 5000 : 500))
            QThread::msleep(20);
        EXPECT_EQ(fs::exists(dir + "/started"), c.starts) << c.offered << c.ticked;
    }
}

// A real encoded picture, so the window has to decode it and take its size from the data.
std::string png_bytes(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

TEST_F(Wizard, TheBackdropCarriesTheProductAndDeletesThePackageWhenItGoes)
{
    PackageSpec s;
    s.backdrop_caption = 1;
    s.advert_picture = png_bytes(100, 60);
    s.advert_position = 8;
    load(s);
    // The pointer turns null when the window is deleted, which is how the test notices that it has
    // gone.
    QPointer<InstallerBackdropWindow> backdrop = new InstallerBackdropWindow;
    backdrop->setAttribute(Qt::WA_DeleteOnClose);
    backdrop->start();
    EXPECT_EQ(backdrop->windowTitle().toStdString(), "Korvell 安装");
    auto* advert = backdrop->findChild<QLabel*>(QString::fromUtf8("宣传板图片框"));
    ASSERT_NE(advert, nullptr);
    EXPECT_FALSE(advert->isHidden());
    // Position 8 is the bottom right corner, so the 100 x 60 picture ends exactly at the window's
    // edges.
    EXPECT_EQ(advert->pos(), QPoint(backdrop->width() - 100, backdrop->height() - 60));

    question_answer = ui::ANSWER_YES;
    backdrop->wizard()->close();
    // A window deleted on close goes through a deferred delete, and no event loop runs here to
    // carry it out. The rounds are limited so that a window that stays fails the check below
    // instead of hanging the test.
    for (int i = 0; i < 10 && backdrop; ++i)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(backdrop.isNull());
    // The package data file goes with the installer.
    EXPECT_FALSE(fs::exists(package));

    // An empty advertising picture is hidden whatever its place.
    s.advert_picture.clear();
    s.advert_position = 4;
    load(s);
    InstallerBackdropWindow plain;
    plain.start();
    // Position 4 was requested, but without a picture no place is taken and -1 is reported.
    EXPECT_EQ(plain.advert_position(), -1);
    EXPECT_TRUE(plain.findChild<QLabel*>(QString::fromUtf8("宣传板图片框"))->isHidden());
}

// The places run row by row from the top left. A 100 x 100 picture in 1000 x 800 leaves 900 x 700
// free, so position 5, right column and middle row, is at (900, 350). Position 12 is out of range
// and lands where 8 does.
TEST(AdvertPicture, SitsInOneOfNinePlaces)
{
    struct Case {
        int position;
        QPoint at;
    } cases[] = {{0, {0, 0}},      {1, {450, 0}},     {2, {900, 0}},     {3, {0, 350}}, {4, {450, 350}},
                 {5, {900, 350}}, {6, {0, 700}},     {7, {450, 700}},   {8, {900, 700}}, {12, {900, 700}}};
    for (const auto& c : cases)
        EXPECT_EQ(advert_top_left(c.position, 1000, 800, 100, 100), c.at) << c.position;
    // Red is in the lowest byte: 0x00FF8040 has red 0x40, green 0x80 and blue 0xFF.
    EXPECT_EQ(colour_of(0x00FF8040), QColor(0x40, 0x80, 0xFF));
}

} // namespace
} // namespace kv::installer
