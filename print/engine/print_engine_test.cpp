/*
 * Checks how print settings and a label size become a grid, a page count and a total, and how the
 * engine converts units and resets for a run. The fixture starts each test from fresh globals, a
 * fresh engine and empty services. A layout test fills the global settings and page, builds a job
 * from them and reads the result of laying it out. The settings have to be complete before the job
 * is built, because the job keeps its own copy.
 */
#include "print/engine/print_engine.h"

#include "document/globals.h"
#include "document/label_format.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>

#include <gtest/gtest.h>

namespace kv {
namespace {

class PrintEngineTest : public ::testing::Test {
protected:
    // Settings, objects, engine and services are program-wide, so a grid or service left by one
    // test would otherwise change the counts of the next.
    void SetUp() override
    {
        reset_document_globals();
        g_print_engine = PrintEngine();
        print_engine_services() = PrintEngineServices();
    }
    // Services are dropped because some tests install lambdas that capture locals of the test body
    // by reference, and those are gone by now. The engine is left alone, since SetUp replaces it.
    void TearDown() override
    {
        print_engine_services() = PrintEngineServices();
        reset_document_globals();
    }
    // The engine set up as a run sets it: 2 mm gaps, 4 mm top and 5 mm left margins.
    static void configure(int32_t quantity, int32_t start = 1, int32_t columns = 1)
    {
        PrintSettings& ps = g_print_settings;
        ps.horizontal_gap = 2;
        ps.vertical_gap = 2;
        ps.top_margin = 4;
        ps.left_margin = 5;
        PrintJobRequest request;
        request.label_quantity = quantity;
        request.start_position = start;
        request.columns = columns;
        const PrintJob job = make_print_job(ps, g_page_setup, request);
        g_print_engine.configure(job);
        // A separate step, since lay_out only returns the grid; the tests that read columns and
        // rows from the settings depend on it.
        keep_worked_out_grid(ps, job, lay_out(job));
    }
    // A sheet printer page in mm with the label.
    static void sheet(float paper_w, float paper_h, int landscape, float label_w, float label_h)
    {
        g_print_settings.printer_kind = 0;
        g_print_settings.auto_layout = 1;
        g_print_settings.paper_width = paper_w;
        g_print_settings.paper_height = paper_h;
        g_print_settings.landscape = landscape;
        g_page_setup.width = label_w;
        g_page_setup.height = label_h;
        configure(1);
    }
    // Sets only the paper, in mm, so it has to come before configure for the size to reach the
    // job.
    static void a4()
    {
        g_print_settings.paper_width = 210;
        g_print_settings.paper_height = 297;
    }
};

TEST_F(PrintEngineTest, AutomaticGridOnA4WritesTheCountsBack)
{
    // Two labels and a gap take 182 mm of the 210, and a third would need 274. Five rows take 283
    // mm, or 287 with the top margin, of the 297; a sixth would need 340.
    sheet(210, 297, 0, 90, 55);
    int32_t total = 0;
    EXPECT_EQ(g_print_engine.compute_layout(total), 1);
    EXPECT_EQ(g_print_engine.labels_per_row(), 2);
    EXPECT_EQ(g_print_engine.rows_per_page(), 5);
    EXPECT_EQ(g_print_settings.columns, 2);
    EXPECT_EQ(g_print_settings.rows, 5);
    EXPECT_EQ(total, 1);

    // Landscape takes the paper height across.
    sheet(210, 297, 1, 90, 55);
    // Across 297 mm three labels take 274 mm and a fourth would need 366; down 210 mm three rows
    // take 169 mm and a fourth would need 226.
    EXPECT_EQ(g_print_engine.compute_layout(total), 1);
    EXPECT_EQ(g_print_engine.labels_per_row(), 3);
    EXPECT_EQ(g_print_engine.rows_per_page(), 3);
}

// A grid of 2 by 5 gives 10 slots a page, and the slots before the start count as used. From slot
// 8, 7 + 23 = 30 fills three pages; from slot 9 the sum is 31 and needs a fourth. With 0 copies
// the total is 0, yet the result is still one page.
TEST_F(PrintEngineTest, PageCountCoversTheSlotsBeforeTheStartPosition)
{
    g_print_settings.auto_layout = 0;
    g_print_settings.columns = 2;
    g_print_settings.rows = 5;
    struct Case {
        int quantity, copies, start, pages, total;
    } cases[] = {
        {23, 1, 1, 3, 23}, {23, 1, 8, 3, 23}, {23, 1, 9, 4, 23}, {5, 0, 1, 1, 0}, {10, 2, 1, 2, 20},
    };
    for (const Case& c : cases) {
        g_print_settings.quantity.copies = c.copies;
        a4();
        configure(c.quantity, c.start);
        // A value no case expects, so the check on total fails if compute_layout does not write
        // it.
        int32_t total = -7;
        EXPECT_EQ(g_print_engine.compute_layout(total), c.pages) << c.quantity << " from " << c.start;
        EXPECT_EQ(total, c.total);
    }
}

// A damaged label's start position of 1,627,389,953 on a page of 10 slots: the run
// would walk and feed some 160 million blank sheets. It is held to the hundredth
// page; a start a few pages on keeps its blank pages.
TEST_F(PrintEngineTest, StartPositionFromADamagedLabelIsHeldToTheHundredthPage)
{
    const char* source = std::getenv("KORVELL_SOURCE_DIR");
    const std::string path = std::string(source ? source : ".") + "/print/testdata/huge_start_position.kvd";
    std::ifstream in(path, std::ios::binary);
    const Bytes image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LabelFileRead read = read_label_file(image);
    ASSERT_EQ(read.status, LabelFileStatus::ok) << path;
    ASSERT_TRUE(read.body_complete);
    g_print_settings = read.content.print_settings;
    g_page_setup = read.content.page_setup;
    const PrintSettings& ps = g_print_settings;
    // Ties the literal in the first case to the value the file really holds.
    ASSERT_EQ(ps.start_position, 1627389953);
    struct Case {
        int32_t start, kept_start, pages;
    };
    const Case cases[] = {
        {1627389953, 1000, 101},  // 999 empty slots, then 3 labels
        {1001, 1000, 101},
        {1000, 1000, 101},
        {21, 21, 3},  // two blank pages, then the labels
        {1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        // The fixture's gaps and margins replace those of the file, while the paper, label size
        // and quantity stay as read.
        configure(ps.label_quantity, c.start);
        int32_t total = 0;
        EXPECT_EQ(g_print_engine.compute_layout(total), c.pages);
        EXPECT_EQ(g_print_engine.labels_per_row() * g_print_engine.rows_per_page(), 10);
        EXPECT_EQ(g_print_engine.start_position, c.kept_start);
        EXPECT_EQ(total, 3);
    }
}

// The checks run from quantity to fit to total, giving -1, 0 and -2, and each case passes the
// earlier checks to reach its own. The label is oversized from the start, so a -1 shows that the
// quantity was looked at before the paper.
TEST_F(PrintEngineTest, RefusalsComeInTheirOrder)
{
    // No quantity is refused before the paper is looked at.
    g_page_setup.width = 500;
    g_page_setup.height = 500;
    g_print_settings.auto_layout = 1;
    a4();
    configure(0);
    int32_t total = -7;
    EXPECT_EQ(g_print_engine.compute_layout(total), -1);
    EXPECT_EQ(total, -7);

    // A label wider than the paper: nothing fits, and the written-back counts are 0.
    configure(1);
    EXPECT_EQ(g_print_engine.compute_layout(total), 0);
    EXPECT_EQ(g_print_settings.columns, 0);

    // A quantity field whose sum fails.
    g_page_setup.width = 90;
    g_page_setup.height = 55;
    g_print_settings.quantity.from_field = 1;
    print_engine_services().total_print_quantity = []() { return -2; };
    configure(1);
    EXPECT_EQ(g_print_engine.compute_layout(total), -2);
    EXPECT_EQ(total, -2);
    // The sum is taken while the job is built, so the new service counts only after another
    // configure. 31 labels at 10 a page need 4 pages.
    print_engine_services().total_print_quantity = []() { return 31; };
    configure(1);
    EXPECT_EQ(g_print_engine.compute_layout(total), 4);
    EXPECT_EQ(total, 31);
}

// The job is a value: laying it out again, after the label's settings changed, gives
// the same grid, and the quantity field is summed once, when the job is made, and
// only when there is a grid to count for. A total the caller holds is not summed again.
TEST_F(PrintEngineTest, AJobIsLaidOutFromItsOwnValues)
{
    g_page_setup.width = 90;
    g_page_setup.height = 55;
    g_print_settings.auto_layout = 1;
    g_print_settings.quantity.from_field = 1;
    a4();
    int sums = 0;
    print_engine_services().total_print_quantity = [&sums]() { return ++sums, 31; };

    // A held total of 12 takes the place of the field's 31, so the page count falls from 4 to 2.
    // The last two rows never reach the sum: one has no quantity, the other a label wider than the
    // paper.
    struct Case {
        const char* name;
        float label_w;
        int32_t quantity;
        std::optional<int32_t> held;
        int expect_sums, expect_result;
    } cases[] = {
        {"summed", 90, 1, std::nullopt, 1, 4},
        {"held by the caller", 90, 1, 12, 0, 2},
        {"no quantity", 90, 0, std::nullopt, 0, -1},
        {"no label fits", 500, 1, std::nullopt, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sums = 0;
        g_page_setup.width = c.label_w;
        PrintJobRequest request;
        request.label_quantity = c.quantity;
        request.field_total = c.held;
        const PrintJob job = make_print_job(g_print_settings, g_page_setup, request);
        EXPECT_EQ(sums, c.expect_sums);
        const PrintSettings before = g_print_settings;
        const PrintLayout layout = lay_out(job);
        EXPECT_EQ(layout.result, c.expect_result);
        EXPECT_EQ(g_print_settings, before);  // laying out leaves the settings alone

        // A lay_out that read these globals would now see a grid of one slot and need 31 pages for
        // the summed job instead of 4.
        g_print_settings.auto_layout = 0;
        g_print_settings.columns = 1;
        g_print_settings.rows = 1;
        g_page_setup.width = 10;
        const PrintLayout again = lay_out(job);
        EXPECT_EQ(again.result, layout.result);
        EXPECT_EQ(again.columns, layout.columns);
        EXPECT_EQ(again.rows, layout.rows);
        EXPECT_EQ(sums, c.expect_sums);
        g_print_settings = before;
    }
}

TEST_F(PrintEngineTest, LabelPrinterIgnoresMarginsAndHasOneRow)
{
    g_print_settings.printer_kind = 1;
    g_print_settings.auto_layout = 1;
    g_page_setup.width = 40;
    g_page_setup.height = 25;
    // Three labels and two gaps: 124 mm by 25 mm, with margins that would not fit a sheet.
    g_print_settings.horizontal_gap = 2;
    g_print_settings.top_margin = 30;
    g_print_settings.left_margin = 30;
    PrintJobRequest request;
    request.label_quantity = 1;
    request.columns = 3;
    const PrintJob job = make_print_job(g_print_settings, g_page_setup, request);
    // The page is built from the labels and gaps, not from the stored paper size, and is held in
    // 0.1 mm, so 124 mm reads 1240.
    EXPECT_FLOAT_EQ(job.paper_width, 1240);
    EXPECT_FLOAT_EQ(job.paper_height, 250);
    g_print_engine.configure(job);
    keep_worked_out_grid(g_print_settings, job, lay_out(job));
    int32_t total = 0;
    EXPECT_EQ(g_print_engine.compute_layout(total), 1);
    EXPECT_EQ(g_print_engine.labels_per_row(), 3);
    EXPECT_EQ(g_print_engine.rows_per_page(), 1);
    EXPECT_EQ(g_print_settings.printer_columns, 3);
}

TEST_F(PrintEngineTest, ConfigureKeepsCorrectionsInLabelUnits)
{
    PrintSettings& ps = g_print_settings;
    ps.cut_points = true;
    ps.cut_line_colour = 0x123456;
    ps.print_border = true;
    ps.inner_cut_lines = true;  // a border stands instead
    ps.mirror = true;
    ps.horizontal_correction = 0.5f;
    ps.vertical_correction = -1;
    ps.vertical_gap_correction = 0.25f;
    // This is 123.9 in units of 0.01 mm; the expected 123 shows that the fraction is cut off, not
    // rounded.
    ps.outer_cut_offset = 1.239f;
    a4();
    configure(1);
    EXPECT_EQ(g_print_engine.border, 1);
    EXPECT_EQ(g_print_engine.inner_cut_lines, 0);
    EXPECT_EQ(g_print_engine.mirror, 1);
    // Corrections are entered in mm and held in 0.01 mm, so 0.25 becomes 25 and -1 becomes -100
    // with its sign kept.
    EXPECT_FLOAT_EQ(g_print_engine.vertical_gap_correction, 25.0f);
    EXPECT_FLOAT_EQ(g_print_engine.horizontal_correction, 50.0f);
    EXPECT_FLOAT_EQ(g_print_engine.vertical_correction, -100.0f);
    EXPECT_EQ(g_print_engine.outer_cut_offset, 123);
    EXPECT_EQ(g_print_engine.cut_points, 1);
    EXPECT_EQ(g_print_engine.cut_line_colour, 0x123456);
    EXPECT_EQ(g_print_engine.paper_size_text(), "210.00 mm × 297.00 mm");
    g_page_setup.width = 90;
    g_page_setup.height = 55;
    EXPECT_EQ(g_print_engine.label_size_text(), "90.00 mm × 55.00 mm");
}

TEST_F(PrintEngineTest, UnitConversions)
{
    g_print_settings.pixel_driver = false;
    EXPECT_EQ(to_printer_dots(1234.9f), 1234);
    g_print_settings.pixel_driver = true;
    g_working_dpi = 203;
    // 1000 units are 10 mm, and 10 / 25.4 × 203 = 79.92 dots, which rounds to 80.
    EXPECT_EQ(to_printer_dots(1000.0f), 80);
    EXPECT_EQ(mm100_to_pixels(2540, 300), 300);
    g_image_dpi = 600;
    EXPECT_EQ(mm100_to_export_pixels(2540), 600);
}

TEST_F(PrintEngineTest, ResetRewindsOnlySerialObjects)
{
    LabelObject text;
    text.shape.kind = OBJ_TEXT;
    text.shape.text.content_mode = CONTENT_SERIAL;
    LabelObject fixed = text;
    fixed.shape.text.content_mode = CONTENT_FIXED;
    LabelObject code = text;
    code.shape.kind = OBJ_BARCODE;
    code.shape.barcode.content_mode = CONTENT_SERIAL;
    g_objects.push_back(text);
    g_objects.push_back(fixed);
    g_objects.push_back(code);
    std::vector<int32_t> rewound;
    int closed = 0;
    print_engine_services().rewind_serial_object = [&](int32_t i) { rewound.push_back(i); };
    print_engine_services().close_source_connections = [&]() { ++closed; };
    g_print_engine.reset_print_state();
    // Objects are numbered from 1, so the fixed text at 2 is the one passed over.
    EXPECT_EQ(rewound, (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(closed, 1);
}

} // namespace
} // namespace kv
