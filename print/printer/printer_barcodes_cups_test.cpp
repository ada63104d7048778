// Every barcode kind printed through a private CUPS server at 203 and 300 dpi, with
// and without the pixel driver, at the four rotations, and read back from the PDF
// pages the queue wrote: each symbol decodes to its text, MicroPDF417 (which no
// decoder reads) matches its rows module by module, and under the pixel driver
// every bar and space is a whole number of dots.

#define ZX_USE_UTF8 1
#include "print/printer/printer_barcodes.h"
#include "document/testing/symbol_2d_setup.h"

#include "barcode/linear/linear_encoders.h"
#include "barcode/paint/barcode_painter.h"
#include "barcode/paint/object_draw.h"
#include "barcode/paint/symbol2d.h"
#include "document/globals.h"
#include "print/engine/resolution.h"
#include "platform/printing/printer.h"
#include "platform/printing/testing/pdf_pages.h"
#include "print/printer/testing/gs1_check.h"
#include "print/printer/testing/label_queues.h"
#include "vardata/core/serial_counter.h"

#include <ZXing/ReadBarcode.h>

#include <QFile>
#include <QImage>
#include <QTransform>

#include <gtest/gtest.h>

#include <charconv>
#include <map>
#include <memory>
#include <cmath>
#include <set>

