// The arrangement commands over small labels: each change records one undo snapshot and
// marks the label modified; each refusal records nothing.

#include "designer/arrange_commands.h"
#include "designer/designer_canvas.h"
#include "designer/designer_state.h"
#include "designer/layer_list.h"
#include "document/display_name.h"

#include "document/globals.h"
#include "document/label_document.h"
#include "document/password.h"

#include <gtest/gtest.h>

#include <deque>

namespace kv::designer {
namespace {

// Fixture that starts each test from reset globals and a page of 40 by 25. The undo hook, the
// password prompt and the error message are replaced by members that count calls, serve queued
// answers and collect texts. Tests place objects straight into g_objects, set the current index or
// the selection, then run a command through menu() or toolbar(), which also check the undo record.
class Arrange : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_document_globals();
        reset_designer_state();
        memory_layer_list().clear();
        g_canvas = DesignerCanvas{};
        g_document_open = true;
        g_page_setup.width = 40;
        g_page_setup.height = 25;
        // The hash cost is global state, so TearDown has to put it back for tests outside this
        // fixture.
        set_password_hash_cost(1, 8192);
        // Counts the snapshots and marks the label modified, so both effects of a recorded change
        // can be checked without a real undo history.
        undo_push_stand_in() = [this] {
            ++snapshots_;
            g_modified = true;
        };
        // Answers are served in the order queued. An empty queue answers like a cancelled prompt,
        // so an unexpected question does not block the test; the titles show that it was asked.
        services().ask_password = [this](const std::string& title) -> std::optional<std::string> {
            titles_.push_back(title);
            if (answers_.empty())
                return std::nullopt;
            auto a = answers_.front();
            answers_.pop_front();
            return a;
        };
        services().show_error_message = [this](const std::string& text) { messages_.push_back(text); };
    }
    void TearDown() override
    {
        // The hook captures this fixture, so it must be gone before the fixture is destroyed.
        undo_push_stand_in() = nullptr;
        reset_password_hash_cost();
        reset_designer_state();
        reset_document_globals();
    }
    // Appends on top of the z-order. Objects count from 1, so the size after the push is the index
    // of the new object.
    int32_t add(const std::string& name, PointF a = {0, 0}, PointF b = {100, 100}, int kind = OBJ_RECTANGLE)
    {
        LabelObject o;
        o.name = name;
        o.shape.kind = kind;
        o.shape.corners = {a, b};
        g_objects.push_back(o);
        return g_objects.size();
    }
    // Joins the names from the bottom layer to the top: "ACB" means that B lies above C.
    std::string order() const
    {
        std::string s;
        for (const LabelObject& o : g_objects)
            s += o.name;
        return s;
    }
    void labels(const std::string& names)
    {
        g_objects.clear();
        for (char c : names)
            add(std::string(1, c));
        // The objects were pushed past the canvas, so the layer list must be filled here before a
        // command can be expected to keep it in step.
        g_canvas.fill_layer_combo();
    }
    // The layer list: every object from the top down, then the page.
    void expect_layer_list()
    {
        std::vector<std::string> want;
        for (int32_t i = g_objects.size(); i >= 1; --i)
            want.push_back(object_display_name(g_objects[i]));
        want.push_back(label_page_entry());
        EXPECT_EQ(memory_layer_list().entries(), want);
    }
    // Runs a layer-menu code and checks the undo record against the result.
    int menu(int code)
    {
        // Both records are cleared first, so what is checked afterwards comes from this one call.
        // Results are 0 or 1, which lets the snapshot count be compared with the result itself.
        snapshots_ = 0;
        g_modified = false;
        const int r = run_layer_menu_command(code);
        EXPECT_EQ(snapshots_, r);
        EXPECT_EQ(g_modified, r == 1);
        return r;
    }
    // Same check as menu(), but through the tool bar route, which also depends on the canvas being
    // enabled.
    int toolbar(int code)
    {
        snapshots_ = 0;
        g_modified = false;
        const int r = run_arrange_toolbar_command(code);
        EXPECT_EQ(snapshots_, r);
        EXPECT_EQ(g_modified, r == 1);
        return r;
    }
    // Returns the corners in their stored order without sorting them. An object drawn from right
    // to left has x1 greater than x2, and the tests rely on seeing that direction.
    RectF rect(int32_t i) const
    {
        const ShapeRecord& s = g_objects[i].shape;
        return {s.corners[0].x, s.corners[0].y, s.corners[1].x, s.corners[1].y};
    }

    int snapshots_ = 0;
    std::deque<std::optional<std::string>> answers_;
    std::vector<std::string> titles_, messages_;
};

// ---------------------------------------------------------------- z-order

