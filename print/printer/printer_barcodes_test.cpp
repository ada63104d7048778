// Barcodes on the printer drawn onto a recording canvas mapped in printer units:
// dot snapping, element widths, data completion, add-ons, guard bars, the
// human-readable line, and the geometry of the 2-D routines.

#include "print/printer/printer_barcodes.h"

#include "barcode/paint/canvas_target.h"
#include "barcode/paint/printer_barcode_painter.h"
#include "barcode/paint/symbol2d.h"
#include "document/barcode_types.h"
#include "document/globals.h"
#include "platform/gdi/testing/recording_canvas.h"
#include "print/printer/testing/gs1_check.h"
#include "print/printer/testing/page_mark_frames.h"
#include "print/engine/resolution.h"
#include "render/render_testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace kv {
namespace {

using gdi::testing::DrawCall;
using gdi::testing::RecordingCanvas;
using printing::testing::gs1_check;

// Drives the printer's barcode drawing through a canvas that records each call, then checks the
// recorded rectangles, texts, polygons and ellipses against geometry worked out by hand. Most
// tests put an object in the global list, draw label 1 through the frames and read the calls back;
// others call a painter or a 2-D routine directly. The unit system is shared state: the document
// globals and the canvas mapping must change together, either to 0.01 mm or to whole dots at a
// given dpi. Tests that loop over cases clear the recorded calls, and the object list where they
// use it, so that one case does not count in the next.
class PrinterBarcodes : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reset comes first because the page setup assigned below is part of the global state;
        // a later reset could undo it.
        reset_document_globals();
        gdi::set_screen_dpi(96);
        printer_render_services() = PrinterRenderServices{};
        g_page_setup.width = 150;
        g_page_setup.height = 100;
        g_page_setup.colour = 0xFFFFFF;
        g_page_setup.pattern = 1;
        g_page_setup.shape = 0;
        use_mm100();
        frames.printer = &surface;
        engine.label_x = 0;
        engine.label_y = 0;
        engine.record_number = 1;
        engine.first_on_page = 1;
        engine.paper_width = 2100;
        engine.paper_height = 2970;
    }
    void TearDown() override
    {
        // A test may have stored a lambda here that refers to its own local variables. Those are
        // gone once the body ends, so the services are replaced before another test can call them.
        printer_render_services() = PrinterRenderServices{};
        g_working_dpi = 0;
        reset_document_globals();
    }
    // Standard driver mode: lengths stay in hundredths of a millimetre, so a 1000 to 9000 box is
    // 80 mm wide and recorded coordinates compare directly with object coordinates. A working dpi
    // of 0 goes with this mode.
    void use_mm100()
    {
        g_print_settings.pixel_driver = false;
        g_working_dpi = 0;
        page.resize(1200, 800);
        page.set_mm100_mapping(203, 203);
    }
    // Pixel driver mode: a canvas unit is one printer dot. The flag, the working dpi and the
    // canvas mapping have to agree, because the length conversions take no dpi argument while the
    // canvas measures with its own mapping.
    void use_dots(int dpi)
    {
        g_print_settings.pixel_driver = true;
        g_working_dpi = dpi;
        page.resize(1800, 1200);
        gdi::Mapping m;
        m.unit = gdi::MapUnit::pixel;
        m.dpi_x = m.dpi_y = dpi;
        page.set_mapping(m);
    }
    LinearBarcodeProps& add_linear(int type, const std::string& data, float x1 = 1000, float y1 = 1000,
                                   float x2 = 9000, float y2 = 3000)
    {
        LabelObject o = render::testing::make_object(OBJ_BARCODE, x1, y1, x2, y2);
        LinearBarcodeProps& b = o.shape.barcode;
        b.type = type;
        b.data = data;
        b.fore_colour = 0;
        // Without a background the object adds no fill of its own, which keeps the recorded fills
        // down to the symbol's parts.
        b.back_colour = static_cast<int32_t>(COLOUR_NONE);
        b.show_text = true;
        b.font.face = "Arial";
        b.font.size = 9;
        b.options.module_width = 10;
        b.options.ratio = 2;
        g_objects.push_back(o);
        // The index counts from 1, so size() names the object just added. The reference is to the
        // listed object and not to the local one, which lets a test adjust options after the call
        // and before drawing.
        return g_objects[g_objects.size()].shape.barcode;
    }
    // The dark fills (bars and bearer bars), in drawing order.
    std::vector<gdi::Rect> bars() const
    {
        std::vector<gdi::Rect> out;
        // Only fills of colour 0 count, so the tests that use this must keep the foreground black.
        // Order is kept because some checks address a bar by its position.
        for (const DrawCall& c : page.of("fill_rect"))
            if (c.brush.colour == 0)
                out.push_back(c.rect);
        return out;
    }
    // Joins the text calls in drawing order, so the result is the same whether a line was written
    // whole, in groups or character by character.
    std::string shown() const
    {
        std::string s;
        for (const DrawCall& c : page.of("text"))
            s += c.text;
        return s;
    }

    // Declaration order matters: the surface holds on to the page and the frames to the engine, so
    // each must be constructed after the one it is given. The 1 by 1 size is a placeholder until a
    // mapping helper resizes the page.
    RecordingCanvas page{1, 1};
    CanvasSurface surface{page};
    PrintEngine engine;
    PrinterFrames frames{engine};
};

