#include "render/barcodes.h"
#include "barcode/paint/testing/paint_test_support.h"
#include "data/counting.h"
#include "data/fetch.h"
#include "platform/text/shell_services.h"
#include "document/barcode_types.h"
#include "document/hooks.h"
#include "render/render_testing.h"
#include "render/renderers.h"
#include "vardata/core/serial_counter.h"

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>
#include <dmtx.h>

#include <QTemporaryDir>

#include <fstream>
#include <set>

using namespace kv;
using namespace kv::render;
using kv::render::testing::make_object;

namespace {

std::string decode(const QImage& image, const char* formats)
{
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                          static_cast<int>(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormatsFromString(formats));
    hints.setTryHarder(true);
    const auto r = ZXing::ReadBarcode(view, hints);
    return r.isValid() ? r.text() : std::string();
}

// zxing-cpp's Data Matrix detector misses small synthetic symbols; libdmtx reads them.
std::string decode_datamatrix(const QImage& image)
{
    QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    std::vector<unsigned char> pixels;
    for (int y = 0; y < rgb.height(); ++y)
        pixels.insert(pixels.end(), rgb.constScanLine(y), rgb.constScanLine(y) + rgb.width() * 3);
    std::string text;
    DmtxImage* img = dmtxImageCreate(pixels.data(), rgb.width(), rgb.height(), DmtxPack24bppRGB);
    DmtxDecode* dec = dmtxDecodeCreate(img, 1);
    if (DmtxRegion* reg = dmtxRegionFindNext(dec, nullptr)) {
        if (DmtxMessage* msg = dmtxDecodeMatrixRegion(dec, reg, DmtxUndefined)) {
            text.assign(reinterpret_cast<const char*>(msg->output), msg->outputIdx);
            dmtxMessageDestroy(&msg);
        }
        dmtxRegionDestroy(&reg);
    }
    dmtxDecodeDestroy(&dec);
    dmtxImageDestroy(&img);
    return text;
}

class BitmapRenderer : public kv::render::testing::RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        g_page_setup.width = 10;
        g_page_setup.height = 10;
        g_print_settings.paper_width = 100;
        g_print_settings.paper_height = 100;
        run.printed_across = run.printed_down = 10000;  // the paper, 0.01 mm
        run.dpi = 300;
        page.resize(600, 600);
        page.set_background_colour(0xFFFFFF);
        page.clear();
    }
    int draw(int copy = 1) { return draw_label_on_bitmap(page, run, 24, copy); }
    LabelObject serial_text(int step, int threshold)
    {
        LabelObject t = make_object(OBJ_TEXT, 0, 0, 100, 100);
        t.shape.text.content_mode = CONTENT_SERIAL;
        t.shape.text.serial.step = step;
        t.shape.text.serial.threshold_on = threshold > 0;
        t.shape.text.serial.threshold = threshold;
        t.shape.text.text = "000";
        vardata::serial_set_start(t.shape.text.serial.counter, "000", 10, t.shape.text.serial.code_table);
        t.shape.text.back_colour = COLOUR_NONE;
        return t;
    }
    gdi::ImageCanvas page;
    BitmapRun run;
};

} // namespace

TEST_F(BitmapRenderer, LabelBoxConvertsSumsNotParts)
{
    run.label_origin_x = 1045;
    g_page_setup.colour = 0x0000FF;
    EXPECT_EQ(draw(), 1);
    const QImage img = page.image();
    EXPECT_EQ(rgb_pixel(img, 123, 5), q(0x0000FF));
    EXPECT_EQ(rgb_pixel(img, 241, 5), q(0x0000FF));
    EXPECT_EQ(rgb_pixel(img, 242, 5), q(0xFFFFFF)); // right edge 242, not 123 + 118
    EXPECT_EQ(rgb_pixel(img, 122, 5), q(0xFFFFFF));
}

TEST_F(BitmapRenderer, WhitePlainPageIsNotPaintedButClips)
{
    g_page_setup.shape = 1; // ellipse
    LabelObject f = make_object(OBJ_FILLED_RECT, -500, -500, 1500, 1500);
    f.shape.filled_rect = {{0xFF0000, 0xFF0000}, 0};
    g_objects.push_back(f);
    EXPECT_EQ(draw(), 1);
    const QImage img = page.image();
    EXPECT_EQ(rgb_pixel(img, 59, 59), q(0xFF0000));   // inside the ellipse
    EXPECT_EQ(rgb_pixel(img, 3, 3), q(0xFFFFFF));     // corner outside it
    EXPECT_EQ(rgb_pixel(img, 200, 200), q(0xFFFFFF)); // far outside the label
}

