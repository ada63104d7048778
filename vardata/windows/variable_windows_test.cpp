// The variable-data windows offscreen, driven by control name: each confirms with one
// undo step and cancels changing nothing.

#include "platform/text/shell_services.h"
#include "vardata/windows/variable_windows.h"
#include "platform/text/ui_text.h"
#include "vardata/windows/window_links.h"

#include "document/globals.h"
#include "document/label_document.h"
#include "document/label_limits.h"
#include "platform/ui/qt_test_env.h"
#include "render/clock.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace kv::vardata {
namespace {

// Looks a control up by its UTF-8 object name and type T. A miss is recorded with EXPECT, since
// the fatal ASSERT macros cannot be used in a function that returns a value; null is then
// returned.
template <typename T>
T* child(QWidget* window, const char* name)
{
    T* w = window->findChild<T*>(QString::fromUtf8(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

class VariableWindows : public ::testing::Test {
protected:
    // The resets come before the counters are hooked in: reset_window_links assigns a whole new
    // set of links, so running it later would wipe the selected_index and rebuild_barcode lambdas.
    void SetUp() override
    {
        reset_document_globals();
        reset_window_links();
        WindowLinks& l = window_links();
        // Reads the fixture's field at call time, so a test changes the current object just by
        // assigning selected; 0 means none.
        l.selected_index = [this] { return selected; };
        shell_services().draw_all_objects = [this] { ++redraws; };
        undo_push_stand_in() = [this] { ++snapshots; };
        l.rebuild_barcode = [this](int i) { rebuilt.push_back(i); };
    }
    // Removes lambdas that captured this fixture. GoogleTest builds a new fixture object per test,
    // so one left installed would refer to a destroyed object. The language goes back to 0 because
    // some tests set it to 2.
    void TearDown() override
    {
        undo_push_stand_in() = nullptr;
        text::set_ui_language(0);
        reset_window_links();
        reset_shell_services();
        reset_document_globals();
    }
    // Appends an object and makes it the current one. Indexes count from 1: the size after the
    // push is the new object's index, so the first add returns 1 and names the object 对象1 if no
    // name is given.
    int32_t add(int32_t kind, const std::string& name = "")
    {
        LabelObject o;
        o.name = name.empty() ? "对象" + std::to_string(g_objects.size() + 1) : name;
        o.shape.kind = kind;
        g_objects.push_back(o);
        selected = static_cast<int32_t>(g_objects.size());
        return selected;
    }
    // Dereferences the lookup directly, so the index must be one that add returned for an object
    // still in g_objects.
    ShapeRecord& shape(int32_t i) { return g_objects.find(i)->shape; }
    // Replaces the content of a one-line or a multi-line box, trying QLineEdit first, so tests
    // need not know which kind a window uses. A name that matches neither fails the test.
    static void set(QWidget* w, const char* name, const char* text)
    {
        if (auto* e = w->findChild<QLineEdit*>(QString::fromUtf8(name)))
            e->setText(QString::fromUtf8(text));
        else if (auto* p = w->findChild<QPlainTextEdit*>(QString::fromUtf8(name)))
            p->setPlainText(QString::fromUtf8(text));
        else
            ADD_FAILURE() << name;
    }
    static std::string text_of(QWidget* w, const char* name)
    {
        if (auto* e = w->findChild<QLineEdit*>(QString::fromUtf8(name)))
            return e->text().toStdString();
        if (auto* p = w->findChild<QPlainTextEdit*>(QString::fromUtf8(name)))
            return p->toPlainText().toStdString();
        ADD_FAILURE() << name;
        return "";
    }
    // Works for push buttons, radio buttons and check boxes alike through their common base. Qt
    // ignores click() on a disabled button, so a click without effect can mean the control was
    // disabled.
    static void click(QWidget* w, const char* name) { child<QAbstractButton>(w, name)->click(); }

    int32_t selected = 0;
    int redraws = 0;
    int snapshots = 0;
    std::vector<int> rebuilt;
};

TEST_F(VariableWindows, AdditionalCharsConfirmOnceAndCancelNothing)
{
    for (int32_t kind : {OBJ_TEXT, OBJ_2D_BARCODE, OBJ_BARCODE}) {
        reset_document_globals();
        // Cleared per kind, so the counts checked at the end of a pass belong to that kind alone.
        snapshots = redraws = 0;
        const int32_t i = add(kind);
        shape(i).barcode.type = 20;
        // The same texts go into the three sub-records whatever the kind is, so the seeding needs
        // no branch; the window has to pick the one that matches the kind.
        shape(i).text.head_text = shape(i).barcode_2d.head_text = shape(i).barcode.head_text = "H";
        shape(i).text.tail_text = shape(i).barcode_2d.tail_text = shape(i).barcode.tail_text = "T";
        // A copy by value. Comparing the whole record after the cancel also catches a stray write
        // to a sub-record of another kind.
        const ShapeRecord before = shape(i);
        {
            AdditionalCharsWindow w;
            EXPECT_EQ(w.windowTitle().toStdString(), "附加字符设置");
            EXPECT_EQ(text_of(&w, "首部文字框"), "H");
            EXPECT_EQ(text_of(&w, "尾部文字框"), "T");
            set(&w, "首部文字框", "头");
            click(&w, "取消");
        }
        EXPECT_EQ(shape(i), before) << kind;
        EXPECT_EQ(snapshots, 0);
        {
            AdditionalCharsWindow w;
            set(&w, "首部文字框", "头");
            set(&w, "尾部文字框", "尾");
            click(&w, "确认");
            EXPECT_EQ(w.result(), QDialog::Accepted);
        }
        const ShapeRecord& s = shape(i);
        // Reads back from the sub-record that belongs to the kind, for example s.barcode for
        // OBJ_BARCODE.
        const std::string head = kind == OBJ_TEXT ? s.text.head_text : kind == OBJ_BARCODE ? s.barcode.head_text : s.barcode_2d.head_text;
        const std::string tail = kind == OBJ_TEXT ? s.text.tail_text : kind == OBJ_BARCODE ? s.barcode.tail_text : s.barcode_2d.tail_text;
        EXPECT_EQ(head, "头") << kind;
        EXPECT_EQ(tail, "尾") << kind;
        // Two boxes were changed, yet the confirm counts as one undo step and one redraw.
        EXPECT_EQ(snapshots, 1);
        EXPECT_EQ(redraws, 1);
    }
}

// Head and tail boxes keep what a label text stores of a paste; texts the object already
// holds past the typed bound are shown and stored whole.
TEST_F(VariableWindows, HeadAndTailPastedPastTheBoundKeepWhatFitsAndStoredOnesStayWhole)
{
    const int32_t i = add(OBJ_2D_BARCODE);
    // 1000 characters beyond the typed bound, placed straight in the record, so the window meets a
    // text that could not have been typed into it.
    const std::string stored(size_t(MAX_TYPED_TEXT_CHARS) + 1000, 's');
    shape(i).barcode_2d.tail_text = stored;
    {
        AdditionalCharsWindow w;
        EXPECT_EQ(text_of(&w, "尾部文字框").size(), stored.size());
        // Inserting at the cursor stands for a paste. Of MAX_TYPED_TEXT_CHARS + 10 characters the
        // first MAX_TYPED_TEXT_CHARS stay and the last 10 are dropped.
        child<QPlainTextEdit>(&w, "首部文字框")->insertPlainText(QString(MAX_TYPED_TEXT_CHARS + 10, 'h'));
        click(&w, "确认");
    }
    EXPECT_EQ(shape(i).barcode_2d.head_text, std::string(size_t(MAX_TYPED_TEXT_CHARS), 'h'));
    EXPECT_EQ(shape(i).barcode_2d.tail_text, stored);
}

TEST_F(VariableWindows, EanHeadAndTailKeepTheSymbolsLength)
{
    // One barcode before the confirm, the head and tail entered, and the data expected afterwards.
    // The five flag matters when addon is set and picks the longer add-on.
    struct Case {
        int type;
        bool addon;
        bool five;
        const char* head;
        const char* tail;
        const char* data;
        const char* expected;
    };
    // Head, data and tail together keep a fixed length; data loses digits from the front or gains
    // leading zeros. With type 24 the total is 13: head 69 leaves 11, so 6901234567892 becomes
    // 01234567892 and 12345 becomes 00000012345. A head of 10 and a tail of 3 leave nothing. In
    // the type 26 row the add-on digits count too: 12 less one head and one tail digit leaves the
    // last 10.
    const Case cases[] = {
        {24, false, false, "69", "", "6901234567892", "01234567892"},
        {24, false, false, "69", "", "12345", "00000012345"},
        {24, false, false, "6901234567", "892", "6901234567892", ""},
        {24, false, false, "", "", "123", "0000000000123"},
        {26, true, true, "0", "9", "123456712345", "3456712345"},
        {23, true, false, "", "1", "1234567012", "234567012"},
        {25, false, false, "1", "", "036000291452", "36000291452"},
        {27, false, false, "", "", "12345678", "2345678"},
    };
    for (const Case& c : cases) {
        reset_document_globals();
        rebuilt.clear();
        const int32_t i = add(OBJ_BARCODE);
        LinearBarcodeProps& p = shape(i).barcode;
        p.type = c.type;
        p.data = c.data;
        p.options.ean.addon_on = c.addon;
        p.options.ean.addon_five = c.five ? 1 : 0;
        // Built after the record is seeded, so that the type, data and add-on settings are in
        // place when the window opens.
        AdditionalCharsWindow w;
        set(&w, "首部文字框", c.head);
        set(&w, "尾部文字框", c.tail);
        click(&w, "确认");
        EXPECT_EQ(shape(i).barcode.data, c.expected) << c.type << " " << c.head << "/" << c.tail << " " << c.data;
        // Exactly one rebuild, for this object; a second call or another index would make the
        // vectors differ.
        EXPECT_EQ(rebuilt, std::vector<int>{i});
    }
}

TEST_F(VariableWindows, IntegerOnlyBoxesForDigitTypes)
{
    const int32_t i = add(OBJ_BARCODE);
    shape(i).barcode.type = 17;  // Code 128 C
    shape(i).barcode.data = "1234";
    {
        AdditionalCharsWindow w;
        auto* head = child<QPlainTextEdit>(&w, "首部文字框");
        head->setFocus();
        // Sent as key events because set() replaces the whole text in one call and would not show
        // how single keys are treated. From 1a2- the digits 1 and 2 stay, Return adds no line, and
        // 3 makes it 123.
        QTest::keyClicks(head, "1a2-");
        QTest::keyClick(head, Qt::Key_Return);
        QTest::keyClicks(head, "3");
        EXPECT_EQ(head->toPlainText().toStdString(), "123");
        click(&w, "确认");
    }
    EXPECT_EQ(shape(i).barcode.head_text, "123");
    EXPECT_EQ(shape(i).barcode.data, "1234") << "Code 128 C keeps its data";
    // The head changed but the data did not, and no rebuild was asked for, unlike the EAN types
    // above.
    EXPECT_TRUE(rebuilt.empty());

    shape(i).barcode.type = 20;  // letters allowed, still one line
    AdditionalCharsWindow w;
    auto* tail = child<QPlainTextEdit>(&w, "尾部文字框");
    QTest::keyClicks(tail, "ab");
    QTest::keyClick(tail, Qt::Key_Return);
    QTest::keyClicks(tail, "c");
    EXPECT_EQ(tail->toPlainText().toStdString(), "abc");
}

// A paragraph has no head or tail to show or store, but confirming still redraws and takes an undo
// step. The segmentation window differs: for a kind it does not handle it redraws without a step.
TEST_F(VariableWindows, AdditionalCharsOnAParagraphStoresNothingButRecordsAStep)
{
    const int32_t i = add(OBJ_PARAGRAPH);
    const ShapeRecord before = shape(i);
    AdditionalCharsWindow w;
    EXPECT_EQ(text_of(&w, "首部文字框"), "");
    set(&w, "首部文字框", "x");
    click(&w, "确认");
    EXPECT_EQ(shape(i), before);
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(snapshots, 1);
}

TEST_F(VariableWindows, SegmentationOfEachKind)
{
    for (int32_t kind : {OBJ_TEXT, OBJ_PARAGRAPH, OBJ_BARCODE}) {
        reset_document_globals();
        snapshots = 0;
        const int32_t i = add(kind);
        ShapeRecord& s = shape(i);
        s.text.segment_separator = s.paragraph.segment_separator = s.barcode.segment_separator = "-";
        s.text.segment_rule = s.paragraph.segment_rule = s.barcode.segment_rule = "3,3";
        const ShapeRecord before = s;
        {
            CharSegmentWindow w;
            EXPECT_EQ(w.windowTitle().toStdString(), "字符分段设置");
            EXPECT_EQ(text_of(&w, "分段符号编辑框"), "-");
            EXPECT_EQ(text_of(&w, "分段规则编辑框"), "3,3");
            set(&w, "分段规则编辑框", "9");
            click(&w, "取消");
        }
        EXPECT_EQ(shape(i), before);
        EXPECT_EQ(snapshots, 0);
        {
            // Confirms without touching a box. Here the undo step depends on a real change, so the
            // counter must still be 0 before the next window.
            CharSegmentWindow w;
            click(&w, "确认");
        }
        EXPECT_EQ(shape(i), before);
        EXPECT_EQ(snapshots, 0) << "confirmed unchanged: no undo step";
        {
            CharSegmentWindow w;
            set(&w, "分段符号编辑框", "");
            set(&w, "分段规则编辑框", "1,2,3,4");
            click(&w, "确认");
        }
        const ShapeRecord& t = shape(i);
        const std::string sep = kind == OBJ_TEXT ? t.text.segment_separator : kind == OBJ_PARAGRAPH ? t.paragraph.segment_separator : t.barcode.segment_separator;
        const std::string rule = kind == OBJ_TEXT ? t.text.segment_rule : kind == OBJ_PARAGRAPH ? t.paragraph.segment_rule : t.barcode.segment_rule;
        EXPECT_EQ(sep, "") << "an empty separator is stored empty";
        EXPECT_EQ(rule, "1,2,3,4");
        // The counter has run since the start of the pass, so 1 covers the cancel, the unchanged
        // confirm and the change to both boxes.
        EXPECT_EQ(snapshots, 1) << "one undo step, so the change is saved";
    }
}

TEST_F(VariableWindows, SegmentationOfOtherKindsShowsAndStoresNothing)
{
    const int32_t i = add(OBJ_2D_BARCODE);
    const ShapeRecord before = shape(i);
    CharSegmentWindow w;
    EXPECT_EQ(text_of(&w, "分段符号编辑框"), "");
    EXPECT_EQ(text_of(&w, "分段规则编辑框"), "");
    set(&w, "分段规则编辑框", "2");
    click(&w, "确认");
    EXPECT_EQ(shape(i), before);
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(snapshots, 0);
}

TEST_F(VariableWindows, SpecialDataShowsAndKeepsTheRecord)
{
    const int32_t i = add(OBJ_TEXT);
    SpecialProcessing& s = shape(i).text.special;
    s.mode = SPECIAL_DECIMALS;
    s.decimals = 3;
    s.thousands = true;
    s.rounding = false;
    s.length_limit = 7;
    // Differs from the sample number 12345.67, so the label checks below can tell the sample from
    // the object's own text.
    shape(i).text.text = "98.7654";
    {
        SpecialDataWindow w;
        EXPECT_EQ(w.windowTitle().toStdString(), "数据特殊处理");
        EXPECT_TRUE(child<QRadioButton>(&w, "单选框1")->isChecked());
        EXPECT_EQ(text_of(&w, "小数点位编辑框"), "3");
        EXPECT_TRUE(child<QCheckBox>(&w, "千分位框")->isChecked());
        EXPECT_FALSE(child<QCheckBox>(&w, "四舍五入框")->isChecked());
        // The number boxes follow the chosen mode: decimals are editable in mode 1 and the length
        // in mode 2, and the other box is disabled.
        EXPECT_TRUE(child<QLineEdit>(&w, "小数点位编辑框")->isEnabled());
        EXPECT_FALSE(child<QLineEdit>(&w, "限制长度编辑框")->isEnabled());
        EXPECT_EQ(child<QLabel>(&w, "标签1")->text().toStdString(), "12345.67");
        // Mode 0 applies no processing, so the label switches from the sample to the object's
        // text.
        click(&w, "单选框0");
        EXPECT_EQ(child<QLabel>(&w, "标签1")->text().toStdString(), "98.7654");
        EXPECT_FALSE(child<QLineEdit>(&w, "小数点位编辑框")->isEnabled());
        click(&w, "单选框2");
        EXPECT_TRUE(child<QLineEdit>(&w, "限制长度编辑框")->isEnabled());
        set(&w, "限制长度编辑框", "５");
        click(&w, "取消");
    }
    EXPECT_EQ(shape(i).text.special.mode, SPECIAL_DECIMALS);
    EXPECT_EQ(snapshots, 0);
    {
        // A fresh window starts again from the record, which the cancelled one left in decimals
        // mode with a length of 7.
        SpecialDataWindow w;
        click(&w, "单选框2");
        set(&w, "限制长度编辑框", "５");
        click(&w, "确认");
    }
    const SpecialProcessing& after = shape(i).text.special;
    EXPECT_EQ(after.mode, SPECIAL_LEFT);
    EXPECT_EQ(after.length_limit, 5) << "full-width digits are read";
    EXPECT_EQ(after.decimals, 3) << "fields the mode does not use keep their values";
    EXPECT_TRUE(after.thousands);
    EXPECT_FALSE(after.rounding);
    EXPECT_EQ(snapshots, 1);
    EXPECT_EQ(redraws, 1);
}

// Text that is not a number is stored as 0 decimals instead of blocking the confirm. The text
// sub-record must stay at SPECIAL_NONE, which shows that the paragraph's own settings were
// written.
TEST_F(VariableWindows, SpecialDataOfAParagraphAndBadNumbers)
{
    const int32_t i = add(OBJ_PARAGRAPH);
    SpecialDataWindow w;
    click(&w, "单选框1");
    set(&w, "小数点位编辑框", "x");
    child<QCheckBox>(&w, "四舍五入框")->setChecked(true);
    click(&w, "确认");
    EXPECT_EQ(shape(i).paragraph.special.mode, SPECIAL_DECIMALS);
    EXPECT_EQ(shape(i).paragraph.special.decimals, 0);
    EXPECT_TRUE(shape(i).paragraph.special.rounding);
    EXPECT_EQ(shape(i).text.special.mode, SPECIAL_NONE);
}

TEST_F(VariableWindows, OtherEditionsHideTheChineseNumeralsButKeepTheMode)
{
    // Set before the window is built, as the window is laid out for the language in force.
    text::set_ui_language(2);
    const int32_t i = add(OBJ_TEXT);
    shape(i).text.special.mode = SPECIAL_AMOUNT_TRAD;
    SpecialDataWindow w;
    // isHidden is used because the window is not shown: isVisible would be false for its other
    // controls too, while isHidden is true for a control hidden explicitly.
    for (const char* name : {"单选框5", "单选框6", "单选框7", "单选框8"})
        EXPECT_TRUE(child<QRadioButton>(&w, name)->isHidden()) << name;
    // The hidden button stays checked, which lets the confirm write the same mode back.
    EXPECT_TRUE(child<QRadioButton>(&w, "单选框7")->isChecked());
    EXPECT_EQ(w.height(), 248);
    click(&w, "确认");
    EXPECT_EQ(shape(i).text.special.mode, SPECIAL_AMOUNT_TRAD);
}

TEST_F(VariableWindows, InterfaceVariablesListsTheOfferedKinds)
{
    const int32_t text = add(OBJ_TEXT, "文字1");
    shape(text).alias = "标题";
    shape(text).text.text = "内容";
    const int32_t same = add(OBJ_BARCODE, "条码1");
    // An alias equal to the name is not repeated: this entry reads 条码1, while the first reads
    // 文字1(标题).
    shape(same).alias = "条码1";
    shape(same).barcode.data = "123";
    shape(same).is_interface_variable = true;
    const int32_t line = add(OBJ_LINE, "线条1");
    // Flagged although lines are not offered, to prove that the confirm leaves unlisted objects
    // alone.
    shape(line).is_interface_variable = true;
    add(OBJ_DATA_SOURCE, "数据源1");
    const int32_t picture = add(OBJ_PICTURE, "图片1");
    shape(picture).picture.path = "/tmp/a.png";
    selected = 0;  // opens without a current object too
    const auto before = g_objects;
    {
        InterfaceVariablesWindow w;
        auto* list = child<QListWidget>(&w, "选择列表框1");
        // Fatal on purpose: the item() calls below would return null if the list were shorter.
        // Five objects were added; the line and the data source are left out.
        ASSERT_EQ(list->count(), 3);
        EXPECT_EQ(list->item(0)->text().toStdString(), "文字1(标题)");
        EXPECT_EQ(list->item(1)->text().toStdString(), "条码1");
        EXPECT_EQ(list->item(2)->text().toStdString(), "图片1");
        EXPECT_EQ(list->item(0)->checkState(), Qt::Unchecked);
        EXPECT_EQ(list->item(1)->checkState(), Qt::Checked);
        // With no row chosen the box shows an asterisk; choosing a row shows that object's
        // content, which for a picture is its path.
        EXPECT_EQ(text_of(&w, "编辑框1"), "*");
        list->setCurrentRow(0);
        EXPECT_EQ(text_of(&w, "编辑框1"), "内容");
        list->setCurrentRow(2);
        EXPECT_EQ(text_of(&w, "编辑框1"), "/tmp/a.png");
        list->item(0)->setCheckState(Qt::Checked);
        click(&w, "超级按钮1");
    }
    EXPECT_EQ(g_objects, before);
    EXPECT_EQ(snapshots, 0);
    {
        InterfaceVariablesWindow w;
        auto* list = child<QListWidget>(&w, "选择列表框1");
        list->item(0)->setCheckState(Qt::Checked);
        list->item(1)->setCheckState(Qt::Unchecked);
        click(&w, "图形按钮1");
    }
    EXPECT_TRUE(shape(text).is_interface_variable);
    EXPECT_FALSE(shape(same).is_interface_variable);
    EXPECT_TRUE(shape(line).is_interface_variable) << "kinds not listed keep their flag";
    EXPECT_EQ(snapshots, 1);
    EXPECT_EQ(redraws, 0);
}

TEST_F(VariableWindows, EntryPointsOpenOnlyWithACurrentObject)
{
    int opened = 0;
    // Closes the next modal window from inside its own event loop; without that, opening one would
    // block the test. It is armed again before each opening.
    auto close_next = [&] {
        ui::testing::when_modal_opens([&](QWidget* w) {
            ++opened;
            static_cast<QDialog*>(w)->reject();
        });
    };
    selected = 0;
    open_additional_chars_window();
    open_char_segment_window();
    open_special_data_window();
    EXPECT_EQ(opened, 0);
    add(OBJ_TEXT);
    // Called through function pointers, which do not carry default arguments, so the parent has to
    // be passed as nullptr.
    for (auto open : {open_additional_chars_window, open_char_segment_window, open_special_data_window}) {
        close_next();
        open(nullptr);
    }
    selected = 0;
    close_next();
    open_interface_variables_window();
    // Three windows with a current object, plus the interface variables window, which opens
    // without one.
    EXPECT_EQ(opened, 4);
    EXPECT_EQ(snapshots, 0);
}

TEST_F(VariableWindows, StyleCombosStartOnTheirDefaults)
{
    // A fixed moment makes the samples predictable. 5 March 2023 is day 64 of a year that began on
    // a Sunday, so it opens week 10, and the time gives 14:07.
    render::set_clock_source([] { return render::LocalDateTime{2023, 3, 5, 14, 7, 9}; });
    QComboBox date, time;
    fill_date_style_combo(nullptr, &date);
    fill_time_style_combo(nullptr, &time);
    EXPECT_EQ(date.count(), 44);
    EXPECT_EQ(time.count(), 10);
    EXPECT_EQ(date.currentIndex(), 0);
    EXPECT_EQ(time.currentIndex(), 1);
    EXPECT_EQ(date.itemText(36).toStdString(), "10 (01-54 Week of year)");
    EXPECT_EQ(time.currentText().toStdString(), "14:07");
    text::set_ui_language(2);
    fill_date_style_combo(nullptr, &date);
    fill_time_style_combo(nullptr, &time);
    // The refill replaces the earlier items: 39 and 4, not added to the 44 and 10 from before.
    EXPECT_EQ(date.count(), 39);
    EXPECT_EQ(time.count(), 4);
    // Put back here because TearDown does not reset the clock.
    render::set_clock_source({});
}

} // namespace
} // namespace kv::vardata
