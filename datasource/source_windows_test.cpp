/*
 * Works the source windows the way a user does: a fixture writes a small file, the test types or
 * browses to its path, connects, chooses fields and a range, and confirms. confirm() either stores
 * the result in object 1 of the label or refuses with a message, leaving the window open and the
 * label as it was; the tests compare the stored DataSourceProps, the label's bytes and messages_.
 * Object 1 and messages_ outlive a single window, so loops reset them between rounds where an
 * earlier round would show through. SQLite comes first, then text files, EDB, and behaviour shared
 * by all kinds.
 */
#include "datasource/edb_source_window.h"
#include "platform/text/testing/traditional_ui.h"
#include "datasource/source_panel.h"
#include "datasource/table_source_window.h"
#include "document/password.h"
#include "datasource/text_source_window.h"
#include "datasource/window_test_support.h"

#include "platform/text/encoding.h"
#include "platform/text/traditional.h"
#include "platform/text/ui_text.h"
#include "platform/ui/ui_state.h"
#include "platform/ado/testing/resident_memory.h"
#include "platform/ado/utf16.h"
#include "platform/ui/qt_test_env.h"

#include <QComboBox>
#include <QLabel>
#include <QStatusBar>
#include <QTest>

#include <functional>
#include <map>
#include <memory>

