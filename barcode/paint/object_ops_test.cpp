// Regenerating linear barcode objects and the property-page operations on them.

#include "barcode/paint/object_ops.h"
#include "barcode/paint/object_draw.h"
#include "barcode/paint/linear_services.h"
#include "barcode/paint/paint_hooks.h"
#include "document/globals.h"
#include "document/label_document.h"
#include "platform/text/shell_services.h"
#include "platform/ui/ui_state.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

// What the hooks were asked to do. The entries start at -1, so a selection of entry 0 can be told
// from no selection at all.
struct Calls {
    int redraws = 0, undos = 0, sizes = 0;
    std::string module_box;
    int scale_entry = -1;
    int ratio_entry = -1;
};

// Runs the operations on the real g_objects with the shell and control hooks replaced by
// recorders. The globals and hooks are reset both before and after a test, because the lambdas
// capture this fixture and must not outlive it.
class ObjectOps : public ::testing::Test {
protected:
    void SetUp() override {
        reset_document_globals();
        reset_paint_hooks();
        auto& h = paint_hooks();
        shell_services().draw_all_objects = [this] { ++calls.redraws; };
        undo_push_stand_in() = [this] { ++calls.undos; };
        shell_services().show_selection_size = [this] { ++calls.sizes; };
        h.show_module_width = [this](const std::string& t) {
            // The box may only be written under the updating guard, so this is checked on each
            // write in every test.
            EXPECT_EQ(ui::g_updating_controls, 1);
            calls.module_box = t;
        };
        h.select_scale_entry = [this](int i) { calls.scale_entry = i; };
        h.select_ratio_entry = [this](int i) { calls.ratio_entry = i; };
        h.addon_data_box_text = [] { return std::string("590123412345712"); };
    }
    void TearDown() override {
        undo_push_stand_in() = nullptr;
        reset_paint_hooks();
        reset_shell_services();
        reset_document_globals();
    }

    // Adds an object 1900 wide and 1600 high and returns its index. Indexes count from 1, so the
    // new size is the index of the object just added.
    int add(int type, const std::string& data, int rotation = 0) {
        LabelObject o;
        o.shape.kind = OBJ_BARCODE;
        o.shape.corners = {PointF{100, 200}, PointF{2000, 1800}};
        o.shape.barcode.type = type;
        o.shape.barcode.data = data;
        o.shape.barcode.rotation = rotation;
        o.shape.barcode.options.ratio = 2.0f;
        o.shape.barcode.options.module_width = 10.0f;
        g_objects.push_back(o);
        return g_objects.size();
    }
    LinearBarcodeProps& props(int i) { return g_objects[i].shape.barcode; }
    float length(int i) {
        const auto& c = g_objects[i].shape.corners;
        // Mirrors the rule of regenerate_object: the symbol's length is the x extent at 0 and 180
        // degrees and the y extent at 90 and 270.
        return props(i).rotation % 180 == 0 ? c[1].x - c[0].x : c[1].y - c[0].y;
    }
    // Measures with a separate painter, so nothing left in the fixture's painter can affect the
    // expected value. The check digit is off here, so the text must already contain it. Ratio and
    // module width equal those set by add.
    float symbol_length(int type, const std::string& text) {
        BarcodePainter m;
        m.set_module_widths(type, 2.0, 10.0f);
        std::string ms;
        EXPECT_TRUE(encode_linear_barcode(text, type, 0, ms, 0));
        return m.measure_module_string(ms, type, text);
    }

    BarcodePainter painter;
    Calls calls;
};

