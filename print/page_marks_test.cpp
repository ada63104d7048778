// Page numbers and the page header on a recording canvas in printer units.

#include "print/page_marks.h"

#include "document/globals.h"
#include "platform/gdi/gui_test_env.h"
#include "platform/gdi/testing/recording_canvas.h"
#include "print/engine/print_engine.h"
#include "print/printer/printer_surface.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

// Checks the number texts, the page filter and the two drawing passes against hand-worked values.
// The text tests call the functions directly, while the PageMarks fixture draws on a recording
// canvas and compares the texts, positions and font angles it recorded. Settings go through the
// same globals the code reads, so tests reset them first, and steps inside one test build on the
// settings left by the step before. The environment is registered during static initialisation,
// ahead of the test run, and GoogleTest owns it from then on.
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new gdi::testing::GuiEnvironment);

TEST(PageNumberText, LettersRunOnAfterZAsColumnsDo)
{
    // The pairs stand on both sides of each carry: 25 and 26, 51 and 52, 701 and 702, where one
    // more letter appears or the first letter moves on.
    const std::pair<int64_t, const char*> cases[] = {
        {0, "A"}, {1, "B"}, {25, "Z"}, {26, "AA"}, {27, "AB"}, {51, "AZ"}, {52, "BA"}, {701, "ZZ"}, {702, "AAA"},
    };
    for (const auto& [v, want] : cases)
        EXPECT_EQ(number_to_letters(v), want) << v;
    EXPECT_EQ(number_to_letters(-1), "");
}

TEST(PageNumberText, ChineseNumeralsReadZerosAndGroupsOnce)
{
    // The values cover zeros inside a group, between groups and at the end. In 10010000 the lower
    // digit sits at place 4 and brings 万 by itself, while in 1100000 the lowest one is at place 5
    // and the word is added. 1000000000000 is the thirteen-digit case and 10000000000000 the first
    // to overflow.
    const std::pair<int64_t, const char*> cases[] = {
        {0, "零"},          {1, "一"},           {10, "一十"},           {11, "一十一"},
        {20, "二十"},       {101, "一百零一"},   {110, "一百一十"},      {1010, "一千零一十"},
        {10000, "一万"},    {100000, "一十万"},  {110000, "一十一万"},   {1100000, "一百一十万"},
        {1000001, "一百万零一"}, {100010, "一十万零一十"}, {100000001, "一亿零一"}, {10010000, "一千零一万"},
        {1000000000000, "一万亿"}, {-5, "负五"}, {10000000000000, "溢出"},
    };
    for (const auto& [v, want] : cases)
        EXPECT_EQ(chinese_numeral(v, false), want) << v;
    // Capital digits follow the same path: the empty tens place becomes a single 零 between 叁佰 and
    // 伍.
    EXPECT_EQ(chinese_numeral(2305, true), "贰仟叁佰零伍");
}

TEST(PageNumberText, StylesPrefixesAndTheProductionMark)
{
    reset_document_globals();
    PageNumberSettings& pn = g_print_settings.page_numbers;
    g_print_settings.page_numbers_on = 1;
    pn.start_number = 1;
    // With a start number of 1, h equals n. Letters are looked up at h - 1, so 26 is Z and 27 is
    // AA. The Chinese rows show that only 10 to 19 lose the leading one: 110 keeps 壹拾. Style 99 is
    // unknown and gives no number.
    struct Case {
        int32_t style;
        int32_t n;
        const char* want;
    } cases[] = {
        {STYLE_DIGITS, 7, "7"},         {STYLE_UPPER_LETTERS, 1, "A"},   {STYLE_UPPER_LETTERS, 26, "Z"},
        {STYLE_UPPER_LETTERS, 27, "AA"}, {STYLE_LOWER_LETTERS, 28, "ab"}, {STYLE_CHINESE, 9, "九"},
        {STYLE_CHINESE, 10, "十"},       {STYLE_CHINESE, 15, "十五"},     {STYLE_CHINESE, 20, "二十"},
        {STYLE_CHINESE, 21, "二十一"},   {STYLE_CHINESE_CAPITAL, 10, "拾"}, {STYLE_CHINESE_CAPITAL, 110, "壹佰壹拾"},
        {99, 3, ""},
    };
    for (const Case& c : cases) {
        pn.number_style = c.style;
        EXPECT_EQ(page_number_text(c.n), c.want) << c.style << " " << c.n;
    }
    pn.number_style = STYLE_DASHED;
    pn.prefix = "P";
    pn.suffix = "/";
    EXPECT_EQ(page_number_text(3), "P - 3 - /");
    // The start number is what label 1 carries, so label 3 reads 3 + 10 - 1 = 12.
    pn.start_number = 10;
    EXPECT_EQ(page_number_text(3), "P - 12 - /");
    pn.production_mark_on = true;
    pn.hide_number = true;
    // Hiding removes the dashes along with the number, since both belong to the style's text.
    EXPECT_EQ(page_number_text(3), "P/");
    // Switching page numbers off empties the whole text, including the prefix and suffix that were
    // still set.
    g_print_settings.page_numbers_on = 0;
    EXPECT_EQ(page_number_text(3), "");
}