// ---------------------------------------------------------------- dots and widths

TEST_F(PrinterBarcodes, AModuleTakesWholePrinterDotsAndAtLeastOne)
{
    struct Case {
        int dpi;
        float mils;
        int32_t expected;
    } cases[] = {
        {203, 10, 2}, {203, 13, 3}, {203, 15, 3}, {300, 15, 5}, {300, 7.5f, 2}, {300, 10, 3}, {300, 0.4f, 1},
    };
    for (const Case& c : cases) {
        // The conversion receives only the mils, so the resolution has to be switched before each
        // call.
        use_dots(c.dpi);
        EXPECT_EQ(module_in_printer_dots(c.mils), c.expected) << c.mils << " mils at " << c.dpi;
    }
    use_dots(203);
    EXPECT_DOUBLE_EQ(printer_module_units(15), 3);
    use_mm100();
    // Under the standard driver nothing is snapped: 15 mils is 0.381 mm, which is 38.1 units.
    EXPECT_NEAR(printer_module_units(15), 38.1, 1e-9);
}

// The four widths are one module, the wide element, one and a half times the wide element, and
// twice it. With 25.4 units and ratio 2.5 that gives 25.4, 63.5, 95.25 and 127.
TEST_F(PrinterBarcodes, ElementWidthsClampTheRatioAndSnapEachWidthToWholeDots)
{
    struct Case {
        const char* what;
        int dpi;  // 0 standard driver
        int type;
        double ratio;
        float mils;
        // In dots the third and fourth widths grow from the already snapped second. For 3 dots at
        // ratio 2.5, 7.5 becomes 8, then 8 x 1.5 = 12 and 8 x 2 = 16; working from the unrounded
        // 7.5 would give 11 and 15.
        std::array<float, 4> u;
    } cases[] = {
        {"Code 39, 0.01 mm", 0, 13, 2.5, 10, {25.4f, 63.5f, 95.25f, 127}},
        {"Code 39 ratio 1.5 becomes 2", 0, 13, 1.5, 10, {25.4f, 50.8f, 76.2f, 101.6f}},
        {"Code 39 ratio 3.5 becomes 3", 0, 13, 3.5, 10, {25.4f, 76.2f, 114.3f, 152.4f}},
        {"Matrix 2 of 5 ratio 2.1 becomes 2.25", 0, 12, 2.1, 10, {25.4f, 57.15f, 85.725f, 114.3f}},
        {"Code 128 always 2", 0, 16, 2.5, 10, {25.4f, 50.8f, 76.2f, 101.6f}},
        {"EAN-13 always 2", 0, 24, 2.5, 10, {25.4f, 50.8f, 76.2f, 101.6f}},
        {"Code 39, 203 dpi: 2 dots, 7.5 rounds up", 203, 13, 2.5, 10, {2, 5, 8, 10}},
        {"Code 39, 300 dpi, 15 mils ratio 3", 300, 13, 3, 15, {5, 15, 23, 30}},
        {"Code 128, 203 dpi, 13 mils", 203, 16, 2, 13, {3, 6, 9, 12}},
        {"ITF-14, 300 dpi, 10 mils ratio 2.5", 300, 36, 2.5, 10, {3, 8, 12, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.dpi)
            use_dots(c.dpi);
        else
            use_mm100();
        PrinterBarcodePainter p;
        // The dot function is set only for the pixel driver. Left unset, the painter keeps
        // fractional widths, as the 0.01 mm rows expect.
        if (c.dpi)
            p.module_dots = [](float mils) { return module_in_printer_dots(mils); };
        p.set_module_widths(c.type, c.ratio, c.mils);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(p.element_widths[i], c.u[i]) << "u" << i + 1;
    }
}

TEST_F(PrinterBarcodes, TheTextGapIsAPrinterLength)
{
    for (const int dpi : {0, 300}) {
        if (dpi)
            use_dots(dpi);
        else
            use_mm100();
        PrinterBarcodePainter p;
        // The painter takes the gap in millimetres and relies on this function for printer units.
        // It is set before set_parameters because the gap is converted there: 1.5 mm is 150 units,
        // or 18 dots at 300 dpi.
        p.to_units = [](float mm100) { return to_printer_dots(mm100); };
        p.set_parameters(nullptr, {.type = 16, .text = "A", .show_text = 1, .face = "Arial", .font_size = 9,
                                   .text_gap_mm = 1.5f});
        EXPECT_FLOAT_EQ(p.text_gap, dpi ? 18 : 150) << dpi;  // 150 x 300 / 2540 = 17.7
    }
}

// ---------------------------------------------------------------- linear symbols

TEST_F(PrinterBarcodes, DataIsCompletedPerTypeBeforeItIsShown)
{
    struct Case {
        const char* what;
        int type;
        std::string data;
        bool check;
        std::string shown;
    } cases[] = {
        {"ITF-14, 13 digits: a check digit", 36, "1540014128876", true, "1540014128876" + gs1_check("1540014128876")},
        {"ITF-14, 12 digits: a 0 in front and a check digit", 36, "540014128876", true,
         "0540014128876" + gs1_check("0540014128876")},
        {"ITF-14 without the flag: a 0 in front", 36, "1540014128876", false, "01540014128876"},
        {"Matrix 2 of 5: even length too", 12, "123", false, "0123"},
        {"Industrial 2 of 5: even length too", 11, "12345", false, "012345"},
        {"EAN-14, 13 digits: 01 and a check digit", 38, "0950110153000", true,
         "(01)0950110153000" + gs1_check("0950110153000")},
        {"EAN-14, 14 digits: 01 only", 38, "09501101530003", true, "(01)09501101530003"},
        {"EAN-14 without the flag: unchanged", 38, "0109501101530003", false, "(01)09501101530003"},
        {"SSCC-18, 17 digits: 00 and a check digit", 37, "34000123450000000", true,
         "(00)34000123450000000" + gs1_check("34000123450000000")},
        {"Code 39 without the flag: no check character", 13, "CODE39", false, "CODE39"},
        {"GS1-128 shows its (AI)", 34, "0109501101530003" "10ABC", false, "(01)09501101530003(10)ABC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_objects = {};
        page.calls.clear();
        LinearBarcodeProps& b = add_linear(c.type, c.data);
        b.options.check_digit = c.check;
        b.options.ratio = 2.5f;
        ASSERT_EQ(frames.draw_label_on_printer(1), 1);
        // The bars are checked too, so a case cannot pass on its text alone when no symbol was
        // drawn.
        EXPECT_FALSE(bars().empty());
        EXPECT_EQ(shown(), c.shown);
    }
}

// Collects the distinct bar heights. Guard bars that reach into the text give exactly two heights;
// a truncated symbol, or one without text, has nothing to reach into and gives one.
TEST_F(PrinterBarcodes, EanGuardBarsReachHalfATextHeightIntoTheTextUnlessTruncated)
{
    struct Case {
        bool show_text, truncated;
        bool extended;
    } cases[] = {{true, false, true}, {true, true, false}, {false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.show_text) + std::to_string(c.truncated));
        g_objects = {};
        page.calls.clear();
        LinearBarcodeProps& b = add_linear(24, "5901234123457");
        b.show_text = c.show_text;
        b.options.ean.truncated = c.truncated;
        ASSERT_EQ(frames.draw_label_on_printer(1), 1);
        std::set<int> heights;
        for (const gdi::Rect& r : bars())
            heights.insert(r.height());
        ASSERT_FALSE(heights.empty());
        if (!c.extended) {
            EXPECT_EQ(heights.size(), 1u);
            continue;
        }
        ASSERT_EQ(heights.size(), 2u);
        const auto texts = page.of("text");
        ASSERT_EQ(texts.size(), 13u);  // the first digit and two groups of six
        // The canvas measures with its current font, so the font of the recorded text is selected
        // first; otherwise the expected half height would come from another font.
        page.set_font(texts[0].font);
        const int th = page.text_extent("5901234123457").cy;
        EXPECT_NEAR(*heights.rbegin() - *heights.begin(), th / 2.0, 1.0);
    }
}

// An add-on is told apart from the main symbol by position alone, since its bars are recorded as
// ordinary fills. The data holds the 13 main digits followed by the add-on digits.
TEST_F(PrinterBarcodes, EanAddOnsStandAfterTheirGapWithTheirDigitsAbove)
{
    struct Case {
        // Chooses a five-digit add-on, 47 modules wide, over a two-digit one of 20. The second
        // case supplies just two digits after the main 13, yet five must be written.
        int five;
        std::string data;
        std::string addon;
        int rotation;
    } cases[] = {{0, "590123412345712", "12", 0}, {1, "590123412345712", "12000", 0}, {0, "590123412345712", "12", 180}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.addon + " at " + std::to_string(c.rotation));
        g_objects = {};
        page.calls.clear();
        LinearBarcodeProps& b = add_linear(24, c.data, 1000, 1000, 9000, 3000);
        b.rotation = c.rotation;
        b.options.ean.addon_on = true;
        b.options.ean.addon_five = c.five;
        b.options.ean.addon_gap = 2;
        ASSERT_EQ(frames.draw_label_on_printer(1), 1);
        // u1 = 25.4: the main symbol with its quiet zones is 113 modules, the gap 2.
        const int addon_modules = c.five ? 47 : 20;
        const double main_w = 113 * 25.4, gap = 2 * 25.4, addon_w = addon_modules * 25.4;
        const auto all = bars();
        ASSERT_FALSE(all.empty());
        // The limits start beyond any coordinate on the page, so the first bar replaces both.
        int lo = 1 << 30, hi = -(1 << 30);
        for (const gdi::Rect& r : all) {
            lo = std::min(lo, r.left);
            hi = std::max(hi, r.right);
        }
        std::vector<gdi::Rect> addon;
        if (c.rotation == 0) {
            for (const gdi::Rect& r : all)
                if (r.left >= static_cast<int>(1000 + main_w))
                    addon.push_back(r);
            ASSERT_FALSE(addon.empty());
            // The main symbol takes 2870.2 units and the gap 50.8, so the first add-on bar stands
            // at 3921. The outer edge checked next is then 4429 for two digits and 5114.8 for
            // five.
            EXPECT_NEAR(addon.front().left, 1000 + main_w + gap, 1);
            EXPECT_NEAR(hi, 1000 + main_w + gap + addon_w, 1);
        } else {
            // Read right to left: the add-on lies at the low end, ending the gap before the main symbol.
            const double total = addon_w + gap;
            // Turned by 180 degrees, the symbol's far end comes to the left edge of the box. The
            // add-on and its gap take 508 + 50.8 units there, so bars ending at or before 1558
            // belong to it.
            EXPECT_NEAR(lo, 1000, 1.5);
            for (const gdi::Rect& r : all)
                if (r.right <= static_cast<int>(1000 + total))
                    addon.push_back(r);
            ASSERT_FALSE(addon.empty());
        }
        // The add-on's digits are written above its bars.
        const auto texts = page.of("text");
        std::string digits;
        int top_of_bars = 1 << 30;
        for (const gdi::Rect& r : addon)
            top_of_bars = std::min(top_of_bars, std::min(r.top, r.bottom));
        for (const DrawCall& t : texts)
            if (c.rotation == 0 ? t.at.x >= 1000 + main_w : t.at.x <= 1000 + addon_w + gap) {
                digits += t.text;
                if (c.rotation == 0) {
                    EXPECT_LT(t.at.y, top_of_bars);
                }
            }
        EXPECT_EQ(digits.size(), c.addon.size()) << digits;
    }
}

