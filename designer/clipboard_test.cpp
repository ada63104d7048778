#include <gtest/gtest.h>

#include "designer/designer_canvas.h"
#include "designer/designer_state.h"
#include "designer/layer_list.h"
#include "document/globals.h"
#include "document/label_limits.h"

#include <string>
#include <vector>

namespace kv::designer {
namespace {

// The service callbacks capture this fixture, so they must not be called once the test has ended.
// SetUp installs them anew for each test.
class Clipboard : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_document_globals();
        reset_designer_state();
        // With no list installed, layer entries go to the in-memory list, which the cut cases read
        // back.
        set_layer_list(nullptr);
        memory_layer_list().clear();
        services().redraw = [] {};
        services().inplace_editor_visible = [this] { return editor_visible; };
        services().clear_clipboard_setting = [this] { return clear_setting; };
        services().show_paste_icon = [this](bool on) { paste_icon = on ? 'E' : 'G'; };
        services().load_properties_to_panel = [this](int kind) { panel_kind = kind; };
        // The clipboard outlives reset_document_globals, as the test with two labels relies on, so
        // it has to be emptied separately.
        g_canvas.clipboard_record = {};
        g_canvas.clipboard_array.clear();
    }
    void TearDown() override
    {
        g_canvas.clipboard_record = {};
        g_canvas.clipboard_array.clear();
        reset_designer_state();
        reset_document_globals();
    }

    bool editor_visible = false;
    bool clear_setting = false;
    // '-' stands until the service is called. A test can so tell "not called" from a call with
    // false, which writes 'G'.
    char paste_icon = '-';
    int panel_kind = -1;
};

// The box is 500 wide and runs from y 10 to 300; x only shifts it, so objects made with different
// x have different corners.
LabelObject object(int kind, const std::string& name, float x = 0)
{
    LabelObject o;
    o.name = name;
    o.shape.kind = kind;
    o.shape.corners = {PointF{x, 10}, PointF{x + 500, 300}};
    return o;
}

std::vector<std::string> names(const OneBased<LabelObject>& objects)
{
    std::vector<std::string> out;
    for (const LabelObject& o : objects)
        out.push_back(o.name);
    return out;
}

// A label of lines A, B, C (C on top), then the case's changes.
void three_lines()
{
    // The list is cleared first because table rows call this repeatedly within one test. The names
    // A, B and C differ from the generated ones, so a renumbering shows up in the label's names.
    g_objects.clear();
    g_objects.push_back(object(OBJ_LINE, "A", 0));
    g_objects.push_back(object(OBJ_LINE, "B", 100));
    g_objects.push_back(object(OBJ_LINE, "C", 200));
}

