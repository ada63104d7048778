#include "panels/widgets.h"

#include "barcode/linear/windows/input_rule_validator.h"
#include "document/label_limits.h"
#include "panels/colours.h"
#include "platform/ui/canvas_control.h"
#include "platform/ui/captions.h"
#include "platform/ui/typed_text.h"

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>
#include <array>
#include <unordered_map>

namespace kv::panels {

void set_text_notify(QLineEdit* box, const QString& text)
{
    if (box == nullptr)
        return;
    if (box->text() == text) {
        emit box->textChanged(text);
        emit box->textEdited(text);
        return;
    }
    box->setText(text);
}

NumberBox::NumberBox(const QString& name, QWidget* parent, bool with_spinner) : QLineEdit(parent)
{
    setObjectName(name);
    if (!with_spinner)
        return;
    up_ = new QToolButton(this);
    up_->setObjectName(name + "_上");
    up_->setArrowType(Qt::UpArrow);
    down_ = new QToolButton(this);
    down_->setObjectName(name + "_下");
    down_->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {up_, down_}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setCursor(Qt::ArrowCursor);
        b->setAutoRaise(true);
    }
    connect(up_, &QToolButton::clicked, this, [this] { press_spinner(1); });
    connect(down_, &QToolButton::clicked, this, [this] { press_spinner(-1); });
    setTextMargins(0, 0, 14, 0);
}

void NumberBox::press_spinner(int direction) { emit spinner(direction >= 0 ? 1 : -1); }

void NumberBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit enter_pressed();
        return;
    }
    if (up_ != nullptr && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        press_spinner(event->key() == Qt::Key_Up ? 1 : -1);
        return;
    }
    QLineEdit::keyPressEvent(event);
}

DataBox::DataBox(const QString& name, QWidget* parent) : QLineEdit(parent)
{
    setObjectName(name);
    // A text shown longer than the limit shrinks towards it as the user shortens it: typing
    // never brings it back past what it was.
    connect(this, &QLineEdit::textEdited, this,
            [this](const QString& text) { fit_length_to(static_cast<int>(text.size())); });
}

namespace {

// A type without a length of its own takes what any label text takes.
constexpr int kNoLimit = MAX_TYPED_TEXT_CHARS;

} // namespace

void DataBox::set_rule(bool digits_only, bool to_upper)
{
    delete validator();
    setValidator(digits_only || to_upper ? new InputRuleValidator(digits_only, to_upper, this) : nullptr);
}

void DataBox::fit_length_to(int length)
{
    // QLineEdit cuts its text to a smaller maximum; the box never loses shown characters.
    // Setting it writes the text again, which empties the undo history: only on a change.
    const int base = limit_ > 0 ? limit_ : kNoLimit;
    if (maxLength() != std::max(base, length))
        setMaxLength(std::max(base, length));
}

void DataBox::set_limit(int length)
{
    limit_ = length > 0 ? length : 0;
    fit_length_to(static_cast<int>(text().size()));
}

void DataBox::show_text(const QString& text)
{
    fit_length_to(static_cast<int>(text.size()));
    setText(text);
}

void DataBox::tip(const QString& text) { QToolTip::showText(mapToGlobal(cursorRect().bottomLeft()), text, this); }

bool DataBox::paste_within(const QString& text)
{
    if (isReadOnly() || text.isEmpty())
        return false;
    const int base = limit_ > 0 ? limit_ : kNoLimit;
    const int selected = static_cast<int>(selectedText().size());
    const int room = std::max(0, base - (static_cast<int>(this->text().size()) - selected));
    QString taken = text.left(room);
    if (!taken.isEmpty() && taken.size() < text.size() && taken.back().isHighSurrogate())
        taken.chop(1);
    if (const QValidator* rule = validator()) {
        // The box as the paste would leave it, asked of the type's rule first: Qt drops a
        // refused paste without a word.
        QString after = this->text();
        const int at = hasSelectedText() ? selectionStart() : cursorPosition();
        after.replace(at, selected, taken);
        int pos = at + static_cast<int>(taken.size());
        if (rule->validate(after, pos) == QValidator::Invalid) {
            tip(ui::ui_qtext("当前条码类型只能采用0～9的字符！"));
            return true;
        }
    }
    if (taken.size() == text.size())
        return false;
    insert(taken);
    tip(ui::ui_qtext("文字过长：只保留了 %1 个字符，舍去了 %2 个字符。")
            .arg(taken.size())
            .arg(text.size() - taken.size()));
    return true;
}

