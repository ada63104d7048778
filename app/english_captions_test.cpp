// With the English user interface every caption of the main window and of the windows
// around it is translated.
#include "app/about_window.h"
#include "document/barcode_types.h"
#include "document/globals.h"
#include "app/caption_walk_testing.h"
#include "app/feedback_window.h"
#include "app/settings_window.h"
#include "app/tooltip.h"
#include "app/document_link.h"
#include "app/globals.h"
#include "app/layer_alias_window.h"
#include "app/main_window.h"
#include "app/program.h"
#include "app/services.h"
#include "app/settings.h"
#include "app/splash_window.h"
#include "app/translation.h"
#include "platform/gdi/canvas.h"
#include "platform/text/ui_text.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/input_window.h"
#include "platform/ui/messages.h"
#include "platform/ui/qt_test_env.h"
#include "platform/ui/ui_state.h"
#include "print/print_preview_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QFile>
#include <QStatusBar>
#include <QWindow>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <memory>

namespace kv {
namespace {

using testing::joined;

class EnglishCaptions : public testing::CaptionWalk {
protected:
    void SetUp() override
    {
        start_in_language(2);
    }
};

TEST_F(EnglishCaptions, MainWindowHasNoChineseCaptionLeft)
{
    EXPECT_EQ(text::edition_language(), 2);
    QPointer<MainWindow> window = open_main_window();
    EXPECT_TRUE(ui::testing::deliver_queued_events());
    EXPECT_EQ(joined(untranslated_captions(window)), "");
    EXPECT_TRUE(window->findChild<QAction*>("撤消(&U)")->text().contains("Undo"));
    // The layer menu, the arrangement tool bar and the canvas pop-ups.
    EXPECT_EQ(window->findChild<QMenu*>("图层菜单")->title().toStdString(), " &Layer ");
    // The text menu's mnemonic is a letter of its English name, not a "(W)" after it.
    EXPECT_EQ(window->findChild<QMenu*>("文字1")->title().toStdString(), " Te&xt ");
    // The barcode page keeps the Chinese font sizes; they read as short English type sizes.
    auto* sizes = window->findChild<QComboBox*>("条码字号组合框");
    ASSERT_NE(sizes, nullptr);
    EXPECT_EQ(sizes->itemText(34).toStdString(), "Small No. 5");  // 9 points
    EXPECT_EQ(sizes->itemText(sizes->count() - 1).toStdString(), "No. 7");
    EXPECT_EQ(window->findChild<QAction*>("工具条_左对齐")->text().toStdString(), "Align left");
    EXPECT_EQ(window->findChild<QAction*>("锁定_解除锁定")->text().toStdString(), "Unlock");
    EXPECT_EQ(window->findChild<QAction*>("复制_设置图层别名...")->text().toStdString(), "Layer alias...");
    // The designer's tips are English too, line breaks and all.
    ASSERT_NE(g_tooltip, nullptr);
    EXPECT_EQ(g_tooltip->tool_text(window->findChild<QWidget*>("微调框")),
              "Step the arrow keys move the selected objects by\r\nFive times as far with Shift held down");
    EXPECT_EQ(g_tooltip->tool_text(window->findChild<QWidget*>("横尺子画板")),
              "Press and drag from the ruler to place a guide line");
    // The walk reached the content, barcode and picture pages and the picture library.
    for (const char* name : {"数据源向导按钮_文字", "数据源向导按钮_段落", "数据源向导按钮_条码", "数据源向导按钮_二维",
                             "数据源向导按钮_图片"}) {
        auto* b = window->findChild<QAbstractButton*>(name);
        ASSERT_NE(b, nullptr) << name;
        EXPECT_EQ(b->text().toStdString(), "Database connection wizard") << name;
    }
    for (const char* name : {"条码_支承条设置按钮", "条码附加码设置按钮", "辅助输入按钮1", "二维条码_MaxiCode向导按钮",
                             "图片更换按钮", "图片恢复实际尺寸按钮", "打开图形文件按钮", "条码_流水号单选框",
                             "二维_条码_打印输入单选框", "高级_日期文本单选框3"})
        EXPECT_NE(window->findChild<QAbstractButton*>(name), nullptr) << name;
    g_modified = false;
    window->close();
    EXPECT_TRUE(ui::testing::deliver_queued_events());
    delete window.data();
}

// The linear barcode page's option tabs: every tab a user sees has a caption; the two
// pages without controls keep their places (the handlers read the page index) unseen.
TEST_F(EnglishCaptions, LinearBarcodeOptionTabsAllHaveCaptions)
{
    QPointer<MainWindow> window = open_main_window();
    window->show();
    EXPECT_TRUE(ui::testing::deliver_queued_events());
    auto* options = window->findChild<QTabWidget*>("条码选择夹");
    ASSERT_NE(options, nullptr);
    ASSERT_EQ(options->count(), 4);
    QStringList shown;
    for (int i = 0; i < options->count(); ++i) {
        const bool holds_controls = !options->widget(i)->findChildren<QWidget*>().isEmpty();
        EXPECT_EQ(options->isTabVisible(i), holds_controls) << i;
        if (options->isTabVisible(i)) {
            EXPECT_FALSE(options->tabText(i).trimmed().isEmpty()) << i;
            shown << options->tabText(i);
        }
    }
    EXPECT_EQ(shown, QStringList({"EAN/UPC", "Options"}));
    EXPECT_NE(options->widget(0)->findChild<QWidget*>("条码缩放组合框"), nullptr);
    EXPECT_NE(options->widget(2)->findChild<QWidget*>("条码比率组合框"), nullptr);
    // The tab bar a user clicks shows exactly those two.
    auto* bar = options->tabBar();
    int painted = 0;
    for (int i = 0; i < bar->count(); ++i)
        painted += bar->isTabVisible(i) && !bar->tabRect(i).isEmpty();
    EXPECT_EQ(painted, 2);
    g_modified = false;
    window->close();
    EXPECT_TRUE(ui::testing::deliver_queued_events());
    delete window.data();
}

TEST_F(EnglishCaptions, SmallWindowsHaveNoChineseCaptionLeft)
{
    const std::vector<std::unique_ptr<QWidget>> windows = testing::make_small_windows();
    for (auto& w : windows) {
        SCOPED_TRACE(w->objectName().toStdString());
        translate_captions(w.get()); // as their openers do; a second pass changes nothing
        EXPECT_EQ(joined(untranslated_captions(w.get())), "");
    }
}

// The check-digit command's messages, reached from the Tools menu, are English too.
TEST_F(EnglishCaptions, CheckDigitMessagesAreTranslated)
{
    QPointer<MainWindow> window = open_main_window();
    EXPECT_TRUE(ui::testing::deliver_queued_events());
    std::vector<std::string> messages;
    ui::set_message_hook([&](const ui::MessageRequest& r) {
        messages.push_back(r.text);
        return int(ui::ANSWER_NO);
    });
    for (const char* data : {"4006381333", "4006381333932"}) {
        LabelObject o;
        o.shape.kind = OBJ_BARCODE;
        o.shape.barcode.type = BC_EAN13;
        o.shape.barcode.data = data;
        g_objects.push_back(o);
    }
    window->findChild<QAction*>("校对条码的正确性")->trigger();
    // The wrong check digit is asked about first; the short text is refused afterwards.
    g_objects.clear();
    g_objects.push_back([] {
        LabelObject o;
        o.shape.kind = OBJ_BARCODE;
        o.shape.barcode.type = BC_EAN13;
        o.shape.barcode.data = "4006381333";
        return o;
    }());
    window->findChild<QAction*>("校对条码的正确性")->trigger();
    ASSERT_FALSE(messages.empty());
    // The right digit stands apart from the words before it.
    EXPECT_EQ(messages.front(), "Barcode \"4006381333932\" The check digit is wrong; it should be 1. Correct it?");
    EXPECT_EQ(messages.back(), "Barcode \"4006381333\" is too short to compute a check digit!");
    for (const std::string& m : messages)
        EXPECT_FALSE(QString::fromStdString(m).contains(QRegularExpression("[\\x{4e00}-\\x{9fff}\\x{ff00}-\\x{ffef}]")))
            << m;
    ui::set_message_hook([](const ui::MessageRequest&) { return int(ui::ANSWER_CANCEL); });
    g_modified = false;
    window->close();
    EXPECT_TRUE(ui::testing::deliver_queued_events());
    delete window.data();
}

// The Tools menu's program password opens the password window, which speaks English
// throughout, also when the two new passwords differ, and stores the password.
TEST_F(EnglishCaptions, ProgramPasswordFromTheToolsMenuSpeaksEnglish)
{
    const ProgramPasswordSeen seen = program_password_from_tools_menu();
    EXPECT_EQ(seen.window, "SetProgramPasswordWindow");
    static const QRegularExpression chinese(QStringLiteral("[\\x{3000}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));
    for (const auto& [owner, text] : seen.captions)
        EXPECT_FALSE(QString::fromStdString(text).contains(chinese)) << owner << ": " << text;
    EXPECT_FALSE(seen.mismatch.empty());
    EXPECT_FALSE(QString::fromStdString(seen.mismatch).contains(chinese)) << seen.mismatch;
    EXPECT_TRUE(seen.stored);
}

// The new-label window that the English start-up opens over the first label follows
// its boxes: a 150 mm wide label on A4 paper leaves room for one column, not two, and
// the layout preview is drawn again.
TEST_F(EnglishCaptions, StartUpNewLabelWindowRecomputesItsLayout)
{
    // A program folder whose picture library has pictures, as an installed one has: the
    // window opens after their thumbnails are made.
    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkpath("Picture Library/Icons"));
    for (int i = 0; i < 3; ++i) {
        QImage picture(16, 16, QImage::Format_RGB32);
        picture.fill(qRgb(40 * i, 100, 200));
        ASSERT_TRUE(picture.save(QDir(folder.path()).filePath(QString("Picture Library/Icons/%1.png").arg(i))));
    }
    set_program_folder(folder.path().toStdString());
    struct Seen {
        QString modal, columns_before, columns_after;
        bool preview_redrawn = false, cancelled = false;
    } seen;
    ui::testing::when_modal_opens([&](QWidget* modal) {
        seen.modal = modal->objectName();
        modal->findChild<QTabWidget*>("高级选择夹")->setCurrentIndex(1);
        modal->findChild<QRadioButton*>("普通打印机单选框")->click();
        auto* width = modal->findChild<QLineEdit*>("标签宽度框");
        auto* columns = modal->findChild<QLineEdit*>("打印列数");
        auto* preview = modal->findChild<QLabel*>("画板3");
        seen.columns_before = columns->text();
        const QImage before = preview->pixmap().toImage();
        width->selectAll();
        QTest::keyClicks(width, "150");
        seen.columns_after = columns->text();
        seen.preview_redrawn = !before.isNull() && preview->pixmap().toImage() != before;
        modal->findChild<QPushButton*>("取消")->click();
        seen.cancelled = true;
    });
    g_offer_new_label_at_start = true;
    QPointer<MainWindow> window = open_main_window();
    // The window opens once start-up has finished, asked again every 20 ms until then.
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.cancelled && QApplication::activeModalWidget() == nullptr; }, 10000));
    g_offer_new_label_at_start = false;
    EXPECT_EQ(seen.modal.toStdString(), "新建标签");
    EXPECT_EQ(seen.columns_before.toStdString(), "2");
    EXPECT_EQ(seen.columns_after.toStdString(), "1");
    EXPECT_TRUE(seen.preview_redrawn);
    EXPECT_EQ(ui::g_updating_controls, 0);
    g_modified = false;
    window->close();
    EXPECT_TRUE(ui::testing::deliver_queued_events());
    delete window.data();
    set_program_folder("");
}

