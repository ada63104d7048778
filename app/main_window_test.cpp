#include "app/main_window.h"
#include "panels/numbers.h"
#include "platform/text/testing/traditional_ui.h"

#include "app/version_check.h"
#include "print/print_entry.h"
#include "print/engine/print_engine.h"
#include "vardata/core/serial_counter.h"
#include "designer/designer_state.h"
#include "document/hooks.h"

#include "app/command_line.h"
#include "app/commands.h"
#include "app/document_link.h"
#include "document/label_document.h"
#include "document/hooks.h"
#include "document/file_commands.h"
#include "app/settings.h"
#include "app/globals.h"
#include "app/layer_alias_window.h"
#include "app/page_view.h"
#include "app/printer_control.h"
#include "app/palette.h"
#include "app/program.h"
#include "app/services.h"
#include "app/tool_icons.h"
#include "app/translation.h"
#include "designer/designer_canvas.h"
#include "platform/gdi/canvas.h"
#include "platform/ui/canvas_control.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/messages.h"
#include "platform/ui/qt_test_env.h"
#include "platform/ui/ui_state.h"
#include "platform/text/encoding.h"
#include "platform/text/quoted.h"
#include "platform/text/traditional.h"
#include "platform/text/ui_text.h"
#include "vardata/batch_file.h"
#include "vardata/windows/batch_window.h"

#include "document/password.h"
#include "document/barcode_types.h"
#include "setup/label_properties_window.h"
#include "setup/new_label_window.h"
#include "document/byte_stream.h"
#include "document/label_format.h"
#include "document/label_limits.h"
#include "document/testing/sample_label.h"
#include "app/testing/small_labels.h"
#include "platform/ado/testing/resident_memory.h"

#include <map>
#include <unistd.h>
#include <memory>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QWheelEvent>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QRadioButton>
#include <QToolButton>
#include <QUrl>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolBar>
#include <QTest>
#include <QTreeWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <set>
#include <vector>

namespace kv {
namespace {

// The main window as the program starts it, with message boxes answered by the test.
// A temporary program folder for one test, given back when the test ends.
struct TemporaryProgramFolder {
    TemporaryProgramFolder() { set_program_folder(dir.path().toStdString()); }
    ~TemporaryProgramFolder() { set_program_folder(""); }
    std::string path() const { return dir.path().toStdString(); }
    QTemporaryDir dir;
};

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_app_globals();
        reset_document_globals();
        gdi::set_screen_dpi(96);
        designer_passes() = {};
        undo_push_stand_in() = nullptr;
        ui::set_message_hook([this](const ui::MessageRequest& r) {
            messages_.push_back(r.text);
            return answer_;
        });
        initialise_globals();
        load_startup_settings();
        window_ = open_main_window();
        window_->resize(1200, 800);
        settle();
    }
    void TearDown() override
    {
        g_modified = false;
        if (window_)
            window_->close();
        settle();
        delete window_.data();
        finalise_program();
        ui::set_message_hook({});
        designer_passes() = {};
        undo_push_stand_in() = nullptr;
        reset_document_globals();
        reset_app_globals();
    }
    // Everything the last action queued has been delivered (a timer with a delay is
    // waited for by the state it brings).
    void settle() { ASSERT_TRUE(ui::testing::deliver_queued_events()) << "events still being queued after 10 s"; }
    template <class T = QWidget>
    T* find(const char* name) const
    {
        return window_->findChild<T*>(QString::fromUtf8(name));
    }
    ui::CanvasControl* main_canvas() const { return window_->canvas("主画板组件"); }
    bool text_editor_visible() const { return find("文字编辑框")->isVisible(); }

    // The label page's pixel rectangle on the main canvas: the white area's bounds.
    QRect white_page() const
    {
        const QImage& img = main_canvas()->image();
        int left = img.width(), right = -1, top = img.height(), bottom = -1;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixel(x, y) == qRgb(255, 255, 255)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
    }

    QPointer<MainWindow> window_;
    std::vector<std::string> messages_;
    int answer_ = ui::ANSWER_CANCEL;
};

TEST_F(MainWindowTest, HasTheNamedControlsOtherWindowsLookUp)
{
    for (const char* name : {"主画板组件", "临时画板组件1", "临时画板组件2", "变体字画板", "段落临时画板组件",
                             "图片临时画板组件", "打印预览画板组件", "导出画板组件", "打印预览画板计算",
                             "打印用画板计算", "打印图片画板组件", "横尺子画板", "纵尺子画板", "颜色画板2",
                             "颜色画板3", "颜色画板4"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(find<ui::CanvasControl>(name), nullptr);
    }
    for (const char* name : {"临时画板组件1", "临时画板组件2", "变体字画板", "打印预览画板组件"})
        EXPECT_TRUE(find(name)->isHidden()) << name;
    EXPECT_FALSE(main_canvas()->isHidden());
    for (const char* name : {"选择夹2", "总选择夹", "容器选择夹"})
        EXPECT_NE(find<QTabWidget>(name), nullptr) << name;
    EXPECT_EQ(find<QTabWidget>("选择夹2")->count(), 16);
    EXPECT_EQ(find<QTabWidget>("总选择夹")->count(), 4);
    for (const char* name : {"画图工具条组件", "字型工具条", "字对齐工具条", "图片工具条"})
        EXPECT_NE(find<QToolBar>(name), nullptr) << name;
    EXPECT_EQ(find<QToolBar>("画图工具条组件")->actions().size(), kDrawingButtons);
    for (const char* name : {"状左边框", "状顶边框", "微调框", "监管码AI值", "图片路径", "属性_总宽框", "属性_总高框",
                             "标签圆角角度"})
        EXPECT_NE(find<QLineEdit>(name), nullptr) << name;
    for (const char* name : {"图层组合框", "字体组合框", "条码字体组合框", "底纹组合框", "图片库目录组合框"})
        EXPECT_NE(find<QComboBox>(name), nullptr) << name;
    EXPECT_NE(find<QStatusBar>("状态条组件"), nullptr);
    EXPECT_NE(find<QTextEdit>("文字编辑框"), nullptr);
    EXPECT_TRUE(find("文字编辑框")->isHidden());
    for (const char* name : {"文字1", "文字2", "复制", "锁定", "可见", "粘贴右键"})
        EXPECT_NE(find<QMenu>(name), nullptr) << name;
    for (const char* name : {"工具条_撤消", "工具条_重做", "工具条_粘贴", "撤消(&U)", "重做(&R)", "清空剪贴板(&M)",
                             "打印预览(&V)", "打印", "属性栏", "条码批量编制", "导出选中条码图片", "批量导出条码图片",
                             "设置接口变量", "打印到图片", "-"})
        EXPECT_NE(find<QAction>(name), nullptr) << name;
    EXPECT_EQ(find<QAction>("撤消(&U)")->shortcut(), QKeySequence("Ctrl+Z"));
    EXPECT_EQ(find<QAction>("重做(&R)")->shortcut(), QKeySequence("Ctrl+Y"));
    for (int n = 1; n <= 8; ++n) {
        QAction* recent = window_->findChild<QAction*>(QString("Recent%1").arg(n));
        ASSERT_NE(recent, nullptr);
        EXPECT_FALSE(recent->isVisible());
    }
    // The tool menu keeps its spaced caption; "设置接口变量" follows "批量导出条码图片".
    QMenu* tools = find<QMenu>("工具菜单");
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(tools->title(), QString::fromUtf8(" 工具(&T) "));
    const auto actions = tools->actions();
    const auto batch = std::find(actions.begin(), actions.end(), find<QAction>("批量导出条码图片"));
    ASSERT_NE(batch, actions.end());
    EXPECT_EQ((*(batch + 1))->objectName(), QString::fromUtf8("设置接口变量"));
    EXPECT_EQ(g_main_canvas, main_canvas());
    EXPECT_EQ(g_back_buffer, find<ui::CanvasControl>("临时画板组件1"));
    EXPECT_EQ(g_work_canvas2, find<ui::CanvasControl>("临时画板组件2"));
}

TEST_F(MainWindowTest, PrinterComponentPrintsAJob)
{
    auto* control = window_->findChild<PrinterControl*>(QString::fromUtf8("打印机1"));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control, window_->printer_control());
    printing::Printer& printer = control->printer();
    EXPECT_EQ(printer.drawing_unit(), printing::DrawingUnit::mm100);

    QTemporaryDir dir;
    const std::string path = dir.filePath("job.pdf").toStdString();
    ASSERT_TRUE(printer.select_pdf_output(path, 300));
    printing::JobSetup setup;
    setup.paper = printing::PaperKind::a4;
    ASSERT_TRUE(printer.start_job(setup));
    printer.canvas().rectangle({1000, 1000, 5000, 3000});
    ASSERT_TRUE(printer.end_job());
    QFile pdf(QString::fromStdString(path));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5).startsWith("%PDF-"));
}

TEST_F(MainWindowTest, StartsWithAnEmptyLabelCentredBetweenTheRulers)
{
    // The first label takes the new-label defaults: 90 x 55 mm unless the settings say otherwise.
    ASSERT_TRUE(g_document_open);
    const QRect page = white_page();
    ASSERT_TRUE(page.isValid());
    const int canvas_w = main_canvas()->canvas_width(), canvas_h = main_canvas()->canvas_height();
    EXPECT_NEAR(page.center().x(), canvas_w / 2.0, 2.0);
    EXPECT_NEAR(page.center().y(), canvas_h / 2.0, 2.0);
    EXPECT_NEAR(page.width(), 90 * 96 / 25.4, 3.0);
    EXPECT_NEAR(page.height(), 55 * 96 / 25.4, 3.0);
    // The rulers are as long as the canvas and their white band covers the page.
    auto* h_ruler = find<ui::CanvasControl>("横尺子画板");
    auto* v_ruler = find<ui::CanvasControl>("纵尺子画板");
    EXPECT_EQ(h_ruler->canvas_width(), canvas_w);
    EXPECT_EQ(v_ruler->canvas_height(), canvas_h);
    EXPECT_EQ(h_ruler->image().pixelColor(page.center().x(), 12), QColor(Qt::white));
    EXPECT_EQ(v_ruler->image().pixelColor(12, page.center().y()), QColor(Qt::white));
    EXPECT_NE(h_ruler->image().pixelColor(page.left() - 40, 12), QColor(Qt::white));
    // Around the page: the canvas colour of the settings.
    EXPECT_EQ(main_canvas()->image().pixelColor(3, 3), QColor(110, 143, 175));
    EXPECT_EQ(g_back_buffer->canvas_width(), canvas_w);
    EXPECT_EQ(g_work_canvas2->canvas_height(), canvas_h);
    // The label page of the property area shows the label.
    EXPECT_EQ(find<QLineEdit>("属性_总宽框")->text(), "90.00");
    EXPECT_EQ(find<QLineEdit>("微调框")->text(), "1.00 mm");
}

TEST_F(MainWindowTest, ZoomAndScrollCommandsMoveThePageAndTheRulers)
{
    const QRect before = white_page();
    ASSERT_TRUE(window_->run_command(CMD_ZOOM_IN));
    EXPECT_FLOAT_EQ(g_zoom, 1.25f);
    const QRect zoomed = white_page();
    EXPECT_NEAR(zoomed.width(), before.width() * 1.25, 3.0);
    EXPECT_NEAR(zoomed.center().x(), before.center().x(), 3.0);
    EXPECT_EQ(find<QWidget>("缩放比例")->property("text").toString(), "125%");

    ASSERT_TRUE(window_->run_command(CMD_ZOOM_OUT));
    ASSERT_TRUE(window_->run_command(CMD_ZOOM_OUT));
    EXPECT_FLOAT_EQ(g_zoom, 0.75f);

    // Zoom area: a frame dragged around the page fills the canvas with it.
    window_->run_command(CMD_ZOOM_ACTUAL);
    const QRect page = white_page();
    ASSERT_TRUE(window_->run_command(CMD_ZOOM_AREA));
    main_canvas()->on_left_press(page.left(), page.top(), 0);
    main_canvas()->on_left_release(page.right(), page.bottom(), 0);
    EXPECT_EQ(g_zoom_area_mode, 0);
    const double expected = std::min(main_canvas()->canvas_width() / double(page.width() - 1),
                                     main_canvas()->canvas_height() / double(page.height() - 1));
    EXPECT_NEAR(g_zoom, expected, 0.02);
    const QRect filled = white_page();
    EXPECT_TRUE(filled.width() >= main_canvas()->canvas_width() - 8 ||
                filled.height() >= main_canvas()->canvas_height() - 8);

    // Scrolling to the right moves the page and the origin left.
    window_->run_command(CMD_ZOOM_ACTUAL);
    const QRect unscrolled = white_page();
    const PointF origin = g_page_view->get_scroll_origin();
    QScrollBar* bar = window_->horizontal_scroll_bar();
    bar->setValue(bar->value() + 2000);
    settle();
    EXPECT_LT(g_page_view->get_scroll_origin().x, origin.x);
    EXPECT_LT(white_page().left(), unscrolled.left());
    auto* h_ruler = find<ui::CanvasControl>("横尺子画板");
    EXPECT_EQ(h_ruler->image().pixelColor(white_page().left() + 2, 12), QColor(Qt::white));
}

TEST_F(MainWindowTest, DrawingToolBarChoosesPendingModeAndTool)
{
    const int expected_tool[kDrawingButtons] = {0, 8, 14, 1, 12, 2, 3, 5, 13, 11, 4, 6, 10, 7, 9};
    for (int button = 0; button < kDrawingButtons; ++button) {
        SCOPED_TRACE(button);
        window_->select_drawing_tool(button);
        EXPECT_EQ(g_pending_mode, button == 0 ? 2 : 1);
        EXPECT_EQ(g_pending_tool, expected_tool[button]);
        EXPECT_EQ(window_->checked_tool_button(), button);
        EXPECT_EQ(main_canvas()->cursor().shape(), button == 0 ? Qt::ArrowCursor : Qt::CrossCursor);
    }
    window_->select_pointer_tool();
    EXPECT_EQ(g_pending_mode, 2);
    EXPECT_EQ(g_pending_tool, 0);

    // Without an open label, or with the canvas locked, a drawing tool is refused.
    g_document_open = false;
    window_->select_drawing_tool(3);
    EXPECT_EQ(window_->checked_tool_button(), 0);
    EXPECT_EQ(g_pending_tool, 0);
    g_document_open = true;
    main_canvas()->setEnabled(false);
    window_->select_drawing_tool(5);
    EXPECT_EQ(window_->checked_tool_button(), 0);
    main_canvas()->setEnabled(true);
}

TEST_F(MainWindowTest, EscapeEndsADrawingAndItsPolygon)
{
    g_drawing_active = 1;
    g_curve_in_progress = 1;
    g_polygon_in_progress = 1;
    EXPECT_TRUE(window_->keyboard_hook_proc(Qt::Key_Escape));
    EXPECT_EQ(g_drawing_active, 0);
    EXPECT_EQ(g_curve_in_progress, 0);
    EXPECT_EQ(g_polygon_in_progress, 0);
}

TEST_F(MainWindowTest, RulerPressAndReleaseDragAGuideLine)
{
    g_canvas_mode = 2;
    g_current_tool = 0;
    find<ui::CanvasControl>("纵尺子画板")->on_left_press(5, 100, 0);
    EXPECT_EQ(g_drawing_active, 1);
    EXPECT_EQ(g_canvas_mode, 1);
    EXPECT_EQ(g_current_tool, 15);
    EXPECT_EQ(g_guide_drag_fresh, 1);
    find<ui::CanvasControl>("纵尺子画板")->on_left_release(5, 100, 0);
    EXPECT_EQ(g_drawing_active, 0);
    EXPECT_EQ(g_canvas_mode, 2);
    EXPECT_EQ(g_current_tool, 0);
    // Not while a polygon is being drawn.
    g_polygon_in_progress = 1;
    find<ui::CanvasControl>("横尺子画板")->on_left_press(100, 5, 0);
    EXPECT_EQ(g_current_tool, 0);
}

// A guide line dragged out of a ruler with the mouse as Qt delivers it: the press goes to
// the ruler, and the ruler's implicit grab gets the moves and the release too.
TEST_F(MainWindowTest, GuideLineDraggedOutOfEachRulerWithTheMouse)
{
    window_->show();
    settle();
    QWindow* handle = window_->windowHandle();
    ASSERT_NE(handle, nullptr);
    const QRect page = white_page();
    ASSERT_FALSE(page.isEmpty());
    const QPoint drop = page.center();
    struct Case {
        const char* ruler;
        int orientation;
    } cases[] = {{"纵尺子画板", 1}, {"横尺子画板", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ruler);
        g_guide_lines.clear();
        g_canvas_mode = 2;
        g_current_tool = 0;
        auto* ruler = find<ui::CanvasControl>(c.ruler);
        const QPoint on_ruler = ruler->mapTo(window_.data(), QPoint(ruler->width() / 2, ruler->height() / 2));
        const QPoint halfway = main_canvas()->mapTo(window_.data(), drop / 2);
        const QPoint end = main_canvas()->mapTo(window_.data(), drop);
        QTest::mousePress(handle, Qt::LeftButton, {}, on_ruler);
        QTest::mouseMove(handle, halfway);
        QTest::mouseMove(handle, end);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, end);
        settle();
        ASSERT_EQ(g_guide_lines.size(), 1);
        const GuideLine& g = g_guide_lines[1];
        EXPECT_EQ(g.orientation, c.orientation);
        const PointF label = g_page_view->canvas_px_to_label({float(drop.x()), float(drop.y())});
        EXPECT_NEAR(g.position, c.orientation == 1 ? label.x : label.y, 30.0f);
        EXPECT_EQ(g_drawing_active, 0);
        EXPECT_EQ(g_canvas_mode, 2);
        EXPECT_EQ(g_current_tool, 0);
    }
    // Let go over the ruler itself: no guide line.
    g_guide_lines.clear();
    auto* ruler = find<ui::CanvasControl>("纵尺子画板");
    const QPoint on_ruler = ruler->mapTo(window_.data(), QPoint(ruler->width() / 2, ruler->height() / 2));
    QTest::mousePress(handle, Qt::LeftButton, {}, on_ruler);
    QTest::mouseMove(handle, on_ruler + QPoint(0, 20));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, on_ruler + QPoint(0, 20));
    settle();
    EXPECT_TRUE(g_guide_lines.empty());
    EXPECT_EQ(g_drawing_active, 0);
    EXPECT_EQ(g_current_tool, 0);
}

// A label takes guide lines up to its bound: the last one dragged out of the ruler is
// added, the next is refused with a message and leaves no undo step.
TEST_F(MainWindowTest, GuideLinePastTheLabelsBoundIsRefusedWithAMessage)
{
    window_->show();
    settle();
    QWindow* handle = window_->windowHandle();
    ASSERT_NE(handle, nullptr);
    const QRect page = white_page();
    ASSERT_FALSE(page.isEmpty());
    g_guide_lines.clear();
    for (int32_t i = 1; i < MAX_LABEL_GUIDE_LINES; ++i)
        g_guide_lines.push_back(GuideLine{i % 2, static_cast<float>(i)});
    g_document.reset_history();
    auto* ruler = find<ui::CanvasControl>("纵尺子画板");
    const QPoint on_ruler = ruler->mapTo(window_.data(), QPoint(ruler->width() / 2, ruler->height() / 2));
    const QPoint end = main_canvas()->mapTo(window_.data(), page.center());
    const auto drag_out = [&] {
        QTest::mousePress(handle, Qt::LeftButton, {}, on_ruler);
        QTest::mouseMove(handle, (on_ruler + end) / 2);
        QTest::mouseMove(handle, end);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, end);
        settle();
    };
    messages_.clear();
    drag_out();
    EXPECT_TRUE(messages_.empty());
    ASSERT_EQ(g_guide_lines.size(), MAX_LABEL_GUIDE_LINES);
    EXPECT_EQ(g_guide_lines.last().orientation, 1);
    const size_t steps = g_document.snapshots.size();
    EXPECT_EQ(steps, 2u);

    drag_out();
    EXPECT_EQ(messages_, std::vector<std::string>{"标签的辅助线已达上限，不能再添加辅助线！"});
    EXPECT_EQ(g_guide_lines.size(), MAX_LABEL_GUIDE_LINES);
    EXPECT_EQ(g_document.snapshots.size(), steps);
    EXPECT_EQ(g_drawing_active, 0);
    EXPECT_EQ(g_current_tool, 0);

    // Saved and opened again, the label keeps every one of them.
    QTemporaryDir folder;
    const std::string path = QDir(folder.path()).filePath("guides.kvd").toStdString();
    ASSERT_TRUE(g_document.save_label_file(path));
    g_guide_lines.clear();
    g_modified = false;
    messages_.clear();
    ui::set_file_dialog_hook([&](const ui::FileDialogRequest&) { return ui::FileDialogResult{true, path, 1}; });
    window_->run_command(CMD_OPEN);
    ui::set_file_dialog_hook({});
    settle();
    EXPECT_EQ(messages_, std::vector<std::string>{});
    EXPECT_EQ(g_label_path, path);
    EXPECT_EQ(g_guide_lines.size(), MAX_LABEL_GUIDE_LINES);
}

