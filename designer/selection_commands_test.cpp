// The worked examples of hit testing, typed sizes and duplicates, and a label with copies
// that saves and reopens.

#include "designer/designer_canvas.h"
#include "designer/designer_state.h"
#include "designer/layer_list.h"
#include "designer/selection_handlers.h"

#include "document/globals.h"
#include "document/hooks.h"
#include "document/label_document.h"
#include "platform/gdi/canvas.h"
#include "render/env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace kv::designer {
namespace {

namespace fs = std::filesystem;

// Turns a pixel position into label units through the gdi conversion, so the cases can be written
// in pixels and follow whatever scale is in force. The tests use it for y as well as x.
float lx(int px) { return static_cast<float>(gdi::pixels_to_label_x(px)); }

// Fixture for tests on global state: the objects, the selection, the tool and the print settings
// are shared by the whole process, so each test starts from a reset and leaves one behind. Undo
// steps and the size boxes are watched through the two members at the end.
class Commands : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_document_globals();
        reset_designer_state();
        memory_layer_list().clear();
        g_canvas = DesignerCanvas{};
        render::g_view = render::DesignerView{};
        g_document_open = true;
        // Each undo step a command records adds one here, which lets a test tell one step for a
        // whole command from one step per object, or from none.
        undo_push_stand_in() = [this] { ++snapshots_; };
        // Only the last pair written is kept, so a test that checks for a fresh write empties
        // boxes_ first.
        services().write_size_boxes = [this](const std::string& w, const std::string& h) { boxes_ = {w, h}; };
    }
    void TearDown() override
    {
        undo_push_stand_in() = nullptr;
        reset_designer_state();
        reset_document_globals();
        render::g_view = render::DesignerView{};
    }
    // Appends an object and returns its index, but selects nothing; a test that needs a current
    // object sets selected_index() itself. Without a name it takes the canvas's next one for the
    // kind, worked out before the object joins the list.
    int32_t add(int kind, PointF a, PointF b, const std::string& name = "")
    {
        LabelObject o;
        o.name = name.empty() ? g_canvas.next_object_name(kind) : name;
        o.shape.kind = kind;
        o.shape.corners = {a, b};
        g_objects.push_back(o);
        // g_objects counts from 1, so the size after the append is the index of the new object.
        return g_objects.size();
    }
    int snapshots_ = 0;
    std::pair<std::string, std::string> boxes_;
};

// ---------------------------------------------------------------- hit tests

