// The selected barcode exported through the command: every format reads back and
// decodes, and only a written file is reported as exported.

// zbar first: ZXing's macros clash with its wrappers.
#include "export/testing/zbar_read.h"

#include "export/selected_barcode.h"
#include "tests/small_mounts.h"
#include "barcode/paint/symbol2d.h"

#include "barcode/paint/barcode_painter.h"
#include "barcode/paint/object_draw.h"
#include "barcode/paint/object_ops.h"
#include "barcode/paint/testing/paint_test_support.h"
#include "render/geometry.h"
#include "designer/designer_state.h"
#include "document/barcode_types.h"
#include "document/globals.h"
#include "document/testing/symbol_2d_setup.h"
#include "platform/gdi/canvas.h"
#include "platform/image/image.h"
#include "platform/metafile/metafile_testing.h"
#include "platform/ui/messages.h"
#include "platform/ui/test_watch.h"
#include "tests/test_result.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace kv {
namespace {

namespace mt = metafile::testing;
using exporting::ExportResult;

// The data holds both symbols in a row: the 13 digits 5901234123457, then the add-on 52150. The
// box is only a starting size, which fitted() cuts to the measured length.
LabelObject ean13_with_five_digit_addon()
{
    LabelObject o;
    o.name = "ean";
    o.shape.kind = OBJ_BARCODE;
    o.shape.corners = {PointF{500, 500}, PointF{9500, 3000}};
    auto& b = o.shape.barcode;
    b.type = 24;
    b.data = "590123412345752150";
    b.fore_colour = 0;
    b.back_colour = COLOUR_NONE;
    b.show_text = true;
    b.font.face = "Arial";
    b.font.size = 9;
    b.options.ratio = 2.0f;
    b.options.module_width = 31.25f; // 3 pixels at 96 dpi
    b.options.ean.addon_on = true;
    b.options.ean.addon_five = 1;
    b.options.ean.addon_gap = 2;
    b.options.ean.addon_style = 2;
    return o;
}

// Fills both the QR and the Data Matrix settings, so the type alone chooses which symbol is drawn.
// The box is 3000 by 3000 label units whatever the data, which leaves it loose until fitted()
// measures the symbol.
LabelObject two_d(int type, const std::string& data)
{
    LabelObject o;
    o.name = "2d";
    o.shape.kind = OBJ_2D_BARCODE;
    o.shape.corners = {PointF{500, 500}, PointF{3500, 3500}};
    auto& b = o.shape.barcode_2d;
    b.type = type;
    b.data = data;
    b.fore_colour = 0;
    b.back_colour = 0xFFFFFF;
    b.module_size = 31.25f;
    b.qr = {1, 0, true, -1, 0, 0};
    b.data_matrix = {-1, 0};
    return o;
}

// As the designer keeps it: the box as long as the symbol (2-D: the symbol's extent).
LabelObject fitted(LabelObject o)
{
    MetafileBarcodeState s;
    // EXPECT rather than ASSERT, because a gtest ASSERT returns without a value and this function
    // has to return an object.
    EXPECT_TRUE(prepare_export_object(s, o, ""));
    PointF& c2 = o.shape.corners[1];
    const PointF c1 = o.shape.corners[0];
    // Rounded up so the box is never shorter than the symbol: an extent of 1234.2 gives a box 1235
    // long. A linear barcode keeps its height, since only its length follows from the data.
    c2.x = c1.x + std::ceil(s.x2 - s.x1);
    if (o.shape.kind == OBJ_2D_BARCODE)
        c2.y = c1.y + std::ceil(s.y2 - s.y1);
    return o;
}

// One symbol with what a reader should make of it. `formats` is the name handed to the decoder,
// `text` is compared with spaces removed, and `addon` tells the decoder to look for the add-on
// digits as well.
struct Fixture {
    const char* name;
    LabelObject object;
    const char* formats;
    const char* text;
    bool addon;
};

// Runs the export command without a user: one hook answers the message boxes and records their
// texts, another answers the file dialog. Document, selection and hooks are global, so SetUp and
// TearDown keep one test from leaking into the next. A test calls select() first, then run(), then
// looks at `messages` and at the files in `dir`.
class SelectedBarcodeExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_document_globals();
        // The expected pixel sizes depend on the screen resolution, so each test starts from 96
        // dpi whatever the real screen or an earlier test had set.
        gdi::set_screen_dpi(96);
        ASSERT_TRUE(dir.isValid());
        ui::set_message_hook([this](const ui::MessageRequest& r) {
            messages.push_back(r.text);
            return ui::ANSWER_OK;
        });
    }
    void TearDown() override
    {
        // The message hook captures `this`, so it has to go before the fixture is destroyed.
        ui::set_message_hook({});
        ui::set_file_dialog_hook({});
        designer::selected_index() = 0;
    }
    // Makes a copy of `o` the only object of the label. Index 1 is the first object, because the
    // list counts from 1.
    void select(const LabelObject& o)
    {
        g_objects.clear();
        g_objects.push_back(o);
        designer::selected_index() = 1;
    }
    // Runs the command with the dialog answering `path`.
    ExportResult run(const std::string& path)
    {
        ui::set_file_dialog_hook([path](const ui::FileDialogRequest&) {
            ui::FileDialogResult r;
            r.accepted = true;
            r.path = path;
            return r;
        });
        // Cleared for each run, so `messages` holds only the boxes of the latest command and can
        // be compared as a whole.
        messages.clear();
        return exporting::export_selected_barcode_image({}, canvas);
    }
    std::string path(const std::string& name) const { return dir.filePath(QString::fromStdString(name)).toStdString(); }

    QTemporaryDir dir;
    gdi::ImageCanvas canvas;
    std::vector<std::string> messages;
};

