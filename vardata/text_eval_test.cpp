// Measuring text objects on the project's fonts at 96 dpi: the box follows the
// font size, the font follows a typed box; and the designer's text evaluation.

#include "vardata/measure.h"
#include "vardata/text_eval.h"

#include "document/globals.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/gui_test_env.h"
#include "platform/text/encoding.h"
#include "render/clock.h"
#include "render/env.h"
#include "render/text_draw.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kv::vardata {
namespace {

// The screen resolution is fixed once the application exists, because the expected sizes below
// hold for 96 dpi only.
class Environment : public gdi::testing::GuiEnvironment {
    void after_application() override { gdi::set_screen_dpi(96); }
};
// Registered during static initialisation, before the tests run. GoogleTest takes ownership of the
// object, so it is not deleted here.
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new Environment);

TEST(Measure, HeightToPointsPassesThroughDevicePixels)
{
    struct Case {
        int height;
        float points;
    };
    // At 96 dpi, 423 units are 423 * 96 / 2540 = 15.99, so 16 pixels, and 16 * 72 / 96 = 12
    // points. 500 units round to 19 pixels and give 14.25, 1000 units to 38 and give 28.5. The
    // sign of the height is dropped.
    const Case cases[] = {{423, 12.0f}, {500, 14.25f}, {-423, 12.0f}, {0, 0.0f}, {846, 24.0f}, {1000, 28.5f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(logical_height_to_points(c.height), c.points) << c.height;
}

TEST(Measure, InstalledFontsThroughTheFaceTable)
{
    const auto song = find_installed_font("宋体");
    ASSERT_TRUE(song);
    // 134 is the Windows charset number for GB2312 and the 0 expected for Arial is the ANSI one.
    EXPECT_EQ(song->charset, 134);
    // The record keeps the face name in GBK bytes, not in UTF-8, followed by a zero byte. Both the
    // bytes and the terminator are checked.
    const std::string gbk = text::utf8_to_gbk("宋体");
    EXPECT_TRUE(std::equal(gbk.begin(), gbk.end(), song->face_bytes.begin(),
                           [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }));
    EXPECT_EQ(song->face_bytes[gbk.size()], 0);
    const auto arial = find_installed_font("Arial");
    ASSERT_TRUE(arial);
    EXPECT_EQ(arial->charset, 0);
    EXPECT_FALSE(find_installed_font("No Such Face 123"));
    EXPECT_FALSE(find_installed_font(""));
}

TEST(Measure, TenPointFiveMeasuresAsTen)
{
    FontProps f;
    f.face = "Arial";
    const LineMeasure a = measure_single_line_text(10.5f, f), b = measure_single_line_text(10.0f, f);
    EXPECT_EQ(a.char_width, b.char_width);
    EXPECT_EQ(a.line_height, b.line_height);
    // 10 points are 10 / 72 inch, which is 3.53 mm or 353 units.
    EXPECT_GT(a.line_height, 353) << "at least the character height of 10 points";
}

// Each test starts with an empty document and a default view, and leaves no clock source behind
// for the next one.
class TextObject : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_document_globals();
        render::g_view = render::DesignerView{};
    }
    void TearDown() override
    {
        render::set_clock_source({});
        reset_document_globals();
    }
    // Adds an Arial text of 12 points with its first corner at (100, 200). x2 and y2 are the
    // opposite corner, not a size, which is why callers write 100 + 1200 for a width of 1200. The
    // result is the object's index, counted from 1.
    int32_t add(const std::string& text, float x2 = 1000, float y2 = 400, int rotation = 0)
    {
        LabelObject o;
        o.shape.kind = OBJ_TEXT;
        o.shape.corners = {PointF{100, 200}, PointF{x2, y2}};
        o.shape.text.text = text;
        o.shape.text.font.face = "Arial";
        o.shape.text.font_size = 12;
        o.shape.text.rotation = rotation;
        g_objects.push_back(o);
        return static_cast<int32_t>(g_objects.size());
    }
    // Looks the object up at each call, so no reference is kept while objects are added or
    // refreshed.
    TextProps& t(int32_t i) { return g_objects.find(i)->shape.text; }
    float width(int32_t i) { return g_objects.find(i)->shape.corners[1].x - g_objects.find(i)->shape.corners[0].x; }
    float height(int32_t i) { return g_objects.find(i)->shape.corners[1].y - g_objects.find(i)->shape.corners[0].y; }
};