// Every kind drawn on the canvas with the mouse as Qt delivers it, through the program's own
// services; the label saved, opened again and saved once more keeps its bytes.
TEST_F(MainWindowTest, EveryKindDrawnWithTheMouseSavesAndReopensByteForByte)
{
    QTemporaryDir folder;
    set_program_folder(folder.path().toStdString());
    QImage photo(30, 20, QImage::Format_RGB32);
    photo.fill(qRgb(20, 120, 220));
    const QString png = QDir(folder.path()).filePath("photo.png");
    ASSERT_TRUE(photo.save(png, "PNG"));
    QFile png_file(png);
    ASSERT_TRUE(png_file.open(QIODevice::ReadOnly));
    const QByteArray png_bytes = png_file.readAll();
    ui::set_file_dialog_hook([&](const ui::FileDialogRequest& r) {
        return ui::FileDialogResult{true, r.object_name == "图片对话框" ? png.toStdString() : std::string(), 1};
    });

    window_->show();
    settle();
    QWindow* handle = window_->windowHandle();
    const QRect page = white_page();
    ASSERT_GE(page.width(), 250);
    ASSERT_GE(page.height(), 150);
    auto at = [&](int x, int y) { return main_canvas()->mapTo(window_.data(), page.topLeft() + QPoint(x, y)); };
    auto drag = [&](QPoint a, QPoint b) {
        QTest::mousePress(handle, Qt::LeftButton, {}, a);
        QTest::mouseMove(handle, (a + b) / 2);
        QTest::mouseMove(handle, b);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, b);
        settle();
    };
    auto click = [&](QPoint a, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mousePress(handle, button, {}, a);
        QTest::mouseRelease(handle, button, {}, a);
        settle();
    };
    // Tool bar buttons 1 to 14, one cell of a 5 x 3 grid each.
    const int cell_w = page.width() / 5, cell_h = page.height() / 3;
    for (int button = 1; button < kDrawingButtons; ++button) {
        SCOPED_TRACE(button);
        const int cx = ((button - 1) % 5) * cell_w, cy = ((button - 1) / 5) * cell_h;
        const QPoint a = at(cx + 8, cy + 8), b = at(cx + cell_w - 8, cy + cell_h - 8);
        const int before = g_objects.size();
        window_->select_drawing_tool(button);
        if (g_pending_tool == OBJ_CURVE || g_pending_tool == OBJ_POLYGON) {
            click(a);
            click(at(cx + cell_w - 8, cy + 8));
            click(b);
            click(at(cx + 8, cy + cell_h - 8), Qt::RightButton);
        } else {
            drag(a, b);
        }
        if (text_editor_visible()) {
            // A new paragraph opens its text box; one left empty gives way to the next object.
            QTest::keyClicks(find<QTextEdit>("文字编辑框"), "Korvell");
            settle();
        }
        EXPECT_EQ(g_objects.size(), before + 1);
    }
    ui::set_file_dialog_hook({});
    std::set<int> kinds;
    for (const LabelObject& o : g_objects)
        kinds.insert(o.shape.kind);
    EXPECT_EQ(kinds, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
    for (const LabelObject& o : g_objects)
        if (o.shape.kind == OBJ_2D_BARCODE) {
            // Encoded by the program's own service: a real symbol's box.
            EXPECT_GT(o.shape.corners[1].x - o.shape.corners[0].x, 500.0f);
            EXPECT_GT(o.shape.barcode_2d.rows.size(), 20u);
        }
    for (const LabelObject& o : g_objects)
        if (o.shape.kind == OBJ_PICTURE) {
            EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(o.shape.picture.image.data()),
                                 static_cast<int>(o.shape.picture.image.size())),
                      png_bytes);
        }

    // A file holds its own path and the time it was saved: both stay put from here on.
    document_hooks().now = [] { return LocalDateTime{2026, 1, 2, 3, 4, 5}; };
    const std::string path = QDir(folder.path()).filePath("every kind.kvd").toStdString();
    ui::set_file_dialog_hook([&](const ui::FileDialogRequest&) { return ui::FileDialogResult{true, path, 1}; });
    ASSERT_TRUE(window_->run_command(CMD_SAVE_AS));
    auto bytes = [&] {
        QFile f(QString::fromStdString(path));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    std::vector<QByteArray> saved;
    for (int round = 0; round < 2; ++round) {
        window_->run_command(CMD_CLOSE);
        window_->run_command(CMD_OPEN);
        ASSERT_EQ(g_label_path, path);
        EXPECT_EQ(g_objects.size(), 14);
        g_modified = true;
        window_->run_command(CMD_SAVE);
        saved.push_back(bytes());
    }
    ui::set_file_dialog_hook({});
    EXPECT_FALSE(saved[0].isEmpty());
    EXPECT_EQ(saved[0], saved[1]);
    set_program_folder("");
}

TEST_F(MainWindowTest, ClosingAModifiedLabelAsksFirst)
{
    QTemporaryDir folder;
    const std::string good = QDir(folder.path()).filePath("保存.kvd").toStdString();
    const std::string bad = QDir(folder.path()).filePath("no/such/folder/x.kvd").toStdString();
    struct Case {
        const char* name;
        int answer;
        const std::string* save_to; // what the save dialog answers; nullptr: cancelled
        bool still_open;
    } cases[] = {
        {"cancel keeps the label", ui::ANSWER_CANCEL, nullptr, true},
        {"no discards it", ui::ANSWER_NO, nullptr, false},
        {"yes, save dialog cancelled, keeps it", ui::ANSWER_YES, nullptr, true},
        {"yes with a failed save keeps it", ui::ANSWER_YES, &bad, true},
        {"yes with a good save closes", ui::ANSWER_YES, &good, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open_default_label();
        g_modified = true;
        messages_.clear();
        answer_ = c.answer;
        int dialogs = 0;
        ui::set_file_dialog_hook([&](const ui::FileDialogRequest& r) {
            ++dialogs;
            EXPECT_EQ(r.object_name, "文件对话框");
            EXPECT_TRUE(r.save_mode);
            return c.save_to ? ui::FileDialogResult{true, *c.save_to, 1} : ui::FileDialogResult{};
        });
        window_->run_command(CMD_CLOSE);
        ui::set_file_dialog_hook({});
        ASSERT_GE(messages_.size(), 1u);
        EXPECT_EQ(g_document_open, c.still_open);
        EXPECT_EQ(dialogs, c.answer == ui::ANSWER_YES ? 1 : 0);
        if (c.save_to == &good) {
            EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(good)));
        }
        if (c.save_to == &bad) {
            EXPECT_EQ(messages_.size(), 2u); // the question, then the failure
        }
    }
    // An unmodified label closes without a question.
    open_default_label();
    messages_.clear();
    window_->run_command(CMD_CLOSE);
    EXPECT_TRUE(messages_.empty());
    EXPECT_FALSE(g_document_open);
}

TEST_F(MainWindowTest, SavedLabelOpensAgainFromTheRecentList)
{
    QTemporaryDir folder;
    set_program_folder(folder.path().toStdString());
    const std::string path = QDir(folder.path()).filePath("标签一.kvd").toStdString();
    g_page_setup.width = 64;
    g_modified = true;
    ui::set_file_dialog_hook([&](const ui::FileDialogRequest&) { return ui::FileDialogResult{true, path, 1}; });
    EXPECT_TRUE(window_->run_command(CMD_SAVE_AS));
    ui::set_file_dialog_hook({});
    EXPECT_FALSE(g_modified);
    EXPECT_EQ(g_label_path, path);
    EXPECT_TRUE(window_->windowTitle().contains(QString::fromStdString(path)));
    QAction* recent = window_->findChild<QAction*>("Recent1");
    EXPECT_TRUE(recent->isVisible());
    EXPECT_TRUE(recent->text().contains(QString::fromUtf8("标签一")));

    window_->run_command(CMD_CLOSE);
    ASSERT_FALSE(g_document_open);
    recent->trigger();
    EXPECT_TRUE(g_document_open);
    EXPECT_EQ(g_label_path, path);
    EXPECT_FLOAT_EQ(g_page_setup.width, 64.0f);
    EXPECT_EQ(find<QLineEdit>("属性_总宽框")->text(), "64.00");
    set_program_folder("");
}

// Save As takes every name the file system takes, a long one saved again over itself
// too, and leaves nothing beside the label.
TEST_F(MainWindowTest, SaveAsWritesNamesUpToTheFileSystemsLimit)
{
    const TemporaryProgramFolder folder;
    std::string chinese;
    for (int i = 0; i < 82; ++i)
        chinese += "签";
    for (const std::string& name :
         {std::string(241, 'a') + ".kvd", std::string(251, 'b') + ".kvd", "标" + chinese + ".kvd"}) {
        SCOPED_TRACE(std::to_string(name.size()) + " bytes");
        ASSERT_LE(name.size(), 255u);
        if (!g_document_open)
            open_default_label();
        const QString labels = QDir(folder.dir.path()).filePath("labels");
        ASSERT_TRUE(QDir().mkpath(labels));
        const std::string path = QDir(labels).filePath(QString::fromStdString(name)).toStdString();
        for (const float width : {61.0f, 62.0f}) {
            g_page_setup.width = width;
            g_modified = true;
            messages_.clear();
            ui::set_file_dialog_hook([&](const ui::FileDialogRequest&) { return ui::FileDialogResult{true, path, 1}; });
            EXPECT_TRUE(window_->run_command(CMD_SAVE_AS));
            ui::set_file_dialog_hook({});
            EXPECT_TRUE(messages_.empty()) << messages_.front();
            EXPECT_FALSE(g_modified);
        }
        window_->run_command(CMD_CLOSE);
        ASSERT_FALSE(g_document_open);
        find<QAction>("Recent1")->trigger();
        EXPECT_EQ(g_label_path, path);
        EXPECT_FLOAT_EQ(g_page_setup.width, 62.0f);
        // The backup of a name this long would pass the limit; the label itself is saved.
        QStringList left = QDir(labels).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
        left.removeAll(QString::fromStdString(name + ".bak"));
        EXPECT_EQ(left, QStringList{QString::fromStdString(name)});
        window_->run_command(CMD_CLOSE);
        ASSERT_TRUE(QDir(labels).removeRecursively());
    }
}

// A recent entry that no longer opens says why, as the other open routes do. An entry
// that can never open again leaves the list; one whose cause may pass stays in it.
TEST_F(MainWindowTest, ARecentEntryThatCannotOpenNamesItsCause)
{
    const TemporaryProgramFolder folder;
    const std::string base = folder.path();
    const std::string loop = base + "/环.kvd";
    ASSERT_EQ(::symlink((base + "/环2.kvd").c_str(), loop.c_str()), 0);
    ASSERT_EQ(::symlink(loop.c_str(), (base + "/环2.kvd").c_str()), 0);
    const std::string a_folder = base + "/文件夹.kvd";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(a_folder)));
    const std::string too_long = base + "/" + std::string(300, 'n') + ".kvd";
    const std::string gone = base + "/不在了.kvd";
    const auto failed = [](const std::string& path) { return "打开标签“" + text::quoted_path(path) + "”失败！"; };
    const struct {
        const char* what;
        std::string path;
        std::string message;
        bool kept;
    } cases[] = {
        {"a symbolic link loop", loop, failed(loop) + "\n路径中的符号链接构成循环：" + text::quoted_path(loop), true},
        {"a folder", a_folder, failed(a_folder) + "\n这是文件夹，不是文件：" + text::quoted_path(a_folder), false},
        {"a name past the limit", too_long, failed(too_long) + "\n文件名或路径太长：" + text::quoted_path(too_long), false},
        {"a file that is gone", gone, failed(gone), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(write_setting("Recent File List", "1", c.path));
        load_recent_files();
        QAction* recent = find<QAction>("Recent1");
        ASSERT_TRUE(recent->isVisible());
        messages_.clear();
        recent->trigger();
        EXPECT_EQ(messages_, std::vector<std::string>{c.message});
        EXPECT_FALSE(g_document_open && g_label_path == c.path);
        EXPECT_EQ(!g_recent_files.empty() && g_recent_files[0] == c.path, c.kept);
        EXPECT_EQ(read_setting("Recent File List", "1", "") == c.path, c.kept);
        EXPECT_EQ(recent->isVisible(), c.kept);
        ASSERT_TRUE(write_setting("Recent File List", "1", ""));
    }
}

// A label that shows its tip, opened from the recent list of the File menu: the tip
// opens over a main window that paints again, so neither the closed menu nor the
// previous screen stays behind it.
TEST_F(MainWindowTest, RecentLabelsTipOpensOverARepaintedWindow)
{
    QTemporaryDir folder;
    set_program_folder(folder.path().toStdString());
    const std::string path = QDir(folder.path()).filePath("提示.kvd").toStdString();
    g_label_header.show_tip_on_open = 1;
    g_label_header.label_name = "提示标签";
    g_modified = true;
    ui::set_file_dialog_hook([&](const ui::FileDialogRequest&) { return ui::FileDialogResult{true, path, 1}; });
    ASSERT_TRUE(window_->run_command(CMD_SAVE_AS));
    ui::set_file_dialog_hook({});
    window_->run_command(CMD_CLOSE);
    ASSERT_FALSE(g_document_open);

    auto* file_menu = find<QMenu>("文件菜单");
    QAction* recent = window_->findChild<QAction*>("Recent1");
    ASSERT_NE(file_menu, nullptr);
    ASSERT_TRUE(recent->isVisible());
    window_->menuBar()->setActiveAction(file_menu->menuAction());
    settle();
    ASSERT_TRUE(file_menu->isVisible());

    struct Seen {
        bool tip = false, window_paints = false, menu_shown = true;
        QString name;
    } seen;
    // The tip is modal: look at the screen while it is up, then close it.
    ui::testing::ModalWatch each_window([&](QWidget* modal) {
        if (modal->objectName() == QString::fromUtf8("标签提示")) {
            seen.tip = true;
            seen.window_paints = window_->updatesEnabled();
            seen.menu_shown = file_menu->isVisible();
            if (auto* name = modal->findChild<QLineEdit*>("作品名称编辑框"))
                seen.name = name->text();
        }
        modal->close();
    }, ui::testing::Watch::Every);
    file_menu->setActiveAction(recent);
    QTest::keyClick(file_menu, Qt::Key_Return);
    each_window.cancel();
    EXPECT_TRUE(seen.tip);
    EXPECT_TRUE(seen.window_paints) << "the main window does not repaint behind the tip";
    EXPECT_FALSE(seen.menu_shown);
    EXPECT_EQ(seen.name, QString::fromUtf8("提示标签"));
    EXPECT_EQ(g_label_path, path);
    EXPECT_TRUE(window_->updatesEnabled());
    EXPECT_FALSE(g_loading);
    set_program_folder("");
}

// Every item of the Edit menu has a mnemonic of its own, Cut and Paste the usual X and V;
// the main tool bar's "工具条_再制" duplicates the current object.
TEST_F(MainWindowTest, EditMenuMnemonicsAndTheDuplicateButton)
{
    auto* edit = find<QMenu>("编辑菜单");
    ASSERT_NE(edit, nullptr);
    std::map<QChar, QString> seen;
    QStringList captions;
    for (QAction* a : edit->actions()) {
        const QString t = a->text();
        captions << t;
        const int at = t.indexOf('&');
        if (a->isSeparator() || at < 0 || at + 1 >= t.size())
            continue;
        const QChar key = t[at + 1].toUpper();
        EXPECT_FALSE(seen.count(key)) << t.toStdString() << " and " << seen[key].toStdString();
        seen[key] = t;
    }
    EXPECT_TRUE(captions.contains("剪切(&X)"));
    EXPECT_TRUE(captions.contains("粘贴(&V)"));
    EXPECT_TRUE(captions.contains("再制(&D)"));

    LabelObject rect;
    rect.name = "矩形1";
    rect.shape.kind = OBJ_RECTANGLE;
    rect.shape.corners[1] = {1000, 1000};
    g_objects.push_back(rect);
    designer::selected_index() = 1;
    auto* button = find<QAction>("工具条_再制");
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(find<QToolBar>("主工具条")->actions().contains(button));
    button->trigger();
    ASSERT_EQ(g_objects.size(), 2);
    EXPECT_FLOAT_EQ(g_objects[2].shape.corners[0].x, 313.0f);
}

// The canvas pop-ups show the menu's captions but for delete, which keeps "删除..." where
// the menu reads "删除(&L)"; each main tool bar button shows the picture its row names,
// no two commands' pictures alike.
TEST_F(MainWindowTest, PopUpCaptionsAndToolBarPicturesComeFromTheCommandRows)
{
    const std::pair<const char*, const char*> pop_ups[] = {
        {"复制_剪切(&X)", "剪切(&X)"},
        {"复制_复制(&C)", "复制(&C)"},
        {"复制_粘贴(&V)", "粘贴(&V)"},
        {"复制_删除...", "删除..."},
        {"复制_设置图层别名...", "设置图层别名..."},
        {"复制_导出选中条码图片", "导出选中条码图片"},
        {"复制_批量导出条码图片", "批量导出条码图片"},
        {"文字2_剪切(&X)", "剪切(&X)"},
        {"文字2_删除...", "删除..."},
        {"粘贴右键_粘贴(&V)", "粘贴(&V)"},
    };
    for (const auto& [name, caption] : pop_ups) {
        QAction* a = find<QAction>(name);
        ASSERT_NE(a, nullptr) << name;
        EXPECT_EQ(a->text().toStdString(), caption) << name;
    }
    EXPECT_EQ(find<QAction>("删除")->text().toStdString(), "删除(&L)");

    const auto picture = [](const QIcon& icon, QIcon::Mode mode = QIcon::Normal) {
        return icon.pixmap(24, 24, mode).toImage().convertToFormat(QImage::Format_ARGB32);
    };
    std::vector<std::pair<CommandIcon, QImage>> seen;
    for (int code : main_tool_bar_layout()) {
        if (code == 0)
            continue;
        const CommandInfo* row = find_command(code);
        ASSERT_NE(row, nullptr) << code;
        EXPECT_NE(row->icon, CommandIcon::none) << row->caption;
        QAction* button = find<QAction>(tool_bar_button_name(*row).c_str());
        ASSERT_NE(button, nullptr) << row->caption;
        const QImage shown = picture(button->icon());
        const QIcon own = command_icon(row->icon);
        EXPECT_TRUE(shown == picture(own) || shown == picture(greyed_icon(own))) << row->caption;
        for (const auto& [icon, image] : seen)
            EXPECT_TRUE(icon == row->icon || image != picture(own)) << row->caption;
        seen.emplace_back(row->icon, picture(own));
    }
}

// A text holding both forms of the euro sign (0x80 and A2 E3) is opened and saved back
// byte for byte; the label opens with its own page under the label-page heading.
TEST_F(MainWindowTest, BothEuroFormsSurviveOpenAndSaveAndTheLabelPageShows)
{
    QTemporaryDir folder;
    set_program_folder(folder.path().toStdString());
    const std::string first = QDir(folder.path()).filePath("euro.kvd").toStdString();
    const std::string second = QDir(folder.path()).filePath("euro2.kvd").toStdString();
    LabelObject o;
    o.name = "文字1";
    o.shape.kind = OBJ_TEXT;
    o.shape.corners[1] = {2000, 500};
    o.shape.text.text = text::code_page_to_utf8("A\xA2\xE3" "B\x80" "C");
    g_objects.push_back(o);
    g_label_path = first;
    ASSERT_TRUE(g_document.save_label_file(first));
    const auto bytes = [](const std::string& path) {
        QFile f(QString::fromStdString(path));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    };
    ASSERT_TRUE(bytes(first).contains("A\xA2\xE3" "B\x80" "C"));
    g_objects.clear();
    g_label_path.clear();

    // A rectangle current, its page shown; then the label opens with nothing current.
    LabelObject rect;
    rect.name = "矩形1";
    rect.shape.kind = OBJ_RECTANGLE;
    rect.shape.corners[1] = {1000, 1000};
    g_objects.push_back(rect);
    designer::selected_index() = 1;
    designer::g_canvas.sync_panel_with_current();
    ASSERT_EQ(find<QTabWidget>("选择夹2")->currentIndex(), 4);
    g_modified = false;
    ui::set_file_dialog_hook([&](const ui::FileDialogRequest&) { return ui::FileDialogResult{true, first, 1}; });
    window_->run_command(CMD_OPEN);
    ASSERT_EQ(g_label_path, first);
    EXPECT_EQ(designer::selected_index(), 0);
    EXPECT_EQ(find<QTabWidget>("选择夹2")->currentIndex(), 1);
    ui::set_file_dialog_hook([&](const ui::FileDialogRequest&) { return ui::FileDialogResult{true, second, 1}; });
    g_modified = true;
    ASSERT_TRUE(window_->run_command(CMD_SAVE_AS));
    ui::set_file_dialog_hook({});
    // The text is written back as it was read, each euro sign in its own form.
    EXPECT_TRUE(bytes(second).contains("A\xA2\xE3" "B\x80" "C"));
    set_program_folder("");
}

