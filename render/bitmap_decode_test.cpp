// Linear barcodes drawn by the bitmap pass at 300 dpi and 10 mils, read back by
// zxing-cpp at every rotation; zbar reads the EAN/UPC and Code 39/128 symbols too.

// zbar first: ZXing defines macros that clash with zbar's C++ wrappers.
#include <zbar.h>
// Has to stand before the ZXing include: it makes text() return UTF-8 in a std::string, which
// zxing_read returns and the cases compare.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include "render/barcodes.h"
#include "render/geometry.h"
#include "render/render_testing.h"
#include "render/renderers.h"

#include <QTransform>

#include <cstdlib>

using namespace kv;
using namespace kv::render;
using kv::render::testing::make_object;

namespace {

// Gives the text of the symbol found, or an empty string when nothing valid is read, so a failed
// read shows up as a mismatch with the expected text. `formats` may name several formats joined by
// "|"; with `addon` only a symbol that has its EAN add-on counts.
std::string zxing_read(const QImage& image, const char* formats, bool addon = false)
{
    // The view below only points into this image's pixels, so `grey` must live until ReadBarcode
    // returns. The row stride is passed along because QImage pads its rows to four bytes.
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                          static_cast<int>(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormatsFromString(formats));
    hints.setTryHarder(true);
    // Needed for the symbols drawn at 90 and 270 degrees, whose bars lie across the scan rows.
    hints.setTryRotate(true);
    // Code 39 Extended writes a lower-case letter as a pair of characters; without this hint
    // "Korvell-39" would come back as the raw pairs.
    hints.setTryCode39ExtendedMode(true);
    // With Require the text is the main number, a space and the add-on, as in "5901234123457 12".
    if (addon) hints.setEanAddOnSymbol(ZXing::EanAddOnSymbol::Require);
    const auto r = ZXing::ReadBarcode(view, hints);
    return r.isValid() ? r.text() : std::string();
}

// Gives the text of the first symbol zbar finds with every symbology switched on, or an empty
// string when it finds none.
std::string zbar_read(const QImage& image)
{
    using namespace zbar;
    QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    // zbar takes Y800 data as rows with no padding between them, so just the first width() bytes
    // of each scan line are copied.
    std::vector<unsigned char> pixels;
    pixels.reserve(std::size_t(grey.width()) * std::size_t(grey.height()));
    for (int y = 0; y < grey.height(); ++y)
        pixels.insert(pixels.end(), grey.constScanLine(y), grey.constScanLine(y) + grey.width());
    zbar_image_scanner_t* scanner = zbar_image_scanner_create();
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 1);
    zbar_image_t* img = zbar_image_create();
    zbar_image_set_format(img, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(img, unsigned(grey.width()), unsigned(grey.height()));
    // The null handler leaves the pixels owned by the vector, which therefore has to outlive the
    // zbar image.
    zbar_image_set_data(img, pixels.data(), pixels.size(), nullptr);
    std::string text;
    // The symbol's data belongs to the zbar objects, so it is copied into `text` before they are
    // destroyed.
    if (zbar_scan_image(scanner, img) > 0) text = zbar_symbol_get_data(zbar_image_first_symbol(img));
    zbar_image_destroy(img);
    zbar_image_scanner_destroy(scanner);
    return text;
}

class BitmapDecode : public kv::render::testing::RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        g_page_setup.width = 90;
        g_page_setup.height = 90;
        g_print_settings.paper_width = 100;
        g_print_settings.paper_height = 100;
        run.dpi = 300;
        // The 90 mm label is about 1063 pixels long at 300 dpi, so the page holds all of it.
        page.resize(1100, 1100);
        page.set_background_colour(0xFFFFFF);
    }
    gdi::ImageCanvas page;
    BitmapRun run;
};

