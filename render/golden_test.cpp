// One fixture label holding every object kind, drawn by the designer pass, the
// template preview and the bitmap renderer, compared with small golden images.
// KORVELL_UPDATE_GOLDEN=1 writes the images anew.
#include "render/render_testing.h"
#include "render/renderers.h"
#include "document/testing/symbol_2d_setup.h"

// Has to stand before the ZXing header, which reads it: with it r.text() gives a UTF-8
// std::string, the type decode_all collects and the tests compare.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <QBuffer>

#include <dmtx.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

using namespace kv;
using namespace kv::render;
using kv::render::testing::make_object;

namespace {

// Reads the image twice, first for one linear symbol and then for every matrix symbol, and returns
// the valid texts in sorted order. Nothing readable gives an empty vector, so a symbol that fails
// to decode shows up as a missing text in the caller's comparison.
std::vector<std::string> decode_all(const QImage& image)
{
    // The view below only points into these pixels, so grey has to stay alive through both reads.
    // One byte per pixel is what ImageFormat::Lum expects.
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    // QImage pads its rows to a multiple of four bytes, so the row stride is passed on its own;
    // the width alone would shear an image whose width is not such a multiple.
    ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                          static_cast<int>(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setTryHarder(true);
    std::vector<std::string> out;
    // zxing-cpp's reader of several symbols stops on an assertion when it compares a linear
    // symbol read on several rows: the fixture's one linear symbol is read alone.
    hints.setFormats(ZXing::BarcodeFormat::LinearCodes);
    if (const auto r = ZXing::ReadBarcode(view, hints); r.isValid())
        out.push_back(r.text());
    hints.setFormats(ZXing::BarcodeFormat::MatrixCodes);
    for (const auto& r : ZXing::ReadBarcodes(view, hints))
        if (r.isValid())
            out.push_back(r.text());
    std::sort(out.begin(), out.end());
    return out;
}

// zxing-cpp's Data Matrix detector misses small synthetic symbols; libdmtx reads them.
std::string decode_datamatrix(const QImage& image)
{
    QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    // libdmtx is given tightly packed rows, while QImage pads each to four bytes. The crop used by
    // the first test is 177 pixels wide: 531 bytes of pixels in a row of 532, so the rows are
    // copied without their padding.
    std::vector<unsigned char> pixels;
    for (int y = 0; y < rgb.height(); ++y)
        pixels.insert(pixels.end(), rgb.constScanLine(y), rgb.constScanLine(y) + rgb.width() * 3);
    std::string text;
    // The DmtxImage keeps a pointer to these bytes and makes no copy, so the vector must neither
    // be resized nor die before dmtxImageDestroy.
    DmtxImage* img = dmtxImageCreate(pixels.data(), rgb.width(), rgb.height(), DmtxPack24bppRGB);
    DmtxDecode* dec = dmtxDecodeCreate(img, 1);
    // With no timeout the search goes on until it finds a region or has scanned the image. Just
    // the first region is tried: if none is found or it does not decode, the text stays empty and
    // the caller's comparison fails.
    if (DmtxRegion* reg = dmtxRegionFindNext(dec, nullptr)) {
        if (DmtxMessage* msg = dmtxDecodeMatrixRegion(dec, reg, DmtxUndefined)) {
            // The length comes from outputIdx, as the output buffer is a byte array and not a C
            // string to be measured by its terminator.
            text.assign(reinterpret_cast<const char*>(msg->output), msg->outputIdx);
            dmtxMessageDestroy(&msg);
        }
        dmtxRegionDestroy(&reg);
    }
    // The decoder refers to the image, so it goes first; region and message were released before
    // it for the same reason.
    dmtxDecodeDestroy(&dec);
    dmtxImageDestroy(&img);
    return text;
}

// Appends twenty objects to g_objects without clearing it and sets up the page. Positions are in
// 0.01 mm, so the page of 100 by 95 mm spans 10000 by 9500 units and every box lies inside it. The
// order counts: failures name objects by their number from 1, and the first test finds the Data
// Matrix as the last but one. A changed position, order or property needs new golden images.
void build_fixture()
{
    g_page_setup.width = 100;
    g_page_setup.height = 95;
    g_page_setup.colour = 0xFFFFFF;
    g_page_setup.pattern = 1;
    auto add = [](LabelObject o) { g_objects.push_back(std::move(o)); };
    LabelObject line = make_object(OBJ_LINE, 300, 300, 2500, 300);
    line.shape.line = {1, 2, 0x0000FF, true, true, 1};
    add(line);
    LabelObject dots = make_object(OBJ_LINE, 300, 600, 2500, 600);
    dots.shape.line = {3, 5, 0, false, false, 0};
    add(dots);
    LabelObject ell = make_object(OBJ_ELLIPSE, 300, 900, 1800, 1900);
    ell.shape.ellipse = {1, 1, 0, 0xFFFFFF, 6, 0x0000FF};
    add(ell);
    LabelObject rect = make_object(OBJ_RECTANGLE, 2000, 900, 3500, 1900);
    rect.shape.rectangle = {2, 0, 0xFF0000, COLOUR_NONE, 53, 0x008000, true, 300, 300};
    add(rect);
    LabelObject grad = make_object(OBJ_FILLED_RECT, 3700, 900, 5200, 1900);
    grad.shape.filled_rect = {{0x0000FF, 0xFF0000}, 3};
    add(grad);
    LabelObject dia = make_object(OBJ_DIAMOND, 5400, 900, 6900, 1900);
    dia.shape.diamond = {1, 1, 0, 0x00FFFF, 4, 0};
    add(dia);
    // Polygon and curve carry their place in their own points, so the box is left at zero;
    // object_region reads those points instead of the corners for these two kinds.
    LabelObject poly = make_object(OBJ_POLYGON, 0, 0, 0, 0);
    poly.shape.polygon = {{{7100, 900}, {8500, 1000}, {7600, 1900}}, 1, 1, 0, 0xC0C0C0, 1, 0};
    add(poly);
    LabelObject curve = make_object(OBJ_CURVE, 0, 0, 0, 0);
    curve.shape.curve = {1, 1, 0x800080, {{300, 2200}, {1200, 2900}, {2100, 2200}, {3000, 2900}}, 20};
    add(curve);
    const int rotations[4] = {0, 90, 180, 270};
    for (int i = 0; i < 4; ++i) {
        // The boxes are 450 units wide at steps of 700. Even in the preview the regions stay
        // apart: the first ends at pixel 141 + 4 = 145 and the second starts at 151 - 4 = 147, so
        // a fault in one rotation is not counted against its neighbour.
        LabelObject t = make_object(OBJ_TEXT, 3300 + i * 700.0f, 2200, 3750 + i * 700.0f, 2650);
        t.shape.text.text = "Ab中";
        t.shape.text.rotation = rotations[i];
        t.shape.text.text_colour = 0x000080;
        // Just the text turned by 90 degrees gets a background, so both the filled and the
        // unfilled case are in the image.
        t.shape.text.back_colour = i == 1 ? 0xC0FFC0 : COLOUR_NONE;
        add(t);
    }
    LabelObject para = make_object(OBJ_PARAGRAPH, 6300, 2200, 9500, 3400);
    para.shape.paragraph.lines = {"left line", "second line of a paragraph"};
    para.shape.paragraph.text_align = TA_CENTRE;
    para.shape.paragraph.back_colour = COLOUR_NONE;
    add(para);
    // The two halves differ in colour, so the mirroring set below is visible in the result. At 40
    // by 20 the picture has the 2:1 shape of its box of 2000 by 1000 units, so keeping the aspect
    // still fills the box.
    QImage img(40, 20, QImage::Format_RGB32);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            img.setPixel(x, y, x < 20 ? qRgb(200, 40, 40) : qRgb(40, 40, 200));
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    LabelObject pic = make_object(OBJ_PICTURE, 300, 3600, 2300, 4600);
    pic.shape.picture.source = PIC_EMBEDDED;
    pic.shape.picture.image = Bytes(png.begin(), png.end());
    pic.shape.picture.mirror_horizontal = true;
    pic.shape.picture.keep_aspect = true;
    pic.shape.picture.transparent_colour = COLOUR_NONE;
    add(pic);
    LabelObject ean = make_object(OBJ_BARCODE, 2700, 3600, 6000, 5200);
    ean.shape.barcode.type = 24;
    // The last digit is the check digit of the first twelve: 26 + 3 * 34 = 128, and 2 more makes a
    // multiple of 10. The tests look for all thirteen digits, so another number needs a matching
    // last digit.
    ean.shape.barcode.data = "6901234567892";
    ean.shape.barcode.options.module_width = 13;
    ean.shape.barcode.back_colour = 0xFFFFFF;
    add(ean);
    LabelObject qr = make_object(OBJ_2D_BARCODE, 7000, 3700, 9000, 5700);
    qr.shape.barcode_2d.type = 51;
    qr.shape.barcode_2d.data = "KORVELL";
    qr.shape.barcode_2d.module_size = 20;
    qr.shape.barcode_2d.back_colour = 0xFFFFFF;
    qr.shape.barcode_2d.qr = {1, 0, true, -1, 0, 0};
    add(qr);
    LabelObject ds = make_object(OBJ_DATA_SOURCE, 300, 5600, 900, 6200);
    ds.shape.data_source.kind = SRC_NONE;
    add(ds);
    LabelObject pdf = make_object(OBJ_2D_BARCODE, 300, 6700, 4000, 8200);
    pdf.shape.barcode_2d.type = 50;
    pdf.shape.barcode_2d.data = "PDF417 KORVELL";
    pdf.shape.barcode_2d.module_size = 13;
    pdf.shape.barcode_2d.back_colour = 0xFFFFFF;
    pdf.shape.barcode_2d.pdf417 = {2, -1, -1, 3, false};
    add(pdf);
    // Has to stay the last but one object, number 19 of 20: the first test crops the region of
    // g_objects[size - 1] for libdmtx.
    LabelObject dm = make_object(OBJ_2D_BARCODE, 4500, 6700, 6200, 8400);
    dm.shape.barcode_2d.type = 52;
    dm.shape.barcode_2d.data = "DM KORVELL";
    dm.shape.barcode_2d.module_size = 20;
    dm.shape.barcode_2d.back_colour = 0xFFFFFF;
    dm.shape.barcode_2d.data_matrix = {-1, 0};
    add(dm);
    // A MaxiCode box of the symbol's own size at 30 mils.
    LabelObject maxi = make_object(OBJ_2D_BARCODE, 6700, 6500, 9538, 9200);
    Barcode2DProps& m = maxi.shape.barcode_2d;
    m.type = 53;
    m.module_size = 30;
    m.back_colour = 0xFFFFFF;
    kv::testing::set_test_maxicode(m.maxicode);
    add(maxi);
}

// The pixel rectangle an object's record places it in on a target drawn at `scale`
// pixels per label unit, with a margin for pens, arrow heads and glyph overhang.
QRect object_region(const LabelObject& o, double scale)
{
    std::vector<PointF> points(o.shape.corners.begin(), o.shape.corners.end());
    if (o.shape.kind == OBJ_POLYGON)
        points = o.shape.polygon.points;
    if (o.shape.kind == OBJ_CURVE)
        points = o.shape.curve.points;
    // Takes the first point as the starting box, so the object must have at least one point.
    float x1 = points[0].x, x2 = x1, y1 = points[0].y, y2 = y1;
    for (const PointF& p : points) {
        x1 = std::min(x1, p.x);
        x2 = std::max(x2, p.x);
        y1 = std::min(y1, p.y);
        y2 = std::max(y2, p.y);
    }
    const int margin = 4;
    // Both corners belong to the rectangle. The fixture's rectangle, 2000..3500 by 900..1900, in
    // the preview: x from 75 - 4 = 71 to 132 + 4 = 136 and y from 34 - 4 = 30 to 71 + 4 = 75,
    // which is 66 by 46 pixels.
    return QRect(QPoint(int(x1 * scale) - margin, int(y1 * scale) - margin),
                 QPoint(int(x2 * scale) + margin, int(y2 * scale) + margin));
}

// Counts within the part of the area that lies on got. want is read at the same coordinates, so it
// must be at least as large; check() asserts equal sizes before it gets here.
int differing_pixels(const QImage& got, const QImage& want, const QRect& area)
{
    int differ = 0;
    const QRect r = area.intersected(got.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb a = got.pixel(x, y), b = want.pixel(x, y);
            // The three channel differences are summed and alpha is ignored. A grey step of 20 in
            // each channel gives 60 and still passes, a step of 21 gives 63 and counts.
            if (std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 60)
                ++differ;
        }
    return differ;
}

// The objects whose region differs from the golden image by more than a glyph edge's
// rounding, and "whole image" when the picture as a whole does.
std::vector<std::string> golden_differences(const QImage& got, const QImage& want, double scale)
{
    std::vector<std::string> out;
    // g_objects counts from 1. The regions come from the list as it is at the time of the call, so
    // it must hold the complete fixture, whatever was drawn.
    for (int32_t i = 1; i <= g_objects.size(); ++i) {
        const QRect region = object_region(g_objects[i], scale);
        const int differ = differing_pixels(got, want, region);
        // Two pixels plus half a percent of the region: the rectangle's 66 by 46 preview region
        // has 3036 pixels and may differ in 2 + 15 = 17. The constant keeps very small regions
        // from failing on a single edge pixel.
        const int allowed = 2 + region.width() * region.height() / 200;
        if (differ > allowed)
            out.push_back("object " + std::to_string(i) + ": " + std::to_string(differ) + " of " +
                          std::to_string(region.width() * region.height()) + " pixels differ");
    }
    // Catches what falls outside the object regions, such as a stray line. The limit is a quarter
    // of a percent: 1520 pixels on the designer's 800 by 760.
    if (differing_pixels(got, want, got.rect()) > got.width() * got.height() / 400)
        out.push_back("whole image");
    return out;
}

// Pixels per label unit of the three targets of the fixture.
constexpr double kDesignerScale = 2 * 96 / 2540.0;
// A label unit is 0.01 mm, 2540 to the inch. This goes with the g_zoom of 1 in draw_preview, as
// the factor 2 above goes with the g_zoom of 2 in draw_designer; a change to one needs the other.
constexpr double kPreviewScale = 96 / 2540.0;
// Has to match run.dpi in draw_bitmap, or the regions would miss their objects.
constexpr double kBitmapScale = 300 / 2540.0;

// Further texts in got are allowed, because decode_all may also read the fixture's other matrix
// symbols, which the tests do not require of it.
bool contains_all(const std::vector<std::string>& got, std::initializer_list<const char*> want)
{
    for (const char* w : want)
        if (std::find(got.begin(), got.end(), w) == got.end())
            return false;
    return true;
}

// Draws the current globals on a chosen target and compares the image with its golden file. The
// draw methods have to be public: each TEST_F body is a derived class, and the second test takes
// their addresses as &Golden::draw_designer, which C++ refuses for a protected member.
class Golden : public kv::render::testing::RenderTest {
protected:
    static std::string golden_path(const std::string& name)
    {
        const auto dir = std::filesystem::path(std::getenv("KORVELL_SOURCE_DIR") ? std::getenv("KORVELL_SOURCE_DIR")
                                                                                   : ".") / "render/testdata";
        return (dir / ("golden_" + name + ".png")).string();
    }
    // The ASSERT macros need a void function and leave just this one, so after a missing or
    // wrongly sized golden the test still goes on to its next target.
    void check(const QImage& got, const std::string& name, double scale)
    {
        const std::string path = golden_path(name);
        // Whether the variable exists decides, not its value, so setting it to 0 also writes. In
        // that mode nothing is compared.
        if (std::getenv("KORVELL_UPDATE_GOLDEN")) {
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
            ASSERT_TRUE(got.save(QString::fromStdString(path)));
            return;
        }
        QImage want(QString::fromStdString(path));
        ASSERT_FALSE(want.isNull()) << path;
        ASSERT_EQ(want.size(), got.size()) << name;
        // A non-fatal failure for each entry, so one run names all the differing objects.
        for (const std::string& d : golden_differences(got, want, scale))
            ADD_FAILURE() << name << ": " << d;
    }
public:
    // The fixture on the three targets: designer pass, template preview, page bitmap.
    QImage draw_designer()
    {
        g_zoom = 2;
        // At this zoom the fixture's label takes about 756 by 718 pixels, which the canvases must
        // hold. The finished image is then taken from back.
        for (gdi::ImageCanvas* c : {&main, &back, &work2})
            c->resize(800, 760);
        draw_all_objects();
        return back.image();
    }
    QImage draw_preview()
    {
        // draw_designer leaves g_zoom at 2, and both tests call it before this.
        g_zoom = 1;
        gdi::ImageCanvas preview;
        return render_label_preview(preview);
    }
    QImage draw_bitmap()
    {
        gdi::ImageCanvas page(1200, 1140, 0xFFFFFF);
        BitmapRun run;
        run.dpi = 300;
        EXPECT_EQ(draw_label_on_bitmap(page, run, 24, 1), 1);
        return page.image();
    }
};

} // namespace

TEST_F(Golden, EveryKindOnEveryTarget)
{
    build_fixture();
    const QImage designer = draw_designer();
    check(designer, "designer", kDesignerScale);
    EXPECT_TRUE(contains_all(decode_all(designer), {"6901234567892", "KORVELL", "PDF417 KORVELL"}))
        << ::testing::PrintToString(decode_all(designer));
    const QRect dm_area = object_region(g_objects[g_objects.size() - 1], kDesignerScale);
    // The extra 20 pixels give the reader blank surroundings. The crop runs from x 316 to 492,
    // between the PDF417 box ending near 302 and the MaxiCode box starting near 506, so it holds a
    // single symbol.
    EXPECT_EQ(decode_datamatrix(designer.copy(dm_area.adjusted(-20, -20, 20, 20))), "DM KORVELL");

    check(draw_preview(), "preview", kPreviewScale);

    const QImage bitmap = draw_bitmap();
    check(bitmap, "bitmap", kBitmapScale);
    EXPECT_TRUE(contains_all(decode_all(bitmap), {"6901234567892", "KORVELL", "PDF417 KORVELL"}))
        << ::testing::PrintToString(decode_all(bitmap));
}

// The comparison sees each object: with any one object left out, the goldens differ in
// that object's region, on every target.
TEST_F(Golden, ComparisonSeesEveryMissingObject)
{
    if (std::getenv("KORVELL_UPDATE_GOLDEN"))
        GTEST_SKIP() << "the goldens are being written";
    build_fixture();
    // The master copy: g_objects is cleared and refilled twice for each object left out.
    const std::vector<LabelObject> all(g_objects.begin(), g_objects.end());
    struct Target {
        const char* name;
        double scale;
        QImage (Golden::*draw)();
    } targets[] = {{"designer", kDesignerScale, &Golden::draw_designer},
                   {"preview", kPreviewScale, &Golden::draw_preview},
                   {"bitmap", kBitmapScale, &Golden::draw_bitmap}};
    for (const Target& t : targets) {
        const QImage want(QString::fromStdString(golden_path(t.name)));
        ASSERT_FALSE(want.isNull()) << t.name;
        for (std::size_t left_out = 0; left_out < all.size(); ++left_out) {
            // Data sources show in the designer and the preview only; a page never prints them.
            if (t.draw == &Golden::draw_bitmap && all[left_out].shape.kind == OBJ_DATA_SOURCE)
                continue;
            g_objects.clear();
            for (std::size_t k = 0; k < all.size(); ++k)
                g_objects.push_back(k == left_out ? LabelObject{} : all[k]); // keeps the numbering
            const QImage got = (this->*t.draw)();
            // The full list has to be back before the comparison, since golden_differences takes
            // its regions from g_objects; with the blank still in place, the missing object's own
            // region would not be examined.
            g_objects.clear();
            for (const LabelObject& o : all)
                g_objects.push_back(o);
            const std::vector<std::string> d = golden_differences(got, want, t.scale);
            // The colon closes the number, so that "object 1:" does not match an entry for object
            // 12. Other objects may differ as well where regions overlap; what is required is an
            // entry for this one.
            const std::string mark = "object " + std::to_string(left_out + 1) + ":";
            EXPECT_TRUE(std::any_of(d.begin(), d.end(), [&](const std::string& s) { return s.rfind(mark, 0) == 0; }))
                << t.name << ": object " << left_out + 1 << " (kind " << all[left_out].shape.kind
                << ") left out unseen";
        }
    }
}

// Every 2-D type drawn by the designer pass reads back with its text.
TEST_F(Golden, TwoDimensionalSymbolsDecodeFromTheDesigner)
{
    struct Case {
        int type;
        const char* text;
    } cases[] = {{50, "PDF417 KORVELL"}, {51, "QR KORVELL"}, {52, "DM KORVELL"}};
    for (const Case& k : cases) {
        // Each case starts from an empty label, so the single symbol is the only text that can be
        // read.
        kv::reset_document_globals();
        g_page_setup.width = 60;
        g_page_setup.height = 40;
        g_page_setup.colour = 0xFFFFFF;
        g_page_setup.pattern = 1;
        LabelObject o = make_object(OBJ_2D_BARCODE, 500, 500, 4500, 3500);
        o.shape.barcode_2d.type = k.type;
        o.shape.barcode_2d.data = k.text;
        o.shape.barcode_2d.module_size = 20;
        o.shape.barcode_2d.back_colour = 0xFFFFFF;
        // Set in every case, though just type 52 is a Data Matrix. Unlike in build_fixture, the
        // PDF417 and QR options keep their defaults here.
        o.shape.barcode_2d.data_matrix = {-1, 0};
        g_objects.push_back(o);
        g_zoom = 2;
        for (gdi::ImageCanvas* c : {&main, &back, &work2})
            c->resize(600, 400);
        draw_all_objects();
        if (k.type == 52)
            EXPECT_EQ(decode_datamatrix(back.image()), k.text);
        else
            EXPECT_EQ(decode_all(back.image()), (std::vector<std::string>{k.text})) << k.type;
    }
}
