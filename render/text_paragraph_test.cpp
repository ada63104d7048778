#include "render/render_testing.h"
#include "render/renderers.h"
#include "render/text_chars.h"
#include "render/text_draw.h"
#include "render/clock.h"

using namespace kv;
using namespace kv::render;
using kv::render::testing::make_object;

namespace {

class TextAndParagraphs : public kv::render::testing::RenderTest {
protected:
    // Rows of the image holding pixels of this colour, as runs of consecutive rows.
    static int bands(const QImage& img, QRgb colour)
    {
        int n = 0;
        bool in = false;
        for (int y = 0; y < img.height(); ++y) {
            bool any = false;
            for (int x = 0; x < img.width() && !any; ++x)
                any = (img.pixel(x, y) & 0xFFFFFF) == colour;
            if (any && !in)
                ++n;
            in = any;
        }
        return n;
    }
    LabelObject paragraph(std::vector<std::string> lines)
    {
        LabelObject p = make_object(OBJ_PARAGRAPH, 500, 500, 5000, 3500);
        p.shape.paragraph.lines = std::move(lines);
        p.shape.paragraph.text_colour = 0xFF0000;
        p.shape.paragraph.back_colour = COLOUR_NONE;
        p.shape.paragraph.font.size = 12;
        return p;
    }
};

} // namespace

TEST_F(TextAndParagraphs, ParagraphLinesAndLineHeight)
{
    g_objects.push_back(paragraph({"AB", "CD", "EF"}));
    draw_all_objects();
    EXPECT_EQ(bands(back.image(), q(0xFF0000)), 3);
    EXPECT_GT(g_view.paragraph_line_height, 300); // about a 12-point cell
    // The paragraph being edited shows no text.
    g_view.selected_index = 1;
    g_view.paragraph_editor_visible = true;
    draw_all_objects();
    EXPECT_EQ(count(back.image(), q(0xFF0000)), 0);
}

TEST_F(TextAndParagraphs, FieldValuesSplitAndSpecialProcessingRunsOnce)
{
    LabelObject src = make_object(OBJ_DATA_SOURCE, 0, 0, 0, 0);
    src.name = "db";
    src.shape.data_source.kind = SRC_TEXT;
    src.shape.data_source.first_record = {"one\r\ntwo"};
    LabelObject p = paragraph({"stored"});
    p.shape.paragraph.content_mode = CONTENT_FIELD;
    p.shape.paragraph.binding = {"db", "f", 1, false, "", ""};
    g_objects.push_back(src);
    g_objects.push_back(p);
    int calls = 0;
    g_special_processing_stand_in = [&](const std::string& t, int32_t) {
        ++calls;
        return t;
    };
    g_view.field_display_mode = 2;
    draw_all_objects();
    EXPECT_EQ(bands(back.image(), q(0xFF0000)), 2);
    EXPECT_EQ(calls, 1); // the value as a whole, not again line by line
    // Stored lines: once per line.
    calls = 0;
    g_objects[2].shape.paragraph.content_mode = CONTENT_FIXED;
    g_objects[2].shape.paragraph.lines = {"a", "b", "c"};
    draw_all_objects();
    EXPECT_EQ(calls, 3);
    // The bitmap processes each line once too.
    calls = 0;
    gdi::ImageCanvas page(400, 400, 0xFFFFFF);
    BitmapRun run;
    run.dpi = 96;
    g_page_setup.width = 100;
    g_page_setup.height = 100;
    draw_label_on_bitmap(page, run, 24, 1);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(bands(page.image(), q(0xFF0000)), 3);
}

TEST_F(TextAndParagraphs, FieldNameShowsOnOneLine)
{
    LabelObject p = paragraph({"x", "y"});
    p.shape.paragraph.content_mode = CONTENT_FIELD;
    p.shape.paragraph.binding.field_name = "NAME";
    g_objects.push_back(p);
    g_view.field_display_mode = 1;
    draw_all_objects();
    EXPECT_EQ(bands(back.image(), q(0xFF0000)), 1);
    EXPECT_GT(count(back.image(), q(255)), 20); // the dotted marker
}

TEST_F(TextAndParagraphs, BitmapWrapsOnlyVariableParagraphs)
{
    g_page_setup.width = 100;
    g_page_setup.height = 100;
    LabelObject p = paragraph({"aaaa bbbb cccc dddd eeee ffff"});
    p.shape.corners = {PointF{0, 0}, PointF{1500, 5000}};
    g_objects.push_back(p);
    gdi::ImageCanvas page(400, 400, 0xFFFFFF);
    BitmapRun run;
    run.dpi = 96;
    draw_label_on_bitmap(page, run, 24, 1);
    EXPECT_EQ(bands(page.image(), q(0xFF0000)), 1); // fixed: stored breaks kept
    g_objects[1].shape.paragraph.content_mode = CONTENT_PROMPT_PARAGRAPH;
    page.clear();
    draw_label_on_bitmap(page, run, 24, 1);
    EXPECT_GT(bands(page.image(), q(0xFF0000)), 2);
}

