// Metafiles written by the canvas are read back by independent converters.

#include "platform/metafile/metafile_canvas.h"
#include "platform/metafile/metafile_testing.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace kv::metafile {
namespace {

// Qt needs a QGuiApplication before fonts and painting can be used, so one is made before the
// first test and deleted after the last. GoogleTest calls SetUp and TearDown around the whole run,
// not around single tests.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // QGuiApplication takes argc by reference and keeps using argc and argv as long as it
        // lives. Plain locals would be gone when SetUp returns, hence the statics.
        static int argc = 1;
        static char name[] = "kv_platform_metafile_test";
        static char* argv[] = {name, nullptr};
        app_ = new QGuiApplication(argc, argv);
    }
    void TearDown() override { delete app_; }

private:
    QGuiApplication* app_ = nullptr;
};
// The call runs during static initialization, ahead of RUN_ALL_TESTS. GoogleTest takes ownership
// of the environment, so it must not be deleted here; the variable exists to give the call a place
// at namespace scope.
[[maybe_unused]] ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Counts pixels with a grey value under 128 in a half-open box: x2 and y2 are not included. A box
// filled with black therefore gives exactly (x2 - x1) * (y2 - y1), which the callers compare with.
// The box must lie inside the image, since QImage::pixel has no defined result outside it.
int dark(const QImage& img, int x1, int y1, int x2, int y2) {
    int n = 0;
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x)
            if (qGray(img.pixel(x, y)) < 128) ++n;
    return n;
}

// Expects a canvas of 1000 x 500 units. fill_rect is handed its brush, while the ellipse and the
// polygon take the pen and brush set on the canvas, so the state has to be set before them. The
// disk-full test uses the same drawing as its base.
void draw_sample(MetafileCanvas& c) {
    c.fill_rect(gdi::Rect{0, 0, 1000, 500}, gdi::Brush::solid(0xFFFFFF));
    c.fill_rect(gdi::Rect{100, 100, 300, 400}, gdi::Brush::solid(0x000000));
    // Without an outline the ellipse and the triangle cover just their geometry, and the pixel
    // boxes checked later need no allowance for a pen.
    c.set_pen(gdi::Pen{gdi::PenStyle::null, 0, 0});
    c.set_brush(gdi::Brush::solid(0x000000));
    c.ellipse(gdi::Rect{500, 100, 800, 400});
    const gdi::Point tri[] = {{850, 400}, {950, 400}, {900, 100}};
    c.polygon(tri);
}

// The parameter is the format under test: each TEST_P of this suite runs once as EMF and once as
// WMF. Where a converter cannot show a feature, the test branches on the format and checks the
// records instead.
class MetafileFormats : public ::testing::TestWithParam<Format> {};

TEST_P(MetafileFormats, ShapesReadBackWhereTheyWereDrawn) {
    const bool wmf = GetParam() == Format::wmf;
    // A converter that is not installed fails the test rather than skipping it, so a run without
    // rendering cannot pass unnoticed.
    ASSERT_TRUE(testing::converters_available(wmf)) << "rsvg-convert or wmf2svg missing (scripts/install-deps.sh installs it)";
    MetafileCanvas c(GetParam(), 1000, 500);
    ASSERT_TRUE(c.ok());
    draw_sample(c);
    const auto path = testing::temp_path(wmf ? "shapes.wmf" : "shapes.emf");
    ASSERT_TRUE(c.save(path));
    // A successful save ends the canvas. Whoever needs a second file builds a new canvas and draws
    // again.
    EXPECT_FALSE(c.ok());   // finished
    // 1000 units rendered at 1000 pixels make one pixel a unit, so the boxes below use the
    // drawing's own coordinates.
    const auto img = testing::render_metafile(path, wmf, 1000);
    QFile::remove(QString::fromStdString(path));
    ASSERT_TRUE(img.has_value());
    ASSERT_EQ(img->width(), 1000);
    ASSERT_NEAR(img->height(), 500, 1);
    // Inside the rectangle, the ellipse's centre and the triangle; outside them white.
    EXPECT_EQ(dark(*img, 110, 110, 290, 390), 180 * 280);
    // The ellipse spans 500..800 by 100..400, so its centre is (650, 250); the box around it is 20
    // x 20 = 400 pixels.
    EXPECT_EQ(dark(*img, 640, 240, 660, 260), 400);
    // The triangle has its tip at (900, 100) and is 100 wide at y 400. At y 300 it reaches 33
    // pixels to either side of x 900, so this 20 pixel wide box lies wholly inside it.
    EXPECT_GT(dark(*img, 890, 300, 910, 390), 300);
    EXPECT_EQ(dark(*img, 320, 50, 480, 450), 0);
    EXPECT_EQ(dark(*img, 10, 10, 90, 90), 0);
}

TEST_P(MetafileFormats, ArcsChordsAndPiesAreRecordedAndRender) {
    const bool wmf = GetParam() == Format::wmf;
    using K = gdi::Canvas::ArcKind;
    MetafileCanvas c(GetParam(), 3000, 1000);
    // No set_brush call follows: the brush that fills the chord and the pie comes from this
    // attribute.
    c.fill_color(0x000000);
    // Three circles of 8 mm, each from east counter-clockwise to north.
    const K kinds[] = {K::arc, K::chord, K::pie};
    for (int k = 0; k < 3; ++k) {
        const int l = 100 + k * 1000;
        // The two points give the directions of the rays from the centre, first the start and then
        // the end. For k = 1 the box is 1100..1900 by 100..900 and the centre (1500, 500), so
        // (1900, 500) points east and (1500, 100) north, as y grows downwards.
        c.arc(gdi::Rect{l, 100, l + 800, 900}, gdi::Point{l + 800, 500}, gdi::Point{l + 400, 100}, kinds[k]);
    }
    const auto path = testing::temp_path(wmf ? "arcs.wmf" : "arcs.emf");
    ASSERT_TRUE(c.save(path));
    // Each record with its box and rays, in 0.01 mm as drawn.
    const testing::EmfSummary s = wmf ? testing::read_wmf(path) : testing::read_emf(path);
    ASSERT_TRUE(s.valid);
    // Record types in the order arc, chord, pie, the order in which the loop drew them. The two
    // formats number them differently, so each needs its own list.
    const std::vector<int> kinds_recorded = wmf ? std::vector<int>{0x0817, 0x0830, 0x081A} : std::vector<int>{45, 46, 47};
    EXPECT_EQ(s.arc_records, kinds_recorded);
    // An ASSERT, since the loop below indexes s.arcs up to 2.
    ASSERT_EQ(s.arcs.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        const testing::EmfSummary::Arc& a = s.arcs[k];
        const int l = 100 + k * 1000;
        EXPECT_EQ(a.kind, k);
        EXPECT_EQ((std::vector<int>{a.box[0], a.box[1], a.box[2], a.box[3]}),
                  (std::vector<int>{l, 100, l + 800, 900})) << k;
        EXPECT_EQ((std::vector<int>{a.start[0], a.start[1], a.end[0], a.end[1]}),
                  (std::vector<int>{l + 800, 500, l + 400, 100})) << k;
    }
    // The chord and the pie are filled with the black brush, the arc only outlined.
    ASSERT_FALSE(s.brushes.empty());
    EXPECT_EQ(s.brushes.back().style, 0);   // BS_SOLID
    EXPECT_EQ(s.brushes.back().colour, 0);
    // wmf2svg draws the old-style arc records from the wrong points: the EMF is rendered.
    const auto img = !wmf && testing::converters_available(false) ? testing::render_metafile(path, false, 300)
                                                                   : std::nullopt;
    // The file goes before the remaining assertions, because a failing ASSERT leaves the function
    // at once and would leave the file behind.
    QFile::remove(QString::fromStdString(path));
    if (wmf) return;   // checked by its records
    ASSERT_TRUE(testing::converters_available(false)) << "rsvg-convert missing (scripts/install-deps.sh installs it)";
    ASSERT_TRUE(img.has_value());
    // Setting the environment variable KV_DUMP keeps the rendered image for looking at; its value
    // does not matter.
    if (std::getenv("KV_DUMP")) img->save("/tmp/kv_arcs_emf.png");
    // 10 pixels a millimetre; the circles' centres at x 50, 150 and 250, y 50.
    EXPECT_GT(dark(*img, 262, 22, 270, 30), 60);    // pie: its quarter, near the rim
    // Being filled up to the centre is what tells a pie from a chord. The box is 8 x 8 = 64
    // pixels, of which more than 60 must be dark.
    EXPECT_GT(dark(*img, 252, 40, 260, 48), 60);    // and near the centre
    EXPECT_EQ(dark(*img, 215, 55, 245, 85), 0);     // nothing in the other quarters
    EXPECT_EQ(dark(*img, 255, 55, 285, 85), 0);
    // In pixels the chord's line runs from (190, 50) to (150, 10), that is along x - y = 140. The
    // smallest x - y in this box is 172 - 29 = 143, so it lies beyond the line, and its far corner
    // is about 38 pixels from the centre, within the radius of 40.
    EXPECT_GT(dark(*img, 172, 24, 178, 30), 30);    // chord: beyond its line
    // Here x - y is at most 163 - 40 = 123, below the 140 of the chord's line. A chord recorded as
    // a pie would be dark in this box.
    EXPECT_EQ(dark(*img, 158, 40, 164, 46), 0);     // not on the centre side
    // The box lies inside the quarter that the arc sweeps, at most about 32 pixels from the centre
    // at (50, 50), so it would be dark if the arc were filled like a pie.
    EXPECT_EQ(dark(*img, 60, 25, 70, 35), 0);       // the arc fills nothing
    // The rim passes through this box for about 36 pixels, from (75, 19) to the east point (90,
    // 50), so even a thin line exceeds the 20 asked for.
    EXPECT_GT(dark(*img, 75, 10, 95, 50), 20);      // but its line is drawn
    EXPECT_EQ(dark(*img, 10, 50, 50, 95), 0);       // only from east to north
}