// The objects are measured anew on each call, so call this inside a test, after SetUp has reset
// the document. The expected EAN text joins the add-on to the main digits without a gap.
std::vector<Fixture> fixtures()
{
    return {
        {"EAN-13 with five-digit add-on", fitted(ean13_with_five_digit_addon()), "EAN-13", "590123412345752150", true},
        {"QR Code", fitted(two_d(51, "Korvell export QR")), "QRCode", "Korvell export QR", false},
        {"Data Matrix", fitted(two_d(52, "Korvell DM 42")), "DataMatrix", "Korvell DM 42", false},
    };
}

// Applied to both the decoded and the expected text, so a space the decoder puts between the main
// digits and the add-on makes no difference. "Korvell DM 42" is then compared as "KorvellDM42".
std::string without_spaces(std::string s)
{
    std::erase(s, ' ');
    return s;
}

TEST_F(SelectedBarcodeExport, EveryFormatWritesAPictureThatDecodes)
{
    for (const Fixture& f : fixtures()) {
        // "JPG" goes through the whole command to show that an upper-case extension picks the same
        // encoder as "jpg".
        for (const char* ext : {"bmp", "jpg", "JPG", "tif"}) {
            SCOPED_TRACE(std::string(f.name) + " ." + ext);
            select(f.object);
            const std::string file = path(std::string("out.") + ext);
            ASSERT_EQ(run(file), ExportResult::written);
            EXPECT_EQ(messages, std::vector<std::string>{"条码图片导出成功！"});
            std::string bytes;
            ASSERT_TRUE(image::read_file_bounded(file, 1 << 26, bytes));
            // The first letter is enough to choose: 'b' for BMP, 't' for TIFF, and both "jpg" and
            // "JPG" fall through to JPEG. The format is then detected from the bytes, so a BMP
            // saved under another extension would fail.
            const image::Format expected = ext[0] == 'b'   ? image::Format::bmp
                                           : ext[0] == 't' ? image::Format::tiff
                                                           : image::Format::jpeg;
            EXPECT_EQ(image::detect_format(bytes), expected);
            const image::Loaded img = image::load_bytes(bytes);
            ASSERT_TRUE(img.ok()) << img.message;
            // The symbol at 100 % with its quiet zones inside the picture: at least
            // the object's size, and it reads without a margin added.
            const PointF a = f.object.shape.corners[0], b = f.object.shape.corners[1];
            EXPECT_GE(img.image.width(), gdi::label_to_pixels_x(int(b.x - a.x)));
            EXPECT_GE(img.image.height(), gdi::label_to_pixels_y(int(b.y - a.y)));
            EXPECT_EQ(without_spaces(testing::decode(img.image, f.formats, f.addon).text), without_spaces(f.text));
            // With KV_DUMP set, each picture is also saved as PNG for a look by eye; linear
            // symbols are numbered 0, the others by their type.
            if (std::getenv("KV_DUMP"))
                img.image.save(QString("/tmp/kv_sel_%1_%2.png").arg(f.object.shape.kind == OBJ_BARCODE ? 0 : f.object.shape.barcode_2d.type).arg(ext));
            // Read a second time with 20 pixels of margin added. If this passes and the read above
            // fails, the bars are right and the quiet zone is too small.
            const auto d = testing::decode(testing::with_margin(img.image, 20), f.formats, f.addon);
            EXPECT_EQ(without_spaces(d.text), without_spaces(f.text));
            // The label itself is untouched.
            EXPECT_EQ(g_objects[1], f.object);
        }
    }
}

