// The print windows offscreen, against a private print server with queues at 203,
// 300 and 250 dpi.

#include "print/page_range_window.h"
#include "print/page_settings_windows.h"
#include "print/print_entry.h"
#include "print/engine/print_engine.h"
#include "print/print_settings_window.h"
#include "print/print_windows.h"

#include "document/globals.h"
#include "document/hooks.h"
#include "document/label_document.h"
#include "platform/printing/queries.h"
#include "platform/printing/testing/printer_queries.h"
#include "platform/printing/testing/private_cups.h"
#include "platform/ui/messages.h"
#include "platform/ui/testing/tab_stops.h"
#include "platform/ui/testing/text_routes.h"
#include "print/page_header.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <QTest>

#include <gtest/gtest.h>

namespace kv {
namespace {

// Built and deleted by Environment and shared by all the tests, so a default queue that one test
// sets stays set until something puts it back; WindowFixture::TearDown does that.
printing::testing::PrivateCups* g_cups = nullptr;
// Outcome of the server start. WindowFixture::SetUp checks it, so a failed start is reported by
// each test that uses the fixture, with the server's error text.
bool g_cups_ok = false;

// The print server comes before the application: the CUPS client reads its
// address once.
class Environment : public ::testing::Environment {
public:
    // Runs once before the first test. The application is created last, because the CUPS client
    // must find the private server's address when it first looks.
    void SetUp() override
    {
        g_cups = new printing::testing::PrivateCups;
        // The chain stops at the first step that fails, so no queue is added to a server that did
        // not start. A failure is kept in the flag and asserted later by the fixture.
        g_cups_ok = g_cups->start() && g_cups->add_queue("kv203", 203) && g_cups->add_queue("kv300", 300)
                    && g_cups->add_queue("kv250", 250) && g_cups->set_default("kv203");
        // QApplication keeps references to argc and argv for its whole life, so all three are
        // static rather than locals that end with SetUp.
        static int argc = 1;
        static char name[] = "korvell-test";
        static char* argv[] = {name, nullptr};
        app_ = new QApplication(argc, argv);
    }
    void TearDown() override
    {
        // Reverse of the order in SetUp: the application goes while the server it may still talk
        // to exists.
        delete app_;
        delete g_cups;
    }

private:
    // Null until SetUp runs; deleting it then does nothing.
    QApplication* app_ = nullptr;
};
::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new Environment);

// Looks through all descendants of w by object name. T may be a base class such as
// QAbstractButton, which lets one loop click check boxes and radio buttons alike. A missing name
// is recorded with EXPECT, since ASSERT cannot be used in a function that returns a value, and
// null is returned.
template <typename T>
T* child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QString::fromUtf8(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// Gives every test the same start: cleared document state, message and undo hooks that record
// instead of acting, and a 60 x 30 mm label on a 210 x 297 mm sheet with 3 columns and 8 rows.
// That makes 24 labels a page, the number many expected hints below rest on.
struct WindowFixture : ::testing::Test {
    // Texts of the messages the windows raised, in order. The hook answers OK at once, so no
    // message box waits for a user.
    std::vector<std::string> messages;
    // Number of undo steps pushed since the test began.
    int undo_steps = 0;
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, so no window is opened without its
        // printers.
        ASSERT_TRUE(g_cups_ok) << g_cups->error();
        // The resets come before the settings below, which would otherwise be wiped again.
        reset_document_globals();
        reset_document_hooks();
        reset_page_header_state();
        g_print_engine = PrintEngine();
        ui::set_message_hook([this](const ui::MessageRequest& r) {
            messages.push_back(r.text);
            return ui::ANSWER_OK;
        });
        // Emptying the links first leaves the ones this fixture does not fill unset, where they do
        // nothing in a test.
        print_window_links() = PrintWindowLinks();
        undo_push_stand_in() = [this]() { ++undo_steps; };
        // Asks for the default queue at each call, so a window opened after set_default sees the
        // new queue's resolution.
        print_window_links().printer_dpi = []() {
            return printing::snap_printer_resolution(
                printing::printer_print_quality(printing::default_printer_name()));
        };
        print_entry_services() = PrintEntryServices();
        g_document_open = true;
        g_page_setup.width = 60;
        g_page_setup.height = 30;
        // 100 labels at 24 a page need five pages: four full ones take 96 and the fifth holds the
        // last 4.
        PrintSettings& ps = g_print_settings;
        ps.printer_kind = 0;
        ps.paper_index = 4;
        ps.paper_width = 210;
        ps.paper_height = 297;
        ps.columns = 3;
        ps.printer_columns = 3;
        ps.rows = 8;
        ps.label_quantity = 100;
        ps.start_position = 1;
        ps.quantity.copies = 1;
    }
    void TearDown() override
    {
        // The message hook and the undo function both capture this fixture, so they must be gone
        // before it is destroyed.
        ui::set_message_hook(nullptr);
        print_window_links() = PrintWindowLinks();
        undo_push_stand_in() = nullptr;
        // The queue belongs to the shared server, not to the fixture; without this a test that
        // switches it would change the resolution the next tests see.
        g_cups->set_default("kv203");
    }
};

TEST_F(WindowFixture, ResolutionFollowsTheDefaultQueue)
{
    const std::vector<std::string> names = printing::testing::printer_names();
    for (const char* queue : {"kv203", "kv300", "kv250"})
        EXPECT_NE(std::find(names.begin(), names.end(), queue), names.end()) << queue;
    // At least three, so a queue beyond the ones added here does not fail the test.
    EXPECT_GE(printing::installed_printer_count(), 3);
    struct Case {
        const char* queue;
        int index;  // of "打印机分辨率组合框"
        const char* text;
    };
    // 250 dpi matches no item of the list, so nothing is selected: index -1 and an empty text, not
    // the nearest resolution.
    const Case cases[] = {{"kv203", 1, "203 DPI"}, {"kv300", 2, "300 DPI"}, {"kv250", -1, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.queue);
        // The queue is switched before the window is built, and each pass builds a new window that
        // reads the resolution afresh.
        ASSERT_TRUE(g_cups->set_default(c.queue));
        EXPECT_EQ(printing::default_printer_name(), c.queue);
        PrintSettingsWindow window;
        QComboBox* res = child<QComboBox>(&window, "打印机分辨率组合框");
        EXPECT_EQ(res->currentIndex(), c.index);
        EXPECT_EQ(res->currentText().toStdString(), c.text);
        EXPECT_FALSE(res->isEnabled());  // standard driver
    }
    // A stored resolution wins over the printer's.
    g_print_settings.pixel_driver = true;
    // The loop leaves kv250 as the default, and no queue has 150 dpi, so this text can come from
    // the stored setting alone.
    g_print_settings.printer_dpi = 150;
    PrintSettingsWindow window;
    EXPECT_EQ(child<QComboBox>(&window, "打印机分辨率组合框")->currentText().toStdString(), "150 DPI");
}

// Makes one edit after another in a single window and checks after each that the hint and the
// picture followed without any button being pressed. The edits build on each other, so their order
// fixes the expected numbers.
TEST_F(WindowFixture, LivePreviewFollowsEveryBox)
{
    PrintSettingsWindow window;
    window.show();
    QLabel* hint = child<QLabel>(&window, "提示标签");
    QLabel* preview = child<QLabel>(&window, "画板1");
    EXPECT_EQ(hint->text().toStdString(), "可以打印 5 页/每页 24 个( 共 100 个)");
    // Baseline for the first comparison; each later picture is compared with the one just before
    // it.
    QImage last = preview->pixmap().toImage();
    ASSERT_FALSE(last.isNull());

    struct Edit {
        const char* box;
        const char* text;
        const char* hint;  // "" keeps the text unchecked
    };
    // Slots are counted from the start position. Ten labels from slot 20 reach slot 29, past the
    // 24 of a page, so two pages. Two columns of 8 rows give 16 slots: the start moves back to 16,
    // the labels end at 25 and still need two pages. Four rows give 8 slots: from slot 8 they end
    // at 17, which is on the third page.
    const Edit edits[] = {
        {"标签数量编辑框", "10", "可以打印 1 页/每页 24 个( 共 10 个)"},
        {"打印起始位置编辑框", "20", "可以打印 2 页/每页 24 个( 共 10 个)"},
        {"顶边位置编辑框", "12", ""},
        {"左边位置编辑框", "9", ""},
        {"水平间距编辑框", "3", ""},
        {"垂直间距编辑框", "4", ""},
        {"打印列数", "2", "可以打印 2 页/每页 16 个( 共 10 个)"},  // start moved back to 16
        {"打印行数", "4", "可以打印 3 页/每页 8 个( 共 10 个)"},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.box);
        // setText sends textChanged but not textEdited, so the window has to react to the former
        // for this to work.
        child<QLineEdit>(&window, e.box)->setText(QString::fromUtf8(e.text));
        if (*e.hint != '\0') {
            EXPECT_EQ(hint->text().toStdString(), e.hint);
        }
        const QImage now = preview->pixmap().toImage();
        // Also holds for the edits whose hint is not checked: a margin or gap must move something
        // in the drawing.
        EXPECT_NE(now, last);
        last = now;
    }
    // The start slot cannot pass the last slot of the page.
    child<QLineEdit>(&window, "打印起始位置编辑框")->setText("30");
    // The page is now 2 columns by 4 rows, so 30 is written back as 8.
    EXPECT_EQ(child<QLineEdit>(&window, "打印起始位置编辑框")->text(), "8");
    child<QLineEdit>(&window, "打印起始位置编辑框")->setText("1");
    // Taken again because moving the start redraws the page, and the first toggle must be compared
    // with the state right before it.
    last = preview->pixmap().toImage();
    for (const char* toggle : {"打印镜像选择框", "垂直排列单选框", "横向单选框"}) {
        SCOPED_TRACE(toggle);
        child<QAbstractButton>(&window, toggle)->click();
        const QImage now = preview->pixmap().toImage();
        EXPECT_NE(now, last);
        last = now;
    }
    EXPECT_EQ(child<QLabel>(&window, "透明标签9")->text().toStdString(), "右边留空:");
    // A quantity of 0 stays as written, the hint says why it is refused and the layout
    // keeps the last count; a paper of no width skips the preview.
    child<QLineEdit>(&window, "标签数量编辑框")->setText("0");
    EXPECT_EQ(child<QLineEdit>(&window, "标签数量编辑框")->text(), "0");
    EXPECT_EQ(child<QLabel>(&window, "提示标签")->text().toStdString(), "打印数量必须是 1 到 2000000000 之间的整数！");
    // 10 is the count from the first edit of the table; the refused 0 did not reach the settings.
    EXPECT_EQ(g_print_settings.label_quantity, 10);
    child<QLineEdit>(&window, "标签数量编辑框")->setText("10");
    last = preview->pixmap().toImage();
    child<QComboBox>(&window, "纸张组合框")->setCurrentIndex(9);
    child<QLineEdit>(&window, "纸张宽度编辑框")->setText("0");
    // Shows that the width of 0 was read into the settings, so the unchanged picture below is not
    // due to an edit that went unnoticed.
    EXPECT_EQ(g_print_settings.paper_width, 0.0f);
    EXPECT_EQ(preview->pixmap().toImage(), last);
}