TEST_P(MetafileFormats, PolygonsFollowTheFillMode) {
    const bool wmf = GetParam() == Format::wmf;
    ASSERT_TRUE(testing::converters_available(wmf)) << "rsvg-convert or wmf2svg missing (scripts/install-deps.sh installs it)";
    // A five-pointed star drawn in one stroke: its centre is inside twice.
    const gdi::Point star[] = {{500, 50}, {765, 860}, {75, 360}, {925, 360}, {235, 860}};
    // The outline goes round the centre twice. Winding fills wherever the count is not zero, so
    // the centre is filled; alternate fills where the count of crossings is odd, so it stays
    // empty.
    for (const gdi::FillMode mode : {gdi::FillMode::winding, gdi::FillMode::alternate}) {
        MetafileCanvas c(GetParam(), 1000, 1000);
        c.fill_rect(gdi::Rect{0, 0, 1000, 1000}, gdi::Brush::solid(0xFFFFFF));
        c.set_pen(gdi::Pen{gdi::PenStyle::null, 0, 0});
        c.set_brush(gdi::Brush::solid(0x000000));
        c.set_fill_mode(mode);
        c.polygon(star);
        const auto path = testing::temp_path(wmf ? "star.wmf" : "star.emf");
        ASSERT_TRUE(c.save(path));
        if (!wmf) {
            // libemf2svg ignores the fill mode, so read the records: the last mode set
            // before the polygon is the one asked for.
            QFile f(QString::fromStdString(path));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QByteArray data = f.readAll();
            // Zero is neither of the two modes expected below, so a file that sets no mode before
            // the polygon fails the comparison.
            uint32_t last_mode = 0;
            bool polygon_seen = false;
            // An EMF is a chain of records, each starting with a 32-bit type and a 32-bit size
            // that counts these 8 bytes too. Adding the size leads to the next record. The walk
            // stops at the first polygon, so a mode set after it cannot count.
            for (qsizetype at = 0; at + 8 <= data.size() && !polygon_seen;) {
                uint32_t type, size;
                std::memcpy(&type, data.constData() + at, 4);
                std::memcpy(&size, data.constData() + at + 4, 4);
                // A size under 8 could keep the walk on the same spot, with 0 looping forever, and
                // a size past the end would lead to reads outside the data.
                if (size < 8 || at + qsizetype(size) > data.size()) break;
                // Type 19 sets the polygon fill mode. The mode is the 32-bit value straight after
                // the header, so the record must have at least 8 + 4 = 12 bytes.
                if (type == 19 && size >= 12) std::memcpy(&last_mode, data.constData() + at + 8, 4);
                polygon_seen = type == 3;   // EMR_POLYGON
                at += size;
            }
            QFile::remove(QString::fromStdString(path));
            EXPECT_TRUE(polygon_seen);
            EXPECT_EQ(last_mode, mode == gdi::FillMode::winding ? 2u : 1u);
            // The EMF is settled by its records; the rendering below is reached by the WMF alone.
            continue;
        }
        const auto img = testing::render_metafile(path, wmf, 1000);
        QFile::remove(QString::fromStdString(path));
        ASSERT_TRUE(img.has_value());
        // The box is 40 x 40 = 1600 pixels around (500, 500), inside the pentagon in the middle of
        // the star, so it is wholly dark or wholly white.
        const int centre = dark(*img, 480, 480, 520, 520);
        if (mode == gdi::FillMode::winding) EXPECT_EQ(centre, 1600);
        else EXPECT_EQ(centre, 0);
        // The top point starts at (500, 50) and is about 16 pixels wide to either side at y 100,
        // so the 20 x 20 box fits into it. The outline goes round it once, which both modes fill.
        EXPECT_EQ(dark(*img, 490, 100, 510, 120), 400);   // a point is filled either way
    }
}

TEST_P(MetafileFormats, TextIsRecorded) {
    const bool wmf = GetParam() == Format::wmf;
    ASSERT_TRUE(testing::converters_available(wmf)) << "rsvg-convert or wmf2svg missing (scripts/install-deps.sh installs it)";
    MetafileCanvas c(GetParam(), 2000, 600);
    gdi::Font f;
    f.face = "Arial";
    // By the GDI convention a negative height is the size of the characters, without the extra
    // leading of the line. 400 units are 4 mm.
    f.height = -400;
    c.set_font(f);
    c.set_text_colour(0);
    // The extent depends on the fonts installed, so it is measured on the canvas and reused for
    // the pixel boxes. It has to follow set_font, whose font it measures.
    const gdi::Size ext = c.text_extent("12345");
    EXPECT_GT(ext.cx, 500);
    EXPECT_GT(ext.cy, 300);
    c.text_out(100, 100, "12345");
    const auto path = testing::temp_path(wmf ? "text.wmf" : "text.emf");
    ASSERT_TRUE(c.save(path));
    const auto img = testing::render_metafile(path, wmf, 2000);
    QFile::remove(QString::fromStdString(path));
    ASSERT_TRUE(img.has_value());
    // One pixel a unit again, so the measured extent serves directly as a pixel size. The count
    // shows that glyphs were drawn there, not which ones.
    EXPECT_GT(dark(*img, 100, 100, 100 + ext.cx, 100 + ext.cy), 500);
    // wmf2svg sets WMF text at the left edge and too large; only the EMF reader places it exactly.
    if (!wmf) { EXPECT_EQ(dark(*img, 100 + ext.cx + 50, 0, 2000, 600), 0); }
}

// Converts millimetres to the given unit, rounded to the nearest whole. For pixels units_per_inch
// answers 0, and 96 stands in: 40 mm become 151.18, so 151. In twips 10 mm are 10 * 1440 / 25.4 =
// 566.9, so 567.
int units_of_mm(double mm, gdi::MapUnit u) {
    const int upi = gdi::units_per_inch(u) ? gdi::units_per_inch(u) : 96;
    return int(std::lround(mm * upi / 25.4));
}

// Listed in the order of the unit codes 0 to 5 that unit_code takes.
constexpr gdi::MapUnit kUnits[] = {gdi::MapUnit::pixel,   gdi::MapUnit::mm10,     gdi::MapUnit::mm100,
                                   gdi::MapUnit::inch100, gdi::MapUnit::inch1000, gdi::MapUnit::twips};

