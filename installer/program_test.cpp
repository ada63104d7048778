// Korsetup's own start: the boxes it shows carry Qt's buttons in its language.
#include "installer/program.h"

#include "installer/install_testing.h"
#include "platform/ui/qt_test_env.h"
#include "platform/ui/qt_translation.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>

namespace kv::installer {
namespace {

using namespace testing;

using KorsetupStart = InstallerTest;

TEST_F(KorsetupStart, TheUninstallQuestionHasChineseYesAndNoButtons)
{
    RecordingView view;
    PackageSpec s;
    s.files = {{PKG_FILE_MAIN_PROGRAM, "korvell", "", "x"}};
    ASSERT_EQ(install(s, home.root + "/K", view), InstallOutcome::done);

    // The real box, as a person sees it.
    ui::set_message_hook({});
    const QByteArray unattended = qgetenv("KORVELL_UNATTENDED");
    qunsetenv("KORVELL_UNATTENDED");
    ui::set_unattended(false);
    QString text;
    QStringList buttons;
    // Set before run_korsetup, which does not return until the question has been answered.
    ui::testing::when_modal_opens([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        text = box->text();
        for (QAbstractButton* b : box->buttons())
            buttons << b->text();
        // Answering No keeps the install, so the checks below expect exit code 1 and the program
        // file still in place.
        box->button(QMessageBox::No)->click();
    });
    const int code = run_korsetup({"--uninstall", home.root + "/K"});
    // A null array means the variable was not set before, so it stays unset.
    if (!unattended.isNull())
        qputenv("KORVELL_UNATTENDED", unattended);
    // run_korsetup changes the translation, the quit setting and the application name for the
    // whole process, so they are set again here for the tests that run after this one.
    ui::use_qt_translation(nullptr);
    QGuiApplication::setQuitOnLastWindowClosed(true);
    QCoreApplication::setApplicationName("korvell-test");

    EXPECT_EQ(code, 1);
    EXPECT_TRUE(fs::exists(home.root + "/K/korvell"));
    EXPECT_EQ(text.toStdString(), "您确定要卸载“Korvell”吗？");
    ASSERT_EQ(buttons.size(), 2);
    for (const QString& b : buttons) {
        // Matched by part rather than as a whole, so a text with a mnemonic such as "是(&Y)"
        // passes: it holds 是 and neither English word.
        EXPECT_FALSE(b.contains("Yes") || b.contains("No")) << b.toStdString();
        EXPECT_TRUE(b.contains(QString::fromUtf8("是")) || b.contains(QString::fromUtf8("否"))) << b.toStdString();
    }
}

} // namespace
} // namespace kv::installer
