// 2-D symbols drawn by the designer pass, the template preview and the bitmap
// renderer through the barcode painter's routines: MaxiCode reads back at every
// rotation, and QR Code colour styles show their colours and still read back.
#include "render/render_testing.h"
#include "render/barcodes.h"
#include "render/renderers.h"
#include "render/symbol2d.h"
#include "document/testing/symbol_2d_setup.h"

#include "barcode/matrix/rows.h"
#include "barcode/paint/canvas_target.h"
#include "barcode/paint/object_draw.h"
#include "barcode/paint/symbol2d.h"

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <QPainter>
#include <QTransform>

#include <cmath>
#include <cstdlib>

using namespace kv;
using namespace kv::render;
using kv::render::testing::make_object;

namespace {

std::string decode(const QImage& image, const char* format, bool pure)
{
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                          static_cast<int>(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormatsFromString(format));
    hints.setTryHarder(true);
    hints.setIsPure(pure);
    const auto r = ZXing::ReadBarcode(view, hints);
    return r.isValid() ? r.text() : std::string();
}

// A pixel rectangle of the picture, turned back by the object's rotation.
QImage crop(const QImage& image, const QRect& r, int rotation)
{
    QImage part = image.copy(r);
    if (rotation == 0)
        return part;
    QTransform t;
    t.rotate(-rotation);
    return part.transformed(t);
}

void dump(const QImage& image, const std::string& name)
{
    if (std::getenv("KV_DUMP"))
        image.save(QString::fromStdString("/tmp/render2d_" + name + ".png"));
}

enum class Where { designer, preview, bitmap_stretched, bitmap_pixel_driver };

const char* name_of(Where w)
{
    switch (w) {
    case Where::designer: return "designer";
    case Where::preview: return "preview";
    case Where::bitmap_stretched: return "bitmap";
    case Where::bitmap_pixel_driver: return "bitmap-pixel-driver";
    }
    return "";
}

class Symbols2D : public kv::render::testing::RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        g_page_setup.width = 60;
        g_page_setup.height = 60;
    }

    // Draws the label on the target; returns the picture and the object's box in its pixels.
    QImage draw_on(Where where, QRect& box)
    {
        const LabelObject& o = g_objects[1];
        auto px = [](double v, double per_unit) { return static_cast<int>(std::floor(v * per_unit)); };
        switch (where) {
        case Where::designer: {
            g_zoom = 3;
            for (gdi::ImageCanvas* c : {&main, &back, &work2})
                c->resize(750, 750);
            draw_all_objects();
            const double k = 3 * 96 / 2540.0;
            const PointF a = g_objects[1].shape.corners[0], b = g_objects[1].shape.corners[1];
            box = QRect(QPoint(px(a.x, k), px(a.y, k)), QPoint(px(b.x, k), px(b.y, k)));
            return back.image();
        }
        case Where::preview: {
            g_zoom = 1;
            const double k = 96 / 2540.0;
            box = QRect(QPoint(px(o.shape.corners[0].x, k), px(o.shape.corners[0].y, k)),
                        QPoint(px(o.shape.corners[1].x, k), px(o.shape.corners[1].y, k)));
            return render_label_preview(preview);
        }
        case Where::bitmap_stretched:
        case Where::bitmap_pixel_driver: {
            g_print_settings.pixel_driver = where == Where::bitmap_pixel_driver;
            page.resize(750, 750);
            page.set_background_colour(0xFFFFFF);
            page.clear();
            BitmapRun run;
            run.dpi = 300;
            EXPECT_EQ(draw_label_on_bitmap(page, run, 24, 1), 1);
            g_print_settings.pixel_driver = false;
            const double k = 300 / 2540.0;
            box = QRect(QPoint(px(o.shape.corners[0].x, k), px(o.shape.corners[0].y, k)),
                        QPoint(px(o.shape.corners[1].x, k), px(o.shape.corners[1].y, k)));
            return page.image();
        }
        }
        return {};
    }

    gdi::ImageCanvas preview;
    gdi::ImageCanvas page;
};

