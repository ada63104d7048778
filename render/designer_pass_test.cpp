#include "render/render_testing.h"
#include "render/renderers.h"
#include "render/text_chars.h"
#include "render/text_draw.h"

#include <vector>

using namespace kv;
using namespace kv::render;
using kv::render::testing::make_object;

class DesignerPass : public kv::render::testing::RenderTest {};

TEST_F(DesignerPass, CanvasesAgreeAndAnInvertedOutlineDrawnTwiceRestores)
{
    LabelObject r = make_object(OBJ_RECTANGLE, 500, 500, 2500, 1500);
    r.shape.rectangle = {1, 2, 0xFF, 0x00FF00, 6, 0xFF0000, false, 0, 0};
    g_objects.push_back(r);
    g_guide_lines.push_back({1, 1000});
    g_guide_lines.push_back({0, 800});
    std::vector<int32_t> marks;
    g_view.selected_index = 1;
    g_view.draw_selection_marks = [&](int32_t i) {
        marks.push_back(i);
        main.fill_rect({0, 0, 100, 100}, gdi::Brush::solid(0xFF00FF));
    };
    draw_all_objects();
    EXPECT_EQ(back.image(), work2.image());
    EXPECT_EQ(marks, std::vector<int32_t>{1});
    // The main canvas differs from the back buffer only by the marks.
    const QImage before = main.image();
    draw_all_objects(1);
    EXPECT_EQ(before, main.image()); // keep_screen leaves the main canvas alone

    g_view.draw_selection_marks = nullptr;
    draw_all_objects();
    EXPECT_EQ(main.image(), back.image());
    // A drag outline in invert mode, drawn twice, gives the picture back exactly.
    const QImage clean = main.image();
    CanvasStyle xor_style;
    xor_style.draw_mode = 5;
    xor_style.brush_style = 0;
    apply_canvas_style(main, xor_style);
    main.rectangle({300, 300, 4000, 3000});
    EXPECT_NE(main.image(), clean);
    main.rectangle({300, 300, 4000, 3000});
    EXPECT_EQ(main.image(), clean);
}

TEST_F(DesignerPass, CurrentGuideShowsOnTheMainCanvasOnly)
{
    g_guide_lines.push_back({1, 1000}); // vertical at 10 mm
    g_guide_lines.push_back({0, 2000});
    g_view.current_guide = 1;
    g_view.mark_line_style = 1;
    bool marks_asked = false;
    g_view.selected_index = 1;
    g_objects.push_back(make_object(OBJ_TABLE, 0, 0, 100, 100));
    g_view.draw_selection_marks = [&](int32_t) { marks_asked = true; };
    draw_all_objects();
    EXPECT_FALSE(marks_asked);
    const int x = px(1000);
    EXPECT_EQ(rgb_pixel(main.image(), x, 150), q(0xFFFF00));
    EXPECT_NE(rgb_pixel(work2.image(), x, 150), q(0xFFFF00));
    EXPECT_EQ(rgb_pixel(work2.image(), 10, px(2000)), q(8388736));
    EXPECT_EQ(back.image(), work2.image());
}

TEST_F(DesignerPass, ZoomAndViewOffsetPlaceObjects)
{
    g_view.zoom = 2;
    g_view.canvas_origin = {20, 0};
    const PointF off = designer_view_offset();
    EXPECT_FLOAT_EQ(off.x, 4000);
    RenderContext ctx;
    ctx.zoom = 2;
    ctx.view_offset = off;
    ShapeRecord s;
    s.corners = {PointF{1000, 0}, PointF{500, 0}};
    const Box b = ctx.box_of(s);
    EXPECT_FLOAT_EQ(b.x1, 6000); // 60 mm of screen
    EXPECT_FLOAT_EQ(b.x2, 5000); // corners keep their order
}

TEST_F(DesignerPass, LaterObjectsCoverEarlierOnesAndHiddenOnesNeverShow)
{
    LabelObject a = make_object(OBJ_FILLED_RECT, 0, 0, 2000, 2000);
    a.shape.filled_rect = {{0x0000FF, 0x0000FF}, 0};
    LabelObject b = make_object(OBJ_FILLED_RECT, 1000, 1000, 3000, 3000);
    b.shape.filled_rect = {{0xFF0000, 0xFF0000}, 0};
    g_objects.push_back(a);
    g_objects.push_back(b);
    draw_all_objects();
    EXPECT_EQ(rgb_pixel(back.image(), px(1500), px(1500)), q(0xFF0000));
    EXPECT_EQ(rgb_pixel(back.image(), px(500), px(500)), q(0x0000FF));
    g_objects[2].is_hidden = true;
    g_objects[1].not_printable = true;
    g_objects[1].is_locked = true;
    draw_all_objects();
    EXPECT_EQ(rgb_pixel(back.image(), px(1500), px(1500)), q(0x0000FF));
    EXPECT_EQ(count(main.image(), q(0xFF0000)), 0);
}