// The rounding being checked: 13 mils at 96 dpi is 0.013 * 96 = 1.248 pixels, so one pixel a
// module; 20.8333 mils is 2.0 pixels, so two.
TEST_F(SelectedBarcodeExport, AFieldBoundBarcodeAtNinetySixDpiScansWithNoDesignerFrame)
{
    // A bound barcode draws its stored data by the bitmap painter: no red dashed
    // frame, one-pixel modules for 13 mils (1.25 pixels), quiet zones inside the
    // edges; every bar and space a whole number of modules.
    struct Case {
        int type;
        const char* data;
        const char* formats;
        const char* want;
        float mils;
        int module;  // pixels at 96 dpi
    };
    for (const Case c : {Case{24, "5901234123457", "EAN-13", "5901234123457", 13, 1},
                         Case{33, "KV-0013", "Code128", "KV-0013", 13, 1},
                         Case{33, "KV-0021", "Code128", "KV-0021", 20.8333f, 2}}) {
        LabelObject o;
        o.name = "bound";
        o.shape.kind = OBJ_BARCODE;
        o.shape.corners = {PointF{500, 500}, PointF{4500, 1800}};
        auto& b = o.shape.barcode;
        b.type = c.type;
        b.data = c.data;
        b.fore_colour = 0;
        b.back_colour = COLOUR_NONE;
        b.show_text = true;
        b.font.face = "Arial";
        b.font.size = 9;
        b.options.ratio = 2.0f;
        b.options.module_width = c.mils;
        // The barcode is bound to a field of "src", a source this test never opens, so the picture
        // can only show the stored data.
        b.content_mode = CONTENT_FIELD;
        b.binding.source_name = "src";
        b.binding.field_position = 1;
        for (const char* ext : {"bmp", "jpg", "tif"}) {
            SCOPED_TRACE(std::string(c.formats) + " " + std::to_string(c.mils) + " mils ." + ext);
            select(o);
            const std::string file = path(std::string("bound.") + ext);
            ASSERT_EQ(run(file), ExportResult::written);
            const image::Loaded img = image::load_file(file);
            ASSERT_TRUE(img.ok()) << img.message;
            // Two independent decoders have to agree on the text, so a quirk of one can't hide a
            // damaged symbol.
            EXPECT_EQ(testing::decode(img.image, c.formats).text, c.want);
            // zbar's edge filter cannot resolve one-pixel elements: it reads the
            // picture with every pixel doubled, which keeps the modules whole.
            EXPECT_EQ(testing::zbar_read(c.module == 1 ? testing::doubled(img.image) : img.image), c.want);
            EXPECT_EQ(testing::red_pixels(img.image), 0);
            // odd_runs reports the runs of dark or light pixels that are no multiple of the
            // module; an empty string means that every run in this row fits.
            EXPECT_EQ(testing::odd_runs(img.image, img.image.height() / 3, c.module), "");
            // The export canvas shows the picture that was written.
            EXPECT_EQ(canvas.image().size(), img.image.size());
        }
    }
}

// Turning the symbol must not move the quiet zone to the wrong sides. Each picture is turned back
// before it is measured, so the same checks along a row serve all four angles.
TEST_F(SelectedBarcodeExport, EveryRotationKeepsTenModulesOfQuietZoneInsideThePicture)
{
    for (const int rotation : {0, 90, 180, 270}) {
        SCOPED_TRACE(rotation);
        LabelObject o;
        o.name = "turned";
        o.shape.kind = OBJ_BARCODE;
        // At 90 and 270 degrees the bars are stacked along the height, so the box swaps its sides:
        // 4000 by 1300 becomes 1300 by 4000.
        const bool upright = rotation == 0 || rotation == 180;
        o.shape.corners = {PointF{500, 500}, upright ? PointF{4500, 1800} : PointF{1800, 4500}};
        auto& b = o.shape.barcode;
        b.type = 33;
        b.data = "TURN-42";
        b.rotation = rotation;
        b.fore_colour = 0;
        b.back_colour = COLOUR_NONE;
        b.options.ratio = 2.0f;
        b.options.module_width = 20.8333f;  // 2 pixels at 96 dpi
        select(o);
        const std::string file = path("turned.bmp");
        ASSERT_EQ(run(file), ExportResult::written);
        const image::Loaded img = image::load_file(file);
        ASSERT_TRUE(img.ok()) << img.message;
        const QImage shown = testing::unrotate(img.image, rotation);
        EXPECT_EQ(testing::decode(shown, "Code128").text, "TURN-42");
        EXPECT_EQ(testing::zbar_read(shown), "TURN-42");
        // Twenty pixels of white before the first bar and after the last.
        const int y = shown.height() / 2;
        const auto [first, last] = testing::dark_ends_of_row(shown, y);
        // Ten modules of 2 pixels make 20. `first` is a column number counted from 0, so it equals
        // the number of light pixels before it; in a picture 200 pixels wide the last dark column
        // must be 179, as 200 - 1 - 179 = 20.
        EXPECT_EQ(first, 20);
        EXPECT_EQ(shown.width() - 1 - last, 20);
        EXPECT_EQ(testing::odd_runs(shown, y, 2), "");
    }
}