// The layout is worked from the bottom up: the text's top is 3000 less the line height, and the
// bars end a further 100 units, or 1 mm, above that.
TEST_F(PrinterBarcodes, TheTextLineSitsOnTheBottomEdgeCentredUnderTheSymbol)
{
    LinearBarcodeProps& b = add_linear(16, "Korvell", 1000, 1000, 9000, 3000);
    b.char_spacing = 1.0f;
    ASSERT_EQ(frames.draw_label_on_printer(1), 1);
    const auto texts = page.of("text");
    // One call per character, seven for this word, so the first call's position is the left end of
    // the whole line.
    ASSERT_EQ(texts.size(), 7u);
    page.set_font(texts[0].font);
    const gdi::Size sz = page.text_extent("Korvell");
    int right = 0;
    for (const gdi::Rect& r : bars())
        right = std::max(right, r.right);
    // The line's lower edge is the box's; the bars stop the gap and the line above it.
    EXPECT_EQ(texts[0].at.y, static_cast<int>(3000 - sz.cy));
    int bar_bottom = 0;
    for (const gdi::Rect& r : bars())
        bar_bottom = std::max(bar_bottom, r.bottom);
    EXPECT_NEAR(bar_bottom, 3000 - sz.cy - 100, 1);
    // Centred under the bars: equal room on both sides, within the spreading's unit.
    const double left_room = texts[0].at.x - 1000;
    // Half of what the bars' width leaves over the text's width has to equal the room on the left.
    // The tolerance of 2 allows for the extra character spacing and whole-unit positions.
    EXPECT_NEAR(left_room, (right - 1000 - sz.cx) / 2.0, 2);
}