TEST_F(DesignerPass, EmptyLabelShowsBackgroundAroundThePage)
{
    g_view.canvas_origin = {5, 5};
    draw_all_objects();
    const QImage img = back.image();
    EXPECT_EQ(rgb_pixel(img, 2, 2), q(0x7F8F6E));
    EXPECT_EQ(rgb_pixel(img, px(600), px(600)), q(0xFFFFFF));
    EXPECT_EQ(rgb_pixel(img, 299, 199), q(0x7F8F6E));
}

TEST_F(DesignerPass, TextBoxFollowsTheMeasuredText)
{
    LabelObject t = make_object(OBJ_TEXT, 500, 500, 600, 900);
    t.shape.text.text = "ABC";
    t.shape.text.text_colour = 0x0000FF;
    t.shape.text.back_colour = COLOUR_NONE;
    g_objects.push_back(t);
    draw_all_objects();
    const TextProps& live = g_objects[1].shape.text;
    const int w = measure_text_width(live.font, "ABC", live.char_width, -round_half_away(9 * 2540.0 / 72.0), 0,
                                     live.font_detail, 0);
    EXPECT_GT(w, 300);
    EXPECT_EQ(live.designed_width, w);
    EXPECT_FLOAT_EQ(g_objects[1].shape.corners[1].x, 500.0f + w);
    EXPECT_FLOAT_EQ(g_objects[1].shape.corners[1].y, 900.0f);
    EXPECT_GT(count(back.image(), q(0x0000FF)), 10);
    EXPECT_EQ(count(back.image(), q(0x0000FF) ), count(work2.image(), q(0x0000FF)));

    // Turned by 90 the length goes along y.
    g_objects[1].shape.text.rotation = 90;
    draw_all_objects();
    EXPECT_FLOAT_EQ(g_objects[1].shape.corners[1].y, 500.0f + w);
}

TEST_F(DesignerPass, VariableContentMarkersPerTarget)
{
    struct Case { int32_t mode; bool designer_marked; bool preview_marked; };
    const Case cases[] = {{CONTENT_FIXED, false, false}, {CONTENT_FIELD, true, true}, {CONTENT_SERIAL, true, false},
                          {CONTENT_DATE, true, false}, {CONTENT_PROMPT, true, true}};
    for (const auto& c : cases) {
        reset_document_globals();
        g_page_setup.width = 60;
        g_page_setup.height = 40;
        g_page_setup.colour = 0xFFFFFF;
        g_page_setup.pattern = 1;
        LabelObject t = make_object(OBJ_TEXT, 500, 500, 600, 900);
        t.shape.text.text = "12";
        t.shape.text.back_colour = COLOUR_NONE;
        t.shape.text.content_mode = c.mode;
        g_objects.push_back(t);
        draw_all_objects();
        EXPECT_EQ(count(back.image(), q(255)) > 0, c.designer_marked) << c.mode;
        gdi::ImageCanvas pv;
        const QImage img = render_label_preview(pv);
        EXPECT_EQ(count(img, q(255)) > 0, c.preview_marked) << c.mode;
    }
}

TEST_F(DesignerPass, PreviewCanvasTakesTheLabelSizeAndShape)
{
    g_page_setup.width = 60.005f;
    g_page_setup.height = 40;
    g_page_setup.shape = 1;
    g_page_setup.colour = 0x0000FF;
    gdi::ImageCanvas canvas;
    const QImage img = render_label_preview(canvas);
    EXPECT_EQ(img.width(), gdi::mm_to_device_units(6000, 1));
    EXPECT_EQ(img.height(), gdi::mm_to_device_units(4000, 2));
    EXPECT_EQ(rgb_pixel(img, 1, 1), q(0xD9DFDA));                       // outside the ellipse
    EXPECT_EQ(rgb_pixel(img, img.width() / 2, img.height() / 2), q(0x0000FF));
    g_page_setup.shape = 0;
    g_page_setup.pattern = 6; // 横线: lines in the pattern colour on the page colour
    g_page_setup.pattern_colour = 0xFF0000;
    const QImage lines = render_label_preview(canvas);
    EXPECT_EQ(rgb_pixel(lines, 1, 1) == q(0xFF0000) || rgb_pixel(lines, 1, 1) == q(0x0000FF), true);
    EXPECT_GT(count(lines, q(0xFF0000)), 100);
    EXPECT_GT(count(lines, q(0x0000FF)), 1000);
    EXPECT_EQ(count(lines, q(0xD9DFDA)), 0);
    // A hidden object is left out, a not-printable one drawn.
    LabelObject a = make_object(OBJ_FILLED_RECT, 0, 0, 2000, 2000);
    a.shape.filled_rect = {{0x00FF00, 0x00FF00}, 0};
    a.not_printable = true;
    LabelObject b = make_object(OBJ_FILLED_RECT, 3000, 0, 5000, 2000);
    b.shape.filled_rect = {{0x00FFFF, 0x00FFFF}, 0};
    b.is_hidden = true;
    g_objects.push_back(a);
    g_objects.push_back(b);
    const QImage objects = render_label_preview(canvas);
    EXPECT_GT(count(objects, q(0x00FF00)), 100);
    EXPECT_EQ(count(objects, q(0x00FFFF)), 0);
}
