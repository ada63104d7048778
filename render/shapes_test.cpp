#include "render/render_testing.h"
#include "platform/text/ui_text.h"
#include "render/label_page.h"
#include "render/renderers.h"
#include "render/shapes.h"
#include "render/ui_text.h"

using namespace kv;
using namespace kv::render;
using kv::render::testing::make_object;

namespace {

class Shapes : public kv::render::testing::RenderTest {
protected:
    // A canvas whose unit is one pixel, drawn on as the given target: box corners
    // in label units are then pixels, which makes tile positions exact.
    QImage draw_in_pixels(const LabelObject& o, Target target, int w = 32, int h = 32)
    {
        gdi::ImageCanvas c(w, h, 0x00FF00);
        RenderContext ctx;
        ctx.target = target;
        ctx.canvas = &c;
        ctx.units = {target == Target::bitmap, 254};
        BitmapRun run;
        run.dpi = 2540; // one label unit is one pixel
        ctx.units.dpi = target == Target::bitmap ? 2540 : 254;
        ctx.run = &run;
        ShapeRecord work = o.shape;
        draw_object(ctx, 1, work, ctx.box_of(work));
        return c.image();
    }
};

} // namespace

TEST_F(Shapes, PatternTilesPixelByPixelOnEveryTarget)
{
    // 棋盘 (53): rows 87 87 87 87 78 78 78 78; a 0 bit takes the hatch colour, a 1 the fill colour.
    const std::uint8_t tile[8] = {0x87, 0x87, 0x87, 0x87, 0x78, 0x78, 0x78, 0x78};
    LabelObject r = make_object(OBJ_RECTANGLE, 0, 0, 16, 16);
    r.shape.rectangle = {0, 0, 0, 0xFFFFFF, 53, 0x0000FF, false, 0, 0};
    for (Target t : {Target::preview, Target::bitmap}) {
        const QImage img = draw_in_pixels(r, t);
        // Without a pen GDI leaves the right and bottom edge unfilled.
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < 15; ++x) {
                const bool gap = (tile[y % 8] >> (7 - x % 8)) & 1;
                ASSERT_EQ(rgb_pixel(img, x, y), gap ? q(0xFFFFFF) : q(0x0000FF)) << x << "," << y;
            }
    }
}

TEST_F(Shapes, HatchLinesOverTheFillColourAlsoOnBitmaps)
{
    // 横线 in red on white: red rows, white between, on the preview and on exported bitmaps.
    LabelObject e = make_object(OBJ_RECTANGLE, 0, 0, 16, 16);
    e.shape.rectangle = {0, 0, 0, 0xFFFFFF, 6, 0x0000FF, false, 0, 0};
    for (Target t : {Target::preview, Target::bitmap}) {
        const QImage img = draw_in_pixels(e, t);
        int red_rows = 0;
        for (int y = 0; y < 16; ++y)
            red_rows += rgb_pixel(img, 5, y) == q(0x0000FF);
        EXPECT_EQ(red_rows, 2) << static_cast<int>(t);
        EXPECT_GT(count(img, q(0xFFFFFF)), 150);
    }
    // Without a fill colour the gaps show what lies beneath.
    e.shape.rectangle.fill_colour = COLOUR_NONE;
    const QImage clear = draw_in_pixels(e, Target::preview);
    EXPECT_EQ(count(clear, q(0xFFFFFF)), 0);
    EXPECT_GT(count(clear, q(0x00FF00)), 150);
}

TEST_F(Shapes, SolidPenWidthGrowsWithTheZoomOtherStylesStayThin)
{
    struct Case { int style; float zoom; int want; };
    const Case cases[] = {{1, 1, 5}, {1, 2, 10}, {3, 1, 1}, {3, 2, 1}};
    for (const auto& c : cases) {
        reset_document_globals();
        g_page_setup.width = 0;
        g_zoom = c.zoom;
        LabelObject l = make_object(OBJ_LINE, 0, 2000, 2000, 2000);
        l.shape.line = {c.style, 5, 0x0000FF, false, false, 0};
        g_objects.push_back(l);
        draw_all_objects();
        const QImage img = back.image();
        int thick = 0;
        for (int y = 0; y < img.height(); ++y)
            thick += rgb_pixel(img, 20, y) == q(0x0000FF);
        if (c.style == 1)
            EXPECT_EQ(thick, c.want) << c.style << " " << c.zoom;
        else
            EXPECT_LE(thick, 1) << c.style << " " << c.zoom;
    }
}