// Relies on the drawing order: fills 0 to 3 are the sides of the box, with 0 at the top, 1 at the
// bottom and 2 at the left, and fill 4 is the symbol's first bar. Changing that order breaks the
// indexes here.
TEST_F(PrinterBarcodes, ItfBearerBoxSpansTheSymbolAboveItsText)
{
    use_dots(300);
    LinearBarcodeProps& b = add_linear(36, "15400141288763", 1000, 1000, 9000, 3000);
    b.bearer.show = true;
    b.bearer.style = 0;
    b.bearer.quiet_width = 9;
    b.bearer.bar_width = 2;
    ASSERT_EQ(frames.draw_label_on_printer(1), 1);
    const auto all = bars();
    ASSERT_GE(all.size(), 4u);
    // The four sides of the box come first, each 3 modules (3 x 3 dots) thick.
    const int x1 = to_printer_dots(1000), y1 = to_printer_dots(1000), y2 = to_printer_dots(3000);
    EXPECT_EQ(all[0].top, y1);
    EXPECT_EQ(all[0].height(), 9);
    EXPECT_EQ(all[2].left, x1);
    EXPECT_EQ(all[2].width(), 9);
    const auto texts = page.of("text");
    ASSERT_FALSE(texts.empty());
    EXPECT_LE(all[1].bottom, texts[0].at.y);
    EXPECT_LT(all[1].bottom, y2);
    // The first bar stands the quiet zone and the bearer bar inside the box: 13 modules.
    EXPECT_EQ(all[4].left, x1 + 13 * 3);
}

