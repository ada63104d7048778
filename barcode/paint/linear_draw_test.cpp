// Linear symbols drawn by the painter at the four rotations decode to their data.

#include "barcode/paint/barcode_painter.h"
#include "barcode/paint/testing/paint_test_support.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

using testing::Canvas;

// Only the guard bar test converts units to pixels with this: the symbol's origin of 800 units
// falls on pixel 80.
constexpr double kScale = 0.1;   // pixels per 0.01 mm
// At 0.1 pixel a unit this covers 11000 units, so the 9000 unit rectangle that draw starts at 800
// ends at 9800, still inside with white around it.
constexpr int kSize = 1100;      // pixels

// One symbol to draw and what must be read back. The defaults let a plain case give five values;
// the later ones are filled by position, so a new field belongs at the end or the longer
// initialisers shift.
struct DrawCase {
    const char* name;
    int type;
    const char* data;
    // Handed to the decoder as it is; a vertical bar separates several names, for symbols that may
    // be reported under more than one format.
    const char* formats;
    // The text the decoder must return, except for the marker "]C1", which the rotation test
    // replaces by the digits of the GS1 case.
    const char* expected;
    float module_mils = 19.685039f;   // 50 units, 5 pixels per module
    int check = 0;
    EanOptions ean{};
    BearerBarOptions bearer{};
    const char* gs1_list = "";
};

struct Drawn {
    bool ok;
    float width;
    QImage image;
};

// Draws the case on a fresh canvas and returns the image even when the painter fails, so a test
// can check that nothing was drawn.
Drawn draw(const DrawCase& c, int rotation, int show_text = 1, int text_above = 0, int alignment = 0) {
    Canvas canvas(kSize, kSize);
    BarcodePainter p;
    const LinearPaintArgs a{.type = c.type, .text = c.data, .rotation = rotation, .fore_colour = 0x000000,
                            .back_colour = 0xFFFFFF, .show_text = show_text, .face = "Arial", .font_size = 9,
                            .text_above = text_above, .text_gap_mm = 0.5f, .ratio = 2.5f, .check_digit = c.check,
                            .module_width = c.module_mils, .show_start_stop = 0, .text_alignment = alignment,
                            .bearer = c.bearer, .ean = c.ean, .gs1_ai_list = c.gs1_list, .object_index = 1};
    // The target and the record go in first; prepare_and_draw then takes the same record again, so
    // both steps see the same settings.
    p.set_parameters(&canvas.target, a);
    const float origin = 800, height = 2400;
    float x1 = origin, y1 = origin, x2, y2;
    // The long side must lie along the symbol: 9000 units across when it is upright or upside
    // down, 9000 down at a quarter turn.
    if (rotation == 0 || rotation == 180) {
        x2 = origin + 9000;
        y2 = origin + height;
    } else {
        x2 = origin + height;
        y2 = origin + 9000;
    }
    float width = 0;
    const bool ok = p.prepare_and_draw(x1, y1, x2, y2, a, width);
    return {ok, width, canvas.image()};
}

// A five of 0 asks for the two-digit add-on and 1 for the five-digit one. The style set here is
// replaced when the add-on test goes through its styles.
EanOptions addon(int five, float gap = 2) {
    EanOptions e;
    e.addon_on = 1;
    e.addon_five = five;
    e.addon_gap = gap;
    e.addon_style = 2;
    return e;
}

// The two widths are positions in a list and not module counts: 9 stands for 10 modules of quiet
// zone and 2 for a bar of 3 modules.
BearerBarOptions bearer(int kind) {
    BearerBarOptions b;
    b.show = 1;
    b.style = kind;
    b.quiet_width = 9;
    b.bar_width = 2;
    return b;
}

