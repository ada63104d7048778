#include "platform/ui/typed_text.h"

#include "platform/ui/qt_test_env.h"
#include "platform/ui/testing/text_routes.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolTip>

#include <algorithm>
#include <memory>

namespace kv::ui {
namespace {

constexpr int kBound = 20;
const QString kBefore = QStringLiteral("abcde");

// Every route a pasted or dropped text takes into a multi-line box.
enum class Route { CtrlV, ShiftInsert, MenuByMouse, MenuByKey, Drop, MiddleButton };

struct RouteCase {
    const char* name;
    Route route;
};

const RouteCase kRoutes[] = {
    {"Ctrl+V", Route::CtrlV},
    {"Shift+Insert", Route::ShiftInsert},
    {"context menu by the mouse", Route::MenuByMouse},
    {"context menu by the menu key", Route::MenuByKey},
    {"drop", Route::Drop},
    {"middle button", Route::MiddleButton},
};

// What a box shows after a route: its text, its caret, its text after one undo, the most
// characters it held on the way, and how a drop was answered.
struct Outcome {
    QString text;
    int caret = -1;
    QString undone;
    int most_held = 0;
    Qt::DropAction drop_action = Qt::IgnoreAction;
    Qt::DropAction move_action = Qt::IgnoreAction;  // the answer while the pointer moves
    QString tip;  // the tip shown, while the box is there to show it
};

void hide_tip()
{
    QToolTip::hideText();
    ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000));
}

template <class Box> Outcome run(Route route, const QString& text, bool bounded)
{
    Box box;
    box.resize(300, 200);
    if (bounded)
        bound_typed_text(&box, kBound);
    box.setPlainText(kBefore);
    box.document()->clearUndoRedoStacks();
    box.moveCursor(QTextCursor::End);
    box.show();
    box.activateWindow();
    box.setFocus();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&box));
    Outcome out;
    QObject::connect(box.document(), &QTextDocument::contentsChange, &box, [&] {
        out.most_held = std::max(out.most_held, box.document()->characterCount() - 1);
    });
    QWidget* port = box.viewport();
    // Below the last line: the end of the text, where a click or a drop puts the caret.
    const QPoint below(port->width() / 2, port->height() - 5);
    QClipboard* clipboard = QGuiApplication::clipboard();
    switch (route) {
    case Route::CtrlV:
        clipboard->setText(text);
        QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
        break;
    case Route::ShiftInsert:
        clipboard->setText(text);
        QTest::keyClick(&box, Qt::Key_Insert, Qt::ShiftModifier);
        break;
    case Route::MenuByMouse: {
        clipboard->setText(text);
        testing::paste_by_context_menu(port, below);
        break;
    }
    case Route::MenuByKey: {
        clipboard->setText(text);
        const QPoint at = box.cursorRect().center();
        QContextMenuEvent event(QContextMenuEvent::Keyboard, at, box.mapToGlobal(at));
        QApplication::sendEvent(&box, &event);
        testing::choose_menu_paste();
        break;
    }
    case Route::Drop: {
        // Another program offers a move (Shift held), as an editor does.
        const testing::DropAnswer answer =
            testing::drop_text(port, below, text, Qt::CopyAction | Qt::MoveAction, Qt::ShiftModifier);
        out.move_action = answer.move;
        out.drop_action = answer.drop;
        break;
    }
    case Route::MiddleButton:
        clipboard->setText(text, QClipboard::Selection);
        QTest::mouseClick(port, Qt::MiddleButton, {}, below);
        break;
    }
    out.tip = QToolTip::isVisible() ? QToolTip::text() : QString();
    out.text = box.toPlainText();
    out.caret = box.textCursor().position();
    box.document()->undo();
    out.undone = box.toPlainText();
    return out;
}

// A text longer than the room a bound box leaves goes in cut to the room, in one step that
// one undo takes back, and the box never holds more than the bound on the way; a drop is
// taken as a copy, so that its source keeps what was left out. A text that fits goes in
// as it does into a box without a bound.
template <class Box> void check_every_route()
{
    const bool selection = QGuiApplication::clipboard()->supportsSelection();
    QString long_text;
    for (int i = 0; i < 30; ++i)
        long_text += QChar(u'0' + i % 10);
    for (const RouteCase& c : kRoutes) {
        SCOPED_TRACE(c.name);
        if (c.route == Route::MiddleButton && !selection)
            continue;  // no X11 selection on this platform: the middle button pastes nothing
        hide_tip();
        const Outcome cut = run<Box>(c.route, long_text, true);
        EXPECT_EQ(cut.text, kBefore + long_text.left(kBound - kBefore.size()));
        EXPECT_EQ(cut.caret, kBound);
        EXPECT_EQ(cut.undone, kBefore);
        EXPECT_LE(cut.most_held, kBound);
        EXPECT_EQ(cut.tip, QStringLiteral("文字过长：只保留了 15 个字符，舍去了 15 个字符。"));
        if (c.route == Route::Drop) {
            EXPECT_EQ(cut.move_action, Qt::CopyAction);
            EXPECT_EQ(cut.drop_action, Qt::CopyAction);
        }

        for (const QString& fits : {QStringLiteral("xyz"), long_text.left(kBound - kBefore.size())}) {
            hide_tip();
            const Outcome bounded = run<Box>(c.route, fits, true);
            const Outcome plain = run<Box>(c.route, fits, false);
            EXPECT_EQ(bounded.text, kBefore + fits);
            EXPECT_EQ(bounded.text, plain.text);
            EXPECT_EQ(bounded.caret, plain.caret);
            EXPECT_EQ(bounded.undone, plain.undone);
            EXPECT_EQ(bounded.drop_action, plain.drop_action);
            EXPECT_EQ(bounded.move_action, plain.move_action);
            EXPECT_EQ(bounded.tip, QString());
        }
    }
}

TEST(BoundTypedText, EveryPasteRouteIntoATextEditCutsInOneStep) { check_every_route<QTextEdit>(); }

TEST(BoundTypedText, EveryPasteRouteIntoAPlainTextEditCutsInOneStep) { check_every_route<QPlainTextEdit>(); }

} // namespace
} // namespace kv::ui
