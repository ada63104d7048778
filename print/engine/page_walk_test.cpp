// The page walk as its three outputs show it: one label run printed to PDF through
// the print entry, shown page by page in the preview and exported as page images.
// Every label's two barcodes (the record's serial, the copy's internal serial) are
// decoded in their slot, and the page number line with its first and last mark is
// read from the PDF and found again on the preview and the page image.

#include "print/engine/page_walk.h"

#include "export/page_images.h"
#include "export/testing/export_run_fixture.h"
#include "document/barcode_types.h"
#include "platform/printing/printer.h"
#include "platform/printing/testing/pdf_pages.h"
#include "print/page_header.h"
#include "print/page_marks.h"
#include "print/print_driver.h"
#include "app/print_driver_link.h"
#include "print/printer/printer_renderer.h"
#include "print/printer/printer_surface.h"

#include <QApplication>
#include <QProcess>
#include <QTransform>

#include <algorithm>
#include <memory>
#include <sstream>

namespace kv {
namespace {

constexpr int kDpi = 300;
// Labels of 34 x 24 mm, two by two on a page of 80 x 66 mm, 5 mm margins, 2 mm gaps.
constexpr double kLabelW = 34, kLabelH = 24, kMargin = 5, kGap = 2;

int px(double mm) { return int(std::lround(mm / 25.4 * kDpi)); }

// What one label slot of a page holds: the record serial and the copy serial decoded
// from its two barcodes, "" where the slot is empty.
struct Slot {
    std::string record, copy;
    bool operator==(const Slot&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Slot& s) { return os << "{" << s.record << "/" << s.copy << "}"; }

struct Page {
    std::vector<Slot> labels;  // slot by slot, row by row
    QImage number_line;       // the strip below the labels that holds the page number line
    QImage printed;           // the whole page as printed, in grey
};

// The page number line of each PDF page, as pdftotext reads it, spaces squeezed.
std::vector<std::string> pdf_page_texts(const std::string& path, int pages)
{
    std::vector<std::string> out;
    for (int p = 1; p <= pages; ++p) {
        QProcess run;
        run.start("pdftotext", {"-f", QString::number(p), "-l", QString::number(p), QString::fromStdString(path), "-"});
        if (!run.waitForStarted(5000) || !run.waitForFinished(30000))
            return {};
        out.push_back(QString::fromUtf8(run.readAllStandardOutput()).simplified().toStdString());
    }
    return out;
}

class PageWalkOutputs : public testing::ExportRunFixture {
protected:
    void SetUp() override
    {
        ExportRunFixture::SetUp();
        g_document_open = true;
        g_page_setup.width = float(kLabelW);
        g_page_setup.height = float(kLabelH);
        g_page_setup.colour = 0xFFFFFF;
        g_page_setup.pattern = 1;
        PrintSettings& ps = g_print_settings;
        ps.printer_kind = 0;
        ps.paper_width = 80;
        ps.paper_height = 66;
        ps.auto_layout = 0;
        ps.columns = 2;
        ps.rows = 2;
        ps.left_margin = ps.top_margin = float(kMargin);
        ps.horizontal_gap = ps.vertical_gap = float(kGap);

        // The record's serial from 101, and the copy's internal serial from 1.
        LabelObject record = testing::linear_barcode(BC_CODE128_AUTO, "101", 200, 150);
        record.name = "record";
        record.shape.corners[1] = PointF{3200, 1050};
        record.shape.barcode.options.module_width = 10;
        record.shape.barcode.content_mode = CONTENT_SERIAL;
        record.shape.barcode.serial.step = 1;
        add(record);
        LabelObject copy = record;
        copy.name = "copy";
        copy.shape.barcode.data = "1";
        copy.shape.corners = {PointF{200, 1350}, PointF{3200, 2250}};
        const int32_t copy_index = add(copy);
        ps.quantity.internal_serial = true;
        ps.quantity.serial_object = "copy";

        // The page number with the production mark of the copy serial: first-last.
        ps.page_numbers_on = 1;
        PageNumberSettings& pn = ps.page_numbers;
        pn.position = NUMBER_BOTTOM;
        pn.alignment = ALIGN_START;
        pn.start_number = 1;
        pn.top_margin = 1;
        pn.left_margin = 5;
        pn.font.face = "Arial";
        pn.font.size = 14;
        pn.production_mark_on = true;
        pn.mark_object = copy_index;
        pn.connector = "-";

        pdf_ = path("job.pdf");
        ASSERT_TRUE(printer_.select_pdf_output(pdf_, kDpi));
        surface_ = std::make_unique<PrinterComponentSurface>(printer_);
        g_printer_frames.printer = surface_.get();
        g_print_driver.job = &printer_;
        install_print_driver_links();
        PrintEntryServices& p = print_entry_services();
        p.installed_printer_count = []() { return 1; };
        p.open_page_range_window = [this]() { print_entry_services().print_pages(page_list_, 1); };
        print_driver_services() = PrintDriverServices();
        print_driver_stand_ins() = PrintDriverStandIns();
        print_driver_stand_ins().show_error = [this](const std::string& text) { messages.push_back(text); };
        print_driver_stand_ins().open_progress = []() {};
        print_driver_stand_ins().close_progress = []() {};
    }
    void TearDown() override
    {
        print_driver_services() = PrintDriverServices();
        print_driver_stand_ins() = PrintDriverStandIns();
        g_printer_frames.printer = nullptr;
        g_print_driver.job = nullptr;
        ExportRunFixture::TearDown();
    }

