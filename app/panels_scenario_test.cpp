// The property panels in the running main window: drawing objects and changing them
// through their pages, the position and size boxes, the font window, the style tool bar
// and the paragraph editor, with the records and the undo steps checked after each step.
#include "app/document_link.h"
#include "app/globals.h"
#include "app/main_window.h"
#include "app/page_view.h"
#include "app/program.h"
#include "platform/ui/testing/text_routes.h"
#include "app/settings.h"
#include "app/commands.h"
#include "document/barcode_types.h"
#include "document/label_limits.h"
#include "barcode/linear/check_digits.h"
#include "document/label_document.h"
#include "designer/designer_canvas.h"
#include "designer/designer_state.h"
#include "document/globals.h"
#include "panels/colours.h"
#include "panels/font_window.h"
#include "panels/numbers.h"
#include "panels/widgets.h"
#include "platform/ado/testing/sqlite_file.h"
#include "platform/gdi/canvas.h"
#include "platform/ui/canvas_control.h"
#include "platform/ui/given_lines_layout.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/messages.h"
#include "platform/ui/qt_test_env.h"
#include "platform/ui/test_watch.h"
#include "platform/ui/ui_state.h"
#include "render/context.h"
#include "render/env.h"
#include "render/renderers.h"

#include <QAction>
#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolButton>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QAbstractScrollArea>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QWheelEvent>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>
#include <QToolTip>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <map>

namespace kv {
namespace {

class PanelScenario : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_app_globals();
        reset_document_globals();
        gdi::set_screen_dpi(96);
        set_program_folder(folder_.path().toStdString());
        designer_passes() = {};
        undo_push_stand_in() = nullptr;
        ui::set_message_hook([this](const ui::MessageRequest& r) {
            messages_.push_back(r.text);
            icons_.push_back(r.icon);
            return answer_;
        });
        panels::set_colour_dialog_hook([this](std::uint32_t& colour, std::array<std::int32_t, 16>&) {
            colour = dialog_colour_;
            return true;
        });
        initialise_globals();
        load_startup_settings();
        window_ = open_main_window();
        window_->resize(1200, 800);
        window_->show();
        settle();
        undo_push_stand_in() = [this] {
            ++snapshots_;
            g_modified = true;
        };
    }
    void TearDown() override
    {
        g_modified = false;
        if (window_)
            window_->close();
        settle();
        delete window_.data();
        finalise_program();
        panels::set_colour_dialog_hook({});
        ui::set_message_hook({});
        designer_passes() = {};
        undo_push_stand_in() = nullptr;
        reset_document_globals();
        reset_app_globals();
        set_program_folder("");
    }
    // Everything the last action queued has been delivered (a timer with a delay is
    // waited for by the state it brings).
    void settle() { ASSERT_TRUE(ui::testing::deliver_queued_events()) << "events still being queued after 10 s"; }
    template <class T = QWidget>
    T* find(const char* name) const
    {
        return window_->findChild<T*>(QString::fromUtf8(name));
    }
    ui::CanvasControl* canvas() const { return window_->canvas("主画板组件"); }
    void drag(int button, QPoint from, QPoint to)
    {
        window_->select_drawing_tool(button);
        QTest::mousePress(canvas(), Qt::LeftButton, {}, from);
        QTest::mouseMove(canvas(), to);
        QTest::mouseRelease(canvas(), Qt::LeftButton, {}, to);
        settle();
    }
    // Types into a box and leaves it with Enter.
    void type_enter(const char* name, const char* text)
    {
        auto* box = find<QLineEdit>(name);
        box->selectAll();
        box->setText(QString());
        QTest::keyClicks(box, QString::fromUtf8(text));
        QTest::keyClick(box, Qt::Key_Return);
        settle();
    }
    // Pastes `text` over what `box` holds by the paste keys, the box focused first.
    void paste_over(QWidget* box, const QString& text)
    {
        window_->activateWindow();
        box->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == box; }, 5000));
        QTest::keySequence(box, QKeySequence::SelectAll);
        QApplication::clipboard()->setText(text);
        QTest::keySequence(box, QKeySequence::Paste);
    }
    void choose(const char* combo, int index)
    {
        auto* c = find<QComboBox>(combo);
        c->setCurrentIndex(index);
        emit c->activated(index);
        settle();
    }

    QTemporaryDir folder_;
    QPointer<MainWindow> window_;
    std::vector<std::string> messages_;
    std::vector<ui::MessageIcon> icons_;
    int answer_ = int(ui::ANSWER_CANCEL);  // how every message box is answered
    int snapshots_ = 0;
    std::uint32_t dialog_colour_ = 0;
};

TEST_F(PanelScenario, ShapesTextsAndParagraphsAreEditedThroughTheirPages)
{
    ASSERT_TRUE(g_document_open);
    auto* pages = find<QTabWidget>("选择夹2");

    // A rectangle drawn with the pointer, its hatch and its border colour changed.
    drag(6, {300, 300}, {420, 380});
    ASSERT_EQ(g_objects.size(), 1);
    const int rect = 1;
    EXPECT_EQ(g_objects[rect].shape.kind, OBJ_RECTANGLE);
    EXPECT_EQ(g_objects[rect].shape.rectangle,
              (RectangleProps{PEN_SOLID, 1, 0, COLOUR_NONE, HATCH_NONE, 0, false, 0, 0}));
    EXPECT_EQ(snapshots_, 1);
    EXPECT_EQ(pages->currentIndex(), 4);
    choose("矩形底纹组合框", 2);
    EXPECT_EQ(g_objects[rect].shape.rectangle.hatch_style, HATCH_CROSS);
    EXPECT_EQ(snapshots_, 2);
    dialog_colour_ = 0x0000FF;
    find<QPushButton>("矩形边框颜色")->click();
    settle();
    EXPECT_EQ(g_objects[rect].shape.rectangle.border_colour, 0x0000FF);
    EXPECT_EQ(snapshots_, 3);

    // x typed with Enter, the width typed and left with Tab.
    const PointF before = g_objects[rect].shape.corners[0];
    type_enter("状左边框", "12.345");
    EXPECT_FLOAT_EQ(g_objects[rect].shape.corners[0].x, 1234.5f);
    // The top box is read too: y takes the two decimals it shows.
    EXPECT_FLOAT_EQ(g_objects[rect].shape.corners[0].y, std::round(before.y));
    EXPECT_EQ(find<QLineEdit>("状左边框")->text(), "12.35 mm");
    EXPECT_EQ(snapshots_, 4);
    auto* width = find<QLineEdit>("属性_总宽框");
    window_->activateWindow();
    width->setFocus();
    const bool focused = QTest::qWaitFor([&] { return QApplication::focusWidget() == width; }, 5000);
    width->selectAll();
    QTest::keyClicks(width, "45");
    if (focused)
        QTest::keyClick(width, Qt::Key_Tab);
    else
        emit static_cast<panels::NumberBox*>(width)->focus_left();
    settle();
    EXPECT_FLOAT_EQ(g_objects[rect].shape.corners[1].x - g_objects[rect].shape.corners[0].x, 4500.0f);
    EXPECT_EQ(width->text(), "45.00");
    EXPECT_EQ(snapshots_, 5);

    // A text object: face, size and bold through the font window, then the style tool bar.
    drag(12, {600, 300}, {600, 300});
    ASSERT_EQ(g_objects.size(), 2);
    const int text = 2;
    EXPECT_EQ(g_objects[text].shape.text.text, "000001");
    EXPECT_EQ(pages->currentIndex(), 11);
    EXPECT_EQ(snapshots_, 6);
    auto* faces = find<QComboBox>("字体组合框");
    const QString face = faces->itemText(faces->count() - 1);
    ui::testing::when_modal_opens([&](QWidget* modal) {
        auto* w = static_cast<panels::FontPropertiesWindow*>(modal);
        w->face_combo->setCurrentIndex(w->face_combo->findText(face));
        w->size_combo->setCurrentIndex(w->size_combo->findText("20"));
        w->style_bar->actions()[0]->setChecked(true);
        modal->findChild<QPushButton*>("确认")->click();
    });
    find<QPushButton>("超级按钮4")->click();
    settle();
    const TextProps& t = g_objects[text].shape.text;
    EXPECT_EQ(t.font.face, face.toStdString());
    EXPECT_FLOAT_EQ(t.font_size, 20.0f);
    EXPECT_TRUE(t.font.bold);
    EXPECT_EQ(snapshots_, 7);
    EXPECT_TRUE(find<QAction>("字型工具条_0")->isChecked());  // the tool bar shows the text's font
    choose("字号组合框", find<QComboBox>("字号组合框")->findText("24"));
    EXPECT_EQ(g_objects[text].shape.text.font.size, 24);
    find<QAction>("字型工具条_0")->trigger();
    EXPECT_FALSE(g_objects[text].shape.text.font.bold);
    choose("字体组合框", 0);
    EXPECT_EQ(g_objects[text].shape.text.font.face, faces->itemText(0).toStdString());
    EXPECT_EQ(snapshots_, 10);

    // A paragraph typed into its editor, which reflows; ending the edit records it.
    drag(11, {200, 500}, {330, 560});
    ASSERT_EQ(g_objects.size(), 3);
    const int para = 3;
    auto* editor = find<QTextEdit>("文字编辑框");
    ASSERT_TRUE(editor->isVisible());
    const int after_drawing = snapshots_;
    QTest::keyClicks(editor, "several words that do not fit on one line");
    settle();
    find<QAction>("字型工具条_1")->trigger();  // a style change while editing: no undo step yet
    EXPECT_TRUE(g_objects[para].shape.paragraph.font.italic);
    EXPECT_EQ(snapshots_, after_drawing);
    EXPECT_GT(g_objects[para].shape.paragraph.lines.size(), 1u);
    type_enter("状顶边框", "30");
    EXPECT_FALSE(editor->isVisible());
    const ParagraphProps& p = g_objects[para].shape.paragraph;
    EXPECT_EQ(p.text, "several words that do not fit on one line");
    std::string joined;
    for (const std::string& line : p.lines)
        joined += line;
    EXPECT_EQ(joined, p.text);
    EXPECT_FLOAT_EQ(g_objects[para].shape.corners[0].y, 3000.0f);
    EXPECT_EQ(snapshots_, after_drawing + 2);

    // The rectangle locked with a password: no path changes it.
    g_objects[rect].is_locked = true;
    g_objects[rect].lock_password = "hash";
    designer::selected_index() = rect;
    designer::g_canvas.sync_panel_with_current();
    EXPECT_EQ(pages->currentIndex(), 0);
    EXPECT_TRUE(find<QWidget>("属性_总底")->isHidden());
    const LabelObject locked = g_objects[rect];
    const int steps = snapshots_;
    choose("矩形底纹组合框", 5);
    find<QPushButton>("矩形边框颜色")->click();
    type_enter("状左边框", "50");
    type_enter("属性_总宽框", "70");
    find<QAction>("字型工具条_0")->trigger();
    window_->canvas("颜色画板2")->on_left_release(3 * 15 + 5, 5, 0);
    find<QAction>("加粗")->trigger();
    EXPECT_EQ(g_objects[rect], locked);
    EXPECT_EQ(snapshots_, steps);
}