TEST(PageNumberFilter, OddEvenAndEveryNth)
{
    struct Case {
        int32_t filter;
        std::vector<int64_t> written;  // of 1..8
    } cases[] = {
        {FILTER_ALL, {1, 2, 3, 4, 5, 6, 7, 8}}, {FILTER_ODD, {1, 3, 5, 7}}, {FILTER_EVEN, {2, 4, 6, 8}},
        {3, {1, 4, 7}}, {-7, {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        std::vector<int64_t> got;
        for (int64_t t = 1; t <= 8; ++t)
            if (page_number_wanted(t, c.filter))
                got.push_back(t);
        EXPECT_EQ(got, c.written) << c.filter;
    }
}

// Sets a 30 by 20 mm label and a canvas mapped in hundredths of a millimetre, so the expected
// coordinates below are millimetres times 100.
class PageMarks : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_document_globals();
        g_working_dpi = 0;
        g_page_setup.width = 30;
        g_page_setup.height = 20;
        canvas_.set_mapping(gdi::Mapping{gdi::MapUnit::mm100, 100, 100});
    }
    void TearDown() override { reset_document_globals(); }
    std::vector<std::string> texts() const
    {
        std::vector<std::string> r;
        for (const auto& c : canvas_.of("text"))
            r.push_back(c.text);
        return r;
    }
    // The canvas must be declared before the surface, because members are built in declaration
    // order and the surface is made from it.
    gdi::testing::RecordingCanvas canvas_{400, 400};
    CanvasSurface surface_{canvas_};
};

TEST_F(PageMarks, ALabelPrinterNumbersEachLabelOfTheRowFromTheStartPosition)
{
    PrintSettings& ps = g_print_settings;
    ps.printer_kind = 1;
    ps.printer_columns = 3;
    ps.horizontal_gap = 2;
    ps.page_numbers_on = 1;
    ps.page_numbers.start_number = 1;
    ps.page_numbers.position = NUMBER_TOP;
    g_print_engine.start_position = 2;
    // Start position 2 leaves column 1 without a label: its number is 0 and it is skipped, so
    // columns 2 and 3 carry 1 and 2.
    draw_page_numbers(surface_, 1);
    EXPECT_EQ(texts(), (std::vector<std::string>{"1", "2"}));
    // Column boxes step by the label width plus the gap: 3200 a column.
    ASSERT_EQ(canvas_.of("text").size(), 2u);
    // The first text stands in column 2, one step of 3000 + 200 from the left.
    EXPECT_EQ(canvas_.of("text")[0].at.x, 3200);
    EXPECT_EQ(canvas_.of("text")[1].at.x, 6400);
    canvas_.calls.clear();
    draw_page_numbers(surface_, 2);
    // Page 2 goes on from the shortened first row: 3 * (2 - 1) + 1 - 1 = 3.
    EXPECT_EQ(texts(), (std::vector<std::string>{"3", "4", "5"}));
    canvas_.calls.clear();
    // Of 3, 4 and 5 only 4 is even; the skipped columns leave no text behind.
    ps.page_numbers.page_filter = FILTER_EVEN;
    draw_page_numbers(surface_, 2);
    EXPECT_EQ(texts(), (std::vector<std::string>{"4"}));
    g_print_engine.start_position = 1;
}