// Rounding modules to whole pixels can stretch a symbol. At 144 dpi, 13 mils is 1.872 pixels: the
// 95 modules of an EAN-13 need about 178 pixels in the box but 190 if each module became 2. The
// test holds the drawn length to the box over several symbologies, widths and resolutions.
TEST_F(SelectedBarcodeExport, WholePixelModulesNeverMakeTheSymbolLongerThanItsBoxAndEveryPictureDecodes)
{
    // Boxes as the designer fits them to the module width; at 13 and 15 mils most of
    // these screen resolutions round the module up.
    struct Linear {
        int type;
        const char* data;
        const char* formats;
        const char* decoded;
    };
    const Linear linear[] = {
        {BC_CODE128_AUTO, "KV-2026-78", "Code128", "KV-2026-78"},
        {BC_EAN13, "5901234123457", "EAN-13", "5901234123457"},
        {BC_CODE39, "KORVELL", "Code39", "KORVELL"},
        {BC_UPCA, "036000291452", "UPC-A", "036000291452"},
    };
    for (const int dpi : {96, 144, 300}) {
        // Changes the global screen resolution for the export as well as for the box below; the
        // next test gets 96 back from SetUp.
        gdi::set_screen_dpi(dpi);
        for (const float mils : {13.0f, 15.0f})
            for (const Linear& l : linear)
                for (const int rotation : {0, 90}) {
                    SCOPED_TRACE(std::string(l.formats) + " turned " + std::to_string(rotation) + ", " +
                                 std::to_string(int(mils)) + " mils at " + std::to_string(dpi) + " dpi");
                    LabelObject o;
                    o.name = "bar";
                    o.shape.kind = OBJ_BARCODE;
                    // The 9000-unit side lies along the direction in which the modules follow each
                    // other, the width when upright and the height when turned by 90 degrees.
                    o.shape.corners = {PointF{500, 500}, rotation == 0 ? PointF{9500, 2000} : PointF{2000, 9500}};
                    auto& b = o.shape.barcode;
                    b.type = l.type;
                    b.data = l.data;
                    b.rotation = rotation;
                    b.fore_colour = 0;
                    b.back_colour = COLOUR_NONE;
                    b.options.ratio = 2.0f;
                    b.options.module_width = mils;
                    select(o);
                    BarcodePainter fit;
                    // Fits the box of object 1 to its module width, as the designer does. The
                    // corners have to be read after this call, from g_objects and not from `o`,
                    // which still has the loose box.
                    regenerate_object(fit, 1);
                    const PointF a = g_objects[1].shape.corners[0], c = g_objects[1].shape.corners[1];
                    // The side along the modules, in pixels at the resolution of this round; the
                    // other side is only the bar height and has no limit here.
                    const int box = render::mm100_to_pixels(rotation == 0 ? c.x - a.x : c.y - a.y, dpi);
                    const std::string file = path("sized.bmp");
                    ASSERT_EQ(run(file), ExportResult::written);
                    const image::Loaded img = image::load_file(file);
                    ASSERT_TRUE(img.ok()) << img.message;
                    const QImage shown = testing::unrotate(img.image, rotation);
                    EXPECT_EQ(testing::decode(shown, l.formats).text, l.decoded);
                    // zbar's edge filter cannot resolve one-pixel elements: every pixel doubled.
                    EXPECT_EQ(testing::zbar_read(testing::doubled(shown)), l.decoded);
                    const int y = shown.height() / 2;
                    const auto [first, last] = testing::dark_ends_of_row(shown, y);
                    // Stops on a row without bars, where the length below would mean nothing.
                    ASSERT_LT(first, last);
                    // Both ends are dark columns, hence the + 1: first 20 and last 209 make 190
                    // pixels.
                    EXPECT_LE(last - first + 1, box);
                }
    }
}

