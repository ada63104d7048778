// The linear barcode windows driven offscreen by control name.

#include "document/barcode_types.h"
#include "barcode/linear/check_digits.h"
#include "barcode/linear/windows/barcode_char_input_window.h"
#include "barcode/linear/windows/check_digit_command.h"
#include "barcode/linear/windows/option_windows.h"
#include "barcode/linear/windows/window_links.h"
#include "document/globals.h"
#include "document/label_document.h"
#include "platform/text/shell_services.h"
#include "platform/text/ui_text.h"
#include "platform/ui/messages.h"
#include "platform/ui/qt_test_env.h"
#include "platform/ui/ui_state.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace kv {
namespace {

template <typename T>
T* child(QWidget* window, const char* name)
{
    T* w = window->findChild<T*>(QString::fromUtf8(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

class LinearWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_document_globals();
        reset_linear_window_links();
        LinearWindowLinks& l = linear_window_links();
        l.selected_index = [this] { return selected; };
        shell_services().draw_all_objects = [this] { ++redraws; };
        undo_push_stand_in() = [this] { ++snapshots; };
        l.regenerate_object = [this](int i) { regenerated.push_back(i); };
        l.on_barcode_type_changed = [this](const std::string& d) { handed_over.push_back(d); };
        ui::set_message_hook([this](const ui::MessageRequest& r) {
            messages.push_back(r.text);
            icons.push_back(r.icon);
            if (r.buttons != ui::MessageButtons::YesNo)
                return int(ui::ANSWER_OK);
            if (answers.empty())
                return int(ui::ANSWER_NO);
            const int a = answers.front();
            answers.pop_front();
            return a;
        });
    }
    void TearDown() override
    {
        undo_push_stand_in() = nullptr;
        ui::set_message_hook({});
        reset_linear_window_links();
        reset_shell_services();
        reset_document_globals();
    }

    int add_barcode(int type, const std::string& data)
    {
        LabelObject o;
        o.shape.kind = OBJ_BARCODE;
        o.shape.barcode.type = type;
        o.shape.barcode.data = data;
        g_objects.push_back(o);
        return g_objects.size();
    }
    LinearBarcodeProps& barcode(int i) { return g_objects[i].shape.barcode; }

    static void type_text(QLineEdit* box, const char* text)
    {
        // One character at a time through the box's validator, as typing does.
        for (QChar c : QString::fromUtf8(text))
            box->insert(QString(c));
    }
    static void choose_type(QWidget* w, int type)
    {
        auto* list = child<QComboBox>(w, "类型组合框辅助");
        list->setCurrentIndex(list->findData(type));
    }
    static void click(QWidget* w, const char* name) { child<QPushButton>(w, name)->click(); }

    int selected = 0;
    int redraws = 0;
    int snapshots = 0;
    std::vector<int> regenerated;
    std::vector<std::string> handed_over;
    std::vector<std::string> messages;
    std::vector<ui::MessageIcon> icons;
    std::deque<int> answers;
};

// ---------------------------------------------------------------- check-digit command

TEST_F(LinearWindows, CheckDigitCommandFindsNothingWithoutCheckedTypes)
{
    add_barcode(BC_CODE128B, "ABC");
    add_barcode(BC_CODE39, "CODE39");
    add_barcode(BC_I2OF5, "1234567890");
    add_barcode(BC_EAN13, "4006381333931");
    add_barcode(BC_MAIL, "RR473124829CN");
    check_digit_menu_command();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "没有发现错误！");
    EXPECT_EQ(icons[0], ui::MessageIcon::Information);
    EXPECT_EQ(redraws, 0);
    EXPECT_EQ(snapshots, 0);
}

TEST_F(LinearWindows, CheckDigitCommandAsksAndCorrects)
{
    const int a = add_barcode(BC_EAN13, "4006381333932");
    const int b = add_barcode(BC_EAN13, "400638133393");  // the data digits alone
    const int c = add_barcode(BC_UPCA, "03600029145");
    barcode(c).extra_on = true;  // head + data + tail is examined
    barcode(c).head_text = "036";
    barcode(c).data = "00029145";
    barcode(c).tail_text = "9";
    answers = {ui::ANSWER_YES, ui::ANSWER_YES, ui::ANSWER_YES};
    check_digit_menu_command();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0], "条码“4006381333932”校验码不正确，应该等于1，请问是否修正？");
    EXPECT_EQ(icons[0], ui::MessageIcon::Question);
    EXPECT_EQ(barcode(a).data, "4006381333931");
    EXPECT_EQ(barcode(b).data, "4006381333931");
    // 036000291459 has the check digit 2: the tail keeps its length.
    EXPECT_EQ(barcode(c).head_text, "036");
    EXPECT_EQ(barcode(c).data, "00029145");
    EXPECT_EQ(barcode(c).tail_text, "2");
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(snapshots, 1);
    EXPECT_TRUE(g_modified);
}