TEST_F(Arrange, ZOrderOfTheCurrentObject)
{
    struct Case {
        int code;
        int32_t current;
        const char* want;
        int32_t want_current;
    };
    // Raising object 2 of ABCDE swaps B with C: the order becomes ACBDE and the current index 3.
    // At the top or the bottom of the stack the order and the index stay as they are.
    const Case cases[] = {
        {ARRANGE_RAISE, 2, "ACBDE", 3},   {ARRANGE_LOWER, 2, "BACDE", 1},  {ARRANGE_TO_TOP, 2, "ACDEB", 5},
        {ARRANGE_TO_BOTTOM, 2, "BACDE", 1}, {ARRANGE_RAISE, 5, "ABCDE", 5}, {ARRANGE_TO_TOP, 5, "ABCDE", 5},
        {ARRANGE_LOWER, 1, "ABCDE", 1},   {ARRANGE_TO_BOTTOM, 1, "ABCDE", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " on " << c.current);
        labels("ABCDE");
        clear_selection();
        selected_index() = c.current;
        menu(c.code);
        EXPECT_EQ(order(), c.want);
        // The current index has to follow the object to its new layer; otherwise the next command
        // would act on its neighbour.
        EXPECT_EQ(selected_index(), c.want_current);
        expect_layer_list();
    }
    // Hidden or locked: refused.
    labels("ABCDE");
    selected_index() = 2;
    g_objects[2].is_locked = true;
    for (int code : {ARRANGE_RAISE, ARRANGE_LOWER, ARRANGE_TO_TOP, ARRANGE_TO_BOTTOM})
        EXPECT_EQ(menu(code), 0);
    EXPECT_EQ(order(), "ABCDE");
}