LabelObject maxicode_object(int rotation, float module_mils, float x2, float y2)
{
    LabelObject o = make_object(OBJ_2D_BARCODE, 1000, 1000, x2, y2);
    Barcode2DProps& b = o.shape.barcode_2d;
    b.type = 53;
    b.rotation = rotation;
    b.module_size = module_mils;
    b.fore_colour = 0;
    b.back_colour = 0xFFFFFF;
    kv::testing::set_test_maxicode(b.maxicode);
    return o;
}

} // namespace

TEST_F(Symbols2D, MaxiCodeReadsBackFromEveryRendererAtEveryRotation)
{
    struct Case {
        Where where;
        float mils;
    };
    // Cells of eight to nine pixels on each target.
    const Case cases[] = {{Where::designer, 30},
                          {Where::preview, 90},
                          {Where::bitmap_stretched, 30},
                          {Where::bitmap_pixel_driver, 30}};
    for (const Case& k : cases) {
        for (int rotation : {0, 90, 180, 270}) {
            reset_document_globals();
            g_page_setup.width = 130;   // room for the preview's larger cells
            g_page_setup.height = 130;
            g_page_setup.colour = 0xFFFFFF;
            g_page_setup.pattern = 1;
            // The stored box of the preview and the bitmap is the symbol's own size.
            const double w = k.mils * 2.54;
            const float sw = static_cast<float>(30 * w + 29 * w / 4);
            const float sh = static_cast<float>(33 * (w / std::sqrt(3.0) * 2) - 32 * w / 12);
            const bool flat = rotation == 0 || rotation == 180;
            g_objects.push_back(maxicode_object(rotation, k.mils, 1000 + (flat ? sw : sh), 1000 + (flat ? sh : sw)));
            QRect box;
            const QImage img = draw_on(k.where, box);
            // The even rows reach a little beyond the box: a margin of two cells.
            const int margin = static_cast<int>(box.width() / 15);
            const QImage part = crop(img, box.adjusted(-margin, -margin, margin, margin), rotation);
            const std::string name = std::string(name_of(k.where)) + "_maxi_" + std::to_string(rotation);
            dump(part, name);
            EXPECT_NE(decode(part, "MaxiCode", true).find("Korvell MaxiCode"), std::string::npos) << name;
        }
    }
}

