// Batch barcode images from a real text source and from serial counts: every picture
// decodes to its record's completed value, by the bitmap and the metafile route; names
// from field values stay inside the folder; and a run that stops leaves the label, its
// connections and its serial counters as they were.

// zbar first: ZXing's macros clash with its wrappers.
#include "export/testing/zbar_read.h"

#include "export/batch_images.h"
#include "barcode/paint/barcode_painter.h"
#include "platform/text/shell_services.h"
#include "tests/small_mounts.h"
#include "barcode/paint/object_draw.h"
#include "barcode/paint/object_ops.h"
#include "export/export_paths.h"
#include "export/testing/export_run_fixture.h"
#include "document/barcode_types.h"
#include "platform/metafile/metafile_testing.h"
#include "render/barcodes.h"
#include "render/geometry.h"
#include "tests/test_result.h"
#include "document/testing/symbol_2d_setup.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kv {
namespace {

using exporting::BatchExportRequest;
using exporting::BatchExportResult;
namespace mt = metafile::testing;

// Tests reach the export in two ways. run() calls the export function itself and checks its result
// struct, while fill_in() prepares the window so that a test can press its button and check the
// message shown. Both work on the globals, so a test has to add its object and set
// designer::selected_index() first.
class BatchImages : public testing::ExportRunFixture {
protected:
    BatchExportResult run(int32_t type, const std::string& start = "img", bool by_barcode = false)
    {
        BatchExportRequest r;
        r.folder = folder();
        r.start_name = start;
        r.name_by_barcode = by_barcode;
        r.type = type;
        // Clearing here means that whatever a test finds in messages came from this run. Tests
        // that use the window clear the list themselves just before the click.
        messages.clear();
        return exporting::export_barcode_images_for_records(r, canvas);
    }
    // The window's folder set to the test's, its names starting "img", its picture
    // type the item captioned `item`; returns the type's combo box.
    QComboBox* fill_in(exporting::BatchExportImagesWindow& w, const char* item)
    {
        // The widgets are looked up by object name, so these strings must stay equal to the names
        // the window gives its widgets.
        w.findChild<QLineEdit*>("目录编辑框")->setText(QString::fromStdString(folder()));
        w.findChild<QLineEdit*>("名称编辑框")->setText("img");
        auto* type = w.findChild<QComboBox*>("图片类型组合框");
        // findText() gives -1 for a caption that is not in the list, which leaves the combo box
        // with no selection. The captions in the tests must therefore match the window's items
        // exactly.
        type->setCurrentIndex(type->findText(QString::fromUtf8(item)));
        // Callers pass this box's current index to batch_image_extension(), so the order of its
        // items has to follow the BatchImageType values.
        return type;
    }
    std::string decode_any(const std::string& file, const std::string& formats)
    {
        // Bitmaps go straight to the decoder. A metafile is first checked for a valid structure,
        // then rendered to pixels, because the decoder reads images only.
        if (QFileInfo(QString::fromStdString(file)).suffix() != "emf")
            return decode_file(file, formats).text;
        const mt::EmfSummary emf = mt::read_emf(file);
        EXPECT_TRUE(emf.valid) << file;
        // Without a converter the metafile has still been checked for validity. The marker text
        // lets the caller leave out the comparison of the decoded value instead of failing on it.
        if (!mt::converters_available(false))
            return "(no converter)";
        const auto img = mt::render_metafile(file, false, 1200);
        EXPECT_TRUE(img.has_value());
        // The margin gives the reader light space around the rendered symbol. A failed rendering
        // returns an empty text, so the caller's comparison fails as well.
        return img ? testing::decode(testing::with_margin(*img, 80), formats).text : "";
    }
};

// Runs each symbology through both bitmap types and the metafile type with a source of three
// records, and compares the label's bytes before and after each run.
TEST_F(BatchImages, ThreeRecordsGiveThreePicturesOfTheCompletedValuesByBothRoutes)
{
    struct Case {
        const char* name;
        LabelObject object;
        const char* formats;
        std::vector<std::string> lines;
        std::vector<std::string> decoded;
    };
    // The decoded column is what the symbol must hold, not what the field held. For 690123456789
    // the digits in odd places add up to 26 and those in even places to 34; 26 + 3 × 34 = 128, so
    // the check digit is 2 and the picture reads 6901234567892.
    const Case cases[] = {
        {"EAN-13 of 12 digits gains its check digit", testing::linear_barcode(BC_EAN13, "6901234567892"), "EAN-13",
         {"690123456789", "400638133393", "590123412345"}, {"6901234567892", "4006381333931", "5901234123457"}},
        {"QR Code", testing::qr_code("fixed"), "QRCode", {"Korvell 1", "Korvell 2", "Korvell 3"},
         {"Korvell 1", "Korvell 2", "Korvell 3"}},
        {"GS1-128 C of odd length keeps its digits", testing::linear_barcode(BC_GS1_128C, "0109501101530003"),
         "Code128", {"1012345", "10123", "1098765"}, {"1012345", "10123", "1098765"}},
    };
    for (const Case& c : cases) {
        for (const int32_t type : {exporting::BATCH_IMAGE_BMP, exporting::BATCH_IMAGE_TIFF, exporting::BATCH_IMAGE_EMF}) {
            SCOPED_TRACE(std::string(c.name) + exporting::batch_image_extension(type));
            // Each pass starts from an empty label, so the source name "src" can be used again and
            // the object just added is the one selected.
            reset_document_globals();
            const std::string src = add_csv_source("src", c.lines);
            LabelObject o = c.object;
            testing::bind(o, src, 1);
            designer::selected_index() = add(o);
            // Taken after the object is added and selected, so that the comparison below covers
            // just what the run itself may change in the label.
            const Bytes before = label_bytes();
            const BatchExportResult r = run(type);
            ASSERT_TRUE(r.ok);
            EXPECT_EQ(r.written, 3);
            const std::string ext = exporting::batch_image_extension(type);
            for (int i = 1; i <= 3; ++i) {
                const std::string file = path("img" + std::to_string(i) + ext);
                ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(file))) << file;
                const std::string got = decode_any(file, c.formats);
                // Only the decoding is left out when no converter is installed. The file's
                // existence and the metafile's validity have been checked by then.
                if (got != "(no converter)") {
                    EXPECT_EQ(got, c.decoded[size_t(i - 1)]) << file;
                }
            }
            EXPECT_EQ(label_bytes(), before);
            // The next case writes the same names, img1 to img3. A picture left behind would pass
            // the existence check even if that run wrote nothing.
            for (const QString& f : files())
                if (!f.endsWith(".csv"))
                    QFile::remove(dir.filePath(f));
        }
    }
}

