// The Excel, Access and dBase windows driven as a user drives them, offscreen,
// on real files of each kind: the file picked through the dialog hook, a table
// or sheet chosen, fields ticked and previewed, then all records, a numbered
// range or a statement confirmed; the stored source must equal the expected
// record field by field, and reopening it must store the same again.
#include "data/testing/fixture_files.h"
#include "platform/ado/testing/biff_writer.h"
#include "data/counting.h"
#include "data/fetch.h"
#include "data/quantity.h"
#include "data/sources.h"
#include "document/hooks.h"
#include "datasource/source_panel.h"
#include "datasource/source_wizard.h"
#include "datasource/table_source_window.h"
#include "datasource/window_test_support.h"
#include "platform/ado/db_recordset.h"
#include "platform/ado/testing/resident_memory.h"
#include "platform/text/shell_services.h"
#include "platform/ui/qt_test_env.h"

#include <shapefil.h>
#include <xlsxwriter.h>

#include <QComboBox>
#include <QLabel>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>

#include <fstream>
#include <functional>
#include <memory>

namespace kv::data::windows {
namespace {

using fixture::fixture_rows;
using fixture::kNames;
using fixture::Row;
namespace fs = std::filesystem;

// How a case chooses its records.
struct Mode {
    // Goes into the failure text of the checks, so a failed case can be told from the others of
    // the same test.
    const char* what;
    enum { all, range, statement } form;
    // Kept as text because they are typed into the boxes as a user would type them. They are read
    // for the range form alone.
    std::string start, end;  // range
    // Left empty in the shared modes, since a workbook, a database and a dBase file name their
    // table differently; the test fills it in for its own file.
    std::string sql;         // statement
};

// The steps the tests share: reading lists, ticking fields, choosing records, confirming and
// comparing the stored source. The source under test sits in g_objects[1], so a test resets that
// entry to start from an empty window and reads it after a confirm.
class FileSourceWindowTest : public testing::WindowTest {
public:
    static QListWidget* list(QWidget& w, const char* name) { return find<QListWidget>(w, name); }

    // A missing list gives an empty result instead of a crash, so the comparison that follows
    // fails with a readable difference.
    static std::vector<std::string> items(QListWidget* l)
    {
        std::vector<std::string> out;
        for (int i = 0; l != nullptr && i < l->count(); ++i)
            out.push_back(l->item(i)->text().toStdString());
        return out;
    }
    // The rows must exist, because item() gives null for one that does not. Rows that are not
    // named keep their state, so a tick set earlier stays.
    static void tick(QListWidget* l, std::initializer_list<int> rows)
    {
        for (int r : rows)
            l->item(r)->setCheckState(Qt::Checked);
    }
    static std::string label(QWidget& w) { return find<QLabel>(w, "数量标签")->text().toStdString(); }

    // Chooses the mode's records through the range group; the count label must
    // follow each step.
    void choose(QWidget& w, const RangeNames& n, const Mode& m, int64_t total, int64_t statement_rows)
    {
        // The parts must be used in the order a user would: the radio first, since it enables the
        // boxes, then the typing, and for a statement the run button last.
        switch (m.form) {
        case Mode::all:
            click(w, n.all);
            EXPECT_EQ(label(w), "共: " + std::to_string(total) + " 条记录") << m.what;
            break;
        case Mode::range:
            click(w, n.range);
            // Choosing the range offers the whole table: the end box already holds the total
            // before anything is typed.
            EXPECT_EQ(find<QLineEdit>(w, n.end)->text().toStdString(), std::to_string(total)) << m.what;
            EXPECT_TRUE(find<QLineEdit>(w, n.start)->isEnabled()) << m.what;
            type(w, n.start, m.start);
            type(w, n.end, m.end);
            // Both ends belong to the range, so 4 to 7 is 7 - 4 + 1 = 4 records.
            EXPECT_EQ(label(w), "共: " + std::to_string(std::stoi(m.end) - std::stoi(m.start) + 1) + " 条记录")
                << m.what;
            break;
        case Mode::statement:
            click(w, n.sql);
            EXPECT_TRUE(find<QLineEdit>(w, n.statement)->isEnabled()) << m.what;
            type(w, n.statement, m.sql);
            click(w, n.execute);
            // The count of a statement has its own wording, and it is known only after the run
            // button has executed the text.
            EXPECT_EQ(label(w), "共有" + std::to_string(statement_rows) + "条数据！") << m.what;
            break;
        }
    }

    // The stored source, field by field and whole, in the object and in the
    // working record of the confirm step.
    void expect_stored(const DataSourceProps& expected, const std::string& what)
    {
        const DataSourceProps& d = g_objects[1].shape.data_source;
        // The parts are compared before the whole so that a failure names the part that differs.
        // The whole comparison at the end catches a difference in anything not listed here.
        EXPECT_EQ(d.kind, expected.kind) << what;
        EXPECT_EQ(d.excel, expected.excel) << what;
        EXPECT_EQ(d.access, expected.access) << what;
        EXPECT_EQ(d.dbf, expected.dbf) << what;
        EXPECT_EQ(d.field_names, expected.field_names) << what;
        EXPECT_EQ(d.record_count, expected.record_count) << what;
        EXPECT_EQ(d.first_record, expected.first_record) << what;
        EXPECT_EQ(d, expected) << what;
        // A confirm writes the source in two places. A window that updated just one of them would
        // pass the checks above and fail here.
        EXPECT_EQ(designer::g_editing_source, expected) << what;
    }