TEST_F(PanelScenario, TheLabelPageStoresOnlyWhatChanged)
{
    designer::selected_index() = 0;
    designer::g_canvas.sync_panel_with_current();
    window_->show_page_properties();
    const PageSetup before = g_page_setup;
    find<QRadioButton>("标签矩形单选框")->click();
    choose("底纹组合框", find<QComboBox>("底纹组合框")->currentIndex());
    EXPECT_EQ(g_page_setup, before);
    EXPECT_EQ(snapshots_, 0);
    find<QRadioButton>("标签圆角矩形单选框")->click();
    EXPECT_EQ(g_page_setup.shape, 2);
    EXPECT_EQ(snapshots_, 1);
    find<QLineEdit>("标签圆角角度")->setText("7");
    emit static_cast<panels::NumberBox*>(find<QLineEdit>("标签圆角角度"))->enter_pressed();
    EXPECT_EQ(g_page_setup.corner, 7);
    EXPECT_EQ(snapshots_, 2);
    find<QRadioButton>("标签圆角矩形单选框")->click();  // the same shape and corner again
    EXPECT_EQ(snapshots_, 2);
    choose("底纹组合框", 5);
    EXPECT_EQ(g_page_setup.pattern, HATCH_HORIZONTAL);
    EXPECT_TRUE(find<QWidget>("底纹颜色选择器")->isEnabled());
    EXPECT_EQ(snapshots_, 3);
    // The picture beside a shape radio chooses that shape too.
    QTest::mouseClick(find("图片框5"), Qt::LeftButton);
    EXPECT_EQ(g_page_setup.shape, 1);
    EXPECT_TRUE(find<QRadioButton>("标签圆形单选框")->isChecked());
    EXPECT_FALSE(find<QWidget>("标签圆角角度")->isEnabled());
    EXPECT_EQ(snapshots_, 4);
    // The size box with no object current sizes the page.
    type_enter("属性_总高框", "31");
    EXPECT_FLOAT_EQ(g_page_setup.height, 31.0f);
    EXPECT_EQ(snapshots_, 5);
    // The palette's fill with no object current colours the page.
    window_->canvas("颜色画板2")->on_left_release(2 * 15 + 5, 5, 0);
    EXPECT_EQ(static_cast<std::uint32_t>(g_page_setup.colour), g_palette_colours[3]);
    EXPECT_EQ(find<panels::ColourButton>("底色选择器")->colour(), g_page_setup.colour);
}

// A right click in the paragraph editor opens "文字1" over it and keeps what was typed;
// the next click stores the text in the paragraph.
TEST_F(PanelScenario, RightClickInTheParagraphEditorKeepsTheTypedText)
{
    drag(11, {200, 500}, {330, 560});
    ASSERT_EQ(g_objects.size(), 1);
    auto* editor = find<QTextEdit>("文字编辑框");
    ASSERT_TRUE(editor->isVisible());
    QTest::keyClicks(editor, "typed words");
    settle();
    QWidget* port = editor->viewport();
    const QPoint at(10, 10);
    // As Qt delivers a right click: the press, the menu event to the viewport, the release.
    QTest::mousePress(port, Qt::RightButton, {}, at);
    QContextMenuEvent menu_event(QContextMenuEvent::Mouse, at, port->mapToGlobal(at));
    QApplication::sendEvent(port, &menu_event);
    QTest::mouseRelease(port, Qt::RightButton, {}, at);
    settle();
    auto* menu = find<QMenu>("文字1");
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_TRUE(menu_event.isAccepted());
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->toPlainText(), "typed words");
    menu->close();
    settle();
    // A click beside the paragraph ends the edit: the paragraph keeps its text.
    window_->select_pointer_tool();
    QTest::mouseClick(canvas(), Qt::LeftButton, {}, {700, 200});
    settle();
    ASSERT_EQ(g_objects.size(), 1);
    EXPECT_EQ(g_objects[1].shape.paragraph.text, "typed words");
}

namespace {

// A designer canvas that keeps the texts written on it, in order.
class TextsCanvas : public gdi::ImageCanvas {
public:
    using gdi::ImageCanvas::ImageCanvas;
    std::vector<std::string> texts;
    void text_out(int x, int y, std::string_view utf8) override
    {
        texts.emplace_back(utf8);
        gdi::ImageCanvas::text_out(x, y, utf8);
    }
};

// Types `text` key by key, also what has no key of its own (as an input method sends it).
void type_keys(QWidget* box, const QString& text)
{
    for (const QChar ch : text) {
        if (ch.unicode() < 0x80) {
            QTest::keyClicks(box, QString(ch));
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(box, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(box, &release);
    }
}

// Types the lines with Enter between them.
void type_lines(QWidget* box, const QStringList& lines)
{
    for (int k = 0; k < lines.size(); ++k) {
        if (k > 0)
            QTest::keyClick(box, Qt::Key_Return);
        type_keys(box, lines[k]);
    }
}

// Spaces at a line's ends: Qt hangs those after a break on the line before.
QString trimmed_line(const QString& s) { return s.trimmed(); }

// The lines the editor shows, top to bottom, spaces kept.
QStringList editor_raw_lines(QTextEdit* editor)
{
    QStringList out;
    for (QTextBlock b = editor->document()->begin(); b.isValid(); b = b.next())
        for (int i = 0; i < b.layout()->lineCount(); ++i) {
            const QTextLine l = b.layout()->lineAt(i);
            out << b.text().mid(l.textStart(), l.textLength());
        }
    return out;
}

// The lines the editor shows, top to bottom.
QStringList editor_lines(QTextEdit* editor)
{
    QStringList out;
    for (const QString& line : editor_raw_lines(editor))
        out << trimmed_line(line);
    return out;
}

// The lines the designer draws paragraph `index` in at the current zoom and view.
QStringList drawn_lines(int32_t index)
{
    TextsCanvas c(1600, 1200);
    c.set_mm100_mapping(gdi::screen_dpi(), gdi::screen_dpi());
    render::RenderContext ctx;
    ctx.target = render::Target::designer;
    ctx.canvas = &c;
    ctx.units = render::UnitScale{false, gdi::screen_dpi()};
    ctx.zoom = g_zoom;
    ctx.view_offset = render::designer_view_offset();
    ShapeRecord work;
    render::take_working_copy(work, g_objects[index].shape);
    render::draw_object(ctx, index, work, ctx.box_of(work));
    QStringList out;
    for (const std::string& t : c.texts)
        out << trimmed_line(QString::fromStdString(t));
    return out;
}

} // namespace

// What is typed into the paragraph editor shows in the lines the paragraph is drawn in
// once the editor closes, at 100 % and at 300 %: words broken after their space, a word
// longer than the line cut, CJK characters two columns each, typed line breaks kept.
// The paragraph keeps exactly what was typed.
TEST_F(PanelScenario, TheParagraphEditorShowsTheLinesTheParagraphIsDrawnIn)
{
    struct Typed {
        const char* name;
        QStringList lines;  // typed with Enter between them
    };
    const std::vector<Typed> cases = {
        {"words", {"The quick brown fox jumps over the lazy dog, then it runs far away over the hills and "
                   "comes back home before dark to sleep"}},
        {"mixed CJK", {QString::fromUtf8("中文段落里有English words混排，每个汉字占两列，一个也不会被拆开；"
                                         "标签打印机上的文字和编辑框里的一样分行。")}},
        {"long word", {"Supercalifragilisticexpialidocious" + QString("Supercalifragilisticexpialidocious") +
                       "Supercalifragilisticexpialidocious end"}},
        {"typed lines", {"short", "a second line that is a good deal longer than the box is wide, by far", "",
                         "last line of it"}},
    };
    for (const int zoom_steps : {0, 4}) {
        window_->run_command(CMD_ZOOM_ACTUAL);
        for (int i = 0; i < zoom_steps; ++i)
            window_->run_command(CMD_ZOOM_IN);
        settle();
        ASSERT_FLOAT_EQ(g_zoom, zoom_steps == 0 ? 1.0f : 3.0f);
        for (const Typed& t : cases) {
            SCOPED_TRACE(std::string(t.name) + " at " + std::to_string(g_zoom));
            drag(11, {420, 260}, {760, 420});
            const int32_t index = g_objects.size();
            ASSERT_EQ(g_objects[index].shape.kind, OBJ_PARAGRAPH);
            auto* editor = find<QTextEdit>("文字编辑框");
            ASSERT_TRUE(editor->isVisible());
            type_lines(editor, t.lines);
            settle();
            ASSERT_EQ(editor->toPlainText().toStdString(), t.lines.join(QChar(u'\n')).toStdString());
            // The text shows at the size it is drawn in; the editor's font keeps its point
            // more, from which the reflow takes the paragraph's size back.
            const int drawn_points = static_cast<int>(g_objects[index].shape.paragraph.font.size * g_zoom);
            EXPECT_EQ(editor->document()->defaultFont().pointSize(), drawn_points);
            EXPECT_EQ(editor->font().pointSize(), drawn_points + 1);
            const QStringList shown = editor_lines(editor);
            EXPECT_GT(shown.size(), t.lines.size()) << "the text is meant to wrap";
            // The user clicks beside the paragraph: the editor closes and the paragraph is drawn.
            window_->select_pointer_tool();
            QTest::mouseClick(canvas(), Qt::LeftButton, {}, {60, 60});
            settle();
            ASSERT_FALSE(editor->isVisible());
            EXPECT_EQ(QString::fromStdString(g_objects[index].shape.paragraph.text), t.lines.join("\r\n"));
            EXPECT_EQ(shown, drawn_lines(index));
        }
    }
}

// With "字符分段" on, the paragraph editor shows the lines the drawing draws: the reflow
// cuts the text with room for each separator, so a line can hold fewer characters than
// the width takes, and the groups can reach past the first typed line. The drawing then
// writes the separators into its first line; the editor's text stays as typed.
TEST_F(PanelScenario, TheParagraphEditorShowsTheSegmentedLinesTheParagraphIsDrawnIn)
{
    struct Typed {
        const char* name;
        const char* separator;
        const char* rule;
        QStringList lines;  // typed with Enter between them
    };
    const std::vector<Typed> cases = {
        {"digits", "-", "2,2,2,2,2,2", {"12345678901234567890123456789012345678901234567890123456789012345678901234567890"}},
        {"words and CJK", "--", "3,1,,4",
         {QString::fromUtf8("The quick brown fox jumps over the lazy dog 中文段落里有English words混排 then far away")}},
        {"groups past the first line", "/", "1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1",
         {"abc", "defghijklmnopqrstuvwxyz and then some more words that wrap", "", "last"}},
        {"one long group", "-", "222222222222", {"123456789012345678901234567890123456789012345678901234567890"}},
    };
    for (const int zoom_steps : {0, 4}) {
        window_->run_command(CMD_ZOOM_ACTUAL);
        for (int i = 0; i < zoom_steps; ++i)
            window_->run_command(CMD_ZOOM_IN);
        settle();
        for (const Typed& t : cases) {
            SCOPED_TRACE(std::string(t.name) + " at " + std::to_string(g_zoom));
            g_objects.clear();
            designer::selected_index() = 0;
            drag(11, {420, 260}, {760, 420});
            const int32_t index = g_objects.size();
            ASSERT_EQ(g_objects[index].shape.kind, OBJ_PARAGRAPH);
            auto* editor = find<QTextEdit>("文字编辑框");
            ASSERT_TRUE(editor->isVisible());
            QTest::keyClicks(editor, "x");
            window_->select_pointer_tool();
            QTest::mouseClick(canvas(), Qt::LeftButton, {}, {60, 60});
            settle();
            ASSERT_FALSE(editor->isVisible());
            // Selected again, its page sets the segmentation: the box, then its window.
            QTest::mouseClick(canvas(), Qt::LeftButton, {}, {440, 270});
            settle();
            ASSERT_EQ(designer::selected_index(), index);
            find<QAbstractButton>("段落_是否分段效果选择框")->click();
            settle();
            ui::testing::ModalWatch segment_window([&](QWidget* modal) {
                modal->findChild<QLineEdit*>("分段符号编辑框")->setText(t.separator);
                modal->findChild<QLineEdit*>("分段规则编辑框")->setText(t.rule);
                modal->findChild<QAbstractButton*>("确认")->click();
            });
            find<QAbstractButton>("段落_是否分段效果按钮")->click();
            settle();
            const ParagraphProps& p = g_objects[index].shape.paragraph;
            ASSERT_TRUE(p.segment_on);
            ASSERT_EQ(p.segment_rule, t.rule);
            // The editor opens over it again and the text is typed.
            QTest::mouseDClick(canvas(), Qt::LeftButton, {}, {440, 270});
            settle();
            ASSERT_TRUE(editor->isVisible());
            QTest::keySequence(editor, QKeySequence::SelectAll);
            type_lines(editor, t.lines);
            settle();
            ASSERT_EQ(editor->toPlainText().toStdString(), t.lines.join(QChar(u'\n')).toStdString());
            QStringList shown = editor_raw_lines(editor);
            ASSERT_FALSE(shown.isEmpty());
            EXPECT_GT(shown.size(), t.lines.size()) << "the text is meant to wrap";
            // The drawing writes the separators into its first line.
            shown[0] = QString::fromStdString(render::segment_text(shown[0].toStdString(), t.rule, t.separator));
            for (QString& line : shown)
                line = trimmed_line(line);
            window_->select_pointer_tool();
            QTest::mouseClick(canvas(), Qt::LeftButton, {}, {60, 60});
            settle();
            ASSERT_FALSE(editor->isVisible());
            EXPECT_EQ(QString::fromStdString(p.text), t.lines.join("\r\n"));
            EXPECT_EQ(shown, drawn_lines(index));
        }
    }
}

// Ctrl+Y in the paragraph editor redoes what its Ctrl+Z undid, as it redoes the label's
// steps elsewhere; the label's own steps are left alone meanwhile.
TEST_F(PanelScenario, CtrlYRedoesInTheParagraphEditor)
{
    drag(1, {200, 200}, {300, 240});
    drag(11, {420, 260}, {760, 420});
    auto* editor = find<QTextEdit>("文字编辑框");
    ASSERT_TRUE(editor->isVisible());
    window_->activateWindow();
    editor->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == editor; }, 5000));
    QTest::keyClicks(editor, "typed words");
    const int32_t objects = g_objects.size();
    const int steps = snapshots_;
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_EQ(editor->toPlainText(), "");
    QTest::keyClick(editor, Qt::Key_Y, Qt::ControlModifier);
    settle();
    EXPECT_EQ(editor->toPlainText(), "typed words");
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(g_objects.size(), objects);
    EXPECT_EQ(snapshots_, steps);
}

