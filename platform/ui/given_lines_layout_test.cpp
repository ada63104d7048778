#include "platform/ui/given_lines_layout.h"

#include "platform/ui/qt_test_env.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace kv::ui {
namespace {

// Lines of at most four characters, as a column rule would cut them; "|" in a text
// stands for an empty line before the rest.
std::vector<int> four_at_a_time(const QString& text)
{
    std::vector<int> out;
    int at = 0;
    if (text.startsWith("|"))
        out.push_back(0);
    while (at < text.size()) {
        const int n = std::min<int>(4, static_cast<int>(text.size()) - at);
        out.push_back(n);
        at += n;
    }
    if (out.empty())
        out.push_back(0);
    return out;
}

QStringList shown_lines(QTextEdit& box)
{
    QStringList out;
    for (QTextBlock b = box.document()->begin(); b.isValid(); b = b.next())
        for (int i = 0; i < b.layout()->lineCount(); ++i) {
            const QTextLine l = b.layout()->lineAt(i);
            out << b.text().mid(l.textStart(), l.textLength());
        }
    return out;
}

class GivenLines : public ::testing::Test {
protected:
    void SetUp() override
    {
        box.resize(300, 200);
        box.document()->setDocumentLayout(new GivenLinesLayout(box.document(), &four_at_a_time));
        box.show();
    }
    GivenLinesLayout& layout() { return *static_cast<GivenLinesLayout*>(box.document()->documentLayout()); }
    QTextEdit box;
};

// Each block shows in the lines it is given, however wide the box: a space after a line
// hangs on it, as Qt has it, and a line that holds nothing takes its line's height.
TEST_F(GivenLines, BlocksShowInTheirGivenLines)
{
    struct Case {
        const char* text;
        QStringList lines;
        int shown;
    } cases[] = {
        {"abcdefghij", {"abcd", "efgh", "ij"}, 3},
        {"abcd efgh", {"abcd ", "efg", "h"}, 3},  // " efg" asked: its space hangs on "abcd"
        {"ab\n\ncdefg", {"ab", "", "cdef", "g"}, 4},
        {"|abc", {"|abc"}, 2},
        {"中文字符串很长", {"中文字符", "串很长"}, 2},
        {"", {""}, 1},
    };
    for (const Case& c : cases) {
        box.setPlainText(QString::fromUtf8(c.text));
        EXPECT_EQ(shown_lines(box), c.lines) << c.text;
        EXPECT_EQ(layout().shown_line_count(), c.shown) << c.text;
    }
}

// The box's own text, cursor, selection and undo are untouched: keys typed are kept as
// typed, the caret moves down by the shown lines, and undo takes back the typing.
TEST_F(GivenLines, TypingMovingAndUndoWorkOnTheShownLines)
{
    box.setFocus();
    QTest::keyClicks(&box, "abcdefgh");
    QTest::keyClick(&box, Qt::Key_Return);
    QTest::keyClick(&box, Qt::Key_Return);
    QTest::keyClicks(&box, "xy");
    EXPECT_EQ(box.toPlainText(), "abcdefgh\n\nxy");
    EXPECT_EQ(shown_lines(box), (QStringList{"abcd", "efgh", "", "xy"}));
    QTextCursor c = box.textCursor();
    c.setPosition(1);
    box.setTextCursor(c);
    QTest::keyClick(&box, Qt::Key_Down);
    EXPECT_EQ(box.textCursor().position(), 5) << "one shown line down, not the next block";
    // A click lands where the shown line has that character.
    const QRect at = box.cursorRect();
    box.setTextCursor(box.cursorForPosition(at.center()));
    EXPECT_EQ(box.textCursor().position(), 5);
    box.selectAll();
    QTest::keyClicks(&box, "z");
    EXPECT_EQ(box.toPlainText(), "z");
    box.undo();
    EXPECT_EQ(box.toPlainText(), "abcdefgh\n\nxy");
    EXPECT_EQ(shown_lines(box), (QStringList{"abcd", "efgh", "", "xy"}));
}

// While an input method composes, the line that holds the caret shows the composed
// text too, and every character of the layout stands on a line.
TEST_F(GivenLines, TextBeingComposedShowsOnTheCaretsLine)
{
    box.setPlainText("abcdefgh");
    QTextCursor c = box.textCursor();
    c.setPosition(6);
    box.setTextCursor(c);
    box.setFocus();
    QInputMethodEvent composing(QString::fromUtf8("zhong"), {});
    QApplication::sendEvent(&box, &composing);
    const QTextLayout* l = box.document()->begin().layout();
    ASSERT_EQ(l->preeditAreaText(), QString::fromUtf8("zhong"));
    std::vector<int> lengths;
    for (int i = 0; i < l->lineCount(); ++i)
        lengths.push_back(l->lineAt(i).textLength());
    EXPECT_EQ(lengths, (std::vector<int>{4, 9}));  // "abcd", "ef" + "zhong" + "gh"
    QInputMethodEvent committed(QString(), {});
    committed.setCommitString(QString::fromUtf8("中"));
    QApplication::sendEvent(&box, &committed);
    EXPECT_EQ(shown_lines(box), (QStringList{"abcd", "ef中g", "h"}));
}

// Lines whose cut follows from the text before their block: every line ends where the
// whole text has reached a multiple of four characters (line breaks not counted).
std::vector<int> four_over_the_text(const QTextBlock& block)
{
    int before = 0;
    for (QTextBlock b = block.document()->begin(); b != block; b = b.next())
        before += b.length() - 1;
    std::vector<int> out;
    for (int at = 0, n = block.length() - 1; at < n;) {
        const int line = std::min(4 - (before + at) % 4, n - at);
        out.push_back(line);
        at += line;
    }
    return out;
}

// Typing in a block moves the cut of the blocks after it when the lines follow the text
// before them, and leaves those blocks be otherwise.
TEST_F(GivenLines, ATypedChangeCutsTheLaterBlocksWhenTheirLinesFollowTheTextBefore)
{
    for (const bool follow : {true, false}) {
        SCOPED_TRACE(follow);
        auto* layout = new GivenLinesLayout(box.document(), &four_over_the_text);
        box.document()->setDocumentLayout(layout);
        layout->set_lines_follow_earlier_text(follow);
        box.setPlainText("ab\ncdefgh");
        ASSERT_EQ(shown_lines(box), (QStringList{"ab", "cd", "efgh"}));
        QTextCursor c = box.textCursor();
        c.setPosition(0);
        box.setTextCursor(c);
        box.setFocus();
        QTest::keyClicks(&box, "x");
        EXPECT_EQ(box.toPlainText(), "xab\ncdefgh");
        EXPECT_EQ(shown_lines(box), follow ? (QStringList{"xab", "c", "defg", "h"}) : (QStringList{"xab", "cd", "efgh"}));
    }
}

// Shift+Enter starts a line as Enter does: a line break inside a block would be cut by
// nothing, while the stored paragraph breaks there.
TEST(ShownSizeTextEdit, ShiftEnterStartsALineAsEnterDoes)
{
    ShownSizeTextEdit box;
    box.document()->setDocumentLayout(new GivenLinesLayout(box.document(), &four_at_a_time));
    box.show();
    QTest::keyClicks(&box, "ab");
    QTest::keyClick(&box, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(&box, "cd");
    QTest::keyClick(&box, Qt::Key_Enter, Qt::ShiftModifier | Qt::KeypadModifier);
    QTest::keyClicks(&box, "ef");
    EXPECT_EQ(box.document()->blockCount(), 3);
    EXPECT_EQ(box.toPlainText(), QString("ab\ncd\nef"));
    EXPECT_FALSE(box.document()->toRawText().contains(QChar::LineSeparator));
}

} // namespace
} // namespace kv::ui
