// A label holding every shape, text, paragraph and picture kind, in an ellipse with
// cut points, printed through a private CUPS server at 203 and 300 dpi, with and
// without the pixel driver, and read back from the PDF the queue wrote.

#include "print/printer/printer_renderer.h"

#include "document/globals.h"
#include "platform/printing/printer.h"
#include "platform/printing/testing/pdf_pages.h"
#include "print/printer/testing/label_queues.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace kv {
namespace {

using printing::testing::g_cups;
using printing::testing::g_cups_error;
using printing::testing::g_cups_ok;

const auto* const g_env = ::testing::AddGlobalTestEnvironment(new printing::testing::LabelQueueEnvironment);

// Label units (0.01 mm from the label's corner) of each object.
struct Placed {
    const char* what;
    int32_t kind;
    float x1, y1, x2, y2;
    bool solid;  // fills its box exactly
};

const Placed kObjects[] = {
    {"rectangle", OBJ_RECTANGLE, 800, 1200, 1400, 1900, true},
    {"ellipse", OBJ_ELLIPSE, 1600, 1200, 2200, 1900, true},
    {"diamond", OBJ_DIAMOND, 2400, 1200, 3000, 1900, true},
    {"polygon", OBJ_POLYGON, 3200, 1200, 3800, 1900, true},
    {"filled rectangle", OBJ_FILLED_RECT, 4000, 1200, 4600, 1900, true},
    {"picture", OBJ_PICTURE, 4800, 1200, 5400, 1900, true},
    {"line", OBJ_LINE, 800, 2400, 2000, 2400, false},
    {"curve", OBJ_CURVE, 800, 2700, 2000, 2700, false},
    {"text", OBJ_TEXT, 2200, 2100, 3800, 2600, false},
    {"paragraph", OBJ_PARAGRAPH, 4000, 2100, 5400, 2900, false},
};

Bytes black_png()
{
    QImage img(60, 70, QImage::Format_RGB32);
    img.fill(Qt::black);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return Bytes(data.begin(), data.end());
}

// A solid black look for the kinds that fill their box, s.corners; any other kind is
// left as it is.
void make_solid(ShapeRecord& s)
{
    const EllipseProps solid{1, 0, 0, 0, 1, 0};
    const PointF a = s.corners[0], b = s.corners[1];
    switch (s.kind) {
    case OBJ_RECTANGLE: s.rectangle = {1, 0, 0, 0, 1, 0, false, 0, 0}; break;
    case OBJ_ELLIPSE: s.ellipse = solid; break;
    case OBJ_DIAMOND: s.diamond = solid; break;
    case OBJ_FILLED_RECT: s.filled_rect.colours = {0, 0}; s.filled_rect.mode = 1; break;
    case OBJ_POLYGON:
        s.polygon.points = {{a.x, a.y}, {b.x, a.y}, {b.x, b.y}, {a.x, b.y}};
        s.polygon.pen_style = 1;
        s.polygon.hatch_style = 1;
        s.polygon.fill_colour = 0;
        break;
    default: break;
    }
}

void build_label()
{
    reset_document_globals();
    g_page_setup.width = 60;
    g_page_setup.height = 40;
    g_page_setup.shape = 1;
    g_page_setup.colour = 0xFFFFFF;
    g_page_setup.pattern = 1;
    // Over the label box's top-left corner, across the ellipse: only its inner part prints.
    LabelObject corner;
    corner.name = "corner";
    corner.shape.kind = OBJ_RECTANGLE;
    corner.shape.corners = {PointF{0, 0}, PointF{600, 1000}};
    corner.shape.rectangle = {1, 0, 0, 0, 1, 0, false, 0, 0};
    g_objects.push_back(corner);
    for (const Placed& p : kObjects) {
        LabelObject o;
        o.name = p.what;
        ShapeRecord& s = o.shape;
        s.kind = p.kind;
        s.corners = {PointF{p.x1, p.y1}, PointF{p.x2, p.y2}};
        switch (p.kind) {
        case OBJ_PICTURE: s.picture.source = PIC_EMBEDDED; s.picture.image = black_png();
            s.picture.transparent_colour = static_cast<int32_t>(COLOUR_NONE); break;
        case OBJ_LINE: s.line.pen_style = 1; s.line.width = 3; break;
        case OBJ_CURVE:
            s.curve.pen_style = 1;
            s.curve.width = 3;
            s.curve.points = {{p.x1, p.y1}, {1400, p.y1}, {p.x2, p.y2}};
            s.curve.roughness = 2;
            break;
        case OBJ_TEXT:
            s.text.text = "HELLO";
            s.text.font.face = "Arial";
            s.text.char_height = -400;
            s.text.back_colour = static_cast<int32_t>(COLOUR_NONE);
            break;
        case OBJ_PARAGRAPH:
            s.paragraph.lines = {"Para", "two"};
            s.paragraph.font.face = "Arial";
            s.paragraph.font.size = 8;
            s.paragraph.back_colour = static_cast<int32_t>(COLOUR_NONE);
            break;
        default: make_solid(s); break;
        }
        g_objects.push_back(o);
    }
}

struct QueueRun {
    const char* queue;
    int dpi;
    bool pixel_driver;
};

class PrinterCups : public ::testing::TestWithParam<QueueRun> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_cups_ok) << "the private CUPS server did not start:\n" << g_cups_error;
    }
    void TearDown() override
    {
        g_working_dpi = 0;
        reset_document_globals();
    }
};