// 2-D barcode data typed without Enter is applied when the box loses the focus; Enter
// and Ctrl+Enter apply it too, without a line break.
TEST_F(PanelScenario, TwoDimensionalDataTypedWithoutEnterIsApplied)
{
    drag(2, {300, 300}, {400, 400});
    ASSERT_EQ(g_objects.size(), 1);
    ASSERT_EQ(g_objects[1].shape.kind, OBJ_2D_BARCODE);
    auto* data = find<panels::LinesDataBox>("二维_条码数字编辑框");
    ASSERT_NE(data, nullptr);
    window_->activateWindow();
    data->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == static_cast<QWidget*>(data); }, 5000));
    data->selectAll();
    QTest::keyClicks(data, "typed QR data");
    const int steps = snapshots_;
    // The user clicks into the canvas beside the symbol.
    canvas()->setFocus(Qt::MouseFocusReason);
    settle();
    EXPECT_EQ(g_objects[1].shape.barcode_2d.data, "typed QR data");
    EXPECT_EQ(snapshots_, steps + 1);
    // Leaving it again unchanged records nothing.
    data->setFocus();
    canvas()->setFocus(Qt::MouseFocusReason);
    settle();
    EXPECT_EQ(snapshots_, steps + 1);
    for (Qt::KeyboardModifiers keys : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ControlModifier)}) {
        data->setFocus();
        settle();
        data->selectAll();
        QTest::keyClicks(data, keys == Qt::NoModifier ? "with enter" : "with ctrl enter");
        QTest::keyClick(data, Qt::Key_Return, keys);
        settle();
        EXPECT_EQ(g_objects[1].shape.barcode_2d.data, keys == Qt::NoModifier ? "with enter" : "with ctrl enter");
    }
}

// A line of a label text's bound pasted into the 2-D data box shows in lines the box's
// width wide, cut by the given-lines layout rather than by Qt's wrap of the whole line
// (seconds a key): after the paste, after a key, and when the symbol is selected again.
TEST_F(PanelScenario, TheTwoDimensionalDataBoxCutsALongLineAtItsWidth)
{
    drag(2, {300, 300}, {420, 380});
    const int32_t index = g_objects.size();
    ASSERT_EQ(g_objects[index].shape.kind, OBJ_2D_BARCODE);
    auto* box = find<panels::LinesDataBox>("二维_条码数字编辑框");
    ASSERT_NE(box, nullptr);
    QString line;
    line.reserve(MAX_TYPED_TEXT_CHARS);
    for (int i = 0; i < MAX_TYPED_TEXT_CHARS; ++i)
        line += QChar(u'0' + i % 10);
    // Every shown line of the box's one block ends where the next character would pass
    // the box's width.
    const auto expect_lines_at_width = [&](const QString& text) {
        ASSERT_TRUE(box->toPlainText() == text) << box->toPlainText().size();
        auto* given = dynamic_cast<ui::GivenLinesLayout*>(box->document()->documentLayout());
        ASSERT_NE(given, nullptr) << "the box lays its text out as Qt wraps it";
        const QTextLayout* layout = box->document()->begin().layout();
        const qreal width = box->document()->textWidth() - 2 * box->document()->documentMargin();
        ASSERT_GT(width, 0);
        const QFontMetricsF metrics(box->document()->defaultFont());
        const int columns = static_cast<int>(width / metrics.horizontalAdvance(u'0'));
        EXPECT_EQ(given->shown_line_count(), layout->lineCount());
        EXPECT_EQ(layout->lineCount(), (text.size() + columns - 1) / columns);
        for (int i = 0; i + 1 < layout->lineCount(); ++i) {
            const QTextLine l = layout->lineAt(i);
            ASSERT_EQ(l.textLength(), columns) << "line " << i;
            ASSERT_LE(l.naturalTextWidth(), width + 0.5) << "line " << i;
        }
    };
    paste_over(box, line);
    expect_lines_at_width(line);
    if (HasFatalFailure())
        return;
    // A key at the end, with room made for it.
    QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, "A");
    const QString typed = line.left(MAX_TYPED_TEXT_CHARS - 1) + "A";
    expect_lines_at_width(typed);
    if (HasFatalFailure())
        return;
    // The user leaves the box for the canvas, then selects the symbol again.
    window_->select_pointer_tool();
    canvas()->setFocus(Qt::MouseFocusReason);
    QTest::mouseClick(canvas(), Qt::LeftButton, {}, {700, 200});
    settle();
    ASSERT_EQ(g_objects[index].shape.barcode_2d.data, typed.toStdString());
    ASSERT_EQ(designer::selected_index(), 0);
    const ShapeRecord& shape = g_objects[index].shape;
    const PointF middle{(shape.corners[0].x + shape.corners[1].x) / 2, (shape.corners[0].y + shape.corners[1].y) / 2};
    const PointF at = g_page_view->label_to_canvas_px(middle);
    QTest::mouseClick(canvas(), Qt::LeftButton, {}, QPoint(int(at.x), int(at.y)));
    settle();
    ASSERT_EQ(designer::selected_index(), index);
    expect_lines_at_width(typed);
}

// A megabyte pasted into the paragraph's in-place editor or the 2-D data box is cut to
// what a label text holds in one step, and a tip at the caret says how much was kept and
// how much left out; the object takes the kept text. Qt lays out what a box keeps, long
// under the sanitizers: each box is a case of its own.
struct PastedBox {
    const char* name;
    int tool;
    const char* box;
};

class PastedMegabyte : public PanelScenario, public ::testing::WithParamInterface<PastedBox> {};

TEST_P(PastedMegabyte, IntoATextBoxKeepsWhatALabelTextHoldsAndSaysSo)
{
    QString pasted;
    pasted.reserve(1000000);
    for (int i = 0; i < 1000000; ++i)
        pasted += QChar(u'0' + i % 10);
    const QString kept = pasted.left(MAX_TYPED_TEXT_CHARS);
    const QString tip = QString::fromStdString("文字过长：只保留了 " + std::to_string(MAX_TYPED_TEXT_CHARS) +
                                               " 个字符，舍去了 " + std::to_string(1000000 - MAX_TYPED_TEXT_CHARS) +
                                               " 个字符。");
    const PastedBox& c = GetParam();
    QToolTip::hideText();
    drag(c.tool, {300, 300}, {420, 380});
    const int index = g_objects.size();
    auto* box = find<QTextEdit>(c.box) ? static_cast<QWidget*>(find<QTextEdit>(c.box))
                                       : static_cast<QWidget*>(find<QPlainTextEdit>(c.box));
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isVisible());
    const auto text_of = [box] {
        if (auto* e = qobject_cast<QTextEdit*>(box))
            return e->toPlainText();
        return static_cast<QPlainTextEdit*>(box)->toPlainText();
    };
    paste_over(box, pasted);
    const QString in_box = text_of();
    EXPECT_TRUE(in_box == kept) << in_box.size();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QToolTip::isVisible(); }, 5000));
    EXPECT_EQ(QToolTip::text(), tip);
    // The edit ends as the user leaves the box for the canvas.
    window_->select_pointer_tool();
    canvas()->setFocus(Qt::MouseFocusReason);
    QTest::mouseClick(canvas(), Qt::LeftButton, {}, {700, 200});
    settle();
    const ShapeRecord& shape = g_objects[index].shape;
    const std::string stored = shape.kind == OBJ_PARAGRAPH ? shape.paragraph.text : shape.barcode_2d.data;
    EXPECT_TRUE(stored == kept.toStdString()) << stored.size();
}

INSTANTIATE_TEST_SUITE_P(Boxes, PastedMegabyte,
                         ::testing::Values(PastedBox{"Paragraph", 11, "文字编辑框"},
                                           PastedBox{"TwoDimensional", 2, "二维_条码数字编辑框"}),
                         [](const ::testing::TestParamInfo<PastedBox>& i) { return std::string(i.param.name); });

// The other routes a megabyte takes into the same boxes: the Paste of the box's own
// context menu (the paragraph's editor has none: its right button opens "文字1") and a
// drop from another program. The box never holds more than a label text, the kept text
// goes in as one undo step, and the tip says so.
enum class MegabyteRoute { ContextMenu, Drop };

struct RoutedBox {
    const char* name;
    int tool;
    const char* box;
    MegabyteRoute route;
};

class MegabyteByRoute : public PanelScenario, public ::testing::WithParamInterface<RoutedBox> {};