// The box is exactly the size of the symbol, which leaves no slack: a drawing shifted or rounded
// outward would lose cells at the edge of the picture.
TEST_F(SelectedBarcodeExport, AMaxiCodeAtEveryRotationStaysInsideThePictureAndDecodes)
{
    for (const int rotation : {0, 90, 180, 270}) {
        SCOPED_TRACE(rotation);
        LabelObject o;
        o.name = "maxi";
        o.shape.kind = OBJ_2D_BARCODE;
        auto& b = o.shape.barcode_2d;
        b.type = 53;
        b.module_size = 40;
        b.rotation = rotation;
        b.fore_colour = 0;
        b.back_colour = 0xFFFFFF;
        kv::testing::set_test_maxicode(b.maxicode);
        float w = 0, h = 0;
        maxicode_symbol_extent(b.module_size, w, h);
        // The extent is that of the upright symbol, so a quarter turn in either direction
        // exchanges width and height.
        if (rotation == 90 || rotation == 270)
            std::swap(w, h);
        o.shape.corners = {PointF{500, 500}, PointF{500 + w, 500 + h}};
        select(o);
        const std::string file = path("maxi.bmp");
        ASSERT_EQ(run(file), ExportResult::written);
        const image::Loaded img = image::load_file(file);
        ASSERT_TRUE(img.ok()) << img.message;
        if (std::getenv("KV_DUMP"))
            img.image.save(QString("/tmp/kv_selected_maxicode_%1.png").arg(rotation));
        // No cell cut by the picture's edge: its outer pixels are all light.
        int dark_edge = 0;
        // The top and bottom rows are counted here, the left and right columns below. Corner
        // pixels count twice, which is harmless because only a sum of 0 passes.
        for (int x = 0; x < img.image.width(); ++x)
            dark_edge += (qGray(img.image.pixel(x, 0)) < 128) + (qGray(img.image.pixel(x, img.image.height() - 1)) < 128);
        for (int y = 0; y < img.image.height(); ++y)
            dark_edge += (qGray(img.image.pixel(0, y)) < 128) + (qGray(img.image.pixel(img.image.width() - 1, y)) < 128);
        EXPECT_EQ(dark_edge, 0) << img.image.width() << " x " << img.image.height();
        const QImage upright = img.image.transformed(QTransform().rotate(-rotation));
        const std::string read = testing::decode(testing::with_margin(upright, 20), "MaxiCode", false, true).text;
        // Searched for rather than compared, so other parts of the decoded message don't matter.
        EXPECT_NE(read.find("Korvell MaxiCode"), std::string::npos) << read;
    }
}

// Checks metafiles twice: the EMF frame against the measured extent, which needs no other program,
// and the decoded drawing, which needs a converter to turn it into pixels.
TEST_F(SelectedBarcodeExport, MetafilesHoldTheMeasuredSymbolAndDecode)
{
    for (const Fixture& f : fixtures()) {
        for (const bool wmf : {false, true}) {
            SCOPED_TRACE(std::string(f.name) + (wmf ? " wmf" : " emf"));
            select(f.object);
            const std::string file = path(wmf ? "out.wmf" : "out.EMF");
            ASSERT_EQ(run(file), ExportResult::written);
            EXPECT_EQ(messages, std::vector<std::string>{"条码图片导出成功！"});
            // The state the exporter left behind from this run. It is read after run() because it
            // holds the measurements of the latest export.
            const MetafileBarcodeState& s = export_barcode_state();
            if (!wmf) {
                const mt::EmfSummary emf = mt::read_emf(file);
                ASSERT_TRUE(emf.valid);
                // The frame is the measured symbol, not the object's box.
                EXPECT_NEAR(emf.frame[2] - emf.frame[0], s.x2 - s.x1, 1.0);
                EXPECT_NEAR(emf.frame[3] - emf.frame[1], s.y2 - s.y1, 1.0);
            }
            // Without the converter programs the drawing can't be turned into pixels; the result,
            // the message and the EMF frame have been checked by then.
            if (!mt::converters_available(wmf))
                continue;
            // wmf2svg draws WMF text far too large: the add-on digits are read from the EMF.
            if (wmf && f.addon)
                continue;
            const auto img = mt::render_metafile(file, wmf, 1200);
            ASSERT_TRUE(img.has_value());
            const auto d = testing::decode(testing::with_margin(*img, 80), f.formats, f.addon);
            EXPECT_EQ(without_spaces(d.text), without_spaces(f.text));
        }
    }
}