// The dot of a page printed at `dpi` for a place in 1/100 mm, less the page's offset
// the PDF writer adds across it.
struct PageDots {
    int dpi;
    double shift;
    int operator()(double mm100, bool horizontal = true) const
    {
        return static_cast<int>(std::lround(mm100 / 2540.0 * dpi - (horizontal ? shift : 0)));
    }
};

// Prints the label in g_objects at (10 mm, 10 mm) on an 80 x 60 mm page through the
// run's queue and reads the page back; shift is the page's offset the PDF writer adds.
void print_label(const QueueRun& run, QImage& page, double& shift)
{
    g_print_settings.pixel_driver = run.pixel_driver;
    g_working_dpi = run.pixel_driver ? run.dpi : 0;

    printing::Printer printer;
    ASSERT_TRUE(printer.select_printer(run.queue));
    printer.set_drawing_unit(run.pixel_driver ? printing::DrawingUnit::device_dots : printing::DrawingUnit::mm100);
    printing::JobSetup job;
    job.paper = printing::PaperKind::custom;
    job.width_mm10 = 800;
    job.height_mm10 = 600;
    ASSERT_TRUE(printer.start_job(job)) << printer.last_error();
    PrinterComponentSurface surface(printer);
    PrintEngine engine;
    PrinterFrames frames{engine};
    frames.printer = &surface;
    engine.paper_width = 800;
    engine.paper_height = 600;
    engine.label_x = 1000;
    engine.label_y = 1000;
    engine.record_number = 1;
    engine.first_on_page = 1;
    engine.cut_points = 1;
    engine.cut_line_colour = 0;
    ASSERT_EQ(frames.draw_label_on_printer(1), 1);
    ASSERT_TRUE(printer.end_job()) << printer.last_error();
    ASSERT_TRUE(g_cups->wait_until_printed(run.queue)) << g_cups->error();

    const std::string out = g_cups->output_path(run.queue);
    const auto info = printing::testing::pdf_info(out);
    ASSERT_TRUE(info);
    ASSERT_EQ(info->pages, 1);
    EXPECT_NEAR(info->sizes[0].width(), 80 / 25.4 * 72, 1.0);
    EXPECT_NEAR(info->sizes[0].height(), 60 / 25.4 * 72, 1.0);
    const auto pages = printing::testing::render_pages(out, run.dpi);
    ASSERT_EQ(pages.size(), 1u);
    page = pages[0];
    // The PDF writer keeps the page in whole points and centres the paper on it.
    shift = (80 / 25.4 * 72 - info->sizes[0].width()) / 2 / 72 * run.dpi;
    QFile::remove(QString::fromStdString(out));
}