std::vector<DrawCase> cases() {
    std::vector<DrawCase> v;
    v.push_back({"EAN13", 24, "5901234123457", "EAN-13", "5901234123457"});
    v.push_back({"EAN8", 23, "96385074", "EAN-8", "96385074"});
    v.push_back({"UPCA", 25, "036000291452", "UPC-A|EAN-13", "036000291452"});
    // Seven digits go in and eight come back: the expected text has the number system 0 in front.
    v.push_back({"UPCE", 26, "4252614", "UPC-E|UPC-A|EAN-13", "04252614"});
    v.push_back({"Code128", 16, "Korvell-128", "Code128", "Korvell-128"});
    v.push_back({"Code39", 13, "KORVELL39", "Code39", "KORVELL39"});
    // The start and stop letters A and B are part of the data drawn but not of the text expected
    // back.
    v.push_back({"Codabar", 22, "A40156B", "Codabar", "40156"});
    v.push_back({"I2of5", 10, "12345670", "ITF", "12345670"});
    DrawCase gs1{"GS1_128", 34, "0109501101530003", "Code128", "]C1"};
    v.push_back(gs1);
    for (int kind = 0; kind < 4; ++kind) {
        // Thirteen digits with the check digit on. Weighted 3 and 1 in turn they give 75 + 22 =
        // 97, so 3 is appended to reach 100. The same symbol must decode inside each of the four
        // bearer bar styles.
        DrawCase itf{"ITF14", 36, "1540014128876", "ITF", "15400141288763", 19.685039f, 1};
        itf.bearer = bearer(kind);
        v.push_back(itf);
    }
    // Fourteen digits already end in their check digit and stay fourteen.
    v.push_back({"ITF14 of 14", 36, "15400141288763", "ITF", "15400141288763", 19.685039f, 1});
    v.push_back({"SCC14 of 14", 39, "10012345678902", "ITF", "10012345678902", 19.685039f, 1});
    return v;
}

// The parameter is the rotation in degrees.
class LinearDecode : public ::testing::TestWithParam<int> {};

TEST_P(LinearDecode, EveryTypeDecodesAtEveryRotation) {
    const int rotation = GetParam();
    for (const auto& c : cases()) {
        const auto d = draw(c, rotation);
        ASSERT_TRUE(d.ok) << c.name;
        // The image is turned upright first, so a failure points to the drawing and not to the
        // reading direction.
        const auto r = testing::decode(testing::unrotate(d.image, rotation), c.formats);
        // Set KV_DUMP in the environment to keep the picture of a symbol that could not be read.
        if (!r.ok && getenv("KV_DUMP")) d.image.save(QString("/tmp/fail_%1_%2.png").arg(c.name).arg(rotation));
        EXPECT_TRUE(r.ok) << c.name << " at " << rotation;
        // There is no text to compare after a failed read; the remaining cases still run.
        if (!r.ok) continue;
        if (std::string(c.expected) == "]C1")
            EXPECT_EQ(r.text, "0109501101530003") << c.name;
        else
            EXPECT_EQ(r.text, c.expected) << c.name << " at " << rotation;
    }
}

