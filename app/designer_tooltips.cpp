// The tips load_designer_defaults gives the designer's controls.
#include "app/commands.h"
#include "app/main_window.h"
#include "app/program.h"
#include "app/services.h"
#include "app/tooltip.h"

#include <QAction>
#include <QKeySequence>
#include <QRegularExpression>
#include <QToolBar>
#include <QWidget>

namespace kv {

namespace {

// What each drawing tool does, by button index.
const char* const kDrawingTips[kDrawingButtons] = {
    "选择、移动对象和改变对象的大小", "画一维条码", "画二维条码", "画直线",   "画曲线",
    "画椭圆",                         "画矩形",     "画菱形",     "画多边形", "画表格",
    "画渐变矩形",                     "写段落文字", "写文字",     "插入图片", "添加数据源",
};

// One row of kControlTips. The control is found by its Qt object name, so a renamed widget loses
// its tip without an error. The text is the lookup key for ui_text, so a change here must be
// matched in the translations.
struct ControlTip {
    const char* control;
    const char* text;
    bool centred;
};
const ControlTip kControlTips[] = {
    {"微调框", "方向键移动选中对象的步长\r\n按住 Shift 键时为 5 倍", false},
    {"状左边框", "选中对象左边的位置", false},
    {"状顶边框", "选中对象顶边的位置", false},
    {"颜色画板3", "填充颜色\r\n单击颜色条选择填充颜色", false},
    {"颜色画板4", "线条颜色\r\n右击颜色条选择线条颜色，双击这里选择其他颜色", false},
    {"横尺子画板", "按住鼠标从标尺拖出辅助线", false},
    {"纵尺子画板", "按住鼠标从标尺拖出辅助线", false},
    {"图层组合框", "选择要编辑的对象", false},
    {"字体组合框", "文字的字体", false},
    {"条码字体组合框", "条码文字的字体", false},
    {"属性栏显隐按钮", "显示或隐藏属性栏", false},
};

// "&Open..." and "打开(&O)..." both become the bare caption.
QString bare_caption(QString caption)
{
    // This must run while the '&' is still there. With the '&' removed first, "打开(&O)..." would
    // become "打开(O)..." and the pattern would no longer match.
    caption.remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
    caption.remove(QLatin1Char('&'));
    caption.remove(QStringLiteral("..."));
    caption.remove(QChar(0x2026));
    return caption.trimmed();
}

void tip_for_action(QToolBar* bar, QAction* action, const QString& text, bool centred)
{
    if (bar == nullptr || action == nullptr || g_tooltip == nullptr)
        return;
    // The button follows its action's tip; both carry the registered text.
    action->setToolTip(text);
    g_tooltip->add_tool(bar->widgetForAction(action), text.toStdString(), centred, false);
}

} // namespace

// Does nothing until both the window and g_tooltip exist, so it has to be called after they are
// made. Tool bars and controls that are not found are skipped.
void add_designer_tooltips(MainWindow* window)
{
    if (window == nullptr || g_tooltip == nullptr)
        return;
    // The number in the action's object name is the index into kDrawingTips, so "画图工具条组件_0" gets
    // the first text. Reordering one side means reordering the other.
    if (QToolBar* bar = window->drawing_tool_bar())
        for (int i = 0; i < kDrawingButtons; ++i)
            tip_for_action(bar, bar->findChild<QAction*>(QStringLiteral("画图工具条组件_%1").arg(i)),
                           QString::fromStdString(ui_text(kDrawingTips[i])), true);

    // Main tool bar: the command's caption and its shortcut.
    if (auto* bar = window->findChild<QToolBar*>(QStringLiteral("主工具条"))) {
        for (const CommandInfo& c : command_table()) {
            if (c.tool_bar_name == nullptr)
                continue;
            QAction* action = bar->findChild<QAction*>(QString::fromStdString(tool_bar_button_name(c)));
            // A child action may exist without being placed on the bar, and widgetForAction has no
            // button for such an action.
            if (action == nullptr || !bar->actions().contains(action))
                continue;
            QString text = bare_caption(action->text());
            // An empty shortcut leaves the caption alone. "&Open..." with Ctrl+O gives "Open
            // (Ctrl+O)", spelled the way the platform writes its keys.
            if (c.shortcut[0] != '\0')
                text += QStringLiteral(" (") +
                        QKeySequence(QString::fromUtf8(c.shortcut)).toString(QKeySequence::NativeText) +
                        QLatin1Char(')');
            tip_for_action(bar, action, text, true);
        }
    }

    for (const ControlTip& tip : kControlTips)
        if (auto* control = window->findChild<QWidget*>(QString::fromUtf8(tip.control)))
            g_tooltip->add_tool(control, ui_text(tip.text), tip.centred, false);
}

} // namespace kv
