#include "app/page_view.h"

#include "app/document_link.h"
#include "app/globals.h"
#include "platform/gdi/canvas.h"
#include "platform/ui/canvas_control.h"
#include "platform/ui/qt_test_env.h"
#include "platform/ui/ui_state.h"
#include "render/renderers.h"
#include "document/label_document.h"

#include <QLineEdit>
#include <QScrollBar>

#include <cmath>
#include <limits>

namespace kv {
namespace {

constexpr double kPxPerMm = 96.0 / 25.4;

// A page view over real controls of a given canvas size, with a label open.
class PageViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_app_globals();
        reset_document_globals();
        gdi::set_screen_dpi(96);
        for (ui::CanvasControl* c : {&main_, &back_, &work_})
            c->use_label_units(96);
        main_.set_background(0x00AF8F6E);
        back_.set_background(0x00AF8F6E);
        PageView::Controls controls;
        controls.main_canvas = &main_;
        controls.back_buffer = &back_;
        controls.work_canvas = &work_;
        controls.horizontal_ruler = &h_ruler_;
        controls.vertical_ruler = &v_ruler_;
        controls.horizontal_bar = &h_bar_;
        controls.vertical_bar = &v_bar_;
        controls.corner_box = &corner_;
        view_.attach(controls);
        designer_passes() = {};
        undo_push_stand_in() = nullptr;
        undo_push_stand_in() = [this]() { ++snapshots_; };
    }
    void TearDown() override
    {
        designer_passes() = {};
        undo_push_stand_in() = nullptr;
        reset_document_globals();
        reset_app_globals();
    }

    void open_label(float w, float h, int canvas_w, int canvas_h, float paper_w = 0, float paper_h = 0)
    {
        g_document_open = true;
        g_page_setup = PageSetup{};
        g_page_setup.width = w;
        g_page_setup.height = h;
        g_page_setup.colour = 0xFFFFFF;
        g_page_setup.pattern = HATCH_NONE;
        g_page_setup.pattern_colour = COLOUR_NONE;
        g_print_settings.paper_width = paper_w;
        g_print_settings.paper_height = paper_h;
        main_.set_canvas_size(canvas_w, canvas_h);
        h_ruler_.set_canvas_size(canvas_w, 20);
        v_ruler_.set_canvas_size(20, canvas_h);
        view_.refresh_view();
    }

    // Where the page's top-left corner is on the canvas, in pixels.
    PointF page_corner_px() const { return view_.label_to_canvas_px({0, 0}); }

    ui::CanvasControl main_{"主画板组件"}, back_{"临时画板组件1"}, work_{"临时画板组件2"};
    ui::CanvasControl h_ruler_{"横尺子画板"}, v_ruler_{"纵尺子画板"};
    QScrollBar h_bar_{Qt::Horizontal}, v_bar_{Qt::Vertical};
    QLineEdit corner_;
    PageView view_;
    int snapshots_ = 0;
};

TEST_F(PageViewTest, ExtentOriginAndScaleFollowPaperLabelZoomAndCanvas)
{
    struct Case {
        const char* name;
        float label_w, label_h, paper_w, paper_h;
        int canvas_w, canvas_h;
        float extent_x, extent_y;
    } cases[] = {
        {"small label, no paper", 80, 50, 0, 0, 900, 600, 320, 320},
        {"paper wider than the minimum", 100, 60, 400, 250, 900, 600, 400, 320},
        {"label larger than its paper still fits", 500, 60, 210, 297, 900, 600, 500, 320},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open_label(c.label_w, c.label_h, c.canvas_w, c.canvas_h, c.paper_w, c.paper_h);
        EXPECT_FLOAT_EQ(view_.extent().x, c.extent_x);
        EXPECT_FLOAT_EQ(view_.extent().y, c.extent_y);
        EXPECT_FLOAT_EQ(g_canvas_origin.x, (c.extent_x - c.label_w) / 2);
        EXPECT_FLOAT_EQ(g_canvas_origin.y, (c.extent_y - c.label_h) / 2);
        const double room_x = c.extent_x * kPxPerMm - c.canvas_w;
        EXPECT_NEAR(view_.scroll_scale().x, 32767.0 / room_x, 1e-3);
        EXPECT_TRUE(h_bar_.isEnabled());
        EXPECT_EQ(h_bar_.maximum(), 32767);
        // Scrolled to the middle: the label's centre is the canvas's centre.
        const PointF centre = view_.label_to_canvas_px({c.label_w * 50, c.label_h * 50});
        EXPECT_NEAR(centre.x, c.canvas_w / 2.0, 1.0);
        EXPECT_NEAR(centre.y, c.canvas_h / 2.0, 1.0);
    }
}