    // The label slots and the number line of a page picture. On a label printer in
    // landscape, the printed page is turned: its two labels run down it, without
    // margins, and the preview and the page image show it as it comes out.
    Page read_page(const QImage& image, bool printed) const
    {
        Page page;
        QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
        if (roll_ && !printed)
            grey = grey.transformed(QTransform().rotate(90));
        page.printed = grey;
        const auto read_label = [&](double x, double y) {
            const auto read = [&](double top, double bottom) {
                const QImage part = grey.copy(px(x), px(y + top), px(kLabelW), px(bottom - top));
                return testing::decode(testing::with_margin(part, 20), "Code128").text;
            };
            page.labels.push_back({read(1, 11.5), read(12.5, 23.5)});
        };
        if (roll_) {
            for (int col = 0; col < 2; ++col)
                read_label(0, col * (kLabelH + kGap));
            return page;
        }
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 2; ++col)
                read_label(kMargin + col * (kLabelW + kGap), kMargin + row * (kLabelH + kGap));
        const int below = px(kMargin + 2 * kLabelH + kGap + 1);
        page.number_line = grey.copy(0, below, grey.width(), grey.height() - below);
        return page;
    }

    std::vector<Page> print_pages(const std::vector<int32_t>& pages)
    {
        QFile::remove(QString::fromStdString(pdf_));
        page_list_ = pages;
        start_print_or_preview(1, pages.empty() ? 0 : 1);
        std::vector<Page> out;
        for (const QImage& image : printing::testing::render_pages(pdf_, kDpi))
            out.push_back(read_page(image, true));
        return out;
    }

    std::vector<Page> preview_pages(const std::vector<int32_t>& pages)
    {
        std::vector<Page> out;
        print_entry_services().open_preview_window = [&]() {
            gdi::ImageCanvas shown;
            g_print_driver.set_preview_canvas(&shown, kDpi);
            for (const int32_t p : pages) {
                g_print_driver.render_preview_page(p);
                out.push_back(read_page(shown.image(), false));
            }
            g_print_driver.set_preview_canvas(nullptr);
            g_print_engine.reset_print_state();
        };
        start_print_or_preview(0, 0);
        return out;
    }