TEST_P(MegabyteByRoute, KeepsWhatALabelTextHoldsAndSaysSo)
{
    QString pasted;
    pasted.reserve(1000000);
    for (int i = 0; i < 1000000; ++i)
        pasted += QChar(u'a' + i % 26);
    const QString kept = pasted.left(MAX_TYPED_TEXT_CHARS);
    const QString tip = QString::fromStdString("文字过长：只保留了 " + std::to_string(MAX_TYPED_TEXT_CHARS) +
                                               " 个字符，舍去了 " + std::to_string(1000000 - MAX_TYPED_TEXT_CHARS) +
                                               " 个字符。");
    const RoutedBox& c = GetParam();
    QToolTip::hideText();
    drag(c.tool, {300, 300}, {420, 380});
    const int index = g_objects.size();
    QAbstractScrollArea* box = find<QTextEdit>(c.box);
    if (box == nullptr)
        box = find<QPlainTextEdit>(c.box);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isVisible());
    auto* document = box->findChild<QTextDocument*>();
    ASSERT_NE(document, nullptr);
    window_->activateWindow();
    box->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == box; }, 5000));
    // Empty, so that a drop (which keeps what the box holds) and a paste over the
    // selection keep the same text.
    QTest::keySequence(box, QKeySequence::SelectAll);
    QTest::keyClick(box, Qt::Key_Delete);
    ASSERT_TRUE(document->isEmpty());
    const int steps = document->availableUndoSteps();
    int most_held = 0;
    QObject::connect(document, &QTextDocument::contentsChange, box,
                     [&] { most_held = std::max(most_held, document->characterCount() - 1); });
    QWidget* port = box->viewport();
    const QPoint at(10, 10);
    if (c.route == MegabyteRoute::ContextMenu) {
        QApplication::clipboard()->setText(pasted);
        ui::testing::paste_by_context_menu(port, at);
    } else {
        const ui::testing::DropAnswer answer =
            ui::testing::drop_text(port, at, pasted, Qt::CopyAction | Qt::MoveAction, {}, Qt::MoveAction);
        // Taken as a copy: a program that offered a move keeps what the box left out.
        EXPECT_EQ(answer.drop, Qt::CopyAction);
    }
    EXPECT_EQ(most_held, MAX_TYPED_TEXT_CHARS);
    EXPECT_TRUE(document->toPlainText() == kept) << document->characterCount();
    EXPECT_EQ(document->availableUndoSteps(), steps + 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QToolTip::isVisible(); }, 5000));
    EXPECT_EQ(QToolTip::text(), tip);
    // The edit ends as the user leaves the box for the canvas.
    window_->select_pointer_tool();
    canvas()->setFocus(Qt::MouseFocusReason);
    QTest::mouseClick(canvas(), Qt::LeftButton, {}, {700, 200});
    settle();
    const ShapeRecord& shape = g_objects[index].shape;
    const std::string stored = shape.kind == OBJ_PARAGRAPH ? shape.paragraph.text : shape.barcode_2d.data;
    EXPECT_TRUE(stored == kept.toStdString()) << stored.size();
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, MegabyteByRoute,
    ::testing::Values(RoutedBox{"Paragraph_Drop", 11, "文字编辑框", MegabyteRoute::Drop},
                      RoutedBox{"TwoDimensional_ContextMenu", 2, "二维_条码数字编辑框", MegabyteRoute::ContextMenu},
                      RoutedBox{"TwoDimensional_Drop", 2, "二维_条码数字编辑框", MegabyteRoute::Drop}),
    [](const ::testing::TestParamInfo<RoutedBox>& i) { return std::string(i.param.name); });

// A click on empty canvas shows the label page's own page; a right press on an object
// leaves its position boxes alone while its page is shown.
TEST_F(PanelScenario, EmptyCanvasShowsTheLabelPageAndARightPressKeepsThePosition)
{
    auto* pages = find<QTabWidget>("选择夹2");
    drag(6, {300, 300}, {420, 380});
    ASSERT_EQ(pages->currentIndex(), 4);
    window_->select_pointer_tool();
    const QString left = find<QLineEdit>("状左边框")->text();
    ASSERT_NE(left, "0.00 mm");
    QTest::mousePress(canvas(), Qt::RightButton, {}, {360, 340});
    settle();
    EXPECT_EQ(designer::selected_index(), 1);
    EXPECT_EQ(pages->currentIndex(), 4);
    EXPECT_EQ(find<QLineEdit>("状左边框")->text(), left);
    QTest::mouseClick(canvas(), Qt::LeftButton, {}, {800, 150});
    settle();
    EXPECT_EQ(designer::selected_index(), 0);
    EXPECT_EQ(pages->currentIndex(), 1);
}

// The data-source page ticks the kind of the source shown, also when the source before it
// was one too; a source of no kind shows the text-file kind.
TEST_F(PanelScenario, TheDataSourcePageShowsEachSourcesOwnKind)
{
    const int kinds[] = {SRC_ACCESS, SRC_NONE, SRC_SQLITE, SRC_EXCEL};
    for (int kind : kinds) {
        DataSourceProps d;
        d.kind = kind;
        designer::g_canvas.add_data_source_object(d);
    }
    ASSERT_EQ(g_objects.size(), 4);
    const char* expected[] = {"数据源3_Access单选框", "数据源1_文本单选框", "数据源9_Sqlite单选框",
                              "数据源2_Excel表格选框"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(expected[i]);
        ASSERT_EQ(g_objects[i + 1].shape.kind, OBJ_DATA_SOURCE);
        designer::selected_index() = i + 1;
        designer::g_canvas.sync_panel_with_current();
        settle();
        auto* radio = find<QRadioButton>(expected[i]);
        ASSERT_NE(radio, nullptr);
        EXPECT_TRUE(radio->isChecked());
    }
}

// With the pixel driver on, the size spinners of a 2-D barcode step its module size; while
// the symbol is resized by the mouse the size box across its rows stays disabled.
TEST_F(PanelScenario, SizeSpinnersAndLiveSizeOfATwoDimensionalBarcode)
{
    drag(2, {300, 300}, {400, 400});
    ASSERT_EQ(g_objects.size(), 1);
    g_print_settings.pixel_driver = 1;
    const float before = g_objects[1].shape.barcode_2d.module_size;
    const QString shown = find<QLineEdit>("二维条码窄单元值")->text();
    auto* up = find<QToolButton>("属性_总宽框_上");
    ASSERT_NE(up, nullptr);
    ASSERT_TRUE(up->isEnabled());
    QTest::mouseClick(up, Qt::LeftButton);
    settle();
    EXPECT_NE(find<QLineEdit>("二维条码窄单元值")->text(), shown);
    EXPECT_GT(g_objects[1].shape.barcode_2d.module_size, before);
    g_print_settings.pixel_driver = 0;

    // A resize by the bottom-right handle, as the mouse gives it.
    window_->select_pointer_tool();
    const PointF corner = designer::g_canvas.label_to_canvas(g_objects[1].shape.corners[1]);
    QPoint at(gdi::label_to_pixels_x(static_cast<int>(corner.x)),
              gdi::label_to_pixels_y(static_cast<int>(corner.y)));
    const auto send = [&](QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(p), canvas()->mapToGlobal(QPointF(p)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(canvas(), &e);
    };
    // The handle's mark sits just outside the corner.
    for (int d = 0; d < 8; ++d) {
        send(QEvent::MouseMove, at + QPoint(d, d), Qt::NoButton, Qt::NoButton);
        if (g_hover_handle == designer::HANDLE_BOTTOM_RIGHT) {
            at += QPoint(d, d);
            break;
        }
    }
    ASSERT_EQ(g_hover_handle, designer::HANDLE_BOTTOM_RIGHT);
    send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, at + QPoint(30, 30), Qt::NoButton, Qt::LeftButton);
    ASSERT_EQ(designer::resizing(), 1);
    EXPECT_TRUE(find<QLineEdit>("属性_总宽框")->isEnabled());
    EXPECT_FALSE(find<QLineEdit>("属性_总高框")->isEnabled());
    send(QEvent::MouseButtonRelease, at + QPoint(30, 30), Qt::LeftButton, Qt::NoButton);
    settle();
}

// A double click on the second-colour swatch applies the chosen colour to the current
// object as its second colour, in one undo step.
TEST_F(PanelScenario, SecondColourSwatchDoubleClickColoursTheObject)
{
    drag(6, {300, 300}, {420, 380});
    ASSERT_EQ(g_objects.size(), 1);
    const int steps = snapshots_;
    dialog_colour_ = 0x00FF00;
    ui::CanvasControl* swatch = window_->canvas("颜色画板4");
    QTest::mouseDClick(swatch, Qt::LeftButton, {}, {5, 5});
    settle();
    EXPECT_EQ(g_objects[1].shape.rectangle.border_colour, 0x00FF00);
    EXPECT_EQ(swatch->background(), 0x00FF00u);
    EXPECT_EQ(snapshots_, steps + 1);
}

// The colour dialog of a swatch button is the window's, so the swatch's style sheet does
// not paint the dialog's buttons.
TEST_F(PanelScenario, TheColourDialogKeepsItsOwnButtonColours)
{
    drag(6, {300, 300}, {420, 380});
    panels::set_colour_dialog_hook({});
    auto* swatch = find<QPushButton>("矩形边框颜色");
    ASSERT_FALSE(swatch->styleSheet().isEmpty());
    QString sheets = "none";
    QWidget* owner = nullptr;
    ui::testing::when_modal_opens([&](QWidget* modal) {
        owner = modal->parentWidget();
        sheets.clear();
        for (QWidget* w = modal->parentWidget(); w != nullptr; w = w->parentWidget())
            sheets += w->styleSheet();
        static_cast<QDialog*>(modal)->reject();
    });
    swatch->click();
    settle();
    EXPECT_EQ(owner, window_.data());
    EXPECT_FALSE(sheets.contains("QPushButton")) << sheets.toStdString();
}

// Typed sizes keep their decimals under a locale whose decimal separator is a comma.
TEST_F(PanelScenario, TypedDecimalsUnderACommaLocale)
{
    // A German locale built for this test alone, so the machine needs none installed.
    const QString locales = folder_.filePath("locales");
    QDir().mkpath(locales);
    const std::string build = "localedef -i de_DE -f UTF-8 '" + locales.toStdString() + "/de_DE.UTF-8' >/dev/null 2>&1";
    std::system(build.c_str());
    // Put back on every way out, a failed assertion too: a comma left in force would
    // upset every later case in this program.
    struct KeptLocale {
        bool had_path = qEnvironmentVariableIsSet("LOCPATH");
        QByteArray path = qgetenv("LOCPATH");
        ~KeptLocale()
        {
            std::setlocale(LC_NUMERIC, "C");
            if (had_path)
                qputenv("LOCPATH", path);
            else
                qunsetenv("LOCPATH");
        }
    } kept;
    qputenv("LOCPATH", locales.toUtf8());
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr)
        FAIL() << "no de_DE locale could be built (the locales package; scripts/install-deps.sh installs it)";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    drag(6, {300, 300}, {420, 380});
    ASSERT_EQ(g_objects.size(), 1);
    type_enter("属性_总宽框", "30.5");
    const float width = g_objects[1].shape.corners[1].x - g_objects[1].shape.corners[0].x;
    const QString shown = find<QLineEdit>("属性_总宽框")->text();
    type_enter("状左边框", "12.25");
    const float x = g_objects[1].shape.corners[0].x;
    EXPECT_STREQ(probe, "0,5") << "the locale is in force";
    EXPECT_FLOAT_EQ(width, 3050.0f);
    EXPECT_EQ(shown, "30.50");
    EXPECT_FLOAT_EQ(x, 1225.0f);
}

} // namespace
} // namespace kv