namespace kv {
namespace {

using printing::testing::g_cups;
using printing::testing::g_cups_error;
using printing::testing::g_cups_ok;
using printing::testing::gs1_check;

// Registering at namespace scope puts the environment in place before the tests run; the variable
// exists only to force that call. googletest takes ownership of the object, so it is not deleted
// here.
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new printing::testing::LabelQueueEnvironment);

// The group separator character: it ends a GS1 element of variable length when another element
// follows, as after the 10ABC of the several-element symbol.
const std::string GS = "\x1d";

// One row of the test table. Types below 50 are linear and go through LinearBarcodeProps, the
// others through Barcode2DProps. An empty format also turns off the printed text of a linear
// symbol.
struct Symbol {
    const char* what;
    int32_t type;
    std::string data;
    const char* format;  // zxing format; "" compares the rows
    // Compared for equality with the decoded text, except for MaxiCode, where it only has to occur
    // within it.
    std::string expected;
    bool check_digit = false;
    int addon = 0;  // 2 or 5 digits
    bool bearer = false;
};

// The expected text differs from the data where the symbol adds digits. SSCC-18 is given 17 digits
// and reads back as 00, those digits and a check digit; EAN-14 is given 13 and reads back as 01,
// those and a check digit; the UPC-E rows gain a leading 0 or 1. MaxiCode has no data here because
// set_symbol fills in its message.
std::vector<Symbol> symbols()
{
    return {
        {"Code 39", 13, "CODE39", "Code39", "CODE39"},
        {"Code 39 full ASCII", 14, "Ext39a", "Code39", "Ext39a"},
        {"LOGMARS", 48, "LOGMARS", "Code39", "LOGMARS"},
        {"Code 128 A", 15, "CODE128A", "Code128", "CODE128A"},
        {"Code 128 B", 16, "Code128b", "Code128", "Code128b"},
        {"Code 128 C", 17, "12345678", "Code128", "12345678"},
        {"Code 128 auto", 33, "Korvell128", "Code128", "Korvell128"},
        {"Code 93", 18, "CODE93", "Code93", "CODE93"},
        {"Code 93 full ASCII", 19, "Ext93a", "Code93", "Ext93a"},
        {"Codabar", 22, "A123456B", "Codabar", "A123456B"},
        {"EAN-8", 23, "96385074", "EAN-8", "96385074"},
        {"EAN-13", 24, "5901234123457", "EAN-13", "5901234123457"},
        {"EAN-13 with 2 add-on digits", 24, "590123412345712", "EAN-13", "590123412345712", false, 2},
        {"EAN-13 with 5 add-on digits", 24, "590123412345752495", "EAN-13", "590123412345752495", false, 5},
        {"UPC-A", 25, "036000291452", "UPC-A", "036000291452"},
        {"UPC-E", 26, "1234565", "UPC-E", "01234565"},
        {"UPC-E with the other parity", 27, "4252611", "UPC-E", "14252611"},
        // No reader knows these: their bars and spaces are compared with the module string.
        {"Industrial 2 of 5", 11, "123456", "", ""},
        {"Matrix 2 of 5", 12, "123456", "", ""},
        {"MSI", 20, "123456", "", ""},
        {"POSTNET", 21, "12345", "", ""},
        {"Code 11", 46, "12-34", "", ""},
        {"Telepen", 47, "Telepen", "", ""},
        {"Interleaved 2 of 5", 10, "1234567890", "ITF", "1234567890"},
        {"ITF-14 with bearer bars", 36, "1540014128876", "ITF", "1540014128876" + gs1_check("1540014128876"), true,
         0, true},
        {"SCC-14 ITF", 39, "10012345678902", "ITF", "10012345678902"},
        {"GS1-128 A", 30, "0109501101530003", "Code128", "0109501101530003"},
        {"GS1-128 B", 31, "10ABC123", "Code128", "10ABC123"},
        {"GS1-128 C", 32, "0109501101530003", "Code128", "0109501101530003"},
        {"GS1-128 with (AI) text", 34, "0109501101530003" "10ABC", "Code128", "0109501101530003" "10ABC"},
        {"GS1-128 of several elements", 43, "010950110153000310ABC3103000123", "Code128",
         "0109501101530003" "10ABC" + GS + "3103000123"},
        {"SSCC-18", 37, "34000123450000000", "Code128", "0034000123450000000" + gs1_check("34000123450000000"),
         true},
        {"EAN-14", 38, "0950110153000", "Code128", "010950110153000" + gs1_check("0950110153000"), true},
        {"SCC-14 GS1-128", 40, "0109501101530003", "Code128", "0109501101530003"},
        {"supervision code", 35, "1081234567890123456789", "Code128", "1081234567890123456789"},
        {"mail code", 45, "473124829", "Code128", "473124829"},
        {"drug supervision code", 44, "81234567890123456789", "Code128", "81234567890123456789"},
        {"PDF417", 50, "Korvell PDF417 on the printer", "PDF417", "Korvell PDF417 on the printer"},
        {"QR Code", 51, "https://korvell.example/p?id=27", "QRCode", "https://korvell.example/p?id=27"},
        {"Data Matrix", 52, "Korvell DM 27", "DataMatrix", "Korvell DM 27"},
        {"MaxiCode", 53, "", "MaxiCode", "Korvell MaxiCode"},
        {"MicroPDF417", 54, "MicroPDF417", "", ""},
    };
}

// In 0.01 mm. Two columns make 150 mm and four rows 300 mm, which is the page size the tests set,
// so a change here needs kPerPage and the page setup to follow.
constexpr float kCell = 7500;   // 75 mm a cell, two cells a row
constexpr int kPerPage = 8;     // four rows of cells
// In 0.1 mm: 152.4 mm is 6 inches, which leaves room for the 150 mm label and its 1.5 mm offset.
constexpr int kPaperMm10 = 1524;  // 432 points: the PDF page is the paper exactly
// 304.8 mm, or 12 inches, which is again a whole number of points: 864.
constexpr int kPaperHeightMm10 = 3048;

// Fills one object for the cell whose corner is (cx, cy), in 0.01 mm within the label. The module
// width is snapped here, so the pixel driver setting and g_working_dpi have to be in place first
// for the symbol to match the printer's dots.
void set_symbol(LabelObject& o, const Symbol& s, int rotation, float cx, float cy)
{
    ShapeRecord& r = o.shape;
    // At a quarter turn the box swaps its sides, so that the length of the symbol runs down the
    // page.
    const bool turned = rotation == 90 || rotation == 270;
    if (s.type < 50) {
        r.kind = OBJ_BARCODE;
        LinearBarcodeProps& b = r.barcode;
        b.type = s.type;
        b.data = s.data;
        b.rotation = rotation;
        b.fore_colour = 0;
        b.back_colour = 0xFFFFFF;
        // Symbols without a reader are measured along a line near the lowest dark pixels, where
        // printed text would be taken for bars.
        b.show_text = *s.format != 0;
        b.font.face = "Arial";
        b.font.size = 8;
        b.char_spacing = 0.5f;
        // module_runs and the width check in the main test work out their numbers from the same 10
        // mils and ratio 2.5, so the values must change together.
        b.options.module_width = snap_module_to_printer_dots(10);
        b.options.ratio = 2.5f;
        b.options.check_digit = s.check_digit;
        if (s.addon) {
            b.options.ean.addon_on = true;
            // 1 asks for the five-digit add-on and 0 for the two-digit one.
            b.options.ean.addon_five = s.addon == 5 ? 1 : 0;
            b.options.ean.addon_gap = 2;
        }
        // Each pair gives the length of an identifier and of its value: 01 with 14 digits, 10 with
        // ABC, 3103 with 000123. Together they cover the 31 characters of the data exactly.
        if (s.type == 43)
            b.gs1_layout = "2-14,2-3,4-6";
        if (s.bearer) {
            b.bearer.show = true;
            b.bearer.style = 0;
            b.bearer.quiet_width = 14;
            b.bearer.bar_width = 3;
        }
        // An inset of 300 and a length of 6900 end at 7200, which leaves 300 free at the far side
        // of the 7500 cell in either direction.
        const float len = 6900, h = 1800;
        r.corners = turned ? std::array<PointF, 2>{PointF{cx + 300, cy + 300}, PointF{cx + 300 + h, cy + 300 + len}}
                           : std::array<PointF, 2>{PointF{cx + 300, cy + 300}, PointF{cx + 300 + len, cy + 300 + h}};
        return;
    }
    r.kind = OBJ_2D_BARCODE;
    Barcode2DProps& b = r.barcode_2d;
    b.type = s.type;
    b.data = s.data;
    b.rotation = rotation;
    b.fore_colour = 0;
    b.back_colour = 0xFFFFFF;
    // In mils; QR Code and Data Matrix keep this value, the other types set their own in the
    // switch.
    b.module_size = 20;
    switch (s.type) {
    case 50: b.module_size = 13; b.pdf417 = {2, -1, 3, 3, false}; break;
    case 51: b.qr.error_level = 1; b.qr.auto_grow = true; b.qr.mask = -1; break;
    case 52: b.data_matrix.size = -1; break;
    // The message comes from set_test_maxicode, not from the table's data, which is empty.
    case 53:
        b.module_size = 40;
        kv::testing::set_test_maxicode(b.maxicode);
        break;
    case 54: b.module_size = 13; b.micro_pdf417.input.columns = 2; b.micro_pdf417.row_height = 2; break;
    default: break;
    }
    // Under the pixel driver the module is a whole number of dots, as the designer snaps it.
    b.module_size = snap_module_to_printer_dots(b.module_size);
    if (s.type == 53) {
        // The bull's-eye sits in the middle of the box the designer sizes to the symbol.
        float w = 0, h = 0;
        // The extent is asked for after the module was snapped, so the box fits the size that is
        // really printed. It describes the unturned symbol, hence the swap for a quarter turn.
        maxicode_symbol_extent(b.module_size, w, h);
        if (turned)
            std::swap(w, h);
        // The inset of 500 reappears in the main test, where the ink is expected 500 inside the
        // cell's corner.
        r.corners = {PointF{cx + 500, cy + 500}, PointF{cx + 500 + w, cy + 500 + h}};
        return;
    }
    // A square of 65 mm, the same for all four rotations, so the sides need no swap.
    r.corners = {PointF{cx + 500, cy + 500}, PointF{cx + 7000, cy + 7000}};
}

// One printing mode of one queue. With pixel_driver the drawing is in device dots at dpi; without
// it the drawing is in 0.01 mm and dpi only sets the resolution at which the pages are read back.
struct QueueRun {
    const char* queue;
    int dpi;
    bool pixel_driver;
};

// The page area (pixels) of the cell at slot k.
QRect cell_pixels(int k, int dpi)
{
    // An inch is 2540 units, so at 203 dpi the 150 of the label offset becomes 11.99, rounded to
    // 12 pixels, and 7650 becomes 611.
    const auto px = [dpi](double mm100) { return static_cast<int>(std::lround(mm100 / 2540.0 * dpi)); };
    // The 150 is the engine's label_x and label_y. Slot 3 is the second column of the second row
    // and starts at 7650 both ways.
    const double x = (k % 2) * kCell + 150, y = (k / 2) * kCell + 150;
    // A QRect built from two points includes both, so the end is one less than the next cell's
    // start. Slot 0 at 203 dpi covers columns 12 to 610 and shares none with slot 1.
    return QRect(QPoint(px(x), px(y)), QPoint(px(x + kCell) - 1, px(y + kCell) - 1));
}

struct Decoded {
    bool ok = false;
    std::string text;
};

// Reads a single symbol of the given format. The text is handed back even when ok is false, so a
// caller that compares only the text sees whatever the reader returned.
Decoded decode(const QImage& image, const std::string& format, bool addon)
{
    // The reader wants one byte of brightness a pixel. The view only points into this image, so
    // grey has to live until the reading is done, and the row stride is passed because QImage pads
    // its rows.
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                          static_cast<int>(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormatsFromString(format));
    hints.setTryHarder(true);
    // Callers pass the symbol upright, so the reader is not asked to try turned images itself.
    hints.setTryRotate(false);
    // Full ASCII Code 39 writes a lower case letter as a pair of characters; without this mode
    // Ext39a would come back as those pairs.
    hints.setTryCode39ExtendedMode(true);
    // MaxiCode is read as a clean image holding only the symbol, which the crop to its dark area
    // with a plain margin provides.
    hints.setIsPure(format == "MaxiCode");
    // The start and stop letters are part of the expected text, A123456B.
    hints.setReturnCodabarStartEnd(true);
    // With Require, an EAN-13 whose add-on is missing or unreadable does not count as read.
    if (addon)
        hints.setEanAddOnSymbol(ZXing::EanAddOnSymbol::Require);
    const auto r = ZXing::ReadBarcode(view, hints);
    std::string text = r.text();
    // The add-on digits come back after a space.
    if (addon)
        std::erase(text, ' ');
    return {r.isValid(), text};
}

// Undoes the print rotation. Qt turns clockwise for a positive angle with y pointing down, so the
// negative angle brings the symbol back; at 90 and 270 the image's width and height change places.
QImage upright(const QImage& image, int rotation)
{
    if (rotation == 0)
        return image;
    QTransform t;
    t.rotate(-rotation);
    return image.transformed(t);
}

// The dark module bounding box of a symbol, split into its rows' module centres,
// compared with the rows the encoder gave.
int row_mismatches(const QImage& symbol, const std::vector<std::string>& rows, int row_height)
{
    // Pixels darker than 128 count as printed. The box has to hold the symbol alone, since it is
    // divided evenly into modules below.
    const QRect box = printing::testing::dark_box(symbol, 128);
    // A blank cell gives -1, not 0, so it cannot pass for a perfect match.
    if (box.isNull())
        return -1;
    std::vector<std::vector<bool>> modules;
    std::size_t width = 0;
    for (const std::string& row : rows) {
        // A row is a list of run lengths separated by commas, with a minus sign for light runs:
        // "3,-1,2" unpacks to three dark modules, one light and two dark.
        std::vector<bool> m;
        std::size_t start = 0;
        while (start < row.size()) {
            std::size_t comma = row.find(',', start);
            if (comma == std::string::npos)
                comma = row.size();
            int v = 0;
            const char* b = row.data() + start;
            // The sign is stepped over so that v holds the plain length; the colour is taken from
            // the sign in the loop below.
            std::from_chars(*b == '-' ? b + 1 : b, row.data() + comma, v);
            for (int i = 0; i < v; ++i)
                m.push_back(*b != '-');
            start = comma + 1;
        }
        width = std::max(width, m.size());
        modules.push_back(m);
    }
    // The symbol starts and ends with a dark module on each row, so the box is the symbol.
    const double mw = double(box.width()) / double(width);
    // The rows are taken to be of equal height, so the printed height is shared out evenly among
    // them.
    const double mh = double(box.height()) / double(rows.size());
    int wrong = 0;
    for (std::size_t i = 0; i < modules.size(); ++i)
        for (std::size_t j = 0; j < modules[i].size(); ++j) {
            // Samples the centre of the module. Working from the fractional width each time keeps
            // rounding from adding up across the row.
            const int x = box.left() + static_cast<int>((j + 0.5) * mw);
            const int y = box.top() + static_cast<int>((i + 0.5) * mh);
            wrong += (qGray(symbol.pixel(x, y)) < 128) != modules[i][j] ? 1 : 0;
        }
    (void)row_height;
    return wrong;
}

// The widths (pixels) of the bars and spaces along one line across the symbol,
// from its first dark pixel to its last.
std::vector<int> runs_along(const QImage& image, int y)
{
    // For the pixels light, dark, dark, light, dark, light the result is 2, 1, 1: the blank
    // margins are left out, and the list begins and ends with a bar. The line y must lie inside
    // the image.
    std::vector<int> runs;
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x)
        if (qGray(image.pixel(x, y)) < 128) {
            if (first < 0)
                first = x;
            last = x;
        }
    // No dark pixel on the line gives an empty list, which callers catch by checking the number of
    // runs.
    if (first < 0)
        return runs;
    bool dark = true;
    int n = 0;
    for (int x = first; x <= last; ++x) {
        const bool d = qGray(image.pixel(x, y)) < 128;
        if (d != dark) {
            runs.push_back(n);
            n = 0;
            dark = d;
        }
        ++n;
    }
    // The last run has no colour change after it, so it is added here.
    runs.push_back(n);
    return runs;
}