namespace kv::data::windows {
namespace {

using testing::WindowTest;

// The helpers are public because the tables of cases call them through a SqliteWindow&, and a
// test, being a derived class, may not reach protected members that way.
class SqliteWindow : public WindowTest {
public:
    // Browse to the fixture, connect and choose goods (the first by name is empty_t).
    void connect(SqliteSourceWindow& w)
    {
        next_file_ = make_sqlite("data.sdb");
        click(w, "Sqlite选择文件");
        click(w, "连接");
        choose_table(w, "goods");
    }
    static void choose_table(SqliteSourceWindow& w, const char* name)
    {
        // Compares the whole name, since "goods" is also the beginning of "goods_old". Making the
        // row current is what lists the table's fields. A name that is not in the list leaves the
        // current row alone.
        auto* tables = w.findChild<QListWidget*>("表名列表框");
        for (int i = 0; i < tables->count(); ++i)
            if (tables->item(i)->text() == QString::fromUtf8(name))
                tables->setCurrentRow(i);
    }
    // Rows count from 0 in the order of the field list. The list must already be filled by a
    // connect: QListWidget::item() gives null for a row that does not exist, and it is
    // dereferenced here.
    static void tick(SqliteSourceWindow& w, std::initializer_list<int> rows)
    {
        auto* fields = w.findChild<QListWidget*>("字段名列表框");
        for (int r : rows)
            fields->item(r)->setCheckState(Qt::Checked);
    }
};

// The ticks of a field list after each of 全选, 反选 and 取消, from the second field ticked.
std::vector<std::string> tick_buttons_run(QWidget& w, const char* list_name)
{
    auto* fields = w.findChild<QListWidget*>(list_name);
    const auto ticks = [fields] {
        std::string t;
        for (int i = 0; i < fields->count(); ++i)
            t += fields->item(i)->checkState() == Qt::Checked ? 'x' : '-';
        return t;
    };
    // With three fields the start is "-x-". The clicks then give "x-x" (inverted), "xxx" (all),
    // "---" (inverted), "xxx" (all) and "---" (cleared). The second 全选 is there so that the
    // clearing has ticks to remove.
    fields->item(1)->setCheckState(Qt::Checked);
    std::vector<std::string> seen;
    for (const char* button : {"反选按钮", "全选按钮", "反选按钮", "全选按钮", "取消选按钮"}) {
        w.findChild<QPushButton*>(button)->click();
        seen.push_back(ticks());
    }
    return seen;
}

// Follows one source from the file to the label. The table has the fields qty, gtin and name and
// 25 rows; fields 0 and 2 are ticked and rows 3 to 10 chosen, so 10 - 3 + 1 = 8 records are stored
// under the names qty and name.
TEST_F(SqliteWindow, PicksATableTicksFieldsAndStoresARange)
{
    SqliteSourceWindow w;
    connect(w);
    EXPECT_EQ(dialogs_, std::vector<std::string>{"通用对话框1"});
    choose_table(w, "goods");
    tick(w, {0, 2});
    // The previewed field: 20 values and the row that says more follow.
    w.findChild<QListWidget*>("字段名列表框")->setCurrentRow(1);
    auto* preview = w.findChild<QTreeWidget*>("Sqlite超级框");
    // The current row decides which field is previewed, ticked or not: row 1 is gtin, which has no
    // tick. Of its 25 values 20 are shown, plus the marker row.
    ASSERT_EQ(preview->topLevelItemCount(), 21);
    EXPECT_EQ(preview->topLevelItem(0)->text(0), "12345678901231");
    EXPECT_EQ(preview->topLevelItem(20)->text(0), "......");
    EXPECT_EQ(w.findChild<QLabel*>("数量标签")->text().toStdString(), "共: 25 条记录");

    click(w, "范围单选框Sqlite");
    // Choosing the range radio fills in the end with the number of records.
    EXPECT_EQ(w.findChild<QLineEdit*>("结束Sqlite")->text(), "25");
    type(w, "开始Sqlite", "3");
    type(w, "结束Sqlite", "10");
    EXPECT_EQ(w.findChild<QLabel*>("数量标签")->text().toStdString(), "共: 8 条记录");
    ASSERT_TRUE(w.confirm());
    EXPECT_TRUE(messages_.empty());

    DataSourceProps expected;
    expected.kind = SRC_SQLITE;
    expected.sqlite.path = path("data.sdb");
    expected.sqlite.table = "goods";
    expected.sqlite.field_indexes = {0, 2};
    expected.sqlite.range = "3-10";
    expected.field_names = {"qty", "name"};
    expected.record_count = 8;
    // The third row, as the range starts at 3: qty is 100 + 3 * 2 = 106 and gtin is 12345678901231
    // + 2. The record keeps all the table's columns, gtin included, although only qty and name are
    // ticked.
    expected.first_record = {"106", "12345678901233", "商品2"};
    const DataSourceProps& stored = g_objects[1].shape.data_source;
    // The parts are compared one by one so that a failure names the part; the whole comparison
    // after them catches the members not listed. The copy being edited, g_editing_source, must
    // agree with the label as well.
    EXPECT_EQ(stored.kind, expected.kind);
    EXPECT_EQ(stored.sqlite, expected.sqlite);
    EXPECT_EQ(stored.field_names, expected.field_names);
    EXPECT_EQ(stored.record_count, expected.record_count);
    EXPECT_EQ(stored.first_record, expected.first_record);
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(designer::g_editing_source, expected);
}

TEST_F(SqliteWindow, TheTickButtonsTickAllInvertAndClear)
{
    SqliteSourceWindow w;
    connect(w);
    choose_table(w, "goods");
    ASSERT_EQ(w.findChild<QListWidget*>("字段名列表框")->count(), 3);
    EXPECT_EQ(tick_buttons_run(w, "字段名列表框"), (std::vector<std::string>{"x-x", "xxx", "---", "xxx", "---"}));
}

TEST_F(SqliteWindow, AllRecordsAndAStatementEnableWhatTheyRead)
{
    {
        SqliteSourceWindow w;
        connect(w);
        choose_table(w, "goods");
        tick(w, {1});
        ASSERT_TRUE(w.confirm());
        const DataSourceProps& d = g_objects[1].shape.data_source;
        // An empty range stands for all records, so the count is the table's full 25.
        EXPECT_EQ(d.sqlite.range, "");
        EXPECT_EQ(d.record_count, 25);
        EXPECT_EQ(d.field_names, std::vector<std::string>{"gtin"});
    }
    // Opens over the source stored by the block above, which is why the statement can run with no
    // file chosen and no connect.
    SqliteSourceWindow w;
    click(w, "sql单选框1");
    // A statement names its own columns, so the ticks are out of use; at confirm the columns of
    // the result are taken, with the indexes 0 and 1.
    EXPECT_FALSE(w.findChild<QListWidget*>("字段名列表框")->isEnabled());
    type(w, "sql编辑框", "select name, qty from goods where qty >= 130");
    click(w, "Sqlite按钮");
    // Row i, counted from 0, has qty 100 + 3 * i, so qty >= 130 starts at i = 10 and leaves 25 -
    // 10 = 15 rows. The first record is therefore "商品10" with 130.
    EXPECT_EQ(w.findChild<QLabel*>("数量标签")->text().toStdString(), "共有15条数据！");
    auto* preview = w.findChild<QTreeWidget*>("Sqlite超级框");
    EXPECT_EQ(preview->topLevelItemCount(), 15);  // all rows shown: no "......"
    ASSERT_TRUE(w.confirm());
    const DataSourceProps& d = g_objects[1].shape.data_source;
    // The statement is kept in the range member, marked by the prefix "sql|".
    EXPECT_EQ(d.sqlite.range, "sql|select name, qty from goods where qty >= 130");
    EXPECT_EQ(d.field_names, (std::vector<std::string>{"name", "qty"}));
    EXPECT_EQ(d.sqlite.field_indexes, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(d.record_count, 15);
    EXPECT_EQ(d.first_record, (std::vector<std::string>{"商品10", "130"}));
}

// Bindings are matched to the redefined source by field name, not by position. The fields go from
// qty, gtin, name to name, qty: the text bound to name moves from position 2 to 0, the barcode
// bound to qty lands on 1, and the picture bound to gtin loses its field.
TEST_F(SqliteWindow, ConfirmMovesBindingsToTheirFieldsNewPlacesAndBreaksTheRest)
{
    {
        SqliteSourceWindow w;
        connect(w);
        choose_table(w, "goods");
        tick(w, {0, 1, 2});
        ASSERT_TRUE(w.confirm());
    }
    LabelObject text;
    text.name = "text";
    text.shape.kind = OBJ_TEXT;
    text.shape.text.content_mode = CONTENT_FIELD;
    text.shape.text.binding.source_name = "＠数据源1";
    text.shape.text.binding.field_name = "name";
    // The place of name in the first definition; with two fields left, position 2 no longer
    // exists.
    text.shape.text.binding.field_position = 2;
    g_objects.push_back(text);
    LabelObject barcode;
    barcode.name = "barcode";
    barcode.shape.kind = OBJ_BARCODE;
    barcode.shape.barcode.content_mode = CONTENT_FIELD;
    barcode.shape.barcode.binding.source_name = "＠数据源1";
    barcode.shape.barcode.binding.field_name = "qty";
    g_objects.push_back(barcode);
    LabelObject picture;
    picture.name = "picture";
    picture.shape.kind = OBJ_PICTURE;
    picture.shape.picture.source = PIC_FIELD;
    picture.shape.picture.source_name = "＠数据源1";
    picture.shape.picture.field_name = "gtin";
    picture.shape.picture.field_position = 1;
    g_objects.push_back(picture);

    // The source is defined again by a statement: name and qty change places, gtin goes.
    SqliteSourceWindow w;
    click(w, "sql单选框1");
    type(w, "sql编辑框", "select name, qty from goods");
    click(w, "Sqlite按钮");
    ASSERT_TRUE(w.confirm());
    ASSERT_EQ(g_objects[1].shape.data_source.field_names, (std::vector<std::string>{"name", "qty"}));
    // The objects follow the source in the order they were added: text 2, barcode 3, picture 4.
    const TextProps& t = g_objects[2].shape.text;
    EXPECT_EQ(t.content_mode, CONTENT_FIELD);
    EXPECT_EQ(t.binding.field_name, "name");
    EXPECT_EQ(t.binding.field_position, 0);
    const LinearBarcodeProps& b = g_objects[3].shape.barcode;
    EXPECT_EQ(b.content_mode, CONTENT_FIELD);
    EXPECT_EQ(b.binding.field_position, 1);
    const PictureProps& p = g_objects[4].shape.picture;
    // A picture whose field is gone turns into an embedded one and drops both names, so nothing in
    // it still points at the source.
    EXPECT_EQ(p.source, PIC_EMBEDDED);
    EXPECT_EQ(p.source_name, "");
    EXPECT_EQ(p.field_name, "");
}

// One table name begins with the other, so a match by prefix could reopen "goods" where
// "goods_old" was stored, or the reverse. The second round also replaces the table that the first
// round stored.
TEST_F(SqliteWindow, ReopensTheStoredTableByItsExactName)
{
    for (const char* table : {"goods", "goods_old"}) {
        {
            SqliteSourceWindow w;
            connect(w);
            choose_table(w, table);
            tick(w, {1});
            ASSERT_TRUE(w.confirm()) << table;
        }
        SqliteSourceWindow again;
        auto* tables = again.findChild<QListWidget*>("表名列表框");
        ASSERT_NE(tables->currentItem(), nullptr) << table;
        EXPECT_EQ(tables->currentItem()->text().toStdString(), table);
        EXPECT_EQ(again.findChild<QListWidget*>("字段名列表框")->item(1)->checkState(), Qt::Checked);
        // Confirming a reopened window without touching it has to store the same table again.
        ASSERT_TRUE(again.confirm());
        EXPECT_EQ(g_objects[1].shape.data_source.sqlite.table, table);
    }
}

// connect() leaves goods chosen, and row 1 puts gtin over the preview. Changing the table must
// clear both the title and the rows, or values of goods would stand beside the fields of
// goods_old.
TEST_F(SqliteWindow, ConnectingAndReopeningListTheTablesByNameAndAnotherTableShowsNoOldTitle)
{
    const std::vector<std::string> by_name{"empty_t", "goods", "goods_old"};
    const auto tables = [](QWidget& w) {
        std::vector<std::string> out;
        auto* list = w.findChild<QListWidget*>("表名列表框");
        for (int i = 0; i < list->count(); ++i)
            out.push_back(list->item(i)->text().toStdString());
        return out;
    };
    {
        SqliteSourceWindow w;
        connect(w);
        EXPECT_EQ(tables(w), by_name);
        w.findChild<QListWidget*>("字段名列表框")->setCurrentRow(1);
        auto* preview = w.findChild<QTreeWidget*>("Sqlite超级框");
        ASSERT_EQ(preview->headerItem()->text(0), "gtin");
        // Another table: its fields are listed, and nothing of goods stays in the preview.
        choose_table(w, "goods_old");
        EXPECT_EQ(w.findChild<QListWidget*>("字段名列表框")->item(0)->text(), "qty");
        EXPECT_NE(preview->headerItem()->text(0), "gtin");
        EXPECT_EQ(preview->topLevelItemCount(), 0);
        tick(w, {1});
        ASSERT_TRUE(w.confirm());
    }
    SqliteSourceWindow again;
    EXPECT_EQ(tables(again), by_name);
    // On reopening, the stored table is current, although it is last in the list.
    EXPECT_EQ(again.findChild<QListWidget*>("表名列表框")->currentItem()->text(), "goods_old");
}

// The window takes nothing from a stored source of another kind: the text file's path does not
// appear in its file box. The kind in the label changes when the window is confirmed.
TEST_F(SqliteWindow, AWindowOfAnotherKindOpensEmptyAndConfirmingChangesTheKind)
{
    DataSourceProps text;
    text.kind = SRC_TEXT;
    text.text.path = "x.txt";
    g_objects[1].shape.data_source = text;
    SqliteSourceWindow w;
    EXPECT_TRUE(w.findChild<QLineEdit*>("文件名编辑框")->text().isEmpty());
    connect(w);
    tick(w, {0});
    ASSERT_TRUE(w.confirm());
    EXPECT_EQ(g_objects[1].shape.data_source.kind, SRC_SQLITE);
}

// A table of a million rows reopened from the label: the window lists its fields and
// counts it, the field preview shows its 20 rows, and confirming a range at its end
// stores that record, all without holding the table (read whole it takes some 200 MB
// and is refused).
TEST_F(SqliteWindow, AMillionRowTableOpensCountedAndPreviewedAndStoresARangeAtItsEnd)
{
    const std::string file = path("large.sdb");
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        // One transaction with the journal off keeps the building of a million rows short. Each
        // name is "Item " and 96 digits, 101 characters, so the name column alone comes to about
        // 100 MB.
        const char* sql = "pragma journal_mode=off; begin; create table items(code integer, name text);"
                          "with recursive n(i) as (select 1 union all select i + 1 from n where i < 1000000)"
                          " insert into items select i, printf('Item %096d', i) from n; commit;";
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    // Rebuilds in C++ what printf('Item %096d') produced in SQL: the number padded with zeros to
    // 96 digits.
    const auto name = [](int i) {
        const std::string digits = std::to_string(i);
        return "Item " + std::string(96 - digits.size(), '0') + digits;
    };
    // The label is filled in directly, as if the range had been stored earlier; the window then
    // opens on it. The range 999991-1000000 holds 10 records.
    DataSourceProps& d = g_objects[1].shape.data_source;
    d.kind = SRC_SQLITE;
    d.sqlite.path = file;
    d.sqlite.table = "items";
    d.sqlite.field_indexes = {0, 1};
    d.sqlite.range = "999991-1000000";
    d.field_names = {"code", "name"};
    d.record_count = 10;

    using kv::ado::testing::reset_resident_peak;
    using kv::ado::testing::resident_peak_kb;
    // The peak is reset just before the window is built, so neither the making of the file nor
    // earlier tests count towards the growth measured below.
    reset_resident_peak();
    const long start_kb = resident_peak_kb();
    SqliteSourceWindow w;
    auto* fields = find<QListWidget>(w, "字段名列表框");
    ASSERT_EQ(fields->count(), 2);
    EXPECT_EQ(fields->item(1)->text(), "name");
    EXPECT_EQ(fields->item(1)->checkState(), Qt::Checked);
    EXPECT_EQ(find<QLineEdit>(w, "开始Sqlite")->text(), "999991");
    EXPECT_EQ(find<QLabel>(w, "数量标签")->text().toStdString(), "共: 10 条记录");
    fields->setCurrentRow(1);
    auto* preview = find<QTreeWidget>(w, "Sqlite超级框");
    ASSERT_EQ(preview->topLevelItemCount(), 21);
    // The preview shows the table's first 20 rows, not the first rows of the stored range.
    EXPECT_EQ(preview->topLevelItem(0)->text(0).toStdString(), name(1));
    EXPECT_EQ(preview->topLevelItem(19)->text(0).toStdString(), name(20));
    EXPECT_EQ(preview->topLevelItem(20)->text(0), "......");
    click(w, "范围单选框Sqlite");
    EXPECT_EQ(find<QLineEdit>(w, "结束Sqlite")->text(), "1000000");
    // The start is typed again after the click on the range radio, so the stored range does not
    // depend on what that click puts into the boxes.
    type(w, "开始Sqlite", "999991");
    ASSERT_TRUE(w.confirm());
    // The peaks are in kilobytes; shifting by 10 turns the difference into megabytes.
    EXPECT_LT((resident_peak_kb() - start_kb) >> 10, 64) << "MB held by the window";
    for (const auto& m : messages_)
        ADD_FAILURE() << m.text;
    EXPECT_EQ(d.sqlite.range, "999991-1000000");
    EXPECT_EQ(d.record_count, 10);
    EXPECT_EQ(d.first_record, (std::vector<std::string>{"999991", name(999991)}));
}

// Each case brings a fresh window into a state that cannot be stored, then confirms. What must
// hold is the same for all: confirm() returns false, the window stays visible and unaccepted, the
// label's bytes do not change, and the expected message has been shown at some point.
TEST_F(SqliteWindow, RefusalsKeepTheWindowOpenAndTheLabelUntouched)
{
    struct Case {
        const char* what;
        std::function<void(SqliteWindow&, SqliteSourceWindow&)> act;
        const char* message;
    };
    const Case cases[] = {
        {"missing file",
         [](SqliteWindow& t, SqliteSourceWindow& w) {
             t.connect(w);
             tick(w, {0});
             // Removed after the connect and the tick, so the window looks complete and the
             // refusal has to come from confirm() going back to the file.
             std::filesystem::remove(t.path("data.sdb"));
         },
         "文件打开失败！请检查文件路径是否正确。"},
        {"damaged file",
         [](SqliteWindow& t, SqliteSourceWindow& w) {
             t.write_file("bad.sdb", std::string(4096, 'x'));
             type(w, "文件名编辑框", t.path("bad.sdb"));
             click(w, "连接");
         },
         "连接失败！请检查文件和密码是否正确。"},
        {"range past the records",
         [](SqliteWindow& t, SqliteSourceWindow& w) {
             t.connect(w);
             tick(w, {0});
             click(w, "范围单选框Sqlite");
             // setText does not send editingFinished, so the boxes are not settled beforehand and
             // the range 20-30 reaches confirm() as it stands, against 25 records.
             w.findChild<QLineEdit*>("开始Sqlite")->setText("20");
             w.findChild<QLineEdit*>("结束Sqlite")->setText("30");
         },
         "记录范围超出了记录数！"},
        {"refused statement",
         [](SqliteWindow& t, SqliteSourceWindow& w) {
             t.connect(w);
             click(w, "sql单选框1");
             type(w, "sql编辑框", "delete from goods");
             click(w, "Sqlite按钮");
         },
         "执行Sql语句错误！"},
        {"no field ticked",
         [](SqliteWindow& t, SqliteSourceWindow& w) { t.connect(w); },
         "请选择启用的字段！"},
    };
    for (const Case& c : cases) {
        messages_.clear();
        // Emptied before the snapshot is taken, so each case compares against a label without a
        // source.
        g_objects[1].shape.data_source = DataSourceProps{};
        const Bytes before = label_bytes();
        SqliteSourceWindow w;
        w.show();
        c.act(*this, w);
        EXPECT_FALSE(w.confirm()) << c.what;
        EXPECT_TRUE(w.isVisible()) << c.what;
        EXPECT_NE(w.result(), QDialog::Accepted) << c.what;
        EXPECT_EQ(label_bytes(), before) << c.what;
        ASSERT_FALSE(messages_.empty()) << c.what;
        if (c.message != nullptr) {
            // Looks through all the messages, since a case may cause one at connect and another at
            // confirm.
            bool seen = false;
            for (const auto& m : messages_)
                seen = seen || m.text == c.message;
            EXPECT_TRUE(seen) << c.what << ": " << messages_.back().text;
        }
        // The first case deleted the file.
        make_sqlite("data.sdb");
    }
}

// A table whose third row holds more than a label may use: the window's preview says
// the reader's refusal, naming the row and the file, as the text window does, and OK
// refuses the table with it, the label left as it was.
TEST_F(SqliteWindow, ARowTheReaderRefusesIsSaidByThePreviewAndOkRefusesTheTable)
{
    const std::string file = path("heavy.sdb");
    {
        std::string sql = "create table items(code text, v1 text, v2 text, v3 text, v4 text, v5 text);";
        for (int r = 1; r <= 5; ++r) {
            // In row 3, hex of 460800 zero bytes gives 921600 characters, and replacing "00" by
            // "ab" keeps that length. Each value so stays under 1 MB (1048576), while five of them
            // make 4608000, over 4 MB (4194304). It is the sum that is refused, not one value.
            const std::string v = r == 3 ? "replace(hex(zeroblob(460800)), '00', 'ab')" : "'s'";
            sql += "insert into items values('H-" + std::to_string(r) + "', " + v + ", " + v + ", " + v + ", " + v +
                   ", " + v + ");";
        }
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    const std::string said = "数据源 SQLite 的第 3 条记录的值合起来超过 4 MB，标签不能使用这么长的记录：" + file;
    const Bytes before = label_bytes();
    SqliteSourceWindow w;
    w.show();
    next_file_ = file;
    QTest::mouseClick(find<QPushButton>(w, "Sqlite选择文件"), Qt::LeftButton);
    QTest::mouseClick(find<QPushButton>(w, "连接"), Qt::LeftButton);
    // The rows can still be counted; it is the reading of row 3 that fails.
    EXPECT_EQ(find<QLabel>(w, "数量标签")->text().toStdString(), "共: 5 条记录");
    // One message exactly: connecting previews the first field, and the reader's refusal is passed
    // on once. The status bar repeats it, and no row is shown, not even the two before the heavy
    // one.
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].icon, ui::MessageIcon::Error);
    EXPECT_EQ(messages_[0].text, said);
    EXPECT_EQ(w.findChild<QStatusBar*>()->currentMessage().toStdString(), said);
    EXPECT_EQ(find<QTreeWidget>(w, "Sqlite超级框")->topLevelItemCount(), 0);
    messages_.clear();
    // Just the short code field is ticked. OK refuses all the same, as the limit is on the whole
    // record and not on the chosen fields.
    tick(w, {0});
    QTest::mouseClick(find<QPushButton>(w, "确认"), Qt::LeftButton);
    EXPECT_TRUE(w.isVisible());
    EXPECT_NE(w.result(), QDialog::Accepted);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text, said);
    EXPECT_EQ(label_bytes(), before);
}

// A start of 12 against an end of 10 is set to the end, with a warning and not an error.
TEST_F(SqliteWindow, AReversedRangeWarnsAndTakesTheEndNumber)
{
    SqliteSourceWindow w;
    connect(w);
    click(w, "范围单选框Sqlite");
    type(w, "开始Sqlite", "3");
    type(w, "结束Sqlite", "10");
    type(w, "开始Sqlite", "12");
    EXPECT_EQ(w.findChild<QLineEdit*>("开始Sqlite")->text(), "10");
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].icon, ui::MessageIcon::Warning);
    EXPECT_EQ(messages_[0].text, "开始记录序号必须小等于结束记录序号！");
    EXPECT_EQ(w.findChild<QLabel*>("数量标签")->text().toStdString(), "共: 8 条记录");
}