// Style 1 colours the three finder squares with the first three colours and every
// other module with the first; style 5 draws the finders as a ring and a disc.
TEST_F(Symbols2D, QrColourStylesShowTheirColoursOnEveryRenderer)
{
    const int32_t A = 0x0000C0, B = 0x00A000, C = 0xC00000;
    const float mils = 30;   // modules of 8 to 9 pixels on each target but the preview
    for (Where where : {Where::designer, Where::preview, Where::bitmap_stretched, Where::bitmap_pixel_driver}) {
        for (const char* style : {"1", "5"}) {
            reset_document_globals();
            g_page_setup.width = 130;
            g_page_setup.height = 130;
            g_page_setup.colour = 0xFFFFFF;
            g_page_setup.pattern = 1;
            LabelObject o = make_object(OBJ_2D_BARCODE, 1000, 1000, 1000, 1000);
            Barcode2DProps& b = o.shape.barcode_2d;
            b.type = 51;
            b.data = "Korvell colour QR";
            b.module_size = where == Where::preview ? 90 : mils;
            b.fore_colour = 0;
            b.back_colour = 0xFFFFFF;
            b.qr = {1, 0, true, -1, 0, 0};
            b.multicolor.enabled = true;
            b.multicolor.colours = {A, B, C};
            b.multicolor.order = ORDER_SEQUENTIAL;
            b.multicolor.range = style;
            SymbolRows rows;
            ASSERT_TRUE(encode_2d_rows(b, b.data, rows));
            const int size = matrix::row_module_count(rows.front());
            const float side = static_cast<float>(size * b.module_size * 2.54);
            o.shape.corners[1] = {1000 + side, 1000 + side};
            g_objects.push_back(o);

            QRect box;
            const QImage img = draw_on(where, box);
            const std::string name = std::string(name_of(where)) + "_qr_style" + style;
            dump(img, name);
            EXPECT_EQ(decode(img, "QRCode", false), "Korvell colour QR") << name;
            const double m = box.width() / static_cast<double>(size);
            // The pixel at the middle of a module, columns and rows counted from 1.
            auto at = [&](double column, double row) {
                return rgb_pixel(img, box.left() + static_cast<int>((column - 0.5) * m),
                                 box.top() + static_cast<int>((row - 0.5) * m));
            };
            EXPECT_EQ(at(4, 4), q(A)) << name << " top-left finder";
            EXPECT_EQ(at(size - 3, 4), q(B)) << name << " top-right finder";
            EXPECT_EQ(at(4, size - 3), q(C)) << name << " bottom-left finder";
            // The finder's corner module: a square of style 1, outside the ring of style 5.
            EXPECT_EQ(at(1, 1), std::string(style) == "1" ? q(A) : q(0xFFFFFF)) << name << " finder corner";
            // Every dark pixel outside the finders takes the first colour.
            int others = 0, wrong = 0;
            for (int y = box.top() + static_cast<int>(9 * m); y < box.bottom() - static_cast<int>(9 * m); ++y)
                for (int x = box.left() + static_cast<int>(9 * m); x < box.right() - static_cast<int>(9 * m); ++x) {
                    const QRgb c = rgb_pixel(img, x, y);
                    if (c == q(0xFFFFFF))
                        continue;
                    ++others;
                    if (c != q(A))
                        ++wrong;
                }
            EXPECT_GT(others, 100) << name;
            EXPECT_EQ(wrong, 0) << name;
        }
    }
}

TEST(BitmapMaxiCode, ExtentStepsTheFirstRowInWholePixels)
{
    const std::vector<std::string> rows(33, "1,0,1,0,1,0,1,0,1,0,1,0,1,0,1,0,1,0,1,0,1,0,1,0,1,0,1,0,1,0");
    int w = 0, h = 0;
    bitmap_maxicode_extent(rows, 10, 0, w, h);
    EXPECT_EQ(w, 377);
    EXPECT_EQ(h, 358);
    bitmap_maxicode_extent(rows, 10, 90, w, h);
    EXPECT_EQ(w, 358);
    EXPECT_EQ(h, 377);
}

