// Metafiles written by the canvas are read back by independent converters.

#include "platform/metafile/metafile_canvas.h"
#include "platform/metafile/metafile_testing.h"

#include <cstring>

#include <QFile>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace kv::metafile {
namespace {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "kv_platform_metafile_test";
        static char* argv[] = {name, nullptr};
        app_ = new QGuiApplication(argc, argv);
    }
    void TearDown() override { delete app_; }

private:
    QGuiApplication* app_ = nullptr;
};
[[maybe_unused]] ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

int dark(const QImage& img, int x1, int y1, int x2, int y2) {
    int n = 0;
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x)
            if (qGray(img.pixel(x, y)) < 128) ++n;
    return n;
}

void draw_sample(MetafileCanvas& c) {
    c.fill_rect(gdi::Rect{0, 0, 1000, 500}, gdi::Brush::solid(0xFFFFFF));
    c.fill_rect(gdi::Rect{100, 100, 300, 400}, gdi::Brush::solid(0x000000));
    c.set_pen(gdi::Pen{gdi::PenStyle::null, 0, 0});
    c.set_brush(gdi::Brush::solid(0x000000));
    c.ellipse(gdi::Rect{500, 100, 800, 400});
    const gdi::Point tri[] = {{850, 400}, {950, 400}, {900, 100}};
    c.polygon(tri);
}

class MetafileFormats : public ::testing::TestWithParam<Format> {};

TEST_P(MetafileFormats, ShapesReadBackWhereTheyWereDrawn) {
    const bool wmf = GetParam() == Format::wmf;
    if (!testing::converters_available(wmf)) GTEST_SKIP() << "rsvg-convert or wmf2svg missing";
    MetafileCanvas c(GetParam(), 1000, 500);
    ASSERT_TRUE(c.ok());
    draw_sample(c);
    const auto path = testing::temp_path(wmf ? "shapes.wmf" : "shapes.emf");
    ASSERT_TRUE(c.save(path));
    EXPECT_FALSE(c.ok());   // finished
    const auto img = testing::render_metafile(path, wmf, 1000);
    QFile::remove(QString::fromStdString(path));
    ASSERT_TRUE(img.has_value());
    ASSERT_EQ(img->width(), 1000);
    ASSERT_NEAR(img->height(), 500, 1);
    // Inside the rectangle, the ellipse's centre and the triangle; outside them white.
    EXPECT_EQ(dark(*img, 110, 110, 290, 390), 180 * 280);
    EXPECT_EQ(dark(*img, 640, 240, 660, 260), 400);
    EXPECT_GT(dark(*img, 890, 300, 910, 390), 300);
    EXPECT_EQ(dark(*img, 320, 50, 480, 450), 0);
    EXPECT_EQ(dark(*img, 10, 10, 90, 90), 0);
}

TEST_P(MetafileFormats, PolygonsFollowTheFillMode) {
    const bool wmf = GetParam() == Format::wmf;
    if (!testing::converters_available(wmf)) GTEST_SKIP() << "rsvg-convert or wmf2svg missing";
    // A five-pointed star drawn in one stroke: its centre is inside twice.
    const gdi::Point star[] = {{500, 50}, {765, 860}, {75, 360}, {925, 360}, {235, 860}};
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
            uint32_t last_mode = 0;
            bool polygon_seen = false;
            for (qsizetype at = 0; at + 8 <= data.size() && !polygon_seen;) {
                uint32_t type, size;
                std::memcpy(&type, data.constData() + at, 4);
                std::memcpy(&size, data.constData() + at + 4, 4);
                if (size < 8 || at + qsizetype(size) > data.size()) break;
                if (type == 19 && size >= 12) std::memcpy(&last_mode, data.constData() + at + 8, 4);
                polygon_seen = type == 3;   // EMR_POLYGON
                at += size;
            }
            QFile::remove(QString::fromStdString(path));
            EXPECT_TRUE(polygon_seen);
            EXPECT_EQ(last_mode, mode == gdi::FillMode::winding ? 2u : 1u);
            continue;
        }
        const auto img = testing::render_metafile(path, wmf, 1000);
        QFile::remove(QString::fromStdString(path));
        ASSERT_TRUE(img.has_value());
        const int centre = dark(*img, 480, 480, 520, 520);
        if (mode == gdi::FillMode::winding) EXPECT_EQ(centre, 1600);
        else EXPECT_EQ(centre, 0);
        EXPECT_EQ(dark(*img, 490, 100, 510, 120), 400);   // a point is filled either way
    }
}

TEST_P(MetafileFormats, TextIsRecorded) {
    const bool wmf = GetParam() == Format::wmf;
    if (!testing::converters_available(wmf)) GTEST_SKIP() << "rsvg-convert or wmf2svg missing";
    MetafileCanvas c(GetParam(), 2000, 600);
    gdi::Font f;
    f.face = "Arial";
    f.height = -400;
    c.set_font(f);
    c.set_text_colour(0);
    const gdi::Size ext = c.text_extent("12345");
    EXPECT_GT(ext.cx, 500);
    EXPECT_GT(ext.cy, 300);
    c.text_out(100, 100, "12345");
    const auto path = testing::temp_path(wmf ? "text.wmf" : "text.emf");
    ASSERT_TRUE(c.save(path));
    const auto img = testing::render_metafile(path, wmf, 2000);
    QFile::remove(QString::fromStdString(path));
    ASSERT_TRUE(img.has_value());
    EXPECT_GT(dark(*img, 100, 100, 100 + ext.cx, 100 + ext.cy), 500);
    // wmf2svg sets WMF text at the left edge and too large; only the EMF reader places it exactly.
    if (!wmf) EXPECT_EQ(dark(*img, 100 + ext.cx + 50, 0, 2000, 600), 0);
}

INSTANTIATE_TEST_SUITE_P(Both, MetafileFormats, ::testing::Values(Format::emf, Format::wmf));

TEST(Metafile, FailuresAreReported) {
    // Beyond 16-bit coordinates in every unit.
    MetafileCanvas big(Format::wmf, 1000000, 100);
    EXPECT_FALSE(big.ok());
    EXPECT_FALSE(big.save(testing::temp_path("big.wmf")));
    for (const auto& [w, h] : {std::pair{0, 100}, std::pair{100, 0}, std::pair{-5, 100}}) {
        MetafileCanvas bad(Format::emf, w, h);
        EXPECT_FALSE(bad.ok()) << w << "x" << h;
    }
    MetafileCanvas c(Format::emf, 100, 100);
    EXPECT_FALSE(c.save("/nonexistent-folder/x.emf"));
    EXPECT_FALSE(QFile::exists("/nonexistent-folder/x.emf.part"));
}

} // namespace
} // namespace kv::metafile