// With printer_kind 1 the hint counts rows, not pages: 100 labels at 3 a row fill 33 rows and
// leave 1 label, so 34. The start position is held at 1 and its box disabled. The paper width
// follows from the label, 3 x 60 = 180 mm.
TEST_F(WindowFixture, LabelPrinterCountsRows)
{
    g_print_settings.printer_kind = 1;
    g_print_settings.printer_columns = 3;
    PrintSettingsWindow window;
    EXPECT_EQ(child<QLabel>(&window, "提示标签")->text().toStdString(), "可以打印 34 排/每排 3 个( 共 100 个)");
    EXPECT_EQ(child<QLineEdit>(&window, "打印起始位置编辑框")->text(), "1");
    EXPECT_FALSE(child<QLineEdit>(&window, "打印起始位置编辑框")->isEnabled());
    EXPECT_EQ(child<QLineEdit>(&window, "纸张宽度编辑框")->text(), "180.00");
    // The engine gets the strip of three labels.
    EXPECT_FLOAT_EQ(g_print_engine.paper_width, 1800.0f);
    EXPECT_FLOAT_EQ(g_print_engine.paper_height, 300.0f);
}

// The layout controls the new-label window shares stand on their pages in the order Tab
// visits them, the printer kind above the pages.
TEST_F(WindowFixture, LayoutControlsKeepTheirPagesAndTabOrder)
{
    PrintSettingsWindow window;
    // Each entry is the page and the control's name. Nothing before the slash means the control
    // stands outside the pages.
    const std::vector<std::string> expected = {
        "/标签打印机单选框", "/普通打印机单选框", "打印驱动/标准驱动单选框", "打印驱动/像素驱动单选框",
        "打印驱动/打印机分辨率组合框", "纸张/纸张组合框", "纸张/纸张宽度编辑框", "纸张/纸张高度编辑框",
        "纸张/纵向单选框", "纸张/横向单选框", "纸张/顶边位置编辑框", "纸张/左边位置编辑框",
        "位置/水平间距编辑框", "位置/垂直间距编辑框", "位置/打印列数", "位置/打印行数", "位置/自动计算选择框",
        "位置/水平排列单选框", "位置/垂直排列单选框", "位置/打印镜像选择框", "位置/打印起始位置编辑框",
        "高级/水平校正编辑框", "高级/垂直校正编辑框", "高级/水平间距校正编辑框", "高级/垂直间距校正编辑框"};
    EXPECT_EQ(ui::testing::tab_stops(&window, child<QTabWidget>(&window, "打印设置选择夹"), expected), expected);
}