// Uses an object whose box was never fitted. The exported frame must match the fitted copy, so a
// frame taken from the loose 3000-unit box would fail.
TEST_F(SelectedBarcodeExport, AMetafileOfA2DBarcodeIsTheSymbolNotTheObjectsBox)
{
    const LabelObject loose = two_d(51, "Korvell export QR");
    const LabelObject tight = fitted(loose);
    // Guards the test itself: if the symbol filled the loose box, both sizes would agree and the
    // checks below would prove nothing.
    ASSERT_LT(tight.shape.corners[1].x, loose.shape.corners[1].x);
    select(loose);
    ASSERT_EQ(run(path("loose.emf")), ExportResult::written);
    const mt::EmfSummary emf = mt::read_emf(path("loose.emf"));
    ASSERT_TRUE(emf.valid);
    EXPECT_NEAR(emf.frame[2] - emf.frame[0], tight.shape.corners[1].x - tight.shape.corners[0].x, 1.0);
    EXPECT_NEAR(emf.frame[3] - emf.frame[1], tight.shape.corners[1].y - tight.shape.corners[0].y, 1.0);
}

// Runs through the ways an export can be refused or fail. Each must give its own result, exactly
// one message and no file.
TEST_F(SelectedBarcodeExport, RefusalsAndFailuresWriteNothingAndNeverReportSuccess)
{
    struct Case {
        const char* name;
        std::string file;
        bool select_barcode;
        bool hidden;
        ExportResult result;
        std::string message;
    };
    // A failure names the file and why it was not written.
    const auto not_written = [](const std::string& file) {
        return "条码图片导出失败！\n无法写入文件：" + file + "\n文件夹不存在。";
    };
    // A plain file where the path needs a folder. Nothing can be created below it, even by a user
    // whom folder permissions don't stop.
    QFile blocker(dir.filePath("not-a-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const Case cases[] = {
        {"no selection", path("a.bmp"), false, false, ExportResult::no_barcode, "请选择要导出的条码！"},
        {"hidden barcode", path("a.bmp"), true, true, ExportResult::no_barcode, "请选择要导出的条码！"},
        {"unknown extension", path("a.png"), true, false, ExportResult::unknown_format,
         "不支持的图片格式，请使用 emf、wmf、bmp、jpg 或 tif！"},
        {"no extension", path("a"), true, false, ExportResult::unknown_format,
         "不支持的图片格式，请使用 emf、wmf、bmp、jpg 或 tif！"},
        {"dotted folder, no extension", path("v1.bmp/a"), true, false, ExportResult::unknown_format,
         "不支持的图片格式，请使用 emf、wmf、bmp、jpg 或 tif！"},
        {"unwritable folder, bitmap", path("not-a-folder/a.bmp"), true, false, ExportResult::not_written,
         not_written(path("not-a-folder/a.bmp"))},
        {"unwritable folder, metafile", path("not-a-folder/a.emf"), true, false, ExportResult::not_written,
         not_written(path("not-a-folder/a.emf"))},
        {"unwritable folder, tiff", path("not-a-folder/a.tif"), true, false, ExportResult::not_written,
         not_written(path("not-a-folder/a.tif"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LabelObject o = two_d(51, "refused");
        o.is_hidden = c.hidden;
        if (c.select_barcode) {
            select(o);
        } else {
            // The barcode is on the label but not selected, so the refusal comes from the
            // selection and not from an empty document.
            g_objects.clear();
            g_objects.push_back(o);
            designer::selected_index() = 0;
        }
        EXPECT_EQ(run(c.file), c.result);
        EXPECT_EQ(messages, std::vector<std::string>{c.message});
        EXPECT_FALSE(QFile::exists(QString::fromStdString(c.file)));
    }
    // A barcode that does not print is not exported either.
    LabelObject quiet = two_d(51, "refused");
    quiet.not_printable = true;
    select(quiet);
    EXPECT_EQ(run(path("a.bmp")), ExportResult::no_barcode);
    EXPECT_EQ(messages, std::vector<std::string>{"请选择要导出的条码！"});
    // Only the blocker is left in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"not-a-folder"});
}

// An export over an existing picture must be all or nothing: when the write breaks off, the old
// file keeps its bytes and no partial or temporary file stays in the folder.
TEST_F(SelectedBarcodeExport, AFullDiskFailsEveryFormatAndLeavesTheFileThatWasThere)
{
    const auto bytes_of = [](const std::string& file) {
        QFile f(QString::fromStdString(file));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    for (const Fixture& f : fixtures()) {
        for (const char* ext : {"emf", "wmf", "bmp", "jpg", "tif"}) {
            SCOPED_TRACE(std::string(f.name) + " " + ext);
            select(f.object);
            const std::string file = path(std::string("full.") + ext);
            ASSERT_EQ(run(file), ExportResult::written);
            const QByteArray old = bytes_of(file);
            // bytes_of also returns an empty array for a file it can't open, so without this check
            // two failed reads would compare as equal.
            ASSERT_FALSE(old.isEmpty());
            // No byte fits, then half the picture.
            for (const qint64 room : {qint64(0), qint64(old.size() / 2)}) {
                SCOPED_TRACE(room);
                ExportResult result = ExportResult::written;
                {
                    // Lives only for the one run, so the limit is gone again before the checks
                    // read the file back and list the folder.
                    const mt::FullDisk full(static_cast<unsigned long>(room));
                    result = run(file);
                }
                EXPECT_EQ(result, ExportResult::not_written);
                EXPECT_EQ(messages, std::vector<std::string>{"条码图片导出失败！\n无法写入文件：" + file + "\n文件太大。"});
                EXPECT_EQ(bytes_of(file), old);
                EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                          QStringList{QString::fromStdString(std::string("full.") + ext)});
            }
            // Each round expects its own file to be the only one in the folder, so it is removed
            // before the next extension.
            ASSERT_TRUE(QFile::remove(QString::fromStdString(file)));
        }
    }
}

// A write that fails says why, by each route a picture takes: a read-only file system, a
// missing folder and a full disk each name their own cause, and nothing is left behind.
TEST_F(SelectedBarcodeExport, AFailedWriteNamesTheFileAndItsCause)
{
    const std::string read_only = path("read-only");
    const std::string full = path("full");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(read_only)));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(full)));
    // Both mounts last until the end of the test and, as locals, are released before the fixture's
    // temporary folder is deleted.
    const kv::testing::SmallMount read_only_mount(read_only, kv::testing::SmallMount::Kind::read_only);
    const kv::testing::SmallMount full_mount(full, kv::testing::SmallMount::Kind::full);
    if (!read_only_mount.ok() || !full_mount.ok())
        GTEST_SKIP() << "mounting a small file system needs CAP_SYS_ADMIN";
    select(two_d(51, "cause"));
    for (const char* ext : {"emf", "wmf", "bmp", "jpg", "tif"}) {
        const struct {
            std::string file;
            const char* cause;
        } cases[] = {
            {read_only + "/a." + ext, "文件夹是只读的。"},
            {path("gone") + "/a." + ext, "文件夹不存在。"},
            {full + "/a." + ext, "磁盘空间不足。"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.file);
            EXPECT_EQ(run(c.file), ExportResult::not_written);
            EXPECT_EQ(messages, std::vector<std::string>{"条码图片导出失败！\n无法写入文件：" + c.file + "\n" + c.cause});
            EXPECT_FALSE(QFile::exists(QString::fromStdString(c.file)));
        }
    }
    // "filler" belongs to the full mount itself; any other entry would be a remnant of a failed
    // export.
    EXPECT_EQ(QDir(QString::fromStdString(full)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"filler"});
}