namespace kv {
namespace {

// An SQLite source counts its field positions from 0, as its window stores them: the
// first column is chosen on the content pages like any other and binds at position 0.
TEST_F(PanelScenario, TheFirstColumnOfAnSqliteSourceCanBeChosen)
{
    const std::string db = QDir(folder_.path()).filePath("items.db").toStdString();
    ASSERT_NO_FATAL_FAILURE(ado::testing::run_sql(db, "create table items(code text, qty integer, note text);"
                                                      "insert into items values('B-01', 1, 'n');"));

    struct Case {
        int tool;
        QPoint at;
        const char *radio, *sources, *fields;
        std::function<const FieldBinding&(const ShapeRecord&)> binding;
        std::function<int32_t(const ShapeRecord&)> mode;
    };
    const Case cases[] = {
        {12, {600, 300}, "高级_数据源文本单选框5", "高级文字_数据源组合框", "高级文字_字段组合框",
         [](const ShapeRecord& s) -> const FieldBinding& { return s.text.binding; },
         [](const ShapeRecord& s) { return s.text.content_mode; }},
        {2, {300, 450}, "二维_条码_数据库单选框", "二维_条码数据源组合框", "二维_条码字段组合框",
         [](const ShapeRecord& s) -> const FieldBinding& { return s.barcode_2d.binding; },
         [](const ShapeRecord& s) { return s.barcode_2d.content_mode; }},
    };
    DataSourceProps d;
    d.kind = SRC_SQLITE;
    d.sqlite.path = db;
    d.sqlite.table = "items";
    d.sqlite.field_indexes = {0, 2}; // code and note ticked
    d.field_names = {"code", "note"};
    d.record_count = 1;
    designer::g_canvas.add_data_source_object(d);
    ASSERT_EQ(g_objects.size(), 1);
    const std::string source = g_objects[1].name;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.fields);
        drag(k.tool, k.at, k.at + QPoint(k.tool == 12 ? 0 : 100, k.tool == 12 ? 0 : 100));
        const int32_t o = g_objects.size();
        find<QRadioButton>(k.radio)->click();
        settle();
        auto* sources = find<QComboBox>(k.sources);
        const int item = sources->findText(QString::fromStdString(source));
        ASSERT_GE(item, 1);
        choose(k.sources, item);
        auto* fields = find<QComboBox>(k.fields);
        ASSERT_EQ(fields->count(), 2);
        EXPECT_EQ(fields->itemText(0), "code");
        const int before = snapshots_;
        choose(k.fields, 0);
        const ShapeRecord& s = g_objects[o].shape;
        EXPECT_EQ(k.mode(s), CONTENT_FIELD);
        EXPECT_EQ(k.binding(s).source_name, source);
        EXPECT_EQ(k.binding(s).field_name, "code");
        EXPECT_EQ(k.binding(s).field_position, 0);
        EXPECT_EQ(snapshots_, before + 1);
        // The second ticked field stands at its column, 2.
        choose(k.fields, 1);
        EXPECT_EQ(k.binding(s).field_name, "note");
        EXPECT_EQ(k.binding(s).field_position, 2);
    }
}

// Changing the type of a drawn barcode shows the bearer-bar frame exactly for the types
// that have bearer bars, with the object's own setting, without the object being chosen again.
TEST_F(PanelScenario, TheBearerBarFrameFollowsTheChosenType)
{
    drag(1, {300, 300}, {420, 380});
    ASSERT_EQ(g_objects.size(), 1);
    ASSERT_EQ(g_objects[1].shape.kind, OBJ_BARCODE);
    auto* types = find<QComboBox>("条码类型组合框");
    auto* frame = find<QWidget>("支承条外形框");
    auto* box = find<QCheckBox>("条码_显示支承条选择框");
    auto* settings = find<QWidget>("条码_支承条设置按钮");
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(box, nullptr);
    struct Step {
        int32_t type;
        bool frame_shown;
    } steps[] = {{BC_ITF14, true}, {BC_CODE128B, false}, {BC_I2OF5, true},
                 {BC_EAN13, false}, {BC_SCC14_ITF, true}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.type);
        choose("条码类型组合框", types->findData(s.type));
        ASSERT_EQ(g_objects[1].shape.barcode.type, s.type);
        EXPECT_EQ(frame->isVisible(), s.frame_shown);
        if (!s.frame_shown)
            continue;
        EXPECT_EQ(box->isChecked(), g_objects[1].shape.barcode.bearer.show);
        EXPECT_EQ(settings->isEnabled(), box->isChecked());
    }
    // Shown, the box works at once: ticked, the symbol gets its bearer bars.
    ASSERT_TRUE(frame->isVisible());
    if (box->isChecked())
        box->click();
    box->click();
    settle();
    EXPECT_TRUE(g_objects[1].shape.barcode.bearer.show);
    EXPECT_TRUE(settings->isEnabled());
}

// The wheel turned over the option tabs of the barcode page, as while scrolling the
// panel, leaves a tab with its controls in the body, never one of the empty pages.
TEST_F(PanelScenario, AWheelOverTheBarcodeOptionTabsKeepsAPageWithControls)
{
    drag(1, {300, 300}, {420, 420});
    auto* tabs = find<QTabWidget>("条码选择夹");
    ASSERT_NE(tabs, nullptr);
    ASSERT_TRUE(tabs->isVisible());
    QTabBar* bar = tabs->tabBar();
    for (int page : {0, 2}) {
        for (int delta : {-120, 120}) {
            SCOPED_TRACE(QString("page %1, wheel %2").arg(page).arg(delta).toStdString());
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(page).center());
            settle();
            ASSERT_EQ(tabs->currentIndex(), page);
            const QPoint at = bar->tabRect(page).center();
            for (int turn = 0; turn < 3; ++turn) {
                QWheelEvent wheel(QPointF(at), QPointF(bar->mapToGlobal(at)), QPoint(), QPoint(0, delta),
                                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                QCoreApplication::sendEvent(bar, &wheel);
                settle();
                EXPECT_TRUE(bar->isTabVisible(tabs->currentIndex())) << "an empty page without a tab";
                QWidget* body = tabs->currentWidget();
                ASSERT_NE(body, nullptr);
                bool controls = false;
                for (QWidget* c : body->findChildren<QWidget*>())
                    controls = controls || c->isVisible();
                EXPECT_TRUE(controls) << "the body shows no control";
            }
        }
    }
}

// Each content radio of a barcode page brings its own tab into sight, with a barcode
// current and with one hidden, which the radios leave as it is.
TEST_F(PanelScenario, TheContentTabFollowsTheChosenMode)
{
    struct Case {
        int tool, page;
        const char *tabs, *field, *serial, *prompt, *fixed;
    } cases[] = {
        {1, 9, "高级选择夹条码", "条码_数据库单选框", "条码_流水号单选框", "条码_打印输入单选框", "条码_固定单选框"},
        {2, 15, "二维_高级选择夹2", "二维_条码_数据库单选框", "二维_条码_流水号单选框", "二维_条码_打印输入单选框",
         "二维_条码_固定单选框"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.tabs);
        drag(k.tool, {300, 300}, {420, 420});
        auto* tabs = find<QTabWidget>(k.tabs);
        ASSERT_NE(tabs, nullptr);
        // A row too narrow for all its tabs, as the panel's width or a translation makes it.
        tabs->setMaximumWidth(tabs->tabBar()->tabRect(0).width() + tabs->tabBar()->tabRect(1).width() / 2);
        settle();
        struct Step {
            const char* radio;
            int page;  // -1: the tabs are hidden
        };
        auto run = [&](std::initializer_list<Step> steps) {
            for (const Step& s : steps) {
                SCOPED_TRACE(s.radio);
                find<QRadioButton>(s.radio)->click();
                settle();
                if (s.page < 0) {
                    EXPECT_FALSE(tabs->isVisible());
                    continue;
                }
                ASSERT_TRUE(tabs->isVisible());
                EXPECT_EQ(tabs->currentIndex(), s.page);
                QTabBar* bar = tabs->tabBar();
                const QPoint middle = bar->tabRect(s.page).center();
                bool in_sight = bar->rect().contains(middle);
                for (QToolButton* arrow : bar->findChildren<QToolButton*>())
                    if (arrow->isVisible() && arrow->geometry().contains(middle))
                        in_sight = false;
                EXPECT_TRUE(in_sight) << "the chosen tab is scrolled out of sight";
            }
        };
        run({{k.serial, 2}, {k.field, 0}, {k.prompt, 1}, {k.serial, 2}, {k.fixed, -1}, {k.field, 0}, {k.serial, 2}});
        ASSERT_EQ(g_objects[g_objects.size()].shape.kind == OBJ_BARCODE
                      ? g_objects[g_objects.size()].shape.barcode.content_mode
                      : g_objects[g_objects.size()].shape.barcode_2d.content_mode,
                  CONTENT_SERIAL);

        // Hidden, the barcode stays current with its page, but no radio changes it.
        find<QAction>("工具条_隐藏")->trigger();
        settle();
        ASSERT_TRUE(g_objects[g_objects.size()].is_hidden);
        ASSERT_EQ(find<QTabWidget>("选择夹2")->currentIndex(), k.page);
        const LabelObject hidden = g_objects[g_objects.size()];
        const int steps = snapshots_;
        run({{k.field, 0}, {k.serial, 2}, {k.prompt, 1}, {k.field, 0}, {k.fixed, -1}, {k.serial, 2}, {k.field, 0}});
        EXPECT_EQ(snapshots_, steps);
        EXPECT_EQ(g_objects[g_objects.size()], hidden);
        tabs->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

// The barcode put down by Paste shows its data-source binding at once, as does the
// barcode that was current before a paste of another object.
TEST_F(PanelScenario, APastedBoundBarcodeShowsItsBinding)
{
    DataSourceProps d;
    d.kind = SRC_TEXT;
    d.field_names = {"code", "name"};
    d.record_count = 1;
    designer::g_canvas.add_data_source_object(d);
    const std::string source = g_objects[1].name;
    drag(1, {300, 300}, {420, 380});
    ASSERT_EQ(g_objects.size(), 2);
    find<QRadioButton>("条码_数据库单选框")->click();
    settle();
    auto* sources = find<QComboBox>("条码数据源组合框");
    auto* fields = find<QComboBox>("条码字段组合框");
    choose("条码数据源组合框", sources->findText(QString::fromStdString(source)));
    choose("条码字段组合框", 1);
    ASSERT_EQ(g_objects[2].shape.barcode.content_mode, CONTENT_FIELD);
    ASSERT_EQ(g_objects[2].shape.barcode.binding.field_name, "name");

    find<QAction>("复制")->trigger();
    settle();
    find<QAction>("粘贴")->trigger();
    settle();
    ASSERT_EQ(g_objects.size(), 3);
    ASSERT_EQ(designer::selected_index(), 3);
    EXPECT_EQ(g_objects[3].shape.barcode.binding.source_name, source);
    EXPECT_EQ(sources->currentText().toStdString(), source);
    EXPECT_EQ(fields->currentText().toStdString(), "name");
    EXPECT_TRUE(find<QRadioButton>("条码_数据库单选框")->isChecked());
    EXPECT_TRUE(find<QTabWidget>("高级选择夹条码")->isVisible());
}

// File -> Close leaves no page of the closed label's objects behind: the panel shows the
// (empty) label page, as with no object current.
TEST_F(PanelScenario, ClosingTheLabelLeavesNoObjectOnThePanel)
{
    auto* pages = find<QTabWidget>("选择夹2");
    drag(1, {300, 300}, {420, 380});
    ASSERT_EQ(g_objects.size(), 1);
    ASSERT_EQ(pages->currentIndex(), 9);
    ASSERT_FALSE(find<QLineEdit>("条码数字编辑框")->text().isEmpty());
    g_modified = false;
    find<QAction>("关闭")->trigger();
    settle();
    ASSERT_FALSE(g_document_open);
    EXPECT_EQ(g_objects.size(), 0);
    EXPECT_EQ(designer::selected_index(), 0);
    EXPECT_EQ(pages->currentIndex(), 1);
    EXPECT_EQ(find<QLineEdit>("属性_总宽框")->text().toStdString(), panels::format_two_decimals(g_page_setup.width));
    EXPECT_EQ(find<QLineEdit>("状左边框")->text(), "0.00 mm");
    auto* layers = find<QComboBox>("图层组合框");
    ASSERT_EQ(layers->count(), 1);
    EXPECT_EQ(layers->itemText(0), QString::fromUtf8("----------标签页面----------"));
}

// A picture container is sized by its image at creation whatever the letter case of its
// extension, as a plain picture file is.
TEST_F(PanelScenario, APictureContainerIsSizedByItsImageInAnyLetterCase)
{
    QImage image(48, 24, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(image.save(&buffer, "PNG"));
    }
    auto put_int = [](QByteArray& b, std::int32_t v) {
        for (int i = 0; i < 4; ++i)
            b.append(static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF));
    };
    QByteArray container;
    for (const QByteArray& text : {QByteArray("KVM"), QByteArray("pic")}) {
        put_int(container, static_cast<std::int32_t>(text.size()));
        container += text;
    }
    put_int(container, OBJ_PICTURE);
    put_int(container, PIC_EMBEDDED);
    put_int(container, static_cast<std::int32_t>(png.size()));
    container += png;
    put_int(container, static_cast<std::int32_t>(0xFF000000u));
    struct Case {
        const char* file;
        const QByteArray* bytes;
    } cases[] = {{"plain.png", &png}, {"logo.kvm", &container}, {"LOGO.KVM", &container}, {"Logo.Kvm", &container}};
    std::vector<PointF> sizes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = QDir(folder_.path()).filePath(c.file);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(*c.bytes);
        f.close();
        ui::set_file_dialog_hook(
            [&](const ui::FileDialogRequest&) { return ui::FileDialogResult{true, path.toStdString(), 1}; });
        const int32_t before = g_objects.size();
        drag(13, {300, 300}, {300, 300});
        ui::set_file_dialog_hook({});
        ASSERT_EQ(g_objects.size(), before + 1);
        const ShapeRecord& s = g_objects[g_objects.size()].shape;
        ASSERT_EQ(s.kind, OBJ_PICTURE);
        EXPECT_FALSE(s.picture.image.empty());
        sizes.push_back({s.corners[1].x - s.corners[0].x, s.corners[1].y - s.corners[0].y});
        EXPECT_GT(sizes.back().x, 0.0f);
        EXPECT_GT(sizes.back().y, 0.0f);
        EXPECT_FLOAT_EQ(sizes.back().x, sizes.front().x);
        EXPECT_FLOAT_EQ(sizes.back().y, sizes.front().y);
    }
}

} // namespace
} // namespace kv

