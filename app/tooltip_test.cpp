// Tooltip registrations, the tip shown on a tool-tip event, and the designer's own tips.
#include "app/tooltip.h"

#include "app/document_link.h"
#include "app/globals.h"
#include "app/main_window.h"
#include "app/program.h"
#include "document/globals.h"
#include "platform/gdi/canvas.h"
#include "platform/ui/messages.h"
#include "platform/ui/qt_test_env.h"

#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolBar>
#include <QToolTip>

#include <memory>

namespace kv {
namespace {

TEST(Tooltip, RegistersUpdatesAndForgetsControls)
{
    Tooltip tip(true);
    EXPECT_TRUE(tip.balloon_style());
    EXPECT_EQ(tip.add_tool(nullptr, "x"), 0);

    auto box = std::make_unique<QLineEdit>();
    auto button = std::make_unique<QPushButton>();
    EXPECT_EQ(tip.add_tool(box.get(), "第一行\r\n第二行"), 1);
    EXPECT_EQ(tip.add_tool(button.get(), "按钮", true, false), 1);
    EXPECT_EQ(tip.tool_count(), 2);
    EXPECT_EQ(tip.tool_text(box.get()), "第一行\r\n第二行");
    // Line breaks stay breaks, in the tip and in the control's own tip.
    EXPECT_EQ(tip.shown_text(box.get()), QString::fromUtf8("第一行\n第二行"));
    EXPECT_EQ(box->toolTip(), QString::fromUtf8("第一行\n第二行"));
    EXPECT_FALSE(tip.tool_centred(box.get()));
    EXPECT_TRUE(tip.tool_centred(button.get()));

    // A second registration is an update, not a second tool.
    EXPECT_EQ(tip.add_tool(box.get(), "新的"), 1);
    EXPECT_EQ(tip.tool_count(), 2);
    EXPECT_EQ(tip.tool_text(box.get()), "新的");

    button.reset();
    EXPECT_EQ(tip.tool_count(), 1);
    tip.remove_tool(box.get());
    EXPECT_EQ(tip.tool_count(), 0);
    EXPECT_TRUE(box->toolTip().isEmpty());
}

TEST(Tooltip, PlacesTheTipUnderTheControlOrThePointer)
{
    Tooltip tip(false);
    QPushButton button;
    button.setGeometry(100, 100, 40, 20);
    QLineEdit box;
    tip.add_tool(&button, "b", true);
    tip.add_tool(&box, "e", false);
    EXPECT_EQ(tip.tip_position(&button, QPoint(5, 5)), button.mapToGlobal(QPoint(20, 20)));
    EXPECT_EQ(tip.tip_position(&box, QPoint(5, 5)), QPoint(5, 21));
}

TEST(Tooltip, TakesTheToolTipEventAndShowsPlainText)
{
    Tooltip tip(false);
    QLineEdit box;
    box.resize(100, 20);
    box.show();
    // Markup in a tip (a path, a connection text) is shown as it is, never as markup.
    tip.add_tool(&box, "<b>a</b>\r\nC:\\data.mdb");
    box.setToolTip("something else");
    QHelpEvent event(QEvent::ToolTip, QPoint(5, 5), box.mapToGlobal(QPoint(5, 5)));
    EXPECT_TRUE(QApplication::sendEvent(&box, &event));
    ASSERT_TRUE(QToolTip::isVisible());
    EXPECT_TRUE(QToolTip::text().contains("&lt;b&gt;a&lt;/b&gt;")) << QToolTip::text().toStdString();
    EXPECT_TRUE(QToolTip::text().contains("<br")) << QToolTip::text().toStdString();
    EXPECT_FALSE(QToolTip::text().contains("something else"));
    QToolTip::hideText();
}

TEST(Tooltip, ControlsOutliveTheirTooltip)
{
    QLineEdit box;
    {
        Tooltip tip(false);
        tip.add_tool(&box, "tip");
    }
    // The filter went with the tooltip: the control handles its own events again.
    QHelpEvent event(QEvent::ToolTip, QPoint(1, 1), QPoint(1, 1));
    QApplication::sendEvent(&box, &event);
    SUCCEED();
}

class DesignerTips : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_app_globals();
        reset_document_globals();
        gdi::set_screen_dpi(96);
        designer_passes() = {};
        ui::set_message_hook([](const ui::MessageRequest&) { return int(ui::ANSWER_CANCEL); });
        initialise_globals();
    }
    void TearDown() override
    {
        finalise_program();
        ui::set_message_hook({});
        reset_document_globals();
        reset_app_globals();
    }
};

TEST_F(DesignerTips, StartUpMakesBothTooltipsAndTheMainWindowTakesThemAlong)
{
    ASSERT_NE(g_balloon_tooltip, nullptr);
    ASSERT_NE(g_tooltip, nullptr);
    EXPECT_TRUE(g_balloon_tooltip->balloon_style());
    EXPECT_FALSE(g_tooltip->balloon_style());

    QPointer<MainWindow> window = open_main_window();
    EXPECT_TRUE(ui::testing::deliver_queued_events());

    struct Expect {
        const char* control;
        const char* text;
    } expected[] = {
        {"微调框", "方向键移动选中对象的步长\r\n按住 Shift 键时为 5 倍"},
        {"状左边框", "选中对象左边的位置"},
        {"横尺子画板", "按住鼠标从标尺拖出辅助线"},
        {"图层组合框", "选择要编辑的对象"},
    };
    for (const Expect& e : expected) {
        QWidget* control = window->findChild<QWidget*>(QString::fromUtf8(e.control));
        ASSERT_NE(control, nullptr) << e.control;
        EXPECT_EQ(g_tooltip->tool_text(control), e.text) << e.control;
    }

    // The drawing tools' tips show centred under their buttons; the button follows its action.
    QToolBar* bar = window->drawing_tool_bar();
    QAction* line = bar->findChild<QAction*>("画图工具条组件_3");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(g_tooltip->tool_text(bar->widgetForAction(line)), "画直线");
    EXPECT_TRUE(g_tooltip->tool_centred(bar->widgetForAction(line)));
    EXPECT_EQ(line->toolTip(), QString::fromUtf8("画直线"));

    // Main tool bar: the caption with its shortcut.
    auto* main_bar = window->findChild<QToolBar*>("主工具条");
    QAction* undo = main_bar->findChild<QAction*>("工具条_撤消");
    ASSERT_NE(undo, nullptr);
    EXPECT_EQ(g_tooltip->tool_text(main_bar->widgetForAction(undo)), "撤消 (Ctrl+Z)");
    // Every button of the bar has its tip, also the two the command table gained (the
    // duplicate and the direct print had none while their names were a rule of their own).
    for (QAction* a : main_bar->actions()) {
        if (a->isSeparator() || !a->objectName().startsWith(QString::fromUtf8("工具条_")))
            continue;
        EXPECT_FALSE(g_tooltip->tool_text(main_bar->widgetForAction(a)).empty()) << a->objectName().toStdString();
    }
    EXPECT_EQ(g_tooltip->tool_text(main_bar->widgetForAction(main_bar->findChild<QAction*>("工具条_再制"))), "再制");
    EXPECT_EQ(g_tooltip->tool_text(main_bar->widgetForAction(main_bar->findChild<QAction*>("工具条_24"))), "直接打印");

    g_modified = false;
    delete window.data();
    // Closing the main window takes the tooltips with it.
    EXPECT_EQ(g_balloon_tooltip, nullptr);
    EXPECT_EQ(g_tooltip, nullptr);
}

} // namespace
} // namespace kv