TEST_F(Arrange, ZOrderOfTheSelection)
{
    struct Case {
        const char* what;
        const char* objects;
        int code;
        std::vector<int32_t> selection;
        const char* want;
        std::vector<int32_t> want_selection;
        int result;
    };
    // Raising {4, 5} lets f drop below d and e, which land on 5 and 6. Members already packed
    // against the end stay put while the others move: in {3, 9, 10} only c rises. Raising or
    // lowering gives 0 when no member can move. For top and bottom moves the first picked ends
    // highest, so B then D gives ACEDB, and the result is 1 even when the order stays the same.
    const Case cases[] = {
        {"raise a pair", "abcdefghij", ARRANGE_RAISE, {4, 5}, "abcfdeghij", {6, 5}, 1},
        {"raise with the top run", "abcdefghij", ARRANGE_RAISE, {3, 9, 10}, "abdcefghij", {10, 9, 4}, 1},
        {"raise the top two", "abcde", ARRANGE_RAISE, {4, 5}, "abcde", {5, 4}, 0},
        {"lower in click order", "abcdef", ARRANGE_LOWER, {2, 5}, "bacedf", {4, 1}, 1},
        {"lower with the bottom run", "abcdef", ARRANGE_LOWER, {1, 2, 4}, "abdcef", {3, 2, 1}, 1},
        {"lower the bottom two", "abcde", ARRANGE_LOWER, {2, 1}, "abcde", {2, 1}, 0},
        {"to the top, B then D", "ABCDE", ARRANGE_TO_TOP, {2, 4}, "ACEDB", {5, 4}, 1},
        {"to the top, D then B", "ABCDE", ARRANGE_TO_TOP, {4, 2}, "ACEBD", {5, 4}, 1},
        {"to the top where they are", "ABCDE", ARRANGE_TO_TOP, {5, 4}, "ABCDE", {5, 4}, 1},
        {"to the bottom, 5 then 3", "123456", ARRANGE_TO_BOTTOM, {5, 3}, "351246", {2, 1}, 1},
        {"to the bottom, 3 then 5", "123456", ARRANGE_TO_BOTTOM, {3, 5}, "531246", {2, 1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        labels(c.objects);
        clear_selection();
        // The vector is in click order, and that order decides how the members are stacked by the
        // top and bottom moves.
        selection() = c.selection;
        EXPECT_EQ(menu(c.code), c.result);
        EXPECT_EQ(order(), c.want);
        // The selection comes back sorted from the highest index down, even where nothing moved:
        // {4, 5} at the top returns as {5, 4}.
        EXPECT_EQ(selection(), c.want_selection);
        expect_layer_list();
    }
    // A locked member refuses; a hidden one moves.
    labels("ABCDE");
    selection() = {2, 3};
    g_objects[3].is_locked = true;
    EXPECT_EQ(menu(ARRANGE_TO_TOP), 0);
    g_objects[3].is_locked = false;
    g_objects[3].is_hidden = true;
    EXPECT_EQ(menu(ARRANGE_TO_TOP), 1);
    // B was picked before C, so B ends on top and the hidden C directly below it.
    EXPECT_EQ(order(), "ADECB");
}

// ---------------------------------------------------------------- alignment and centring

TEST_F(Arrange, AlignByTheRealEdges)
{
    struct Case {
        int code;
        RectF a, flipped, line;  // the targets after the command
    };
    // Targets: a rectangle, a rectangle drawn from its bottom right, a line drawn right to
    // left; reference (1000, 50)-(1200, 150) drawn from its right end.
    const Case cases[] = {
        {ARRANGE_ALIGN_LEFT, {1000, 100, 1200, 200}, {1100, 400, 1000, 300}, {1300, 600, 1000, 600}},
        {ARRANGE_ALIGN_RIGHT, {1000, 100, 1200, 200}, {1200, 400, 1100, 300}, {1200, 600, 900, 600}},
        {ARRANGE_ALIGN_TOP, {100, 50, 300, 150}, {500, 150, 400, 50}, {800, 50, 500, 50}},
        {ARRANGE_ALIGN_BOTTOM, {100, 50, 300, 150}, {500, 150, 400, 50}, {800, 150, 500, 150}},
        {ARRANGE_VERTICAL_CENTRES, {1000, 100, 1200, 200}, {1150, 400, 1050, 300}, {1250, 600, 950, 600}},
        {ARRANGE_HORIZONTAL_CENTRES, {100, 50, 300, 150}, {500, 150, 400, 50}, {800, 100, 500, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        g_objects.clear();
        // The left edge is the smaller x, not the first corner. The rectangle f has its left edge
        // at 400, so aligning to 1000 shifts both corners by 600 and keeps it drawn from the
        // bottom right.
        add("a", {100, 100}, {300, 200});
        add("f", {500, 400}, {400, 300});
        add("l", {800, 600}, {500, 600}, OBJ_LINE);
        add("r", {1200, 50}, {1000, 150});
        // The last member is the reference, so object 4 gives the edge and the first three move to
        // it.
        selection() = {1, 2, 3, 4};
        EXPECT_EQ(toolbar(c.code), 1);
        EXPECT_EQ(rect(1), c.a);
        EXPECT_EQ(rect(2), c.flipped);
        EXPECT_EQ(rect(3), c.line);
        EXPECT_EQ(rect(4), (RectF{1200, 50, 1000, 150})) << "the reference stays";
    }
    // A polygon's points move with it; a hidden member or too few members refuse.
    g_objects.clear();
    const int32_t p = add("p", {100, 100}, {300, 200}, OBJ_POLYGON);
    g_objects[p].shape.polygon.points = {{100, 100}, {300, 100}, {200, 200}};
    add("r", {1000, 0}, {1100, 50});
    selection() = {1, 2};
    EXPECT_EQ(toolbar(ARRANGE_ALIGN_LEFT), 1);
    // The left edge goes from 100 to 1000, so each point gains 900 in x and keeps its y.
    EXPECT_EQ(g_objects[p].shape.polygon.points, (std::vector<PointF>{{1000, 100}, {1200, 100}, {1100, 200}}));
    // The hidden member here is the reference itself, and that refuses the command just as a
    // hidden target would.
    g_objects[2].is_hidden = true;
    EXPECT_EQ(toolbar(ARRANGE_ALIGN_TOP), 0);
    selection() = {1};
    g_objects[2].is_hidden = false;
    EXPECT_EQ(toolbar(ARRANGE_ALIGN_TOP), 0);
}

TEST_F(Arrange, CentringOnThePage)
{
    add("r", {500, 300}, {1500, 900});
    selected_index() = 1;
    EXPECT_EQ(toolbar(ARRANGE_CENTRE_VERTICALLY), 1);
    // The page is 4000 by 2500 object units, 100 to each unit of the page setup. The centre line
    // is at x 2000, so an object 1000 wide starts at 1500. Centring vertically changes x only.
    EXPECT_EQ(rect(1), (RectF{1500, 300, 2500, 900}));
    g_objects[1].shape.corners = {PointF{500, 300}, PointF{1500, 900}};
    EXPECT_EQ(toolbar(ARRANGE_CENTRE_HORIZONTALLY), 1);
    // Centring horizontally changes y only: the middle is 1250 and the object 600 high, so its top
    // goes to 950.
    EXPECT_EQ(rect(1), (RectF{500, 950, 1500, 1550}));
    // A line drawn right to left keeps its direction.
    add("l", {3000, 100}, {1000, 100}, OBJ_LINE);
    clear_selection();
    selected_index() = 2;
    // The line already has its middle at 2000, so its corners stay the same, yet the command
    // reports success.
    EXPECT_EQ(toolbar(ARRANGE_CENTRE_VERTICALLY), 1);
    EXPECT_EQ(rect(2), (RectF{3000, 100, 1000, 100}));
    // A current object that is locked refuses before a selected object moves.
    add("s", {0, 0}, {100, 100});
    selection() = {3};
    g_objects[2].is_locked = true;
    // Object 2 is still current while object 3 is selected, so both are targets. The refusal has
    // to come before the first move, or object 3 would be shifted by a command that returns 0.
    EXPECT_EQ(toolbar(ARRANGE_CENTRE_VERTICALLY), 0);
    EXPECT_EQ(rect(3), (RectF{0, 0, 100, 100}));
    clear_selection();
    EXPECT_EQ(toolbar(ARRANGE_CENTRE_VERTICALLY), 0) << "nothing selected";
}

// ---------------------------------------------------------------- distribution and sizes

TEST_F(Arrange, Distribution)
{
    // Selected right, left, middle: the middle one moves, the selection runs left to right.
    add("c", {500, 0}, {600, 50});
    add("a", {0, 0}, {100, 50});
    add("b", {150, 0}, {250, 50});
    selection() = {1, 2, 3};
    EXPECT_EQ(toolbar(ARRANGE_DISTRIBUTE_HORIZONTALLY), 1);
    // The span from 0 to 600 less three widths of 100 leaves 300, so each gap is 150. The outer
    // two stay and b starts at 100 + 150 = 250.
    EXPECT_EQ(rect(3), (RectF{250, 0, 350, 50}));
    // The selection is rewritten in left to right order: a, b, c have the indices 2, 3, 1.
    EXPECT_EQ(selection(), (std::vector<int32_t>{2, 3, 1}));
    // The reference of an equal size is now the right one.
    g_objects[1].shape.corners[1].x = 700;
    // Equal sizes use the last member as reference. After the distribution this is object 1, now
    // 200 wide, although it was the first one selected.
    EXPECT_EQ(toolbar(ARRANGE_SAME_WIDTH), 1);
    EXPECT_EQ(rect(2).x2 - rect(2).x1, 200);

    // Vertically the tops land on whole units.
    g_objects.clear();
    add("a", {0, 0}, {50, 100.5f});
    add("b", {0, 300}, {50, 400});
    add("c", {0, 900}, {50, 1000});
    selection() = {1, 2, 3};
    EXPECT_EQ(toolbar(ARRANGE_DISTRIBUTE_VERTICALLY), 1);
    // The heights add up in whole units to 300: gap 350, the middle top at trunc(100.5 + 350).
    EXPECT_EQ(rect(2), (RectF{0, 450, 50, 550}));
    // Two objects are too few; a locked one refuses.
    selection() = {1, 2};
    EXPECT_EQ(toolbar(ARRANGE_DISTRIBUTE_VERTICALLY), 0);
    selection() = {1, 2, 3};
    g_objects[3].is_locked = true;
    EXPECT_EQ(toolbar(ARRANGE_DISTRIBUTE_HORIZONTALLY), 0);

    // The unreached spacings: four left edges from 0 to 100 at a float step.
    g_objects.clear();
    for (float x : {0.0f, 100.0f, 10.0f, 20.0f})
        add("x", {x, 0}, {x + 5, 5});
    selection() = {1, 2, 3, 4};
    g_canvas.space_left_edges_evenly();
    // The left edges 0, 10, 20 and 100 belong to the objects 1, 3, 4 and 2, and the selection
    // takes that order.
    EXPECT_EQ(selection(), (std::vector<int32_t>{1, 3, 4, 2}));
    EXPECT_EQ(rect(3).x1, 33);
    // The step is 100 / 3, so the inner edges fall at 33.33 and 66.67. The fraction is cut off
    // rather than rounded, which gives 66 and not 67.
    EXPECT_EQ(rect(4).x1, 66);
    EXPECT_EQ(rect(3).x2 - rect(3).x1, 5) << "widths stay up to the snapped fraction";
}

TEST_F(Arrange, EqualSizes)
{
    add("a", {0, 0}, {100, 100});
    const int32_t poly = add("p", {0, 0}, {100, 50}, OBJ_POLYGON);
    g_objects[poly].shape.polygon.points = {{0, 0}, {100, 0}, {50, 50}};
    add("r", {500, 500}, {300, 800}, OBJ_LINE);  // drawn right to left
    selection() = {1, 2, 3};
    EXPECT_EQ(toolbar(ARRANGE_SAME_SIZE), 1);
    // Sizes are signed. The reference runs from x 500 to 300, a width of -200, so the target keeps
    // its first corner and gets its second at (-200, 300), taking over the drawing direction.
    EXPECT_EQ(rect(1), (RectF{0, 0, -200, 300}));
    // Points are scaled from the first corner by the new size over the old: -200 / 100 = -2 in x
    // and 300 / 50 = 6 in y. So (50, 50) becomes (-100, 300).
    EXPECT_EQ(g_objects[poly].shape.polygon.points, (std::vector<PointF>{{0, 0}, {-200, 0}, {-100, 300}}));
    EXPECT_EQ(rect(3), (RectF{500, 500, 300, 800}));
    struct Case {
        int kind;
        int code;
        int result;
    };
    // The kind of the target decides. A barcode refuses a new width, and so also an equal size,
    // but takes a height; a 2D barcode refuses both width and height, while a text takes a width.
    const Case cases[] = {
        {OBJ_BARCODE, ARRANGE_SAME_WIDTH, 0},    {OBJ_BARCODE, ARRANGE_SAME_SIZE, 0},
        {OBJ_BARCODE, ARRANGE_SAME_HEIGHT, 1},   {OBJ_2D_BARCODE, ARRANGE_SAME_HEIGHT, 0},
        {OBJ_2D_BARCODE, ARRANGE_SAME_WIDTH, 0}, {OBJ_TEXT, ARRANGE_SAME_WIDTH, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.code);
        g_objects.clear();
        add("b", {0, 0}, {100, 100}, c.kind);
        // The reference is a plain rectangle in each case, so a refusal can only come from the
        // kind of the first object.
        add("r", {0, 0}, {300, 400});
        selection() = {1, 2};
        EXPECT_EQ(toolbar(c.code), c.result);
    }
}

// ---------------------------------------------------------------- nudge

TEST_F(Arrange, NudgeSteps)
{
    add("a", {1000, 1000}, {2000, 1500});
    selected_index() = 1;
    // A step with a fraction shows where the rounding happens: a plain key moves by 12, and with
    // Shift by 5 * 12.5 = 62.5 cut to 62, not by 5 * 12 = 60.
    g_nudge_step = 12.5f;
    struct Case {
        int key, modifier;
        float dx, dy;
    };
    // The keys are 37 left, 38 up, 39 right and 40 down, with y growing downwards. Negative
    // offsets lose their fraction towards zero as well, so left gives -12 and not -13.
    const Case cases[] = {{39, 0, 12, 0}, {39, KEYS_SHIFT_ONLY, 62, 0}, {37, 0, -12, 0}, {38, 0, 0, -12}, {40, 0, 0, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The moves add up from case to case, so each one is measured from where the last left the
        // object.
        const RectF before = rect(1);
        snapshots_ = 0;
        EXPECT_EQ(nudge_command(c.key, c.modifier), 1);
        EXPECT_EQ(rect(1), (RectF{before.x1 + c.dx, before.y1 + c.dy, before.x2 + c.dx, before.y2 + c.dy}));
        EXPECT_EQ(snapshots_, 1);
    }
    // Other keys, a locked current object, a locked member: nothing.
    snapshots_ = 0;
    // 41 is the first code past the arrow keys.
    EXPECT_EQ(nudge_command(41, 0), 0);
    g_objects[1].is_locked = true;
    EXPECT_EQ(nudge_command(39, 0), 0);
    add("b");
    clear_selection();
    selection() = {1, 2};
    EXPECT_EQ(nudge_command(39, 0), 0);
    EXPECT_EQ(snapshots_, 0);

    // A current guide line takes the key, and its move is recorded.
    g_guide_lines.push_back(GuideLine{1, 500});
    current_guide() = 1;
    const RectF b = rect(2);
    // The result stays 0 because no object moved. nudge_command notices the new guide position by
    // comparing it with the one before, and that is what triggers the snapshot.
    EXPECT_EQ(nudge_command(39, 0), 0);
    EXPECT_EQ(g_guide_lines[1].position, 512);
    EXPECT_EQ(rect(2), b);
    EXPECT_EQ(snapshots_, 1);
    // The up key leaves the position of a vertical guide as it was, so the comparison finds no
    // change and nothing is recorded.
    EXPECT_EQ(nudge_command(38, 0), 0) << "across a vertical line";
    EXPECT_EQ(snapshots_, 1);
}

// ---------------------------------------------------------------- delete

TEST_F(Arrange, DeleteKeepsTheLayerListAndTheSelection)
{
    labels("ABCDE");
    selected_index() = 2;
    snapshots_ = 0;
    EXPECT_EQ(delete_command(), 1);
    EXPECT_EQ(order(), "ACDE");
    EXPECT_EQ(snapshots_, 1);
    expect_layer_list();
    // The list counts from 0: E, D, C and A take the entries 0 to 3, and the page comes after them
    // at 4.
    EXPECT_EQ(memory_layer_list().current(), 4) << "the label page";

    // A selection with a locked member deletes nothing; a hidden one is deleted.
    selection() = {1, 3};
    g_objects[3].is_locked = true;
    EXPECT_EQ(delete_command(), 0);
    g_objects[3].is_locked = false;
    g_objects[3].is_hidden = true;
    EXPECT_EQ(delete_command(), 1);
    EXPECT_EQ(order(), "CE");
    EXPECT_TRUE(selection().empty());
    expect_layer_list();

    // Nothing selected: nothing recorded.
    snapshots_ = 0;
    EXPECT_EQ(delete_command(), 0);
    EXPECT_EQ(snapshots_, 0);
    // A hidden current object is refused.
    selected_index() = 1;
    g_objects[1].is_hidden = true;
    EXPECT_EQ(delete_command(), 0);
    EXPECT_EQ(order(), "CE");

    // A guide line goes first and is recorded.
    g_guide_lines.push_back(GuideLine{0, 100});
    current_guide() = 1;
    selected_index() = 2;
    // Object 2 is current too, but the guide line takes the command. The result is 0 because no
    // object was deleted, while the snapshot still records the lost guide.
    EXPECT_EQ(delete_command(), 0);
    EXPECT_EQ(g_guide_lines.size(), 0);
    EXPECT_EQ(order(), "CE");
    // The count was last cleared before the two refused deletions, so 1 also proves that neither
    // of them recorded anything.
    EXPECT_EQ(snapshots_, 1);
}

TEST_F(Arrange, DeletingTheQuantitySourceSwitchesItsBindingOff)
{
    // Deleted as the current object, as part of a selection, or cut.
    for (const char* path : {"current", "selection", "cut"}) {
        SCOPED_TRACE(path);
        const std::string how = path;
        g_objects.clear();
        add("□矩形1");
        add("＠数据源1", {0, 0}, {10, 10}, OBJ_DATA_SOURCE);
        g_print_settings.quantity.from_field = 1;
        g_print_settings.quantity.copies = 7;
        g_print_settings.quantity.source_name = "＠数据源1";
        clear_selection();
        if (how == "current")
            selected_index() = 2;
        else
            selection() = {1, 2};
        // Cutting goes straight to the canvas and not through delete_command, so switching the
        // binding off cannot rest on the follow-up in delete_command alone.
        if (how == "cut")
            EXPECT_TRUE(g_canvas.cut_selection());
        else
            EXPECT_EQ(delete_command(), 1);
        // As the current object only the source is deleted and the rectangle stays; the selection
        // holds both objects.
        EXPECT_EQ(g_objects.size(), how == "current" ? 1 : 0);
        EXPECT_EQ(g_print_settings.quantity.from_field, 0);
        // The copy count of 7 falls back to 1 together with the binding.
        EXPECT_EQ(g_print_settings.quantity.copies, 1);
    }
    // Another source keeps the binding.
    g_objects.clear();
    add("＠数据源1", {0, 0}, {10, 10}, OBJ_DATA_SOURCE);
    add("＠数据源2", {0, 0}, {10, 10}, OBJ_DATA_SOURCE);
    g_print_settings.quantity.from_field = 1;
    g_print_settings.quantity.copies = 7;
    // The binding is matched by source name: it points to the second source, so deleting the first
    // must leave the copies at 7.
    g_print_settings.quantity.source_name = "＠数据源2";
    clear_selection();
    selected_index() = 1;
    EXPECT_EQ(delete_command(), 1);
    EXPECT_EQ(g_print_settings.quantity.from_field, 1);
    EXPECT_EQ(g_print_settings.quantity.copies, 7);
    // The panel's delete finds its source by name, and only a data source.
    g_objects.clear();
    // This one has the name of a source but the default kind, a rectangle, so the lookup by name
    // must pass over it.
    add("＠数据源1");
    add("＠数据源2", {0, 0}, {10, 10}, OBJ_DATA_SOURCE);
    EXPECT_EQ(delete_data_source_named("＠数据源1"), 0) << "no longer a data source";
    EXPECT_EQ(delete_data_source_named("＠数据源2"), 1);
    EXPECT_EQ(order(), "＠数据源1");
}

// ---------------------------------------------------------------- flags and passwords

TEST_F(Arrange, FlagsAndTheirRefusals)
{
    struct Case {
        const char* what;
        int code;
        bool locked, hidden, not_printable;
        int result;
    };
    // For a single current object, setting a flag it already has gives 0. A lock also blocks the
    // hide and print flags. Locking and unlocking do not look at visibility, so a hidden object
    // can be locked and unlocked.
    const Case cases[] = {
        {"hide", ARRANGE_HIDE, false, false, false, 1},
        {"hide a hidden one", ARRANGE_HIDE, false, true, false, 0},
        {"hide a locked one", ARRANGE_HIDE, true, false, false, 0},
        {"show a hidden one", ARRANGE_SHOW, false, true, false, 1},
        {"show a visible one", ARRANGE_SHOW, false, false, false, 0},
        {"lock a hidden one", ARRANGE_LOCK, false, true, false, 1},
        {"lock a locked one", ARRANGE_LOCK, true, false, false, 0},
        {"unlock", ARRANGE_UNLOCK, true, true, false, 1},
        {"unlock an unlocked one", ARRANGE_UNLOCK, false, false, false, 0},
        {"not printable", ARRANGE_NOT_PRINTABLE, false, false, false, 1},
        {"not printable again", ARRANGE_NOT_PRINTABLE, false, false, true, 0},
        {"printable on a locked one", ARRANGE_PRINTABLE, true, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_objects.clear();
        add("a");
        g_objects[1].is_locked = c.locked;
        g_objects[1].is_hidden = c.hidden;
        g_objects[1].not_printable = c.not_printable;
        clear_selection();
        selected_index() = 1;
        // menu() checks the undo record as well, so each refusal in the table is also shown to
        // leave the label unmodified.
        EXPECT_EQ(menu(c.code), c.result);
    }
    // "不打印" again on a selection changes nothing yet reports success.
    g_objects.clear();
    add("a");
    add("b");
    g_objects[1].not_printable = true;
    clear_selection();
    selection() = {1, 2};
    EXPECT_EQ(menu(ARRANGE_NOT_PRINTABLE), 1);
    EXPECT_TRUE(g_objects[2].not_printable);
    // Every target is tested first: a locked member keeps the current object as it was.
    add("c");
    selection() = {2};
    // The current object 3 is not in the selection, yet both count as targets.
    selected_index() = 3;
    g_objects[2].is_locked = true;
    EXPECT_EQ(menu(ARRANGE_HIDE), 0);
    EXPECT_FALSE(g_objects[3].is_hidden);
}

TEST_F(Arrange, PasswordLockAndUnlock)
{
    add("a");
    selected_index() = 1;
    // Typed twice; two different entries lock nothing.
    answers_ = {std::string("secret"), std::string("secrte")};
    EXPECT_EQ(menu(ARRANGE_PASSWORD_LOCK), 0);
    EXPECT_FALSE(g_objects[1].is_locked);
    ASSERT_EQ(messages_.size(), 1u);
    answers_ = {std::string("secret"), std::string("secret")};
    EXPECT_EQ(menu(ARRANGE_PASSWORD_LOCK), 1);
    EXPECT_TRUE(g_objects[1].is_locked);
    EXPECT_TRUE(is_password_hash(g_objects[1].lock_password)) << "never the password itself";
    // The stored text is a hash, so it has to be tested through check_password; comparing it with
    // the typed password would fail.
    EXPECT_TRUE(check_password(g_objects[1].lock_password, "secret"));

    // A password-locked object takes no palette colour.
    const ShapeRecord shape = g_objects[1].shape;
    snapshots_ = 0;
    // True means only that an object was current, which keeps the caller from colouring the page
    // instead. The refusal shows in the unchanged shape and the missing snapshot.
    EXPECT_TRUE(palette_colour_for_current(0x0000FF, true));
    EXPECT_EQ(g_objects[1].shape, shape);
    EXPECT_EQ(snapshots_, 0);

    // A wrong answer, then the right one.
    messages_.clear();
    // Unlocking asks once, unlike locking, so one answer is queued.
    answers_ = {std::string("guess")};
    EXPECT_EQ(menu(ARRANGE_UNLOCK), 0);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "密码输入错误！");
    EXPECT_TRUE(g_objects[1].is_locked);
    answers_ = {std::nullopt};
    EXPECT_EQ(menu(ARRANGE_UNLOCK), 0) << "cancelled";
    answers_ = {std::string("secret")};
    EXPECT_EQ(menu(ARRANGE_UNLOCK), 1);
    EXPECT_FALSE(g_objects[1].is_locked);
    // The hash is removed with the lock, so a later plain lock does not inherit the old password.
    EXPECT_TRUE(g_objects[1].lock_password.empty());

    // An empty entry is a plain lock: the unlock asks nothing.
    answers_ = {std::string(), std::string()};
    EXPECT_EQ(menu(ARRANGE_PASSWORD_LOCK), 1);
    EXPECT_TRUE(g_objects[1].lock_password.empty());
    titles_.clear();
    EXPECT_EQ(menu(ARRANGE_UNLOCK), 1);
    // No title was collected, which proves that the prompt never opened.
    EXPECT_TRUE(titles_.empty());

    // A selection with a password-locked member: neither lock nor unlock touches it.
    add("b");
    g_objects[2].is_locked = true;
    // The hash is planted directly, so that object 2 is password-locked while object 1 has no lock
    // at all.
    g_objects[2].lock_password = *make_password_hash("x");
    clear_selection();
    selection() = {1, 2};
    titles_.clear();
    EXPECT_EQ(menu(ARRANGE_PASSWORD_LOCK), 0);
    EXPECT_EQ(menu(ARRANGE_UNLOCK), 0);
    // With no answers queued a prompt would look cancelled and also give 0. The empty title list
    // is what shows that the refusal came before any question.
    EXPECT_TRUE(titles_.empty());
    EXPECT_FALSE(g_objects[1].is_locked);
}

// ---------------------------------------------------------------- palette

TEST_F(Arrange, PaletteColoursByKind)
{
    const int32_t red = 0x0000FF, none = COLOUR_NONE;
    // Builds a fresh object of the kind, applies one pick and reads back the one colour that field
    // selects. recorded is separate from want, because a pick can be recorded without changing the
    // colour that is read.
    const auto check = [&](int kind, bool first, int32_t colour, auto field, int32_t want, bool recorded) {
        SCOPED_TRACE(testing::Message() << "kind " << kind << (first ? " first" : " second"));
        g_objects.clear();
        add("o", {0, 0}, {10, 10}, kind);
        selected_index() = 1;
        snapshots_ = 0;
        EXPECT_TRUE(palette_colour_for_current(colour, first));
        EXPECT_EQ(field(g_objects[1].shape), want);
        // palette_colour_for_current pushes no snapshot itself, so the one counted here comes from
        // the canvas call beneath it.
        EXPECT_EQ(snapshots_, recorded ? 1 : 0);
    };
    check(OBJ_RECTANGLE, true, red, [](const ShapeRecord& s) { return s.rectangle.fill_colour; }, red, true);
    check(OBJ_RECTANGLE, true, none, [](const ShapeRecord& s) { return s.rectangle.fill_colour; }, none, true);
    check(OBJ_RECTANGLE, false, red, [](const ShapeRecord& s) { return s.rectangle.border_colour; }, red, true);
    check(OBJ_ELLIPSE, true, red, [](const ShapeRecord& s) { return s.ellipse.fill_colour; }, red, true);
    check(OBJ_DIAMOND, false, red, [](const ShapeRecord& s) { return s.diamond.border_colour; }, red, true);
    // The first button leaves the line colour at 0 but still records a snapshot; the second button
    // is the one that colours a line.
    check(OBJ_LINE, true, red, [](const ShapeRecord& s) { return s.line.colour; }, 0, true);
    check(OBJ_LINE, false, red, [](const ShapeRecord& s) { return s.line.colour; }, red, true);
    check(OBJ_CURVE, false, red, [](const ShapeRecord& s) { return s.curve.colour; }, red, true);
    check(OBJ_POLYGON, true, red, [](const ShapeRecord& s) { return s.polygon.fill_colour; }, red, true);
    check(OBJ_PICTURE, false, none, [](const ShapeRecord& s) { return s.picture.transparent_colour; }, none, true);
    // The foreground of a paragraph or barcode cannot be set to no colour: the pick is dropped,
    // the value stays 0 and nothing is recorded. A rectangle fill accepts the same pick.
    check(OBJ_PARAGRAPH, true, none, [](const ShapeRecord& s) { return s.paragraph.text_colour; }, 0, false);
    check(OBJ_PARAGRAPH, false, red, [](const ShapeRecord& s) { return s.paragraph.back_colour; }, red, true);
    check(OBJ_BARCODE, true, none, [](const ShapeRecord& s) { return s.barcode.fore_colour; }, 0, false);
    check(OBJ_BARCODE, true, red, [](const ShapeRecord& s) { return s.barcode.fore_colour; }, red, true);
    check(OBJ_TEXT, false, red, [](const ShapeRecord& s) { return s.text.back_colour; }, red, true);
    check(OBJ_2D_BARCODE, true, none, [](const ShapeRecord& s) { return s.barcode_2d.fore_colour; }, 0, false);
    check(OBJ_2D_BARCODE, false, red, [](const ShapeRecord& s) { return s.barcode_2d.back_colour; }, red, true);
    // A filled rectangle without a gradient takes both colours from either button.
    check(OBJ_FILLED_RECT, false, red, [](const ShapeRecord& s) { return s.filled_rect.colours[0]; }, red, true);
    // No object current: the page colour is the caller's.
    clear_selection();
    EXPECT_FALSE(palette_colour_for_current(red, true));
}

} // namespace
} // namespace kv::designer
