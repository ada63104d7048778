#include "print/engine/print_engine.h"

#include "document/globals.h"
#include "document/label_format.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

namespace kv {
namespace {

class PrintEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_document_globals();
        g_print_engine = PrintEngine();
        print_engine_services() = PrintEngineServices();
    }
    void TearDown() override
    {
        print_engine_services() = PrintEngineServices();
        reset_document_globals();
    }
    // A sheet printer page in 0.1 mm with the label and the gaps and margins in mm.
    void sheet(float paper_w, float paper_h, int landscape, float label_w, float label_h)
    {
        g_print_settings.printer_kind = 0;
        g_print_settings.auto_layout = 1;
        g_page_setup.width = label_w;
        g_page_setup.height = label_h;
        g_print_engine.configure(0, 0, landscape, 1, -1, paper_w, paper_h, 2, 2, 4, 5, 1, 0, 0, 0, 0, 0, 0, 0);
    }
};

TEST_F(PrintEngineTest, AutomaticGridOnA4WritesTheCountsBack)
{
    sheet(2100, 2970, 0, 90, 55);
    int32_t total = 0;
    EXPECT_EQ(g_print_engine.compute_layout(total), 1);
    EXPECT_EQ(g_print_engine.labels_per_row(), 2);
    EXPECT_EQ(g_print_engine.rows_per_page(), 5);
    EXPECT_EQ(g_print_settings.columns, 2);
    EXPECT_EQ(g_print_settings.rows, 5);
    EXPECT_EQ(total, 1);

    // Landscape takes the paper height across.
    sheet(2100, 2970, 1, 90, 55);
    EXPECT_EQ(g_print_engine.compute_layout(total), 1);
    EXPECT_EQ(g_print_engine.labels_per_row(), 3);
    EXPECT_EQ(g_print_engine.rows_per_page(), 3);
}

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
        g_print_engine.configure(0, 0, 0, c.quantity, -1, 2100, 2970, 2, 2, 4, 5, c.start, 0, 0, 0, 0, 0, 0, 0);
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
        g_print_engine.configure(0, 0, 0, ps.label_quantity, -1, ps.paper_width * 10, ps.paper_height * 10, 2, 2, 4,
                                 5, c.start, 0, 0, 0, 0, 0, 0, 0);
        int32_t total = 0;
        EXPECT_EQ(g_print_engine.compute_layout(total), c.pages);
        EXPECT_EQ(g_print_engine.labels_per_row() * g_print_engine.rows_per_page(), 10);
        EXPECT_EQ(g_print_engine.start_position, c.kept_start);
        EXPECT_EQ(total, 3);
    }
}

TEST_F(PrintEngineTest, RefusalsComeInTheirOrder)
{
    // No quantity is refused before the paper is looked at.
    g_page_setup.width = 500;
    g_page_setup.height = 500;
    g_print_settings.auto_layout = 1;
    g_print_engine.configure(0, 0, 0, 0, -1, 2100, 2970, 2, 2, 4, 5, 1, 0, 0, 0, 0, 0, 0, 0);
    int32_t total = -7;
    EXPECT_EQ(g_print_engine.compute_layout(total), -1);
    EXPECT_EQ(total, -7);

    // A label wider than the paper: nothing fits, and the written-back counts are 0.
    g_print_engine.configure(0, 0, 0, 1, -1, 2100, 2970, 2, 2, 4, 5, 1, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(g_print_engine.compute_layout(total), 0);
    EXPECT_EQ(g_print_settings.columns, 0);

    // A quantity field whose sum fails.
    g_page_setup.width = 90;
    g_page_setup.height = 55;
    g_print_settings.quantity.from_field = 1;
    print_engine_services().total_print_quantity = []() { return -2; };
    EXPECT_EQ(g_print_engine.compute_layout(total), -2);
    EXPECT_EQ(total, -2);
    print_engine_services().total_print_quantity = []() { return 31; };
    EXPECT_EQ(g_print_engine.compute_layout(total), 4);
    EXPECT_EQ(total, 31);
}

TEST_F(PrintEngineTest, LabelPrinterIgnoresMarginsAndHasOneRow)
{
    g_print_settings.printer_kind = 1;
    g_print_settings.auto_layout = 1;
    g_page_setup.width = 40;
    g_page_setup.height = 25;
    // Three labels and two gaps: 124 mm by 25 mm, with margins that would not fit a sheet.
    g_print_engine.configure(0, 0, 0, 1, -1, 1240, 250, 2, 0, 30, 30, 1, 0, 0, 0, 0, 0, 0, 0);
    int32_t total = 0;
    EXPECT_EQ(g_print_engine.compute_layout(total), 1);
    EXPECT_EQ(g_print_engine.labels_per_row(), 3);
    EXPECT_EQ(g_print_engine.rows_per_page(), 1);
    EXPECT_EQ(g_print_settings.printer_columns, 3);
}

TEST_F(PrintEngineTest, ConfigureKeepsCorrectionsInLabelUnits)
{
    g_print_settings.cut_points = true;
    g_print_settings.cut_line_colour = 0x123456;
    g_print_engine.configure(1, 0, 0, 1, -1, 2100, 2970, 2, 2, 4, 5, 1, 0, 1, 0.5f, -1, 0, 0.25f, 1.239f);
    EXPECT_FLOAT_EQ(g_print_engine.vertical_gap_correction, 25.0f);
    EXPECT_FLOAT_EQ(g_print_engine.horizontal_correction, 50.0f);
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
    EXPECT_EQ(rewound, (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(closed, 1);
}

} // namespace
} // namespace kv
