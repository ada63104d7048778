#include "platform/ui/typed_text.h"

#include "platform/ui/captions.h"
#include "platform/ui/ui_state.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QToolTip>

#include <algorithm>

namespace kv::ui {
namespace {

constexpr const char* kBound = "kv_typed_text_bound";
constexpr const char* kLength = "kv_typed_text_length";  // characters after the last change

// A tip at the caret: how many characters of what came in the box kept and how many it
// left out (never the box's whole text, which the user did not just give).
template <class Box> void tell_kept(Box* box, int kept, int left_out)
{
    QToolTip::showText(box->mapToGlobal(box->cursorRect().bottomLeft()),
                       ui_qtext("文字过长：只保留了 %1 个字符，舍去了 %2 个字符。").arg(kept).arg(left_out), box);
}

// The characters the bound leaves room for when a text replaces what `cursor` selects;
// -1 when the box has no bound or takes no typing.
template <class Box> int room_at(Box* box, const QTextCursor& cursor)
{
    bool bounded = false;
    const int max_chars = box->property(kBound).toInt(&bounded);
    if (!bounded || box->isReadOnly())
        return -1;
    const int length = box->document()->characterCount() - 1;
    return std::max(0, max_chars - (length - (cursor.selectionEnd() - cursor.selectionStart())));
}

// A text put in at `cursor`, only as much as the bound leaves room for: the box lays out
// what it is given, minutes for a megabyte, so what cannot be kept never goes in. False
// when the box has no bound or the text fits, to put it in as Qt does.
template <class Box> bool insert_within(Box* box, QTextCursor cursor, const QString& text)
{
    const int room = room_at(box, cursor);
    if (room < 0 || text.size() <= room)
        return false;
    QString kept = text.left(room);
    // A character written as two halves goes whole.
    if (!kept.isEmpty() && kept.back().isHighSurrogate())
        kept.chop(1);
    // A scroll bar that appears halfway through the layout makes the box lay the text out
    // again at the narrower width: shown from the start, the text is laid out once.
    const Qt::ScrollBarPolicy policy = box->verticalScrollBarPolicy();
    if (policy == Qt::ScrollBarAsNeeded)
        box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    cursor.insertText(kept);
    box->setVerticalScrollBarPolicy(policy);
    box->setTextCursor(cursor);
    box->ensureCursorVisible();
    tell_kept(box, static_cast<int>(kept.size()), static_cast<int>(text.size() - kept.size()));
    return true;
}

// The clipboard's text put in at the caret, over the selection.
template <class Box> bool paste_within(Box* box)
{
    if (room_at(box, box->textCursor()) < 0)
        return false;
    return insert_within(box, box->textCursor(), QGuiApplication::clipboard()->text());
}

// Closing a menu hands the focus back to its window, on X11 only after a long paste has
// been made, and any change of a window's focus takes down the tip: shown again then, as
// long as the user has done nothing else and the tip would still be up.
class TipKeeper : public QObject {
public:
    TipKeeper(QWidget* owner, QPoint at, QString said) : QObject(owner), owner_(owner), at_(at), said_(std::move(said))
    {
        qApp->installEventFilter(this);
        QTimer::singleShot(kTipMilliseconds, this, [this] { deleteLater(); });
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::WindowActivate:
            if (!watched->isWindowType())
                break;
            // After the tip's own handling of the event, which takes it down.
            QTimer::singleShot(0, owner_, [owner = owner_, at = at_, said = said_] {
                QToolTip::showText(at, said, owner);
            });
            qApp->removeEventFilter(this);
            deleteLater();
            break;
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::Wheel:
            qApp->removeEventFilter(this);
            deleteLater();
            break;
        default:
            break;
        }
        return false;
    }

private:
    static constexpr int kTipMilliseconds = 10000;  // how long Qt shows a short tip
    QWidget* owner_;
    QPoint at_;
    QString said_;
};

// Qt's own menu, its Paste held to the bound as the keys are.
template <class Box> void show_menu(Box* box, QPoint at, QPoint global)
{
    // Qt finds a link under the click in document coordinates.
    const QPoint in_document = at + QPoint(box->horizontalScrollBar()->value(), box->verticalScrollBar()->value());
    QMenu* menu = box->createStandardContextMenu(in_document);
    if (menu == nullptr)
        return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (QAction* paste = menu->findChild<QAction*>(QStringLiteral("edit-paste"))) {
        QObject::disconnect(paste, &QAction::triggered, nullptr, nullptr);
        QObject::connect(paste, &QAction::triggered, box, [box] {
            if (!paste_within(box)) {
                box->paste();
                return;
            }
            keep_tip_through_menu_close(box);
        });
    }
    menu->popup(global);
}

// A drop from another box or program: a text longer than the room is cut as a paste is,
// and copied rather than moved, so that its source keeps what this box leaves out.
template <class Box> bool drop_within(Box* box, QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (data == nullptr || !data->hasText())
        return false;
    // A move inside the box takes out what it puts back.
    if (event->dropAction() == Qt::MoveAction && (event->source() == box->viewport() || event->source() == box))
        return false;
    const QTextCursor at = box->cursorForPosition(event->position().toPoint());
    const int room = room_at(box, at);
    if (room < 0)
        return false;
    const QString text = data->text();
    if (text.size() <= room)
        return false;
    // Qt's drag state (the drop caret, the scrolling at the edge) ends as at a drop.
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(box->viewport(), &leave);
    insert_within(box, at, text);
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

// A move offered by another box or program, of a text longer than the room, is answered
// as a copy while the pointer is still on its way, since the source acts on that answer:
// it keeps what this box leaves out. `forward` hands the event to Qt's own handling.
template <class Box, class Forward> bool steer_to_copy(Box* box, QDragMoveEvent* event, Forward forward)
{
    if (event->proposedAction() != Qt::MoveAction || !(event->possibleActions() & Qt::CopyAction))
        return false;
    if (event->source() == box->viewport() || event->source() == box)
        return false;
    const QMimeData* data = event->mimeData();
    if (data == nullptr || !data->hasText())
        return false;
    const int room = room_at(box, box->cursorForPosition(event->position().toPoint()));
    if (room < 0 || data->text().size() <= room)
        return false;
    forward();
    if (event->isAccepted()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
    return true;
}

// The middle button puts the X11 selection in at the click, as Qt does where the system
// has one.
template <class Box> bool middle_paste_within(Box* box, QMouseEvent* event)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection())
        return false;
    QTextCursor at = box->cursorForPosition(event->position().toPoint());
    if (room_at(box, at) < 0)
        return false;
    return insert_within(box, at, clipboard->text(QClipboard::Selection));
}

// Every route a pasted or dropped text takes into the box: the paste keys, Qt's context
// menu, a drop and the middle button. The mouse, drop and menu events arrive at the
// viewport.
template <class Box> class PasteFilter : public QObject {
public:
    explicit PasteFilter(Box* box) : QObject(box), box_(box), port_(box->viewport()) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Compared, not asked: the box sends events on its way out, when it is a box no more.
        const bool at_port = watched == port_;
        if (watched != box_ && !at_port)
            return false;
        switch (event->type()) {
        case QEvent::KeyPress:
            return !at_port && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste) && paste_within(box_);
        case QEvent::ContextMenu: {
            auto* menu_event = static_cast<QContextMenuEvent*>(event);
            // The box itself gets the menu key only: a click's menu comes through the viewport.
            if (box_->contextMenuPolicy() != Qt::DefaultContextMenu ||
                (!at_port && menu_event->reason() != QContextMenuEvent::Keyboard))
                return false;
            const QPoint at = at_port ? menu_event->pos() : box_->viewport()->mapFrom(box_, menu_event->pos());
            show_menu(box_, at, menu_event->globalPos());
            menu_event->accept();
            return true;
        }
        case QEvent::DragEnter:
        case QEvent::DragMove:
            if (!at_port || forwarding_)
                return false;
            return steer_to_copy(box_, static_cast<QDragMoveEvent*>(event), [this, event] {
                forwarding_ = true;
                QCoreApplication::sendEvent(port_, event);
                forwarding_ = false;
            });
        case QEvent::Drop:
            return at_port && drop_within(box_, static_cast<QDropEvent*>(event));
        case QEvent::MouseButtonRelease:
            return at_port && static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton &&
                   middle_paste_within(box_, static_cast<QMouseEvent*>(event));
        default:
            return false;
        }
    }