TEST_F(PageViewTest, AnAxisThatFitsTheCanvasIsNeitherScrolledNorDividedByZero)
{
    // 320 mm at 96 dpi is 1209.45 pixels: equal, a little larger and much larger canvases.
    for (int canvas_w : {1209, 1210, 2000}) {
        SCOPED_TRACE(canvas_w);
        open_label(80, 50, canvas_w, 600);
        EXPECT_EQ(view_.scroll_scale().x, 0.0f);
        EXPECT_FALSE(h_bar_.isEnabled());
        EXPECT_TRUE(std::isfinite(view_.get_scroll_origin().x));
        // Such an axis is centred instead.
        const PointF centre = view_.label_to_canvas_px({4000, 2500});
        EXPECT_NEAR(centre.x, canvas_w / 2.0, 1.0);
    }
    // Zoom making the extent exactly the canvas width.
    open_label(80, 50, 1000, 600);
    g_zoom = static_cast<float>(1000.0 / (320 * kPxPerMm));
    view_.update_scroll_scale();
    view_.sync_scroll_bars();
    EXPECT_TRUE(std::isfinite(view_.scroll_scale().x));
    EXPECT_GE(view_.scroll_scale().x, 0.0f);
    EXPECT_TRUE(std::isfinite(view_.get_scroll_origin().x));
}

TEST_F(PageViewTest, ScrollingMovesTheOriginThePageAndTheRulers)
{
    open_label(80, 50, 900, 600);
    const PointF before = view_.get_scroll_origin();
    const PointF corner_before = page_corner_px();
    h_bar_.setValue(h_bar_.value() + 3000);
    view_.sync_scroll_bars();
    const PointF after = view_.get_scroll_origin();
    const double moved_px = 3000.0 / view_.scroll_scale().x;
    EXPECT_NEAR((before.x - after.x) * kPxPerMm, moved_px, 0.01);
    EXPECT_FLOAT_EQ(after.y, before.y);
    EXPECT_NEAR(corner_before.x - page_corner_px().x, moved_px, 0.01);
    EXPECT_LE(after.x, 0.0f + before.x);

    // The ruler's white band (the label's extent) starts where the page now starts.
    const QImage& ruler = h_ruler_.image();
    const int left = static_cast<int>(std::lround(page_corner_px().x));
    EXPECT_EQ(ruler.pixelColor(left + 2, 12), QColor(Qt::white));
    EXPECT_NE(ruler.pixelColor(left - 2, 12), QColor(Qt::white));
    // Fully left: unscrolled.
    h_bar_.setValue(0);
    view_.sync_scroll_bars();
    EXPECT_FLOAT_EQ(view_.get_scroll_origin().x, 0.0f);
}

