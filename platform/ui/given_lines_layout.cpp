#include "platform/ui/given_lines_layout.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <numeric>

namespace kv::ui {

namespace {

// What a block's lines take: kept with the block, so that a change elsewhere leaves it be.
struct BlockExtent : QTextBlockUserData {
    qreal height = 0;
    int shown_lines = 0;
};

bool only_spaces(const QString& text, int from, int to)
{
    for (int i = from; i < to && i < text.size(); ++i)
        if (!text.at(i).isSpace())
            return false;
    return true;
}

// Lays `line` out from where it starts to `end`. Qt counts glyphs, not characters, and
// hangs the spaces after a line on it: the count is moved until the line ends at `end`,
// or past it by spaces only, or as near as the font's clusters let it.
void fit_line(QTextLine& line, const QString& text, int end, qreal width)
{
    const int start = line.textStart();
    int n = std::max(0, end - start);
    for (int tries = 0; tries < 8; ++tries) {
        line.setNumColumns(n, width);
        const int got = line.textStart() + line.textLength();
        if (got == end || (got > end && only_spaces(text, end, got)))
            return;
        if (got < end) {
            if (start + n >= text.size())
                return;
            n += end - got;
        } else {
            if (n <= 1)
                return;
            n -= std::max(1, std::min(n - 1, got - end));
        }
    }
}

// Passes are counted over every layout, so that no two passes share a number.
int next_pass()
{
    static int passes = 0;
    return ++passes;
}

} // namespace

GivenLinesLayout::GivenLinesLayout(QTextDocument* document, LineLengths lengths)
    : QAbstractTextDocumentLayout(document)
{
    if (lengths)
        lengths_ = [lengths = std::move(lengths)](const QTextBlock& block) { return lengths(block.text()); };
}

GivenLinesLayout::GivenLinesLayout(QTextDocument* document, BlockLineLengths lengths)
    : QAbstractTextDocumentLayout(document), lengths_(std::move(lengths))
{
}

qreal GivenLinesLayout::margin() const { return document()->documentMargin(); }

qreal GivenLinesLayout::text_width() const
{
    const qreal w = document()->textWidth();
    return w > 0 ? std::max<qreal>(0, w - 2 * margin()) : 0;
}

void GivenLinesLayout::lay_out_block(const QTextBlock& block)
{
    QString text = block.text();
    std::vector<int> lengths = lengths_ ? lengths_(block) : std::vector<int>{};
    if (lengths.empty() || std::any_of(lengths.begin(), lengths.end(), [](int n) { return n < 0; }) ||
        std::accumulate(lengths.begin(), lengths.end(), qint64(0)) != text.size())
        lengths = {static_cast<int>(text.size())};
    QTextLayout* layout = block.layout();
    // What an input method is composing stands in the layout at the caret but not in the
    // block: the line that holds the caret shows it too.
    const QString composing = layout->preeditAreaText();
    const int composing_at = layout->preeditAreaPosition();
    if (!composing.isEmpty() && composing_at >= 0 && composing_at <= text.size()) {
        int start = 0;
        for (int& n : lengths) {
            if (composing_at <= start + n) {
                n += static_cast<int>(composing.size());
                break;
            }
            start += n;
        }
        text.insert(composing_at, composing);
    }
    QTextOption option = document()->defaultTextOption();
    option.setWrapMode(QTextOption::WrapAnywhere);
    if (block.blockFormat().hasProperty(QTextFormat::BlockAlignment))
        option.setAlignment(block.blockFormat().alignment());
    layout->setTextOption(option);
    const qreal width = text_width();
    const qreal empty_height = QFontMetricsF(document()->defaultFont()).lineSpacing();
    qreal y = 0;
    int shown = 0, covered = 0, end = 0;
    bool any_line = false;
    layout->beginLayout();
    for (const int n : lengths) {
        end += n;
        if (covered >= end && (any_line || !text.isEmpty())) {
            // An empty line of the text, or one its predecessor's spaces took.
            y += empty_height;
            ++shown;
            continue;
        }
        QTextLine line = layout->createLine();
        if (!line.isValid())
            break;
        line.setLeadingIncluded(true);
        fit_line(line, text, end, width);
        line.setPosition(QPointF(0, y));
        y += line.height();
        ++shown;
        any_line = true;
        covered = line.textStart() + line.textLength();
    }
    // What the lines did not reach, should the font's clusters have kept some back.
    while (covered < text.size() || !any_line) {
        QTextLine line = layout->createLine();
        if (!line.isValid())
            break;
        line.setLeadingIncluded(true);
        line.setNumColumns(static_cast<int>(text.size()) - covered, width);
        line.setPosition(QPointF(0, y));
        y += line.height();
        ++shown;
        any_line = true;
        covered = line.textStart() + line.textLength();
    }
    layout->endLayout();
    auto* extent = static_cast<BlockExtent*>(block.userData());
    if (extent == nullptr) {
        extent = new BlockExtent;
        QTextBlock(block).setUserData(extent);
    }
    extent->height = y;
    extent->shown_lines = shown;
}

void GivenLinesLayout::place_blocks()
{
    placed_.clear();
    qreal top = margin();
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
        auto* extent = static_cast<BlockExtent*>(b.userData());
        if (extent == nullptr || b.layout()->lineCount() == 0) {
            lay_out_block(b);
            extent = static_cast<BlockExtent*>(b.userData());
        }
        placed_.push_back({top, extent->height, extent->shown_lines});
        top += extent->height;
    }
    const QSizeF size(std::max(document()->textWidth(), 2 * margin()), top + margin());
    if (size != size_) {
        size_ = size;
        emit documentSizeChanged(size_);
    }
}