// With no records there is no valid first or last number, so the window goes back to the radio for
// all records and keeps the range boxes disabled.
TEST_F(SqliteWindow, ARangeOnAnEmptyTableFallsBackToAllRecords)
{
    SqliteSourceWindow w;
    connect(w);
    choose_table(w, "empty_t");
    click(w, "范围单选框Sqlite");
    EXPECT_TRUE(w.findChild<QRadioButton*>("全部单选框Sqlite")->isChecked());
    EXPECT_FALSE(w.findChild<QLineEdit*>("开始Sqlite")->isEnabled());
}

// Leaving the inner block destroys the first window unconfirmed. The second must begin with an
// empty path and empty lists, and confirming it with nothing connected is refused.
TEST_F(SqliteWindow, EachOpeningStartsFromTheStoredSourceOnly)
{
    {
        SqliteSourceWindow w;
        connect(w);
        // Cancelled: nothing of this connection may show in the next window.
    }
    SqliteSourceWindow w;
    EXPECT_TRUE(w.findChild<QLineEdit*>("文件名编辑框")->text().isEmpty());
    EXPECT_EQ(w.findChild<QListWidget*>("表名列表框")->count(), 0);
    EXPECT_EQ(w.findChild<QListWidget*>("字段名列表框")->count(), 0);
    EXPECT_FALSE(w.confirm());
    EXPECT_EQ(g_objects[1].shape.data_source, DataSourceProps{});
}

TEST_F(SqliteWindow, ThePasswordIsMasked)
{
    SqliteSourceWindow w;
    EXPECT_EQ(w.findChild<QLineEdit*>("密码编辑框")->echoMode(), QLineEdit::Password);
    DbfSourceWindow d;
    EXPECT_EQ(d.findChild<QLineEdit*>("密码编辑框")->echoMode(), QLineEdit::Password);
    AccessSourceWindow a;
    EXPECT_EQ(a.findChild<QLineEdit*>("密码编辑框")->echoMode(), QLineEdit::Password);
}

// The kinds whose readers come from the data layer: a missing or damaged file
// is refused, the window stays open and nothing is stored.
TEST_F(WindowTest, FileWindowsRefuseMissingAndDamagedFiles)
{
    struct Case {
        const char* what;
        std::function<QDialog*()> make;
        const char* file;
        const char* connect;
    };
    // The makers return a bare pointer, which the unique_ptr in the loop takes over.
    const Case cases[] = {
        {"Access", [] { return new AccessSourceWindow; }, "data.mdb", "连接按钮"},
        {"Excel", [] { return new ExcelSourceWindow; }, "data.xlsx", "刷新按钮"},
        {"dBase", [] { return new DbfSourceWindow; }, "data.dbf", "连接按钮"},
    };
    for (const Case& c : cases) {
        // The order matters: in the first round the file has not been written yet, in the second
        // it exists but holds plain text. As nothing is stored in either, the label needs no reset
        // between rounds.
        for (bool damaged : {false, true}) {
            messages_.clear();
            if (damaged)
                write_file(c.file, "not a database");
            const Bytes before = label_bytes();
            std::unique_ptr<QDialog> w(c.make());
            w->show();
            type(*w, "文件名编辑框", path(c.file));
            click(*w, c.connect);
            EXPECT_FALSE(static_cast<SourceWindow*>(w.get())->confirm()) << c.what;
            EXPECT_TRUE(w->isVisible()) << c.what;
            EXPECT_EQ(label_bytes(), before) << c.what;
            // Refused with a message at connect or at confirm (a dBase folder opens lazily).
            EXPECT_GE(messages_.size(), 1u) << c.what << (damaged ? " damaged" : " missing");
            EXPECT_EQ(g_objects[1].shape.data_source.kind, SRC_NONE) << c.what;
        }
    }
}

TEST_F(WindowTest, TheDbaseWindowOffersTheSixDrivers)
{
    DbfSourceWindow w;
    auto* drivers = w.findChild<QComboBox*>("连接驱动组合框");
    ASSERT_NE(drivers, nullptr);
    // The first and the last entry are checked by name as well, which fixes the order at both ends
    // of the list.
    EXPECT_EQ(drivers->count(), 6);
    EXPECT_EQ(drivers->itemText(0), "Microsoft.Jet.OLEDB.4.0");
    EXPECT_EQ(drivers->itemText(5), "Microsoft ACE OLEDB 12.0");
}

// ---- text files

std::string join(const std::vector<std::string>& fields, const std::string& sep)
{
    std::string s;
    // The separator goes before each field but the first, so a line does not end in one.
    for (size_t i = 0; i < fields.size(); ++i)
        s += (i ? sep : "") + fields[i];
    return s;
}

std::vector<std::string> fixture_line(int i)
{
    return {std::to_string(100 + 3 * i), std::to_string(12345678901231LL + i), "商品" + std::to_string(10 + i)};
}

std::string text_lines(int n, const std::string& sep)
{
    std::string s;
    // The last line ends in CR LF too, which must not add a record. With an empty separator the
    // fields run together, as the fixed-width case needs them.
    for (int i = 0; i < n; ++i)
        s += join(fixture_line(i), sep) + "\r\n";
    return s;
}

std::string encoded(const std::string& utf8, const std::string& encoding)
{
    if (encoding == "gbk")
        return text::utf8_to_gbk(utf8);
    if (encoding == "utf-8 bom")
        return "\xEF\xBB\xBF" + utf8;
    // A byte order mark and then each UTF-16 unit with its low byte first; surrogate pairs come
    // out right because units are written, not characters.
    if (encoding == "utf-16le") {
        std::string out = "\xFF\xFE";
        for (char16_t u : ado::utf8_to_utf16(utf8)) {
            out.push_back(char(u & 0xFF));
            out.push_back(char(u >> 8));
        }
        return out;
    }
    // Reached by plain "utf-8", and by a name not handled above, which would pass unnoticed as
    // UTF-8.
    return utf8;
}