TEST_F(Shapes, ArrowHeadsKeepTheirSizeAndNeedALine)
{
    auto head_pixels = [&](float zoom, bool head, float x2) {
        reset_document_globals();
        g_page_setup.width = 0;
        g_zoom = zoom;
        LabelObject l = make_object(OBJ_LINE, 500, 2000, x2, 2000);
        l.shape.line = {1, 0, 0x0000FF, head, false, 3};
        g_objects.push_back(l);
        draw_all_objects();
        return count(back.image(), q(0x0000FF));
    };
    const int plain = head_pixels(1, false, 3000);
    const int with_head = head_pixels(1, true, 3000);
    EXPECT_GT(with_head, plain + 100); // a 30-pixel head
    // At zoom 2 the line doubles but the head does not.
    const int plain2 = head_pixels(2, false, 3000);
    const int with_head2 = head_pixels(2, true, 3000);
    EXPECT_NEAR(with_head2 - plain2, with_head - plain, 40);
    EXPECT_EQ(head_pixels(1, true, 500), 0); // coinciding corners: no line, no head
}

TEST_F(Shapes, DataSourceIconAndTablesPerTarget)
{
    g_page_setup.width = 0;
    LabelObject ds = make_object(OBJ_DATA_SOURCE, 1000, 1000, 9000, 9000);
    ds.shape.data_source.kind = SRC_SQLITE;
    g_objects.push_back(ds);
    g_objects.push_back(make_object(OBJ_TABLE, 0, 0, 9000, 9000));
    draw_all_objects();
    const QImage designer = back.image();
    const QImage& icon = data_source_icon(true);
    const int x = px(1000), y = px(1000);
    EXPECT_EQ(rgb_pixel(designer, x + 2, y + 4), icon.pixel(2, 4) & 0xFFFFFF);
    g_zoom = 3;
    draw_all_objects();
    EXPECT_EQ(rgb_pixel(back.image(), px(3000) + 2, px(3000) + 4), icon.pixel(2, 4) & 0xFFFFFF);
    EXPECT_NE(data_source_icon(true), data_source_icon(false));
    // Neither kind leaves a trace on an exported bitmap.
    gdi::ImageCanvas page(200, 200, 0xFFFFFF);
    BitmapRun run;
    run.dpi = 96;
    EXPECT_EQ(draw_label_on_bitmap(page, run, 24, 1), 1);
    EXPECT_EQ(count(page.image(), q(0xFFFFFF)), 200 * 200);
}

TEST_F(Shapes, CurveSmoothingAndPolygons)
{
    const std::vector<PointF> two = {{0, 0}, {10, 0}};
    EXPECT_EQ(smooth_curve_points(two, 4), two);
    const std::vector<PointF> three = {{0, 0}, {100, 100}, {200, 0}};
    const auto s = smooth_curve_points(three, 100); // 2 passes over 6 points
    ASSERT_EQ(s.size(), 8u);
    EXPECT_EQ(s.front().x, 0);
    EXPECT_EQ(s.back().x, 200);
    EXPECT_FLOAT_EQ(s[1].x, 25);  // after two passes the first step is a quarter of the way
    EXPECT_EQ(smooth_curve_points(three, 0).size(), 6u); // roughness 0: no smoothing pass, as the object was sized
    // Roughness 4, the default: 50 passes over the 6 points give 56, drawn as 55 segments.
    EXPECT_EQ(smoothing_passes(4), 50);
    const auto fine = smooth_curve_points(three, 4);
    ASSERT_EQ(fine.size(), 56u);
    EXPECT_EQ(fine.front().x, 0);
    EXPECT_EQ(fine.back().x, 200);
    for (std::size_t i = 1; i < fine.size(); ++i)
        EXPECT_GE(fine[i].x, fine[i - 1].x) << i;

    LabelObject one = make_object(OBJ_POLYGON, 0, 0, 0, 0);
    one.shape.polygon = {{PointF{5, 5}}, 1, 0, 0x0000FF, 0x0000FF, 1, 0};
    EXPECT_EQ(count(draw_in_pixels(one, Target::preview), q(0x0000FF)), 0);
    LabelObject tri = one;
    tri.shape.polygon.points = {{2, 2}, {28, 2}, {2, 28}};
    EXPECT_GT(count(draw_in_pixels(tri, Target::preview), q(0x0000FF)), 250);
}

// A self-crossing star: the designer and the preview fill its centre (winding),
// the export bitmap leaves it open (even-odd); the points are filled everywhere.
TEST_F(Shapes, SelfCrossingPolygonFillPerTarget)
{
    LabelObject star = make_object(OBJ_POLYGON, 0, 0, 0, 0);
    star.shape.polygon = {{{50, 5}, {76, 86}, {7, 36}, {93, 36}, {24, 86}}, 0, 0, 0x0000FF, 0x0000FF, 1, 0};
    struct Case {
        Target target;
        bool centre_filled;
    };
    const Case cases[] = {{Target::designer, true}, {Target::preview, true}, {Target::bitmap, false}};
    for (const Case& k : cases) {
        const QImage img = draw_in_pixels(star, k.target, 100, 100);
        EXPECT_EQ(rgb_pixel(img, 50, 50) == q(0x0000FF), k.centre_filled) << int(k.target);
        EXPECT_EQ(rgb_pixel(img, 50, 20), q(0x0000FF)) << int(k.target);
        EXPECT_EQ(rgb_pixel(img, 50, 95), q(0x00FF00)) << int(k.target);
    }
}