TEST_F(TextAndParagraphs, BitmapPrintAlignmentShiftsAlongTheText)
{
    g_page_setup.width = 100;
    g_page_setup.height = 100;
    LabelObject t = make_object(OBJ_TEXT, 0, 0, 100, 600);
    t.shape.text.text = "ii";
    t.shape.text.text_colour = 0xFF0000;
    t.shape.text.back_colour = COLOUR_NONE;
    t.shape.text.designed_width = 3000;
    auto left_edge = [&](int align) {
        g_objects.clear();
        LabelObject o = t;
        o.shape.text.text_align = align;
        g_objects.push_back(o);
        gdi::ImageCanvas page(400, 100, 0xFFFFFF);
        BitmapRun run;
        run.dpi = 300;
        draw_label_on_bitmap(page, run, 24, 1);
        const QImage img = page.image();
        for (int x = 0; x < img.width(); ++x)
            for (int y = 0; y < img.height(); ++y)
                if ((img.pixel(x, y) & 0xFFFFFF) == q(0xFF0000))
                    return x;
        return -1;
    };
    const int left = left_edge(TA_LEFT);
    const int centre = left_edge(TA_CENTRE);
    const int right = left_edge(TA_RIGHT);
    ASSERT_GE(left, 0);
    // W = 354 pixels of designer width at 300 dpi; the text is far narrower.
    EXPECT_GT(centre - left, 100);
    EXPECT_NEAR(right - left, 2 * (centre - left), 2);
}

TEST_F(TextAndParagraphs, DateTextsFromTheFixedClock)
{
    set_clock_source([] { return LocalDateTime{2014, 1, 5, 12, 30, 0}; });
    LabelObject t = make_object(OBJ_TEXT, 500, 500, 600, 900);
    t.shape.text.content_mode = CONTENT_TIME;
    t.shape.text.time.style = 3;
    t.shape.text.back_colour = COLOUR_NONE;
    g_objects.push_back(t);
    draw_all_objects();
    const int w = g_objects[1].shape.text.designed_width;
    const TextProps& live = g_objects[1].shape.text;
    EXPECT_EQ(w, measure_text_width(live.font, "PM 12:30", 0, -round_half_away(9 * 2540.0 / 72.0), 0,
                                    live.font_detail, 0));
    set_clock_source({});
}

TEST_F(TextAndParagraphs, MeasuringCountsSpacingBetweenCharactersOnly)
{
    FontProps f;
    f.face = "Arial";
    FontDetail d;
    const int h = -400;
    const int one = measure_text_width(f, "A", 0, h, 20, d, 5);
    const int three = measure_text_width(f, "ABC", 0, h, 20, d, 5);
    const int plain = measure_text_width(f, "ABC", 0, h, 0, d, 0);
    EXPECT_EQ(one, measure_text_width(f, "A", 0, h, 0, d, 0));
    EXPECT_EQ(three, plain + 50);
    EXPECT_EQ(measure_text_width(f, "", 0, h, 20, d, 5), 0);
    f.italic = true;
    EXPECT_GT(measure_text_width(f, "", 0, h, 0, d, 0), 0); // a third of "A"
    EXPECT_EQ(char_spacing_to_fit("A", f, 1000, 0, h, 0, d), 0);
}

namespace {

// An image canvas that counts its text calls.
class CountingCanvas : public gdi::ImageCanvas {
public:
    int texts = 0;
    void text_out(int x, int y, std::string_view utf8) override
    {
        ++texts;
        gdi::ImageCanvas::text_out(x, y, utf8);
    }
};

// Writes `text` character by character into `box` on a white 300 x 200 canvas, fitted
// to the box or rotated; `calls` counts the texts written.
QImage write_chars(const std::string& text, const Box& box, bool fitted, int rotation, int& calls)
{
    CountingCanvas c;
    c.resize(300, 200);
    c.set_mm100_mapping(96, 96);
    c.set_background_colour(0xFFFFFF);
    c.clear();
    gdi::Font f;
    f.face = "Arial";
    f.height = -300;
    c.set_font(f);
    if (fitted)
        write_fitted_chars(c, text, box, rotation, 0.5, 0, 0);
    else
        write_rotated_chars(c, text, box, rotation, 5, 0, 0);
    calls = c.texts;
    return c.image();
}

} // namespace

// A text far longer than the canvas, written character by character in each turn and
// in both forms, shows the same pixels as the part of it that reaches the canvas, and
// writes little more than that part: the rest is passed, not drawn.
TEST_F(TextAndParagraphs, ALongTextWritesOnlyTheCharactersThatReachTheCanvas)
{
    const std::string long_text(100000, '8');
    const std::string reaching = long_text.substr(0, 400);  // more than a turn of the canvas
    for (const bool fitted : {false, true}) {
        for (const int rotation : {0, 90, 180, 270}) {
            SCOPED_TRACE(::testing::Message() << (fitted ? "fitted" : "rotated") << " " << rotation);
            // The text starts inside the canvas and runs off its far side.
            const auto write = [&](const std::string& text, int& calls) {
                return write_chars(text, Box{500, 500, 7000, 4500}, fitted, rotation, calls);
            };
            int long_calls = 0, reaching_calls = 0;
            const QImage shown = write(long_text, long_calls);
            EXPECT_EQ(shown, write(reaching, reaching_calls));
            EXPECT_LT(count(shown, q(0xFFFFFF)), shown.width() * shown.height());  // it shows
            EXPECT_LE(long_calls, reaching_calls);
        }
    }
}

// A text that starts off the near side reaches the canvas, though one of its characters
// (here a zero-width space) moves it no pixel further on the way.
TEST_F(TextAndParagraphs, ATextFromBeforeTheCanvasReachesItPastACharacterOfNoWidth)
{
    std::string text(300, '8');
    text += "\xE2\x80\x8B";  // U+200B
    text += std::string(3000, '8');
    for (const bool fitted : {false, true}) {
        SCOPED_TRACE(fitted ? "fitted" : "rotated");
        int calls = 0;
        const QImage shown = write_chars(text, Box{-60000, 500, 7000, 4500}, fitted, 0, calls);
        EXPECT_LT(count(shown, q(0xFFFFFF)), shown.width() * shown.height());
    }
}