TEST_P(PrinterCups, EveryObjectLandsWithinADotOfItsPlaceInsideTheLabelShape)
{
    const QueueRun run = GetParam();
    build_label();
    QImage page;
    double shift = 0;
    print_label(run, page, shift);
    if (HasFatalFailure())
        return;
    const int d = run.dpi;
    const PageDots px{d, shift};

    for (const Placed& p : kObjects) {
        SCOPED_TRACE(p.what);
        const QRect expected(QPoint(px(1000 + p.x1), px(1000 + p.y1, false)),
                             QPoint(px(1000 + p.x2) - 1, px(1000 + p.y2, false) - 1));
        const int m = 150 * d / 2540;  // a margin around each object's place
        const QRect area = expected.adjusted(-m, -m, m, m);
        const QRect box = printing::testing::dark_box(page, 128, area);
        ASSERT_FALSE(box.isNull());
        if (p.solid) {
            EXPECT_NEAR(box.left(), expected.left(), 1);
            EXPECT_NEAR(box.top(), expected.top(), 1);
            EXPECT_NEAR(box.right(), expected.right(), 1);
            EXPECT_NEAR(box.bottom(), expected.bottom(), 1);
        } else if (p.kind == OBJ_LINE || p.kind == OBJ_CURVE) {
            // Three screen pixels wide: the ends reach half the pen beyond the points.
            const int half_pen = (79 * d / 2540 + 1) / 2;
            EXPECT_NEAR(box.left(), expected.left() - half_pen, 1);
            // The last pixel of a line is left unset: its end cap stops short by up to half the pen.
            EXPECT_GE(box.right(), expected.right() - 1);
            EXPECT_LE(box.right(), expected.right() + half_pen + 1);
            EXPECT_NEAR(box.center().y(), expected.top(), 2);
        } else {
            // Texts begin at the box's corner and stay within their lines.
            EXPECT_NEAR(box.left(), expected.left(), (60 * d / 2540));
            EXPECT_GE(box.top(), expected.top());
            EXPECT_LE(box.bottom(), expected.bottom() + (60 * d / 2540));
        }
    }

    // Nothing dark outside the ellipse, but for the cut points at the label box's corners.
    // The clip reaches half a screen pixel beyond the outline, and edges are smoothed.
    const double cx = px(4000), cy = px(3000, false), a = 3000.0 * d / 2540 + 4, b = 2000.0 * d / 2540 + 4;
    const QPoint corners[] = {{px(1000), px(1000, false)}, {px(7000), px(1000, false)},
                              {px(1000), px(5000, false)}, {px(7000), px(5000, false)}};
    int outside = 0, dots = 0;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            if (qGray(page.pixel(x, y)) >= 128)
                continue;
            const double ex = (x - cx) / a, ey = (y - cy) / b;
            if (ex * ex + ey * ey <= 1.0)
                continue;
            bool near_corner = false;
            for (const QPoint& c : corners)
                near_corner = near_corner || (std::abs(x - c.x()) <= 3 && std::abs(y - c.y()) <= 3);
            ++(near_corner ? dots : outside);
        }
    }
    EXPECT_EQ(outside, 0);
    EXPECT_GT(dots, 0);  // the cut points print
    const QRect corner_area(QPoint(px(1000), px(1000, false)), QPoint(px(1600), px(2000, false)));
    EXPECT_FALSE(printing::testing::dark_box(page, 128, corner_area).isNull());
}

