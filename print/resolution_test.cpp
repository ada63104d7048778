/*
 * Checks how barcode module widths snap to whole printer dots and how a change of resolution
 * reaches the design dpi, the barcodes and the driver. The fixture swaps the resolution services
 * for recorders that keep the questions, unit switches and ratio lists, and answers questions with
 * a preset value. Settings and objects are globals, so SetUp resets them first; a test then sets
 * the stored, design or job resolution before it calls the code under test.
 */
#include "print/engine/resolution.h"

#include "document/globals.h"
#include "document/label_document.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

struct ResolutionFixture : ::testing::Test {
    std::vector<std::string> asked;
    std::vector<bool> units;
    std::vector<std::vector<std::string>> ratio_fills;
    int undo_steps = 0;
    int answer = 6;
    void SetUp() override
    {
        asked.clear();
        units.clear();
        ratio_fills.clear();
        undo_steps = 0;
        answer = 6;
        reset_document_globals();
        g_design_dpi = 0;
        g_job_printer_dpi = 0;
        g_resolution_stop = 0;
        ResolutionServices& s = resolution_services();
        // Starting from a fresh object drops callbacks left by an earlier setup before the
        // recorders go in.
        s = ResolutionServices();
        s.ask = [this](const std::string& text, bool) {
            asked.push_back(text);
            return answer;
        };
        s.set_driver_units = [this](bool pixel) { units.push_back(pixel); };
        s.fill_ratio_combo = [this](const std::vector<std::string>& e) { ratio_fills.push_back(e); };
        undo_push_stand_in() = [this]() { ++undo_steps; };
    }
    // The callbacks capture this fixture, so they must be gone before it is destroyed.
    void TearDown() override
    {
        resolution_services() = ResolutionServices();
        undo_push_stand_in() = nullptr;
    }
    void pixel_driver_at(int dpi)
    {
        g_print_settings.pixel_driver = true;
        g_print_settings.printer_dpi = dpi;
        g_design_dpi = dpi;
    }
    // Both are appended; tests find them at g_objects[1] and [2], which relies on the reset
    // leaving one entry at index 0.
    void add_barcodes(float linear, float two_d)
    {
        LabelObject a;
        a.shape.kind = OBJ_BARCODE;
        a.shape.barcode.options.module_width = linear;
        g_objects.push_back(a);
        LabelObject b;
        b.shape.kind = OBJ_2D_BARCODE;
        b.shape.barcode_2d.module_size = two_d;
        g_objects.push_back(b);
    }
};

TEST_F(ResolutionFixture, ModulesSnapToWholeDots)
{
    struct Case {
        int dpi;
        float width;
        float snapped;
    };
    // Widths are in mils: the nearest whole number of dots, at least one, rounded to two decimals.
    // At 203 dpi a dot is 1000/203 = 4.926, so 10 becomes 2 dots, 9.85, and 0 still gives 4.93.
    // Halves go up: 5.0 at 300 dpi is 1.5 dots, so 2 dots, 6.67.
    const Case cases[] = {
        {203, 10.0f, 9.85f},  {203, 1.0f, 4.93f},  {203, 20.0f, 19.7f}, {203, 0.0f, 4.93f},
        {300, 13.0f, 13.33f}, {300, 10.0f, 10.0f}, {300, 1.6f, 3.33f},  {300, 5.0f, 6.67f},
        {600, 10.0f, 10.0f},  {600, 12.992f, 13.33f}, {600, 0.9f, 1.67f}, {600, 2.5f, 3.33f},
    };
    for (const Case& c : cases) {
        pixel_driver_at(c.dpi);
        EXPECT_FLOAT_EQ(snap_module_to_printer_dots(c.width), c.snapped) << c.dpi << " dpi, " << c.width;
    }
}

TEST_F(ResolutionFixture, DotSizeByResolutionAndStandardDriver)
{
    pixel_driver_at(203);
    EXPECT_NEAR(printer_dot_in_mils(), 4.926108, 1e-5);
    pixel_driver_at(300);
    EXPECT_NEAR(printer_dot_in_mils(), 3.3333333, 1e-5);
    pixel_driver_at(600);
    EXPECT_NEAR(printer_dot_in_mils(), 1.6666666, 1e-5);
    // The design dpi is still 600 here, so the flag alone turns snapping off: a dot counts as 1
    // mil, yet 12.34 isn't rounded to 12.
    g_print_settings.pixel_driver = false;
    EXPECT_EQ(printer_dot_in_mils(), 1.0f);
    EXPECT_EQ(snap_module_to_printer_dots(12.34f), 12.34f);
}

