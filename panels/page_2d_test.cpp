// The 2-D barcode page: loading and applying unchanged, one change per control, the
// symbology change, control characters, the MicroPDF417 rows and MaxiCode sizes, and
// symbols set up through the page that decode.
#include "panels/page_2d.h"
#include "panels/testing/panel_host.h"
#include "panels/widgets.h"
#include "document/label_limits.h"
#include "barcode/paint/qr_content.h"
#include "barcode/paint/symbol2d.h"
#include "barcode/paint/windows/maxicode_window.h"
#include "designer/designer_state.h"
#include "render/context.h"
#include "render/multicolor_windows.h"
#include "render/renderers.h"
#include "platform/gdi/canvas.h"
#include "platform/ui/qt_test_env.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QRadioButton>
#include <QTextEdit>
#include <QLineEdit>
#include <QMessageBox>
#include <QTabWidget>
#include <QTest>

// This must stand before the ZXing include: it makes Result::text() return a UTF-8 std::string,
// which decode_label hands back directly.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>
#include <dmtx.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <cstdlib>

namespace kv::panels {
namespace {

template <typename T>
T* find(const char* name)
{
    // The result is not checked here, and callers mostly dereference it at once, so a renamed
    // control crashes the test. choose() does check for null.
    return ctl<T>(name);
}

// Builds the base object the tests vary: a 2000 by 2000 box at (500, 500), black on white, 20 mil
// modules. The types used here are 50 PDF417, 51 QR Code, 52 Data Matrix, 53 MaxiCode and 54
// MicroPDF417.
LabelObject object_2d(int32_t type, const std::string& data)
{
    LabelObject o;
    o.name = "二维码";
    o.shape.kind = OBJ_2D_BARCODE;
    o.shape.corners = {PointF{500, 500}, PointF{2500, 2500}};
    Barcode2DProps& b = o.shape.barcode_2d;
    b.type = type;
    b.data = data;
    b.fore_colour = 0;
    b.back_colour = 0xFFFFFF;
    b.module_size = 20.0f;
    // The options are filled by position, so a change in the field order of these structs changes
    // the test object without a compile error wherever the types still convert.
    b.qr = QrOptions{1, 0, true, -1, 1, 0};
    b.pdf417 = Pdf417Options{-1, -1, -1, 3, false};
    b.data_matrix.size = -1;
    b.micro_pdf417.row_height = 2;
    return o;
}

// Acts as a user picking an entry. A failed assertion leaves only this function, and the calling
// test runs on.
void choose(const char* combo, int index)
{
    auto* c = ctl<QComboBox>(combo);
    ASSERT_NE(c, nullptr) << combo;
    // QComboBox does not emit activated() for an index set by code, so it is emitted by hand. It
    // therefore also fires when the index was already current, which the test of choosing the same
    // symbology twice needs.
    c->setCurrentIndex(index);
    emit c->activated(index);
}

// The label drawn by the bitmap renderer at 300 dpi and read back with zxing-cpp.
// The text read from the label's picture; `level` takes the error correction level zxing read.
std::string decode_label(const char* format, bool pure_object = false, std::string* level = nullptr)
{
    g_page_setup.width = 60;
    g_page_setup.height = 60;
    // At 300 dpi one label unit is 300/2540 pixel, so 750 pixels span 6350 units. The farthest
    // corner drawn here, about 3314, lands near pixel 391.
    gdi::ImageCanvas page(750, 750);
    page.set_background_colour(0xFFFFFF);
    page.clear();
    render::BitmapRun run;
    run.dpi = 300;
    render::draw_label_on_bitmap(page, run, 24, 1);
    QImage img = page.image();
    if (pure_object) {
        // The object's own box, as a pure symbol.
        const double k = 300 / 2540.0;
        // The crop takes the object at index 1, where the first object selected into an empty
        // label lands. A label with more objects would still be cropped to that one.
        const PointF a = g_objects[1].shape.corners[0], b = g_objects[1].shape.corners[1];
        // QRect built from two points includes both corner pixels. For the MaxiCode test x runs
        // from 500 to 3314.04, which is pixel 59 to 391, so the crop is 333 pixels wide.
        img = img.copy(QRect(QPoint(int(std::floor(a.x * k)), int(std::floor(a.y * k))),
                             QPoint(int(std::floor(b.x * k)), int(std::floor(b.y * k)))));
    }
    // With KV_DUMP set in the environment, the picture given to the reader is kept for inspection.
    // The name holds only the format, so a later decode of the same format overwrites it.
    if (std::getenv("KV_DUMP") != nullptr)
        img.save(QString("/tmp/page2d_%1.png").arg(format));
    // ImageView only points into these pixels, so the grey image has to live until ReadBarcode
    // returns.
    const QImage grey = img.convertToFormat(QImage::Format_Grayscale8);
    // The stride is passed because QImage pads each row to a multiple of four bytes: a crop 333
    // pixels wide has rows of 336 bytes, and without the stride the rows would shear.
    ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                          static_cast<int>(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    // Only the named symbology is searched for, so a symbol drawn in the wrong symbology counts as
    // not read.
    hints.setFormats(ZXing::BarcodeFormatsFromString(format));
    hints.setTryHarder(true);
    // A pure image holds one upright symbol and nothing else, so the reader skips detection. This
    // is why the crop and the hint are switched by the same argument.
    hints.setIsPure(pure_object);
    const ZXing::Result r = ZXing::ReadBarcode(view, hints);
    if (level != nullptr)
        *level = r.ecLevel();
    // A failed read gives a fixed text instead of an empty one, so a failed comparison shows the
    // cause, and a search for part of the message fails too.
    return r.isValid() ? r.text() : std::string("(not read)");
}

// zxing-cpp's detector misses the renderer's synthetic Data Matrix symbols; libdmtx reads them.
std::string decode_label_datamatrix()
{
    g_page_setup.width = 60;
    g_page_setup.height = 60;
    gdi::ImageCanvas page(750, 750);
    page.set_background_colour(0xFFFFFF);
    page.clear();
    render::BitmapRun run;
    run.dpi = 300;
    render::draw_label_on_bitmap(page, run, 24, 1);
    const QImage rgb = page.image().convertToFormat(QImage::Format_RGB888);
    // libdmtx expects rows without padding here, while QImage pads them: 750 RGB pixels need 2250
    // bytes but a scan line takes 2252. Each row is therefore copied without its tail.
    std::vector<unsigned char> bytes;
    for (int y = 0; y < rgb.height(); ++y)
        bytes.insert(bytes.end(), rgb.constScanLine(y), rgb.constScanLine(y) + rgb.width() * 3);
    std::string text = "(not read)";
    // The image keeps a pointer to these bytes and does not copy them, so the vector must outlive
    // it.
    DmtxImage* image = dmtxImageCreate(bytes.data(), rgb.width(), rgb.height(), DmtxPack24bppRGB);
    DmtxDecode* decoder = dmtxDecodeCreate(image, 1);
    // A null timeout lets the search run until a region is found or the picture is exhausted.
    if (DmtxRegion* region = dmtxRegionFindNext(decoder, nullptr)) {
        if (DmtxMessage* message = dmtxDecodeMatrixRegion(decoder, region, DmtxUndefined)) {
            // The length comes from outputIdx, the number of bytes written, so the text does not
            // depend on a terminating zero.
            text.assign(reinterpret_cast<const char*>(message->output), message->outputIdx);
            dmtxMessageDestroy(&message);
        }
        dmtxRegionDestroy(&region);
    }
    // The decoder refers to the image, so it is destroyed first.
    dmtxDecodeDestroy(&decoder);
    dmtxImageDestroy(&image);
    return text;
}

// GoogleTest builds a new fixture, and so a new host, for each test. The tests put an object on
// the page with host.select(), which returns its index in g_objects, and read host.snapshots as
// the number of undo steps since reset_counts().
class Page2D : public ::testing::Test {
protected:
    testing::PanelHost host;
};

// ---------------------------------------------------------------------------------------------

TEST_F(Page2D, EachSymbologyLoadedAndAppliedUnchangedKeepsItsRecordAndRecordsNothing)
{
    const std::vector<const char*> pdf = {"PDF_纠错组合框", "PDF_行组合框", "PDF_列组合框", "PDF_高宽比组合框"};
    const std::vector<const char*> qr = {"QR_纠错组合框", "QR_型号组合框", "QR_掩码组合框"};
    const std::vector<const char*> dm = {"DataMatrix_大小", "DataMatrix_字符集"};
    const std::vector<const char*> mpdf = {"mPDF_行组合框", "mPDF_高宽比组合框"};
    struct Case {
        const char* name;
        // Replaces the whole 2-D record, so the QR type and empty data of the object made in the
        // loop do not remain.
        std::function<void(Barcode2DProps&)> fill;
        std::vector<const char*> combos;  // the option combos of the symbology's own page
    } cases[] = {
        {"PDF417", [](Barcode2DProps& b) { b = object_2d(50, "PDF").shape.barcode_2d; b.pdf417 = {4, 10, 5, 3, true}; },
         pdf},
        {"QR", [](Barcode2DProps& b) { b = object_2d(51, "QR").shape.barcode_2d; b.qr = {3, 5, true, 2, 0, 0}; }, qr},
        {"Data Matrix", [](Barcode2DProps& b) { b = object_2d(52, "DM").shape.barcode_2d; b.data_matrix = {7, 1}; },
         dm},
        {"MaxiCode",
         [](Barcode2DProps& b) {
             b = object_2d(53, "3").shape.barcode_2d;
             b.maxicode.mode = "3";
         },
         {}},
        {"MicroPDF417",
         [](Barcode2DProps& b) {
             b = object_2d(54, "mPDF").shape.barcode_2d;
             b.micro_pdf417.input.columns = 4;
             b.micro_pdf417.input.rows = 4;
             b.micro_pdf417.row_height = 3;
         },
         mpdf},
        {"serial content",
         [](Barcode2DProps& b) {
             b = object_2d(51, "0001").shape.barcode_2d;
             b.content_mode = CONTENT_SERIAL;
             b.serial.step = 2;
             b.bar_adjust = -4;
             b.extra_on = true;
         },
         qr},
    };
    for (const Case& c : cases) {
        LabelObject o = object_2d(51, "");
        c.fill(o.shape.barcode_2d);
        const int32_t i = host.select(o);
        // The copy is taken after the load, so the comparison covers only what the controls do and
        // not what selecting may have changed.
        const ShapeRecord loaded = g_objects[i].shape;
        host.reset_counts();
        std::vector<const char*> combos = c.combos;
        combos.push_back("二维_条码类型组合框");
        for (const char* name : combos) {
            auto* combo = find<QComboBox>(name);
            // An index of -1 would mean that the loaded value has no entry in its combo.
            EXPECT_GE(combo->currentIndex(), 0) << c.name << " " << name;
            emit combo->activated(combo->currentIndex());
        }
        // The 0 degree button leaves the record alone only because the objects of these cases are
        // not rotated.
        find<QAbstractButton>("二维_条码0单选框")->click();
        emit find<NumberBox>("二维条码窄单元值")->enter_pressed();
        emit find<LinesDataBox>("二维_条码数字编辑框")->enter_pressed();
        EXPECT_EQ(g_objects[i].shape, loaded) << c.name;
        EXPECT_EQ(host.snapshots, 0) << c.name;
    }
}

TEST_F(Page2D, TheLoadShowsEachOptionInItsCombo)
{
    LabelObject p = object_2d(50, "PDF");
    p.shape.barcode_2d.pdf417.rows = 10;
    p.shape.barcode_2d.pdf417.columns = 5;
    host.select(p);
    // PDF417 allows 3 rows at the least, so with an automatic entry at index 0 the counts start at
    // index 1 and 10 rows stand at index 8. Columns start at 1, so 5 columns stand at index 5.
    EXPECT_EQ(find<QComboBox>("PDF_行组合框")->currentIndex(), 8);
    EXPECT_EQ(find<QComboBox>("PDF_列组合框")->currentIndex(), 5);
    EXPECT_EQ(find<QTabWidget>("二维_高级选择夹1")->currentIndex(), 0);
    LabelObject qr = object_2d(51, "QR");
    host.select(qr);
    EXPECT_FALSE(find<QWidget>("QR_自动变大")->isEnabled());
    // The mask combo is one ahead of the stored value: the automatic mask, -1, is index 0.
    EXPECT_EQ(find<QComboBox>("QR_掩码组合框")->currentIndex(), 0);
    LabelObject m = object_2d(54, "mPDF");
    m.shape.barcode_2d.micro_pdf417.input.columns = 4;
    m.shape.barcode_2d.micro_pdf417.input.rows = 4;
    host.select(m);
    // Compared by text, since the row list depends on the column count and an index alone would
    // not tell which count is shown.
    EXPECT_EQ(find<QComboBox>("mPDF_行组合框")->currentText(), "4");
    host.select(object_2d(53, "2"));
    EXPECT_FALSE(find<QWidget>("二维码_控制符号组合框")->isEnabled());
    EXPECT_FALSE(find<QWidget>("二维条码_是否附加字符选择框")->isEnabled());
}

// The column combo's index is the column count itself, with 0 for automatic, so each case's number
// serves both as the index chosen and as the value expected in the record.
TEST_F(Page2D, MicroPdf417RowsFollowTheColumns)
{
    const int32_t i = host.select(object_2d(54, "mPDF"));
    struct Case {
        int columns;
        QStringList rows;
    } cases[] = {
        {0, {"Auto"}},
        {1, {"Auto", "11", "14", "17", "20", "24", "28"}},
        {2, {"Auto", "8", "11", "14", "17", "20", "23", "26"}},
        {3, {"Auto", "6", "8", "10", "12", "15", "20", "26", "32", "38", "44"}},
        {4, {"Auto", "4", "6", "8", "10", "12", "15", "20", "26", "32", "38", "44"}},
    };
    for (const Case& c : cases) {
        choose("mPDF_列组合框", c.columns);
        auto* rows = find<QComboBox>("mPDF_行组合框");
        QStringList got;
        for (int r = 0; r < rows->count(); ++r)
            got << rows->itemText(r);
        EXPECT_EQ(got, c.rows) << c.columns;
        EXPECT_EQ(rows->currentIndex(), 0);
        EXPECT_EQ(g_objects[i].shape.barcode_2d.micro_pdf417.input.columns, c.columns);
        // A new column count puts the rows back to automatic, because the old count may not exist
        // any more: 28 rows are possible with 1 column but not with 2.
        EXPECT_EQ(g_objects[i].shape.barcode_2d.micro_pdf417.input.rows, 0);
    }
}

TEST_F(Page2D, MaxiCodeSizesAgreeWithTheHexagonGeometry)
{
    // The height of a regular hexagon standing on a corner is its width times 2/√3, so a width of
    // 100 gives 115.47.
    EXPECT_NEAR(hexagon_height(100.0f), 115.47f, 0.005f);
    struct Case {
        float module;
        int rotation;
        // Sizes are in hundredths of a millimetre and one mil is 2.54 of them. At 20 mils a module
        // is 50.8 units, and the expected width of 1892.30 is 37.25 modules. A rotation of 90
        // swaps width and height.
        float x2, y2;
    } cases[] = {{29.742f, 0, 2814.04f, 2677.19f}, {29.742f, 90, 2677.19f, 2814.04f}, {20.0f, 0, 1892.30f, 1800.27f}};
    for (const Case& c : cases) {
        // The module size is passed by reference and may be rewritten, so each case works on a
        // copy. With the first corner at 0, 0 the second corner is the extent itself.
        float module = c.module, x2 = 0, y2 = 0;
        maxicode_object_extent(module, c.rotation, 0, 0, x2, y2, false);
        EXPECT_NEAR(x2, c.x2, 0.01f) << c.module << " " << c.rotation;
        EXPECT_NEAR(y2, c.y2, 0.01f) << c.module << " " << c.rotation;
    }
    // This setting is global and outlives the test, so it is put back at the end. The checks in
    // between are EXPECT, which do not leave the test early.
    g_print_settings.pixel_driver = true;
    // The size of 10 is deliberately not the fixed one: with the last argument true it must be
    // replaced by 29.52 and appear in the module box.
    float module = 10.0f, x2 = 0, y2 = 0;
    maxicode_object_extent(module, 0, 0, 0, x2, y2, true);
    EXPECT_EQ(module, 29.52f);
    EXPECT_EQ(find<QLineEdit>("二维条码窄单元值")->text(), "29.52");
    g_print_settings.pixel_driver = false;
}

TEST_F(Page2D, OneControlChangesOneFieldWithOneUndoStep)
{
    const int32_t i = host.select(object_2d(51, "QR"));
    struct Case {
        const char* combo;
        int index;
        std::function<int32_t(const Barcode2DProps&)> field;
        // Each step picks a value other than the one then stored, or no undo step would be taken.
        // Mask index 4 stores 3 and index 0 stores -1, while the version and error level combos
        // store their index unchanged.
        int32_t value;
    } cases[] = {
        {"QR_纠错组合框", 3, [](const Barcode2DProps& b) { return b.qr.error_level; }, 3},
        {"QR_掩码组合框", 4, [](const Barcode2DProps& b) { return b.qr.mask; }, 3},
        {"QR_掩码组合框", 0, [](const Barcode2DProps& b) { return b.qr.mask; }, -1},
        {"QR_型号组合框", 7, [](const Barcode2DProps& b) { return b.qr.version; }, 7},
        {"QR_型号组合框", 0, [](const Barcode2DProps& b) { return b.qr.version; }, 0},
    };
    for (const Case& c : cases) {
        host.reset_counts();
        choose(c.combo, c.index);
        EXPECT_EQ(c.field(g_objects[i].shape.barcode_2d), c.value) << c.combo << " " << c.index;
        EXPECT_EQ(host.snapshots, 1) << c.combo << " " << c.index;
    }
    // The last case set the version back to 0, and with that the auto-grow control is disabled.
    EXPECT_FALSE(find<QWidget>("QR_自动变大")->isEnabled());
    // An option of another symbology leaves a QR Code and records nothing.
    host.reset_counts();
    choose("PDF_行组合框", 5);
    EXPECT_EQ(host.snapshots, 0);
    // 0 to 90 swaps the extent about the centre.
    find<QAbstractButton>("二维_条码90单选框")->click();
    EXPECT_EQ(g_objects[i].shape.barcode_2d.rotation, 90);
    EXPECT_FALSE(find<QWidget>("属性_总宽框")->isEnabled());
    // The bar/space spinner stops at its bounds.
    auto* bar = find<NumberBox>("二维条码条空值");
    bar->setText("25");
    // setText alone commits nothing. The spinner step does: 25 plus 1 is held at 25, and the next
    // check finds that 25 in the record.
    bar->press_spinner(1);
    EXPECT_EQ(bar->text(), "25");
    EXPECT_EQ(g_objects[i].shape.barcode_2d.bar_adjust, 25);
}

TEST_F(Page2D, ControlCharactersGoInAtTheCaret)
{
    const int32_t i = host.select(object_2d(51, "ABCD"));
    auto* data = find<LinesDataBox>("二维_条码数字编辑框");
    auto* list = find<QComboBox>("二维码_控制符号组合框");
    const int gs = list->findText("GS  组分隔符");
    ASSERT_GE(gs, 0);
    list->setCurrentIndex(gs);
    QTextCursor cursor = data->textCursor();
    cursor.setPosition(2);
    data->setTextCursor(cursor);
    find<QAbstractButton>("二维条码_插入控制符号按钮")->click();
    // The character is stored as the readable marker <GS> and not as the byte 0x1D. The decode
    // test below shows the marker becoming that byte in the drawn symbol.
    EXPECT_EQ(g_objects[i].shape.barcode_2d.data, "AB<GS>CD");
    host.reset_counts();
    // The "-" entry stands for no character, so inserting it leaves the data alone and takes no
    // undo step.
    list->setCurrentIndex(list->findText("-"));
    find<QAbstractButton>("二维条码_插入控制符号按钮")->click();
    EXPECT_EQ(g_objects[i].shape.barcode_2d.data, "AB<GS>CD");
    EXPECT_EQ(host.snapshots, 0);
}

// A paste past what one label text holds keeps the characters that fit, in their place
// at the caret; typing at the bound adds nothing. What the box shows then saves and
// reopens (the file test checks the bound's size in the file).
TEST_F(Page2D, DataPastWhatALabelTextHoldsKeepsTheCharactersThatFit)
{
    host.select(object_2d(51, "ABCD"));
    auto* data = find<LinesDataBox>("二维_条码数字编辑框");
    ASSERT_EQ(data->toPlainText(), "ABCD");
    QTextCursor cursor = data->textCursor();
    cursor.setPosition(2);
    data->setTextCursor(cursor);
    // The paste is as long as the whole bound. With ABCD already in the box, only
    // MAX_TYPED_TEXT_CHARS - 4 of its characters fit, and CD must not be pushed out.
    const QString pasted(MAX_TYPED_TEXT_CHARS, QChar('7'));
    data->insertPlainText(pasted);
    const QString shown = data->toPlainText();
    EXPECT_EQ(shown.size(), MAX_TYPED_TEXT_CHARS);
    EXPECT_EQ(shown, "AB" + pasted.left(MAX_TYPED_TEXT_CHARS - 4) + "CD");
    // The caret ends behind the inserted part: 2 + (MAX_TYPED_TEXT_CHARS - 4).
    EXPECT_EQ(data->textCursor().position(), MAX_TYPED_TEXT_CHARS - 2);
    QTest::keyClicks(data, "Z");
    EXPECT_EQ(data->toPlainText(), shown);
}

// A text read from a label file is shown whole, though longer than a box takes typed:
// the file's own bound holds it, and nothing of it is lost by showing it.
TEST_F(Page2D, ALongTextFromTheFileIsShownWhole)
{
    // Digits take one byte each, so the byte count of the stored text can be compared with the
    // character count of the box.
    const std::string stored(size_t(MAX_TYPED_TEXT_CHARS) + 1000, '7');
    host.select(object_2d(51, stored));
    auto* data = find<LinesDataBox>("二维_条码数字编辑框");
    EXPECT_EQ(data->toPlainText().size(), qsizetype(stored.size()));
}

TEST_F(Page2D, ASymbologyChangeRebuildsTheRecordAndKeepsTheContentSettings)
{
    LabelObject o = object_2d(51, "0001");
    o.shape.barcode_2d.content_mode = CONTENT_SERIAL;
    o.shape.barcode_2d.serial.step = 5;
    const int32_t i = host.select(o);
    host.reset_counts();
    choose("二维_条码类型组合框", 4);  // MaxiCode
    // The reference points into g_objects, so nothing may be added to or removed from the label
    // while it is in use. It also shows later changes without being fetched again.
    const Barcode2DProps& b = g_objects[i].shape.barcode_2d;
    EXPECT_EQ(b.type, 53);
    EXPECT_EQ(b.data, maxicode_sample_data());
    EXPECT_EQ(b.maxicode.mode, "2");
    EXPECT_EQ(b.maxicode.postal_code, "450000");
    EXPECT_EQ(b.maxicode.country_code, "156");
    EXPECT_EQ(b.maxicode.service_class, "012");
    // The data is replaced by the sample, yet the serial mode and its step of 5 survive, and the
    // whole rebuild is a single undo step.
    EXPECT_EQ(b.content_mode, CONTENT_SERIAL);
    EXPECT_EQ(b.serial.step, 5);
    EXPECT_EQ(host.snapshots, 1);
    // The same symbology again changes nothing.
    host.reset_counts();
    choose("二维_条码类型组合框", 4);
    EXPECT_EQ(host.snapshots, 0);
    // An index beyond the symbologies is ignored.
    emit find<QComboBox>("二维_条码类型组合框")->activated(7);
    EXPECT_EQ(g_objects[i].shape.barcode_2d.type, 53);
    EXPECT_EQ(host.snapshots, 0);
}

// Runs the whole path from page control to record to drawn label to reader. Each block clears
// g_objects at its end, so the next symbol is alone on the label and has index 1 again.
TEST_F(Page2D, SymbolsSetUpThroughThePageDecode)
{
    {
        const int32_t i = host.select(object_2d(51, "x"));
        choose("QR_纠错组合框", 3);
        choose("QR_型号组合框", 4);
        auto* data = find<LinesDataBox>("二维_条码数字编辑框");
        data->set_text("Korvell<GS>QR");
        // set_text only fills the box, and the signal makes the page take the text into the
        // record, so both are needed before drawing.
        emit data->enter_pressed();
        EXPECT_EQ(g_objects[i].shape.barcode_2d.qr.version, 4);
        std::string level;
        // The hex escape ends at Q, which is not a hex digit. Text starting with 0 to 9 or A to F
        // would be swallowed by it.
        EXPECT_EQ(decode_label("QRCode", false, &level), "Korvell\x1dQR");
        // The reader names the four QR levels L, M, Q and H, so index 3 comes back as H.
        EXPECT_EQ(level, "H");
        g_objects.clear();
    }
    {
        // Big modules: zxing's detector misses small synthetic Data Matrix symbols.
        LabelObject dm = object_2d(52, "x");
        dm.shape.barcode_2d.module_size = 40.0f;
        // The box is sized to the symbol: 24 modules of 40 mils at 2.54 units per mil are 2438.4
        // units, or 288 pixels at 300 dpi with 12 pixels to a module.
        dm.shape.corners[1] = PointF{500 + 24 * 40 * 2.54f, 500 + 24 * 40 * 2.54f};
        host.select(dm);
        // The size number is the entry's item data and not its position, so the index has to be
        // looked up.
        choose("DataMatrix_大小", find<QComboBox>("DataMatrix_大小")->findData(7));  // 24 x 24
        auto* data = find<LinesDataBox>("二维_条码数字编辑框");
        data->set_text("Korvell Data Matrix");
        emit data->enter_pressed();
        EXPECT_EQ(g_objects[1].shape.barcode_2d.data_matrix.size, 7);
        EXPECT_EQ(decode_label_datamatrix(), "Korvell Data Matrix");
        g_objects.clear();
    }
    {
        host.select(object_2d(50, "x"));
        choose("PDF_列组合框", 4);
        choose("PDF_纠错组合框", 3);  // level 2
        auto* data = find<LinesDataBox>("二维_条码数字编辑框");
        data->set_text("Korvell PDF417");
        emit data->enter_pressed();
        EXPECT_EQ(g_objects[1].shape.barcode_2d.pdf417.columns, 4);
        EXPECT_EQ(g_objects[1].shape.barcode_2d.pdf417.error_level, 2);
        std::string level;
        EXPECT_EQ(decode_label("PDF417", false, &level), "Korvell PDF417");
        // The level read from the symbol itself agrees with the record, which shows that the
        // combo's offset of one is not carried into the drawing.
        EXPECT_EQ(level, "2");
        g_objects.clear();
    }
}

// A click on either button blocks until its modal window closes, so the watch is installed first
// and edits, confirms and closes the window from inside that call.
TEST_F(Page2D, TheInputAndColourButtonsOpenTheirWindowsAndAConfirmationIsOneUndoStep)
{
    struct Case {
        const char* button;
        const char* window;
        std::function<void(QDialog&)> edit;
        std::function<bool(const Barcode2DProps&)> changed;
    } cases[] = {
        {"辅助输入按钮1", "QrInputWindow",
         [](QDialog& d) { d.findChild<QTextEdit*>("TXT编辑框")->setPlainText("Korvell input"); },
         [](const Barcode2DProps& b) { return b.data == "Korvell input"; }},
        {"QR_彩码设置按钮", "MulticolorQrWindow",
         [](QDialog& d) { d.findChild<QRadioButton*>("单选框3")->setChecked(true); },
         [](const Barcode2DProps& b) { return b.multicolor.range == "3"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        g_objects.clear();
        LabelObject o = object_2d(51, "x");
        // The starting range "1" differs from the "3" chosen in the window, so the change can be
        // seen. The same object serves both cases.
        o.shape.barcode_2d.multicolor.enabled = true;
        o.shape.barcode_2d.multicolor.colours = {0x0000FF, 0x00FF00};
        o.shape.barcode_2d.multicolor.range = "1";
        const int32_t i = host.select(o);
        host.reset_counts();
        QString opened;
        ui::testing::ModalWatch watch([&](QWidget* modal) {
            auto* d = qobject_cast<QDialog*>(modal);
            // An assertion that fails here leaves only the lambda, not the test.
            ASSERT_NE(d, nullptr);
            // The window's object name, or its class where it has none.
            opened = d->objectName() + " " + d->metaObject()->className();
            c.edit(*d);
            d->findChild<QAbstractButton*>("确认")->click();
            // A window that stays open after the confirm button would keep the click from
            // returning, so it is rejected.
            if (d->isVisible())
                d->reject();
        });
        auto* b = find<QAbstractButton>(c.button);
        ASSERT_TRUE(b->isEnabled());
        b->click();
        EXPECT_TRUE(opened.contains(c.window)) << opened.toStdString();
        EXPECT_TRUE(c.changed(g_objects[i].shape.barcode_2d));
        EXPECT_EQ(host.snapshots, 1);
    }
    // The hooks are global, so they are emptied for the tests that follow.
    render::g_multicolor_window_hooks = {};
}

TEST_F(Page2D, AMaxiCodeMessageEnteredInItsWindowDecodes)
{
    LabelObject o = object_2d(53, "");
    // The box is the extent of an unrotated MaxiCode with 29.742 mil modules, as in the size test.
    // It has to match, because decode_label crops the picture to these corners.
    o.shape.corners = {PointF{500, 500}, PointF{500 + 2814.04f, 500 + 2677.19f}};
    o.shape.barcode_2d.module_size = 29.742f;
    const int32_t i = host.select(o);
    host.reset_counts();
    bool confirmed = false;
    QString message;
    ui::testing::ModalWatch watch([&](QWidget* modal) {
        auto* w = dynamic_cast<MaxiCodeWindow*>(modal);
        ASSERT_NE(w, nullptr);
        // The first entry is mode 2, as the check of the record below shows.
        w->findChild<QComboBox*>("MaxiCode_模式")->setCurrentIndex(0);
        w->findChild<QLineEdit*>("邮政编码编辑框")->setText("450000");
        w->findChild<QLineEdit*>("国家码编辑框")->setText("156");
        w->findChild<QLineEdit*>("服务等级编辑框")->setText("012");
        w->findChild<QLineEdit*>("收货地城市编辑框")->setText("Zhengzhou");
        // A refused entry shows a message box: close it so that the test reports instead of waiting.
        ui::testing::ModalWatch refusal(
            [&](QWidget* box) {
                auto* m = qobject_cast<QMessageBox*>(box);
                message = m != nullptr ? m->text() : "a window: " + box->windowTitle();
                box->close();
            },
            ui::testing::Watch::Every | ui::testing::Watch::Optional);
        // confirm() is called directly for its result. accept() then closes the window even after
        // a refusal, so the click that opened it returns and the test can report.
        confirmed = w->confirm();
        w->accept();
    });
    find<QAbstractButton>("二维条码_MaxiCode向导按钮")->click();
    // Checked before the assertion on confirmed, so that the text of a refusal is reported before
    // the test ends.
    EXPECT_TRUE(message.isEmpty()) << message.toStdString();
    ASSERT_TRUE(confirmed);
    const Barcode2DProps& b = g_objects[i].shape.barcode_2d;
    EXPECT_EQ(host.snapshots, 1);
    EXPECT_EQ(b.maxicode.mode, "2");
    EXPECT_NE(b.maxicode.secondary_message.find("Zhengzhou"), std::string::npos);
    // Only part of the text is looked for, since the decoded message also carries the postal code,
    // country and service class.
    EXPECT_NE(decode_label("MaxiCode", true).find("Zhengzhou"), std::string::npos);
}

} // namespace
} // namespace kv::panels
