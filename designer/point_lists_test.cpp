#include "designer/designer_canvas.h"
#include "designer/designer_state.h"
#include "designer/point_lists.h"

#include "document/globals.h"
#include "render/env.h"
#include "render/geometry.h"
#include "render/renderers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kv::designer {
namespace {

struct SmoothCase {
    std::vector<PointF> points;
    int roughness;
    std::size_t count;
    PointF lo, hi;
};

TEST(CurveSmoothing, WorkedExamples)
{
    const std::vector<PointF> arch = {{0, 0}, {1000, 1000}, {2000, 0}};
    const SmoothCase cases[] = {
        {arch, 4, 56, {0, 0}, {2000, 424.15069580078125f}},
        {arch, 200, 7, {0, 0}, {2000, 1000}},
        {arch, 201, 6, {0, 0}, {2000, 1000}},
        // No smoothing at all, rather than the most.
        {arch, 0, 6, {0, 0}, {2000, 1000}},
        {arch, -3, 6, {0, 0}, {2000, 1000}},
        {arch, 1, 206, {0, 0}, {2000, 0}},
    };
    for (const SmoothCase& c : cases) {
        SCOPED_TRACE(c.roughness);
        const auto line = smooth_curve_points(c.points, c.roughness);
        ASSERT_EQ(line.size(), c.count);
        EXPECT_EQ(line.front(), c.points.front());
        EXPECT_EQ(line.back(), c.points.back());
        PointF lo, hi;
        ASSERT_TRUE(smoothed_bounds(c.points, c.roughness, lo, hi));
        EXPECT_EQ(lo.x, c.lo.x);
        EXPECT_EQ(lo.y, c.lo.y);
        EXPECT_EQ(hi.x, c.hi.x);
        if (c.roughness != 1) {
            EXPECT_EQ(hi.y, c.hi.y);
        }
    }
}

TEST(CurveSmoothing, TwoPointsAreNotSmoothedAndWriteNothing)
{
    reset_designer_state();
    g_canvas.drag_rect = {1, 2, 3, 4};
    PointF a{7, 7}, b{8, 8};
    g_canvas.smooth_point_list({{0, 0}, {50, 50}}, 4, &a, &b);
    g_canvas.smooth_point_list({{0, 0}, {50, 50}}, 4);
    EXPECT_EQ(a, (PointF{7, 7}));
    EXPECT_EQ(b, (PointF{8, 8}));
    EXPECT_EQ(g_canvas.drag_rect, (RectF{1, 2, 3, 4}));
    // Without out corners the bounds land in the drag rectangle.
    g_canvas.smooth_point_list({{0, 0}, {1000, 1000}, {2000, 0}}, 200);
    EXPECT_EQ(g_canvas.drag_rect, (RectF{0, 0, 2000, 1000}));
}

TEST(DiamondVertices, TruncateTowardZeroOnBothSides)
{
    struct Case {
        float x1, y1, x2, y2;
        std::array<int32_t, 8> want;
    } cases[] = {
        {0, 0, 1001, 501, {500, 0, 1001, 250, 500, 501, 0, 250}},
        {-250.5f, 100.25f, 749.5f, 300.75f, {249, 100, 749, 200, 249, 300, -250, 200}},
        // Corners in either order.
        {1001, 501, 0, 0, {500, 501, 0, 250, 500, 0, 1001, 250}},
    };
    for (const Case& c : cases) {
        const auto v = render::diamond_points(c.x1, c.y1, c.x2, c.y2, render::DiamondRounding::float_extent);
        const std::array<int32_t, 8> got = {v[0].x, v[0].y, v[1].x, v[1].y, v[2].x, v[2].y, v[3].x, v[3].y};
        EXPECT_EQ(got, c.want);
    }
}

class PointListObjects : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_document_globals();
        reset_designer_state();
    }
    int32_t add(int kind, std::vector<PointF> pts, PointF c1, PointF c2)
    {
        LabelObject o;
        o.shape.kind = kind;
        o.shape.corners = {c1, c2};
        if (kind == OBJ_POLYGON)
            o.shape.polygon.points = pts;
        else {
            o.shape.curve.points = pts;
            o.shape.curve.roughness = 7;
            o.shape.curve.pen_style = 3;
        }
        g_objects.push_back(o);
        return g_objects.size();
    }
};