class PrinterBarcodeCups : public ::testing::TestWithParam<QueueRun> {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test prints without a
        // server.
        ASSERT_TRUE(g_cups_ok) << "the private CUPS server did not start:\n" << g_cups_error;
    }
    void TearDown() override
    {
        // The resolution is a global that the module snapping depends on; left set, it would carry
        // into the next test.
        g_working_dpi = 0;
        reset_document_globals();
    }
};

// The bars and spaces (dark first) a module string draws, in pixels at dpi, with
// elements of one colour next to each other joined.
std::vector<double> module_runs(int type, const std::string& data, int dpi, bool dots)
{
    std::string ms;
    // Data that cannot be encoded gives an empty list, which fails the size check against a line
    // with any bar on it.
    if (!encode_linear_barcode(data, type, 0, ms, 0))
        return {};
    // The ratio asked for is 2.5, but the symbol's type may limit it, so the expected widths use
    // the limited value.
    const double r = clamp_module_ratio(type, 2.5);
    std::array<double, 4> u{};
    if (dots) {
        // Each wider element is rounded to whole dots from the rounded one before it. A module of
        // 2 dots at ratio 2.5 gives 5, then 7.5 rounded to 8, then 10; deriving them all from the
        // unrounded width could land a dot off.
        u[0] = module_in_printer_dots(snap_module_to_printer_dots(10));
        u[1] = std::floor(u[0] * r + 0.5);
        u[2] = std::floor(u[1] * 1.5 + 0.5);
        u[3] = std::floor(u[1] * 2 + 0.5);
    } else {
        // Nothing is rounded here: at 203 dpi 10 mils are 2.03 pixels, and at ratio 2.5 the wide
        // element is 5.075. The caller allows a tolerance instead.
        u[0] = 10 * 2.54 * dpi / 2540.0;
        u[1] = u[0] * r;
        u[2] = u[1] * 1.5;
        u[3] = u[1] * 2;
    }
    std::vector<double> runs;
    int last = -1;
    for (const char c : ms) {
        int dark = -1, k = 0;
        // A character carries both colour and width: 0 to 3 are light, 5 to 8 and A to D are dark,
        // and the place within its group picks the entry of u. So 6 and B are both dark elements
        // of width u[1].
        if (c >= '0' && c <= '3') { dark = 0; k = c - '0'; }
        else if (c >= '5' && c <= '8') { dark = 1; k = c - '5'; }
        else if (c >= 'A' && c <= 'D') { dark = 1; k = c - 'A'; }
        // Characters outside those groups draw nothing and are passed over.
        if (dark < 0)
            continue;
        // Light elements before the first bar cannot be seen on paper, and runs_along starts at
        // the first dark pixel.
        if (runs.empty() && dark == 0)
            continue;
        // Neighbours of one colour print as a single bar or space: dark elements of 2 and 5 dots
        // are expected as one run of 7.
        if (dark == last)
            runs.back() += u[k];
        else
            runs.push_back(u[k]);
        last = dark;
    }
    // A light element at the end is dropped for the same reason as one at the start.
    if (!runs.empty() && last == 0)
        runs.pop_back();
    return runs;
}