TEST_F(BatchImages, TwentyFiveFieldBoundPicturesAtNinetySixDpiScanAsTheyAreWithNoDesignerMarks)
{
    // 13 mils is 1.25 pixels at 96 dpi: one-pixel modules, never rounded bar by bar,
    // with the quiet zones inside the picture. Read as written, no margin added.
    std::vector<std::string> codes, eans;
    for (int i = 1; i <= 25; ++i) {
        // One source serves both symbologies: field 1 holds the Code 128 text and field 2 the 12
        // digits of the EAN-13. Record 1 is "KV1001,590123412301".
        codes.push_back("KV" + std::to_string(1000 + i) + ",59012341" + std::to_string(2300 + i));
    }
    const std::string src = add_csv_source("src", codes);
    struct Case {
        int type;
        int field;
        const char* formats;
    };
    for (const Case c : {Case{BC_CODE128_AUTO, 1, "Code128"}, Case{BC_EAN13, 2, "EAN-13"}}) {
        for (const char* item : {"BMP位图", "JPG图片", "TIF图片"}) {
            SCOPED_TRACE(std::string(c.formats) + " " + item);
            LabelObject o = testing::linear_barcode(c.type, c.type == BC_EAN13 ? "590123412345" : "fixed");
            o.shape.barcode.options.module_width = 13;
            // The barcode brings no back colour of its own, so the light between and around the
            // bars has to come from the picture.
            o.shape.barcode.back_colour = COLOUR_NONE;
            testing::bind(o, src, c.field);
            designer::selected_index() = add(o);
            exporting::BatchExportImagesWindow w(canvas);
            QComboBox* type = fill_in(w, item);
            messages.clear();
            // The click runs the whole export before it returns, so the messages and files can be
            // checked on the next lines.
            w.findChild<QPushButton*>("确认")->click();
            ASSERT_FALSE(messages.empty());
            // rfind() with position 0 can match only at the start, which makes this a prefix test.
            // The lines after the first are not compared here.
            EXPECT_EQ(messages.back().rfind("图片保存完成！", 0), 0u) << messages.back();
            const std::string ext = exporting::batch_image_extension(type->currentIndex());
            for (int i = 1; i <= 25; ++i) {
                const std::string file = path("img" + std::to_string(i) + ext);
                const image::Loaded img = image::load_file(file);
                ASSERT_TRUE(img.ok()) << file;
                std::string want = c.type == BC_EAN13 ? "59012341" + std::to_string(2300 + i) : "KV" + std::to_string(1000 + i);
                if (c.type == BC_EAN13)
                    want = render::complete_field_text(BC_EAN13, want);
                EXPECT_EQ(testing::decode(img.image, c.formats).text, want) << file;
                // zbar's edge filter cannot resolve one-pixel elements: it reads
                // the picture with every pixel doubled, which keeps the modules whole.
                EXPECT_EQ(testing::zbar_read(testing::doubled(img.image)), want) << file;
                // Bar widths are measured in the BMP alone. JPEG compression is lossy and may blur
                // the edges of one-pixel bars, so that format is judged by whether it decodes. The
                // row a third of the way down is taken to cross the bars.
                if (item == std::string("BMP位图")) {
                    EXPECT_EQ(testing::odd_runs(img.image, img.image.height() / 3, 1), "") << file;
                }
                // Nothing in the barcode set up here is red, so a red pixel would be a designer
                // mark that got into the picture.
                EXPECT_EQ(testing::red_pixels(img.image), 0) << file;
            }
            // g_objects counts from 1, so its size is also the index of its last element. Only the
            // object is removed: the source was added once before the loops, which is also why the
            // CSV file is kept below.
            g_objects.erase(g_objects.size());
            for (const QString& f : files())
                if (!f.endsWith(".csv"))
                    QFile::remove(dir.filePath(f));
        }
    }
}