TEST_F(ObjectOps, RegenerateMeasuresTheEvenLengthText) {
    struct Case {
        int type;
        const char* data;
        int check;
        const char* measured_as;
    };
    // The check digit of 12345 follows from the weights 3 and 1 from the right: 15 + 4 + 9 + 2 + 3
    // = 33, so 7 fills up to 40. For 1234 the sum is 22 and the digit 8, which leaves five digits
    // and calls for a leading zero.
    const Case cases[] = {{10, "12345", 1, "123457"}, {10, "1234", 1, "012348"}, {10, "12345", 0, "012345"},
                          {10, "1234", 0, "1234"},    {11, "12345", 0, "012345"}, {12, "1234", 1, "012348"}};
    for (const auto& c : cases) {
        // Emptying the document makes each case's object the first one again.
        reset_document_globals();
        const int i = add(c.type, c.data);
        props(i).options.check_digit = c.check != 0;
        regenerate_object(painter, i);
        EXPECT_NEAR(length(i), symbol_length(c.type, c.measured_as), 0.01) << c.data;
        EXPECT_FLOAT_EQ(g_objects[i].shape.corners[0].x, 100);
        EXPECT_FLOAT_EQ(g_objects[i].shape.corners[1].y, 1800);   // the height stays
    }
}

TEST_F(ObjectOps, FourteenDigitItfDataIsSizedAndExportedAsItsThirteenDigitForm) {
    // With the check digit on, 13 digits gain it and 14 already carry it: both
    // are the same symbol on every path that completes the data.
    struct Case {
        int type;
        const char* thirteen;
        const char* fourteen;
    };
    // The last digit of each longer text is the check digit of the shorter one. For 1540014128876
    // the weighted sum is 97, so the digit is 3.
    const Case cases[] = {{36, "1540014128876", "15400141288763"}, {39, "1001234567890", "10012345678902"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fourteen);
        reset_document_globals();
        const int a = add(c.type, c.thirteen), b = add(c.type, c.fourteen);
        for (int i : {a, b}) props(i).options.check_digit = true;
        regenerate_object(painter, a);
        regenerate_object(painter, b);
        EXPECT_GT(length(a), 0);
        EXPECT_FLOAT_EQ(length(b), length(a));

        float mw = 10, x2 = 0, y2 = 0;
        // The end corner starts at 0, so the x2 compared below comes wholly from this call.
        EXPECT_TRUE(painter.prepare_and_measure(0, 0, x2, y2, {.type = c.type, .text = c.fourteen,
                                                               .ratio = 2.0f, .check_digit = 1, .module_width = mw}, false, mw));
        EXPECT_NEAR(x2, length(a), 0.01);

        const ShapeRecord fa = fit_module_width(painter, 6000, g_objects[a].shape);
        const ShapeRecord fb = fit_module_width(painter, 6000, g_objects[b].shape);
        // Without this the comparison below would also pass if neither object had been fitted and
        // both kept their 10.
        EXPECT_NE(fa.barcode.options.module_width, 10.0f);
        EXPECT_FLOAT_EQ(fb.barcode.options.module_width, fa.barcode.options.module_width);

        MetafileBarcodeState state;
        EXPECT_TRUE(prepare_export_object(state, g_objects[b], ""));
        EXPECT_NEAR(state.x2, length(a), 0.01);
    }
}

TEST_F(ObjectOps, FittingCountsTheTailTextBeforeTheCheckCharacter) {
    // The fitted symbol is the drawn one: head + data + tail, then the check character.
    const int a = add(14, "Ab"), b = add(14, "Abc");
    props(a).extra_on = true;
    props(a).tail_text = "c";
    for (int i : {a, b}) props(i).options.check_digit = true;
    const ShapeRecord fa = fit_module_width(painter, 8000, g_objects[a].shape);
    const ShapeRecord fb = fit_module_width(painter, 8000, g_objects[b].shape);
    EXPECT_NE(fb.barcode.options.module_width, 10.0f);
    EXPECT_FLOAT_EQ(fa.barcode.options.module_width, fb.barcode.options.module_width);
}