// Start-up, Open and the alias command all fill the layer list the designer's way: top
// object first, name and alias, the label page last.
TEST_F(MainWindowTest, LayerListAfterStartAndOpenIsTheDesignersList)
{
    // The label the program starts with already shows its page entry.
    auto* combo = find<QComboBox>("图层组合框");
    ASSERT_EQ(combo->count(), 1);
    EXPECT_EQ(combo->itemText(0), QString::fromUtf8("----------标签页面----------"));
    QTemporaryDir folder;
    set_program_folder(folder.path().toStdString());
    const std::string path = QDir(folder.path()).filePath("层.kvd").toStdString();
    for (const char* name : {"矩形1", "矩形2"}) {
        LabelObject o;
        o.name = name;
        o.shape.kind = OBJ_RECTANGLE;
        o.shape.corners[1] = {1000, 1000};
        g_objects.push_back(o);
    }
    g_objects[2].shape.alias = "上层";
    g_modified = true;
    ui::set_file_dialog_hook([&](const ui::FileDialogRequest&) { return ui::FileDialogResult{true, path, 1}; });
    ASSERT_TRUE(window_->run_command(CMD_SAVE_AS));
    window_->run_command(CMD_CLOSE);
    window_->run_command(CMD_OPEN);
    ui::set_file_dialog_hook({});
    ASSERT_EQ(g_label_path, path);
    auto items = [this] {
        std::vector<std::string> out;
        auto* combo = find<QComboBox>("图层组合框");
        for (int i = 0; i < combo->count(); ++i)
            out.push_back(combo->itemText(i).toStdString());
        return out;
    };
    const std::string page = "----------标签页面----------";
    EXPECT_EQ(items(), (std::vector<std::string>{"矩形2(上层)", "矩形1", page}));
    // Nothing current: the list and the property pages both show the label page.
    EXPECT_EQ(designer::selected_index(), 0);
    EXPECT_EQ(find<QComboBox>("图层组合框")->currentText().toStdString(), page);
    EXPECT_EQ(find<QTabWidget>("选择夹2")->currentIndex(), 1);

    // A label saved with an object current opens with that object in both.
    designer::selected_index() = 1;
    g_modified = true;
    ASSERT_TRUE(window_->run_command(CMD_SAVE));
    window_->run_command(CMD_CLOSE);
    ui::set_file_dialog_hook([&](const ui::FileDialogRequest&) { return ui::FileDialogResult{true, path, 1}; });
    window_->run_command(CMD_OPEN);
    ui::set_file_dialog_hook({});
    ASSERT_EQ(designer::selected_index(), 1);
    EXPECT_EQ(find<QComboBox>("图层组合框")->currentText().toStdString(), "矩形1");
    EXPECT_EQ(find<QTabWidget>("选择夹2")->currentIndex(), 4);

    // Started with the label named on the command line, nothing current: the same agreement.
    designer::selected_index() = 0;
    g_modified = true;
    ASSERT_TRUE(window_->run_command(CMD_SAVE));
    g_modified = false;
    window_->close();
    settle();
    delete window_.data();
    reset_document_globals();
    g_command_line = {path};
    window_ = open_main_window();
    settle();
    g_command_line.clear();
    ASSERT_EQ(g_label_path, path);
    EXPECT_EQ(designer::selected_index(), 0);
    EXPECT_EQ(find<QComboBox>("图层组合框")->currentText().toStdString(), page);
    EXPECT_EQ(find<QTabWidget>("选择夹2")->currentIndex(), 1);
    set_program_folder("");
}

// The label reader's needs, as the running program answers them.
TEST_F(MainWindowTest, LabelReaderHooksAreTheProgramsOwn)
{
    DocumentHooks& d = document_hooks();
    const std::optional<FontDetail> song = d.find_installed_font("宋体");
    ASSERT_TRUE(song.has_value());
    EXPECT_EQ(song->charset, 134);
    EXPECT_EQ(song->face_bytes.size(), 33u);
    EXPECT_EQ(song->face_bytes[0], 0xCB); // "宋" in GBK
    EXPECT_EQ(song->face_bytes[1], 0xCE);
    const std::optional<FontDetail> arial = d.find_installed_font("Arial");
    ASSERT_TRUE(arial.has_value());
    EXPECT_EQ(arial->charset, 0);
    EXPECT_EQ(arial->face_bytes[0], 'A');
    EXPECT_FALSE(d.find_installed_font("No Such Face Installed").has_value());

    struct Case {
        int screen_dpi, pixels, units;
    } cases[] = {{96, 96, 2540}, {120, 120, 2540}, {120, 10, 212}};
    for (const Case& c : cases) {
        gdi::set_screen_dpi(c.screen_dpi);
        EXPECT_EQ(d.device_pixels_to_label_units(c.pixels), c.units) << c.screen_dpi;
    }
    gdi::set_screen_dpi(96);

    g_printer_dpi = 0;
    EXPECT_EQ(d.printer_dpi(), 0);
    g_printer_dpi = 600;
    EXPECT_EQ(d.printer_dpi(), 600);
    g_printer_dpi = 0;
}

// The recent files sit just above Exit ("退出(&Q)") with their separator "-" between, which
// shows only while the list has an entry; entries are absolute paths.
TEST_F(MainWindowTest, RecentFilesSitAboveExitAndAreAbsolute)
{
    QTemporaryDir folder;
    set_program_folder(folder.path().toStdString());
    load_recent_files();
    QMenu* file = find<QMenu>("文件菜单");
    const QList<QAction*> items = file->actions();
    const auto at = [&](const char* name) {
        return std::find_if(items.begin(), items.end(),
                            [&](QAction* a) { return a->objectName() == QString::fromUtf8(name); }) -
               items.begin();
    };
    const auto exit_at = at("退出");
    ASSERT_LT(exit_at, items.size());
    EXPECT_EQ(items[exit_at]->text(), QString::fromUtf8("退出(&Q)"));
    EXPECT_EQ(at("-"), exit_at - 1);
    EXPECT_TRUE(items[exit_at - 1]->isSeparator());
    EXPECT_EQ(at("Recent8"), exit_at - 2);
    EXPECT_EQ(at("Recent1"), exit_at - 9);
    EXPECT_TRUE(items[exit_at - 10]->isSeparator()) << "the file commands end with a separator";
    EXPECT_FALSE(find<QAction>("-")->isVisible());

    // Saved under a relative name: the list keeps the full path.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    ui::set_file_dialog_hook([](const ui::FileDialogRequest&) { return ui::FileDialogResult{true, "相对.kvd", 1}; });
    g_modified = true;
    EXPECT_TRUE(window_->run_command(CMD_SAVE_AS));
    ui::set_file_dialog_hook({});
    QDir::setCurrent(previous);
    ASSERT_FALSE(g_recent_files.empty());
    EXPECT_EQ(g_recent_files[0], QDir(folder.path()).filePath("相对.kvd").toStdString());
    EXPECT_EQ(read_setting("Recent File List", "1", ""), g_recent_files[0]);
    EXPECT_TRUE(find<QAction>("-")->isVisible());
    set_program_folder("");
}

// A label file named on the command line opens whatever the case of its extension.
TEST_F(MainWindowTest, CommandLineOpensAnUpperCaseLabelName)
{
    QTemporaryDir folder;
    set_program_folder(folder.path().toStdString());
    const std::string path = QDir(folder.path()).filePath("LABEL.KVD").toStdString();
    g_page_setup.width = 71;
    ASSERT_TRUE(g_document.save_label_file(path));
    g_modified = false;
    window_->close();
    settle();
    delete window_.data();

    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    reset_document_globals();
    g_command_line = {"LABEL.KVD"};
    window_ = open_main_window();
    settle();
    g_command_line.clear();
    QDir::setCurrent(previous);
    EXPECT_TRUE(messages_.empty()) << messages_.front();
    EXPECT_EQ(g_label_path, path);
    EXPECT_FLOAT_EQ(g_page_setup.width, 71.0f);
    ASSERT_FALSE(g_recent_files.empty());
    EXPECT_EQ(g_recent_files[0], path);
    set_program_folder("");
}

// The tool command opens the batch window over the open label; "退出(&Q)" closes it.
TEST_F(MainWindowTest, BatchCommandOpensTheBatchWindow)
{
    QString opened;
    ui::testing::when_modal_opens([&opened](QWidget* modal) {
        opened = modal->objectName();
        modal->findChild<QPushButton*>(QString::fromUtf8("超级按钮4"))->click();
    });
    EXPECT_TRUE(window_->run_command(CMD_BATCH_BARCODES));
    EXPECT_EQ(opened, QString::fromUtf8("条码批量编制"));
}

// "korvell x.XDB": the window opens with the file's grid over a new label.
TEST_F(MainWindowTest, CommandLineBatchFileOpensTheBatchWindowWithIt)
{
    QTemporaryDir folder;
    const std::string path = QDir(folder.path()).filePath("批量.XDB").toStdString();
    vardata::BatchGrid grid;
    grid.resize(3, 3);
    grid.at(0, 2).text = "名称";
    grid.at(1, 2).text = "6901234567892";
    grid.at(2, 2).text = "6901234567908";
    ASSERT_TRUE(vardata::save_batch_file(path, grid));
    window_->close();
    settle();
    delete window_.data();

    reset_document_globals();
    g_command_line = {path};
    int rows = -1;
    std::string first;
    ui::testing::when_modal_opens([&](QWidget* modal) {
        if (auto* w = dynamic_cast<vardata::BatchBarcodeWindow*>(modal)) {
            rows = w->table()->rowCount();
            first = w->table()->item(0, 2)->text().toStdString();
        }
        modal->findChild<QPushButton*>(QString::fromUtf8("超级按钮4"))->click();
    });
    window_ = open_main_window();
    // The batch window opens from a queued call once the main window is up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows >= 0 && QApplication::activeModalWidget() == nullptr; }, 10000));
    g_command_line.clear();
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(first, "6901234567892");
    EXPECT_TRUE(g_pending_batch_file.empty());
    EXPECT_TRUE(g_document_open) << "a new label is open behind the window";
}

TEST_F(MainWindowTest, RuntimeErrorSavesARecoveryCopyBesideTheLabel)
{
    QTemporaryDir folder;
    const std::string path = QDir(folder.path()).filePath("a.kvd").toStdString();
    g_page_setup.width = 70;
    ASSERT_TRUE(g_document.save_label_file(path));
    g_label_path = path;
    const QByteArray original = [&] {
        QFile f(QString::fromStdString(path));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    g_page_setup.width = 90;
    answer_ = ui::ANSWER_YES;
    handle_runtime_error("test");
    const QString copy = QDir(folder.path()).filePath("a.recovered.kvd");
    EXPECT_TRUE(QFileInfo::exists(copy));
    QFile f(QString::fromStdString(path));
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(f.readAll(), original); // the user's file is untouched
    EXPECT_EQ(g_label_path, path);

    // A copy that cannot be written is named with the cause.
    const std::string gone = QDir(folder.path()).filePath("gone/b.kvd").toStdString();
    g_label_path = gone;
    messages_.clear();
    handle_runtime_error("test");
    ASSERT_FALSE(messages_.empty());
    EXPECT_EQ(messages_.back(), "文件保存失败！\n" + QDir(folder.path()).filePath("gone/b.recovered.kvd").toStdString()
                                    + "\n文件夹不存在。");
    g_label_path = path;
}

TEST_F(MainWindowTest, QuittingWithUnsavedChangesCanBeCancelled)
{
    g_modified = true;
    answer_ = ui::ANSWER_CANCEL;
    window_->close();
    settle();
    ASSERT_FALSE(window_.isNull());
    EXPECT_TRUE(window_->isVisible());
    EXPECT_EQ(messages_.size(), 1u);
}

TEST_F(MainWindowTest, BusyLoopsRefuseCommands)
{
    const float zoom = g_zoom;
    {
        ui::BusyScope busy;
        EXPECT_FALSE(window_->run_command(CMD_ZOOM_IN));
        EXPECT_FALSE(window_->run_command(CMD_NEW));
    }
    EXPECT_FLOAT_EQ(g_zoom, zoom);
    EXPECT_TRUE(window_->run_command(CMD_ZOOM_IN));
    {
        ui::BusyScope busy;
        window_->close();
        settle();
        ASSERT_FALSE(window_.isNull());
        EXPECT_TRUE(window_->isVisible());
    }
}

TEST_F(MainWindowTest, EditCommandsGoToAFocusedTextBoxFirst)
{
    window_->show();
    window_->activateWindow();
    QLineEdit* box = find<QLineEdit>("属性_总宽框");
    box->setText("12.50");
    box->setFocus();
    if (!QTest::qWaitFor([&] { return QApplication::focusWidget() == box; }, 5000))
        GTEST_SKIP() << "no keyboard focus on this platform";
    box->selectAll();
    EXPECT_TRUE(window_->run_command(CMD_CUT));
    EXPECT_EQ(box->text(), "");
    EXPECT_TRUE(window_->run_command(CMD_PASTE));
    EXPECT_EQ(box->text(), "12.50");
    EXPECT_TRUE(messages_.empty()); // the label's own cut was not asked for
}

// A wheel turned over the width box takes the focus to the canvas; the height box keeps it.
TEST_F(MainWindowTest, WheelOverTheWidthBoxFocusesTheCanvas)
{
    window_->show();
    window_->activateWindow();
    QLineEdit* width = find<QLineEdit>("属性_总宽框");
    QLineEdit* height = find<QLineEdit>("属性_总高框");
    QWidget* canvas = find<QWidget>("主画板组件");
    auto wheel = [](QWidget* w) {
        const QPointF at(w->width() / 2.0, w->height() / 2.0);
        QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &e);
        EXPECT_TRUE(ui::testing::deliver_queued_events());
    };
    height->setFocus();
    if (!QTest::qWaitFor([&] { return QApplication::focusWidget() == height; }, 5000))
        GTEST_SKIP() << "no keyboard focus on this platform";
    wheel(height);
    EXPECT_EQ(QApplication::focusWidget(), height);
    width->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == static_cast<QWidget*>(width); }, 5000));
    wheel(width);
    EXPECT_FALSE(width->hasFocus());
    EXPECT_EQ(QApplication::focusWidget(), canvas);
}

TEST_F(MainWindowTest, PaletteFillsTheStripAndSetsTheLabelColour)
{
    EXPECT_EQ(g_palette_colours[1], 0xFF000000u);
    EXPECT_EQ(g_palette_names[1], "透明");
    EXPECT_EQ(g_palette_colours[2], 0u);
    auto* strip = find<ui::CanvasControl>("颜色画板2");
    EXPECT_EQ(strip->canvas_width(), 33 * 15);
    EXPECT_EQ(strip->canvas_height(), 13);
    const QImage& img = strip->image();
    for (int i = 2; i <= kPaletteSize; ++i)
        EXPECT_EQ(img.pixelColor((i - 1) * 15 + 6, 6), ui::colour_from_rgb(g_palette_colours[i])) << i;
    EXPECT_EQ(img.pixelColor(6, 6), QColor(Qt::black));  // the diagonals' crossing
    EXPECT_EQ(img.pixelColor(6, 2), QColor(Qt::white));
    struct Hit {
        int x, y, index;
    } hits[] = {{0, 0, 1}, {12, 12, 1}, {13, 5, 0}, {15, 5, 2}, {494, 5, 0}, {482, 5, 33}, {-1, 5, 0}, {5, 13, 0}};
    for (const auto& h : hits)
        EXPECT_EQ(palette_index_at(h.x, h.y), h.index) << h.x << "," << h.y;

    // A left click (at its release) on red with no object current colours the label.
    strip->on_left_release(11 * 15 + 5, 5, 0);
    EXPECT_EQ(static_cast<std::uint32_t>(g_page_setup.colour), g_palette_colours[12]);
    const QRect page = white_page();
    EXPECT_FALSE(page.isValid()); // no white left on the canvas
}

TEST_F(MainWindowTest, CommonDialogsCarryTheirFilters)
{
    const auto label = window_->label_file_dialog(true);
    EXPECT_EQ(label.object_name, "文件对话框");
    EXPECT_EQ(label.filter, "标签文件(*.kvd)|*.kvd");
    EXPECT_TRUE(label.save_mode);
    const auto picture = window_->picture_dialog();
    EXPECT_EQ(picture.object_name, "图片对话框");
    EXPECT_NE(picture.folder.find("Picture Library"), std::string::npos);
    const auto exported = window_->picture_export_dialog();
    EXPECT_EQ(exported.title, "导出条码图片:");
    EXPECT_EQ(exported.filter, "矢量图片(EMF)|*.emf|BMP位图|*.bmp|JPG图片|*.jpg|TIF图片|*.tif");
    EXPECT_EQ(exported.filter_index, 1);
    EXPECT_EQ(exported.default_extension, "emf;bmp;jpg;tif");
}

TEST_F(MainWindowTest, PropertyBarFoldsAndComesBack)
{
    window_->show();
    settle();
    auto* tabs = find<QTabWidget>("总选择夹");
    const int width = tabs->width();
    ASSERT_TRUE(window_->property_bar_open());
    window_->run_command(CMD_TOGGLE_PROPERTY_BAR);
    settle();
    EXPECT_FALSE(window_->property_bar_open());
    EXPECT_FALSE(find<QAction>("属性栏")->isChecked());
    window_->run_command(CMD_TOGGLE_PROPERTY_BAR);
    settle();
    EXPECT_TRUE(window_->property_bar_open());
    EXPECT_TRUE(find<QAction>("属性栏")->isChecked());
    EXPECT_EQ(tabs->width(), width);
}

TEST(CommandLine, RoutesPrintLabelAndBatchFiles)
{
    struct Case {
        std::vector<std::string> args;
        StartAction action;
        const char* path;
        bool ignored;
    } cases[] = {
        {{}, StartAction::Normal, "", false},
        {{"-Print", "/tmp/a.kvd"}, StartAction::PrintLabel, "/tmp/a.kvd", false},
        {{"-print", "/tmp/a.kvd"}, StartAction::PrintLabel, "/tmp/a.kvd", false},
        {{"-PRINT"}, StartAction::Normal, "", true},
        {{"/tmp/label.KVD"}, StartAction::OpenLabel, "/tmp/label.KVD", false},
        {{"/tmp/批量.xdb"}, StartAction::OpenBatch, "/tmp/批量.xdb", false},
        {{"/tmp/a.kvd", "/tmp/b.kvd"}, StartAction::Normal, "", true},
        {{"/tmp/readme.txt"}, StartAction::Normal, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args[0]);
        const StartRequest r = parse_command_line(c.args);
        EXPECT_EQ(r.action, c.action);
        EXPECT_EQ(r.path, c.path);
        EXPECT_EQ(r.ignored_arguments, c.ignored);
    }
}

TEST(LayerAlias, ShownAndKeptAliases)
{
    struct Case {
        const char* name;
        const char* alias;
        const char* typed;
        const char* shown;
        const char* kept;
    } cases[] = {
        {"条码1", "", "主条码", "", "主条码"},
        {"条码1", "条码1", "别名", "", "别名"},
        {"条码1", "旧别名", "条码1", "旧别名", "旧别名"},
        {"条码1", "旧别名", "", "旧别名", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(alias_shown(c.name, c.alias), c.shown);
        EXPECT_EQ(alias_after_edit(c.name, c.alias, c.typed), c.kept);
    }
    ui::testing::when_modal_opens([](QWidget* modal) {
        auto* entry = modal->findChild<QLineEdit*>("编辑框1");
        EXPECT_EQ(entry->text(), QString::fromUtf8("旧别名"));
        entry->setText("新别名");
        modal->findChild<QPushButton*>("确定(&O)")->click();
    });
    std::string alias = "旧别名";
    EXPECT_TRUE(edit_layer_alias("条码1", alias));
    EXPECT_EQ(alias, "新别名");
}

} // namespace
} // namespace kv