TEST_P(LinearDecode, AddOnsDecodeWithTheMainSymbol) {
    const int rotation = GetParam();
    struct AddOnCase {
        DrawCase c;
        const char* expected;
    };
    // The add-on digits follow the main ones directly: 5901234123457 and 12 make the first text,
    // 036000291452 and 99 the third. The UPC-A cases also cover a gap of 0.
    const AddOnCase list[] = {
        {{"EAN13+2", 24, "590123412345712", "EAN-13", "", 19.685039f, 0, addon(0)}, "590123412345712"},
        {{"EAN13+5", 24, "590123412345712345", "EAN-13", "", 19.685039f, 0, addon(1)}, "590123412345712345"},
        {{"UPCA+2", 25, "03600029145299", "UPC-A|EAN-13", "", 19.685039f, 0, addon(0, 0)}, "03600029145299"},
        {{"UPCA+5", 25, "03600029145212345", "UPC-A|EAN-13", "", 19.685039f, 0, addon(1, 0)}, "03600029145212345"},
    };
    for (const auto& a : list) {
        for (int style = 0; style < 3; ++style) {
            DrawCase c = a.c;
            c.ean.addon_style = style;
            const auto d = draw(c, rotation);
            ASSERT_TRUE(d.ok) << c.name;
            const auto r = testing::decode(testing::unrotate(d.image, rotation), c.formats, true);
            // KV_DUMP keeps the failures only, KV_DUMP_ALL the readable symbols too.
            if ((!r.ok && getenv("KV_DUMP")) || getenv("KV_DUMP_ALL"))
                d.image.save(QString("/tmp/fail_%1_%2_%3.png").arg(c.name).arg(style).arg(rotation));
            EXPECT_TRUE(r.ok) << c.name << " style " << style << " at " << rotation;
            if (!r.ok) continue;
            std::string text = r.text;
            // Spaces in the decoded text are dropped because the expected text is one run of
            // digits.
            std::erase(text, ' ');
            EXPECT_EQ(text, a.expected) << c.name << " style " << style << " at " << rotation;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rotations, LinearDecode, ::testing::Values(0, 90, 180, 270));

TEST(LinearDraw, FailedEncodingDrawsNothingAndReportsIt) {
    // Letters cannot be encoded as EAN-13, so the drawing must fail before the first bar.
    DrawCase c{"bad", 24, "ABCDEF", "", ""};
    const auto d = draw(c, 0);
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(testing::dark_pixels(d.image, 0, 0, kSize, kSize), 0);
}

TEST(LinearDraw, TextAboveAndAlignmentsStillDecode) {
    const DrawCase c{"Code128", 16, "ABC-123", "Code128", "ABC-123"};
    for (int above = 0; above < 2; ++above)
        for (int align = 0; align < 4; ++align) {
            const auto d = draw(c, 0, 1, above, align);
            const auto r = testing::decode(d.image, c.formats);
            EXPECT_TRUE(r.ok && r.text == "ABC-123") << above << " " << align;
        }
}

TEST(LinearDraw, PostNetShortBarsShareTheBaseline) {
    // At 2540 dots per inch one pixel is one 0.01 mm unit, so the pixel areas below use the same
    // numbers as the drawing call.
    Canvas canvas(400, 200, 2540);
    BarcodePainter p;
    p.set_parameters(&canvas.target, {.type = 21, .back_colour = kNoColour, .face = "Arial", .font_size = 9});
    p.set_module_widths(21, 2.0, 10.0f / 2.54f);   // 10 units per module
    // Set by hand because draw_module_string is called directly, without prepare_and_draw. The
    // short bar is expected at 40 of these 100 units.
    p.bar_height = 100;
    std::string text;
    p.draw_module_string(10, 10, 300, 110, "5A5", text, 0, 0);
    // Full bar: rows 10..110; short bar 40 high, standing on the same bottom line.
    EXPECT_EQ(testing::dark_pixels(canvas.image(), 10, 10, 20, 110), 10 * 100);
    // The 60 rows above the short bar must stay empty, or it would hang from the top line.
    EXPECT_EQ(testing::dark_pixels(canvas.image(), 20, 10, 30, 70), 0);
    EXPECT_EQ(testing::dark_pixels(canvas.image(), 20, 70, 30, 110), 10 * 40);
}

TEST(LinearDraw, GuardBarsOfEan13ReachBelowTheDigitBars) {
    const DrawCase c{"EAN13", 24, "5901234123457", "EAN-13", ""};
    auto d = draw(c, 0);
    EanOptions truncated;
    truncated.truncated = 1;
    DrawCase t = c;
    t.ean = truncated;
    auto dt = draw(t, 0);
    // The first guard bar starts 11 modules in from the left; count its dark pixels.
    const int guard_x = int((800 + 11.5 * 50) * kScale);
    const int full = testing::dark_pixels(d.image, guard_x, 0, guard_x + 1, kSize);
    const int shortened = testing::dark_pixels(dt.image, guard_x, 0, guard_x + 1, kSize);
    EXPECT_GT(full, shortened);
}

} // namespace
} // namespace kv