// Three windows in turn: edits then Cancel, OK without an edit, and two edits then OK. Only the
// last may push an undo step.
TEST_F(WindowFixture, CancelRestoresAndOkRecordsOneUndoStep)
{
    // A full copy, so the comparison after Cancel covers every setting that takes part in the
    // equality, not just the two edited here.
    const PrintSettings before = g_print_settings;
    {
        PrintSettingsWindow window;
        child<QLineEdit>(&window, "水平间距编辑框")->setText("7");
        child<QAbstractButton>(&window, "打印镜像选择框")->click();
        // The edit is already in the global settings while the window is open; without this check
        // the equality below could pass because nothing was ever written.
        EXPECT_EQ(g_print_settings.horizontal_gap, 7.0f);
        child<QPushButton>(&window, "取消(&C)")->click();
    }
    EXPECT_EQ(g_print_settings, before);
    EXPECT_EQ(undo_steps, 0);
    {
        PrintSettingsWindow window;
        child<QPushButton>(&window, "确定(&O)")->click();
    }
    // OK compares with the settings as they stood after the window's first fill, so what filling
    // the window itself changes does not count as an edit.
    EXPECT_EQ(undo_steps, 0);  // nothing changed
    {
        PrintSettingsWindow window;
        child<QLineEdit>(&window, "水平间距编辑框")->setText("7");
        child<QLineEdit>(&window, "垂直间距编辑框")->setText("2");
        child<QPushButton>(&window, "确定(&O)")->click();
    }
    // Two edited boxes make one step, since the step is pushed at OK and not per edit.
    EXPECT_EQ(undo_steps, 1);
    EXPECT_EQ(g_print_settings.horizontal_gap, 7.0f);
    EXPECT_EQ(g_print_settings.vertical_gap, 2.0f);
    EXPECT_TRUE(g_modified);
}

