// Selecting, moving, resizing and copying objects on the main canvas with real mouse events.

#include "designer/creation_handlers.h"
#include "designer/designer_canvas.h"
#include "designer/designer_state.h"
#include "designer/layer_list.h"
#include "designer/selection_handlers.h"

#include "document/globals.h"
#include "document/label_document.h"
#include "document/label_format.h"
#include "platform/gdi/canvas.h"
#include "platform/ui/canvas_control.h"
#include "platform/ui/qt_test_env.h"
#include "render/env.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace kv::designer {
namespace {

constexpr int W = 640, H = 480;

// Label units of a device pixel position at zoom 1 and origin 0.
float lx(int px) { return static_cast<float>(gdi::pixels_to_label_x(px)); }
// Returns float so that results compare directly with the stored corners. Like lx, it gives label
// units only while the zoom is 1 and the origin 0, as most tests here leave them.
float ly(int px) { return static_cast<float>(gdi::pixels_to_label_y(px)); }
// The pixel nearest to a canvas position.
int px_of(double canvas) { return static_cast<int>(std::lround(canvas * 96.0 / 2540.0)); }

// Drives the canvas handlers through a real CanvasControl, with three image canvases standing in
// for the screen and its buffers. The designer's state is global, so the fixture resets it before
// and after a test, and the tests read results from the globals, the layer list and the pixels.
class SelectMode : public ::testing::Test {
protected:
    // ResizeByEachHandle also calls SetUp and TearDown inside its loop, so SetUp must work on a
    // fixture that is already set up and TearDown must tolerate being run twice in a row.
    void SetUp() override
    {
        reset_document_globals();
        reset_designer_state();
        memory_layer_list().clear();
        g_document_open = true;
        g_page_setup.width = 160;
        g_page_setup.height = 120;
        g_page_setup.colour = 0xFFFFFF;
        g_page_setup.pattern = 1;
        // The three canvases need the same size and mapping: images are compared pixel by pixel,
        // and one logical unit has to mean the same distance on all of them.
        for (gdi::ImageCanvas* c : {&main_, &back_, &clean_}) {
            c->resize(W, H);
            c->set_mm100_mapping(96, 96);
            c->set_background_colour(0xC0C0C0);
        }
        render::g_view = render::DesignerView{};
        render::g_view.main_canvas = &main_;
        render::g_view.back_buffer = &back_;
        render::g_view.work_canvas2 = &clean_;
        // The same function that back_with_marks() calls, so the expected and the drawn marks come
        // from one source.
        render::g_view.draw_selection_marks = paint_selection_marks;
        // Counts undo steps instead of storing them. The lambda holds this, so TearDown has to
        // remove it before the fixture goes away.
        undo_push_stand_in() = [this] { ++snapshots_; };
        // A value outside 1 to 3 draws no assistance lines, which would otherwise cross the whole
        // canvas in the compared images.
        assistance_line_style() = 0;

        canvas_ = std::make_unique<ui::CanvasControl>("主画板组件");
        canvas_->resize(W, H);
        canvas_->setMouseTracking(true);
        canvas_->on_left_press = on_canvas_left_press;
        canvas_->on_mouse_move = on_canvas_mouse_move;
        canvas_->on_left_release = on_canvas_left_release;
        canvas_->on_right_press = [](int x, int y, int keys) { on_canvas_right_press(x, y, keys); };
        canvas_->on_right_release = on_canvas_right_release;
        canvas_->show();
        g_canvas = DesignerCanvas{};
        // Draws the empty page, so the images hold a defined picture before the first event.
        g_canvas.draw_all_objects();
    }
    void TearDown() override
    {
        undo_push_stand_in() = nullptr;
        canvas_.reset();
        // The view points at main_, back_ and clean_, which are members of this fixture and die
        // with it.
        render::g_view = render::DesignerView{};
        reset_designer_state();
        reset_document_globals();
    }

    static Qt::KeyboardModifiers mods(int keys)
    {
        // Bit 1 becomes Ctrl and bit 2 Shift. KEYS_CTRL_ONLY and KEYS_SHIFT_ONLY have to carry
        // these bits, because the tests pass those constants as keys.
        Qt::KeyboardModifiers m;
        if (keys & 1)
            m |= Qt::ControlModifier;
        if (keys & 2)
            m |= Qt::ShiftModifier;
        return m;
    }
    void press(int x, int y, int keys = 0) { QTest::mousePress(canvas_.get(), Qt::LeftButton, mods(keys), {x, y}); }
    void release(int x, int y, int keys = 0)
    {
        QTest::mouseRelease(canvas_.get(), Qt::LeftButton, mods(keys), {x, y});
    }
    void move(int x, int y, int keys = 0)
    {
        const QPointF p(x, y);
        // The left button is reported as held even for the hover moves before a press, so what
        // tells a drag from a hover in these tests is the press that came before, not the button
        // state of the event.
        QMouseEvent e(QEvent::MouseMove, p, canvas_->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, mods(keys));
        QApplication::sendEvent(canvas_.get(), &e);
    }
    void right_press(int x, int y) { QTest::mousePress(canvas_.get(), Qt::RightButton, {}, {x, y}); }
    // Hover, press, two moves and release.
    void drag(int x1, int y1, int x2, int y2, int keys = 0)
    {
        // Hovering beside the start and then on it lets the move handler work out the hover handle
        // for that pixel before the press arrives.
        move(x1 + 1, y1);
        move(x1, y1);
        press(x1, y1, keys);
        // The halfway stop makes the preview appear at least twice, so an outline that is not
        // erased before the next would show up in the image comparison.
        move((x1 + x2) / 2, (y1 + y2) / 2, keys);
        move(x2, y2, keys);
        release(x2, y2, keys);
    }
    void click(int x, int y, int keys = 0)
    {
        move(x + 1, y);
        move(x, y);
        press(x, y, keys);
        release(x, y, keys);
    }

    int32_t add(int kind, PointF a, PointF b)
    {
        LabelObject o;
        // The name is taken before the object is added, so the count it is built from does not
        // include the new object.
        o.name = g_canvas.next_object_name(kind);
        o.shape.kind = kind;
        o.shape.corners = {a, b};
        // Three points forming a right triangle that fills the box from a to b: its extremes equal
        // the corners, which the resize tests depend on.
        if (kind == OBJ_POLYGON)
            o.shape.polygon.points = {a, PointF{b.x, a.y}, b};
        g_objects.push_back(o);
        // Objects are numbered from 1, so the size after the push is the new object's index.
        return g_objects.size();
    }
    // An object whose corners are the label points of two pixel positions.
    int32_t add_px(int kind, int x1, int y1, int x2, int y2)
    {
        return add(kind, {lx(x1), ly(y1)}, {lx(x2), ly(y2)});
    }
    void redraw()
    {
        // The layer list is filled as well as the canvas, because selecting an object also makes
        // its entry current there.
        g_canvas.fill_layer_combo();
        g_canvas.draw_all_objects();
    }