TEST_F(LinearWindows, CheckDigitCommandNoKeepsEarlierCorrectionsAndRecordsThem)
{
    const int a = add_barcode(BC_EAN8, "96385073");
    const int b = add_barcode(BC_EAN13, "4006381333932");
    answers = {ui::ANSWER_YES, ui::ANSWER_NO};
    check_digit_menu_command();
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_EQ(barcode(a).data, "96385074");
    EXPECT_EQ(barcode(b).data, "4006381333932");
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(snapshots, 1);
}

TEST_F(LinearWindows, CheckDigitCommandRefusesTooShortText)
{
    const int a = add_barcode(BC_EAN13, "4006381333");
    check_digit_menu_command();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("4006381333"), std::string::npos);
    EXPECT_EQ(icons[0], ui::MessageIcon::Warning);
    EXPECT_EQ(barcode(a).data, "4006381333");
    EXPECT_EQ(redraws, 0);
}

TEST_F(LinearWindows, CheckDigitCommandWritesSelectedObjectIntoMainDataBox)
{
    QWidget main;
    main.setObjectName("MainWindow");
    auto* box = new QLineEdit(&main);
    box->setObjectName("条码数字编辑框");
    int changes_seen_outside_update = 0;
    QObject::connect(box, &QLineEdit::textChanged, [&] {
        if (ui::g_updating_controls == 0)
            ++changes_seen_outside_update;
    });
    selected = add_barcode(BC_EAN13, "4006381333932");
    answers = {ui::ANSWER_YES};
    check_digit_menu_command();
    EXPECT_EQ(box->text().toStdString(), "4006381333931");
    EXPECT_EQ(changes_seen_outside_update, 0);
}

// ---------------------------------------------------------------- input window

TEST_F(LinearWindows, InputWindowControlsCarryTheirNames)
{
    BarcodeCharInputWindow w;
    for (const char* name : {"类型组合框辅助", "条码数字辅助", "条码校验码", "启用自校验选择框", "附加条码数字辅助",
                             "外形框1", "AI值组合框1", "AI值组合框6", "条码数字1", "条码数字6", "确认", "取消"})
        EXPECT_NE(w.findChild<QWidget*>(QString::fromUtf8(name)), nullptr) << name;
    EXPECT_EQ(w.windowTitle().toStdString(), "条码字符辅助输入");
    EXPECT_EQ(child<QComboBox>(&w, "类型组合框辅助")->count(), 36);
    EXPECT_EQ(child<QComboBox>(&w, "AI值组合框1")->count(), 613);
}

// Captions and messages go through the UI translation; the AI lines keep working
// whatever their shown text becomes.
TEST_F(LinearWindows, CaptionsAndMessagesAreTranslated)
{
    text::set_ui_translator([](const std::string& t) {
        if (t == "完成(&O)") return std::string("&Done");
        if (t == "条码字符不能为空！") return std::string("No data!");
        if (t == "条码字符长度输入错误！应为 ") return std::string("Length must be ");
        if (t.rfind("01 ", 0) == 0) return std::string("translated");
        return t;
    });
    selected = add_barcode(BC_GS1_128_MULTI, "");
    BarcodeCharInputWindow w;
    EXPECT_EQ(child<QPushButton>(&w, "确认")->text().toStdString(), "&Done");
    click(&w, "确认");
    QComboBox* list = child<QComboBox>(&w, "AI值组合框1");
    list->setCurrentIndex(2);  // AI 01, whatever its caption
    child<QLineEdit>(&w, "条码数字1")->setText("1");
    click(&w, "确认");
    text::set_ui_translator({});
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "No data!");
    EXPECT_EQ(messages[1], "Length must be 13");
}