TEST_F(ObjectOps, RegenerateFollowsRotationAndAdditionalCharacters) {
    const int i = add(16, "ABC", 90);
    props(i).extra_on = true;
    props(i).head_text = "<";
    props(i).tail_text = ">";
    regenerate_object(painter, i);
    // At 90 degrees the length goes along y, so the x coordinate of the second corner keeps its
    // value from add.
    EXPECT_FLOAT_EQ(g_objects[i].shape.corners[1].x, 2000);
    EXPECT_NEAR(length(i), symbol_length(16, "<ABC>"), 0.01);
    // Not a barcode or no object: nothing happens.
    regenerate_object(painter, 0);
    // Neither index names an object, as indexes start at 1; the call must return before it touches
    // anything.
    regenerate_object(painter, 99);
}

TEST_F(ObjectOps, MagnificationStepSetsWidthRatioHeightFontAndLength) {
    const int i = add(24, "5901234123457");
    // Starts away from 2.0, so the test can see that the step resets the ratio.
    props(i).options.ratio = 2.6f;
    apply_ean_options_to_selected(painter, i, EanOptionChange{.magnification = 4});
    const auto& b = props(i);
    EXPECT_FLOAT_EQ(b.options.module_width, 12.992f);
    EXPECT_FLOAT_EQ(b.options.ratio, 2.0f);
    EXPECT_EQ(b.font.size, 11);
    EXPECT_FLOAT_EQ(b.options.ean.magnification, 4.0f);
    EXPECT_EQ(calls.module_box, "12.992");
    EXPECT_EQ(calls.ratio_entry, 0);
    const auto& c = g_objects[i].shape.corners;
    // The height is counted from the first corner, so the former 1800 has no influence.
    EXPECT_FLOAT_EQ(c[1].y, 200 + 2593.0f);
    // The symbol is 113 modules wide, which at 12.992 makes about 3728.96 and puts the corner near
    // 3828.96.
    EXPECT_NEAR(c[1].x, 100 + 113 * 12.992 * 2.54, 0.05);
    EXPECT_EQ(calls.redraws, 1);
    EXPECT_EQ(calls.undos, 1);
    EXPECT_EQ(calls.sizes, 1);

    // "Auto": the object stays, no redraw, but an undo state and the size boxes.
    const ShapeRecord before = g_objects[i].shape;
    apply_ean_options_to_selected(painter, i, EanOptionChange{.magnification = 0});
    EXPECT_EQ(g_objects[i].shape, before);
    EXPECT_EQ(calls.redraws, 1);
    EXPECT_EQ(calls.undos, 2);
    EXPECT_EQ(calls.sizes, 2);
}

TEST_F(ObjectOps, EanOptionsThatDoNotChangeEndTheCall) {
    const int i = add(24, "5901234123457", 90);
    // The flag is off by default, so 0 equals the stored value and the call ends before the undo
    // snapshot.
    apply_ean_options_to_selected(painter, i, EanOptionChange{.truncated = 0});
    EXPECT_EQ(calls.undos, 0);
    apply_ean_options_to_selected(painter, i, EanOptionChange{.magnification = 4});
    EXPECT_FLOAT_EQ(g_objects[i].shape.corners[1].x, 100 + 2593.0f);   // the height along x when upright
    // A module width equal to the stored one rewrites the box and nothing else.
    calls = {};
    apply_ean_options_to_selected(painter, i, EanOptionChange{.module_width = 12.992f});
    EXPECT_EQ(calls.module_box, "12.992");
    EXPECT_EQ(calls.undos, 0);
    // A width given directly moves the scale selection to the matching entry but leaves the stored
    // magnification at 4, as the next checks show.
    apply_ean_options_to_selected(painter, i, EanOptionChange{.module_width = 14.288f});
    EXPECT_EQ(calls.scale_entry, 5);
    EXPECT_FLOAT_EQ(props(i).options.ean.magnification, 4.0f);
    apply_ean_options_to_selected(painter, i, EanOptionChange{.addon = 1});
    EXPECT_TRUE(props(i).options.ean.addon_on);
    EXPECT_EQ(props(i).data, "590123412345712");
    // A hidden object is not changed.
    g_objects[i].is_hidden = true;
    const ShapeRecord before = g_objects[i].shape;
    apply_ean_options_to_selected(painter, i, EanOptionChange{.quiet_zone_marks = 1});
    EXPECT_EQ(g_objects[i].shape, before);
}