    // The back buffer with the marks of the selection drawn over it.
    QImage back_with_marks()
    {
        // Builds the image the main canvas should show when no band or outline is left on it. The
        // marks are painted on a copy by pointing main_canvas at it for a moment, so main_ itself
        // is untouched.
        gdi::ImageCanvas expected;
        expected.set_image(back_.image());
        expected.set_mm100_mapping(96, 96);
        // Painting overwrites mark_corners(). The values are put back afterwards so that a
        // comparison in the middle of a test does not alter the state the next gesture starts
        // from.
        const std::array<PointF, 2> corners = mark_corners();
        render::g_view.main_canvas = &expected;
        // The current object is painted before the listed ones, and the list in its own order;
        // where marks overlap, the order decides which pixels stay on top.
        if (selected_index() != 0)
            paint_selection_marks(selected_index());
        for (int32_t i : selection())
            paint_selection_marks(i);
        render::g_view.main_canvas = &main_;
        mark_corners() = corners;
        return expected.image();
    }
    RectF corners_of(int32_t i) const
    {
        const ShapeRecord& s = g_objects[i].shape;
        return {s.corners[0].x, s.corners[0].y, s.corners[1].x, s.corners[1].y};
    }

    gdi::ImageCanvas main_, back_, clean_;
    std::unique_ptr<ui::CanvasControl> canvas_;
    // SetUp does not set this back to zero, so a test that counts the steps of one gesture clears
    // it first.
    int snapshots_ = 0;
};

// ---------------------------------------------------------------- selecting

TEST_F(SelectMode, ClickShiftClickAndRubberBand)
{
    // Objects 2, 5 and 7 on the top row, the others below.
    const int top[] = {0, 0, 60, 0, 0, 200, 0, 340};
    // The table is indexed by object number, and 0 puts the object in the lower row. Object 5 gets
    // x 200 to 260 and y 60 to 100; object 3 gets x 250 to 300 and y 300 to 340.
    for (int i = 1; i <= 7; ++i) {
        if (top[i] != 0)
            add_px(OBJ_RECTANGLE, top[i], 60, top[i] + 60, 100);
        else
            add_px(OBJ_RECTANGLE, 40 + 70 * i, 300, 90 + 70 * i, 340);
    }
    redraw();

    click(80, 80);
    EXPECT_EQ(selected_index(), 2);
    EXPECT_TRUE(selection().empty());
    // A click on the canvas must carry over to the layer list, whose current entry is compared by
    // name.
    EXPECT_EQ(memory_layer_list().text(memory_layer_list().current()), g_objects[2].name);
    EXPECT_EQ(main_.image(), back_with_marks());

    // Shift adds, and the current object joins first; Shift on a member removes it.
    click(230, 80, KEYS_SHIFT_ONLY);
    EXPECT_EQ(selected_index(), 0);
    // Shift keeps the order in which objects were added, while a band lists them from the top
    // layer down.
    EXPECT_EQ(selection(), (std::vector<int32_t>{2, 5}));
    click(370, 80, KEYS_SHIFT_ONLY);
    EXPECT_EQ(selection(), (std::vector<int32_t>{2, 5, 7}));
    click(230, 80, KEYS_SHIFT_ONLY);
    EXPECT_EQ(selection(), (std::vector<int32_t>{2, 7}));
    // Ctrl with Shift is a plain click: the object alone becomes current.
    click(230, 80, KEYS_SHIFT_ONLY | KEYS_CTRL_ONLY);
    EXPECT_EQ(selected_index(), 5);
    EXPECT_TRUE(selection().empty());
    EXPECT_EQ(snapshots_, 0) << "clicks change nothing that is stored";

    // A band around 2, 5 and 7 lists them top layer first, in either drag direction.
    for (const auto& [x1, y1, x2, y2] : {std::array{20, 40, 450, 200}, std::array{450, 200, 20, 40}}) {
        snapshots_ = 0;
        drag(x1, y1, x2, y2);
        EXPECT_EQ(selection(), (std::vector<int32_t>{7, 5, 2}));
        EXPECT_EQ(selected_index(), 0);
        // Selecting by band records one undo step, unlike the clicks above, although no object
        // changed.
        EXPECT_EQ(snapshots_, 1);
        EXPECT_EQ(main_.image(), back_with_marks()) << "the band is gone, the marks are drawn";
    }
    // A band that cuts an object's box leaves it out; one around a single object makes it current.
    drag(50, 50, 220, 120);
    EXPECT_EQ(selected_index(), 2);
    EXPECT_TRUE(selection().empty());
    // Around nothing: nothing selected and no snapshot.
    snapshots_ = 0;
    drag(500, 150, 600, 250);
    EXPECT_EQ(selected_index(), 0);
    EXPECT_TRUE(selection().empty());
    EXPECT_EQ(snapshots_, 0);
    EXPECT_EQ(main_.image(), back_with_marks());
}

TEST_F(SelectMode, BandSkipsHiddenAndLockedObjects)
{
    add_px(OBJ_RECTANGLE, 100, 100, 150, 150);
    add_px(OBJ_RECTANGLE, 200, 100, 250, 150);
    add_px(OBJ_RECTANGLE, 300, 100, 350, 150);
    g_objects[1].is_hidden = 1;
    g_objects[2].is_locked = 1;
    redraw();
    // The band encloses all three boxes, but the hidden and the locked one are passed over. The
    // single object left becomes current instead of forming a list of one.
    drag(50, 50, 400, 200);
    EXPECT_EQ(selected_index(), 3);
    EXPECT_TRUE(selection().empty());
}

TEST_F(SelectMode, PressTable)
{
    // Overlapping objects 1 and 2; 3 apart; 4 locked.
    add_px(OBJ_RECTANGLE, 100, 100, 200, 200);
    // The overlap is 150 to 200 in both directions, so 175, 175 lies in both objects and 225, 225
    // in object 2 alone.
    add_px(OBJ_RECTANGLE, 150, 150, 250, 250);
    add_px(OBJ_RECTANGLE, 300, 100, 350, 150);
    add_px(OBJ_RECTANGLE, 400, 100, 450, 150);
    g_objects[4].is_locked = 1;
    redraw();
    // One press on hit_test_left_press with the state before and after it. A locked current object
    // does not join the list when Shift adds another: with 4 current, Shift on 3 gives {3}, not
    // {4, 3}.
    struct Case {
        const char* situation;
        int32_t current;
        std::vector<int32_t> selection;
        int x, y, keys;
        int32_t want_current;
        std::vector<int32_t> want_selection;
        // Set when the pressed object was in the list at the time of the press, even if Shift then
        // removes it: {1, 3} with Shift on 3 leaves {1} and still reports 1.
        int want_in_selection;
        // HANDLE_INSIDE is wanted where the press makes a new object current while no list
        // existed. That lets the same press go on to move the object.
        int want_hover;
    };
    const int S = KEYS_SHIFT_ONLY;
    const Case cases[] = {
        {"in the overlap the upper object", 0, {}, 175, 175, 0, 2, {}, 0, HANDLE_INSIDE},
        {"nothing current, Shift", 0, {}, 320, 120, S, 3, {}, 0, HANDLE_INSIDE},
        {"the current object again", 3, {}, 320, 120, 0, 3, {}, 0, HANDLE_NONE},
        {"another object", 1, {}, 320, 120, 0, 3, {}, 0, HANDLE_INSIDE},
        {"Shift on another usable object", 1, {}, 320, 120, S, 0, {1, 3}, 0, HANDLE_NONE},
        {"Shift on a locked object", 1, {}, 420, 120, S, 1, {}, 0, HANDLE_NONE},
        {"Shift while the current object is locked", 4, {}, 320, 120, S, 0, {3}, 0, HANDLE_NONE},
        {"member of the selection", 0, {1, 3}, 320, 120, 0, 0, {1, 3}, 1, HANDLE_NONE},
        {"Shift on a member", 0, {1, 3}, 320, 120, S, 0, {1}, 1, HANDLE_NONE},
        {"outside the selection", 0, {1, 3}, 225, 225, 0, 2, {}, 0, HANDLE_NONE},
        {"Shift outside the selection", 0, {1, 3}, 225, 225, S, 0, {1, 3, 2}, 0, HANDLE_NONE},
        {"Shift on a locked object outside", 0, {1, 3}, 420, 120, S, 0, {1, 3}, 0, HANDLE_NONE},
        {"empty canvas", 0, {1, 3}, 600, 400, 0, 0, {}, 0, HANDLE_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        // The state is set by hand for each row, so a row does not depend on the result of the one
        // before it.
        selected_index() = c.current;
        selection() = c.selection;
        // Starting from HANDLE_NONE shows whether the press itself set the handle.
        g_hover_handle = HANDLE_NONE;
        press_in_selection() = 0;
        const int hit = g_canvas.hit_test_left_press(c.x, c.y, c.keys);
        // The result tells whether anything is selected after the press, not whether an object was
        // hit: Shift on the locked object 4 with 1 current gives 1, a plain press on empty canvas
        // gives 0.
        EXPECT_EQ(hit, c.want_current != 0 || !c.want_selection.empty() ? 1 : 0);
        EXPECT_EQ(selected_index(), c.want_current);
        EXPECT_EQ(selection(), c.want_selection);
        EXPECT_EQ(press_in_selection(), c.want_in_selection);
        EXPECT_EQ(g_hover_handle, c.want_hover);
    }
}

TEST_F(SelectMode, InvertAndSelectAllAndByKind)
{
    // The third object is the ellipse, the other four are rectangles; the kind queries below rely
    // on this.
    for (int i = 0; i < 5; ++i)
        add_px(i == 2 ? OBJ_ELLIPSE : OBJ_RECTANGLE, 60 + 80 * i, 100, 120 + 80 * i, 160);
    redraw();
    selection() = {2, 4};
    EXPECT_EQ(invert_selection_command(), 1);
    // Inverting a list gives ascending numbers, whereas inverting a single current object, further
    // down, gives the top layer first.
    EXPECT_EQ(selection(), (std::vector<int32_t>{1, 3, 5}));
    EXPECT_EQ(snapshots_, 1);
    selection() = {1, 2, 3, 4};
    invert_selection_command();
    // Unlike a band or a choice by kind, inverting keeps a single result as a list of one and
    // leaves selected_index() at 0.
    EXPECT_EQ(selection(), (std::vector<int32_t>{5})) << "a one-entry multi-selection";
    EXPECT_EQ(selected_index(), 0);
    // With the current object: every other one, top layer first.
    clear_selection();
    selected_index() = 2;
    invert_selection_command();
    EXPECT_EQ(selection(), (std::vector<int32_t>{5, 4, 3, 1}));
    // Nothing selected: nothing to invert and no snapshot.
    clear_selection();
    snapshots_ = 0;
    EXPECT_EQ(invert_selection_command(), 0);
    EXPECT_EQ(snapshots_, 0);

    // Select all passes over a hidden object. Selecting by kind does not: object 4 is found by
    // both of the next two queries.
    g_objects[4].is_hidden = 1;
    EXPECT_EQ(select_all_command(), 1);
    EXPECT_EQ(selection(), (std::vector<int32_t>{5, 3, 2, 1}));
    EXPECT_EQ(main_.image(), back_with_marks());
    EXPECT_EQ(select_kind_command(1001), 1);
    EXPECT_EQ(selected_index(), 4) << "one match becomes current";
    EXPECT_EQ(select_kind_command(OBJ_RECTANGLE), 1);
    EXPECT_EQ(selection(), (std::vector<int32_t>{1, 2, 4, 5}));
    snapshots_ = 0;
    // No match clears the earlier selection and returns 0, and since the command did not count as
    // a change, it records no undo step.
    EXPECT_EQ(select_kind_command(OBJ_LINE), 0);
    EXPECT_EQ(selected_index(), 0);
    EXPECT_TRUE(selection().empty());
    EXPECT_EQ(snapshots_, 0);
}

// ---------------------------------------------------------------- moving

TEST_F(SelectMode, MoveOneObjectAndTheSelection)
{
    const int32_t a = add_px(OBJ_RECTANGLE, 100, 100, 160, 140);
    const int32_t b = add_px(OBJ_ELLIPSE, 300, 100, 360, 140);
    const int32_t c = add_px(OBJ_POLYGON, 100, 250, 200, 300);
    redraw();
    const RectF ra = corners_of(a);

    // A press on an object that is not current selects and moves it in one gesture.
    drag(130, 120, 170, 150);
    // Both ends are converted before subtracting, because the conversion can round; converting the
    // distance of 40 pixels in one go could give a slightly different value.
    const float dx = lx(170) - lx(130), dy = ly(150) - ly(120);
    EXPECT_EQ(corners_of(a), (RectF{ra.x1 + dx, ra.y1 + dy, ra.x2 + dx, ra.y2 + dy}));
    EXPECT_EQ(snapshots_, 1);
    EXPECT_EQ(main_.image(), back_with_marks());
    // The release must empty both lists, or the next gesture would begin with outlines and anchors
    // of this one.
    EXPECT_TRUE(g_canvas.outline_list.empty());
    EXPECT_TRUE(g_canvas.drag_anchors.empty());

    // A release on the press point changes nothing and records nothing.
    snapshots_ = 0;
    const RectF now = corners_of(a);
    // After the first drag the box covers 140 to 200 by 130 to 170, so this press is on its top
    // edge.
    move(151, 130);
    move(150, 130);
    press(150, 130);
    release(150, 130);
    EXPECT_EQ(corners_of(a), now);
    EXPECT_EQ(snapshots_, 0);

    // A multi-selection moves as a whole, polygon points with it.
    clear_selection();
    selection() = {a, b, c};
    // Copied before the drag: a polygon keeps its points apart from its corners, and both have to
    // be shifted by the same amount.
    const std::vector<PointF> pts = g_objects[c].shape.polygon.points;
    const RectF rb = corners_of(b);
    drag(330, 120, 350, 100);
    const float ex = lx(350) - lx(330), ey = ly(100) - ly(120);
    // The drag starts on the ellipse and goes 20 pixels right and 20 up, so ey is negative; the
    // other members must follow by the same step.
    EXPECT_EQ(corners_of(b), (RectF{rb.x1 + ex, rb.y1 + ey, rb.x2 + ex, rb.y2 + ey}));
    EXPECT_EQ(corners_of(a), (RectF{now.x1 + ex, now.y1 + ey, now.x2 + ex, now.y2 + ey}));
    for (std::size_t k = 0; k < pts.size(); ++k)
        EXPECT_EQ(g_objects[c].shape.polygon.points[k], (PointF{pts[k].x + ex, pts[k].y + ey}));
    EXPECT_EQ(selection(), (std::vector<int32_t>{a, b, c}));
    EXPECT_EQ(snapshots_, 1);
    EXPECT_EQ(main_.image(), back_with_marks());

    // With a locked member nothing moves.
    g_objects[b].is_locked = 1;
    const RectF before = corners_of(a);
    // The rectangle has been moved twice by now, so its middle is worked out from the stored
    // corners rather than written as a fixed pixel.
    const int ax = px_of((before.x1 + before.x2) / 2), ay = px_of((before.y1 + before.y2) / 2);
    drag(ax, ay, ax + 50, ay + 50);
    EXPECT_EQ(corners_of(a), before);
    EXPECT_EQ(selection(), (std::vector<int32_t>{a, b, c})) << "still selected";
}

TEST_F(SelectMode, CurrentObjectBesideAMultiSelectionMovesWithIt)
{
    const int32_t a = add_px(OBJ_RECTANGLE, 100, 100, 160, 140);
    const int32_t b = add_px(OBJ_LINE, 300, 100, 360, 140);
    const int32_t c = add_px(OBJ_RECTANGLE, 100, 250, 200, 300);
    redraw();
    // A new object became current while the selection stayed.
    selection() = {a, b};
    // Both forms of selection are set at once, which the commands tested above do not produce. The
    // press on member a has to bring them together.
    selected_index() = c;
    const RectF ra = corners_of(a), rb = corners_of(b), rc = corners_of(c);
    move(131, 120);
    move(130, 120);
    press(130, 120);
    move(150, 130);
    move(160, 140);
    release(160, 140);
    const float dx = lx(160) - lx(130), dy = ly(140) - ly(120);
    const auto shifted = [&](RectF r) { return RectF{r.x1 + dx, r.y1 + dy, r.x2 + dx, r.y2 + dy}; };
    EXPECT_EQ(corners_of(a), shifted(ra));
    EXPECT_EQ(corners_of(b), shifted(rb)) << "the line keeps its own shape, not the current object's";
    EXPECT_EQ(corners_of(c), shifted(rc));
    // The current object joins the list in front, so the result is {c, a, b}, and the separate
    // current index is cleared.
    EXPECT_EQ(selected_index(), 0);
    EXPECT_EQ(selection(), (std::vector<int32_t>{c, a, b}));
}

TEST_F(SelectMode, ShiftMoveKeepsOneAxis)
{
    const int32_t a = add_px(OBJ_RECTANGLE, 100, 100, 160, 140);
    redraw();
    const RectF r = corners_of(a);
    drag(130, 120, 150, 130, KEYS_SHIFT_ONLY);  // 20 right, 10 down: horizontal
    // The stored corner must be exactly the old one, not merely close: the suppressed axis gets no
    // movement at all.
    EXPECT_EQ(corners_of(a).y1, r.y1);
    EXPECT_EQ(corners_of(a).x1, r.x1 + lx(150) - lx(130));
    const RectF s = corners_of(a);
    // After the first drag the box covers 120 to 180 by 100 to 140, so 150, 130 is still inside
    // it.
    drag(150, 130, 160, 146, KEYS_SHIFT_ONLY);  // 10 right, 16 down: vertical
    EXPECT_EQ(corners_of(a).x1, s.x1);
    EXPECT_EQ(corners_of(a).y1, s.y1 + ly(146) - ly(130));
}

TEST_F(SelectMode, ShiftMoveAxisTable)
{
    const int32_t a = add_px(OBJ_RECTANGLE, 100, 100, 160, 140);
    redraw();
    selected_index() = a;
    // Calls the canvas directly, without events, because the outline has to be looked at between
    // steps and a release would consume it.
    g_canvas.begin_drag(130, 120);
    const PointF c1{lx(100), ly(100)};
    struct Step {
        int dx, dy;
        bool horizontal;
    };
    // 10 right and 15 down is the threshold: the previous axis holds.
    const Step steps[] = {{20, 10, true}, {10, 15, true}, {10, 16, false}, {10, 15, false}, {0, 3, true}};
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.dx << "," << s.dy);
        g_canvas.preview_move(130 + s.dx, 120 + s.dy, KEYS_SHIFT_ONLY);
        ASSERT_EQ(g_canvas.outline_list.size(), 1u);
        const OutlineRecord& o = g_canvas.outline_list.front();
        // The coordinate that must not follow the pointer is checked; the outline's first corner
        // starts at the object's own.
        if (s.horizontal)
            EXPECT_EQ(o.y1, c1.y);
        else
            EXPECT_EQ(o.x1, c1.x);
    }
}