TEST_F(PageMarks, ASheetNumberSitsByPositionAndAlignment)
{
    PrintSettings& ps = g_print_settings;
    // The engine's paper size is in tenths of a millimetre, so the box expected below is 21000 by
    // 29700.
    g_print_engine.paper_width = 2100;
    g_print_engine.paper_height = 2970;
    ps.page_numbers_on = 1;
    ps.page_numbers.start_number = 1;
    ps.page_numbers.top_margin = 5;
    ps.page_numbers.left_margin = 3;
    struct Case {
        int32_t position, alignment;
        int escapement;
    } cases[] = {
        {NUMBER_BOTTOM, ALIGN_START, 0}, {NUMBER_TOP, ALIGN_END, 0}, {NUMBER_LEFT, ALIGN_START, 900},
        {NUMBER_RIGHT, ALIGN_CENTRE, 2700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        ps.page_numbers.position = c.position;
        ps.page_numbers.alignment = c.alignment;
        canvas_.calls.clear();
        draw_page_numbers(surface_, 4);
        ASSERT_EQ(canvas_.of("text").size(), 1u);
        const auto call = canvas_.of("text")[0];
        EXPECT_EQ(call.text, "4");
        EXPECT_EQ(call.font.escapement, c.escapement);
        // Measures with the font that was recorded, so the expected positions do not depend on the
        // machine's font sizes.
        canvas_.set_font(call.font);
        const gdi::Size size = canvas_.text_extent("4");
        const int tw = c.escapement == 0 ? size.cx : canvas_.text_extent("4").cx;
        switch (c.position) {
        case NUMBER_BOTTOM:
            EXPECT_EQ(call.at.x, 300);
            // The top margin of 5 mm is measured from the edge the number stands at, here the
            // bottom, and the text height comes off as well.
            EXPECT_EQ(call.at.y, 29700 - 500 - size.cy);
            break;
        case NUMBER_TOP:
            EXPECT_EQ(call.at.x, 21000 - 300 - tw);
            EXPECT_EQ(call.at.y, 500);
            break;
        case NUMBER_LEFT:
            EXPECT_EQ(call.at.x, 500);
            // Text turned by 900 runs upward, so its starting point lies a text length below the 3
            // mm margin.
            EXPECT_EQ(call.at.y, 300 + tw);
            break;
        default:
            EXPECT_EQ(call.at.x, 21000 - 500);
            // Centring on a side still takes the left margin off, unlike centring at the top or
            // bottom.
            EXPECT_EQ(call.at.y, (29700 - tw) / 2 - 300);
            break;
        }
    }
}

TEST_F(PageMarks, TheHeaderPassSkipsAHiddenObjectAndStopsOnlyForAMissingOne)
{
    PrintSettings& ps = g_print_settings;
    ps.printer_kind = 1;
    ps.printer_columns = 2;
    ps.page_header_on = 1;
    ps.page_header.header_kind = HEADER_TEXT;
    ps.page_header.text = "HEAD";
    ps.page_header.position = 1;
    ps.page_header.alignment = ALIGN_CENTRE;
    ps.page_header.top_margin = 1;
    EXPECT_EQ(draw_page_header(surface_, 1), 1);
    ASSERT_EQ(canvas_.of("text").size(), 2u);
    const auto first = canvas_.of("text")[0];
    canvas_.set_font(first.font);
    const gdi::Size size = canvas_.text_extent("HEAD");
    // The first column's box is the label itself, 3000 by 2000. The text is centred across it and
    // ends 1 mm above its lower edge.
    EXPECT_EQ(first.at.x, (3000 - size.cx) / 2);
    EXPECT_EQ(first.at.y, 2000 - 100 - size.cy);

    LabelObject hidden;
    hidden.name = "mark";
    hidden.is_hidden = true;
    hidden.shape.kind = OBJ_RECTANGLE;
    hidden.shape.corners = {PointF{0, 0}, PointF{500, 300}};
    g_objects.push_back(hidden);
    ps.page_header.header_kind = HEADER_OBJECT;
    ps.page_header.object_name = "mark";
    canvas_.calls.clear();
    EXPECT_EQ(draw_page_header(surface_, 1), 1);
    EXPECT_TRUE(canvas_.of("rectangle").empty());
    // Its record number still follows the last column.
    EXPECT_EQ(g_print_engine.header_record_number, 2);
    ps.page_header.object_name = "gone";
    // The missing name ends the pass with 0 at the first column that has a label.
    EXPECT_EQ(draw_page_header(surface_, 1), 0);
    // Switched off, the header is not looked up at all, so the name that is still missing does not
    // matter.
    ps.page_header_on = 0;
    EXPECT_EQ(draw_page_header(surface_, 1), 1);
}

} // namespace
} // namespace kv