// Keys typed into each count box: a character that is no part of a number is refused as
// it is typed, never turned into a digit, and no later key lands behind a text the box
// wrote itself; a count below one or not whole stays as typed and OK, Preview and Print
// refuse it with the box's message, the window left open.
TEST_F(WindowFixture, CountBoxesRefuseWhatTheirRuleRefusesAndShowWhatTheyKeep)
{
    // With automatic layout off, the column and row counts are the typed ones, which the cases on
    // those two boxes check.
    g_print_settings.auto_layout = 0;
    // One box, the keys typed into it, the text it then shows and the message that OK gives.
    struct Case {
        const char* box;
        const char* typed;
        const char* shown;
        const char* refusal;  // at OK, or nullptr when OK takes it
    };
    // Letters are dropped key by key: "abc" leaves the old text, "x0" leaves 0 and "4a" leaves 4.
    // A dot or minus can belong to a number, so "2.5" and "-1" stay and are refused at OK. The
    // start position's upper limit of 24 is the page's 3 x 8 slots.
    const Case cases[] = {
        {"单条复制编辑框", "abc", "1", nullptr},
        {"标签数量编辑框", "abc", "100", nullptr},
        {"标签数量编辑框", "2.5", "2.5", "打印数量必须是 1 到 2000000000 之间的整数！"},
        {"单条复制编辑框", "-1", "-1", "单条复制必须是 1 到 2000000000 之间的整数！"},
        {"打印列数", "2.5", "2.5", "列数必须是 1 到 1586897 之间的整数！"},
        {"打印列数", "-1", "-1", "列数必须是 1 到 1586897 之间的整数！"},
        {"打印行数", "2.5", "2.5", "行数必须是 1 到 1586897 之间的整数！"},
        {"打印行数", "-1", "-1", "行数必须是 1 到 1586897 之间的整数！"},
        {"打印行数", "0", "0", "行数必须是 1 到 1586897 之间的整数！"},
        {"打印起始位置编辑框", "x0", "0", "起始位置必须是 1 到 24 之间的整数！"},
        {"打印列数", "2", "2", nullptr},
        {"打印行数", "4a", "4", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " " + c.typed);
        messages.clear();
        // Put back at the end of the pass, because an accepted case changes the global settings;
        // two columns kept from one case would alter the page of the next.
        const PrintSettings before = g_print_settings;
        PrintSettingsWindow window;
        window.show();
        // The keys, clicks and focus checks below need a window that is really on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        auto* box = child<QLineEdit>(&window, c.box);
        ui::testing::type_over(child<QTabWidget>(&window, "打印设置选择夹"), box, c.typed);
        EXPECT_EQ(box->text().toStdString(), c.shown);
        QTest::mouseClick(child<QPushButton>(&window, "确定(&O)"), Qt::LeftButton);
        if (c.refusal == nullptr) {
            // gtest evaluates the streamed text only on failure, when the vector has a first
            // element, so front() is not called on an empty one.
            EXPECT_TRUE(messages.empty()) << messages.front();
            EXPECT_FALSE(window.isVisible());
        } else {
            // Fatal on purpose: the next line reads element 0.
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0], c.refusal);
            EXPECT_EQ(child<QLabel>(&window, "提示标签")->text().toStdString(), c.refusal);
            EXPECT_TRUE(window.isVisible());
            // The refusal leaves the text as typed and does not replace it with a legal count.
            EXPECT_EQ(box->text().toStdString(), c.shown);
            EXPECT_TRUE(box->hasFocus());
            // The preview and print buttons refuse it alike.
            messages.clear();
            QTest::mouseClick(child<QPushButton>(&window, "打印预览(&V)"), Qt::LeftButton);
            EXPECT_EQ(messages, std::vector<std::string>{c.refusal});
            EXPECT_TRUE(window.isVisible());
            // Ends the refused case; its window is still open at this point.
            QTest::mouseClick(child<QPushButton>(&window, "取消(&C)"), Qt::LeftButton);
        }
        const std::string box_name = c.box;
        // For the two layout boxes the accepted count is also checked in the settings, past the
        // text on screen.
        if (c.refusal == nullptr && box_name == "打印列数") {
            EXPECT_EQ(g_print_settings.columns, 2);
        }
        if (c.refusal == nullptr && box_name == "打印行数") {
            EXPECT_EQ(g_print_settings.rows, 4);
        }
        g_print_settings = before;
    }
}