#include "app/program_password.h"
#include "render/env.h"


namespace kv {
namespace {

TEST_F(MainWindowTest, LayerAliasOfTheCurrentObjectIsAChange)
{
    LabelObject object;
    object.name = "条码1";
    g_objects.push_back(object);
    render::g_view.selected_index = 1;
    int snapshots = 0;
    undo_push_stand_in() = [&]() { ++snapshots; };
    g_modified = false;
    ui::testing::when_modal_opens([](QWidget* modal) {
        modal->findChild<QLineEdit*>("编辑框1")->setText("主条码");
        modal->findChild<QPushButton*>("确定(&O)")->click();
    });
    EXPECT_TRUE(window_->run_command(CMD_LAYER_ALIAS));
    EXPECT_EQ(g_objects[1].shape.alias, "主条码");
    EXPECT_TRUE(g_modified);
    EXPECT_EQ(snapshots, 1);
    auto* combo = find<QComboBox>("图层组合框");
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), QString::fromUtf8("条码1(主条码)"));
    EXPECT_EQ(combo->itemText(1), QString::fromUtf8("----------标签页面----------"));
    EXPECT_EQ(combo->currentIndex(), 0);

    // Typing the object's own name keeps the alias: nothing changed, nothing recorded.
    ui::testing::when_modal_opens([](QWidget* modal) {
        modal->findChild<QLineEdit*>("编辑框1")->setText("条码1");
        modal->findChild<QPushButton*>("确定(&O)")->click();
    });
    EXPECT_FALSE(window_->run_command(CMD_LAYER_ALIAS));
    EXPECT_EQ(g_objects[1].shape.alias, "主条码");
    EXPECT_EQ(snapshots, 1);
    render::g_view.selected_index = 0;
    designer_passes() = {};
    undo_push_stand_in() = nullptr;
}

// A layer alias and a label name are the user's own names, not captions: an English or
// Traditional UI shows them as they were typed, and OK without an edit keeps the alias.
TEST_F(MainWindowTest, LayerAliasAndLabelNameAreShownUntranslated)
{
    const char* shipped = std::getenv("KORVELL_PROGRAM_DIR");
    ASSERT_NE(shipped, nullptr);
    const struct {
        int language;
        const char* alias;
    } cases[] = {{2, "条码"}, {1, "货架"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        ASSERT_TRUE(open_translation(c.language, std::string(shipped) + "/LANGUAGE/All.lngu"));
        g_objects.clear();
        LabelObject object;
        object.name = "条码1";
        object.shape.alias = c.alias;
        g_objects.push_back(object);
        render::g_view.selected_index = 1;
        g_modified = false;
        QString shown;
        ui::testing::when_modal_opens([&](QWidget* modal) {
            shown = modal->findChild<QLineEdit*>("编辑框1")->text();
            modal->findChild<QPushButton*>("确定(&O)")->click();
        });
        EXPECT_FALSE(window_->run_command(CMD_LAYER_ALIAS));
        EXPECT_EQ(shown.toStdString(), c.alias);
        EXPECT_EQ(g_objects[1].shape.alias, c.alias);
        EXPECT_FALSE(g_modified);

        // The label tip shows the label's own name the same way.
        g_label_header.label_name = c.alias;
        g_label_header.show_tip_on_open = 1;
        shown.clear();
        ui::testing::when_modal_opens([&](QWidget* modal) {
            shown = modal->findChild<QLineEdit*>("作品名称编辑框")->text();
            static_cast<QDialog*>(modal)->accept();
        });
        show_label_tip_window();
        EXPECT_EQ(shown.toStdString(), c.alias);
        g_label_header.show_tip_on_open = 0;
    }
    close_translation();
    set_ui_language(0);
    render::g_view.selected_index = 0;
}

// The print driver's last two steps of a complete job, with the program's own links:
// the serials move on and the selected barcode's page follows.
TEST_F(MainWindowTest, AfterACompleteJobTheSelectedBarcodesDataBoxShowsTheNextStart)
{
    window_->show();
    settle();
    struct Case {
        int kind;
        const char* box;
    };
    for (const Case& c : {Case{OBJ_BARCODE, "条码数字编辑框"}, Case{OBJ_2D_BARCODE, "二维_条码数字编辑框"}}) {
        SCOPED_TRACE(c.box);
        g_objects.clear();
        LabelObject b;
        b.name = "条码1";
        b.shape.kind = c.kind;
        b.shape.corners = {PointF{200, 200}, PointF{2200, 1200}};
        SerialSettings* serial = nullptr;
        if (c.kind == OBJ_BARCODE) {
            b.shape.barcode.type = 33;
            b.shape.barcode.data = "1000";
            b.shape.barcode.font.face = "Arial";
            b.shape.barcode.content_mode = CONTENT_SERIAL;
            serial = &b.shape.barcode.serial;
        } else {
            b.shape.barcode_2d.type = 51;
            b.shape.barcode_2d.data = "1000";
            b.shape.barcode_2d.content_mode = CONTENT_SERIAL;
            serial = &b.shape.barcode_2d.serial;
        }
        serial->step = 1;
        serial->update_after_print = true;
        g_objects.push_back(b);
        designer::selected_index() = 1;
        designer::g_canvas.sync_panel_with_current();
        settle();
        auto* box = find<QWidget>(c.box);
        ASSERT_NE(box, nullptr);
        const auto shown = [box] {
            if (auto* line = qobject_cast<QLineEdit*>(box))
                return line->text().toStdString();
            if (auto* text = qobject_cast<QTextEdit*>(box))
                return text->toPlainText().toStdString();
            return std::string("?");
        };
        EXPECT_EQ(shown(), "1000");

        vardata::prepare_serial_counters(g_print_settings.quantity);
        vardata::commit_serial_numbers(5, {});
        ASSERT_TRUE(print_engine_services().serials_committed);
        print_engine_services().serials_committed();
        const std::string stored = c.kind == OBJ_BARCODE ? g_objects[1].shape.barcode.data : g_objects[1].shape.barcode_2d.data;
        EXPECT_EQ(stored, "1005");
        EXPECT_EQ(shown(), "1005");
    }
    designer::selected_index() = 0;
    g_modified = false;
}

TEST_F(MainWindowTest, VersionCheckWithoutAnEndpointAnswersNoNetwork)
{
    messages_.clear();
    window_->run_command(CMD_VERSION_CHECK);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], ui_text(version_answer_text(VersionAnswer::no_network)));
    EXPECT_EQ(ui::g_busy, 0);
}

TEST_F(MainWindowTest, ProgramPasswordIsAskedThreeTimesAtMost)
{
    QTemporaryDir folder;
    set_program_folder(folder.path().toStdString());
    ASSERT_TRUE(set_program_password("geheim"));
    struct Case {
        std::vector<const char*> typed; // nullptr: cancel
        bool unlocked;
        int asked;
    } cases[] = {
        {{"geheim"}, true, 1},
        {{"x", "geheim"}, true, 2},
        {{"x", "y", "z"}, false, 3},
        {{nullptr}, false, 1},
    };
    for (const auto& c : cases) {
        int asked = 0;
        std::size_t next = 0;
        std::function<void(QWidget*)> answer;
        answer = [&](QWidget* modal) {
            ++asked;
            const char* text = next < c.typed.size() ? c.typed[next++] : nullptr;
            if (text == nullptr) {
                modal->findChild<QPushButton*>("取消(&C)")->click();
                return;
            }
            modal->findChild<QLineEdit*>("编辑框1")->setText(text);
            if (next < c.typed.size())
                ui::testing::when_modal_opens(answer);
            modal->findChild<QPushButton*>("确定输入(&O)")->click();
        };
        ui::testing::when_modal_opens(answer);
        EXPECT_EQ(unlock_program(window_), c.unlocked);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(g_program_locked, c.unlocked ? 0 : 1);
    }
    EXPECT_TRUE(remove_program_password());
    EXPECT_TRUE(unlock_program(window_)); // nothing stored: no question
    set_program_folder("");
}

// The start-up question and its refusal speak the UI's language.
TEST_F(MainWindowTest, ProgramPasswordQuestionAndRefusalAreTranslated)
{
    const char* shipped = std::getenv("KORVELL_PROGRAM_DIR");
    ASSERT_NE(shipped, nullptr);
    QTemporaryDir folder;
    set_program_folder(folder.path().toStdString());
    ASSERT_TRUE(set_program_password("geheim"));
    const struct {
        int language;
        const char* title;
        const char* question;
        const char* refusal;
    } cases[] = {
        {2, "Program password", "Enter the program password:", "Wrong password!"},
        {1, "程式密碼", "請輸入程式密碼：", "密碼錯誤！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        ASSERT_TRUE(open_translation(c.language, std::string(shipped) + "/LANGUAGE/All.lngu"));
        messages_.clear();
        std::vector<std::pair<std::string, std::string>> asked;
        int typed = 0;
        std::function<void(QWidget*)> answer = [&](QWidget* modal) {
            asked.emplace_back(modal->windowTitle().toStdString(),
                               modal->findChild<QLabel*>("说明标签")->text().toStdString());
            if (typed++ == 0) {
                modal->findChild<QLineEdit*>("编辑框1")->setText("falsch");
                ui::testing::when_modal_opens(answer);
                modal->findChild<QPushButton*>("确定输入(&O)")->click();
            } else {
                modal->findChild<QPushButton*>("取消(&C)")->click();
            }
        };
        ui::testing::when_modal_opens(answer);
        EXPECT_FALSE(unlock_program(window_));
        ASSERT_EQ(asked.size(), 2u);
        for (const auto& [title, question] : asked) {
            EXPECT_EQ(title, c.title);
            EXPECT_EQ(question, c.question);
        }
        EXPECT_EQ(messages_, std::vector<std::string>{c.refusal});
    }
    close_translation();
    set_ui_language(0);
    EXPECT_TRUE(remove_program_password());
    set_program_folder("");
}

} // namespace
} // namespace kv

namespace kv {
namespace {

TEST_F(MainWindowTest, SettingsWindowOkReloadsTheDesignerSettings)
{
    QTemporaryDir folder;
    set_program_folder(folder.path().toStdString());
    ASSERT_TRUE(write_setting(Setting::canvas_background, 255LL));
    ASSERT_TRUE(write_setting(Setting::nudge_step, 250LL));
    ui::testing::when_modal_opens([](QWidget* modal) {
        auto* ok = modal->findChild<QPushButton*>("确定按钮");
        ASSERT_NE(ok, nullptr);
        ok->click();
    });
    EXPECT_TRUE(window_->run_command(CMD_SETTINGS));
    EXPECT_EQ(g_canvas_background, 255u);
    EXPECT_EQ(main_canvas()->background(), 255u);
    EXPECT_EQ(main_canvas()->image().pixelColor(2, 2), QColor(255, 0, 0));
    EXPECT_EQ(find<QLineEdit>("微调框")->text(), "2.50 mm");
    set_program_folder("");
}

TEST_F(MainWindowTest, UndoDepthTypedInTheSettingsWindowReachesTheHistoryAtOnce)
{
    // At start-up the history keeps the stored depth plus one.
    EXPECT_EQ(g_document.undo_limit, 11);
    QTemporaryDir folder;
    set_program_folder(folder.path().toStdString());
    std::vector<int> seen_while_open;
    ui::testing::when_modal_opens([&](QWidget* modal) {
        auto* depth = modal->findChild<QLineEdit*>("撤消次数编辑框");
        auto* confirm = modal->findChild<QPushButton*>("确认");
        auto* defaults = modal->findChild<QPushButton*>("置默认值");
        ASSERT_TRUE(depth != nullptr && confirm != nullptr && defaults != nullptr);
        for (const char* typed : {"25", "1000", "0"}) {
            depth->setText(QString::fromUtf8(typed));
            confirm->click();
            seen_while_open.push_back(g_document.undo_limit);
        }
        defaults->click();
        seen_while_open.push_back(g_document.undo_limit);
        depth->setText("40");
        modal->findChild<QPushButton*>("确定按钮")->click();
    });
    EXPECT_TRUE(window_->run_command(CMD_SETTINGS));
    EXPECT_EQ(seen_while_open, (std::vector<int>{26, 101, 2, 11}));
    EXPECT_EQ(g_document.undo_limit, 41);

    // Another part of the program may own the history's depth.
    int passed = 0;
    designer_passes().set_undo_limit = [&](int limit) { passed = limit; };
    set_undo_limit(500);
    EXPECT_EQ(passed, 101);
    EXPECT_EQ(g_document.undo_limit, 41);
    designer_passes() = {};
    undo_push_stand_in() = nullptr;
    set_program_folder("");
}

TEST_F(MainWindowTest, SelectAllAndAClickOnTheCanvasSelect)
{
    for (int i = 0; i < 3; ++i) {
        LabelObject o;
        o.name = "□矩形" + std::to_string(i + 1);
        o.shape.kind = OBJ_RECTANGLE;
        o.shape.corners = {PointF{500.0f + 1500 * i, 500}, PointF{1500.0f + 1500 * i, 1500}};
        g_objects.push_back(o);
    }
    int snapshots = 0;
    undo_push_stand_in() = [&]() { ++snapshots; };
    window_->fill_layer_combo();
    draw_all_objects();
    QAction* all = find<QAction>("全选");
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->shortcut(), QKeySequence(QStringLiteral("Ctrl+A")));
    main_canvas()->setFocus();
    all->trigger();
    EXPECT_EQ(render::g_view.selection, (std::vector<int32_t>{3, 2, 1}));
    EXPECT_EQ(snapshots, 1);
    ASSERT_NE(find<QAction>("反选"), nullptr);
    ASSERT_NE(find<QMenu>("分类选择"), nullptr);
    // With every object selected there is nothing to invert.
    find<QAction>("反选")->trigger();
    EXPECT_EQ(render::g_view.selection, (std::vector<int32_t>{3, 2, 1}));
    EXPECT_EQ(snapshots, 1);
    render::g_view.selection.clear();

    // A click on the middle object through the window's own canvas handlers.
    const PointF c = designer::g_canvas.label_to_canvas({2500, 1000});
    const QPoint at(gdi::label_to_pixels_x(static_cast<int>(c.x)), gdi::label_to_pixels_y(static_cast<int>(c.y)));
    const auto send = [&](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(at), main_canvas()->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(main_canvas(), &e);
    };
    send(QEvent::MouseMove, Qt::NoButton, Qt::NoButton);
    send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(render::g_view.selected_index, 2);
    EXPECT_EQ(find<QComboBox>("图层组合框")->currentText(), QString::fromUtf8("□矩形2"));
    render::g_view.selected_index = 0;
    render::g_view.selection.clear();
    designer_passes() = {};
    undo_push_stand_in() = nullptr;
}

// Answers the next prompts in turn, checking that each entry is masked.
void answer_prompts(std::vector<std::string> answers, int* masked)
{
    if (answers.empty())
        return;
    ui::testing::when_modal_opens([answers, masked](QWidget* modal) {
        auto* entry = modal->findChild<QLineEdit*>("编辑框1");
        if (entry->echoMode() == QLineEdit::Password)
            ++*masked;
        entry->setText(QString::fromStdString(answers.front()));
        answer_prompts(std::vector<std::string>(answers.begin() + 1, answers.end()), masked);
        modal->findChild<QPushButton*>("确定输入(&O)")->click();
    });
}

TEST_F(MainWindowTest, ArrangementFromTheLayerMenuToolBarArrowKeysAndPalette)
{
    for (int i = 0; i < 3; ++i) {
        LabelObject o;
        o.name = "□矩形" + std::to_string(i + 1);
        o.shape.kind = OBJ_RECTANGLE;
        o.shape.corners = {PointF{500.0f + 1500 * i, 500.0f + 300 * i}, PointF{1500.0f + 1500 * i, 1500}};
        g_objects.push_back(o);
    }
    int snapshots = 0;
    undo_push_stand_in() = [&]() { ++snapshots; };
    window_->fill_layer_combo();
    draw_all_objects();
    ASSERT_NE(find<QToolBar>("对齐工具条组件"), nullptr);
    ASSERT_NE(find<QMenu>("图层菜单"), nullptr);

    // Tool bar and menu through the same commands; a refusal records nothing.
    render::g_view.selection = {1, 2};
    find<QAction>("工具条_顶对齐")->trigger();
    EXPECT_EQ(g_objects[1].shape.corners[0].y, 800);
    EXPECT_EQ(snapshots, 1);
    find<QMenu>("图层菜单")->findChild<QAction*>("隐藏")->trigger();
    EXPECT_TRUE(g_objects[1].is_hidden && g_objects[2].is_hidden);
    EXPECT_EQ(snapshots, 2);
    find<QAction>("工具条_可见")->trigger();
    EXPECT_FALSE(g_objects[1].is_hidden);
    g_objects[2].is_locked = true;
    find<QAction>("工具条_左对齐")->trigger();
    find<QAction>("工具条_上移")->trigger();
    EXPECT_EQ(snapshots, 3) << "the locked member refuses both";
    g_objects[2].is_locked = false;
    find<QAction>("工具条_移到最下")->trigger();
    EXPECT_EQ(find<QComboBox>("图层组合框")->itemText(2), QString::fromUtf8("□矩形2"));
    EXPECT_EQ(find<QComboBox>("图层组合框")->itemText(0), QString::fromUtf8("□矩形3"));
    EXPECT_EQ(snapshots, 4);

    // The arrow keys move the current object; in a text box they stay the box's.
    render::g_view.selection.clear();
    render::g_view.selected_index = 3;
    g_nudge_step = 100;
    main_canvas()->setFocus();
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::ShiftModifier);
    window_->activateWindow();
    QApplication::setActiveWindow(window_);
    ASSERT_TRUE(window_->isActiveWindow());
    QApplication::sendEvent(main_canvas(), &right);
    QApplication::sendEvent(main_canvas(), &down);
    EXPECT_EQ(g_objects[3].shape.corners[0], (PointF{3600, 1600}));
    EXPECT_EQ(snapshots, 6);
    find<QLineEdit>("微调框")->setFocus();
    QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    QApplication::sendEvent(find<QLineEdit>("微调框"), &left);
    EXPECT_EQ(g_objects[3].shape.corners[0].x, 3600);

    // A palette click (its release) paints the current object.
    window_->canvas("颜色画板2")->on_left_release(2 * 15 + 3, 5, 0);
    EXPECT_EQ(g_objects[3].shape.rectangle.fill_colour, static_cast<int32_t>(g_palette_colours[3]));
    EXPECT_EQ(snapshots, 7);

    // The password lock: masked, typed twice, one wrong answer at the unlock.
    int masked = 0;
    messages_.clear();
    answer_prompts({"geheim", "geheim"}, &masked);
    find<QAction>("工具条_密码锁定")->trigger();
    EXPECT_TRUE(g_objects[3].is_locked);
    EXPECT_EQ(masked, 2);
    EXPECT_EQ(snapshots, 8);
    window_->canvas("颜色画板2")->on_left_release(4 * 15 + 3, 5, 0);
    EXPECT_EQ(snapshots, 8) << "a password-locked object takes no colour";
    answer_prompts({"falsch"}, &masked);
    find<QAction>("工具条_解除锁定")->trigger();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "密码输入错误！");
    EXPECT_TRUE(g_objects[3].is_locked);
    answer_prompts({"geheim"}, &masked);
    find<QMenu>("图层菜单")->findChild<QAction*>("解除锁定")->trigger();
    EXPECT_FALSE(g_objects[3].is_locked);
    EXPECT_EQ(masked, 4);
    EXPECT_EQ(snapshots, 9);

    // Delete takes the current object and its layer entry, also from the canvas pop-up.
    ASSERT_NE(find<QMenu>("复制")->findChild<QAction*>("复制_删除..."), nullptr);
    find<QMenu>("复制")->findChild<QAction*>("复制_删除...")->trigger();
    EXPECT_EQ(g_objects.size(), 2);
    EXPECT_EQ(find<QComboBox>("图层组合框")->count(), 3);
    EXPECT_EQ(snapshots, 10);
    render::g_view.selected_index = 0;
    designer_passes() = {};
    undo_push_stand_in() = nullptr;
}

} // namespace
} // namespace kv