TEST_P(MetafileFormats, EveryUnitDrawsAtTheSamePlace) {
    const bool wmf = GetParam() == Format::wmf;
    ASSERT_TRUE(testing::converters_available(wmf)) << "rsvg-convert or wmf2svg missing (scripts/install-deps.sh installs it)";
    for (gdi::MapUnit u : kUnits) {
        // The size of the drawing is given in 0.01 mm whatever the unit; the unit applies to the
        // coordinates of the drawing calls. That is why the rectangles below go through
        // units_of_mm and the size does not.
        MetafileCanvas c(GetParam(), 4000, 2000, u);   // 40 x 20 mm
        ASSERT_TRUE(c.ok());
        EXPECT_EQ(c.unit(), u);
        c.fill_rect(gdi::Rect{0, 0, units_of_mm(40, u), units_of_mm(20, u)}, gdi::Brush::solid(0xFFFFFF));
        // The black square covers 10..20 mm by 5..15 mm, which is 100..200 by 50..150 in the
        // rendered pixels.
        c.fill_rect(gdi::Rect{units_of_mm(10, u), units_of_mm(5, u), units_of_mm(20, u), units_of_mm(15, u)},
                    gdi::Brush::solid(0));
        const auto path = testing::temp_path(wmf ? "unit.wmf" : "unit.emf");
        ASSERT_TRUE(c.save(path));
        const auto img = testing::render_metafile(path, wmf, 400);   // 10 pixels a millimetre
        QFile::remove(QString::fromStdString(path));
        ASSERT_TRUE(img.has_value()) << int(u);
        EXPECT_NEAR(img->height(), 200, 2) << int(u);
        // The box keeps 10 pixels away from the square's edges. A coarse unit such as the pixel is
        // 25.4 / 96 = 0.26 mm, so rounding to it can shift an edge by more than one rendered
        // pixel.
        EXPECT_EQ(dark(*img, 110, 60, 190, 140), 80 * 80) << int(u);
        EXPECT_EQ(dark(*img, 0, 0, 90, 200), 0) << int(u);
        EXPECT_EQ(dark(*img, 210, 0, 400, 200), 0) << int(u);
        EXPECT_EQ(dark(*img, 0, 160, 400, 200), 0) << int(u);
    }
}

TEST_P(MetafileFormats, PicturesAreRecorded) {
    const bool wmf = GetParam() == Format::wmf;
    ASSERT_TRUE(testing::converters_available(wmf)) << "rsvg-convert or wmf2svg missing (scripts/install-deps.sh installs it)";
    QImage pic(20, 10, QImage::Format_RGB32);
    pic.fill(Qt::white);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) pic.setPixel(x, y, qRgb(0, 0, 0));   // left half black
    MetafileCanvas c(GetParam(), 4000, 2000);
    c.fill_rect(gdi::Rect{0, 0, 4000, 2000}, gdi::Brush::solid(0xFFFFFF));
    // The picture's 20 x 10 pixels are stretched to 20 x 10 mm, from (10 mm, 5 mm) on. Rendered at
    // 10 pixels a millimetre it covers 100..300 by 50..150, with the change from black to white at
    // x 200.
    c.stretch_image(gdi::Rect{1000, 500, 3000, 1500}, pic);
    const auto path = testing::temp_path(wmf ? "pic.wmf" : "pic.emf");
    ASSERT_TRUE(c.save(path));
    if (wmf) {
        // wmf2svg writes pictures as a broken SVG: find the STRETCHDIB record instead.
        const testing::EmfSummary s = testing::read_wmf(path);
        QFile::remove(QString::fromStdString(path));
        EXPECT_TRUE(s.valid);
        EXPECT_EQ(s.pictures, 1);
        return;
    }
    EXPECT_EQ(testing::read_emf(path).pictures, 1);
    const auto img = testing::render_metafile(path, wmf, 400);
    QFile::remove(QString::fromStdString(path));
    ASSERT_TRUE(img.has_value());
    // The box is 90 x 90 = 8100 pixels and more than 6800 must be dark, which leaves room for how
    // a renderer scales the picture.
    EXPECT_GT(dark(*img, 105, 55, 195, 145), 80 * 85);     // the black half, 10..20 mm
    EXPECT_EQ(dark(*img, 205, 55, 295, 145), 0);           // the white half
    EXPECT_EQ(dark(*img, 0, 0, 95, 200), 0);
}

// A drawing with every kind of shape, solid and outlined, renders where it was drawn.
TEST_P(MetafileFormats, EveryShapeRenders) {
    const bool wmf = GetParam() == Format::wmf;
    ASSERT_TRUE(testing::converters_available(wmf)) << "rsvg-convert or wmf2svg missing (scripts/install-deps.sh installs it)";
    MetafileCanvas c(GetParam(), 6000, 2000);
    c.fill_rect(gdi::Rect{0, 0, 6000, 2000}, gdi::Brush::solid(0xFFFFFF));
    // The first four shapes have a fill and no outline; from the next set_pen on it is the
    // reverse. So a spot inside a shape tests its fill and a spot on its edge tests its pen.
    c.set_pen(gdi::Pen{gdi::PenStyle::null, 0, 0});
    c.set_brush(gdi::Brush::solid(0));
    c.rectangle(gdi::Rect{200, 200, 1000, 1000});
    c.round_rect(gdi::Rect{1200, 200, 2000, 1000}, 200, 200);
    c.ellipse(gdi::Rect{2200, 200, 3000, 1000});
    const gdi::Point tri[] = {{3200, 1000}, {4000, 1000}, {3600, 200}};
    c.polygon(tri);
    // 60 units are 0.6 mm, or 6 pixels in the rendering.
    c.set_pen(gdi::Pen{gdi::PenStyle::solid, 60, 0});
    c.set_brush(gdi::Brush::none());
    c.rectangle(gdi::Rect{4200, 200, 5000, 1000});   // outline only
    const gdi::Point zig[] = {{200, 1300}, {1000, 1800}, {1800, 1300}};
    c.polyline(zig);
    c.line(2200, 1500, 3000, 1500);
    const gdi::Point curve[] = {{3200, 1800}, {3200, 1300}, {4000, 1300}, {4000, 1800}};
    c.poly_bezier(curve);
    const auto path = testing::temp_path(wmf ? "every.wmf" : "every.emf");
    ASSERT_TRUE(c.save(path));
    const auto img = testing::render_metafile(path, wmf, 600);   // 10 pixels a millimetre
    QFile::remove(QString::fromStdString(path));
    ASSERT_TRUE(img.has_value());
    // libemf2svg draws pens thinner than their width and wmf2svg fills open
    // figures: strokes are checked as lines crossing a spot, the inside of open
    // figures only in the EMF.
    enum Look { solid, stroke, empty };
    // The boxes are in rendered pixels, one for 10 units: the rectangle at 200..1000 appears at
    // 20..100. The empty corner spots tell shapes apart: (226, 26) is 48 pixels from the ellipse's
    // centre (260, 60), whose radius is 40, so darkness there would mean a rectangle was drawn.
    const struct {
        const char* what;
        int x1, y1, x2, y2;
        Look look;
        bool emf_only = false;
    } spots[] = {
        {"rectangle", 30, 30, 90, 90, solid},
        {"round rectangle", 130, 30, 190, 90, solid},
        {"round corner", 120, 20, 122, 22, empty},
        {"ellipse centre", 250, 50, 270, 70, solid},
        {"ellipse corner", 221, 21, 226, 26, empty},
        {"triangle", 350, 80, 370, 95, solid},
        {"beside the triangle", 322, 25, 330, 40, empty},
        {"outline", 418, 40, 424, 90, stroke},
        {"inside the outline", 440, 40, 480, 80, empty},
        {"polyline's corner", 95, 172, 105, 182, stroke},
        {"polyline's ends", 15, 128, 25, 136, stroke},
        {"line", 240, 146, 260, 154, stroke},
        {"curve's ends", 316, 170, 324, 178, stroke},
        {"below the curve's top", 350, 160, 370, 178, empty, true},
        {"under the polyline", 90, 140, 110, 160, empty, true},
        {"below everything", 0, 190, 600, 200, empty},
    };
    for (const auto& k : spots) {
        if (k.emf_only && wmf) continue;
        const int n = dark(*img, k.x1, k.y1, k.x2, k.y2), all = (k.x2 - k.x1) * (k.y2 - k.y1);
        // A solid spot needs more than nine tenths of its pixels dark: 3240 of the 3600 in the
        // rectangle's box. A stroke needs as many dark pixels as the longer side of its box, so a
        // line one pixel wide crossing the 6 x 50 box of the outline is enough with 50.
        if (k.look == solid) EXPECT_GT(n, all * 9 / 10) << k.what;
        else if (k.look == stroke) EXPECT_GE(n, std::max(k.x2 - k.x1, k.y2 - k.y1)) << k.what;
        else EXPECT_EQ(n, 0) << k.what;
    }
}