#include "panels/testing/linear_read.h"


namespace kv {
namespace {

// The symbol of a linear barcode drawn as for printing, read back with zxing-cpp; with
// `addon` an EAN/UPC symbol is read only with its add-on, whose digits follow the main
// ones without the space zxing puts between.
std::string decode_symbol(const LinearBarcodeProps& b, bool addon = false)
{
    ZXing::DecodeHints hints;
    if (addon)
        hints.setEanAddOnSymbol(ZXing::EanAddOnSymbol::Require);
    const std::optional<ZXing::Result> result = panels::testing::read_linear(b, 4000, hints);
    if (!result)
        return "(not drawn)";
    if (!result->isValid())
        return "(not read)";
    std::string text = result->text();
    std::erase(text, ' ');
    return text;
}

class LinearScenario : public PanelScenario {
protected:
    // A label of one linear barcode, saved and opened through the File menu, and the
    // barcode clicked, so that its page shows it as loaded from the file.
    void open_and_click(const LinearBarcodeProps& b)
    {
        reset_document_globals();
        g_page_setup.width = 100;
        g_page_setup.height = 40;
        g_page_setup.colour = 0xFFFFFF;
        LabelObject o;
        o.name = "条码";
        o.shape.kind = OBJ_BARCODE;
        o.shape.corners = {PointF{500, 500}, PointF{9500, 3000}};
        o.shape.barcode = b;
        g_objects.push_back(o);
        const std::string file = QDir(folder_.path()).filePath("linear.kvd").toStdString();
        LabelDocument doc;
        ASSERT_TRUE(doc.save_label_file(file));
        reset_document_globals();
        ui::set_file_dialog_hook([file](const ui::FileDialogRequest&) { return ui::FileDialogResult{true, file, 1}; });
        window_->run_command(CMD_OPEN);
        ui::set_file_dialog_hook({});
        settle();
        ASSERT_EQ(g_objects.size(), 1);
        const PointF at = g_page_view->label_to_canvas_px(PointF{2000, 1500});
        QTest::mouseClick(canvas(), Qt::LeftButton, {}, QPoint(int(at.x), int(at.y)));
        settle();
        ASSERT_EQ(designer::selected_index(), 1);
        messages_.clear();
        snapshots_ = 0;
    }
    static LinearBarcodeProps barcode(int32_t type, const std::string& data)
    {
        LinearBarcodeProps b;
        b.type = type;
        b.data = data;
        b.fore_colour = 0;
        b.back_colour = 0xFFFFFF;
        b.show_text = true;
        b.font.face = "Arial";
        b.font.size = 9;
        b.options.ratio = 2.0f;
        b.options.module_width = 13.0f;
        return b;
    }
    // Pastes the text over the data box's whole text, as Ctrl+V does.
    void paste(const std::string& text)
    {
        auto* box = find<QLineEdit>("条码数字编辑框");
        QApplication::clipboard()->setText(QString::fromStdString(text));
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        settle();
    }
    void enter()
    {
        QTest::keyClick(find<QLineEdit>("条码数字编辑框"), Qt::Key_Return);
        settle();
    }
    std::string box_text() const { return find<QLineEdit>("条码数字编辑框")->text().toStdString(); }
    // The AI box of the linear page (the main window keeps a hidden box of the same name).
    std::string ai_box_text() const
    {
        return find<QWidget>("AI值外形框")->findChild<QLineEdit*>("监管码AI值")->text().toStdString();
    }
    // A new EAN-13 dragged with the linear barcode tool; its index.
    int32_t draw_ean13(QPoint from, QPoint to)
    {
        auto* type = find<QComboBox>("条码类型组合框");
        type->setCurrentIndex(type->findData(24));
        drag(1, from, to);
        const int32_t i = static_cast<int32_t>(g_objects.size());
        EXPECT_EQ(g_objects[i].shape.kind, OBJ_BARCODE);
        EXPECT_EQ(g_objects[i].shape.barcode.type, 24);
        return i;
    }
};

TEST_F(LinearScenario, TheCharacterInputWindowHandsOverTheWholeEntryOfTheChosenType)
{
    struct Row {
        const char* ai;
        const char* data;
    };
    struct Case {
        int32_t type;
        const char* typed;
        std::vector<Row> rows;
        const char* stored;
        const char* layout;
        const char* decoded;
    } cases[] = {
        {16, "HELLOWORLD123456", {}, "HELLOWORLD123456", "", "HELLOWORLD123456"},
        {43, "", {{"01", "0950110153000"}, {"10", "ABC"}}, "010950110153000310ABC", "2-14,2-3",
         "010950110153000310ABC"},
        {24, "400638133393", {}, "4006381333931", "", "4006381333931"},
    };
    int y = 200;
    for (const Case& c : cases) {
        const int32_t i = draw_ean13({300, y}, {450, y + 60});
        y += 90;
        const int before = snapshots_;
        bool opened = false;
        ui::testing::when_modal_opens([&](QWidget* modal) {
            opened = true;
            auto* list = modal->findChild<QComboBox*>("类型组合框辅助");
            list->setCurrentIndex(list->findData(c.type));
            int k = 1;
            for (const Row& r : c.rows) {
                auto* ai = modal->findChild<QComboBox*>(QString("AI值组合框%1").arg(k));
                for (int n = 1; n < ai->count(); ++n)
                    if (ai->itemText(n).left(4).trimmed() == QString::fromUtf8(r.ai)) {
                        ai->setCurrentIndex(n);
                        break;
                    }
                QTest::keyClicks(modal->findChild<QLineEdit*>(QString("条码数字%1").arg(k)), QString::fromUtf8(r.data));
                ++k;
            }
            if (c.rows.empty())
                QTest::keyClicks(modal->findChild<QLineEdit*>("条码数字辅助"), QString::fromUtf8(c.typed));
            QTest::mouseClick(modal->findChild<QPushButton*>("确认"), Qt::LeftButton);
            if (modal->isVisible())
                static_cast<QDialog*>(modal)->reject();
        });
        find<QAbstractButton>("辅助输入按钮")->click();
        settle();
        ASSERT_TRUE(opened) << c.type;
        EXPECT_TRUE(messages_.empty()) << c.type << ": " << (messages_.empty() ? "" : messages_.front());
        messages_.clear();
        const LinearBarcodeProps& b = g_objects[i].shape.barcode;
        EXPECT_EQ(b.type, c.type);
        EXPECT_EQ(b.data, c.stored) << c.type;
        if (c.type == 43) {
            EXPECT_EQ(b.gs1_layout, c.layout);
        }
        EXPECT_EQ(snapshots_, before + 1) << c.type;
        EXPECT_EQ(decode_symbol(b), c.decoded) << c.type;
        if (c.type != 24) {
            EXPECT_EQ(find<QLineEdit>("条码数字编辑框")->text().toStdString(), c.stored) << c.type;
        }
    }
}

TEST_F(LinearScenario, ADraggedEan13KeepsItsMagnificationWhenItsWidthIsBetweenTheScaleSteps)
{
    const int32_t i = draw_ean13({300, 300}, {520, 380});
    const LinearBarcodeProps& b = g_objects[i].shape.barcode;
    EXPECT_NE(b.options.module_width, 12.992f) << "the drag sets the width";
    EXPECT_EQ(find<QComboBox>("条码缩放组合框")->currentIndex(), 0) << "no scale step matches";
    EXPECT_EQ(b.options.ean.magnification, 4.0f);

    // Selected again: the page shows it again and still writes nothing into it.
    QTest::mouseClick(canvas(), Qt::LeftButton, {}, {900, 650});
    settle();
    QTest::mouseClick(canvas(), Qt::LeftButton, {}, {400, 340});
    settle();
    ASSERT_EQ(designer::selected_index(), i);
    EXPECT_EQ(g_objects[i].shape.barcode.options.ean.magnification, 4.0f);
    EXPECT_EQ(decode_symbol(g_objects[i].shape.barcode), g_objects[i].shape.barcode.data);
}

TEST_F(LinearScenario, ALoadedOrPastedNumberKeepsItsCheckDigitAndAWrongOneIsAskedAbout)
{
    struct Case {
        int32_t type;
        const char* loaded;  // digits before the check digit, as stored in the file
        const char* pasted;
        const char* read_prefix;  // zxing reads UPC-E with its number system
    } cases[] = {
        {BC_EAN13, "400638133393", "590123412345", ""},
        {BC_EAN8, "9638507", "5512345", ""},
        {BC_UPCA, "03600029145", "04210000526", ""},
        {BC_UPCE, "425261", "123456", "0"},
        {BC_MAIL, "47312482", "12345678", ""},
    };
    auto check = [](int32_t type, const std::string& digits) {
        return type == BC_MAIL ? s10_check_digit(digits) : std::to_string(check_digit_for_type(type, digits));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const std::string loaded = c.loaded + check(c.type, c.loaded);
        open_and_click(barcode(c.type, loaded));
        if (HasFatalFailure())
            return;
        EXPECT_EQ(box_text(), loaded) << "the page shows the whole number";
        enter();
        EXPECT_TRUE(messages_.empty()) << (messages_.empty() ? "" : messages_.front());
        EXPECT_EQ(g_objects[1].shape.barcode.data, loaded);
        EXPECT_EQ(snapshots_, 0);

        const std::string digit = check(c.type, c.pasted);
        const std::string pasted = c.pasted + digit;
        paste(pasted);
        EXPECT_EQ(box_text(), pasted);
        enter();
        EXPECT_TRUE(messages_.empty()) << (messages_.empty() ? "" : messages_.front());
        EXPECT_EQ(g_objects[1].shape.barcode.data, pasted);
        EXPECT_EQ(snapshots_, 1);
        EXPECT_EQ(decode_symbol(g_objects[1].shape.barcode), c.read_prefix + pasted);

        // A wrong check digit is asked about; No stores nothing and keeps what was typed.
        const std::string wrong = c.pasted + std::to_string((std::stoi(digit) + 1) % 10);
        paste(wrong);
        EXPECT_EQ(box_text(), wrong);
        enter();
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(messages_[0], "条码“" + wrong + "”校验码不正确，应该等于" + digit + "，请问是否修正？");
        EXPECT_EQ(g_objects[1].shape.barcode.data, pasted);
        EXPECT_EQ(box_text(), wrong);
        EXPECT_EQ(snapshots_, 1);
        // Yes stores the number with its right check digit, and the box shows it.
        messages_.clear();
        answer_ = int(ui::ANSWER_YES);
        paste(c.loaded + std::to_string((std::stoi(check(c.type, c.loaded)) + 1) % 10));
        enter();
        answer_ = int(ui::ANSWER_CANCEL);
        EXPECT_EQ(messages_.size(), 1u);
        EXPECT_EQ(g_objects[1].shape.barcode.data, loaded);
        EXPECT_EQ(box_text(), loaded);
        EXPECT_EQ(snapshots_, 2);
        EXPECT_EQ(decode_symbol(g_objects[1].shape.barcode), c.read_prefix + loaded);
        messages_.clear();
    }
}

TEST_F(LinearScenario, WithTheAddOnOnTheUnchangedBoxIsAcceptedAndDigitsWithoutTheirCheckDigitSplitRight)
{
    struct Case {
        int32_t type;
        bool five;
        const char* stored;  // main part with its check digit, then the add-on
        const char* typed;   // the digits without their check digit, then an add-on
        const char* entered;
    } cases[] = {
        {BC_EAN13, false, "400638133393112", "40063813339345", "400638133393145"},
        {BC_EAN13, true, "400638133393112345", "40063813339354321", "400638133393154321"},
        {BC_EAN8, false, "9638507412", "963850755", "9638507455"},
        {BC_UPCA, true, "03600029145212345", "0360002914554321", "03600029145254321"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        LinearBarcodeProps b = barcode(c.type, c.stored);
        b.options.module_width = 10.0f;
        b.options.ean.addon_on = true;
        b.options.ean.addon_five = c.five ? 1 : 0;
        open_and_click(b);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(find<QCheckBox>("条码附加码选择框")->isChecked());
        EXPECT_EQ(box_text(), c.stored);
        enter();
        EXPECT_TRUE(messages_.empty()) << (messages_.empty() ? "" : messages_.front());
        EXPECT_EQ(g_objects[1].shape.barcode.data, c.stored);
        EXPECT_EQ(snapshots_, 0);

        paste(c.typed);
        enter();
        EXPECT_TRUE(messages_.empty()) << (messages_.empty() ? "" : messages_.front());
        EXPECT_EQ(g_objects[1].shape.barcode.data, c.entered);
        EXPECT_EQ(snapshots_, 1);
        EXPECT_EQ(decode_symbol(g_objects[1].shape.barcode, true), c.entered);
        messages_.clear();
    }
}

// A stored number longer than the box takes is shown whole; once the user has shortened it,
// typing still adds nothing while the box holds more than the type takes.
TEST_F(LinearScenario, TypingAddsNothingToATextLongerThanTheBoxTakesEvenAfterADeletion)
{
    open_and_click(barcode(BC_EAN13, "400638133393112"));
    if (HasFatalFailure())
        return;
    auto* box = find<QLineEdit>("条码数字编辑框");
    ASSERT_EQ(box_text(), "400638133393112");
    box->setFocus();
    box->end(false);
    QTest::keyClick(box, Qt::Key_Backspace);
    ASSERT_EQ(box_text(), "40063813339311");
    QTest::keyClicks(box, "7");
    EXPECT_EQ(box_text(), "40063813339311");
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, "78");
    EXPECT_EQ(box_text(), "4006381333937");
}

// A paste into the linear barcode's data box, by the keys, the box's own menu and a drop:
// past what a label text holds it is cut, and the tip counts what this paste kept and
// left out; a paste the type's rule refuses says why and leaves the box as it was.
TEST_F(LinearScenario, APasteIntoTheDataBoxIsCutToALabelTextOrRefusedAndSaysWhy)
{
    const int32_t i = draw_ean13({300, 300}, {520, 380});
    auto* box = find<panels::DataBox>("条码数字编辑框");
    ASSERT_NE(box, nullptr);
    const QString letters(1100000, QChar(u'x'));
    const auto start_with = [&](const char* text) {
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, text);
        QToolTip::hideText();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !QToolTip::isVisible(); }, 5000));
    };
    // EAN-13: letters are refused whole, and said to be; digits are cut to the 13 it takes.
    start_with("4006381");
    QApplication::clipboard()->setText(letters);
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box_text(), "4006381");
    ASSERT_TRUE(QTest::qWaitFor([&] { return QToolTip::isVisible(); }, 5000));
    EXPECT_EQ(QToolTip::text().toStdString(), "当前条码类型只能采用0～9的字符！");
    start_with("4006381");
    QApplication::clipboard()->setText(QString(1100000, QChar(u'3')));
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box_text(), "4006381333333");
    ASSERT_TRUE(QTest::qWaitFor([&] { return QToolTip::isVisible(); }, 5000));
    EXPECT_EQ(QToolTip::text().toStdString(), "文字过长：只保留了 6 个字符，舍去了 1099994 个字符。");

    // Code 128 (code sets by the data): no length of its own, a label text's bound.
    choose("条码类型组合框", find<QComboBox>("条码类型组合框")->findData(33));
    ASSERT_EQ(g_objects[i].shape.barcode.type, 33);
    const std::string tip = "文字过长：只保留了 " + std::to_string(MAX_TYPED_TEXT_CHARS - 7) + " 个字符，舍去了 " +
                            std::to_string(1100000 - (MAX_TYPED_TEXT_CHARS - 7)) + " 个字符。";
    for (const char* route : {"keys", "menu", "drop"}) {
        SCOPED_TRACE(route);
        start_with("ABC1234");
        box->end(false);
        QApplication::clipboard()->setText(letters);
        const std::string r = route;
        if (r == "keys") {
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        } else if (r == "menu") {
            ui::testing::paste_by_context_menu(box, box->rect().center());
        } else {
            const ui::testing::DropAnswer answer = ui::testing::drop_text(
                box, QPoint(box->width() - 4, box->height() / 2), letters, Qt::CopyAction | Qt::MoveAction);
            EXPECT_EQ(answer.drop, Qt::CopyAction);
        }
        const QString shown = box->text();
        EXPECT_EQ(shown.size(), MAX_TYPED_TEXT_CHARS);
        EXPECT_TRUE(shown.startsWith("ABC1234xxx"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return QToolTip::isVisible(); }, 5000));
        EXPECT_EQ(QToolTip::text().toStdString(), tip);
    }
}