namespace kv {
namespace {

TEST_F(MainWindowTest, InterfaceVariablesOpenFromTheToolMenuAndRecordOneStep)
{
    LabelObject text;
    text.name = "文字1";
    text.shape.kind = OBJ_TEXT;
    g_objects.push_back(text);
    LabelObject line;
    line.name = "线条1";
    line.shape.kind = OBJ_LINE;
    g_objects.push_back(line);
    int snapshots = 0;
    undo_push_stand_in() = [&]() { ++snapshots; };
    int listed = -1;
    ui::testing::when_modal_opens([&](QWidget* modal) {
        EXPECT_EQ(modal->windowTitle().toStdString(), "设置接口变量");
        auto* list = modal->findChild<QListWidget*>("选择列表框1");
        listed = list->count();
        list->item(0)->setCheckState(Qt::Checked);
        modal->findChild<QPushButton*>("超级按钮4")->click();
    });
    find<QAction>("设置接口变量")->trigger();
    settle();
    EXPECT_EQ(listed, 1);
    EXPECT_TRUE(g_objects[1].shape.is_interface_variable);
    EXPECT_EQ(snapshots, 1);
    designer_passes() = {};
    undo_push_stand_in() = nullptr;
}

// Small text on the designer canvas is smoothed at 100 % as at 150 %: edge pixels
// between ink and paper; the characters stay whole inside their box.
TEST_F(MainWindowTest, SmallTextOnTheCanvasIsSmoothedAtEveryZoom)
{
    LabelObject text;
    text.name = "文字1";
    text.shape.kind = OBJ_TEXT;
    text.shape.text.text = "A4 2x8 99x34mm";
    text.shape.text.font.face = "宋体";
    text.shape.text.font.size = 9;
    text.shape.text.back_colour = COLOUR_NONE;
    // Near the page's centre, in view at every zoom of the steps.
    const float cx = g_page_setup.width * 50 - 1500, cy = g_page_setup.height * 50;
    text.shape.corners = {PointF{cx, cy}, PointF{cx + 100, cy + 400}};
    text.shape.text.char_height = -318; // 9 points in 0.01 mm
    g_objects.push_back(text);
    struct Step {
        int command;
        float zoom;
    };
    for (const Step& step : {Step{CMD_ZOOM_IN, 1.25f}, Step{CMD_ZOOM_IN, 1.5f}, Step{CMD_ZOOM_ACTUAL, 1.0f}}) {
        ASSERT_TRUE(window_->run_command(step.command));
        settle();
        ASSERT_FLOAT_EQ(g_zoom, step.zoom);
        const ShapeRecord& s = g_objects[1].shape;
        const PointF a = g_page_view->label_to_canvas_px(s.corners[0]);
        const PointF b = g_page_view->label_to_canvas_px(s.corners[1]);
        const QImage& img = main_canvas()->image();
        int ink = 0, edge = 0;
        for (int y = int(a.y); y <= int(b.y); ++y)
            for (int x = int(a.x); x <= int(b.x); ++x) {
                const int v = qGray(img.pixel(x, y));
                ink += v < 128;
                edge += v > 16 && v < 240;
            }
        EXPECT_GT(ink, 40) << "at " << step.zoom;
        EXPECT_GT(edge, ink / 4) << "no smoothed edges at " << step.zoom;
    }
}

TEST_F(MainWindowTest, NewTextObjectsAreMeasuredByTheVariableDataCode)
{
    LabelObject text;
    text.shape.kind = OBJ_TEXT;
    text.shape.text.text = "000001";
    text.shape.text.font.face = "Arial";
    text.shape.corners = {PointF{0, 0}, PointF{2000, 500}};
    g_objects.push_back(text);
    designer::services().refresh_text_object(1);
    EXPECT_EQ(g_objects[1].shape.text.font.size, 14);
    EXPECT_GT(g_objects[1].shape.text.char_width, 10);
    EXPECT_TRUE(document_hooks().find_installed_font("宋体").has_value()) << "the label reader finds fonts too";
}

} // namespace
} // namespace kv

namespace kv {
namespace {

TEST_F(MainWindowTest, PrintCommandsPassTheEntryChecksBeforeTheDrivers)
{
    ASSERT_TRUE(g_document_open);
    g_print_settings.printer_kind = 0;
    g_print_settings.paper_width = 210;
    g_print_settings.paper_height = 297;
    g_print_settings.auto_layout = 1;
    g_print_settings.label_quantity = 3;
    messages_.clear();
    // The preview window is modal: record that the command reaches it instead of opening it.
    int previews = 0;
    print_entry_services().open_preview_window = [&previews]() { ++previews; };
    EXPECT_TRUE(window_->run_command(CMD_PRINT_PREVIEW));
    EXPECT_EQ(previews, 1);
    EXPECT_TRUE(messages_.empty());

    // While the in-place editor is open the print commands do nothing.
    messages_.clear();
    find<QTextEdit>("文字编辑框")->show();
    EXPECT_FALSE(window_->run_command(CMD_PRINT_PREVIEW));
    EXPECT_FALSE(window_->run_command(CMD_PRINT));
    find<QTextEdit>("文字编辑框")->hide();
    EXPECT_TRUE(messages_.empty());

    // A label printer cannot print page numbers across its roll.
    g_print_settings.printer_kind = 1;
    g_print_settings.landscape = 1;
    g_print_settings.page_numbers_on = 1;
    EXPECT_TRUE(window_->run_command(CMD_PRINT_DIRECT));
    EXPECT_EQ(messages_, std::vector<std::string>{"不支持标签横向的<页眉、页码>打印！"});
}

} // namespace
} // namespace kv

namespace kv {
namespace {

// Every refusal reached as the user reaches it: the label stays as it was and no undo
// step is recorded.
TEST_F(MainWindowTest, EveryArrangementRefusalChangesAndRecordsNothing)
{
    window_->show();
    QApplication::setActiveWindow(window_);
    settle();
    int snapshots = 0;
    undo_push_stand_in() = [&]() { ++snapshots; };
    const auto fresh = [] {
        g_objects.clear();
        for (int i = 0; i < 4; ++i) {
            LabelObject o;
            o.name = "□矩形" + std::to_string(i + 1);
            o.shape.kind = OBJ_RECTANGLE;
            o.shape.corners = {PointF{500.0f + 1000 * i, 500}, PointF{1200.0f + 1000 * i, 1500}};
            g_objects.push_back(o);
        }
        render::g_view.selection.clear();
        render::g_view.selected_index = 0;
    };
    const auto current = [](int32_t i) { render::g_view.selected_index = i; };
    const auto members = [](std::vector<int32_t> m) { render::g_view.selection = std::move(m); };
    const auto action = [&](const char* name) {
        return [this, name] {
            QAction* a = find<QAction>(name);
            ASSERT_NE(a, nullptr) << name;
            a->trigger();
        };
    };
    const auto arrow = [this] {
        main_canvas()->setFocus();
        QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QApplication::sendEvent(main_canvas(), &right);
    };
    const auto remove = [this] { window_->run_command(CMD_DELETE); };
    const auto password = [](int32_t i) {
        g_objects[i].is_locked = true;
        g_objects[i].lock_password = *make_password_hash("geheim");
    };

    struct Case {
        const char* what;
        std::function<void()> state;
        std::function<void()> run;
        int prompts = 0;                     // password prompts shown
        std::vector<std::string> typed = {};  // answers to them in turn; the rest are cancelled
    };
    const Case cases[] = {
        {"delete a hidden object", [&] { current(1); g_objects[1].is_hidden = true; }, remove},
        {"delete a locked object", [&] { current(1); g_objects[1].is_locked = true; }, remove},
        {"delete a selection with a locked member", [&] { members({1, 2}); g_objects[2].is_locked = true; }, remove},
        {"delete with nothing selected", [] {}, remove},
        {"lock a locked object", [&] { current(1); g_objects[1].is_locked = true; }, action("工具条_锁定")},
        {"password lock a locked object", [&] { current(1); g_objects[1].is_locked = true; }, action("工具条_密码锁定")},
        {"password lock over a password", [&] { members({1, 2}); password(2); }, action("工具条_密码锁定")},
        {"password lock cancelled", [&] { current(1); }, action("工具条_密码锁定"), 1},
        {"password lock typed two ways", [&] { current(1); }, action("工具条_密码锁定"), 2, {"geheim", "gehiem"}},
        {"unlock an unlocked object", [&] { current(1); }, action("工具条_解除锁定")},
        {"unlock with a wrong password", [&] { current(1); password(1); }, action("工具条_解除锁定"), 1, {"falsch"}},
        {"unlock a selection over a password", [&] { members({1, 2}); password(2); }, action("工具条_解除锁定")},
        {"not printable on a hidden object", [&] { current(1); g_objects[1].is_hidden = true; }, action("工具条_不打印")},
        {"printable on a printable object", [&] { current(1); }, action("工具条_可打印")},
        {"printable on a locked member", [&] { members({1, 2}); g_objects[1].is_locked = true; }, action("工具条_可打印")},
        {"hide a locked object", [&] { current(1); g_objects[1].is_locked = true; }, action("工具条_隐藏")},
        {"show a visible object", [&] { current(1); }, action("工具条_可见")},
        {"hide the current object beside a locked member",
         [&] {
             current(3);
             members({1});
             g_objects[1].is_locked = true;
         },
         action("工具条_隐藏")},
        {"centre a selection beside a locked current object",
         [&] {
             current(3);
             members({1});
             g_objects[3].is_locked = true;
         },
         action("工具条_页面垂直居中")},
        {"raise the top object", [&] { current(4); }, action("工具条_上移")},
        {"lower the bottom object", [&] { current(1); }, action("工具条_下移")},
        {"raise a hidden object", [&] { current(2); g_objects[2].is_hidden = true; }, action("工具条_上移")},
        {"to the top with a locked member", [&] { members({1, 2}); g_objects[1].is_locked = true; }, action("工具条_移到最上")},
        {"to the bottom a locked object", [&] { current(3); g_objects[3].is_locked = true; }, action("工具条_移到最下")},
        {"align one object", [&] { members({1}); }, action("工具条_左对齐")},
        {"align with a hidden member", [&] { members({1, 2}); g_objects[2].is_hidden = true; }, action("工具条_底对齐")},
        {"centre a locked object", [&] { current(1); g_objects[1].is_locked = true; }, action("工具条_页面垂直居中")},
        {"centre with a hidden member", [&] { members({1, 2}); g_objects[1].is_hidden = true; }, action("工具条_页面水平居中")},
        {"distribute two objects", [&] { members({1, 2}); }, action("工具条_水平平均分布")},
        {"distribute with a locked member", [&] { members({1, 2, 3}); g_objects[3].is_locked = true; }, action("工具条_垂直平均分布")},
        {"same width with a barcode", [&] { members({1, 2}); g_objects[1].shape.kind = OBJ_BARCODE; }, action("等工具条_宽")},
        {"same height with a 2-D barcode", [&] { members({1, 2}); g_objects[2].shape.kind = OBJ_2D_BARCODE; }, action("工具条_等高")},
        {"nudge a locked object", [&] { current(1); g_objects[1].is_locked = true; }, arrow},
        {"nudge with a locked member", [&] { members({1, 2}); g_objects[2].is_locked = true; }, arrow},
        {"colour a password-locked object", [&] { current(1); password(1); },
         [this] { window_->canvas("颜色画板2")->on_left_release(2 * 15 + 3, 5, 0); }},
    };
    // Every prompt is answered from `typed`, masked or not, and cancelled when it runs out.
    std::deque<std::string> typed;
    int prompts = 0, masked = 0;
    ui::testing::ModalWatch answerer([&](QWidget* modal) {
        auto* entry = modal->findChild<QLineEdit*>("编辑框1");
        if (entry == nullptr) {
            ADD_FAILURE() << "opened instead of a prompt: " << modal->windowTitle().toStdString();
            modal->close();
            return;
        }
        ++prompts;
        masked += entry->echoMode() == QLineEdit::Password ? 1 : 0;
        if (typed.empty()) {
            modal->findChild<QPushButton*>("取消(&C)")->click();
            return;
        }
        entry->setText(QString::fromStdString(typed.front()));
        typed.pop_front();
        modal->findChild<QPushButton*>("确定输入(&O)")->click();
    }, ui::testing::Watch::Every | ui::testing::Watch::Optional);
    set_password_hash_cost(1, 8192);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        c.state();
        window_->fill_layer_combo();
        const OneBased<LabelObject> before = g_objects;
        typed.assign(c.typed.begin(), c.typed.end());
        prompts = masked = 0;
        snapshots = 0;
        c.run();
        settle();
        EXPECT_EQ(snapshots, 0);
        EXPECT_EQ(prompts, c.prompts);
        EXPECT_EQ(masked, c.prompts);
        ASSERT_EQ(g_objects.size(), before.size());
        for (int32_t i = 1; i <= before.size(); ++i)
            EXPECT_EQ(g_objects[i], before[i]) << "object " << i;
    }
    answerer.cancel();
    reset_password_hash_cost();
    render::g_view.selection.clear();
    render::g_view.selected_index = 0;
    designer_passes() = {};
    undo_push_stand_in() = nullptr;
}

Bytes file_contents(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = f.readAll();
    return Bytes(data.begin(), data.end());
}

void write_contents(const std::string& path, const Bytes& bytes)
{
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())),
              static_cast<qint64>(bytes.size()));
}

// Answers every masked input window from a queue of entries (Cancel when it runs
// out) and keeps the titles it was shown with.
struct PasswordAnswerer {
    std::deque<std::string> typed;
    std::vector<std::string> titles;
    int masked = 0;
    ui::testing::ModalWatch watch{[this](QWidget* modal) { answer(modal); },
                                  ui::testing::Watch::Every | ui::testing::Watch::Optional};
    void answer(QWidget* modal)
    {
        auto* entry = modal->findChild<QLineEdit*>("编辑框1");
        if (entry == nullptr) {
            ADD_FAILURE() << "opened instead of a prompt: " << modal->windowTitle().toStdString();
            modal->close();
            return;
        }
        titles.push_back(modal->windowTitle().toStdString());
        masked += entry->echoMode() == QLineEdit::Password ? 1 : 0;
        if (typed.empty()) {
            modal->findChild<QPushButton*>("取消(&C)")->click();
            return;
        }
        entry->setText(QString::fromStdString(typed.front()));
        typed.pop_front();
        modal->findChild<QPushButton*>("确定输入(&O)")->click();
    }
};

// Labels saved before passwords were hashed hold the password itself in the
// encoded password field. They open with that password, asked as for any label,
// and the next save stores the hash instead.
TEST_F(MainWindowTest, LabelWithAPlainEncodedPasswordOpensWithItAndIsSavedWithTheHash)
{
    QTemporaryDir folder;
    set_program_folder(folder.path().toStdString());
    set_password_hash_cost(1, 8192);
    const std::string path = QDir(folder.path()).filePath("旧标签.kvd").toStdString();
    const std::string password = "开门 sesame";

    // The old label: the program's own writer, the password field in the old form
    // (the encoding of the password's file-text bytes).
    LabelObject o;
    o.name = "矩形1";
    o.shape.kind = OBJ_RECTANGLE;
    o.shape.corners[1] = {1500, 900};
    g_objects.push_back(o);
    g_page_setup.width = 61;
    const std::string file_text = utf8_to_file_text(password);
    ASSERT_NE(file_text, password);  // GBK bytes, not UTF-8
    const Bytes old_label = build_label_file(
        capture_open_label(), encode_label_password(Bytes(file_text.begin(), file_text.end())), "2020年1月2日3时4分5秒");
    write_contents(path, old_label);
    open_default_label();
    g_page_setup.width = 70;
    settle();

    const std::string first_title = ui::g_message_title + "(请输入密码)";
    struct Case {
        const char* what;
        std::vector<std::string> typed;
        bool opens;
        std::vector<std::string> titles;
    } cases[] = {
        {"cancelled", {}, false, {first_title}},
        {"three wrong entries", {"open", "sesame", "开门sesame"}, false,
         {first_title, "您还有2次输入机会！", "您还有1次输入机会！"}},
        {"right at the second prompt", {"x", password}, true, {first_title, "您还有2次输入机会！"}},
    };
    PasswordAnswerer answers;
    ui::set_file_dialog_hook([&](const ui::FileDialogRequest&) { return ui::FileDialogResult{true, path, 1}; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages_.clear();
        answers.typed.assign(c.typed.begin(), c.typed.end());
        answers.titles.clear();
        answers.masked = 0;
        window_->run_command(CMD_OPEN);
        settle();
        EXPECT_EQ(answers.titles, c.titles);
        EXPECT_EQ(answers.masked, static_cast<int>(c.titles.size()));
        EXPECT_EQ(file_contents(path), old_label);
        if (!c.opens) {
            EXPECT_EQ(messages_, std::vector<std::string>{"文件打开失败！"});
            EXPECT_FLOAT_EQ(g_page_setup.width, 70);
            EXPECT_EQ(g_objects.size(), 0);
        }
    }
    ASSERT_EQ(g_label_path, path);
    EXPECT_TRUE(messages_.empty());
    EXPECT_FLOAT_EQ(g_page_setup.width, 61);
    ASSERT_EQ(g_objects.size(), 1);
    EXPECT_EQ(g_objects[1].name, "矩形1");
    EXPECT_EQ(g_label_header.password, password);

    // Saved: the field holds the encoded hash, which the typed password matches.
    ASSERT_TRUE(window_->run_command(CMD_SAVE));
    LabelFileRead saved = read_label_file(file_contents(path));
    ASSERT_EQ(saved.status, LabelFileStatus::ok);
    const Bytes decoded = decode_label_password(saved.stored_password);
    const std::string hash(decoded.begin(), decoded.end());
    EXPECT_TRUE(is_password_hash(hash));
    EXPECT_TRUE(check_password(hash, password));
    EXPECT_FALSE(check_password(hash, file_text));
    EXPECT_FLOAT_EQ(saved.content.page_setup.width, 61);

    // And it opens again with the same password.
    window_->run_command(CMD_CLOSE);
    ASSERT_FALSE(g_document_open);
    answers.typed = {password};
    answers.titles.clear();
    window_->run_command(CMD_OPEN);
    settle();
    EXPECT_EQ(answers.titles, std::vector<std::string>{first_title});
    EXPECT_TRUE(g_document_open);
    EXPECT_EQ(g_label_header.password, password);
    EXPECT_EQ(g_objects.size(), 1);
    ui::set_file_dialog_hook({});
    answers.watch.cancel();
    reset_password_hash_cost();
    set_program_folder("");
}

// One flipped byte in a field that tells how the rest is read: an object kind that
// no kind of ours has, or a count or length of the top level or of a paragraph.
// What follows it would be misread (as an empty label, before): the label is
// refused as damaged, and the file, its backup and the open label stay as they
// were; Ctrl+S afterwards writes the open label to its own file, with every object.
TEST_F(MainWindowTest, LabelWithADamagedKindCountOrLengthIsRefusedAsDamaged)
{
    QTemporaryDir folder;
    set_program_folder(folder.path().toStdString());
    const std::string good_path = QDir(folder.path()).filePath("好.kvd").toStdString();
    LabelObject paragraph;
    paragraph.name = "段落1";
    paragraph.shape.kind = OBJ_PARAGRAPH;
    paragraph.shape.corners[1] = {2000, 600};
    paragraph.shape.paragraph.lines = {"第一行文字", "second line"};
    paragraph.shape.paragraph.text = "段落的全文";
    g_objects.push_back(paragraph);
    for (int kind : {OBJ_ELLIPSE, OBJ_RECTANGLE}) {
        LabelObject o;
        o.name = kind == OBJ_ELLIPSE ? "圆形1" : "矩形1";
        o.shape.kind = kind;
        o.shape.corners[1] = {1200, 800};
        g_objects.push_back(o);
    }
    // Enough objects after the page's lengths that one 255 bytes off lands among them.
    for (int n = 1; n <= 16; ++n) {
        LabelObject line;
        line.name = "直线" + std::to_string(n);
        line.shape.kind = OBJ_LINE;
        line.shape.corners = {PointF{100.0f * n, 100}, PointF{100.0f * n + 500, 900}};
        g_objects.push_back(line);
    }
    g_page_setup.width = 58;
    g_page_setup.picture = {'B', 'M', 0x42, 0x17, 0x99, 0x01};
    g_page_setup.reserved_text = "保留的文字";
    g_guide_lines.clear();
    ui::set_file_dialog_hook([&](const ui::FileDialogRequest&) { return ui::FileDialogResult{true, good_path, 1}; });
    ASSERT_TRUE(window_->run_command(CMD_SAVE_AS));
    ui::set_file_dialog_hook({});
    ASSERT_TRUE(window_->run_command(CMD_SAVE));  // the file now stores its own path
    const Bytes good = file_contents(good_path);
    ASSERT_GT(g_print_settings.paper_width, 0.0f);

    // Where the writer put the rectangle's kind: its entry, found in the file,
    // after the name, the flags, the two reserved values, the lock password, the
    // alias and the corners.
    const LabelObject& last = g_objects[3];  // the rectangle
    ByteWriter entry_writer;
    write_object_entry(entry_writer, last);
    const Bytes entry = entry_writer.take();
    const auto found = std::find_end(good.begin(), good.end(), entry.begin(), entry.end());
    ASSERT_NE(found, good.end());
    ByteWriter before_kind;
    before_kind.put_text(last.name);
    for (int i = 0; i < 5; ++i)
        before_kind.put_int(0);
    before_kind.put_text(last.lock_password);
    before_kind.put_text(last.shape.alias);
    for (int i = 0; i < 4; ++i)
        before_kind.put_float(0);
    const size_t kind_at = static_cast<size_t>(found - good.begin()) + before_kind.bytes().size();
    int32_t stored_kind = 0;
    std::memcpy(&stored_kind, good.data() + kind_at, 4);
    ASSERT_EQ(stored_kind, OBJ_RECTANGLE);

    // A text's or a byte array's count stands in front of its stored bytes, found once.
    const auto count_of = [&](const Bytes& stored) {
        const auto at = std::search(good.begin(), good.end(), stored.begin(), stored.end());
        EXPECT_NE(at, good.end());
        EXPECT_EQ(std::search(at + 1, good.end(), stored.begin(), stored.end()), good.end());
        int32_t count = 0;
        std::memcpy(&count, &*(at - 4), 4);
        EXPECT_EQ(count, static_cast<int32_t>(stored.size()));
        return static_cast<size_t>(at - good.begin()) - 4;
    };
    const auto stored = [](const std::string& text) {
        const std::string gbk = utf8_to_file_text(text);
        return Bytes(gbk.begin(), gbk.end());
    };
    const size_t path_at = count_of(stored(good_path));
    const size_t picture_at = count_of(g_page_setup.picture);
    const size_t reserved_at = count_of(stored(g_page_setup.reserved_text));
    const size_t object_count_at = reserved_at + 4 + stored(g_page_setup.reserved_text).size();
    int32_t stored_count = 0;
    std::memcpy(&stored_count, good.data() + object_count_at, 4);
    ASSERT_EQ(stored_count, 19);
    const size_t line_at = count_of(stored("第一行文字"));
    const size_t text_at = count_of(stored("段落的全文"));
    // A pair of sizes, found once by their stored bytes: the page's and the paper's.
    const auto sizes_at = [&](float width, float height) {
        ByteWriter pair;
        pair.put_float(width);
        pair.put_float(height);
        const Bytes bytes = pair.take();
        const auto at = std::search(good.begin(), good.end(), bytes.begin(), bytes.end());
        EXPECT_NE(at, good.end());
        EXPECT_EQ(std::search(at + 1, good.end(), bytes.begin(), bytes.end()), good.end());
        return static_cast<size_t>(at - good.begin());
    };
    const size_t page_at = sizes_at(g_page_setup.width, g_page_setup.height);
    const size_t paper_at = sizes_at(g_print_settings.paper_width, g_print_settings.paper_height);

    const std::string damaged_path = QDir(folder.path()).filePath("坏.kvd").toStdString();
    const Bytes backup{1, 2, 3};
    struct Case {
        const char* field;
        size_t at;
        size_t byte;
        std::uint8_t flip;
    } cases[] = {
        {"kind", kind_at, 0, 0x10},
        {"kind", kind_at, 0, 0x03},
        {"kind", kind_at, 1, 0x01},
        {"kind", kind_at, 3, 0x80},
        {"object count", object_count_at, 3, 0xFF},
        {"object count", object_count_at, 0, 0x01},
        {"object count", object_count_at, 1, 0x01},
        {"stored path", path_at, 0, 0xFF},
        {"stored path", path_at, 1, 0x01},
        {"stored path", path_at, 3, 0xFF},
        {"page picture", picture_at, 0, 0xFF},
        {"page picture", picture_at, 1, 0x01},
        {"page picture", picture_at, 3, 0xFF},
        {"reserved text", reserved_at, 0, 0xFF},
        {"reserved text", reserved_at, 1, 0x01},
        {"reserved text", reserved_at, 3, 0xFF},
        {"paragraph line", line_at, 0, 0xFF},
        {"paragraph line", line_at, 1, 0x01},
        {"paragraph line", line_at, 3, 0xFF},
        {"paragraph text", text_at, 0, 0xFF},
        {"paragraph text", text_at, 1, 0x01},
        {"paragraph text", text_at, 3, 0xFF},
        {"page width", page_at, 3, 0x80},
        {"page height", page_at + 4, 3, 0xFF},
        {"paper width", paper_at, 3, 0x80},
        {"paper height", paper_at + 4, 3, 0xFF},
    };
    window_->show();
    QApplication::setActiveWindow(window_);
    settle();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " byte " + std::to_string(c.byte) + " ^ " + std::to_string(c.flip));
        const LabelContent open_before = capture_open_label();
        Bytes damaged = good;
        damaged[c.at + c.byte] ^= c.flip;
        write_contents(damaged_path, damaged);
        write_contents(damaged_path + ".bak", backup);
        messages_.clear();
        ui::set_file_dialog_hook(
            [&](const ui::FileDialogRequest&) { return ui::FileDialogResult{true, damaged_path, 1}; });
        window_->run_command(CMD_OPEN);
        ui::set_file_dialog_hook({});
        settle();
        EXPECT_EQ(messages_, std::vector<std::string>{"文件打开失败！\n标签文件已损坏：" + damaged_path});
        EXPECT_EQ(g_label_path, good_path);
        EXPECT_EQ(capture_open_label(), open_before);
        EXPECT_EQ(file_contents(damaged_path), damaged);
        EXPECT_EQ(file_contents(damaged_path + ".bak"), backup);

        // Ctrl+S writes the open label to its own file, not over the damaged one.
        ASSERT_TRUE(QFile::remove(QString::fromStdString(good_path + ".bak")));
        main_canvas()->setFocus();
        QTest::keySequence(window_, QKeySequence(QStringLiteral("Ctrl+S")));
        EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(QString::fromStdString(good_path + ".bak")); }, 5000));
        EXPECT_EQ(file_contents(damaged_path), damaged);
        EXPECT_EQ(file_contents(damaged_path + ".bak"), backup);
        const LabelFileRead saved = read_label_file(file_contents(good_path));
        EXPECT_TRUE(saved.body_complete);
        EXPECT_EQ(saved.content.objects.size(), 19);
    }
    set_program_folder("");
}