// Stretched into its box, a bitmap MaxiCode keeps the last cells of the shifted
// rows whole: the scratch picture is as wide as the bitmap canvas measures it.
TEST_F(Symbols2D, BitmapMaxiCodeKeepsTheShiftedRowsWhole)
{
    const Symbol2DEngine saved = g_2d_engine;
    const std::vector<std::string> dark(33, "1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1");
    g_2d_engine.encode = [&](const Barcode2DProps&, const std::string&, int32_t, std::vector<std::string>& rows) {
        rows = dark;
        return true;
    };
    g_page_setup.colour = 0xFFFFFF;
    g_page_setup.pattern = 1;
    // 30 mils: cells of 9 pixels at 300 dpi; 33.3 mils: cells of 10 pixels, whose
    // measure (377) is below the drawn extent (378.75).
    for (const float mils : {30.0f, 100.0f / 3}) {
        SCOPED_TRACE(mils);
        const double cell = mils * 2.54;
        const float sw = static_cast<float>(30 * cell + 29 * cell / 4);
        const float sh = static_cast<float>(33 * (cell / std::sqrt(3.0) * 2) - 32 * cell / 12);
        g_objects.clear();
        g_objects.push_back(maxicode_object(0, mils, 1000 + sw, 1000 + sh));
        QRect box;
        const QImage img = draw_on(Where::bitmap_stretched, box);
        dump(img, "bitmap_maxi_full");
        const double px = cell * 300 / 2540;
        int sw_px = 0, sh_px = 0;
        bitmap_maxicode_extent(dark, px, 0, sw_px, sh_px);
        const double sx = box.width() / static_cast<double>(sw_px), sy = box.height() / static_cast<double>(sh_px);
        const double hex = px / std::sqrt(3.0) * 2;
        // The middle line of the second row, an even one.
        const int y = box.top() + static_cast<int>((1.5 * hex - px / 12) * sy);
        int x = box.right() + 20;
        while (x > box.left() && qGray(img.pixel(x, y)) > 128)
            --x;
        int run = 0;
        while (x > box.left() && qGray(img.pixel(x, y)) <= 128)
            --x, ++run;
        // Whole: as wide as the cell before it in the row.
        while (x > box.left() && qGray(img.pixel(x, y)) > 128)
            --x;
        int before = 0;
        while (x > box.left() && qGray(img.pixel(x, y)) <= 128)
            --x, ++before;
        EXPECT_GE(run, before) << "last cell of row 2 is " << run << " pixels wide, the one before " << before;
        EXPECT_GT(run, 0.8 * px * sx);
    }
    g_2d_engine = saved;
}

// The random orders choose their colours once per encoding: redrawing the
// same symbol, on any renderer, shows the same colours; another text (another
// encoding) draws new ones.
TEST_F(Symbols2D, QrRandomColoursStayTheSameOnEveryRedraw)
{
    struct Case {
        int order;
        const char* style;
    } cases[] = {{ORDER_RANDOM, "4"}, {ORDER_RANDOM, "2"}, {ORDER_SYSTEM_RANDOM, "4"}, {ORDER_SYSTEM_RANDOM, "6"}};
    for (const Case& k : cases) {
        for (Where where : {Where::designer, Where::preview, Where::bitmap_stretched, Where::bitmap_pixel_driver}) {
            const std::string name = std::string(name_of(where)) + " order " + std::to_string(k.order) + " style " + k.style;
            auto draw = [&](const std::string& data) {
                reset_document_globals();
                g_page_setup.width = 130;
                g_page_setup.height = 130;
                g_page_setup.colour = 0xFFFFFF;
                g_page_setup.pattern = 1;
                LabelObject o = make_object(OBJ_2D_BARCODE, 1000, 1000, 1000, 1000);
                Barcode2DProps& b = o.shape.barcode_2d;
                b.type = 51;
                b.data = data;
                b.module_size = where == Where::preview ? 90 : 30;
                b.fore_colour = 0;
                b.back_colour = 0xFFFFFF;
                b.qr = {1, 0, true, -1, 0, 0};
                b.multicolor.enabled = true;
                b.multicolor.colours = {0x0000C0, 0x00A000, 0xC00000, 0x808000, 0x008080, 0x800080, 0x404040,
                                        0x2060A0, 0xA06020};
                b.multicolor.order = k.order;
                b.multicolor.range = k.style;
                SymbolRows rows;
                EXPECT_TRUE(encode_2d_rows(b, b.data, rows));
                const float side = static_cast<float>(matrix::row_module_count(rows.front()) * b.module_size * 2.54);
                o.shape.corners[1] = {1000 + side, 1000 + side};
                g_objects.push_back(o);
                QRect box;
                return draw_on(where, box).copy(box);
            };
            const QImage first = draw("Korvell random colours");
            const QImage again = draw("Korvell random colours");
            EXPECT_TRUE(first == again) << name;
            if (k.order == ORDER_SYSTEM_RANDOM) {
                // Random RGB colours: another encoding all but surely differs.
                EXPECT_FALSE(first == draw("Korvell random colours!")) << name;
            }
        }
    }
}