// A shape code the program does not know (a file may hold any) is a rectangle on every
// output, as the page view has always shown it: painted and clipping (it drew nothing
// and clipped nothing on the label pages before).
TEST_F(BitmapRenderer, AnUnknownShapeCodeIsARectangle)
{
    for (const int32_t code : {7, -1}) {
        g_page_setup.shape = code;
        g_page_setup.colour = 0x00FF00;
        page.clear();
        EXPECT_EQ(draw(), 1);
        QImage img = page.image();
        EXPECT_EQ(rgb_pixel(img, 3, 3), q(0x00FF00)) << code;     // painted to its corner
        EXPECT_EQ(rgb_pixel(img, 200, 200), q(0xFFFFFF)) << code; // far outside the label not
    }
    g_page_setup.colour = 0xFFFFFF;
    LabelObject f = make_object(OBJ_FILLED_RECT, -500, -500, 1500, 1500);
    f.shape.filled_rect = {{0xFF0000, 0xFF0000}, 0};
    g_objects.push_back(f);
    page.clear();
    EXPECT_EQ(draw(), 1);
    const QImage img = page.image();
    EXPECT_EQ(rgb_pixel(img, 3, 3), q(0xFF0000));     // the corner is inside the clip
    EXPECT_EQ(rgb_pixel(img, 200, 200), q(0xFFFFFF)); // outside the label it is not
}

TEST_F(BitmapRenderer, CutMarkSetsAt254Dpi)
{
    run.dpi = 254;
    g_page_setup.width = 20;
    g_page_setup.height = 20;
    run.label_origin_x = 1000;
    run.label_origin_y = 1000;
    run.cut_line_colour = 0xFF0000;
    run.outer_cut_lines = true;
    run.outer_cut_offset = 10; // 1 mm, already in pixels
    run.row_count = 1;
    run.column_count = 1;
    run.row_index = 0;
    run.column_index = 1; // stepped on past the only slot
    EXPECT_EQ(draw(), 1);
    QImage img = page.image();
    // L = T = 100, R = B = 300; n = 30 pixels, line width 3 pixels.
    EXPECT_EQ(rgb_pixel(img, 100, 60), q(0xFF0000));
    EXPECT_EQ(rgb_pixel(img, 100, 89), q(0xFF0000));
    EXPECT_EQ(rgb_pixel(img, 100, 95), q(0xFFFFFF)); // the gap d
    EXPECT_EQ(rgb_pixel(img, 320, 300), q(0xFF0000));
    EXPECT_EQ(rgb_pixel(img, 200, 200), q(0xFFFFFF));
    int width = 0;
    for (int x = 95; x < 106; ++x)
        width += rgb_pixel(img, x, 75) == q(0xFF0000);
    EXPECT_EQ(width, 3);

    // The border wins over every other decoration.
    page.clear();
    run.print_border = true;
    run.inner_cut_lines = true;
    EXPECT_EQ(draw(), 1);
    img = page.image();
    EXPECT_EQ(rgb_pixel(img, 200, 100), q(0xFF0000));
    EXPECT_EQ(rgb_pixel(img, 100, 75), q(0xFFFFFF));

    page.clear();
    run.print_border = false;
    run.inner_cut_lines = false;
    run.outer_cut_lines = false;
    run.cut_points = true;
    EXPECT_EQ(draw(), 1);
    img = page.image();
    EXPECT_EQ(rgb_pixel(img, 100, 100), q(0xFF0000));
    EXPECT_EQ(rgb_pixel(img, 299, 299), q(0xFF0000));
    EXPECT_EQ(rgb_pixel(img, 105, 100), q(0xFFFFFF)); // radius 3
}