// GoogleTest numbers the instances by position, so a test name ending in /0 is the EMF run and one
// ending in /1 the WMF run.
INSTANTIATE_TEST_SUITE_P(Both, MetafileFormats, ::testing::Values(Format::emf, Format::wmf));

TEST(Metafile, HeaderCarriesFrameDeviceAndDescription) {
    MetafileCanvas c(Format::emf, 5000, 2500);
    c.fill_rect(gdi::Rect{0, 0, 100, 100}, gdi::Brush::solid(0));
    const auto path = testing::temp_path("header.emf");
    ASSERT_TRUE(c.save(path));
    const testing::EmfSummary s = testing::read_emf(path);
    QFile::remove(QString::fromStdString(path));
    ASSERT_TRUE(s.valid);
    // The frame is in 0.01 mm, the unit of the size given to the constructor, so the 5000 x 2500
    // come back unchanged.
    EXPECT_EQ(s.frame[0], 0);
    EXPECT_EQ(s.frame[1], 0);
    EXPECT_EQ(s.frame[2], 5000);
    EXPECT_EQ(s.frame[3], 2500);
    EXPECT_EQ(s.device_px[0], 1920);
    EXPECT_EQ(s.device_px[1], 1080);
    EXPECT_EQ(s.device_mm[0], 508);
    EXPECT_EQ(s.device_mm[1], 286);
    // 50 mm * 1920 / 508 = 188.98, so 189. The rectangle drawn is 1 mm wide, so the bounds follow
    // the size of the drawing and not what was painted.
    EXPECT_EQ(s.bounds[2], 189);   // 50 mm on the reference device
    const std::u16string desc = s.description;
    // The description is two texts, each closed by a null, with a further null at the end. The
    // nulls are added as counted strings because a literal turned into a string would stop at its
    // first null.
    EXPECT_EQ(desc, u"Korvell" + std::u16string(1, u'\0') + u"《Korvell 通用条码标签设计系统》矢量条码" +
                        std::u16string(2, u'\0'));
    EXPECT_EQ(s.map_mode, 8);   // anisotropic
    // The window is the reference device in 0.01 mm, 508 x 286 mm, and the viewport the same
    // device in pixels. Their ratio turns logical units into device pixels.
    EXPECT_EQ(s.window_ext[0], 50800);
    EXPECT_EQ(s.window_ext[1], 28600);
    EXPECT_EQ(s.viewport_ext[0], 1920);
    EXPECT_EQ(s.viewport_ext[1], 1080);
}

TEST(Metafile, FontHeightsAndWindowOfEachUnit) {
    // 9 points are 9 / 72 = 0.125 inch, so the height is an eighth of the units per inch: 1440 / 8
    // = 180 twips, and 2540 / 8 = 317.5, which rounds to 318. The 508 mm of the window are 20
    // inches: 20 * 1440 = 28800 twips, 20 * 96 = 1920 pixels.
    const struct {
        gdi::MapUnit unit;
        int height;    // size 9
        int window_x;  // 508 mm in the unit
    } cases[] = {
        {gdi::MapUnit::pixel, -12, 1920},     {gdi::MapUnit::mm10, -32, 5080},
        {gdi::MapUnit::mm100, -318, 50800},   {gdi::MapUnit::inch100, -13, 2000},
        {gdi::MapUnit::inch1000, -125, 20000}, {gdi::MapUnit::twips, -180, 28800},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(gdi::font_height_for_points(9, k.unit), k.height) << int(k.unit);
        MetafileCanvas c(Format::emf, 2000, 1000, k.unit);
        gdi::Font f;
        f.face = "宋体";
        f.height = gdi::font_height_for_points(9, k.unit);
        c.set_font(f);
        c.text_out(0, 0, "条码ABC");
        const auto path = testing::temp_path("font.emf");
        ASSERT_TRUE(c.save(path));
        const testing::EmfSummary s = testing::read_emf(path);
        QFile::remove(QString::fromStdString(path));
        ASSERT_TRUE(s.valid);
        // One font set and used gives one font record. The ASSERT also guards the index below.
        ASSERT_EQ(s.font_heights.size(), 1u);
        EXPECT_EQ(s.font_heights[0], k.height) << int(k.unit);
        EXPECT_EQ(s.window_ext[0], k.window_x) << int(k.unit);
        // One UTF-16 code unit a character.
        ASSERT_EQ(s.texts.size(), 1u);
        EXPECT_EQ(s.texts[0], u"条码ABC");
    }
}

TEST(Metafile, TextByCharacterFollowsTheEscapement) {
    const struct {
        // In tenths of a degree, counter-clockwise: 900 writes upwards, where y falls, and 2700
        // downwards. The slanted 450 steps straight down, like 2700.
        int escapement;
        int dx, dy;   // sign of the step from one character to the next
    } cases[] = {{0, 1, 0}, {1800, -1, 0}, {900, 0, -1}, {2700, 0, 1}, {450, 0, 1}};
    for (const auto& k : cases) {
        MetafileCanvas c(Format::emf, 5000, 5000);
        gdi::Font f;
        f.face = "Arial";
        f.height = -300;
        f.escapement = k.escapement;
        c.set_font(f);
        // A position away from the text's start, so that the check below can show that writing at
        // explicit coordinates leaves the current position alone.
        c.move_to(123, 456);
        // A wide, a Chinese and a narrow character: stepping by the wrong character's width, or by
        // bytes instead of characters, would shift the points compared below.
        c.write_text_by_character(2500, 2500, "W条i");
        EXPECT_EQ(c.current_position(), (gdi::Point{123, 456})) << k.escapement;
        const std::vector<int> widths = c.char_widths("W条i");
        const auto path = testing::temp_path("chars.emf");
        ASSERT_TRUE(c.save(path));
        const testing::EmfSummary s = testing::read_emf(path);
        QFile::remove(QString::fromStdString(path));
        ASSERT_EQ(s.texts.size(), 3u) << k.escapement;
        EXPECT_EQ(s.texts[1], u"条");   // one code unit
        ASSERT_EQ(s.text_points.size(), 3u);
        EXPECT_EQ(s.text_points[0], (std::pair{2500, 2500}));
        for (int i = 1; i < 3; ++i) {
            // The step to a character is the width of the one before it. With escapement 1800 and
            // a first width of w, the second character stands at x 2500 - w and the same y.
            const int step = widths[std::size_t(i - 1)];
            EXPECT_EQ(s.text_points[std::size_t(i)].first - s.text_points[std::size_t(i - 1)].first, k.dx * step)
                << k.escapement << " " << i;
            EXPECT_EQ(s.text_points[std::size_t(i)].second - s.text_points[std::size_t(i - 1)].second, k.dy * step)
                << k.escapement << " " << i;
        }
    }
    // A side left out comes from the current position.
    MetafileCanvas c(Format::emf, 5000, 5000);
    c.move_to(700, 800);
    // x is left out and comes from move_to, 700; y is given and wins over the 800 of the current
    // position.
    c.write_text_by_character(std::nullopt, 900, "A");
    const auto path = testing::temp_path("chars2.emf");
    ASSERT_TRUE(c.save(path));
    const testing::EmfSummary s = testing::read_emf(path);
    QFile::remove(QString::fromStdString(path));
    ASSERT_EQ(s.text_points.size(), 1u);
    EXPECT_EQ(s.text_points[0], (std::pair{700, 900}));
}

