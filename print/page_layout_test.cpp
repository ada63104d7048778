#include "print/page_layout.h"

#include "document/globals.h"
#include "platform/gdi/gui_test_env.h"
#include "platform/gdi/testing/recording_canvas.h"
#include "print/engine/print_engine.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

::testing::Environment* const gui = ::testing::AddGlobalTestEnvironment(new gdi::testing::GuiEnvironment);

TEST(NewLabelLayout, ResolutionEntryForPrinterResolution)
{
    const std::pair<int, int> cases[] = {{203, 1}, {200, 0}, {209, 0}, {210, -1}, {150, 7}, {154, 7},
                                         {155, -1}, {1440, 12}, {0, -1}, {300, 2}, {596, 4}, {120, 6}};
    for (const auto& [dpi, index] : cases)
        EXPECT_EQ(resolution_combo_index(dpi), index) << dpi;
}

TEST(NewLabelLayout, BoxNumbersAndTexts)
{
    EXPECT_DOUBLE_EQ(box_number("40.00"), 40.0);
    EXPECT_DOUBLE_EQ(box_number("abc"), 0.0);
    EXPECT_DOUBLE_EQ(box_number(""), 0.0);
    EXPECT_DOUBLE_EQ(box_number(" 2.5"), 2.5);
    EXPECT_DOUBLE_EQ(box_number("-3"), -3.0);
    EXPECT_EQ(mm_text(-0.5), "-0.50");
    EXPECT_EQ(mm_text(124), "124.00");
    EXPECT_EQ(mm_text(-0.001), "0.00");
}

TEST(NewLabelLayout, LabelPrinterPaper)
{
    // 40 x 25 labels, gap 2, 3 across: 124 x 25, and 79 x 40 in landscape.
    EXPECT_DOUBLE_EQ(label_printer_paper_width(40, 25, 3, 2, false), 124.0);
    EXPECT_DOUBLE_EQ(label_printer_paper_width(40, 25, 3, 2, true), 79.0);
    // The box takes 2.5 columns as typed, the engine truncates to 2.
    EXPECT_DOUBLE_EQ(label_printer_paper_width(40, 25, 2.5, 2, false), 103.0);

    reset_document_globals();
    g_page_setup.width = 40;
    g_page_setup.height = 25;
    g_print_settings.horizontal_gap = 2;
    g_print_settings.top_margin = 1;
    g_print_settings.left_margin = 3;
    JobPaper page = job_paper(g_print_settings, g_page_setup, true, false, 2);
    EXPECT_FLOAT_EQ(page.width, 820);
    EXPECT_FLOAT_EQ(page.height, 250);
    page = job_paper(g_print_settings, g_page_setup, true, true, 3);
    EXPECT_FLOAT_EQ(page.width, 790);
    EXPECT_FLOAT_EQ(page.height, 400);
    EXPECT_FLOAT_EQ(page.top_margin, 3);  // exchanged in landscape
    EXPECT_FLOAT_EQ(page.left_margin, 1);
    reset_document_globals();
}

class LayoutPreview : public ::testing::Test {
protected:
    void SetUp() override
    {
        gdi::set_screen_dpi(96);
        reset_document_globals();
        PrintSettings& ps = g_print_settings;
        ps.paper_width = 210;
        ps.paper_height = 297;
        ps.left_margin = 5;
        ps.top_margin = 4;
        ps.horizontal_gap = 2;
        ps.vertical_gap = 2;
        g_page_setup.width = 90;
        g_page_setup.height = 55;
        in.count = 10;
        in.per_row = 2;
        in.rows = 5;
        in.preview_width = 180;
        in.preview_height = 230;
    }
    void TearDown() override { reset_document_globals(); }

    // The numbers of the slots in drawing order, and where each was outlined.
    std::vector<std::string> numbers() const
    {
        std::vector<std::string> out;
        for (const auto& c : canvas.of("text"))
            out.push_back(c.text);
        return out;
    }
    gdi::testing::RecordingCanvas canvas{1, 1};
    LayoutPreviewInput in;
};

