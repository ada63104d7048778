#include "designer/designer_canvas.h"
#include "designer/designer_state.h"
#include "designer/layer_list.h"
#include "document/display_name.h"

#include "document/globals.h"
#include "platform/text/ui_text.h"

#include <gtest/gtest.h>

namespace kv::designer {
namespace {

class Names : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_document_globals();
        reset_designer_state();
        memory_layer_list().clear();
        set_layer_list(nullptr);
    }
    static int32_t add(int kind, const std::string& name, const std::string& alias = "")
    {
        LabelObject o;
        o.name = name;
        o.shape.kind = kind;
        o.shape.alias = alias;
        g_objects.push_back(o);
        return g_objects.size();
    }
};

TEST_F(Names, NextNameTable)
{
    struct Case {
        std::vector<std::pair<int, std::string>> objects;
        int kind;
        std::string want;
    } cases[] = {
        {{}, OBJ_LINE, "＼直线1"},
        {{{OBJ_LINE, "＼直线1"}, {OBJ_LINE, "＼直线5"}}, OBJ_LINE, "＼直线6"},
        {{{OBJ_LINE, "边框"}}, OBJ_LINE, "＼直线1"},
        {{{OBJ_LINE, "12"}, {OBJ_LINE, "＼直线3"}}, OBJ_LINE, "＼直线13"},
        {{{OBJ_LINE, "＼直线 ４２"}}, OBJ_LINE, "＼直线43"},
        // Paragraphs and texts share their first character but count apart.
        {{{OBJ_PARAGRAPH, "Ｔ段落4"}, {OBJ_TEXT, "Ｔ文字1"}}, OBJ_TEXT, "Ｔ文字2"},
        {{{OBJ_PARAGRAPH, "Ｔ段落4"}, {OBJ_TEXT, "Ｔ文字1"}}, OBJ_PARAGRAPH, "Ｔ段落5"},
        // Names of other kinds do not count, even with this kind's label.
        {{{OBJ_RECTANGLE, "＼直线9"}}, OBJ_LINE, "＼直线1"},
        {{{OBJ_DATA_SOURCE, "＠数据源1"}, {OBJ_DATA_SOURCE, "＠数据源4"}}, OBJ_DATA_SOURCE, "＠数据源5"},
        {{}, OBJ_2D_BARCODE, "◎二维条码1"},
        {{}, 15, ""},
        {{}, 0, ""},
    };
    for (const Case& c : cases) {
        g_objects.clear();
        for (const auto& [kind, name] : c.objects)
            add(kind, name);
        EXPECT_EQ(g_canvas.next_object_name(c.kind), c.want) << c.want;
    }
}

TEST_F(Names, NamesFollowTheTranslatedLabel)
{
    text::set_ui_translator([](const std::string& t) { return t == "＼直线" ? std::string("Line") : t; });
    add(OBJ_LINE, "Line7");
    EXPECT_EQ(g_canvas.next_object_name(OBJ_LINE), "Line8");
    text::set_ui_translator({});
}

TEST_F(Names, RenumberingNumbersEachKindFromTheBottomAndFillsTheList)
{
    add(OBJ_LINE, "＼直线1");
    add(OBJ_TEXT, "价格");
    add(OBJ_LINE, "＼直线5", "底线");
    add(OBJ_LINE, "＼直线5");
    add(OBJ_NONE, "keep");
    selected_index() = 0;
    g_canvas.renumber_object_names();
    EXPECT_EQ(g_objects[1].name, "＼直线1");
    EXPECT_EQ(g_objects[2].name, "Ｔ文字1");
    EXPECT_EQ(g_objects[3].name, "＼直线2");
    EXPECT_EQ(g_objects[3].shape.alias, "底线");
    EXPECT_EQ(g_objects[4].name, "＼直线3");
    EXPECT_EQ(g_objects[5].name, "keep");
    // Position p stands for object n - p; the label page comes last.
    const auto& e = memory_layer_list().entries();
    ASSERT_EQ(e.size(), 6u);
    for (int p = 0; p < 5; ++p)
        EXPECT_EQ(e[p], object_display_name(g_objects[5 - p]));
    EXPECT_EQ(e[2], "＼直线2(底线)");
    EXPECT_EQ(e[5], "----------标签页面----------");
    EXPECT_EQ(memory_layer_list().current(), 0);
}