// Holds tests that choose their own queue and mode. They may install a callback that captures
// their local variables by reference, so the services are put back to their defaults before and
// after each one.
class PrinterBarcodeCupsJobs : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_cups_ok) << "the private CUPS server did not start:\n" << g_cups_error;
        printer_render_services() = PrinterRenderServices{};
    }
    void TearDown() override
    {
        printer_render_services() = PrinterRenderServices{};
        g_working_dpi = 0;
        reset_document_globals();
    }
};

TEST_P(PrinterBarcodeCups, EverySymbolDecodesFromThePrintedPagesAtEachRotation)
{
    const QueueRun run = GetParam();
    const std::vector<Symbol> all = symbols();
    // Filled in the first pass of the loop below, so 0 has to stay first in the list of rotations.
    std::map<std::size_t, QImage> unturned;  // the ink of each MaxiCode at rotation 0
    for (const int rotation : {0, 90, 180, 270}) {
        SCOPED_TRACE("rotation " + std::to_string(rotation));
        // The reset comes before the settings of this pass, since it would otherwise wipe them.
        reset_document_globals();
        g_page_setup.width = 150;
        g_page_setup.height = 300;
        g_page_setup.shape = 0;
        g_page_setup.colour = 0xFFFFFF;
        g_page_setup.pattern = 1;
        g_print_settings.pixel_driver = run.pixel_driver;
        // Needed before set_symbol, because the snapping there is given only the module width and
        // takes the resolution from global state.
        g_working_dpi = run.pixel_driver ? run.dpi : 0;

        printing::Printer printer;
        ASSERT_TRUE(printer.select_printer(run.queue));
        // The unit of the surface has to agree with pixel_driver, or lengths meant as dots would
        // be taken as 0.01 mm.
        printer.set_drawing_unit(run.pixel_driver ? printing::DrawingUnit::device_dots
                                                  : printing::DrawingUnit::mm100);
        printing::JobSetup job;
        job.paper = printing::PaperKind::custom;
        job.width_mm10 = kPaperMm10;
        job.height_mm10 = kPaperHeightMm10;
        ASSERT_TRUE(printer.start_job(job)) << printer.last_error();
        PrinterComponentSurface surface(printer);
        PrintEngine engine;
        PrinterFrames frames{engine};
        frames.printer = &surface;
        engine.paper_width = kPaperMm10;
        engine.paper_height = kPaperHeightMm10;
        engine.label_x = 150;
        // The same offset that cell_pixels adds; if one changes, the crops miss their cells.
        engine.label_y = 150;
        engine.record_number = 1;
        engine.first_on_page = 1;
        // Rounds up: 42 symbols at 8 a page need (42 + 7) / 8 = 6 pages, the last one holding two.
        const int pages = static_cast<int>((all.size() + kPerPage - 1) / kPerPage);
        for (int page = 0; page < pages; ++page) {
            // The first page comes with start_job, so only the later ones are asked for; one more
            // would upset the page count checked below.
            if (page > 0) {
                ASSERT_TRUE(printer.new_page());
            }
            // The list is emptied for each page, so the symbols of the page before are not printed
            // again.
            g_objects = {};
            for (int k = 0; k < kPerPage && page * kPerPage + k < static_cast<int>(all.size()); ++k) {
                LabelObject o;
                o.name = all[page * kPerPage + k].what;
                set_symbol(o, all[page * kPerPage + k], rotation, (k % 2) * kCell, (k / 2) * kCell);
                g_objects.push_back(o);
            }
            ASSERT_EQ(frames.draw_label_on_printer(1), 1);
        }
        ASSERT_TRUE(printer.end_job()) << printer.last_error();
        // The queue writes its output on its own time, so the file is read only after the job is
        // reported as printed.
        ASSERT_TRUE(g_cups->wait_until_printed(run.queue)) << g_cups->error();
        const std::string out = g_cups->output_path(run.queue);
        const auto images = printing::testing::render_pages(out, run.dpi);
        ASSERT_EQ(images.size(), static_cast<std::size_t>(pages));

        for (std::size_t i = 0; i < all.size(); ++i) {
            const Symbol& s = all[i];
            SCOPED_TRACE(s.what);
            const QImage cell = upright(images[i / kPerPage].copy(cell_pixels(int(i % kPerPage), run.dpi)), rotation);
            // MaxiCode is checked twice: its position and shape on the page as printed, here, and
            // then its content by the reader further down.
            if (s.type == 53) {
                // Turned, the symbol sits in the box's corner as the unturned one does,
                // and is the unturned one turned.
                const QImage page = images[i / kPerPage].copy(cell_pixels(int(i % kPerPage), run.dpi));
                const QRect ink = printing::testing::dark_box(page, 128);
                ASSERT_FALSE(ink.isNull());
                const auto px = [&run](double mm100) { return static_cast<int>(std::lround(mm100 / 2540.0 * run.dpi)); };
                const double cx = double(i % kPerPage % 2) * kCell, cy = double(i % kPerPage / 2) * kCell;
                // The 650 is the label offset of 150 plus the box inset of 500. Both ends are
                // rounded before subtracting because the crop itself starts at a rounded pixel: at
                // 203 dpi, in the first cell, 52 - 12 = 40.
                EXPECT_NEAR(ink.left(), px(cx + 650) - px(cx + 150), 1);
                EXPECT_NEAR(ink.top(), px(cy + 650) - px(cy + 150), 1);
                if (rotation == 0) {
                    unturned[i] = page.copy(ink);
                } else if (unturned.count(i)) {
                    // The ink from rotation 0 is turned clockwise by the print rotation, so both
                    // images are compared as they lie on the page.
                    const QImage want = unturned[i].transformed(QTransform().rotate(rotation));
                    const QImage got = page.copy(ink);
                    EXPECT_NEAR(got.width(), want.width(), 1);
                    EXPECT_NEAR(got.height(), want.height(), 1);
                    // In 0.01 mm the rings' box reaches the dots rounded once more: they
                    // may sit a dot further off than the cells.
                    const int reach = run.pixel_driver ? 1 : 2;
                    EXPECT_EQ(printing::testing::unmatched_dark_pixels(got, want, reach), 0) << "turned dots the unturned symbol turned lacks";
                    EXPECT_EQ(printing::testing::unmatched_dark_pixels(want, got, reach), 0) << "dots of the unturned symbol turned that are not printed";
                }
            }
            if (!*s.format && s.type < 50) {
                // Across the foot of the bars, where short bars reach too.
                const QRect dark = printing::testing::dark_box(cell, 128);
                ASSERT_FALSE(dark.isNull());
                const std::vector<int> runs = runs_along(cell, dark.bottom() - 2);
                const std::vector<double> expected = module_runs(s.type, s.data, run.dpi, run.pixel_driver);
                ASSERT_EQ(runs.size(), expected.size());
                // In 0.01 mm one bar may gain a pixel that the next space loses, so the running
                // position of each edge is compared, to within 1.5 pixels; this also shows a drift
                // that single widths would hide. In dots each width has to be exact.
                double at = 0, want = 0;
                for (std::size_t k = 0; k < runs.size(); ++k) {
                    at += runs[k];
                    want += expected[k];
                    if (run.pixel_driver)
                        EXPECT_EQ(runs[k], static_cast<int>(expected[k])) << "element " << k;
                    else
                        EXPECT_NEAR(at, want, 1.5) << "element " << k;
                }
                continue;
            }
            if (!*s.format) {
                // Encodes the same settings again to get the rows to compare with. The cell is
                // already upright, so an object at rotation 0 serves for all four passes.
                LabelObject o;
                set_symbol(o, s, 0, 0, 0);
                std::vector<std::string> rows;
                ASSERT_TRUE(encode_2d_rows(o.shape.barcode_2d, s.data, rows));
                EXPECT_EQ(row_mismatches(cell, rows, o.shape.barcode_2d.micro_pdf417.row_height), 0);
                continue;
            }
            // 2-D symbols are read from their own area with a quiet zone around.
            const QRect dark = printing::testing::dark_box(cell, 128);
            // 16 pixels at 203 dpi and 24 at 300, about 2 mm in both cases.
            const int margin = 8 * run.dpi / 100;
            const QImage area = s.type >= 50 && !dark.isNull() ? cell.copy(dark.adjusted(-margin, -margin, margin, margin))
                                                               : cell;
            const Decoded d = decode(area, s.format, s.addon != 0);
            // Symbols with bearer bars or an add-on are left out, because their extra bars and gap
            // need not have one of the element widths.
            if (run.pixel_driver && s.type < 50 && !s.bearer && !s.addon && !dark.isNull()) {
                // Whole dots: every bar and space is one of the painter's element widths.
                const int u1 = module_in_printer_dots(snap_module_to_printer_dots(10));
                const double r = clamp_module_ratio(s.type, 2.5);
                const int u2 = static_cast<int>(std::floor(u1 * r + 0.5));
                // The same four widths as in module_runs. Where the ratio comes out as 2, a module
                // of 2 dots gives 2, 4, 6 and 8, that is, one to four modules.
                const std::set<int> widths{u1, u2, static_cast<int>(std::floor(u2 * 1.5 + 0.5)), 2 * u2};
                const std::vector<int> runs = runs_along(cell, dark.top() + 4);
                // Guards the loop below, which would pass without testing anything if the line had
                // missed the bars.
                EXPECT_GT(runs.size(), 10u);
                for (const int w : runs)
                    EXPECT_TRUE(widths.count(w)) << "a run of " << w << " dots";
            }
            // With KV_DUMP set in the environment, the image of an unreadable symbol is kept,
            // named by resolution, rotation and place in the table.
            if (!d.ok && getenv("KV_DUMP"))
                area.save(QString("/tmp/kvp_%1_%2_%3.png").arg(run.dpi).arg(rotation).arg(int(i)));
            EXPECT_TRUE(d.ok);
            if (s.type == 53)
                EXPECT_NE(d.text.find(s.expected), std::string::npos) << d.text;
            else
                EXPECT_EQ(d.text, s.expected);
        }
        // Removed once read, before the next rotation prints to the same queue.
        QFile::remove(QString::fromStdString(out));
    }
}