TEST_F(BatchImages, WholePixelModulesNeverMakeASymbolLongerThanItsBoxAndEveryPictureDecodes)
{
    // 15 mils is 4.5 pixels at 300 dpi and 13 mils 3.9: rounded up, the symbol would
    // outgrow the box the designer fitted to it.
    const std::string src = add_csv_source("src", {"KV-1001,590123412345", "KV-1002,400638133393"});
    struct Case {
        int type;
        int field;
        const char* formats;
    };
    gdi::set_screen_dpi(300);
    // Eight cases: two symbologies, two module widths and two rotations. Both widths come to a
    // fraction of a pixel at 300 dpi, so each one forces a choice of whole pixels.
    for (const Case c : {Case{BC_CODE128_AUTO, 1, "Code128"}, Case{BC_EAN13, 2, "EAN-13"}})
        for (const float mils : {13.0f, 15.0f})
            for (const int rotation : {0, 90}) {
                SCOPED_TRACE(std::string(c.formats) + " turned " + std::to_string(rotation) + ", " +
                             std::to_string(int(mils)) + " mils");
                LabelObject o = testing::linear_barcode(c.type, c.type == BC_EAN13 ? "590123412345" : "KV-1001");
                o.shape.barcode.options.module_width = mils;
                o.shape.barcode.rotation = rotation;
                // A symbol turned by 90 degrees runs down the label, so the box is made tall
                // before it is fitted.
                if (rotation == 90)
                    o.shape.corners[1] = PointF{2300, 8500};
                testing::bind(o, src, c.field);
                const int32_t index = add(o);
                designer::selected_index() = index;
                BarcodePainter fit;
                // This fits the box as the designer does. The corners must be read after this
                // call, since the limit below is the fitted box and not the one set up above.
                regenerate_object(fit, index);
                const PointF a = g_objects[index].shape.corners[0], b = g_objects[index].shape.corners[1];
                // The box is measured along the direction in which the bars follow each other: its
                // width when upright, its height when turned.
                const int box = render::mm100_to_pixels(rotation == 0 ? b.x - a.x : b.y - a.y, 300);
                exporting::BatchExportImagesWindow w(canvas);
                fill_in(w, "BMP位图");
                messages.clear();
                w.findChild<QPushButton*>("确认")->click();
                ASSERT_EQ(messages, std::vector<std::string>{"图片保存完成！\n已保存图片文件数：2"});
                for (int i = 1; i <= 2; ++i) {
                    const std::string file = path("img" + std::to_string(i) + ".bmp");
                    const image::Loaded img = image::load_file(file);
                    ASSERT_TRUE(img.ok()) << file;
                    // Turned back upright, so that one horizontal row crosses all the bars and
                    // both readers and the length check can treat the two rotations alike.
                    const QImage shown = testing::unrotate(img.image, rotation);
                    const std::string want = c.type == BC_EAN13
                                                 ? render::complete_field_text(BC_EAN13, i == 1 ? "590123412345" : "400638133393")
                                                 : "KV-100" + std::to_string(i);
                    EXPECT_EQ(testing::decode(shown, c.formats).text, want) << file;
                    EXPECT_EQ(testing::zbar_read(testing::doubled(shown)), want) << file;
                    const int y = shown.height() / 2;
                    const auto [first, last] = testing::dark_ends_of_row(shown, y);
                    // A row with no bars, or with a single dark pixel, would make the length check
                    // below pass without proving anything.
                    ASSERT_LT(first, last) << file;
                    // Both ends are dark pixels that belong to the symbol, hence the + 1: from 10
                    // to 309 is 300 pixels. The quiet zones do not count towards the length.
                    EXPECT_LE(last - first + 1, box) << file;
                }
                g_objects.erase(g_objects.size());
                for (const QString& f : files())
                    if (!f.endsWith(".csv"))
                        QFile::remove(dir.filePath(f));
            }
}

// The modules of a run-length symbol in a picture, read on the grid of its dark
// box, against the rows of the text: the number of modules that differ (-1 when
// the picture holds no symbol). MicroPDF417 has no decoder to read it.
int row_mismatches(const QImage& picture, const std::vector<std::string>& rows)
{
    const QRect box = testing::dark_bounds(picture);
    // Without a dark box there is nothing to lay the grid on. The result -1 differs from 0, so a
    // test that expects no mismatches fails on an empty picture.
    if (box.isNull() || rows.empty())
        return -1;
    std::vector<std::vector<bool>> modules;
    std::size_t width = 0;
    for (const std::string& row : rows) {
        std::vector<bool> m;
        // A row is a list of run lengths in which a minus sign marks a light run. "8,-1,1" becomes
        // eight dark modules, one light and one dark, ten in all. Empty parts, such as the one
        // after a trailing comma, are dropped.
        for (const QString& run : QString::fromStdString(row).split(',', Qt::SkipEmptyParts)) {
            const int n = std::abs(run.toInt());
            for (int i = 0; i < n; ++i)
                m.push_back(!run.startsWith('-'));
        }
        // The widest row sets the number of columns in the grid. A shorter row is compared over
        // its own modules only.
        width = std::max(width, m.size());
        modules.push_back(m);
    }
    // Every row starts and ends dark, so the dark box is the symbol.
    const double mw = double(box.width()) / double(width), mh = double(box.height()) / double(rows.size());
    int wrong = 0;
    for (std::size_t i = 0; i < modules.size(); ++i)
        for (std::size_t j = 0; j < modules[i].size(); ++j) {
            // Each module is sampled at its centre, away from edges that rendering or compression
            // may have blurred. With modules 4 pixels wide, column 2 is read at 2.5 × 4 = 10
            // pixels from the left edge of the box.
            const int x = box.left() + int((double(j) + 0.5) * mw), y = box.top() + int((double(i) + 0.5) * mh);
            // Gray below 128 counts as dark. A module adds one when the picture and the row
            // disagree, in either direction.
            wrong += (qGray(picture.pixel(x, y)) < 128) != modules[i][j] ? 1 : 0;
        }
    return wrong;
}

// A 2-D symbol as the designer leaves it: its box fitted and its rows cached from
// the text it shows.
LabelObject designed_2d(int32_t type, const std::string& data)
{
    // Every 2-D type starts from the QR object and has its type switched. The settings of the
    // other symbologies are filled in whatever the type, and only the MaxiCode needs more than
    // that.
    LabelObject o = testing::qr_code(data);
    auto& b = o.shape.barcode_2d;
    b.type = type;
    b.pdf417 = {2, -1, 3, 3, false};
    b.data_matrix = {-1, 0};
    b.micro_pdf417.input.columns = 2;
    b.micro_pdf417.row_height = 2;
    if (type == BC_MAXICODE) {
        b.module_size = 40;
        kv::testing::set_test_maxicode(b.maxicode);
        // A bound MaxiCode's text is its carrier message: each record gives the message,
        // the head and tail the mode, postal code, country and service class around it.
        b.extra_on = true;
        b.head_text = "3\r\n";
        b.tail_text = "\r\n\r\n\r\nB1050\r\n\r\n056\r\n\r\n999";
    }
    // The rows have to exist before the fit below, and they are encoded from the settings made
    // above. EXPECT is used because this function returns a value, and GoogleTest's ASSERT macros
    // work only in functions returning void.
    EXPECT_TRUE(encode_2d_rows(b, data, b.rows));
    kv::testing::cache_own_settings(b, data);
    MetafileBarcodeState fit;
    EXPECT_TRUE(prepare_export_object(fit, o, ""));
    // The extents are rounded up so that the box is never smaller than the symbol: an extent of
    // 1200.3 gives a box of 1201.
    o.shape.corners[1] = PointF{o.shape.corners[0].x + std::ceil(fit.x2), o.shape.corners[0].y + std::ceil(fit.y2)};
    return o;
}