    // Confirms with 确认: the window must close accepted, with no message.
    void confirm(SourceWindow& w, const std::string& what)
    {
        // This is for confirms that must go through silently. A test that expects a message
        // presses the button itself, because every message found here is reported as a failure.
        // The list is emptied afterwards so the next step starts with none.
        click(w, "确认");
        EXPECT_EQ(w.result(), QDialog::Accepted) << what;
        for (const auto& m : messages_)
            ADD_FAILURE() << what << ": " << m.text;
        messages_.clear();
    }
};

// Other tests take the first two entries by position, so their order matters: 0 is all records and
// 1 the range from 4 to 7.
const Mode kFixtureModes[] = {
    {"all records", Mode::all, "", "", ""},
    {"records 4 to 7", Mode::range, "4", "7", ""},
    {"a statement", Mode::statement, "", "", ""},
};

// Rows of the fixture whose quantity is at least 130: the 11th to the 25th.
constexpr int kStatementRows = 15;

// Puts the glue between names and not at the ends, so name and qty give one glue and a single name
// gives none. The Excel source keeps its field list in this form.
std::string joined(const Row& names, const std::string& glue)
{
    std::string s;
    for (size_t i = 0; i < names.size(); ++i)
        s += (i ? glue : "") + names[i];
    return s;
}

// ---------------------------------------------------------------- Excel

const RangeNames kExcelRange = {"excel全部单选框", "excel范围单选框", "excel_sql单选框", "excel开始",
                                "excel结束",      "excel_sql编辑框", "excel按钮"};

TEST_F(FileSourceWindowTest, ExcelWorkbooksOfBothFormats)
{
    // The two copies hold the same rows in the two workbook formats, so one set of expected values
    // serves both passes of the loop below.
    ASSERT_TRUE(fixture::write_xlsx(path("data.xlsx")));
    ASSERT_TRUE(fixture::write_xls(dir_, path("data.xls"))) << "python3-xlwt is needed to write the .xls copy";
    const auto rows = fixture_rows();
    for (const char* file : {"data.xlsx", "data.xls"}) {
        // The mode is copied, not referenced, because the statement text is filled in below and
        // the shared table is constant.
        for (Mode m : kFixtureModes) {
            if (m.form == Mode::statement)
                m.sql = "select name, qty from [fixture$] where qty >= 130";
            const std::string what = std::string(file) + ", " + m.what;
            // The source stored by the previous mode is removed, or the new window would open
            // restored instead of empty.
            g_objects[1].shape.data_source = DataSourceProps{};
            dialogs_.clear();
            {
                ExcelSourceWindow w;
                // The file the dialog hook will answer with; it has to be set before the click
                // that opens the dialog.
                next_file_ = path(file);
                click(w, "excel按钮1");  // browsing analyses the first sheet at once
                EXPECT_EQ(dialogs_, std::vector<std::string>{"通用对话框1"}) << what;
                QListWidget* fields = list(w, "字段名列表框");
                ASSERT_EQ(items(fields), kNames) << what;
                EXPECT_EQ(label(w), "共: 25 条记录") << what;
                // Rows 1 and 3 are gtin and name. The Excel source stores positions counted from
                // 1, which is why 2 and 4 are expected below.
                tick(fields, {1, 3});
                fields->setCurrentRow(1);
                auto* preview = find<QTreeWidget>(w, "excel超级框");
                const std::vector<std::string> shown = column(preview, 0);
                // 20 rows and one closing row of dots, as the sheet has 25 records and the preview
                // stops at 20.
                ASSERT_EQ(shown.size(), 21u) << what;
                // Row 1 of the list is current, so the preview shows the gtin column: the second
                // value of each fixture row.
                EXPECT_EQ(shown.front(), rows[0][1]) << what;
                EXPECT_EQ(shown[19], rows[19][1]) << what;
                EXPECT_EQ(shown.back(), "......") << what;
                choose(w, kExcelRange, m, 25, kStatementRows);
                if (m.form == Mode::statement) {
                    EXPECT_EQ(preview->topLevelItemCount(), kStatementRows) << what;  // all shown: no "......"
                    EXPECT_EQ(preview->headerItem()->text(0), "name") << what;
                    // A statement decides its own columns, so the field list is locked and the two
                    // ticks set before no longer count.
                    EXPECT_FALSE(fields->isEnabled()) << what;
                }
                confirm(w, what);
            }

            // The whole record is written out by hand and not taken from the window, so that a
            // field the window forgets to fill shows up as a difference.
            DataSourceProps expected;
            expected.kind = SRC_EXCEL;
            expected.excel.path = path(file);
            expected.excel.sheet_number = "1";
            expected.excel.sheet = "fixture$";
            switch (m.form) {
            case Mode::all:
                expected.excel.field_indexes = {2, 4};
                expected.excel.field_list = joined(kNames, "korvell2008");
                expected.excel.sheet_record_count = 25;
                expected.field_names = {"gtin", "name"};
                expected.record_count = 25;
                expected.first_record = rows[0];
                break;
            case Mode::range:
                expected.excel.field_indexes = {2, 4};
                expected.excel.field_list = joined(kNames, "korvell2008");
                // The range narrows record_count to 4 while the sheet's own count stays 25. The
                // first record is then the fourth row, index 3, and it holds every field of the
                // row, ticked or not.
                expected.excel.range = "4-7";
                expected.excel.sheet_record_count = 25;
                expected.field_names = {"gtin", "name"};
                expected.record_count = 4;
                expected.first_record = rows[3];
                break;
            case Mode::statement:
                // With a statement the positions, names and count are those of its result. The
                // first row that passes qty >= 130 is the eleventh, index 10, and its values come
                // in the order of the select: name, then qty.
                expected.excel.field_indexes = {1, 2};
                expected.excel.field_list = "namekorvell2008qty";
                expected.excel.range = "sql|" + m.sql;
                expected.excel.sheet_record_count = kStatementRows;
                expected.field_names = {"name", "qty"};
                expected.record_count = kStatementRows;
                expected.first_record = {rows[10][3], rows[10][0]};
                break;
            }
            expect_stored(expected, what);

            // Reopened, it shows what it stored and stores it again unchanged.
            ExcelSourceWindow again;
            // No file is picked here: path, count and choice have to come back from the stored
            // source alone.
            EXPECT_EQ(find<QLineEdit>(again, "文件名编辑框")->text().toStdString(), path(file)) << what;
            EXPECT_EQ(label(again), m.form == Mode::statement ? "共有15条数据！"
                                    : m.form == Mode::range   ? "共: 4 条记录"
                                                              : "共: 25 条记录")
                << what;
            // Confirming without a change must give an identical record. A value that is converted
            // on the way in or out would drift at this point.
            confirm(again, what + ", reopened");
            expect_stored(expected, what + ", reopened");
        }
    }
}

// A SQLite source turned into a workbook of the same field names: the print settings'
// quantity field follows "qty" to its column in the sheet, as the objects' links do;
// defined again without it, the copies go back to a fixed number and the user is told.
TEST_F(FileSourceWindowTest, TheQuantityFieldFollowsItsNameWhenTheSourceBecomesAWorkbook)
{
    ASSERT_TRUE(fixture::write_xlsx(path("data.xlsx")));
    const auto rows = fixture_rows();
    // The SQLite source has qty as its third field, while the sheet has it as the first. A
    // quantity that kept position 3 would read another column after the change.
    DataSourceProps table;
    table.kind = SRC_SQLITE;
    table.sqlite.path = make_sqlite("shop.db");
    table.sqlite.table = "goods";
    table.field_names = {"gtin", "price", "qty"};
    table.sqlite.field_indexes = {1, 2, 3};
    g_objects[1].shape.data_source = table;
    PrintQuantity& q = g_print_settings.quantity;
    q.from_field = 1;
    q.source_name = "＠数据源1";
    q.field_name = "qty";
    q.field_position = 3;
    // Messages that go through the shell services are gathered in the same list as the message
    // boxes, so confirm also fails on one of these.
    shell_services().show_error = [this](const std::string& m) { messages_.push_back({ui::MessageIcon::Error, m}); };
    {
        ExcelSourceWindow w;
        next_file_ = path("data.xlsx");
        click(w, "excel按钮1");
        tick(list(w, "字段名列表框"), {0, 1, 2});  // qty, gtin, price
        confirm(w, "the workbook");
    }
    ASSERT_EQ(g_objects[1].shape.data_source.kind, SRC_EXCEL);
    EXPECT_EQ(q.from_field, 1);
    EXPECT_EQ(q.field_name, "qty");
    // A run reads each record's copies from the sheet's qty column.
    count_all_source_records();
    // The order is that of a print run: count the records, prepare the run, fetch, and close the
    // connections at the end.
    prepare_print_run();
    for (int32_t r = 1; r <= 3; ++r) {
        // Index 0 with true asks for the number of copies of record r. Records count from 1 and
        // the fixture rows from 0, hence r - 1.
        const FetchResult copies = fetch_field_value(0, r, true);
        EXPECT_EQ(copies.status, FetchStatus::ok) << r;
        EXPECT_EQ(copies.text, rows[size_t(r - 1)][0]) << r;
    }
    close_source_connections();
    // The quantities are 100, 103 and so on up to 172 for 25 records: 25 times 100 plus 3 times
    // 300 makes 3400.
    EXPECT_EQ(total_print_quantity(), 3400);

    {
        // Browsing lists the fields afresh, so the tick on qty from the first window is gone and
        // the two ticks set here are the whole choice.
        ExcelSourceWindow w;
        next_file_ = path("data.xlsx");
        click(w, "excel按钮1");
        tick(list(w, "字段名列表框"), {1, 2});  // gtin, price: qty is gone
        // Pressed directly and not through the helper, because this confirm succeeds and still has
        // a message to show.
        click(w, "确认");
        EXPECT_EQ(w.result(), QDialog::Accepted);
    }
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text, "以下对象与数据源字段的链接已断开，改用对象自身的内容：\n打印设置中的打印数量 [qty]");
    // With its field gone the quantity falls back to a fixed number of one copy, and the old name
    // is cleared so it cannot bind again by chance.
    EXPECT_EQ(q.from_field, 0);
    EXPECT_EQ(q.copies, 1);
    EXPECT_EQ(q.field_name, "");
    // The hook set above captures this test object. It is replaced before the object goes away, or
    // a later message would call into a destroyed one.
    shell_services().show_error = [](const std::string&) {};
}

// A label bound to a workbook's Code, Name and Qty, pointed at the same table exported
// as dBase (CODE, NAME, QTY): the links and the quantity follow their fields whatever
// the case, and a field left out breaks only its own links, naming the objects.
TEST_F(FileSourceWindowTest, AWorkbookRedefinedAsItsDbaseExportKeepsItsLinksAndNamesThoseItLoses)
{
    const Row header = {"Code", "Name", "Qty"};
    // The quantities are written as text in both files, so the values read back can be compared as
    // strings without any number formatting in between.
    const std::vector<Row> rows = {{"A-1", "Apple", "2"}, {"B-2", "Pear", "1"}, {"C-3", "Plum", "3"}};
    {
        lxw_workbook* wb = workbook_new(path("goods.xlsx").c_str());
        lxw_worksheet* ws = workbook_add_worksheet(wb, "goods");
        for (size_t c = 0; c < header.size(); ++c)
            worksheet_write_string(ws, 0, lxw_col_t(c), header[c].c_str(), nullptr);
        // Row 0 of the sheet holds the titles, so record r goes to row r + 1. The dBase file below
        // keeps its names in the header and starts its records at 0.
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t c = 0; c < header.size(); ++c)
                worksheet_write_string(ws, lxw_row_t(r + 1), lxw_col_t(c), rows[r][c].c_str(), nullptr);
        ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    }
    {
        DBFHandle h = DBFCreate(path("goods.dbf").c_str());
        ASSERT_NE(h, nullptr);
        for (const char* f : {"CODE", "NAME", "QTY"})
            ASSERT_GE(DBFAddField(h, f, FTString, 10, 0), 0) << f;
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t c = 0; c < header.size(); ++c)
                ASSERT_TRUE(DBFWriteStringAttribute(h, int(r), int(c), rows[r][c].c_str()));
        DBFClose(h);
    }
    // Makes an object whose content comes from a field. Text and barcode keep their mode and
    // binding in different members, so the kind selects which pair is filled; the other stays at
    // its default. The object is appended, and the three calls below therefore become g_objects 2,
    // 3 and 4.
    auto bind = [](const std::string& name, int32_t kind, const std::string& field) {
        LabelObject o;
        o.name = name;
        o.shape.kind = kind;
        FieldBinding& b = kind == OBJ_TEXT ? o.shape.text.binding : o.shape.barcode.binding;
        (kind == OBJ_TEXT ? o.shape.text.content_mode : o.shape.barcode.content_mode) = CONTENT_FIELD;
        b.source_name = "＠数据源1";
        b.field_name = field;
        g_objects.push_back(o);
    };
    bind("文字1", OBJ_TEXT, "Code");
    bind("条码2", OBJ_BARCODE, "Name");
    bind("文字3", OBJ_TEXT, "Qty");
    PrintQuantity& q = g_print_settings.quantity;
    // The quantity is linked to the same field as the third object, so one lost field must later
    // be reported twice, once for each user of it.
    q.from_field = 1;
    q.source_name = "＠数据源1";
    q.field_name = "Qty";
    shell_services().show_error = [this](const std::string& m) { messages_.push_back({ui::MessageIcon::Error, m}); };
    {
        ExcelSourceWindow w;
        next_file_ = path("goods.xlsx");
        click(w, "excel按钮1");
        ASSERT_EQ(items(list(w, "字段名列表框")), header);
        tick(list(w, "字段名列表框"), {0, 1, 2});
        confirm(w, "the workbook");
    }
    ASSERT_EQ(g_objects[1].shape.data_source.kind, SRC_EXCEL);

    {
        DbfSourceWindow w;
        next_file_ = path("goods.dbf");
        click(w, "dbf按钮1");
        // The names come back in capitals, as the table was created. Comparing them with the bound
        // names letter for letter would find no match.
        ASSERT_EQ(items(list(w, "字段列表框")), (Row{"CODE", "NAME", "QTY"}));
        tick(list(w, "字段列表框"), {0, 1, 2});
        confirm(w, "the dBase export");  // no message
    }
    ASSERT_EQ(g_objects[1].shape.data_source.kind, SRC_DBF);
    EXPECT_EQ(g_objects[2].shape.text.content_mode, CONTENT_FIELD);
    EXPECT_EQ(g_objects[3].shape.barcode.content_mode, CONTENT_FIELD);
    EXPECT_EQ(g_objects[4].shape.text.content_mode, CONTENT_FIELD);
    // The link is not just kept: the binding takes over the spelling of the new source.
    EXPECT_EQ(g_objects[3].shape.barcode.binding.field_name, "NAME");
    EXPECT_EQ(q.from_field, 1);
    EXPECT_EQ(q.field_name, "QTY");
    // Each object reads its own column of the dBase table.
    count_all_source_records();
    prepare_print_run();
    for (int32_t r = 1; r <= 3; ++r) {
        // Objects 2 and 3 read the first and second column and the quantity the third, so a link
        // that went to the wrong column shows as a wrong value.
        EXPECT_EQ(fetch_field_value(2, r, false).text, rows[size_t(r - 1)][0]) << r;
        EXPECT_EQ(fetch_field_value(3, r, false).text, rows[size_t(r - 1)][1]) << r;
        EXPECT_EQ(fetch_field_value(0, r, true).text, rows[size_t(r - 1)][2]) << r;
    }
    close_source_connections();
    // The copies are 2, 1 and 3, together 6.
    EXPECT_EQ(total_print_quantity(), 6);

    // Only CODE kept: the barcode, the third text and the quantity lose their links, and
    // the message says so, not that the source is missing.
    {
        // No file is picked: the window opens on the stored dBase source with its fields listed,
        // and just the ticks are changed.
        DbfSourceWindow w;
        QListWidget* fields = list(w, "字段列表框");
        for (int i = 0; i < fields->count(); ++i)
            fields->item(i)->setCheckState(i == 0 ? Qt::Checked : Qt::Unchecked);
        click(w, "确认");
        EXPECT_EQ(w.result(), QDialog::Accepted);
    }
    // The losses of one confirm are gathered in one message, one line per user of a lost field
    // with the field name in brackets.
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text, "以下对象与数据源字段的链接已断开，改用对象自身的内容：\n条码2 [NAME]\n文字3 [QTY]\n"
                                 "打印设置中的打印数量 [QTY]");
    EXPECT_EQ(g_objects[2].shape.text.content_mode, CONTENT_FIELD);
    // An object that lost its field shows its own content from now on, while the text bound to
    // CODE keeps its link.
    EXPECT_EQ(g_objects[3].shape.barcode.content_mode, CONTENT_FIXED);
    EXPECT_EQ(g_objects[4].shape.text.content_mode, CONTENT_FIXED);
    EXPECT_EQ(q.from_field, 0);
    shell_services().show_error = [](const std::string&) {};
}