// ---------------------------------------------------------------- resizing

TEST_F(SelectMode, ResizeByEachHandle)
{
    // The box 200..300 x 200..280 px; each handle dragged 20 px outwards (without Shift) or
    // along its corner's diagonal (with Shift, which keeps the 100:80 proportion).
    struct Case {
        int handle;
        int keys;
        int tx, ty;  // target pixel
        // Expected corners: -1 keeps the object's own value, otherwise the target's pixel.
        int x1, y1, x2, y2;
    };
    const int S = KEYS_SHIFT_ONLY;
    const Case cases[] = {
        {HANDLE_TOP_LEFT, 0, 180, 170, 180, 170, -1, -1},
        {HANDLE_TOP, 0, 250, 170, -1, 170, -1, -1},
        {HANDLE_TOP_RIGHT, 0, 330, 170, -1, 170, 330, -1},
        {HANDLE_LEFT, 0, 180, 240, 180, -1, -1, -1},
        {HANDLE_BOTTOM_LEFT, 0, 180, 300, 180, -1, -1, 300},
        {HANDLE_RIGHT, 0, 330, 240, -1, -1, 330, -1},
        {HANDLE_BOTTOM_RIGHT, 0, 330, 300, -1, -1, 330, 300},
        {HANDLE_BOTTOM, 0, 250, 300, -1, -1, -1, 300},
        // Shift on the edges is as without.
        {HANDLE_TOP, S, 250, 170, -1, 170, -1, -1},
        {HANDLE_RIGHT, S, 330, 240, -1, -1, 330, -1},
    };
    // Each case starts from a fresh document, so a box resized by one handle does not carry over
    // to the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "handle " << c.handle << " keys " << c.keys);
        SetUp();
        const int32_t i = add_px(OBJ_RECTANGLE, 200, 200, 300, 280);
        redraw();
        selected_index() = i;
        g_canvas.draw_all_objects();
        const RectF r = corners_of(i);
        // The handle lies on the frame 240 canvas units outside the box.
        const double hx[] = {0, r.x1 - 240, (r.x1 + r.x2) / 2, r.x2 + 240, r.x1 - 240, r.x1 - 240, r.x2 + 240,
                             r.x2 + 240, (r.x1 + r.x2) / 2};
        const double hy[] = {0, r.y1 - 240, r.y1 - 240, r.y1 - 240, (r.y1 + r.y2) / 2, r.y2 + 240, (r.y1 + r.y2) / 2,
                             r.y2 + 240, r.y2 + 240};
        const int px = px_of(hx[c.handle]), py = px_of(hy[c.handle]);
        move(px + 1, py);
        move(px, py);
        // The press acts on the handle found while hovering, so a wrong position would fail here
        // rather than as a puzzling size later.
        ASSERT_EQ(g_hover_handle, c.handle);
        snapshots_ = 0;
        press(px, py, c.keys);
        move((px + c.tx) / 2, (py + c.ty) / 2, c.keys);
        move(c.tx, c.ty, c.keys);
        release(c.tx, c.ty, c.keys);
        // The edge lands on the pointer itself, not at the pointer less the grab distance. The
        // left handle is grabbed near x 191 and released at 180, and the edge goes to 180, not
        // 189.
        const RectF want{c.x1 < 0 ? r.x1 : lx(c.x1), c.y1 < 0 ? r.y1 : ly(c.y1), c.x2 < 0 ? r.x2 : lx(c.x2),
                         c.y2 < 0 ? r.y2 : ly(c.y2)};
        EXPECT_EQ(corners_of(i), want);
        EXPECT_EQ(snapshots_, 1);
        EXPECT_EQ(main_.image(), back_with_marks());
        TearDown();
    }
}

