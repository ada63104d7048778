// The program's message boxes as a user sees them: a long name in the text wraps, so the
// box and its buttons stay on the screen, and the text is shown whole.
#include "platform/ui/messages.h"
#include "platform/ui/qt_test_env.h"
#include "platform/ui/test_watch.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>

#include <gtest/gtest.h>

#include <string>

namespace kv::ui {
namespace {

TEST(MessageBox, ALongNameWrapsSoTheBoxAndItsButtonStayOnTheScreen)
{
    const std::string long_name(300, 'n');
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"a 300-character file name", "条码图片导出失败！\n无法写入文件：/tmp/labels/" + long_name + ".bmp"},
        {"an English line around it", "The barcode picture could not be written!\nCannot write the file: /tmp/" +
                                           long_name + ".tif"},
        {"a name of dots and dashes", "无法写入文件：" + std::string(150, '-') + std::string(150, '.')},
        {"a short message", "条码图片导出成功！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QRect screen, box, ok;
        QString shown;
        testing::when_modal_opens([&](QWidget* modal) {
            auto* message = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(message, nullptr);
            screen = modal->screen()->availableGeometry();
            box = modal->frameGeometry();
            QAbstractButton* button = message->button(QMessageBox::Ok);
            ASSERT_NE(button, nullptr);
            ok = QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
            if (auto* label = modal->findChild<QLabel*>("qt_msgbox_label"))
                shown = label->text();
            button->click();
        });
        EXPECT_EQ(show_message(c.text, MessageIcon::Error, MessageButtons::Ok), ANSWER_OK);
        EXPECT_TRUE(screen.contains(box)) << "screen " << screen.width() << "x" << screen.height() << ", box "
                                          << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
        EXPECT_TRUE(screen.contains(ok)) << "OK at " << ok.x() << "," << ok.y() << " " << ok.width() << "x" << ok.height();
        // Every character is there, only break opportunities are added.
        shown.remove(QChar(0x200B));
        EXPECT_EQ(shown.toStdString(), c.text);
    }
}

// A box with a short text is still as wide as its title with a title bar's icon and
// three buttons on either side, so a window manager that centres the title between
// them shows it whole, not as "Ko…l:".
TEST(MessageBox, AShortTextStillLeavesTheTitleBarRoomForTheWholeTitle)
{
    QFont title_font = QApplication::font("QMdiSubWindowTitleBar");
    title_font.setBold(true);
    const QFontMetrics fm(title_font);
    for (const char* text : {"分辨率无效！", "OK", "Invalid resolution!"}) {
        SCOPED_TRACE(text);
        int width = 0;
        testing::when_modal_opens([&](QWidget* modal) {
            width = modal->width();
            modal->close();
        });
        show_message(MessageRequest{"Korvell:", text, MessageIcon::Warning, MessageButtons::Ok});
        const int button = fm.height() + 4;
        EXPECT_GE(width, fm.horizontalAdvance("Korvell:") + 2 * 4 * button);
    }
}

} // namespace
} // namespace kv::ui