// Every route a paste takes into the data box of an EAN-13 with a five-digit add-on cuts
// it to the 18 digits the box takes as Ctrl+V does: the same text, the same tip, still up
// once the window has the focus back from a menu, and one undo step. A drop that cuts offers the
// source a copy, on the way and at the drop, so that the source keeps what was cut.
TEST_F(LinearScenario, EveryPasteRouteIntoTheDataBoxCutsWithTheTipAndOneUndoStep)
{
    LinearBarcodeProps ean = barcode(BC_EAN13, "4006381333931");
    ean.options.ean.addon_on = true;
    ean.options.ean.addon_five = 1;
    open_and_click(ean);
    if (HasFatalFailure())
        return;
    auto* box = find<panels::DataBox>("条码数字编辑框");
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->limit(), 18);
    const QString pasted = "40063813339311234599";
    const std::string tip = "文字过长：只保留了 18 个字符，舍去了 2 个字符。";
    enum class Route { Keys, ContextMenu, EditMenu, Drop };
    struct Row {
        const char* name;
        Route route;
    };
    for (const Row& row : {Row{"Ctrl+V", Route::Keys}, Row{"context menu", Route::ContextMenu},
                           Row{"Edit menu", Route::EditMenu}, Row{"drop", Route::Drop}}) {
        SCOPED_TRACE(row.name);
        window_->activateWindow();
        box->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == box; }, 5000));
        box->show_text("");
        QToolTip::hideText();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !QToolTip::isVisible(); }, 5000));
        QApplication::clipboard()->setText(pasted);
        const int steps = snapshots_;
        switch (row.route) {
        case Route::Keys:
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
            break;
        case Route::ContextMenu:
            ui::testing::paste_by_context_menu(box, box->rect().center());
            break;
        case Route::EditMenu: {
            auto* edit = find<QMenu>("编辑菜单");
            ASSERT_NE(edit, nullptr);
            QAction* paste = window_->findChild<QAction*>("粘贴");
            ASSERT_NE(paste, nullptr);
            window_->menuBar()->setActiveAction(edit->menuAction());
            ASSERT_TRUE(QTest::qWaitFor([&] { return edit->isVisible(); }, 5000));
            QTest::mouseClick(edit, Qt::LeftButton, {}, edit->actionGeometry(paste).center());
            ASSERT_TRUE(QTest::qWaitFor([&] { return !edit->isVisible(); }, 5000));
            break;
        }
        case Route::Drop: {
            // Shift: the source proposes a move on the way as at the drop.
            const ui::testing::DropAnswer answer = ui::testing::drop_text(
                box, box->rect().center(), pasted, Qt::CopyAction | Qt::MoveAction, Qt::ShiftModifier, Qt::MoveAction);
            EXPECT_EQ(answer.move, Qt::CopyAction);
            EXPECT_EQ(answer.drop, Qt::CopyAction);
            break;
        }
        }
        EXPECT_EQ(box_text(), pasted.left(18).toStdString());
        EXPECT_TRUE(QTest::qWaitFor([&] { return QToolTip::isVisible(); }, 5000));
        EXPECT_EQ(QToolTip::text().toStdString(), tip);
        EXPECT_EQ(snapshots_, steps);
        QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(box_text(), "");
        settle();
    }
}

// The Edit menu opened by its keys pastes over the box's selection as the mouse's does:
// the menu bar taking the keys takes nothing of what was selected.
TEST_F(LinearScenario, TheEditMenusPasteByKeysReplacesTheSelectedDataAsByMouse)
{
    open_and_click(barcode(BC_EAN13, "4006381333931"));
    if (HasFatalFailure())
        return;
    auto* box = find<panels::DataBox>("条码数字编辑框");
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->limit(), 13);
    auto* edit = find<QMenu>("编辑菜单");
    ASSERT_NE(edit, nullptr);
    window_->activateWindow();
    box->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == box; }, 5000));
    box->selectAll();
    QToolTip::hideText();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QToolTip::isVisible(); }, 5000));
    QApplication::clipboard()->setText("123456789012345678901");
    QTest::keyClick(window_, Qt::Key_E, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->isVisible(); }, 5000));
    QTest::keyClick(edit, Qt::Key_V);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !edit->isVisible(); }, 5000));
    EXPECT_EQ(box_text(), "1234567890123");
    EXPECT_TRUE(QTest::qWaitFor([&] { return QToolTip::isVisible(); }, 5000));
    EXPECT_EQ(QToolTip::text().toStdString(), "文字过长：只保留了 13 个字符，舍去了 8 个字符。");
    settle();
}