TEST_F(LinearWindows, InputWindowCheckDigitWhileTyping)
{
    struct Case {
        int type;
        const char* typed;
        bool tick;
        const char* shown;
    };
    const Case cases[] = {
        {BC_EAN13, "400638133393", false, "1"},
        {BC_EAN13, "40063813339", false, ""},   // incomplete: nothing shown
        {BC_EAN8, "9638507", false, "4"},
        {BC_UPCA, "03600029145", false, "2"},
        {BC_EAN13, "40063813339a3", false, "1"}, // letters are refused by the box
        {BC_ITF14, "1234567890123", true, "1"},
        {BC_ITF14, "123456789012", true, ""},
        {BC_MAIL, "47312482", false, "9"},
        {BC_CODE39, "code", true, "K"},          // typed lower case turns upper case
        {BC_CODE39, "CODE", false, ""},
        {BC_SSCC18, "00000000000000001", false, "7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        BarcodeCharInputWindow w;
        choose_type(&w, c.type);
        if (c.tick)
            child<QCheckBox>(&w, "启用自校验选择框")->setChecked(true);
        type_text(child<QLineEdit>(&w, "条码数字辅助"), c.typed);
        EXPECT_EQ(child<QLineEdit>(&w, "条码校验码")->text().toStdString(), c.shown);
    }
}

TEST_F(LinearWindows, InputWindowTypeRowSetsLimitsAndCheckBox)
{
    BarcodeCharInputWindow w;
    auto* data = child<QLineEdit>(&w, "条码数字辅助");
    auto* check = child<QCheckBox>(&w, "启用自校验选择框");
    choose_type(&w, BC_EAN13);
    EXPECT_EQ(data->maxLength(), 12);
    EXPECT_TRUE(check->isChecked());
    EXPECT_FALSE(check->isEnabled());
    choose_type(&w, BC_I2OF5);
    EXPECT_FALSE(check->isChecked());
    EXPECT_TRUE(check->isEnabled());
    type_text(data, "12a34");
    EXPECT_EQ(data->text().toStdString(), "1234");
    choose_type(&w, BC_GS1_128_MULTI);
    EXPECT_FALSE(child<QFrame>(&w, "外形框1")->isHidden());
    EXPECT_EQ(w.width(), 482);
    EXPECT_TRUE(data->text().isEmpty());
    choose_type(&w, BC_CODE128B);
    EXPECT_TRUE(child<QFrame>(&w, "外形框1")->isHidden());
    EXPECT_EQ(w.width(), 408);
}

TEST_F(LinearWindows, InputWindowOkChecks)
{
    struct Case {
        int type;
        const char* typed;
        const char* message;  // "" when OK passes
        const char* handed;   // the data handed to the main window
    };
    const Case cases[] = {
        {BC_EAN13, "40063813339", "输入不正确，请检查长度是否正确！", ""},
        {BC_EAN13, "400638133393", "", "4006381333931"},
        {BC_ITF14, "123456789012", "条码长度应该是 13,14", ""},
        {BC_ITF14, "12345678901231", "", "12345678901231"},
        {BC_CODE128C, "123", "", "0123"},
        {BC_CODABAR, "a123b", "起始符号无效，应是A、B、C、D组合", ""},
        {BC_CODABAR, "A123", "终止符号无效，应是A、B、C、D组合", ""},
        {BC_CODABAR, "A123B", "", "A123B"},
        {BC_MAIL, "4731248", "条码长度应该是 8", ""},
        {BC_MAIL, "47312482", "", "473124829"},
        {BC_UPC_SUPP2, "1", "条码数目错误！应该是 2 个条码数字！", ""},
        {BC_UPC_SUPP5, "52495", "", "52495"},
        {BC_CODE128B, "", "您还没有输入条码数字", ""},
        {BC_CODE11, "12-3", "", "12-3"},
        {BC_ELEC_SUPERVISION, "8123456789012345678", "条码长度应该是 20", ""},
        {BC_ELEC_SUPERVISION, "81234567890123456789", "", "81234567890123456789"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.typed);
        messages.clear();
        handed_over.clear();
        BarcodeCharInputWindow w;
        choose_type(&w, c.type);
        type_text(child<QLineEdit>(&w, "条码数字辅助"), c.typed);
        click(&w, "确认");
        if (*c.message != '\0') {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0], c.message);
            EXPECT_TRUE(handed_over.empty());
            EXPECT_EQ(w.result(), 0);
        } else {
            EXPECT_TRUE(messages.empty()) << messages.front();
            ASSERT_EQ(handed_over.size(), 1u);
            EXPECT_EQ(handed_over[0], c.handed);
            EXPECT_EQ(w.result(), QDialog::Accepted);
        }
    }
}