TEST_F(FileSourceWindowTest, ExcelSheetNumberChoosesTheSheet)
{
    // Two sheets: the second holds two rows of other fields.
    {
        // The first sheet has another field and other values, so reading the wrong sheet cannot
        // pass unnoticed.
        lxw_workbook* wb = workbook_new(path("two.xlsx").c_str());
        lxw_worksheet* first = workbook_add_worksheet(wb, "first");
        worksheet_write_string(first, 0, 0, "a", nullptr);
        worksheet_write_string(first, 1, 0, "x", nullptr);
        lxw_worksheet* second = workbook_add_worksheet(wb, "second");
        worksheet_write_string(second, 0, 0, "code", nullptr);
        worksheet_write_string(second, 0, 1, "label", nullptr);
        for (int r = 1; r <= 2; ++r) {
            worksheet_write_string(second, lxw_row_t(r), 0, ("c" + std::to_string(r)).c_str(), nullptr);
            worksheet_write_string(second, lxw_row_t(r), 1, ("l" + std::to_string(r)).c_str(), nullptr);
        }
        ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    }
    ExcelSourceWindow w;
    // The number is typed before the file is picked because picking analyses the sheet at once, by
    // the number in the box at that moment.
    type(w, "表单序号编辑框2", "2.9");  // truncated: the second sheet
    next_file_ = path("two.xlsx");
    click(w, "excel按钮1");
    QListWidget* fields = list(w, "字段名列表框");
    ASSERT_EQ(items(fields), (std::vector<std::string>{"code", "label"}));
    tick(fields, {1});
    confirm(w, "sheet 2.9");
    const DataSourceProps& d = g_objects[1].shape.data_source;
    // The number is stored as typed, while the sheet name shows which sheet it led to.
    EXPECT_EQ(d.excel.sheet_number, "2.9");
    EXPECT_EQ(d.excel.sheet, "second$");
    // Just label is ticked, yet the first record holds both values: it is a copy of the row, not
    // of the chosen fields.
    EXPECT_EQ(d.first_record, (std::vector<std::string>{"c1", "l1"}));

    // The analysis tells the sheet's size and previews its first field at once.
    {
        ExcelSourceWindow w;
        type(w, "表单序号编辑框2", "2");
        next_file_ = path("two.xlsx");
        click(w, "excel按钮1");
        EXPECT_EQ(find<QStatusBar>(w, "excel状态条")->currentMessage().toStdString(), "该文件有 2 列×2 行数据！");
        // The analysis makes the first field current by itself, which is what fills the preview
        // without a click.
        EXPECT_EQ(list(w, "字段名列表框")->currentRow(), 0);
        auto* preview = find<QTreeWidget>(w, "excel超级框");
        EXPECT_EQ(preview->headerItem()->text(0), "code");
        EXPECT_EQ(column(preview, 0), (std::vector<std::string>{"c1", "c2"}));
        // A sheet that does not exist, refreshed afterwards: the status says so, no
        // box, and the fields listed before are gone.
        for (const char* n : {"3", "0", "-1"}) {
            // Every pass first brings back the two fields of sheet 2. Otherwise the list would
            // already be empty from the pass before and the check for an empty list would prove
            // nothing.
            messages_.clear();
            type(w, "表单序号编辑框2", "2");
            click(w, "刷新按钮");
            ASSERT_EQ(items(list(w, "字段名列表框")), (std::vector<std::string>{"code", "label"})) << n;
            type(w, "表单序号编辑框2", n);
            click(w, "刷新按钮");
            // A number above the last sheet gets the count of sheets and the file name; 0 and -1
            // are below the first sheet and get the general text.
            EXPECT_EQ(find<QStatusBar>(w, "excel状态条")->currentMessage().toStdString(),
                      std::string(n) == "3" ? "工作簿只有 2 个表格，没有第 3 个表格：" + path("two.xlsx")
                                            : std::string("该文件没有指定表格序号！"))
                << n;
            EXPECT_TRUE(messages_.empty()) << n << ": " << (messages_.empty() ? "" : messages_[0].text);
            EXPECT_EQ(list(w, "字段名列表框")->count(), 0) << n;
        }
        // A workbook that is gone says the same.
        find<QLineEdit>(w, "文件名编辑框")->setText(QString::fromStdString(path("gone.xlsx")));
        type(w, "表单序号编辑框2", "1");
        click(w, "刷新按钮");
        EXPECT_EQ(find<QStatusBar>(w, "excel状态条")->currentMessage().toStdString(), "该文件没有指定表格序号！");
        EXPECT_TRUE(messages_.empty());
    }

    // A number past the sheets, the workbook picked: the status says so, no box, and
    // the fields of the source the window opened with are gone.
    for (const char* n : {"3", "0", "-1"}) {
        messages_.clear();
        // The window opens on the source stored above, so its list starts filled. Picking the
        // workbook with a bad number must empty it and not fall back to the stored fields.
        ExcelSourceWindow refused;
        EXPECT_EQ(items(list(refused, "字段名列表框")), (std::vector<std::string>{"code", "label"})) << n;
        type(refused, "表单序号编辑框2", n);
        next_file_ = path("two.xlsx");
        click(refused, "excel按钮1");
        EXPECT_EQ(list(refused, "字段名列表框")->count(), 0) << n;
        EXPECT_TRUE(messages_.empty()) << n << ": " << (messages_.empty() ? "" : messages_[0].text);
        // The text for 0 and -1 differs from the one after a refresh, because picking a file can
        // also fail to open it.
        EXPECT_EQ(find<QStatusBar>(refused, "excel状态条")->currentMessage().toStdString(),
                  std::string(n) == "3" ? "工作簿只有 2 个表格，没有第 3 个表格：" + path("two.xlsx")
                                        : std::string("该文件打开失败或没有指定表格序号！"))
            << n;
    }
}

// A stored sheet reopens analysed, as the refresh leaves it: the sheet's size in the
// status bar and its first field previewed, besides the ticks and the range; a
// workbook that has gone says so in the status bar and lists nothing.
TEST_F(FileSourceWindowTest, ExcelReopenedShowsTheSheetSizeAndPreviewsTheFirstField)
{
    {
        lxw_workbook* wb = workbook_new(path("four.xlsx").c_str());
        lxw_worksheet* sheet = workbook_add_worksheet(wb, "goods");
        const char* titles[] = {"code", "name", "qty"};
        for (int c = 0; c < 3; ++c)
            worksheet_write_string(sheet, 0, lxw_col_t(c), titles[c], nullptr);
        for (int r = 1; r <= 4; ++r) {
            worksheet_write_string(sheet, lxw_row_t(r), 0, ("c" + std::to_string(r)).c_str(), nullptr);
            worksheet_write_string(sheet, lxw_row_t(r), 1, ("n" + std::to_string(r)).c_str(), nullptr);
            // The third column is numeric, 10 to 40, so the sheet mixes text and number cells as a
            // real table would.
            worksheet_write_number(sheet, lxw_row_t(r), 2, 10 * r, nullptr);
        }
        ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    }
    struct Case {
        Mode mode;
        const char* label;
    };
    // The size in the status bar is the same for both cases, as it describes the sheet; the count
    // label follows the chosen records, 4 for all and 2 for records 2 to 3.
    const Case cases[] = {
        {kFixtureModes[0], "共: 4 条记录"},
        {{"records 2 to 3", Mode::range, "2", "3", ""}, "共: 2 条记录"},
    };
    for (const Case& c : cases) {
        const std::string what = c.mode.what;
        g_objects[1].shape.data_source = DataSourceProps{};
        {
            ExcelSourceWindow w;
            next_file_ = path("four.xlsx");
            click(w, "excel按钮1");
            tick(list(w, "字段名列表框"), {1, 2});
            // The last argument is the row count of a statement. Neither case uses one, so 0 is
            // never looked at.
            choose(w, kExcelRange, c.mode, 4, 0);
            confirm(w, what);
        }
        ASSERT_EQ(g_objects[1].shape.data_source.kind, SRC_EXCEL) << what;
        ExcelSourceWindow again;
        QListWidget* fields = list(again, "字段名列表框");
        ASSERT_EQ(items(fields), (std::vector<std::string>{"code", "name", "qty"})) << what;
        // Rows 1 and 2 were ticked, so the first field must come back unticked. A window that
        // ticked everything on opening would fail here.
        EXPECT_EQ(fields->item(0)->checkState(), Qt::Unchecked) << what;
        EXPECT_EQ(fields->item(1)->checkState(), Qt::Checked) << what;
        EXPECT_EQ(fields->item(2)->checkState(), Qt::Checked) << what;
        EXPECT_EQ(label(again), c.label) << what;
        EXPECT_EQ(find<QStatusBar>(again, "excel状态条")->currentMessage().toStdString(), "该文件有 3 列×4 行数据！")
            << what;
        // The current row is the first one although it is unticked: the preview follows the
        // current row and not the ticks.
        EXPECT_EQ(fields->currentRow(), 0) << what;
        auto* preview = find<QTreeWidget>(again, "excel超级框");
        EXPECT_EQ(preview->headerItem()->text(0), "code") << what;
        EXPECT_EQ(column(preview, 0), (std::vector<std::string>{"c1", "c2", "c3", "c4"})) << what;
        confirm(again, what + ", reopened");
    }

    // The file goes away after its source has been stored, so the next window has settings to show
    // but nothing to analyse.
    fs::remove(path("four.xlsx"));
    const DataSourceProps stored = g_objects[1].shape.data_source;
    ExcelSourceWindow gone;
    EXPECT_EQ(find<QLineEdit>(gone, "文件名编辑框")->text().toStdString(), path("four.xlsx"));
    EXPECT_EQ(find<QStatusBar>(gone, "excel状态条")->currentMessage().toStdString(), "该文件没有指定表格序号！");
    EXPECT_EQ(list(gone, "字段名列表框")->count(), 0);
    EXPECT_EQ(find<QTreeWidget>(gone, "excel超级框")->topLevelItemCount(), 0);
    EXPECT_TRUE(messages_.empty()) << (messages_.empty() ? "" : messages_[0].text);
    // Opening the window alone must not touch the stored source, even when the workbook cannot be
    // read.
    EXPECT_EQ(g_objects[1].shape.data_source, stored);
}