TEST_F(BitmapRenderer, FieldTextsFollowTheFetchRules)
{
    // A text source of two lines, fetched through the run's connection cache.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string lines = dir.filePath("lines.txt").toStdString();
    std::ofstream(lines, std::ios::binary) << "first\r\nsecond\r\n";
    auto filled = [](float x, int32_t colour) {
        LabelObject f = make_object(OBJ_FILLED_RECT, x, 0, x + 200, 200);
        f.shape.filled_rect = {{colour, colour}, 0};
        return f;
    };
    g_objects.push_back(filled(0, 0x0000FF));
    g_objects.push_back(filled(300, 0x00FF00));
    LabelObject t = make_object(OBJ_TEXT, 0, 500, 300, 700);
    t.shape.text.content_mode = CONTENT_FIELD;
    t.shape.text.binding.source_name = "lines";
    t.shape.text.binding.field_position = 1;
    t.shape.text.font.face = "Arial";
    t.shape.text.char_height = -150;
    t.shape.text.text_colour = 0;
    t.shape.text.back_colour = COLOUR_NONE;
    g_objects.push_back(t);
    g_objects.push_back(filled(600, 0xFF0000));
    LabelObject source;
    source.name = "lines";
    source.shape.kind = OBJ_DATA_SOURCE;
    source.shape.data_source.kind = SRC_TEXT;
    source.shape.data_source.text.path = lines;
    g_objects.push_back(source);
    std::vector<std::string> shown;
    reset_document_hooks();
    reset_shell_services();
    shell_services().show_error = [&shown](const std::string& m) { shown.push_back(m); };
    data::count_all_source_records();
    ASSERT_EQ(g_objects[5].shape.data_source.record_count, 2);
    data::prepare_print_run();
    auto fetch_record = [this](int32_t record) {
        run.record_values.assign(size_t(g_objects.size()), data::FetchResult{});
        run.record_values[2] = data::fetch_field_value(3, record, false);
    };
    // Dark pixels where the text stands (the box is 0-35 px across, 59-83 down).
    auto text_ink = [this]() {
        const QImage img = page.image();
        int n = 0;
        for (int y = 55; y < 90; ++y)
            for (int x = 0; x < 110; ++x)
                n += qGray(img.pixel(x, y)) < 100 ? 1 : 0;
        return n;
    };

    // A value: the text is drawn, and everything after it.
    fetch_record(1);
    ASSERT_EQ(int(run.record_values[2].status), int(data::FetchStatus::ok));
    EXPECT_EQ(run.record_values[2].text, "first");
    EXPECT_EQ(draw(), 1);
    EXPECT_GT(text_ink(), 20);
    EXPECT_GT(count(page.image(), q(0xFF0000)), 0);

    // Beyond the source's records: the text is left out, the label goes on.
    page.clear();
    fetch_record(3);
    ASSERT_EQ(int(run.record_values[2].status), int(data::FetchStatus::empty));
    EXPECT_EQ(draw(), 1);
    EXPECT_EQ(text_ink(), 0);
    EXPECT_GT(count(page.image(), q(0xFF0000)), 0);
    EXPECT_TRUE(shown.empty());

    // The binding names a source that is gone: the label stops at the text.
    page.clear();
    run.print_border = true;
    g_objects[3].shape.text.binding.source_name = "gone";
    fetch_record(1);
    ASSERT_EQ(int(run.record_values[2].status), int(data::FetchStatus::failed));
    EXPECT_EQ(shown.size(), 1u);  // the data layer reported it
    EXPECT_EQ(draw(), 0);
    const QImage img = page.image();
    EXPECT_GT(count(img, q(0x0000FF)), 0);
    EXPECT_GT(count(img, q(0x00FF00)), 0);
    EXPECT_EQ(count(img, q(0xFF0000)), 0); // nothing after the failed object
    EXPECT_EQ(count(img, q(0)), 0);        // no border either
    data::close_source_connections();
    reset_document_hooks();
    reset_shell_services();
}

// At rotation 0 the page bitmap turns the text by the font's stored angle; the other
// rotations set their own.
TEST_F(BitmapRenderer, TextAtRotationZeroKeepsTheStoredAngle)
{
    struct Case {
        int rotation;
        int escapement;
        bool upright; // ink taller than wide
    } cases[] = {{0, 0, false}, {0, 900, true}, {0, 2700, true}, {90, 0, true}, {90, 1800, true}};
    g_page_setup.width = 40;
    g_page_setup.height = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rotation << " / " << c.escapement);
        g_objects.clear();
        LabelObject t = make_object(OBJ_TEXT, 1500, 1500, 1700, 1700);
        t.shape.text.text = "一";
        t.shape.text.font.size = 24;
        t.shape.text.font.escapement = c.escapement;
        t.shape.text.rotation = c.rotation;
        t.shape.text.back_colour = COLOUR_NONE;
        g_objects.push_back(t);
        page.clear();
        draw();
        const QRect ink = kv::testing::dark_bounds(page.image());
        ASSERT_FALSE(ink.isNull()) << "no text drawn";
        EXPECT_EQ(ink.height() > ink.width(), c.upright) << ink.width() << " x " << ink.height();
    }
}

TEST_F(BitmapRenderer, SerialRestartComesFromTheLabelNumber)
{
    g_objects.push_back(serial_text(1, 10));
    g_print_settings.page_numbers.mark_object = 1;
    std::vector<std::string> seen;
    for (int label = 1; label <= 12; ++label) {
        run.record_number = label;
        draw();
        seen.push_back(run.first_mark_text);
    }
    EXPECT_EQ(seen.front(), "000");
    EXPECT_EQ(seen[9], "009");
    EXPECT_EQ(seen[10], "000");
    EXPECT_EQ(seen[11], "001");
    // A label reached without drawing the ones before it (page range, start position).
    reset_document_globals();
    g_page_setup.width = 10;
    g_page_setup.height = 10;
    g_objects.push_back(serial_text(1, 10));
    g_print_settings.page_numbers.mark_object = 1;
    run.record_number = 37;
    draw();
    EXPECT_EQ(run.first_mark_text, "006");
    // Per copy: the copies of a record count, starting again with every record.
    g_objects[1].shape.text.serial.per_copy = 1;
    g_objects[1].shape.text.serial.threshold_on = false;
    draw(3);
    EXPECT_EQ(run.first_mark_text, "002");
    // Counting down below zero leaves the object out.
    g_objects[1].shape.text.serial.direction = 1;
    run.first_mark_text = "unchanged";
    draw(2);
    EXPECT_EQ(run.first_mark_text, "unchanged");
}