// A job on a queue with the label drawn once a page by `draw`; the pages read back.
struct Job {
    printing::Printer printer;
    // Built in start, once the printer has accepted the job. It refers to printer, which is
    // declared before it and so outlives it.
    std::unique_ptr<PrinterComponentSurface> surface;
    PrintEngine engine;
    // Holds a reference to engine, so engine has to be declared first.
    PrinterFrames frames{engine};
    std::string queue;
    int dpi = 0;

    // Returns false when the printer cannot be selected or the job does not start; the reason is
    // then in printer.last_error(). The tests call plain_page before this, so that its reset comes
    // ahead of the settings made here.
    bool start(const char* q, int d, bool dots)
    {
        queue = q;
        dpi = d;
        g_print_settings.pixel_driver = dots;
        g_working_dpi = dots ? d : 0;
        if (!printer.select_printer(q))
            return false;
        printer.set_drawing_unit(dots ? printing::DrawingUnit::device_dots : printing::DrawingUnit::mm100);
        printing::JobSetup job;
        job.paper = printing::PaperKind::custom;
        job.width_mm10 = kPaperMm10;
        job.height_mm10 = kPaperHeightMm10;
        if (!printer.start_job(job))
            return false;
        surface = std::make_unique<PrinterComponentSurface>(printer);
        // frames gets a plain pointer; the Job keeps the surface alive for as long as frames may
        // use it.
        frames.printer = surface.get();
        engine.paper_width = kPaperMm10;
        engine.paper_height = kPaperHeightMm10;
        engine.label_x = 150;
        engine.label_y = 150;
        engine.first_on_page = 1;
        // The record number is left to the test, which sets it before each label.
        engine.reset_print_state();
        return true;
    }
    // Ends the job and reads its pages. A failure gives an empty list, which the callers catch by
    // checking the page count before they index into it.
    std::vector<QImage> finish()
    {
        if (!printer.end_job() || !g_cups->wait_until_printed(queue))
            return {};
        const std::string out = g_cups->output_path(queue);
        auto pages = printing::testing::render_pages(out, dpi);
        QFile::remove(QString::fromStdString(out));
        return pages;
    }
};