// A workbook that does not open says the reader's cause, naming the file, by browse and
// by refresh alike; a number past the sheets says how many there are, and the text of a
// missing sheet number is for a number below the first.
TEST_F(FileSourceWindowTest, ExcelSaysWhyAWorkbookDoesNotOpenAndSpeaksOfTheSheetNumberOnlyWhenItIsWrong)
{
    // The extension promises a workbook and the bytes are plain text, so the name alone lets it
    // through and the reader has to refuse it.
    write_file("damaged.xlsx", "not a workbook, though its name says so");
    ASSERT_TRUE(fixture::write_xlsx(path("data.xlsx")));
    // One attempt to open a workbook: which file, which sheet number, and whether it is picked in
    // the dialog or typed and refreshed. The two ways can word the same refusal differently, so
    // most cases come in pairs.
    struct Case {
        const char* file;
        const char* sheet;
        bool browse;
        const char* status;  // nullptr: the reader's cause, naming the file
        bool named = false;  // the status ends with the file
    };
    const Case cases[] = {
        {"damaged.xlsx", "1", true, nullptr},
        {"damaged.xlsx", "1", false, nullptr},
        {"data.xlsx", "5", true, "工作簿只有 1 个表格，没有第 5 个表格：", true},
        {"data.xlsx", "5", false, "工作簿只有 1 个表格，没有第 5 个表格：", true},
        {"data.xlsx", "0", true, "该文件打开失败或没有指定表格序号！"},
        {"data.xlsx", "0", false, "该文件没有指定表格序号！"},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.file) + (c.browse ? ", browsed" : ", refreshed");
        messages_.clear();
        ExcelSourceWindow w;
        // The sheet number has to be in the box before either action, as both analyse the file
        // straight away.
        type(w, "表单序号编辑框2", c.sheet);
        if (c.browse) {
            next_file_ = path(c.file);
            click(w, "excel按钮1");
        } else {
            find<QLineEdit>(w, "文件名编辑框")->setText(QString::fromStdString(path(c.file)));
            click(w, "刷新按钮");
        }
        const std::string status = find<QStatusBar>(w, "excel状态条")->currentMessage().toStdString();
        // A fixed text is compared whole, with the path appended where the case says so. For the
        // reader's own cause the exact words are left open: it has to name the file and must not
        // blame the sheet number.
        if (c.status != nullptr) {
            EXPECT_EQ(status, c.status + (c.named ? path(c.file) : std::string())) << what;
        } else {
            EXPECT_NE(status.find(path(c.file)), std::string::npos) << what << ": " << status;
            EXPECT_EQ(status.find("表格序号"), std::string::npos) << what << ": " << status;
        }
        EXPECT_EQ(list(w, "字段名列表框")->count(), 0) << what;
        EXPECT_TRUE(messages_.empty()) << what << ": " << (messages_.empty() ? "" : messages_[0].text);
    }
}

// A refresh that is refused leaves nothing of the workbook analysed before: no field,
// no preview, no count, and no confirm; the status says why, naming the file.
TEST_F(FileSourceWindowTest, ARefusedRefreshClearsTheWorkbookShownBefore)
{
    {
        lxw_workbook* wb = workbook_new(path("three.xlsx").c_str());
        // The three sheets are alike. The refused cases below are therefore about how many sheets
        // there are, not about what is in them.
        for (const char* name : {"first", "second", "third"}) {
            lxw_worksheet* sheet = workbook_add_worksheet(wb, name);
            worksheet_write_string(sheet, 0, 0, "code", nullptr);
            for (int r = 1; r <= 5; ++r)
                worksheet_write_string(sheet, lxw_row_t(r), 0, ("c" + std::to_string(r)).c_str(), nullptr);
        }
        ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    }
    // A cell of 200 characters whose text stops after 3, at a CONTINUE of its width byte alone.
    using namespace kv::ado::testing;
    ASSERT_TRUE(write_xls(path("damaged.xls"),
                          biff_workbook("", {{"S", biff_label(0, 0, biff_string("code")) +
                                                       biff_label(1, 0, biff_string_head(200, 0) + "abc") +
                                                       biff_record(kBiffContinue, std::string(1, '\0')) +
                                                       biff_label(2, 0, biff_string("other"))}})));
    struct Case {
        const char* what;
        const char* file;
        const char* sheet;
        std::string status;
    };
    const Case cases[] = {
        {"a damaged .xls", "damaged.xls", "1", "Excel 工作簿已损坏：" + path("damaged.xls")},
        {"sheet 4 of 3", "three.xlsx", "4", "工作簿只有 3 个表格，没有第 4 个表格：" + path("three.xlsx")},
        {"sheet 10^20 of 3", "three.xlsx", "1e20",
         "工作簿只有 3 个表格，没有第 100000000000000000000 个表格：" + path("three.xlsx")},
        {"sheet 0", "three.xlsx", "0", "该文件没有指定表格序号！"},
        {"a workbook that is gone", "gone.xlsx", "1", "该文件没有指定表格序号！"},
    };
    // One window serves the whole list of cases, because what is tested is whether remains of an
    // earlier workbook survive a refusal.
    ExcelSourceWindow w;
    next_file_ = path("three.xlsx");
    click(w, "excel按钮1");
    auto* preview = find<QTreeWidget>(w, "excel超级框");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts again from a good sheet with one field, five rows and a count of 5, so
        // there is something to clear.
        find<QLineEdit>(w, "文件名编辑框")->setText(QString::fromStdString(path("three.xlsx")));
        type(w, "表单序号编辑框2", "1");
        click(w, "刷新按钮");
        ASSERT_EQ(items(list(w, "字段名列表框")), (std::vector<std::string>{"code"}));
        ASSERT_EQ(column(preview, 0), (std::vector<std::string>{"c1", "c2", "c3", "c4", "c5"}));
        ASSERT_EQ(label(w), "共: 5 条记录");

        messages_.clear();
        find<QLineEdit>(w, "文件名编辑框")->setText(QString::fromStdString(path(c.file)));
        type(w, "表单序号编辑框2", c.sheet);
        click(w, "刷新按钮");
        EXPECT_EQ(find<QStatusBar>(w, "excel状态条")->currentMessage().toStdString(), c.status);
        EXPECT_TRUE(messages_.empty()) << (messages_.empty() ? "" : messages_[0].text);
        EXPECT_EQ(list(w, "字段名列表框")->count(), 0);
        EXPECT_EQ(preview->topLevelItemCount(), 0);
        // The column title has to go as well; an empty preview under the old title would still
        // look like the former sheet.
        EXPECT_EQ(preview->headerItem()->text(0).toStdString(), "");
        EXPECT_EQ(label(w), "共: 0 条记录");
        // After the refusal a confirm must fail, or the source would be stored with a path whose
        // fields were never read.
        EXPECT_FALSE(w.confirm());
    }
}

// A workbook whose first sheet holds no cell lists no field: the refused confirm names
// the sheet, the workbook and the cause, where it said only that the table has no field.
TEST_F(FileSourceWindowTest, AnEmptySheetNamesItsWorkbookAndWhyItHasNoField)
{
    {
        lxw_workbook* wb = workbook_new(path("empty.xlsx").c_str());
        ASSERT_NE(wb, nullptr);
        workbook_add_worksheet(wb, "blank");
        ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    }
    // The old format is written by a small script, as the xlsx library does not produce it. The
    // path of the workbook is passed as the script's argument.
    std::ofstream(dir_ / "empty.py") << "import sys, xlwt\nbook = xlwt.Workbook()\nbook.add_sheet('blank')\n"
                                        "book.save(sys.argv[1])\n";
    ASSERT_TRUE(fixture::run_program({"/usr/bin/python3", (dir_ / "empty.py").string(), path("empty.xls")}))
        << "python3-xlwt is needed";
    for (const char* file : {"empty.xlsx", "empty.xls"}) {
        SCOPED_TRACE(file);
        messages_.clear();
        g_objects[1].shape.data_source = DataSourceProps{};
        // Taken after the source is reset and before the window is opened, so the comparison at
        // the end covers everything the window did.
        const Bytes before = label_bytes();
        ExcelSourceWindow w;
        next_file_ = path(file);
        click(w, "excel按钮1");
        EXPECT_EQ(list(w, "字段名列表框")->count(), 0);
        // Picking an empty workbook is not an error yet. The message belongs to the confirm, and
        // this check keeps the two apart.
        EXPECT_TRUE(messages_.empty()) << (messages_.empty() ? "" : messages_[0].text);
        messages_.clear();
        EXPECT_FALSE(w.confirm());
        ASSERT_EQ(messages_.size(), 1u);
        // The dollar sign belongs to the name a sheet has as a table, so the message shows blank$
        // for the sheet called blank.
        EXPECT_EQ(messages_[0].text, "Excel 工作表“blank$”没有字段：工作表中没有一个有值的单元格：" + path(file));
        EXPECT_EQ(messages_[0].icon, ui::MessageIcon::Error);
        EXPECT_EQ(label_bytes(), before);
    }
}