TEST_F(Shapes, GradientAndRoundedCorners)
{
    LabelObject g = make_object(OBJ_FILLED_RECT, 0, 0, 32, 32);
    g.shape.filled_rect = {{0x000000, 0xFFFFFF}, 2}; // left to right
    const QImage img = draw_in_pixels(g, Target::preview);
    EXPECT_LT(qRed(img.pixel(1, 10)), qRed(img.pixel(30, 10)));
    EXPECT_EQ(img.pixel(5, 3), img.pixel(5, 28));
    LabelObject thin = make_object(OBJ_FILLED_RECT, 0, 0, 0, 32);
    thin.shape.filled_rect = {{0x0000FF, 0x0000FF}, 0};
    EXPECT_EQ(count(draw_in_pixels(thin, Target::preview), q(0x0000FF)), 0);
    // A rounded rectangle with corner 0 is a plain rectangle.
    LabelObject r = make_object(OBJ_RECTANGLE, 2, 2, 30, 30);
    r.shape.rectangle = {1, 0, 0x0000FF, 0xFFFFFF, 1, 0, true, 0, 0};
    LabelObject p = r;
    p.shape.rectangle.rounded = false;
    EXPECT_EQ(draw_in_pixels(r, Target::preview), draw_in_pixels(p, Target::preview));
}

TEST_F(Shapes, DefaultStyleAndFontFace)
{
    gdi::ImageCanvas c(10, 10);
    apply_canvas_style(c, {});
    EXPECT_EQ(c.pen().style, gdi::PenStyle::solid);
    EXPECT_EQ(c.pen().width, 0);
    EXPECT_EQ(c.pen().colour, 0u);
    EXPECT_EQ(c.raster_op(), gdi::RasterOp::copy_pen);
    EXPECT_EQ(c.brush(), gdi::Brush::solid(0xFFFFFF));
    EXPECT_EQ(c.text_colour(), 0u);
    EXPECT_EQ(c.text_background(), gdi::kNoColour);
    EXPECT_EQ(c.font().face, "宋体");
    EXPECT_FALSE(c.font().italic);
    // A stored width of one screen pixel is one pixel at 100 %.
    CanvasStyle one;
    one.pen_width = 1;
    apply_canvas_style(c, one, {false, 96});
    EXPECT_EQ(c.pen().width, gdi::pixels_to_label_x(1));
    struct Case { int language; const char* face; const char* want; };
    const Case cases[] = {{2, "Arial", "Tahoma"}, {1, "宋体", "Tahoma"}, {3, "宋体", "宋体"}, {0, "黑体", "黑体"}};
    for (const auto& k : cases) {
        text::set_ui_language(k.language);
        EXPECT_EQ(ui_font_face(k.face), k.want);
    }
    text::set_ui_language(0);
}

// One routine draws every label shape into its rectangle: a rectangle filled by the
// brush alone or outlined by the pen, the other shapes with both, and a code it does not
// know as a rectangle (it drew nothing for one before; the page view drew a rectangle).
TEST_F(Shapes, LabelShapeFilledOrOutlinedIntoItsRectangle)
{
    const int32_t pen = 0x0000FF, brush = 0xFF0000, back = 0x00FF00;
    struct Case {
        int shape;
        LabelShapeDraw draw;
        int32_t corner, top_middle, centre;
    } cases[] = {
        {0, LabelShapeDraw::fill, brush, brush, brush},
        {0, LabelShapeDraw::outline, pen, pen, brush},
        {1, LabelShapeDraw::fill, back, pen, brush},
        {2, LabelShapeDraw::outline, back, pen, brush},
        {3, LabelShapeDraw::fill, back, pen, brush},
        {3, LabelShapeDraw::outline, back, pen, brush},
        {4, LabelShapeDraw::outline, pen, pen, brush},
        {-1, LabelShapeDraw::fill, brush, brush, brush},
    };
    for (const Case& c : cases) {
        gdi::ImageCanvas canvas(48, 32, back);
        canvas.set_pen({gdi::PenStyle::solid, 1, static_cast<gdi::Rgb>(pen)});
        canvas.set_brush(gdi::Brush::solid(static_cast<gdi::Rgb>(brush)));
        draw_label_shape(canvas, c.shape, {0, 0, 41, 31}, 12, c.draw);
        const QImage img = canvas.image();
        const std::string what = std::to_string(c.shape) + (c.draw == LabelShapeDraw::fill ? " fill" : " outline");
        EXPECT_EQ(rgb_pixel(img, 0, 0), q(c.corner)) << what;
        EXPECT_EQ(rgb_pixel(img, 20, 0), q(c.top_middle)) << what;
        EXPECT_EQ(rgb_pixel(img, 20, 15), q(c.centre)) << what;
        EXPECT_EQ(rgb_pixel(img, 45, 15), q(back)) << what << ": nothing past the rectangle";
    }
}