// A white page of 150 by 300 mm, which holds the two columns and four rows of cells exactly.
void plain_page()
{
    reset_document_globals();
    g_page_setup.width = 150;
    g_page_setup.height = 300;
    g_page_setup.shape = 0;
    g_page_setup.colour = 0xFFFFFF;
    g_page_setup.pattern = 1;
}

// Split at the line ends this makes eleven lines, with the message as the last.
std::string maxicode_record(const std::string& message)
{
    // Mode, three unused lines, postal code, country and service class each after a dropped line, the message.
    return "3\r\n\r\n\r\n\r\nB1050\r\n\r\n056\r\n\r\n999\r\n\r\n" + message;
}

TEST_F(PrinterBarcodeCupsJobs, FieldBoundSymbolsDecodeOnEachLabelToThatLabelsRecord)
{
    plain_page();
    const Symbol bound[] = {
        {"MaxiCode", 53, "", "MaxiCode", ""},
        {"QR Code", 51, "", "QRCode", ""},
        {"Code 128", 16, "", "Code128", ""},
    };
    Job job;
    // Started before the objects are made, so that set_symbol snaps their modules to the dots of
    // this queue.
    ASSERT_TRUE(job.start("kv203", 203, true)) << job.printer.last_error();
    for (int k = 0; k < 3; ++k) {
        LabelObject o;
        o.name = bound[k].what;
        set_symbol(o, bound[k], 0, (k % 2) * kCell, (k / 2) * kCell);
        // The symbols have empty data of their own; what they print comes from the record values
        // given to the engine.
        if (o.shape.kind == OBJ_BARCODE)
            o.shape.barcode.content_mode = CONTENT_FIELD;
        else
            o.shape.barcode_2d.content_mode = CONTENT_FIELD;
        g_objects.push_back(o);
    }
    // The objects stay the same over the three labels and only the engine's record changes, so a
    // symbol that kept the text of the label before would be found out.
    for (int record = 1; record <= 3; ++record) {
        if (record > 1) {
            ASSERT_TRUE(job.printer.new_page());
        }
        const std::string r = "Record " + std::to_string(record);
        job.engine.record_number = record;
        // The values stand in the same order as the objects: MaxiCode, QR Code, Code 128.
        job.engine.record_values = {{data::FetchStatus::ok, maxicode_record(r + " maxi")},
                                    {data::FetchStatus::ok, r + " qr"},
                                    {data::FetchStatus::ok, r + " 128"}};
        ASSERT_EQ(job.frames.draw_label_on_printer(1), 1);
    }
    const auto pages = job.finish();
    ASSERT_EQ(pages.size(), 3u);
    for (int record = 1; record <= 3; ++record) {
        const std::string r = "Record " + std::to_string(record);
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(r + ", " + bound[k].what);
            const QImage cell = pages[record - 1].copy(cell_pixels(k, 203));
            const QRect dark = printing::testing::dark_box(cell, 128);
            ASSERT_FALSE(dark.isNull());
            const Decoded d = decode(cell.copy(dark.adjusted(-16, -16, 16, 16)), bound[k].format, false);
            EXPECT_TRUE(d.ok);
            const std::string expected = r + (k == 0 ? " maxi" : k == 1 ? " qr" : " 128");
            // The MaxiCode text also carries the postal code, country and service class of the
            // record, so the message is only searched for.
            if (k == 0)
                EXPECT_NE(d.text.find(expected), std::string::npos) << d.text;
            else
                EXPECT_EQ(d.text, expected);
        }
    }
}