// A symbol that cannot be drawn (data its symbology refuses) writes nothing, and the
// message says so, naming the file.
TEST_F(SelectedBarcodeExport, ASymbolThatCannotBeMadeIsNamedWithTheFileNotWritten)
{
    // Starts from the EAN object and changes its symbology, so the add-on settings are cleared too
    // and the refusal can come only from the data.
    LabelObject o = ean13_with_five_digit_addon();
    o.shape.barcode.type = BC_GS1_128B;
    o.shape.barcode.data = "10AB C";
    o.shape.barcode.options.ean = {};
    select(o);
    for (const char* ext : {"emf", "wmf", "bmp", "jpg", "tif"}) {
        SCOPED_TRACE(ext);
        const std::string file = path(std::string("refused.") + ext);
        EXPECT_EQ(run(file), ExportResult::failed);
        EXPECT_EQ(messages, std::vector<std::string>{"条码图片导出失败！\n不能生成条码，未写入文件：" + file});
        EXPECT_FALSE(QFile::exists(QString::fromStdString(file)));
    }
}

// A 300-character file name cannot be written; the box that says so quotes it whole and
// wraps it, so the box and its OK button stay on the screen.
TEST_F(SelectedBarcodeExport, TheFailureForALongFileNameFitsTheScreen)
{
    select(two_d(51, "long name"));
    // Takes away the recording hook so that a real message box opens and can be measured.
    ui::set_message_hook({});
    // 300 letters and ".bmp" make 304 bytes, over the 255 that common Linux file systems allow for
    // one name.
    const std::string file = path(std::string(300, 'n') + ".bmp");
    QRect screen, box, ok;
    QString shown;
    // Has to be registered before run(), which blocks while the box is open. The callback measures
    // the box, then clicks OK to let run() return.
    ui::testing::when_modal_opens([&](QWidget* modal) {
        auto* message = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(message, nullptr);
        screen = modal->screen()->availableGeometry();
        box = modal->frameGeometry();
        QAbstractButton* button = message->button(QMessageBox::Ok);
        ASSERT_NE(button, nullptr);
        // The button's position is relative to its parent, so it is mapped to screen coordinates
        // before it can be compared with the screen.
        ok = QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
        shown = message->text();
        button->click();
    });
    EXPECT_EQ(run(file), ExportResult::not_written);
    EXPECT_TRUE(screen.contains(box)) << box.width() << "x" << box.height() << " on " << screen.width() << "x"
                                      << screen.height();
    EXPECT_TRUE(screen.contains(ok));
    // U+200B is the zero-width space, which gives a long name places to wrap without being seen.
    // It is removed so the text can be compared with the plain file name.
    shown.remove(QChar(0x200B));
    EXPECT_EQ(shown.toStdString(), "条码图片导出失败！\n无法写入文件：" + file + "\n文件名或路径太长。");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(file)));
}