// Every window as a user sees it in English: no "&" that Qt leaves standing, no word run
// into a number.
TEST_F(EnglishCaptions, EveryWindowReadsWithoutAStrayAmpersandOrAWordRunIntoANumber)
{
    expect_every_window_readable();
}

// The preview command on a label of 152 pages: the preview's caption keeps the numbers
// apart from the words around them, and so does its status bar with four bound objects.
TEST_F(EnglishCaptions, PreviewCaptionAndStatusKeepNumbersApartFromWords)
{
    QPointer<MainWindow> window = open_main_window();
    EXPECT_TRUE(ui::testing::deliver_queued_events());
    ASSERT_TRUE(g_document_open);
    g_page_setup.width = 40;
    g_page_setup.height = 30;
    g_print_settings.printer_kind = 0;
    g_print_settings.paper_width = 100;
    g_print_settings.paper_height = 80;
    g_print_settings.columns = 2;
    g_print_settings.rows = 2;
    g_print_settings.left_margin = 5;
    g_print_settings.top_margin = 5;
    g_print_settings.label_quantity = 152 * 4;
    g_print_settings.quantity.copies = 1;
    std::string title;
    std::vector<std::string> unreadable;
    ui::testing::when_modal_opens([&](QWidget* modal) {
        title = modal->windowTitle().toStdString();
        unreadable = testing::unreadable_captions(modal);
        modal->findChild<QPushButton*>("关闭(&C)")->click();
    });
    window->findChild<QAction*>("打印预览(&V)")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&]() { return !title.empty(); }, 10000));
    EXPECT_EQ(title, "Print preview - page 1 of 152");
    EXPECT_EQ(joined(unreadable), "");

    for (int i = 1; i <= 4; ++i) {
        LabelObject o;
        o.name = "Text" + std::to_string(i);
        o.shape.kind = OBJ_TEXT;
        o.shape.corners = {PointF{100, 100}, PointF{1000, 600}};
        o.shape.text.content_mode = CONTENT_FIELD;
        o.shape.text.binding.source_name = "Source1";
        g_objects.push_back(o);
    }
    {
        PrintPreviewWindow preview;
        std::vector<std::string> status;
        for (QLabel* part : preview.findChild<QStatusBar*>("状态条1")->findChildren<QLabel*>())
            status.push_back(part->text().toStdString());
        EXPECT_NE(std::find(status.begin(), status.end(), "Database: Total 4 links!"), status.end()) << joined(status);
        EXPECT_EQ(joined(testing::unreadable_captions(&preview)), "");
    }
    g_objects.clear();
    g_modified = false;
    window->close();
    EXPECT_TRUE(ui::testing::deliver_queued_events());
    delete window.data();
}

// The start-up window is made before the language is read from the settings; once it
// starts, it speaks the user's language.
TEST_F(EnglishCaptions, SplashWindowSpeaksTheLanguageOfTheSettings)
{
    std::vector<std::string> left;
    std::string purpose;
    start_splash_with_language_setting(2, [&](QWidget& splash) {
        left = untranslated_captions(&splash);
        purpose = splash.findChild<QLabel*>("说明标签")->text().toStdString();
    });
    EXPECT_EQ(joined(left), "");
    EXPECT_EQ(purpose, "Barcode label design and printing system");
}

// The Open dialog that a new picture object asks for its file lists its kinds in English.
TEST_F(EnglishCaptions, PictureOpenDialogListsItsKindsInEnglish)
{
    const std::string filter = picture_dialog_filter();
    EXPECT_EQ(filter.substr(0, filter.find('|')), "All pictures (*.bmp;*.jpg;*.gif;*.png;*.kvm)");
    EXPECT_FALSE(QString::fromStdString(filter).contains(QRegularExpression("[\\x{4e00}-\\x{9fff}]"))) << filter;
}

} // namespace
} // namespace kv