private:
    Box* box_;
    QObject* port_;
    bool forwarding_ = false;
};

template <class Box> void bound_text_of(Box* box, int max_chars)
{
    box->setProperty(kBound, max_chars);
    auto* filter = new PasteFilter<Box>(box);
    box->installEventFilter(filter);
    box->viewport()->installEventFilter(filter);
    box->setProperty(kLength, box->document()->characterCount() - 1);
    QObject::connect(box, &Box::textChanged, box, [box, max_chars] {
        QTextDocument* doc = box->document();
        const int length = doc->characterCount() - 1;
        const int before = box->property(kLength).toInt();
        box->setProperty(kLength, length);
        if (g_updating_controls)
            return;
        const int over = length - max_chars;
        if (over <= 0)
            return;
        // The characters past the bound go in one cut: moving the caret over them one by
        // one lays out the text at every step.
        QTextCursor cursor = box->textCursor();
        const int end = cursor.position() >= over ? cursor.position() : length;
        int begin = end - over;
        if (begin > 0 && doc->characterAt(begin).isLowSurrogate() && doc->characterAt(begin - 1).isHighSurrogate())
            --begin;
        cursor.setPosition(end);
        cursor.setPosition(begin, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        box->setTextCursor(cursor);
        const int kept = doc->characterCount() - 1;
        box->setProperty(kLength, kept);
        // Of what came in with this change: all but what was cut.
        tell_kept(box, std::max(0, length - before - (length - kept)), length - kept);
    });
}

} // namespace

void keep_tip_through_menu_close(QWidget* owner)
{
    if (owner == nullptr || !QToolTip::isVisible())
        return;
    const QRect caret = owner->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    new TipKeeper(owner, owner->mapToGlobal(caret.bottomLeft()), QToolTip::text());
}

void bound_typed_text(QTextEdit* box, int max_chars) { bound_text_of(box, max_chars); }
void bound_typed_text(QPlainTextEdit* box, int max_chars) { bound_text_of(box, max_chars); }

bool paste_bounded_text(QTextEdit* box) { return paste_within(box); }
bool paste_bounded_text(QPlainTextEdit* box) { return paste_within(box); }

} // namespace kv::ui
