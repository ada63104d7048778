// The batch window offscreen, driven by control name: generation, editing, the
// right-button menu, saving and reopening, refusing damaged files, closing while
// a long command runs, and the exports with their failures.

#include "vardata/windows/batch_window.h"
#include "platform/text/testing/traditional_ui.h"
#include "platform/text/ui_text.h"
#include "vardata/windows/window_links.h"

#include "platform/ado/db_connection.h"
#include "platform/ado/db_recordset.h"
#include "platform/ado/testing/sqlite_file.h"
#include "platform/text/encoding.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/input_window.h"
#include "platform/ui/messages.h"
#include "platform/ui/qt_test_env.h"
#include "vardata/batch_file.h"
#include "vardata/batch_import.h"
#include "data/counting.h"
#include "data/fetch.h"
#include "data/testing/fixture_files.h"
#include "document/barcode_types.h"
#include "document/globals.h"
#include "platform/text/traditional.h"
#include "platform/ui/ui_state.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <sys/resource.h>

namespace kv::vardata {
namespace {

namespace fs = std::filesystem;
using ui::testing::when_modal_opens;

// Looks a control up by its object name at any depth below the window. A wrong name or type
// records a failure that shows the name and still returns null, so callers must spell names
// exactly as the window sets them.
template <typename T>
T* child(QWidget* window, const char* name)
{
    T* w = window->findChild<T*>(QString::fromUtf8(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// A file that is missing or empty gives "", so comparing with known bytes also proves that the
// file is still there.
std::string read_bytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The records of a registered source as a print run fetches them, field by field.
std::vector<std::vector<std::string>> print_fetch(const DataSourceProps& source, int fields)
{
    // The print layer reads its objects from the global list, so the list is rebuilt here: the
    // source first, then one text object for each field. The order matters, because the fetch
    // below addresses the objects by position.
    g_objects.clear();
    LabelObject src;
    src.name = "批量";
    src.shape.kind = OBJ_DATA_SOURCE;
    src.shape.data_source = source;
    g_objects.push_back(src);
    for (int k = 0; k < fields; ++k) {
        LabelObject o;
        o.name = "t" + std::to_string(k);
        o.shape.kind = OBJ_TEXT;
        o.shape.text.content_mode = CONTENT_FIELD;
        // Must equal src.name above, since the binding names its source by text.
        o.shape.text.binding.source_name = "批量";
        // Text and workbook fields count from 1, database fields from 0.
        o.shape.text.binding.field_position = source.kind == SRC_TEXT || source.kind == SRC_EXCEL ? k + 1 : k;
        g_objects.push_back(o);
    }
    // Counting and preparing come before the first fetch, as in a print run. The loop below still
    // takes its bound from the source that was passed in, so a count registered wrongly by an
    // export shows up as missing or extra rows.
    data::count_all_source_records();
    data::prepare_print_run();
    std::vector<std::vector<std::string>> rows;
    for (int r = 1; r <= source.record_count; ++r) {
        std::vector<std::string> row;
        // Object positions count from 1 here and the source takes the first, so field k sits at k
        // + 2: with two fields, the fetches go to objects 2 and 3.
        for (int k = 0; k < fields; ++k)
            row.push_back(data::fetch_field_value(k + 2, r, false).text);
        rows.push_back(row);
    }
    // The connections are closed and the list is emptied so that a later fetch in the same test
    // starts without this source.
    data::close_source_connections();
    g_objects.clear();
    return rows;
}

// Lets the window run without a user. Message boxes are recorded and answered at once, file
// dialogs return next_path, and sources that an export registers are collected in registered. Each
// test works in its own temporary folder.
class BatchWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The links are reset first, so that only the replacement set on the next line is in force
        // and nothing is carried over from an earlier test.
        reset_window_links();
        window_links().add_data_source = [this](const DataSourceProps& p) { registered.push_back(p); };
        // mkdtemp writes the final name over the X characters, so the template has to be a
        // writable array and not a pointer to a literal.
        char tmpl[] = "/tmp/kv-batchwin-XXXXXX";
        dir_ = ::mkdtemp(tmpl);
        ui::set_message_hook([this](const ui::MessageRequest& r) {
            messages.push_back(r.text);
            return answer;
        });
        ui::set_file_dialog_hook([this](const ui::FileDialogRequest& r) {
            dialogs.push_back(r.object_name);
            ui::FileDialogResult res;
            // An empty next_path stands for a cancelled dialog, so a test must set the path before
            // it saves, opens, imports or exports.
            res.accepted = !next_path.empty();
            res.path = next_path;
            return res;
        });
    }
    void TearDown() override
    {
        // Both hooks capture this fixture, so they are removed before it is destroyed.
        ui::set_message_hook({});
        ui::set_file_dialog_hook({});
        reset_window_links();
        fs::remove_all(dir_);
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    void click(QWidget* w, const char* name) { child<QPushButton>(w, name)->click(); }
    // Generates count values from start in the decimal system.
    void generate(BatchBarcodeWindow& w, const std::string& start, int count)
    {
        // setText does not consult a validator, so a start value that could not be typed still
        // reaches the generation. The type, mode and copies are whatever the window holds at that
        // moment.
        child<QLineEdit>(&w, "条码数字")->setText(QString::fromStdString(start));
        child<QLineEdit>(&w, "数量编辑框")->setText(QString::number(count));
        click(&w, "生成按钮");
    }
    // Rows are counted without the header, unlike in BatchGrid, where row 0 is the header. A cell
    // without an item reads as "".
    static std::string cell(BatchBarcodeWindow& w, int row, int col)
    {
        const QTableWidgetItem* it = w.table()->item(row, col);
        return it ? it->text().toStdString() : std::string();
    }
    // The row must exist and hold an item in column 0, because the item is used without a test.
    static bool checked(BatchBarcodeWindow& w, int row) { return w.table()->item(row, 0)->checkState() == Qt::Checked; }
    // Chooses a separator in "导入文本设置"/"导出文本设置" as soon as it opens.
    static void choose_separator(const char* radio)
    {
        // Arm this before the command that opens the dialog: the command does not return until the
        // dialog is closed, so nothing after it could answer.
        when_modal_opens([radio](QWidget* m) {
            m->findChild<QRadioButton*>(QString::fromUtf8(radio))->setChecked(true);
            m->findChild<QPushButton*>(QString::fromUtf8("确认"))->click();
        });
    }
    static void answer_input(const std::string& text)
    {
        // Fills the first line edit found in the dialog and confirms. The button is recognised by
        // its caption, so this works with the Chinese caption as well as with OK.
        when_modal_opens([text](QWidget* m) {
            if (auto* e = m->findChild<QLineEdit*>())
                e->setText(QString::fromStdString(text));
            for (QPushButton* b : m->findChildren<QPushButton*>())
                if (b->text().contains(QString::fromUtf8("确定")) || b->text().contains("OK")) {
                    // The click may close the dialog, so the loop over its buttons ends here.
                    b->click();
                    return;
                }
        });
    }

    fs::path dir_;
    std::vector<std::string> messages;
    std::vector<std::string> dialogs;
    std::vector<DataSourceProps> registered;
    std::string next_path;
    int answer = ui::ANSWER_YES;
};

// Pins what a user sees before any command: three columns, no rows, and a list of types whose
// length depends on the UI language.
TEST_F(BatchWindowTest, OpensInTheResetStateWithTheFullTypeList)
{
    BatchBarcodeWindow w;
    EXPECT_EQ(w.windowTitle(), QString::fromUtf8("条码批量编制:"));
    QTableWidget* t = w.table();
    EXPECT_EQ(t->objectName(), QString::fromUtf8("高级表格1"));
    ASSERT_EQ(t->columnCount(), 3);
    EXPECT_EQ(t->rowCount(), 0);
    EXPECT_EQ(t->horizontalHeaderItem(0)->text(), QString::fromUtf8("启用"));
    EXPECT_EQ(t->horizontalHeaderItem(1)->text(), QString::fromUtf8("数量"));
    EXPECT_EQ(t->horizontalHeaderItem(2)->text(), QString::fromUtf8("字段1"));
    EXPECT_EQ(t->columnWidth(0), 48);
    EXPECT_EQ(t->columnWidth(2), 165);
    EXPECT_EQ(child<QComboBox>(&w, "类型组合框")->count(), 43);

    // The language is switched only while the second window is built, because its type list is
    // filled then. It is set back before the checks, so that a failing one cannot leave English on
    // for later tests.
    text::set_ui_language(2);
    BatchBarcodeWindow english;
    text::set_ui_language(0);
    QComboBox* types = child<QComboBox>(&english, "类型组合框");
    ASSERT_EQ(types->count(), 40);
    // The item data carries the type number used by the document, so the check does not depend on
    // the caption. Index 39 is the last of 40 entries.
    EXPECT_EQ(types->itemData(39).toInt(), 21) << "the last entry is Code PostNet";
}

// Follows one grid through a chain of edits. Every step builds on the rows and columns left by the
// one before, so inserting or removing a step changes the numbers expected further down.
TEST_F(BatchWindowTest, GenerateEditCheckAndDeleteRows)
{
    BatchBarcodeWindow w;
    generate(w, "0098", 4);
    ASSERT_EQ(w.table()->rowCount(), 4);
    // Counting keeps the width of the start value: 0098, 0099, 0100, 0101, and not 98 or 101
    // without the zeros.
    EXPECT_EQ(cell(w, 0, 2), "0098");
    EXPECT_EQ(cell(w, 3, 2), "0101");
    EXPECT_EQ(cell(w, 2, 1), "1");
    EXPECT_TRUE(checked(w, 1));
    EXPECT_EQ(child<QLabel>(&w, "数量行标签")->text(), QString::fromUtf8("共计: 4 行"));
    EXPECT_EQ(messages.back(), "生成完毕！");

    // The menu items act on column 0 of every data row.
    QMenu* menu = child<QMenu>(&w, "右键");
    auto item = [menu](const char* name) { return menu->findChild<QAction*>(QString::fromUtf8(name)); };
    // The actions are triggered directly, so the menu need not pop up, which would block the test.
    item("取消选择")->trigger();
    for (int r = 0; r < 4; ++r)
        EXPECT_FALSE(checked(w, r));
    // Only row 1 is checked before the inversion, so the result must be the exact opposite: row 0
    // checked and row 1 not. A command that merely checked everything would fail on row 1.
    w.table()->item(1, 0)->setCheckState(Qt::Checked);
    item("反选")->trigger();
    EXPECT_TRUE(checked(w, 0));
    EXPECT_FALSE(checked(w, 1));
    item("全选")->trigger();
    EXPECT_TRUE(checked(w, 1));
    // The header of column 0 keeps its caption, so the three commands touched data rows only.
    EXPECT_EQ(w.table()->horizontalHeaderItem(0)->text(), QString::fromUtf8("启用"));

    // Editing: a cell, a row added after row 1 with its defaults, rows deleted.
    w.table()->item(0, 2)->setText("first");
    // The new row goes below the current row 1 and becomes current itself, at index 2. The delete
    // that follows therefore removes just that row, and 0100 moves back to index 2.
    w.table()->setCurrentCell(1, 2);
    click(&w, "加行按钮");
    ASSERT_EQ(w.table()->rowCount(), 5);
    EXPECT_EQ(w.table()->currentRow(), 2);
    EXPECT_EQ(cell(w, 2, 1), "1");
    EXPECT_TRUE(checked(w, 2));
    click(&w, "删除行按钮");
    EXPECT_EQ(w.table()->rowCount(), 4);
    EXPECT_EQ(cell(w, 2, 2), "0100");
    // Clears the current cell. The delete then takes 0101, the last row, and leaves "first", 0099
    // and 0100.
    w.table()->setCurrentCell(-1, -1);
    click(&w, "删除行按钮");
    EXPECT_EQ(w.table()->rowCount(), 3) << "no current row: the last goes";
    EXPECT_EQ(cell(w, 2, 2), "0100");
    EXPECT_EQ(cell(w, 0, 2), "first");

    // Columns: added right of the current one, deleted only from the value columns.
    w.table()->setCurrentCell(0, 2);
    click(&w, "加列按钮");
    ASSERT_EQ(w.table()->columnCount(), 4);
    EXPECT_EQ(w.table()->horizontalHeaderItem(3)->text(), QString::fromUtf8("字段2"));
    // Column 1 holds the quantity and is no value column, so the delete must leave the four
    // columns alone.
    w.table()->setCurrentCell(0, 1);
    click(&w, "删除列按钮");
    EXPECT_EQ(w.table()->columnCount(), 4);
    // Deleting at index 2 removes the first value column, and the second moves into its place,
    // which is why the next delete uses the same index.
    w.table()->setCurrentCell(0, 2);
    click(&w, "删除列按钮");
    ASSERT_EQ(w.table()->columnCount(), 3);
    // The last value column may go too, leaving only the tick and the quantity. From there the
    // delete has no effect.
    w.table()->setCurrentCell(0, 2);
    click(&w, "删除列按钮");
    EXPECT_EQ(w.table()->columnCount(), 2);
    w.table()->setCurrentCell(0, 1);
    click(&w, "删除列按钮");
    EXPECT_EQ(w.table()->columnCount(), 2);

    // Clearing restores the opening layout, including the value column that was deleted above.
    click(&w, "清空按钮");
    EXPECT_EQ(w.table()->columnCount(), 3);
    EXPECT_EQ(w.table()->rowCount(), 0);
}

TEST_F(BatchWindowTest, SavedFileReopensEqualAndDamagedFilesChangeNothing)
{
    BatchBarcodeWindow w;
    generate(w, "A1", 3);
    // A cleared tick, a quantity of 7 and a width of 200 instead of 165 set this grid apart from a
    // freshly generated one, so a reopen that fell back to defaults would be noticed.
    w.table()->item(1, 0)->setCheckState(Qt::Unchecked);
    w.table()->item(2, 1)->setText("7");
    w.table()->setColumnWidth(2, 200);
    w.table()->item(0, 2)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Taken before saving, and compared with the reopened window, with the one loaded through the
    // button, and with the grid after every refused file.
    const BatchGrid before = w.grid();

    next_path = path("saved");
    click(&w, "保存按钮");
    EXPECT_EQ(dialogs.back(), "通用对话框3");
    EXPECT_EQ(messages.back(), "编制数据保存成功！");
    ASSERT_TRUE(fs::exists(path("saved.xdb"))) << "the extension is added";

    // The path given to the constructor is loaded while the window is built, so no dialog is
    // involved here.
    BatchBarcodeWindow reopened(nullptr, path("saved.xdb"));
    EXPECT_EQ(reopened.grid(), before);
    EXPECT_EQ(reopened.table()->columnWidth(2), 200);
    EXPECT_FALSE(checked(reopened, 1));

    // Through "打开" into a window that holds something else.
    BatchBarcodeWindow other;
    generate(other, "5", 2);
    next_path = path("saved.xdb");
    click(&other, "打开按钮");
    EXPECT_EQ(other.grid(), before);

    const std::string good = read_bytes(path("saved.xdb"));
    // The damaged files are made from the good one, each with one thing wrong, so a refusal can
    // only come from that change.
    std::string newer = good;
    newer[8] = 2;
    std::string huge = good;
    // Four bytes replace four, so the rest of the file stays where it was. They sit directly
    // behind the first 12 bytes, which the "header only" case keeps, and give a count far beyond
    // what a file this short can hold.
    huge.replace(12, 4, std::string("\xff\xff\xff\x0f", 4));
    const std::pair<const char*, std::string> damaged[] = {
        {"truncated", good.substr(0, good.size() / 2)}, {"header only", good.substr(0, 12)},
        {"newer", newer},   {"huge count", huge}, {"not a batch file", "hello"}};
    for (const auto& [what, bytes] : damaged) {
        // The unnamed stream is destroyed at the end of the statement, so the bytes are on disk
        // before the click opens the file.
        std::ofstream(path("bad.xdb"), std::ios::binary) << bytes;
        messages.clear();
        next_path = path("bad.xdb");
        click(&other, "打开按钮");
        // The window still holds the grid opened above, so equality shows that a file refused
        // halfway through reading has not replaced any part of it.
        EXPECT_EQ(other.grid(), before) << what;
        // Exactly one message: the refusal is reported, and only once.
        EXPECT_EQ(messages.size(), 1u) << what;
    }
    // Opened at start-up, a damaged file leaves the form's empty grid without a word.
    messages.clear();
    // bad.xdb still holds the bytes of the last case, which is no batch file at all.
    BatchBarcodeWindow at_start(nullptr, path("bad.xdb"));
    EXPECT_EQ(at_start.table()->rowCount(), 0);
    EXPECT_TRUE(messages.empty());
}

TEST_F(BatchWindowTest, FailedSaveIsReportedAndKeepsTheOldFile)
{
    BatchBarcodeWindow w;
    generate(w, "1", 2);
    // The folder does not exist, so the file cannot be created whatever rights the test runs with.
    next_path = path("none/missing/x.xdb");
    click(&w, "保存按钮");
    // Stops here if nothing was reported, because back() must not be called on an empty vector.
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages.back(), "编制数据保存成功！");
    EXPECT_NE(messages.back().find("编制数据保存失败"), std::string::npos);
}

// The generation handles events while it runs, so a user could close the window in the middle of
// it. The test does exactly that from inside the loop and expects the window to survive and the
// generation to finish.
TEST_F(BatchWindowTest, ClosingIsRefusedWhileAGenerationRuns)
{
    auto* w = new BatchBarcodeWindow;
    // Becomes null if the window is destroyed, so the checks can tell a refused close from a
    // deleted window without touching freed memory.
    QPointer<BatchBarcodeWindow> alive(w);
    w->show();
    int refused_while_busy = 0;
    // Acts inside the generation's event processing: both ways of closing are refused.
    ui::testing::StateWatch while_busy([] { return g_batch_busy == 1; },
                                       [&] {
                                           // Tries the exit button first and then close(), because
                                           // they reach the window by different ways. Only if the
                                           // window is still visible after both does the attempt
                                           // count as refused.
                                           w->findChild<QPushButton*>(QString::fromUtf8("超级按钮4"))->click();
                                           EXPECT_FALSE(w->close());
                                           if (alive && w->isVisible())
                                               ++refused_while_busy;
                                       });
    // The count is large so that the busy state lasts long enough for the watch to act within it.
    generate(*w, "1", 20000);
    // Ends the watch before the remaining checks, since its action refers to the locals of this
    // test.
    while_busy.cancel();
    ASSERT_TRUE(alive);
    EXPECT_EQ(refused_while_busy, 1);
    EXPECT_EQ(w->table()->rowCount(), 20000);
    // Rows count from 0, so the 20000th value, starting from 1, is in row 19999.
    EXPECT_EQ(cell(*w, 19999, 2), "20000");
    EXPECT_EQ(g_batch_busy, 0);
    // Between commands "退出(&Q)" closes.
    click(w, "超级按钮4");
    EXPECT_FALSE(w->isVisible());
    // Closing only hides the window, so the test has to free it.
    delete w;
}

// Qt makes the push buttons of a dialog auto-default, so that Enter in a line edit would press one
// of them. The test checks the property and then the real effect of the key.
TEST_F(BatchWindowTest, EnterInEveryBoxPressesNoButton)
{
    BatchBarcodeWindow w;
    w.show();
    generate(w, "1", 3);
    int presses = 0;
    std::string pressed;
    for (QPushButton* b : w.findChildren<QPushButton*>()) {
        EXPECT_FALSE(b->autoDefault()) << b->objectName().toStdString();
        // Connected after the generation, so that its own click is not counted. The name of the
        // last button pressed is kept for the failure message.
        QObject::connect(b, &QPushButton::clicked, &w, [&presses, &pressed, b] {
            ++presses;
            pressed = b->objectName().toStdString();
        });
    }
    const int columns = w.table()->columnCount();
    const int rows = w.table()->rowCount();
    for (QLineEdit* box : w.findChildren<QLineEdit*>()) {
        // A disabled or hidden box cannot take the focus, so a key sent to it would show nothing.
        if (!box->isEnabled() || !box->isVisibleTo(&w))
            continue;
        box->setFocus();
        // The main Enter key and the one on the number pad have different key codes, so both are
        // sent.
        QTest::keyClick(box, Qt::Key_Return);
        QTest::keyClick(box, Qt::Key_Enter);
    }
    EXPECT_EQ(presses, 0) << pressed;
    // The effect is checked besides the clicks, because a command could also run without its
    // button being pressed.
    EXPECT_EQ(w.table()->columnCount(), columns) << "Enter in 起始数字 added a column";
    EXPECT_EQ(w.table()->rowCount(), rows);
    // Enter must not accept the dialog either, which would hide it.
    EXPECT_TRUE(w.isVisible());
}

// The copies and the count show the number a generation reads, typed or pasted: past what a
// batch holds, the most the box takes. A generation of more values than a batch holds is
// refused before any value is made, and the grid keeps its rows.
TEST_F(BatchWindowTest, CopiesAndCountPastWhatABatchHoldsAreHeldByTheirBoxAndRefusedWhole)
{
    BatchBarcodeWindow w;
    w.show();
    // The copies stop at 9999998 and the count at 9999999. The cases at the limit and the small 12
    // show that a number that fits is left as entered.
    const struct {
        const char* box;
        const char* text;
        bool paste;
        const char* shown;
    } cases[] = {
        {"单条复制框", "99999999999", false, "9999998"},
        {"单条复制框", "99999999999", true, "9999998"},
        {"单条复制框", "9999998", false, "9999998"},
        {"单条复制框", "12", true, "12"},
        {"数量编辑框", "999999999999", false, "9999999"},
        {"数量编辑框", "999999999999", true, "9999999"},
        {"数量编辑框", "9999999", false, "9999999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.box) + (c.paste ? " pasted " : " typed ") + c.text);
        auto* box = child<QLineEdit>(&w, c.box);
        box->setFocus();
        // With the old text selected, the new one replaces it instead of being added to it.
        box->selectAll();
        if (c.paste) {
            // Typing offers the box one digit after the other, while pasting offers the whole
            // number at once, so a limit that works for one may miss the other.
            QGuiApplication::clipboard()->setText(QString::fromUtf8(c.text));
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        } else {
            QTest::keyClicks(box, QString::fromUtf8(c.text));
        }
        EXPECT_EQ(box->text().toStdString(), c.shown);
    }

    // After the boxes have held the numbers down, each is acceptable alone and the refusal comes
    // from the two together: 9999998 copies of 2 values come to about 20 million.
    const struct {
        const char* copies;
        const char* count;
        const char* mode;
    } refused[] = {
        {"99999999999", "10", "递增单选框"},
        {"1", "999999999999", "递减单选框"},
        {"9999998", "2", "复制单选框"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(std::string(c.copies) + " copies of " + c.count + " values, " + c.mode);
        // Each case starts from the same four rows. The mode and the copies left by the case
        // before would otherwise change what this generation gives.
        click(&w, "清空按钮");
        child<QRadioButton>(&w, "递增单选框")->click();
        child<QLineEdit>(&w, "单条复制框")->setText("0");
        generate(w, "0098", 4);
        ASSERT_EQ(w.table()->rowCount(), 4);
        messages.clear();
        child<QRadioButton>(&w, c.mode)->click();
        for (const auto& [name, text] : {std::pair{"单条复制框", c.copies}, std::pair{"数量编辑框", c.count}}) {
            auto* box = child<QLineEdit>(&w, name);
            box->selectAll();
            QTest::keyClicks(box, QString::fromUtf8(text));
        }
        // Checked before the click, so that a box letting a larger number through stops the test
        // instead of starting a huge generation.
        ASSERT_LE(child<QLineEdit>(&w, "单条复制框")->text().toLongLong(), 9999998);
        ASSERT_LE(child<QLineEdit>(&w, "数量编辑框")->text().toLongLong(), 9999999);
        click(&w, "生成按钮");
        // Comparing the whole list also proves that no completion message followed the refusal.
        EXPECT_EQ(messages, std::vector<std::string>{"不能生成指定数目！"});
        EXPECT_EQ(w.table()->rowCount(), 4);
        EXPECT_EQ(cell(w, 3, 2), "0101");
        EXPECT_EQ(child<QLabel>(&w, "数量行标签")->text(), QString::fromUtf8("共计: 4 行"));
    }
}

// A start number that a GS1-128 type cannot carry, alone or with the head, tail and
// separators the grid would give it, is refused as the type's data box refuses it: nothing
// is generated and the grid keeps its rows.
TEST_F(BatchWindowTest, AGs1ValueItsSymbolCannotCarryIsRefusedBeforeAnyIsMade)
{
    BatchBarcodeWindow w;
    w.show();
    // The first two start values hold a character outside the GS1 set. 10123 passes alone, but not
    // with a head that contains a space or with the rule "2,3". The last case shows that the limit
    // belongs to the GS1 types: Code 128 B takes the space. The literals are split because a \x
    // escape would otherwise take the following 1 as another hex digit.
    const struct {
        int type;
        const char* start;
        const char* head;
        const char* rule;
        bool refused;
    } cases[] = {
        {BC_GS1_128B, "10AB\xc3\xa9" "1", "", "", true},
        {BC_GS1_128_AUTO, "10AB\x01" "1", "", "", true},
        {BC_GS1_128_AUTO, "10123", "LOT ", "", true},
        {BC_GS1_128_MULTI, "10123", "", "2,3", true},
        {BC_GS1_128_AUTO, "10123", "", "", false},
        {BC_CODE128B, "10AB 1", "", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.head + c.start + " " + c.rule);
        click(&w, "清空按钮");
        generate(w, "0098", 4);
        ASSERT_EQ(w.table()->rowCount(), 4);
        auto* types = child<QComboBox>(&w, "类型组合框");
        // Found by its type number, because positions in the list change with the UI language.
        const int item = types->findData(c.type);
        ASSERT_GE(item, 0);
        types->setCurrentIndex(item);
        // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the
        // signal is sent by hand.
        emit types->activated(item);
        child<QLineEdit>(&w, "首部文字框")->setText(QString::fromUtf8(c.head));
        child<QLineEdit>(&w, "分段规则编辑框")->setText(QString::fromUtf8(c.rule));
        messages.clear();
        generate(w, c.start, 3);
        if (c.refused) {
            EXPECT_EQ(messages, std::vector<std::string>{"条码字符是 0~9,A~Z,a~z,!\"%&'()*+,-./:;<=>?_"});
            EXPECT_EQ(w.table()->rowCount(), 4);
            EXPECT_EQ(cell(w, 3, 2), "0101");
        } else {
            EXPECT_EQ(messages, std::vector<std::string>{"生成完毕！"});
            // An accepted generation replaces the four rows with its three instead of adding to
            // them.
            EXPECT_EQ(w.table()->rowCount(), 3);
        }
        // The head, the rule and the type are put back, because the next pass first generates its
        // four plain rows with whatever the window holds.
        child<QLineEdit>(&w, "首部文字框")->clear();
        child<QLineEdit>(&w, "分段规则编辑框")->clear();
        types->setCurrentIndex(0);
        emit types->activated(0);
    }
}

TEST_F(BatchWindowTest, TextExportReadsBackRecordByRecordAndRefusesValuesHoldingALineBreak)
{
    BatchBarcodeWindow w;
    w.show();
    generate(w, "1", 50);
    w.table()->setCurrentCell(0, 2);
    click(&w, "加列按钮");
    for (int r = 0; r < 50; ++r)
        w.table()->setItem(r, 3, new QTableWidgetItem(QString::fromUtf8("名") + QString::number(r)));
    // Row 1 is exported twice, so records and grid rows no longer run in step from there on.
    w.table()->item(1, 1)->setText("2");

    // A text source reads one record a line: a line break inside a value would cut it in two.
    w.table()->item(6, 3)->setText(QString::fromUtf8("苹果\n红"));
    next_path = path("out.txt");
    choose_separator("逗号单选框3");
    messages.clear();
    w.on_batch_export();
    ASSERT_EQ(messages.size(), 1u) << (messages.empty() ? "" : messages.back());
    // The message gives both positions. Table row 6 is the 7th row, and with row 2 written twice
    // it becomes record 1 + 2 + 4 + 1 = 8.
    EXPECT_NE(messages[0].find("第8条记录（第7行）的字段“字段2”含有换行符"), std::string::npos) << messages[0];
    // The refusal comes before anything is written: there is no file and no source, and the busy
    // flag is released.
    EXPECT_FALSE(fs::exists(path("out.txt")));
    EXPECT_TRUE(registered.empty());
    EXPECT_EQ(g_batch_busy, 0);
    // Now a comma without the line break. As the slash is chosen below, the comma is ordinary text
    // and the value stays unquoted.
    w.table()->item(6, 3)->setText(QString::fromUtf8("苹果,红"));

    // With a separator the values do not hold, every record prints back as written.
    messages.clear();
    choose_separator("斜杠单选框2");
    w.on_batch_export();
    const std::string bytes = read_bytes(path("out.txt"));
    // The file is GBK with CRLF between the records, and record 2 appears twice for its quantity
    // of 2.
    EXPECT_TRUE(bytes.starts_with(text::utf8_to_gbk("1/名0\r\n2/名1\r\n2/名1\r\n3/名2\r\n"))) << bytes.substr(0, 40);
    EXPECT_NE(bytes.find(text::utf8_to_gbk("\r\n7/苹果,红\r\n")), std::string::npos);
    EXPECT_TRUE(bytes.ends_with(text::utf8_to_gbk("\r\n50/名49"))) << "no line end after the last record";
    ASSERT_EQ(registered.size(), 1u);
    EXPECT_EQ(registered[0].kind, SRC_TEXT);
    EXPECT_EQ(registered[0].text.path, path("out.txt"));
    EXPECT_EQ(registered[0].text.separator_kind, SEP_SLASH);
    // 49 rows once and one row twice make 51 records.
    EXPECT_EQ(registered[0].record_count, 51);
    EXPECT_EQ(registered[0].first_record, (std::vector<std::string>{"1", "名0"}));
    const auto fetched = print_fetch(registered[0], 2);
    ASSERT_EQ(fetched.size(), 51u);
    std::vector<std::vector<std::string>> expected;
    // Builds the same list from the grid's rule, repeating row 1, instead of copying it from the
    // file.
    for (int r = 0; r < 50; ++r)
        for (int k = 0; k < (r == 1 ? 2 : 1); ++k)
            expected.push_back({std::to_string(r + 1), r == 6 ? "苹果,红" : "名" + std::to_string(r)});
    EXPECT_EQ(fetched, expected);
}

// A value holding the separator, whichever it is, is written in double quotes with its
// inner quotes doubled, and reads back whole through the text source a print run uses
// and through the batch import.
TEST_F(BatchWindowTest, AValueHoldingTheSeparatorIsExportedQuotedAndReadsBackWholeWithEverySeparator)
{
    // One value holding a comma, spaces, a slash, a tab, ";;" and double quotes, so that whichever
    // separator is chosen occurs in it.
    const QString awkward = QString::fromUtf8("苹果,红 / \"绿\"\t甲;;乙");
    const struct {
        const char* radio;
        const char* other;  // the typed separator of "其他单选框4"
        int kind;
    } cases[] = {
        {"逗号单选框3", "", SEP_COMMA},   {"空格单选框1", "", SEP_SPACE}, {"斜杠单选框2", "", SEP_SLASH},
        {"TAB单选框", "", SEP_TAB},       {"其他单选框4", ";;", SEP_OTHER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.radio);
        registered.clear();
        messages.clear();
        const std::string file = path(std::string("quoted-") + std::to_string(c.kind) + ".txt");
        const auto choose = [&c] {
            // The handler runs later, so it takes copies of the two pointers instead of a
            // reference to the case.
            when_modal_opens([radio = c.radio, other = c.other](QWidget* m) {
                m->findChild<QRadioButton*>(QString::fromUtf8(radio))->setChecked(true);
                if (*other)
                    m->findChild<QLineEdit*>(QString::fromUtf8("分割符编辑框"))->setText(QString::fromUtf8(other));
                m->findChild<QPushButton*>(QString::fromUtf8("确认"))->click();
            });
        };
        {
            BatchBarcodeWindow w;
            w.show();
            generate(w, "1", 3);
            w.table()->setCurrentCell(0, 2);
            click(&w, "加列按钮");
            for (int r = 0; r < 3; ++r)
                w.table()->setItem(r, 3, new QTableWidgetItem(r == 1 ? awkward : QString("n%1").arg(r)));
            // Only the middle record is awkward: its neighbours show that the quoting neither
            // swallows the next line nor changes plain values.
            next_path = file;
            choose();
            w.on_batch_export();
            ASSERT_EQ(registered.size(), 1u) << (messages.empty() ? "" : messages.back());
        }
        EXPECT_EQ(registered[0].text.separator_kind, c.kind);
        const std::vector<std::vector<std::string>> expected{
            {"1", "n0"}, {"2", awkward.toStdString()}, {"3", "n2"}};
        EXPECT_EQ(print_fetch(registered[0], 2), expected);

        BatchBarcodeWindow back;
        back.show();
        next_path = file;
        // The import asks for the separator as well, so the same choice has to be armed a second
        // time.
        choose();
        messages.clear();
        back.on_batch_import();
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.back(), "导入成功！");
        ASSERT_EQ(back.table()->rowCount(), 3);
        // The tick and the quantity come first, then the two fields, so field 0 is in column 2 and
        // field 1 in column 3.
        ASSERT_EQ(back.table()->columnCount(), 4);
        for (int r = 0; r < 3; ++r) {
            EXPECT_EQ(cell(back, r, 2), expected[size_t(r)][0]);
            EXPECT_EQ(cell(back, r, 3), expected[size_t(r)][1]);
        }
    }
}

// A spreadsheet's CSV quotes a value that holds the separator or a quote: the import
// reads it as the text sources do, and an exported value that begins with a quote is
// written so that the text source reads it back as it stands.
TEST_F(BatchWindowTest, QuotedTextFieldsImportUnquotedAndAValueBeginningWithAQuoteReadsBack)
{
    // The first record has a quoted value with a comma and doubled quotes, which must arrive as
    // Bolt, M6 "zinc", and a quoted 2 that needed no quotes. Four fields and the two fixed columns
    // give six columns.
    std::ofstream(path("goods.csv"), std::ios::binary)
        << "690000000007,\"Bolt, M6 \"\"zinc\"\"\",9.59,\"2\"\r\n690000000014,Nut,0.20,3\r\n";
    BatchBarcodeWindow w;
    w.show();
    next_path = path("goods.csv");
    choose_separator("逗号单选框3");
    w.on_batch_import();
    EXPECT_EQ(messages.back(), "导入成功！");
    ASSERT_EQ(w.table()->rowCount(), 2);
    ASSERT_EQ(w.table()->columnCount(), 6);
    EXPECT_EQ(cell(w, 0, 2), "690000000007");
    EXPECT_EQ(cell(w, 0, 3), "Bolt, M6 \"zinc\"");
    EXPECT_EQ(cell(w, 0, 4), "9.59");
    EXPECT_EQ(cell(w, 0, 5), "2");
    EXPECT_EQ(cell(w, 1, 3), "Nut");

    // This value holds no slash, so the separator alone would not call for quoting, yet a reader
    // would take its first character for an opening quote. The other row is set to a plain value
    // for comparison.
    w.table()->item(1, 3)->setText(QString::fromUtf8("\"引号\"开头"));
    w.table()->item(0, 3)->setText("M6");
    messages.clear();
    next_path = path("out.txt");
    choose_separator("斜杠单选框2");
    w.on_batch_export();
    ASSERT_EQ(registered.size(), 1u) << (messages.empty() ? "" : messages.back());
    EXPECT_EQ(print_fetch(registered[0], 4),
              (std::vector<std::vector<std::string>>{{"690000000007", "M6", "9.59", "2"},
                                                     {"690000000014", "\"引号\"开头", "0.20", "3"}}));
}

TEST_F(BatchWindowTest, ExportToAnOfferedTypeOnlyAndOtherNamesAreRefusedAloud)
{
    BatchBarcodeWindow w;
    w.show();
    generate(w, "1", 3);
    // CSV can be imported but is not offered for export. The refusal must name the full path and
    // leave no file behind.
    for (const char* name : {"old.xls", "old.mdb", "old.csv"}) {
        messages.clear();
        next_path = path(name);
        w.on_batch_export();
        ASSERT_EQ(messages.size(), 1u) << name;
        EXPECT_NE(messages[0].find("不能导出为该类型的文件："), std::string::npos) << name;
        EXPECT_NE(messages[0].find(path(name)), std::string::npos) << name;
        EXPECT_FALSE(fs::exists(path(name))) << name;
        EXPECT_EQ(g_batch_busy, 0);
    }
    // The extension is read without regard to letter case.
    messages.clear();
    // The upper-case extension still selects the workbook export, and the file keeps the name as
    // it was given.
    next_path = path("OUT.XLSX");
    w.on_batch_export();
    EXPECT_TRUE(fs::exists(path("OUT.XLSX")));
    EXPECT_EQ(registered.size(), 1u);
}

TEST_F(BatchWindowTest, WorkbookExportReadsBackThroughTheImporter)
{
    BatchBarcodeWindow w;
    w.show();
    generate(w, "10", 3);
    w.table()->setCurrentCell(0, 2);
    click(&w, "加列按钮");
    for (int r = 0; r < 3; ++r)
        w.table()->setItem(r, 3, new QTableWidgetItem(QString::fromUtf8("名") + QString::number(r)));
    // An unchecked row is left out of the export, so only 10 and 12 arrive and the record count is
    // 2.
    w.table()->item(1, 0)->setCheckState(Qt::Unchecked);
    next_path = path("out.xlsx");
    w.on_batch_export();
    ASSERT_EQ(registered.size(), 1u);
    const DataSourceProps& p = registered[0];
    EXPECT_EQ(p.kind, SRC_EXCEL);
    EXPECT_EQ(p.excel.sheet, "Sheet1$");
    // Workbook fields are numbered from 1, and the tick and quantity columns are not among them.
    // The field list joins the two names with a fixed marker.
    EXPECT_EQ(p.excel.field_indexes, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(p.excel.field_list, "字段1korvell2008字段2");
    EXPECT_EQ(p.record_count, 2);

    // The file is read twice, first by the print layer and then by the importer, so an error that
    // one reader happens to tolerate still shows in the other.
    EXPECT_EQ(print_fetch(p, 2), (std::vector<std::vector<std::string>>{{"10", "名0"}, {"12", "名2"}}));

    ImportedTable t;
    ASSERT_TRUE(import_database_table(path("out.xlsx"), "", "Sheet1$", t));
    EXPECT_EQ(t.names, (std::vector<std::string>{"字段1", "字段2"}));
    EXPECT_EQ(t.rows, (std::vector<std::vector<std::string>>{{"10", "名0"}, {"12", "名2"}}));
}

TEST_F(BatchWindowTest, DatabaseExportIsRegisteredAndFetchesThroughTheLayer)
{
    BatchBarcodeWindow w;
    w.show();
    generate(w, "7", 2);
    // A field name with a quote and a bracket, characters that have a meaning around SQL names,
    // must come back unchanged.
    w.table()->horizontalHeaderItem(2)->setText("co\"de]");
    // A quantity of 2 doubles the first value, which gives the three records 7, 7, 8.
    w.table()->item(0, 1)->setText("2");
    next_path = path("out.db");
    answer_input(" my table ");
    w.on_batch_export();
    ASSERT_EQ(registered.size(), 1u) << (messages.empty() ? "" : messages.back());
    const DataSourceProps& p = registered[0];
    EXPECT_EQ(p.kind, SRC_SQLITE);
    // The spaces at both ends and the one inside the name are gone.
    EXPECT_EQ(p.sqlite.table, "mytable") << "spaces are removed";
    EXPECT_EQ(p.record_count, 3);

    // Reads the table directly, apart from the print layer, and closes the connection before
    // print_fetch opens the same file.
    ado::DbConnection c;
    ASSERT_TRUE(c.open_sqlite(p.sqlite.path));
    ado::DbRecordSet rs;
    rs.set_connection(c);
    ASSERT_TRUE(rs.open(p.sqlite.table, ado::kSourceTable));
    EXPECT_EQ(rs.field_name(0), "co\"de]");
    std::vector<std::string> values;
    for (rs.move_first(); !rs.at_end(); rs.move_next())
        values.push_back(rs.field_text(0));
    EXPECT_EQ(values, (std::vector<std::string>{"7", "7", "8"}));
    c.close();
    EXPECT_EQ(print_fetch(p, 1), (std::vector<std::vector<std::string>>{{"7"}, {"7"}, {"8"}}));

    // A second export into the same file keeps the first table; its name is refused again.
    registered.clear();
    messages.clear();
    // The first prompt is answered with the name already in use. next_path is unchanged, so this
    // export goes into the same database.
    when_modal_opens([](QWidget* m) {
        m->findChild<QLineEdit*>()->setText("mytable");
        for (QPushButton* b : m->findChildren<QPushButton*>())
            if (b->text().contains(QString::fromUtf8("确定"))) {
                b->click();
                // Leaves only the loop, because the answer to the second prompt still has to be
                // armed below.
                break;
            }
        // Armed while the first prompt is being handled, so that it is ready when the refused name
        // makes the export ask again.
        answer_input("second");
    });
    w.on_batch_export();
    ASSERT_EQ(registered.size(), 1u);
    EXPECT_NE(std::find(messages.begin(), messages.end(), "您输入的表名已存在，请重新输入！"), messages.end());
    std::vector<std::string> tables;
    ASSERT_TRUE(list_import_tables(path("out.db"), "", tables));
    // Sorted so that the check does not depend on the order in which the tables are listed.
    std::sort(tables.begin(), tables.end());
    EXPECT_EQ(tables, (std::vector<std::string>{"mytable", "second"}));
}

TEST_F(BatchWindowTest, FailedExportKeepsTheOldFileAndRegistersNothing)
{
    BatchBarcodeWindow w;
    w.show();
    generate(w, "1", 2);
    // Makes the text export far larger than the 5000 bytes allowed below.
    w.table()->item(0, 2)->setText(QString(200000, 'x'));
    for (const char* name : {"old.txt", "old.xlsx"}) {
        std::ofstream(path(name), std::ios::binary) << "old bytes";
        messages.clear();
        next_path = path(name);
        if (std::string(name) == "old.txt")
            choose_separator("逗号单选框3");
        // By default a write past the file size limit ends the process with this signal. Ignored,
        // the write fails with an error that the export can report.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit old_limit{};
        ::getrlimit(RLIMIT_FSIZE, &old_limit);
        rlimit small = old_limit;
        // Only the soft limit is lowered: the hard one stays, so the process may raise the limit
        // again afterwards.
        small.rlim_cur = 5000;
        ::setrlimit(RLIMIT_FSIZE, &small);
        w.on_batch_export();
        ::setrlimit(RLIMIT_FSIZE, &old_limit);
        // By now the limit is back to its old value, so the checks and the test's own output are
        // not affected by it.
        EXPECT_EQ(read_bytes(path(name)), "old bytes") << name;
        ASSERT_FALSE(messages.empty()) << name;
        EXPECT_NE(messages.back().find("导出失败"), std::string::npos) << name;
    }
    // A folder that cannot be written (missing here, so that it holds for root too).
    for (const char* name : {"gone/x.txt", "gone/x.xlsx", "gone/x.db"}) {
        messages.clear();
        next_path = path(name);
        if (std::string(name).ends_with(".txt"))
            choose_separator("行单选框0");
        // Only the database export asks for a table name, and only the text export asks for a
        // separator. A handler armed without need would be left waiting for some later dialog.
        if (std::string(name).ends_with(".db"))
            answer_input("t");
        w.on_batch_export();
        ASSERT_FALSE(messages.empty()) << name;
        EXPECT_NE(messages.back().find("导出失败"), std::string::npos) << name;
    }
    // A file at the database path that is no database is refused before a name is asked.
    std::ofstream(path("plain.db"), std::ios::binary) << "old bytes";
    messages.clear();
    next_path = path("plain.db");
    // No answer to a name prompt is armed, because the file must be refused before one is shown.
    w.on_batch_export();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("数据库连接失败！"), std::string::npos);
    EXPECT_EQ(read_bytes(path("plain.db")), "old bytes");
    EXPECT_TRUE(registered.empty());
    // The three are old.txt, old.xlsx and plain.db, so a temporary file left by a failed export
    // would raise the count.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), {}), 3) << "no temporary file is left";
    EXPECT_TRUE(w.isVisible());
}


// Confirms "导入Access设置" on the given table.
void choose_table(const char* table)
{
    // If the name is not in the list, the item that was current stays chosen and is confirmed, so
    // the checks after the import have to notice a wrong table.
    when_modal_opens([table](QWidget* m) {
        auto* list = m->findChild<QListWidget*>(QString::fromUtf8("选择列表框1"));
        const auto found = list->findItems(QString::fromUtf8(table), Qt::MatchExactly);
        if (!found.isEmpty())
            list->setCurrentItem(found.front());
        m->findChild<QPushButton*>(QString::fromUtf8("确认"))->click();
    });
}

TEST_F(BatchWindowTest, ImportsReplaceTheGridAndFailuresKeepIt)
{
    using namespace kv::data::fixture;
    // The same 25 rows are written as a database, a workbook and a text file, so the three imports
    // can be compared with each other.
    ASSERT_TRUE(write_sqlite(path("fixture.db")));
    ASSERT_TRUE(write_xlsx(path("fixture.xlsx")));
    std::ofstream(path("fixture.csv"), std::ios::binary) << encode(delimited_text(","), Encoding::gbk);

    BatchBarcodeWindow w;
    w.show();
    next_path = path("fixture.db");
    choose_table("fixture");
    w.on_batch_import();
    EXPECT_EQ(dialogs.back(), "导入对话框");
    EXPECT_EQ(messages.back(), "导入成功！");
    ASSERT_EQ(w.table()->rowCount(), 25);
    EXPECT_EQ(w.table()->horizontalHeaderItem(3)->text(), QString::fromUtf8("gtin"));
    // Two fixed columns come before the fields, so column 5 is field 3 of the fixture.
    EXPECT_EQ(cell(w, 24, 5), fixture_rows()[24][3]);
    EXPECT_EQ(child<QLabel>(&w, "数量行标签")->text(), QString::fromUtf8("共计: 25 行"));
    const BatchGrid from_db = w.grid();

    next_path = path("fixture.xlsx");
    // No handler is armed: this workbook is imported without a question.
    w.on_batch_import();
    EXPECT_EQ(w.grid(), from_db) << "the workbook gives the same grid";

    next_path = path("fixture.csv");
    choose_separator("逗号单选框3");
    w.on_batch_import();
    // A text file has no header of its own, so 25 rows and the line of names give 26. The last
    // fixture row, 24, is therefore found in row 25, and the columns get numbered names.
    ASSERT_EQ(w.table()->rowCount(), 26) << "the names line is a record";
    EXPECT_EQ(w.table()->horizontalHeaderItem(2)->text(), QString::fromUtf8("字段1"));
    EXPECT_EQ(cell(w, 25, 5), fixture_rows()[24][3]);

    // Failures: each gives its message and the grid stays.
    const BatchGrid before = w.grid();
    std::ofstream(path("junk.xlsx"), std::ios::binary) << "not a workbook";
    { std::ofstream(path("empty.db"), std::ios::binary); }
    // Three kinds of failure: a file that is no workbook, one that does not exist, and an empty
    // file, which SQLite opens as a database without tables.
    for (const char* file : {"junk.xlsx", "missing.csv", "empty.db"}) {
        messages.clear();
        next_path = path(file);
        if (std::string(file).ends_with(".csv"))
            choose_separator("逗号单选框3");
        w.on_batch_import();
        ASSERT_EQ(messages.size(), 1u) << file;
        EXPECT_NE(messages[0], "导入成功！") << file;
        EXPECT_EQ(w.grid(), before) << file;
        EXPECT_EQ(g_batch_busy, 0);
    }

    // Access, read only, through the password prompt and the table list.
    const fs::path users = fs::path(std::getenv("KORVELL_TESTDATA")) / "access" / "jet4-users.mdb";
    // Works on a copy, so the stored test data is not touched.
    fs::copy_file(users, path("users.mdb"));
    next_path = path("users.mdb");
    messages.clear();
    // Two dialogs follow each other. The first is confirmed as it stands, and its handler arms the
    // choice of the table for the second.
    when_modal_opens([](QWidget* m) {
        m->findChild<QPushButton*>(QString::fromUtf8("确定输入(&O)"))->click();
        choose_table("users");
    });
    w.on_batch_import();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "导入成功！");
    EXPECT_EQ(cell(w, 0, 3), "CORE USER");
    EXPECT_EQ(w.table()->horizontalHeaderItem(2)->text(), QString::fromUtf8("i_user_id"));
}

// The import's table list holds the file's own names: a translated UI leaves them as
// they are, so the table chosen is the one imported.
TEST_F(BatchWindowTest, ATableNamedInChineseIsImportedInTheTraditionalUi)
{
    ado::testing::run_sql(path("tables.db"), "create table 数量表(code text); insert into 数量表 values ('4711');");
    // Created before the window and kept to the end of the test, so the window and its messages
    // are built in the Traditional UI.
    const text::testing::TraditionalUi traditional;
    BatchBarcodeWindow w;
    w.show();
    next_path = path("tables.db");
    std::string listed;
    when_modal_opens([&listed](QWidget* m) {
        auto* list = m->findChild<QListWidget*>(QString::fromUtf8("选择列表框1"));
        if (list != nullptr && list->count() > 0)
            listed = list->item(0)->text().toStdString();
        m->findChild<QPushButton*>(QString::fromUtf8("确认"))->click();
    });
    w.on_batch_import();
    EXPECT_EQ(listed, "数量表");
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), text::to_traditional("导入成功！"));
}

// The shipped translation table as the program reads it: English from its second column;
// Traditional from its third, or else converted character by character.
text::UiTranslator shipped_translator(int language)
{
    // Shared, because the returned function outlives this call and may be copied: each copy keeps
    // the table alive.
    auto table = std::make_shared<std::map<std::string, std::pair<std::string, std::string>>>();
    std::ifstream in(fs::path(std::getenv("KORVELL_SOURCE_DIR")) / "resources" / "translations.tsv");
    for (std::string line; std::getline(in, line);) {
        // Lines that are empty, begin with # or have no tab hold no translation and are skipped.
        const auto tab = line.find('\t');
        if (line.empty() || line[0] == '#' || tab == std::string::npos)
            continue;
        // Without a second tab the English text runs to the end of the line and the Traditional
        // one stays empty, which sends the lookup to the character conversion.
        const auto second = line.find('\t', tab + 1);
        (*table)[line.substr(0, tab)] = {line.substr(tab + 1, second == std::string::npos ? second : second - tab - 1),
                                         second == std::string::npos ? "" : line.substr(second + 1)};
    }
    return [table, language](const std::string& text) {
        const auto it = table->find(text);
        if (language == 1)
            return it != table->end() && !it->second.second.empty() ? it->second.second : text::to_traditional(text);
        // A text that is not in the table comes back unchanged, so a missing English entry shows
        // as the Chinese original.
        return it != table->end() ? it->second.first : text;
    };
}

// The start number's length refusal and the row count are translated around their
// numbers, and the count reads 0 again once the grid is emptied.
TEST_F(BatchWindowTest, LengthRefusalAndRowCountAreTranslatedAroundTheirNumbers)
{
    // Checked first, because shipped_translator builds a path from this variable and a null
    // pointer would crash there.
    ASSERT_NE(std::getenv("KORVELL_SOURCE_DIR"), nullptr);
    const struct {
        int language;
        const char* refusal;
        const char* four;
        const char* none;
    } cases[] = {
        {0, "长度不对！应为12个数字。", "共计: 4 行", "共计: 0 行"},
        {2, "Wrong length! It must be 12 digits.", "Total: 4 rows", "Total: 0 rows"},
        {1, "長度不對！應為12個數字。", "共計: 4 行", "共計: 0 行"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        text::set_ui_translator(c.language == 0 ? text::UiTranslator() : shipped_translator(c.language));
        // Removes the translator at the end of each pass, also when an ASSERT leaves the test
        // early. It is declared before the window and so destroyed after it, which keeps the
        // translator in place for the window's whole life.
        struct Untranslate {
            ~Untranslate() { text::set_ui_translator({}); }
        } untranslate;
        BatchBarcodeWindow w;
        auto* types = child<QComboBox>(&w, "类型组合框");
        const int opened_with = types->currentIndex();
        types->setCurrentIndex(types->findData(BC_EAN13));
        ASSERT_EQ(types->currentData().toInt(), BC_EAN13);
        messages.clear();
        // EAN-13 is entered without its check digit, so 12 digits are needed and the five given
        // here are refused.
        generate(w, "12345", 4);
        EXPECT_EQ(messages, std::vector<std::string>{c.refusal});
        EXPECT_EQ(w.table()->rowCount(), 0);

        // Back to the opening type, which does not insist on 12 digits and therefore accepts 0098.
        types->setCurrentIndex(opened_with);
        generate(w, "0098", 4);
        ASSERT_EQ(w.table()->rowCount(), 4);
        auto* total = child<QLabel>(&w, "数量行标签");
        EXPECT_EQ(total->text().toStdString(), c.four);
        click(&w, "清空按钮");
        EXPECT_EQ(w.table()->rowCount(), 0);
        EXPECT_EQ(total->text().toStdString(), c.none);
    }
}

} // namespace
} // namespace kv::vardata