TEST_P(MetafileFormats, PenStylesAndWidths) {
    const bool wmf = GetParam() == Format::wmf;
    MetafileCanvas c(GetParam(), 2000, 1000);
    const struct {
        gdi::PenStyle style;
        // The style and width expected in the file. The loop asks for width 30 with every style,
        // but dashed, dotted and null pens are recorded with width 0.
        int code, width;
    } cases[] = {
        {gdi::PenStyle::solid, 0, 30},        {gdi::PenStyle::dash, 1, 0},   {gdi::PenStyle::dot, 2, 0},
        {gdi::PenStyle::dash_dot, 3, 0},      {gdi::PenStyle::dash_dot_dot, 4, 0},
        {gdi::PenStyle::null, 5, 0},          {gdi::PenStyle::inside_frame, 6, 30},
    };
    int y = 10;
    for (const auto& k : cases) {
        c.set_pen(gdi::Pen{k.style, 30, 0});
        c.line(10, y, 1900, y);
        // The seven lines lie at y 10 to 610, within the height of 1000. Each new pen is followed
        // by a line that uses it.
        y += 100;
    }
    const auto path = testing::temp_path(wmf ? "pens.wmf" : "pens.emf");
    ASSERT_TRUE(c.save(path));
    const testing::EmfSummary s = wmf ? testing::read_wmf(path) : testing::read_emf(path);
    QFile::remove(QString::fromStdString(path));
    ASSERT_EQ(s.pens.size(), std::size(cases));
    for (std::size_t i = 0; i < s.pens.size(); ++i) {
        EXPECT_EQ(s.pens[i].first, cases[i].code) << i;
        EXPECT_EQ(s.pens[i].second, cases[i].width) << i;   // only solid pens are wide
    }
}

TEST(Metafile, LargeWmfTakesACoarserUnit) {
    struct Case {
        int width, height;
        gdi::MapUnit asked;
        // The unit the WMF is recorded in, or nothing if the drawing fits in none of them. Sizes
        // must stay within signed 16 bits, at most 32767. A width of 50000 in 0.01 mm is too
        // large, but 50000 * 1440 / 2540 = 28346 twips fit; 60000 would be 34016 twips, so it
        // takes 23622 thousandths of an inch.
        std::optional<gdi::MapUnit> recorded;
    };
    const Case cases[] = {
        {30000, 20000, gdi::MapUnit::mm100, gdi::MapUnit::mm100},
        {50000, 10000, gdi::MapUnit::mm100, gdi::MapUnit::twips},   // 500 mm
        {50000, 10000, gdi::MapUnit::twips, gdi::MapUnit::twips},
        {60000, 10000, gdi::MapUnit::mm100, gdi::MapUnit::inch1000},
        {50000, 10000, gdi::MapUnit::mm10, gdi::MapUnit::mm10},
        {200000, 1000, gdi::MapUnit::mm100, gdi::MapUnit::mm10},         // 2 m
        {1000000, 1000, gdi::MapUnit::mm100, std::nullopt},             // 10 m: none fits
        {1000000, 1000, gdi::MapUnit::pixel, std::nullopt},
    };
    // A unit that already fits is kept, even if it is coarser than needed. At 10 m even the tenth
    // of a millimetre needs 100000 and the pixel 37795, so no unit is left and the canvas is not
    // ok from the start.
    for (const Case& k : cases) {
        EXPECT_EQ(MetafileCanvas::wmf_unit_for(k.width, k.height, k.asked), k.recorded) << k.width;
        MetafileCanvas c(Format::wmf, k.width, k.height, k.asked);
        EXPECT_EQ(c.ok(), k.recorded.has_value()) << k.width;
        if (k.recorded) { EXPECT_EQ(c.recorded_unit(), *k.recorded); }
        // An EMF keeps the unit asked for.
        MetafileCanvas e(Format::emf, k.width, k.height, k.asked);
        EXPECT_TRUE(e.ok());
        // EMF coordinates have 32 bits, so the same sizes need no coarser unit there.
        EXPECT_EQ(e.recorded_unit(), k.asked);
    }
    ASSERT_TRUE(testing::converters_available(true)) << "wmf2svg missing (scripts/install-deps.sh installs it)";
    // The caller still draws in 0.01 mm: a 100 mm square at 200 mm of a 500 mm drawing.
    MetafileCanvas c(Format::wmf, 50000, 10000);
    c.fill_rect(gdi::Rect{0, 0, 50000, 10000}, gdi::Brush::solid(0xFFFFFF));
    c.fill_rect(gdi::Rect{20000, 0, 30000, 10000}, gdi::Brush::solid(0));
    const auto path = testing::temp_path("wide.wmf");
    ASSERT_TRUE(c.save(path));
    // The file's window and header are in twips: 500 x 100 mm.
    const testing::EmfSummary s = testing::read_wmf(path);
    ASSERT_TRUE(s.valid);
    EXPECT_EQ(s.map_mode, 8);   // anisotropic
    // 50000 * 1440 / 2540 = 28346.5 and 10000 * 1440 / 2540 = 5669.3, recorded without the
    // fraction.
    EXPECT_EQ(s.window_ext[0], 28346);
    EXPECT_EQ(s.window_ext[1], 5669);
    EXPECT_EQ(s.wmf_inch, 1440);
    const auto img = testing::render_metafile(path, true, 500);   // 1 pixel a millimetre
    QFile::remove(QString::fromStdString(path));
    ASSERT_TRUE(img.has_value());
    // The square covers x 200..300 over the full height of 100 pixels. Staying 2 pixels inside its
    // edges leaves 96 x 96, free of edge pixels that rounding to twips may blur.
    EXPECT_EQ(dark(*img, 202, 2, 298, 98), 96 * 96);
    EXPECT_EQ(dark(*img, 0, 0, 198, 100), 0);
    EXPECT_EQ(dark(*img, 302, 0, 500, 100), 0);
}

// A WMF carries the font height in its unit and Chinese text as GBK, one byte pair
// a character; the header's box is the extent.
TEST(Metafile, WmfHeaderFontsAndText) {
    MetafileCanvas c(Format::wmf, 5000, 2500);
    c.font_record(gdi::FontRecord{});   // 9 points
    c.text_out(100, 200, "条码AB");
    const auto path = testing::temp_path("head.wmf");
    ASSERT_TRUE(c.save(path));
    const testing::EmfSummary s = testing::read_wmf(path);
    QFile::remove(QString::fromStdString(path));
    ASSERT_TRUE(s.valid);
    // The units per inch in the file's header: 2540 for 0.01 mm, against the 1440 of a drawing
    // recorded in twips.
    EXPECT_EQ(s.wmf_inch, 2540);
    EXPECT_EQ((std::vector<int>{s.wmf_box[0], s.wmf_box[1], s.wmf_box[2], s.wmf_box[3]}),
              (std::vector<int>{0, 0, 5000, 2500}));
    EXPECT_EQ(s.map_mode, 8);
    EXPECT_EQ(s.window_ext[0], 5000);
    EXPECT_EQ(s.window_ext[1], 2500);
    EXPECT_GE(s.wmf_objects, 2);   // at least the font and a pen or brush
    ASSERT_EQ(s.font_heights.size(), 1u);
    EXPECT_EQ(s.font_heights[0], -318);
    ASSERT_EQ(s.wmf_texts.size(), 1u);
    // The literal is split because a hex escape takes in all hex digits that follow: written
    // together, the A and B would become part of the last escape.
    EXPECT_EQ(s.wmf_texts[0], "\xCC\xF5\xC2\xEB" "AB");
    ASSERT_EQ(s.text_points.size(), 1u);
    EXPECT_EQ(s.text_points[0], (std::pair<int, int>{100, 200}));
}

