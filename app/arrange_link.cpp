#include "app/arrange_link.h"

#include "app/services.h"
#include "designer/arrange_commands.h"
#include "designer/designer_state.h"
#include "platform/ui/captions.h"
#include "platform/ui/input_window.h"
#include "platform/ui/messages.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>

namespace kv {

namespace {

struct Item {
    const char* caption;
    const char* name;  // tool bar control
    int code;
};

// The layer menu in its order; separators where the groups change.
const Item kLayerItems[] = {
    {"隐藏", "工具条_隐藏", designer::ARRANGE_HIDE},
    {"可见", "工具条_可见", designer::ARRANGE_SHOW},
    {nullptr, nullptr, 0},
    {"锁定", "工具条_锁定", designer::ARRANGE_LOCK},
    {"密码锁定", "工具条_密码锁定", designer::ARRANGE_PASSWORD_LOCK},
    {"解除锁定", "工具条_解除锁定", designer::ARRANGE_UNLOCK},
    {nullptr, nullptr, 0},
    {"不打印", "工具条_不打印", designer::ARRANGE_NOT_PRINTABLE},
    {"可打印", "工具条_可打印", designer::ARRANGE_PRINTABLE},
    {nullptr, nullptr, 0},
    {"上移一层", "工具条_上移", designer::ARRANGE_RAISE},
    {"下移一层", "工具条_下移", designer::ARRANGE_LOWER},
    {"移到最上层", "工具条_移到最上", designer::ARRANGE_TO_TOP},
    {"移到最下层", "工具条_移到最下", designer::ARRANGE_TO_BOTTOM},
};

// The tool bar: alignment, centring, distribution and sizes first, then the layer items.
const Item kAlignItems[] = {
    {"左对齐", "工具条_左对齐", designer::ARRANGE_ALIGN_LEFT},
    {"右对齐", "工具条_右对齐", designer::ARRANGE_ALIGN_RIGHT},
    {"顶对齐", "工具条_顶对齐", designer::ARRANGE_ALIGN_TOP},
    {"底对齐", "工具条_底对齐", designer::ARRANGE_ALIGN_BOTTOM},
    {nullptr, nullptr, 0},
    {"页面垂直居中", "工具条_页面垂直居中", designer::ARRANGE_CENTRE_VERTICALLY},
    {"页面水平居中", "工具条_页面水平居中", designer::ARRANGE_CENTRE_HORIZONTALLY},
    {"水平中间对齐", "工具条_水平中间对齐", designer::ARRANGE_HORIZONTAL_CENTRES},
    {"垂直中间对齐", "工具条_垂直中间对齐", designer::ARRANGE_VERTICAL_CENTRES},
    {"水平平均分布", "工具条_水平平均分布", designer::ARRANGE_DISTRIBUTE_HORIZONTALLY},
    {"垂直平均分布", "工具条_垂直平均分布", designer::ARRANGE_DISTRIBUTE_VERTICALLY},
    {nullptr, nullptr, 0},
    {"等宽", "等工具条_宽", designer::ARRANGE_SAME_WIDTH},
    {"等高", "工具条_等高", designer::ARRANGE_SAME_HEIGHT},
    {"等高宽", "工具条_等高宽", designer::ARRANGE_SAME_SIZE},
};

bool text_box_has_focus()
{
    QWidget* w = QApplication::focusWidget();
    return qobject_cast<QLineEdit*>(w) != nullptr || qobject_cast<QTextEdit*>(w) != nullptr ||
           qobject_cast<QPlainTextEdit*>(w) != nullptr || qobject_cast<QAbstractSpinBox*>(w) != nullptr ||
           (qobject_cast<QComboBox*>(w) != nullptr && static_cast<QComboBox*>(w)->isEditable());
}

} // namespace

QMenu* build_layer_menu(QMainWindow* window, QMenu* before)
{
    auto* menu = new QMenu(ui::ui_qtext(" 图层(&L) "), window);
    menu->setObjectName("图层菜单");
    for (const Item& item : kLayerItems) {
        if (item.caption == nullptr) {
            menu->addSeparator();
            continue;
        }
        QAction* a = menu->addAction(ui::ui_qtext(item.caption));
        a->setObjectName(QString::fromUtf8(item.caption));
        const int code = item.code;
        QObject::connect(a, &QAction::triggered, window, [code] {
            if (designer::services().label_open())
                designer::run_layer_menu_command(code);
        });
    }
    if (before != nullptr)
        window->menuBar()->insertMenu(before->menuAction(), menu);
    else
        window->menuBar()->addMenu(menu);
    return menu;
}

QToolBar* build_arrange_tool_bar(QMainWindow* window)
{
    // One alignment bar: the position boxes may already stand on it.
    QToolBar* bar = window->findChild<QToolBar*>("对齐工具条组件");
    if (bar == nullptr) {
        bar = window->addToolBar(ui::ui_qtext("对齐工具条"));
        bar->setObjectName("对齐工具条组件");
    } else {
        bar->addSeparator();
    }
    auto add = [&](const Item& item) {
        if (item.caption == nullptr) {
            bar->addSeparator();
            return;
        }
        QAction* a = bar->addAction(ui::ui_qtext(item.caption));
        a->setObjectName(QString::fromUtf8(item.name));
        a->setToolTip(ui::ui_qtext(item.caption));
        const int code = item.code;
        QObject::connect(a, &QAction::triggered, window, [code] { designer::run_arrange_toolbar_command(code); });
    };
    for (const Item& item : kAlignItems)
        add(item);
    bar->addSeparator();
    for (const Item& item : kLayerItems)
        add(item);
    return bar;
}

void link_arrange_services(QWidget* window, QTabWidget* pages, QWidget* size_strip)
{
    designer::DesignerServices& s = designer::services();
    s.ask_password = [window](const std::string& title) -> std::optional<std::string> {
        std::string typed;
        if (ui::ask_text("", title, "", typed, ui::INPUT_PASSWORD, window) == 0)
            return std::nullopt;
        return typed;
    };
    s.show_error_message = [window](const std::string& text) {
        ui::show_message(text, ui::MessageIcon::Error, ui::MessageButtons::Ok, window);
    };
    s.set_property_tab = [pages](int tab) {
        if (pages != nullptr && tab >= 0 && tab < pages->count())
            pages->setCurrentIndex(tab);
    };
    s.property_tab = [pages] { return pages != nullptr ? pages->currentIndex() : -1; };
    s.show_size_strip = [size_strip](bool shown) {
        if (size_strip != nullptr)
            size_strip->setVisible(shown);
    };
}

bool nudge_by_arrow_key(const QKeyEvent* key)
{
    const int k = key->key();
    if (k != Qt::Key_Left && k != Qt::Key_Up && k != Qt::Key_Right && k != Qt::Key_Down)
        return false;
    if (text_box_has_focus() || QApplication::activeModalWidget() != nullptr ||
        QApplication::activePopupWidget() != nullptr || !designer::services().label_open())
        return false;
    const int code = k == Qt::Key_Left ? 37 : k == Qt::Key_Up ? 38 : k == Qt::Key_Right ? 39 : 40;
    const bool shift = (key->modifiers() & Qt::ShiftModifier) != 0;
    designer::services().focus_main_canvas();
    designer::nudge_command(code, shift ? designer::KEYS_SHIFT_ONLY : 0);
    return true;
}

} // namespace kv