class TextWindow : public WindowTest {
public:
    // The window shown and active, `path` typed by keys into its path box, which keeps the focus.
    static QLineEdit* type_path_by_keys(TextSourceWindow& w, const char* path)
    {
        // Typed keys and the leaving of a box depend on real focus, so the window is shown, made
        // active and waited for. The wait is an EXPECT because ASSERT cannot be used in a function
        // that returns a value.
        w.show();
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        auto* box = find<QLineEdit>(w, "文件名编辑框");
        box->setFocus();
        QTest::keyClicks(box, path);
        return box;
    }
};

// Runs six ways of cutting over four encodings, 24 files with the same 25 records. Whatever the
// encoding and separator, the window has to find the same lines and three fields and store the
// same first record.
TEST_F(TextWindow, ReadsEachEncodingAndSeparator)
{
    struct Case {
        const char* radio;
        int kind;
        std::string separator;  // of the file
        const char* other;      // typed into the separator box
        const char* widths;     // typed into the widths box
    };
    const Case cases[] = {
        {"空格单选框1", SEP_SPACE, " ", nullptr, nullptr},
        {"斜杠单选框2", SEP_SLASH, "/", nullptr, nullptr},
        {"逗号单选框3", SEP_COMMA, ",", nullptr, nullptr},
        {"TAB单选框", SEP_TAB, "\t", nullptr, nullptr},
        {"其他单选框4", SEP_OTHER, "||", "||", nullptr},
        {"特殊单选框5", SEP_FIXED_WIDTH, "", nullptr, "３，１４"},  // full-width digits and comma
    };
    for (const char* encoding : {"utf-8", "utf-8 bom", "gbk", "utf-16le"}) {
        for (const Case& c : cases) {
            const std::string what = std::string(encoding) + " " + c.radio;
            write_file("data.txt", encoded(text_lines(25, c.separator), encoding));
            // Without the reset the window would open on the separator and range stored in the
            // round before.
            g_objects[1].shape.data_source = DataSourceProps{};
            TextSourceWindow w;
            type(w, "文件名编辑框", "data.txt");  // relative to the label's folder
            click(w, c.radio);
            // A free separator and the widths take effect through their own read buttons; for the
            // other radios the click is enough.
            if (c.other != nullptr) {
                type(w, "分割符编辑框", c.other);
                click(w, "读入按钮2");
            }
            if (c.widths != nullptr) {
                type(w, "分段符编辑框", c.widths);
                click(w, "读入按钮1");
            }
            EXPECT_EQ(w.line_count(), 25) << what;
            EXPECT_EQ(w.field_names(), (std::vector<std::string>{"字段 1", "字段 2", "字段 3"})) << what;
            click(w, "范围单选框txt");
            type(w, "开始txt", "5");
            type(w, "结束txt", "9");
            ASSERT_TRUE(w.confirm()) << what;
            const DataSourceProps& d = g_objects[1].shape.data_source;
            EXPECT_EQ(d.kind, SRC_TEXT) << what;
            EXPECT_EQ(d.text.path, "data.txt") << what;
            EXPECT_EQ(d.text.separator_kind, c.kind) << what;
            EXPECT_EQ(d.text.range, "5-9") << what;
            EXPECT_EQ(d.record_count, 5) << what;
            EXPECT_EQ(d.first_record, fixture_line(4)) << what;
            EXPECT_TRUE(messages_.empty()) << what << ": " << (messages_.empty() ? "" : messages_[0].text);
            messages_.clear();
        }
    }
}

// The two sides of the limit: 20 lines fill the preview with no marker, and with 21 the row after
// the twentieth holds dots in the number column and in the first field. The label counts all the
// lines in both cases.
TEST_F(TextWindow, PreviewsTwentyLinesAndMarksTheTwentyFirst)
{
    for (int lines : {20, 21}) {
        write_file("data.txt", text_lines(lines, ","));
        TextSourceWindow w;
        type(w, "文件名编辑框", path("data.txt"));
        click(w, "逗号单选框3");
        auto* preview = w.findChild<QTreeWidget*>("超级列表框1");
        const std::vector<std::string> numbers = column(preview, 0);
        // An ASSERT, since the lines below index up to this size.
        ASSERT_EQ(numbers.size(), lines == 20 ? 20u : 21u);
        EXPECT_EQ(numbers[19], "20");
        if (lines == 21) {
            EXPECT_EQ(numbers[20], "...");
            EXPECT_EQ(preview->topLevelItem(20)->text(1), "......");
        }
        EXPECT_EQ(w.findChild<QLabel*>("数量标签")->text().toStdString(), "共: " + std::to_string(lines) + " 条记录");
    }
}

// A comma inside quotes does not cut, the outer quotes are dropped and a doubled quote becomes
// one: "Bolt, M6 ""zinc""" is read as Bolt, M6 "zinc". The third line has three fields, so its
// cell in the fourth is empty.
TEST_F(TextWindow, QuotedCsvFieldsArePreviewedAndStoredUnquoted)
{
    write_file("goods.csv", "690000000007,\"Bolt, M6 \"\"zinc\"\"\",9.59,\"2\"\r\n"
                            "690000000014,Nut,0.20,3\r\n"
                            "690000000021,\"Washer, \"\"A\"\"\",0.05\r\n");
    TextSourceWindow w;
    type(w, "文件名编辑框", "goods.csv");
    click(w, "逗号单选框3");
    EXPECT_EQ(w.field_names(), (std::vector<std::string>{"字段 1", "字段 2", "字段 3", "字段 4"}));
    auto* preview = w.findChild<QTreeWidget*>("超级列表框1");
    ASSERT_NE(preview, nullptr);
    // Column 0 of the preview is the line number, so column 2 shows the second field.
    EXPECT_EQ(column(preview, 2), (std::vector<std::string>{"Bolt, M6 \"zinc\"", "Nut", "Washer, \"A\""}));
    EXPECT_EQ(column(preview, 3), (std::vector<std::string>{"9.59", "0.20", "0.05"}));
    EXPECT_EQ(column(preview, 4), (std::vector<std::string>{"2", "3", ""}));
    ASSERT_TRUE(w.confirm());
    EXPECT_EQ(g_objects[1].shape.data_source.first_record,
              (std::vector<std::string>{"690000000007", "Bolt, M6 \"zinc\"", "9.59", "2"}));
    EXPECT_TRUE(messages_.empty());
}

// A cell holding a line break, as LibreOffice Calc and Gnumeric save it (LF line ends)
// and Python's csv module writes it (CR LF): its quoted field runs on to the closing
// quote, so 80 rows and a header are 81 records, and no field shifts to the next one.
std::string spreadsheet_csv(const std::string& line_end)
{
    // Every tenth row gets a note with a line break inside quotes, 8 rows in all. The file thus
    // has 89 physical lines for 81 records, and cutting at every line break would give the wrong
    // count. The inner break is LF whatever the line end is.
    std::string s = "code,name,note,qty" + line_end;
    for (int i = 1; i <= 80; ++i) {
        const std::string note = i % 10 == 0 ? "\"line one\nline two, \"\"boxed\"\"\"" : "plain";
        s += "69" + std::to_string(100000 + i) + ",Item " + std::to_string(i) + "," + note + "," + std::to_string(i) +
             line_end;
    }
    return s;
}

TEST_F(TextWindow, ACellWithALineBreakIsOneFieldOfOneRecord)
{
    for (const char* line_end : {"\n", "\r\n"}) {
        SCOPED_TRACE(line_end[0] == '\r' ? "CR LF" : "LF");
        write_file("sheet.csv", spreadsheet_csv(line_end));
        g_objects[1].shape.data_source = DataSourceProps{};
        TextSourceWindow w;
        type(w, "文件名编辑框", "sheet.csv");
        click(w, "逗号单选框3");
        EXPECT_EQ(find<QLabel>(w, "数量标签")->text().toStdString(), "共: 81 条记录");
        EXPECT_EQ(w.field_names(), (std::vector<std::string>{"字段 1", "字段 2", "字段 3", "字段 4"}));
        auto* preview = w.findChild<QTreeWidget*>("超级列表框1");
        ASSERT_NE(preview, nullptr);
        const std::vector<std::string> notes = column(preview, 3), qty = column(preview, 4);
        ASSERT_GE(notes.size(), 20u);
        // The header is record 0 of the preview, so index 10 is the row of Item 10, the first with
        // a broken line. The quantities checked below would slip if that row were cut in two.
        EXPECT_EQ(notes[10], "line one\nline two, \"boxed\"");
        EXPECT_EQ(notes[11], "plain");
        for (size_t i = 1; i < 20; ++i)
            EXPECT_EQ(qty[i], std::to_string(i)) << "row " << i;
        // Counted with the header, record 11 is Item 10, and 11 to 81 makes 71 records. The first
        // record must carry the note with its line break.
        click(w, "范围单选框txt");
        type(w, "开始txt", "11");
        type(w, "结束txt", "81");
        ASSERT_TRUE(w.confirm());
        const DataSourceProps& d = g_objects[1].shape.data_source;
        EXPECT_EQ(d.record_count, 71);
        EXPECT_EQ(d.first_record, (std::vector<std::string>{"69100010", "Item 10", "line one\nline two, \"boxed\"", "10"}));
        EXPECT_TRUE(messages_.empty()) << (messages_.empty() ? "" : messages_[0].text);
        messages_.clear();
    }
}

// Each line closes the quote the line before opened and opens a new one: the window
// counts and previews the file as the one record it is, read in one pass.
TEST_F(TextWindow, LinesThatEachCloseAQuoteAndOpenOneArePreviewedAsOneRecord)
{
    // The first quote stands inside the field A" and so opens nothing. The quote before C starts a
    // field that runs over the line break to the quote after the next A, giving C, a break and A.
    // Every further line does the same, so 200000 lines hold together as one record; starting over
    // at each line would make the reading time grow with the square of their number.
    std::string chained;
    for (int i = 0; i < 200000; ++i)
        chained += "A\",B,\"C\n";
    write_file("chained.csv", chained);
    TextSourceWindow w;
    type(w, "文件名编辑框", "chained.csv");
    click(w, "逗号单选框3");
    EXPECT_EQ(find<QLabel>(w, "数量标签")->text().toStdString(), "共: 1 条记录");
    auto* preview = w.findChild<QTreeWidget*>("超级列表框1");
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(column(preview, 1), (std::vector<std::string>{"A\""}));
    EXPECT_EQ(column(preview, 2), (std::vector<std::string>{"B"}));
    EXPECT_EQ(column(preview, 3), (std::vector<std::string>{"C\nA"}));
    EXPECT_TRUE(messages_.empty()) << (messages_.empty() ? "" : messages_[0].text);
}