// Enter typed in a box acts as the OK button pressed by the mouse: the settings are
// taken and the window closes, or the same refusal keeps it open; no other button acts.
TEST_F(WindowFixture, EnterInABoxActsAsTheOkButton)
{
    g_print_settings.auto_layout = 0;
    struct Case {
        const char* typed;
        const char* refusal;  // nullptr when taken
    };
    const Case cases[] = {{"7", nullptr}, {"2.5", "打印数量必须是 1 到 2000000000 之间的整数！"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        messages.clear();
        const PrintSettings before = g_print_settings;
        PrintSettingsWindow window;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        auto* box = child<QLineEdit>(&window, "标签数量编辑框");
        ui::testing::type_over(child<QTabWidget>(&window, "打印设置选择夹"), box, c.typed);
        QTest::keyClick(box, Qt::Key_Return);
        // A refusal must leave this very window as the modal one, and an accepted Enter none. A
        // modal window opened by some other button would show up here.
        EXPECT_EQ(QApplication::activeModalWidget(), c.refusal ? &window : nullptr);
        if (c.refusal == nullptr) {
            EXPECT_TRUE(messages.empty()) << messages.front();
            EXPECT_FALSE(window.isVisible());
            EXPECT_EQ(g_print_settings.label_quantity, 7);
        } else {
            EXPECT_EQ(messages, std::vector<std::string>{c.refusal});
            EXPECT_TRUE(window.isVisible());
            EXPECT_TRUE(box->hasFocus());
        }
        g_print_settings = before;
    }
}

// The refusal needs both the label printer and landscape. The click first checks the box; the
// window then unchecks it, gives the message and leaves the stored setting at 0.
TEST_F(WindowFixture, LandscapeLabelPrinterRefusesPageNumbers)
{
    g_print_settings.printer_kind = 1;
    g_print_settings.landscape = 1;
    PrintSettingsWindow window;
    QCheckBox* numbers = child<QCheckBox>(&window, "打印页码");
    numbers->click();
    EXPECT_FALSE(numbers->isChecked());
    EXPECT_EQ(messages, std::vector<std::string>{"不支持标签横向的<页眉、页码>打印！"});
    EXPECT_EQ(g_print_settings.page_numbers_on, 0);
}

// Opens the page number window several times on the same settings: an unchanged confirm, odd start
// numbers, the mark switched off, and a cancel. Each block starts from what the one before it
// stored.
TEST_F(WindowFixture, PageNumberWindowRoundTrip)
{
    // The object must exist before the window opens, since the mark setting below refers to an
    // entry of its object list.
    LabelObject text;
    text.name = "Ｔ文字1";
    text.shape.kind = OBJ_TEXT;
    g_objects.push_back(text);
    PageNumberSettings& pn = g_print_settings.page_numbers;
    pn.position = 3;
    pn.alignment = 2;
    pn.number_style = 4;
    pn.start_number = 7;
    pn.prefix = "P";
    pn.suffix = "/end";
    pn.top_margin = 4.5f;
    pn.left_margin = 2.25f;
    pn.production_mark_on = true;
    pn.mark_object = 1;
    pn.connector = "~";
    pn.hide_number = true;
    pn.page_filter = 3;
    // Confirming an untouched window must give this back unchanged; a field that the window does
    // not fill in or read back would break the equality if its value differs from what is read
    // instead.
    const PageNumberSettings stored = pn;
    {
        PageNumberWindow window;
        window.on_confirm();
    }
    EXPECT_EQ(g_print_settings.page_numbers, stored);

    struct Case {
        const char* start;
        int32_t stored;
    };
    // Whatever is below one or no number becomes 1, and a fraction is cut off, so "2.9" gives 2.
    for (const Case& c : {Case{"0", 1}, Case{"-4", 1}, Case{"x", 1}, Case{"2.9", 2}}) {
        PageNumberWindow window;
        // A validator does not hold back setText, so texts that could not be typed reach the
        // confirm step as well.
        child<QLineEdit>(&window, "页起始编辑框")->setText(c.start);
        window.on_confirm();
        EXPECT_EQ(g_print_settings.page_numbers.start_number, c.stored) << c.start;
    }
    // The mark left on its placeholder is off; cancel changes nothing.
    {
        PageNumberWindow window;
        // The mark was on in the stored settings, so this shows the confirm switching it off and
        // not merely leaving it off.
        child<QComboBox>(&window, "线图层组合框")->setCurrentIndex(0);
        window.on_confirm();
        EXPECT_FALSE(g_print_settings.page_numbers.production_mark_on);
    }
    const PageNumberSettings kept = g_print_settings.page_numbers;
    {
        PageNumberWindow window;
        child<QLineEdit>(&window, "首部文字框")->setText("changed");
        window.reject();
    }
    EXPECT_EQ(g_print_settings.page_numbers, kept);
    // Twelve sample pictures, all different.
    std::vector<QImage> pictures;
    // 4 x 3 calls give the twelve pictures; picture i belongs to p = i / 3 and a = i % 3, so a
    // failure naming 7 means p 2 and a 1.
    for (int p = 0; p < 4; ++p)
        for (int a = 0; a < 3; ++a)
            pictures.push_back(page_number_sample_picture(p, a));
    // Starting j after i compares each pair once and no picture with itself.
    for (size_t i = 0; i < pictures.size(); ++i)
        for (size_t j = i + 1; j < pictures.size(); ++j)
            EXPECT_NE(pictures[i], pictures[j]) << i << " " << j;
}

// Enter typed in a box of the page number and page header windows acts as their OK
// button: the window closes and keeps what was typed; no other button acts.
TEST_F(WindowFixture, EnterInThePageNumberAndHeaderWindowsActsAsTheirOkButton)
{
    {
        PageNumberWindow window;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        auto* box = child<QLineEdit>(&window, "页起始编辑框");
        box->setFocus();
        // Selects the old number so that the 5 replaces it instead of being added to its digits.
        box->selectAll();
        QTest::keyClicks(box, "5");
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_FALSE(window.isVisible());
        // A cancelled window is hidden too; the result tells the two apart.
        EXPECT_EQ(window.result(), int(QDialog::Accepted));
    }
    EXPECT_EQ(g_print_settings.page_numbers.start_number, 5);
    {
        PageHeaderWindow window;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // value(0) gives null for an empty list, which the check below reports. Which box it is
        // does not matter, as nothing is typed but Enter.
        auto* box = window.findChildren<QLineEdit*>().value(0);
        ASSERT_NE(box, nullptr);
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(window.result(), int(QDialog::Accepted));
    }
}

// Covers an unchanged confirm, the two refusals for a header taken from an object, and the margin
// rule of centred headers. The refused confirms leave the window usable, so one window goes
// through both.
TEST_F(WindowFixture, PageHeaderWindowRoundTripAndRefusals)
{
    LabelObject a;
    a.name = "Ｔ文字1";
    a.shape.kind = OBJ_TEXT;
    a.shape.text.content_mode = CONTENT_FIELD;
    a.shape.text.binding.source_name = "＠数据源1";
    // The copy keeps the binding, so both texts use the same data source; that sharing is what the
    // second refusal is about.
    LabelObject b = a;
    b.name = "Ｔ文字2";
    LabelObject source;
    source.name = "＠数据源1";
    source.shape.kind = OBJ_DATA_SOURCE;
    for (const LabelObject& o : {a, b, source})
        g_objects.push_back(o);

    PageHeaderSettings& ph = g_print_settings.page_header;
    ph.header_kind = 2;
    ph.file_path = "aaa\\data.kvd";
    ph.position = 1;
    ph.alignment = 2;
    ph.top_margin = 3.5f;
    ph.left_margin = 1.25f;
    const PageHeaderSettings stored = ph;
    {
        PageHeaderWindow window;
        window.on_confirm();
    }
    EXPECT_EQ(g_print_settings.page_header, stored);

    // The object list leaves out data sources; a shared source is refused and
    // changes nothing.
    {
        PageHeaderWindow window;
        child<QRadioButton>(&window, "页眉_图形单选框")->click();
        QComboBox* list = child<QComboBox>(&window, "眉图层组合框");
        // Two text objects and a first entry that is no object; the data source is missing from
        // the list.
        EXPECT_EQ(list->count(), 3);
        // Nothing has been chosen yet, so the first entry is still current and the confirm is
        // refused.
        window.on_confirm();
        EXPECT_EQ(messages, std::vector<std::string>{"请选择作为页眉的图形！"});
        // Entry 1 is the first text object, whose source the second one shares.
        list->setCurrentIndex(1);
        window.on_confirm();
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(messages[1], "“Ｔ文字1”连接的数据源不能被其他图形连接，请设置为独享！");
        window.reject();
    }
    EXPECT_EQ(g_print_settings.page_header, stored);

    // Centre alignment stores a side margin of 0.
    {
        PageHeaderWindow window;
        QComboBox* align = child<QComboBox>(&window, "眉对齐组合框");
        align->setCurrentIndex(1);
        // setCurrentIndex does not send activated, which Qt keeps for a choice by the user, so the
        // handler is called directly.
        window.on_alignment_chosen();
        window.on_confirm();
    }
    EXPECT_EQ(g_print_settings.page_header.alignment, 1);
    // The stored margin was 1.25 before this confirm.
    EXPECT_EQ(g_print_settings.page_header.left_margin, 0.0f);
}

// Takes the label quantity from the sum of a field. The service returns the local sum, which the
// test changes between choices to go from a usable total to a refused one and to a source that
// cannot be read.
TEST_F(WindowFixture, QuantityFieldSetsTheTotalOrIsRefused)
{
    LabelObject source;
    source.name = "＠数据源1";
    source.shape.kind = OBJ_DATA_SOURCE;
    // The empty name gets no entry in the field list, which is why it holds two items and "qty" is
    // item 1.
    source.shape.data_source.field_names = {"", "name", "qty"};
    source.shape.data_source.record_count = 4;
    g_objects.push_back(source);
    int32_t sum = 12;
    print_engine_services() = PrintEngineServices();
    // Captures sum by reference, so a later assignment changes what the open window gets.
    print_engine_services().total_print_quantity = [&]() { return sum; };
    PrintSettingsWindow window;
    QComboBox* sources = child<QComboBox>(&window, "数据源组合框");
    QComboBox* fields = child<QComboBox>(&window, "字段组合框");
    ASSERT_EQ(sources->count(), 1);
    child<QRadioButton>(&window, "字段数量单选框")->click();
    sources->setCurrentIndex(0);
    // Sent by hand for the same reason as above: setting the index alone is not a choice by the
    // user.
    sources->activated(0);
    ASSERT_EQ(fields->count(), 2);
    fields->setCurrentIndex(1);
    fields->activated(1);
    EXPECT_EQ(g_print_settings.quantity.from_field, 1);
    EXPECT_EQ(g_print_settings.quantity.field_name, "qty");
    EXPECT_EQ(child<QLineEdit>(&window, "标签数量编辑框")->text(), "12");
    // The total now comes from the field, so the box shows it and cannot be edited.
    EXPECT_FALSE(child<QLineEdit>(&window, "标签数量编辑框")->isEnabled());
    EXPECT_EQ(child<QLabel>(&window, "提示标签")->text().toStdString(), "可以打印 1 页/每页 24 个( 共 12 个)");

    // A total of 0 is refused and the field name cleared, so the settings keep no field that gives
    // no labels.
    sum = 0;
    fields->activated(1);
    EXPECT_EQ(messages, std::vector<std::string>{"所选字段的数量总和小于0或溢出！请确认字段类型是否为数值型！"});
    EXPECT_EQ(g_print_settings.quantity.field_name, "");

    // A source that cannot be read is named, as a print names it, not the field.
    messages.clear();
    sum = -2;
    print_entry_services().quantity_source_failure = []() { return std::string("数据源“＠数据源1”：文件不存在：/x/counts.csv"); };
    // The refusal above cleared the field, so source and field are chosen anew.
    sources->activated(0);
    fields->setCurrentIndex(1);
    fields->activated(1);
    EXPECT_EQ(messages, std::vector<std::string>{"数据源“＠数据源1”：文件不存在：/x/counts.csv"});
    EXPECT_EQ(g_print_settings.quantity.field_name, "");
    // The fixture does not reset these services, and the function holds a reference to a local of
    // this test, so it must not outlive it.
    print_engine_services() = PrintEngineServices();
}

// Choosing copies from a field lists the fields to choose from at once: those of the
// label's first source, until another source is chosen.
TEST_F(WindowFixture, ChoosingCopiesFromAFieldListsTheSourcesFieldsAtOnce)
{
    for (const char* name : {"＠数据源1", "＠数据源2"}) {
        LabelObject source;
        source.name = name;
        source.shape.kind = OBJ_DATA_SOURCE;
        source.shape.data_source.field_names = {"", "name", "qty"};
        // Both lists end up with two entries, the first after its empty name is left out, so the
        // texts and not the counts tell them apart.
        if (std::string(name) == "＠数据源2")
            source.shape.data_source.field_names = {"code", "count"};
        source.shape.data_source.record_count = 4;
        g_objects.push_back(source);
    }
    print_engine_services() = PrintEngineServices();
    print_engine_services().total_print_quantity = []() { return 12; };
    PrintSettingsWindow window;
    window.show();
    QComboBox* sources = child<QComboBox>(&window, "数据源组合框");
    QComboBox* fields = child<QComboBox>(&window, "字段组合框");
    auto* from_field = child<QRadioButton>(&window, "字段数量单选框");
    // Brings the page forward, since a widget on a hidden page cannot take the focus. It works
    // because the radio button's parent is the page itself.
    child<QTabWidget>(&window, "打印设置选择夹")->setCurrentWidget(from_field->parentWidget());
    // Sends press and release, as a button acts on the space key when it is released. The events
    // go straight to the widget, whichever window is active.
    auto press = [](QWidget* w, Qt::Key key) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(w, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(w, &up);
    };
    // The second visit comes after a return to fixed copies and must again find the list filled
    // and nothing chosen.
    for (int visit = 0; visit < 2; ++visit) {
        SCOPED_TRACE(visit);
        from_field->setFocus();
        press(from_field, Qt::Key_Space);
        ASSERT_TRUE(from_field->isChecked());
        EXPECT_EQ(sources->currentText().toStdString(), "＠数据源1");
        ASSERT_EQ(fields->count(), 2);
        EXPECT_EQ(fields->itemText(1).toStdString(), "qty");
        // Nothing is chosen yet, so the copies do not follow a field yet.
        EXPECT_EQ(fields->currentIndex(), -1);
        EXPECT_EQ(g_print_settings.quantity.from_field, 0);
        fields->setFocus();
        // From no selection the first Down goes to "name" and the second to "qty".
        press(fields, Qt::Key_Down);
        press(fields, Qt::Key_Down);
        EXPECT_EQ(g_print_settings.quantity.from_field, 1);
        EXPECT_EQ(g_print_settings.quantity.field_name, "qty");
        EXPECT_EQ(child<QLineEdit>(&window, "标签数量编辑框")->text(), "12");
        // Going back to fixed copies takes the quantity off the field, which the next line checks.
        child<QRadioButton>(&window, "单条复制单选框")->click();
        EXPECT_EQ(g_print_settings.quantity.from_field, 0);
    }
    // Another source lists its own fields.
    from_field->click();
    sources->setFocus();
    press(sources, Qt::Key_Down);
    EXPECT_EQ(sources->currentText().toStdString(), "＠数据源2");
    ASSERT_EQ(fields->count(), 2);
    EXPECT_EQ(fields->itemText(1).toStdString(), "count");
    EXPECT_TRUE(messages.empty()) << messages.front();
    // Cleared here because the fixture leaves these services as they are.
    print_engine_services() = PrintEngineServices();
}

// An empty list stays at -1, an unknown text keeps item 3, and "a", found at 0 and 2, ends on 2.
TEST_F(WindowFixture, ComboSelectionByText)
{
    QComboBox combo;
    select_combo_item_by_text(&combo, "a");
    EXPECT_EQ(combo.currentIndex(), -1);
    combo.addItems({"a", "b", "a", "c"});
    combo.setCurrentIndex(3);
    select_combo_item_by_text(&combo, "z");
    EXPECT_EQ(combo.currentIndex(), 3);
    select_combo_item_by_text(&combo, "a");
    EXPECT_EQ(combo.currentIndex(), 2);
}

// Runs the page range window for each choice and records what it hands to print_pages. A refused
// range must hand over nothing and give one message.
TEST_F(WindowFixture, PageRangeWindowHandsOnTheList)
{
    std::vector<std::pair<std::vector<int32_t>, int32_t>> printed;
    print_entry_services().print_pages = [&](const std::vector<int32_t>& pages, int32_t filter) {
        printed.emplace_back(pages, filter);
    };
    // Gives the ranges something to be measured against: 1-999999999 goes far past these 12 pages.
    g_print_engine.page_count = 12;
    struct Case {
        const char* radio;
        const char* text;
        std::vector<std::pair<std::vector<int32_t>, int32_t>> printed;
        size_t messages;
    };
    // All pages go out as an empty list with filter 0, a chosen set as its page numbers with
    // filter 1. The current page is 1 although this test has shown no preview. "1,3,5-7" is spread
    // out to 1, 3, 5, 6, 7, and a range without an end is refused.
    const Case cases[] = {
        {"全部(&A)", "", {{{}, 0}}, 0},
        {"当前页(&U)", "", {{{1}, 1}}, 0},
        {"页码范围(&G):", "1,3,5-7", {{{1, 3, 5, 6, 7}, 1}}, 0},
        {"页码范围(&G):", "1-999999999", {}, 1},
        {"页码范围(&G):", "5-", {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Both records are emptied for each case, so the counts below belong to this window alone.
        printed.clear();
        messages.clear();
        PrintPageRangeWindow window;
        child<QRadioButton>(&window, c.radio)->click();
        child<QLineEdit>(&window, "编辑框1")->setText(c.text);
        window.on_page_range_ok();
        EXPECT_EQ(printed, c.printed);
        EXPECT_EQ(messages.size(), c.messages);
        if (c.messages == 1) {
            EXPECT_EQ(messages[0], "页码范围无效！");
        }
    }
}

} // namespace
} // namespace kv