void GivenLinesLayout::relayout()
{
    if (in_layout_) {
        again_ = true;
        return;
    }
    in_layout_ = true;
    pass_ = next_pass();
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next())
        lay_out_block(b);
    place_blocks();
    in_layout_ = false;
    lay_out_again();
    emit update();
}

void GivenLinesLayout::lay_out_again()
{
    // The size a pass gave the box can change its width (a scroll bar shows or goes) while
    // the pass runs: the lines are cut again at the width it left.
    if (!again_)
        return;
    again_ = false;
    // Twice at the most: a box whose scroll bar came and went again keeps the second cut.
    if (repeats_ >= 2)
        return;
    ++repeats_;
    relayout();
    --repeats_;
}

void GivenLinesLayout::documentChanged(int from, int, int chars_added)
{
    if (in_layout_) {
        again_ = true;
        return;
    }
    in_layout_ = true;
    pass_ = next_pass();
    QTextDocument* doc = document();
    const QTextBlock last = doc->findBlock(std::max(0, from + chars_added));
    for (QTextBlock b = doc->findBlock(from); b.isValid(); b = b.next()) {
        lay_out_block(b);
        if (b == last && !follow_earlier_)
            break;
    }
    place_blocks();
    in_layout_ = false;
    lay_out_again();
    emit update();
}

int GivenLinesLayout::shown_line_count() const
{
    int n = 0;
    for (const Placed& p : placed_)
        n += p.shown_lines;
    return n;
}

QSizeF GivenLinesLayout::documentSize() const { return size_; }

QRectF GivenLinesLayout::frameBoundingRect(QTextFrame*) const { return QRectF(QPointF(0, 0), size_); }

QRectF GivenLinesLayout::blockBoundingRect(const QTextBlock& block) const
{
    const int n = block.blockNumber();
    if (n < 0 || static_cast<std::size_t>(n) >= placed_.size())
        return {};
    const Placed& p = placed_[static_cast<std::size_t>(n)];
    return QRectF(margin(), p.top, text_width(), p.height);
}

int GivenLinesLayout::block_at(qreal y) const
{
    if (placed_.empty())
        return -1;
    const auto it = std::upper_bound(placed_.begin(), placed_.end(), y,
                                     [](qreal v, const Placed& p) { return v < p.top + p.height; });
    return it == placed_.end() ? static_cast<int>(placed_.size()) - 1 : static_cast<int>(it - placed_.begin());
}