// The window is driven for each of its four picture types. The records are "Record 1" onwards
// while each object is designed with "Record 0", so a picture drawn from the object's own text or
// cached rows instead of the record's fails.
TEST_F(BatchImages, EverySymbologyInEveryFormatDrawsEachRecordsOwnText)
{
    struct Case {
        const char* name;
        LabelObject object;
        const char* formats;  // "" compares the modules with the rows of the record's text
        int records;
    };
    const Case cases[] = {
        {"Code 128", testing::linear_barcode(BC_CODE128_AUTO, "Record 0"), "Code128", 3},
        {"PDF417", designed_2d(BC_PDF417, "Record 0"), "PDF417", 3},
        {"QR Code", designed_2d(BC_QR, "Record 0"), "QRCode", 25},
        {"Data Matrix", designed_2d(BC_DATAMATRIX, "Record 0"), "DataMatrix", 3},
        {"MaxiCode", designed_2d(BC_MAXICODE, "Record 0"), "MaxiCode", 3},
        {"MicroPDF417", designed_2d(BC_MICROPDF417, "Record 0"), "", 3},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines;
        for (int i = 1; i <= c.records; ++i)
            lines.push_back("Record " + std::to_string(i));
        for (const char* item : {"BMP位图", "JPG图片", "TIF图片", "矢量图片(EMF)"}) {
            SCOPED_TRACE(std::string(c.name) + " " + item);
            reset_document_globals();
            const std::string src = add_csv_source("src", lines);
            LabelObject o = c.object;
            testing::bind(o, src, 1);
            designer::selected_index() = add(o);
            exporting::BatchExportImagesWindow w(canvas);
            QComboBox* type = fill_in(w, item);
            messages.clear();
            w.findChild<QPushButton*>("确认")->click();
            // The list is compared as a whole, so one message has to come with the exact count,
            // and any further message fails the test.
            ASSERT_EQ(messages, std::vector<std::string>{"图片保存完成！\n已保存图片文件数：" +
                                                         std::to_string(c.records)});
            const std::string ext = exporting::batch_image_extension(type->currentIndex());
            for (int i = 1; i <= c.records; ++i) {
                const std::string file = path("img" + std::to_string(i) + ext);
                const std::string& text = lines[size_t(i - 1)];
                std::optional<QImage> picture;
                if (ext == ".emf") {
                    // Here a missing converter is a failure, unlike in decode_any(), because the
                    // metafile's content is what this case tests.
                    ASSERT_TRUE(mt::converters_available(false))
                        << "rsvg-convert missing (scripts/install-deps.sh installs it)";
                    picture = mt::render_metafile(file, false, 1200);
                } else {
                    const image::Loaded img = image::load_file(file);
                    if (img.ok())
                        picture = img.image;
                }
                ASSERT_TRUE(picture.has_value()) << file;
                // With no format to decode, the expected rows are encoded from the record's text
                // with the object's own settings and compared module by module.
                if (!*c.formats) {
                    std::vector<std::string> rows;
                    ASSERT_TRUE(encode_2d_rows(o.shape.barcode_2d, text, rows));
                    EXPECT_EQ(row_mismatches(*picture, rows), 0) << file;
                    continue;
                }
                // A rendered metafile has far more pixels to a module than a bitmap at screen
                // resolution, so it is given the wider margin.
                const testing::Decoded d =
                    testing::decode(testing::with_margin(*picture, ext == ".emf" ? 80 : 20), c.formats);
                // A linear object carries a barcode_2d member too, so the type alone does not tell
                // that this is a MaxiCode; the kind has to be checked with it.
                if (o.shape.barcode_2d.type == BC_MAXICODE && o.shape.kind == OBJ_2D_BARCODE) {
                    // The record's message, in the fields its text gives.
                    EXPECT_NE(d.text.find(text), std::string::npos) << file << ": " << d.text;
                    // Finding the record's text is not enough on its own: the picture must not
                    // carry this other message beside it.
                    EXPECT_EQ(d.text.find("Korvell MaxiCode"), std::string::npos) << file << ": " << d.text;
                } else {
                    EXPECT_EQ(d.text, text) << file;
                }
            }
            // The source's file can go as well, since the next pass resets the globals and adds
            // its source anew.
            for (const QString& f : files())
                QFile::remove(dir.filePath(f));
        }
    }
}