// A sheet of 1,000 columns whose first value is 30,000 characters long: the field preview
// and a statement's show the first 200 columns, say how many are left out and cut the
// value after 200 characters; the label keeps every field and the whole value.
TEST_F(FileSourceWindowTest, AWideSheetWithALongValueIsPreviewedCutAndStoredWhole)
{
    // One-byte and three-byte characters take turns, so the text has 30,000 characters but 60,000
    // bytes in UTF-8. A preview that cut by bytes would stop at another place than one that counts
    // characters.
    std::string value;
    for (int i = 0; i < 30000; ++i)
        value += i % 2 ? "长" : "x";
    {
        lxw_workbook* wb = workbook_new(path("wide.xlsx").c_str());
        lxw_worksheet* sheet = workbook_add_worksheet(wb, "wide");
        for (int c = 0; c < 1000; ++c) {
            worksheet_write_string(sheet, 0, lxw_col_t(c), ("h" + std::to_string(c + 1)).c_str(), nullptr);
            worksheet_write_number(sheet, 1, lxw_col_t(c), c + 1, nullptr);
        }
        // Written after the loop, because the loop puts a number into this cell as into the others
        // and the last write stays.
        ASSERT_EQ(worksheet_write_string(sheet, 1, 0, value.c_str(), nullptr), LXW_NO_ERROR);
        ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    }
    ExcelSourceWindow w;
    next_file_ = path("wide.xlsx");
    click(w, "excel按钮1");
    ASSERT_EQ(list(w, "字段名列表框")->count(), 1000);
    auto* preview = find<QTreeWidget>(w, "excel超级框");
    // The field preview shows the column of the current field alone, so here it is the length of
    // the value that is put to the test; the statement below adds the width.
    expect_bounded_preview(preview, 0, 0, 0, value, "field");
    click(w, "excel_sql单选框");
    type(w, "excel_sql编辑框", "select * from [wide$]");
    click(w, "excel按钮");
    expect_bounded_preview(preview, 1000, 0, 0, value, "statement");
    // The last column shown has index 199. Its title h200 and its value 200 prove that the columns
    // were neither shifted nor thinned out.
    EXPECT_EQ(preview->headerItem()->text(199).toStdString(), "h200");
    EXPECT_EQ(preview->topLevelItem(0)->text(199).toStdString(), "200");
    confirm(w, "statement");
    const DataSourceProps& d = g_objects[1].shape.data_source;
    // The limits apply to the preview. The stored source has to keep the 1000 names and the value
    // at its full length, so storing from the preview would fail here.
    ASSERT_EQ(d.field_names.size(), 1000u);
    EXPECT_EQ(d.field_names[999], "h1000");
    ASSERT_EQ(d.first_record.size(), 1000u);
    EXPECT_EQ(d.first_record[0], value);
    EXPECT_EQ(d.first_record[999], "1000");
}

// ---------------------------------------------------------------- Access

const RangeNames kAccessRange = {"全部单选框Access", "范围单选框Access", "sql单选框1", "开始Access",
                                 "结束Access",       "sql编辑框",        "access按钮"};

// The Access fixtures stay read-only: each test works on its own copy.
fs::path access_file(const char* name)
{
    // The folder can be set in the environment; without that the files are looked for under
    // testdata in the working directory.
    const char* data = std::getenv("KORVELL_TESTDATA");
    return fs::path(data != nullptr ? data : "testdata") / "access" / name;
}

TEST_F(FileSourceWindowTest, AccessDatabaseOf512Rows)
{
    fs::copy_file(access_file("jet4-512-rows.mdb"), dir_ / "data.mdb");
    const Mode modes[] = {
        {"all records", Mode::all, "", "", ""},
        {"records 300 to 310", Mode::range, "300", "310", ""},
        {"a statement", Mode::statement, "", "", "select DC_AGENTE, CD_AGENTE from Table1 where CD_AGENTE < 100"},
    };
    for (const Mode& m : modes) {
        const std::string what = m.what;
        g_objects[1].shape.data_source = DataSourceProps{};
        dialogs_.clear();
        {
            AccessSourceWindow w;
            next_file_ = path("data.mdb");
            click(w, "access按钮1");  // browsing only fills the path box
            EXPECT_EQ(dialogs_, std::vector<std::string>{"通用对话框1"}) << what;
            EXPECT_EQ(find<QLineEdit>(w, "文件名编辑框")->text().toStdString(), path("data.mdb")) << what;
            // Unlike the Excel and dBase windows, this one waits for its connect button, so no
            // table may be listed yet.
            EXPECT_TRUE(items(list(w, "表名列表框")).empty()) << what;
            // The relative form of the same file, as a user may type it.
            type(w, "文件名编辑框", "data.mdb");
            click(w, "连接按钮");
            QListWidget* tables = list(w, "表名列表框");
            ASSERT_EQ(items(tables), std::vector<std::string>{"Table1"}) << what;
            // The first table is taken without a click, which is why its fields and its count of
            // 512 are there right after connecting.
            EXPECT_EQ(tables->item(0)->checkState(), Qt::Checked) << what;
            QListWidget* fields = list(w, "字段名列表框");
            ASSERT_EQ(items(fields), (std::vector<std::string>{"CD_AGENTE", "RS_AGENTE", "DC_AGENTE"})) << what;
            EXPECT_EQ(label(w), "共: 512 条记录") << what;
            tick(fields, {0, 2});
            fields->setCurrentRow(0);
            const std::vector<std::string> shown = column(find<QTreeWidget>(w, "access超级框"), 0);
            // 20 rows and the row of dots, as 512 records are far more than the preview shows.
            ASSERT_EQ(shown.size(), 21u) << what;
            EXPECT_EQ(shown[0], "19") << what;
            EXPECT_EQ(shown[1], "27") << what;
            EXPECT_EQ(shown.back(), "......") << what;
            choose(w, kAccessRange, m, 512, 6);
            confirm(w, what);
        }
        DataSourceProps expected;
        expected.kind = SRC_ACCESS;
        // The path is stored the way it was typed, relative to the label's folder, although the
        // dialog had put the full path into the box before.
        expected.access.path = "data.mdb";
        expected.access.tables = {"Table1"};
        // The table position counts from 1 but the field positions count from 0: rows 0 and 2 of
        // the list are stored as 0 and 2.
        expected.access.table_position = 1;
        expected.access.fields = {"CD_AGENTE", "RS_AGENTE", "DC_AGENTE"};
        expected.access.field_indexes = {0, 2};
        expected.field_names = {"CD_AGENTE", "DC_AGENTE"};
        switch (m.form) {
        case Mode::all:
            expected.record_count = 512;
            expected.first_record = {"19", "abc", "def"};
            break;
        case Mode::range:
            expected.access.range = "300-310";
            // 310 - 300 + 1 = 11, as both ends count.
            expected.record_count = 11;
            expected.first_record = {"3956", "abc", "def"};
            break;
        case Mode::statement:
            // The field list of the table is replaced by the two columns of the statement, and the
            // positions run over that new list.
            expected.access.fields = {"DC_AGENTE", "CD_AGENTE"};
            expected.access.field_indexes = {0, 1};
            expected.access.range = "sql|" + m.sql;
            expected.field_names = {"DC_AGENTE", "CD_AGENTE"};
            expected.record_count = 6;  // the two rows without a number are not below 100
            expected.first_record = {"def", "19"};
            break;
        }
        expect_stored(expected, what);

        AccessSourceWindow again;
        // The box must show the relative text again. A resolved path would be stored by the next
        // confirm and tie the label to this folder.
        EXPECT_EQ(find<QLineEdit>(again, "文件名编辑框")->text().toStdString(), "data.mdb") << what;
        confirm(again, what + ", reopened");
        expect_stored(expected, what + ", reopened");
    }
}

