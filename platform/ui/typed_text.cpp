#include "platform/ui/typed_text.h"

#include "platform/ui/captions.h"
#include "platform/ui/ui_state.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolTip>

#include <algorithm>

namespace kv::ui {
namespace {

constexpr const char* kBound = "kv_typed_text_bound";

// A tip at the caret: how many characters the box keeps and how many were left out.
template <class Box> void tell_kept(Box* box, int kept, int left_out)
{
    QToolTip::showText(box->mapToGlobal(box->cursorRect().bottomLeft()),
                       ui_qtext("文字过长：只保留了 %1 个字符，舍去了 %2 个字符。").arg(kept).arg(left_out), box);
}

// The clipboard's text put in at the caret, only as much as the bound leaves room for:
// the box lays out what it is given, minutes for a pasted megabyte, so what cannot be
// kept never goes in. False when the box has no bound or the text fits.
template <class Box> bool paste_within(Box* box)
{
    bool bounded = false;
    const int max_chars = box->property(kBound).toInt(&bounded);
    if (!bounded || box->isReadOnly())
        return false;
    const QString text = QGuiApplication::clipboard()->text();
    QTextCursor cursor = box->textCursor();
    const int length = box->document()->characterCount() - 1;
    const int rest = length - (cursor.selectionEnd() - cursor.selectionStart());
    const int room = std::max(0, max_chars - rest);
    if (text.size() <= room)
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
    tell_kept(box, rest + static_cast<int>(kept.size()), static_cast<int>(text.size() - kept.size()));
    return true;
}

template <class Box> class PasteFilter : public QObject {
public:
    explicit PasteFilter(Box* box) : QObject(box), box_(box) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == box_ && event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste))
            return paste_within(box_);
        return false;
    }

private:
    Box* box_;
};

template <class Box> void bound_text_of(Box* box, int max_chars)
{
    box->setProperty(kBound, max_chars);
    box->installEventFilter(new PasteFilter<Box>(box));
    QObject::connect(box, &Box::textChanged, box, [box, max_chars] {
        if (g_updating_controls)
            return;
        QTextDocument* doc = box->document();
        const int length = doc->characterCount() - 1;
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
        tell_kept(box, kept, length - kept);
    });
}

} // namespace

void bound_typed_text(QTextEdit* box, int max_chars) { bound_text_of(box, max_chars); }
void bound_typed_text(QPlainTextEdit* box, int max_chars) { bound_text_of(box, max_chars); }

bool paste_bounded_text(QTextEdit* box) { return paste_within(box); }
bool paste_bounded_text(QPlainTextEdit* box) { return paste_within(box); }

} // namespace kv::ui
