/*
 * Checks when a 2-D symbol is encoded again, when only its box is refitted, and what a failed
 * encoding leaves behind. The fixture puts counting fakes into g_2d_engine, so the drawing tests
 * read encodes and draws after draw_all_objects() instead of examining real symbols. The table
 * test works without the fixture: it changes one setting of a record whose cache matches and
 * compares the answers of nine change checks.
 */
#include "render/barcodes.h"
#include "render/render_testing.h"
#include "render/renderers.h"
#include "document/testing/symbol_2d_setup.h"

#include <array>

using namespace kv;
using namespace kv::render;
using kv::render::testing::make_object;

namespace {

class Barcode2D : public kv::render::testing::RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        encodes = 0;
        fail_datamatrix = false;
        g_2d_engine.encode = [this](const Barcode2DProps& p, const std::string& text, int32_t,
                                    std::vector<std::string>& rows) {
            ++encodes;
            last_text = text;
            // Types 51 and 52 both obey this flag, so the QR failure test sets it too, despite its
            // name.
            if ((p.type == 52 || p.type == 51) && fail_datamatrix)
                return false;
            // Four rows as wide as the text.
            const std::string row = std::to_string(text.size()) + ",-1,1";
            // The text "123" gives "3,-1,1", whose magnitudes add up to 5 modules; the expected
            // widths in the tests rest on that.
            rows.assign(4, row);
            return true;
        };
        g_2d_engine.draw = [this](gdi::Canvas& c, const Barcode2DProps&, const std::vector<std::string>& rows,
                                  float, const Box& b, double) {
            ++draws;
            c.fill_rect(gdi::Rect{trunc_i(b.x1), trunc_i(b.y1), trunc_i(b.x2), trunc_i(b.y2)}.normalised());
            last_rows = rows;
        };
    }
    void TearDown() override
    {
        // The hooks hold a pointer to this fixture, so they are emptied before it goes away; a
        // later test would otherwise call into a destroyed object.
        g_2d_engine = {};
        RenderTest::TearDown();
    }
    LabelObject symbol(int type)
    {
        // The box of 100 by 100 is only a starting point: the cache is still empty, so the first
        // designer pass encodes "123" and moves the far corner to fit the symbol.
        LabelObject o = make_object(OBJ_2D_BARCODE, 1000, 1000, 1100, 1100);
        o.shape.barcode_2d.type = type;
        o.shape.barcode_2d.data = "123";
        o.shape.barcode_2d.module_size = 10;
        o.shape.barcode_2d.pdf417.row_height = 3;
        o.shape.barcode_2d.micro_pdf417.row_height = 2;
        o.shape.barcode_2d.fore_colour = 0;
        o.shape.barcode_2d.back_colour = 0xFFFFFF;
        return o;
    }
    int encodes = 0;
    int draws = 0;
    bool fail_datamatrix = false;
    std::string last_text;
    std::vector<std::string> last_rows;
};

// A record whose cache holds exactly its settings.
ShapeRecord cached_record()
{
    ShapeRecord s;
    s.kind = OBJ_2D_BARCODE;
    Barcode2DProps& b = s.barcode_2d;
    b.data = "ABC";
    b.module_size = 10;
    b.pdf417 = {2, 5, 4, 3, false};
    b.qr = {1, 0, true, -1, 0, 0};
    b.data_matrix = {-1, 0};
    b.maxicode.mode = "2";
    b.micro_pdf417.input.columns = 2;
    b.micro_pdf417.input.rows = 8;
    b.micro_pdf417.row_height = 2;
    // This has to come after the settings above, since a field set later would already count as a
    // change. The type can stay unset because the checks name their symbology themselves.
    kv::testing::cache_own_settings(b, b.data);
    return s;
}

} // namespace