// Shapes filled with a picture brush carry the picture as a pattern brush, made
// once while the brush stays, again for a new picture.
TEST_P(MetafileFormats, PictureBrushesAreRecordedAsPatterns) {
    const bool wmf = GetParam() == Format::wmf;
    QImage pic(5, 3, QImage::Format_RGB32);
    // Red grows with x and green with y, so no two pixels are alike and a picture that comes back
    // mirrored, upside down or with its channels swapped fails the comparison.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) pic.setPixel(x, y, qRgb(40 * x, 80 * y, 200));
    QImage other(2, 2, QImage::Format_RGB32);
    other.fill(qRgb(255, 0, 0));
    MetafileCanvas c(GetParam(), 4000, 2000);
    c.set_brush(gdi::Brush::of_picture(std::make_shared<const QImage>(pic)));
    // Three shapes in a row with one brush: the two that use the set brush and fill_rect without a
    // brush of its own. Together they must lead to a single pattern record.
    c.rectangle(gdi::Rect{100, 100, 1000, 1000});
    c.ellipse(gdi::Rect{1100, 100, 2000, 1000});
    c.fill_rect(gdi::Rect{2100, 100, 3000, 1000});
    c.set_brush(gdi::Brush::of_picture(std::make_shared<const QImage>(other)));
    c.fill_rect(gdi::Rect{3100, 100, 3900, 1000});
    // A picture brush holding no picture counts as the null brush, so the rectangle after it adds
    // a null brush record and no third pattern.
    c.set_brush(gdi::Brush::of_picture(nullptr));   // no picture: no fill
    c.rectangle(gdi::Rect{100, 1100, 1000, 1900});
    const auto path = testing::temp_path(wmf ? "pattern.wmf" : "pattern.emf");
    ASSERT_TRUE(c.save(path));
    const testing::EmfSummary s = wmf ? testing::read_wmf(path) : testing::read_emf(path);
    QFile::remove(QString::fromStdString(path));
    ASSERT_TRUE(s.valid);
    ASSERT_EQ(s.pattern_brushes.size(), 2u);
    for (const auto& b : s.pattern_brushes) EXPECT_EQ(b.usage, 0);   // DIB_RGB_COLORS
    // The sizes are compared with ASSERT first, as reading pixels beyond a smaller picture would
    // be undefined.
    ASSERT_EQ(s.pattern_brushes[0].picture.size(), pic.size());
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(s.pattern_brushes[0].picture.pixel(x, y), pic.pixel(x, y)) << x << "," << y;
    ASSERT_EQ(s.pattern_brushes[1].picture.size(), other.size());
    EXPECT_EQ(s.pattern_brushes[1].picture.pixel(1, 1), qRgb(255, 0, 0));
    // The brush without a picture is the null brush.
    ASSERT_FALSE(s.brushes.empty());
    EXPECT_EQ(s.brushes.back().style, 1);   // BS_NULL
}

// Saves the canvas, reads the file back and deletes it. The canvas is finished afterwards. The
// format chooses only the file name and the reader, so it must be the one the canvas was made
// with. The save is checked with EXPECT because ASSERT works only in functions returning void.
testing::EmfSummary saved_summary(MetafileCanvas& c, Format f = Format::emf) {
    const auto path = testing::temp_path(f == Format::wmf ? "attr.wmf" : "attr.emf");
    EXPECT_TRUE(c.save(path));
    testing::EmfSummary s = f == Format::wmf ? testing::read_wmf(path) : testing::read_emf(path);
    QFile::remove(QString::fromStdString(path));
    return s;
}

TEST(MetafileAttributes, DefaultsOldValuesAndRefusals) {
    MetafileCanvas c(Format::emf, 1000, 1000);
    // Called without an argument, these methods read an attribute; with one they set it and answer
    // the old value. Unit code 2 is 0.01 mm.
    EXPECT_EQ(c.unit_code(), 2);
    EXPECT_EQ(c.pen_style_code(), 1);
    EXPECT_EQ(c.draw_mode(), 12);
    EXPECT_EQ(c.pen_width(), 0);
    EXPECT_EQ(c.pen_color(), 0u);
    EXPECT_EQ(c.fill_style(), 1);
    EXPECT_EQ(c.fill_color(), 0xFFFFFFu);
    EXPECT_EQ(c.text_color(), 0u);
    EXPECT_EQ(c.text_back_color(), gdi::kNoColour);
    EXPECT_EQ(c.font_record().size, 9);
    EXPECT_EQ(c.font_record().face, "宋体");
    // The font record holds a size in points, while font() gives the height worked out for the
    // current unit: 9 points are -318 in 0.01 mm.
    EXPECT_EQ(c.font().height, -318);

    // Setting answers the value held before; out of range changes nothing.
    const struct {
        // The four attributes share one signature, so a single loop can check them through a
        // member pointer. The refused values lie just outside the range at either end.
        int (MetafileCanvas::*op)(std::optional<int>);
        int set, refused_low, refused_high;
    } cases[] = {
        {&MetafileCanvas::unit_code, 3, -1, 6},
        {&MetafileCanvas::pen_style_code, 4, -1, 7},
        {&MetafileCanvas::draw_mode, 9, -1, 16},
        {&MetafileCanvas::fill_style, 6, -1, 56},
    };
    for (const auto& k : cases) {
        // Default arguments do not apply to calls through a member pointer, so reading needs an
        // explicit nullopt.
        const int before = (c.*k.op)(std::nullopt);
        EXPECT_EQ((c.*k.op)(k.set), before);
        // A refused call answers the value held at that time, which is the one just set; the last
        // line of the loop shows that the refusals left it in place.
        EXPECT_EQ((c.*k.op)(k.refused_low), k.set);
        EXPECT_EQ((c.*k.op)(k.refused_high), k.set);
        EXPECT_EQ((c.*k.op)(std::nullopt), k.set);
    }
    // Answers 0, the width before the call, and not the 25 being set.
    EXPECT_EQ(c.pen_width(25), 0);
    EXPECT_EQ(c.pen_width(), 25);
    EXPECT_EQ(c.fill_color(0x123456), 0xFFFFFFu);
    EXPECT_EQ(c.text_back_color(0x00FF00), gdi::kNoColour);
    FontRecord f;
    f.size = 12;
    f.bold = true;
    EXPECT_EQ(c.font_record(f).size, 9);
    FontRecord back = c.font_record();
    back.size = 99;   // a copy: the canvas keeps its own
    EXPECT_EQ(c.font_record().size, 12);
}

TEST(MetafileAttributes, FontHeightFollowsTheUnit) {
    // Size 9 in each unit, made again whenever the unit changes.
    const std::pair<int, int> cases[] = {{0, -12}, {1, -32}, {2, -318}, {3, -13}, {4, -125}, {5, -180}};
    MetafileCanvas c(Format::emf, 2000, 1000);
    for (const auto& [unit, height] : cases) {
        // The font is not set again in this loop: changing the unit alone must work out the height
        // anew from the size of 9 points.
        c.unit_code(unit);
        EXPECT_EQ(c.font().height, height) << unit;
        // Text is written after each change so that the font is used and recorded; six units give
        // six font records.
        c.text_out(0, 0, "A");
    }
    const testing::EmfSummary s = saved_summary(c);
    ASSERT_TRUE(s.valid);
    ASSERT_EQ(s.font_heights.size(), 6u);
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(s.font_heights[i], cases[i].second) << i;
}