void DataBox::paste_clipboard()
{
    if (!paste_within(QGuiApplication::clipboard()->text())) {
        paste();
        return;
    }
    ui::keep_tip_through_menu_close(this);
}

int DataBox::drop_room() const
{
    // A drop takes no selection's place.
    const int base = limit_ > 0 ? limit_ : kNoLimit;
    return std::max(0, base - static_cast<int>(text().size()));
}

void DataBox::dragMoveEvent(QDragMoveEvent* event)
{
    QLineEdit::dragMoveEvent(event);
    // A move of a text longer than the room is answered as a copy while the pointer is
    // still on its way, since the source acts on that answer: it keeps what the drop cuts.
    const QMimeData* data = event->mimeData();
    if (event->isAccepted() && event->dropAction() == Qt::MoveAction && (event->possibleActions() & Qt::CopyAction) &&
        event->source() != this && data != nullptr && data->hasText() && data->text().size() > drop_room()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
}

void DataBox::focusOutEvent(QFocusEvent* event)
{
    // The menu bar takes the keys for a command on this box, as its Paste over the
    // selection: QLineEdit would drop the selection as for any other focus.
    if (event->reason() != Qt::MenuBarFocusReason || !hasSelectedText()) {
        QLineEdit::focusOutEvent(event);
        return;
    }
    const int start = selectionStart();
    const int length = selectionLength();
    const bool backward = cursorPosition() == start;
    QLineEdit::focusOutEvent(event);
    if (backward)
        setSelection(start + length, -length);
    else
        setSelection(start, length);
}

void DataBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit enter_pressed();
        return;
    }
    if (event->matches(QKeySequence::Paste) && paste_within(QGuiApplication::clipboard()->text())) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void DataBox::contextMenuEvent(QContextMenuEvent* event)
{
    // Qt's own menu, its Paste held to the limit and the rule as the keys are.
    QMenu* menu = createStandardContextMenu();
    if (menu == nullptr)
        return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // QLineEdit names none of its menu's actions: its Paste is known by its text.
    QAction* paste = menu->findChild<QAction*>(QStringLiteral("edit-paste"));
    const QString paste_text = QCoreApplication::translate("QLineEdit", "&Paste");
    for (QAction* a : menu->actions())
        if (paste == nullptr && !a->isSeparator() && a->text().section('\t', 0, 0) == paste_text) {
            paste = a;
            paste->setObjectName(QStringLiteral("edit-paste"));
        }
    if (paste != nullptr) {
        QObject::disconnect(paste, &QAction::triggered, nullptr, nullptr);
        connect(paste, &QAction::triggered, this, [this] { paste_clipboard(); });
    }
    menu->popup(event->globalPos());
    event->accept();
}

void DataBox::dropEvent(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (data != nullptr && data->hasText() && event->source() != this) {
        deselect();
        setCursorPosition(cursorPositionAt(event->position().toPoint()));
        if (paste_within(data->text())) {
            // Copied, so that its source keeps what the box left out.
            event->setDropAction(Qt::CopyAction);
            event->accept();
            return;
        }
    }
    QLineEdit::dropEvent(event);
}

void DataBox::mouseReleaseEvent(QMouseEvent* event)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (event->button() == Qt::MiddleButton && clipboard->supportsSelection()) {
        deselect();
        setCursorPosition(cursorPositionAt(event->position().toPoint()));
        if (paste_within(clipboard->text(QClipboard::Selection))) {
            event->accept();
            return;
        }
    }
    QLineEdit::mouseReleaseEvent(event);
}

LinesDataBox::LinesDataBox(const QString& name, QWidget* parent) : ui::ShownSizeTextEdit(parent)
{
    setObjectName(name);
    setAcceptRichText(false);
    setTabChangesFocus(true);
    ui::bound_typed_text(this, MAX_TYPED_TEXT_CHARS);
    document()->setDocumentLayout(
        new ui::GivenLinesLayout(document(), [this](const QString& line) { return widths_of(line); }));
}