// The bitmap measure of a MaxiCode cuts every step of its first row to whole
// pixels (377 for cells of 10 pixels), while the cells are drawn at their exact
// spacing: the shifted rows reach past the measured width. Pinned here, so that a
// change to either side shows.
TEST(BitmapMaxiCode, DrawnCellsReachPastTheMeasuredWidth)
{
    const std::vector<std::string> dark(33, "1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1");
    int w = 0, h = 0;
    bitmap_maxicode_extent(dark, 10, 0, w, h);
    ASSERT_EQ(w, 377);
    ASSERT_EQ(h, 358);
    gdi::ImageCanvas c(440, 400, 0xFFFFFF);
    CanvasTarget target(c, CanvasTarget::units_per_point_of(c));
    // 10 mils at a zoom that makes a cell 10 pixels wide.
    draw_maxicode_symbol(target, dark, 10.0f, 10.0 / 25.4, 0, 0, 0, float(w), float(h), 0, 0xFFFFFF);
    const QImage& img = c.image();
    int right = -1, bottom = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 128) {
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
    // Odd rows end at 5 + 29 x 12.5 + 5 = 372.5, even rows 6.25 further: 378.75.
    EXPECT_GE(right + 1, 378);
    EXPECT_LE(right + 1, 380);
    EXPECT_GT(right + 1, w);
    EXPECT_LE(bottom + 1, h + 1);
}

// PDF417, QR Code and Data Matrix drawn by the bitmap pass at 10 mils and 300 dpi,
// on both bitmap paths and at every rotation, decode to their data.
TEST_F(Symbols2D, SymbolsAtTenMilsAnd300DpiDecodeOnTheBitmapPaths)
{
    struct Case {
        int type;
        const char* format;
        const char* data;
    };
    const Case cases[] = {
        {50, "PDF417", "Korvell PDF417 10 mils"},
        {51, "QRCode", "Korvell QR 10 mils"},
        {52, "DataMatrix", "Korvell DM 10 mils"},
    };
    for (const Case& c : cases)
        for (const int rotation : {0, 90, 180, 270})
            for (const Where where : {Where::bitmap_stretched, Where::bitmap_pixel_driver}) {
                SCOPED_TRACE(std::string(c.format) + " at " + std::to_string(rotation) + " " + name_of(where));
                LabelObject o = make_object(OBJ_2D_BARCODE, 500, 500, 600, 600);
                Barcode2DProps& b = o.shape.barcode_2d;
                b.type = c.type;
                b.data = c.data;
                b.rotation = rotation;
                b.module_size = 10;
                b.fore_colour = 0;
                b.back_colour = 0xFFFFFF;
                b.pdf417.error_level = 2;
                b.pdf417.rows = -1;
                b.pdf417.columns = -1;
                b.pdf417.row_height = 3;
                b.qr.error_level = 1;
                b.qr.mask = -1;
                b.data_matrix.size = -1;
                std::vector<std::string> rows;
                ASSERT_TRUE(encode_2d_symbol(b, b.data, 1, rows));
                const PointF ext = symbol_2d_extent(b, rows, b.module_size);
                o.shape.corners[1] = {500 + ext.x, 500 + ext.y};
                g_objects.clear();
                g_objects.push_back(o);
                QRect box;
                const QImage img = draw_on(where, box);
                QImage framed(box.width() + 100, box.height() + 100, QImage::Format_RGB32);
                framed.fill(Qt::white);
                {
                    QPainter p(&framed);
                    p.drawImage(40, 40, img.copy(box.adjusted(-10, -10, 10, 10)));
                }
                QTransform t;
                t.rotate(-rotation);
                const QImage upright = framed.transformed(t);
                dump(upright, std::string("tenmil_") + c.format + "_" + name_of(where) + std::to_string(rotation));
                EXPECT_EQ(decode(upright, c.format, false), c.data);
            }
}