// Each picture, named by its symbol's data, holds the data the label prints for its
// record: a field completed, the counter's check digit and add-on once, the head and
// tail characters around both, and a supervision code's AI from the object's own data.
TEST_F(BatchImages, EachPictureHoldsTheSymbolDataTheLabelPrintsForItsRecord)
{
    struct Case {
        const char* name;
        LabelObject object;
        std::vector<std::string> lines;  // a field's records; none: a serial counting up by one
        const char* formats;
        std::vector<std::string> decoded;
        bool addon = false;  // read with its add-on
    };
    auto extra = [](LabelObject o, const char* head, const char* tail) {
        // The linear and the 2-D settings are different types that share these three fields, so a
        // generic lambda sets either one.
        auto set = [&](auto& b) {
            b.extra_on = true;
            b.head_text = head;
            b.tail_text = tail;
        };
        if (o.shape.kind == OBJ_BARCODE)
            set(o.shape.barcode);
        else
            set(o.shape.barcode_2d);
        return o;
    };
    auto ean_with_addon = [] {
        // The 15 digits are the 12 digits of the number, its check digit 2 and the add-on 12. With
        // the add-on switched on, the serial has to count the 12 digits alone.
        LabelObject o = testing::linear_barcode(BC_EAN13, "690123456789212");
        o.shape.barcode.options.ean.addon_on = true;
        return o;
    };
    // The EAN-13 serial steps from 690123456789 to 690123456790, and the check digit is worked out
    // anew: 27 + 3 × 25 = 102 gives 8. With the add-on the second picture thus reads 690123456790
    // 8 12. In the supervision case the leading "10" comes from the object's data, as the fields
    // begin with the 8 after it.
    const Case cases[] = {
        {"serial EAN-13 gains one check digit", testing::linear_barcode(BC_EAN13, "6901234567892"), {}, "EAN-13",
         {"6901234567892", "6901234567908", "6901234567915"}},
        {"serial EAN-13 with an add-on gains one check digit and one add-on", ean_with_addon(), {}, "EAN-13",
         {"690123456789212", "690123456790812", "690123456791512"}, true},
        {"field with head and tail", extra(testing::linear_barcode(BC_CODE128_AUTO, "x"), "<", ">"),
         {"A-1", "B-2", "C-3"}, "Code128", {"<A-1>", "<B-2>", "<C-3>"}},
        {"serial with head and tail", extra(testing::linear_barcode(BC_CODE128_AUTO, "100"), "SN", "-"), {},
         "Code128", {"SN100-", "SN101-", "SN102-"}},
        {"supervision code takes the object's AI",
         testing::linear_barcode(BC_ELEC_SUPERVISION, "1081234567890123456789"),
         {"81234567890123456780", "81234567890123456781", "81234567890123456782"}, "Code128",
         {"1081234567890123456780", "1081234567890123456781", "1081234567890123456782"}},
        {"2-D serial with head and tail", extra(testing::qr_code("7"), "No.", "!"), {}, "QRCode",
         {"No.7!", "No.8!", "No.9!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_document_globals();
        LabelObject o = c.object;
        if (!c.lines.empty()) {
            testing::bind(o, add_csv_source("src", c.lines), 1);
        } else {
            // Both settings are made serial, so the same lines serve linear and 2-D objects; the
            // object's kind decides which of them is drawn.
            o.shape.barcode.content_mode = o.shape.barcode_2d.content_mode = CONTENT_SERIAL;
            o.shape.barcode.serial.step = o.shape.barcode_2d.serial.step = 1;
            // No source is bound here, so the label quantity gives the number of pictures.
            g_print_settings.label_quantity = 3;
        }
        designer::selected_index() = add(o);
        const BatchExportResult r = run(exporting::BATCH_IMAGE_BMP, "", true);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.written, 3);
        for (const std::string& data : c.decoded) {
            // The file is found by passing the expected data through the function that cleans file
            // names. If the symbol held anything else, the file would normally be missing under
            // this name and the decoded text would not match.
            std::string text = decode_file(path(exporting::sanitise_file_name(data) + ".bmp"), c.formats, c.addon).text;
            // None of the expected texts contains a space, so dropping spaces loses nothing and
            // hides any separator the reader puts between a symbol and its add-on.
            std::erase(text, ' ');
            EXPECT_EQ(text, data);
        }
        for (const QString& f : files())
            QFile::remove(dir.filePath(f));
    }
}

TEST_F(BatchImages, AnEmptyRecordLeavesAGapInTheNumbers)
{
    // The second record has an empty first field but a filled second one, so the record exists and
    // only the barcode's value is missing.
    const std::string src = add_csv_source("src", {"A-1,x", ",y", "C-3,z"});
    LabelObject o = testing::linear_barcode(BC_CODE128_AUTO, "fixed");
    testing::bind(o, src, 1);
    designer::selected_index() = add(o);
    const BatchExportResult r = run(exporting::BATCH_IMAGE_BMP);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.written, 2);
    // The number in a name is the record's, not a count of files written: the third record stays
    // img3 although it is the second picture.
    EXPECT_EQ(files(), (QStringList{"img1.bmp", "img3.bmp", "src.csv"}));
    EXPECT_EQ(decode_file(path("img1.bmp"), "Code128").text, "A-1");
    EXPECT_EQ(decode_file(path("img3.bmp"), "Code128").text, "C-3");
}

// The run takes as many records as the label's largest source, whichever source the
// selected barcode reads and whichever comes first; a barcode of the smaller source
// has an empty value past its end, and that record leaves a gap.
TEST_F(BatchImages, TheLargestSourceOfTheLabelGivesTheRecordCount)
{
    // The two flags give four combinations. They tell apart a run that takes its count from the
    // largest source from one that uses the first source or the one the barcode reads.
    for (const bool barcode_on_larger : {true, false}) {
        for (const bool larger_first : {true, false}) {
            SCOPED_TRACE(std::string(barcode_on_larger ? "barcode of the larger source" : "barcode of the smaller")
                         + (larger_first ? ", larger source first" : ", smaller source first"));
            reset_document_globals();
            const std::vector<std::string> three = {"T-1", "T-2", "T-3"};
            const std::vector<std::string> five = {"F-1", "F-2", "F-3", "F-4", "F-5"};
            if (larger_first) {
                add_csv_source("five", five);
                add_csv_source("three", three);
            } else {
                add_csv_source("three", three);
                add_csv_source("five", five);
            }
            LabelObject selected = testing::linear_barcode(BC_CODE128_AUTO, "fixed");
            testing::bind(selected, barcode_on_larger ? "five" : "three", 1);
            LabelObject other = testing::qr_code("other", 500, 3000);
            testing::bind(other, barcode_on_larger ? "three" : "five", 1);
            // The other object is added first, so the selected one is not at index 1 and a run
            // that simply took the first object would be noticed.
            add(other);
            designer::selected_index() = add(selected);
            const BatchExportResult r = run(exporting::BATCH_IMAGE_BMP);
            ASSERT_TRUE(r.ok);
            // Records past the end of the smaller source are skipped without a message to the
            // user.
            EXPECT_TRUE(messages.empty());
            const std::vector<std::string>& values = barcode_on_larger ? five : three;
            EXPECT_EQ(r.written, int32_t(values.size())) << "skipped " << r.skipped;
            for (size_t i = 1; i <= 5; ++i) {
                const std::string file = path("img" + std::to_string(i) + ".bmp");
                // For the smaller source img1 to img3 must exist and img4 and img5 must not; for
                // the larger one all five must.
                ASSERT_EQ(QFileInfo::exists(QString::fromStdString(file)), i <= values.size()) << file;
                if (i <= values.size()) {
                    EXPECT_EQ(decode_file(file, "Code128").text, values[i - 1]);
                }
            }
            for (const QString& f : files())
                QFile::remove(dir.filePath(f));
        }
    }
}