TEST_F(BitmapRenderer, HiddenNotPrintableAndHeaderObjectsAreLeftOut)
{
    auto filled = [](const char* name, float x, int32_t colour) {
        LabelObject f = make_object(OBJ_FILLED_RECT, x, 0, x + 100, 100);
        f.name = name;
        f.shape.filled_rect = {{colour, colour}, 0};
        return f;
    };
    g_objects.push_back(filled("a", 0, 0x0000FF));
    g_objects.push_back(filled("b", 200, 0x00FF00));
    g_objects.last().not_printable = true;
    g_objects.push_back(filled("文字1", 400, 0xFF0000));
    g_objects.last().shape.alias = "A";
    g_objects.push_back(filled("c", 600, 0x00FFFF));
    g_objects.push_back(filled("header", 800, 0xFF00FF));
    g_print_settings.page_header_on = 1;
    g_print_settings.page_header.header_kind = 1;
    g_print_settings.page_header.object_name = "文字1(A)";
    EXPECT_EQ(draw(), 1);
    QImage img = page.image();
    EXPECT_GT(count(img, q(0x0000FF)), 0);
    EXPECT_EQ(count(img, q(0x00FF00)), 0);
    EXPECT_EQ(count(img, q(0xFF0000)), 0);
    EXPECT_GT(count(img, q(0xFF00FF)), 0);
    // Header-file objects end the walk.
    page.clear();
    g_print_settings.page_header.header_kind = 2;
    run.header_objects_start = 4;
    EXPECT_EQ(draw(), 1);
    img = page.image();
    EXPECT_GT(count(img, q(0xFF0000)), 0);
    EXPECT_EQ(count(img, q(0x00FFFF)), 0);
    EXPECT_EQ(count(img, q(0xFF00FF)), 0);
}

// The header window lists an object whose alias is its own name by the name alone; the
// labels still leave that object to the header.
TEST_F(BitmapRenderer, HeaderObjectWhoseAliasIsItsNameIsLeftOut)
{
    LabelObject f = make_object(OBJ_FILLED_RECT, 0, 0, 100, 100);
    f.name = "文字1";
    f.shape.alias = "文字1";
    f.shape.filled_rect = {{0xFF0000, 0xFF0000}, 0};
    g_objects.push_back(f);
    g_print_settings.page_header_on = 1;
    g_print_settings.page_header.header_kind = 1;
    g_print_settings.page_header.object_name = "文字1";
    EXPECT_EQ(draw(), 1);
    EXPECT_EQ(count(page.image(), q(0xFF0000)), 0);
}

TEST_F(BitmapRenderer, MissingLinkedPictureWarnsOncePerRun)
{
    LabelObject p = make_object(OBJ_PICTURE, 0, 0, 500, 500);
    p.shape.picture.source = PIC_LINKED;
    p.shape.picture.path = "/nonexistent/picture.png";
    g_objects.push_back(p);
    g_objects.push_back(p);
    int messages = 0;
    std::string text;
    run.show_error = [&](const std::string& t) {
        ++messages;
        text = t;
    };
    draw();
    draw();
    EXPECT_EQ(messages, 1);
    EXPECT_NE(text.find("“/nonexistent/picture.png”"), std::string::npos);
    run.picture_error_shown = 0; // the next run
    draw();
    EXPECT_EQ(messages, 2);
}

TEST_F(BitmapRenderer, LinearBarcodesDecodeOnEveryTarget)
{
    g_page_setup.width = 60;
    g_page_setup.height = 30;
    LabelObject b = make_object(OBJ_BARCODE, 300, 300, 3000, 1800);
    b.shape.barcode.type = 24;
    b.shape.barcode.data = "6901234567892";
    b.shape.barcode.content_mode = CONTENT_FIELD;
    b.shape.barcode.options.module_width = 13;
    b.shape.barcode.options.ratio = 2;
    b.shape.barcode.back_colour = 0xFFFFFF;
    b.shape.barcode.show_text = false;
    g_objects.push_back(b);
    // Bitmap: the record's 12 digits get their check digit, the symbol fills the box.
    run.record_values = {{data::FetchStatus::ok, "400638133393"}};
    page.resize(800, 400);
    page.clear();
    EXPECT_EQ(draw(), 1);
    EXPECT_EQ(decode(page.image(), "EAN-13"), "4006381333931");
    // Designer: stored data, the box follows the symbol.
    g_zoom = 4; // modules of about five screen pixels
    main.resize(1200, 800);
    back.resize(1200, 800);
    work2.resize(1200, 800);
    g_view.field_display_mode = 0;
    draw_all_objects();
    EXPECT_EQ(decode(back.image(), "EAN-13"), "6901234567892");
    const float length = g_objects[1].shape.corners[1].x - g_objects[1].shape.corners[0].x;
    EXPECT_GT(length, 95 * 13 * 2.54f * 0.9f);
    EXPECT_FLOAT_EQ(g_objects[1].shape.corners[1].y, 1800);
    // A field-bound object shows the dotted red frame in the designer.
    EXPECT_GT(count(back.image(), q(0x0000FF)), 10);
}