TEST(MetafileAttributes, DrawModeFillStyleAndTextBackgroundReachTheFile) {
    MetafileCanvas c(Format::emf, 1000, 1000);
    // The file holds this value plus one: draw mode 9 is recorded as mix mode 10.
    c.draw_mode(9);        // R2_NOTXORPEN
    // Hatch styles are recorded as the fill style less 2, so 5 becomes hatch 3 and 20 becomes 18.
    // The colour set on the next line goes into the same brush, since the brush is first needed by
    // the rectangle.
    c.fill_style(5);       // HS_BDIAGONAL
    c.fill_color(0x0000FF);
    c.rectangle(gdi::Rect{0, 0, 500, 500});
    c.fill_style(20);      // hatch code 18, passed on as it is
    c.ellipse(gdi::Rect{0, 0, 500, 500});
    // Fill style 0 gives a null brush, which is still recorded as a brush: it is the third of the
    // three counted below.
    c.fill_style(0);
    c.rectangle(gdi::Rect{0, 0, 100, 100});
    c.text_back_color(0x00FF00);
    c.text_out(0, 0, "A");
    c.text_back_color(gdi::kNoColour);
    c.text_out(0, 0, "B");
    const testing::EmfSummary s = saved_summary(c);
    ASSERT_TRUE(s.valid);
    ASSERT_EQ(s.mix_modes, std::vector<int>{10});
    ASSERT_EQ(s.brushes.size(), 3u);
    EXPECT_EQ(s.brushes[0].style, 2);   // BS_HATCHED
    EXPECT_EQ(s.brushes[0].hatch, 3);
    EXPECT_EQ(s.brushes[0].colour, 0x0000FF);
    EXPECT_EQ(s.brushes[1].style, 2);
    EXPECT_EQ(s.brushes[1].hatch, 18);
    EXPECT_EQ(s.brushes[2].style, 1);   // BS_NULL
    // Transparent from the start; opaque in green around the first text only.
    EXPECT_EQ(s.back_modes, (std::vector<int>{1, 2, 1}));
    // Going back to no colour changes the background mode alone, so one colour record is expected
    // beside three mode records.
    EXPECT_EQ(s.back_colours, std::vector<int>{0x00FF00});
}

// The converters fill hatch brushes solid, so the brushes are checked by their records.
TEST_P(MetafileFormats, EveryHatchFillStyleIsItsSystemHatch) {
    MetafileCanvas c(GetParam(), 12000, 2000);
    c.fill_color(0x000000);
    for (int k = 0; k < 6; ++k) {
        // Fill styles 2 to 7 give the hatches 0 to 5. Every square gets a new style, hence six
        // brush records in the order of drawing.
        c.fill_style(2 + k);
        c.rectangle(gdi::Rect{k * 2000, 0, k * 2000 + 2000, 2000});
    }
    const testing::EmfSummary s = saved_summary(c, GetParam());
    ASSERT_EQ(s.brushes.size(), 6u);
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(s.brushes[k].style, 2) << k;   // BS_HATCHED
        EXPECT_EQ(s.brushes[k].hatch, k) << k;   // HS_HORIZONTAL .. HS_DIAGCROSS
    }
}

TEST(MetafileGradient, RecordsByType) {
    const int L = 100, T = 200, W = 1000, H = 500, R = L + W, B = T + H;
    const struct {
        // Without a type the result is that of type 2, colour 1 on the left and colour 2 on the
        // right.
        std::optional<int> type;
        int mode;                       // 0 RECT_H, 1 RECT_V, 2 TRIANGLE
        // The order carries the direction, as colour 1 goes on the first vertex and colour 2 on
        // the second. Types 5 to 8 are types 1 to 4 with these two swapped: type 1 runs from the
        // top down, type 5 starts at the bottom. The diagonal types add the two remaining corners.
        std::vector<std::pair<int, int>> corners;   // logical corners of the vertices
    } cases[] = {
        {std::nullopt, 0, {{L, T}, {R, B}}},
        {1, 1, {{L, T}, {R, B}}},
        {2, 0, {{L, T}, {R, B}}},
        {3, 2, {{L, T}, {R, B}, {L, B}, {R, T}}},
        {4, 2, {{R, T}, {L, B}, {R, B}, {L, T}}},
        {5, 1, {{L, B}, {R, T}}},
        {6, 0, {{R, T}, {L, B}}},
        {7, 2, {{R, B}, {L, T}, {R, T}, {L, B}}},
        {8, 2, {{L, B}, {R, T}, {L, T}, {R, B}}},
    };
    for (const auto& k : cases) {
        MetafileCanvas c(Format::emf, 2000, 2000);
        EXPECT_TRUE(c.fill_gradient(L, T, W, H, 0x0000FF, 0xFF0000, k.type));
        const testing::EmfSummary s = saved_summary(c);
        ASSERT_EQ(s.gradients.size(), 1u);
        const auto& g = s.gradients[0];
        EXPECT_EQ(g.mode, k.mode) << k.type.value_or(0);
        ASSERT_EQ(g.vertices.size(), k.corners.size());
        for (size_t i = 0; i < k.corners.size(); ++i) {
            // The vertices are stored in device coordinates, so the logical corners are converted
            // by the canvas itself. Its mapping still answers after the save.
            EXPECT_EQ(g.vertices[i].x, c.to_device_x(k.corners[i].first)) << i;
            EXPECT_EQ(g.vertices[i].y, c.to_device_y(k.corners[i].second)) << i;
        }
        // Colour 1 on vertex 0, colour 2 on vertex 1, the average on the others.
        EXPECT_EQ(g.vertices[0].red, 0xFF00);
        EXPECT_EQ(g.vertices[0].blue, 0);
        EXPECT_EQ(g.vertices[1].red, 0);
        EXPECT_EQ(g.vertices[1].blue, 0xFF00);
        for (size_t i = 2; i < g.vertices.size(); ++i) {
            // The channels have 16 bits with the colour in the high byte. The average of 255 and 0
            // is 127 in whole numbers, so 0x7F00 and not 0x8000.
            EXPECT_EQ(g.vertices[i].red, 0x7F00);
            EXPECT_EQ(g.vertices[i].green, 0);
            EXPECT_EQ(g.vertices[i].blue, 0x7F00);
        }
        // A diagonal gradient is two triangles sharing the edge from vertex 0 to vertex 1, which
        // together cover the rectangle. A horizontal or vertical one is a single rectangle named
        // by its two corners.
        EXPECT_EQ(g.meshes, k.mode == 2 ? (std::vector<int>{0, 1, 2, 0, 1, 3}) : (std::vector<int>{0, 1}));
    }
    MetafileCanvas c(Format::emf, 2000, 2000);
    // Types run from 1 to 8. A refused type answers false and leaves no gradient in the file.
    EXPECT_FALSE(c.fill_gradient(L, T, W, H, 0x0000FF, 0xFF0000, 9));
    EXPECT_FALSE(c.fill_gradient(L, T, W, H, 0x0000FF, 0xFF0000, 0));
    EXPECT_TRUE(saved_summary(c).gradients.empty());
}

// libemf2svg draws no gradient records: the EMF is checked by its records above.
TEST(Metafile, WmfGradientsRenderFromColourOneToColourTwo) {
    const bool wmf = true;
    ASSERT_TRUE(testing::converters_available(wmf)) << "converter not installed (scripts/install-deps.sh installs it)";
    const auto path = testing::temp_path("grad.wmf");
    MetafileCanvas c(Format::wmf, 1000, 1000);
    c.fill_gradient(0, 0, 1000, 500, 0x0000FF, 0xFF0000);       // red left, blue right
    c.fill_gradient(0, 500, 1000, 500, 0x00FF00, 0x000000, 1);  // green top, black bottom
    ASSERT_TRUE(c.save(path));
    // One pixel is 5 units, so the first gradient fills rows 0 to 99 and the second rows 100 to
    // 199.
    const auto img = testing::render_metafile(path, wmf, 200);
    QFile::remove(QString::fromStdString(path));
    ASSERT_TRUE(img);
    // The samples lie just inside the ends, where the colours are nearly pure: at x 5 of 200 red
    // is still about 248. The bounds of 200 and 60 allow for a gradient drawn in steps.
    const QColor left = img->pixelColor(5, 50), right = img->pixelColor(194, 50);
    EXPECT_GT(left.red(), 200);
    EXPECT_LT(left.blue(), 60);
    EXPECT_GT(right.blue(), 200);
    EXPECT_LT(right.red(), 60);
    // Row 104 is just below the seam between the two gradients, so it also shows that the second
    // one starts with its own first colour.
    const QColor top = img->pixelColor(100, 104), bottom = img->pixelColor(100, 195);
    EXPECT_GT(top.green(), 200);
    EXPECT_LT(bottom.green(), 60);
}