TEST_F(BatchImages, ASerialWithAThresholdRestartsAndTheCountersAreRewound)
{
    LabelObject o = testing::linear_barcode(BC_CODE128_AUTO, "100");
    auto& s = o.shape.barcode.serial;
    o.shape.barcode.content_mode = CONTENT_SERIAL;
    s.step = 1;
    s.threshold_on = true;
    // A threshold of 3 allows three values before the restart, so five pictures read 100, 101,
    // 102, 100, 101.
    s.threshold = 3;
    designer::selected_index() = add(o);
    g_print_settings.label_quantity = 5;
    // A full copy of the objects, so that the comparison after the run covers the counters and any
    // other field the run might have touched.
    const OneBased<LabelObject> before = g_objects;
    const BatchExportResult r = run(exporting::BATCH_IMAGE_BMP);
    ASSERT_TRUE(r.ok);
    const char* expected[] = {"100", "101", "102", "100", "101"};
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(decode_file(path("img" + std::to_string(i) + ".bmp"), "Code128").text, expected[i - 1]) << i;
    EXPECT_TRUE(g_objects == before);
    // Twice the same: nothing of the first run carries into the second.
    ASSERT_TRUE(run(exporting::BATCH_IMAGE_BMP).ok);
    EXPECT_EQ(decode_file(path("img4.bmp"), "Code128").text, "100");
}

TEST_F(BatchImages, NamesFromFieldValuesAreSanitisedAndStayInsideTheFolder)
{
    // The pictures go to a subfolder, so that a name such as "../up" that escaped from it would
    // land in the test's folder, where files() shows it.
    QDir(dir.path()).mkdir("out");
    const std::string src = add_csv_source("src", {"a/b", "../up", "c:d", "..", "/"});
    LabelObject o = testing::linear_barcode(BC_CODE128_AUTO, "fixed");
    testing::bind(o, src, 1);
    designer::selected_index() = add(o);
    // The request is built by hand because run() exports to the test's own folder.
    BatchExportRequest req;
    req.folder = path("out");
    req.name_by_barcode = true;
    const BatchExportResult r = exporting::export_barcode_images_for_records(req, canvas);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.written, 3);
    EXPECT_EQ(r.skipped, 2);  // nothing is left of ".." and "/"
    EXPECT_EQ(QDir(dir.filePath("out")).entryList(QDir::Files, QDir::Name),
              (QStringList{"__up.bmp", "a_b.bmp", "c_d.bmp"}));
    EXPECT_EQ(files(), QStringList{"src.csv"});
    // The picture holds the value itself.
    EXPECT_EQ(decode_file(dir.filePath("out/__up.bmp").toStdString(), "Code128").text, "../up");
}

TEST_F(BatchImages, AFetchFailureOnRecordTwoStopsWithItsMessageAndRestoresEverything)
{
    const std::string src = add_csv_source("src", {"R1", "R2", "R3"});
    LabelObject o = testing::linear_barcode(BC_CODE128_AUTO, "fixed");
    testing::bind(o, src, 1);
    designer::selected_index() = add(o);
    // This second object is not selected for export. Its serial shows whether the counters of the
    // rest of the label are put back too when a run breaks off.
    LabelObject serial = testing::linear_barcode(BC_CODE128_AUTO, "500", 500, 4000);
    serial.name = "serial";
    serial.shape.barcode.content_mode = CONTENT_SERIAL;
    serial.shape.barcode.serial.step = 1;
    add(serial);
    const Bytes before = label_bytes();
    const OneBased<LabelObject> objects = g_objects;
    // The source goes away after the first record was read.
    auto real = run_data_services().fetch_field_value;
    // The real service is captured by value, so record 1 still reads from the source. Record 2
    // behaves like a lost source: it shows its own message and reports a failure.
    run_data_services().fetch_field_value = [real](int32_t index, int32_t record) {
        if (record == 2) {
            shell_services().show_error("source gone");
            return data::FetchResult{data::FetchStatus::failed, {}};
        }
        return real(index, record);
    };
    // The window is used here because the closing message with the count comes from it; the error
    // itself is shown by the source.
    exporting::BatchExportImagesWindow window(canvas);
    window.findChild<QLineEdit*>("目录编辑框")->setText(QString::fromStdString(folder()));
    window.findChild<QLineEdit*>("名称编辑框")->setText("img");
    messages.clear();
    window.findChild<QPushButton*>("确认")->click();
    // Two messages in this order: the reason from the source first, then the window's summary,
    // which must not read as a success.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "source gone");
    EXPECT_EQ(messages[1].substr(0, std::string("图片保存失败！").size()), "图片保存失败！");
    EXPECT_NE(messages[1].find("已保存图片文件数：1"), std::string::npos) << messages[1];
    // The picture of record 1 was finished before the failure and stays, and nothing is written
    // for record 3.
    EXPECT_EQ(files(), (QStringList{"img1.bmp", "src.csv"}));
    EXPECT_EQ(label_bytes(), before);
    EXPECT_TRUE(g_objects == objects);
    // The connection opened for the run has to be closed on the failing path as well.
    EXPECT_TRUE(data::g_source_connections.empty());
}