struct LinearCase {
    const char* name;
    int type;
    const char* data;
    const char* formats;
    const char* expected;  // as zxing reads it
    const char* zbar;      // as zbar reads it; empty: zbar not asked
    bool bearer = false;
    // A value of 0 or more switches the add-on on and is stored as it is in addon_five.
    int addon = -1;  // -1 none, 0 two digits, 1 five digits
};

TEST_F(BitmapDecode, EveryLinearTypeAtEveryRotation)
{
    // The expected text differs from the data where the symbol adds or drops something. EAN-14
    // puts 01 before its 13 digits and the check digit 3 after them; Codabar loses its start and
    // stop letters A and B. The literal is split after \x1d because a hex escape would otherwise
    // take in the digits that follow.
    const LinearCase cases[] = {
        {"EAN-13", 24, "5901234123457", "EAN-13", "5901234123457", "5901234123457"},
        {"EAN-8", 23, "96385074", "EAN-8", "96385074", "96385074"},
        {"UPC-A", 25, "036000291452", "UPC-A|EAN-13", "036000291452", "036000291452"},
        {"UPC-E", 26, "4252614", "UPC-E|UPC-A|EAN-13", "04252614", "04252614"},
        {"UPC-E, number system 1", 27, "4252611", "UPC-E|UPC-A|EAN-13", "14252611", ""},
        {"GS1-128 C", 32, "0109501101530003", "Code128", "0109501101530003", ""},
        {"GS1-128 auto, two elements", 34, "010950110153000310ABC\x1d" "3103000123", "Code128",
         "010950110153000310ABC\x1d" "3103000123", ""},
        {"Code 128", 16, "Korvell-128", "Code128", "Korvell-128", "Korvell-128"},
        {"Code 39", 13, "KORVELL39", "Code39", "KORVELL39", "KORVELL39"},
        {"Codabar", 22, "A40156B", "Codabar", "40156", ""},
        {"Interleaved 2 of 5", 10, "12345670", "ITF", "12345670", ""},
        {"ITF-14 with bearer bars", 36, "1540014128876", "ITF", "15400141288763", "", true},
        {"Code 39 Extended", 14, "Korvell-39", "Code39", "Korvell-39", ""},
        {"Code 128 A", 15, "KORVELL-128A", "Code128", "KORVELL-128A", "KORVELL-128A"},
        {"Code 128 C", 17, "12345678", "Code128", "12345678", "12345678"},
        {"Code 128 auto", 33, "Abc123456", "Code128", "Abc123456", "Abc123456"},
        {"Code 93", 18, "KORVELL93", "Code93", "KORVELL93", "KORVELL93"},
        {"Code 93 Extended", 19, "Korvell93", "Code93", "Korvell93", ""},
        {"LOGMARS", 48, "KV-48", "Code39", "KV-48", "KV-48"},
        {"EAN-14", 38, "0950110153000", "Code128", "0109501101530003", ""},
        {"SSCC-18", 37, "09501101530000001", "Code128", "00095011015300000010", ""},
        {"EAN-13 with a two-digit add-on", 24, "590123412345712", "EAN-13", "5901234123457 12", "", false, 0},
        {"EAN-13 with a five-digit add-on", 24, "590123412345712345", "EAN-13", "5901234123457 12345", "", false, 1},
    };
    for (const int rotation : {0, 90, 180, 270}) {
        for (const LinearCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(rotation));
            // The last case's object must go, or both symbols would be drawn on the page and read
            // together.
            g_objects.clear();
            // A quarter turn swaps the box's sides, so the row of bars has 75 mm to run along at
            // every rotation.
            const bool vertical = rotation == 90 || rotation == 270;
            LabelObject b = vertical ? make_object(OBJ_BARCODE, 1000, 500, 2500, 8000)
                                     : make_object(OBJ_BARCODE, 500, 1000, 8000, 2500);
            auto& p = b.shape.barcode;
            p.type = c.type;
            p.data = c.data;
            p.rotation = rotation;
            // 10 mils at 300 dpi are exactly 3 pixels to a module.
            p.options.module_width = 10;
            p.options.ratio = 2.5f;
            // These three types get their data without the check digit: 1540014128876 is drawn as
            // 15400141288763. The EAN and UPC data above already ends in its own.
            p.options.check_digit = c.type == 36 || c.type == 37 || c.type == 38;
            if (c.addon >= 0) {
                p.options.ean.addon_on = true;
                p.options.ean.addon_five = c.addon;
                p.options.ean.addon_gap = 2;
            }
            p.back_colour = 0xFFFFFF;
            p.show_text = false;
            if (c.bearer) {
                p.bearer.show = 1;
                p.bearer.style = 0;
                p.bearer.quiet_width = 12;
                p.bearer.bar_width = 2;
            }
            g_objects.push_back(b);
            page.clear();
            // 1 means the label was drawn to its end; a label that stops early gives 0.
            ASSERT_EQ(draw_label_on_bitmap(page, run, 24, 1), 1);
            const QImage& img = page.image();
            EXPECT_EQ(zxing_read(img, c.formats, c.addon >= 0), c.expected);
            // Saves the page for viewing when KV_DUMP is set, even after a failed read, since
            // EXPECT_EQ does not stop the test. The directory has to exist already.
            if (std::getenv("KV_DUMP")) img.save(QString("/tmp/x/bd_%1_%2.png").arg(c.type).arg(rotation));
            if (*c.zbar) {
                EXPECT_EQ(zbar_read(img), c.zbar);
            }
        }
    }
}