TEST(RedrawCache, NineChangeTestsAsOneTruthTable)
{
    using Tests = std::array<int, 9>;
    struct Case {
        const char* change;
        void (*apply)(Barcode2DProps&);
        Tests want; // pdf, pdf+size, qr+size, dm, dm+size, maxi, size, micro, micro+size
    };
    // Module size 12 against the cached 10 shows how to read a row: the five columns with a size
    // part turn 1, while the pdf, dm and micro columns without it stay 0, so those rows can be
    // reused. Rows of nine zeros pin down settings that must cause neither a new encoding nor a
    // new fit.
    const Case cases[] = {
        {"nothing", [](Barcode2DProps&) {}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"data", [](Barcode2DProps& b) { b.data = "ABD"; }, {1, 1, 1, 1, 1, 1, 0, 1, 1}},
        {"error level", [](Barcode2DProps& b) { b.pdf417.error_level = 3; }, {1, 1, 0, 0, 0, 0, 0, 0, 0}},
        {"pdf rows", [](Barcode2DProps& b) { b.pdf417.rows = 6; }, {1, 1, 0, 0, 0, 0, 0, 0, 0}},
        {"pdf truncated", [](Barcode2DProps& b) { b.pdf417.truncated = true; }, {1, 1, 0, 0, 0, 0, 0, 0, 0}},
        {"row height", [](Barcode2DProps& b) { b.pdf417.row_height = 4; }, {0, 1, 0, 0, 0, 0, 0, 0, 0}},
        {"module size", [](Barcode2DProps& b) { b.module_size = 12; }, {0, 1, 1, 0, 1, 0, 1, 0, 1}},
        {"qr mask", [](Barcode2DProps& b) { b.qr.mask = 3; }, {0, 0, 1, 0, 0, 0, 0, 0, 0}},
        {"qr utf8", [](Barcode2DProps& b) { b.qr.utf8 = 1; }, {0, 0, 1, 0, 0, 0, 0, 0, 0}},
        {"qr input form", [](Barcode2DProps& b) { b.qr.input_form = 4; }, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"dm scheme", [](Barcode2DProps& b) { b.data_matrix.scheme = 1; }, {0, 0, 0, 1, 1, 0, 0, 0, 0}},
        {"maxicode text", [](Barcode2DProps& b) { b.maxicode.mode = "3"; }, {0, 0, 0, 0, 0, 1, 0, 0, 0}},
        {"maxicode fixed size", [](Barcode2DProps& b) { b.maxicode.fixed_size = true; }, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"micro columns", [](Barcode2DProps& b) { b.micro_pdf417.input.columns = 3; }, {0, 0, 0, 0, 0, 0, 0, 1, 1}},
        {"micro row height", [](Barcode2DProps& b) { b.micro_pdf417.row_height = 3; }, {0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {"rotation", [](Barcode2DProps& b) { b.rotation = 90; }, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"colours", [](Barcode2DProps& b) { b.fore_colour = 0xFF; }, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        // A fresh record for each case keeps the changes from adding up.
        ShapeRecord s = cached_record();
        c.apply(s.barcode_2d);
        const Tests got = {pdf417_changed(s),        pdf417_changed_or_resized(s), qr_changed_or_resized(s),
                           datamatrix_changed(s),    datamatrix_changed_or_resized(s), maxicode_changed(s),
                           barcode2d_resized(s),     micropdf417_changed(s),       micropdf417_changed_or_resized(s)};
        EXPECT_EQ(got, c.want) << c.change;
    }
}

TEST_F(Barcode2D, UnchangedSymbolsAreNotEncodedAgain)
{
    g_objects.push_back(symbol(50));
    draw_all_objects();
    EXPECT_EQ(encodes, 1);
    draw_all_objects();
    EXPECT_EQ(encodes, 1);
    // Both dimensions follow the symbol: 3 + 1 + 1 modules wide, 4 rows of 3 modules.
    const double unit = 10 * 2.54;
    // Module size 10 makes a module 25.4 units, so the right edge lands at 1000 + 127 = 1127 and
    // the bottom edge at 1000 + 304.8 = 1304.8.
    EXPECT_FLOAT_EQ(g_objects[1].shape.corners[1].x, static_cast<float>(1000 + 5 * unit));
    EXPECT_FLOAT_EQ(g_objects[1].shape.corners[1].y, static_cast<float>(1000 + 12 * unit));

    // Row height alone: no encoding, a new fit.
    g_objects[1].shape.barcode_2d.pdf417.row_height = 1;
    draw_all_objects();
    EXPECT_EQ(encodes, 1);
    // Four rows of one module are now 101.6 units high, which puts the bottom edge at 1101.6.
    EXPECT_FLOAT_EQ(g_objects[1].shape.corners[1].y, static_cast<float>(1000 + 4 * unit));
    // Moving, turning or recolouring reuses the rows.
    g_objects[1].shape.corners[0].x += 500;
    g_objects[1].shape.corners[1].x += 500;
    g_objects[1].shape.barcode_2d.rotation = 90;
    g_objects[1].shape.barcode_2d.fore_colour = 0xFF;
    draw_all_objects();
    EXPECT_EQ(encodes, 1);
    // An option that changes the code words encodes again.
    g_objects[1].shape.barcode_2d.pdf417.error_level = 4;
    draw_all_objects();
    EXPECT_EQ(encodes, 2);
}

TEST_F(Barcode2D, QrEveryPassAndAdditionalCharactersInTheCache)
{
    LabelObject qr = symbol(51);
    g_objects.push_back(qr);
    draw_all_objects();
    invalidate_designer_buffer(); // a whole pass draws it again
    draw_all_objects();
    // The object itself did not change, so the second encoding comes from the whole pass alone.
    EXPECT_EQ(encodes, 2);
    // A pass that finds nothing changed leaves it as it is.
    draw_all_objects();
    EXPECT_EQ(encodes, 2);
    LabelObject pdf = symbol(50);
    pdf.shape.barcode_2d.extra_on = true;
    pdf.shape.barcode_2d.head_text = "X";
    pdf.shape.barcode_2d.tail_text = "Y";
    g_objects.clear();
    g_objects.push_back(pdf);
    encodes = 0;
    draw_all_objects();
    draw_all_objects();
    EXPECT_EQ(encodes, 1);
    EXPECT_EQ(last_text, "X123Y");
    // The cache holds the joined text because that is what a pass compares. The stored data has to
    // stay "123", or the head and tail would be added again on every draw.
    EXPECT_EQ(g_objects[1].shape.barcode_2d.cached_data, "X123Y");
    EXPECT_EQ(g_objects[1].shape.barcode_2d.data, "123");
}

TEST_F(Barcode2D, ModuleSizeOfDataMatrixRefitsWithoutEncoding)
{
    g_objects.push_back(symbol(52));
    draw_all_objects();
    const float w1 = g_objects[1].shape.corners[1].x - g_objects[1].shape.corners[0].x;
    g_objects[1].shape.barcode_2d.module_size = 20;
    draw_all_objects();
    EXPECT_EQ(encodes, 1);
    const float w2 = g_objects[1].shape.corners[1].x - g_objects[1].shape.corners[0].x;
    // The width goes from 5 * 25.4 = 127 to 5 * 50.8 = 254 units with the same rows, which is why
    // one encoding is enough.
    EXPECT_FLOAT_EQ(w2, 2 * w1);
}

TEST_F(Barcode2D, DataMatrixFailureShowsTheMarkAndKeepsTheCache)
{
    fail_datamatrix = true;
    g_objects.push_back(symbol(52));
    // Taken before the first draw, so the comparison below covers the corners as well as all
    // cached settings.
    const ShapeRecord before = g_objects[1].shape;
    draw_all_objects();
    EXPECT_EQ(draws, 0);
    EXPECT_EQ(g_objects[1].shape, before); // neither cache nor box changed
    EXPECT_GT(count(back.image(), q(0x0000FF)), 20); // the red failure text
    invalidate_designer_buffer();
    draw_all_objects();
    EXPECT_EQ(encodes, 2); // tried again on the next whole pass
    // The failed passes left the cached settings alone, so the rows still count as out of date and
    // the next whole pass encodes and draws.
    fail_datamatrix = false;
    invalidate_designer_buffer();
    draw_all_objects();
    EXPECT_EQ(draws, 1);
}

TEST_F(Barcode2D, ACopyCarriesTheCache)
{
    g_objects.push_back(symbol(50));
    draw_all_objects();
    g_objects.push_back(g_objects[1]); // duplication copies deeply, cache included
    g_objects[2].shape.corners[0].y += 3000;
    g_objects[2].shape.corners[1].y += 3000;
    draw_all_objects();
    // One encoding serves both objects: the copy brought its rows and cached settings along, and a
    // new position is not part of what the checks compare.
    EXPECT_EQ(encodes, 1);
}

TEST_F(Barcode2D, FailedQrShowsTheFailureMarkNotAnOldSymbol)
{
    g_objects.push_back(symbol(51));
    draw_all_objects();
    EXPECT_EQ(draws, 1);
    fail_datamatrix = true; // the data no longer encodes
    g_objects[1].shape.barcode_2d.data = "changed";
    draw_all_objects();
    EXPECT_EQ(draws, 1);
    EXPECT_GT(count(back.image(), q(0x0000FF)), 20);
    // The rows must go as well as the picture; left in place, they would still describe the data
    // from before the change.
    EXPECT_TRUE(g_objects[1].shape.barcode_2d.rows.empty());
}