TEST_F(Commands, ShapeTests)
{
    using C = DesignerCanvas;
    const PointF o{0, 0};
    // The points are in drawing order, so the edges cross and go round the middle twice. By the
    // even-odd rule (500, 500) is therefore outside, while a tip such as (500, 100) is inside.
    const std::vector<PointF> star = {{500, 0}, {800, 1000}, {0, 350}, {1000, 350}, {200, 1000}};
    PolygonProps triangle, pentagram, two_points;
    triangle.points = {{0, 0}, {1000, 0}, {0, 1000}};
    pentagram.points = star;
    two_points.points = {{0, 0}, {1000, 1000}};
    struct Case {
        const char* what;
        int result;
        bool hit;
    };
    // The tests answer a distance-like number, and anything below HIT_LIMIT is a hit. One unit
    // past a line's end is already a miss, however near it is. (20, 20) lies in the box of the
    // ellipse and of the diamond but outside both outlines: for the ellipse 0.92 + 0.87 is more
    // than 1, for the diamond 0.96 + 0.93.
    const Case cases[] = {
        {"line body at 80", C::distance_to_segment(500, 80, o, {1000, 0}), true},
        {"line body at 120 is no press hit", C::distance_to_segment(500, 120, o, {1000, 0}), false},
        {"beside the line's end at 120", C::distance_to_segment(5, 120, o, {1000, 0}), false},
        {"beyond the line's end", C::distance_to_segment(1001, 0, o, {1000, 0}), false},
        {"on the line's end", C::distance_to_segment(1000, 0, o, {1000, 0}), true},
        {"ellipse centre", C::hit_ellipse(500, 300, o, {1000, 600}), true},
        {"ellipse edge", C::hit_ellipse(1000, 300, o, {1000, 600}), true},
        {"ellipse box corner", C::hit_ellipse(20, 20, o, {1000, 600}), false},
        {"rectangle from reversed corners", C::hit_rectangle(0, 0, {1000, 600}, o), true},
        {"beside the rectangle", C::hit_rectangle(1001, 0, {1000, 600}, o), false},
        {"below the rectangle", C::hit_rectangle(500, 601, {1000, 600}, o), false},
        {"diamond centre", C::hit_diamond(500, 300, o, {1000, 600}), true},
        {"beside the diamond's tip", C::hit_diamond(20, 20, o, {1000, 600}), false},
        {"triangle inside", C::hit_polygon(100, 100, triangle), true},
        {"triangle outside", C::hit_polygon(900, 900, triangle), false},
        {"pentagram's centre, even-odd", C::hit_polygon(500, 500, pentagram), false},
        {"pentagram's tip", C::hit_polygon(500, 100, pentagram), true},
        {"two points are no polygon", C::hit_polygon(500, 500, two_points), false},
        {"on a three-point curve", C::hit_polyline(1500, 0, {{0, 0}, {1000, 0}, {2000, 0}}, 4), true},
        {"off a three-point curve", C::hit_polyline(1500, 200, {{0, 0}, {1000, 0}, {2000, 0}}, 4), false},
        {"a two-point curve", C::hit_polyline(500, 0, {{0, 0}, {1000, 0}}, 4), false},
        {"curve without smoothing", C::hit_polyline(500, 50, {{0, 0}, {1000, 0}, {2000, 0}}, 0), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the side of the limit is compared; the raw number is printed on failure to show how
        // far off it was.
        EXPECT_EQ(c.result < HIT_LIMIT, c.hit) << c.result;
    }
    // Two exact values besides the limit: a point beside the line gives its true distance, while
    // the centre of the ellipse gives 2 rather than 0.
    EXPECT_EQ(C::distance_to_segment(500, 120, o, {1000, 0}), 120);
    EXPECT_EQ(C::hit_ellipse(500, 300, o, {1000, 600}), 2);
}

TEST_F(Commands, HandlesUnderTheMouse)
{
    // Pixel positions: lx(px) label units at zoom 1.
    struct Case {
        const char* what;
        int kind;
        int x1, y1, x2, y2;  // object corners in pixels
        int mx, my;          // mouse
        int want;
        int want_end;  // -1 not checked
    };
    // A line's handles lie beyond its ends, so 4 pixels outside is a handle and the end itself is
    // the body. The handle's name follows the drawing order, not the place on screen: for a line
    // from (200, 200) to (100, 100) the first end, at the lower right, is HANDLE_TOP_LEFT.
    // grabbed_line_end() is 1 at the first end and 0 at the second.
    const Case cases[] = {
        {"on a line's end: the body", OBJ_LINE, 100, 100, 200, 100, 100, 100, HANDLE_LINE_BODY, -1},
        {"beyond a horizontal line's first end", OBJ_LINE, 100, 100, 200, 100, 96, 100, HANDLE_LEFT, 1},
        {"beyond its second end", OBJ_LINE, 100, 100, 200, 100, 204, 100, HANDLE_RIGHT, 0},
        {"line drawn upwards-left, top-left end", OBJ_LINE, 200, 200, 100, 100, 96, 96, HANDLE_BOTTOM_RIGHT, 0},
        {"line drawn upwards-left, bottom-right end", OBJ_LINE, 200, 200, 100, 100, 204, 204, HANDLE_TOP_LEFT, 1},
        {"vertical line drawn upwards, lower end", OBJ_LINE, 100, 200, 100, 100, 100, 204, HANDLE_TOP, 1},
        {"vertical line drawn upwards, upper end", OBJ_LINE, 100, 200, 100, 100, 100, 96, HANDLE_BOTTOM, 0},
        {"rectangle centre", OBJ_RECTANGLE, 100, 100, 200, 160, 150, 130, HANDLE_CENTRE, -1},
        {"rectangle inside", OBJ_RECTANGLE, 100, 100, 200, 160, 110, 115, HANDLE_INSIDE, -1},
        {"rectangle's margin outside", OBJ_RECTANGLE, 100, 100, 200, 160, 96, 115, HANDLE_INSIDE, -1},
        {"ellipse's box beside the ellipse", OBJ_ELLIPSE, 100, 100, 200, 160, 103, 104, HANDLE_NONE, -1},
        {"top-left handle", OBJ_RECTANGLE, 100, 100, 200, 160, 91, 91, HANDLE_TOP_LEFT, -1},
        {"bottom handle", OBJ_RECTANGLE, 100, 100, 200, 160, 150, 169, HANDLE_BOTTOM, -1},
        {"a small object's handle before its centre", OBJ_RECTANGLE, 100, 100, 104, 104, 95, 95, HANDLE_TOP_LEFT, -1},
        {"far away", OBJ_RECTANGLE, 100, 100, 200, 160, 400, 400, HANDLE_NONE, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_objects.clear();
        add(c.kind, {lx(c.x1), lx(c.y1)}, {lx(c.x2), lx(c.y2)});
        selected_index() = 1;
        // Nothing is drawn in this test, so the mark corners are set by hand to the corners of the
        // object.
        mark_corners() = {PointF{lx(c.x1), lx(c.y1)}, PointF{lx(c.x2), lx(c.y2)}};
        // Starting from -1 keeps an end left by the previous case from passing for this one.
        grabbed_line_end() = -1;
        EXPECT_EQ(g_canvas.handle_under_cursor(c.mx, c.my), c.want);
        if (c.want_end >= 0) {
            EXPECT_EQ(grabbed_line_end(), c.want_end);
        }
    }
    // A multi-selection has no handles.
    selected_index() = 0;
    // The object left by the last case covers (150, 130), where the same rectangle answered
    // HANDLE_CENTRE as the current object. As a mere member of the selection it answers nothing.
    selection() = {1};
    EXPECT_EQ(g_canvas.handle_under_cursor(150, 130), HANDLE_NONE);
}

TEST_F(Commands, RightPressAndGuideLines)
{
    add(OBJ_DIAMOND, {lx(100), lx(100)}, {lx(200), lx(200)});
    // The rectangle has the same box as the diamond, so at 3 pixels in from the corner only the
    // shape decides: object 1 is missed and object 2 is hit.
    add(OBJ_RECTANGLE, {lx(100), lx(100)}, {lx(200), lx(200)});
    EXPECT_EQ(g_canvas.hit_test_right_press(103, 103, 1), 0) << "beside the diamond's tip";
    EXPECT_EQ(g_canvas.hit_test_right_press(103, 103, 2), 1);
    EXPECT_EQ(g_canvas.hit_test_right_press(150, 150, 1), 1);
    // An index past the end of the list is a plain miss, so callers may pass one without checking.
    EXPECT_EQ(g_canvas.hit_test_right_press(150, 150, 3), 0) << "no such object";

    // Two guide lines 30 apart: between them the earlier one answers.
    g_guide_lines.push_back(GuideLine{1, lx(100)});
    g_guide_lines.push_back(GuideLine{1, lx(100) + 30});
    // The answer is the place in g_guide_lines counted from 1, with 0 for none: the second line at
    // 103 pixels, and nothing at 110, out of reach of both.
    EXPECT_EQ(g_canvas.guide_line_under_cursor(100, 10), 1);
    EXPECT_EQ(g_canvas.guide_line_under_cursor(103, 10), 2);
    EXPECT_EQ(g_canvas.guide_line_under_cursor(110, 10), 0);
}

// ---------------------------------------------------------------- typed sizes

TEST_F(Commands, TypedSizes)
{
    // A stand-in symbol of 100 narrow modules.
    services().linear_symbol_width = [](const LinearBarcodeProps&, const std::string&, float module) {
        // The width grows in proportion to the module, so the resize can work back from a width to
        // a module: 10 gives 10 * 2.54 * 100 = 2540 label units.
        return static_cast<float>(module * 2.54 * 100);
    };
    struct Case {
        const char* what;
        int kind;
        PointF c1, c2;
        std::string w, h;
        int want_result;
        PointF want_c2;
        int flags = 0;  // 1 hidden, 2 locked, 4 line drawn leftwards, 8 rectangle tool, 16 text tool
    };
    // Sizes are typed in millimetres of 100 label units, measured from corner 1: 30 x 20 from
    // (1000, 500) ends at (4000, 2500). A locked object still takes a typed size and a hidden one
    // does not. The last text is beyond the range of a float, about 3.4e38, and is refused like
    // text that is no number.
    const Case cases[] = {
        {"rectangle 30 x 20", OBJ_RECTANGLE, {1000, 500}, {2000, 1500}, "30", "20", 1, {4000, 2500}},
        {"full-width digits", OBJ_RECTANGLE, {1000, 500}, {2000, 1500}, "３０", "２０.00", 1, {4000, 2500}},
        {"the current size again", OBJ_RECTANGLE, {1000, 500}, {2000, 1500}, "10.00", "10", 0, {2000, 1500}},
        {"no number", OBJ_RECTANGLE, {1000, 500}, {2000, 1500}, "abc", "20", 0, {2000, 1500}},
        {"picture: the width alone", OBJ_PICTURE, {0, 0}, {1000, 500}, "40", "5", 1, {4000, 500}},
        {"line drawn leftwards", OBJ_LINE, {5000, 500}, {4000, 500}, "40", "0", 1, {1000, 500}, 4},
        {"line made vertical", OBJ_LINE, {1000, 500}, {2000, 500}, "0", "25", 1, {1000, 3000}},
        {"line of nothing", OBJ_LINE, {1000, 500}, {2000, 500}, "0", "0", 0, {2000, 500}},
        {"hidden", OBJ_RECTANGLE, {1000, 500}, {2000, 1500}, "30", "20", 0, {2000, 1500}, 1},
        {"locked", OBJ_RECTANGLE, {1000, 500}, {2000, 1500}, "30", "20", 1, {4000, 2500}, 2},
        {"another kind's tool chosen", OBJ_TEXT, {1000, 500}, {2000, 1500}, "30", "20", 0, {2000, 1500}, 8},
        {"the object's own tool chosen", OBJ_TEXT, {1000, 500}, {2000, 1500}, "30", "20", 1, {4000, 2500}, 16},
        {"too large to be a number", OBJ_RECTANGLE, {1000, 500}, {2000, 1500}, "1000000000000000000000000000000000000000000000", "20", 0, {2000, 1500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_objects.clear();
        add(c.kind, c.c1, c.c2);
        g_objects[1].is_hidden = (c.flags & 1) ? 1 : 0;
        g_objects[1].is_locked = (c.flags & 2) ? 1 : 0;
        // A typed length has no sign, so the direction of a line comes from here: with -10, 40 mm
        // from x 5000 ends at 1000, not at 9000.
        g_line_dx_mm = (c.flags & 4) ? -10.0f : 10.0f;
        // A typed size is taken with the pointer tool or with the tool of the object's own kind;
        // the tool of another kind refuses it.
        g_current_tool = (c.flags & 8) ? OBJ_RECTANGLE : (c.flags & 16) ? OBJ_TEXT : TOOL_POINTER;
        selected_index() = 1;
        snapshots_ = 0;
        // Emptied so that the check after a refusal can only pass if the refusal itself wrote the
        // boxes.
        boxes_ = {};
        EXPECT_EQ(g_canvas.resize_to_typed_size(c.w, c.h), c.want_result);
        EXPECT_EQ(g_objects[1].shape.corners[0], c.c1) << "corner 1 stays";
        EXPECT_EQ(g_objects[1].shape.corners[1], c.want_c2);
        // The result doubles as the number of undo steps: 1 when the size changed, 0 when nothing
        // did.
        EXPECT_EQ(snapshots_, c.want_result);
        if (c.want_result == 0) {
            // The expected text is the old width in millimetres with two decimals, so 1000 units
            // read "10.00" even after "abc" was typed.
            const double w = std::round(std::fabs(double(c.c2.x) - c.c1.x)) / 100.0;
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.2f", w);
            EXPECT_EQ(boxes_.first, buf) << "the boxes show the size again";
        }
    }

    // A polygon typed to twice its width: every point's distance from corner 1 doubles.
    g_objects.clear();
    add(OBJ_POLYGON, {100, 100}, {1100, 600});
    // The box is 1000 x 500, so typing 20 x 5 scales x by 2 and y by 1 about (100, 100): x 1100
    // becomes 100 + 1000 * 2 = 2100, and 600 becomes 1100.
    g_objects[1].shape.polygon.points = {{100, 100}, {1100, 100}, {600, 600}};
    selected_index() = 1;
    g_current_tool = TOOL_POINTER;
    EXPECT_EQ(g_canvas.resize_to_typed_size("20", "5"), 1);
    EXPECT_EQ(g_objects[1].shape.polygon.points, (std::vector<PointF>{{100, 100}, {2100, 100}, {1100, 600}}));
    // A flat polygon takes a typed size without a point that is not a number.
    g_objects[1].shape.corners = {PointF{100, 100}, PointF{100, 100}};
    // All points coincide, so the old width and height are 0. A plain ratio of new to old would
    // divide by zero and 0 times that result would be no number, which the loop below rules out.
    g_objects[1].shape.polygon.points = {{100, 100}, {100, 100}, {100, 100}};
    EXPECT_EQ(g_canvas.resize_to_typed_size("20", "5"), 1);
    for (const PointF& p : g_objects[1].shape.polygon.points)
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));

    // A linear barcode typed to 50 mm: the module width fits 100 modules into 5000 units.
    g_objects.clear();
    add(OBJ_BARCODE, {0, 0}, {3000, 1500});
    g_objects[1].shape.barcode.options.module_width = 10;
    EXPECT_EQ(g_canvas.resize_to_typed_size("50", "15"), 1);
    const float m = g_objects[1].shape.barcode.options.module_width;
    // The module is rounded to three decimals: 5000 / 100 / 2.54 = 19.68504 becomes 19.685.
    EXPECT_FLOAT_EQ(m, static_cast<float>(std::round(5000.0 / 100 / 2.54 * 1000) / 1000));
    // The corner follows the rounded module, not the typed width: 19.685 * 2.54 * 100 = 4999.99
    // instead of 5000.
    EXPECT_NEAR(g_objects[1].shape.corners[1].x, m * 2.54 * 100, 0.01);
    EXPECT_EQ(g_objects[1].shape.corners[1].y, 1500);
    // At 90 degrees the height sets it.
    g_objects[1].shape.barcode.rotation = 90;
    // The bars now run along y, so the 25 mm give the module, 2500 / 100 / 2.54 = 9.8425 rounded
    // to 9.843, and the typed width does not.
    EXPECT_EQ(g_canvas.resize_to_typed_size("15", "25"), 1);
    EXPECT_FLOAT_EQ(g_objects[1].shape.barcode.options.module_width,
                    static_cast<float>(std::round(2500.0 / 100 / 2.54 * 1000) / 1000));
}

TEST_F(Commands, TwoDimensionalModuleSizes)
{
    // 21 modules in the first row, 21 rows.
    const std::vector<std::string> rows(21, "7,-1,1,-1,3,-1,7");
    struct Case {
        const char* what;
        int type, rotation;
        std::vector<std::string> rows;
        float x1, y1, x2, y2;
        bool ok;
        float module;
    };
    // 3000 units over 21 modules: 3000 / 21 / 2.54 = 56.24297, rounded to 56.243.
    const float qr = static_cast<float>(std::round(3000.0 / 21 / 2.54 * 1000) / 1000);
    // The two extents differ widely, 3000 against 100, so a module taken from the wrong axis would
    // stand out. MaxiCode needs no rows because its divisor is fixed at 37.25. A row such as
    // "0,-0" adds up to no modules and must be refused before anything is divided by it.
    const Case cases[] = {
        {"QR Code along x", 51, 0, rows, 0, 0, 3000, 100, true, qr},
        {"QR Code at 90 degrees: along y", 51, 90, rows, 0, 0, 100, 3000, true, qr},
        {"MaxiCode's fixed module count", 53, 0, {}, 0, 0, 3000, 100, true,
         static_cast<float>(std::round(3000.0 / 37.25 / 2.54 * 1000) / 1000)},
        {"no rows", 51, 0, {}, 0, 0, 3000, 100, false, 7},
        {"an empty first row", 51, 0, {""}, 0, 0, 3000, 100, false, 7},
        {"a first row without modules", 51, 0, {"0,-0"}, 0, 0, 3000, 100, false, 7},
        {"an extent that is no number", 51, 0, rows, 0, 0, NAN, 100, false, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The starting value is also the expected one in the refused cases: a failed call must
        // leave the module as it was.
        float module = 7;
        EXPECT_EQ(parse_2d_module_size(module, c.rotation, c.rows, c.x1, c.y1, c.x2, c.y2, c.type), c.ok);
        EXPECT_FLOAT_EQ(module, c.module);
    }

    // Typed: the QR Code fits 30 mm and is square; the boxes show the real size.
    add(OBJ_2D_BARCODE, {100, 100}, {2100, 2100});
    // A reference into the list, so the changes to b below alter the object being resized. No
    // object is added while it is in use.
    Barcode2DProps& b = g_objects[1].shape.barcode_2d;
    b.type = 51;
    b.rows = rows;
    b.module_size = 20;
    selected_index() = 1;
    // The typed height of 7 has no effect, because the symbol stays square and the width of 30
    // decides.
    EXPECT_EQ(g_canvas.resize_to_typed_size("30", "7"), 1);
    // 56.243 * 2.54 is about 142.857 units per module, and 21 of them from corner 1 at 100 end
    // near 3100. The float step in the middle is part of the expected value.
    const float side = static_cast<float>(100 + double(float(qr * 2.54)) * 21);
    EXPECT_NEAR(g_objects[1].shape.corners[1].x, side, 0.01);
    EXPECT_NEAR(g_objects[1].shape.corners[1].y, side, 0.01);
    EXPECT_EQ(boxes_.first, boxes_.second);
    // A MaxiCode of fixed size keeps its module whatever is typed.
    b.type = 53;
    b.maxicode.fixed_size = true;
    // The call still reports 1 although the typed 50 mm do not reach the module, which takes the
    // fixed 29.742.
    EXPECT_EQ(g_canvas.resize_to_typed_size("50", "50"), 1);
    EXPECT_FLOAT_EQ(g_objects[1].shape.barcode_2d.module_size, 29.742f);
}

// ---------------------------------------------------------------- duplicates

TEST_F(Commands, DuplicateTheCurrentObject)
{
    // A copy-drag to (1101, 150) from (100.5, 200.25) remembers (1000, -50).
    add(OBJ_RECTANGLE, {100.5f, 200.25f}, {600, 700});
    selected_index() = 1;
    // Given corners place the copy exactly, with no offset added. The distance moved is 1000.5 and
    // -50.25, remembered in whole units as 1000 and -50.
    ASSERT_EQ(g_canvas.duplicate_current(std::array<int32_t, 4>{1101, 150, 1601, 650}), 1);
    EXPECT_EQ(g_canvas.duplicate_offset, (DuplicateOffset{1000, -50}));
    EXPECT_EQ(g_objects[2].shape.corners[0], (PointF{1101, 150}));
    EXPECT_EQ(g_objects[1].shape.corners[0], (PointF{100.5f, 200.25f}));
    EXPECT_EQ(selected_index(), 2);

    // Without a remembered offset: 313 each way, and repeated from the copy.
    g_canvas.reset_duplicate_offset();
    EXPECT_EQ(duplicate_command(), 1);
    // The default is counted from the current object, which is the copy at (1101, 150). The new
    // copy then becomes current in turn, so the next command lands at 626, not on top of this one.
    EXPECT_EQ(g_objects[3].shape.corners[0], (PointF{1101 + 313, 150 + 313}));
    EXPECT_EQ(duplicate_command(), 1);
    EXPECT_EQ(g_objects[4].shape.corners[0], (PointF{1101 + 626, 150 + 626}));
    // Only (0, 0) means unset.
    g_canvas.duplicate_offset = {500, 0};
    duplicate_command();
    EXPECT_EQ(g_objects[5].shape.corners[0], (PointF{1101 + 1126, 150 + 626}));
    // Three commands gave three steps; the direct call to duplicate_current() recorded none, as
    // the undo step belongs to duplicate_command().
    EXPECT_EQ(snapshots_, 3);
    EXPECT_EQ(g_objects[5].name, "□矩形5");
    // Row 0 of the layer list shows the last object, so the newest copy is at the top.
    EXPECT_EQ(memory_layer_list().text(0), "□矩形5");

    // Hidden, locked and nothing current: refused, nothing recorded.
    for (int what = 0; what < 3; ++what) {
        selected_index() = 5;
        g_objects[5].is_hidden = what == 0;
        g_objects[5].is_locked = what == 1;
        // In the third round the object is neither hidden nor locked, so only the missing current
        // object can cause the refusal.
        if (what == 2)
            selected_index() = 0;
        EXPECT_EQ(duplicate_command(), 0);
    }
    EXPECT_EQ(g_objects.size(), 5);
    EXPECT_EQ(snapshots_, 3);
}

TEST_F(Commands, DuplicateTheSelection)
{
    for (int i = 1; i <= 6; ++i)
        add(OBJ_RECTANGLE, {float(100 * i), 0}, {float(100 * i + 50), 50}, "r" + std::to_string(i));
    // Given out of order on purpose: the copies must come out right whichever member was picked
    // first.
    selection() = {5, 2};
    ASSERT_EQ(duplicate_command(), 1);
    // Each copy goes directly after its original. The copy of 2 becomes 3 and pushes 5 to 6, whose
    // copy is then 7. The copies become the selection, in ascending order.
    EXPECT_EQ(selection(), (std::vector<int32_t>{3, 7}));
    EXPECT_EQ(g_canvas.duplicate_offset, (DuplicateOffset{313, 313}));
    // The copies are at 200 + 313 = 513 and 500 + 313 = 813; the other values are the originals,
    // still in their old order.
    const float xs[] = {100, 200, 513, 300, 400, 500, 813, 600};
    ASSERT_EQ(g_objects.size(), 8);
    for (int i = 1; i <= 8; ++i)
        EXPECT_EQ(g_objects[i].shape.corners[0].x, xs[i - 1]) << i;
    // Names are given anew by place, so even the names set by the test, r1 to r6, are replaced.
    EXPECT_EQ(g_objects[3].name, "□矩形3");
    // One command is one undo step, however many objects it copies.
    EXPECT_EQ(snapshots_, 1);

    // Neighbours; a polygon's points move with it; a hidden member is copied hidden.
    g_objects.clear();
    add(OBJ_RECTANGLE, {0, 0}, {10, 10});
    add(OBJ_RECTANGLE, {0, 0}, {10, 10});
    add(OBJ_POLYGON, {0, 0}, {100, 100});
    g_objects[3].shape.polygon.points = {{0, 0}, {100, 0}, {50, 100}};
    add(OBJ_RECTANGLE, {0, 0}, {10, 10});
    g_objects[4].is_hidden = 1;
    g_canvas.duplicate_offset = {0, 50};
    // Neighbours are the hard case, since the copy of 3 must go between 3 and 4. The originals end
    // at 3 and 5 and the copies at 4 and 6.
    selection() = {4, 3};
    g_canvas.duplicate_selection();
    EXPECT_EQ(selection(), (std::vector<int32_t>{4, 6}));
    EXPECT_EQ(g_objects[4].shape.polygon.points, (std::vector<PointF>{{0, 50}, {100, 50}, {50, 150}}));
    // This differs from duplicate_current(), which refuses a hidden object.
    EXPECT_EQ(g_objects[6].is_hidden, 1);
}

TEST_F(Commands, CopiesKeepIndependentSerialCounters)
{
    add(OBJ_TEXT, {0, 0}, {1000, 300});
    g_objects[1].shape.text.content_mode = CONTENT_SERIAL;
    g_objects[1].shape.text.serial.counter.start_value = "41";
    g_objects[1].shape.text.serial.counter.digits = {"0", "1", "2"};
    selected_index() = 1;
    ASSERT_EQ(g_canvas.duplicate_current(), 1);
    EXPECT_EQ(g_objects[2].shape.text.serial.counter, g_objects[1].shape.text.serial.counter);
    // The counters are equal at first; changing both the text and the digit list of the copy shows
    // that neither is shared with the original.
    g_objects[2].shape.text.serial.counter.start_value = "99";
    g_objects[2].shape.text.serial.counter.digits.push_back("3");
    EXPECT_EQ(g_objects[1].shape.text.serial.counter.start_value, "41");
    EXPECT_EQ(g_objects[1].shape.text.serial.counter.digits.size(), 3u);
}

TEST_F(Commands, NamesFollowTheRenumberedObjects)
{
    // The given names do not match the places, so renumbering changes them all. "□矩形2" even
    // changes hands: object 1 gives it up and the former "□矩形7" takes it, so a reference must
    // follow the object and not the text.
    add(OBJ_RECTANGLE, {0, 0}, {10, 10}, "□矩形2");
    add(OBJ_DATA_SOURCE, {0, 0}, {10, 10}, "＠数据源5");
    add(OBJ_TEXT, {0, 0}, {10, 10}, "Ｔ文字3");
    g_objects[3].shape.text.content_mode = CONTENT_FIELD;
    g_objects[3].shape.text.binding.source_name = "＠数据源5";
    add(OBJ_RECTANGLE, {0, 0}, {10, 10}, "□矩形7");
    g_print_settings.page_header.object_name = "□矩形7";
    g_print_settings.quantity.serial_object = "Ｔ文字3";
    g_print_settings.quantity.source_name = "＠数据源5";
    selection() = {2, 3, 4};
    ASSERT_EQ(g_canvas.duplicate_selection(), 1);
    // Numbers run separately for each kind in list order, copies included: rectangles 1 to 3, data
    // sources and texts 1 and 2.
    const char* names[] = {"□矩形1", "＠数据源1", "＠数据源2", "Ｔ文字1", "Ｔ文字2", "□矩形2", "□矩形3"};
    for (int i = 1; i <= 7; ++i)
        EXPECT_EQ(g_objects[i].name, names[i - 1]) << i;
    // The source was copied as well, and both texts stay bound to the original source, now number
    // 1, not to its copy.
    EXPECT_EQ(g_objects[4].shape.text.binding.source_name, "＠数据源1");
    EXPECT_EQ(g_objects[5].shape.text.binding.source_name, "＠数据源1") << "the copy keeps its source";
    EXPECT_EQ(g_print_settings.page_header.object_name, "□矩形2") << "the original, not the copy";
    EXPECT_EQ(g_print_settings.quantity.serial_object, "Ｔ文字1");
    EXPECT_EQ(g_print_settings.quantity.source_name, "＠数据源1");
    EXPECT_EQ(memory_layer_list().text(0), "□矩形3");
}

TEST_F(Commands, LabelWithCopiesSavesAndReopensEqual)
{
    // The process id keeps test runs at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("kv_select_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The clock stands still so that a time written into the label cannot make the two saves
    // differ.
    document_hooks().now = [] { return LocalDateTime{2024, 5, 6, 7, 8, 9}; };
    document_hooks().current_view = [] {
        // The view hooks carry the selection out when the label is saved and back in when it is
        // opened; the comparison of sel below depends on both.
        ViewState v;
        v.selected_index = selected_index();
        v.selection = selection();
        return v;
    };
    document_hooks().apply_view = [](const ViewState& v) {
        selected_index() = v.selected_index;
        selection() = v.selection;
    };
    g_page_setup.width = 80;
    g_page_setup.height = 50;
    add(OBJ_DATA_SOURCE, {0, -600}, {600, 0});
    add(OBJ_TEXT, {100, 100}, {1000, 400});
    g_objects[2].shape.text.content_mode = CONTENT_FIELD;
    g_objects[2].shape.text.binding.source_name = g_objects[1].name;
    add(OBJ_POLYGON, {0, 0}, {1000, 1000});
    g_objects[3].shape.polygon.points = {{0, 0}, {1000, 0}, {500, 1000}};
    // Both ends coincide, an object without extent, which must come through copying, saving and
    // opening with finite corners.
    add(OBJ_LINE, {300, 300}, {300, 300});
    g_print_settings.page_header_on = 1;
    g_print_settings.page_header.header_kind = 1;
    // The header refers to the text by name, so it has to follow the renumbering when the copies
    // are made.
    g_print_settings.page_header.object_name = g_objects[2].name;
    selection() = {1, 2, 3, 4};
    ASSERT_EQ(duplicate_command(), 1);
    const std::string a = (dir / "a.kvd").string(), b = (dir / "b.kvd").string();
    ASSERT_TRUE(g_document.save_label_file(a));
    // Copies of the whole state are taken here, because the reset below clears the globals the
    // reopened label is compared with.
    const OneBased<LabelObject> before = g_objects;
    const PrintSettings settings = g_print_settings;
    const std::vector<int32_t> sel = selection();
    reset_document_globals();
    // With the objects and the selection gone, whatever matches afterwards can only have come from
    // the file.
    clear_selection();
    std::string path = a;
    int32_t is_protected = 0;
    ASSERT_EQ(g_document.open_label_file(path, is_protected, 0), 1);
    ASSERT_EQ(g_objects.size(), before.size());
    for (int32_t i = 1; i <= before.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(g_objects[i].name, before[i].name);
        EXPECT_EQ(g_objects[i].shape.kind, before[i].shape.kind);
        EXPECT_EQ(g_objects[i].shape.corners, before[i].shape.corners);
        EXPECT_EQ(g_objects[i].shape.polygon, before[i].shape.polygon);
        EXPECT_EQ(g_objects[i].shape.text.binding, before[i].shape.text.binding);
    }
    EXPECT_EQ(g_print_settings.page_header.object_name, settings.page_header.object_name);
    // The text was object 2; the copy of the data source goes in before it, so the original is now
    // object 3, and the header still names it.
    EXPECT_EQ(g_print_settings.page_header.object_name, g_objects[3].name);
    EXPECT_EQ(selection(), sel);
    for (const LabelObject& o : g_objects)
        for (const PointF& c : o.shape.corners)
            EXPECT_TRUE(std::isfinite(c.x) && std::isfinite(c.y));
    ASSERT_TRUE(g_document.save_label_file(b));
    const auto bytes = [](const std::string& p) {
        // Read in binary, so that no line-end conversion can hide a difference.
        std::ifstream in(p, std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(bytes(a), bytes(b)) << "the reopened label saves the same bytes";
    fs::remove_all(dir);
    // The hooks are global and outlive the test, so the fixed clock is taken away for the tests
    // that follow.
    reset_document_hooks();
}

TEST_F(Commands, SelectionIsCleanedOfRepeatsAndStrayIndexes)
{
    add(OBJ_RECTANGLE, {0, 0}, {10, 10});
    add(OBJ_RECTANGLE, {0, 0}, {10, 10});
    add(OBJ_RECTANGLE, {0, 0}, {10, 10});
    // There are three objects, so 0 and 9 are strays. The first appearance of each valid index
    // stays in its place, which gives 3, 2, 1 without sorting.
    selection() = {3, 0, 2, 3, 9, 2, 1};
    // 7 is past the end as well, and a current index that points to no object becomes 0, meaning
    // none.
    selected_index() = 7;
    normalise_selection();
    EXPECT_EQ(selection(), (std::vector<int32_t>{3, 2, 1}));
    EXPECT_EQ(selected_index(), 0);
    // A repeated entry is copied once.
    selection() = {2, 2};
    // Called directly, without the cleaning that duplicate_command() does first, so the method has
    // to cope with the repeat on its own.
    g_canvas.duplicate_selection();
    EXPECT_EQ(g_objects.size(), 4);
    EXPECT_EQ(selection(), (std::vector<int32_t>{3}));
}

} // namespace
} // namespace kv::designer