// ---------------------------------------------------------------- 2-D routines

TEST_F(PrinterBarcodes, Pdf417RowsFillTheirDarkRunsAndStepARowHeightAtEachRotation)
{
    struct Case {
        int rotation;
        gdi::Rect first, second;
    } cases[] = {
        // x1, y1 = 1000, 2000; x2, y2 = 3000, 4000; M = 25.4, row height 3 modules.
        {0, {1000, 2000, 1076, 2076}, {1127, 2000, 1152, 2076}},
        {90, {2923, 2000, 3000, 2076}, {2923, 2127, 3000, 2152}},
        {180, {2923, 3923, 3000, 4000}, {2847, 3923, 2873, 4000}},
        {270, {1000, 3923, 1076, 4000}, {1000, 3847, 1076, 3873}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        page.calls.clear();
        CanvasTarget target(page);
        draw_run_length_rows_in_units(target, {"3,-2,1", "1"}, 25.4, 3, c.rotation, 1000, 2000, 3000, 4000, 0,
                                      kNoColour);
        const auto fills = page.of("fill_rect");
        // Two dark runs in the first row and one in the second; the light run records no fill.
        ASSERT_EQ(fills.size(), 3u);
        EXPECT_EQ(fills[0].rect, c.first);
        EXPECT_EQ(fills[1].rect, c.second);
    }
    // The next row starts 76.2 further in.
    page.calls.clear();
    CanvasTarget target(page);
    draw_run_length_rows_in_units(target, {"1", "1"}, 25.4, 3, 0, 1000, 2000, 3000, 4000, 0, kNoColour);
    EXPECT_EQ(page.of("fill_rect")[1].rect.top, 2076);
}

// At every rotation, and in a box larger than the symbol (the page bitmap's box
// is its measure, two cells wider), the rings stay on the middle cell.
TEST_F(PrinterBarcodes, MaxiCodeBullsEyeCentresOnCellFifteenOfRowSeventeen)
{
    struct Case {
        double m;
        int rotation;
        double extra_cells;
    };
    std::vector<Case> cases;
    // One module size is large and fractional, the other only 8 units, so the centring is tested
    // both where rounding hardly matters and where it weighs most.
    for (const double m : {25.4 * 4, 8.0})
        for (const int rotation : {0, 90, 180, 270})
            for (const double extra : {0.0, 2.0})
                cases.push_back({m, rotation, extra});
    for (const Case& c : cases) {
        const double m = c.m;
        SCOPED_TRACE(std::to_string(m) + " at " + std::to_string(c.rotation) + ", " + std::to_string(c.extra_cells) +
                     " cells more");
        std::vector<std::string> rows(33);
        for (int i = 0; i < 33; ++i) {
            std::string r;
            // Here each comma-separated value is a cell and not a run length. Only row 16, column
            // 14, counted from 0, is dark, so the one recorded polygon marks the spot the rings
            // must surround.
            for (int j = 0; j < 30; ++j)
                r += std::string(j ? "," : "") + (i == 16 && j == 14 ? "1" : "0");
            rows[i] = r;
        }
        const double hh = 2 * m / std::sqrt(3.0);
        float w = static_cast<float>((37.25 + c.extra_cells) * m), h = static_cast<float>(33 * hh - 32 * m / 12);
        // A quarter turn exchanges the symbol's width and height, so the box has to follow.
        if (c.rotation == 90 || c.rotation == 270)
            std::swap(w, h);
        page.calls.clear();
        CanvasTarget target(page);
        draw_maxicode_symbol_in_units(target, rows, m, c.rotation, 100, 100, 100 + w, 100 + h, 0, kNoColour);
        const auto cells = page.of("polygon");
        ASSERT_EQ(cells.size(), 1u);
        const auto rings = page.of("ellipse");
        ASSERT_EQ(rings.size(), 3u);
        const double cx = (cells[0].rect.left + cells[0].rect.right) / 2.0;
        const double cy = (cells[0].rect.top + cells[0].rect.bottom) / 2.0;
        // Ring radii in modules, measured to the middle of a pen one module wide. With a module of
        // 8 units they are 9.6, 25.6 and 41.6.
        const double radii[] = {1.2, 3.2, 5.2};
        for (int k = 0; k < 3; ++k) {
            const gdi::Rect& r = rings[k].rect;
            EXPECT_NEAR((r.left + r.right) / 2.0, cx, 1.5);
            EXPECT_NEAR((r.top + r.bottom) / 2.0, cy, 1.5);
            EXPECT_NEAR(r.width() / 2.0, radii[k] * m, 1.0);
            EXPECT_EQ(rings[k].pen.width, static_cast<int>(m));
        }
    }
}

TEST_F(PrinterBarcodes, TwoDSymbolsUseWholeDotModulesUnderThePixelDriver)
{
    use_dots(203);
    LabelObject o = render::testing::make_object(OBJ_2D_BARCODE, 1000, 1000, 5000, 5000);
    Barcode2DProps& b = o.shape.barcode_2d;
    b.type = 52;
    b.data = "DOTS";
    b.module_size = 15;  // 3.045 dots: 3
    b.fore_colour = 0;
    b.back_colour = static_cast<int32_t>(COLOUR_NONE);
    b.data_matrix.size = -1;
    g_objects.push_back(o);
    ASSERT_EQ(frames.draw_label_on_printer(1), 1);
    const auto fills = page.of("fill_rect");
    ASSERT_FALSE(fills.empty());
    const int x1 = to_printer_dots(1000), y1 = to_printer_dots(1000);
    // A fill may cover several neighbouring modules, so its width is checked as a multiple of 3,
    // while its height is one module. The offsets from the box corner show that the rounding does
    // not build up: with unrounded 3.045-dot modules the later ones would drift off the grid.
    for (const DrawCall& f : fills) {
        EXPECT_EQ(f.rect.height(), 3);
        EXPECT_EQ(f.rect.width() % 3, 0);
        EXPECT_EQ((f.rect.left - x1) % 3, 0);
        EXPECT_EQ((f.rect.top - y1) % 3, 0);
    }
}

TEST_F(PrinterBarcodes, ATextTooLongForItsQrVersionLeavesTheBoxEmptyAndIsReportedOnceARun)
{
    LabelObject o = render::testing::make_object(OBJ_2D_BARCODE, 1000, 1000, 5000, 5000);
    o.name = "qr";
    Barcode2DProps& b = o.shape.barcode_2d;
    b.type = 51;
    b.data = std::string(200, 'A');
    b.module_size = 15;
    b.fore_colour = 0;
    // A white background is set on purpose: if it were painted for the failed symbol, it would be
    // recorded as a fill inside the box and caught below.
    b.back_colour = 0xFFFFFF;
    b.qr.version = 1;
    b.qr.auto_grow = false;
    g_objects.push_back(o);
    LinearBarcodeProps& fine = add_linear(16, "fine", 1000, 6000, 9000, 8000);
    fine.back_colour = static_cast<int32_t>(COLOUR_NONE);
    int asked = 0;
    // Returning false lets the job go on, so the second object and the second label are still
    // drawn. The counter shows how often the question was put.
    printer_render_services().ask_cancel_job = [&asked](const std::string&) {
        ++asked;
        return false;
    };
    // Starts a run. The report is remembered until the next reset, so two labels with the same
    // failure ask once, and the reset further down makes the count 2.
    engine.reset_print_state();
    for (int label = 1; label <= 2; ++label) {
        page.calls.clear();
        ASSERT_EQ(frames.draw_label_on_printer(1), 1);
        // No background and no modules in the QR box; the Code 128 prints.
        for (const DrawCall& f : page.of("fill_rect"))
            EXPECT_GE(f.rect.top, 6000) << label;
        EXPECT_FALSE(bars().empty());
    }
    EXPECT_EQ(asked, 1);
    // The next run tells again.
    engine.reset_print_state();
    ASSERT_EQ(frames.draw_label_on_printer(1), 1);
    EXPECT_EQ(asked, 2);
}


// ---------------------------------------------------------------- the page's mark

// The page's mark text is the symbol's data of the label's own mark object: the
// same object drawn in the page header's frame leaves the mark alone.
TEST_F(PrinterBarcodes, APageHeaderObjectsSymbolDataIsNotThePagesMark)
{
    struct Case {
        const char* what;
        bool two_d;
        // The expected mark is the head text, the data and the tail text joined: "+", "A123" and
        // "-" give "+A123-".
        std::string mark;
    } cases[] = {
        {"linear, head and tail", false, "+A123-"},
        {"2-D, head and tail", true, "<QR1>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_objects = {};
        if (c.two_d) {
            LabelObject o = render::testing::make_object(OBJ_2D_BARCODE, 1000, 1000, 5000, 5000);
            Barcode2DProps& b = o.shape.barcode_2d;
            b.type = BC_QR;
            b.data = "QR1";
            b.module_size = 20;
            b.fore_colour = 0;
            b.back_colour = static_cast<int32_t>(COLOUR_NONE);
            b.extra_on = true;
            b.head_text = "<";
            b.tail_text = ">";
            g_objects.push_back(o);
        } else {
            LinearBarcodeProps& b = add_linear(13, "A123");  // Code 39
            b.extra_on = true;
            b.head_text = "+";
            b.tail_text = "-";
        }
        const printing::testing::MarkFrames m = printing::testing::mark_after_header_and_label(frames, surface, engine, page);
        // Without this check the next one could pass for the wrong reason: a header object that
        // was never drawn would leave the mark unchanged too.
        EXPECT_NE(std::count(m.header_ops.begin(), m.header_ops.end(), "fill_rect"), 0) << "the header object is drawn";
        EXPECT_EQ(m.after_header, "unchanged");
        EXPECT_EQ(m.after_label, c.mark);
    }
}

} // namespace
} // namespace kv