TEST(MetafileText, WriteTextAndWriteLineMoveTheCurrentPosition) {
    MetafileCanvas c(Format::emf, 10000, 5000);
    c.font_record(gdi::FontRecord{});
    // Measured before anything is written, because the positions expected below are built from
    // these two sizes.
    const int w = c.text_width("AB"), h = c.text_height("AB");
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);
    EXPECT_EQ(c.text_width(""), 0);
    c.move_to(100, 200);
    c.move_to(std::nullopt, 300);   // x kept
    EXPECT_EQ(c.current_position(), (gdi::Point{100, 300}));
    c.move_to(std::nullopt, std::nullopt);
    EXPECT_EQ(c.current_position(), (gdi::Point{100, 300}));
    // write_text moves the position right by the text's width and keeps y, so the next text joins
    // on.
    c.write_text("AB");
    EXPECT_EQ(c.current_position(), (gdi::Point{100 + w, 300}));
    // write_line moves down by the text's height and keeps the x where the line began, 100 + w
    // here; it does not return to the 100 of the first text.
    c.write_line("AB");
    EXPECT_EQ(c.current_position(), (gdi::Point{100 + w, 300 + h}));
    c.write_text("条码");
    const testing::EmfSummary s = saved_summary(c);
    ASSERT_EQ(s.texts.size(), 3u);
    EXPECT_EQ(s.texts[2], u"条码");
    EXPECT_EQ(s.text_points[0], (std::pair<int, int>{100, 300}));
    EXPECT_EQ(s.text_points[1], (std::pair<int, int>{100 + w, 300}));
    EXPECT_EQ(s.text_points[2], (std::pair<int, int>{100 + w, 300 + h}));
}

TEST(Metafile, ConvertUnitsByKindAndUnit) {
    const struct {
        // Kinds 1 and 2 turn a value in the current unit into pixels at 96 an inch, kinds 3 and 4
        // turn pixels into the unit; other kinds give 0. In 0.01 mm an inch is 2540, so 2540 and
        // 96 convert into each other. With unit code 0 the value is already in pixels and stays
        // 37.
        int unit_code, value, kind, result;
    } cases[] = {
        {2, 2540, 1, 96}, {2, 2540, 2, 96}, {2, 96, 3, 2540}, {2, 96, 4, 2540}, {2, 2540, 5, 0},
        {2, 2540, 0, 0},  {0, 37, 1, 37},   {0, 37, 4, 37},   {5, 1440, 1, 96}, {1, 254, 2, 96},
        {3, 96, 3, 100},  {4, 1000, 1, 96},
    };
    for (const auto& k : cases) {
        MetafileCanvas c(Format::emf, 1000, 1000);
        c.unit_code(k.unit_code);
        EXPECT_EQ(c.convert_units(k.value, k.kind), k.result) << k.unit_code << " kind " << k.kind;
    }
}

TEST(Metafile, PictureBytesSizeAndDrawing) {
    QImage pic(100, 40, QImage::Format_RGB32);
    pic.fill(Qt::black);
    QByteArray png;
    {
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        pic.save(&b, "PNG");
    }
    // PNG data contains null bytes, so the string is built with an explicit length; from the
    // pointer alone it would end at the first null.
    const std::string bytes(png.constData(), size_t(png.size()));
    EXPECT_EQ(MetafileCanvas::picture_width(bytes), 100);
    EXPECT_EQ(MetafileCanvas::picture_height(bytes), 40);
    // Bytes that cannot be read as a picture, and an empty string, have size 0 instead of raising
    // an error.
    EXPECT_EQ(MetafileCanvas::picture_width("no picture"), 0);
    EXPECT_EQ(MetafileCanvas::picture_height(""), 0);
    MetafileCanvas c(Format::emf, 4000, 2000);
    // Adds nothing to the file: the two calls after it, one with a target size and one without,
    // account for both pictures counted.
    c.draw_picture("no picture", 0, 0);
    c.draw_picture(bytes, 100, 100, 2000, 800);
    c.draw_picture(bytes, 100, 1000);
    EXPECT_EQ(saved_summary(c).pictures, 2);
}

TEST(Metafile, FailuresAreReported) {
    // Beyond 16-bit coordinates in every unit.
    MetafileCanvas big(Format::wmf, 1000000, 100);
    EXPECT_FALSE(big.ok());
    // A canvas that is not ok refuses to save, so the caller can leave the check to the result of
    // save.
    EXPECT_FALSE(big.save(testing::temp_path("big.wmf")));
    // Zero in either direction and a negative size are refused when the canvas is made, even for
    // EMF, which has no 16-bit limit.
    for (const auto& [w, h] : {std::pair{0, 100}, std::pair{100, 0}, std::pair{-5, 100}}) {
        MetafileCanvas bad(Format::emf, w, h);
        EXPECT_FALSE(bad.ok()) << w << "x" << h;
    }
    MetafileCanvas c(Format::emf, 100, 100);
    EXPECT_FALSE(c.save("/nonexistent-folder/x.emf"));
    EXPECT_FALSE(QFile::exists("/nonexistent-folder/x.emf.part"));
}

// Answers an empty array when the file cannot be opened, so a file that is gone looks like an
// empty one. The caller makes sure that the old content is not empty before comparing with it.
QByteArray file_bytes(const std::string& path) {
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST_P(MetafileFormats, AFullDiskFailsTheSaveAndLeavesTheFileThatWasThere) {
    const Format format = GetParam();
    const std::string path = testing::temp_path(format == Format::wmf ? "full.wmf" : "full.emf");
    MetafileCanvas first(format, 1000, 500);
    draw_sample(first);
    ASSERT_TRUE(first.save(path));
    const QByteArray old = file_bytes(path);
    ASSERT_FALSE(old.isEmpty());
    // A second drawing, larger than the first.
    const auto draw_second = [](MetafileCanvas& c) {
        draw_sample(c);
        // One more rectangle makes the second file longer than the first, so the two can be told
        // apart by size as well as by content.
        c.fill_rect(gdi::Rect{600, 50, 700, 450}, gdi::Brush::solid(0x0000FF));
    };
    qint64 size = 0;
    {
        // The full size is found by saving the same drawing once under another name. The limits in
        // the loop and the last size check depend on it.
        const std::string probe = testing::temp_path(format == Format::wmf ? "probe.wmf" : "probe.emf");
        MetafileCanvas c(format, 1000, 500);
        draw_second(c);
        ASSERT_TRUE(c.save(probe));
        size = QFileInfo(QString::fromStdString(probe)).size();
        QFile::remove(QString::fromStdString(probe));
    }
    ASSERT_GT(size, old.size());
    // No byte fits, half the file fits, all but its last byte fits.
    for (const qint64 room : {qint64(0), size / 2, size - 1}) {
        // Adds the room to the message of any failure in this round of the loop.
        SCOPED_TRACE(room);
        MetafileCanvas c(format, 1000, 500);
        draw_second(c);
        bool saved = true;
        {
            // The limit lasts as long as this object. The inner scope ends it right after the
            // save, so the checks below and the later rounds run with room again.
            const testing::FullDisk full(static_cast<unsigned long>(room));
            saved = c.save(path);
        }
        EXPECT_FALSE(saved);
        // The earlier drawing must still be there byte for byte, even when a single byte was
        // lacking.
        EXPECT_EQ(file_bytes(path), old);
        EXPECT_FALSE(QFile::exists(QString::fromStdString(path + ".part")));
    }
    // With room again the file is replaced whole.
    MetafileCanvas c(format, 1000, 500);
    draw_second(c);
    ASSERT_TRUE(c.save(path));
    // The same size as the probe: the failed attempts before it leave no trace in the file that
    // finally succeeds.
    EXPECT_EQ(QFileInfo(QString::fromStdString(path)).size(), size);
    EXPECT_TRUE((format == Format::wmf ? testing::read_wmf(path) : testing::read_emf(path)).valid);
    QFile::remove(QString::fromStdString(path));
}

} // namespace
} // namespace kv::metafile
