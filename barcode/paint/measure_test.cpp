// Element widths, measuring, fitting and default sizes of linear symbols.

#include "barcode/paint/barcode_painter.h"
#include "barcode/linear/linear_data.h"
#include "barcode/paint/linear_services.h"
#include "barcode/paint/paint_hooks.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

// A requested ratio and the one the painter must really use for that type.
struct WidthCase {
    int type;
    double ratio;
    float expected_ratio;
};

TEST(ElementWidths, RatioIsLimitedPerType) {
    const WidthCase cases[] = {
        {13, 1.5, 2.0f}, {13, 3.5, 3.0f}, {13, 2.5, 2.5f}, {12, 2.1, 2.25f}, {15, 2.7, 2.0f},
        {10, 2.4, 2.4f}, {22, 2.9, 2.9f},
        // EAN/UPC and their add-ons are built of 1 to 4 module elements: ratio 2 only.
        {24, 2.5, 2.0f}, {23, 3.0, 2.0f}, {28, 2.2, 2.0f}, {29, 2.8, 2.0f},
    };
    for (const auto& c : cases) {
        BarcodePainter p;
        p.set_module_widths(c.type, c.ratio, 10.0f);
        // A mil is 2.54 units of 0.01 mm, so 10 mils are 25.4.
        EXPECT_FLOAT_EQ(p.element_widths[0], 25.4f) << c.type;
        EXPECT_FLOAT_EQ(p.element_widths[1], 25.4f * c.expected_ratio) << c.type << " " << c.ratio;
        EXPECT_FLOAT_EQ(p.element_widths[2], 25.4f * c.expected_ratio * 1.5f) << c.type;
        EXPECT_FLOAT_EQ(p.element_widths[3], 25.4f * c.expected_ratio * 2.0f) << c.type;
    }
}

TEST(ElementWidths, WorkedValues) {
    BarcodePainter p;
    p.set_module_widths(13, 2.5, 10.0f);
    EXPECT_FLOAT_EQ(p.element_widths[0], 25.4f);
    EXPECT_FLOAT_EQ(p.element_widths[1], 63.5f);
    EXPECT_FLOAT_EQ(p.element_widths[2], 95.25f);
    EXPECT_FLOAT_EQ(p.element_widths[3], 127.0f);
}