TEST_F(PointListObjects, FitAndMoveWorkedExamples)
{
    const std::vector<PointF> tri = {{100, 100}, {300, 100}, {200, 500}};
    const int32_t a = add(OBJ_POLYGON, tri, {100, 100}, {300, 500});
    g_canvas.fit_polygon_to_rect(a, 100, 100, 700, 300);
    EXPECT_EQ(g_objects[a].shape.polygon.points, (std::vector<PointF>{{100, 100}, {700, 100}, {400, 300}}));
    EXPECT_EQ(g_objects[a].shape.corners[1], (PointF{700, 300}));

    const int32_t b = add(OBJ_POLYGON, tri, {100, 100}, {300, 500});
    g_canvas.move_polygon_points(b, 150, 80, 350, 480);
    EXPECT_EQ(g_objects[b].shape.polygon.points, (std::vector<PointF>{{150, 80}, {350, 80}, {250, 480}}));
    EXPECT_EQ(g_objects[b].shape.corners[0], (PointF{150, 80}));

    // A curve keeps its roughness and pen; its corners are the given rectangle, unsmoothed.
    const int32_t c = add(OBJ_CURVE, tri, {100, 100}, {300, 500});
    g_canvas.fit_curve_to_rect(c, 100, 100, 500, 900);
    EXPECT_EQ(g_objects[c].shape.curve.points, (std::vector<PointF>{{100, 100}, {500, 100}, {300, 900}}));
    EXPECT_EQ(g_objects[c].shape.curve.roughness, 7);
    EXPECT_EQ(g_objects[c].shape.curve.pen_style, 3);
    EXPECT_EQ(g_objects[c].shape.corners[1], (PointF{500, 900}));
    g_canvas.move_curve_points(c, 0, 0, 400, 800);
    EXPECT_EQ(g_objects[c].shape.curve.points[0], (PointF{0, 0}));
}

TEST_F(PointListObjects, FittingAFlatListKeepsEveryCoordinateFinite)
{
    // All on one horizontal line: zero height. And all on one vertical line: zero width.
    const int32_t flat = add(OBJ_POLYGON, {{100, 200}, {300, 200}, {500, 200}}, {100, 200}, {500, 200});
    g_canvas.fit_polygon_to_rect(flat, 100, 200, 900, 600);
    const int32_t tall = add(OBJ_CURVE, {{50, 0}, {50, 100}, {50, 300}}, {50, 0}, {50, 300});
    g_canvas.fit_curve_to_rect(tall, 50, 0, 250, 600);
    for (const PointF& p : g_objects[flat].shape.polygon.points) {
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
        EXPECT_EQ(p.y, 200);
    }
    EXPECT_EQ(g_objects[flat].shape.polygon.points[2].x, 900);
    for (const PointF& p : g_objects[tall].shape.curve.points) {
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
        EXPECT_EQ(p.x, 50);
    }
    EXPECT_EQ(g_objects[tall].shape.curve.points[2].y, 600);
}

TEST(DragRect, OrderingAndConversion)
{
    reset_designer_state();
    struct Case {
        int tool;
        RectF in, want;
    } cases[] = {
        {OBJ_LINE, {500, 400, 100, 100}, {100, 100, 500, 400}},
        {OBJ_LINE, {400, 100, 100, 300}, {400, 100, 100, 300}},
        {OBJ_LINE, {500, 200, 100, 200}, {100, 200, 500, 200}},
        {OBJ_LINE, {300, 500, 300, 100}, {300, 100, 300, 500}},
        {OBJ_RECTANGLE, {500, 400, 100, 100}, {100, 100, 500, 400}},
        {OBJ_RECTANGLE, {100, 400, 500, 100}, {100, 100, 500, 400}},
    };
    for (const Case& c : cases) {
        g_current_tool = c.tool;
        g_canvas.drag_rect = c.in;
        g_canvas.normalise_drag_rect(true);
        EXPECT_EQ(g_canvas.drag_rect, c.want);
    }
    // Zoom 2, canvas origin (10, 5) mm, scroll origin (-3, 0) mm.
    g_zoom = 2.0f;
    g_canvas_origin = {10.0f, 5.0f};
    render::g_view.scroll_origin = [] { return PointF{-3.0f, 0.0f}; };
    g_current_tool = OBJ_RECTANGLE;
    g_canvas.drag_rect = {3000, 3000, 3000, 3000};
    g_canvas.normalise_drag_rect();
    EXPECT_EQ(g_canvas.drag_rect, (RectF{800, 1000, 800, 1000}));
    EXPECT_EQ(g_canvas.label_to_canvas({800, 1000}), (PointF{3000, 3000}));
    // The line tool sets the line's extent in mm.
    g_current_tool = OBJ_LINE;
    g_canvas.drag_rect = {3000, 3000, 4000, 2000};
    g_canvas.normalise_drag_rect();
    EXPECT_FLOAT_EQ(g_line_dx_mm, -5.0f);
    EXPECT_FLOAT_EQ(g_line_dy_mm, 5.0f);
    reset_designer_state();
}