// A label of many objects, their kinds taking turns and every seventh hidden or not
// printable, in a grid of 2 mm cells: each prints in its own cell as if it were alone,
// whatever object was drawn before it, and the left-out ones leave their cells blank.
TEST_P(PrinterCups, ManyObjectsOfAlternatingKindsEachPrintInTheirOwnCell)
{
    const QueueRun run = GetParam();
    reset_document_globals();
    g_page_setup.width = 60;
    g_page_setup.height = 40;
    // A cell's margin from the label's edge keeps the cut points at its corners apart.
    constexpr int columns = 28, rows = 18, cell = 200, inset = 40;
    const int32_t kinds[] = {OBJ_RECTANGLE, OBJ_TEXT, OBJ_ELLIPSE, OBJ_PARAGRAPH, OBJ_FILLED_RECT, OBJ_DIAMOND,
                             OBJ_POLYGON};
    struct Cell {
        int32_t kind;
        QRect label_units;
        bool printed;
    };
    std::vector<Cell> cells;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const int n = r * columns + c;
            LabelObject o;
            o.name = "o" + std::to_string(n);
            ShapeRecord& s = o.shape;
            s.kind = kinds[n % 7];
            const float x1 = (c + 1) * cell + inset, y1 = (r + 1) * cell + inset, x2 = (c + 2) * cell - inset,
                        y2 = (r + 2) * cell - inset;
            s.corners = {PointF{x1, y1}, PointF{x2, y2}};
            switch (s.kind) {
            case OBJ_TEXT:
                s.text.text = "W";
                s.text.font.face = "Arial";
                s.text.char_height = -100;
                s.text.back_colour = static_cast<int32_t>(COLOUR_NONE);
                break;
            case OBJ_PARAGRAPH:
                s.paragraph.lines = {"W"};
                s.paragraph.font.face = "Arial";
                s.paragraph.font.size = 3;
                s.paragraph.back_colour = static_cast<int32_t>(COLOUR_NONE);
                break;
            default: make_solid(s); break;
            }
            // Every seventh object, a different kind each time, is left out.
            o.is_hidden = n % 7 == r % 7 && n % 2 == 0;
            o.not_printable = n % 7 == r % 7 && n % 2 == 1;
            cells.push_back({s.kind, QRect(QPoint(int(x1), int(y1)), QPoint(int(x2), int(y2))),
                             !o.is_hidden && !o.not_printable});
            g_objects.push_back(o);
        }
    }
    QImage page;
    double shift = 0;
    print_label(run, page, shift);
    if (HasFatalFailure())
        return;
    const int d = run.dpi;
    const PageDots px{d, shift};
    int left_out = 0;
    for (size_t n = 0; n < cells.size(); ++n) {
        const Cell& c = cells[n];
        SCOPED_TRACE(testing::Message() << "object " << n << " of kind " << c.kind);
        const QRect expected(QPoint(px(1000 + c.label_units.left()), px(1000 + c.label_units.top(), false)),
                             QPoint(px(1000 + c.label_units.right()) - 1, px(1000 + c.label_units.bottom(), false) - 1));
        const int m = inset * d / 2540 - 1;  // up to the next cell
        const QRect box = printing::testing::dark_box(page, 128, expected.adjusted(-m, -m, m, m));
        if (!c.printed) {
            EXPECT_TRUE(box.isNull());
            ++left_out;
            continue;
        }
        ASSERT_FALSE(box.isNull());
        if (c.kind == OBJ_TEXT || c.kind == OBJ_PARAGRAPH) {
            EXPECT_NEAR(box.left(), expected.left(), 30 * d / 2540 + 1);
            EXPECT_GE(box.top(), expected.top() - 1);
        } else {
            EXPECT_NEAR(box.left(), expected.left(), 1);
            EXPECT_NEAR(box.top(), expected.top(), 1);
            EXPECT_NEAR(box.right(), expected.right(), 1);
            EXPECT_NEAR(box.bottom(), expected.bottom(), 1);
        }
    }
    EXPECT_GT(left_out, 0);
}

INSTANTIATE_TEST_SUITE_P(Queues, PrinterCups,
                         ::testing::Values(QueueRun{"kv203", 203, false}, QueueRun{"kv203", 203, true},
                                           QueueRun{"kv300", 300, false}, QueueRun{"kv300", 300, true}),
                         [](const auto& info) {
                             return std::to_string(info.param.dpi) + (info.param.pixel_driver ? "_dots" : "_mm100");
                         });

} // namespace
} // namespace kv