    // As the print-to-images window runs it, with the page list the engine takes.
    std::vector<Page> image_pages(std::vector<int32_t> pages)
    {
        for (const QString& f : files())
            QFile::remove(QString::fromStdString(path(f.toStdString())));
        EXPECT_TRUE(configure_print_engine_for_run());
        g_print_engine.reset_print_state();
        merge_page_header_file();
        print_entry_services().prepare_print_run();
        const bool listed = !pages.empty();
        const auto r = export_pages_as_bitmaps(g_print_engine, folder(), "lab", 24, kDpi, kDpi, pages, listed);
        g_print_engine.reset_print_state();
        std::vector<Page> out;
        for (int32_t n = 0; n < r.written; ++n) {
            const image::Loaded img = image::load_file(path("lab_" + std::to_string(n) + ".bmp"));
            EXPECT_TRUE(img.ok());
            out.push_back(read_page(img.image, false));
        }
        return out;
    }

    std::string pdf_;
    printing::Printer printer_;
    std::unique_ptr<PrinterComponentSurface> surface_;
    std::vector<int32_t> page_list_;
    bool roll_ = false;
};

TEST_F(PageWalkOutputs, PrintPreviewAndPageImagesPutEveryLabelInTheSameSlotWithTheSameTexts)
{
    struct Case {
        const char* what;
        int32_t records, copies, start;
        std::vector<int32_t> pages;  // the page list; empty: every page
        // Each output page: its slots as "record/copy", "-" where empty.
        std::vector<std::vector<std::string>> labels;
        std::vector<std::string> number_lines;  // first mark-last mark, then the page number
        // A label printer in landscape, two labels a page; it prints no page numbers.
        bool roll = false;
    };
    const Case cases[] = {
        {"one copy a record, every page", 6, 1, 1, {},
         {{"101/1", "102/1", "103/1", "104/1"}, {"105/1", "106/1", "-", "-"}}, {"1-1 1", "1-1 2"}},
        {"copies run across the page break", 2, 3, 1, {},
         {{"101/1", "101/2", "101/3", "102/1"}, {"102/2", "102/3", "-", "-"}}, {"1-1 1", "2-3 2"}},
        // The first label of a page that begins with empty slots is the start
        // record's first copy: the mark names it, not its last copy.
        {"start slot 2: the mark begins at the start record's first copy, not its last", 2, 3, 2, {},
         {{"-", "101/1", "101/2", "101/3"}, {"102/1", "102/2", "102/3", "-"}}, {"1-3 1", "1-3 2"}},
        {"start slot 6: page 1 holds only empty slots", 2, 2, 6, {},
         {{"-", "-", "-", "-"}, {"-", "101/1", "101/2", "102/1"}, {"102/2", "-", "-", "-"}}, {"- 1", "1-1 2", "2-2 3"}},
        {"page list {2}: the records before it are walked, not drawn", 5, 1, 3, {2},
         {{"103/1", "104/1", "105/1", "-"}}, {"1-1 2"}},
        {"page list {3, 1} in walk order, copies across both", 5, 2, 2, {3, 1},
         {{"-", "101/1", "101/2", "102/1"}, {"104/2", "105/1", "105/2", "-"}}, {"1-1 1", "2-2 3"}},
        {"label printer in landscape: the turned page", 3, 1, 1, {}, {{"101/1", "102/1"}, {"103/1", "-"}},
         {"", ""}, true},
        {"label printer in landscape, page list {2}", 3, 2, 1, {2}, {{"102/1", "102/2"}}, {""}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_print_settings.label_quantity = c.records;
        g_print_settings.quantity.copies = c.copies;
        g_print_settings.start_position = c.start;
        roll_ = c.roll;
        PrintSettings& ps = g_print_settings;
        ps.printer_kind = ps.landscape = c.roll ? 1 : 0;
        ps.printer_columns = 2;
        ps.left_margin = ps.top_margin = c.roll ? 0.0f : float(kMargin);
        ps.page_numbers_on = c.roll ? 0 : 1;
        std::vector<int32_t> shown = c.pages;
        std::sort(shown.begin(), shown.end());
        if (shown.empty())
            for (int32_t p = 1; p <= int32_t(c.labels.size()); ++p)
                shown.push_back(p);

        std::vector<std::vector<Slot>> want;
        for (const auto& page : c.labels) {
            std::vector<Slot> labels;
            for (const std::string& s : page) {
                const auto cut = s.find('/');
                labels.push_back(cut == std::string::npos ? Slot{} : Slot{s.substr(0, cut), s.substr(cut + 1)});
            }
            want.push_back(labels);
        }

        messages.clear();
        const std::vector<Page> printed = print_pages(c.pages);
        EXPECT_TRUE(messages.empty()) << messages.front();
        EXPECT_EQ(pdf_page_texts(pdf_, int(printed.size())), c.number_lines);
        const std::vector<Page> previewed = preview_pages(shown);
        const std::vector<Page> images = image_pages(c.pages);
        const std::pair<const char*, const std::vector<Page>*> outputs[] = {
            {"printed", &printed}, {"preview", &previewed}, {"page image", &images}};
        for (const auto& [name, pages] : outputs) {
            SCOPED_TRACE(name);
            ASSERT_EQ(pages->size(), want.size());
            for (size_t p = 0; p < want.size(); ++p) {
                SCOPED_TRACE("page " + std::to_string(shown[p]));
                EXPECT_EQ((*pages)[p].labels, want[p]);
                if (c.roll)
                    continue;
                // The number line shows as printed: every inked dot of the one within
                // two dots of ink of the other.
                const QImage& line = (*pages)[p].number_line;
                const QImage& paper = printed[p].number_line;
                ASSERT_FALSE(printing::testing::dark_box(paper).isNull());
                EXPECT_EQ(printing::testing::unmatched_dark_pixels(paper, line, 2), 0);
                EXPECT_EQ(printing::testing::unmatched_dark_pixels(line, paper, 2), 0);
            }
        }
    }
}

// Whether the label at (x, y) mm of a printed page has its outline: every point of its
// four edges, a millimetre from the corners, has ink within two dots.
bool outlined(const QImage& grey, double x, double y)
{
    const auto ink_near = [&](int cx, int cy) {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const int px_x = cx + dx, px_y = cy + dy;
                if (px_x >= 0 && px_y >= 0 && px_x < grey.width() && px_y < grey.height() &&
                    qGray(grey.pixel(px_x, px_y)) < 128)
                    return true;
            }
        return false;
    };
    for (double t = 1; t <= kLabelW - 1; t += 0.5)
        if (!ink_near(px(x + t), px(y)) || !ink_near(px(x + t), px(y + kLabelH)))
            return false;
    for (double t = 1; t <= kLabelH - 1; t += 0.5)
        if (!ink_near(px(x), px(y + t)) || !ink_near(px(x + kLabelW), px(y + t)))
            return false;
    return true;
}

// The guides are drawn over the whole page, whichever way the paper is turned: a
// guide past the shorter side of a turned page must not be cut off.
TEST_F(PageWalkOutputs, EveryLabelKeepsItsWholeOutlineOnEveryOutputAndPaperTurn)
{
    struct Case {
        const char* what;
        int32_t printer_kind, landscape;
        float paper_width, paper_height;
        // The labels' corners on the printed page, mm.
        std::vector<std::pair<double, double>> corners;
    };
    const double step_x = kLabelW + kGap, step_y = kLabelH + kGap;
    const Case cases[] = {
        {"sheet, portrait", 0, 0, 80, 66,
         {{kMargin, kMargin}, {kMargin + step_x, kMargin}, {kMargin, kMargin + step_y},
          {kMargin + step_x, kMargin + step_y}}},
        {"sheet, landscape", 0, 1, 66, 80,
         {{kMargin, kMargin}, {kMargin + step_x, kMargin}, {kMargin, kMargin + step_y},
          {kMargin + step_x, kMargin + step_y}}},
        {"label printer, landscape: the turned page", 1, 1, 80, 66, {{0, 0}, {0, step_y}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PrintSettings& ps = g_print_settings;
        ps.printer_kind = c.printer_kind;
        ps.landscape = c.landscape;
        ps.paper_width = c.paper_width;
        ps.paper_height = c.paper_height;
        ps.printer_columns = 2;
        ps.left_margin = ps.top_margin = c.printer_kind == 1 ? 0.0f : float(kMargin);
        ps.page_numbers_on = 0;
        ps.print_border = true;
        ps.label_quantity = int32_t(c.corners.size());
        ps.quantity.copies = 1;
        ps.start_position = 1;
        roll_ = c.printer_kind == 1;

        messages.clear();
        const std::vector<Page> printed = print_pages({});
        EXPECT_TRUE(messages.empty()) << messages.front();
        const std::vector<Page> previewed = preview_pages({1});
        const std::vector<Page> images = image_pages({});
        const std::pair<const char*, const std::vector<Page>*> outputs[] = {
            {"printed", &printed}, {"preview", &previewed}, {"page image", &images}};
        for (const auto& [name, pages] : outputs) {
            SCOPED_TRACE(name);
            ASSERT_EQ(pages->size(), 1u);
            for (const auto& [x, y] : c.corners)
                EXPECT_TRUE(outlined(pages->front().printed, x, y)) << "label at " << x << ", " << y;
        }
    }
}

// A page list as the walk takes it: the pages it names are wanted once each in walk
// order, and the walk ends with the page that empties it; entries no page reaches (a
// page named twice, one below the first or past the last) stay, and the walk goes on to
// the last page.
TEST(PageListWalk, ListedPagesAreWantedOnceInOrderAndTheWalkEndsWithThePageThatEmptiesTheList)
{
    std::vector<int32_t> every_other;
    std::vector<int32_t> odd_pages;
    for (int32_t p = 1; p <= 40000; p += 2) {
        every_other.push_back(40000 - p);
        odd_pages.push_back(p);
    }
    every_other.push_back(40000);
    odd_pages.push_back(40000);
    std::vector<int32_t> every_page(40000);
    for (int32_t p = 1; p <= 40000; ++p)
        every_page[size_t(p - 1)] = p;
    const struct {
        const char* what;
        int32_t pages;
        std::vector<int32_t> list, wanted;
        int32_t last_page;          // the walk's last page
        std::vector<int32_t> left;  // what stays in the list, in order of size
    } cases[] = {
        {"in order", 10, {2, 4}, {2, 4}, 4, {}},
        {"out of order", 10, {7, 3, 5}, {3, 5, 7}, 7, {}},
        {"the last page", 10, {10}, {10}, 10, {}},
        {"a page twice", 10, {3, 6, 3}, {3, 6}, 10, {3}},
        {"a page below the first", 10, {0, 2}, {2}, 10, {0}},
        {"a page past the last", 10, {2, 12}, {2}, 10, {12}},
        {"40,000 pages, every page", 40000, every_page, every_page, 40000, {}},
        {"40,000 pages, every other from the last down", 40000, every_other, odd_pages, 40000, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PrintEngine e;
        e.grid_columns = 2;
        e.grid_rows = 1;
        e.record_quantity = 2 * c.pages;
        e.start_position = 1;
        std::vector<int32_t> list = c.list;
        PageWalk walk(e, [](int32_t) { return 1; }, &list);
        PageWalkStep step;
        std::vector<int32_t> wanted;
        int32_t last_page = 0;
        while (walk.next(step)) {
            if (step.page_begins && step.wanted)
                wanted.push_back(step.page);
            last_page = step.page;
        }
        EXPECT_EQ(wanted, c.wanted);
        EXPECT_EQ(last_page, c.last_page);
        std::sort(list.begin(), list.end());
        EXPECT_EQ(list, c.left);
    }
}

} // namespace
} // namespace kv

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
