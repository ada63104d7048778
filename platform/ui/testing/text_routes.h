#pragma once
// The routes a text takes into a text box besides the keys, as a user takes them: the
// Paste of Qt's own context menu and a drag dropped on the box.

#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace kv::ui::testing {

// Types `text` over what `box` shows, as a user does: the page of `tabs` that holds the
// box shown, the box focused and its text selected first.
inline void type_over(QTabWidget* tabs, QLineEdit* box, const QString& text)
{
    ASSERT_NE(box, nullptr);
    for (QWidget* p = box; tabs != nullptr && p != nullptr; p = p->parentWidget())
        if (tabs->indexOf(p) >= 0)
            tabs->setCurrentWidget(p);
    ASSERT_TRUE(box->isEnabled());
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
}

// Chooses the Paste of the context menu that is open, with the mouse.
inline void choose_menu_paste()
{
    QMenu* menu = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return menu != nullptr && menu->isVisible();
    }, 5000));
    QAction* paste = menu->findChild<QAction*>(QStringLiteral("edit-paste"));
    ASSERT_NE(paste, nullptr);
    ASSERT_TRUE(paste->isEnabled());
    QPointer<QMenu> open = menu;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(paste).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return open.isNull() || !open->isVisible(); }, 5000));
}

// Opens the context menu of a box's viewport `port` at `at` and chooses its Paste.
inline void paste_by_context_menu(QWidget* port, QPoint at)
{
    QContextMenuEvent menu_event(QContextMenuEvent::Mouse, at, port->mapToGlobal(at));
    QApplication::sendEvent(port, &menu_event);
    choose_menu_paste();
}

// What the box answered: while the pointer moved over it, and to the drop
// (IgnoreAction where it refused).
struct DropAnswer {
    Qt::DropAction move = Qt::IgnoreAction;
    Qt::DropAction drop = Qt::IgnoreAction;
};

// Drags `text` onto `port` at `at` and drops it there, `offered` by the source, with
// `proposed` as the drop's action unless IgnoreAction leaves Qt's.
inline DropAnswer drop_text(QWidget* port, QPoint at, const QString& text, Qt::DropActions offered,
                            Qt::KeyboardModifiers modifiers = {}, Qt::DropAction proposed = Qt::IgnoreAction)
{
    QMimeData data;
    data.setText(text);
    DropAnswer answer;
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(port, &enter);
    QDragMoveEvent move(at, offered, &data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(port, &move);
    answer.move = move.isAccepted() ? move.dropAction() : Qt::IgnoreAction;
    QDropEvent drop(at, offered, &data, Qt::LeftButton, modifiers);
    if (proposed != Qt::IgnoreAction)
        drop.setDropAction(proposed);
    QApplication::sendEvent(port, &drop);
    answer.drop = drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
    return answer;
}

} // namespace kv::ui::testing