int GivenLinesLayout::hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const
{
    const int n = block_at(point.y());
    const QTextBlock block = document()->findBlockByNumber(n);
    if (!block.isValid() || block.layout() == nullptr)
        return -1;
    const QRectF r = blockBoundingRect(block);
    const QPointF at = point - r.topLeft();
    const QTextLayout* layout = block.layout();
    if (layout->lineCount() == 0)
        return block.position();
    QTextLine line = layout->lineAt(layout->lineCount() - 1);
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine l = layout->lineAt(i);
        if (at.y() < l.y() + l.height()) {
            line = l;
            break;
        }
    }
    if (accuracy == Qt::ExactHit && !line.naturalTextRect().contains(at))
        return -1;
    return block.position() + line.xToCursor(at.x());
}

void GivenLinesLayout::draw(QPainter* painter, const PaintContext& context)
{
    painter->save();
    painter->setPen(context.palette.color(QPalette::Text));
    const int cursor_width = property("cursorWidth").isValid() ? property("cursorWidth").toInt() : 1;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
        const QRectF r = blockBoundingRect(b);
        if (context.clip.isValid() && (r.bottom() < context.clip.top() || r.top() > context.clip.bottom()))
            continue;
        const int at = b.position(), length = b.length();
        QList<QTextLayout::FormatRange> selections;
        for (const Selection& s : context.selections) {
            const int from = s.cursor.selectionStart() - at, to = s.cursor.selectionEnd() - at;
            if (from >= length || to <= 0 || from == to)
                continue;
            QTextLayout::FormatRange f;
            f.start = std::max(0, from);
            f.length = std::min(to, length) - f.start;
            f.format = s.format;
            selections.append(f);
        }
        b.layout()->draw(painter, r.topLeft(), selections, context.clip);
        if (context.cursorPosition >= at && context.cursorPosition < at + length)
            b.layout()->drawCursor(painter, r.topLeft(), context.cursorPosition - at, cursor_width);
    }
    painter->restore();
}

void ShownSizeTextEdit::set_shown_size_offset(int points)
{
    offset_ = points;
    show_size();
}

QFont ShownSizeTextEdit::shown_font() const
{
    QFont f = font();
    if (offset_ != 0 && f.pointSize() > 0)
        f.setPointSize(std::max(1, f.pointSize() + offset_));
    return f;
}

void ShownSizeTextEdit::show_size()
{
    // After the box's own handling, which gives the document the box's font.
    if (document()->defaultFont() != shown_font())
        document()->setDefaultFont(shown_font());
}

void ShownSizeTextEdit::changeEvent(QEvent* event)
{
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        show_size();
}

namespace {

bool is_ctrl_y(const QKeyEvent* event)
{
    return event->key() == Qt::Key_Y && (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
}

} // namespace

bool ShownSizeTextEdit::event(QEvent* event)
{
    // Taken before the window's shortcut of the same keys, which redoes the label's steps.
    if (event->type() == QEvent::ShortcutOverride && !isReadOnly() && is_ctrl_y(static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QTextEdit::event(event);
}

void ShownSizeTextEdit::keyPressEvent(QKeyEvent* event)
{
    if (!isReadOnly() && is_ctrl_y(event)) {
        redo();
        event->accept();
        return;
    }
    // Shift+Enter would break the line inside its block, which the lines are not cut
    // by; the stored paragraph knows one line break only, so it starts a line as Enter does.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier) {
        QKeyEvent plain(event->type(), event->key(), event->modifiers() & ~Qt::ShiftModifier, event->text(),
                        event->isAutoRepeat(), event->count());
        QTextEdit::keyPressEvent(&plain);
        event->setAccepted(plain.isAccepted());
        return;
    }
    QTextEdit::keyPressEvent(event);
}

} // namespace kv::ui