TEST_F(LinearWindows, InputWindowOpensOnTheSelectedObject)
{
    struct Case {
        int type;
        const char* data;
        bool check_digit;
        const char* box;
        const char* shown;
    };
    const Case cases[] = {
        {BC_EAN13, "4006381333931", false, "400638133393", "1"},  // stored check digit left out
        {BC_UPCE, "4252614", false, "425261", "4"},
        {BC_MAIL, "473124829", false, "47312482", "9"},
        {BC_ELEC_SUPERVISION, "0181234567890123456789", false, "81234567890123456789", ""},
        {BC_CODE39, "ABC", true, "ABC", "X"},  // the object's check-digit option ticks the box
        {BC_CODE128B, "Korvell", false, "Korvell", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        reset_document_globals();
        selected = add_barcode(c.type, c.data);
        barcode(selected).options.check_digit = c.check_digit;
        BarcodeCharInputWindow w;
        EXPECT_EQ(child<QComboBox>(&w, "类型组合框辅助")->currentData().toInt(), c.type);
        EXPECT_EQ(barcode_input_chosen_type(), c.type);
        EXPECT_EQ(child<QLineEdit>(&w, "条码数字辅助")->text().toStdString(), c.box);
        EXPECT_EQ(child<QCheckBox>(&w, "启用自校验选择框")->isChecked(), c.check_digit);
        EXPECT_EQ(child<QLineEdit>(&w, "条码校验码")->text().toStdString(), c.shown);
        EXPECT_FALSE(child<QLineEdit>(&w, "附加条码数字辅助")->isEnabled());
    }
}

TEST_F(LinearWindows, InputWindowAddonLengthIsChecked)
{
    selected = add_barcode(BC_EAN13, "400638133393112");
    barcode(selected).options.ean.addon_on = true;
    BarcodeCharInputWindow w;
    auto* addon = child<QLineEdit>(&w, "附加条码数字辅助");
    EXPECT_EQ(child<QLineEdit>(&w, "条码数字辅助")->text().toStdString(), "400638133393");
    EXPECT_EQ(addon->text().toStdString(), "12");
    EXPECT_EQ(child<QLineEdit>(&w, "条码校验码")->text().toStdString(), "1");
    addon->setText("1");
    click(&w, "确认");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "附加码长度不对！");
    addon->setText("34");
    click(&w, "确认");
    ASSERT_EQ(handed_over.size(), 1u);
    EXPECT_EQ(handed_over[0], "400638133393134");
}

TEST_F(LinearWindows, InputWindowHeadAndTailDoNotCountAgainstTheDataLimit)
{
    selected = add_barcode(BC_UPC_SUPP5, "52495");
    barcode(selected).extra_on = true;
    barcode(selected).head_text = "AB";
    barcode(selected).tail_text = "C";
    BarcodeCharInputWindow w;
    EXPECT_EQ(child<QLineEdit>(&w, "条码数字辅助")->text().toStdString(), "52495");
    click(&w, "确认");
    EXPECT_TRUE(messages.empty());
    ASSERT_EQ(handed_over.size(), 1u);
    EXPECT_EQ(handed_over[0], "52495");
}

TEST_F(LinearWindows, InputWindowHandsOverToMainControls)
{
    QWidget main;
    main.setObjectName("MainWindow");
    auto* box = new QLineEdit(&main);
    box->setObjectName("条码数字编辑框");
    auto* types = new QComboBox(&main);
    types->setObjectName("条码类型组合框");
    BarcodeCharInputWindow probe;
    auto* list = child<QComboBox>(&probe, "类型组合框辅助");
    for (int i = 0; i < list->count(); ++i)
        types->addItem(list->itemText(i), list->itemData(i));
    auto* check = new QCheckBox(&main);
    check->setObjectName("条码自校验选择框");
    auto* addon = new QCheckBox(&main);
    addon->setObjectName("条码附加码选择框");
    addon->setChecked(true);
    auto* addon_button = new QPushButton(&main);
    addon_button->setObjectName("条码附加码设置按钮");

    BarcodeCharInputWindow w;
    choose_type(&w, BC_CODE39);
    child<QCheckBox>(&w, "启用自校验选择框")->setChecked(true);
    type_text(child<QLineEdit>(&w, "条码数字辅助"), "ab12");
    click(&w, "确认");
    EXPECT_EQ(box->text().toStdString(), "AB12");
    EXPECT_EQ(types->currentData().toInt(), BC_CODE39);
    EXPECT_TRUE(check->isChecked());
    EXPECT_FALSE(addon->isChecked());
    EXPECT_FALSE(addon_button->isEnabled());
    ASSERT_EQ(handed_over.size(), 1u);
    EXPECT_EQ(handed_over[0], "AB12");
}

