#include "render/render_testing.h"
#include "render/renderers.h"
#include "render/text_chars.h"
#include "render/text_draw.h"

#include <QBuffer>

#include <functional>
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
    g_zoom = 2;
    g_canvas_origin = {20, 0};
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
    g_canvas_origin = {5, 5};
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
    EXPECT_EQ(img.width(), gdi::label_to_pixels_x(6000));
    EXPECT_EQ(img.height(), gdi::label_to_pixels_y(4000));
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

namespace {

// A label with one or more of every kind, overlapping, some turned, on a 600 x 400 canvas.
void build_mixed_label()
{
    g_page_setup.width = 150;
    g_page_setup.height = 100;
    QImage img(24, 16, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    for (int i = 0; i < 60; ++i) {
        const float x = static_cast<float>((i % 10) * 1400 + 200), y = static_cast<float>((i / 10) * 1500 + 200);
        LabelObject o = make_object(OBJ_RECTANGLE, x, y, x + 1600, y + 900);
        switch (i % 12) {
        case 0:
            o.shape.kind = OBJ_TEXT;
            o.shape.text.text = "Text " + std::to_string(i);
            o.shape.text.back_colour = COLOUR_NONE;
            o.shape.text.font.size = 10 + i % 5;
            o.shape.text.rotation = (i / 12) % 2 == 1 ? 90 : 0;
            break;
        case 1:
            o.shape.kind = OBJ_PARAGRAPH;
            o.shape.paragraph.lines = {"first line of text", "second"};
            o.shape.paragraph.back_colour = (i / 12) % 2 == 0 ? COLOUR_NONE : 0xE0E0FF;
            break;
        case 2:
            o.shape.kind = OBJ_BARCODE;
            o.shape.barcode.type = 24;
            o.shape.barcode.data = "6901234567892";
            o.shape.barcode.options.module_width = 8;
            o.shape.barcode.back_colour = 0xFFFFFF;
            o.shape.barcode.show_text = true;
            o.shape.barcode.rotation = (i / 12) % 2 == 1 ? 90 : 0;
            break;
        case 3: o.shape.rectangle = {1, 3, 0, 0xFFFFFF, 6, 0xFF0000, i % 2 == 1, 200, 200}; break;
        case 4:
            o.shape.kind = OBJ_ELLIPSE;
            o.shape.ellipse = {2, 1, 0xFF, COLOUR_NONE, 1, 0};
            break;
        case 5:
            o.shape.kind = OBJ_PICTURE;
            o.shape.picture.source = PIC_EMBEDDED;
            o.shape.picture.image = Bytes(png.begin(), png.end());
            o.shape.picture.transparent_colour = COLOUR_NONE;
            break;
        case 6:
            o.shape.kind = OBJ_LINE;
            o.shape.line.width = 4;
            o.shape.line.pen_style = 1;
            break;
        case 7:
            o.shape.kind = OBJ_DIAMOND;
            o.shape.diamond = {1, 2, 0x00AA00, 0x88FF88, 1, 0};
            break;
        case 8:
            o.shape.kind = OBJ_POLYGON;
            o.shape.polygon.points = {{x, y}, {x + 1600, y + 300}, {x + 700, y + 900}};
            o.shape.polygon.pen_style = 1;
            o.shape.polygon.width = 2;
            o.shape.polygon.fill_colour = 0xFFAA00;
            o.shape.polygon.hatch_style = 1;
            break;
        case 9:
            o.shape.kind = OBJ_FILLED_RECT;
            o.shape.filled_rect = {{0xFF0000, 0x0000FF}, 3};
            break;
        default: {
            o.shape.kind = OBJ_2D_BARCODE;
            Barcode2DProps& p = o.shape.barcode_2d;
            p.type = 50 + i % 5;
            p.data = "Korvell " + std::to_string(i);
            p.module_size = 6;
            p.back_colour = 0xFFFFFF;
            p.pdf417 = {-1, -1, -1, 3, false};
            p.qr = {1, 0, true, -1, 0, 0};
            p.data_matrix = {-1, 0};
            p.micro_pdf417.row_height = 2;
            p.maxicode.mode = "2";
            p.maxicode.postal_code = "152382802";
            p.maxicode.country_code = "840";
            p.maxicode.service_class = "001";
            p.maxicode.secondary_message = "Korvell";
            break;
        }
        }
        g_objects.push_back(o);
    }
}

} // namespace

// The buffer a run of partial repaints leaves equals, byte for byte, the one a whole
// pass paints from the same label; and the moves really are repainted in part.
TEST_F(DesignerPass, PartialRepaintsAfterMovesResizesEditsAndUndosEqualAWholePass)
{
    for (gdi::ImageCanvas* c : {&main, &back, &work2})
        c->resize(600, 400);
    gdi::ImageCanvas ref_main(600, 400), ref_back(600, 400), ref_work2(600, 400);
    for (gdi::ImageCanvas* c : {&ref_main, &ref_back, &ref_work2}) {
        c->set_mm100_mapping(96, 96);
        c->set_background_colour(0x7F8F6E);
    }
    build_mixed_label();
    g_guide_lines.push_back({1, 5100});
    g_view.selected_index = 3;
    g_view.draw_selection_marks = [](int32_t i) {
        const LabelObject& o = g_objects[i];
        gdi::Canvas& c = *g_view.main_canvas;
        const int x = gdi::label_to_pixels_x(static_cast<int>(o.shape.corners[0].x));
        const int y = gdi::label_to_pixels_x(static_cast<int>(o.shape.corners[0].y));
        c.fill_rect({c.to_logical_x(x - 3), c.to_logical_y(y - 3), c.to_logical_x(x + 3), c.to_logical_y(y + 3)},
                    gdi::Brush::solid(0x0000FF));
        // An assistance line right across the canvas, far outside what a move repaints.
        c.set_pen(gdi::Pen{gdi::PenStyle::dot, 0, 0x00AA00});
        c.line(0, c.to_logical_y(y), c.to_logical_x(c.device_width()), c.to_logical_y(y));
    };
    invalidate_designer_buffer();
    draw_all_objects();
    EXPECT_TRUE(last_designer_pass().full);

    const OneBased<LabelObject> original = g_objects;
    auto move = [](int32_t i, float dx, float dy) {
        ShapeRecord& s = g_objects[i].shape;
        for (PointF& p : s.corners)
            p = {p.x + dx, p.y + dy};
        for (PointF& p : s.polygon.points)
            p = {p.x + dx, p.y + dy};
    };
    struct Step {
        const char* what;
        std::function<void()> change;
        int partial;  // 1 in part, 0 whole, -1 either
    };
    const std::vector<Step> steps = {
        {"move a rectangle", [&] { move(4, 330, 170); }, 1},
        {"move it again, over its neighbour", [&] { move(4, 700, 0); }, 1},
        {"move a text", [&] { move(1, 250, 400); }, 1},
        {"move a turned text", [&] { move(13, -150, 90); }, 1},
        {"move a QR Code", [&] { move(12, 120, 80); }, 1},
        {"move a MaxiCode", [&] { move(24, -300, 40); }, 1},
        {"move a polygon", [&] { move(9, 90, 60); }, 1},
        {"resize a barcode", [&] { g_objects[3].shape.corners[1].x += 800; }, 1},
        {"resize an ellipse", [&] { g_objects[5].shape.corners[1] = {g_objects[5].shape.corners[1].x + 300,
                                                                      g_objects[5].shape.corners[1].y + 500}; }, 1},
        {"longer text", [&] { g_objects[1].shape.text.text = "A much longer text than before"; }, 1},
        {"bigger font", [&] { g_objects[25].shape.text.font.size = 20; }, 1},
        {"new QR data", [&] { g_objects[23].shape.barcode_2d.data = "other data, longer than it was"; }, 1},
        {"fill colour", [&] { g_objects[16].shape.rectangle.fill_colour = 0x00FFFF; }, 1},
        {"hide", [&] { g_objects[6].is_hidden = true; }, 1},
        {"show", [&] { g_objects[6].is_hidden = false; }, 1},
        {"selection moves on", [&] { g_view.selected_index = 8; }, 1},
        {"undo the first moves", [&] { g_objects[4] = original[4]; g_objects[1] = original[1]; }, 1},
        {"bring to top", [&] {
             const LabelObject o = g_objects[2];
             g_objects.erase(2);
             g_objects.push_back(o);
         }, 0},
        {"undo all", [&] { g_objects = original; }, 0},
        {"delete the last", [&] { g_objects.erase(g_objects.size()); }, 1},
        {"paste it back", [&] { g_objects.push_back(original.last()); }, 1},
        {"a symbol that cannot be made", [&] { g_objects[23].shape.barcode_2d.data_matrix = {0, 0}; }, 1},
        {"made again", [&] { g_objects[23].shape.barcode_2d.data_matrix = {-1, 0}; }, 1},
        {"move a barcode", [&] { move(27, 250, 120); }, 1},
        {"a barcode that cannot be made, its note wider than its data", [&] { g_objects[27].shape.barcode.data = "x"; }, 1},
        {"move it while it cannot be made", [&] { move(27, -200, 60); }, 1},
        {"its symbol made again", [&] { g_objects[27].shape.barcode.data = "6901234567892"; }, 1},
        {"move it once more", [&] { move(27, 300, -100); }, 1},
        {"move a turned EAN-13", [&] { move(15, 200, -150); }, -1},
        {"a UPC-A", [&] {
             g_objects[51].shape.barcode.type = 25;
             g_objects[51].shape.barcode.data = "03600029145";
         }, 1},
        {"move the UPC-A", [&] { move(51, -250, 70); }, 1},
        {"an outline on the main canvas between passes", [&] {
             CanvasStyle xor_style;
             xor_style.draw_mode = 5;
             xor_style.brush_style = 0;
             apply_canvas_style(main, xor_style);
             main.rectangle({300, 300, 9000, 6000});
             apply_canvas_style(main, CanvasStyle{});
             move(4, -100, 0);
         }, 1},
        {"a text on the main canvas between passes", [&] {
             main.set_text_colour(0xFF);
             main.text_out(12000, 8000, "drawn on the screen copy");
         }, 1},
        {"a painter on the main canvas between passes", [&] {
             main.painter()->fillRect(QRect(10, 380, 580, 10), Qt::magenta);
             move(4, 100, 0);
         }, 1},
        {"its digits wider than its bars", [&] {
             g_objects[27].shape.barcode.font.size = 16;
             g_objects[27].shape.barcode.options.module_width = 2;
         }, 1},
        {"move the wide digits", [&] { move(27, 150, 50); }, 1},
        {"a centred line wider than its bars", [&] {
             g_objects[39].shape.barcode.type = 33;
             g_objects[39].shape.barcode.data = "Korvell";
             g_objects[39].shape.barcode.font.size = 16;
             g_objects[39].shape.barcode.options.module_width = 2;
         }, -1},
        {"move the centred line", [&] { move(39, -150, 50); }, -1},
        {"the paragraph editor shows", [&] { g_view.selected_index = 2; g_view.paragraph_editor_visible = true; }, 0},
        {"another paragraph selected under it", [&] { g_view.selected_index = 14; }, 0},
        {"the editor closes", [&] { g_view.paragraph_editor_visible = false; }, 0},
        {"pixel driver", [&] { g_print_settings.pixel_driver = !g_print_settings.pixel_driver; }, 0},
        {"zoom", [&] { g_zoom = 1.5f; }, 0},
        {"move after zoom", [&] { move(20, -200, 200); }, 1},
        {"scroll", [&] { g_canvas_origin = {-10, -5}; }, 0},
        {"move after scroll", [&] { move(20, 200, -200); }, 1},
        {"guide line", [&] { g_guide_lines[1].position = 4000; }, 0},
        {"page colour", [&] { g_page_setup.colour = 0xF0FFF0; }, 0},
        {"a pass that keeps the screen, then a move", [&] {
             move(14, 100, 100);
             draw_all_objects(1);
             move(17, -100, 100);
         }, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        g_view.main_canvas = &main;
        g_view.back_buffer = &back;
        g_view.work_canvas2 = &work2;
        step.change();
        draw_all_objects();
        if (step.partial >= 0) {
            EXPECT_EQ(last_designer_pass().full, step.partial == 0);
        }
        if (step.partial == 1) {
            EXPECT_LT(last_designer_pass().objects_drawn, g_objects.size());
        }
        g_view.main_canvas = &ref_main;
        g_view.back_buffer = &ref_back;
        g_view.work_canvas2 = &ref_work2;
        invalidate_designer_buffer(&ref_back);
        draw_all_objects();
        ASSERT_TRUE(back.image() == ref_back.image());
        ASSERT_TRUE(main.image() == ref_main.image());
        ASSERT_TRUE(work2.image() == ref_work2.image());
    }
}

// Whole passes one after another on the same buffers, where the symbols drawn again
// at the same place come from what the canvas kept of them, equal a whole pass on
// new buffers that keep nothing yet, through changes of colour, data, place and zoom.
TEST_F(DesignerPass, WholePassesAgainEqualAFirstPassOnNewBuffers)
{
    for (gdi::ImageCanvas* c : {&main, &back, &work2})
        c->resize(600, 400);
    build_mixed_label();
    const auto move = [](int32_t i, float dx) {
        for (PointF& p : g_objects[i].shape.corners)
            p.x += dx;
    };
    // 2-D symbols stand at 11, 12, 23, 24 (MaxiCode), 35, 36, ...
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    const std::vector<Step> steps = {
        {"first", [] {}},
        {"second", [] {}},
        {"third", [] {}},
        {"symbol colours", [] {
             for (int32_t i : {11, 12, 24, 35})
                 g_objects[i].shape.barcode_2d.fore_colour = 0x2040C0;
         }},
        {"the same again", [] {}},
        {"colours back", [] {
             for (int32_t i : {11, 12, 24, 35})
                 g_objects[i].shape.barcode_2d.fore_colour = 0;
         }},
        {"new data", [] {
             g_objects[12].shape.barcode_2d.data = "other data";
             g_objects[24].shape.barcode_2d.maxicode.secondary_message = "other data";
         }},
        {"moved", [&] { move(12, 300); move(24, -250); move(36, 120); }},
        {"moved again", [] {}},
        {"moved back", [&] { move(12, -300); move(24, 250); move(36, -120); }},
        {"zoom", [] { g_zoom = 1.5f; }},
        {"zoomed again", [] {}},
        {"zoom back", [] { g_zoom = 1.0f; }},
        {"at the old zoom again", [] {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        g_view.main_canvas = &main;
        g_view.back_buffer = &back;
        g_view.work_canvas2 = &work2;
        step.change();
        invalidate_designer_buffer();
        draw_all_objects();
        ASSERT_TRUE(last_designer_pass().full);
        gdi::ImageCanvas ref_main(600, 400), ref_back(600, 400), ref_work2(600, 400);
        for (gdi::ImageCanvas* c : {&ref_main, &ref_back, &ref_work2}) {
            c->set_mm100_mapping(96, 96);
            c->set_background_colour(0x7F8F6E);
        }
        g_view.main_canvas = &ref_main;
        g_view.back_buffer = &ref_back;
        g_view.work_canvas2 = &ref_work2;
        invalidate_designer_buffer();
        draw_all_objects();
        ASSERT_TRUE(back.image() == ref_back.image());
        ASSERT_TRUE(main.image() == ref_main.image());
    }
}

// Drawing on the back buffer outside the pass (a preview) brings a whole pass.
TEST_F(DesignerPass, ABackBufferDrawnOnOutsideThePassIsPaintedWhole)
{
    g_objects.push_back(make_object(OBJ_RECTANGLE, 500, 500, 2500, 1500));
    draw_all_objects();
    draw_all_objects();
    EXPECT_FALSE(last_designer_pass().full);
    back.fill_rect({0, 0, 3000, 3000}, gdi::Brush::solid(0xFF));
    draw_all_objects();
    EXPECT_TRUE(last_designer_pass().full);
    EXPECT_EQ(rgb_pixel(back.image(), 2, 2), q(0xFFFFFF));
}

// The part a moved EAN or UPC symbol repaints reaches as far as its digits can stand
// (measured, not an em a byte), and is still all it needs: the buffer equals a whole pass.
TEST_F(DesignerPass, AMovedEanOrUpcRepaintsNoFurtherThanItsDigitsReach)
{
    struct Case {
        const char* what;
        int32_t type;
        const char* data;
        int font_size;
        bool digits_fit;  // under the bars; else they stand out, and so does the part
    };
    const Case cases[] = {{"EAN-13", 24, "6901234567892", 9, true},
                          {"UPC-A", 25, "036000291452", 9, true},
                          {"EAN-8, digits wider than the bars", 23, "96385074", 12, false},
                          {"EAN-13, large digits", 24, "6901234567892", 20, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        reset_document_globals();
        g_page_setup.width = 150;
        g_page_setup.height = 100;
        g_page_setup.colour = 0xFFFFFF;
        g_page_setup.pattern = 1;
        for (gdi::ImageCanvas* c : {&main, &back, &work2})
            c->resize(600, 400);
        LabelObject o = make_object(OBJ_BARCODE, 4000, 3000, 4900, 3500);
        o.shape.barcode.type = k.type;
        o.shape.barcode.data = k.data;
        o.shape.barcode.options.module_width = 8;
        o.shape.barcode.back_colour = 0xFFFFFF;
        o.shape.barcode.show_text = true;
        o.shape.barcode.font.size = k.font_size;
        g_objects.push_back(o);
        invalidate_designer_buffer();
        draw_all_objects();
        const ShapeRecord& s = g_objects[1].shape;
        const int symbol_px = px(static_cast<int>(s.corners[1].x - s.corners[0].x));
        for (PointF& p : g_objects[1].shape.corners)
            p.x += 100;
        draw_all_objects();
        ASSERT_FALSE(last_designer_pass().full);
        const int font_px = k.font_size * 96 / 72;
        if (k.digits_fit) {
            EXPECT_LE(last_designer_pass().damage.width(), symbol_px + px(100) + 2 * (4 * font_px + 12));
        }
        const QImage part = back.image().copy();
        invalidate_designer_buffer();
        draw_all_objects();
        EXPECT_TRUE(back.image() == part);
    }
}

// A text spaced out to the width measured for it ends inside that width at every zoom:
// the box that clips it then cuts no character ("mm" at 9 points, 100 %, lost its last stem).
TEST_F(DesignerPass, SmallTextStaysWholeInsideItsBoxAtEveryZoom)
{
    struct Case {
        const char* text;
        const char* face;
        int points;
    };
    const Case cases[] = {
        {"A4 2x8 99x34mm", "宋体", 9},
        {"标签尺寸: 99.00mm", "宋体", 9},
        {"mmmmmmmmmmmm", "Arial", 8},
        {"Wi1.l,mm", "Tahoma", 7},
    };
    for (const Case& k : cases) {
        for (float zoom : {1.0f, 1.25f, 1.5f, 2.0f}) {
            SCOPED_TRACE(std::string(k.text) + " at " + std::to_string(zoom));
            reset_document_globals();
            LabelObject t = make_object(OBJ_TEXT, 100, 300, 200, 700);
            t.shape.text.text = k.text;
            t.shape.text.font.face = k.face;
            t.shape.text.font.size = k.points;
            t.shape.text.text_colour = 0;
            t.shape.text.back_colour = COLOUR_NONE;
            g_objects.push_back(t);
            RenderContext ctx;
            ctx.zoom = zoom;
            ctx.units = UnitScale{};
            // Once clipped to its own box, once with the whole canvas open to it.
            QImage drawn[2];
            for (int open = 0; open < 2; ++open) {
                gdi::ImageCanvas c(400, 80);
                c.set_mm100_mapping(96, 96);
                if (open)
                    c.set_clip_rect({0, 0, 400 * 2540 / 96, 80 * 2540 / 96});
                ctx.canvas = &c;
                ShapeRecord work = g_objects[1].shape;
                draw_object(ctx, 1, work, ctx.box_of(work));
                drawn[open] = c.image().copy();
            }
            EXPECT_GT(count(drawn[0], qRgb(0, 0, 0) & 0xFFFFFF), 20);
            EXPECT_TRUE(drawn[0] == drawn[1]) << "characters cut at the box's edge";
        }
    }
}

namespace {

// A back buffer that counts the texts written on it.
class CountingBuffer : public gdi::ImageCanvas {
public:
    void text_out(int x, int y, std::string_view utf8) override
    {
        ++texts;
        gdi::ImageCanvas::text_out(x, y, utf8);
    }
    int texts = 0;
};

} // namespace

// A text of a million characters shows in the designer what its first characters show,
// as far as they run past the canvas, with its box as long as the whole text; a repaint of
// a part of the canvas, after a rectangle beside it moved, writes no character that the part
// cannot show.
TEST_F(DesignerPass, AMegabyteTextShowsWhatItsFirstCharactersShowAndARepaintWritesOnlyWhatItShows)
{
    std::string long_text;
    for (int i = 0; i < 1000000; ++i)
        long_text.push_back(static_cast<char>('0' + i % 10));
    const std::string first = long_text.substr(0, 200);  // past the canvas's end
    CountingBuffer counting;
    for (gdi::ImageCanvas* c : {&main, static_cast<gdi::ImageCanvas*>(&counting), &work2}) {
        c->resize(1200, 300);
        c->set_mm100_mapping(96, 96);
        c->set_background_colour(0x7F8F6E);
    }
    g_view.back_buffer = &counting;
    g_page_setup.width = 300;
    struct Shown {
        QImage back;
        int repaint_texts;
        float box_end;
    };
    const auto shown = [&](const std::string& text) {
        reset_document_globals();
        g_page_setup.width = 300;
        g_page_setup.height = 40;
        g_page_setup.colour = 0xFFFFFF;
        g_page_setup.pattern = 1;
        LabelObject t = make_object(OBJ_TEXT, 500, 500, 600, 900);
        t.shape.text.text = text;
        t.shape.text.text_colour = 0x0000FF;
        t.shape.text.back_colour = COLOUR_NONE;
        g_objects.push_back(t);
        LabelObject r = make_object(OBJ_RECTANGLE, 3000, 600, 3300, 800);
        g_objects.push_back(r);
        invalidate_designer_buffer();
        draw_all_objects();
        EXPECT_TRUE(last_designer_pass().full);
        Shown s{counting.image().copy(), 0, g_objects[1].shape.corners[1].x};
        for (PointF& p : g_objects[2].shape.corners)
            p = {p.x + 200, p.y};
        counting.texts = 0;
        draw_all_objects();
        EXPECT_FALSE(last_designer_pass().full);
        s.repaint_texts = counting.texts;
        return s;
    };
    const Shown whole = shown(long_text);
    const Shown part = shown(first);
    EXPECT_EQ(whole.back, part.back);
    EXPECT_GT(count(whole.back, q(0x0000FF)), 100);
    const TextProps& live = g_objects[1].shape.text;
    EXPECT_FLOAT_EQ(whole.box_end, 500.0f + measure_text_width(live.font, long_text, live.char_width, live.char_height,
                                                               0, live.font_detail, 0));
    EXPECT_GT(part.repaint_texts, 0);
    EXPECT_LE(whole.repaint_texts, part.repaint_texts);
    EXPECT_LT(part.repaint_texts, 120);
}