// A label file with its saved time cut out: the time follows the created time in the
// header, and is the one field a save of an unchanged label writes anew.
Bytes without_saved_time(const Bytes& file)
{
    ByteReader in(file, static_cast<int64_t>(sizeof LABEL_FILE_MAGIC));
    in.read_float();  // the format version
    for (int i = 0; i < 9; ++i)  // label name, description, author and the maker's addresses
        in.read_text();
    in.read_int();   // tip on open
    in.read_int();   // reserved value
    in.read_text();  // password
    in.read_text();  // created time
    const int64_t from = in.cursor();
    in.read_text();
    EXPECT_FALSE(in.overran());
    Bytes cut = file;
    cut.erase(cut.begin() + (from - 1), cut.begin() + std::min<int64_t>(in.cursor() - 1, cut.size()));
    return cut;
}

// Where two images part, with the four bytes from there in each; empty when they are equal.
std::string first_difference(const Bytes& a, const Bytes& b)
{
    if (a == b)
        return {};
    const size_t at = static_cast<size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
    auto hex = [at](const Bytes& bytes) {
        std::string s;
        char two[4];
        for (size_t i = at; i < std::min(at + 4, bytes.size()); ++i) {
            std::snprintf(two, sizeof two, "%02x ", bytes[i]);
            s += two;
        }
        return s;
    };
    return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) + ", from byte " +
           std::to_string(at) + ": " + hex(a) + "-> " + hex(b);
}

// A label opened and saved straight away with Ctrl+S keeps the bytes of every object
// and setting: only the saved time is new.
TEST_F(MainWindowTest, LabelSavedWithCtrlSRightAfterOpeningKeepsItsBytes)
{
    QTemporaryDir folder;
    set_program_folder(folder.path().toStdString());
    // The saving clock, held by the hook too: it outlives the test with it.
    const auto clock = std::make_shared<int>(7);
    int& second = *clock;
    document_hooks().now = [clock] { return LocalDateTime{2027, 3, 4, 5, 6, *clock}; };
    const char* program = std::getenv("KORVELL_PROGRAM_DIR");
    ASSERT_NE(program, nullptr);
    const Bytes sample = file_contents(std::string(program) + "/Template/_画条码图形/条码标签示例.kvd");
    ASSERT_FALSE(sample.empty());
    // The label tip would stop the opening for an answer.
    LabelContent every_kind = testing::sample_label();
    every_kind.header.show_tip_on_open = 0;
    // Opening cuts a field link to a source it cannot reach (and says so): the paragraph
    // and the 2-D symbol keep fixed texts here.
    every_kind.objects[OBJ_PARAGRAPH].shape.paragraph.content_mode = CONTENT_FIXED;
    every_kind.objects[OBJ_2D_BARCODE].shape.barcode_2d.content_mode = CONTENT_FIXED;
    // Opening starts with no object chosen.
    every_kind.view.selected_index = 0;
    every_kind.view.selection.clear();
    window_->show();
    QApplication::setActiveWindow(window_);
    settle();
    // A QR Code drawn with its tool: the designer sized its box when it made it.
    window_->select_drawing_tool(2);
    ASSERT_EQ(g_pending_tool, OBJ_2D_BARCODE);
    {
        QWindow* handle = window_->windowHandle();
        const QRect page = white_page();
        const QPoint a = main_canvas()->mapTo(window_.data(), page.topLeft() + QPoint(13, 17));
        const QPoint b = a + QPoint(97, 89);
        QTest::mousePress(handle, Qt::LeftButton, {}, a);
        QTest::mouseMove(handle, (a + b) / 2);
        QTest::mouseMove(handle, b);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, b);
        settle();
    }
    ASSERT_EQ(g_objects.size(), 1);
    ASSERT_EQ(g_objects[1].shape.kind, OBJ_2D_BARCODE);
    const std::string drawn_path = QDir(folder.path()).filePath("drawn.kvd").toStdString();
    ui::set_file_dialog_hook([&](const ui::FileDialogRequest&) { return ui::FileDialogResult{true, drawn_path, 1}; });
    ASSERT_TRUE(window_->run_command(CMD_SAVE_AS));
    ui::set_file_dialog_hook({});
    const Bytes drawn = file_contents(drawn_path);
    ASSERT_FALSE(drawn.empty());
    ++second;

    const struct {
        const char* name;
        Bytes bytes;
        // The sample label's title box is the tool's guess: the designer fits it to the text
        // once, and saved so, the label is one as the designer makes it.
        bool text_box_guessed;
    } cases[] = {
        {"sample label of the template folder", sample, true},
        {"label of every kind", build_label_file(every_kind, "", "2010年1月1日"), false},
        {"label with a drawn QR Code", drawn, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The label lies in a file that names its own path, as every save writes it.
        const std::string path = QDir(folder.path()).filePath(QString::fromUtf8(c.name) + ".kvd").toStdString();
        LabelFileRead read = read_label_file(c.bytes);
        ASSERT_TRUE(read.body_complete);
        ASSERT_EQ(build_label_file(read.content, read.stored_password, read.content.header.modified_time), c.bytes);
        read.content.label_path = path;
        write_contents(path, build_label_file(read.content, read.stored_password, read.content.header.modified_time));

        for (int round = c.text_box_guessed ? 0 : 1; round < 2; ++round) {
            SCOPED_TRACE(round == 0 ? "opened to fit its title" : "opened and saved at once");
            const Bytes original = file_contents(path);
            ui::set_file_dialog_hook(
                [&](const ui::FileDialogRequest&) { return ui::FileDialogResult{true, path, 1}; });
            ASSERT_TRUE(window_->run_command(CMD_OPEN));
            ui::set_file_dialog_hook({});
            settle();
            ASSERT_EQ(g_label_path, path);
            ASSERT_EQ(g_objects.size(), read.content.objects.size());
            ASSERT_TRUE(messages_.empty()) << messages_.front();

            main_canvas()->setFocus();
            QTest::keySequence(window_, QKeySequence(QStringLiteral("Ctrl+S")));
            ASSERT_TRUE(QTest::qWaitFor([&] { return file_contents(path) != original; }, 30000))
                << "Ctrl+S saved nothing";
            const Bytes saved = file_contents(path);
            EXPECT_EQ(read_label_file(saved).content.header.modified_time, current_saved_time());
            if (round == 1) {
                EXPECT_EQ(first_difference(without_saved_time(original), without_saved_time(saved)), "");
            }
            // Every save a second later, so that each one shows in the file.
            ++second;
        }
    }
    set_program_folder("");
}

} // namespace
} // namespace kv