namespace kv {
namespace {

TEST(LinearDraw, DrawnLengthFollowsZoomAndAgreesWithTheMeasure) {
    const DrawCase c{"EAN13", 24, "5901234123457", "EAN-13", ""};
    BarcodePainter m;
    float mw = 10, x2 = 5000, y2 = 2000;
    // Measuring from 0 makes x2 the length itself: 113 modules of 25.4 units, about 2870, in place
    // of the 5000 passed in.
    m.prepare_and_measure(0, 0, x2, y2, {.type = c.type, .text = c.data,
                                         .ratio = 2.0f, .module_width = mw, .bearer = c.bearer, .ean = c.ean}, false, mw);
    for (double zoom : {1.0, 0.5, 2.0}) {
        Canvas canvas(200, 200);
        BarcodePainter p;
        p.zoom = zoom;
        const LinearPaintArgs a{.type = c.type, .text = c.data, .back_colour = kNoColour, .show_text = 1,
                                .face = "Arial", .font_size = 9, .ratio = 2.0f, .module_width = 10,
                                .bearer = c.bearer, .ean = c.ean, .object_index = 1};
        p.set_parameters(&canvas.target, a);
        float width = 0;
        // The 100 by 100 rectangle does not set the length; the reported width comes from the
        // symbol and the zoom, about 1435 at zoom 0.5.
        EXPECT_TRUE(p.prepare_and_draw(0, 0, 100, 100, a, width));
        EXPECT_NEAR(width, x2 * zoom, 0.01) << zoom;
    }
}

TEST(CanvasLayer, AMeasuringTargetLeavesTheCanvasAloneAndMeasuresAlike) {
    const DrawCase c{"EAN13", 24, "5901234123457", "EAN-13", ""};
    Canvas drawn(300, 200), measured(300, 200);
    // The last argument turns drawing off while text and bars are still measured against the same
    // canvas.
    CanvasTarget quiet(measured.canvas, CanvasTarget::units_per_point_of(measured.canvas), false);
    float widths[2] = {0, 0};
    float heights[2] = {0, 0};
    DrawingTarget* targets[2] = {&drawn.target, &quiet};
    for (int k = 0; k < 2; ++k) {
        BarcodePainter p;
        const LinearPaintArgs a{.type = c.type, .text = c.data, .back_colour = 0xFFFFFF, .show_text = 1,
                                .face = "Arial", .font_size = 9, .ratio = 2.0f, .module_width = 10,
                                .bearer = c.bearer, .ean = c.ean, .object_index = 1};
        p.set_parameters(targets[k], a);
        EXPECT_TRUE(p.prepare_and_draw(0, 0, 100, 1500, a, widths[k]));
        heights[k] = p.text_height;
    }
    EXPECT_GT(testing::dark_pixels(drawn.image(), 0, 0, 300, 200), 100);
    EXPECT_EQ(testing::dark_pixels(measured.image(), 0, 0, 300, 200), 0);
    EXPECT_FLOAT_EQ(widths[1], widths[0]);
    // Without this, two heights of zero would pass the comparison below.
    EXPECT_GT(heights[0], 0);
    EXPECT_FLOAT_EQ(heights[1], heights[0]);
}

TEST(CanvasLayer, PointsFollowTheCanvasMapping) {
    gdi::ImageCanvas label(10, 10);
    label.set_mm100_mapping(300, 300);
    // A canvas mapped to 0.01 mm has 2540 units in an inch and so 2540 / 72 in a point; an
    // unmapped one counts in pixels and takes its own resolution.
    EXPECT_DOUBLE_EQ(CanvasTarget::units_per_point_of(label), 2540.0 / 72.0);
    gdi::ImageCanvas pixels(10, 10);
    EXPECT_DOUBLE_EQ(CanvasTarget::units_per_point_of(pixels), pixels.mapping().dpi_y / 72.0);
}

} // namespace
} // namespace kv
