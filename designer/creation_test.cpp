// Drawing objects on the main canvas with real mouse events.

#include "designer/creation_handlers.h"
#include "designer/designer_canvas.h"
#include "designer/designer_state.h"
#include "designer/layer_list.h"
#include "designer/panel_defaults.h"
#include "designer/point_lists.h"

#include "document/globals.h"
#include "document/label_document.h"
#include "document/label_limits.h"
#include "platform/gdi/canvas.h"
#include "platform/ui/canvas_control.h"
#include "platform/ui/qt_test_env.h"
#include "render/env.h"
#include "render/picture.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace kv::designer {
namespace {

// The images and the canvas widget share this size, so a mouse position names the same pixel in
// both.
constexpr int W = 640, H = 480;

// Label units of a device pixel position at zoom 1 and origin 0.
float lx(int px) { return static_cast<float>(gdi::pixels_to_label_x(px)); }
float ly(int px) { return static_cast<float>(gdi::pixels_to_label_y(px)); }

// Runs the handlers as the main window would: Qt mouse events go to a canvas control whose
// callbacks are the real functions. File dialog, in-place editor and undo store are replaced by
// members that the tests set or read.
class Creation : public ::testing::Test {
protected:
    // The handlers work on global state, so everything is reset before the label is set up. One
    // test also calls this by hand for each of its cases, so it must be repeatable on the same
    // fixture.
    void SetUp() override
    {
        reset_document_globals();
        reset_designer_state();
        memory_layer_list().clear();
        g_document_open = true;
        g_page_setup.width = 100;
        g_page_setup.height = 60;
        g_page_setup.colour = 0xFFFFFF;
        g_page_setup.pattern = 1;
        // Size, mapping and background must agree on all three images, or comparing them would
        // report differences that no drawing caused.
        for (gdi::ImageCanvas* c : {&main_, &back_, &clean_}) {
            c->resize(W, H);
            c->set_mm100_mapping(96, 96);
            c->set_background_colour(0xC0C0C0);
        }
        render::g_view = render::DesignerView{};
        // The view keeps plain pointers to the fixture's images; TearDown clears them before those
        // images are destroyed.
        render::g_view.main_canvas = &main_;
        render::g_view.back_buffer = &back_;
        render::g_view.work_canvas2 = &clean_;
        // These callbacks capture the fixture and only note what the handlers asked for; no editor
        // or dialog window opens during a test.
        services().place_inplace_editor = [this](float a, float b, float c, float d) { editor_box_ = {a, b, c, d}; };
        services().reset_inplace_editor = [this] { editor_open_ = true; };
        services().hide_inplace_editor = [this] { editor_open_ = false; };
        services().choose_picture_file = [this](const std::string&) { return dialog_answer_; };
        // Counts the undo snapshots, so a test can require exactly one per drawing or none at all.
        undo_push_stand_in() = [this] { ++snapshots_; };

        canvas_ = std::make_unique<ui::CanvasControl>("主画板组件");
        canvas_->resize(W, H);
        // Without tracking Qt reports moves only while a button is held, but a polygon's outline
        // follows the mouse between clicks too.
        canvas_->setMouseTracking(true);
        canvas_->on_left_press = on_canvas_left_press;
        canvas_->on_mouse_move = on_canvas_mouse_move;
        canvas_->on_left_release = on_canvas_left_release;
        canvas_->on_double_click = on_canvas_double_click;
        // Only the release of the right button is connected here, and that is the event that
        // finishes a curve or polygon.
        canvas_->on_right_release = on_canvas_right_release;
        v_ruler_ = std::make_unique<ui::CanvasControl>("纵尺子画板");
        h_ruler_ = std::make_unique<ui::CanvasControl>("横尺子画板");
        // The vertical ruler passes true and the horizontal one false, which becomes the guide's
        // orientation 1 or 0.
        v_ruler_->on_left_press = [](int, int, int) { start_guide_drag_from_ruler(true); };
        h_ruler_->on_left_press = [](int, int, int) { start_guide_drag_from_ruler(false); };
        v_ruler_->on_left_release = [](int, int, int) { end_guide_drag_from_ruler(); };
        h_ruler_->on_left_release = [](int, int, int) { end_guide_drag_from_ruler(); };
        canvas_->show();
        g_canvas = DesignerCanvas{};
        // One full draw brings the images to a common start, so that later differences come from
        // drawing feedback.
        g_canvas.draw_all_objects();
    }
    void TearDown() override
    {
        // The undo hook captures this fixture and is global, so it has to go before the fixture
        // does.
        undo_push_stand_in() = nullptr;
        canvas_.reset();
        v_ruler_.reset();
        h_ruler_.reset();
        render::g_view = render::DesignerView{};
        reset_designer_state();
        reset_document_globals();
    }