// Opening the window is enough to read the file: the separator, the range and the count of 5 are
// there before anything is clicked, and an immediate confirm stores the same range again.
TEST_F(TextWindow, ReopensWithTheStoredSeparatorAndRange)
{
    write_file("data.txt", text_lines(10, "||"));
    DataSourceProps d;
    d.kind = SRC_TEXT;
    d.text.path = "data.txt";
    d.text.separator = "||";
    d.text.separator_kind = SEP_OTHER;
    d.text.range = "5-9";
    g_objects[1].shape.data_source = d;
    TextSourceWindow w;
    EXPECT_TRUE(w.findChild<QRadioButton*>("其他单选框4")->isChecked());
    EXPECT_EQ(w.findChild<QLineEdit*>("分割符编辑框")->text(), "||");
    EXPECT_TRUE(w.findChild<QRadioButton*>("范围单选框txt")->isChecked());
    EXPECT_EQ(w.findChild<QLabel*>("数量标签")->text().toStdString(), "共: 5 条记录");
    ASSERT_TRUE(w.confirm());
    EXPECT_EQ(g_objects[1].shape.data_source.text.range, "5-9");
    EXPECT_EQ(g_objects[1].shape.data_source.record_count, 5);
    EXPECT_EQ(g_objects[1].shape.data_source.first_record, fixture_line(4));
}

// A path typed into the box is read when the box is left, by Tab or by a click on the
// range radio, or on Enter, which leaves the window open; the range then typed stays
// as typed when a separator is chosen, the same one again, and "序号从" again.
TEST_F(TextWindow, ATypedPathIsReadOnLeavingTheBoxOrOnEnterAndARangeTypedStaysAsTyped)
{
    write_file("goods.csv", text_lines(121, ","));
    struct Route {
        const char* what;
        std::function<void(TextSourceWindow&, QLineEdit*)> leave;
    };
    const Route routes[] = {
        {"Tab", [](TextSourceWindow&, QLineEdit* box) { QTest::keyClick(box, Qt::Key_Tab); }},
        {"Enter", [](TextSourceWindow&, QLineEdit* box) { QTest::keyClick(box, Qt::Key_Return); }},
        {"a click on the range radio",
         [](TextSourceWindow& w, QLineEdit*) {
             QTest::mouseClick(find<QRadioButton>(w, "范围单选框txt"), Qt::LeftButton);
         }},
    };
    for (const Route& r : routes) {
        SCOPED_TRACE(r.what);
        g_objects[1].shape.data_source = DataSourceProps{};
        messages_.clear();
        TextSourceWindow w;
        // The route is applied while the path box still has the focus, so each one tests what that
        // way of leaving, or Enter, does by itself.
        r.leave(w, type_path_by_keys(w, "goods.csv"));
        EXPECT_TRUE(w.isVisible());
        EXPECT_NE(w.result(), QDialog::Accepted);
        EXPECT_EQ(w.line_count(), 121);
        auto* range = find<QRadioButton>(w, "范围单选框txt");
        // The third route has ticked the radio already; the other two still need the click.
        if (!range->isChecked())
            QTest::mouseClick(range, Qt::LeftButton);
        ASSERT_TRUE(range->isChecked());
        auto* end = find<QLineEdit>(w, "结束txt");
        EXPECT_EQ(end->text(), "121");
        end->setFocus();
        end->selectAll();
        QTest::keyClicks(end, "31");
        // Tab settles the box: 1 to 31 is 31 records.
        QTest::keyClick(end, Qt::Key_Tab);
        EXPECT_EQ(find<QLabel>(w, "数量标签")->text().toStdString(), "共: 31 条记录");
        // Each click could read the file again and fill the end with 121 once more; the typed 31
        // has to survive all three.
        for (const char* radio : {"逗号单选框3", "逗号单选框3", "范围单选框txt"}) {
            SCOPED_TRACE(radio);
            QTest::mouseClick(find<QRadioButton>(w, radio), Qt::LeftButton);
            EXPECT_TRUE(range->isChecked());
            EXPECT_EQ(find<QLineEdit>(w, "开始txt")->text(), "1");
            EXPECT_EQ(end->text(), "31");
            EXPECT_EQ(find<QLabel>(w, "数量标签")->text().toStdString(), "共: 31 条记录");
        }
        EXPECT_EQ(w.field_names(), (std::vector<std::string>{"字段 1", "字段 2", "字段 3"}));
        QTest::mouseClick(find<QPushButton>(w, "确认"), Qt::LeftButton);
        EXPECT_EQ(w.result(), QDialog::Accepted);
        // front() on an empty list is not reached here: the text after << is evaluated only when
        // the expectation fails, which means there is a message.
        EXPECT_TRUE(messages_.empty()) << messages_.front().text;
        const DataSourceProps& d = g_objects[1].shape.data_source;
        EXPECT_EQ(d.text.path, "goods.csv");
        EXPECT_EQ(d.text.separator_kind, SEP_COMMA);
        EXPECT_EQ(d.text.range, "1-31");
        EXPECT_EQ(d.record_count, 31);
    }
}

// Enter in the path box on a file that is not there says so and reads nothing; leaving
// the box says nothing, and OK says it once.
TEST_F(TextWindow, EnterOnAPathWithNoFileSaysSoAndLeavingTheBoxLeavesItToOk)
{
    TextSourceWindow w;
    QLineEdit* box = type_path_by_keys(w, "gone.csv");
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_TRUE(w.isVisible());
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text, "文件打开失败！请检查文件路径是否正确。");
    // Cleared after each step, so the counts tell which action spoke: Enter once, leaving the box
    // not at all, OK once.
    messages_.clear();
    QTest::keyClick(box, Qt::Key_Tab);
    EXPECT_TRUE(messages_.empty()) << messages_.front().text;
    QTest::mouseClick(find<QPushButton>(w, "确认"), Qt::LeftButton);
    EXPECT_TRUE(w.isVisible());
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text, "文件打开失败！请检查文件路径是否正确。");
}

// A path typed and the window left by 取消 or Escape: the file is not read on the way out.
TEST_F(TextWindow, APathTypedThenCancelledIsNotRead)
{
    // The file exists and would give 121 lines, so a line count of 0 shows that it was not read.
    // Clicking 取消 also takes the focus from the path box, which on another control would start the
    // reading.
    write_file("goods.csv", text_lines(121, ","));
    const std::pair<const char*, std::function<void(TextSourceWindow&, QLineEdit*)>> routes[] = {
        {"取消 clicked", [](TextSourceWindow& w, QLineEdit*) {
             QTest::mouseClick(find<QPushButton>(w, "取消"), Qt::LeftButton);
         }},
        {"Escape", [](TextSourceWindow&, QLineEdit* box) { QTest::keyClick(box, Qt::Key_Escape); }},
    };
    for (const auto& [what, leave] : routes) {
        SCOPED_TRACE(what);
        TextSourceWindow w;
        leave(w, type_path_by_keys(w, "goods.csv"));
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(w.result(), QDialog::Rejected);
        EXPECT_EQ(w.line_count(), 0);
        EXPECT_TRUE(messages_.empty()) << messages_.front().text;
    }
}

// A range that leaves out a header line, then another file's path typed into the box and
// OK pressed with the mouse: OK reads the file now named and keeps the range shown, or
// refuses it when that file has fewer records, the window left open and the label as it was.
TEST_F(TextWindow, ARangeShownIsKeptWhenAnotherFileIsTypedBeforeOk)
{
    // Adds a header to the records: 120 records make 121 lines and the range 2-121 leaves out the
    // header. The short file has 51 lines, so the same range runs past its end.
    const auto lines = [](const std::string& tag, int records) {
        std::string s = "code,name\r\n";
        for (int i = 1; i <= records; ++i)
            s += tag + std::to_string(i) + ",n" + std::to_string(i) + "\r\n";
        return s;
    };
    write_file("first.csv", lines("A-", 120));
    write_file("second.csv", lines("B-", 120));
    write_file("short.csv", lines("C-", 50));
    struct Case {
        const char* typed;
        bool kept;
    };
    for (const Case& c : {Case{"second.csv", true}, Case{"short.csv", false}}) {
        SCOPED_TRACE(c.typed);
        DataSourceProps d;
        d.kind = SRC_TEXT;
        d.text.path = "first.csv";
        d.text.separator = ",";
        d.text.separator_kind = SEP_COMMA;
        d.text.range = "2-121";
        d.field_names = {"字段 1", "字段 2"};
        d.record_count = 120;
        g_objects[1].shape.data_source = d;
        messages_.clear();
        TextSourceWindow w;
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        ASSERT_TRUE(find<QRadioButton>(w, "范围单选框txt")->isChecked());
        auto* box = find<QLineEdit>(w, "文件名编辑框");
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, c.typed);
        QTest::keyClick(box, Qt::Key_Tab);
        // The range shown stays at 2 and 121 after the other path is typed, even for the short
        // file; it is neither cut down nor widened, and OK judges it.
        EXPECT_EQ(find<QLineEdit>(w, "开始txt")->text(), "2");
        EXPECT_EQ(find<QLineEdit>(w, "结束txt")->text(), "121");
        auto* ok = find<QPushButton>(w, "确认");
        QTest::mouseClick(ok, Qt::LeftButton);
        const DataSourceProps& stored = g_objects[1].shape.data_source;
        if (c.kept) {
            EXPECT_EQ(w.result(), QDialog::Accepted);
            EXPECT_TRUE(messages_.empty()) << messages_.front().text;
            EXPECT_EQ(stored.text.path, c.typed);
            EXPECT_EQ(stored.text.range, "2-121");
            EXPECT_EQ(stored.record_count, 120);
            // The first record comes from the file typed last and from its second line, so both
            // the new path and the old range were used.
            EXPECT_EQ(stored.first_record, (std::vector<std::string>{"B-1", "n1"}));
        } else {
            EXPECT_TRUE(w.isVisible());
            ASSERT_EQ(messages_.size(), 1u);
            EXPECT_EQ(messages_[0].text, "记录范围超出了记录数！");
            // The whole source is compared: the old path, names and count must still be there with
            // the old range.
            EXPECT_EQ(stored, d);
            EXPECT_TRUE(find<QRadioButton>(w, "范围单选框txt")->isChecked());
            EXPECT_EQ(find<QLineEdit>(w, "结束txt")->text(), "121");
        }
    }
}