TEST_F(PageViewTest, ZoomStepsKeepTheViewCentreAndClamp)
{
    open_label(80, 50, 900, 600);
    const PointF centre_label = view_.canvas_px_to_label({450, 300});
    view_.zoom_in();
    EXPECT_FLOAT_EQ(g_zoom, 1.25f);
    PointF now = view_.canvas_px_to_label({450, 300});
    EXPECT_NEAR(now.x, centre_label.x, 30); // within a scroll step of a third of a mm
    EXPECT_NEAR(now.y, centre_label.y, 30);
    EXPECT_NEAR(view_.label_to_canvas_px({8000, 0}).x - view_.label_to_canvas_px({0, 0}).x, 80 * kPxPerMm * 1.25,
                0.01);
    view_.zoom_out();
    view_.zoom_out();
    EXPECT_FLOAT_EQ(g_zoom, 0.75f);
    for (int i = 0; i < 20; ++i)
        view_.zoom_out();
    EXPECT_FLOAT_EQ(g_zoom, PageView::kMinZoom);
    for (int i = 0; i < 30; ++i)
        view_.zoom_in();
    EXPECT_FLOAT_EQ(g_zoom, PageView::kMaxZoom);
    view_.set_zoom(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(g_zoom, 1.0f);
}

TEST_F(PageViewTest, ZoomToRectangleFillsTheCanvasWithIt)
{
    open_label(80, 50, 900, 600);
    // The page's own rectangle on the canvas.
    const PointF p1 = page_corner_px();
    const PointF p2 = view_.label_to_canvas_px({8000, 5000});
    view_.zoom_to_rect(p1, p2);
    const double expected = std::min(900.0 / (p2.x - p1.x), 600.0 / (p2.y - p1.y));
    EXPECT_NEAR(g_zoom, expected, 1e-3);
    const PointF centre = view_.label_to_canvas_px({4000, 2500});
    EXPECT_NEAR(centre.x, 450, 2);
    EXPECT_NEAR(centre.y, 300, 2);
    // Drawn the other way round, the same rectangle.
    const float zoom = g_zoom;
    view_.set_zoom(1.0f);
    view_.zoom_to_rect(view_.label_to_canvas_px({8000, 5000}), page_corner_px());
    EXPECT_NEAR(g_zoom, zoom, 1e-3);
    // A click is one step in.
    view_.set_zoom(1.0f);
    view_.zoom_to_rect({100, 100}, {101, 101});
    EXPECT_FLOAT_EQ(g_zoom, 1.25f);
}

TEST_F(PageViewTest, DrawPageShadowShapeAndCopyToTheWorkCanvas)
{
    open_label(80, 50, 900, 600);
    back_.clear();
    view_.draw_page();
    const QImage& img = back_.image();
    const PointF tl = page_corner_px();
    const int left = static_cast<int>(std::lround(tl.x)), top = static_cast<int>(std::lround(tl.y));
    const int w = static_cast<int>(std::lround(80 * kPxPerMm)), h = static_cast<int>(std::lround(50 * kPxPerMm));
    EXPECT_EQ(img.pixelColor(left, top), QColor(Qt::black));                  // outline
    EXPECT_EQ(img.pixelColor(left + 10, top + 10), QColor(Qt::white));        // page colour
    EXPECT_EQ(img.pixelColor(left + w + 1, top + h + 1), QColor(64, 64, 64)); // shadow
    EXPECT_EQ(img.pixelColor(left + w + 1, top + 1), QColor(110, 143, 175));  // background
    EXPECT_EQ(img.pixelColor(left - 2, top + 10), QColor(110, 143, 175));
    EXPECT_EQ(work_.image(), img);

    // An ellipse leaves the corners to the background; a diamond too.
    for (int shape : {PAGE_ELLIPSE, PAGE_DIAMOND}) {
        g_page_setup.shape = shape;
        back_.clear();
        view_.draw_page();
        EXPECT_EQ(back_.image().pixelColor(left + 2, top + 2), QColor(110, 143, 175));
        EXPECT_EQ(back_.image().pixelColor(left + w / 2, top + h / 2), QColor(Qt::white));
    }
    // A hatch draws in the pattern colour over the page colour.
    g_page_setup.shape = PAGE_RECTANGLE;
    g_page_setup.pattern = 6; // horizontal lines
    g_page_setup.pattern_colour = 0x0000FF;
    back_.clear();
    view_.draw_page();
    int red_rows = 0;
    for (int y = top + 1; y < top + 40; ++y)
        red_rows += back_.image().pixelColor(left + 20, y) == QColor(255, 0, 0);
    EXPECT_GT(red_rows, 2);
    EXPECT_LT(red_rows, 30);
}

// Designer passes through the page view: after a move is repainted in part, the
// work canvas holds the back buffer's picture, and both equal a whole pass.
TEST_F(PageViewTest, APartialPassLeavesTheWorkCanvasEqualToTheBackBuffer)
{
    open_label(80, 50, 900, 600);
    g_main_canvas = &main_;
    g_back_buffer = &back_;
    g_work_canvas2 = &work_;
    g_page_view = &view_;
    for (int i = 0; i < 12; ++i) {
        LabelObject o;
        o.shape.kind = OBJ_FILLED_RECT;
        const float x = static_cast<float>(500 + (i % 4) * 1800), y = static_cast<float>(500 + (i / 4) * 1500);
        o.shape.corners = {PointF{x, y}, PointF{x + 1200, y + 900}};
        o.shape.filled_rect = {{0x0000FF, 0xFF0000}, 2};
        g_objects.push_back(o);
    }
    draw_all_objects();
    EXPECT_TRUE(render::last_designer_pass().full);
    for (PointF& p : g_objects[6].shape.corners)
        p = {p.x + 300, p.y + 200};
    draw_all_objects();
    EXPECT_FALSE(render::last_designer_pass().full);
    const QImage part = back_.image().copy();
    EXPECT_EQ(work_.image(), part);
    EXPECT_EQ(main_.image(), part);
    render::invalidate_designer_buffer();
    draw_all_objects();
    EXPECT_TRUE(render::last_designer_pass().full);
    EXPECT_EQ(back_.image(), part);
    EXPECT_EQ(work_.image(), part);
    g_main_canvas = g_back_buffer = g_work_canvas2 = nullptr;
    g_page_view = nullptr;
}

TEST_F(PageViewTest, UpdatePageSetupStoresRedrawsAndSnapshots)
{
    open_label(80, 50, 900, 600);
    corner_.setText(" 1 2 ");
    struct Case {
        const char* name;
        bool open;
        bool guard;
        float w;
        int w_given;
        float h;
        int h_given;
        int shape;
        int shape_given;
        int colour;
        int colour_given;
        int pattern;
        int pattern_given;
        int pattern_colour;
        int pattern_colour_given;
        int expected;
        float expect_w, expect_h;
        int expect_shape, expect_corner, expect_colour, expect_pattern, expect_pattern_colour;
        int expect_snapshots;
    } cases[] = {
        {"no label open", false, false, 90, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 80, 50, 0, 0, 0xFFFFFF, 1, COLOUR_NONE, 0},
        {"controls being written", true, true, 90, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 80, 50, 0, 0, 0xFFFFFF, 1,
         COLOUR_NONE, 0},
        {"width unchanged", true, false, 80, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 80, 50, 0, 0, 0xFFFFFF, 1, COLOUR_NONE, 0},
        {"width zero refused", true, false, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 80, 50, 0, 0, 0xFFFFFF, 1, COLOUR_NONE,
         0},
        {"height negative refused", true, false, 0, 0, -5, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 80, 50, 0, 0, 0xFFFFFF, 1,
         COLOUR_NONE, 0},
        {"width too large refused", true, false, 3000, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 80, 50, 0, 0, 0xFFFFFF, 1,
         COLOUR_NONE, 0},
        {"width stored", true, false, 90, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 90, 50, 0, 0, 0xFFFFFF, 1, COLOUR_NONE, 1},
        {"stored before an unchanged field still redraws", true, false, 0, 0, 60, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1, 80, 60,
         0, 0, 0xFFFFFF, 1, COLOUR_NONE, 1},
        {"rounded rectangle takes the corner box", true, false, 0, 0, 0, 0, PAGE_ROUNDED_RECT, 1, 0, 0, 0, 0, 0, 0, 1,
         80, 50, PAGE_ROUNDED_RECT, 12, 0xFFFFFF, 1, COLOUR_NONE, 1},
        {"colour unchanged", true, false, 0, 0, 0, 0, 0, 0, 0xFFFFFF, 1, 0, 0, 0, 0, 0, 80, 50, 0, 0, 0xFFFFFF, 1,
         COLOUR_NONE, 0},
        {"colour stored", true, false, 0, 0, 0, 0, 0, 0, 0x00FF00, 1, 0, 0, 0, 0, 1, 80, 50, 0, 0, 0x00FF00, 1,
         COLOUR_NONE, 1},
        {"pattern colour unchanged alone", true, false, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, COLOUR_NONE, 1, 0, 80, 50, 0, 0,
         0xFFFFFF, 1, COLOUR_NONE, 0},
        {"an unchanged width does not keep the height from being stored", true, false, 80, 1, 60, 1, 0, 0, 0, 0, 0, 0,
         0, 0, 1, 80, 60, 0, 0, 0xFFFFFF, 1, COLOUR_NONE, 1},
        {"an unchanged colour does not keep the pattern from being stored", true, false, 0, 0, 0, 0, 0, 0, 0xFFFFFF, 1,
         5, 1, 0x0000FF, 1, 1, 80, 50, 0, 0, 0xFFFFFF, 5, 0x0000FF, 1},
        {"pattern colour with a pattern is not compared", true, false, 0, 0, 0, 0, 0, 0, 0, 0, 3, 1, COLOUR_NONE, 1, 1,
         80, 50, 0, 0, 0xFFFFFF, 3, COLOUR_NONE, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open_label(80, 50, 900, 600);
        g_document_open = c.open;
        snapshots_ = 0;
        int result;
        {
            std::optional<ui::UpdatingControls> guard;
            if (c.guard)
                guard.emplace();
            result = view_.update_page_setup(c.w, c.w_given, c.h, c.h_given, c.shape, c.shape_given, c.colour,
                                             c.colour_given, c.pattern, c.pattern_given, c.pattern_colour,
                                             c.pattern_colour_given);
        }
        EXPECT_EQ(result, c.expected);
        EXPECT_FLOAT_EQ(g_page_setup.width, c.expect_w);
        EXPECT_FLOAT_EQ(g_page_setup.height, c.expect_h);
        EXPECT_EQ(g_page_setup.shape, c.expect_shape);
        EXPECT_EQ(g_page_setup.corner, c.expect_corner);
        EXPECT_EQ(g_page_setup.colour, c.expect_colour);
        EXPECT_EQ(g_page_setup.pattern, c.expect_pattern);
        EXPECT_EQ(g_page_setup.pattern_colour, c.expect_pattern_colour);
        EXPECT_EQ(snapshots_, c.expect_snapshots);
    }
}

TEST_F(PageViewTest, SizeChangeRecentresAndBadCornerTextKeepsTheCorner)
{
    open_label(80, 50, 900, 600);
    ASSERT_EQ(view_.update_page_setup(150, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), 1);
    EXPECT_FLOAT_EQ(g_canvas_origin.x, (320 - 150) / 2.0f);
    const PointF centre = view_.label_to_canvas_px({7500, 2500});
    EXPECT_NEAR(centre.x, 450, 1.0);

    g_page_setup.corner = 7;
    corner_.setText("abc");
    EXPECT_EQ(view_.update_page_setup(0, 0, 0, 0, PAGE_ROUNDED_RECT, 1, 0, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(g_page_setup.corner, 7);
    EXPECT_EQ(g_page_setup.shape, PAGE_ROUNDED_RECT);
}

} // namespace
} // namespace kv