TEST_F(BitmapRenderer, SupervisionCodeTakesItsAiOnlyFromTheObjectsDataOnEveryTarget)
{
    // A record of 20 digits gets the AI that the object's own data carries in
    // front of its 20 digits, and no invented one when it carries none.
    struct Case {
        const char* object_data;
        const char* expected;
    };
    const Case cases[] = {
        {"1012345678901234567890", "1081234567890123456789"},
        {"12345678901234567890", "81234567890123456789"},
    };
    g_page_setup.width = 80;
    g_page_setup.height = 30;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.object_data);
        g_objects.clear();
        LabelObject b = make_object(OBJ_BARCODE, 300, 300, 7000, 1800);
        b.shape.barcode.type = 35;
        b.shape.barcode.data = c.object_data;
        b.shape.barcode.content_mode = CONTENT_FIELD;
        b.shape.barcode.options.module_width = 10;
        b.shape.barcode.options.ratio = 2;
        b.shape.barcode.back_colour = 0xFFFFFF;
        b.shape.barcode.show_text = false;
        g_objects.push_back(b);
        run.record_values = {{data::FetchStatus::ok, "81234567890123456789"}};
        page.resize(1000, 400);
        page.clear();
        EXPECT_EQ(draw(), 1);
        EXPECT_EQ(decode(page.image(), "Code128"), c.expected);
        // The designer showing the current record's value draws the symbol the print does.
        LabelObject src = make_object(OBJ_DATA_SOURCE, 0, 0, 0, 0);
        src.name = "db";
        src.shape.data_source.kind = SRC_TEXT;
        src.shape.data_source.first_record = {"81234567890123456789"};
        g_objects.push_back(src);
        g_objects[1].shape.barcode.binding = {"db", "f", 1, false, "", ""};
        g_zoom = 4;
        main.resize(2000, 800);
        back.resize(2000, 800);
        work2.resize(2000, 800);
        g_view.field_display_mode = 2;
        draw_all_objects();
        // Without the dotted red frame of a field-bound object, which touches the bars.
        QImage shown = back.image().convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QRgb px = shown.pixel(x, y);
                if (qRed(px) != qGreen(px) || qGreen(px) != qBlue(px))
                    shown.setPixel(x, y, qRgb(255, 255, 255));
            }
        EXPECT_EQ(decode(shown, "Code128"), c.expected) << "designer";
    }
}

TEST_F(BitmapRenderer, SerialEanAddOnDigitsAreTheOnesEveryTargetDraws)
{
    // The add-on digits follow the main number in the object's data; data of
    // another length (a longer add-on kept from before, or a short one) must
    // give the same add-on on a bitmap as in the designer.
    struct Case {
        const char* data;
        int five;
        const char* addon;
    };
    const Case cases[] = {
        {"690123456789212345", 0, "12"},
        {"69012345678921", 0, "10"},
        {"690123456789212", 1, "12000"},
        {"690123456789298765", 1, "98765"},
    };
    g_page_setup.width = 60;
    g_page_setup.height = 30;
    auto decode_with_addon = [](const QImage& image) {
        const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
        ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                              static_cast<int>(grey.bytesPerLine()));
        ZXing::DecodeHints hints;
        hints.setFormats(ZXing::BarcodeFormat::EAN13);
        hints.setTryHarder(true);
        hints.setEanAddOnSymbol(ZXing::EanAddOnSymbol::Require);
        const auto r = ZXing::ReadBarcode(view, hints);
        return r.isValid() ? r.text() : std::string();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        g_objects.clear();
        LabelObject b = make_object(OBJ_BARCODE, 300, 300, 5000, 1800);
        auto& p = b.shape.barcode;
        p.type = 24;
        p.data = c.data;
        p.content_mode = CONTENT_SERIAL;
        p.serial.step = 1;
        vardata::serial_set_start(p.serial.counter, "400638133393", 10, p.serial.code_table);
        p.options.module_width = 13;
        p.options.ratio = 2;
        p.options.ean.addon_on = true;
        p.options.ean.addon_five = c.five;
        p.options.ean.addon_gap = 2;  // with the main symbol's 7 quiet modules
        p.options.ean.addon_style = 2;
        p.back_colour = 0xFFFFFF;
        p.show_text = false;
        g_objects.push_back(b);
        page.resize(1000, 400);
        page.clear();
        EXPECT_EQ(draw(), 1);
        EXPECT_EQ(decode_with_addon(page.image()), std::string("4006381333931 ") + c.addon);
    }
}

