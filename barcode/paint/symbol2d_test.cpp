// 2-D symbols drawn from their rows at the four rotations decode with zxing-cpp;
// MicroPDF417, which zxing-cpp cannot read, is compared module by module.

#include "barcode/paint/symbol2d.h"
#include "barcode/paint/object_draw.h"
#include "barcode/paint/testing/paint_test_support.h"

#include "barcode/matrix/rows.h"
#include "barcode/matrix/wrappers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kv {
namespace {

using testing::Canvas;

constexpr float kModuleMils = 19.685039f;   // 50 units: 5 pixels at 254 dpi
constexpr int kSize = 900;

// The two corners of a symbol in label units, in the form the draw routines take them.
struct Placed {
    float x1, y1, x2, y2;
};

// Fixes the first corner at 500 units, which is 50 pixels at 254 dpi and so leaves a light margin,
// and lets the measuring routine fill in the second. Rows, row height and rotation must be those
// used for drawing, since a quarter turn swaps width and height.
Placed place(const SymbolRows& rows, int rotation, int row_height, float mils = kModuleMils) {
    Placed p{500, 500, 0, 0};
    measure_pdf417_symbol(mils, row_height, rotation, rows, p.x1, p.y1, p.x2, p.y2);
    return p;
}

// Forwards to a canvas target but leaves the batch calls to the base class, so
// every module reaches the canvas as its own fill_rect or draw_polygon.
class OneByOneTarget : public DrawingTarget {
public:
    // Keeps only a reference, so the canvas target must outlive this object. A new batch call on
    // DrawingTarget must stay without an override here, otherwise both sides of the comparison
    // would take the same path.
    explicit OneByOneTarget(CanvasTarget& t) : t_(t) {}
    void set_fill_colour(std::int32_t c) override { t_.set_fill_colour(c); }
    void fill_rect(int x1, int y1, int x2, int y2) override { t_.fill_rect(x1, y1, x2, y2); }
    void set_text_colour(std::int32_t c) override { t_.set_text_colour(c); }
    void set_font(const std::string& f, int size, bool b, bool i) override { t_.set_font(f, size, b, i); }
    int font_size() const override { return t_.font_size(); }
    void set_text_angle(int tenths) override { t_.set_text_angle(tenths); }
    int text_width(const std::string& s) override { return t_.text_width(s); }
    int text_height(const std::string& s) override { return t_.text_height(s); }
    void write_text(int x, int y, const std::string& s) override { t_.write_text(x, y, s); }
    void set_pen_style(int s) override { t_.set_pen_style(s); }
    void set_pen_width(int w) override { t_.set_pen_width(w); }
    void set_pen_colour(std::int32_t c) override { t_.set_pen_colour(c); }
    void set_fill_style(int s) override { t_.set_fill_style(s); }
    void draw_ellipse(int x1, int y1, int x2, int y2) override { t_.draw_ellipse(x1, y1, x2, y2); }
    void draw_polygon(const std::vector<std::pair<int, int>>& p) override { t_.draw_polygon(p); }

private:
    CanvasTarget& t_;
};

// Picks the draw routine by the type number, at zoom 1. The row height 3 for types 50 and 54 has
// to agree with the one the caller measured with, or the corners would not fit the rows.
void draw_symbol(DrawingTarget& t, const Barcode2DProps& p, const SymbolRows& rows, float mils, int rotation,
                 const Placed& at, std::int32_t back) {
    switch (p.type) {
    case 50:
    case 54:
        draw_run_length_rows(t, rows, mils, 1.0, 3, rotation, at.x1, at.y1, at.x2, at.y2, 0x202020, back);
        break;
    case 52:
        draw_datamatrix_rows(t, rows, mils, 1.0, rotation, at.x1, at.y1, at.x2, at.y2, 0x202020, back);
        break;
    case 51: {
        // Seeding from the rows gives each call the same colours, random ones included. With
        // differing seeds the batched and the single drawing could differ in colour alone.
        QrColouring colouring(p.multicolor, rows);
        draw_qr_matrix(t, rows, mils, 1.0, rotation, at.x1, at.y1, at.x2, at.y2, 0x202020, back, &colouring);
        break;
    }
    default:
        draw_maxicode_symbol(t, rows, mils, 1.0, rotation, at.x1, at.y1, at.x2, at.y2, 0x202020, back);
        break;
    }
}

// The batched module drawing gives exactly the pixels of drawing module by
// module: every kind, rotation, a range of resolutions and module sizes
// (modules below a pixel wide included), and a raster operation that shows a
// pixel drawn twice.
TEST(Draw2D, BatchedModulesDrawTheSamePixelsAsOneByOne) {
    // One symbol type together with the multicolour style it is drawn in.
    struct Kind {
        int type;
        int colour_style;   // QR: 0 plain, 5 ring finders in colour groups
    };
    const Kind kinds[] = {{50, 0}, {54, 0}, {52, 0}, {51, 0}, {51, 5}, {51, 4}, {53, 0}};
    // The range runs from modules of many pixels down to ones narrower than a pixel: 6 mils at 96
    // dpi is 6 x 96 / 1000 = 0.576 pixels. Neighbouring modules then round onto the same pixel,
    // where merging them could most easily change the result.
    const int dpis[] = {96, 203, 600};
    const float module_mils[] = {6.0f, 13.3f, 20.0f};
    for (const Kind& k : kinds) {
        Barcode2DProps p;
        p.type = k.type;
        p.pdf417 = {-1, -1, -1, 3, false};
        p.qr = {1, 0, true, -1, 0, 0};
        p.data_matrix = {-1, 0};
        p.micro_pdf417.row_height = 3;
        p.maxicode.mode = "2";
        p.maxicode.postal_code = "152382802";
        p.maxicode.country_code = "840";
        p.maxicode.service_class = "001";
        p.maxicode.secondary_message = "Korvell batch";
        // Style 0 stands for a plain symbol, so it leaves the colouring switched off, whatever the
        // range string says.
        p.multicolor.enabled = k.colour_style > 0;
        p.multicolor.colours = {0x400000, 0x004000, 0x000040};
        p.multicolor.range = std::to_string(k.colour_style);
        SymbolRows rows;
        // Encoded once for each kind, so all resolutions, sizes, rotations and raster operations
        // below draw identical rows.
        ASSERT_TRUE(encode_2d_rows(p, "Korvell 0123456789", rows)) << k.type;
        for (const int dpi : dpis)
            for (const float mils : module_mils)
                for (const int rotation : {0, 90, 180, 270})
                    for (const gdi::RasterOp op : {gdi::RasterOp::copy_pen, gdi::RasterOp::xor_pen}) {
                        // An origin that does not land on whole pixels brings truncation into
                        // play: 317 units are 317 x 203 / 2540 = 25.3 pixels at 203 dpi.
                        Placed at{317, 291, 0, 0};
                        // MaxiCode is measured from its module size alone and not from its rows.
                        // The extent is for the upright symbol, so width and height change places
                        // at 90 and 270 degrees.
                        if (k.type == 53) {
                            float w, h;
                            maxicode_symbol_extent(mils, w, h);
                            const bool flat = rotation == 0 || rotation == 180;
                            at.x2 = at.x1 + (flat ? w : h);
                            at.y2 = at.y1 + (flat ? h : w);
                        } else {
                            // The other kinds all go through the run-length measuring; QR Code and
                            // Data Matrix have square modules and so count one module for each
                            // row.
                            measure_pdf417_symbol(mils, k.type == 50 || k.type == 54 ? 3 : 1, rotation, rows, at.x1,
                                                  at.y1, at.x2, at.y2);
                        }
                        // Converts the far corner from label units to pixels and adds 20 pixels of
                        // margin, so that nothing drawn at the right or bottom edge is cut off and
                        // escapes the comparison.
                        const int side = int(std::max(at.x2, at.y2) * dpi / 2540) + 20;
                        Canvas batched(side, side, dpi), single(side, side, dpi);
                        // Both canvases need the same operation. Under XOR a pixel painted a
                        // second time flips back, which exposes overlaps that a plain copy would
                        // cover up.
                        batched.canvas.set_raster_op(op);
                        single.canvas.set_raster_op(op);
                        // The background only under copy: XOR over it would hide nothing new.
                        const std::int32_t back = op == gdi::RasterOp::copy_pen ? 0xF0F0F0 : kNoColour;
                        draw_symbol(batched.target, p, rows, mils, rotation, at, back);
                        OneByOneTarget one(single.target);
                        draw_symbol(one, p, rows, mils, rotation, at, back);
                        // Compares whole images, so a stray pixel outside the symbol fails as
                        // well. The assertion ends the test at the first difference, and the
                        // message names the combination.
                        ASSERT_EQ(batched.image(), single.image())
                            << "type " << k.type << " style " << k.colour_style << " dpi " << dpi << " mils " << mils
                            << " rotation " << rotation << " op " << int(op);
                        // The second pass reuses the same target on a cleared canvas, so anything
                        // the target keeps from the first pass must not alter the pixels. The
                        // single image still serves as the reference.
                        if (op == gdi::RasterOp::copy_pen) {
                            // Drawn again at the same place, as the designer's next pass does.
                            batched.canvas.clear();
                            draw_symbol(batched.target, p, rows, mils, rotation, at, back);
                            ASSERT_EQ(batched.image(), single.image()) << "again: type " << k.type << " dpi " << dpi
                                                                       << " mils " << mils << " rotation " << rotation;
                        }
                        // Two empty images would also be equal, so this check makes sure the
                        // comparison above had something to compare.
                        QImage blank(batched.image().size(), batched.image().format());
                        blank.fill(Qt::white);
                        ASSERT_NE(batched.image(), blank) << "type " << k.type << " drew nothing";
                    }
    }
}

TEST(Measure2D, ExtentFollowsRowsAndRotation) {
    const SymbolRows rows(10, "100#");
    SymbolRows r;
    // Each row counts 60 dark and 40 light modules, 100 in all. At 10 mils a module is 25.4 units,
    // so the width is 100 x 25.4 = 2540 and the height 10 rows x 3 x 25.4 = 762.
    for (int i = 0; i < 10; ++i) r.push_back("60,-40");
    float x2, y2;
    measure_pdf417_symbol(10, 3, 0, r, 0, 0, x2, y2);
    EXPECT_NEAR(x2, 2540, 0.01);
    EXPECT_NEAR(y2, 762, 0.01);
    // A quarter turn swaps the two extents.
    measure_pdf417_symbol(10, 3, 90, r, 0, 0, x2, y2);
    EXPECT_NEAR(x2, 762, 0.01);
    EXPECT_NEAR(y2, 2540, 0.01);
    // The QR measure takes one module for each row, so ten rows give 254 units. The non-zero first
    // corner shows that the result is a position and not a size.
    measure_qr_symbol(10, 0, r, 100, 100, x2, y2);
    EXPECT_NEAR(x2, 100 + 2540, 0.01);
    EXPECT_NEAR(y2, 100 + 254, 0.01);
}

TEST(Draw2D, RunsAreTruncatedAtTheTarget) {
    Canvas c(400, 100, 2540);   // one unit a pixel
    // A module is 25.4 pixels here. The run edges lie at 0, 203.2, 228.6 and 254, and each is
    // truncated by itself, so the last module covers 228 to 254 and is 26 pixels wide while the
    // light one is 25.
    draw_run_length_rows(c.target, {"8,-1,1"}, 10, 1.0, 1, 0, 0, 0, 254, 25, 0, kNoColour);
    // The first run fills 0 .. 203.2, truncated to 203; the light run only advances.
    EXPECT_EQ(testing::dark_pixels(c.image(), 0, 0, 203, 25), 203 * 25);
    EXPECT_EQ(testing::dark_pixels(c.image(), 203, 0, 228, 25), 0);
    EXPECT_EQ(testing::dark_pixels(c.image(), 228, 0, 254, 25), 26 * 25);
}

// Rotation is clockwise: the first module moves from top left to top right, bottom right and
// bottom left. The 2 x 2 symbol spans 50.8 pixels, so 12 and 37 lie well inside the first and
// second module on either axis.
TEST(Draw2D, RotationsPlaceTheFirstRow) {
    // One dark module in the first row's first place of a 2 x 2 symbol.
    const SymbolRows rows = {"1,-1", "-2"};
    struct Case {
        int rotation;
        int x, y;   // the dark module's pixel
    };
    const Case cases[] = {{0, 12, 12}, {90, 37, 12}, {180, 37, 37}, {270, 12, 37}};
    for (const auto& k : cases) {
        Canvas c(60, 60, 2540);
        draw_run_length_rows(c.target, rows, 10, 1.0, 1, k.rotation, 0, 0, 50.8f, 50.8f, 0, kNoColour);
        // The total count proves that just one module was painted, and the probe below proves that
        // it is in the right place.
        EXPECT_EQ(testing::dark_pixels(c.image(), 0, 0, 60, 60), 25 * 25) << k.rotation;
        EXPECT_EQ(testing::dark_pixels(c.image(), k.x, k.y, k.x + 1, k.y + 1), 1) << k.rotation;
    }
}

// The parameter is the rotation in degrees.
class Symbol2DDecode : public ::testing::TestWithParam<int> {};

TEST_P(Symbol2DDecode, RowSymbolsDecode) {
    const int rotation = GetParam();
    // One symbology with its encoder, the format name given to the decoder and the text expected
    // back. The row height serves both measuring and drawing.
    struct Case {
        const char* name;
        const char* format;
        int row_height;
        std::function<bool(matrix::RowsArray&)> encode;
        const char* expected;
        bool pure = false;
    };
    // zxing-cpp finds a small Data Matrix reliably only in pure mode.
    const Case cases[] = {
        {"PDF417", "PDF417", 3,
         [](matrix::RowsArray& r) { return matrix::encode_pdf417_rows("Korvell PDF417", -1, -1, -1, 0, r); },
         "Korvell PDF417"},
        {"DataMatrix", "DataMatrix", 1,
         [](matrix::RowsArray& r) { return matrix::encode_datamatrix_rows("Korvell DM 12345", -1, 0, r); },
         "Korvell DM 12345", true},
    };
    for (const auto& k : cases) {
        matrix::RowsArray rows;
        ASSERT_TRUE(k.encode(rows)) << k.name;
        const auto p = place(rows, rotation, k.row_height);
        Canvas c(kSize, kSize);
        draw_run_length_rows(c.target, rows, kModuleMils, 1.0, k.row_height, rotation, p.x1, p.y1, p.x2, p.y2, 0,
                             0xFFFFFF);
        // The image is turned back upright first, so a failure points at the drawing and not at
        // how well the decoder copes with rotated symbols.
        const auto d = testing::decode(testing::unrotate(c.image(), rotation), k.format, false, k.pure);
        // Setting KV_DUMP in the environment to any value keeps the image of a failed case for
        // inspection.
        if (!d.ok && getenv("KV_DUMP")) c.image().save(QString("/tmp/fail_%1_%2.png").arg(k.name).arg(rotation));
        EXPECT_TRUE(d.ok) << k.name << " at " << rotation;
        EXPECT_EQ(d.text, k.expected) << k.name << " at " << rotation;
    }
}

TEST_P(Symbol2DDecode, QrDecodesPlainAndInEveryColourStyle) {
    const int rotation = GetParam();
    matrix::RowsArray rows;
    ASSERT_TRUE(matrix::encode_qr_rows("https://korvell.example/label?id=42", 1, 0, 1, -1, 0, rows));
    float x2, y2;
    measure_qr_symbol(kModuleMils, rotation, rows, 500, 500, x2, y2);
    // The symbol is square, so the module count of one row gives the size that the colour groups
    // are laid out for.
    const int size = matrix::row_module_count(rows.front());
    for (int style = 0; style <= 8; ++style) {
        MulticolorSettings m;
        // Style 0 is the plain symbol. The list colours are all dark, which keeps enough contrast
        // against the white background for the decoder.
        m.enabled = style > 0;
        m.colours = {0x400000, 0x004000, 0x000040};
        m.order = style % 2;   // sequential and random orders
        m.range = std::to_string(style);
        // Built from the size with the default seed 0, so the random orders and colours come out
        // the same on each run and a failure can be repeated.
        QrColouring colouring(m, size);
        Canvas c(kSize, kSize);
        draw_qr_matrix(c.target, rows, kModuleMils, 1.0, rotation, 500, 500, x2, y2, 0, 0xFFFFFF, &colouring);
        const auto d = testing::decode(testing::unrotate(c.image(), rotation), "QRCode");
        if (!d.ok && getenv("KV_DUMP")) c.image().save(QString("/tmp/fail_qr%1_%2.png").arg(style).arg(rotation));
        EXPECT_TRUE(d.ok) << "style " << style << " at " << rotation;
        EXPECT_EQ(d.text, "https://korvell.example/label?id=42") << "style " << style;
    }
}

TEST_P(Symbol2DDecode, MaxiCodeHexagonsDecodeInPureMode) {
    const int rotation = GetParam();
    matrix::MaxiCodeOptions o;
    o.mode = "3";
    o.postal_code = "B1050";
    o.country = "056";
    o.service_class = "999";
    o.secondary_message = "Korvell MaxiCode";
    matrix::RowsArray rows;
    ASSERT_TRUE(matrix::encode_maxicode_rows(o, rows));
    ASSERT_EQ(rows.size(), 33u);
    // 39.37008 x 2.54 = 100 units, one millimetre, which is 10 pixels at 254 dpi.
    const float mils = 39.37008f;   // 100 units: 10 pixels
    float w, h;
    maxicode_symbol_extent(mils, w, h);
    // The measured extent belongs to the upright symbol, hence the swap for the quarter turns.
    const bool flat = rotation == 0 || rotation == 180;
    const float x1 = 300, y1 = 300, x2 = x1 + (flat ? w : h), y2 = y1 + (flat ? h : w);
    Canvas c(kSize, kSize);
    draw_maxicode_symbol(c.target, rows, mils, 1.0, rotation, x1, y1, x2, y2, 0, 0xFFFFFF);
    QImage img = testing::unrotate(c.image(), rotation);
    const auto d = testing::decode(img, "MaxiCode", false, true);
    EXPECT_TRUE(d.ok) << rotation;
    // Searches for the message instead of comparing the whole text, because the decoded text can
    // also carry the postal code, country and service class.
    EXPECT_NE(d.text.find("Korvell MaxiCode"), std::string::npos) << d.text;
}

TEST_P(Symbol2DDecode, MicroPdf417MatchesItsRowsModuleByModule) {
    const int rotation = GetParam();
    matrix::RowsArray rows;
    ASSERT_TRUE(matrix::encode_micropdf417_rows("MicroPDF417", 0, 2, rows));
    const int row_height = 2;
    // 10 / 2.54 mils is 10 label units, and at 2540 dpi one unit is one pixel. Modules therefore
    // start on whole pixels and their centres can be sampled by integer arithmetic.
    const float mils = 10 / 2.54f;   // 10 pixels at 2540 dpi
    float x2, y2;
    measure_pdf417_symbol(mils, row_height, rotation, rows, 20, 20, x2, y2);
    const int width = matrix::row_module_count(rows.front());
    Canvas c(int(std::max(x2, y2)) + 40, int(std::max(x2, y2)) + 40, 2540);
    draw_run_length_rows(c.target, rows, mils, 1.0, row_height, rotation, 20, 20, x2, y2, 0, 0xFFFFFF);
    const QImage img = testing::unrotate(c.image(), rotation);
    // Find the symbol's top-left after turning back.
    int left = img.width(), top = img.height();
    // Turning the image back can move the symbol, so its origin is searched for and not computed.
    // This relies on the first row and the first column each holding a dark module; otherwise the
    // sampling grid would be shifted.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 128) {
                left = std::min(left, x);
                top = std::min(top, y);
            }
    const auto modules = matrix::rows_to_matrix(rows, 0);
    (void)modules;
    int mismatches = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        int col = 0;
        std::string row = rows[r];
        std::size_t start = 0;
        // Walks the comma-separated runs of a row, where a positive number is a dark run and a
        // negative one a light run. For "2,-1,1" columns 0 and 1 must be dark, 2 light and 3 dark.
        while (start < row.size()) {
            auto comma = row.find(',', start);
            const int v = std::stoi(row.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            for (int k = 0; k < std::abs(v); ++k, ++col) {
                // Samples the centre of the module: 5 of 10 pixels across and 10 of 20 pixels
                // down. Column 3 of row 2 is read at left + 35, top + 50.
                const int px = left + col * 10 + 5, py = top + int(r) * 10 * row_height + 10;
                const bool dark = qGray(img.pixel(px, py)) < 128;
                if (dark != (v > 0)) ++mismatches;
            }
            // The last run has no comma after it.
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        // Every row must add up to the width of the first, or its later columns would have been
        // sampled at the wrong places.
        EXPECT_EQ(col, width);
    }
    EXPECT_EQ(mismatches, 0) << rotation;
}

// Each of the four parameterised tests runs once for each rotation.
INSTANTIATE_TEST_SUITE_P(Rotations, Symbol2DDecode, ::testing::Values(0, 90, 180, 270));

TEST(QrColours, GroupsOfTheStyles) {
    MulticolorSettings m;
    m.enabled = true;
    m.colours = {0xA, 0xB, 0xC};
    m.order = 0;
    m.range = "1";
    QrColouring c(m, 21);
    int flag = 0;
    // Style 1 has a group for each of the three finders and one for the rest. The fourth group
    // covers the whole symbol, yet the corners keep their finder colours; module (10, 10) falls to
    // it and gets 0xA, since three colours start over at the fourth group.
    EXPECT_EQ(c.module_colour(1, 1, 0, flag), 0xA);
    EXPECT_EQ(c.module_colour(21, 1, 0, flag), 0xB);
    EXPECT_EQ(c.module_colour(1, 21, 0, flag), 0xC);
    EXPECT_EQ(c.module_colour(10, 10, 0, flag), 0xA);
    EXPECT_EQ(flag, 0);

    m.range = "3";
    QrColouring q(m, 25);   // h = 12: column 13 belongs to the left, row 13 to the lower groups
    EXPECT_EQ(q.module_colour(13, 1, 0, flag), 0xA);
    EXPECT_EQ(q.module_colour(14, 1, 0, flag), 0xB);
    EXPECT_EQ(q.module_colour(1, 13, 0, flag), 0xC);

    m.range = "4";
    m.order = 1;
    m.colours = {1, 2, 3, 4, 5, 6};
    QrColouring r(m, 25);
    // Style 4 has nine groups and (10, 10) lies in the seventh, the centre. In random order six
    // colours serve just six groups, so the caller's default comes back however the colours were
    // shuffled.
    EXPECT_EQ(r.module_colour(10, 10, 0x777, flag), 0x777);   // group 7 gets no colour
    m.range = "5";
    m.order = 0;
    QrColouring s(m, 21);
    // The flag, not the colour, is of interest here: (1, 1) is the top-left module of a ring
    // finder and (3, 3) another module of it.
    s.module_colour(1, 1, 0, flag);
    EXPECT_EQ(flag, 1);
    s.module_colour(3, 3, 0, flag);
    EXPECT_EQ(flag, 2);
    // The flag still holds 2 from the call before, so reading 0 shows that it is reset for a
    // module outside the finders.
    s.module_colour(10, 10, 0, flag);
    EXPECT_EQ(flag, 0);

    // With settings left at their defaults the caller's colour must come back unchanged.
    MulticolorSettings off;
    QrColouring none(off, 21);
    EXPECT_EQ(none.module_colour(1, 1, 0x123, flag), 0x123);
}

TEST(QrColours, ShuffleIsAPermutation) {
    // The order is random, so the values are sorted first: each of 1 to 6 must occur exactly once.
    auto p = shuffle_indices(6);
    std::sort(p.begin(), p.end());
    EXPECT_EQ(p, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(shuffle_indices(0).empty());
}

} // namespace
} // namespace kv