TEST_F(ObjectOps, PanelPropertiesAreAppliedOnceAndOnlyWhenChanged) {
    const int i = add(16, "ABC");
    apply_properties_to_selected(painter, i, LinearPropertyChange{.rotation = 0});
    EXPECT_EQ(calls.undos, 0);   // the stored rotation: nothing
    // A copy, because the next call changes the corners in place; the later c is a reference and
    // sees the new ones.
    const auto c0 = g_objects[i].shape.corners;
    apply_properties_to_selected(painter, i, LinearPropertyChange{.rotation = 90});
    EXPECT_EQ(props(i).rotation, 90);
    EXPECT_EQ(calls.undos, 1);
    EXPECT_EQ(calls.redraws, 1);
    // Turned about the centre, then the length along y follows the symbol.
    const auto& c = g_objects[i].shape.corners;
    // The quarter turn makes the old height of 1600 the new x extent, and regenerating then
    // changes only y.
    EXPECT_FLOAT_EQ(c[1].x - c[0].x, c0[1].y - c0[0].y);
    EXPECT_NEAR(c[1].y - c[0].y, symbol_length(16, "ABC"), 0.01);

    // A later unchanged value cancels the whole call.
    const ShapeRecord before = g_objects[i].shape;
    // The colour is new, but 9 is already the font size. The colour was set only in the working
    // copy, which is dropped, so the object keeps its old one.
    apply_properties_to_selected(painter, i, LinearPropertyChange{.fore_colour = 0xFF, .font_size = 9});
    EXPECT_EQ(g_objects[i].shape, before);

    // No value is looked at while controls are being written.
    {
        ui::UpdatingControls quiet;
        apply_properties_to_selected(painter, i, LinearPropertyChange{.fore_colour = 0xFF});
    }
    // Still 0 after both attempts: the first was dropped with its copy, the second was stopped by
    // the guard.
    EXPECT_EQ(props(i).fore_colour, 0);
    apply_properties_to_selected(painter, i, LinearPropertyChange{.module_width = 12.5f});
    EXPECT_FLOAT_EQ(props(i).options.module_width, 12.5f);
    EXPECT_EQ(calls.module_box, "12.5");
    // The additional-characters call only regenerates and records.
    const int undos = calls.undos;
    // No value is given, so every comparison passes and the shape is stored unchanged before the
    // object is measured again.
    apply_properties_to_selected(painter, i, LinearPropertyChange{.additional_chars_changed = true});
    EXPECT_EQ(calls.undos, undos + 1);
}

TEST_F(ObjectOps, FitModuleWidthToALength) {
    const int i = add(24, "5901234123457");
    // The fitted shape is a returned copy. The stored object keeps its width of 10, and the second
    // fit below starts from the same object.
    ShapeRecord s = fit_module_width(painter, 3000, g_objects[i].shape);
    EXPECT_FLOAT_EQ(s.barcode.options.module_width, 10.452f);   // 3000 / 113 / 2.54
    EXPECT_EQ(calls.scale_entry, 0);                              // no standard width: "Auto"
    // The length is built from a standard width, so fitting must lead back to 12.992 and select
    // its scale entry.
    s = fit_module_width(painter, 113 * 12.992 * 2.54, g_objects[i].shape);
    EXPECT_FLOAT_EQ(s.barcode.options.module_width, 12.992f);
    EXPECT_EQ(calls.scale_entry, 4);
    // A symbol of no modules keeps its width.
    const int j = add(16, "");
    // Dividing by a count of zero is avoided, and the width set by add comes back unchanged.
    s = fit_module_width(painter, 3000, g_objects[j].shape);
    EXPECT_FLOAT_EQ(s.barcode.options.module_width, 10.0f);
}

} // namespace
} // namespace kv
