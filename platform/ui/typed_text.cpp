#include "platform/ui/typed_text.h"

#include "platform/ui/ui_state.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace kv::ui {
namespace {

template <class Box> void bound_text_of(Box* box, int max_chars)
{
    QObject::connect(box, &Box::textChanged, box, [box, max_chars] {
        if (g_updating_controls)
            return;
        QTextDocument* doc = box->document();
        const int over = doc->characterCount() - 1 - max_chars;
        if (over <= 0)
            return;
        QTextCursor cursor = box->textCursor();
        if (cursor.position() >= over) {
            cursor.clearSelection();
            cursor.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, over);
        } else {
            cursor.movePosition(QTextCursor::End);
            cursor.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, over);
        }
        cursor.removeSelectedText();
        box->setTextCursor(cursor);
    });
}

} // namespace

void bound_typed_text(QTextEdit* box, int max_chars) { bound_text_of(box, max_chars); }
void bound_typed_text(QPlainTextEdit* box, int max_chars) { bound_text_of(box, max_chars); }

} // namespace kv::ui