TEST_F(LayoutPreview, SlotsRowByRowAndColumnByColumn)
{
    const QImage picture = draw_layout_preview(canvas, in);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.width(), 180);  // the page scaled to the preview's width
    const auto boxes = canvas.of("rectangle");
    ASSERT_EQ(boxes.size(), 10u);
    // 1 2 / 3 4 / ...: slot 2 right of slot 1, slot 3 below slot 1.
    EXPECT_EQ(boxes[1].rect.top, boxes[0].rect.top);
    EXPECT_GT(boxes[1].rect.left, boxes[0].rect.left);
    EXPECT_EQ(boxes[2].rect.left, boxes[0].rect.left);
    EXPECT_GT(boxes[2].rect.top, boxes[0].rect.top);
    EXPECT_EQ(numbers(), (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));

    canvas.calls.clear();
    in.row_by_row = false;
    draw_layout_preview(canvas, in);
    const auto by_column = canvas.of("rectangle");
    ASSERT_EQ(by_column.size(), 10u);
    // 1 6 / 2 7 / ...: slot 2 below slot 1, slot 6 right of slot 1.
    EXPECT_EQ(by_column[1].rect.left, by_column[0].rect.left);
    EXPECT_GT(by_column[1].rect.top, by_column[0].rect.top);
    EXPECT_EQ(by_column[5].rect.top, by_column[0].rect.top);
    EXPECT_GT(by_column[5].rect.left, by_column[0].rect.left);
}

TEST_F(LayoutPreview, MirrorStartsAtTheRightEdge)
{
    in.mirror = true;
    draw_layout_preview(canvas, in);
    const auto boxes = canvas.of("rectangle");
    ASSERT_EQ(boxes.size(), 10u);
    // The left margin is measured from the right edge; slot 2 is left of slot 1.
    const int w = canvas.device_width();
    const int margin = w - boxes[0].rect.right;
    EXPECT_NEAR(margin, 5 * 96 / 25.4 * 180 / (210 * 96 / 25.4), 1.5);
    EXPECT_LT(boxes[1].rect.left, boxes[0].rect.left);
}

TEST_F(LayoutPreview, LabelPrinterDrawsOneRowOnSilver)
{
    g_print_settings.printer_columns = 3;
    g_page_setup.width = 40;
    g_page_setup.height = 25;
    in.sheet_printer = false;
    in.count = 3;
    in.per_row = 3;
    in.rows = 1;
    QImage picture = draw_layout_preview(canvas, in);
    // Three labels and two gaps make exactly the preview's width.
    EXPECT_NEAR(picture.width(), 180, 4);
    ASSERT_EQ(canvas.of("rectangle").size(), 3u);
    // The gap between two labels shows the silver paper.
    const int gap_x = canvas.of("rectangle")[0].rect.right + 2;
    EXPECT_EQ(picture.pixelColor(gap_x, picture.height() / 2), QColor(192, 192, 192));

    // Landscape: the slots stand turned, each as wide as the label is high.
    canvas.calls.clear();
    in.portrait = false;
    in.landscape_checked = true;
    picture = draw_layout_preview(canvas, in);
    const auto boxes = canvas.of("rectangle");
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_LT(boxes[0].rect.width(), boxes[0].rect.height());
    EXPECT_EQ(boxes[1].rect.top, boxes[0].rect.top);
}

TEST_F(LayoutPreview, ShapesAndDegeneratePreviews)
{
    g_page_setup.shape = 3;
    draw_layout_preview(canvas, in);
    const auto diamonds = canvas.of("polygon");
    ASSERT_EQ(diamonds.size(), 10u);
    ASSERT_EQ(diamonds[0].points.size(), 4u);
    const auto& p = diamonds[0].points;
    EXPECT_EQ(p[0].y, diamonds[0].rect.top);  // top middle first
    EXPECT_EQ(p[1].x, diamonds[0].rect.right);

    canvas.calls.clear();
    g_page_setup.shape = 2;
    g_page_setup.corner = 0;
    draw_layout_preview(canvas, in);
    ASSERT_EQ(canvas.of("round_rect").size(), 10u);
    EXPECT_EQ(canvas.of("round_rect")[0].corner_w, 0);

    // A preview area of no size, or a zero paper, draws nothing and never divides by 0.
    canvas.calls.clear();
    in.preview_width = 0;
    EXPECT_TRUE(draw_layout_preview(canvas, in).isNull());
    in.preview_width = 180;
    g_print_settings.paper_width = 0;
    EXPECT_TRUE(draw_layout_preview(canvas, in).isNull());
    EXPECT_TRUE(canvas.of("rectangle").empty());
}

} // namespace
} // namespace kv