// Head and tail texts are part of the symbol on every target.
TEST_F(BitmapRenderer, TwoDimensionalSymbolsDecodeOnBitmapDesignerAndPreview)
{
    struct Case { int type; const char* format; float module; };
    const Case cases[] = {{51, "QRCode", 15}, {50, "PDF417", 15}};
    for (const auto& c : cases) {
        reset_document_globals();
        g_page_setup.width = 80;
        g_page_setup.height = 80;
        g_page_setup.colour = 0xFFFFFF;
        g_page_setup.pattern = 1;
        LabelObject o = make_object(OBJ_2D_BARCODE, 500, 500, 6000, 4000);
        Barcode2DProps& b = o.shape.barcode_2d;
        b.type = c.type;
        b.data = "Korvell 2D";
        b.extra_on = true;
        b.head_text = "<";
        b.tail_text = ">";
        b.module_size = c.module;
        b.fore_colour = 0;
        b.back_colour = 0xFFFFFF;
        b.qr = {1, 0, true, -1, 0, 0};
        b.data_matrix = {-1, 0};
        b.pdf417 = {-1, -1, -1, 3, false};
        g_objects.push_back(o);
        page.resize(1000, 1000);
        page.clear();
        EXPECT_EQ(draw(), 1);
        EXPECT_EQ(decode(page.image(), c.format), "<Korvell 2D>") << c.format << " bitmap";
        g_zoom = 3;
        main.resize(1100, 1100);
        back.resize(1100, 1100);
        work2.resize(1100, 1100);
        draw_all_objects();
        EXPECT_EQ(decode(back.image(), c.format), "<Korvell 2D>") << c.format << " designer";
        gdi::ImageCanvas preview;
        EXPECT_EQ(decode(render_label_preview(preview), c.format), "<Korvell 2D>") << c.format << " preview";
        g_zoom = 1;
    }
}

// The bitmap run keeps each 2-D symbol's rows: a label whose symbol text and
// settings did not change draws from them instead of encoding again.
TEST_F(BitmapRenderer, AThousandLabelsOfAFixedQrCodeEncodeItOnce)
{
    LabelObject o = make_object(OBJ_2D_BARCODE, 50, 50, 950, 950);
    Barcode2DProps& b = o.shape.barcode_2d;
    b.type = 51;
    b.data = "Korvell QR 2026";
    b.module_size = 12;
    b.fore_colour = 0;
    b.back_colour = 0xFFFFFF;
    b.qr = {1, 0, true, -1, 0, 0};
    g_objects.push_back(o);
    const std::uint64_t before = symbol_2d_encode_count();
    for (int label = 0; label < 1000; ++label) {
        page.clear();
        ASSERT_EQ(draw(), 1) << label;
    }
    EXPECT_EQ(symbol_2d_encode_count() - before, 1u);
    EXPECT_EQ(decode(page.image(), "QRCode"), "Korvell QR 2026");
    // An option that reaches the encoder makes a new encoding; the colour does not.
    g_objects[1].shape.barcode_2d.fore_colour = 0x800000;
    draw();
    EXPECT_EQ(symbol_2d_encode_count() - before, 1u);
    g_objects[1].shape.barcode_2d.qr.error_level = 3;
    page.clear();
    draw();
    draw();
    EXPECT_EQ(symbol_2d_encode_count() - before, 2u);
    EXPECT_EQ(decode(page.image(), "QRCode"), "Korvell QR 2026");
}

TEST_F(BitmapRenderer, ChangingRecordTextsEncodeEachLabelAndEveryKindCaches)
{
    struct Kind {
        int type;
        const char* format;
    } kinds[] = {{50, "PDF417"}, {51, "QRCode"}, {52, "DataMatrix"}, {54, "MicroPDF417"}};
    // zxing-cpp 1.4 reads no MicroPDF417: that kind is only counted.
    for (const Kind& k : kinds) {
        reset_document_globals();
        g_page_setup.width = 50;
        g_page_setup.height = 50;
        // The symbols take their own size of whole-pixel modules from the box's corner.
        LabelObject o = make_object(OBJ_2D_BARCODE, 200, 200, 4800, k.type == 50 || k.type == 54 ? 2000 : 4800);
        Barcode2DProps& b = o.shape.barcode_2d;
        b.type = k.type;
        b.content_mode = CONTENT_FIELD;
        b.module_size = 10;
        b.pdf417.row_height = 3;
        b.micro_pdf417.row_height = 2;
        b.data_matrix.size = -1;
        b.fore_colour = 0;
        b.back_colour = 0xFFFFFF;
        g_objects.push_back(o);
        BitmapRun records = run;
        const std::uint64_t before = symbol_2d_encode_count();
        // Two labels of one record, then a new record on each label.
        for (const char* text : {"REC-1", "REC-1", "REC-2", "REC-3", "REC-3"}) {
            records.record_values = {{data::FetchStatus::ok, text}};
            page.clear();
            ASSERT_EQ(draw_label_on_bitmap(page, records, 24, 1), 1);
            if (k.type != 54) {
                // zxing-cpp's Data Matrix detector misses this small symbol of
                // whole-pixel modules; libdmtx reads it.
                EXPECT_EQ(k.type == 52 ? decode_datamatrix(page.image()) : decode(page.image(), k.format), text)
                    << k.format;
            }
        }
        EXPECT_EQ(symbol_2d_encode_count() - before, 3u) << k.format;
    }
}