// The default hand-over without a linear page stores into the selected object.
TEST_F(LinearWindows, InputWindowStoresIntoObjectWithoutLinearPage)
{
    linear_window_links().on_barcode_type_changed = nullptr;
    reset_linear_window_links();
    linear_window_links().selected_index = [this] { return selected; };
    linear_window_links().regenerate_object = [this](int i) { regenerated.push_back(i); };
    ui::set_message_hook([](const ui::MessageRequest&) { return int(ui::ANSWER_OK); });
    selected = add_barcode(BC_CODE128B, "old");
    BarcodeCharInputWindow w;
    choose_type(&w, BC_EAN8);
    type_text(child<QLineEdit>(&w, "条码数字辅助"), "9638507");
    click(&w, "确认");
    EXPECT_EQ(barcode(selected).type, BC_EAN8);
    EXPECT_EQ(barcode(selected).data, "96385074");
    EXPECT_EQ(regenerated, std::vector<int>{selected});
}

// ---------------------------------------------------------------- GS1 rows

TEST_F(LinearWindows, GS1RowsComposeTheElementString)
{
    selected = add_barcode(BC_GS1_128_MULTI, "");
    BarcodeCharInputWindow w;
    auto row_list = [&](int k) { return child<QComboBox>(&w, ("AI值组合框" + std::to_string(k)).c_str()); };
    auto row_box = [&](int k) { return child<QLineEdit>(&w, ("条码数字" + std::to_string(k)).c_str()); };
    auto choose_ai = [&](int k, const char* ai) {
        QComboBox* list = row_list(k);
        for (int i = 1; i < list->count(); ++i)
            if (list->itemData(i).toString().startsWith(QString::fromLatin1(ai) + ' ')) {
                list->setCurrentIndex(i);
                return;
            }
        ADD_FAILURE() << ai;
    };

    // All rows empty.
    click(&w, "确认");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "条码字符不能为空！");

    // AI 01 takes 13 digits and appends their check digit; its box holds 13.
    choose_ai(1, "01");
    EXPECT_EQ(row_box(1)->maxLength(), 13);
    row_box(1)->setText("095011015300");
    messages.clear();
    click(&w, "确认");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "条码字符长度输入错误！应为 13");
    row_box(1)->setText("0950110153000");

    // AI 10 takes 1 to 20 characters; an empty row 2 is skipped.
    choose_ai(3, "10");
    EXPECT_EQ(row_box(3)->maxLength(), 20);
    messages.clear();
    click(&w, "确认");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "条码字符长度输入错误！应为 1-20 之间。");
    row_box(3)->setText("ABC");
    messages.clear();
    click(&w, "确认");
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(barcode(selected).data, "010950110153000310ABC");
    EXPECT_EQ(barcode(selected).gs1_layout, "2-14,2-3");
    ASSERT_EQ(handed_over.size(), 1u);
    EXPECT_EQ(handed_over[0], "010950110153000310ABC");
}

TEST_F(LinearWindows, GS1RowsLoadFromTheObject)
{
    selected = add_barcode(BC_GS1_128_MULTI, "010950110153000310ABC");
    barcode(selected).gs1_layout = "2-14,2-3";
    BarcodeCharInputWindow w;
    EXPECT_FALSE(child<QFrame>(&w, "外形框1")->isHidden());
    EXPECT_TRUE(child<QComboBox>(&w, "AI值组合框1")->currentText().startsWith("01 "));
    EXPECT_EQ(child<QLineEdit>(&w, "条码数字1")->text().toStdString(), "0950110153000");
    EXPECT_TRUE(child<QComboBox>(&w, "AI值组合框2")->currentText().startsWith("10 "));
    EXPECT_EQ(child<QLineEdit>(&w, "条码数字2")->text().toStdString(), "ABC");
    EXPECT_EQ(child<QComboBox>(&w, "AI值组合框3")->currentIndex(), 0);
}

// ---------------------------------------------------------------- bearer bars and add-on