    ui::CanvasControl* find_canvas() const
    {
        return QApplication::allWidgets().isEmpty() ? nullptr : canvas_.get();
    }
    // Sets the pending tool and mode, as a tool button would. The current tool changes only when
    // the next press adopts them, so the tests also cover that step.
    void tool(int t)
    {
        g_pending_tool = t;
        g_pending_mode = t == 0 ? CANVAS_MODE_SELECT : CANVAS_MODE_DRAW;
    }
    // Maps the handlers' key bits, 1 Ctrl, 2 Shift and 4 Alt, to Qt modifiers; 3 therefore means
    // Ctrl with Shift.
    static Qt::KeyboardModifiers mods(int keys)
    {
        Qt::KeyboardModifiers m;
        if (keys & 1)
            m |= Qt::ControlModifier;
        if (keys & 2)
            m |= Qt::ShiftModifier;
        if (keys & 4)
            m |= Qt::AltModifier;
        return m;
    }
    void press(int x, int y, int keys = 0) { QTest::mousePress(canvas_.get(), Qt::LeftButton, mods(keys), {x, y}); }
    void release(int x, int y, int keys = 0)
    {
        QTest::mouseRelease(canvas_.get(), Qt::LeftButton, mods(keys), {x, y});
    }
    // Builds the event by hand because QTest::mouseMove takes neither buttons nor modifiers. A
    // move has no button of its own, but the left one is reported as held. sendEvent returns after
    // the handler has run, so its effects can be checked at once.
    void move(int x, int y, int keys = 0)
    {
        const QPointF p(x, y);
        QMouseEvent e(QEvent::MouseMove, p, canvas_->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, mods(keys));
        QApplication::sendEvent(canvas_.get(), &e);
    }
    void right_click(int x, int y)
    {
        QTest::mousePress(canvas_.get(), Qt::RightButton, {}, {x, y});
        QTest::mouseRelease(canvas_.get(), Qt::RightButton, {}, {x, y});
    }
    // Moves through the midpoint before the end, so that at least one earlier outline has to be
    // erased; from (100,100) to (300,250) the middle move is at (200,175).
    void drag(int x1, int y1, int x2, int y2, int keys = 0)
    {
        press(x1, y1, keys);
        move((x1 + x2) / 2, (y1 + y2) / 2, keys);
        move(x2, y2, keys);
        release(x2, y2, keys);
    }
    // Compares every pixel of the visible image with the image kept without feedback, so a single
    // leftover outline pixel fails the test.
    bool screen_is_clean() { return main_.image() == clean_.image(); }

