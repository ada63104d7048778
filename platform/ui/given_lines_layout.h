#pragma once
// A text document layout that breaks each block into the lines it is given instead of
// wrapping it by pixels: an edit box that shows text as something else draws it. The
// document's text, cursor, selection and undo are the edit box's own, untouched.

#include <QAbstractTextDocumentLayout>
#include <QString>
#include <QTextBlock>
#include <QTextEdit>

#include <functional>
#include <vector>

class QTextDocument;

namespace kv::ui {

class GivenLinesLayout : public QAbstractTextDocumentLayout {
public:
    // The lengths of a block's lines in order (UTF-16 units, summing to the block's
    // length); a 0 is an empty line. Empty (or not adding up): the block is one line.
    using LineLengths = std::function<std::vector<int>(const QString& block_text)>;
    // The same, of a block whose lines also follow from the text before it.
    using BlockLineLengths = std::function<std::vector<int>(const QTextBlock& block)>;

    GivenLinesLayout(QTextDocument* document, LineLengths lengths);
    GivenLinesLayout(QTextDocument* document, BlockLineLengths lengths);

    // Every block broken again: what decides the lines has changed.
    void relayout();
    // With it, a change lays out the blocks after the changed ones too.
    void set_lines_follow_earlier_text(bool on) { follow_earlier_ = on; }
    // The layout pass under way or last run, numbered over all layouts: the lengths asked
    // within one pass are of one text, so a cut of the whole text made for one block
    // serves the pass's other blocks.
    int pass() const { return pass_; }
    // The lines shown, empty ones included.
    int shown_line_count() const;

    void draw(QPainter* painter, const PaintContext& context) override;
    int hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const override;
    int pageCount() const override { return 1; }
    QSizeF documentSize() const override;
    QRectF frameBoundingRect(QTextFrame* frame) const override;
    QRectF blockBoundingRect(const QTextBlock& block) const override;

protected:
    void documentChanged(int from, int chars_removed, int chars_added) override;

private:
    struct Placed {
        qreal top = 0;
        qreal height = 0;
        int shown_lines = 0;
    };
    void lay_out_block(const QTextBlock& block);
    void place_blocks();
    qreal margin() const;
    qreal text_width() const;
    int block_at(qreal y) const;
    void lay_out_again();

    BlockLineLengths lengths_;
    std::vector<Placed> placed_;  // by block number
    QSizeF size_;
    bool in_layout_ = false;
    bool again_ = false;  // a change came in while a pass ran
    int repeats_ = 0;
    bool follow_earlier_ = false;
    int pass_ = 0;
};

// An edit box whose text is shown `offset` points off its font's size: its font is what
// its callers set and read, its text takes the shown size. Ctrl+Y redoes in it, as it
// redoes the label's steps, whatever the desktop's own key for it.
class ShownSizeTextEdit : public QTextEdit {
public:
    using QTextEdit::QTextEdit;
    void set_shown_size_offset(int points);
    // The font the text is shown in.
    QFont shown_font() const;

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void show_size();
    int offset_ = 0;
};

} // namespace kv::ui