namespace kv {
namespace {

// The main window shown, with the label page's white area and a way to reach its pixels.
struct CanvasMouse {
    QWindow* handle;
    QPoint origin;  // the page's top left in window coordinates
    QPoint at(int x, int y) const { return origin + QPoint(x, y); }
};

class MainWindowMouseTest : public MainWindowTest {
protected:
    CanvasMouse shown()
    {
        window_->show();
        QApplication::setActiveWindow(window_);
        settle();
        // The canvas takes its size, and draws the page, once the shown window has been laid out.
        EXPECT_TRUE(QTest::qWaitFor([this] { return white_page().width() >= 250 && white_page().height() >= 150; }, 10000));
        const QRect page = white_page();
        EXPECT_GE(page.width(), 250);
        EXPECT_GE(page.height(), 150);
        return CanvasMouse{window_->windowHandle(), main_canvas()->mapTo(window_.data(), page.topLeft())};
    }
    void drag(const CanvasMouse& m, QPoint a, QPoint b)
    {
        QTest::mousePress(m.handle, Qt::LeftButton, {}, a);
        QTest::mouseMove(m.handle, (a + b) / 2);
        QTest::mouseMove(m.handle, b);
        QTest::mouseRelease(m.handle, Qt::LeftButton, {}, b);
        settle();
    }
    void click(const CanvasMouse& m, QPoint a)
    {
        QTest::mousePress(m.handle, Qt::LeftButton, {}, a);
        QTest::mouseRelease(m.handle, Qt::LeftButton, {}, a);
        settle();
    }
};

// A double click on a barcode opens the window for its data, as on a text object the
// font window: the linear barcode's character window, the 2-D symbol's input window.
TEST_F(MainWindowMouseTest, DoubleClickOnABarcodeOpensItsDataWindow)
{
    const CanvasMouse m = shown();
    struct Case {
        int button;
        const char* window;
    };
    const Case cases[] = {{1, "BarcodeCharInputWindow"}, {2, "QrInputWindow"}, {12, "FontPropertiesWindow"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        g_objects.clear();
        designer::selected_index() = 0;
        window_->select_drawing_tool(c.button);
        drag(m, m.at(20, 20), m.at(200, 120));
        ASSERT_EQ(g_objects.size(), 1);
        window_->select_pointer_tool();
        QString opened;
        ui::testing::ModalWatch watch(
            [&](QWidget* modal) {
                opened += modal->objectName();
                modal->close();
            },
            ui::testing::Watch::Every);
        // Just inside the object's first corner, where the drag started.
        QTest::mouseDClick(m.handle, Qt::LeftButton, {}, m.at(26, 26));
        settle();
        watch.cancel();
        EXPECT_EQ(opened.toStdString(), c.window);
    }
}

// Esc while an object is being dragged out ends the drawing with the label page's own
// size in its size boxes, so the next spinner press steps the label's height from it.
TEST_F(MainWindowMouseTest, EscapeWhileDrawingPutsTheLabelSizeBackInTheSizeBoxes)
{
    const CanvasMouse m = shown();
    const float height = g_page_setup.height;
    const QString label_width = find<QLineEdit>("属性_总宽框")->text();
    const QString label_height = find<QLineEdit>("属性_总高框")->text();
    window_->select_drawing_tool(6);  // rectangle
    QTest::mousePress(m.handle, Qt::LeftButton, {}, m.at(20, 20));
    QTest::mouseMove(m.handle, m.at(60, 50));
    QTest::mouseMove(m.handle, m.at(120, 90));
    settle();
    ASSERT_NE(find<QLineEdit>("属性_总高框")->text(), label_height) << "the drag size is shown while drawing";
    QTest::keyClick(main_canvas(), Qt::Key_Escape);
    QTest::mouseRelease(m.handle, Qt::LeftButton, {}, m.at(120, 90));
    settle();
    EXPECT_EQ(g_objects.size(), 0);
    EXPECT_EQ(find<QLineEdit>("属性_总宽框")->text(), label_width);
    EXPECT_EQ(find<QLineEdit>("属性_总高框")->text(), label_height);
    auto* up = window_->findChild<QToolButton*>(QString::fromUtf8("属性_总高框_上"));
    ASSERT_NE(up, nullptr);
    up->click();
    settle();
    EXPECT_FLOAT_EQ(g_page_setup.height, height + 1.0f);
}

// Esc while a shape is being dragged out ends the drawing with no undo step of its own,
// whichever tool draws it: Ctrl+Z afterwards takes back the rectangle drawn before.
TEST_F(MainWindowMouseTest, EscapeWhileDrawingLeavesNoUndoStep)
{
    const CanvasMouse m = shown();
    window_->select_drawing_tool(6);  // rectangle
    drag(m, m.at(20, 20), m.at(80, 60));
    ASSERT_EQ(g_objects.size(), 1);
    const size_t steps = g_document.snapshots.size();
    const int32_t current = g_document.snapshot_index;
    ASSERT_GE(current, 2);
    const struct {
        int button;
        const char* tool;
    } cases[] = {{3, "line"},    {4, "curve"}, {5, "ellipse"},  {6, "rectangle"},
                 {7, "diamond"}, {9, "table"}, {10, "gradient"}, {12, "text"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        window_->select_drawing_tool(c.button);
        QTest::mousePress(m.handle, Qt::LeftButton, {}, m.at(120, 30));
        QTest::mouseMove(m.handle, m.at(160, 60));
        QTest::mouseMove(m.handle, m.at(200, 100));
        settle();
        QTest::keyClick(main_canvas(), Qt::Key_Escape);
        QTest::mouseRelease(m.handle, Qt::LeftButton, {}, m.at(200, 100));
        settle();
        EXPECT_EQ(g_objects.size(), 1);
        EXPECT_EQ(g_document.snapshots.size(), steps);
        EXPECT_EQ(g_document.snapshot_index, current);
    }
    window_->select_pointer_tool();
    main_canvas()->setFocus();
    QTest::keySequence(window_, QKeySequence(QStringLiteral("Ctrl+Z")));
    EXPECT_TRUE(QTest::qWaitFor([] { return g_objects.size() == 0; }, 5000)) << g_objects.size() << " objects";
    EXPECT_EQ(g_document.snapshot_index, current - 1);
}

// A label that holds as many objects as a label may takes no more, drawn with any tool,
// pasted or duplicated from the tool bar: each is refused with the bound's message,
// nothing is asked for on the way, and the label stays unmodified with no undo step.
TEST_F(MainWindowMouseTest, AnObjectRefusedAtTheBoundLeavesNoUndoStep)
{
    QTemporaryDir folder;
    set_program_folder(folder.path().toStdString());
    QImage photo(30, 20, QImage::Format_RGB32);
    photo.fill(qRgb(20, 120, 220));
    const QString png = QDir(folder.path()).filePath("photo.png");
    ASSERT_TRUE(photo.save(png, "PNG"));
    int dialogs = 0;
    ui::set_file_dialog_hook([&](const ui::FileDialogRequest&) {
        ++dialogs;
        return ui::FileDialogResult{true, png.toStdString(), 1};
    });
    const CanvasMouse m = shown();
    LabelObject filler;
    filler.name = "直线";
    filler.shape.kind = OBJ_LINE;
    filler.shape.corners = {PointF{0, 0}, PointF{10, 10}};
    g_objects.storage().assign(MAX_LABEL_OBJECTS, filler);
    designer::selected_index() = 1;
    ASSERT_TRUE(designer::g_canvas.copy_selection());
    const std::string refusal = "标签的对象已达上限，不能再添加对象！";

    const auto click = [&](QPoint a, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mousePress(m.handle, button, {}, a);
        QTest::mouseRelease(m.handle, button, {}, a);
        settle();
    };
    struct Case {
        const char* what;
        std::function<void()> add;
    };
    std::vector<Case> cases;
    for (int button = 1; button < kDrawingButtons; ++button)
        cases.push_back({tool_button_caption(button), [&, button] {
                             window_->select_drawing_tool(button);
                             if (g_pending_tool == OBJ_CURVE || g_pending_tool == OBJ_POLYGON) {
                                 click(m.at(120, 30));
                                 click(m.at(200, 30));
                                 click(m.at(200, 100));
                                 click(m.at(120, 100), Qt::RightButton);
                                 // With no curve begun, the right click is the canvas's own: its menu goes.
                                 if (QWidget* menu = QApplication::activePopupWidget())
                                     menu->close();
                             } else {
                                 drag(m, m.at(120, 30), m.at(200, 100));
                             }
                         }});
    cases.push_back({"工具条_粘贴", [&] { find<QAction>("工具条_粘贴")->trigger(); }});
    cases.push_back({"工具条_再制", [&] { find<QAction>("工具条_再制")->trigger(); }});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_document.reset_history();
        ASSERT_FALSE(g_modified);
        const std::vector<HistoryStep> steps = g_document.snapshots;
        const int32_t current = g_document.snapshot_index;
        messages_.clear();
        dialogs = 0;
        c.add();
        settle();
        ASSERT_FALSE(messages_.empty());
        for (const std::string& said : messages_)
            EXPECT_EQ(said, refusal);
        EXPECT_EQ(dialogs, 0) << "a file was asked for";
        EXPECT_EQ(g_objects.size(), MAX_LABEL_OBJECTS);
        EXPECT_EQ(g_document.snapshots, steps);
        EXPECT_EQ(g_document.snapshot_index, current);
        EXPECT_FALSE(g_modified);
        EXPECT_FALSE(text_editor_visible());
        window_->select_pointer_tool();
        designer::selected_index() = 1;
    }
    ui::set_file_dialog_hook({});
    set_program_folder("");
}

// A text object placed with a click keeps the 18 points of the text tool's template: its
// box is measured from that size instead of fitting the text into a one-"b" click box,
// whose cell height would read as 19 points.
TEST_F(MainWindowMouseTest, TextPlacedWithAClickKeepsEighteenPointsInsteadOfTheClickBoxFit)
{
    const CanvasMouse m = shown();
    window_->select_drawing_tool(12);  // text
    click(m, m.at(30, 30));
    ASSERT_EQ(g_objects.size(), 1);
    const TextProps& t = g_objects[1].shape.text;
    EXPECT_EQ(t.text, "000001");
    EXPECT_EQ(t.font.size, 18);
    EXPECT_FLOAT_EQ(t.font_size, 18.0f);
}

// After Open the position boxes show where the opened label's current object stands,
// not where the previous label's did.
// A zoom by Ctrl and the wheel while a rubber band is dragged: the band stays on the
// label points it spans, and none is left at its old pixels.
TEST_F(MainWindowMouseTest, ARubberBandFollowsAZoomMadeWhileItIsDragged)
{
    const CanvasMouse m = shown();
    window_->select_pointer_tool();
    const QPoint page = white_page().topLeft();
    QTest::mousePress(m.handle, Qt::LeftButton, {}, m.at(30, 30));
    QTest::mouseMove(m.handle, m.at(80, 60));
    QTest::mouseMove(m.handle, m.at(160, 110));
    settle();
    const PointF anchor = designer::g_canvas.device_to_label(PointF{float(page.x() + 30), float(page.y() + 30)});
    const QPointF at(main_canvas()->width() / 2.0, main_canvas()->height() / 2.0);
    QWheelEvent e(at, main_canvas()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::LeftButton, Qt::ControlModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(main_canvas(), &e);
    settle();
    ASSERT_FLOAT_EQ(g_zoom, 1.25f);
    QTest::mouseMove(m.handle, m.at(180, 120));
    settle();
    const PointF at_zoom = designer::g_canvas.label_to_canvas(anchor);
    const QPoint a(gdi::label_to_pixels_x(int(at_zoom.x)), gdi::label_to_pixels_y(int(at_zoom.y)));
    const QPoint b = page + QPoint(180, 120);
    // Every dark pixel on the page lies on the band's outline from the anchor to the mouse.
    const auto dark_pixels = [this](const std::function<bool(int, int)>& on_band, int& stray) {
        const QImage& img = main_canvas()->image();
        const QRect inside = white_page().adjusted(3, 3, -3, -3);
        int on = 0;
        stray = 0;
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                if (qGray(img.pixel(x, y)) < 128)
                    ++(on_band(x, y) ? on : stray);
        return on;
    };
    const auto outline = [&](int x, int y) {
        const double x1 = std::min(a.x(), b.x()), x2 = std::max(a.x(), b.x());
        const double y1 = std::min(a.y(), b.y()), y2 = std::max(a.y(), b.y());
        const bool in_x = x >= x1 - 1.5 && x <= x2 + 1.5, in_y = y >= y1 - 1.5 && y <= y2 + 1.5;
        return (in_x && (std::fabs(y - y1) <= 1.5 || std::fabs(y - y2) <= 1.5)) ||
               (in_y && (std::fabs(x - x1) <= 1.5 || std::fabs(x - x2) <= 1.5));
    };
    int stray = 0;
    EXPECT_GT(dark_pixels(outline, stray), 40);
    EXPECT_EQ(stray, 0) << "dark pixels off the band's outline";
    QTest::mouseRelease(m.handle, Qt::LeftButton, {}, m.at(180, 120));
    settle();
    EXPECT_EQ(dark_pixels([](int, int) { return false; }, stray), 0);
    EXPECT_EQ(stray, 0) << "a band left after the release";
}

// A paragraph drawn after a guide line was dragged out: while its editor is open the
// position boxes show the paragraph's corner, not the guide line's place.
TEST_F(MainWindowMouseTest, AParagraphDrawnAfterAGuideLineShowsItsOwnPositionWhileItsEditorIsOpen)
{
    const CanvasMouse m = shown();
    auto* ruler = find<ui::CanvasControl>("纵尺子画板");
    const QPoint on_ruler = ruler->mapTo(window_.data(), QPoint(ruler->width() / 2, ruler->height() / 2));
    QTest::mousePress(m.handle, Qt::LeftButton, {}, on_ruler);
    QTest::mouseMove(m.handle, m.at(100, 130));
    QTest::mouseMove(m.handle, m.at(220, 130));
    QTest::mouseRelease(m.handle, Qt::LeftButton, {}, m.at(220, 130));
    settle();
    ASSERT_EQ(g_guide_lines.size(), 1);
    ASSERT_EQ(find<QLineEdit>("状左边框")->text().toStdString(), panels::format_position(g_guide_lines[1].position));
    window_->select_drawing_tool(11);  // paragraph
    drag(m, m.at(30, 40), m.at(150, 100));
    ASSERT_EQ(g_objects.size(), 1);
    ASSERT_EQ(g_objects[1].shape.kind, OBJ_PARAGRAPH);
    ASSERT_TRUE(QTest::qWaitFor([this] { return text_editor_visible(); }, 5000));
    const PointF c = g_objects[1].shape.corners[0];
    EXPECT_EQ(find<QLineEdit>("状左边框")->text().toStdString(), panels::format_position(c.x));
    EXPECT_EQ(find<QLineEdit>("状顶边框")->text().toStdString(), panels::format_position(c.y));
    EXPECT_TRUE(find<QLineEdit>("状左边框")->isEnabled());
    EXPECT_TRUE(find<QLineEdit>("状顶边框")->isEnabled());
}

// The preview opened from the print settings window, closed again with nothing changed:
// the label stays unmodified and the history gains no step.
TEST_F(MainWindowMouseTest, ClosingThePreviewOpenedFromThePrintSettingsWindowChangesNothing)
{
    const CanvasMouse m = shown();
    window_->select_drawing_tool(1);  // linear barcode
    drag(m, m.at(20, 20), m.at(200, 120));
    window_->select_drawing_tool(11);  // paragraph
    drag(m, m.at(20, 130), m.at(200, 170));
    QTest::keyClicks(find("文字编辑框"), "Korvell");
    click(m, m.at(240, 60));
    ASSERT_EQ(g_objects.size(), 2);
    // A serial number: the preview counts it on, the label keeps its start.
    g_objects[1].shape.barcode.content_mode = CONTENT_SERIAL;
    g_objects[1].shape.barcode.serial.step = 1;
    g_modified = false;
    int pushes = 0;
    undo_push_stand_in() = [&pushes] { ++pushes; };
    QStringList opened;
    ui::testing::ModalWatch watch(
        [&](QWidget* modal) {
            opened << modal->objectName();
            if (modal->objectName() == QString::fromUtf8("打印设置"))
                modal->findChild<QPushButton*>(QString::fromUtf8("打印预览(&V)"))->click();
            else if (modal->objectName() == "PrintPreviewWindow")
                modal->findChild<QPushButton*>(QString::fromUtf8("关闭(&C)"))->click();
            else
                modal->close();
        },
        ui::testing::Watch::Every);
    window_->run_command(CMD_PRINT_SETTINGS);
    settle();
    watch.cancel();
    undo_push_stand_in() = nullptr;
    EXPECT_EQ(opened.join(",").toStdString(), "打印设置,PrintPreviewWindow");
    EXPECT_FALSE(g_modified);
    EXPECT_EQ(pushes, 0);
}

// Without the OCR-B faces a new linear barcode's text is in Arial in every UI language:
// the panel shows it, the label file keeps it, and the canvas draws its stand-in.
TEST_F(MainWindowMouseTest, ANewLinearBarcodesFaceIsArialOnThePanelInTheFileAndOnTheCanvasInEveryUiLanguage)
{
    const char* shipped = std::getenv("KORVELL_PROGRAM_DIR");
    ASSERT_NE(shipped, nullptr);
    const CanvasMouse m = shown();
    for (const int language : {0, 2, 1}) {
        SCOPED_TRACE(language);
        if (language == 0) {
            close_translation();
            set_ui_language(0);
        } else {
            ASSERT_TRUE(open_translation(language, std::string(shipped) + "/LANGUAGE/All.lngu"));
        }
        // As the program fills the face lists at start-up in that language.
        window_->fill_font_combos();
        g_objects.clear();
        designer::selected_index() = 0;
        window_->select_drawing_tool(1);  // linear barcode
        auto* type = find<QComboBox>("条码类型组合框");
        type->setCurrentIndex(type->findData(BC_EAN13));
        drag(m, m.at(20, 20), m.at(200, 120));
        ASSERT_EQ(g_objects.size(), 1);
        ASSERT_EQ(g_objects[1].shape.barcode.type, BC_EAN13);
        EXPECT_EQ(find<QComboBox>("条码字体组合框")->currentText().toStdString(), "Arial");
        EXPECT_EQ(g_objects[1].shape.barcode.font.face, "Arial");
        const LabelFileRead saved = read_label_file(build_label_file(capture_open_label(), "", "2026-01-01"));
        ASSERT_EQ(saved.status, LabelFileStatus::ok);
        ASSERT_EQ(saved.content.objects.size(), 1);
        EXPECT_EQ(saved.content.objects[1].shape.barcode.font.face, "Arial");
        EXPECT_EQ(gdi::resolve_face(saved.content.objects[1].shape.barcode.font.face), gdi::resolve_face("Arial"));
        window_->select_pointer_tool();
    }
    close_translation();
    set_ui_language(0);
}

TEST_F(MainWindowTest, OpenShowsTheOpenedLabelsCurrentObjectInThePositionBoxes)
{
    QTemporaryDir folder;
    set_program_folder(folder.path().toStdString());
    const std::string first = QDir(folder.path()).filePath("first.kvd").toStdString();
    const std::string second = QDir(folder.path()).filePath("second.kvd").toStdString();
    std::string chosen;
    ui::set_file_dialog_hook([&](const ui::FileDialogRequest&) { return ui::FileDialogResult{true, chosen, 1}; });
    LabelObject box;
    box.shape.kind = OBJ_RECTANGLE;
    box.shape.corners = {PointF{3000, 500}, PointF{4000, 1500}};
    g_objects.push_back(box);
    designer::selected_index() = 1;
    chosen = first;
    g_modified = true;
    ASSERT_TRUE(window_->run_command(CMD_SAVE_AS));
    g_objects[1].shape.corners = {PointF{1000, 2000}, PointF{2000, 3000}};
    designer::services().show_selection_position();
    ASSERT_EQ(find<QLineEdit>("状左边框")->text(), "10.00 mm");
    chosen = second;
    g_modified = true;
    ASSERT_TRUE(window_->run_command(CMD_SAVE_AS));

    chosen = first;
    window_->run_command(CMD_OPEN);
    ui::set_file_dialog_hook({});
    ASSERT_EQ(g_label_path, first);
    ASSERT_EQ(designer::selected_index(), 1);
    EXPECT_EQ(find<QLineEdit>("状左边框")->text(), "30.00 mm");
    EXPECT_EQ(find<QLineEdit>("状顶边框")->text(), "5.00 mm");
    set_program_folder("");
}

// A label file that cannot be opened is refused by a message in the UI's language that
// names the file and says why: one larger than any label before it is read, one of
// tens of megabytes of guide lines past their bound without holding it (naming the
// bound), one cut before its end, a link to itself; the file, its backup and the open
// label stay as they were.
TEST_F(MainWindowTest, LabelFileTooLargeIsRefusedNamingTheFileAndTheCause)
{
    const char* shipped = std::getenv("KORVELL_PROGRAM_DIR");
    ASSERT_NE(shipped, nullptr);
    QTemporaryDir folder;
    const auto in_folder = [&](const char* name) { return QDir(folder.path()).filePath(QString::fromUtf8(name)).toStdString(); };
    const std::string big = in_folder("大标签.kvd");
    {
        // Sparse: only its size is past the bound.
        QFile file(QString::fromStdString(big));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(static_cast<qint64>(MAX_LABEL_FILE_SIZE) + 1));
    }
    const std::string missing = in_folder("不在.kvd");
    const std::string subfolder = in_folder("文件夹.kvd");
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(subfolder)));
    const std::string notes = in_folder("笔记.kvd");
    const std::string text = "name,count\n";
    write_contents(notes, Bytes(text.begin(), text.end()));
    // 64 MB of guide lines after a small label's print settings, where the writer put a count of 0.
    const std::string guides = in_folder("辅助线.kvd");
    {
        LabelContent small = testing::sample_label();
        small.guide_lines.clear();
        const Bytes image = build_label_file(small, "", "2024-05-06 07:08:09");
        Bytes many(image.begin(), image.end() - 8);
        const int32_t count = 8 << 20;
        many.resize(many.size() + 4 + size_t{8} * count);
        std::memcpy(many.data() + image.size() - 8, &count, 4);
        many.insert(many.end(), image.end() - 4, image.end());
        write_contents(guides, many);
    }
    const Bytes guides_before = file_contents(guides);
    // A label cut before its trailer.
    const std::string cut = in_folder("半个.kvd");
    {
        const Bytes image = build_label_file(testing::sample_label(), "", "2024-05-06 07:08:09");
        write_contents(cut, Bytes(image.begin(), image.begin() + std::ptrdiff_t(image.size() / 2)));
    }
    const Bytes cut_before = file_contents(cut);
    // A link that leads to itself.
    const std::string loop = in_folder("回环.kvd");
    ASSERT_EQ(::symlink(loop.c_str(), loop.c_str()), 0);
    for (const std::string& file : {big, notes, guides, cut})
        write_contents(file + ".bak", Bytes{1, 2, 3});
    g_label_header.label_name = "the open label";
    g_modified = false;
    const struct {
        int language;
        std::string file;
        std::string message;
    } cases[] = {
        {0, big, "文件打开失败！\n标签文件太大，无法打开（超过 256 MB）：" + big},
        {0, missing, "文件打开失败！\n文件不存在：" + missing},
        {0, subfolder, "文件打开失败！\n这是文件夹，不是文件：" + subfolder},
        {0, notes, "文件打开失败！\n不是 Korvell 标签文件：" + notes},
        {0, guides, "文件打开失败！\n标签文件的辅助线超过上限（一个标签最多 10000 条辅助线）：" + guides},
        {0, cut, "文件打开失败！\n标签文件已损坏：" + cut},
        {0, loop, "文件打开失败！\n路径中的符号链接构成循环：" + loop},
        {2, big, "The file could not be opened!\nThe label file is too large to open (more than 256 MB): " + big},
        {2, missing, "The file could not be opened!\nThe file does not exist: " + missing},
        {2, subfolder, "The file could not be opened!\nThis is a folder, not a file: " + subfolder},
        {2, notes, "The file could not be opened!\nNot a Korvell label file: " + notes},
        {2, guides,
         "The file could not be opened!\nThe label file holds more guide lines than a label can (at most 10000 guide "
         "lines): "
             + guides},
        {2, cut, "The file could not be opened!\nThe label file is damaged: " + cut},
        {2, loop, "The file could not be opened!\nThe symbolic links of the path lead round in a circle: " + loop},
        {1, missing, "檔案開啟失敗！\n檔案不存在：" + missing},
        {1, subfolder, "檔案開啟失敗！\n這是資料夾，不是檔案：" + subfolder},
        {1, notes, "檔案開啟失敗！\n不是 Korvell 標籤檔案：" + notes},
        {1, guides, "檔案開啟失敗！\n標籤檔案的輔助線超過上限（一個標籤最多 10000 條輔助線）：" + guides},
        {1, cut, "檔案開啟失敗！\n標籤檔案已損壞：" + cut},
        {1, loop, "檔案開啟失敗！\n路徑中的符號連結構成迴圈：" + loop},
    };
    std::string chosen;
    ui::set_file_dialog_hook([&](const ui::FileDialogRequest&) { return ui::FileDialogResult{true, chosen, 1}; });
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.language) + " " + c.file);
        if (c.language != 0) {
            ASSERT_TRUE(open_translation(c.language, std::string(shipped) + "/LANGUAGE/All.lngu"));
        }
        chosen = c.file;
        const LabelContent before = capture_open_label();
        messages_.clear();
        ado::testing::reset_resident_peak();
        const long start_kb = ado::testing::resident_peak_kb();
        window_->run_command(CMD_OPEN);
        settle();
        EXPECT_EQ(messages_, std::vector<std::string>{c.message});
        EXPECT_LT((ado::testing::resident_peak_kb() - start_kb) >> 10, 32) << "MB the refusal took";
        EXPECT_EQ(capture_open_label(), before);
        EXPECT_FALSE(g_modified);
    }
    EXPECT_EQ(QFileInfo(QString::fromStdString(big)).size(), static_cast<qint64>(MAX_LABEL_FILE_SIZE) + 1);
    EXPECT_EQ(file_contents(guides), guides_before);
    EXPECT_EQ(file_contents(cut), cut_before);
    for (const std::string& file : {big, notes, guides, cut})
        EXPECT_EQ(file_contents(file + ".bak"), (Bytes{1, 2, 3})) << file;
    ui::set_file_dialog_hook({});
    close_translation();
    set_ui_language(0);
}