    gdi::ImageCanvas main_, back_, clean_;
    std::unique_ptr<ui::CanvasControl> canvas_, v_ruler_, h_ruler_;
    // Holds the box last passed for the in-place editor, in the order left, top, right, bottom.
    RectF editor_box_;
    bool editor_open_ = false;
    // Empty stands for a cancelled dialog; otherwise it is the path the dialog returns.
    std::optional<std::string> dialog_answer_;
    int snapshots_ = 0;
};

// ---------------------------------------------------------------- every kind from a drag

TEST_F(Creation, EachKindFromADragWithItsOutlineErased)
{
    // Some drags run from bottom right to top left, or from bottom left to top right, yet the
    // expected corners are always top left first: creation has to put them in order.
    struct Case {
        int tool;
        const char* name;
        int x1, y1, x2, y2;  // drag in device pixels
        PointF c1, c2;       // expected corners in label units
    };
    const Case cases[] = {
        {OBJ_LINE, "＼直线1", 300, 250, 100, 100, {lx(100), ly(100)}, {lx(300), ly(250)}},
        {OBJ_ELLIPSE, "○圆形1", 300, 250, 100, 100, {lx(100), ly(100)}, {lx(300), ly(250)}},
        {OBJ_RECTANGLE, "□矩形1", 100, 250, 300, 100, {lx(100), ly(100)}, {lx(300), ly(250)}},
        {OBJ_FILLED_RECT, "■填充矩形1", 100, 100, 300, 250, {lx(100), ly(100)}, {lx(300), ly(250)}},
        {OBJ_DIAMOND, "◇菱形1", 300, 250, 100, 100, {lx(100), ly(100)}, {lx(300), ly(250)}},
        {OBJ_TABLE, "≡表格1", 100, 100, 300, 250, {lx(100), ly(100)}, {lx(300), ly(250)}},
        {OBJ_TEXT, "Ｔ文字1", 100, 100, 300, 250, {lx(100), ly(100)}, {lx(300), ly(250)}},
        {OBJ_PARAGRAPH, "Ｔ段落1", 100, 100, 300, 250, {lx(100), ly(100)}, {lx(300), ly(250)}},
        {OBJ_DATA_SOURCE, "＠数据源1", 100, 100, 300, 250, {lx(100), ly(100)}, {lx(300), ly(250)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts on a fresh label, so every object is number 1 and its name ends in 1.
        // The framework's own SetUp and TearDown run around the loop as well, which is harmless
        // because both only reset and rebuild.
        SetUp();
        // SetUp does not clear this counter, so the snapshot of the case before would be counted
        // here.
        snapshots_ = 0;
        g_default_rect_style.rounded = true;  // rebuilt at the press: plain again
        tool(c.tool);
        press(c.x1, c.y1);
        move((c.x1 + c.x2) / 2, (c.y1 + c.y2) / 2);
        move(c.x2, c.y2);
        // Checked with the button still down. Without it, the clean screen expected after the
        // release would also pass if no outline had ever been drawn.
        EXPECT_FALSE(screen_is_clean()) << "no feedback drawn";
        release(c.x2, c.y2);
        ASSERT_EQ(g_objects.size(), 1);
        const LabelObject& o = g_objects[1];
        EXPECT_EQ(o.shape.kind, c.tool);
        EXPECT_EQ(o.name, c.name);
        EXPECT_EQ(o.shape.corners[0], c.c1);
        // A text's box follows its text when it is drawn.
        if (c.tool != OBJ_TEXT) {
            EXPECT_EQ(o.shape.corners[1], c.c2);
        }
        EXPECT_EQ(selected_index(), 1);
        EXPECT_EQ(memory_layer_list().text(0), c.name);
        EXPECT_TRUE(screen_is_clean()) << "feedback left on the screen";
        EXPECT_TRUE(g_canvas.outline_list.empty());
        EXPECT_EQ(g_drawing_active, 0);
        EXPECT_EQ(g_pending_tool, 0) << "back to the pointer";
        // Press, moves and release together make one undo step.
        EXPECT_EQ(snapshots_, 1);
        if (c.tool == OBJ_RECTANGLE) {
            EXPECT_FALSE(o.shape.rectangle.rounded);
        }
        TearDown();
    }
}

TEST_F(Creation, ClicksThatAreNoDragCreateNoBoxShape)
{
    // Every kind here needs movement between press and release, so five plain clicks leave the
    // label empty.
    for (int t : {OBJ_LINE, OBJ_ELLIPSE, OBJ_RECTANGLE, OBJ_FILLED_RECT, OBJ_DIAMOND}) {
        tool(t);
        press(100, 100);
        release(100, 100);
    }
    EXPECT_EQ(g_objects.size(), 0);
    // A line needs movement on one axis only; an ellipse on both.
    tool(OBJ_ELLIPSE);
    // The drag runs 200 pixels across and none down, so moved_y is false and the ellipse is
    // refused; the line below accepts the same drag.
    drag(100, 100, 300, 100);
    EXPECT_EQ(g_objects.size(), 0);
    tool(OBJ_LINE);
    drag(100, 100, 300, 100);
    ASSERT_EQ(g_objects.size(), 1);
    EXPECT_EQ(g_objects[1].shape.corners[0], (PointF{lx(100), ly(100)}));
    // A table click gives an empty box at the click.
    tool(OBJ_TABLE);
    // No move is sent: the empty box comes from the drag rectangle that the press handler sets to
    // the click point.
    press(50, 60);
    release(50, 60);
    ASSERT_EQ(g_objects.size(), 2);
    EXPECT_EQ(g_objects[2].shape.corners[0], (PointF{lx(50), ly(60)}));
    EXPECT_EQ(g_objects[2].shape.corners[1], (PointF{lx(50), ly(60)}));
}

TEST_F(Creation, ShiftConstrainsAndCtrlKeepsTheTool)
{
    tool(OBJ_RECTANGLE);
    // The drag is 300 by 100 pixels, but Shift makes both sides equal; one label unit of
    // difference is allowed for.
    drag(100, 100, 400, 200, KEYS_SHIFT_ONLY);
    ASSERT_EQ(g_objects.size(), 1);
    const PointF a = g_objects[1].shape.corners[0], b = g_objects[1].shape.corners[1];
    EXPECT_NEAR(b.x - a.x, b.y - a.y, 1.0f) << "a square";
    EXPECT_EQ(g_pending_tool, 0);

    tool(OBJ_LINE);
    // The 20 pixels of slope disappear, so both ends must share exactly the same y.
    drag(100, 100, 400, 120, KEYS_SHIFT_ONLY);
    EXPECT_EQ(g_objects[2].shape.corners[0].y, g_objects[2].shape.corners[1].y) << "horizontal";

    // Ctrl alone keeps the tool; Ctrl with Shift does not.
    tool(OBJ_ELLIPSE);
    drag(100, 100, 200, 200, KEYS_CTRL_ONLY);
    EXPECT_EQ(g_pending_tool, OBJ_ELLIPSE);
    // The tool is not chosen again before this drag, so a second ellipse proves that Ctrl kept it.
    drag(210, 210, 300, 300, KEYS_CTRL_ONLY);
    EXPECT_EQ(g_objects.size(), 4);
    // The fourth object on the label but the second ellipse: names are numbered within their kind.
    EXPECT_EQ(g_objects[4].name, "○圆形2");
    // Both keys give state 3, which is not equal to Ctrl alone, so the pending tool goes back to
    // 0.
    drag(310, 310, 350, 350, KEYS_CTRL_ONLY | KEYS_SHIFT_ONLY);
    EXPECT_EQ(g_pending_tool, 0);

    // [Edit] "Always" = 2: the tool stays after every object.
    g_edit_after_draw = 0;
    tool(OBJ_DIAMOND);
    drag(100, 100, 200, 200);
    EXPECT_EQ(g_pending_tool, OBJ_DIAMOND);
}

TEST_F(Creation, EscEndsTheDragWithoutAnObject)
{
    tool(OBJ_RECTANGLE);
    press(100, 100);
    move(200, 200);
    // Esc arrives while the button is down, and the release that follows must not create the
    // rectangle after all.
    EXPECT_TRUE(on_escape_key());
    EXPECT_TRUE(screen_is_clean());
    release(200, 200);
    EXPECT_EQ(g_objects.size(), 0);
    // With no drawing active and no gesture running, the handler reports that it did not use the
    // key.
    EXPECT_FALSE(on_escape_key());

    // Esc while a polygon is drawn drops its points.
    tool(OBJ_POLYGON);
    press(100, 100);
    release(100, 100);
    press(200, 100);
    release(200, 100);
    // The button is up here, but a polygon stays active between its clicks, so Esc still ends it.
    EXPECT_TRUE(on_escape_key());
    // One zero point, not an empty list, is the idle state that the next polygon's first press
    // relies on.
    EXPECT_EQ(g_polygon_points.points, (std::vector<PointF>{PointF{}}));
    EXPECT_EQ(g_polygon_in_progress, 0);
}

TEST_F(Creation, GuideLinesFromEitherRuler)
{
    clear_selection();
    selected_index() = 0;
    struct Case {
        ui::CanvasControl* ruler;
        int orientation;
    } cases[] = {{v_ruler_.get(), 1}, {h_ruler_.get(), 0}};
    for (const Case& c : cases) {
        // The press goes to the ruler but the moves and the release to the canvas, as when the
        // mouse is dragged off the ruler. The canvas sees no press, so the ruler handler must have
        // prepared the drawing.
        QTest::mousePress(c.ruler, Qt::LeftButton, {}, {5, 5});
        EXPECT_EQ(g_current_tool, TOOL_GUIDE_LINE);
        move(150, 90);
        move(200, 120);
        release(200, 120);
        ASSERT_FALSE(g_guide_lines.empty());
        const GuideLine& g = g_guide_lines.last();
        EXPECT_EQ(g.orientation, c.orientation);
        // A vertical line keeps only its x and a horizontal one only its y: the same release at
        // (200,120) gives lx(200) in the first case and ly(120) in the second.
        EXPECT_EQ(g.position, c.orientation == 1 ? lx(200) : ly(120));
        // The current guide is a position counted from 1, so after each drag it equals the number
        // of guides.
        EXPECT_EQ(current_guide(), g_guide_lines.size());
        EXPECT_EQ(selected_index(), 0);
    }
    EXPECT_EQ(g_objects.size(), 0);
    EXPECT_EQ(g_guide_lines.size(), 2);
    // A release on the ruler itself adds nothing.
    tool(OBJ_RECTANGLE);
    // Known values for the ruler press to save. The release must bring back these, not the pending
    // rectangle tool chosen above.
    g_canvas_mode = CANVAS_MODE_SELECT;
    g_current_tool = 0;
    QTest::mousePress(v_ruler_.get(), Qt::LeftButton, {}, {5, 5});
    QTest::mouseRelease(v_ruler_.get(), Qt::LeftButton, {}, {5, 5});
    EXPECT_EQ(g_current_tool, 0);
    EXPECT_EQ(g_canvas_mode, CANVAS_MODE_SELECT);
    EXPECT_EQ(g_guide_lines.size(), 2);
}

// ---------------------------------------------------------------- polygons and curves

TEST_F(Creation, PolygonFinishedThreeWays)
{
    const std::vector<PointF> want = {{lx(100), ly(100)}, {lx(300), ly(100)}, {lx(200), ly(300)}};
    // Places (100,100), (300,100) and (200,300), each with press and release, then moves 20 pixels
    // on. The last move ends at (220,320), far from the first vertex, so the polygon is left open
    // and not snapped for the ending under test.
    auto three_vertices = [&] {
        tool(OBJ_POLYGON);
        for (auto [x, y] : {std::pair{100, 100}, {300, 100}, {200, 300}}) {
            press(x, y);
            release(x, y);
            move(x + 20, y + 20);
        }
    };
    // Close snap: the mouse comes within 10 pixels of the first vertex.
    three_vertices();
    move(105, 104);
    EXPECT_EQ(g_polygon_close_snap, 1);
    // The press at (105,104) closes the polygon and adds no vertex of its own; the result holds
    // exactly the three expected points.
    press(105, 104);
    release(105, 104);
    ASSERT_EQ(g_objects.size(), 1);
    EXPECT_EQ(g_objects[1].shape.polygon.points, want);
    EXPECT_EQ(g_objects[1].shape.corners[0], (PointF{lx(100), ly(100)}));
    // The box spans x from 100 to 300 and y from 100 to 300, though no vertex lies at (300,300).
    EXPECT_EQ(g_objects[1].shape.corners[1], (PointF{lx(300), ly(300)}));
    EXPECT_EQ(g_objects[1].name, "☆多边形1");
    EXPECT_EQ(g_polygon_points.points, (std::vector<PointF>{PointF{}}));
    EXPECT_TRUE(screen_is_clean());

    // Right button: no test against the point.
    three_vertices();
    // The click is far from all vertices and still neither adds a point nor drops one.
    right_click(500, 400);
    ASSERT_EQ(g_objects.size(), 2);
    EXPECT_EQ(g_objects[2].shape.polygon.points, want);

    // Double click on the last vertex.
    three_vertices();
    // This press places the fourth vertex. The double click then lands on the same point, so the
    // check for a missed last vertex leaves it in place.
    press(400, 300);
    release(400, 300);
    QTest::mouseDClick(canvas_.get(), Qt::LeftButton, {}, {400, 300});
    ASSERT_EQ(g_objects.size(), 3);
    auto four = want;
    four.push_back({lx(400), ly(300)});
    EXPECT_EQ(g_objects[3].shape.polygon.points, four);
    EXPECT_EQ(g_objects[3].name, "☆多边形3");
    EXPECT_EQ(g_polygon_in_progress, 0);

    // Ctrl switches the snap off.
    three_vertices();
    // The same position snapped in the first part, so only the Ctrl key can make the difference
    // here.
    move(105, 104, KEYS_CTRL_ONLY);
    EXPECT_EQ(g_polygon_close_snap, 0);
}

TEST_F(Creation, CurveFromItsControlPoints)
{
    tool(OBJ_CURVE);
    // The press sets the first point and the release at (200,200) the second. The next press at
    // (300,100) adds nothing, because the list is no longer idle; its release adds the third.
    press(100, 100);
    move(150, 200);
    move(200, 200);
    release(200, 200);
    press(300, 100);
    move(300, 100);
    release(300, 100);
    EXPECT_EQ(g_curve_in_progress, 1);
    // The right click adds (400,100) and then finishes the curve, which makes four control points.
    right_click(400, 100);
    ASSERT_EQ(g_objects.size(), 1);
    const ShapeRecord& s = g_objects[1].shape;
    EXPECT_EQ(s.kind, OBJ_CURVE);
    EXPECT_EQ(g_objects[1].name, "§曲线1");
    const std::vector<PointF> want = {{lx(100), ly(100)}, {lx(200), ly(200)}, {lx(300), ly(100)}, {lx(400), ly(100)}};
    EXPECT_EQ(s.curve.points, want);
    EXPECT_EQ(s.curve.roughness, 4);
    PointF lo, hi;
    // The bounds are worked out again with the roughness checked just above, so the corners are
    // compared with the line as it is drawn.
    ASSERT_TRUE(smoothed_bounds(want, 4, lo, hi));
    EXPECT_EQ(s.corners[0], lo);
    EXPECT_EQ(s.corners[1], hi);
    // The control point at y 200 only pulls the line towards it, so the lower edge must stay above
    // that point.
    EXPECT_LT(hi.y, ly(200)) << "bounds of the smoothed line, not of the points";
    EXPECT_EQ(g_curve_in_progress, 0);
    EXPECT_EQ(g_canvas_mode, CANVAS_MODE_SELECT);
    EXPECT_TRUE(screen_is_clean());

    // Finished by a double click.
    tool(OBJ_CURVE);
    press(100, 300);
    move(200, 350);
    release(200, 350);
    // The position matches the last point, so it is kept, and the curve consists of its two points
    // only.
    QTest::mouseDClick(canvas_.get(), Qt::LeftButton, {}, {200, 350});
    ASSERT_EQ(g_objects.size(), 2);
    EXPECT_EQ(g_objects[2].shape.curve.points,
              (std::vector<PointF>{{lx(100), ly(300)}, {lx(200), ly(350)}}));
    EXPECT_EQ(g_curve_points.points, (std::vector<PointF>{PointF{}}));
}

// ---------------------------------------------------------------- text and paragraphs

TEST_F(Creation, ClickedTextAndParagraphTakeTheirMeasuredSize)
{
    tool(OBJ_TEXT);
    press(100, 100);
    release(100, 100);
    ASSERT_EQ(g_objects.size(), 1);
    const TextProps t = start_text_template();
    // Width and height of one character in the template's font, from which the expected box is
    // worked out.
    const int w = measure_variant_text_width(t.font), h = measure_variant_text_height(t.font);
    EXPECT_GT(w, 0);
    EXPECT_GT(h, w);
    EXPECT_EQ(g_objects[1].shape.text.text, "000001");
    // The default text has six characters on one line, so the box is 6 * w wide and h high.
    EXPECT_EQ(g_objects[1].shape.corners[1], (PointF{lx(100) + 6 * w, ly(100) + h}));
    // Measuring is one point below the font, and not cumulative.
    EXPECT_EQ(measure_variant_text_width(t.font), w);
    FontProps smaller = t.font;
    smaller.size -= 1;
    EXPECT_LE(measure_variant_text_height(smaller), h);

    tool(OBJ_PARAGRAPH);
    press(200, 200);
    release(200, 200);
    ASSERT_EQ(g_objects.size(), 2);
    const LabelObject& p = g_objects[2];
    EXPECT_EQ(p.shape.kind, OBJ_PARAGRAPH);
    EXPECT_TRUE(p.shape.paragraph.lines.empty());
    // The box is one text height plus 16 high and ten text heights wide. With a text height of 400
    // it would be 416 high and 4000 wide.
    const float bh = p.shape.corners[1].y - p.shape.corners[0].y - 16;
    EXPECT_GT(bh, 0);
    EXPECT_EQ(p.shape.corners[1].x - p.shape.corners[0].x, 10 * bh);
    // A new paragraph opens the in-place editor at once, placed exactly over the object's box.
    EXPECT_TRUE(editor_open_);
    EXPECT_EQ(editor_box_, (RectF{p.shape.corners[0].x, p.shape.corners[0].y, p.shape.corners[1].x,
                                  p.shape.corners[1].y}));
}

TEST_F(Creation, OnlyTheFreshEmptyParagraphGivesWay)
{
    // A bound paragraph from the file has no lines of its own: it stays.
    LabelObject bound;
    bound.name = "Ｔ段落1";
    bound.shape.kind = OBJ_PARAGRAPH;
    bound.shape.paragraph.lines.clear();
    bound.shape.paragraph.content_mode = CONTENT_FIELD;
    g_objects.push_back(bound);
    // The object was pushed straight into the array, so the layer list has to be filled again to
    // match.
    g_canvas.fill_layer_combo();
    tool(OBJ_RECTANGLE);
    drag(100, 100, 200, 200);
    ASSERT_EQ(g_objects.size(), 2);
    EXPECT_EQ(g_objects[1].name, "Ｔ段落1");

    // A new paragraph left empty is replaced by the next one, which takes its name.
    tool(OBJ_PARAGRAPH);
    drag(100, 300, 300, 350);
    ASSERT_EQ(g_objects.size(), 3);
    // The bound paragraph already holds number 1, so the new one becomes number 2.
    EXPECT_EQ(g_objects[3].name, "Ｔ段落2");
    tool(OBJ_PARAGRAPH);
    drag(50, 50, 250, 90);
    // The count stays at 3: the untouched paragraph was removed before the new one took its place
    // and its name.
    ASSERT_EQ(g_objects.size(), 3);
    EXPECT_EQ(g_objects[3].name, "Ｔ段落2");
    EXPECT_EQ(g_objects[3].shape.corners[0], (PointF{lx(50), ly(50)}));
    // The layer list has one entry more than there are objects, here 3 + 1.
    EXPECT_EQ(memory_layer_list().count(), 4);

    // Any other object drawn next removes it too, but gets a name of its own kind.
    tool(OBJ_ELLIPSE);
    drag(100, 100, 200, 200);
    ASSERT_EQ(g_objects.size(), 3);
    EXPECT_EQ(g_objects[3].name, "○圆形1");
    // The newest object stands at the top of the layer list.
    EXPECT_EQ(memory_layer_list().text(0), "○圆形1");
    EXPECT_EQ(memory_layer_list().count(), 4);

    // A paragraph that got its text stays.
    tool(OBJ_PARAGRAPH);
    drag(100, 300, 300, 350);
    g_objects.last().shape.paragraph.text = "abc";
    g_objects.last().shape.paragraph.lines = {"abc"};
    tool(OBJ_PARAGRAPH);
    drag(100, 400, 300, 450);
    // Three objects, the paragraph with its text and the new empty one make five.
    EXPECT_EQ(g_objects.size(), 5);
}

// ---------------------------------------------------------------- barcodes

TEST_F(Creation, LinearBarcodeHeightsAndModuleWidth)
{
    struct Case {
        int type;
        float magnification;
        float want_height;
    } cases[] = {{33, 0, 1607}, {24, 4, 2593}, {23, 4, 2131}};
    for (const Case& c : cases) {
        // Stands in for the record builder and must return 1, or the release would create nothing.
        // The case is captured by value, because the callback stays installed after the loop has
        // ended.
        services().build_new_object_record = [c](int kind) {
            build_default_record(kind);
            // The default record comes first, since building it afterwards would overwrite the
            // type and magnification set here.
            g_default_barcode_style.type = c.type;
            g_default_barcode_style.options.ean.magnification = c.magnification;
            return 1;
        };
        tool(OBJ_BARCODE);
        press(100, 100);
        release(100, 100);
        const LabelObject& o = g_objects.last();
        EXPECT_EQ(o.shape.kind, OBJ_BARCODE);
        EXPECT_EQ(o.shape.corners[0], (PointF{lx(100), ly(100)}));
        EXPECT_FLOAT_EQ(o.shape.corners[1].y - o.shape.corners[0].y, c.want_height);
        // A click leaves the module width at 10, so the symbol measured at that width must fill
        // the box from side to side.
        const float symbol = services().linear_symbol_width(o.shape.barcode, o.shape.barcode.data, 10.0f);
        EXPECT_GT(symbol, 0.0f);
        EXPECT_NEAR(o.shape.corners[1].x - o.shape.corners[0].x, symbol, 0.01);
    }
    EXPECT_EQ(g_objects.last().name, "＃条码3");

    // A drag sets the module width from its length and keeps the dragged height.
    services().build_new_object_record = build_default_record;
    tool(OBJ_BARCODE);
    drag(100, 100, 500, 200);
    const ShapeRecord& s = g_objects.last().shape;
    // At module width 10 one module takes 10 * 2.54 = 25.4 label units, so this division gives the
    // number of modules in the symbol.
    const double modules = services().linear_symbol_width(s.barcode, s.barcode.data, 10.0f) / (10.0 * 2.54);
    ASSERT_GT(modules, 0.0);
    const double length = lx(500) - lx(100);
    // The length is shared among the modules and rounded to a whole width, never below 5. A length
    // of 10000 over 95 modules gives 41.44, which becomes 41.
    EXPECT_EQ(s.barcode.options.module_width, std::max(5.0, std::round(length / modules / 2.54)));
    EXPECT_EQ(s.corners[1].y, ly(200));
    // Because the module width was rounded, the box follows the symbol and need not end exactly
    // where the drag did.
    EXPECT_NEAR(s.corners[1].x - s.corners[0].x,
                services().linear_symbol_width(s.barcode, s.barcode.data, s.barcode.options.module_width), 0.01);
    // The width found from the drag is also written back to the default style.
    EXPECT_EQ(g_default_barcode_style.options.module_width, s.barcode.options.module_width);
    EXPECT_TRUE(screen_is_clean());
}

// The designer's own encoding service, as the program runs it: no stand-in encoder.
TEST_F(Creation, QrSizeFromAClickAndFromADrag)
{
    tool(OBJ_2D_BARCODE);
    press(100, 100);
    release(100, 100);
    ASSERT_EQ(g_objects.size(), 1);
    const ShapeRecord& s = g_objects[1].shape;
    ASSERT_EQ(s.barcode_2d.rows.size(), 21u) << "version 1";
    EXPECT_EQ(s.barcode_2d.module_size, 20.0f);
    // 21 modules * 20 * 2.54 = 1066.8 label units on each side.
    EXPECT_NEAR(s.corners[1].x - s.corners[0].x, 1066.8, 1e-3);
    EXPECT_NEAR(s.corners[1].y - s.corners[0].y, 1066.8, 1e-3);
    // The object keeps the inputs its symbol was encoded from; right after creation they must
    // equal the current ones.
    EXPECT_EQ(s.barcode_2d.cached_data, s.barcode_2d.data);
    EXPECT_EQ(s.barcode_2d.cached_module_size, 20.0f);
    EXPECT_EQ(s.barcode_2d.cached_qr, s.barcode_2d.qr);
    EXPECT_EQ(g_objects[1].name, "◎二维条码1");
    EXPECT_TRUE(screen_is_clean());

    // A drag 4000 wide and 1000 high: the width sets the module size, the symbol is square.
    struct Case {
        int rotation;
        // The symbol has 21 modules of 2.54 units per step of size. Unrotated, the width counts:
        // 4000 / (21 * 2.54) = 74.991. At 90 degrees the height does: 1000 / 53.34 = 18.748.
        float want_module;
    } cases[] = {{0, 74.991f}, {90, 18.748f}};
    for (const Case& c : cases) {
        build_default_record(OBJ_2D_BARCODE);
        g_default_2d_barcode_style.rotation = c.rotation;
        // No mouse is used here: the tool and the drag rectangle are set by hand, as the handlers
        // would leave them before creation.
        g_current_tool = OBJ_2D_BARCODE;
        g_canvas.drag_rect = {1000, 1000, 5000, 2000};
        g_canvas.create_object_from_drag();
        const ShapeRecord& d = g_objects.last().shape;
        EXPECT_FLOAT_EQ(d.barcode_2d.module_size, c.want_module);
        EXPECT_NEAR(d.corners[1].x - d.corners[0].x, 21 * c.want_module * 2.54, 0.01);
        EXPECT_NEAR(d.corners[1].y - d.corners[0].y, 21 * c.want_module * 2.54, 0.01);
    }
    // Along one axis only: the page's module size stays.
    build_default_record(OBJ_2D_BARCODE);
    // With no height the drag is not taken as a size, so the module size stays at 20 instead of
    // following the 4000 wide side.
    g_canvas.drag_rect = {1000, 1000, 5000, 1000};
    g_canvas.create_object_from_drag();
    EXPECT_EQ(g_objects.last().shape.barcode_2d.module_size, 20.0f);
    // Data that does not encode: no width, one row's height.
    build_default_record(OBJ_2D_BARCODE);
    g_default_2d_barcode_style.data.clear();
    g_canvas.drag_rect = {1000, 1000, 1000, 1000};
    g_canvas.create_object_from_drag();
    EXPECT_EQ(g_objects.last().shape.corners[1].x, 1000.0f);
    EXPECT_NEAR(g_objects.last().shape.corners[1].y, 1000 + 20 * 2.54, 1e-3);
}

// ---------------------------------------------------------------- pictures

class Pictures : public Creation {
protected:
    // Adds two picture files to the base set-up. They differ in size, colour and format, so a test
    // can tell from the box or the image which one was used. The temporary folder is deleted
    // together with the fixture.
    void SetUp() override
    {
        Creation::SetUp();
        ASSERT_TRUE(dir_.isValid());
        QImage img(200, 100, QImage::Format_RGB32);
        img.fill(Qt::red);
        bmp_ = dir_.filePath("red.bmp").toStdString();
        ASSERT_TRUE(img.save(QString::fromStdString(bmp_), "BMP"));
        QImage other(30, 20, QImage::Format_RGB32);
        other.fill(Qt::blue);
        png_ = dir_.filePath("blue.png").toStdString();
        ASSERT_TRUE(other.save(QString::fromStdString(png_), "PNG"));
    }
    QTemporaryDir dir_;
    std::string bmp_, png_;
};

TEST_F(Pictures, FromTheDialogAndFromTheLibrary)
{
    // A click with the embedded source takes the picture's own size.
    dialog_answer_ = bmp_;
    tool(OBJ_PICTURE);
    press(100, 100);
    release(100, 100);
    ASSERT_EQ(g_objects.size(), 1);
    // A copy: the imports below grow the array.
    const ShapeRecord s = g_objects[1].shape;
    EXPECT_EQ(s.kind, OBJ_PICTURE);
    EXPECT_EQ(s.picture.source, PIC_EMBEDDED);
    // The picture is 200 by 100 pixels, so the far corner lies that far from the click, in label
    // units.
    EXPECT_EQ(s.corners[1], (PointF{lx(100) + lx(200), ly(100) + ly(100)}));
    EXPECT_FALSE(s.picture.image.empty());
    EXPECT_EQ(g_objects[1].name, "※图片1");

    // A cancelled dialog creates nothing and takes no name.
    dialog_answer_.reset();
    tool(OBJ_PICTURE);
    drag(100, 100, 200, 200);
    EXPECT_EQ(g_objects.size(), 1);
    EXPECT_TRUE(screen_is_clean());
    // The cancelled attempt used up no number, so the next picture is still the second.
    EXPECT_EQ(g_canvas.next_object_name(OBJ_PICTURE), "※图片2");

    // The library: at the label's origin, sized to the picture, with that picture's image.
    ASSERT_TRUE(import_library_picture(png_));
    ASSERT_EQ(g_objects.size(), 2);
    const ShapeRecord& lib = g_objects[2].shape;
    EXPECT_EQ(lib.corners[0], (PointF{0, 0}));
    EXPECT_EQ(lib.corners[1], (PointF{lx(30), ly(20)}));
    EXPECT_EQ(lib.picture.image, render::load_picture_file(png_));
    // A picture from an earlier creation must not end up in the import, although both go through
    // the same default style.
    EXPECT_NE(lib.picture.image, s.picture.image);
    EXPECT_EQ(selected_index(), 2);
    // A missing file is refused before anything changes, so the object count below stays the same.
    EXPECT_FALSE(import_library_picture(dir_.filePath("missing.png").toStdString()));
    EXPECT_EQ(g_objects.size(), 2);

    // A full label takes no import: the bound is said, and the picture is not even read.
    const LabelObject picture = g_objects[1];
    // Fills the array to the limit directly, since drawing that many objects would be slow and
    // would change the undo count.
    g_objects.storage().assign(MAX_LABEL_OBJECTS, picture);
    std::vector<std::string> said;
    services().show_error_message = [&](const std::string& text) { said.push_back(text); };
    // A copy taken before the call; comparing image and path with it afterwards shows that the
    // refused file never reached the default style.
    const PictureProps style = g_default_picture_style;
    const int steps = snapshots_;
    EXPECT_FALSE(import_library_picture(bmp_));
    EXPECT_EQ(said, std::vector<std::string>{"标签的对象已达上限，不能再添加对象！"});
    EXPECT_EQ(g_objects.size(), MAX_LABEL_OBJECTS);
    EXPECT_EQ(g_default_picture_style.image, style.image);
    EXPECT_EQ(g_default_picture_style.path, style.path);
    EXPECT_EQ(snapshots_, steps);
}

} // namespace
} // namespace kv::designer