TEST_F(BatchImages, AWriteFailingMidwayIsReportedWithTheCountAndNoSuccess)
{
    const std::string src = add_csv_source("src", {"R1", "R2", "R3"});
    LabelObject o = testing::qr_code("fixed");
    testing::bind(o, src, 1);
    designer::selected_index() = add(o);
    ASSERT_TRUE(QDir(dir.path()).mkdir("img2.bmp"));  // the second name is taken by a folder
    exporting::BatchExportImagesWindow window(canvas);
    window.findChild<QLineEdit*>("目录编辑框")->setText(QString::fromStdString(folder()));
    window.findChild<QLineEdit*>("名称编辑框")->setText("img");
    messages.clear();
    window.findChild<QPushButton*>("确认")->click();
    ASSERT_EQ(messages.size(), 1u);
    // The message gives the file, the reason and the number already saved. The folder standing in
    // the way gets a reason of its own.
    EXPECT_EQ(messages[0], "图片保存失败！\n无法写入文件：" + path("img2.bmp") + "\n已有同名的文件夹。\n已保存图片文件数：1");
    // The run stops at the first failed write: img1 stays and img3 is never tried, though its name
    // is free.
    EXPECT_EQ(files(), (QStringList{"img1.bmp", "src.csv"}));
}

TEST_F(BatchImages, AFullDiskStopsAtTheFirstPictureInEveryFormatAndLeavesNoFile)
{
    std::vector<std::string> lines;
    for (int i = 1; i <= 25; ++i)
        lines.push_back("Record " + std::to_string(i));
    for (const LabelObject& object : {designed_2d(BC_QR, "Record 0"), testing::linear_barcode(BC_CODE128_AUTO, "x")}) {
        for (const char* item : {"BMP位图", "JPG图片", "TIF图片", "矢量图片(EMF)"}) {
            SCOPED_TRACE(std::string(object.shape.kind == OBJ_BARCODE ? "Code 128 " : "QR Code ") + item);
            reset_document_globals();
            LabelObject o = object;
            testing::bind(o, add_csv_source("src", lines), 1);
            designer::selected_index() = add(o);
            exporting::BatchExportImagesWindow w(canvas);
            QComboBox* type = fill_in(w, item);
            // The whole path is worked out before the export, because the message has to name the
            // very first picture.
            const std::string first = path(std::string("img1") + exporting::batch_image_extension(type->currentIndex()));
            messages.clear();
            {
                // The full disk lasts only for this block. It has to end before the next pass,
                // which writes its source file again.
                const mt::FullDisk full;
                w.findChild<QPushButton*>("确认")->click();
            }
            // The simulated disk makes the writer report a file that is too large, which is the
            // reason expected here.
            EXPECT_EQ(messages, std::vector<std::string>{"图片保存失败！\n无法写入文件：" + first +
                                                         "\n文件太大。\n已保存图片文件数：0"});
            // The source's file alone is left, so a picture that was begun and could not be
            // finished has been removed.
            EXPECT_EQ(files().join(" ").toStdString(), "src.csv");
        }
    }
}