// Every name the file system takes is written, by every format, new and over an older
// picture of the same name; nothing but the picture is left in the folder.
TEST_F(SelectedBarcodeExport, NamesUpToTheFileSystemsLimitAreWrittenInEveryFormat)
{
    select(two_d(51, "long names"));
    // The limit counts bytes, not characters. With the dot and three letters of extension, 241,
    // 246 and 251 letters give 245, 250 and 255 bytes; the last stem is 2 letters and 83
    // characters of 3 bytes, 2 + 249 = 251, so again 255.
    const struct {
        const char* what;
        std::string stem;  // the name is stem + "." + the extension
    } names[] = {
        {"245 bytes", std::string(241, 'a')},
        {"250 bytes", std::string(246, 'b')},
        {"255 bytes", std::string(251, 'c')},
        {"255 bytes of Chinese and ASCII", std::string(2, 'd') + [] {
             std::string s;
             for (int i = 0; i < 83; ++i)
                 s += "标";
             return s;
         }()},
    };
    for (const char* ext : {"emf", "wmf", "bmp", "jpg", "tif"}) {
        for (const auto& n : names) {
            const std::string name = n.stem + "." + ext;
            SCOPED_TRACE(std::string(n.what) + " ." + ext);
            ASSERT_LE(name.size(), 255u);
            const std::string file = path(name);
            // The second round finds the picture of the first in place. A name of 255 bytes leaves
            // no room for a suffix, so a temporary file named after the target with something
            // added would fail here.
            for (const char* round : {"new", "over the older one"}) {
                SCOPED_TRACE(round);
                EXPECT_EQ(run(file), ExportResult::written);
                EXPECT_EQ(messages, std::vector<std::string>{"条码图片导出成功！"});
                std::string bytes;
                ASSERT_TRUE(image::read_file_bounded(file, 1 << 26, bytes));
                EXPECT_GT(bytes.size(), 100u);
                // The single entry also shows that the name arrived whole, neither shortened nor
                // changed.
                EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                          QStringList{QString::fromStdString(name)});
            }
            ASSERT_TRUE(QFile::remove(QString::fromStdString(file)));
        }
    }
}

TEST_F(SelectedBarcodeExport, ACancelledDialogShowsNothing)
{
    select(two_d(51, "x"));
    // A default result is not accepted, which stands for Cancel. The command is called directly
    // because run() would install its own accepting hook.
    ui::set_file_dialog_hook([](const ui::FileDialogRequest&) { return ui::FileDialogResult{}; });
    EXPECT_EQ(exporting::export_selected_barcode_image({}, canvas), ExportResult::failed);
    EXPECT_TRUE(messages.empty());
}

// Besides case, this fixes the limits of the match: "jpeg" is not taken for "jpg", a dot in a
// folder name doesn't count, and a trailing dot names no format.
TEST(PictureFormat, ExtensionsCompareWithoutCase)
{
    using exporting::PictureFormat;
    const std::pair<const char*, PictureFormat> cases[] = {
        {"/a/b.emf", PictureFormat::emf}, {"/a/b.EMF", PictureFormat::emf}, {"b.Wmf", PictureFormat::wmf},
        {"b.bmp", PictureFormat::bmp},    {"b.JPG", PictureFormat::jpg},    {"b.tif", PictureFormat::tif},
        {"b.jpeg", PictureFormat::none},  {"b.png", PictureFormat::none},   {"/x.bmp/b", PictureFormat::none},
        {"b", PictureFormat::none},       {"b.", PictureFormat::none},
    };
    for (const auto& [path, format] : cases)
        EXPECT_EQ(exporting::picture_format_of(path), format) << path;
}

} // namespace
} // namespace kv

int main(int argc, char** argv)
{
    // The application object must exist before a test opens a widget or asks for a screen. It also
    // takes Qt's own options out of argv before gtest reads the rest.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return kv::testing::run_all_tests();
}