TEST_F(SelectMode, ShiftCornerKeepsProportions)
{
    const int32_t i = add_px(OBJ_RECTANGLE, 200, 200, 300, 280);
    redraw();
    selected_index() = i;
    g_canvas.draw_all_objects();
    const RectF r = corners_of(i);
    const int px = px_of(r.x2 + 240), py = px_of(r.y2 + 240);
    move(px + 1, py);
    move(px, py);
    ASSERT_EQ(g_hover_handle, HANDLE_BOTTOM_RIGHT);
    press(px, py, KEYS_SHIFT_ONLY);
    // The pointer goes 30 pixels right of the corner but 20 above it. The width decides: 130
    // pixels wide at 100:80 makes the box 104 high, although the pointer's own height would give
    // 60.
    move(330, 260, KEYS_SHIFT_ONLY);
    release(330, 260, KEYS_SHIFT_ONLY);
    const RectF n = corners_of(i);
    EXPECT_EQ(n.x2, lx(330));
    // The height is compared through the ratio with a small tolerance, since the derived side may
    // be rounded.
    EXPECT_NEAR((n.x2 - n.x1) / (n.y2 - n.y1), (r.x2 - r.x1) / (r.y2 - r.y1), 1e-3);
}

TEST_F(SelectMode, ResizePreviewArithmetic)
{
    // Object corners chosen so that mouse pixels land where the examples need them.
    const float X = lx(100), Y = ly(100);
    // The pointer is at X, Y in the first three cases. In the first it is 500 left of the fixed
    // edge yet 500 below the top, and both sides still shrink to 63. In the second the width
    // becomes 400, so the height becomes 200 and the top moves to Y + 100.
    struct Case {
        const char* what;
        int kind;
        RectF box;  // canvas = label units at zoom 1
        int handle, keys, x, y;
        RectF want;
    };
    const Case cases[] = {
        {"bottom-right left of the left edge", OBJ_RECTANGLE, {X + 500, Y - 500, X + 1500, Y + 500},
         HANDLE_BOTTOM_RIGHT, 0, 100, 100, {X + 500, Y - 500, X + 563, Y - 437}},
        {"Shift top-left of 600 x 300", OBJ_RECTANGLE, {X - 200, Y, X + 400, Y + 300}, HANDLE_TOP_LEFT,
         KEYS_SHIFT_ONLY, 100, 100, {X, Y + 100, X + 400, Y + 300}},
        {"ellipse's left edge past its right edge", OBJ_ELLIPSE, {X - 1000, Y - 100, X - 500, Y + 100}, HANDLE_LEFT,
         0, 100, 100, {X - 563, Y - 100, X - 500, Y + 100}},
        {"horizontal line's left end with Shift", OBJ_LINE, {X - 300, Y + 50, X + 400, Y + 50}, HANDLE_LEFT,
         KEYS_SHIFT_ONLY, 100, 110, {X, Y + 50, X + 400, Y + 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Leaves a single object, so that index 1 below refers to the one just added.
        g_objects.clear();
        add(c.kind, {c.box.x1, c.box.y1}, {c.box.x2, c.box.y2});
        selected_index() = 1;
        g_canvas.outline_list.clear();
        // Set by hand because no press has started the resize.
        resizing() = 1;
        g_canvas.preview_resize(c.handle, c.x, c.y, c.keys);
        ASSERT_EQ(g_canvas.outline_list.size(), 1u);
        const OutlineRecord& o = g_canvas.outline_list.front();
        EXPECT_EQ((RectF{o.x1, o.y1, o.x2, o.y2}), c.want);
        EXPECT_EQ(o.shape, c.kind);
    }

    // A polygon 1000 wide by its right handle to x1 + 10: the scale stops at 63 / 1000.
    g_objects.clear();
    // The box runs from X - 10 to X + 990 and the pointer is at X, so the plain scale would be 10
    // / 1000.
    add(OBJ_POLYGON, {X - 10, Y}, {X + 990, Y + 500});
    selected_index() = 1;
    g_canvas.outline_list.clear();
    g_canvas.preview_resize(HANDLE_RIGHT, 100, 100, 0);
    ASSERT_EQ(g_canvas.outline_list.size(), 1u);
    const std::vector<PointF>& p = g_canvas.outline_list.front().points;
    ASSERT_EQ(p.size(), 3u);
    // The second point starts 1000 units right of the fixed edge and must end 60 units from it.
    EXPECT_NEAR(p[1].x, X - 10 + 0.06f * 1000, 0.01);
    EXPECT_NEAR(p[2].y, Y + 500, 0.01) << "sy stays 1";
    // Past the fixed corner nothing changes, with or without Shift.
    const std::vector<OutlineRecord> kept = g_canvas.outline_list;
    // The pointer at 200, 120 lies beyond the fixed bottom right corner in both directions: about
    // 2646 units right of X, where the edge is at X + 990, and about 529 below Y, where it is at Y
    // + 500.
    g_canvas.preview_resize(HANDLE_TOP_LEFT, 200, 120, 0);
    g_canvas.preview_resize(HANDLE_TOP_LEFT, 200, 120, KEYS_SHIFT_ONLY);
    EXPECT_EQ(g_canvas.outline_list.size(), kept.size());
    EXPECT_EQ(g_canvas.outline_list.front().points, kept.front().points);
}

TEST_F(SelectMode, OutlinesDrawnTwiceLeaveNoTrace)
{
    // One object of each shape, so the outlines of all five drawing branches are tried in the move
    // below.
    add_px(OBJ_RECTANGLE, 100, 100, 160, 140);
    add_px(OBJ_ELLIPSE, 200, 100, 260, 140);
    add_px(OBJ_DIAMOND, 300, 100, 360, 140);
    add_px(OBJ_POLYGON, 100, 200, 200, 260);
    add_px(OBJ_LINE, 300, 200, 380, 260);
    redraw();
    const QImage clean = main_.image();

    // The band: each new band erases the last, and the end erases the band.
    g_canvas.draw_rubber_band({500, 300}, {540, 330});
    g_canvas.draw_rubber_band({500, 300}, {560, 350});
    const QImage second = main_.image();
    // Without this check the later comparisons would also pass if the band were never drawn.
    EXPECT_NE(second, clean);
    g_canvas.draw_rubber_band({500, 300}, {520, 310});
    g_canvas.draw_rubber_band({500, 300}, {560, 350});
    // Reaching the same band by a different path must give the same pixels; a leftover piece of
    // the band between would differ.
    EXPECT_EQ(main_.image(), second);
    // Ending the band must erase it even when it encloses nothing, as here.
    EXPECT_EQ(g_canvas.select_in_rubber_band(), 0);
    EXPECT_EQ(main_.image(), clean);

    // Move outlines of every shape, and a resize outline.
    selection() = {1, 2, 3, 4, 5};
    g_canvas.begin_drag(150, 150);
    g_canvas.preview_move(170, 180, 0);
    const QImage one = main_.image();
    g_canvas.preview_move(190, 160, 0);
    g_canvas.preview_move(170, 180, 0);
    EXPECT_EQ(main_.image(), one);
    // Takes the last move outlines away before the selection changes, so the resize part starts
    // from a freshly drawn picture with the marks of one object.
    g_canvas.erase_line_outlines();
    clear_selection();
    selected_index() = 2;
    g_canvas.draw_all_objects();
    const QImage marked = main_.image();
    g_canvas.preview_resize(HANDLE_BOTTOM_RIGHT, 300, 200, 0);
    const QImage resized = main_.image();
    EXPECT_NE(resized, marked);
    g_canvas.preview_resize(HANDLE_BOTTOM_RIGHT, 320, 220, 0);
    g_canvas.preview_resize(HANDLE_BOTTOM_RIGHT, 300, 200, 0);
    EXPECT_EQ(main_.image(), resized);
}

// ---------------------------------------------------------------- copies and Esc

TEST_F(SelectMode, RightPressDuringAMoveCopies)
{
    const int32_t a = add_px(OBJ_RECTANGLE, 100, 100, 160, 140);
    redraw();
    const RectF r = corners_of(a);
    move(131, 120);
    move(130, 120);
    press(130, 120);
    move(150, 140);
    move(170, 160);
    // The left button is still down, so this drops a copy in the middle of the gesture.
    right_press(170, 160);
    ASSERT_EQ(g_objects.size(), 2);
    EXPECT_EQ(corners_of(a), r) << "the dragged object stays";
    const float dx = lx(170) - lx(130), dy = ly(160) - ly(120);
    // The copy's corners are cut to whole label units, so the expected values are truncated after
    // adding the distance; the original keeps its exact corners.
    EXPECT_EQ(corners_of(2), (RectF{std::trunc(r.x1 + dx), std::trunc(r.y1 + dy), std::trunc(r.x2 + dx),
                                    std::trunc(r.y2 + dy)}));
    EXPECT_EQ(selected_index(), 2);
    EXPECT_EQ(g_objects[2].name, "□矩形2");
    EXPECT_EQ(snapshots_, 1);
    // Stays set until the left release, which then knows the drag has already been used for a copy
    // and must not move the object as well.
    EXPECT_EQ(copy_drag(), 1);
    release(170, 160);
    EXPECT_EQ(copy_drag(), 0);
    EXPECT_EQ(g_objects.size(), 2);
    EXPECT_EQ(snapshots_, 1) << "the release adds nothing";
    EXPECT_EQ(main_.image(), back_with_marks());
    // The duplicate command repeats the drag's step.
    const DuplicateOffset step = g_canvas.duplicate_offset;
    EXPECT_EQ(step, (DuplicateOffset{static_cast<int32_t>(std::trunc(dx)), static_cast<int32_t>(std::trunc(dy))}));
    EXPECT_EQ(duplicate_command(), 1);
    // The copy made by the drag is current, so the third object is one step from the second, not
    // from the first.
    EXPECT_EQ(corners_of(3).x1, corners_of(2).x1 + step.dx);
    EXPECT_EQ(snapshots_, 2);
}

TEST_F(SelectMode, RightPressDuringAResizeCopiesTheResizedObject)
{
    const int32_t a = add_px(OBJ_RECTANGLE, 200, 200, 300, 280);
    redraw();
    selected_index() = a;
    g_canvas.draw_all_objects();
    const RectF r = corners_of(a);
    const int px = px_of(r.x2 + 240), py = px_of(r.y2 + 240);
    move(px + 1, py);
    move(px, py);
    press(px, py);
    move(340, 330);
    right_press(340, 330);
    ASSERT_EQ(g_objects.size(), 2);
    EXPECT_EQ(corners_of(a), r);
    EXPECT_EQ(corners_of(2), (RectF{r.x1, r.y1, lx(340), ly(330)}));
    // The step is measured at the first corner. A resize from the bottom right leaves that corner
    // in place, so the step is zero even though the copy has another size.
    EXPECT_EQ(g_canvas.duplicate_offset, DuplicateOffset{}) << "corner 1 did not move";
    release(340, 330);
    EXPECT_EQ(snapshots_, 1);
}

TEST_F(SelectMode, ResizeCopyOfAPolygonTakesTheOutlinePointsAtAnyZoom)
{
    // With zoom 2 canvas and label units differ, so a missing conversion shows. The dragged corner
    // is near 9287 canvas units, which is about 4643 in label units.
    g_zoom = 2;
    const int32_t p = add(OBJ_POLYGON, {2000, 2000}, {4000, 3600});
    g_objects[p].shape.polygon.points = {{2000, 2000}, {4000, 2000}, {3000, 3600}};
    selected_index() = p;
    g_canvas.draw_all_objects();
    // Filled by the draw above, which painted the marks of the current object; the corners are in
    // canvas units.
    const std::array<PointF, 2> m = mark_corners();
    EXPECT_EQ(m[1], g_canvas.label_to_canvas({4000, 3600}));
    const int px = px_of(m[1].x + 240), py = px_of(m[1].y + 240);
    move(px + 1, py);
    move(px, py);
    ASSERT_EQ(g_hover_handle, HANDLE_BOTTOM_RIGHT);
    press(px, py);
    move(px + 20, py + 10);
    move(px + 40, py + 20);
    right_press(px + 40, py + 20);
    ASSERT_EQ(g_objects.size(), 2);
    const ShapeRecord& copy = g_objects[2].shape;
    EXPECT_EQ(g_objects[p].shape.polygon.points, (std::vector<PointF>{{2000, 2000}, {4000, 2000}, {3000, 3600}}));
    float hx = -1e9f, hy = -1e9f;
    for (const PointF& q : copy.polygon.points) {
        hx = std::max(hx, q.x);
        hy = std::max(hy, q.y);
    }
    // The copy's points lie in its own box, in label units.
    EXPECT_NEAR(hx, copy.corners[1].x, 1.0f);
    EXPECT_NEAR(hy, copy.corners[1].y, 1.0f);
    // The top left corner is the fixed one for this handle and has to stay exact.
    EXPECT_EQ(copy.polygon.points[0], (PointF{2000, 2000}));
    // Makes sure the copy was really enlarged; a plain copy of the original would also fit its own
    // box.
    EXPECT_GT(hx, 4000.0f);
    release(px + 40, py + 20);
}

TEST_F(SelectMode, EscEndsAMoveOrResizeWithoutAChange)
{
    const int32_t a = add_px(OBJ_RECTANGLE, 200, 200, 300, 280);
    redraw();
    const RectF r = corners_of(a);
    move(251, 240);
    move(250, 240);
    press(250, 240);
    move(280, 260);
    EXPECT_TRUE(on_escape_key());
    EXPECT_EQ(main_.image(), back_with_marks());
    // The release comes at another point than the press and must still not move the object,
    // because Esc has ended the gesture.
    release(300, 300);
    EXPECT_EQ(corners_of(a), r);
    EXPECT_EQ(snapshots_, 0);

    // A later change records its snapshot again.
    drag(250, 240, 260, 250);
    EXPECT_EQ(snapshots_, 1);

    const int px = px_of(corners_of(a).x2 + 240), py = px_of(corners_of(a).y2 + 240);
    const RectF s = corners_of(a);
    move(px + 1, py);
    move(px, py);
    press(px, py);
    move(350, 350);
    EXPECT_TRUE(on_escape_key());
    release(350, 350);
    EXPECT_EQ(corners_of(a), s);
    EXPECT_EQ(snapshots_, 1);
}

// ---------------------------------------------------------------- degenerate objects

TEST_F(SelectMode, DegenerateObjectsAreHitMovedAndResizedWithFiniteCorners)
{
    const PointF p{lx(200), ly(200)};
    add(OBJ_LINE, p, p);                                      // zero length
    add(OBJ_ELLIPSE, {lx(300), ly(200)}, {lx(400), ly(200)});  // flat
    // Built by hand with three equal points, so the polygon has no width and no height to divide
    // by.
    LabelObject poly;
    poly.shape.kind = OBJ_POLYGON;
    poly.shape.corners = {PointF{lx(500), ly(300)}, PointF{lx(500), ly(300)}};
    poly.shape.polygon.points = {PointF{lx(500), ly(300)}, PointF{lx(500), ly(300)}, PointF{lx(500), ly(300)}};
    g_objects.push_back(poly);
    redraw();
    // Scaling a box of zero width or height can divide by zero and give infinity or NaN, which
    // would then be stored, so both corners and polygon points are looked at.
    const auto all_finite = [] {
        for (const LabelObject& o : g_objects) {
            for (const PointF& c : o.shape.corners)
                if (!std::isfinite(c.x) || !std::isfinite(c.y))
                    return false;
            for (const PointF& c : o.shape.polygon.points)
                if (!std::isfinite(c.x) || !std::isfinite(c.y))
                    return false;
        }
        return true;
    };
    // Each is hit where it lies.
    EXPECT_EQ(DesignerCanvas::distance_to_segment(int(p.x), int(p.y), p, p), 0);
    // A line without length is hit at its exact point and nowhere else; one unit beside it is
    // already a miss. The flat ellipse below behaves the same across its zero height.
    EXPECT_EQ(DesignerCanvas::distance_to_segment(int(p.x) + 1, int(p.y), p, p), HIT_MISS);
    EXPECT_LT(DesignerCanvas::hit_ellipse(int(lx(350)), int(ly(200)), {lx(300), ly(200)}, {lx(400), ly(200)}), HIT_LIMIT);
    EXPECT_EQ(DesignerCanvas::hit_ellipse(int(lx(350)), int(ly(200)) + 1, {lx(300), ly(200)}, {lx(400), ly(200)}),
              HIT_MISS);

    click(350, 200);
    EXPECT_EQ(selected_index(), 2);
    // Move each, then resize it by a handle, also with Shift.
    for (int32_t i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        clear_selection();
        selected_index() = i;
        g_current_tool = TOOL_POINTER;
        g_canvas.draw_all_objects();
        const PointF c = g_canvas.label_to_canvas(g_objects[i].shape.corners[0]);
        g_canvas.begin_drag(px_of(c.x), px_of(c.y));
        // The flag is set and cleared by hand around commit_drag(), since no press or release
        // handler runs here; the resize loop does the same with resizing().
        moving() = 1;
        g_canvas.preview_move(px_of(c.x) + 20, px_of(c.y) + 10, 0);
        g_canvas.commit_drag();
        moving() = 0;
        EXPECT_TRUE(all_finite());
        // Runs through all eight handles and relies on their constants being consecutive. The
        // changes add up, so later handles work on whatever box the earlier ones left.
        for (int handle = HANDLE_TOP_LEFT; handle <= HANDLE_BOTTOM; ++handle)
            for (int keys : {0, int(KEYS_SHIFT_ONLY)}) {
                resizing() = 1;
                g_canvas.preview_resize(handle, px_of(c.x) + 40, px_of(c.y) + 30, keys);
                g_canvas.commit_drag();
                resizing() = 0;
                EXPECT_TRUE(all_finite()) << "handle " << handle;
            }
        EXPECT_EQ(g_canvas.resize_to_typed_size("20", "10"), 1);
        EXPECT_TRUE(all_finite());
    }
    // What the file holds reads back as numbers.
    const LabelFileRead read = read_label_file(build_label_file(capture_open_label(), "", ""));
    ASSERT_EQ(read.status, LabelFileStatus::ok);
    g_objects = read.content.objects;
    ASSERT_EQ(g_objects.size(), 3);
    EXPECT_TRUE(all_finite());
}

TEST_F(SelectMode, AnObjectPickedInTheLayerListBecomesTheOneCurrentObjectOnItsPage)
{
    add(OBJ_RECTANGLE, {500, 500}, {1500, 1500});
    add(OBJ_ELLIPSE, {2000, 500}, {3000, 1500});
    add(OBJ_LINE, {500, 2000}, {3000, 2000});
    g_canvas.fill_layer_combo();
    selection() = {1, 2};
    std::vector<int> loaded;
    services().load_properties_to_panel = [&loaded](int kind) { loaded.push_back(kind); };
    int positions_shown = 0;
    services().show_selection_position = [&positions_shown] { ++positions_shown; };
    // Entry 0 is the top layer, the last object.
    g_canvas.choose_layer_entry(0);
    EXPECT_EQ(selected_index(), 3);
    EXPECT_TRUE(selection().empty());
    // The panel is loaded once per choice, with the kind of the chosen object and not its index.
    EXPECT_EQ(loaded, std::vector<int>{OBJ_LINE});
    EXPECT_EQ(positions_shown, 1);
    g_canvas.choose_layer_entry(2);
    EXPECT_EQ(selected_index(), 1);
    EXPECT_EQ(loaded.back(), OBJ_RECTANGLE);
    // The label-page entry, an entry past the end and a disabled canvas change nothing.
    for (int position : {3, 7, -1})
        g_canvas.choose_layer_entry(position);
    services().canvas_enabled = [] { return false; };
    g_canvas.choose_layer_entry(0);
    EXPECT_EQ(selected_index(), 1);
    // Still two loads, one for each valid choice, so the refused entries did not reach the panel
    // either.
    EXPECT_EQ(loaded.size(), 2u);
    EXPECT_EQ(snapshots_, 0);
}

} // namespace
} // namespace kv::designer