// The designer and the designer pass read one zoom and one origin: a view set by the
// program is the view both map through, before any redraw copies anything.
TEST(DragRect, TheDesignerAndTheDesignerPassMapThroughTheSameView)
{
    reset_designer_state();
    g_zoom = 2.0f;
    g_canvas_origin = {10.0f, 5.0f};
    render::g_view.scroll_origin = [] { return PointF{-3.0f, 0.0f}; };
    const PointF offset = render::designer_view_offset();
    EXPECT_EQ(offset, (PointF{1400, 1000}));
    EXPECT_EQ(g_canvas.label_to_canvas({0, 0}), offset);
    EXPECT_EQ(g_canvas.label_to_canvas({800, 1000}), (PointF{800 * 2 + offset.x, 1000 * 2 + offset.y}));
    reset_designer_state();
    EXPECT_EQ(render::designer_view_offset(), (PointF{0, 0}));
}

TEST(DragRect, StoreFollowsTheOrderOfTheRectangleBeingCommitted)
{
    reset_designer_state();
    g_current_tool = OBJ_LINE;
    g_canvas_mode = CANVAS_MODE_DRAW;
    g_canvas.drag_rect = {500, 400, 100, 100};  // runs upwards: stored second point first
    g_canvas.store_drag_rect(10, 10, 20, 20);
    EXPECT_EQ(g_canvas.drag_rect, (RectF{20, 20, 10, 10}));
    g_current_tool = OBJ_RECTANGLE;
    g_canvas.drag_rect = {500, 400, 100, 100};
    g_canvas.store_drag_rect(10, 10, 20, 20);
    EXPECT_EQ(g_canvas.drag_rect, (RectF{10, 10, 20, 20}));
}

TEST(ShiftRules, LineAndSquare)
{
    struct Case {
        bool square;
        RectF in, want;
    } cases[] = {
        {false, {0, 0, 100, 104}, {0, 0, 100, 0}},
        {false, {0, 0, 100, 106}, {0, 0, 0, 106}},
        {false, {0, 0, 100, 105}, {0, 0, 100, 105}},
        {true, {0, 0, 300, 200}, {0, 0, 200, 200}},
        {true, {0, 0, 200, 300}, {0, 0, 200, 200}},
        {true, {0, 0, -100, -300}, {0, 0, 300, -300}},
    };
    for (const Case& c : cases) {
        RectF r = c.in;
        c.square ? apply_square_rule(r) : apply_line_rule(r);
        EXPECT_EQ(r, c.want);
    }
}

TEST(ModuleWidthFromLength, NeverSmallerForAShorterDrag)
{
    const double modules = 100;
    float previous = 0;
    for (double length = 10; length <= 20000; length += 10) {
        const float w = module_width_for_length(length, modules, false);
        EXPECT_GE(w, previous) << length;
        EXPECT_GE(w, MIN_DRAGGED_MODULE_MILS);
        previous = w;
    }
    EXPECT_EQ(module_width_for_length(100 * 2.54 * 20, modules, false), 20.0f);
    // With the printer driven in dots the floor is one mil, before snapping to dots.
    EXPECT_EQ(module_width_for_length(100 * 5, modules, true), 2.0f);
}

TEST(NominalBarHeight, Table)
{
    EXPECT_EQ(nominal_bar_height(4, 24), 2593);
    EXPECT_EQ(nominal_bar_height(4, 23), 2131);
    EXPECT_EQ(nominal_bar_height(0, 24), 0);
    EXPECT_EQ(nominal_bar_height(15, 24), 0);
    EXPECT_EQ(nominal_bar_height(14, 23), 4262);
}

} // namespace
} // namespace kv::designer