TEST_F(TextObject, TheBoxFollowsTheFontSize)
{
    const int32_t i = add("000001");
    refresh_text_object(i, true);
    const float w12 = width(i), h12 = height(i);
    EXPECT_EQ(static_cast<int>(h12), t(i).char_height);
    EXPECT_EQ(t(i).font.escapement, 0);
    EXPECT_EQ(static_cast<int>(w12), render::measure_text_width(t(i).font, "000001", t(i).char_width,
                                                                  t(i).char_height, 0, t(i).font_detail, 0));
    // 423 units are the 12 points themselves. The line height must be larger because it also holds
    // the external leading and the full cell.
    EXPECT_GT(h12, 423);
    t(i).font_size = 24;
    refresh_text_object(i, true);
    // Only nearly double, since font measures are rounded to whole units at each size.
    EXPECT_NEAR(height(i) / h12, 2.0, 0.1);
    EXPECT_NEAR(width(i) / w12, 2.0, 0.1);
    EXPECT_EQ(g_objects.find(i)->shape.corners[0].x, 100) << "the first corner stays";
}

TEST_F(TextObject, TheFontFollowsATypedBox)
{
    const int32_t i = add("ABCDEF", 100 + 1200, 200 + 500);
    refresh_text_object(i, false);
    EXPECT_FLOAT_EQ(height(i), 500);
    // font.size takes whole points only, and the refresh copies it into font_size, so both end at
    // 14.
    EXPECT_EQ(t(i).font.size, 14) << "14.25 points truncated";
    EXPECT_FLOAT_EQ(t(i).font_size, 14);
    const int cw = t(i).char_width;
    // Drawn with the measured width and extra spacing the text spans the box.
    const int drawn = render::measure_text_width(t(i).font, "ABCDEF", cw, 500, 0, t(i).font_detail, t(i).extra_spacing);
    // The extra spacing is a whole number of units per gap, so over the five gaps of six letters
    // the sum may miss the box by a few units.
    EXPECT_NEAR(drawn, 1200, 6);
    EXPECT_FLOAT_EQ(width(i), 1200);

    // Twice as wide, same height: twice the character width, the same size.
    g_objects.find(i)->shape.corners[1].x = 100 + 2400;
    refresh_text_object(i, false);
    EXPECT_NEAR(t(i).char_width, 2 * cw, 2);
    EXPECT_EQ(t(i).font.size, 14);

    // Higher: the size becomes the points of the new height.
    g_objects.find(i)->shape.corners[1].y = 200 + 1000;
    refresh_text_object(i, false);
    // 1000 units are 28.5 points, truncated to 28.
    EXPECT_EQ(t(i).font.size, 28);
}

TEST_F(TextObject, OutOfRangeWidthsFallBackToTenAndTheTextsWidth)
{
    const int32_t i = add("ABCDEF", 100 + 5, 200 + 500);  // far too narrow
    refresh_text_object(i, false);
    EXPECT_EQ(t(i).char_width, 10);
    EXPECT_GT(width(i), 5);
    const int32_t e = add("", 100 + 800, 200 + 500);
    refresh_text_object(e, false);
    EXPECT_EQ(t(e).char_width, 10);
    // An empty text has no width to stretch, so the fallback width of 10 applies and the box
    // shrinks to the text's own width, 0.
    EXPECT_FLOAT_EQ(width(e), 0);
    EXPECT_EQ(t(e).extra_spacing, 0);
}

TEST_F(TextObject, QuarterTurnsExchangeWidthAndHeight)
{
    const int32_t flat = add("000001");
    const int32_t turned = add("000001", 1000, 400, 90);
    refresh_text_object(flat, true);
    refresh_text_object(turned, true);
    EXPECT_FLOAT_EQ(height(turned), width(flat)) << "the box grows downward by the text length";
    EXPECT_FLOAT_EQ(width(turned), height(flat));
    // A half turn still runs along x, so width and height keep their roles.
    const int32_t half = add("000001", 1000, 400, 180);
    refresh_text_object(half, true);
    EXPECT_FLOAT_EQ(width(half), width(flat));

    // A typed box on a turned text: its height runs along the text.
    const int32_t typed = add("ABCDEF", 100 + 500, 200 + 1200, 270);
    refresh_text_object(typed, false);
    EXPECT_FLOAT_EQ(width(typed), 500);
    // Sizing the font from the box keeps the escapement, whereas sizing the box from the font
    // leaves it at 0.
    EXPECT_EQ(t(typed).font.escapement, 2700);
}