// An EAN-13 that holds letters and a serial Code 128 counting down from 1, next to a
// Code 128 that always prints.
void failing_label()
{
    plain_page();
    const Symbol kinds[] = {
        {"letters in an EAN-13", 24, "59012A412345", "EAN-13", ""},
        {"serial below zero", 16, "1", "Code128", ""},
        {"always", 16, "Always", "Code128", "Always"},
    };
    for (int k = 0; k < 3; ++k) {
        LabelObject o;
        o.name = kinds[k].what;
        set_symbol(o, kinds[k], 0, (k % 2) * kCell, (k / 2) * kCell);
        g_objects.push_back(o);
    }
    // Object numbers start at 1, so 2 is the second one added, the serial symbol.
    SerialSettings& serial = g_objects[2].shape.barcode.serial;
    g_objects[2].shape.barcode.content_mode = CONTENT_SERIAL;
    serial.step = 1;
    // Counts down: with start 1 and step 1 the labels get 1, then 0, and from the third on the
    // counter is below zero.
    serial.direction = 1;
    vardata::serial_set_start(serial.counter, "1", 10, serial.code_table);
}

TEST_F(PrinterBarcodeCupsJobs, SymbolsThatCannotBeMadeAreReportedOnceARunAndTheRestPrints)
{
    failing_label();
    std::vector<std::string> asked;
    // Returning false means that the job goes on, so all four labels are printed.
    printer_render_services().ask_cancel_job = [&asked](const std::string& text) {
        asked.push_back(text);
        return false;
    };
    Job job;
    ASSERT_TRUE(job.start("kv300", 300, false)) << job.printer.last_error();
    for (int record = 1; record <= 4; ++record) {
        if (record > 1) {
            ASSERT_TRUE(job.printer.new_page());
        }
        job.engine.record_number = record;
        // The result is 1 even though a barcode is missing from the label: only a cancelled job
        // ends it early.
        ASSERT_EQ(job.frames.draw_label_on_printer(1), 1);
    }
    // The letters on the first label; the counter that goes below zero on the third
    // is only left off.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("letters in an EAN-13"), std::string::npos) << asked[0];
    const auto pages = job.finish();
    ASSERT_EQ(pages.size(), 4u);
    for (int record = 1; record <= 4; ++record) {
        SCOPED_TRACE(record);
        const QImage& page = pages[record - 1];
        // The EAN box stays empty: no stale symbol, no background.
        EXPECT_TRUE(printing::testing::dark_box(page.copy(cell_pixels(0, 300)), 128).isNull());
        const QImage serial = page.copy(cell_pixels(1, 300));
        const Decoded s = decode(serial, "Code128", false);
        // Only the first two labels have a counter value to show; after that the cell has to be
        // blank.
        if (record <= 2)
            EXPECT_EQ(s.text, record == 1 ? "1" : "0");
        else
            EXPECT_TRUE(printing::testing::dark_box(serial, 128).isNull());
        EXPECT_EQ(decode(page.copy(cell_pixels(2, 300)), "Code128", false).text, "Always");
    }

    // A run in which only the counter goes below zero asks nothing: the barcode is left
    // off those labels and the rest prints.
    asked.clear();
    // Object 1 is the EAN-13. With valid digits in it, only the counter is left to go wrong.
    g_objects[1].shape.barcode.data = "5901234123457";
    // A new Job is a new run: the serial symbol is expected to read 1 and 0 again, so the count of
    // the first run must not carry over.
    Job second;
    ASSERT_TRUE(second.start("kv300", 300, false));
    for (int record = 1; record <= 4; ++record) {
        if (record > 1) {
            ASSERT_TRUE(second.printer.new_page());
        }
        second.engine.record_number = record;
        ASSERT_EQ(second.frames.draw_label_on_printer(1), 1);
    }
    // googletest evaluates the streamed part only when the check fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(asked.empty()) << asked.front();
    const auto second_pages = second.finish();
    ASSERT_EQ(second_pages.size(), 4u);
    for (int record = 1; record <= 4; ++record) {
        SCOPED_TRACE(record);
        const QImage& page = second_pages[record - 1];
        EXPECT_EQ(decode(page.copy(cell_pixels(0, 300)), "EAN-13", false).text, "5901234123457");
        const QImage serial = page.copy(cell_pixels(1, 300));
        if (record <= 2) {
            EXPECT_EQ(decode(serial, "Code128", false).text, record == 1 ? "1" : "0");
        } else {
            EXPECT_TRUE(printing::testing::dark_box(serial, 128).isNull());
        }
        EXPECT_EQ(decode(page.copy(cell_pixels(2, 300)), "Code128", false).text, "Always");
    }
}