TEST_F(ResolutionFixture, ApplyCases)
{
    struct Case {
        const char* what;
        int mode;
        bool pixel;
        int stored_dpi;
        int design_before;
        bool barcodes;
        int expected_design;
        bool expect_pixel_after;
        size_t messages;
        bool resnapped;
    };
    const Case cases[] = {
        {"label loaded never re-snaps", RES_LABEL_LOADED, true, 300, 203, true, 300, true, 0, false},
        {"settings unchanged: no message", RES_SETTINGS_CHANGED, true, 203, 203, true, 203, true, 0, false},
        {"settings 203 to 300 re-snaps once", RES_SETTINGS_CHANGED, true, 300, 203, true, 300, true, 1, true},
        {"standard to pixel re-snaps", RES_SETTINGS_CHANGED, true, 300, 0, true, 300, true, 1, true},
        {"new resolution, no barcode: quiet", RES_SETTINGS_CHANGED, true, 300, 203, false, 300, true, 0, false},
        {"resolution 0 switches the driver off", RES_SETTINGS_CHANGED, true, 0, 203, true, 0, false, 0, false},
        {"standard driver", RES_LABEL_LOADED, false, 0, 300, true, 0, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows share one fixture, so each needs its own reset, before the barcodes and
        // settings go in or it would wipe them.
        SetUp();
        if (c.barcodes)
            add_barcodes(13.0f, 13.0f);
        g_print_settings.pixel_driver = c.pixel;
        g_print_settings.printer_dpi = c.stored_dpi;
        g_design_dpi = c.design_before;
        EXPECT_EQ(apply_printer_resolution(c.mode), 0);
        EXPECT_EQ(g_resolution_mode, c.mode);
        EXPECT_EQ(g_design_dpi, c.expected_design);
        EXPECT_EQ(g_print_settings.pixel_driver, c.expect_pixel_after);
        EXPECT_EQ(asked.size(), c.messages);
        if (c.barcodes) {
            // 13.0 suits this check because it is no whole number of dots at 300 dpi: a re-snap
            // must move it, to 13.33.
            EXPECT_EQ(g_objects[1].shape.barcode.options.module_width != 13.0f, c.resnapped);
            EXPECT_EQ(g_objects[2].shape.barcode_2d.module_size != 13.0f, c.resnapped);
            // Both barcodes change under a single undo step.
            EXPECT_EQ(undo_steps, c.resnapped ? 1 : 0);
        }
        ASSERT_EQ(units.size(), 1u);
        EXPECT_EQ(units[0], c.expect_pixel_after);
        if (!c.expect_pixel_after) {
            ASSERT_EQ(ratio_fills.size(), 1u);
            EXPECT_EQ(ratio_fills[0], (std::vector<std::string>{"2.0", "2.1", "2.2", "2.3", "2.4", "2.5", "2.6",
                                                                 "2.7", "2.8", "2.9", "3.0"}));
        }
    }
}

TEST_F(ResolutionFixture, PrintTimeQuestionStopsOnNoAndTheLabelResolutionComesBack)
{
    add_barcodes(9.85f, 9.85f);
    pixel_driver_at(203);
    g_job_printer_dpi = 300;
    answer = 7;  // No
    EXPECT_EQ(apply_printer_resolution(RES_PRINTING), 1);
    EXPECT_EQ(asked.size(), 1u);
    // The refusal is reported by the return value 1; the stop flag reads 0 afterwards.
    EXPECT_EQ(g_resolution_stop, 0);
    // Even a refused job leaves the printer's 300 dpi in force, until the restore brings back the
    // label's 203.
    EXPECT_EQ(g_design_dpi, 300);
    restore_label_resolution();
    EXPECT_EQ(g_design_dpi, 203);
    // Shows that snapping follows the restored value: at 300 dpi the result would be 10.0.
    EXPECT_FLOAT_EQ(snap_module_to_printer_dots(10.0f), 9.85f);

    answer = 6;  // Yes
    EXPECT_EQ(apply_printer_resolution(RES_PRINTING), 0);
    EXPECT_EQ(g_design_dpi, 300);
    // Barcodes are never re-snapped by a print job.
    EXPECT_EQ(g_objects[1].shape.barcode.options.module_width, 9.85f);
}

TEST_F(ResolutionFixture, PrinterOfNoStandardResolutionKeepsTheLabelDots)
{
    pixel_driver_at(203);
    g_job_printer_dpi = 0;
    EXPECT_EQ(apply_printer_resolution(RES_PRINTING), 0);
    EXPECT_EQ(g_design_dpi, 203);
    EXPECT_NEAR(printer_dot_in_mils(), 4.926108, 1e-5);
    g_design_dpi = 0;  // however it got there, no division by zero
    // With no design dpi the dot size falls back to the stored printer dpi, 203.
    EXPECT_NEAR(printer_dot_in_mils(), 4.926108, 1e-5);
    // With both resolutions zero, the pixel driver behaves like the standard one: 3.0 stays as it
    // is, where 203 dpi would give 4.93.
    g_print_settings.printer_dpi = 0;
    EXPECT_EQ(printer_dot_in_mils(), 1.0f);
    EXPECT_EQ(snap_module_to_printer_dots(3.0f), 3.0f);
}

} // namespace
} // namespace kv