// A refused row must keep the record "old" and the array x, y. A single current object replaces
// the record and empties the array. Anything else fills the array and sets only the record's kind
// to OBJ_NONE, which is why those rows still expect the name "old".
TEST_F(Clipboard, CopyAndCutStatesAsOneTable)
{
    struct Case {
        const char* name;
        int32_t current;
        std::vector<int32_t> selection;
        // Runs before the current object and the selection are set, and reaches objects by their
        // index in the three-line label.
        std::function<void()> prepare;  // on top of three lines
        bool cut;
        bool result;
        // What the clipboard holds afterwards: the record's name and kind, the array's names.
        std::string record_name;
        int record_kind;
        std::vector<std::string> array;
        std::vector<std::string> label_after;
    };
    const std::function<void()> none = [] {};
    // Selection {3, 1} shows the difference in order: a copy holds C, A, while a cut sorts to 1, 3
    // and holds A, C. The cut then erases 3 before 1, so the lower index stays valid, and the
    // remaining B is renumbered to ＼直线1.
    const Case cases[] = {
        {"nothing selected, copy", 0, {}, none, false, false, "old", OBJ_LINE, {"x", "y"}, {"A", "B", "C"}},
        {"nothing selected, cut", 0, {}, none, true, false, "old", OBJ_LINE, {"x", "y"}, {"A", "B", "C"}},
        {"one object, copy", 2, {}, none, false, true, "B", OBJ_LINE, {}, {"A", "B", "C"}},
        {"one object, cut renumbers the rest", 2, {}, none, true, true, "B", OBJ_LINE, {},
         {"＼直线1", "＼直线2"}},
        {"hidden current, copy", 2, {}, [] { g_objects[2].is_hidden = true; }, false, false, "old", OBJ_LINE,
         {"x", "y"}, {"A", "B", "C"}},
        {"hidden current, cut leaves the clipboard", 2, {}, [] { g_objects[2].is_hidden = true; }, true, false,
         "old", OBJ_LINE, {"x", "y"}, {"A", "B", "C"}},
        {"locked current, cut", 1, {}, [] { g_objects[1].is_locked = true; }, true, false, "old", OBJ_LINE,
         {"x", "y"}, {"A", "B", "C"}},
        {"paragraph being edited, copy", 3, {}, [] { g_objects[3].shape.kind = OBJ_PARAGRAPH; }, false, false,
         "old", OBJ_LINE, {"x", "y"}, {"A", "B", "C"}},
        {"text while the editor shows, copy", 3, {}, [] { g_objects[3].shape.kind = OBJ_TEXT; }, false, true, "C",
         OBJ_TEXT, {}, {"A", "B", "C"}},
        {"selection top first, copy keeps its order", 0, {3, 1}, none, false, true, "old", OBJ_NONE, {"C", "A"},
         {"A", "B", "C"}},
        {"selection top first, cut takes drawing order", 0, {3, 1}, none, true, true, "old", OBJ_NONE,
         {"A", "C"}, {"＼直线1"}},
        {"selection with a locked object, cut", 0, {1, 2}, [] { g_objects[2].is_locked = true; }, true, false,
         "old", OBJ_LINE, {"x", "y"}, {"A", "B", "C"}},
        {"hidden objects in a selection pass", 0, {1, 2}, [] { g_objects[1].is_hidden = g_objects[2].is_hidden = true; },
         false, true, "old", OBJ_NONE, {"A", "B"}, {"A", "B", "C"}},
        {"one selected object goes to the array", 0, {2}, none, false, true, "old", OBJ_NONE, {"B"},
         {"A", "B", "C"}},
        {"current and selection, copy takes both", 1, {3}, none, false, true, "old", OBJ_NONE, {"A", "C"},
         {"A", "B", "C"}},
        {"current and selection, cut takes both", 3, {2, 1}, none, true, true, "old", OBJ_NONE, {"A", "B", "C"},
         {}},
        {"current hidden with a selection, copy", 1, {3}, [] { g_objects[1].is_hidden = true; }, false, false,
         "old", OBJ_LINE, {"x", "y"}, {"A", "B", "C"}},
        {"stale indexes are left out", 0, {2, 7, -1}, none, true, true, "old", OBJ_NONE, {"B"},
         {"＼直线1", "＼直线2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        three_lines();
        // The row's name decides this: the two rows containing "edit" run with the editor visible.
        // Renaming a row can therefore change what it tests.
        editor_visible = std::string(c.name).find("edit") != std::string::npos;
        c.prepare();
        // Record and array are both filled, a state store() does not leave behind, so that a
        // change to either half is noticed.
        g_canvas.clipboard_record = object(OBJ_LINE, "old");
        g_canvas.clipboard_array.clear();
        g_canvas.clipboard_array.push_back(object(OBJ_LINE, "x"));
        g_canvas.clipboard_array.push_back(object(OBJ_LINE, "y"));
        selected_index() = c.current;
        selection() = c.selection;

        const bool result = c.cut ? g_canvas.cut_selection() : g_canvas.copy_selection();
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(g_canvas.clipboard_record.name, c.record_name);
        EXPECT_EQ(g_canvas.clipboard_record.shape.kind, c.record_kind);
        EXPECT_EQ(names(g_canvas.clipboard_array), c.array);
        EXPECT_EQ(names(g_objects), c.label_after);
        // Holds for every row: a refusal leaves the old content, and a success puts at least one
        // object in.
        EXPECT_TRUE(g_canvas.can_paste());
        if (c.cut && c.result) {
            EXPECT_EQ(selected_index(), 0);
            EXPECT_TRUE(selection().empty());
            // The label-page entry, last in the layer list, is selected.
            EXPECT_EQ(memory_layer_list().current(), memory_layer_list().count() - 1);
        } else {
            // A copy, or a cut that was refused, moves neither the current object nor the
            // selection.
            EXPECT_EQ(selected_index(), c.current);
            EXPECT_EQ(selection(), c.selection);
        }
    }
}

// Pasting one object makes it current and leaves the selection alone; pasting from the array
// selects the new objects and leaves the current one alone. With objects 2 and 3 copied while 1 is
// current, the copies land at 4 and 5, the selection becomes {4, 5} and 1 stays current.
TEST_F(Clipboard, PasteStatesAsOneTable)
{
    struct Case {
        const char* name;
        std::vector<int32_t> copy_selection;  // empty: copy the current object 1
        int32_t current_at_paste;
        std::vector<int32_t> selection_at_paste;
        int pastes;
        bool result;
        std::vector<std::string> label_after;
        int32_t current_after;
        std::vector<int32_t> selection_after;
    };
    const Case cases[] = {
        {"one object lands on top with the next number", {}, 1, {}, 1, true,
         {"＼直线1", "＼直线2", "＼直线3", "＼直线4"}, 4, {}},
        {"twice gives two more copies", {}, 1, {}, 2, true,
         {"＼直线1", "＼直线2", "＼直线3", "＼直线4", "＼直线5"}, 5, {}},
        {"several objects while another is current", {2, 3}, 1, {}, 1, true,
         {"＼直线1", "＼直线2", "＼直线3", "＼直线4", "＼直线5"}, 1, {4, 5}},
        {"one object keeps an earlier selection", {}, 0, {2, 3}, 1, true,
         {"＼直线1", "＼直线2", "＼直线3", "＼直线4"}, 4, {2, 3}},
        {"a paragraph being edited refuses", {}, 2, {}, 1, false, {"A", "B", "C"}, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        three_lines();
        editor_visible = false;
        // Selects which half of the clipboard gets filled: a current object without a selection
        // goes to the record, a selection without a current object to the array.
        selected_index() = c.copy_selection.empty() ? 1 : 0;
        selection() = c.copy_selection;
        ASSERT_TRUE(g_canvas.copy_selection());
        // Object 2 turns into the edited paragraph only after object 1 was copied. The clipboard
        // is thus full, and the refusal comes from the editor alone.
        if (std::string(c.name).find("paragraph") != std::string::npos) {
            g_objects[2].shape.kind = OBJ_PARAGRAPH;
            editor_visible = true;
        }
        selected_index() = c.current_at_paste;
        selection() = c.selection_at_paste;
        // A second paste reads the same clipboard again, since pasting does not use it up.
        for (int i = 0; i < c.pastes; ++i)
            EXPECT_EQ(g_canvas.paste(), c.result);
        EXPECT_EQ(names(g_objects), c.label_after);
        EXPECT_EQ(selected_index(), c.current_after);
        EXPECT_EQ(selection(), c.selection_after);
        // Pasted objects lie exactly over the copied ones.
        if (c.result && c.copy_selection.empty()) {
            // In these rows object 1 was the one copied, and paste adds no offset.
            EXPECT_EQ(g_objects.last().shape.corners, g_objects[1].shape.corners);
        }
    }
}

TEST_F(Clipboard, EmptyClipboardPastesNothing)
{
    EXPECT_FALSE(g_canvas.can_paste());
    // A record that names an object but holds none is nothing to paste either.
    g_canvas.clipboard_record.name = "＼直线2";
    // Only the record's kind counts, not its name.
    EXPECT_FALSE(g_canvas.can_paste());
    three_lines();
    selection() = {1};
    EXPECT_FALSE(g_canvas.paste());
    EXPECT_EQ(g_objects.size(), 3);
    // The refusal comes before paste clears the selection, so the selection survives.
    EXPECT_EQ(selection(), (std::vector<int32_t>{1}));
}

// A label holding as many objects as a label file takes gets no more: a paste or a
// copy that would pass the bound is refused with its message and adds nothing, one that
// reaches the bound is made.
TEST_F(Clipboard, NothingIsAddedPastTheObjectsALabelFileTakes)
{
    std::vector<std::string> messages;
    services().show_error_message = [&](const std::string& text) { messages.push_back(text); };
    // One place is left: the two objects of the array do not fit and neither is added, while the
    // single record afterwards fits exactly.
    g_objects.storage().assign(MAX_LABEL_OBJECTS - 1, object(OBJ_LINE, "line"));
    g_canvas.clipboard_array = {object(OBJ_LINE, "one"), object(OBJ_LINE, "two")};
    EXPECT_FALSE(g_canvas.paste());
    EXPECT_EQ(g_objects.size(), MAX_LABEL_OBJECTS - 1);
    EXPECT_EQ(messages, std::vector<std::string>{"标签的对象已达上限，不能再添加对象！"});

    g_canvas.clipboard_array.clear();
    g_canvas.clipboard_record = object(OBJ_LINE, "one");
    EXPECT_TRUE(g_canvas.paste());
    EXPECT_EQ(g_objects.size(), MAX_LABEL_OBJECTS);
    EXPECT_EQ(messages.size(), 1u);

    // The label is now full, so both duplicate calls return 0 and paste returns false. These three
    // refusals bring the messages from one to four.
    selected_index() = 1;
    EXPECT_EQ(g_canvas.duplicate_current(), 0);
    selection() = {1, 2};
    EXPECT_EQ(g_canvas.duplicate_selection(), 0);
    EXPECT_FALSE(g_canvas.paste());
    EXPECT_EQ(g_objects.size(), MAX_LABEL_OBJECTS);
    EXPECT_EQ(messages.size(), 4u);
}

// A data source made for an export or by the wizard is an object too: a full label
// refuses it like a paste.
TEST_F(Clipboard, NoDataSourceIsAddedToAFullLabel)
{
    std::vector<std::string> messages;
    services().show_error_message = [&](const std::string& text) { messages.push_back(text); };
    // The storage is filled directly, which skips the check on room that is under test.
    g_objects.storage().assign(MAX_LABEL_OBJECTS, object(OBJ_LINE, "line"));
    g_canvas.add_data_source_object(DataSourceProps{});
    EXPECT_EQ(g_objects.size(), MAX_LABEL_OBJECTS);
    EXPECT_EQ(messages, std::vector<std::string>{"标签的对象已达上限，不能再添加对象！"});
}

TEST_F(Clipboard, ObjectsMoveToAnotherLabelAndKeepTheirSource)
{
    // Label one: a source and a text bound to it.
    LabelObject source = object(OBJ_DATA_SOURCE, "＠数据源1");
    source.shape.data_source.kind = SRC_TEXT;
    source.shape.data_source.text.path = "one.txt";
    LabelObject bound = object(OBJ_TEXT, "Ｔ文字1");
    bound.shape.text.content_mode = CONTENT_FIELD;
    bound.shape.text.binding.source_name = "＠数据源1";
    g_objects.push_back(source);
    g_objects.push_back(bound);
    selection() = {1, 2};
    ASSERT_TRUE(g_canvas.copy_selection());
    // Changes the label's text after the copy; the pasted text must not show it, which proves that
    // the clipboard holds its own data.
    g_objects[2].shape.text.binding.field_name = "changed later";

    // Label two, opened next, has a source of the same name and a text bound to it.
    reset_document_globals();
    clear_selection();
    // The same name with another kind makes the clash: a binding by name alone would reach this
    // source instead of the pasted one.
    LabelObject other = object(OBJ_DATA_SOURCE, "＠数据源1");
    other.shape.data_source.kind = SRC_EXCEL;
    LabelObject own = bound;
    g_objects.push_back(other);
    g_objects.push_back(own);
    ASSERT_TRUE(g_canvas.paste());

    // The pasted pair lands at 3 and 4. Its source first gets a temporary name that the pasted
    // text follows, and renumbering then turns both into ＠数据源2, while text 2 stays with ＠数据源1.
    EXPECT_EQ(names(g_objects), (std::vector<std::string>{"＠数据源1", "Ｔ文字1", "＠数据源2", "Ｔ文字2"}));
    EXPECT_EQ(g_objects[2].shape.text.binding.source_name, "＠数据源1");
    EXPECT_EQ(g_objects[4].shape.text.binding.source_name, "＠数据源2");
    EXPECT_EQ(g_objects[3].shape.data_source.text.path, "one.txt");
    EXPECT_TRUE(g_objects[4].shape.text.binding.field_name.empty());
    // The clipboard keeps its own copies.
    EXPECT_EQ(g_canvas.clipboard_array[1].name, "＠数据源1");
    // The temporary names are given to the copies in the label, so the clipboard can be pasted
    // again with its original binding.
    EXPECT_EQ(g_canvas.clipboard_array[2].shape.text.binding.source_name, "＠数据源1");
}

TEST_F(Clipboard, ResetEmptiesOnlyWhenTheSettingAsks)
{
    three_lines();
    selected_index() = 1;
    ASSERT_TRUE(g_canvas.copy_selection());
    clear_setting = false;
    g_canvas.reset_clipboard();
    EXPECT_TRUE(g_canvas.can_paste());
    // With the setting off, reset returns before it touches the icon.
    EXPECT_EQ(paste_icon, '-');
    clear_setting = true;
    g_canvas.reset_clipboard();
    EXPECT_FALSE(g_canvas.can_paste());
    EXPECT_EQ(paste_icon, 'G');
    EXPECT_FALSE(g_canvas.paste());
}

} // namespace
} // namespace kv::designer