TEST_F(TextWindow, RefusesMissingFilesAndDottedNamesWithoutStoring)
{
    // This file exists, so its refusal comes from the dot left in the name once ".txt" is taken
    // off, not from a failure to open.
    write_file("my.data.txt", text_lines(3, ","));
    struct Case {
        const char* what;
        std::string typed;
        const char* message;
    };
    const Case cases[] = {
        {"empty path", "", "文件打开失败！请检查文件路径是否正确。"},
        {"missing file", "gone.txt", "文件打开失败！请检查文件路径是否正确。"},
        {"a folder", dir_.string(), "文件打开失败！请检查文件路径是否正确。"},
        {"dotted name", "my.data.txt", "文件名“my.data”含有符号字符，请更改名称后再连接！"},
    };
    for (const Case& c : cases) {
        messages_.clear();
        DataSourceProps d;
        d.kind = SRC_TEXT;
        d.text.path = "old.txt";
        d.field_names = {"字段 1"};
        g_objects[1].shape.data_source = d;
        const Bytes before = label_bytes();
        TextSourceWindow w;
        w.show();
        // Opening on "old.txt", which does not exist, may already have caused a message; it is
        // dropped so that exactly one can be asked of the confirm.
        messages_.clear();
        type(w, "文件名编辑框", c.typed);
        EXPECT_FALSE(w.confirm()) << c.what;
        EXPECT_TRUE(w.isVisible()) << c.what;
        // The source keeps its kind and bindings: it is not turned into none.
        EXPECT_EQ(label_bytes(), before) << c.what;
        ASSERT_EQ(messages_.size(), 1u) << c.what;
        EXPECT_EQ(messages_[0].text, c.message) << c.what;
    }
}

// In a Traditional Chinese UI the refusal of a dotted name is translated around the name:
// a name written in Simplified characters is shown as it stands on the disk.
TEST_F(TextWindow, DottedNameRefusalKeepsTheNameInATraditionalUi)
{
    write_file("货单.旧.txt", text_lines(3, ","));
    // Holds for the rest of the test and ends with it, so the UI goes back when the scope is left.
    const text::testing::TraditionalUi traditional;
    // The name is refused on two paths, at confirm after typing and at once after browsing, and
    // both have to build the message in the same way.
    const std::vector<std::pair<const char*, std::function<void(TextSourceWindow&)>>> routes = {
        {"confirmed",
         [](TextSourceWindow& w) {
             type(w, "文件名编辑框", "货单.旧.txt");
             EXPECT_FALSE(w.confirm());
         }},
        {"chosen",
         [this](TextSourceWindow& w) {
             next_file_ = path("货单.旧.txt");
             w.browse();
             // Emptied again so that a later dialog is not answered with this file.
             next_file_.clear();
         }},
    };
    for (const auto& [route, act] : routes) {
        SCOPED_TRACE(route);
        DataSourceProps d;
        d.kind = SRC_TEXT;
        d.text.path = "old.txt";
        g_objects[1].shape.data_source = d;
        TextSourceWindow w;
        w.show();
        messages_.clear();
        act(w);
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(messages_[0].icon, ui::MessageIcon::Warning);
        // The two halves of the sentence are converted and the name is put between them unchanged.
        // Converting the finished sentence would also change the characters of the name, and the
        // file shown would not be the one on the disk.
        EXPECT_EQ(messages_[0].text,
                  text::to_traditional("文件名“") + "货单.旧" + text::to_traditional("”含有符号字符，请更改名称后再连接！"));
    }
}

// A stored file the text reader refuses (a value over 1 MB, bytes of no code page): the
// reopened window says why, naming the file, shows no rows, and confirming stores nothing.
TEST_F(TextWindow, AStoredFileTheReaderRefusesIsNamedWithItsCause)
{
    // One line of 2 MB without a comma is a single value over the limit of 1 MB; the second file
    // is 64 KB of NUL bytes.
    write_file("line.csv", std::string(size_t(2) << 20, '7') + "\r\n");
    write_file("nul.txt", std::string(size_t(64) << 10, '\0'));
    struct Case {
        const char* file;
        const char* cause;
    };
    const Case cases[] = {{"line.csv", "数据源 Text 的第 1 条记录有一个值超过 1 MB"}, {"nul.txt", "文件中有空字符（NUL），不是文本文件"}};
    for (const Case& c : cases) {
        messages_.clear();
        DataSourceProps d;
        d.kind = SRC_TEXT;
        d.text.path = path(c.file);
        d.text.separator = ",";
        d.text.separator_kind = SEP_COMMA;
        d.field_names = {"字段 1"};
        g_objects[1].shape.data_source = d;
        const Bytes before = label_bytes();
        TextSourceWindow w;
        // The same window is checked twice: first with the message from opening it, then with the
        // one from confirm(). Clearing the list at the end of a round keeps the two apart.
        for (const bool confirming : {false, true}) {
            const std::string what = std::string(c.file) + (confirming ? ", confirmed" : ", opened");
            if (confirming) {
                EXPECT_FALSE(w.confirm()) << what;
            }
            ASSERT_EQ(messages_.size(), 1u) << what;
            EXPECT_EQ(messages_[0].icon, ui::MessageIcon::Error) << what;
            // The cause and the path are searched for separately, as the full text also has words
            // around them.
            EXPECT_NE(messages_[0].text.find(c.cause), std::string::npos) << what << ": " << messages_[0].text;
            EXPECT_NE(messages_[0].text.find(path(c.file)), std::string::npos) << what << ": " << messages_[0].text;
            EXPECT_EQ(find<QTreeWidget>(w, "超级列表框1")->topLevelItemCount(), 0) << what;
            EXPECT_EQ(find<QLabel>(w, "数量标签")->text().toStdString(), "共: 0 条记录") << what;
            messages_.clear();
        }
        EXPECT_EQ(label_bytes(), before) << c.file;
    }
}

TEST_F(TextWindow, ThePathBoxBrowsesOnADoubleClickAndTellsOfRelativePaths)
{
    write_file("data.txt", text_lines(3, ","));
    next_file_ = path("data.txt");
    TextSourceWindow w;
    auto* box = w.findChild<QLineEdit*>("文件名编辑框");
    // The double click opens the file dialog, and the chosen file is read straight away: three
    // lines without a further click.
    QTest::mouseDClick(box, Qt::LeftButton);
    EXPECT_EQ(dialogs_, std::vector<std::string>{"文本通用对话框1"});
    EXPECT_EQ(w.line_count(), 3);
    EXPECT_EQ(box->toolTip().toStdString(),
              "可以给相对路径，表示与标签文件同一目录。\r\n如：\"data.txt\"表示标签文件目录下的data.txt文件。\r\n"
              "如：\"aaa\\data.txt\"表示标签文件目录下aaa文件夹下的data.txt文件。");
    SqliteSourceWindow s;
    // The hint is made for each kind, with that kind's file ending in its example.
    EXPECT_NE(s.findChild<QLineEdit*>("文件名编辑框")->toolTip().indexOf("aaa\\data.sdb"), -1);
}

TEST(TextCutting, LinesCutAsTheWindowCutsThem)
{
    struct Case {
        std::string line;
        int kind;
        std::string separator;
        std::vector<std::string> fields;
    };
    // An empty field is kept at the start and in the middle but dropped at the end, and an empty
    // line has no fields. An empty free separator leaves the line whole. Widths count characters,
    // not bytes, so "中文abc" with 1,2 gives 中, 文a and the rest, bc; a line shorter than its widths
    // gives just the fields it reaches.
    const Case cases[] = {
        {"a,b,", SEP_COMMA, ",", {"a", "b"}},
        {",a", SEP_COMMA, ",", {"", "a"}},
        {"a,,b", SEP_COMMA, ",", {"a", "", "b"}},
        {"", SEP_COMMA, ",", {}},
        {"1||2||3", SEP_OTHER, "||", {"1", "2", "3"}},
        {"1||2", SEP_OTHER, "", {"1||2"}},
        {"abcdefghij", SEP_FIXED_WIDTH, "3,4", {"abc", "defg", "hij"}},
        {"ab", SEP_FIXED_WIDTH, "3,4", {"ab"}},
        {"中文abc", SEP_FIXED_WIDTH, "1,2", {"中", "文a", "bc"}},
        {"\"a,b\"", SEP_COMMA, ",", {"a,b"}},
        {"\"a,b\"", SEP_LINE, "", {"\"a,b\""}},  // a line read whole keeps its quotes
        {"\"3,4\"x", SEP_FIXED_WIDTH, "3,4", {"\"3,", "4\"x"}},  // widths read no quotes
    };
    for (const Case& c : cases)
        EXPECT_EQ(cut_text_line(c.line, c.kind, c.separator), c.fields) << c.line;
    // The second argument is the text of the free separator and the third that of the widths; the
    // kind decides which is used. Full-width widths come back as plain digits and comma, and a
    // line read whole gets an empty separator whatever was typed.
    EXPECT_EQ(separator_for_kind(SEP_FIXED_WIDTH, "", "３，４"), "3,4");
    EXPECT_EQ(separator_for_kind(SEP_TAB, "", ""), "\t");
    EXPECT_EQ(separator_for_kind(SEP_LINE, "x", "y"), "");
}

} // namespace
} // namespace kv::data::windows