TEST_F(FileSourceWindowTest, AccessTableChosenAmongSeveral)
{
    fs::copy_file(access_file("jet3-mixed-types.mdb"), dir_ / "mixed.mdb");
    AccessSourceWindow w;
    type(w, "文件名编辑框", path("mixed.mdb"));
    click(w, "连接按钮");
    QListWidget* tables = list(w, "表名列表框");
    ASSERT_EQ(items(tables), (std::vector<std::string>{"Table1", "Table2", "Table3", "Table4"}));
    EXPECT_EQ(items(list(w, "字段名列表框")),
              (std::vector<std::string>{"A", "B", "C", "D", "E", "F", "G", "H", "I"}));
    // Making another table current moves the tick to it and loads its fields and count, so there
    // is never more than one table ticked at the end.
    tables->setCurrentRow(2);
    QListWidget* fields = list(w, "字段名列表框");
    ASSERT_EQ(items(fields), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(tables->item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(tables->item(2)->checkState(), Qt::Checked);
    EXPECT_EQ(label(w), "共: 0 条记录");
    // An empty table falls back to all records.
    click(w, "范围单选框Access");
    // With no records there is no range to choose, so the click on the range radio ends with the
    // radio for all records checked.
    EXPECT_TRUE(find<QRadioButton>(w, "全部单选框Access")->isChecked());
    tables->setCurrentRow(0);
    // The list is looked up again and ticked afresh, since changing the table replaced its
    // contents.
    fields = list(w, "字段名列表框");
    tick(fields, {0, 1, 5});
    click(w, "范围单选框Access");
    // The smallest range, one record with the same start and end, is stored as 2-2 and counts as
    // 1.
    type(w, "开始Access", "2");
    type(w, "结束Access", "2");
    confirm(w, "Table1");

    DataSourceProps expected;
    expected.kind = SRC_ACCESS;
    expected.access.path = path("mixed.mdb");
    expected.access.tables = {"Table1", "Table2", "Table3", "Table4"};
    expected.access.table_position = 1;
    expected.access.fields = {"A", "B", "C", "D", "E", "F", "G", "H", "I"};
    expected.access.field_indexes = {0, 1, 5};
    expected.access.range = "2-2";
    expected.field_names = {"A", "B", "F"};
    expected.record_count = 1;
    const DataSourceProps& d = g_objects[1].shape.data_source;
    // The size is asserted first because the lines below index into the record. The values cover
    // several column types, each in the text form the source gives it.
    ASSERT_EQ(d.first_record.size(), 9u);
    EXPECT_EQ(d.first_record[0], "abcdefg");
    EXPECT_EQ(d.first_record[1], "hijklmnop");
    EXPECT_EQ(d.first_record[2], "2");
    EXPECT_EQ(d.first_record[3], "222");
    EXPECT_EQ(d.first_record[4], "333333333");
    EXPECT_EQ(d.first_record[5], "444.555");
    // The record was checked above, so it is taken over here and the comparison is left to judge
    // the rest of the source.
    expected.first_record = d.first_record;
    expect_stored(expected, "Table1 of four");

    // The fourth table reopens as the fourth, not as the first.
    g_objects[1].shape.data_source.access.table_position = 4;
    g_objects[1].shape.data_source.access.fields = {"name", "data"};
    g_objects[1].shape.data_source.access.field_indexes = {0};
    g_objects[1].shape.data_source.access.range = "";
    AccessSourceWindow again;
    // The current item is asserted before it is read, as a list without one would give null.
    ASSERT_NE(list(again, "表名列表框")->currentItem(), nullptr);
    EXPECT_EQ(list(again, "表名列表框")->currentItem()->text(), "Table4");
    EXPECT_EQ(items(list(again, "字段名列表框")), (std::vector<std::string>{"name", "data"}));
}

// Connecting says in the status bar whether the database is there: a missing file
// leaves both lists empty without a box, a good one connects with its own words;
// either way the range goes back to all records.
TEST_F(FileSourceWindowTest, AccessConnectTellsAMissingFileAndASuccessInTheStatusBar)
{
    fs::copy_file(access_file("jet4-512-rows.mdb"), dir_ / "data.mdb");
    AccessSourceWindow w;
    w.show();
    auto* status = find<QStatusBar>(w, "ACCESS状态条");
    // The first connect is the good one, so the missing file that follows has filled lists to
    // clear.
    type(w, "文件名编辑框", "data.mdb");
    click(w, "连接按钮");
    EXPECT_EQ(status->currentMessage().toStdString(), " Access 连接成功！");
    EXPECT_TRUE(messages_.empty()) << (messages_.empty() ? "" : messages_[0].text);
    ASSERT_EQ(items(list(w, "表名列表框")), std::vector<std::string>{"Table1"});

    struct Case {
        const char* what;
        const char* file;
        const char* status;
        size_t tables;
    };
    // The cases run in one window and in this order. The last returns to the good database and
    // shows that a failed connect leaves nothing behind that would block the next.
    const Case cases[] = {
        {"a file that is not there", "gone.mdb", "Access 库文件不存在！", 0},
        {"an absolute path to nothing", "/nonexistent/data.mdb", "Access 库文件不存在！", 0},
        {"the database again", "data.mdb", " Access 连接成功！", 1},
    };
    for (const Case& c : cases) {
        messages_.clear();
        // A statement chosen before: the new connection starts from all records.
        click(w, "sql单选框1");
        // Makes sure the statement radio has really locked the table list, or the checks for an
        // enabled list below would prove nothing.
        ASSERT_FALSE(list(w, "表名列表框")->isEnabled()) << c.what;
        type(w, "文件名编辑框", c.file);
        click(w, "连接按钮");
        EXPECT_EQ(status->currentMessage().toStdString(), c.status) << c.what;
        EXPECT_TRUE(messages_.empty()) << c.what << ": " << (messages_.empty() ? "" : messages_[0].text);
        EXPECT_EQ(items(list(w, "表名列表框")).size(), c.tables) << c.what;
        // The table of this database has three fields, and with no table there is none to list.
        EXPECT_EQ(items(list(w, "字段名列表框")).size(), c.tables ? 3u : 0u) << c.what;
        EXPECT_TRUE(find<QRadioButton>(w, "全部单选框Access")->isChecked()) << c.what;
        EXPECT_FALSE(find<QRadioButton>(w, "sql单选框1")->isChecked()) << c.what;
        // Going back to all records has to lock the statement's box and button too, not just move
        // the radio.
        EXPECT_FALSE(find<QLineEdit>(w, "sql编辑框")->isEnabled()) << c.what;
        EXPECT_FALSE(find<QPushButton>(w, "access按钮")->isEnabled()) << c.what;
        EXPECT_TRUE(list(w, "表名列表框")->isEnabled()) << c.what;
        EXPECT_TRUE(list(w, "字段名列表框")->isEnabled()) << c.what;
    }
    EXPECT_EQ(label(w), "共: 512 条记录");
}

// ---------------------------------------------------------------- dBase

const RangeNames kDbfRange = {"全部单选框dbf", "范围单选框dbf",    "sql单选框_dbf", "开始dbf",
                              "结束dbf",       "dbf_sql语句编辑框", "dbf_sql按钮"};

TEST_F(FileSourceWindowTest, DbaseTableByThreeDriverForms)
{
    ASSERT_TRUE(fixture::write_dbase(path("goods.dbf")));
    // The rows are cut to what the file can hold before they are compared: the writer of the dBase
    // copy shortens the fifth field to 254 bytes.
    auto rows = fixture_rows();
    for (auto& r : rows)
        r[4].resize(fixture::kDbaseTextMax);
    // Each mode with another driver form: the choice is stored as chosen.
    const std::pair<Mode, int32_t> cases[] = {
        {kFixtureModes[0], DBF_JET},
        {kFixtureModes[1], DBF_DBASE_ODBC_277},
        {{"a statement", Mode::statement, "", "", "select name, qty from [goods.dbf] where qty >= 130"}, DBF_VFP_FILE},
    };
    for (const auto& [m, driver] : cases) {
        const std::string what = m.what;
        g_objects[1].shape.data_source = DataSourceProps{};
        dialogs_.clear();
        {
            DbfSourceWindow w;
            // Chosen before the file is picked, because picking connects at once and uses the
            // driver shown at that moment.
            find<QComboBox>(w, "连接驱动组合框")->setCurrentIndex(driver);
            next_file_ = path("goods.dbf");
            click(w, "dbf按钮1");  // browsing connects at once
            EXPECT_EQ(dialogs_, std::vector<std::string>{"通用对话框1"}) << what;
            QListWidget* fields = list(w, "字段列表框");
            ASSERT_EQ(items(fields), kNames) << what;
            EXPECT_EQ(label(w), "共: 25 条记录") << what;
            tick(fields, {0, 3});
            fields->setCurrentRow(3);
            const std::vector<std::string> shown = column(find<QTreeWidget>(w, "dbf超级框"), 0);
            ASSERT_EQ(shown.size(), 21u) << what;
            EXPECT_EQ(shown[0], rows[0][3]) << what;
            EXPECT_EQ(shown.back(), "......") << what;
            choose(w, kDbfRange, m, 25, kStatementRows);
            confirm(w, what);
        }
        DataSourceProps expected;
        expected.kind = SRC_DBF;
        expected.dbf.path = path("goods.dbf");
        expected.dbf.driver = driver;
        expected.dbf.fields = kNames;
        // Positions count from 0 here, as in Access and unlike Excel: rows 0 and 3 stay 0 and 3.
        expected.dbf.field_indexes = {0, 3};
        expected.field_names = {"qty", "name"};
        switch (m.form) {
        case Mode::all:
            expected.record_count = 25;
            expected.first_record = rows[0];
            break;
        case Mode::range:
            expected.dbf.range = "4-7";
            expected.record_count = 4;
            expected.first_record = rows[3];
            break;
        case Mode::statement:
            // As in the other windows, the statement's columns take the place of the table's
            // fields, and the first record is the eleventh row with name before qty.
            expected.dbf.fields = {"name", "qty"};
            expected.dbf.field_indexes = {0, 1};
            expected.dbf.range = "sql|" + m.sql;
            expected.field_names = {"name", "qty"};
            expected.record_count = kStatementRows;
            expected.first_record = {rows[10][3], rows[10][0]};
            break;
        }
        expect_stored(expected, what);

        DbfSourceWindow again;
        EXPECT_EQ(find<QComboBox>(again, "连接驱动组合框")->currentIndex(), driver) << what;
        // The table's own fields, whatever the statement enabled; a statement keeps them out of reach.
        EXPECT_EQ(items(list(again, "字段列表框")), kNames) << what;
        // The list is shown for a statement too, but locked, because a tick there would have no
        // effect on what the statement returns.
        EXPECT_EQ(list(again, "字段列表框")->isEnabled(), m.form != Mode::statement) << what;
        confirm(again, what + ", reopened");
        expect_stored(expected, what + ", reopened");
    }
}


TEST_F(FileSourceWindowTest, DbaseFileNamesOfAtMostSixteenBytesConnect)
{
    struct Case {
        const char* name;  // without the extension
        bool connects;
    };
    // The limit is counted in GBK bytes. Eight Chinese characters take 16 there but 24 in UTF-8,
    // so a check on the UTF-8 text would refuse a name that must connect. One more letter makes
    // 17.
    const Case cases[] = {
        {"abcdefghijklmnop", true},     // 16 letters
        {"abcdefghijklmnopq", false},   // 17
        {"商品商品商品商品", true},     // 8 Chinese characters: 16 bytes in GBK
        {"商品商品商品商品a", false},
    };
    for (const Case& c : cases) {
        const std::string file = path(std::string(c.name) + ".dbf");
        // The file is really written under the long name, so a refusal can only be about the name
        // and not about a missing file.
        ASSERT_TRUE(fixture::write_dbase(file)) << c.name;
        messages_.clear();
        DbfSourceWindow w;
        next_file_ = file;
        click(w, "dbf按钮1");
        // A refused name must leave the list empty as well as show the message: the table is not
        // opened behind it.
        EXPECT_EQ(list(w, "字段列表框")->count(), c.connects ? int(kNames.size()) : 0) << c.name;
        if (c.connects) {
            EXPECT_TRUE(messages_.empty()) << c.name;
        } else {
            ASSERT_EQ(messages_.size(), 1u) << c.name;
            EXPECT_EQ(messages_[0].text, "DBF文件名的长度不能大于16！") << c.name;
        }
    }
}

// ---------------------------------------------------------------- refusals and range rules

// A stored source whose file has gone opens with its stored path and nothing
// listed; confirming it is refused and the source keeps its kind and fields.
// A relative path is the file in the label's folder and is stored as typed.
TEST_F(FileSourceWindowTest, StoredSourcesWhoseFileIsGoneAreNotTurnedIntoNone)
{
    struct Case {
        const char* what;
        // A function and not a window, because the same kind is opened twice in each case, once to
        // store the source and once after the file is gone.
        std::function<SourceWindow*()> make;
        const char* file;
        const char* connect;
        const char* fields;
        int kind;
    };
    const Case cases[] = {
        {"Excel", [] { return new ExcelSourceWindow; }, "data.xlsx", "刷新按钮", "字段名列表框", SRC_EXCEL},
        {"Access", [] { return new AccessSourceWindow; }, "data.mdb", "连接按钮", "字段名列表框", SRC_ACCESS},
        {"dBase", [] { return new DbfSourceWindow; }, "goods.dbf", "连接按钮", "字段列表框", SRC_DBF},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(fixture::write_xlsx(path("data.xlsx")));
        ASSERT_TRUE(fixture::write_dbase(path("goods.dbf")));
        // Each pass writes the three files again, since the pass before removed one of them. The
        // option is needed because the database may still be there and copy_file would then throw.
        fs::copy_file(access_file("jet4-512-rows.mdb"), dir_ / "data.mdb", fs::copy_options::overwrite_existing);
        g_objects[1].shape.data_source = DataSourceProps{};
        {
            std::unique_ptr<SourceWindow> w(c.make());
            type(*w, "文件名编辑框", c.file);  // relative to the label's folder
            click(*w, c.connect);
            QListWidget* fields = list(*w, c.fields);
            // More than one field is needed, as the tick goes to the second.
            ASSERT_GT(fields->count(), 1) << c.what;
            tick(fields, {1});
            click(*w, "确认");
            ASSERT_EQ(w->result(), QDialog::Accepted) << c.what;
        }
        const DataSourceProps stored = g_objects[1].shape.data_source;
        EXPECT_EQ(stored.kind, c.kind) << c.what;
        // The three kinds keep their path in different members, so the kind picks the one to
        // compare.
        const std::string typed = c.kind == SRC_EXCEL    ? stored.excel.path
                                  : c.kind == SRC_ACCESS ? stored.access.path
                                                         : stored.dbf.path;
        EXPECT_EQ(typed, c.file) << c.what;
        EXPECT_EQ(stored.field_names.size(), 1u) << c.what;

        // Removed after the source has been stored and its window closed, so the next window meets
        // a valid source with no file behind it.
        fs::remove(path(c.file));
        messages_.clear();
        const Bytes before = label_bytes();
        std::unique_ptr<SourceWindow> w(c.make());
        // The window is shown so that the check for a visible window after the refused confirm
        // means something; one never shown would not be visible anyway.
        w->show();
        EXPECT_EQ(find<QLineEdit>(*w, "文件名编辑框")->text().toStdString(), c.file) << c.what;
        click(*w, "确认");
        EXPECT_TRUE(w->isVisible()) << c.what;
        EXPECT_NE(w->result(), QDialog::Accepted) << c.what;
        // The main point: the source keeps its kind, fields and counts and is not emptied because
        // its file could not be found.
        EXPECT_EQ(g_objects[1].shape.data_source, stored) << c.what;
        EXPECT_EQ(label_bytes(), before) << c.what;
        ASSERT_FALSE(messages_.empty()) << c.what;
        // The last message is compared, so another one shown before it would not disturb the
        // check.
        EXPECT_EQ(messages_.back().text, "文件打开失败！请检查文件路径是否正确。") << c.what;
    }
}

// A stored SQLite or dBase file that is gone or is a folder of that name: the reopened
// window names it in its status bar, lists nothing and leaves the label alone.
TEST_F(FileSourceWindowTest, AStoredFileThatIsGoneOrAFolderIsNamedInTheStatusBar)
{
    // A folder with the right name exists on disk, so a check that asks just whether the path
    // exists would take it for the file.
    fs::create_directories(dir_ / "folder.dbf");
    fs::create_directories(dir_ / "folder.sdb");
    struct Case {
        const char* what;
        std::function<SourceWindow*()> make;
        std::function<void(DataSourceProps&, const std::string&)> store;
        const char* file;
        const char* status_bar;
        const char* fields;
    };
    // The two lambdas put a source straight into the settings without a window, since no window
    // could have stored one for a folder.
    const auto sqlite = [](DataSourceProps& d, const std::string& file) {
        d.kind = SRC_SQLITE;
        d.sqlite.path = file;
        d.sqlite.table = "goods";
    };
    const auto dbase = [](DataSourceProps& d, const std::string& file) {
        d.kind = SRC_DBF;
        d.dbf.path = file;
        d.dbf.fields = {"CODE"};
    };
    const Case cases[] = {
        {"SQLite, gone", [] { return new SqliteSourceWindow; }, sqlite, "gone.sdb", "Sqlite状态条", "字段名列表框"},
        {"SQLite, a folder", [] { return new SqliteSourceWindow; }, sqlite, "folder.sdb", "Sqlite状态条", "字段名列表框"},
        {"dBase, gone", [] { return new DbfSourceWindow; }, dbase, "gone.dbf", "dbf状态条", "字段列表框"},
        {"dBase, a folder", [] { return new DbfSourceWindow; }, dbase, "folder.dbf", "dbf状态条", "字段列表框"},
    };
    for (const Case& c : cases) {
        DataSourceProps d;
        c.store(d, path(c.file));
        d.field_names = {"CODE"};
        g_objects[1].shape.data_source = d;
        const Bytes before = label_bytes();
        messages_.clear();
        // Creating the window is the whole action here. The status has to be there after
        // construction, without a click.
        std::unique_ptr<SourceWindow> w(c.make());
        EXPECT_EQ(find<QStatusBar>(*w, c.status_bar)->currentMessage().toStdString(), "文件不存在：" + path(c.file))
            << c.what;
        EXPECT_EQ(list(*w, c.fields)->count(), 0) << c.what;
        EXPECT_TRUE(messages_.empty()) << c.what;
        // Opening must not drop the stored field although the list shows none.
        EXPECT_EQ(label_bytes(), before) << c.what;
    }
}

// A refused confirm keeps the window open with what the user entered, shows its
// message and leaves the label's records as they were.
TEST_F(FileSourceWindowTest, RefusalsOfTheThreeKindsKeepTheWindowAndTheLabel)
{
    ASSERT_TRUE(fixture::write_xlsx(path("data.xlsx")));
    ASSERT_TRUE(fixture::write_dbase(path("goods.dbf")));
    fs::copy_file(access_file("jet4-512-rows.mdb"), dir_ / "data.mdb");
    {
        lxw_workbook* wb = workbook_new(path("empty.xlsx").c_str());
        workbook_add_worksheet(wb, "nothing");
        ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    }
    struct Case {
        const char* what;
        std::function<SourceWindow*()> make;
        const char* browse;
        const char* file;
        const RangeNames* range;
        const char* sql;  // nullptr: confirm right after browsing and connecting
        const char* message;  // a message ending in "：" names the file after it
    };
    // The statements that write must be refused before they reach the file; the one naming an
    // unknown sheet fails when it is run. Both end in the same text, while the empty sheet is
    // refused at the confirm without any statement.
    const Case cases[] = {
        {"Excel, a statement that writes", [] { return new ExcelSourceWindow; }, "excel按钮1", "data.xlsx",
         &kExcelRange, "delete from [fixture$]", "执行Sql语句错误！"},
        {"Excel, a statement naming no sheet", [] { return new ExcelSourceWindow; }, "excel按钮1", "data.xlsx",
         &kExcelRange, "select * from [gone$]", "执行Sql语句错误！"},
        {"Excel, an empty sheet", [] { return new ExcelSourceWindow; }, "excel按钮1", "empty.xlsx", &kExcelRange,
         nullptr, "Excel 工作表“nothing$”没有字段：工作表中没有一个有值的单元格："},
        {"Access, a statement that writes", [] { return new AccessSourceWindow; }, "access按钮1", "data.mdb",
         &kAccessRange, "delete from Table1", "执行Sql语句错误！"},
        {"dBase, a statement that writes", [] { return new DbfSourceWindow; }, "dbf按钮1", "goods.dbf", &kDbfRange,
         "update [goods.dbf] set qty = 0", "执行Sql语句错误！"},
    };
    for (const Case& c : cases) {
        messages_.clear();
        g_objects[1].shape.data_source = DataSourceProps{};
        const Bytes before = label_bytes();
        std::unique_ptr<SourceWindow> w(c.make());
        w->show();
        next_file_ = path(c.file);
        click(*w, c.browse);
        // The other two windows connect when the file is picked; this one needs its button.
        if (w->kind() == SRC_ACCESS)
            click(*w, "连接按钮");
        // The list has another name in the dBase window. The empty workbook lists no field, so the
        // tick is skipped there and not set on a null item.
        if (QListWidget* fields = w->findChild<QListWidget*>(w->kind() == SRC_DBF ? "字段列表框" : "字段名列表框");
            fields != nullptr && fields->count() > 0)
            fields->item(0)->setCheckState(Qt::Checked);
        if (c.sql != nullptr) {
            click(*w, c.range->sql);
            type(*w, c.range->statement, c.sql);
            click(*w, c.range->execute);
        }
        // The confirm follows the failed statement, so it must refuse as well and not store the
        // records that were chosen before.
        click(*w, "确认");
        EXPECT_TRUE(w->isVisible()) << c.what;
        EXPECT_NE(w->result(), QDialog::Accepted) << c.what;
        EXPECT_EQ(label_bytes(), before) << c.what;
        EXPECT_EQ(find<QLineEdit>(*w, "文件名编辑框")->text().toStdString(), path(c.file)) << c.what;
        // The refused text has to stay in its box so the user can correct it.
        if (c.sql != nullptr) {
            EXPECT_EQ(find<QLineEdit>(*w, c.range->statement)->text().toStdString(), c.sql) << c.what;
        }
        ASSERT_FALSE(messages_.empty()) << c.what;
        const std::string message = c.message;
        // The full-width colon takes 3 bytes in UTF-8, hence the 3 in the length and in the
        // comparison.
        const bool names_file = message.size() >= 3 && message.compare(message.size() - 3, 3, "：") == 0;
        EXPECT_EQ(messages_.back().text, names_file ? message + path(c.file) : message) << c.what;
        EXPECT_EQ(messages_.back().icon, ui::MessageIcon::Error) << c.what;
    }
    // The files are as they were written: nothing ran against them.
    DataSourceProps xlsx;
    xlsx.kind = SRC_EXCEL;
    xlsx.excel.path = path("data.xlsx");
    kv::ado::DbConnection c;
    // Read through a fresh connection and not through the windows, so the 25 records come from the
    // file itself: the delete did not reach it.
    ASSERT_TRUE(open_source_connection(xlsx, c));
    kv::ado::DbRecordSet rs;
    rs.set_connection(c);
    ASSERT_TRUE(rs.open("select count(*) from [fixture$]"));
    EXPECT_EQ(rs.field_long(0), 25);
}

using kv::ado::testing::reset_resident_peak;
using kv::ado::testing::resident_peak_kb;

// A workbook too large for memory once its rows are as wide as the widest (one
// number in column XFD of each of 4,000 rows), and the Jet 3 fixture with one byte
// of its catalogue changed so that libmdb loops for good, and a dBase table cut short:
// each is refused in its window, opened directly or from the wizard, and the status
// names the file and the cause. The Excel window shows the cause alone: its own text
// speaks of a sheet number, which is not the fault.
TEST_F(FileSourceWindowTest, ATooLargeWorkbookOrAHangingAccessFileIsRefusedByItsWindowAndTheWizardNamingTheCauseADeparture)
{
    {
        lxw_workbook* wb = workbook_new(path("wide.xlsx").c_str());
        lxw_worksheet* ws = workbook_add_worksheet(wb, "wide");
        // Column index 16383 is XFD, the last one. 4,000 rows of 16,384 columns would be about 65
        // million cells if each row were filled up, though just 4,000 are written.
        for (lxw_row_t r = 0; r < 4000; ++r)
            worksheet_write_number(ws, r, 16383, 1, nullptr);
        ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    }
    {
        std::ifstream in(access_file("jet3-mixed-types.mdb"), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The offset below fits this exact file. If the fixture were replaced, the change could
        // land anywhere, so the size is checked first.
        ASSERT_EQ(bytes.size(), 118784u);
        bytes[95592] = '\0';
        write_file("looping.mdb", bytes);
    }
    {
        // A dBase table cut short: its header claims records the file no longer holds.
        ASSERT_TRUE(fixture::write_dbase(path("cut.dbf")));
        // Taking 20 bytes off the end leaves the header as it was, and its record count no longer
        // fits the data.
        fs::resize_file(path("cut.dbf"), fs::file_size(path("cut.dbf")) - 20);
    }
    struct Case {
        const char* what;
        const char* radio;  // of the wizard's kind page
        std::function<SourceWindow*()> make;
        const char* browse;
        bool connect;  // the Access window connects on its button
        const char* status_bar;
        const char* fields;  // the field list
        const char* file;
        const char* status;  // the window's own text, before the cause
        const char* cause;
    };
    const Case cases[] = {
        {"Excel", "Excel单选框", [] { return new ExcelSourceWindow; }, "excel按钮1", false, "excel状态条",
         "字段名列表框", "wide.xlsx", "Excel 工作", "太大，无法读取"},
        {"Access", "Access单选框", [] { return new AccessSourceWindow; }, "access按钮1", true, "ACCESS状态条",
         "字段名列表框", "looping.mdb", "连接失败！", "超时"},
        {"dBase", "DBF单选框", [] { return new DbfSourceWindow; }, "dbf按钮1", false, "dbf状态条", "字段列表框",
         "cut.dbf", " 取字段列表失败！", "dBase 表已损坏（文件被截断）："},
    };
    for (const Case& c : cases) {
        // The kind window as the user works it: the file picked (and connected).
        std::string status;
        // Shared by the direct window and the one the wizard opens, so both go through the same
        // steps. The status text is copied out because the wizard's window is gone by the time it
        // is checked.
        const auto work = [&](QDialog& w) {
            next_file_ = path(c.file);
            click(w, c.browse);
            if (c.connect)
                click(w, "连接按钮");
            EXPECT_TRUE(items(list(w, c.fields)).empty()) << c.what;
            status = find<QStatusBar>(w, c.status_bar)->currentMessage().toStdString();
        };
        for (const bool wizard : {false, true}) {
            const std::string what = std::string(c.what) + (wizard ? ", from the wizard" : ", its window");
            messages_.clear();
            status.clear();
            g_objects[1].shape.data_source = DataSourceProps{};
            const Bytes before = label_bytes();
            // The peak is reset for every run. Without that an earlier high value would hide what
            // this refusal takes.
            reset_resident_peak();
            const long start_kb = resident_peak_kb();
            if (wizard) {
                // The wizard runs its window through this hook, which works the window and then
                // rejects it, so no real dialog waits for a user.
                set_window_runner([&](QDialog& w) {
                    work(w);
                    w.reject();
                });
                DataSourceWizardWindow w;
                find<QRadioButton>(w, c.radio)->setChecked(true);
                click(w, "下一步");
                // A rejected window must leave the wizard on its first page and not carry it
                // forward without a source.
                EXPECT_EQ(w.page(), 0) << what;
                // The hook captures local variables by reference and is removed before they go out
                // of scope.
                set_window_runner({});
            } else {
                std::unique_ptr<SourceWindow> w(c.make());
                w->show();
                work(*w);
                EXPECT_TRUE(w->isVisible()) << what;
            }
            // The counts are in KB, and the shift by 10 turns them into MB. Filling up the rows of
            // the wide sheet would go far beyond 300, so the refusal has to come before they are
            // built.
            EXPECT_LT((resident_peak_kb() - start_kb) >> 10, 300) << what << ": MB taken by the refusal";
            // rfind from position 0 gives 0 only if the text starts with the expected words; the
            // path and the cause may stand anywhere after them.
            EXPECT_EQ(status.rfind(c.status, 0), 0u) << what << ": " << status;
            // A workbook too large says so, not that its sheet number is wrong.
            EXPECT_EQ(status.find("表格序号"), std::string::npos) << what << ": " << status;
            EXPECT_NE(status.find(path(c.file)), std::string::npos) << what << ": " << status;
            EXPECT_NE(status.find(c.cause), std::string::npos) << what << ": " << status;
            EXPECT_EQ(label_bytes(), before) << what;
        }
    }
}

// Which controls each range radio opens, and the statement preview's boundary:
// 20 rows show whole, 21 show 20 and the row that says more follow.
TEST_F(FileSourceWindowTest, RangeRadiosAndTheStatementPreviewBoundary)
{
    ASSERT_TRUE(fixture::write_xlsx(path("data.xlsx")));
    ExcelSourceWindow w;
    next_file_ = path("data.xlsx");
    click(w, "excel按钮1");
    struct Radio {
        const char* radio;
        bool boxes, statement, fields;
    };
    // The radio for all records comes last, so its check also shows that boxes opened by the two
    // before it are locked again.
    const Radio radios[] = {
        {"excel范围单选框", true, false, true},
        {"excel_sql单选框", false, true, false},
        {"excel全部单选框", false, false, true},
    };
    for (const Radio& r : radios) {
        click(w, r.radio);
        EXPECT_EQ(find<QLineEdit>(w, "excel开始")->isEnabled(), r.boxes) << r.radio;
        EXPECT_EQ(find<QLineEdit>(w, "excel结束")->isEnabled(), r.boxes) << r.radio;
        EXPECT_EQ(find<QLineEdit>(w, "excel_sql编辑框")->isEnabled(), r.statement) << r.radio;
        EXPECT_EQ(find<QPushButton>(w, "excel按钮")->isEnabled(), r.statement) << r.radio;
        EXPECT_EQ(list(w, "字段名列表框")->isEnabled(), r.fields) << r.radio;
    }
    struct Statement {
        const char* least;  // quantities from 100 in steps of 3
        int rows;
    };
    // A workbook's statement preview shows 21 rows before its "......".
    const Statement statements[] = {{"112", 21}, {"109", 22}, {"175", 0}};
    click(w, "excel_sql单选框");
    auto* preview = find<QTreeWidget>(w, "excel超级框");
    for (const Statement& st : statements) {
        messages_.clear();
        type(w, "excel_sql编辑框", std::string("select qty from [fixture$] where qty >= ") + st.least);
        click(w, "excel按钮");
        // A statement that finds no row is a valid result: it shows an empty preview and a count
        // of 0, without a message.
        EXPECT_TRUE(messages_.empty()) << st.least;
        const std::vector<std::string> shown = column(preview, 0);
        // 21 rows show as 21 entries. 22 rows show 21 and the row of dots, so 22 entries, and the
        // last one tells the two cases apart from a full list.
        ASSERT_EQ(shown.size(), size_t(std::min(st.rows, 21) + (st.rows > 21 ? 1 : 0))) << st.least;
        if (st.rows > 0) {
            // Both limits that find rows are themselves quantities in the sheet, so the first row
            // shown equals the limit.
            EXPECT_EQ(shown.front(), st.least) << st.least;
        }
        if (st.rows > 21) {
            EXPECT_EQ(shown.back(), "......") << st.least;
        } else if (st.rows > 0) {
            EXPECT_NE(shown.back(), "......") << st.least;
        }
        EXPECT_EQ(label(w), "共有" + std::to_string(st.rows) + "条数据！") << st.least;
    }
}

// A path typed into the box after a connect, then OK pressed with the mouse: the lists
// show the file connected before, so OK refuses until the typed file is connected, and
// then keeps that file with its own fields.
TEST_F(FileSourceWindowTest, AnotherPathTypedAfterAConnectIsRefusedByOkUntilItIsConnected)
{
    // Both files of a kind have the same fields and rows. The lists look right for either, so only
    // the comparison of the paths can refuse the confirm.
    ASSERT_TRUE(fixture::write_xlsx(path("first.xlsx")));
    ASSERT_TRUE(fixture::write_xlsx(path("second.xlsx")));
    ASSERT_TRUE(fixture::write_dbase(path("first.dbf")));
    ASSERT_TRUE(fixture::write_dbase(path("second.dbf")));
    make_sqlite("first.db");
    make_sqlite("second.db");
    fs::copy_file(access_file("jet4-512-rows.mdb"), dir_ / "first.mdb");
    fs::copy_file(access_file("jet4-512-rows.mdb"), dir_ / "second.mdb");
    struct Case {
        const char* ext;
        std::function<SourceWindow*()> make;
        const char* connect;
        const char* fields;
        // Gives the stored path for the kind, as every kind keeps it in a member of its own.
        std::function<std::string(const DataSourceProps&)> stored_path;
    };
    const Case cases[] = {
        {"xlsx", [] { return new ExcelSourceWindow; }, "刷新按钮", "字段名列表框",
         [](const DataSourceProps& d) { return d.excel.path; }},
        {"mdb", [] { return new AccessSourceWindow; }, "连接按钮", "字段名列表框",
         [](const DataSourceProps& d) { return d.access.path; }},
        {"dbf", [] { return new DbfSourceWindow; }, "连接按钮", "字段列表框",
         [](const DataSourceProps& d) { return d.dbf.path; }},
        {"db", [] { return new SqliteSourceWindow; }, "连接", "字段名列表框",
         [](const DataSourceProps& d) { return d.sqlite.path; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ext);
        g_objects[1].shape.data_source = DataSourceProps{};
        messages_.clear();
        std::unique_ptr<SourceWindow> w(c.make());
        w->show();
        // Real key and mouse events need a window that is on screen; sent too early they could be
        // lost.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        auto* box = find<QLineEdit>(*w, "文件名编辑框");
        // Selecting the old text makes the new one replace it, and the Tab key moves the focus
        // away as it would for a user who has finished typing.
        const auto type_path = [&](const std::string& file) {
            box->setFocus();
            box->selectAll();
            QTest::keyClicks(box, QString::fromStdString(path(file)));
            QTest::keyClick(box, Qt::Key_Tab);
        };
        const auto connect_and_tick = [&] {
            QTest::mouseClick(find<QPushButton>(*w, c.connect), Qt::LeftButton);
            QListWidget* fields = list(*w, c.fields);
            ASSERT_GT(fields->count(), 0);
            fields->item(0)->setCheckState(Qt::Checked);
        };
        const std::string first = std::string("first.") + c.ext, second = std::string("second.") + c.ext;
        type_path(first);
        // An ASSERT inside a lambda leaves just the lambda. This wrapper stops the whole test, so
        // it does not go on with an empty field list.
        ASSERT_NO_FATAL_FAILURE(connect_and_tick());
        ASSERT_TRUE(messages_.empty()) << messages_.front().text;
        type_path(second);
        QTest::mouseClick(find<QPushButton>(*w, "确认"), Qt::LeftButton);
        EXPECT_TRUE(w->isVisible());
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(messages_[0].text, "请先连接数据库并选择表！");
        // The refused confirm must store neither file: not the typed one, which was never read,
        // nor the one connected before.
        EXPECT_EQ(g_objects[1].shape.data_source, DataSourceProps{});
        messages_.clear();
        // Connecting fills the list again without ticks, so the field has to be ticked a second
        // time before the confirm can pass.
        ASSERT_NO_FATAL_FAILURE(connect_and_tick());
        QTest::mouseClick(find<QPushButton>(*w, "确认"), Qt::LeftButton);
        EXPECT_EQ(w->result(), QDialog::Accepted);
        EXPECT_TRUE(messages_.empty()) << messages_.front().text;
        // The second path shows that the typed file was stored and not the one of the first
        // connect.
        EXPECT_EQ(c.stored_path(g_objects[1].shape.data_source), path(second));
    }
}

} // namespace
} // namespace kv::data::windows