TEST_F(PrinterBarcodeCupsJobs, CancellingAtTheReportEndsTheLabelAndLeavesNoOutput)
{
    failing_label();
    int asked = 0;
    // Returning true asks for the job to be cancelled, which report_failure turns into
    // SectionEnd::fail.
    printer_render_services().ask_cancel_job = [&asked](const std::string&) {
        ++asked;
        return true;
    };
    // A file left by an earlier job would make the last check fail, so it is cleared first.
    QFile::remove(QString::fromStdString(g_cups->output_path("kv203")));
    // Counted before the job starts, so that the comparison at the end concerns this job alone.
    const int given = g_cups->jobs_given("kv203");
    Job job;
    ASSERT_TRUE(job.start("kv203", 203, true));
    job.engine.record_number = 1;
    // 0 says that the label ended early, where a label drawn to its end gives 1. The EAN-13 is the
    // first object, so the question comes before the others are drawn.
    EXPECT_EQ(job.frames.draw_label_on_printer(1), 0);
    EXPECT_EQ(asked, 1);
    // The driver cancels the job when a label ends early.
    job.printer.cancel_job();
    // The job has to be closed on the printer's side as well, not just kept from the queue.
    EXPECT_FALSE(job.printer.printing());
    // Asked of the server: a job that is merely late is counted too.
    EXPECT_EQ(g_cups->jobs_given("kv203"), given) << "a job reached the queue";
    EXPECT_FALSE(QFile::exists(QString::fromStdString(g_cups->output_path("kv203"))));
}

INSTANTIATE_TEST_SUITE_P(Queues, PrinterBarcodeCups,
                         ::testing::Values(QueueRun{"kv203", 203, false}, QueueRun{"kv203", 203, true},
                                           QueueRun{"kv300", 300, false}, QueueRun{"kv300", 300, true}),
                         [](const auto& info) {
                             // Both modes run at each resolution, so the dpi alone would give the
                             // same name twice, which googletest does not accept. Only letters,
                             // digits and underscores are allowed in these names.
                             return std::to_string(info.param.dpi) + (info.param.pixel_driver ? "_dots" : "_mm100");
                         });

} // namespace
} // namespace kv