TEST_F(TextObject, TheTextStepsRunOnTheFieldNameAndWriteTheSeparatorBack)
{
    const int32_t i = add("stored");
    t(i).content_mode = CONTENT_FIELD;
    t(i).binding.field_name = "name";
    t(i).extra_on = true;
    t(i).head_text = "<";
    t(i).tail_text = ">";
    t(i).segment_on = true;
    t(i).segment_rule = "3";
    t(i).special.mode = SPECIAL_UPPER;
    render::g_view.field_display_mode = 1;
    // "name" becomes "<name>", then "<na me>" since the head counts among the first three
    // characters, and special processing makes it upper case last.
    EXPECT_EQ(apply_text_steps(designer_source_text(t(i)), t(i), i), "<NA ME>");
    EXPECT_EQ(t(i).segment_separator, " ");
    refresh_text_object(i, true);
    EXPECT_EQ(t(i).segment_separator, " ") << "the refresh stores the separator used";
    const float shown = width(i);
    t(i).content_mode = CONTENT_FIXED;
    t(i).text = "<NA ME>";
    // Special processing stays on and does not alter a text that is already upper case, so both
    // widths come from the same string.
    t(i).extra_on = t(i).segment_on = false;
    refresh_text_object(i, true);
    EXPECT_FLOAT_EQ(width(i), shown) << "measured from the evaluated text";
}

TEST_F(TextObject, FirstRecordValuesAndMissingSources)
{
    LabelObject src;
    src.name = "数据源1";
    src.shape.kind = OBJ_DATA_SOURCE;
    src.shape.data_source.kind = SRC_ACCESS;
    src.shape.data_source.first_record = {"id", "a", "b", "c"};
    g_objects.push_back(src);
    const int32_t i = add("stored");
    t(i).content_mode = CONTENT_FIELD;
    t(i).binding.source_name = "数据源1";
    t(i).binding.field_position = 2;
    render::g_view.field_display_mode = 2;
    // With position 2, an Access source reads element 2 of the record, "b", while a text source
    // reads element 1, "a".
    EXPECT_EQ(designer_source_text(t(i)), "b") << "an Access source holds one leading value more";
    g_objects.find(1)->shape.data_source.kind = SRC_TEXT;
    EXPECT_EQ(designer_source_text(t(i)), "a");
    t(i).binding.source_name = "数据源2";
    EXPECT_EQ(designer_source_text(t(i)), "stored");
    // A record of one empty value has nothing at position 2.
    g_objects.find(1)->shape.data_source.first_record = {""};
    t(i).binding.source_name = "数据源1";
    EXPECT_EQ(designer_source_text(t(i)), "stored") << "no sample value: the stored text";
}

TEST_F(TextObject, DatesAreRecomputedAtEveryRefresh)
{
    render::set_clock_source([] { return render::LocalDateTime{2023, 1, 1, 9, 0, 0}; });
    const int32_t i = add("x");
    t(i).content_mode = CONTENT_DATE;
    t(i).date.style = 0;
    // One day before 1 January also has to step the month and the year back.
    t(i).date.day_offset = -1;
    EXPECT_EQ(designer_source_text(t(i)), "2022-12-31");
    render::set_clock_source([] { return render::LocalDateTime{2023, 3, 5, 9, 0, 0}; });
    EXPECT_EQ(designer_source_text(t(i)), "2023-03-04");
}

TEST_F(TextObject, IndexZeroAndOtherKindsAreLeftAlone)
{
    LabelObject line;
    line.shape.kind = OBJ_LINE;
    g_objects.push_back(line);
    // The whole object list is compared with this copy, so a change to any object would show.
    // Index 7 is past the end and must be ignored like 0.
    const auto before = g_objects;
    refresh_text_object(0, true);
    refresh_text_object(1, true);
    refresh_text_object(7, true);
    EXPECT_EQ(g_objects, before);
}

} // namespace
} // namespace kv::vardata