TEST_F(BatchImages, RefusalsComeBeforeAnythingIsWritten)
{
    // An ordinary file, used below as an export folder. It is also the one file that should be
    // there after each refusal.
    QFile blocker(dir.filePath("not-a-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    struct Case {
        const char* name;
        int selected;  // 0 none
        bool hidden, not_printable;
        std::string folder, start;
        std::string message;
    };
    // Beside the export folder, whose files are counted.
    const kv::testing::SmallFileSystem read_only_mount(kv::testing::SmallMount::Kind::read_only);
    const std::string read_only = read_only_mount.path();
    // Each case breaks a single condition and keeps the others valid, so the message shows which
    // check refused. Index 1 is the QR Code and index 2 the text object added in the loop. The
    // folder messages end in a slash although the request has none.
    std::vector<Case> cases = {
        {"nothing selected", 0, false, false, folder(), "img", "请选择要导出的条码！"},
        {"hidden barcode", 1, true, false, folder(), "img", "请选择要导出的条码！"},
        {"not printable", 1, false, true, folder(), "img", "请选择要导出的条码！"},
        {"a text object", 2, false, false, folder(), "img", "请选择要导出的条码！"},
        {"no folder", 1, false, false, "", "img", "请选择要保存的目录！"},
        {"a file for a folder", 1, false, false, path("not-a-folder"), "img",
         "保存目录不存在或不能写入！\n保存目录不是文件夹：" + path("not-a-folder") + "/"},
        {"a missing folder", 1, false, false, path("gone/deeper"), "img",
         "保存目录不存在或不能写入！\n保存目录不存在：" + path("gone/deeper") + "/"},
        {"no start name", 1, false, false, folder(), "", "请输入要保存的起始文件名！"},
        {"a start name of dots", 1, false, false, folder(), "..", "起始文件名无效！"},
    };
    // This case joins the list only if the mount succeeded; the others do not depend on it.
    if (read_only_mount.ok())
        cases.push_back({"a read-only folder", 1, false, false, read_only, "img",
                         "保存目录不存在或不能写入！\n保存目录是只读的：" + read_only + "/"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_document_globals();
        LabelObject o = testing::qr_code("x");
        o.is_hidden = c.hidden;
        o.not_printable = c.not_printable;
        add(o);
        LabelObject text;
        text.shape.kind = OBJ_TEXT;
        add(text);
        designer::selected_index() = c.selected;
        BatchExportRequest r;
        r.folder = c.folder;
        r.start_name = c.start;
        messages.clear();
        const BatchExportResult got = exporting::export_barcode_images_for_records(r, canvas);
        EXPECT_FALSE(got.ok);
        EXPECT_TRUE(got.refused);
        // Exactly one message: a refusal ends the checks, and no summary follows it.
        EXPECT_EQ(messages, std::vector<std::string>{c.message});
        EXPECT_EQ(files(), QStringList{"not-a-folder"});
    }
    // The skip comes after the loop, so on a machine without the right to mount the other cases
    // have still run, and the report shows that one was left out.
    if (!read_only_mount.ok())
        GTEST_SKIP() << "mounting a read-only file system needs CAP_SYS_ADMIN";
}

// Content that does not change gives a single picture, and its name gets no number: "one.jpg" and
// not "one1.jpg". Named by the barcode, the start name may be empty.
TEST_F(BatchImages, FixedContentWritesOneFileNamedByStartNameOrBarcode)
{
    designer::selected_index() = add(testing::qr_code("Fixed QR"));
    ASSERT_TRUE(run(exporting::BATCH_IMAGE_JPEG, "one").ok);
    ASSERT_TRUE(run(exporting::BATCH_IMAGE_BMP, "", true).ok);
    EXPECT_EQ(files(), (QStringList{"Fixed QR.bmp", "one.jpg"}));
    EXPECT_EQ(decode_file(path("one.jpg"), "QRCode").text, "Fixed QR");
    EXPECT_EQ(decode_file(path("Fixed QR.bmp"), "QRCode").text, "Fixed QR");
}

TEST_F(BatchImages, TheWindowShowsTheExtensionAndPicksTheFolder)
{
    designer::selected_index() = add(testing::qr_code("x"));
    exporting::g_batch_export_folder = "/start/here/";
    std::vector<std::string> starts;
    std::string answer = "/chosen";
    // The hook stands in for the folder dialog. It captures by reference, so setting answer later
    // changes what the next click gets, and starts collects the folder each dialog opened in.
    exporting::set_folder_dialog_hook([&](const std::string& start, const std::string&) {
        starts.push_back(start);
        return answer;
    });
    exporting::BatchExportImagesWindow w(canvas);
    auto* ext = w.findChild<QLabel*>("标签9");
    auto* type = w.findChild<QComboBox*>("图片类型组合框");
    ASSERT_NE(ext, nullptr);
    EXPECT_EQ(ext->text(), ".bmp");
    const char* exts[] = {".bmp", ".jpg", ".tif", ".emf"};
    // The box starts at index 0, and each step in this order is a real change. Qt signals no
    // change when the same index is set again, so beginning with 0 would prove nothing.
    for (int i : {2, 3, 1, 0}) {
        type->setCurrentIndex(i);
        EXPECT_EQ(ext->text().toStdString(), exts[i]);
    }
    auto* by_barcode = w.findChild<QCheckBox*>("以条码文件名选择框");
    auto* name = w.findChild<QLineEdit*>("名称编辑框");
    by_barcode->setChecked(true);
    EXPECT_FALSE(name->isEnabled());
    by_barcode->setChecked(false);
    EXPECT_TRUE(name->isEnabled());
    auto* box = w.findChild<QLineEdit*>("目录编辑框");
    EXPECT_TRUE(box->text().isEmpty());  // the last folder is not put back
    w.findChild<QPushButton*>("选择目录")->click();
    // The chosen folder is shown with a slash at its end even though the dialog returned none.
    EXPECT_EQ(box->text(), "/chosen/");
    answer = "";  // cancelled: a typed folder stays
    box->setText("/typed");
    w.findChild<QPushButton*>("选择目录")->click();
    EXPECT_EQ(box->text(), "/typed");
    // The second dialog opens in "/chosen/", the folder chosen last, and not in the "/typed" that
    // stood in the box.
    EXPECT_EQ(starts, (std::vector<std::string>{"/start/here/", "/chosen/"}));
    // The hook refers to variables of this test, so it has to be removed before they go out of
    // scope.
    exporting::set_folder_dialog_hook({});
}

TEST(ExportFileNames, SanitisingKeepsNamesInsideTheFolder)
{
    // Separators and reserved characters become underscores, and a pair of dots becomes one, so
    // "../up" gives "__up". Dots at either end are dropped. When nothing usable is left the result
    // is empty, which the export counts as a skipped record.
    const std::pair<const char*, const char*> cases[] = {
        {"plain", "plain"},   {"a/b", "a_b"},       {"a\\b", "a_b"},   {"c:d", "c_d"},   {"../up", "__up"},
        {"x..y", "x_y"},      {"..", ""},           {"/", ""},         {" . ", ""},      {"tab\there", "tab_here"},
        {"标签 1", "标签 1"}, {".hidden", "hidden"}, {"a*b?c", "a_b_c"}, {"end.", "end"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(exporting::sanitise_file_name(in), out) << in;
    EXPECT_EQ(exporting::path_in_folder("/tmp/x", "a.bmp"), "/tmp/x/a.bmp");
    EXPECT_EQ(exporting::path_in_folder("/tmp/x/", "a.bmp"), "/tmp/x/a.bmp");
    // A name with a path in it is refused with an empty result, even "sub/a.bmp", which would stay
    // below the folder. An empty folder is refused too, so no file ends up in the current
    // directory.
    EXPECT_EQ(exporting::path_in_folder("/tmp/x", "../a.bmp"), "");
    EXPECT_EQ(exporting::path_in_folder("/tmp/x", "sub/a.bmp"), "");
    EXPECT_EQ(exporting::path_in_folder("", "a.bmp"), "");
}

} // namespace
} // namespace kv

int main(int argc, char** argv)
{
    // Qt needs the application object before any widget is made, so it is created ahead of the
    // tests and lives until they have all run.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return kv::testing::run_all_tests();
}
