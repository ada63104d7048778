// Where the printed text comes from: the mode radios, the field binding, the print-time
// entry, date and time, and the serial controls of the text, paragraph and barcode pages.
#include "panels/content_page.h"
#include "panels/property_panel.h"
#include "panels/testing/panel_host.h"
#include "panels/widgets.h"
#include "designer/designer_state.h"
#include "platform/ui/qt_test_env.h"
#include "platform/ui/ui_state.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace kv::panels {
namespace {

// Drives the content controls of text, paragraph, linear and 2-D barcode objects through their
// widgets, then checks the selected object's record, the controls' own state and the number of
// undo snapshots. The helpers find controls by name and imitate a user's click, choice or typing.
// The fixture lists two data sources in the source combos, and its host selects an object, which
// loads its settings into the controls. The usual order is build an object, select it, act on
// controls by name, then read the record back through its index in g_objects. Snapshot counts
// start after the selection, so they measure only what the controls did.
template <typename T>
T* find(const char* name)
{
    T* c = ctl<T>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// QAbstractButton::click does nothing on a disabled button but does emit clicked on a radio that
// is already checked, so clicking the current mode again still reaches its handler.
void click(const char* name) { find<QAbstractButton>(name)->click(); }
// A user's choice: the item becomes current, then the choice is announced.
void choose(const char* combo, int item)
{
    auto* c = find<QComboBox>(combo);
    c->setCurrentIndex(item);
    // setCurrentIndex alone never emits activated, which Qt keeps for user choices, so the signal
    // has to be raised by hand. It is also raised when the item was already current, which lets a
    // test choose the same item twice.
    emit c->activated(item);
}
// setText emits textChanged only when the text differs from what the box holds. Typing the present
// text would therefore announce nothing, which is why retype goes through set_text_notify.
void type(const char* box, const char* text) { find<QLineEdit>(box)->setText(QString::fromUtf8(text)); }
// The box's own text announced again, as a user's retyping of it.
void retype(const char* box) { set_text_notify(find<QLineEdit>(box), find<QLineEdit>(box)->text()); }

// A source without column indexes: a field's stored position is its 1-based place among these
// names, so combo item 1 gives 2 and item 2 gives 3.
LabelObject text_source(const char* name)
{
    LabelObject o;
    o.name = name;
    o.shape.kind = OBJ_DATA_SOURCE;
    o.shape.data_source.kind = SRC_TEXT;
    o.shape.data_source.field_names = {"名称", "价格", "编号"};
    return o;
}

LabelObject table_source(const char* name)
{
    LabelObject o = text_source(name);
    o.shape.data_source.kind = SRC_SQLITE;
    // Item 0 maps to column 4 and item 1 to column 7, while item 2 has a name but no entry here
    // and so cannot be bound.
    o.shape.data_source.sqlite.field_indexes = {4, 7};  // two of the three names have a column
    return o;
}

LabelObject object_of(int kind)
{
    LabelObject o;
    o.name = "对象";
    o.shape.kind = kind;
    o.shape.corners = {PointF{1000, 1000}, PointF{5000, 3000}};
    switch (kind) {
    case OBJ_TEXT:
        o.shape.text.text = "123";
        o.shape.text.font.face = "宋体";
        o.shape.text.font.size = 12;
        break;
    case OBJ_BARCODE:
        o.shape.barcode.type = 16;
        o.shape.barcode.data = "ABC123";
        o.shape.barcode.options.module_width = 10;
        o.shape.barcode.options.ratio = 2;
        break;
    case OBJ_2D_BARCODE:
        o.shape.barcode_2d.type = 51;
        o.shape.barcode_2d.data = "Korvell";
        o.shape.barcode_2d.module_size = 20;
        break;
    // Paragraphs take this branch and keep the record's defaults; the tests set whatever paragraph
    // content they need.
    default: break;
    }
    return o;
}

class ContentPage : public ::testing::Test {
protected:
    // The tests choose sources by combo index, so the order counts: item 0 is the entry that
    // disconnects, the text source becomes item 1 and the table source item 2.
    void SetUp() override
    {
        // The source combos list the label's sources, as the source panel fills them.
        g_objects.push_back(text_source("文本源"));
        g_objects.push_back(table_source("表源"));
        for (const char* combo : {"高级文字_数据源组合框", "段落_数据源组合框", "条码数据源组合框", "二维_条码数据源组合框"})
            for (const char* s : {"文本源", "表源"})
                find<QComboBox>(combo)->addItem(QString::fromUtf8(s));
    }
    int32_t select(const LabelObject& o)
    {
        const int32_t i = host.select(o);
        // Selecting comes first and the reset after it, so nothing counted during the load reaches
        // a test's snapshot expectations.
        host.reset_counts();
        return i;
    }
    // Looks the record up by index on each call, because a reference kept across a later addition
    // to g_objects could become invalid.
    ShapeRecord& shape(int32_t i) { return g_objects[i].shape; }
    testing::PanelHost host;
};

TEST_F(ContentPage, EveryModeLoadedAndAppliedUnchangedKeepsTheRecordAndRecordsNothing)
{
    struct Case {
        const char* name;
        int kind;
        std::function<void(ShapeRecord&)> set;
        // Null skips the radio click, as the date and time cases do.
        const char* radio;
        std::vector<const char*> combos, boxes;
    };
    // These values differ from the ones the controls fall back to elsewhere in these tests (step
    // 1, threshold 2, the ten digits), so a handler that put a default back would show up in the
    // comparison.
    auto serial = [](SerialSettings& s) {
        s.style = SERIAL_CUSTOM;
        s.code_table = "ACEGK";
        s.direction = COUNT_DOWN;
        s.step = 3;
        s.threshold_on = true;
        s.threshold = 40;
        s.update_after_print = true;
    };
    auto field = [](FieldBinding& b) {
        b.source_name = "文本源";
        b.field_name = "价格";
        // Must agree with the list in text_source, where this name stands second. Choosing the
        // item again recomputes the position, and any other number here would make the record
        // differ.
        b.field_position = 2;
    };
    const Case cases[] = {
        {"text field", OBJ_TEXT, [&](ShapeRecord& s) { s.text.content_mode = CONTENT_FIELD; field(s.text.binding); },
         "高级_数据源文本单选框5", {"高级文字_字段组合框"}, {}},
        {"text serial", OBJ_TEXT, [&](ShapeRecord& s) { s.text.content_mode = CONTENT_SERIAL; serial(s.text.serial); },
         "高级_流水号文本单选框2", {}, {"文字码表编辑框", "高级文字_增减量框", "高级阈值框"}},
        {"text date", OBJ_TEXT,
         [](ShapeRecord& s) {
             s.text.content_mode = CONTENT_DATE;
             s.text.date = {4, -3};
         },
         nullptr, {"日期样式组合框"}, {"高级文字_日期增减"}},
        {"text time", OBJ_TEXT,
         [](ShapeRecord& s) {
             s.text.content_mode = CONTENT_TIME;
             s.text.time = {1, 90};
         },
         nullptr, {"时间样式组合框"}, {"高级文字_时间增减"}},
        {"text prompt", OBJ_TEXT,
         [](ShapeRecord& s) {
             s.text.content_mode = CONTENT_PROMPT;
             s.text.prompt.prompt_text = "批号:";
             s.text.prompt.max_length = 8;
         },
         "高级_打印输入单选框6", {}, {"高级文字_提示说明文字框", "高级文字_限制长度文字框"}},
        {"paragraph field", OBJ_PARAGRAPH,
         [&](ShapeRecord& s) { s.paragraph.content_mode = CONTENT_FIELD; field(s.paragraph.binding); },
         "段落_数据库单选框", {"段落_字段组合框"}, {}},
        {"paragraph prompt", OBJ_PARAGRAPH,
         [](ShapeRecord& s) {
             // The print-time mode has a separate value per page: CONTENT_PROMPT for text, this
             // one for paragraphs, and CONTENT_PROMPT_BARCODE shared by linear and 2-D barcodes.
             s.paragraph.content_mode = CONTENT_PROMPT_PARAGRAPH;
             s.paragraph.prompt.prompt_text = "地址";
             s.paragraph.prompt.max_length = 30;
         },
         "段落_打印输入单选框", {}, {"段落_提示说明文字框", "段落_限制长度文字框"}},
        {"linear field", OBJ_BARCODE,
         [&](ShapeRecord& s) { s.barcode.content_mode = CONTENT_FIELD; field(s.barcode.binding); }, "条码_数据库单选框",
         {"条码字段组合框"}, {}},
        {"linear serial", OBJ_BARCODE,
         [&](ShapeRecord& s) {
             s.barcode.content_mode = CONTENT_SERIAL;
             serial(s.barcode.serial);
         },
         "条码_流水号单选框", {}, {"条码码表编辑框", "条码_增减量框", "条码阈值框"}},
        {"linear prompt", OBJ_BARCODE,
         [](ShapeRecord& s) {
             s.barcode.content_mode = CONTENT_PROMPT_BARCODE;
             s.barcode.prompt.prompt_text = "序号";
         },
         "条码_打印输入单选框", {}, {"条码_提示说明文字框", "条码_限制长度文字框"}},
        {"2-D field", OBJ_2D_BARCODE,
         [&](ShapeRecord& s) { s.barcode_2d.content_mode = CONTENT_FIELD; field(s.barcode_2d.binding); },
         "二维_条码_数据库单选框", {"二维_条码字段组合框"}, {}},
        {"2-D serial", OBJ_2D_BARCODE,
         [&](ShapeRecord& s) {
             s.barcode_2d.content_mode = CONTENT_SERIAL;
             serial(s.barcode_2d.serial);
         },
         "二维_条码_流水号单选框", {}, {"二维条码码表编辑框", "二维_条码_增减量框", "二维条码阈值框"}},
        {"2-D prompt", OBJ_2D_BARCODE,
         [](ShapeRecord& s) {
             s.barcode_2d.content_mode = CONTENT_PROMPT_BARCODE;
             // Only the length is set here and only the prompt text in the linear case, so between
             // them the boxes are also retyped over a default value.
             s.barcode_2d.prompt.max_length = 12;
         },
         "二维_条码_打印输入单选框", {}, {"二维_条码_提示说明文字框", "二维_条码_限制长度文字框"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LabelObject o = object_of(c.kind);
        c.set(o.shape);
        const int32_t i = select(o);
        // The baseline is the record after loading, not the object as built, so the comparison
        // covers just the replayed controls.
        const ShapeRecord loaded = shape(i);
        for (const char* b : c.boxes)
            retype(b);
        for (const char* combo : c.combos) {
            auto* cb = find<QComboBox>(combo);
            // A combo with no current item would make choose announce -1. The assertion ends the
            // whole test, so later cases do not run after it fails.
            ASSERT_GE(cb->currentIndex(), 0) << combo;
            choose(combo, cb->currentIndex());
        }
        if (c.radio != nullptr)
            click(c.radio);
        EXPECT_TRUE(shape(i) == loaded);
        EXPECT_EQ(host.snapshots, 0);
    }
}

TEST_F(ContentPage, TextModeRadiosStoreTheShownSettings)
{
    LabelObject o = object_of(OBJ_TEXT);
    o.shape.text.date = {5, 7};
    // Zero step and threshold are deliberate starting values: entering serial mode below has to
    // replace them with 1 and 2.
    o.shape.text.serial.step = 0;
    o.shape.text.serial.threshold = 0;
    const int32_t i = select(o);
    click("高级_日期文本单选框3");
    EXPECT_EQ(shape(i).text.content_mode, CONTENT_DATE);
    EXPECT_EQ(shape(i).text.date.style, 0);
    // The offset of 7 survives the click although the style of 5 is stored as 0.
    EXPECT_EQ(shape(i).text.date.day_offset, 7);
    click("高级_时间文本单选框4");
    EXPECT_EQ(shape(i).text.content_mode, CONTENT_TIME);
    EXPECT_EQ(shape(i).text.time.style, 1);
    click("高级_流水号文本单选框2");
    EXPECT_EQ(shape(i).text.content_mode, CONTENT_SERIAL);
    EXPECT_EQ(shape(i).text.serial.step, 1);
    EXPECT_EQ(find<QLineEdit>("高级阈值框")->text(), "2");
    EXPECT_EQ(shape(i).text.serial.threshold, 2);
    // One snapshot for each of the three mode changes: date, time and serial.
    EXPECT_EQ(host.snapshots, 3);
    // The field radio only shows the source page; a field choice binds.
    host.reset_counts();
    click("高级_数据源文本单选框5");
    // Still serial after the click: the mode changes only once a field is chosen, and picking the
    // source merely fills the field list without a snapshot.
    EXPECT_EQ(shape(i).text.content_mode, CONTENT_SERIAL);
    EXPECT_EQ(find<QTabWidget>("高级文字选择夹")->currentIndex(), 3);
    choose("高级文字_数据源组合框", 1);
    EXPECT_EQ(find<QComboBox>("高级文字_字段组合框")->count(), 3);
    EXPECT_EQ(host.snapshots, 0);
    choose("高级文字_字段组合框", 2);
    EXPECT_EQ(shape(i).text.content_mode, CONTENT_FIELD);
    EXPECT_EQ(shape(i).text.binding.field_name, "编号");
    EXPECT_EQ(shape(i).text.binding.field_position, 3);
    EXPECT_EQ(host.snapshots, 1);
    // "＠不连接" turns the bound text back into fixed text.
    choose("高级文字_数据源组合框", 0);
    EXPECT_EQ(shape(i).text.content_mode, CONTENT_FIXED);
    EXPECT_EQ(shape(i).text.binding, FieldBinding{});
    // The date offset's down button from 0 stores yesterday.
    click("高级_日期文本单选框3");
    // The box shows the stored offset of 7, so it is set to 0 first; one step down must then pass
    // below zero rather than stop there.
    find<NumberBox>("高级文字_日期增减")->setText("0");
    find<NumberBox>("高级文字_日期增减")->press_spinner(-1);
    EXPECT_EQ(find<QLineEdit>("高级文字_日期增减")->text(), "-1");
    EXPECT_EQ(shape(i).text.date.day_offset, -1);
}

TEST_F(ContentPage, FieldPositionsComeFromTheSourceAndAreCheckedAgainstIt)
{
    const int32_t i = select(object_of(OBJ_BARCODE));
    click("条码_数据库单选框");
    choose("条码数据源组合框", 2);  // the table source: two of its three names have columns
    choose("条码字段组合框", 1);
    EXPECT_EQ(shape(i).barcode.content_mode, CONTENT_FIELD);
    // Item 1 takes the second column index, 7, and not its place in the name list, which would be
    // 2.
    EXPECT_EQ(shape(i).barcode.binding.field_position, 7);
    host.reset_counts();
    const ShapeRecord before = shape(i);
    choose("条码字段组合框", 2);  // listed, but with no column: refused
    EXPECT_TRUE(shape(i) == before);
    EXPECT_EQ(host.snapshots, 0);
    // Without a source the barcode no longer shows a field: it goes back to its own data.
    choose("条码数据源组合框", 0);
    EXPECT_EQ(shape(i).barcode.content_mode, CONTENT_FIXED);
    EXPECT_TRUE(shape(i).barcode.binding.source_name.empty());
    // The count was reset before the refused choice, which added nothing, so this one snapshot
    // belongs to the disconnection.
    EXPECT_EQ(host.snapshots, 1);
}

TEST_F(ContentPage, PromptEntryOnTheLinearPageTakesTheTypesFixedLength)
{
    LabelObject o = object_of(OBJ_BARCODE);
    o.shape.barcode.type = 24;
    o.shape.barcode.data = "400638133393";
    const int32_t i = select(o);
    click("条码_打印输入单选框");
    // The data has 12 digits, so the 13 comes from the barcode type and not from the present text.
    // The box is disabled because the type leaves no choice of length.
    EXPECT_EQ(find<QLineEdit>("条码_限制长度文字框")->text(), "13");
    EXPECT_FALSE(find<QLineEdit>("条码_限制长度文字框")->isEnabled());
    EXPECT_EQ(shape(i).barcode.content_mode, CONTENT_PROMPT_BARCODE);
    EXPECT_EQ(shape(i).barcode.prompt.max_length, 13);
    EXPECT_EQ(host.snapshots, 1);
    // A fixed radio on a page already fixed records nothing.
    click("条码_固定单选框");
    host.reset_counts();
    click("条码_固定单选框");
    EXPECT_EQ(host.snapshots, 0);
}

TEST_F(ContentPage, SerialControlsKeepDecimalOnlyTypesDecimalAndRefuseAStepOfNothing)
{
    LabelObject o = object_of(OBJ_BARCODE);
    o.shape.barcode.type = 24;
    o.shape.barcode.data = "400638133393";
    const int32_t i = select(o);
    click("条码_流水号单选框");
    ASSERT_EQ(shape(i).barcode.content_mode, CONTENT_SERIAL);
    host.reset_counts();
    // Item 1 is the hexadecimal style. The refusal must undo the visible choice as well as leave
    // the record alone, or the combo and the record would disagree.
    choose("条码_流水样式组合框", 1);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], "当前条码类型只能采用10进制(0～9)的样式！");
    EXPECT_EQ(find<QComboBox>("条码_流水样式组合框")->currentIndex(), 0);
    EXPECT_EQ(shape(i).barcode.serial.style, SERIAL_DEC);
    // The custom style is allowed even for a decimal-only type, since its alphabet starts as the
    // ten digits and typed text is checked separately.
    choose("条码_流水样式组合框", 7);
    EXPECT_EQ(shape(i).barcode.serial.style, SERIAL_CUSTOM);
    EXPECT_TRUE(find<QLineEdit>("条码码表编辑框")->isEnabled());
    EXPECT_EQ(find<QLineEdit>("条码码表编辑框")->text(), "0123456789");
    type("条码码表编辑框", "01234A");
    EXPECT_EQ(host.messages.back(), "当前条码类型只能采用0～9的字符！");
    EXPECT_EQ(shape(i).barcode.serial.code_table, "0123456789");
    // Digits alone are enough: the alphabet may be a subset in any order. Blanks, tried next,
    // leave the last accepted alphabet in place.
    type("条码码表编辑框", "97531");
    EXPECT_EQ(shape(i).barcode.serial.code_table, "97531");
    type("条码码表编辑框", "   ");
    EXPECT_EQ(shape(i).barcode.serial.code_table, "97531");
    host.reset_counts();
    type("条码_增减量框", "");
    type("条码_增减量框", "0");
    EXPECT_EQ(shape(i).barcode.serial.step, 1);
    type("条码_增减量框", "4");
    EXPECT_EQ(shape(i).barcode.serial.step, 4);
    click("条码_递减单选框");
    EXPECT_EQ(shape(i).barcode.serial.direction, COUNT_DOWN);
    click("打印后更新选择框_条码");
    EXPECT_TRUE(shape(i).barcode.serial.update_after_print);
    // Step 4, the direction and the update flag make three; the empty and zero steps were ignored
    // and left the step at 1.
    EXPECT_EQ(host.snapshots, 3);
    // The threshold box goes with its check box, whose click stores both.
    type("条码阈值框", "25");
    click("条码_阈值选择框");
    EXPECT_TRUE(shape(i).barcode.serial.threshold_on);
    EXPECT_EQ(shape(i).barcode.serial.threshold, 25);
    click("条码_阈值选择框");
    EXPECT_FALSE(find<QLineEdit>("条码阈值框")->isEnabled());
    EXPECT_FALSE(shape(i).barcode.serial.threshold_on);

    // On Code 39 the same alphabet with letters is stored; 2-D barcodes take every style.
    LabelObject c39 = object_of(OBJ_BARCODE);
    c39.shape.barcode.type = 13;
    c39.shape.barcode.content_mode = CONTENT_SERIAL;
    const int32_t j = select(c39);
    choose("条码_流水样式组合框", 7);
    type("条码码表编辑框", "01234A");
    // The text refused for type 24 is accepted here, so the digit check depends on the barcode
    // type.
    EXPECT_EQ(shape(j).barcode.serial.code_table, "01234A");
    LabelObject qr = object_of(OBJ_2D_BARCODE);
    qr.shape.barcode_2d.content_mode = CONTENT_SERIAL;
    const int32_t k = select(qr);
    choose("二维_条码_流水样式组合框", 1);
    EXPECT_EQ(shape(k).barcode_2d.serial.style, SERIAL_HEX);
    // A built-in style writes its alphabet into the box and disables it, as only the custom style
    // takes typing.
    EXPECT_EQ(find<QLineEdit>("二维条码码表编辑框")->text(), "0123456789ABCDEF");
    EXPECT_FALSE(find<QLineEdit>("二维条码码表编辑框")->isEnabled());
}

TEST_F(ContentPage, TextSerialStyleCustomAgainPutsTheDigitsBackWithoutAnUndoStep)
{
    LabelObject o = object_of(OBJ_TEXT);
    o.shape.text.content_mode = CONTENT_SERIAL;
    o.shape.text.serial.style = SERIAL_CUSTOM;
    o.shape.text.serial.code_table = "XYZ";
    o.shape.text.serial.step = 1;
    const int32_t i = select(o);
    EXPECT_EQ(find<QLineEdit>("文字码表编辑框")->text(), "XYZ");
    // The style is already custom, yet choosing it again replaces XYZ with the digits in both box
    // and record. No snapshot is taken for that, while typing a new alphabet afterwards takes one.
    choose("高级文字_流水样式组合框", 7);
    EXPECT_EQ(shape(i).text.serial.code_table, "0123456789");
    EXPECT_EQ(find<QLineEdit>("文字码表编辑框")->text(), "0123456789");
    EXPECT_EQ(host.snapshots, 0);
    type("文字码表编辑框", "ABC");
    EXPECT_EQ(shape(i).text.serial.code_table, "ABC");
    EXPECT_EQ(host.snapshots, 1);
}

TEST_F(ContentPage, APasswordLockedObjectTakesNoContentChange)
{
    for (int kind : {OBJ_TEXT, OBJ_PARAGRAPH, OBJ_BARCODE, OBJ_2D_BARCODE}) {
        SCOPED_TRACE(kind);
        LabelObject o = object_of(kind);
        const int32_t i = select(o);
        // Locked after the load, as a lock set from the layer list is.
        g_objects[i].is_locked = true;
        g_objects[i].lock_password = "hash";
        const ShapeRecord before = shape(i);
        // The radios of several pages are clicked whatever kind is selected, so a handler
        // belonging to another kind's page must leave the locked object alone too.
        const char* radios[] = {"高级_打印输入单选框6", "高级_流水号文本单选框2", "段落_打印输入单选框",
                                "条码_流水号单选框", "条码_打印输入单选框", "二维_条码_流水号单选框",
                                "二维_条码_打印输入单选框"};
        for (const char* r : radios)
            click(r);
        choose("条码数据源组合框", 1);
        choose("条码字段组合框", 0);
        type("条码_增减量框", "5");
        type("二维_条码_提示说明文字框", "x");
        // Compares the shape only; the lock flag and password lie outside it, and the baseline was
        // copied after they were set.
        EXPECT_TRUE(shape(i) == before);
        EXPECT_EQ(host.snapshots, 0);
    }
}

} // namespace
} // namespace kv::panels
