// The renderers draw what the counter counts: the designer shows the start value,
// every bitmap label the value of its record, for texts and barcodes alike.

#include "vardata/core/serial_counter.h"

#include "render/render_testing.h"
#include "render/renderers.h"

#include <gtest/gtest.h>

namespace kv::vardata {
namespace {

using render::testing::make_object;

// Records the text of each text object as it is drawn. The hook installed in SetUp appends the
// text to drawn and returns it unchanged, so a test can compare what reached the drawing with what
// the counter yields.
class RendererSerials : public render::testing::RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        g_page_setup.width = 10;
        g_page_setup.height = 10;
        g_print_settings.paper_width = 100;
        g_print_settings.paper_height = 100;
        run.dpi = 300;
        page.resize(600, 600);
        // Every text object's text passes special processing once, just before it is drawn.
        render::g_special_processing_stand_in = [this](const std::string& t, int32_t) {
            drawn.push_back(t);
            return t;
        };
    }
    void TearDown() override
    {
        // The hook's lambda holds this, so it is removed before the fixture is destroyed.
        render::g_special_processing_stand_in = nullptr;
        RenderTest::TearDown();
    }
    gdi::ImageCanvas page;
    render::BitmapRun run;
    std::vector<std::string> drawn;
};

TEST_F(RendererSerials, DesignerAndBitmapLabelsShowTheCountersValues)
{
    struct Case {
        int style;
        const char* start;
        int step;
        int threshold;
        const char* table;
    };
    // One case per numbering style. The last start value has 30 digits, more than a 64-bit integer
    // can hold, so it also shows that counting does not go through a machine integer.
    const Case cases[] = {
        {SERIAL_DEC, "AB0099", 1, 0, ""},
        {SERIAL_HEX, "00FE", 1, 0, ""},
        {SERIAL_BASE36, "0ZX", 3, 0, ""},
        {SERIAL_ALPHA, "Y", 1, 4, ""},
        {SERIAL_CUSTOM, "X", 2, 0, "XYZ"},
        {SERIAL_DEC, "123456789012345678901234567890", 7, 5, ""},
    };
    for (const Case& c : cases) {
        // Resetting drops the previous case's object, so the new text is again object 1. The page
        // size is set anew because SetUp's values do not outlive the reset.
        reset_document_globals();
        g_page_setup.width = 10;
        g_page_setup.height = 10;
        LabelObject t = make_object(OBJ_TEXT, 0, 0, 100, 100);
        t.shape.text.content_mode = CONTENT_SERIAL;
        t.shape.text.text = c.start;
        t.shape.text.serial.style = c.style;
        t.shape.text.serial.step = c.step;
        t.shape.text.serial.threshold_on = c.threshold != 0;
        t.shape.text.serial.threshold = c.threshold;
        t.shape.text.serial.code_table = c.table;
        g_objects.push_back(t);
        // Runs after the object is complete and stored, since the checks below read the counter
        // from the stored object.
        prepare_serial_counters({});

        // Each case is a new label: a whole pass draws its one text once.
        render::invalidate_designer_buffer();
        drawn.clear();
        render::draw_all_objects();
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0], serial_value_of(g_objects[1].shape.text.serial.counter, BigInt(0))) << c.start;
        EXPECT_EQ(drawn[0], c.start);

        for (int k = 1; k <= 9; ++k) {
            drawn.clear();
            run.record_number = k;
            render::draw_label_on_bitmap(page, run, 24, 1);
            ASSERT_EQ(drawn.size(), 1u);
            EXPECT_EQ(drawn[0], *serial_text_for_label(1, k, 1)) << c.start << " record " << k;
        }
    }
}

TEST_F(RendererSerials, BitmapBarcodesCarryTheCountersDataAndCheckDigit)
{
    LabelObject b = make_object(OBJ_BARCODE, 0, 0, 400, 200);
    b.shape.barcode.type = 24;
    b.shape.barcode.data = "6901234567892";
    b.shape.barcode.content_mode = CONTENT_SERIAL;
    b.shape.barcode.serial.step = 1;
    g_objects.push_back(b);
    // Object 1 is the marked one, and its text comes back in first_mark_text, which is how a
    // barcode's data is observed here.
    g_print_settings.page_numbers.mark_object = 1;
    prepare_serial_counters({});
    for (int k = 1; k <= 3; ++k) {
        run.record_number = k;
        // Emptied so that a label which reports nothing cannot pass with the previous record's
        // text.
        run.first_mark_text.clear();
        render::draw_label_on_bitmap(page, run, 24, 1);
        EXPECT_EQ(run.first_mark_text, *serial_text_for_label(1, k, 1)) << k;
    }
    // The length includes the check digit. For 690123456789 the weighted sum is 26 + 3 * 34 = 128,
    // so 2 completes it to 130.
    EXPECT_EQ(run.first_mark_text.size(), 13u);
}

} // namespace
} // namespace kv::vardata