namespace kv::designer {
namespace {

// Whether the bottom tab of the paragraph box drawn from (40, 40) to (140, 80) is the
// "text does not fit" picture: its inside is green.
bool bottom_tab_full(const QImage& img)
{
    // The tab is drawn centred on x 90 and starts 2 pixels below the box, so it covers about 86 to
    // 94 by 82 to 90. The searched area is a little larger to allow for rounding.
    for (int y = 80; y < 94; ++y)
        for (int x = 82; x < 98; ++x)
            if (QColor(img.pixel(x, y)) == QColor(36, 255, 36))
                return true;
    return false;
}

// While the in-place editor is open the bottom tab follows the lines typed into it, not
// the wrapped lines stored before the edit.
TEST_F(SelectMode, ParagraphBottomTabFollowsTheOpenEditor)
{
    const int32_t i = add_px(OBJ_PARAGRAPH, 40, 40, 140, 80);
    g_canvas.line_height = 200;
    struct Case {
        bool editor_open;
        int editor_lines, editor_height, stored_lines;
        bool full;
    };
    // In the third row six lines fill 40 pixels once a line is 7 pixels high. In the last row 40
    // stored lines would overflow, but the one typed line in 200 pixels must decide.
    const Case cases[] = {
        {false, 0, 0, 0, false},    // nothing stored: fits
        {false, 0, 0, 40, true},    // the stored lines overflow the box
        {true, 6, 40, 0, true},     // typed past the editor's bottom
        {true, 1, 200, 40, false},  // one typed line in a tall editor, whatever was stored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.editor_open << " " << c.editor_lines << " " << c.stored_lines);
        services().inplace_editor_visible = [&] { return c.editor_open; };
        services().inplace_editor_extent = [&] { return std::pair<int, int>(c.editor_lines, c.editor_height); };
        // The number of stored lines is what counts for the tab; their text is not measured.
        g_objects[i].shape.paragraph.lines.assign(c.stored_lines, std::string("x"));
        main_.set_background_colour(0xC0C0C0);
        // The marks are painted over what is there, so green from an earlier case would otherwise
        // remain and be found again.
        main_.clear();
        paint_selection_marks(i);
        EXPECT_EQ(bottom_tab_full(main_.image()), c.full);
    }
}

} // namespace
} // namespace kv::designer