// Pen widths on an exported bitmap are the designer's pixels at 100 %, whatever
// the designer's zoom.
TEST_F(BitmapRenderer, LineWidthsDoNotFollowTheDesignerZoom)
{
    auto thickness = [this](float zoom) {
        g_zoom = zoom;
        g_objects.clear();
        LabelObject r = make_object(OBJ_RECTANGLE, 100, 100, 900, 900);
        r.shape.rectangle.pen_style = 1;
        r.shape.rectangle.width = 4;
        r.shape.rectangle.border_colour = 0;
        r.shape.rectangle.fill_colour = COLOUR_NONE;
        g_objects.push_back(r);
        page.clear();
        EXPECT_EQ(draw(), 1);
        const QImage img = page.image();
        int n = 0;
        for (int y = 0; y < 60; ++y)   // down the middle of the left edge's column
            if (qGray(img.pixel(y, 59)) < 128) ++n;
        return n;
    };
    const int at_one = thickness(1.0f);
    EXPECT_GT(at_one, 0);
    for (const float zoom : {0.25f, 0.5f, 2.0f, 4.0f})
        EXPECT_EQ(thickness(zoom), at_one) << zoom;
}

// EAN-13 at 10 mils and 300 dpi: 95 modules of 3 pixels and 18 modules of quiet
// zone make 339 pixels; the first bar starts 11 modules in.
TEST_F(BitmapRenderer, Ean13AtTenMilsIsWholePixelModules)
{
    g_page_setup.width = 40;
    g_page_setup.height = 20;
    page.resize(600, 300);
    page.clear();
    // The box as long as the symbol, as the designer leaves it: 339 pixels.
    LabelObject b = make_object(OBJ_BARCODE, 0, 0, 1000, 1000);
    b.shape.corners[1].x = 339 * 2540.0f / 300;
    auto& p = b.shape.barcode;
    p.type = 24;
    p.data = "5901234123457";
    p.options.module_width = 10;
    p.options.ratio = 2;
    p.back_colour = 0xFFFFFF;
    p.show_text = false;
    g_objects.push_back(b);
    EXPECT_EQ(draw(), 1);
    const QImage img = page.image();
    int first = -1, last = -1;
    const int y = 50;
    for (int x = 0; x < img.width(); ++x)
        if (qGray(img.pixel(x, y)) < 128) {
            if (first < 0) first = x;
            last = x;
        }
    EXPECT_EQ(first, 33);
    EXPECT_EQ(last + 1, 33 + 95 * 3);   // the end guard's last bar
    // Every bar and space is a whole number of 3-pixel modules.
    int run = 0;
    bool dark = true;
    for (int x = first; x <= last + 1; ++x) {
        const bool d = qGray(img.pixel(x, y)) < 128;
        if (d == dark) {
            ++run;
            continue;
        }
        EXPECT_EQ(run % 3, 0) << "run ending at " << x;
        run = 1;
        dark = d;
    }
    EXPECT_EQ(decode(img, "EAN-13"), "5901234123457");
}

// One choice of a barcode's text for bitmaps and printers: the fixed data, the entered
// text, the record's field (a failed source ends the label) or the serial number (past
// zero reported as such); leaving the object out is each caller's.
TEST_F(BitmapRenderer, BarcodeSymbolTextByContentMode)
{
    struct Case {
        int mode;
        data::FetchResult field;
        int64_t record;
        SymbolText want;
        const char* text;
    } cases[] = {
        {CONTENT_FIXED, {}, 1, SymbolText::ok, "fixed"},
        {CONTENT_PROMPT_BARCODE, {}, 1, SymbolText::ok, "entered"},
        {CONTENT_FIELD, {data::FetchStatus::ok, "A1"}, 1, SymbolText::ok, "A1"},
        {CONTENT_FIELD, {data::FetchStatus::ok, ""}, 1, SymbolText::no_value, ""},
        {CONTENT_FIELD, {data::FetchStatus::empty, ""}, 1, SymbolText::no_value, ""},
        {CONTENT_FIELD, {data::FetchStatus::failed, ""}, 1, SymbolText::failed, nullptr},
        {CONTENT_SERIAL, {}, 1, SymbolText::ok, "3"},
        {CONTENT_SERIAL, {}, 4, SymbolText::ok, "0"},
        {CONTENT_SERIAL, {}, 5, SymbolText::below_zero, "-1"},
    };
    for (const Case& c : cases) {
        LinearBarcodeProps linear;
        Barcode2DProps matrix;
        for (auto* serial : {&linear.serial, &matrix.serial}) {
            serial->step = 1;
            serial->direction = 1;
            vardata::serial_set_start(serial->counter, "3", 10, serial->code_table);
        }
        linear.content_mode = matrix.content_mode = c.mode;
        linear.data = matrix.data = "fixed";
        linear.prompt.entered_text = matrix.prompt.entered_text = "entered";
        run.record_values = {c.field};
        run.record_number = c.record;
        RenderContext ctx;
        ctx.target = Target::bitmap;
        ctx.run = &run;
        SerialSettings live_linear = linear.serial, live_matrix = matrix.serial;
        std::string a = "before", b = "before";
        EXPECT_EQ(barcode_symbol_text(ctx, 1, linear, live_linear, a), c.want) << c.mode << " " << c.record;
        EXPECT_EQ(ctx.end_label, c.want == SymbolText::failed) << c.mode;
        ctx.end_label = false;
        EXPECT_EQ(barcode_symbol_text(ctx, 1, matrix, live_matrix, b), c.want) << c.mode << " " << c.record;
        if (c.text) {
            EXPECT_EQ(a, c.text) << c.mode << " " << c.record;
            EXPECT_EQ(b, c.text) << c.mode << " " << c.record;
        }
    }
}