namespace kv::data::windows {
namespace {

// Like the SQLite helpers, make_table is public; a null password leaves the table without one, and
// otherwise the table keeps a hash, not the text.
class EdbWindow : public testing::WindowTest {
public:
    // Fields qty, gtin and name over 25 records, locked by the password "pw".
    void make_table(const std::string& name, const char* password)
    {
        edb::Table t;
        t.fields = {"qty", "gtin", "name"};
        for (int i = 0; i < 25; ++i)
            t.add_record(fixture_line(i));
        if (password != nullptr)
            t.set_property("password", *make_password_hash(password));
        ASSERT_EQ(edb::write_table(path(name), t), edb::Error::none);
    }
};

TEST_F(EdbWindow, ConnectsWithThePasswordTicksFieldsAndStoresARange)
{
    make_table("data.edb", "pw");
    EdbSourceWindow w;
    next_file_ = path("data.edb");
    // The password has to be in its box before the file is chosen, because choosing connects at
    // once.
    type(w, "密码编辑框", "pw");
    // Choosing the file connects to it.
    click(w, "edb按钮1");
    ASSERT_TRUE(messages_.empty()) << messages_.front().text;
    auto* fields = w.findChild<QListWidget*>("字段列表框");
    ASSERT_EQ(fields->count(), 3);
    fields->item(2)->setCheckState(Qt::Checked);
    fields->setCurrentRow(2);
    EXPECT_EQ(column(w.findChild<QTreeWidget*>("edb超级框"), 0).size(), 21u);
    click(w, "范围单选框edb");
    type(w, "开始edb", "2");
    type(w, "结束edb", "4");
    ASSERT_TRUE(w.confirm());
    DataSourceProps expected;
    expected.kind = SRC_EDB;
    expected.edb.path = path("data.edb");
    expected.edb.password = "pw";
    // All the table's fields are kept beside the ticked ones: edb.fields has three names,
    // field_indexes points to the third, and field_names has that one alone. This lets a later
    // window list the fields without opening the file.
    expected.edb.fields = {"qty", "gtin", "name"};
    expected.edb.field_indexes = {2};
    expected.edb.range = "2-4";
    expected.field_names = {"name"};
    expected.record_count = 3;
    // The range starts at record 2, so the first record is fixture_line(1), complete with the
    // columns that are not ticked.
    expected.first_record = fixture_line(1);
    EXPECT_EQ(g_objects[1].shape.data_source, expected);

    // Reopened, it shows what it stored.
    {
        EdbSourceWindow again;
        EXPECT_EQ(again.findChild<QListWidget*>("字段列表框")->item(2)->checkState(), Qt::Checked);
        EXPECT_EQ(again.findChild<QLabel*>("数量标签")->text().toStdString(), "共: 3 条记录");
        // The range changed without connecting again: the file is read at confirm.
        type(again, "开始edb", "3");
        ASSERT_TRUE(again.confirm()) << (messages_.empty() ? "" : messages_.front().text);
        // Moving the start to 3 makes the range 3-4, and its first record, fixture_line(2), was
        // not in the label before: confirm() had to fetch it from the file.
        EXPECT_EQ(g_objects[1].shape.data_source.edb.range, "3-4");
        EXPECT_EQ(g_objects[1].shape.data_source.first_record, fixture_line(2));
    }

    // Opening the window does not read the file: a file damaged since then goes unnoticed
    // until its rows are wanted, and the stored fields are shown as they were kept.
    write_file("data.edb", "KVEDB junk");
    messages_.clear();
    EdbSourceWindow damaged;
    auto* kept = damaged.findChild<QListWidget*>("字段列表框");
    ASSERT_EQ(kept->count(), 3);
    EXPECT_EQ(kept->item(0)->text(), "qty");
    EXPECT_EQ(kept->item(2)->checkState(), Qt::Checked);
    EXPECT_EQ(damaged.findChild<QStatusBar*>("edb状态条")->currentMessage().toStdString().find("失败"),
              std::string::npos);
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(damaged.findChild<QTreeWidget*>("edb超级框")->topLevelItemCount(), 0);
    // Confirming needs the rows, so here the damage comes out; the range stored by the window
    // before, 3-4, must remain.
    EXPECT_FALSE(damaged.confirm());
    EXPECT_EQ(g_objects[1].shape.data_source.edb.range, "3-4") << "nothing stored from a file that does not read";
}

// Another file or password typed after the connect: OK refuses until they are connected.
TEST_F(EdbWindow, AnotherPathOrPasswordTypedAfterAConnectIsRefusedByOk)
{
    // Both files have the same password and the same fields, so a refusal after the path is
    // changed cannot come from a file that fails to open. It comes from the boxes no longer
    // matching what was connected.
    make_table("first.edb", "pw");
    make_table("second.edb", "pw");
    for (const char* change : {"path", "password"}) {
        SCOPED_TRACE(change);
        g_objects[1].shape.data_source = DataSourceProps{};
        messages_.clear();
        EdbSourceWindow w;
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        auto* box = find<QLineEdit>(w, "文件名编辑框");
        auto* password = find<QLineEdit>(w, "密码编辑框");
        // Replaces the text as a user would and leaves the box by Tab, so whatever the window does
        // on leaving a box has happened before OK is pressed.
        const auto retype = [](QLineEdit* e, const std::string& text) {
            e->setFocus();
            e->selectAll();
            QTest::keyClicks(e, QString::fromStdString(text));
            QTest::keyClick(e, Qt::Key_Tab);
        };
        retype(box, path("first.edb"));
        retype(password, "pw");
        QTest::mouseClick(find<QPushButton>(w, "连接按钮"), Qt::LeftButton);
        ASSERT_TRUE(messages_.empty()) << messages_.front().text;
        auto* fields = w.findChild<QListWidget*>("字段列表框");
        ASSERT_EQ(fields->count(), 3);
        fields->item(0)->setCheckState(Qt::Checked);
        if (std::string(change) == "path")
            retype(box, path("second.edb"));
        else
            retype(password, "wrong");
        QTest::mouseClick(find<QPushButton>(w, "确认"), Qt::LeftButton);
        EXPECT_TRUE(w.isVisible());
        ASSERT_EQ(messages_.size(), 1u);
        // The same message as for a window that was never connected, also when just the password
        // differs.
        EXPECT_EQ(messages_[0].text, "请先连接数据库并选择表！");
        EXPECT_EQ(g_objects[1].shape.data_source, DataSourceProps{});
    }
}

TEST_F(EdbWindow, TheTickButtonsTickAllInvertAndClear)
{
    // No password, so the connect goes through with the password box left empty.
    make_table("data.edb", nullptr);
    EdbSourceWindow w;
    next_file_ = path("data.edb");
    click(w, "edb按钮1");
    click(w, "连接按钮");
    ASSERT_EQ(w.findChild<QListWidget*>("字段列表框")->count(), 3);
    EXPECT_EQ(tick_buttons_run(w, "字段列表框"), (std::vector<std::string>{"x-x", "xxx", "---", "xxx", "---"}));
}

TEST_F(EdbWindow, RefusesWithAMessageAndStoresNothing)
{
    make_table("data.edb", "pw");
    write_file("bad.edb", "KVEDB junk");
    {
        edb::Table t;
        t.fields = {"qty", "name"};
        // One character over the limit. Writing such a table succeeds; the refusal is the
        // window's, as the value is too long for a label and the file itself is in order.
        t.add_record({"1", std::string(edb::kMaxValueLength + 1, 'n')});
        ASSERT_EQ(edb::write_table(path("long.edb"), t), edb::Error::none);
    }
    // Kept in a variable of its own because the table of cases holds just a pointer into it.
    const std::string too_long = "数据源 EDB 的字段“name”有一个值超过 1 MB，标签不能使用这么长的值：" + path("long.edb");
    struct Case {
        const char* what;
        std::string file;
        const char* password;
        bool connect;
        const char* message;
    };
    // Where the case connects, the first message comes from the connect and tells the causes
    // apart: a file that is not there, one that does not open, one whose value is too long. The
    // last case skips the connect although its file and password are right.
    const Case cases[] = {
        {"wrong password", "data.edb", "nope", true, "数据库打开失败！"},
        {"damaged file", "bad.edb", "", true, "数据库打开失败！"},
        {"a value too long for a label", "long.edb", "", true, too_long.c_str()},
        {"missing file", "gone.edb", "", true, "文件打开失败！请检查文件路径是否正确。"},
        {"never connected", "data.edb", "pw", false, "请先连接数据库并选择表！"},
    };
    for (const Case& c : cases) {
        messages_.clear();
        const Bytes before = label_bytes();
        EdbSourceWindow w;
        w.show();
        type(w, "文件名编辑框", path(c.file));
        type(w, "密码编辑框", c.password);
        if (c.connect)
            click(w, "连接按钮");
        EXPECT_FALSE(w.confirm()) << c.what;
        EXPECT_TRUE(w.isVisible()) << c.what;
        EXPECT_EQ(label_bytes(), before) << c.what;
        ASSERT_FALSE(messages_.empty()) << c.what;
        EXPECT_EQ(messages_.front().text, c.message) << c.what;
    }
}

// Every button of a window, counted by name when it is pressed.
using Presses = std::shared_ptr<std::map<std::string, int>>;
Presses count_presses(QWidget& w)
{
    // The map is shared with the handlers, so it lives as long as either side needs it. The window
    // is the context of the connections, which end when it is destroyed.
    auto presses = std::make_shared<std::map<std::string, int>>();
    for (QPushButton* b : w.findChildren<QPushButton*>()) {
        const std::string name = b->objectName().toStdString();
        QObject::connect(b, &QPushButton::clicked, &w, [presses, name] { ++(*presses)[name]; });
    }
    return presses;
}
// The first by name in the map's order, not the first in time; it is there to give a failure
// message a button to name.
std::string first_press(const Presses& p) { return p->empty() ? "" : p->begin()->first; }

void press_enter(QLineEdit* box)
{
    box->setFocus();
    // Return and the Enter of the number pad are different keys in Qt, and both can press a
    // dialog's default button.
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClick(box, Qt::Key_Enter);
}

TEST_F(WindowTest, EnterInAnyBoxOfEverySourceWindowPressesNoButton)
{
    // Runs through the kinds by number, so they have to follow one another without a gap from
    // SRC_TEXT to SRC_CUSTOM.
    for (int kind = SRC_TEXT; kind <= SRC_CUSTOM; ++kind) {
        SCOPED_TRACE(kind);
        std::unique_ptr<QDialog> w(make_source_window(kind, nullptr));
        ASSERT_NE(w, nullptr);
        w->show();
        for (QPushButton* b : w->findChildren<QPushButton*>()) {
            // Qt makes push buttons in a dialog autoDefault unless told otherwise, and Enter in a
            // line edit would then click one of them. A new button in any of these windows needs
            // it switched off.
            EXPECT_FALSE(b->autoDefault()) << b->objectName().toStdString();
            EXPECT_FALSE(b->isDefault()) << b->objectName().toStdString();
        }
        const Presses presses = count_presses(*w);
        for (QLineEdit* box : w->findChildren<QLineEdit*>()) {
            // Disabled boxes and those hidden within the window cannot be typed into by a user.
            if (!box->isEnabled() || !box->isVisibleTo(w.get()))
                continue;
            press_enter(box);
            EXPECT_TRUE(w->isVisible()) << box->objectName().toStdString();
        }
        EXPECT_TRUE(presses->empty()) << first_press(presses);
        EXPECT_TRUE(dialogs_.empty()) << (dialogs_.empty() ? "" : dialogs_.front());
        dialogs_.clear();
        // Messages are allowed here, as Enter in a path box may report that there is no file; they
        // are dropped so they do not reach the next kind.
        messages_.clear();
    }
}

TEST_F(TextWindow, EnterInTheRangeBoxesSettlesThemAndOpensNoDialog)
{
    write_file("data.txt", text_lines(25, ","));
    TextSourceWindow w;
    w.show();
    type(w, "文件名编辑框", "data.txt");
    click(w, "逗号单选框3");
    click(w, "范围单选框txt");
    // Counting starts after the set-up, so what is counted comes from the Enter keys alone.
    const Presses presses = count_presses(w);
    auto* start = find<QLineEdit>(w, "开始txt");
    auto* end = find<QLineEdit>(w, "结束txt");
    // Enter has to settle what setText left unsettled: 0 is below the first record and becomes 1,
    // 99 is past the last and becomes 25, and 9 is valid and gives 9 records from 1.
    start->setText("0");
    press_enter(start);
    EXPECT_EQ(start->text(), "1");
    end->setText("99");
    press_enter(end);
    EXPECT_EQ(end->text(), "25");
    end->setText("9");
    press_enter(end);
    EXPECT_EQ(find<QLabel>(w, "数量标签")->text().toStdString(), "共: 9 条记录");
    EXPECT_TRUE(dialogs_.empty()) << (dialogs_.empty() ? "" : dialogs_.front());
    EXPECT_TRUE(presses->empty()) << first_press(presses);
    EXPECT_TRUE(w.isVisible());
}

TEST_F(SqliteWindow, EnterInTheStatementBoxChoosesNoFile)
{
    SqliteSourceWindow w;
    w.show();
    connect(w);
    // connect() went through the file dialog, so its entry is removed before the check that Enter
    // opens none.
    dialogs_.clear();
    click(w, "sql单选框1");
    const Presses presses = count_presses(w);
    auto* box = find<QLineEdit>(w, "sql编辑框");
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isEnabled());
    box->setText("select * from goods");
    press_enter(box);
    EXPECT_TRUE(dialogs_.empty()) << (dialogs_.empty() ? "" : dialogs_.front());
    EXPECT_TRUE(presses->empty()) << first_press(presses);
    EXPECT_TRUE(w.isVisible());
}

TEST_F(SqliteWindow, ConnectListsTablesByNameWithoutViewsAndPreviewsTheFirstField)
{
    const std::string file = path("made.sdb");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // Made in an order that is not the order of their names.
    sqlite3_exec(db,
                 "create table zeta(z text); create table beta(code text, n integer);"
                 "create table Alpha(a text); create view a_view as select * from beta;"
                 "insert into beta values('b1', 1); insert into beta values('b2', 2);"
                 "insert into Alpha values('x');",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    SqliteSourceWindow w;
    w.show();
    type(w, "文件名编辑框", file);
    click(w, "连接");
    auto* tables = find<QListWidget>(w, "表名列表框");
    std::vector<std::string> names;
    for (int i = 0; i < tables->count(); ++i)
        names.push_back(tables->item(i)->text().toStdString());
    // The tables come sorted although they were made in the reverse order, and the view a_view is
    // left out, which would otherwise stand among them.
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta", "zeta"}));
    // Connecting also chooses and ticks the first table and makes its first field current, so a
    // preview is there without a click: the title a and the one value x of Alpha.
    EXPECT_EQ(tables->currentRow(), 0);
    EXPECT_EQ(tables->item(0)->checkState(), Qt::Checked);
    auto* fields = find<QListWidget>(w, "字段名列表框");
    EXPECT_EQ(fields->currentRow(), 0);
    auto* preview = find<QTreeWidget>(w, "Sqlite超级框");
    EXPECT_EQ(preview->headerItem()->text(0), "a");
    EXPECT_EQ(column(preview, 0), std::vector<std::string>{"x"});
}

TEST_F(WindowTest, TheHelpButtonOfEverySourceWindowExplainsItsWindow)
{
    // All eleven kinds, each with a word its own help has to contain; a window showing the help of
    // another kind would fail on it.
    const std::pair<int, const char*> kinds[] = {
        {SRC_TEXT, "文本文件"}, {SRC_EXCEL, "Excel"},        {SRC_ACCESS, "Access"}, {SRC_MYSQL, "MySQL"},
        {SRC_SQLSERVER, "SQL Server"}, {SRC_EDB, "EDB"},   {SRC_DBF, "DBF"},       {SRC_ORACLE, "Oracle"},
        {SRC_SQLITE, "Sqlite"},  {SRC_DB2, "DB2"},          {SRC_CUSTOM, "连接字符串"}};
    for (const auto& [kind, names] : kinds) {
        SCOPED_TRACE(kind);
        std::unique_ptr<QDialog> w(make_source_window(kind, nullptr));
        ASSERT_NE(w, nullptr);
        w->show();
        messages_.clear();
        click(*w, "帮助");
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(messages_[0].icon, ui::MessageIcon::Information);
        EXPECT_NE(messages_[0].text.find(names), std::string::npos) << messages_[0].text;
        EXPECT_NE(messages_[0].text.find("全部记录"), std::string::npos);
        // Only a window with a statement radio speaks of statements.
        const bool statement = kind != SRC_TEXT && kind != SRC_EDB;
        EXPECT_EQ(messages_[0].text.find("sql语句") != std::string::npos, statement) << messages_[0].text;
        EXPECT_TRUE(w->isVisible());
    }
}

// A source far wider than a window can lay out, with one value far longer than a preview
// row can show: the text window and the SQLite window (field and statement) show its
// first 200 columns, a last column saying how many are left out, and the value cut after
// 200 characters; the label keeps every field and the whole value.
TEST_F(WindowTest, AWideSourceWithALongValueIsPreviewedCutAndStoredWhole)
{
    // One-byte and three-byte characters take turns, so a cut made by bytes would land elsewhere
    // than one after 200 characters. The 100000 characters take 200000 bytes, well under the limit
    // of 1 MB for a value.
    std::string value;
    for (int i = 0; i < 100000; ++i)
        value += i % 2 ? "长" : "x";
    {
        // The first line holds the numbers 1 to 1000; the second begins with the long value and
        // goes on with b2 to b1000, so any column can be recognised by its text.
        std::string first, second = value;
        for (int c = 1; c <= 1000; ++c) {
            first += (c > 1 ? "," : "") + std::to_string(c);
            if (c > 1)
                second += ",b" + std::to_string(c);
        }
        write_file("wide.csv", first + "\r\n" + second + "\r\n");
    }
    {
        TextSourceWindow w;
        type(w, "文件名编辑框", "wide.csv");
        click(w, "逗号单选框3");
        auto* preview = find<QTreeWidget>(w, "超级列表框1");
        // The number column and 199 fields shown, 801 columns left out.
        expect_bounded_preview(preview, 1001, 1, 1, value, "text window");
        EXPECT_EQ(preview->headerItem()->text(199).toStdString(), "字段 199");
        EXPECT_EQ(preview->topLevelItem(1)->text(199).toStdString(), "b199");
        EXPECT_EQ(w.field_names().size(), 1000u);
        // The range 2-2 makes the line with the long value the first record, where the label has
        // to show it uncut and with its last field, b1000.
        click(w, "范围单选框txt");
        type(w, "开始txt", "2");
        type(w, "结束txt", "2");
        ASSERT_TRUE(w.confirm());
        const DataSourceProps& d = g_objects[1].shape.data_source;
        EXPECT_EQ(d.field_names.size(), 1000u);
        ASSERT_EQ(d.first_record.size(), 1000u);
        EXPECT_EQ(d.first_record[0], value);
        EXPECT_EQ(d.first_record[999], "b1000");
    }

    // 300 characters, longer than the 200 that are shown. The change from n to m after 150 lets
    // the comparison see a wrong cut.
    const std::string name = std::string(150, 'n') + std::string(150, 'm');
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path("wide.sdb").c_str(), &db), SQLITE_OK);
        std::string columns = "\"" + name + "\" text";
        for (int c = 1; c < 1000; ++c)
            columns += ", c" + std::to_string(c) + " integer";
        ASSERT_EQ(sqlite3_exec(db, ("create table wide(" + columns + ")").c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_stmt* insert = nullptr;
        // Makes a row with no values, which the update below fills. The two columns it sets are
        // the first and the last, c999, so both ends of the record can be checked.
        ASSERT_EQ(sqlite3_prepare_v2(db, "insert into wide(rowid) values(null)", -1, &insert, nullptr), SQLITE_OK);
        sqlite3_step(insert);
        sqlite3_finalize(insert);
        ASSERT_EQ(sqlite3_prepare_v2(db, ("update wide set \"" + name + "\" = ?, c999 = 7").c_str(), -1, &insert,
                                     nullptr),
                  SQLITE_OK);
        // SQLITE_TRANSIENT has SQLite take its own copy of the text.
        sqlite3_bind_text(insert, 1, value.data(), int(value.size()), SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
        sqlite3_finalize(insert);
        sqlite3_close(db);
    }
    // Object 1 still holds the text source from above, so the window starts empty and needs both
    // the file and the connect.
    SqliteSourceWindow w;
    next_file_ = path("wide.sdb");
    click(w, "Sqlite选择文件");
    click(w, "连接");
    auto* fields = find<QListWidget>(w, "字段名列表框");
    ASSERT_EQ(fields->count(), 1000);
    // The list shows the name cut to 200 characters and an ellipsis, and the preview's title is
    // cut alike. The cut is for display: after the confirm, field_names[0] is the full name.
    EXPECT_EQ(fields->item(0)->text(), QString::fromStdString(name.substr(0, 200)) + QString::fromUtf8("…"));
    auto* preview = find<QTreeWidget>(w, "Sqlite超级框");
    EXPECT_EQ(preview->headerItem()->text(0), fields->item(0)->text());
    expect_bounded_preview(preview, 0, 0, 0, value, "SQLite field");
    click(w, "sql单选框1");
    type(w, "sql编辑框", "select * from wide");
    click(w, "Sqlite按钮");
    // The result of a statement has no line-number column, so the long value stands in column 0
    // and column 199 is c199.
    expect_bounded_preview(preview, 1000, 0, 0, value, "SQLite statement");
    EXPECT_EQ(preview->headerItem()->text(199).toStdString(), "c199");
    // Nothing was ticked: in statement mode all 1000 columns of the result are stored, with the
    // last value, 7, in place.
    ASSERT_TRUE(w.confirm());
    const DataSourceProps& d = g_objects[1].shape.data_source;
    ASSERT_EQ(d.field_names.size(), 1000u);
    EXPECT_EQ(d.field_names[0], name);
    ASSERT_EQ(d.first_record.size(), 1000u);
    EXPECT_EQ(d.first_record[0], value);
    EXPECT_EQ(d.first_record[999], "7");
    EXPECT_TRUE(messages_.empty()) << (messages_.empty() ? "" : messages_[0].text);
}

} // namespace
} // namespace kv::data::windows