// A label whose picture passes what is drawn of a picture opens whole, so that the
// picture can be replaced, and says at once, in the UI's language, which object, which
// bound and which file: it would not print.
TEST_F(MainWindowTest, ALabelWithAPicturePastTheDrawingBoundOpensAndSaysSo)
{
    const char* shipped = std::getenv("KORVELL_PROGRAM_DIR");
    ASSERT_NE(shipped, nullptr);
    QTemporaryDir folder;
    const std::string label = QDir(folder.path()).filePath(QString::fromUtf8("大图片.kvd")).toStdString();
    const std::string bmp = testing::black_bmp_past_the_picture_bound();
    ASSERT_TRUE(testing::save_label_with_picture(label, bmp));
    reset_document_globals();
    // The same label under another name: opening the open label again does nothing.
    const std::string again = QDir(folder.path()).filePath("big picture.kvd").toStdString();
    ASSERT_TRUE(QFile::copy(QString::fromStdString(label), QString::fromStdString(again)));
    const struct {
        int language;
        std::string label;
        std::string message;
    } cases[] = {
        {0, label, "图形“photo”的图片太大，无法绘制（超过 64 MB）：" + label},
        {2, again, "The picture of object \"photo\" is too large to draw (more than 64 MB): " + again},
    };
    std::string chosen;
    ui::set_file_dialog_hook([&](const ui::FileDialogRequest&) { return ui::FileDialogResult{true, chosen, 1}; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        chosen = c.label;
        if (c.language != 0) {
            ASSERT_TRUE(open_translation(c.language, std::string(shipped) + "/LANGUAGE/All.lngu"));
        }
        messages_.clear();
        window_->run_command(CMD_OPEN);
        settle();
        EXPECT_EQ(messages_, std::vector<std::string>{c.message});
        EXPECT_EQ(g_label_path, c.label);
        ASSERT_EQ(g_objects.size(), 1);
        EXPECT_EQ(g_objects[1].shape.picture.image.size(), bmp.size());
    }
    ui::set_file_dialog_hook({});
    close_translation();
    set_ui_language(0);
}

// A picture of few bytes but more pixels along a side than a picture may have is as
// far past what is drawn: the label opens whole and says so, naming that bound.
TEST_F(MainWindowTest, ALabelWithAPictureWiderThanAPictureMayBeOpensAndSaysSo)
{
    QTemporaryDir folder;
    const std::string label = QDir(folder.path()).filePath("wide.kvd").toStdString();
    const std::string png = testing::black_png_past_the_picture_side();
    ASSERT_FALSE(png.empty());
    ASSERT_TRUE(testing::save_label_with_picture(label, png));
    reset_document_globals();
    ui::set_file_dialog_hook([&](const ui::FileDialogRequest&) { return ui::FileDialogResult{true, label, 1}; });
    messages_.clear();
    window_->run_command(CMD_OPEN);
    settle();
    ui::set_file_dialog_hook({});
    EXPECT_EQ(messages_, std::vector<std::string>{"图形“photo”的图片太大，无法绘制（超过每边 32767 像素或共 67108864 像素）：" +
                                                  label});
    EXPECT_EQ(g_label_path, label);
    ASSERT_EQ(g_objects.size(), 1);
    EXPECT_EQ(g_objects[1].shape.picture.image.size(), png.size());
}

// A label whose texts are most of its file opens, is drawn and saves by Ctrl+S holding
// them once: beside the label the designer keeps its undo image and, while it saves,
// the file's image, three times the file beyond what it held before (the empty lines
// cost more in memory than in the file: 32 bytes each, held once). The file saved
// reads back as the label opened.
TEST_F(MainWindowTest, ALabelOfLongTextsOpensDrawsAndSavesInThreeTimesItsFileOfMemory)
{
    QTemporaryDir folder;
    std::string chosen;
    ui::set_file_dialog_hook([&](const ui::FileDialogRequest&) { return ui::FileDialogResult{true, chosen, 1}; });
    for (const testing::Bulk bulk : {testing::Bulk::long_lines, testing::Bulk::long_texts, testing::Bulk::empty_lines}) {
        SCOPED_TRACE(static_cast<int>(bulk));
        chosen = QDir(folder.path()).filePath(QString("bulk%1.kvd").arg(static_cast<int>(bulk))).toStdString();
        long file_kb = 0;
        {
            const Bytes image = build_label_file(testing::bulk_label(bulk, true), "", "2024-05-06 07:08:09");
            write_contents(chosen, image);
            file_kb = static_cast<long>(image.size() >> 10);
        }
        const long held_kb =
            bulk == testing::Bulk::empty_lines ? long(MAX_LABEL_LIST_TEXTS * sizeof(std::string)) >> 10 : file_kb;
        settle();
        ado::testing::reset_resident_peak();
        const long start_kb = ado::testing::resident_peak_kb();
        window_->run_command(CMD_OPEN);
        settle();
        ASSERT_EQ(g_label_path, chosen);
        const QImage drawn = window_->grab().toImage();
        ASSERT_FALSE(drawn.isNull());
        const QDateTime before = QFileInfo(QString::fromStdString(chosen)).lastModified();
        QTest::keySequence(window_, QKeySequence(QStringLiteral("Ctrl+S")));
        settle();
        const long grown = ado::testing::resident_peak_kb() - start_kb;
        EXPECT_TRUE(messages_.empty()) << messages_.front();
        EXPECT_NE(QFileInfo(QString::fromStdString(chosen)).lastModified(), before);
        EXPECT_LT(grown, held_kb + 2 * file_kb + (32 << 10)) << file_kb << " kB of file";
        LabelFileRead read = read_label_file(file_contents(chosen));
        ASSERT_EQ(read.status, LabelFileStatus::ok);
        // The texts (drawing measures a text object's box again).
        const LabelContent written = testing::bulk_label(bulk, true);
        ASSERT_EQ(read.content.objects.size(), written.objects.size());
        for (int32_t i = 1; i <= written.objects.size(); ++i) {
            EXPECT_EQ(read.content.objects[i].shape.text.text, written.objects[i].shape.text.text) << i;
            EXPECT_TRUE(read.content.objects[i].shape.paragraph.lines == written.objects[i].shape.paragraph.lines) << i;
        }
    }
    ui::set_file_dialog_hook({});
}

// A large label opened, all selected, moved by a key, the move undone and the label
// saved by keys, as a user edits it: the designer holds the label, its history and,
// while it saves, the file's image, three times the file beyond what it held before;
// for labels whose records outweigh their file (empty lines, many small objects) what
// their records hold in memory counts once more. The file saved reads back as opened.
TEST_F(MainWindowTest, ALargeLabelSelectedMovedUndoneAndSavedByKeysTakesThreeTimesItsFileOfMemory)
{
    QTemporaryDir folder;
    std::string chosen;
    ui::set_file_dialog_hook([&](const ui::FileDialogRequest&) { return ui::FileDialogResult{true, chosen, 1}; });
    struct Case {
        const char* name;
        LabelContent label;
        long records_kb;  // what the records hold in memory beyond their file
    };
    const Case cases[] = {
        {"long lines", testing::bulk_label(testing::Bulk::long_lines, true), 0},
        {"long texts", testing::bulk_label(testing::Bulk::long_texts, true), 0},
        {"empty lines", testing::bulk_label(testing::Bulk::empty_lines, true),
         long(MAX_LABEL_LIST_TEXTS * sizeof(std::string)) >> 10},
        {"rectangles", testing::rectangles_label(), long(MAX_LABEL_OBJECTS * sizeof(LabelObject)) >> 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chosen = QDir(folder.path()).filePath(QString::fromUtf8(c.name) + ".kvd").toStdString();
        long file_kb = 0;
        {
            const Bytes image = build_label_file(c.label, "", "2024-05-06 07:08:09");
            write_contents(chosen, image);
            file_kb = static_cast<long>(image.size() >> 10);
        }
        settle();
        ado::testing::reset_resident_peak();
        const long start_kb = ado::testing::resident_peak_kb();
        window_->run_command(CMD_OPEN);
        settle();
        ASSERT_EQ(g_label_path, chosen);
        for (const char* key : {"Ctrl+A", "Right", "Ctrl+Z", "Ctrl+S"}) {
            main_canvas()->setFocus();
            QTest::keySequence(window_, QKeySequence(QString::fromLatin1(key)));
            settle();
        }
        const long grown = ado::testing::resident_peak_kb() - start_kb;
        EXPECT_TRUE(messages_.empty()) << messages_.front();
        EXPECT_LT(grown, c.records_kb + 3 * file_kb + (32 << 10)) << file_kb << " kB of file";
        LabelFileRead read = read_label_file(file_contents(chosen));
        ASSERT_EQ(read.status, LabelFileStatus::ok);
        ASSERT_EQ(read.content.objects.size(), c.label.objects.size());
        for (int32_t i = 1; i <= c.label.objects.size(); ++i) {
            const ShapeRecord &back = read.content.objects[i].shape, &written = c.label.objects[i].shape;
            EXPECT_EQ(back.corners[0], written.corners[0]) << i;
            EXPECT_EQ(back.text.text, written.text.text) << i;
            EXPECT_TRUE(back.paragraph.lines == written.paragraph.lines) << i;
        }
    }
    ui::set_file_dialog_hook({});
}

// A Code 128 barcode at (8.22 mm, 7.53 mm) added last to the label and made the current
// object, the position boxes told.
void add_current_barcode()
{
    LabelObject code;
    code.name = "条码1";
    code.shape.kind = OBJ_BARCODE;
    code.shape.barcode.type = BC_CODE128B;
    code.shape.barcode.data = "KORVELL";
    code.shape.corners = {PointF{822, 753}, PointF{3822, 1753}};
    g_objects.push_back(code);
    designer::selected_index() = g_objects.size();
    designer::g_canvas.sync_panel_with_current();
    designer::services().show_selection_position();
}

// The text under a linear barcode takes its multicolour characters' colours on the
// designer's canvas (the painter's character-colour slot kept its one-colour default).
TEST_F(MainWindowTest, ALinearBarcodesMulticolourTextIsDrawnInItsColours)
{
    add_current_barcode();
    LinearBarcodeProps& b = g_objects[g_objects.size()].shape.barcode;
    b.show_text = true;
    b.font.face = "Arial";
    b.font.size = 14;
    b.multicolor.enabled = true;
    b.multicolor.colours = {0x0000FF};
    b.multicolor.range = "-65535";
    draw_all_objects();
    const QImage* drawn = g_back_buffer->canvas().backing_image();
    ASSERT_NE(drawn, nullptr);
    int red = 0;
    for (int y = 0; y < drawn->height(); ++y)
        for (int x = 0; x < drawn->width(); ++x) {
            const QColor c = drawn->pixelColor(x, y);
            red += c.red() > 200 && c.green() < 80 && c.blue() < 80;
        }
    EXPECT_GT(red, 20) << "no character drawn in the multicolour red";
}

// A label opened with no current object, by File > Open or by a drop on the main window:
// the position boxes read 0.00 mm instead of the previous label's object place.
TEST_F(MainWindowTest, LabelOpenedWithoutACurrentObjectClearsThePositionBoxes)
{
    QTemporaryDir folder;
    set_program_folder(folder.path().toStdString());
    const std::string path = QDir(folder.path()).filePath("nothing current.kvd").toStdString();
    LabelObject frame;
    frame.shape.kind = OBJ_RECTANGLE;
    frame.shape.corners = {PointF{1000, 2000}, PointF{2000, 3000}};
    g_objects.push_back(frame);
    designer::selected_index() = 0;
    ASSERT_TRUE(g_document.save_label_file(path));
    ui::set_file_dialog_hook([&](const ui::FileDialogRequest&) { return ui::FileDialogResult{true, path, 1}; });
    auto* left = find<QLineEdit>("状左边框");
    auto* top = find<QLineEdit>("状顶边框");
    const std::vector<std::pair<const char*, std::function<void()>>> routes = {
        {"File > Open", [&] { window_->run_command(CMD_OPEN); }},
        {"drop",
         [&] {
             QMimeData data;
             data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
             QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, {});
             QApplication::sendEvent(window_, &enter);
             ASSERT_TRUE(enter.isAccepted());
             QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, {});
             QApplication::sendEvent(window_, &drop);
         }},
    };
    for (const auto& [route, open] : routes) {
        SCOPED_TRACE(route);
        add_current_barcode();
        ASSERT_EQ(left->text().toStdString(), "8.22 mm");
        ASSERT_EQ(top->text().toStdString(), "7.53 mm");
        g_label_path.clear();
        g_modified = false;
        open();
        ASSERT_TRUE(QTest::qWaitFor([&] { return g_label_path == path; }, 10000));
        settle();
        ASSERT_EQ(g_objects.size(), 1);
        ASSERT_EQ(designer::selected_index(), 0);
        EXPECT_EQ(left->text().toStdString(), "0.00 mm");
        EXPECT_EQ(top->text().toStdString(), "0.00 mm");
    }
    ui::set_file_dialog_hook({});
    set_program_folder("");
}

// A label file dropped while the new-label window of the start-up is open closes that
// window and opens the label: dropped on the main window or on the window itself.
TEST_F(MainWindowTest, LabelDroppedOverTheStartUpNewLabelWindowOpens)
{
    QTemporaryDir folder;
    set_program_folder(folder.path().toStdString());
    const std::string path = QDir(folder.path()).filePath("dropped.kvd").toStdString();
    g_page_setup.width = 77;
    ASSERT_TRUE(g_document.save_label_file(path));
    for (bool onto_window_itself : {false, true}) {
        SCOPED_TRACE(onto_window_itself);
        g_modified = false;
        window_->close();
        settle();
        delete window_.data();
        reset_document_globals();
        struct Seen {
            QString modal;
            bool accepted = false, closed = false;
        } seen;
        ui::testing::when_modal_opens([&](QWidget* modal) {
            seen.modal = modal->objectName();
            QWidget* target = onto_window_itself ? modal : static_cast<QWidget*>(window_.data());
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
            QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, {});
            QApplication::sendEvent(target, &enter);
            seen.accepted = enter.isAccepted();
            QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, {});
            QApplication::sendEvent(target, &drop);
            // The window closes once the drop has been delivered, not inside it.
            seen.closed = QTest::qWaitFor([&] { return !modal->isVisible(); }, 10000);
            if (modal->isVisible())
                modal->close();
        });
        g_offer_new_label_at_start = true;
        window_ = open_main_window();
        // The window opens once start-up has finished, asked again every 20 ms until then.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.modal.isEmpty() && !new_label_window_open(); }, 10000));
        g_offer_new_label_at_start = false;
        EXPECT_EQ(seen.modal.toStdString(), "新建标签");
        EXPECT_TRUE(seen.accepted);
        EXPECT_TRUE(seen.closed);
        EXPECT_EQ(g_label_path, path);
        EXPECT_FLOAT_EQ(g_page_setup.width, 77.0f);
    }
    set_program_folder("");
}

// The template folders are the user's own names, not captions: an English or Traditional
// UI shows them as they are on disk, in the start-up window and on the template page,
// and translates only the fixed entries around them.
TEST_F(MainWindowTest, TemplateFoldersKeepTheirOwnNamesInTheEnglishAndTraditionalUi)
{
    const char* shipped = std::getenv("KORVELL_PROGRAM_DIR");
    ASSERT_NE(shipped, nullptr);
    QTemporaryDir folder;
    for (const char* f : {"Template/_画条码图形", "Template/A4 标签纸", "Template/卷筒标签"})
        ASSERT_TRUE(QDir(folder.path()).mkpath(QString::fromUtf8(f)));
    set_program_folder(folder.path().toStdString());
    const struct {
        int language;
        const char* demos;
        const char* templates;
        const char* others;
        const char* barcodes;
    } cases[] = {{2, "Basic features", "Label templates", "Others", "_Barcodes"},
                 {1, "基本功能演示", "標籤範本", "其他類", "_畫條碼圖形"}};
    auto texts = [](const QTreeWidgetItem* item) {
        std::vector<std::string> out;
        for (int i = 0; i < item->childCount(); ++i)
            out.push_back(item->child(i)->text(0).toStdString());
        return out;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        ASSERT_TRUE(open_translation(c.language, std::string(shipped) + "/LANGUAGE/All.lngu"));
        g_modified = false;
        window_->close();
        settle();
        delete window_.data();
        reset_document_globals();
        struct Seen {
            std::string demos, templates, first_demo;
            std::vector<std::string> categories;
            bool closed = false;
        } seen;
        ui::testing::when_modal_opens([&](QWidget* modal) {
            auto* tree = modal->findChild<QTreeWidget*>("树型框1");
            if (tree != nullptr && tree->topLevelItemCount() == 2) {
                seen.demos = tree->topLevelItem(0)->text(0).toStdString();
                seen.first_demo = tree->topLevelItem(0)->child(1)->text(0).toStdString();
                seen.templates = tree->topLevelItem(1)->text(0).toStdString();
                seen.categories = texts(tree->topLevelItem(1));
            }
            modal->close();
            seen.closed = true;
        });
        g_offer_new_label_at_start = true;
        window_ = open_main_window();
        ASSERT_TRUE(QTest::qWaitFor([&] { return seen.closed && !new_label_window_open(); }, 10000));
        g_offer_new_label_at_start = false;
        EXPECT_EQ(seen.demos, c.demos);
        EXPECT_EQ(seen.first_demo, c.barcodes);
        EXPECT_EQ(seen.templates, c.templates);
        ASSERT_EQ(seen.categories.size(), 3u);
        EXPECT_EQ(seen.categories.back(), c.others);
        std::sort(seen.categories.begin(), seen.categories.end() - 1);
        EXPECT_EQ(seen.categories[0], "A4 标签纸");
        EXPECT_EQ(seen.categories[1], "卷筒标签");

        // The template page of the main window lists the same folders the same way.
        find<QTabWidget>("总选择夹")->setCurrentIndex(2);
        auto* tree = find<QTreeWidget>("模板树型框");
        ASSERT_NE(tree, nullptr);
        ASSERT_EQ(tree->topLevelItemCount(), 1);
        std::vector<std::string> listed = texts(tree->topLevelItem(0));
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, (std::vector<std::string>{"A4 标签纸", c.barcodes, "卷筒标签"}));
    }
    close_translation();
    set_ui_language(0);
    set_program_folder("");
}

// Ctrl+N over a label whose barcode is current: the new label has no objects, and its
// page's own properties show at once, under the header of the label page; the position
// boxes no longer show the barcode's place.
TEST_F(MainWindowTest, CtrlNShowsTheNewLabelsPageProperties)
{
    // The new label's size is stored as the next default: in a folder of this test's own.
    QTemporaryDir folder;
    set_program_folder(folder.path().toStdString());
    add_current_barcode();
    auto* left = find<QLineEdit>("状左边框");
    auto* top = find<QLineEdit>("状顶边框");
    ASSERT_EQ(left->text().toStdString(), "8.22 mm");
    ASSERT_EQ(top->text().toStdString(), "7.53 mm");
    auto* pages = find<QTabWidget>("选择夹2");
    ASSERT_EQ(pages->currentIndex(), OBJ_BARCODE + 1);
    g_modified = false;

    window_->show();
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_));
    bool made = false;
    ui::testing::when_modal_opens([&](QWidget* modal) {
        if (modal->objectName() != "新建标签") {
            modal->close();
            return;
        }
        auto* width = modal->findChild<QLineEdit*>("标签宽度框");
        width->selectAll();
        QTest::keyClicks(width, "61");
        modal->findChild<QPushButton*>("确认")->click();
        made = true;
    });
    QTest::keyClick(window_, Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return made && !new_label_window_open(); }, 10000));
    EXPECT_TRUE(g_objects.empty());
    EXPECT_EQ(find<QComboBox>("图层组合框")->currentText().toStdString(), "----------标签页面----------");
    EXPECT_EQ(pages->currentIndex(), 1);
    EXPECT_EQ(pages->currentWidget()->objectName().toStdString(), "选择夹2_页面");
    EXPECT_EQ(find<QLineEdit>("属性_总宽框")->text().toStdString(), "61.00");
    EXPECT_TRUE(find<QLineEdit>("属性_总宽框")->isVisibleTo(window_));
    EXPECT_EQ(left->text().toStdString(), "0.00 mm");
    EXPECT_EQ(top->text().toStdString(), "0.00 mm");
    set_program_folder("");
}

} // namespace
} // namespace kv

namespace kv {
namespace {

// Values the settings file holds are the user's, not captions: in the Traditional UI the
// File menu names a recent label as it is called and opens it, and the settings window
// shows the addresses as stored and OK keeps them.
TEST_F(MainWindowTest, SettingsFileValuesAreShownAndKeptUntranslatedInTheTraditionalUi)
{
    QTemporaryDir folder;
    set_program_folder(folder.path().toStdString());
    struct ProgramFolderBack {
        ~ProgramFolderBack() { set_program_folder(""); }
    } folder_back;
    const std::string label = QDir(folder.path()).filePath("货品标签.kvd").toStdString();
    ASSERT_TRUE(g_document.save_label_file(label));
    g_modified = false;
    const std::string url = "https://例子.cn/条码/版本.txt";
    const std::string address = "条码组@例子.cn";
    ASSERT_TRUE(write_setting("Recent File List", "1", label));
    ASSERT_TRUE(write_setting(Setting::update_url, url));
    ASSERT_TRUE(write_setting(Setting::feedback_address, address));
    const text::testing::TraditionalUi traditional;
    // The main window's menus are translated as it opens.
    window_->close();
    settle();
    delete window_.data();
    reset_document_globals();
    window_ = open_main_window();
    settle();

    std::string shown;
    const auto settings_box = [&](const char* box) {
        return [this, &shown, box] {
            ui::testing::when_modal_opens([&shown, box](QWidget* modal) {
                shown = modal->findChild<QLineEdit*>(QString::fromUtf8(box))->text().toStdString();
                modal->findChild<QPushButton*>("确定按钮")->click();
            });
            EXPECT_TRUE(window_->run_command(CMD_SETTINGS));
        };
    };
    const struct {
        const char* what;
        std::function<void()> open_and_confirm; // notes in `shown` what its control shows
        std::string expected_shown;
        std::function<std::string()> kept;
        std::string expected_kept;
    } cases[] = {
        {"recent label",
         [&] {
             QAction* recent = find<QAction>("Recent1");
             shown = recent->text().toStdString();
             recent->trigger();
             settle();
         },
         "&1 货品标签", [] { return g_label_path; }, label},
        {"update address", settings_box("版本检查网址编辑框"), url, [] { return update_url_setting(); }, url},
        {"feedback address", settings_box("反馈地址编辑框"), address, [] { return feedback_address_setting(); },
         address},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        shown.clear();
        c.open_and_confirm();
        EXPECT_EQ(shown, c.expected_shown);
        EXPECT_EQ(c.kept(), c.expected_kept);
    }
}

} // namespace
} // namespace kv