// The module is rounded to whole pixels first and the other widths are built on rounded values. At
// 300 dpi, 15 mils are 4.5 pixels, rounded to 5, and the double width is 10 and not 9. At ratio
// 2.5 a module of 3 pixels gives 7.5, rounded to 8, and from that 12 and 16.
TEST(ElementWidths, WholePixelsOnBitmaps) {
    struct Case {
        int dpi;
        double ratio;
        float mils;
        int px[4];
    };
    const Case cases[] = {
        {300, 2.0, 10.0f, {3, 6, 9, 12}},   {300, 2.5, 10.0f, {3, 8, 12, 16}}, {203, 2.0, 10.0f, {2, 4, 6, 8}},
        {203, 3.0, 10.0f, {2, 6, 9, 12}},   {600, 2.2, 10.0f, {6, 13, 20, 26}}, {300, 2.0, 15.0f, {5, 10, 15, 20}},
        {96, 2.0, 10.0f, {1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        BarcodePainter p;
        // Has to be set before set_module_widths, which does the rounding.
        p.element_pixel = 2540.0 / c.dpi;   // label units in one pixel
        p.set_module_widths(BC_I2OF5, c.ratio, c.mils);
        // Dividing by the pixel size turns the widths back into pixel counts; the tolerance only
        // absorbs float error.
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(p.element_widths[std::size_t(i)] / p.element_pixel, c.px[i], 1e-4)
                << c.dpi << " dpi, ratio " << c.ratio << ", element " << i;
    }
}

// In a module string 5 to 8 are bars and 0 to 3 spaces of one to four modules, so "5050" is 4
// modules or 101.6 units. EAN and UPC types add their quiet zones: 11 + 7 for type 24, 7 + 7 for
// 23 and 9 + 7 for 26.
TEST(Measure, ModuleStringAndExtras) {
    BarcodePainter p;
    p.set_module_widths(15, 2.0, 10.0f);
    EXPECT_FLOAT_EQ(p.measure_module_string("5050", 15, ""), 101.6f);
    EXPECT_FLOAT_EQ(p.measure_module_string("5x0y5x0", 15, ""), 101.6f);   // corrections add nothing
    EXPECT_FLOAT_EQ(p.measure_module_string("5050", 24, "5050"), 101.6f + 18 * 25.4f);
    EXPECT_FLOAT_EQ(p.measure_module_string("5050", 23, ""), 101.6f + 14 * 25.4f);
    EXPECT_FLOAT_EQ(p.measure_module_string("5050", 26, ""), 101.6f + 16 * 25.4f);
    EXPECT_FLOAT_EQ(p.measure_module_string("", 15, ""), 0.0f);
    // Letters count like digits: 8, D and 3 are four modules each and A is one, 13 in all.
    EXPECT_FLOAT_EQ(p.module_string_width("8D3A"), 3 * 101.6f + 25.4f);
}

TEST(Measure, BearerBarSidesCountTheListEntryNotItsPosition) {
    BarcodePainter p;
    p.set_module_widths(10, 2.0, 10.0f);
    BearerBarOptions b;
    b.show = 1;
    b.quiet_width = 9;   // "10 X"
    b.bar_width = 2;          // "3 X"
    p.set_bearer_bars(b);
    // One quiet zone of 10 modules and one bar of 3 on each side.
    EXPECT_FLOAT_EQ(p.measure_module_string("5050", 10, ""), 101.6f + 26 * 25.4f);
    // The same sum counted in modules, 4 for the string and 26 for the sides, with no mils
    // involved.
    EXPECT_FLOAT_EQ(p.measure_module_string_in_modules("5050", 10, 2.0, ""), 4 + 26.0f);
    // Bearer bars belong to the 2 of 5 types only.
    EXPECT_FLOAT_EQ(p.measure_module_string("5050", 13, ""), 101.6f);
    // With show off, the widths still stored in the options must add nothing.
    b.show = 0;
    p.set_bearer_bars(b);
    EXPECT_FLOAT_EQ(p.measure_module_string("5050", 10, ""), 101.6f);
}

TEST(Measure, AddOnWithGapAndMarks) {
    BarcodePainter p;
    p.set_module_widths(24, 2.0, 10.0f);
    EanOptions e;
    e.addon_on = 1;
    e.addon_gap = 7;
    e.quiet_zone_marks = 1;
    p.set_ean_options(e);
    // A two-digit add-on is 20 modules wide.
    EXPECT_FLOAT_EQ(p.measure_addon(0, 24, "590123412345712"), 20 * 25.4f);
    // With the first argument 1 the measure also takes in what surrounds the add-on: 14 modules
    // more here, with a gap of 7 and the marks on.
    EXPECT_FLOAT_EQ(p.measure_addon(1, 24, "590123412345712"), 34 * 25.4f);
    p.measure_module_string_in_modules("", 24, 2.0, "590123412345712");   // fills the module table
    EXPECT_FLOAT_EQ(p.measure_addon_in_modules(1, 24, "590123412345712"), 34.0f);
    e.addon_five = 1;
    e.quiet_zone_marks = 0;
    p.set_ean_options(e);
    // A five-digit add-on is 47 modules: 4 for the start, 5 * 7 for the digits and 4 * 2 for the
    // separators between them.
    EXPECT_FLOAT_EQ(p.measure_addon(0, 24, "590123412345712345"), 47 * 25.4f);
    e.addon_on = 0;
    p.set_ean_options(e);
    // With the add-on off the result is 0, even though the text still carries the extra digits.
    EXPECT_FLOAT_EQ(p.measure_addon(1, 24, "590123412345712345"), 0.0f);
}

// Length divided by modules, turned into mils: 1000 / 100 is 10 units or 3.94 mils, which comes
// out as 4. The last argument is the width in use, returned only when there is nothing to divide
// by.
TEST(Fit, ModuleWidthFromSize) {
    BarcodePainter p;
    const std::string hundred(100, '5');
    const std::string two_fifty(250, '5');
    EXPECT_FLOAT_EQ(p.module_width_from_size(hundred, 0, 0, 1000, 500, 15, 2.0, 0, "", 9), 4.0f);
    // At a quarter turn the length is read from the vertical side, so the swapped rectangle gives
    // the same width.
    EXPECT_FLOAT_EQ(p.module_width_from_size(hundred, 0, 0, 500, 1000, 15, 2.0, 90, "", 9), 4.0f);
    // 1000 / 250 is 4 units or 1.57 mils. The result is 5 for an ordinary printer, while the dot
    // driver case below gets the rounded 2.
    EXPECT_FLOAT_EQ(p.module_width_from_size(two_fifty, 0, 0, 1000, 500, 15, 2.0, 0, "", 9), 5.0f);
    // A length of zero gives the default of 10 and not the 9 in use.
    EXPECT_FLOAT_EQ(p.module_width_from_size(hundred, 0, 0, 0, 500, 15, 2.0, 0, "", 9), 10.0f);
    // A symbol of no modules cannot be divided into the length: the width in use stays.
    EXPECT_FLOAT_EQ(p.module_width_from_size("", 0, 0, 1000, 500, 15, 2.0, 0, "", 9), 9.0f);

    paint_hooks().dot_driver = [] { return true; };
    EXPECT_FLOAT_EQ(p.module_width_from_size(two_fifty, 0, 0, 1000, 500, 15, 2.0, 0, "", 9), 2.0f);
    // The hooks are shared by the whole program, so a hook left in place would change the results
    // of later tests.
    reset_paint_hooks();
}

// Steps 1 to 14 have a height; step 0 and steps outside the table give 0. Type 23 has its own
// column and the other types tried here share one.
TEST(NominalHeight, Table) {
    const int ean8[] = {0, 1705, 1811, 1918, 2131, 2344, 2557, 2770, 2983, 3197, 3410, 3623, 3836, 4049, 4262};
    const int other[] = {0, 2074, 2204, 2334, 2593, 2852, 3112, 3371, 3630, 3890, 4149, 4408, 4667, 4927, 5186};
    for (int step = 0; step <= 14; ++step) {
        EXPECT_EQ(nominal_bar_height(step, 23), ean8[step]) << step;
        EXPECT_EQ(nominal_bar_height(step, 24), other[step]) << step;
        EXPECT_EQ(nominal_bar_height(step, 15), other[step]) << step;
    }
    EXPECT_EQ(nominal_bar_height(15, 24), 0);
    EXPECT_EQ(nominal_bar_height(-1, 24), 0);
}

// The 2 of 5 types need an even number of digits, counted after the check digit is added: 2468
// gets check digit 6, which makes five, so a 0 goes in front and the result is 024686. Type 38
// puts 01 before 13 or 14 digits and adds a check digit only to 13; other lengths pass unchanged.
// Type 37 turns 17 digits into 00, the digits and a check digit.
TEST(Prepare, PerTypeCompletion) {
    struct Case {
        int type;
        const char* data;
        int check;
        const char* expected;
    };
    const Case cases[] = {
        {10, "13579", 1, "135795"}, {10, "2468", 1, "024686"}, {10, "975", 0, "0975"}, {10, "1234", 0, "1234"},
        {10, "12345", 1, "123457"}, {10, "1234", 1, "012348"}, {10, "123", 0, "0123"},
        {11, "12345", 1, "123457"}, {12, "1234", 1, "012348"}, {36, "12345", 0, "012345"},
        {13, "ABC", 1, "ABCX"}, {48, "ABC", 1, "ABCX"}, {13, "ABC", 0, "ABC"},
        {38, "1234567890123", 1, "0112345678901231"}, {38, "12345678901231", 1, "0112345678901231"},
        {38, "1234567890123", 0, "1234567890123"}, {38, "123456789012345", 1, "123456789012345"},
        {37, "12345678901234567", 1, "00123456789012345675"}, {24, "5901234123457", 1, "5901234123457"},
        {36, "15400141288763", 1, "15400141288763"}, {39, "10012345678902", 0, "10012345678902"},
    };
    for (const auto& c : cases) EXPECT_EQ(complete_linear_barcode_data(c.type, c.data, c.check), c.expected) << c.data;
}

// The centre (200, 50) stays while 400 by 100 becomes 100 by 400, so the top edge moves to 50 -
// 200 = -150.
TEST(Prepare, QuarterTurnKeepsTheCentre) {
    float x1 = 0, y1 = 0, x2 = 400, y2 = 100;
    turn_rect_quarter(x1, y1, x2, y2);
    EXPECT_FLOAT_EQ(x1, 150);
    EXPECT_FLOAT_EQ(y1, -150);
    EXPECT_FLOAT_EQ(x2, 250);
    EXPECT_FLOAT_EQ(y2, 250);
}

// The add-on is what follows the main digits, filled with zeros on the right to two or five
// places: a single 1 becomes 10, and no digits at all become 00.
TEST(Prepare, AddOnDigits) {
    EXPECT_EQ(ean_addon_text(24, "590123412345712", 0), "12");
    EXPECT_EQ(ean_addon_text(24, "59012341234571", 0), "10");
    EXPECT_EQ(ean_addon_text(24, "590123412345712", 1), "12000");
    EXPECT_EQ(ean_addon_text(24, "590123412345712345", 1), "12345");
    EXPECT_EQ(ean_addon_text(26, "0123456", 0), "00");
}

// A zero in either far coordinate asks for the default height, taken from the magnification step:
// 2593 for step 4. The length comes from the symbol, 95 modules and 18 of quiet zone, 113 in all.
TEST(MeasureObject, DefaultSizeAndLength) {
    BarcodePainter p;
    EanOptions e;
    e.magnification = 4;
    BearerBarOptions b;
    float mw = 12.992f;
    float x2 = 0, y2 = 0;
    EXPECT_TRUE(p.prepare_and_measure(100, 200, x2, y2, {.type = 24, .text = "5901234123457",
                                                         .ratio = 2.0f, .module_width = mw, .bearer = b, .ean = e}, false, mw));
    EXPECT_FLOAT_EQ(y2, 200 + 2593.0f);
    EXPECT_NEAR(x2, 100 + 113 * 12.992 * 2.54, 0.01);

    e.magnification = 0;
    x2 = 0;
    y2 = 900;   // one coordinate zero still asks for the default size
    p.prepare_and_measure(100, 200, x2, y2, {.type = 24, .text = "5901234123457",
                                             .ratio = 2.0f, .module_width = mw, .bearer = b, .ean = e}, false, mw);
    EXPECT_FLOAT_EQ(y2, 200 + 1607.0f);

    // At a quarter turn the two results change places: the height goes to x2 and the length to y2.
    x2 = 0;
    y2 = 0;
    p.prepare_and_measure(100, 200, x2, y2, {.type = 24, .text = "5901234123457", .rotation = 90,
                                             .ratio = 2.0f, .module_width = mw, .bearer = b, .ean = e}, false, mw);
    EXPECT_FLOAT_EQ(x2, 100 + 1607.0f);
    EXPECT_NEAR(y2, 200 + 113 * 12.992 * 2.54, 0.01);

    // A given height stays; only the length follows the symbol.
    x2 = 5000;
    y2 = 1234;
    p.prepare_and_measure(100, 200, x2, y2, {.type = 24, .text = "5901234123457",
                                             .ratio = 2.0f, .module_width = mw, .bearer = b, .ean = e}, false, mw);
    EXPECT_FLOAT_EQ(y2, 1234);
    EXPECT_NEAR(x2, 100 + 113 * 12.992 * 2.54, 0.01);
}

TEST(MeasureObject, FitModuleWidthToLength) {
    BarcodePainter p;
    EanOptions e;
    BearerBarOptions b;
    float mw = 10;
    // The far edge is placed for exactly 20 mils a module, so fitting has to raise the width from
    // 10 to 20.
    float x2 = 100 + 113 * 20 * 2.54f, y2 = 2000;
    p.prepare_and_measure(100, 0, x2, y2, {.type = 24, .text = "5901234123457",
                                           .ratio = 2.0f, .module_width = mw, .bearer = b, .ean = e}, true, mw);
    EXPECT_FLOAT_EQ(mw, 20.0f);
    EXPECT_NEAR(x2, 100 + 113 * 20 * 2.54, 0.01);
}

TEST(MeasureObject, FailedEncodingReportsAndMeasuresFixedParts) {
    BarcodePainter p;
    EanOptions e;
    BearerBarOptions b;
    float mw = 10;
    float x2 = 0, y2 = 0;
    EXPECT_FALSE(p.prepare_and_measure(0, 0, x2, y2, {.type = 24, .text = "ABC",
                                                      .ratio = 2.0f, .module_width = mw, .bearer = b, .ean = e}, false, mw));
    // No bars were encoded, so only the 18 modules of quiet zone remain.
    EXPECT_FLOAT_EQ(x2, 18 * 25.4f);
    // A failed measure keeps the module width when fitting.
    x2 = 3000;
    y2 = 1000;
    EXPECT_FALSE(p.prepare_and_measure(0, 0, x2, y2, {.type = 15, .text = "",
                                                      .ratio = 2.0f, .module_width = mw, .bearer = b, .ean = e}, true, mw));
    EXPECT_FLOAT_EQ(mw, 10.0f);
}

// Steps and widths convert both ways: step 4 is 12.992 mils, or 0.33 mm, and step 14 is twice
// that. A width that matches no step, such as 12.433, gives index 0.
TEST(Hooks, MagnificationSteps) {
    EXPECT_FLOAT_EQ(step_module_width(4), 12.992f);
    EXPECT_FLOAT_EQ(step_module_width(0), 10.0f);   // the module box's number
    EXPECT_EQ(magnification_combo_index(12.992f), 4);
    EXPECT_EQ(magnification_combo_index(12.433f), 0);
    EXPECT_EQ(magnification_combo_index(25.984f), 14);
}

} // namespace
} // namespace kv
