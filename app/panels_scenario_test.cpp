// The property panels in the running main window: drawing objects and changing them
// through their pages, the position and size boxes, the font window, the style tool bar
// and the paragraph editor, with the records and the undo steps checked after each step.
#include "app/document_link.h"
#include "app/globals.h"
#include "app/main_window.h"
#include "app/page_view.h"
#include "app/program.h"
#include "app/settings.h"
#include "designer/designer_canvas.h"
#include "designer/designer_state.h"
#include "document/globals.h"
#include "panels/colours.h"
#include "panels/font_window.h"
#include "panels/widgets.h"
#include "platform/gdi/canvas.h"
#include "platform/ui/canvas_control.h"
#include "platform/ui/messages.h"
#include "platform/ui/qt_test_env.h"
#include "platform/ui/ui_state.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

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
        ui::set_message_hook([this](const ui::MessageRequest& r) {
            messages_.push_back(r.text);
            return int(ui::ANSWER_CANCEL);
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
        designer_passes().push_undo_snapshot = [this] {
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
        reset_document_globals();
        reset_app_globals();
        set_program_folder("");
    }
    void settle()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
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
    settle();
    width->selectAll();
    QTest::keyClicks(width, "45");
    if (QApplication::focusWidget() == width)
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
    settle();
    ASSERT_EQ(QApplication::focusWidget(), data);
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

} // namespace
} // namespace kv