namespace {

// A page image that counts the texts written on it.
class CountingPage : public gdi::ImageCanvas {
public:
    void text_out(int x, int y, std::string_view utf8) override
    {
        ++texts;
        gdi::ImageCanvas::text_out(x, y, utf8);
    }
    int texts = 0;
};

std::string digits(std::size_t n)
{
    std::string s;
    for (std::size_t i = 0; i < n; ++i)
        s.push_back(static_cast<char>('0' + i % 10));
    return s;
}

} // namespace

// A text of a million characters on a label far smaller than its page shows on the page
// image what its first characters show, as far as they run past the label, and is written
// no further than they are: the label's edge ends it, not the page's.
TEST_F(BitmapRenderer, AMegabyteTextShowsWhatItsFirstCharactersShowAndStopsAtTheLabelsEdge)
{
    const std::string long_text = digits(1000000);
    const std::string first = long_text.substr(0, 50);  // well past the label, short of the page
    g_print_settings.paper_width = g_print_settings.paper_height = 140;
    run.printed_across = run.printed_down = 14000;
    for (const int rotation : {0, 90}) {
        SCOPED_TRACE(rotation);
        const auto draw_text = [&](const std::string& text, int& texts) {
            g_objects.clear();
            LabelObject t = make_object(OBJ_TEXT, 0, 0, 900, 500);
            t.shape.text.text = text;
            t.shape.text.font.face = "Arial";
            t.shape.text.char_height = -300;
            t.shape.text.rotation = rotation;
            t.shape.text.back_colour = COLOUR_NONE;
            g_objects.push_back(t);
            CountingPage p;
            p.resize(1650, 1650);  // the paper at 300 dpi
            p.set_background_colour(0xFFFFFF);
            p.clear();
            EXPECT_EQ(draw_label_on_bitmap(p, run, 24, 1), 1);
            texts = p.texts;
            return p.image();
        };
        int long_texts = 0, first_texts = 0;
        const QImage shown = draw_text(long_text, long_texts);
        EXPECT_EQ(shown, draw_text(first, first_texts));
        EXPECT_FALSE(kv::testing::dark_bounds(shown).isNull()) << "no text drawn";
        EXPECT_LE(long_texts, first_texts);
        EXPECT_LT(first_texts, 50);
    }
}

// The bitmap stores the symbol's data of every mark object it draws (it draws no
// page-header objects); a supervision code's mark is its code without the AI.
TEST_F(BitmapRenderer, ABarcodeMarkObjectStoresItsSymbolData)
{
    struct Case {
        const char* what;
        int32_t kind;
        int type;
        std::string data;
        bool extra;
        std::string mark;
    } cases[] = {
        {"linear (Code 39), head and tail", OBJ_BARCODE, 13, "A123", true, "+A123-"},
        {"supervision code: no AI", OBJ_BARCODE, BC_ELEC_SUPERVISION, "1081234567890123456789", false,
         "81234567890123456789"},
        {"2-D, head and tail", OBJ_2D_BARCODE, BC_QR, "QR1", true, "<QR1>"},
    };
    g_page_setup.width = 60;
    g_page_setup.height = 30;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_document_globals();
        g_page_setup.width = 60;
        g_page_setup.height = 30;
        LabelObject o = make_object(c.kind, 300, 300, 3000, 1800);
        if (c.kind == OBJ_BARCODE) {
            LinearBarcodeProps& b = o.shape.barcode;
            b.type = c.type;
            b.data = c.data;
            b.options.module_width = 13;
            b.options.ratio = 2;
            b.extra_on = c.extra;
            b.head_text = "+";
            b.tail_text = "-";
        } else {
            Barcode2DProps& b = o.shape.barcode_2d;
            b.type = c.type;
            b.data = c.data;
            b.module_size = 20;
            b.extra_on = c.extra;
            b.head_text = "<";
            b.tail_text = ">";
        }
        g_objects.push_back(o);
        g_print_settings.page_numbers.mark_object = 1;
        run.first_mark_text = "unchanged";
        page.clear();
        EXPECT_EQ(draw(), 1);
        EXPECT_EQ(run.first_mark_text, c.mark);
    }
}