TEST_F(LinearScenario, CodabarIsUpperCasedAndTelepenKeptAsTypedOrPasted)
{
    struct Case {
        int32_t type;
        const char* typed;
        const char* pasted;
        const char* shown_typed;
        const char* shown_pasted;
    } cases[] = {
        {BC_CODABAR, "a123b", "c4567d", "A123B", "C4567D"},
        {BC_TELEPEN, "Telepen", "abc 12", "Telepen", "abc 12"},
    };
    const int32_t i = draw_ean13({300, 300}, {520, 380});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto* type = find<QComboBox>("条码类型组合框");
        choose("条码类型组合框", type->findData(c.type));
        ASSERT_EQ(g_objects[i].shape.barcode.type, c.type);
        messages_.clear();
        auto* box = find<QLineEdit>("条码数字编辑框");
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, QString::fromUtf8(c.typed));
        EXPECT_EQ(box_text(), c.shown_typed);
        enter();
        EXPECT_TRUE(messages_.empty()) << (messages_.empty() ? "" : messages_.front());
        EXPECT_EQ(g_objects[i].shape.barcode.data, c.shown_typed);
        paste(c.pasted);
        EXPECT_EQ(box_text(), c.shown_pasted);
        enter();
        EXPECT_EQ(g_objects[i].shape.barcode.data, c.shown_pasted);
    }
    // zxing reads Codabar without its start and stop characters.
    choose("条码类型组合框", find<QComboBox>("条码类型组合框")->findData(BC_CODABAR));
    paste("a31117013206375b");
    enter();
    EXPECT_EQ(g_objects[i].shape.barcode.data, "A31117013206375B");
    EXPECT_EQ(decode_symbol(g_objects[i].shape.barcode), "31117013206375");
}

// A serial in a style other than decimal is refused, with the warning's exclamation, for
// the types that encode decimal digits only: among them the mail code, but not SCC-14 (ITF),
// whose hexadecimal serial is kept.
TEST_F(LinearScenario, AHexSerialIsKeptOnScc14ItfAndRefusedWithAWarningOnDecimalOnlyTypes)
{
    struct Case {
        int32_t type;
        const char* data;
        bool kept;
    } cases[] = {
        {BC_SCC14_ITF, "1234567890123", true},
        {BC_CODE39, "ABC123", true},
        {BC_MAIL, "12345678", false},
        {BC_EAN13, "400638133393", false},
        {BC_CODE128C, "123456", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        open_and_click(barcode(c.type, c.data));
        // The serial radio stores the style the combo shows, which the last case left.
        choose("条码_流水样式组合框", SERIAL_DEC);
        find<QRadioButton>("条码_流水号单选框")->click();
        settle();
        ASSERT_EQ(g_objects[1].shape.barcode.content_mode, CONTENT_SERIAL);
        messages_.clear();
        icons_.clear();
        choose("条码_流水样式组合框", SERIAL_HEX);
        const SerialSettings& s = g_objects[1].shape.barcode.serial;
        if (c.kept) {
            EXPECT_TRUE(messages_.empty());
            EXPECT_EQ(s.style, SERIAL_HEX);
            EXPECT_EQ(find<QComboBox>("条码_流水样式组合框")->currentIndex(), SERIAL_HEX);
            continue;
        }
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(messages_[0], "当前条码类型只能采用10进制(0～9)的样式！");
        EXPECT_EQ(icons_[0], ui::MessageIcon::Warning);
        EXPECT_EQ(s.style, SERIAL_DEC);
        EXPECT_EQ(find<QComboBox>("条码_流水样式组合框")->currentIndex(), SERIAL_DEC);
    }
}

TEST_F(LinearScenario, TheSupervisionCodeTheCharacterWindowHandsOverIsShownAndEnterKeepsIt)
{
    const std::string code = "81234567890123456789";
    const int32_t i = draw_ean13({300, 300}, {600, 380});
    bool opened = false;
    ui::testing::when_modal_opens([&](QWidget* modal) {
        opened = true;
        auto* list = modal->findChild<QComboBox*>("类型组合框辅助");
        list->setCurrentIndex(list->findData(BC_ELEC_SUPERVISION));
        QTest::keyClicks(modal->findChild<QLineEdit*>("条码数字辅助"), QString::fromStdString(code));
        QTest::mouseClick(modal->findChild<QPushButton*>("确认"), Qt::LeftButton);
        if (modal->isVisible())
            static_cast<QDialog*>(modal)->reject();
    });
    find<QAbstractButton>("辅助输入按钮")->click();
    settle();
    ASSERT_TRUE(opened);
    EXPECT_TRUE(messages_.empty()) << (messages_.empty() ? "" : messages_.front());
    const LinearBarcodeProps& b = g_objects[i].shape.barcode;
    ASSERT_EQ(b.type, BC_ELEC_SUPERVISION);
    // The page shows the 20 digits handed over, the AI box its AI in front of them.
    EXPECT_EQ(box_text(), code);
    EXPECT_EQ(ai_box_text(), "21");
    EXPECT_EQ(b.data, "21" + code);
    const std::string read = decode_symbol(b);
    EXPECT_NE(read.find(code), std::string::npos) << read;

    const int before = snapshots_;
    enter();
    EXPECT_TRUE(messages_.empty()) << (messages_.empty() ? "" : messages_.front());
    EXPECT_EQ(g_objects[i].shape.barcode.data, "21" + code);
    EXPECT_EQ(snapshots_, before);
    EXPECT_EQ(decode_symbol(g_objects[i].shape.barcode), read);
}

// What the linear barcode page shows, control by control: ticks, enabled and shown
// states, texts and chosen items.
std::map<std::string, std::string> linear_page_state(QWidget* page)
{
    std::map<std::string, std::string> state;
    for (QWidget* w : page->findChildren<QWidget*>()) {
        const std::string name = w->objectName().toStdString();
        if (name.empty() || name.rfind("qt_", 0) == 0)
            continue;
        std::string s = w->isVisibleTo(page) ? "shown" : "hidden";
        s += w->isEnabled() ? " enabled" : " disabled";
        if (auto* b = qobject_cast<QAbstractButton*>(w); b != nullptr && b->isCheckable())
            s += b->isChecked() ? " ticked" : " unticked";
        if (auto* e = qobject_cast<QLineEdit*>(w))
            s += " \"" + e->text().toStdString() + "\"";
        if (auto* c = qobject_cast<QComboBox*>(w))
            s += " item " + std::to_string(c->currentIndex());
        state[name] += s;
    }
    return state;
}

// A type chosen through the type combo: the page shows the barcode as choosing the object
// again shows it (its add-on tick, the supervision code's AI row), and the add-on tick
// is what the canvas draws.
TEST_F(LinearScenario, AfterATypeChosenThroughTheComboThePageShowsTheObjectAsLoadingItDoes)
{
    const int32_t i = draw_ean13({300, 300}, {600, 380});
    find<QAbstractButton>("条码附加码选择框")->click();
    settle();
    ASSERT_TRUE(g_objects[i].shape.barcode.options.ean.addon_on);
    bool opened = false;
    ui::testing::when_modal_opens([&](QWidget* modal) {
        opened = true;
        auto* list = modal->findChild<QComboBox*>("类型组合框辅助");
        list->setCurrentIndex(list->findData(BC_ELEC_SUPERVISION));
        QTest::keyClicks(modal->findChild<QLineEdit*>("条码数字辅助"), "81234567890123456789");
        QTest::mouseClick(modal->findChild<QPushButton*>("确认"), Qt::LeftButton);
        if (modal->isVisible())
            static_cast<QDialog*>(modal)->reject();
    });
    find<QAbstractButton>("辅助输入按钮")->click();
    settle();
    ASSERT_TRUE(opened);
    ASSERT_EQ(g_objects[i].shape.barcode.type, BC_ELEC_SUPERVISION);
    messages_.clear();

    auto* pages = find<QTabWidget>("选择夹2");
    auto* types = find<QComboBox>("条码类型组合框");
    QWidget* page = pages->widget(OBJ_BARCODE + 1);
    for (int32_t type : {BC_CODE128B, BC_EAN13, BC_ELEC_SUPERVISION, BC_EAN13}) {
        SCOPED_TRACE(type);
        choose("条码类型组合框", types->findData(type));
        ASSERT_EQ(g_objects[i].shape.barcode.type, type);
        const std::map<std::string, std::string> shown = linear_page_state(page);
        if (type == BC_EAN13) {
            EXPECT_EQ(find<QAbstractButton>("条码附加码选择框")->isChecked(),
                      g_objects[i].shape.barcode.options.ean.addon_on);
        }
        EXPECT_EQ(find<QWidget>("AI值外形框")->isVisibleTo(page), type == BC_ELEC_SUPERVISION);

        // Away to the label page and back onto the barcode.
        QTest::mouseClick(canvas(), Qt::LeftButton, {}, {800, 150});
        settle();
        ASSERT_EQ(designer::selected_index(), 0);
        const auto& c = g_objects[i].shape.corners;
        const PointF middle = g_page_view->label_to_canvas_px(PointF{(c[0].x + c[1].x) / 2, (c[0].y + c[1].y) / 2});
        QTest::mouseClick(canvas(), Qt::LeftButton, {}, QPoint(int(middle.x), int(middle.y)));
        settle();
        ASSERT_EQ(designer::selected_index(), i);
        const std::map<std::string, std::string> loaded = linear_page_state(page);
        for (const auto& [name, state] : loaded)
            EXPECT_EQ(shown.count(name) ? shown.at(name) : "", state) << name;
    }
    EXPECT_TRUE(messages_.empty()) << (messages_.empty() ? "" : messages_.front());
}

TEST_F(PanelScenario, ANudgeStepWithMoreDecimalsThanTheBoxShowsKeepsItsValue)
{
    drag(6, {300, 300}, {420, 380});
    ASSERT_EQ(g_objects.size(), 1);
    const float x = g_objects[1].shape.corners[0].x;
    window_->activateWindow();
    QApplication::setActiveWindow(window_);
    auto* box = find<QLineEdit>("微调框");
    box->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->hasFocus(); }, 5000));
    // Enter hands the focus to the canvas: the box is left, too.
    type_enter("微调框", "0.125");
    EXPECT_FALSE(box->hasFocus());
    EXPECT_EQ(box->text(), "0.13 mm");
    EXPECT_FLOAT_EQ(g_nudge_step, 12.5f);
    EXPECT_FLOAT_EQ(nudge_step_setting(), 12.5f);

    // The arrow keys move by the whole units of the step, Shift by five steps.
    canvas()->setFocus();
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QKeyEvent shift_right(QEvent::KeyPress, Qt::Key_Right, Qt::ShiftModifier);
    QApplication::sendEvent(canvas(), &right);
    QApplication::sendEvent(canvas(), &shift_right);
    EXPECT_FLOAT_EQ(g_objects[1].shape.corners[0].x, x + 12 + 62);

    // The step read from Ksystem.ini at start-up is kept when the box is passed through.
    ASSERT_TRUE(write_nudge_step_setting(37.5f));
    load_designer_defaults(window_);
    box->setFocus();
    settle();
    canvas()->setFocus();
    settle();
    EXPECT_EQ(box->text(), "0.38 mm");
    EXPECT_FLOAT_EQ(g_nudge_step, 37.5f);
    EXPECT_FLOAT_EQ(nudge_step_setting(), 37.5f);
}

} // namespace
} // namespace kv