namespace kv {
namespace {

TEST(QrColourGroups, RectanglesOfEveryStyle) {
    using G = std::vector<std::array<int, 4>>;   // first column, first row, last column, last row
    const int n = 25;
    // Rectangles are inclusive and count from 1, so in a symbol of 25 the far finders start at 25
    // - 7 + 1 = 19. The order matters, as colours are dealt out by position. In style 4 the side
    // bands reach into row or column 19 and so overlap the corner groups. Style 9 yields no groups
    // at all.
    const struct {
        const char* style;
        G groups;
    } cases[] = {
        {"1", G{{1, 1, 7, 7}, {19, 1, 25, 7}, {1, 19, 7, 25}, {1, 1, 25, 25}}},
        {"2", G{{1, 1, 7, 7}, {19, 1, 25, 7}, {1, 19, 7, 25}, {1, 1, 25, 25}}},
        {"3", G{{1, 1, 13, 12}, {14, 1, 25, 12}, {1, 13, 13, 25}, {14, 13, 25, 25}}},
        {"4", G{{1, 1, 7, 7}, {19, 1, 25, 7}, {1, 19, 7, 25}, {19, 19, 25, 25}, {8, 1, 19, 7}, {1, 8, 7, 19},
                {8, 8, 18, 18}, {19, 8, 25, 19}, {8, 19, 25, 25}}},
        {"5", G{{1, 1, 7, 7}, {19, 1, 25, 7}, {1, 19, 7, 25}, {1, 1, 25, 25}}},
        {"7", G{{1, 1, 13, 12}, {14, 1, 25, 12}, {1, 13, 13, 25}, {14, 13, 25, 25}}},
        {"9", G{}},
    };
    for (const auto& k : cases) {
        MulticolorSettings m;
        m.enabled = true;
        m.order = 0;
        m.colours = {0xA, 0xB, 0xC};
        m.range = k.style;
        const QrColouring c(m, n);
        G got;
        for (const ColourGroup& g : c.groups()) got.push_back({g.x1, g.y1, g.x2, g.y2});
        EXPECT_EQ(got, k.groups) << "style " << k.style;
        // Sequential colours repeat in list order; the whole-symbol group of styles
        // 2 and 6 takes a random list colour.
        if (k.groups.size() >= 4) {
            EXPECT_EQ(c.groups()[0].colour, 0xA) << k.style;
            EXPECT_EQ(c.groups()[1].colour, 0xB) << k.style;
            EXPECT_EQ(c.groups()[2].colour, 0xC) << k.style;
            // With three colours the fourth group starts over at 0xA. The style is wrapped in a
            // std::string because comparing the bare pointers would not compare the text.
            EXPECT_EQ(c.groups()[3].colour, std::string(k.style) == "2" ? -2 : 0xA) << k.style;
        }
    }
}

}  // namespace
}  // namespace kv