// Calls paint_linear directly, without a label or a run, so the measured length and the pixel
// positions come from the painter alone.
TEST_F(BitmapDecode, Ean13AtTenMilsAnd300DpiMeasures339PixelsWithItsFirstBarAt33)
{
    // 95 modules of 3 pixels and 18 modules of quiet zone, 11 of them before the first bar.
    LinearBarcodeProps p;
    p.type = 24;
    p.data = "5901234123457";
    p.options.module_width = 10;
    p.options.ratio = 2.0f;
    p.back_colour = gdi::kNoColour;
    p.show_text = false;
    gdi::ImageCanvas c(500, 120, 0xFFFFFF);
    c.set_mm100_mapping(300, 300);
    // Label units (0.01 mm) in one pixel, about 8.47; a module of 10 mils is 25.4 units, which
    // makes 3 pixels.
    const double to_label = 2540.0 / 300;
    // The box is 480 pixels long, more than the symbol needs, so a length of 339 shows that the
    // modules set it and not the box. The last value is pixel_units, which keeps the element
    // widths to whole pixels.
    LinearSymbolRequest req{&p, {0, 0, float(480 * to_label), float(100 * to_label)}, 1.0, 1, false, to_label};
    bool drawn = false;
    const float len = paint_linear(c, req, drawn);
    ASSERT_TRUE(drawn);
    EXPECT_EQ(mm100_to_pixels(len, 300), 339);
    const QImage& img = c.image();
    int first = -1, last = -1;
    // Row 50 runs through the middle of the 100-pixel-high box; the scan keeps the first and last
    // dark pixel on it.
    for (int x = 0; x < img.width(); ++x)
        if (qGray(img.pixel(x, 50)) < 128) {
            if (first < 0) first = x;
            last = x;
        }
    EXPECT_EQ(first, 33);
    // The last dark pixel is 33 + 285 - 1 = 317, which leaves 21 pixels, or 7 modules, of quiet
    // zone up to 339.
    EXPECT_EQ(last - first + 1, 95 * 3);
    // The three-pixel modules: the start guard is bar, space, bar of one module each.
    for (int x = 33; x < 42; ++x) EXPECT_EQ(qGray(img.pixel(x, 50)) < 128, (x - 33) / 3 != 1) << x;
    EXPECT_EQ(zxing_read(img, "EAN-13"), "5901234123457");
    EXPECT_EQ(zbar_read(img), "5901234123457");
}

} // namespace