TEST_F(LinearWindows, BearerBarWindowShowsAndStoresPositions)
{
    selected = add_barcode(BC_ITF14, "1234567890123");
    barcode(selected).bearer.style = 2;
    barcode(selected).bearer.quiet_width = 9;
    barcode(selected).bearer.bar_width = 3;
    BearerBarWindow w;
    EXPECT_EQ(w.windowTitle().toStdString(), "支承条设置");
    EXPECT_EQ(child<QComboBox>(&w, "组合框1")->currentIndex(), 2);
    EXPECT_EQ(child<QComboBox>(&w, "组合框2")->currentText().toStdString(), "10 X");
    EXPECT_EQ(child<QComboBox>(&w, "组合框3")->currentIndex(), 3);
    child<QComboBox>(&w, "组合框1")->setCurrentIndex(1);
    child<QComboBox>(&w, "组合框2")->setCurrentIndex(0);  // "1 X" stores 0
    child<QComboBox>(&w, "组合框3")->setCurrentIndex(19);
    click(&w, "确认");
    EXPECT_EQ(barcode(selected).bearer.style, 1);
    EXPECT_EQ(barcode(selected).bearer.quiet_width, 0);
    EXPECT_EQ(barcode(selected).bearer.bar_width, 19);
    EXPECT_EQ(regenerated, std::vector<int>{selected});
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(snapshots, 1);
}

TEST_F(LinearWindows, BearerBarWindowLeavesOtherTypesButStillRedraws)
{
    selected = add_barcode(BC_CODE128B, "ABC");
    const BearerBarOptions before = barcode(selected).bearer;
    BearerBarWindow w;
    child<QComboBox>(&w, "组合框1")->setCurrentIndex(3);
    click(&w, "确认");
    EXPECT_EQ(barcode(selected).bearer, before);
    EXPECT_TRUE(regenerated.empty());
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(snapshots, 1);
}

TEST_F(LinearWindows, BearerBarCancelChangesNothing)
{
    selected = add_barcode(BC_I2OF5, "1234");
    BearerBarWindow w;
    child<QComboBox>(&w, "组合框1")->setCurrentIndex(3);
    click(&w, "取消");
    EXPECT_EQ(barcode(selected).bearer.style, 0);
    EXPECT_EQ(redraws, 0);
}

TEST_F(LinearWindows, AddOnWindowOpensOnStoredChoices)
{
    struct Case {
        int five;
        float gap;
        int style;
        const char* length_shown;
        const char* gap_shown;
        const char* style_ticked;
    };
    const Case cases[] = {
        {0, 3.7f, 0, "2", "3 X", "样式1单选框"},
        {1, 0.0f, 1, "5", "0 X", "样式2单选框"},
        {1, 20.0f, 5, "5", "20 X", "样式3单选框"},
    };
    for (const Case& c : cases) {
        reset_document_globals();
        selected = add_barcode(BC_EAN13, "690123456789212");
        barcode(selected).options.ean.addon_five = c.five;
        barcode(selected).options.ean.addon_gap = c.gap;
        barcode(selected).options.ean.addon_style = c.style;
        AddOnCodeWindow w;
        EXPECT_EQ(w.windowTitle().toStdString(), "附加码设置窗口");
        EXPECT_EQ(child<QComboBox>(&w, "样式组合框")->currentText().toStdString(), c.length_shown);
        EXPECT_EQ(child<QComboBox>(&w, "左边空白区组合框")->currentText().toStdString(), c.gap_shown);
        EXPECT_TRUE(child<QRadioButton>(&w, c.style_ticked)->isChecked()) << c.style_ticked;
    }
}

TEST_F(LinearWindows, AddOnWindowStoresChoicesAndAdaptsTheData)
{
    selected = add_barcode(BC_EAN13, "690123456789212");
    barcode(selected).options.ean.addon_on = true;
    AddOnCodeWindow w;
    child<QComboBox>(&w, "样式组合框")->setCurrentIndex(1);
    child<QComboBox>(&w, "左边空白区组合框")->setCurrentIndex(7);
    child<QRadioButton>(&w, "样式3单选框")->setChecked(true);
    click(&w, "确认");
    const EanOptions& e = barcode(selected).options.ean;
    EXPECT_EQ(e.addon_five, 1);
    EXPECT_FLOAT_EQ(e.addon_gap, 7.0f);
    EXPECT_EQ(e.addon_style, 2);
    // Five add-on digits now: the 15 characters grow to 18.
    EXPECT_EQ(barcode(selected).data, "690123456789212000");
    EXPECT_EQ(regenerated, std::vector<int>{selected});
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(snapshots, 1);
}

TEST_F(LinearWindows, AddOnWindowWithoutSelectionOnlyRedraws)
{
    AddOnCodeWindow w;
    click(&w, "确认");
    EXPECT_TRUE(regenerated.empty());
    EXPECT_EQ(redraws, 1);
}

} // namespace
} // namespace kv