TEST_F(Names, RenamedDataSourcesKeepTheirBindings)
{
    add(OBJ_DATA_SOURCE, "＠数据源3");
    add(OBJ_DATA_SOURCE, "＠数据源1");
    const int32_t text = add(OBJ_TEXT, "Ｔ文字1");
    const int32_t code = add(OBJ_BARCODE, "＃条码1");
    const int32_t para = add(OBJ_PARAGRAPH, "Ｔ段落1");
    const int32_t qr = add(OBJ_2D_BARCODE, "◎二维条码1");
    const int32_t pic = add(OBJ_PICTURE, "※图片1");
    g_objects[text].shape.text.binding.source_name = "＠数据源3";
    g_objects[code].shape.barcode.binding.source_name = "＠数据源1";
    g_objects[para].shape.paragraph.binding.source_name = "＠数据源3";
    g_objects[qr].shape.barcode_2d.binding.source_name = "＠数据源1";
    g_objects[pic].shape.picture.source_name = "＠数据源3";
    g_print_settings.quantity.source_name = "＠数据源1";
    g_canvas.renumber_object_names();
    // The two sources change names with each other; every binding follows its own.
    EXPECT_EQ(g_objects[1].name, "＠数据源1");
    EXPECT_EQ(g_objects[2].name, "＠数据源2");
    EXPECT_EQ(g_objects[text].shape.text.binding.source_name, "＠数据源1");
    EXPECT_EQ(g_objects[code].shape.barcode.binding.source_name, "＠数据源2");
    EXPECT_EQ(g_objects[para].shape.paragraph.binding.source_name, "＠数据源1");
    EXPECT_EQ(g_objects[qr].shape.barcode_2d.binding.source_name, "＠数据源2");
    EXPECT_EQ(g_objects[pic].shape.picture.source_name, "＠数据源1");
    EXPECT_EQ(g_print_settings.quantity.source_name, "＠数据源2");
}

TEST_F(Names, SelectingTheCurrentEntry)
{
    add(OBJ_LINE, "A", "x");
    add(OBJ_LINE, "A", "x");
    add(OBJ_LINE, "B", "B");  // alias equal to the name: listed by the name
    selected_index() = 2;
    g_canvas.fill_layer_combo();
    // Two equal entries: the lower one in the list stays selected.
    EXPECT_EQ(memory_layer_list().current(), 2);
    EXPECT_EQ(memory_layer_list().text(0), "B");
    // A multi-selection without a current object selects the top entry.
    selected_index() = 0;
    selection() = {1, 2};
    g_canvas.fill_layer_combo();
    EXPECT_EQ(memory_layer_list().current(), 0);
}

TEST_F(Names, SyncPanelWithCurrent)
{
    std::vector<int> loaded;
    services().load_properties_to_panel = [&](int kind) { loaded.push_back(kind); };
    add(OBJ_ELLIPSE, "○圆形1");
    selected_index() = 0;
    g_canvas.sync_panel_with_current();
    selected_index() = 1;
    selection() = {1};
    g_current_tool = 0;
    g_canvas.sync_panel_with_current();  // a selection: nothing changes
    selection().clear();
    g_canvas.sync_panel_with_current();
    EXPECT_EQ(loaded, (std::vector<int>{0, OBJ_ELLIPSE}));
    EXPECT_EQ(g_current_tool, OBJ_ELLIPSE);
    services().canvas_enabled = [] { return false; };
    g_canvas.sync_panel_with_current();
    EXPECT_EQ(selected_index(), 0);
    EXPECT_EQ(memory_layer_list().current(), -1);
}

TEST_F(Names, DataSourceObjectsStandInARowAboveTheLabel)
{
    add(OBJ_DATA_SOURCE, "＠数据源1");
    add(OBJ_DATA_SOURCE, "＠数据源4");
    selection() = {1};
    DataSourceProps src;
    src.kind = SRC_TEXT;
    src.text.path = "a.txt";
    g_canvas.add_data_source_object(src);
    const LabelObject& o = g_objects.last();
    EXPECT_EQ(o.name, "＠数据源5");
    EXPECT_EQ(o.shape.kind, OBJ_DATA_SOURCE);
    EXPECT_EQ(o.shape.corners[0], (PointF{1200, -600}));
    EXPECT_EQ(o.shape.corners[1], (PointF{0, 0}));
    EXPECT_EQ(o.shape.data_source, src);
    EXPECT_EQ(selected_index(), 3);
    EXPECT_EQ(selection(), (std::vector<int32_t>{1}));
    EXPECT_EQ(memory_layer_list().text(0), "＠数据源5");
    g_objects.clear();
    g_canvas.add_data_source_object(src);
    EXPECT_EQ(g_objects.last().shape.corners[0], (PointF{0, -600}));
}

} // namespace
} // namespace kv::designer