std::vector<int> LinesDataBox::widths_of(const QString& line) const
{
    const QTextDocument* doc = document();
    const qreal width = doc->textWidth() - 2 * doc->documentMargin();
    if (width <= 0 || line.isEmpty())
        return {};
    // One measure a character, a table for the common ones: the lines of a label text's
    // bound are cut in milliseconds.
    const QFontMetricsF metrics(doc->defaultFont());
    std::array<qreal, 128> ascii;
    ascii.fill(-1);
    // The rest measured once a character too: a long line of CJK or of pairs costs a
    // look-up a character, not a measure.
    std::unordered_map<char32_t, qreal> others;
    std::vector<int> lengths;
    qreal x = 0;
    int start = 0;
    for (int i = 0; i < line.size();) {
        const QChar c = line.at(i);
        const bool pair = c.isHighSurrogate() && i + 1 < line.size() && line.at(i + 1).isLowSurrogate();
        qreal w = 0;
        if (c.unicode() < 128) {
            qreal& known = ascii[c.unicode()];
            if (known < 0)
                known = metrics.horizontalAdvance(c);
            w = known;
        } else {
            const char32_t code = pair ? QChar::surrogateToUcs4(c, line.at(i + 1)) : c.unicode();
            auto known = others.find(code);
            if (known == others.end())
                known = others
                            .emplace(code, pair ? metrics.horizontalAdvance(line.mid(i, 2)) : metrics.horizontalAdvance(c))
                            .first;
            w = known->second;
        }
        // A mark stays with the character it sits on.
        if (x + w > width && i > start && c.category() != QChar::Mark_NonSpacing) {
            lengths.push_back(i - start);
            start = i;
            x = 0;
        }
        x += w;
        i += pair ? 2 : 1;
    }
    lengths.push_back(static_cast<int>(line.size()) - start);
    return lengths;
}

std::string LinesDataBox::text() const
{
    std::string out;
    for (char c : toPlainText().toStdString()) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

void LinesDataBox::set_text(const std::string& text)
{
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            plain += text[i];
    setPlainText(QString::fromStdString(plain));
}

std::size_t LinesDataBox::caret() const
{
    const QString before = toPlainText().left(textCursor().selectionStart());
    const std::string b = before.toStdString();
    std::size_t breaks = 0;
    for (char c : b)
        breaks += c == '\n';
    return b.size() + breaks;
}

void LinesDataBox::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !(event->modifiers() & Qt::ShiftModifier)) {
        emit enter_pressed();
        return;
    }
    ui::ShownSizeTextEdit::keyPressEvent(event);
}

void LinesDataBox::focusOutEvent(QFocusEvent* event)
{
    ui::ShownSizeTextEdit::focusOutEvent(event);
    // A menu or a window of our own opening over the box is no end of typing.
    if (event->reason() != Qt::PopupFocusReason)
        emit focus_left();
}

void NumberBox::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    emit focus_left();
}

void NumberBox::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    if (up_ == nullptr)
        return;
    const int h = height() / 2;
    up_->setGeometry(width() - 14, 0, 14, h);
    down_->setGeometry(width() - 14, h, 14, height() - h);
}

ColourButton::ColourButton(const QString& name, QWidget* parent) : QPushButton(parent)
{
    setObjectName(name);
    setMinimumHeight(20);
    set_colour(0);
    connect(this, &QPushButton::clicked, this, &ColourButton::open_dialog);
}

void ColourButton::set_colour(std::int32_t colour)
{
    colour_ = colour;
    if (colour == static_cast<std::int32_t>(0xFF000000u)) {
        setStyleSheet("QPushButton { background-color: white; color: gray; } QPushButton:disabled { background-color: #e4e4e4; }");
        setText("/");
    } else {
        setText({});
        setStyleSheet(QString("QPushButton { background-color: %1; } QPushButton:disabled { background-color: #e4e4e4; }")
                          .arg(ui::colour_from_rgb(static_cast<std::uint32_t>(colour) & 0xFFFFFF).name()));
    }
}

void ColourButton::choose(std::int32_t colour)
{
    set_colour(colour);
    emit colour_chosen(colour);
}

void ColourButton::open_dialog()
{
    std::uint32_t c = colour_ == static_cast<std::int32_t>(0xFF000000u) ? 0xFFFFFFu : static_cast<std::uint32_t>(colour_);
    if (pick_colour(c, this))
        choose(static_cast<std::int32_t>(c));
}

} // namespace kv::panels
