// The shape, paragraph and text pages: loading an object and applying it, the guard of
// the apply protocol, the handlers' events and the value tables.
#include "panels/colours.h"
#include "panels/pages.h"
#include "panels/property_panel.h"
#include "panels/testing/panel_host.h"
#include "panels/widgets.h"
#include "render/env.h"
#include "platform/text/ui_text.h"
#include "platform/ui/qt_test_env.h"
#include "platform/ui/ui_state.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <functional>

namespace kv::panels {
namespace {

// Drives the panel's pages as a user would and checks the stored records, the undo steps and the
// redraws that follow. A test puts an object into g_objects, mostly through the host's select(),
// which also loads its page; it then writes controls, emits their signals or calls an apply
// method, and compares g_objects with what it expects. Objects count from 1, and a selected index
// of 0 means that nothing is selected. Loading may touch the host's counters, so they are reset
// just before the action being measured.
constexpr int32_t kNone = static_cast<int32_t>(0xFF000000u);

// Sets only the name, kind and corners; the properties of the kind keep their defaults until a
// test fills them. Coordinates are hundredths of a millimetre, so the default box from (1000,
// 1000) to (4000, 3000) is 30 by 20 mm.
LabelObject object_of(int kind, PointF a = {1000, 1000}, PointF b = {4000, 3000})
{
    LabelObject o;
    o.name = "对象";
    o.shape.kind = kind;
    o.shape.corners = {a, b};
    return o;
}

template <typename T>
T* find(const char* name)
{
    return ctl<T>(name);
}

// Fixture members are built anew for each test, so every test starts with its own host, and with
// it fresh controls and counters.
class Panels : public ::testing::Test {
protected:
    testing::PanelHost host;
};

// ---------------------------------------------------------------------------------------------

struct RoundTrip {
    const char* name;
    std::function<void(LabelObject&)> fill;
    void (PropertyPanel::*apply)();
};

// Selecting writes the record into the controls and applying reads them back, so a value that its
// control cannot hold exactly shows up as a changed record. An apply that finds nothing different
// must record no undo step and redraw nothing.
TEST_F(Panels, LoadingAnObjectAndApplyingItUnchangedGivesTheSameRecordAndNoUndoStep)
{
    const RoundTrip cases[] = {
        {"line",
         [](LabelObject& o) {
             o.shape.kind = OBJ_LINE;
             o.shape.line = LineProps{PEN_DASH_DOT, 3, 0x123456, true, false, 4};
         },
         &PropertyPanel::apply_line_properties},
        {"ellipse",
         [](LabelObject& o) {
             o.shape.kind = OBJ_ELLIPSE;
             o.shape.ellipse = EllipseProps{PEN_SOLID, 2, 0x0000FF, 0x00FF00, HATCH_CHECKERBOARD, 0xFF0000};
         },
         &PropertyPanel::apply_ellipse_properties},
        {"rectangle, rounded",
         [](LabelObject& o) {
             o.shape.kind = OBJ_RECTANGLE;
             RectangleProps& r = o.shape.rectangle;
             r = RectangleProps{PEN_DOT, 1, 0x101010, kNone, HATCH_WAVE, 0x202020, true, 0, 0};
             // The page edits the corner size in pixels while the record holds label units.
             // Starting from a whole number of pixels, 12, lets the value pass through the box and
             // return unchanged.
             r.corner_width = r.corner_height = gdi::pixels_to_label_x(12);
         },
         &PropertyPanel::apply_rectangle_properties},
        {"rectangle, square",
         [](LabelObject& o) {
             o.shape.kind = OBJ_RECTANGLE;
             o.shape.rectangle = RectangleProps{PEN_SOLID, 5, 0, 0xFFFFFF, HATCH_NONE, 0, false, 0, 0};
         },
         &PropertyPanel::apply_rectangle_properties},
        {"gradient",
         [](LabelObject& o) {
             o.shape.kind = OBJ_FILLED_RECT;
             o.shape.filled_rect = FilledRectProps{{0x0000FF, 0x00FFFF}, GRADIENT_BOTTOM_LEFT};
         },
         &PropertyPanel::apply_gradient_properties},
        {"gradient without direction",
         [](LabelObject& o) {
             o.shape.kind = OBJ_FILLED_RECT;
             // Both colours are equal because choosing no direction copies the first colour into
             // the second. Two different colours here could not survive the apply.
             o.shape.filled_rect = FilledRectProps{{0x0000FF, 0x0000FF}, GRADIENT_NONE};
         },
         &PropertyPanel::apply_gradient_properties},
        {"diamond",
         [](LabelObject& o) {
             o.shape.kind = OBJ_DIAMOND;
             o.shape.diamond = DiamondProps{PEN_INSIDE_FRAME, 1, 0x00AA00, kNone, HATCH_DOTS, 0x0000AA};
         },
         &PropertyPanel::apply_diamond_properties},
        {"polygon",
         [](LabelObject& o) {
             o.shape.kind = OBJ_POLYGON;
             PolygonProps& p = o.shape.polygon;
             p.points = {{1000, 1000}, {4000, 1000}, {2500, 3000}};
             p.pen_style = PEN_DASH;
             p.width = 1;
             p.border_colour = 0x445566;
             p.fill_colour = 0xFFFF00;
             p.hatch_style = HATCH_SOLID_DIAMOND;
             p.hatch_colour = 0;
         },
         &PropertyPanel::apply_polygon_properties},
        {"curve",
         [](LabelObject& o) {
             o.shape.kind = OBJ_CURVE;
             CurveProps& c = o.shape.curve;
             c.pen_style = PEN_SOLID;
             c.width = 2;
             c.colour = 0x00FF00;
             // The corners stay at the default box although the curve has points of its own: an
             // apply recomputes a curve's corners only when the roughness changes, and here it
             // does not.
             c.points = {{1000, 1000}, {2000, 3000}, {3000, 1500}, {4000, 2500}};
             c.roughness = 3;
         },
         &PropertyPanel::apply_curve_properties},
        {"text style",
         [](LabelObject& o) {
             o.shape.kind = OBJ_TEXT;
             o.shape.text.text = "ABC";
             o.shape.text.font.face = "黑体";
             o.shape.text.font.size = 14;
             // The record holds the size twice, in the font and beside it. Both get 14, so the
             // record can come back equal.
             o.shape.text.font_size = 14;
             o.shape.text.font.bold = true;
             o.shape.text.font.underline = true;
             o.shape.text.rotation = 90;
             o.shape.text.char_spacing = -2;
         },
         &PropertyPanel::apply_text_style},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptying the list first keeps an object of an earlier row from being the one that is
        // loaded or applied.
        g_objects.clear();
        LabelObject o = object_of(OBJ_NONE);
        c.fill(o);
        const int32_t index = host.select(o);
        host.reset_counts();
        (g_property_panel.*c.apply)();
        // Compares the whole record, corners and name included, so an apply that disturbs a field
        // outside its own page fails too.
        EXPECT_EQ(g_objects[index], o);
        EXPECT_EQ(host.snapshots, 0);
        EXPECT_EQ(host.redraws, 0);
    }
}

// A paragraph needs one reflow before the comparison: its record also holds the wrapped lines,
// which are derived from the editor's text and are missing from a record filled by hand.
TEST_F(Panels, AParagraphRoundTripsThroughItsPageAndTheEditor)
{
    LabelObject o = object_of(OBJ_PARAGRAPH, {0, 0}, {5000, 2000});
    ParagraphProps& p = o.shape.paragraph;
    p.text = "one two three\r\nfour";
    p.text_align = 2;
    p.text_colour = 0x0000FF;
    p.back_colour = 0xFFFF00;
    p.font.face = "黑体";
    p.font.size = 13;  // no item carries 13
    p.font.italic = true;
    p.right_to_left = true;
    g_objects.push_back(o);
    designer::selected_index() = 1;
    load_properties_to_panel(OBJ_PARAGRAPH);
    ASSERT_TRUE(g_property_panel.reflow_paragraph());  // the lines as the editor stores them
    // Copied after the reflow, so it holds the lines. The second load and apply must reproduce
    // exactly this record.
    const LabelObject stored = g_objects[1];
    EXPECT_FALSE(stored.shape.paragraph.lines.empty());
    host.reset_counts();
    load_properties_to_panel(OBJ_PARAGRAPH);
    g_property_panel.apply_text_style();
    EXPECT_EQ(g_objects[1], stored);
    EXPECT_EQ(host.snapshots, 0);
    // Loading made the paragraph the template of the next one, all but its text.
    ParagraphProps style = stored.shape.paragraph;
    // The template takes the style but neither the text nor its wrapped lines, so both are emptied
    // before comparing.
    style.lines.clear();
    style.text.clear();
    EXPECT_EQ(designer::g_default_paragraph_style, style);
}

// Selects three paragraphs in turn, each differing from the one before in face and size, so that a
// control the loader fails to write keeps showing the old value and is caught.
TEST_F(Panels, LoadingAParagraphLeavesNothingOfThePreviousOneShown)
{
    LabelObject a = object_of(OBJ_PARAGRAPH);
    a.shape.paragraph.text_align = 2;
    a.shape.paragraph.font.face = "Arial Black";
    a.shape.paragraph.font.size = 13;
    a.shape.paragraph.font.bold = true;
    LabelObject b = object_of(OBJ_PARAGRAPH);
    b.shape.paragraph.text_align = 0;
    b.shape.paragraph.font.face = "Arial";  // a prefix of the face listed before it
    b.shape.paragraph.font.size = 9;
    host.select(a);
    EXPECT_EQ(find<QComboBox>("字号组合框")->currentData().toInt(), 13);
    EXPECT_TRUE(find<QAction>("字对齐工具条_2")->isChecked());
    host.select(b);
    EXPECT_TRUE(find<QAction>("字对齐工具条_0")->isChecked());
    // The alignment buttons must exclude each other: checking button 0 for the second paragraph
    // has to release button 2, left checked by the first.
    EXPECT_FALSE(find<QAction>("字对齐工具条_2")->isChecked());
    EXPECT_EQ(find<QComboBox>("字体组合框")->currentText(), "Arial");
    EXPECT_EQ(find<QComboBox>("字号组合框")->currentText(), "小五");  // the Chinese name of 9
    EXPECT_FALSE(find<QAction>("字型工具条_0")->isChecked());
    LabelObject c = object_of(OBJ_PARAGRAPH);
    // A face that is not installed must be shown and kept by name. If the combo fell back to a
    // listed face, the apply below would overwrite the paragraph's font without the user having
    // chosen anything.
    c.shape.paragraph.font.face = "No Such Face 7";
    c.shape.paragraph.font.size = 10;
    host.select(c);
    EXPECT_EQ(find<QComboBox>("字体组合框")->currentText(), "No Such Face 7");
    EXPECT_EQ(find<QComboBox>("字号组合框")->currentText(), "10");
    host.reset_counts();
    g_property_panel.apply_text_style();
    EXPECT_EQ(g_objects[3].shape.paragraph.font.face, "No Such Face 7");
    EXPECT_EQ(host.snapshots, 0);
}

// ---------------------------------------------------------------------------------------------

TEST_F(Panels, TheApplyGuardRefusesMissingHiddenAndPasswordLockedObjects)
{
    // A lock alone does not stop a property change, and neither does a password alone; only the
    // two together do. The position boxes are stricter and refuse an object that is merely locked.
    struct Case {
        const char* name;
        bool current;
        bool hidden;
        bool locked;
        const char* password;
        bool applies;
    } cases[] = {
        {"no current object", false, false, false, "", false},
        {"hidden", true, true, false, "", false},
        {"locked without a password", true, false, true, "", true},
        {"locked with a password", true, false, true, "hash", false},
        {"a password but not locked", true, false, false, "hash", true},
        {"plain", true, false, false, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_objects.clear();
        LabelObject o = object_of(OBJ_ELLIPSE);
        o.shape.ellipse = EllipseProps{PEN_SOLID, 1, 0, kNone, HATCH_NONE, 0};
        o.is_hidden = c.hidden;
        host.select(o);
        // The lock is set after selecting, because a password-locked object gets no page when it
        // is loaded. This way the page is filled first and the change reaches the apply guard
        // itself.
        g_objects[1].is_locked = c.locked;
        g_objects[1].lock_password = c.password;
        if (!c.current)
            designer::selected_index() = 0;
        host.reset_counts();
        find<QComboBox>("圆形笔类型组合框")->setCurrentIndex(2);
        // Qt emits activated() when a user picks an item, not on setCurrentIndex(), so a user's
        // choice is played as both: the index first, because the handler reads the combo, then the
        // signal.
        emit find<QComboBox>("圆形笔类型组合框")->activated(2);
        EXPECT_EQ(g_objects[1].shape.ellipse.pen_style, c.applies ? PEN_DOT : PEN_SOLID);
        EXPECT_EQ(host.snapshots, c.applies ? 1 : 0);
        EXPECT_EQ(host.redraws, c.applies ? 1 : 0);
    }
}

// Handlers listen to signals that only a user's action sends. Were they to react to each change of
// a control, loading an object would apply a half-filled page and record undo steps of its own.
TEST_F(Panels, EachUserChangeIsOneUndoStepAndWritesFromCodeApplyNothing)
{
    LabelObject o = object_of(OBJ_RECTANGLE);
    o.shape.rectangle = RectangleProps{PEN_SOLID, 1, 0, kNone, HATCH_NONE, 0, false, 0, 0};
    host.select(o);
    host.reset_counts();
    // Writes from code: the load, combo and check-box writes, the colour pickers.
    load_properties_to_panel(OBJ_RECTANGLE);
    find<QComboBox>("矩形底纹组合框")->setCurrentIndex(7);
    // setChecked() emits toggled() but not clicked(), so the box changes without applying. The
    // click() further down stands for the user and does apply.
    find<QCheckBox>("矩形圆角选择框")->setChecked(true);
    find<ColourButton>("矩形边框颜色")->set_colour(0x00FF00);
    EXPECT_EQ(host.snapshots, 0);
    // Loads the record again, because the writes above left the controls showing values the object
    // does not have. The next apply would otherwise store those as well.
    load_properties_to_panel(OBJ_RECTANGLE);

    // The user picks "色点" on a transparent rectangle: the fill becomes white, hatch 10.
    find<QComboBox>("矩形底纹组合框")->setCurrentIndex(7);
    emit find<QComboBox>("矩形底纹组合框")->activated(7);
    EXPECT_EQ(g_objects[1].shape.rectangle.hatch_style, HATCH_DOTS);
    EXPECT_EQ(g_objects[1].shape.rectangle.fill_colour, 0xFFFFFF);
    EXPECT_TRUE(find<QWidget>("矩形底纹颜色选择器")->isEnabled());
    find<ColourButton>("矩形边框颜色")->choose(0x0000FF);
    EXPECT_EQ(g_objects[1].shape.rectangle.border_colour, 0x0000FF);
    find<QCheckBox>("矩形圆角选择框")->click();
    EXPECT_TRUE(g_objects[1].shape.rectangle.rounded);
    // The rectangle started with a corner size of 0, so rounding it takes the 10 pixels shown in
    // the box, converted to label units.
    EXPECT_EQ(g_objects[1].shape.rectangle.corner_width, gdi::pixels_to_label_x(10));
    // Three actions, three steps: the hatch, the border colour and the rounding. The white fill
    // belongs to the hatch change and adds no step.
    EXPECT_EQ(host.snapshots, 3);

    // The arrow-size box applies on text changes, but not while code writes it.
    LabelObject line = object_of(OBJ_LINE);
    line.shape.line = LineProps{PEN_SOLID, 1, 0, false, false, 1};
    host.select(line);
    host.reset_counts();
    {
        // Text boxes announce changes made by code as well, so here the guard object is what tells
        // the two apart. It works for its scope only, hence the inner block.
        const ui::UpdatingControls guard;
        set_text_notify(find<QLineEdit>("直线箭头大小"), "5");
    }
    EXPECT_EQ(host.snapshots, 0);
    set_text_notify(find<QLineEdit>("直线箭头大小"), "5");  // unchanged text still announces itself
    EXPECT_EQ(g_objects[2].shape.line.arrow_size, 5);
    set_text_notify(find<QLineEdit>("直线箭头大小"), "0");
    // An arrow size of 0 is refused: the record keeps 5 and no undo step is added, so the count
    // below stays at the one step made by the 5.
    EXPECT_EQ(g_objects[2].shape.line.arrow_size, 5);
    EXPECT_EQ(host.snapshots, 1);
}

TEST_F(Panels, NumberBoxesCorrectOnlyOnEnterAndSpinnerAndNeverStoreBelowTheirFloor)
{
    LabelObject o = object_of(OBJ_CURVE);
    o.shape.curve.pen_style = PEN_SOLID;
    o.shape.curve.width = 2;
    o.shape.curve.roughness = 2;
    o.shape.curve.points = {{1000, 1000}, {2000, 3000}, {3000, 1000}};
    host.select(o);
    auto* width = find<NumberBox>("曲线边框粗细");
    struct Step {
        const char* text;
        int action;  // 0 Enter, 1 up, -1 down
        const char* shown;
    } steps[] = {
        {"0.5", 0, "1"}, {"1.5", -1, "1"}, {"2.5", -1, "1.5"}, {"abc", 1, "1"}, {"-4", 0, "1"}, {"7", 1, "8"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.text);
        width->setText(s.text);
        if (s.action == 0)
            emit width->enter_pressed();
        else
            width->press_spinner(s.action);
        EXPECT_EQ(width->text(), s.shown);
    }
    EXPECT_EQ(g_objects[1].shape.curve.width, 8);
    // Text that is no number reads 0 when another control applies; a roughness never does.
    width->setText("abc");
    find<NumberBox>("曲线粗糙值")->setText("abc");
    // Picking a colour applies the whole page, so the uncorrected text of the two number boxes is
    // read along with it: the width becomes 0, the roughness is raised to 1.
    find<ColourButton>("曲线颜色")->choose(0x00FF00);
    EXPECT_EQ(g_objects[1].shape.curve.width, 0);
    EXPECT_EQ(g_objects[1].shape.curve.roughness, 1);
    EXPECT_EQ(g_objects[1].shape.curve.points, o.shape.curve.points);
}

TEST_F(Panels, ACurveKeepsItsCornersUnlessItsRoughnessChanges)
{
    // The corners are deliberately far from the curve's points, so that recomputing them cannot go
    // unnoticed.
    LabelObject o = object_of(OBJ_CURVE, {0, 0}, {1, 1});
    o.shape.curve.pen_style = PEN_SOLID;
    o.shape.curve.width = 1;
    o.shape.curve.roughness = 2;
    o.shape.curve.points = {{1000, 1000}, {2000, 4000}, {3000, 1000}, {4000, 4000}};
    host.select(o);
    find<ColourButton>("曲线颜色")->choose(0x0000FF);
    EXPECT_EQ(g_objects[1].shape.corners, o.shape.corners);
    find<NumberBox>("曲线粗糙值")->setText("4");
    emit find<NumberBox>("曲线粗糙值")->enter_pressed();
    const auto& c = g_objects[1].shape.corners;
    EXPECT_NE(c, o.shape.corners);
    // The new corners must lie within the points' x range of 1000 to 4000, which the old ones did
    // not.
    EXPECT_GE(c[0].x, 1000);
    EXPECT_LE(c[1].x, 4000);
    EXPECT_EQ(g_objects[1].shape.curve.points, o.shape.curve.points);
    EXPECT_EQ(g_objects[1].shape.curve.roughness, 4);
}

// Choosing an item also decides which controls make sense: a dashed pen switches the thickness box
// off and a solid one switches it on again.
TEST_F(Panels, PenAndDirectionCombosStoreTheirItemValues)
{
    LabelObject line = object_of(OBJ_LINE);
    line.shape.line = LineProps{PEN_SOLID, 1, 0, false, false, 1};
    host.select(line);
    auto* pen = find<QComboBox>("直线笔类型组合框");
    pen->setCurrentIndex(1);
    emit pen->activated(1);
    EXPECT_EQ(g_objects[1].shape.line.pen_style, PEN_DASH);
    EXPECT_FALSE(find<QWidget>("直线边框粗细")->isEnabled());
    pen->setCurrentIndex(0);
    emit pen->activated(0);
    EXPECT_TRUE(find<QWidget>("直线边框粗细")->isEnabled());

    LabelObject g = object_of(OBJ_FILLED_RECT);
    g.shape.filled_rect = FilledRectProps{{0x0000FF, 0xFFFFFF}, GRADIENT_LEFT_RIGHT};
    host.select(g);
    auto* dir = find<QComboBox>("渐变方向组合框");
    dir->setCurrentIndex(0);
    emit dir->activated(0);
    // Without a direction the second colour has no use: it takes the first one's value and its
    // picker is switched off.
    EXPECT_EQ(g_objects[2].shape.filled_rect.colours[1], 0x0000FF);
    EXPECT_FALSE(find<QWidget>("渐变矩形颜色2")->isEnabled());
}

TEST_F(Panels, RotatingARectangleAQuarterTurnSwapsItsExtentAboutItsCentre)
{
    // Each row gives a rectangle and the corners expected after the turn. For 1000 by 200 at the
    // origin the centre is (500, 100), so x runs from 500 - 100 to 500 + 100 and y from 100 - 500
    // to 100 + 500. An empty rectangle stays where it is.
    struct Case {
        float x1, y1, x2, y2, ex1, ey1, ex2, ey2;
    } cases[] = {
        {0, 0, 1000, 200, 400, -400, 600, 600},
        {0, 0, 400, 100, 150, -150, 250, 250},
        {100, 100, 100, 100, 100, 100, 100, 100},
    };
    for (const Case& c : cases) {
        float x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
        PropertyPanel::rotate_rect_90(x1, y1, x2, y2);
        EXPECT_FLOAT_EQ(x1, c.ex1);
        EXPECT_FLOAT_EQ(y1, c.ey1);
        EXPECT_FLOAT_EQ(x2, c.ex2);
        EXPECT_FLOAT_EQ(y2, c.ey2);
    }
}

TEST_F(Panels, TextRotationSwapsTheBoxOnlyBetweenFlatAndUpright)
{
    LabelObject o = object_of(OBJ_TEXT, {0, 0}, {1000, 200});
    host.select(o);
    // The steps build on each other. Going from flat to 90 swaps width and height, 90 to 270 stays
    // upright and must not swap again, and 270 to 180 swaps back to the first box exactly.
    struct Step {
        const char* radio;
        std::array<PointF, 2> corners;
        int rotation;
    } steps[] = {
        {"高级文字90单选框", {PointF{400, -400}, PointF{600, 600}}, 90},
        {"高级文字270单选框", {PointF{400, -400}, PointF{600, 600}}, 270},
        {"高级文字180单选框", {PointF{0, 0}, PointF{1000, 200}}, 180},
    };
    for (const Step& s : steps) {
        find<QRadioButton>(s.radio)->click();
        EXPECT_EQ(g_objects[1].shape.corners, s.corners) << s.radio;
        EXPECT_EQ(g_objects[1].shape.text.rotation, s.rotation);
    }
}

TEST_F(Panels, TheTextPageFlagsAndSpacingReachTheTextObject)
{
    LabelObject o = object_of(OBJ_TEXT);
    // Emptied so that switching multicolour on has to supply the default colours itself.
    o.shape.text.multicolor.colours.clear();
    host.select(o);
    host.reset_counts();
    auto* spacing = find<NumberBox>("高级字间距框");
    spacing->setText("2.9");
    // setText() does not emit textEdited(), so typing is played by emitting it by hand. The
    // spacing is a whole number and 2.9 is cut to 2, not rounded to 3.
    emit spacing->textEdited("2.9");
    EXPECT_EQ(g_objects[1].shape.text.char_spacing, 2);
    spacing->setText("0");
    // Spacing has no floor: a step down from 0 gives -1, where the curve's width box would return
    // to 1.
    spacing->press_spinner(-1);
    EXPECT_EQ(spacing->text(), "-1");
    EXPECT_EQ(g_objects[1].shape.text.char_spacing, -1);
    find<QCheckBox>("高级文字_彩码选择框")->click();
    const MulticolorSettings& m = g_objects[1].shape.text.multicolor;
    EXPECT_TRUE(m.enabled);
    EXPECT_EQ(m.colours, std::vector<int32_t>(DEFAULT_MULTICOLOR_COLOURS.begin(), DEFAULT_MULTICOLOR_COLOURS.end()));
    EXPECT_EQ(m.range, "-65535");
    EXPECT_TRUE(find<QWidget>("高级文字_彩码设置按钮")->isEnabled());
    find<QAction>("高级文字对齐工具条_3")->trigger();
    EXPECT_EQ(g_objects[1].shape.text.text_align, 3);
    // Four steps: the typed spacing, the spinner, the multicolour box and the alignment. Setting
    // the text to "0" emitted no edit and adds none.
    EXPECT_EQ(host.snapshots, 4);
}

// ---------------------------------------------------------------------------------------------

TEST_F(Panels, TheEditorCutsLinesByColumnsWithWideCharactersCountingTwo)
{
    struct Case {
        const char* text;
        int cells;
        std::vector<std::string> lines;
    } cases[] = {
        {"ab cd ef", 4, {"ab ", "cd ", "ef"}},
        {"abcdef", 4, {"abcd", "ef"}},
        {"a\r\nb", 10, {"a", "b"}},
        {"中文", 1, {"", "", "", "", "中文"}},
        {"中文字", 4, {"中文", "字"}},
        {"abc 中文", 4, {"abc ", "中文"}},
        {"", 4, {""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wrap_editor_text(c.text, c.cells, false), c.lines) << c.text;
    // The count is in bytes and includes the break that ends the start: a, b, CR and LF make 4,
    // though 10 columns were offered. A character that does not fit gives 0, so a caller cannot
    // rely on progress with each call.
    EXPECT_EQ(chars_fitting_width("ab\r\ncd", 10), 4u);
    EXPECT_EQ(chars_fitting_width("中", 1), 0u);
}

// Lines a little wider than the paragraph need more cuts than the text's length over the
// columns says: what is left after that count keeps its typed line breaks, cut as the
// lines before it, and is not joined into one line.
TEST_F(Panels, TheReflowKeepsTypedLineBreaksPastItsLineCount)
{
    // Eight five-letter words with seven breaks make 54 bytes. Divided by 4 columns that suggests
    // 14 lines, but each word needs two, 16 in all, so the last words fall past the estimate.
    std::string eight;
    std::vector<std::string> lines;
    for (int i = 0; i < 8; ++i) {
        const std::string word(5, char('a' + i));
        eight += (i > 0 ? "\r\n" : "") + word;
        lines.push_back(word.substr(0, 4));
        lines.push_back(word.substr(4));
    }
    EXPECT_EQ(wrap_editor_text(eight, 4, false), lines);
    EXPECT_EQ(wrap_editor_text("aa bb cc dd\r\nee ff gg hh\r\nii", 6, false),
              (std::vector<std::string>{"aa bb ", "cc dd", "ee ff ", "gg hh", "ii"}));
    // A pass that takes nothing still ends with the rest as one line.
    EXPECT_EQ(wrap_editor_text("中文", 1, false), (std::vector<std::string>{"", "", "", "", "中文"}));
}

TEST_F(Panels, SegmentedParagraphsAreMeasuredWithTabsAndStoreNeither)
{
    // The paragraph is a metre wide, so nothing wraps and the single stored line shows plainly
    // whether a separator or a TAB was left in it.
    LabelObject o = object_of(OBJ_PARAGRAPH, {0, 0}, {100000, 2000});
    o.shape.paragraph.segment_on = true;
    o.shape.paragraph.segment_rule = "2,2";
    o.shape.paragraph.segment_separator = "-";
    host.select(o);
    set_editor_text("abcdef");
    ASSERT_TRUE(g_property_panel.reflow_paragraph());
    EXPECT_EQ(g_objects[1].shape.paragraph.lines, std::vector<std::string>{"abcdef"});
    EXPECT_EQ(g_objects[1].shape.paragraph.text, "abcdef");
}

TEST_F(Panels, TheEditorFontFollowsTheZoomAndWrappingMeasuresAtThePointSize)
{
    // The zoom is set before the object is selected, so the load already sees it. Size 10 gives an
    // editor font of 21 at zoom 2 and of 11 at zoom 1, yet both must wrap the text alike.
    g_zoom = 2.0f;
    LabelObject o = object_of(OBJ_PARAGRAPH, {0, 0}, {3000, 1000});
    o.shape.paragraph.font.size = 10;
    host.select(o);
    g_property_panel.place_inplace_editor(0, 0, 3000, 1000, false);
    EXPECT_EQ(host.editor->font().pointSize(), 21);
    set_editor_text("aaaa aaaa aaaa aaaa aaaa aaaa aaaa");
    ASSERT_TRUE(g_property_panel.reflow_paragraph());
    const std::vector<std::string> at_zoom = g_objects[1].shape.paragraph.lines;
    g_zoom = 1.0f;
    g_property_panel.place_inplace_editor(0, 0, 3000, 1000, false);
    EXPECT_EQ(host.editor->font().pointSize(), 11);
    ASSERT_TRUE(g_property_panel.reflow_paragraph());
    EXPECT_EQ(g_objects[1].shape.paragraph.lines, at_zoom);
    // Confirms that the text did wrap; two results of a single line each would be equal whatever
    // size was measured.
    EXPECT_GT(at_zoom.size(), 1u);
}

// ---------------------------------------------------------------------------------------------

TEST_F(Panels, APasswordLockedObjectShowsNoPageAndTakesNoChangeFromAnyPath)
{
    LabelObject o = object_of(OBJ_TEXT);
    o.shape.text.text = "X";
    o.shape.text.font.face = "宋体";
    o.shape.text.font.size = 12;
    o.shape.text.font_size = 12;
    o.is_locked = true;
    // Here the lock and password are in place before the object is selected, so the load itself
    // must show the empty page 0 and hide the size group.
    o.lock_password = "hash";
    host.select(o);
    EXPECT_EQ(host.pages->currentIndex(), 0);
    EXPECT_TRUE(host.size_group->isHidden());
    host.reset_counts();
    // From here each way to change the object is tried in turn: tool bar, combo, direct calls,
    // text page, size boxes, focus loss and position boxes. The controls can still be driven while
    // their page is not shown, so each path has to check the lock for itself.
    find<QAction>("字型工具条_0")->trigger();
    find<QComboBox>("字号组合框")->setCurrentIndex(20);
    emit find<QComboBox>("字号组合框")->activated(20);
    toggle_text_style("斜体");
    select_alignment(1);
    find<QRadioButton>("高级文字90单选框")->click();
    find<NumberBox>("高级字间距框")->setText("5");
    emit find<NumberBox>("高级字间距框")->textEdited("5");
    find<QCheckBox>("高级文字_右排列选择框")->click();
    find<NumberBox>("属性_总宽框")->setText("80");
    emit find<NumberBox>("属性_总宽框")->enter_pressed();
    on_size_focus_lost(true);
    find<NumberBox>("状左边框")->setText("33");
    emit find<NumberBox>("状左边框")->enter_pressed();
    EXPECT_FALSE(find<QAction>("字型工具条_0")->isChecked());  // the tool bar shows the object as it is
    EXPECT_FALSE(find<QAction>("字型工具条_1")->isChecked());
    EXPECT_FALSE(apply_palette_colour(1, 0x00FF00, true, 0x0000FF, true));
    EXPECT_FALSE(resize_to_typed_size());
    EXPECT_EQ(g_objects[1], o);
    EXPECT_EQ(host.snapshots, 0);
    EXPECT_EQ(host.redraws, 0);
}

TEST_F(Panels, ASizeLeftWithTabIsAppliedLikeOneConfirmedWithEnter)
{
    LabelObject o = object_of(OBJ_RECTANGLE, {1000, 1000}, {3000, 2000});
    host.select(o);
    host.reset_counts();
    auto* width = find<NumberBox>("属性_总宽框");
    // The box is in millimetres and the left edge stays put: 40 mm is 4000 units, so the right
    // edge lands at 1000 + 4000 = 5000.
    width->setText("40");
    emit width->enter_pressed();
    EXPECT_FLOAT_EQ(g_objects[1].shape.corners[1].x, 5000);
    width->setText("45");
    // Leaving the box applies its text only after an edit by the user. The signal marks that edit,
    // and applying it clears the mark, which is why the second loss of focus does nothing.
    emit width->textEdited("45");  // typed by the user
    emit width->focus_left();
    EXPECT_FLOAT_EQ(g_objects[1].shape.corners[1].x, 5500);
    EXPECT_EQ(width->text(), "45.00");
    emit width->focus_left();  // nothing new: no second step
    EXPECT_EQ(host.snapshots, 2);
    // A size of 0 or text without a number is refused and the box shows the size again.
    for (const char* typed : {"0", "abc", "-3"}) {
        width->setText(typed);
        emit width->enter_pressed();
        EXPECT_EQ(width->text(), "45.00") << typed;
    }
    EXPECT_EQ(host.snapshots, 2);
}

TEST_F(Panels, SizeSpinnersStepAMillimetreAndARefusedSizeShowsTheObjectAgain)
{
    host.select(object_of(OBJ_RECTANGLE, {1000, 1000}, {1050, 2000}));
    auto* width = find<NumberBox>("属性_总宽框");
    EXPECT_EQ(width->text(), "0.50");
    host.reset_counts();
    // The refused value must not stay in the box. The next step up counts from what is shown: 0.50
    // becomes 1.50 mm, 150 units, and the right edge goes to 1150.
    width->press_spinner(-1);  // -0.50 is refused: the box shows the rectangle again
    EXPECT_EQ(width->text(), "0.50");
    EXPECT_FLOAT_EQ(g_objects[1].shape.corners[1].x, 1050);
    width->press_spinner(1);
    EXPECT_FLOAT_EQ(g_objects[1].shape.corners[1].x, 1150);
    EXPECT_EQ(host.snapshots, 1);
    // With no object current the boxes size the label page.
    designer::selected_index() = 0;
    auto* height = find<NumberBox>("属性_总高框");
    height->setText("30.00");
    height->press_spinner(1);
    EXPECT_EQ(height->text(), "31.00");
    // The page size is kept in millimetres, unlike the corners of objects, so 31.00 is stored as
    // 31 and not as 3100.
    EXPECT_FLOAT_EQ(g_page_setup.height, 31.0f);
}

TEST_F(Panels, TypedPositionsMoveTheFirstCornerAndRewriteTheBoxes)
{
    // The unit, spaces and full-width digits are accepted, and text without a number counts as 0.
    // The stored position keeps its precision while the box rounds to two decimals: 12.345 is
    // stored as 1234.5 and shown as 12.35.
    struct Case {
        const char* typed;
        float x;
        const char* shown;
    } cases[] = {
        {"12.5 mm", 1250, "12.50 mm"}, {"12.5mm", 1250, "12.50 mm"},  {"1 2.5 mm", 1250, "12.50 mm"},
        {"１２.５", 1250, "12.50 mm"}, {"12.345", 1234.5f, "12.35 mm"}, {"abc", 0, "0.00 mm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        g_objects.clear();
        host.select(object_of(OBJ_LINE, {1000, 2000}, {500, 2000}));
        auto* left = find<NumberBox>("状左边框");
        // The top box gets the object's own position, 20 mm, so that y stays at 2000 even if Enter
        // in the left box applies both.
        find<NumberBox>("状顶边框")->setText("20.00 mm");
        left->setText(QString::fromUtf8(c.typed));
        emit left->enter_pressed();
        EXPECT_FLOAT_EQ(g_objects[1].shape.corners[0].x, c.x);
        // The second corner lies 500 to the left of the first and must keep that distance, so the
        // object moves without changing its size.
        EXPECT_FLOAT_EQ(g_objects[1].shape.corners[1].x, c.x - 500);
        EXPECT_FLOAT_EQ(g_objects[1].shape.corners[1].y, 2000);
        EXPECT_EQ(left->text().toStdString(), c.shown);
    }
    // A locked object ignores Enter, text and all.
    g_objects[1].is_locked = true;
    find<NumberBox>("状顶边框")->setText("50");
    emit find<NumberBox>("状顶边框")->enter_pressed();
    EXPECT_EQ(find<NumberBox>("状顶边框")->text(), "50");
    EXPECT_FLOAT_EQ(g_objects[1].shape.corners[0].y, 2000);
}

TEST_F(Panels, TheLoaderShowsSizesLineExtentsAndTheHatchItem)
{
    // The line runs right to left and upwards. The size boxes show its extent without sign, while
    // g_line_dx_mm and g_line_dy_mm keep the direction: 2000 - 5000 is -3000 units, or -30 mm.
    host.select(object_of(OBJ_LINE, {5000, 3000}, {2000, 1000}));
    EXPECT_EQ(find<QLineEdit>("属性_总宽框")->text(), "30.00");
    EXPECT_EQ(find<QLineEdit>("属性_总高框")->text(), "20.00");
    EXPECT_FLOAT_EQ(g_line_dx_mm, -30.0f);
    EXPECT_FLOAT_EQ(g_line_dy_mm, -20.0f);
    EXPECT_EQ(host.pages->currentIndex(), 2);
    struct Case {
        int32_t code;
        int item;
        bool picker;
    } cases[] = {{1, 0, false}, {8, 0, false}, {48, 0, false}, {53, 19, true}, {2, 1, true}};
    // Codes 1, 8 and 48 all end at item 0, where there is no hatch to colour and the picker is
    // off. Codes 53 and 2 have items of their own and switch it on.
    for (const Case& c : cases) {
        LabelObject e = object_of(OBJ_ELLIPSE);
        e.shape.ellipse = EllipseProps{PEN_SOLID, 1, 0, kNone, c.code, 0};
        host.select(e);
        EXPECT_EQ(find<QComboBox>("圆形底纹组合框")->currentIndex(), c.item) << c.code;
        EXPECT_EQ(find<QWidget>("圆形底纹颜色选择器")->isEnabled(), c.picker) << c.code;
    }
    // With nothing selected the size boxes show the label page instead of an object.
    designer::selected_index() = 0;
    load_properties_to_panel(0);
    EXPECT_EQ(find<QLineEdit>("属性_总宽框")->text(), "60.00");
    EXPECT_EQ(find<QLineEdit>("属性_总高框")->text(), "40.00");
}

TEST_F(Panels, ThePressResetsThePageAndTheTemplateIsReadFromIt)
{
    LabelObject r = object_of(OBJ_RECTANGLE);
    r.shape.rectangle = RectangleProps{PEN_DOT, 4, 0x00FF00, 0xFFFFFF, HATCH_WAVE, 0, true, 300, 300};
    host.select(r);
    // Resets the controls while an object is still selected. The page then describes the next new
    // object, and nothing may be written to the selected one.
    reset_property_panel(OBJ_RECTANGLE);
    EXPECT_EQ(find<QLineEdit>("矩形圆角角度")->text(), "10");
    EXPECT_FALSE(find<QWidget>("矩形圆角角度")->isEnabled());
    ASSERT_EQ(build_new_object_record(OBJ_RECTANGLE), 1);
    // The corner box shows 10, but the corner sizes are stored as 0 as long as rounding is off.
    // Once it is checked, the same box gives 10 pixels converted to label units.
    EXPECT_EQ(designer::g_default_rect_style, (RectangleProps{PEN_SOLID, 1, 0, kNone, HATCH_NONE, 0, false, 0, 0}));
    EXPECT_EQ(g_objects[1], r);  // the selected object is untouched
    find<QCheckBox>("矩形圆角选择框")->setChecked(true);
    build_new_object_record(OBJ_RECTANGLE);
    EXPECT_EQ(designer::g_default_rect_style.corner_width, gdi::pixels_to_label_x(10));

    reset_property_panel(OBJ_FILLED_RECT);
    build_new_object_record(OBJ_FILLED_RECT);
    EXPECT_EQ(designer::g_default_gradient_style, (FilledRectProps{{0, 0}, GRADIENT_NONE}));
    reset_property_panel(OBJ_TEXT);
    build_new_object_record(OBJ_TEXT);
    EXPECT_EQ(designer::g_default_text_style.text, "000001");
    EXPECT_EQ(designer::g_default_text_style.font.size, 18);
    reset_property_panel(OBJ_PARAGRAPH);
    build_new_object_record(OBJ_PARAGRAPH);
    EXPECT_EQ(designer::g_default_paragraph_style.font.size, 9);
    EXPECT_EQ(designer::g_default_paragraph_style.text_align, 0);
    EXPECT_EQ(find<QComboBox>("字号组合框")->currentIndex(), 34);
}

TEST_F(Panels, TextContentSettingsStoreEveryValueThatDiffersWithOneUndoStep)
{
    LabelObject o = object_of(OBJ_TEXT);
    o.shape.text.serial.threshold_on = true;
    o.shape.text.serial.threshold = 5;
    host.select(o);
    // The rows run in order on one object, so each sees what the earlier ones stored; that is why
    // "H" counts as new in the first row and as unchanged in the fourth. A field left out of a
    // change is an empty optional and leaves the stored value alone.
    struct Case {
        const char* name;
        TextContentChange change;
        bool stored;
        int redraws;
    } cases[] = {
        {"head text shows", {.head_text = "H"}, true, 1},
        {"step does not show", {.step = 3}, true, 0},
        {"threshold flag equal, threshold stored", {.threshold_on = 1, .threshold = 9}, true, 0},
        {"same text again", {.head_text = "H"}, false, 0},
        {"equal first value, later ones stored", {.head_text = "H", .tail_text = "T", .day_offset = -2}, true, 1},
        {"step of 0 refused", {.step = 0}, false, 0},
        {"custom alphabet", {.serial_style = 7, .code_table = "AB"}, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, not a reference, since the call below changes the record in place.
        const TextProps before = g_objects[1].shape.text;
        host.reset_counts();
        apply_text_content_settings(c.change);
        EXPECT_EQ(g_objects[1].shape.text != before, c.stored);
        EXPECT_EQ(host.snapshots, c.stored ? 1 : 0);
        EXPECT_EQ(host.redraws, c.redraws);
    }
    const TextProps& t = g_objects[1].shape.text;
    EXPECT_EQ(t.serial.threshold, 9);
    EXPECT_EQ(t.head_text, "H");
    EXPECT_EQ(t.tail_text, "T");
    EXPECT_EQ(t.date.day_offset, -2);
    // Still the 3 of the second row: the later step of 0 was refused and did not replace it.
    EXPECT_EQ(t.serial.step, 3);
    EXPECT_EQ(t.serial.code_table, "AB");
}

TEST_F(Panels, OutsideTheSimplifiedEditionTheSizeComboListsPointSizesOnly)
{
    auto* sizes = find<QComboBox>("字号组合框");
    EXPECT_EQ(sizes->count(), 38);
    text::set_ui_language(2);
    // Changing the language alone does not rebuild the combo; this call does, and it keeps the
    // chosen size: 9 points stays current and is now shown as "9".
    localise_panels();
    EXPECT_EQ(sizes->count(), 23);
    EXPECT_EQ(sizes->currentText(), "9");
    reset_property_panel(OBJ_PARAGRAPH);
    EXPECT_EQ(sizes->currentData().toInt(), 9);
    LabelObject p = object_of(OBJ_PARAGRAPH);
    p.shape.paragraph.font.size = 18;
    host.select(p);
    EXPECT_EQ(sizes->currentText(), "18");
    // The language is a setting of the program and not of the fixture, so it is put back for the
    // tests that run later in the same process. The checks above are all EXPECTs, so this line is
    // reached even when one fails.
    text::set_ui_language(0);
}

TEST_F(Panels, TheNudgeStepIsStoredAsTypedAndShownWithItsUnit)
{
    std::vector<float> stored;
    // Stands in for the saving of the step and notes each value in the order it arrives, in
    // hundredths of a millimetre.
    panel_services().store_nudge_step = [&](float step) {
        stored.push_back(step);
        return true;
    };
    struct Case {
        const char* typed;
        float step;
        const char* shown;
    } cases[] = {
        {"2.5 mm", 250, "2.50 mm"}, {"abc", 0, "0.00 mm"}, {"-1", -100, "-1.00 mm"}, {"0.125", 12.5f, "0.13 mm"},
        {"1e300", 12.5f, "0.13 mm"},  // too large for a step: the step stays
    };
    auto* box = find<NumberBox>("微调框");
    for (const Case& c : cases) {
        box->setText(c.typed);
        emit box->enter_pressed();
        EXPECT_FLOAT_EQ(g_nudge_step, c.step) << c.typed;
        EXPECT_EQ(box->text().toStdString(), c.shown) << c.typed;
    }
    // Five entries but four saved values: 1e300 changes nothing and is not saved. Zero and
    // negative steps are saved as typed.
    EXPECT_EQ(stored, (std::vector<float>{250, 0, -100, 12.5f}));
}

TEST_F(Panels, AGuideLineTakesTheTypedPositionWhenNothingIsSelected)
{
    // The first field gives the direction: a guide with 1 is placed by the left box and one with 0
    // by the top box. The other box is switched off and shows 0.
    g_guide_lines.push_back(GuideLine{1, 1000});
    g_guide_lines.push_back(GuideLine{0, 500});
    designer::selected_index() = 0;
    // Guides count from 1 like objects. The selected index must be 0 first, because the boxes
    // belong to the object while one is selected.
    designer::current_guide() = 1;
    show_selection_position();
    EXPECT_EQ(find<NumberBox>("状左边框")->text(), "10.00 mm");
    EXPECT_FALSE(find<QWidget>("状顶边框")->isEnabled());
    find<NumberBox>("状左边框")->setText("30");
    emit find<NumberBox>("状左边框")->enter_pressed();
    EXPECT_FLOAT_EQ(g_guide_lines[1].position, 3000);
    EXPECT_EQ(find<NumberBox>("状顶边框")->text(), "0.00 mm");
    designer::current_guide() = 2;
    show_selection_position();
    EXPECT_EQ(find<NumberBox>("状顶边框")->text(), "5.00 mm");
    EXPECT_FALSE(find<QWidget>("状左边框")->isEnabled());
    designer::current_guide() = 3;  // beyond the guide lines: nothing
    find<NumberBox>("状顶边框")->setText("9");
    emit find<NumberBox>("状顶边框")->enter_pressed();
    EXPECT_FLOAT_EQ(g_guide_lines[2].position, 500);
    // Only the move of the first guide was recorded; the attempt with guide 3 leaves no undo step.
    EXPECT_EQ(host.snapshots, 1);
}

TEST_F(Panels, TypingMoreLinesThanTheEditorShowsGrowsItAndTheParagraph)
{
    // The window is shown at a size that leaves the editor room to grow below its first height.
    host.window()->resize(800, 600);
    host.window()->show();
    LabelObject o = object_of(OBJ_PARAGRAPH, {0, 0}, {5000, 600});
    host.select(o);
    host.editor->show();
    const float bottom = g_objects[1].shape.corners[1].y;
    host.reset_counts();
    // This is a write from code, yet the editor grows: the growth follows the text and not the
    // user's action. It raises the paragraph's lower edge with it but counts as no undo step of
    // its own.
    host.editor->setPlainText("one\ntwo\nthree\nfour");
    EXPECT_GT(g_objects[1].shape.corners[1].y, bottom);
    EXPECT_GE(host.editor->height(), 4 * host.editor->fontMetrics().lineSpacing());
    EXPECT_EQ(host.snapshots, 0);
    const float grown = g_objects[1].shape.corners[1].y;
    host.editor->setPlainText("one");
    EXPECT_FLOAT_EQ(g_objects[1].shape.corners[1].y, grown);  // never shrinks
}

} // namespace
} // namespace kv::panels
