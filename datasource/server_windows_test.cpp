// The server source windows against a MariaDB server of the test's own and the
// ODBC drivers registered under the SQL Server, Oracle and DB2 names.
#include "data/counting.h"
#include "data/fetch.h"
#include "data/sources.h"
#include "datasource/server_source_window.h"
#include "datasource/source_panel.h"
#include "datasource/window_test_support.h"
#include "platform/ado/connection_string.h"
#include "platform/ado/db_connection.h"
#include "platform/ado/testing/private_mariadb.h"
#include "platform/ado/testing/private_odbc.h"
#include "platform/text/ui_text.h"
#include "platform/ui/qt_test_env.h"
#include "platform/ui/ui_state.h"

#include <QComboBox>
#include <QLabel>
#include <QStatusBar>

#include <QPointer>
#include <QTimer>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <memory>

namespace kv::data::windows {
namespace {

using kv::ado::testing::PrivateMariaDb;
using kv::ado::testing::PrivateOdbc;

// The rows of the SQLite fixture's goods table, as SQL both engines take.
std::string goods_rows(const std::string& table)
{
    // Builds one INSERT of 25 rows, so a single admin_sql call fills the table. Row i holds qty
    // 100 + 3i, gtin 12345678901231 + i and the name 商品i. The expected values in the tests follow
    // from this: record 3 is i = 2, giving 106, 12345678901233 and 商品2, and the last record is i =
    // 24 with qty 172. Changing the count or the formula shifts those literals.
    std::string sql = "INSERT INTO " + table + " VALUES ";
    for (int i = 0; i < 25; ++i)
        sql += std::string(i ? "," : "") + "(" + std::to_string(100 + 3 * i) + ",'" +
               std::to_string(12345678901231LL + i) + "','商品" + std::to_string(i) + "')";
    return sql;
}

// Runs the window tests against one MariaDB server and one ODBC setup shared by the whole suite.
// Each test drives a window by its widget names, confirms it and compares what lands in
// g_objects[1]. Since the tables outlive a test, a test that adds a table or view has to remove it
// again, or the checks on table lists and row counts elsewhere go wrong.
class ServerWindow : public testing::WindowTest {
protected:
    // Runs once before the first test. The statements are chained with &&, so the first one that
    // fails skips the rest and leaves started_ false. Nothing is asserted here; SetUp reports the
    // failure for each test. goods_old gets three rows and shares the beginning of its name with
    // goods, which the tests on exact table names rely on.
    static void SetUpTestSuite()
    {
        odbc_ = new PrivateOdbc;
        server_ = new PrivateMariaDb;
        started_ = server_->start();
        if (started_) {
            started_ = server_->admin_sql("CREATE TABLE kvtest.goods (qty INT, gtin VARCHAR(20), name VARCHAR(20)) "
                                          "CHARACTER SET utf8mb4") &&
                       server_->admin_sql(goods_rows("kvtest.goods")) &&
                       server_->admin_sql("CREATE TABLE kvtest.goods_old (qty INT, note VARCHAR(20))") &&
                       server_->admin_sql("INSERT INTO kvtest.goods_old VALUES (0,'old0'),(1,'old1'),(2,'old2')");
        }
    }
    // Releases the two in the reverse order of their creation and clears the pointers, as they are
    // static and outlive the fixture objects.
    static void TearDownTestSuite()
    {
        delete server_;
        delete odbc_;
        server_ = nullptr;
        odbc_ = nullptr;
    }
    // The base set-up comes first, then the state of the shared server is checked. A fatal failure
    // here makes GoogleTest skip the test body, so the tests can use server_ and odbc_ without
    // checking them again.
    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_TRUE(odbc_->ok()) << odbc_->error();
        ASSERT_TRUE(started_) << server_->error() << server_->log_tail();
    }

    // Types the five connection boxes but does not connect. Port 0 stands for the test server's
    // own port; another number sends the window elsewhere, as the closed port and silent server
    // cases do.
    void fill_mysql(QWidget& w, const std::string& password, int port = 0)
    {
        type(w, "服务器地址编辑框", server_->host());
        type(w, "用户名编辑框", server_->user());
        type(w, "密码编辑框", password);
        type(w, "数据库编辑框", server_->database());
        type(w, "端口编辑框", std::to_string(port ? port : server_->port()));
    }
    // Selects by the whole text, so "goods" does not pick "goods_old". A text that is not listed
    // leaves the current row as it was, without a failure, so a test that depends on the choice
    // has to check what the window shows afterwards. Choosing the row that is already current
    // emits no change signal.
    static void choose(QWidget& w, const char* list_name, const std::string& text)
    {
        auto* list = find<QListWidget>(w, list_name);
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().toStdString() == text)
                list->setCurrentRow(i);
    }
    static std::vector<std::string> items(QWidget& w, const char* list_name)
    {
        std::vector<std::string> out;
        auto* list = find<QListWidget>(w, list_name);
        for (int i = 0; i < list->count(); ++i)
            out.push_back(list->item(i)->text().toStdString());
        return out;
    }
    // Ticks fields without making them current, which is a separate act: ticks decide the fields
    // that are stored, the current row decides what is previewed. Rows count from zero and must
    // exist, as item() gives null beyond the end. The Oracle window names its list differently and
    // passes that name.
    static void tick(QWidget& w, std::initializer_list<int> rows, const char* list_name = "字段名列表框")
    {
        auto* fields = find<QListWidget>(w, list_name);
        for (int r : rows)
            fields->item(r)->setCheckState(Qt::Checked);
    }
    static std::string status_text(QWidget& w, const char* name)
    {
        return find<QStatusBar>(w, name)->currentMessage().toStdString();
    }
    // The messages and status texts of a test hold no password.
    void expect_no_secret(QWidget& w, const char* status, const std::string& secret)
    {
        // Looks for the secret in the message boxes gathered so far and in the status bar, not in
        // the entry boxes, which are expected to keep what was typed. Call it before messages_ is
        // cleared, or the texts shown earlier go unchecked.
        for (const auto& m : messages_)
            EXPECT_EQ(m.text.find(secret), std::string::npos) << m.text;
        EXPECT_EQ(status_text(w, status).find(secret), std::string::npos);
    }
    // The connection text for reaching the same MariaDB server through ODBC. Only the password
    // goes through escape_connection_value, so that characters with a meaning in a connection
    // string stay part of its value.
    std::string mariadb_odbc_string() const
    {
        return "Driver={MySQL ODBC 8.0 Unicode Driver};Server=127.0.0.1;Port=" + std::to_string(server_->port()) +
               ";Database=kvtest;UID=korvell;PWD=" + kv::ado::escape_connection_value(server_->password()) + ";";
    }

    // Static because GoogleTest makes a new fixture object for each test, while the server and the
    // drivers are to start only once. SetUpTestSuite creates both objects and TearDownTestSuite
    // deletes them.
    static PrivateMariaDb* server_;
    static PrivateOdbc* odbc_;
    static bool started_;
};

PrivateMariaDb* ServerWindow::server_ = nullptr;
PrivateOdbc* ServerWindow::odbc_ = nullptr;
bool ServerWindow::started_ = false;

TEST_F(ServerWindow, MySqlConnectsWithTheHardPasswordStoresARangeAndPrintsTheSameValues)
{
    {
        // The window lives in an inner scope, so it is destroyed before the stored source is
        // compared. What the checks below find has to be in g_objects and cannot come from the
        // open window.
        MySqlSourceWindow w;
        EXPECT_EQ(find<QLineEdit>(w, "密码编辑框")->echoMode(), QLineEdit::Password);
        EXPECT_FALSE(find<QWidget>(w, "分组框2")->isEnabled()) << "no lists before the server answers";
        fill_mysql(w, server_->password());
        click(w, "连接");
        for (const char* group : {"分组框2", "分组框3", "分组框4"})
            EXPECT_TRUE(find<QWidget>(w, group)->isEnabled()) << group;
        // GoogleTest evaluates the streamed text only when the check fails, so front() is not
        // called on an empty list.
        EXPECT_TRUE(messages_.empty()) << messages_.front().text;
        const auto tables = items(w, "表名列表框");
        EXPECT_NE(std::find(tables.begin(), tables.end(), "goods"), tables.end());
        EXPECT_NE(std::find(tables.begin(), tables.end(), "goods_old"), tables.end());
        choose(w, "表名列表框", "goods");
        EXPECT_EQ(items(w, "字段名列表框"), (std::vector<std::string>{"qty", "gtin", "name"}));
        tick(w, {0, 2});
        // Row 2 is the name field, and making it current is what fills the preview. Of the 25
        // records 20 are shown, followed by a "......" row saying that more exist, which makes the
        // 21 items.
        find<QListWidget>(w, "字段名列表框")->setCurrentRow(2);
        auto* preview = find<QTreeWidget>(w, "MYSQL超级框");
        ASSERT_EQ(preview->topLevelItemCount(), 21);
        EXPECT_EQ(preview->topLevelItem(0)->text(0).toStdString(), "商品0");
        EXPECT_EQ(preview->topLevelItem(20)->text(0), "......");

        click(w, "范围单选框mysql");
        // Choosing the range fills its end with the table's record count. The limits are
        // inclusive, so 3 to 10 gives 10 - 3 + 1 = 8 records.
        EXPECT_EQ(find<QLineEdit>(w, "结束mysql")->text(), "25");
        type(w, "开始mysql", "3");
        type(w, "结束mysql", "10");
        EXPECT_EQ(find<QLabel>(w, "数量标签")->text().toStdString(), "共: 8 条记录");
        ASSERT_TRUE(w.confirm());
        expect_no_secret(w, "my状态条1", server_->password());
    }
    DataSourceProps expected;
    expected.kind = SRC_MYSQL;
    expected.mysql.server = server_->host();
    expected.mysql.user = server_->user();
    expected.mysql.password = server_->password();
    expected.mysql.database = server_->database();
    expected.mysql.port = server_->port();
    expected.mysql.table = "goods";
    expected.mysql.field_indexes = {0, 2};
    // The stored form keeps the range as text, the ticked fields as indexes from zero and their
    // names beside them. record_count counts the range, not the table. first_record is taken from
    // the start of the range, here record 3, and holds all three columns although only qty and
    // name are ticked.
    expected.mysql.range = "3-10";
    expected.field_names = {"qty", "name"};
    expected.record_count = 8;
    expected.first_record = {"106", "12345678901233", "商品2"};
    const DataSourceProps stored = g_objects[1].shape.data_source;
    EXPECT_EQ(stored.kind, expected.kind);
    EXPECT_EQ(stored.mysql, expected.mysql);
    EXPECT_EQ(stored.field_names, expected.field_names);
    EXPECT_EQ(stored.record_count, expected.record_count);
    EXPECT_EQ(stored.first_record, expected.first_record);

    // The print run reads the same record through the layer.
    LabelObject text;
    text.name = "t1";
    text.shape.kind = OBJ_TEXT;
    text.shape.text.content_mode = CONTENT_FIELD;
    text.shape.text.binding.source_name = g_objects[1].name;
    // The position counts from one within the stored fields {qty, name}, not within the table's
    // columns, so 2 means name.
    text.shape.text.binding.field_position = 2;
    g_objects.push_back(text);
    // The records are counted and the run prepared before anything is fetched. The new text was
    // appended last, so g_objects.size() is its number. The row counts from one within the range
    // 3-10: row 1 is record 3, 商品2, and row 8 is record 10, 商品9.
    count_all_source_records();
    prepare_print_run();
    const FetchResult first = fetch_field_value(g_objects.size(), 1, false);
    EXPECT_EQ(int(first.status), int(FetchStatus::ok));
    EXPECT_EQ(first.text, "商品2");
    EXPECT_EQ(fetch_field_value(g_objects.size(), 8, false).text, "商品9");
    close_source_connections();

    // Opened again, the window connects and shows what was stored.
    MySqlSourceWindow again;
    // No button is clicked here: the constructor itself connects with the stored settings, then
    // restores the table, the ticks and the range. Item 2 is ticked because the stored index is 2,
    // although name is the second stored field.
    EXPECT_EQ(find<QLineEdit>(again, "密码编辑框")->text().toStdString(), server_->password());
    EXPECT_EQ(find<QListWidget>(again, "表名列表框")->currentItem()->text(), "goods");
    EXPECT_EQ(find<QListWidget>(again, "字段名列表框")->item(2)->checkState(), Qt::Checked);
    EXPECT_TRUE(find<QRadioButton>(again, "范围单选框mysql")->isChecked());
    EXPECT_EQ(find<QLineEdit>(again, "开始mysql")->text(), "3");
    EXPECT_EQ(find<QLineEdit>(again, "结束mysql")->text(), "10");
}

// Another database or connection text typed after the connect: OK refuses until it is
// connected, so that the label never keeps one server's fields under another's name.
TEST_F(ServerWindow, ABoxChangedAfterTheConnectIsRefusedByOkUntilItIsConnected)
{
    {
        MySqlSourceWindow w;
        fill_mysql(w, server_->password());
        click(w, "连接");
        ASSERT_TRUE(messages_.empty()) << messages_.front().text;
        choose(w, "表名列表框", "goods");
        tick(w, {0});
        // "mysql" is a database this server has, so the refusal comes from the box differing from
        // what was connected, not from a name that cannot be opened.
        type(w, "数据库编辑框", "mysql");
        EXPECT_FALSE(w.confirm());
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(messages_[0].text, "请先连接数据库并选择表！");
        EXPECT_EQ(g_objects[1].shape.data_source, DataSourceProps{});
        messages_.clear();
        // Typing the connected name back is enough; no second connect is needed. The window
        // compares the present contents of the boxes with those it connected with, so it is the
        // difference that counts and not the fact of an edit.
        type(w, "数据库编辑框", server_->database());
        EXPECT_TRUE(w.confirm()) << (messages_.empty() ? "" : messages_.front().text);
        EXPECT_EQ(g_objects[1].shape.data_source.mysql.database, server_->database());
    }
    // Clears the source stored by the MySQL window, so that the custom window opens empty and the
    // last check can tell that the refused confirm stored nothing.
    g_objects[1].shape.data_source = DataSourceProps{};
    messages_.clear();
    CustomSourceWindow w;
    type(w, "连接文本编辑框", mariadb_odbc_string());
    click(w, "自定义连接");
    ASSERT_TRUE(messages_.empty()) << messages_.front().text;
    choose(w, "表名列表框", "goods");
    tick(w, {0});
    // The added option leads to the same server and database, yet OK refuses: a connection text is
    // compared as text, not by where it leads.
    type(w, "连接文本编辑框", mariadb_odbc_string() + "Option=3;");
    EXPECT_FALSE(w.confirm());
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text, "请先连接数据库并选择表！");
    EXPECT_EQ(g_objects[1].shape.data_source, DataSourceProps{});
}

TEST_F(ServerWindow, MySqlAllRecordsAndAStatementThatRan)
{
    MySqlSourceWindow w;
    fill_mysql(w, server_->password());
    click(w, "连接");
    choose(w, "表名列表框", "goods_old");
    tick(w, {1});
    click(w, "全部单选框mysql");
    EXPECT_EQ(find<QLabel>(w, "数量标签")->text().toStdString(), "共: 3 条记录");

    click(w, "sql单选框1");
    // qty is 100 + 3i, so qty > 160 begins at i = 21 and leaves 163, 166, 169 and 172. The
    // statement names the columns in another order than the table does, which shows that titles
    // and columns follow the result: qty is column 1 here.
    type(w, "sql编辑框", "select name, qty from goods where qty > 160 order by qty");
    click(w, "mysql按钮");
    auto* preview = find<QTreeWidget>(w, "MYSQL超级框");
    EXPECT_EQ(preview->headerItem()->text(0), "name");
    EXPECT_EQ(column(preview, 1), (std::vector<std::string>{"163", "166", "169", "172"}));

    // A statement typed after the run is not stored with the run's columns.
    type(w, "sql编辑框", "select qty from goods");
    EXPECT_FALSE(w.confirm());
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_.back().text, "请先执行Sql语句！");
    EXPECT_EQ(g_objects[1].shape.data_source.kind, SRC_NONE);

    // The text equals the one that ran first, but the test runs it again before confirming, so
    // that the stored columns come from a run of exactly the text in the box.
    type(w, "sql编辑框", "select name, qty from goods where qty > 160 order by qty");
    click(w, "mysql按钮");
    ASSERT_TRUE(w.confirm());
    const DataSourceProps& stored = g_objects[1].shape.data_source;
    // A statement is stored in the range field behind the prefix "sql|", which tells it from a
    // range such as "3-10". The field indexes then refer to the columns of the result, and both
    // are stored although the test ticked none of them after the run.
    EXPECT_EQ(stored.mysql.range, "sql|select name, qty from goods where qty > 160 order by qty");
    EXPECT_EQ(stored.field_names, (std::vector<std::string>{"name", "qty"}));
    EXPECT_EQ(stored.mysql.field_indexes, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(stored.record_count, 4);
    EXPECT_EQ(stored.first_record, (std::vector<std::string>{"商品21", "163"}));
}

TEST_F(ServerWindow, MySqlRefusesAClosedPortAWrongPasswordAndAStatementTheLayerRefuses)
{
    const std::string wrong = server_->password() + "x";
    struct Case {
        const char* what;
        std::string password;
        int port;
    };
    // In the first case the password is right and nothing listens on the port; in the second the
    // server answers and turns the login down. Both have to end in the same message, and port 0
    // makes fill_mysql use the real port.
    const Case cases[] = {
        {"closed port", server_->password(), kv::ado::testing::free_local_port()},
        {"wrong password", wrong, 0},
    };
    for (const Case& c : cases) {
        messages_.clear();
        MySqlSourceWindow w;
        fill_mysql(w, c.password, c.port);
        click(w, "连接");
        ASSERT_EQ(messages_.size(), 1u) << c.what;
        EXPECT_EQ(messages_[0].icon, ui::MessageIcon::Error) << c.what;
        EXPECT_EQ(messages_[0].text, "数据库连接失败！") << c.what;
        EXPECT_NE(status_text(w, "my状态条1").find("数据库连接失败"), std::string::npos) << c.what;
        expect_no_secret(w, "my状态条1", c.password);
        // The entries stay; confirming asks for a connection and keeps the window.
        EXPECT_EQ(find<QLineEdit>(w, "密码编辑框")->text().toStdString(), c.password);
        EXPECT_FALSE(w.confirm()) << c.what;
        // back() is used because the connect has already left its own message at the front.
        // result() staying 0 shows that the dialog was not accepted, so the user can correct the
        // entries and try again.
        EXPECT_EQ(messages_.back().text, "请先连接数据库并选择表！");
        EXPECT_EQ(w.result(), 0) << c.what;
    }
    // A stored source keeps its kind and settings after a refused confirm.
    DataSourceProps d;
    d.kind = SRC_MYSQL;
    d.mysql.server = server_->host();
    d.mysql.user = server_->user();
    d.mysql.password = wrong;
    d.mysql.database = server_->database();
    d.mysql.port = server_->port();
    d.mysql.table = "goods";
    g_objects[1].shape.data_source = d;
    messages_.clear();
    // The constructor connects with the stored wrong password, which accounts for the one message
    // before any click. The refused confirm must then leave the stored settings as they were, or
    // opening a label while its server is unreachable would lose its source.
    MySqlSourceWindow stored;
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_FALSE(stored.confirm());
    EXPECT_EQ(g_objects[1].shape.data_source, d);

    // Statements the layer refuses are refused here too.
    g_objects[1].shape.data_source = DataSourceProps{};
    messages_.clear();
    MySqlSourceWindow w;
    fill_mysql(w, server_->password());
    click(w, "连接");
    click(w, "sql单选框1");
    // goods is shared by the suite and other tests count its 25 records, so a delete that reached
    // the server would show up there as well. As no statement has run, confirm has no columns to
    // store and refuses too.
    type(w, "sql编辑框", "delete from goods");
    click(w, "mysql按钮");
    ASSERT_EQ(messages_.size(), 1u) << (messages_.empty() ? "" : messages_.front().text + " / " + messages_.back().text);
    EXPECT_EQ(messages_[0].text, "执行Sql语句错误！");
    EXPECT_FALSE(w.confirm());
}

TEST_F(ServerWindow, ADroppedTableIsRefusedAtConfirmAndOnReopening)
{
    ASSERT_TRUE(server_->admin_sql("CREATE TABLE kvtest.gone (a INT, b VARCHAR(5))"));
    ASSERT_TRUE(server_->admin_sql("INSERT INTO kvtest.gone VALUES (1,'x'),(2,'y')"));
    {
        MySqlSourceWindow w;
        fill_mysql(w, server_->password());
        click(w, "连接");
        choose(w, "表名列表框", "gone");
        tick(w, {0, 1});
        ASSERT_TRUE(messages_.empty());
        // Dropped behind the window's back, while its lists and ticks still show the table. The
        // refusal therefore proves that confirm reads the table again instead of relying on what
        // was listed at connect.
        ASSERT_TRUE(server_->admin_sql("DROP TABLE kvtest.gone"));
        EXPECT_FALSE(w.confirm());
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(messages_[0].text, "数据表无法读取，请重新连接！");
        EXPECT_EQ(g_objects[1].shape.data_source.kind, SRC_NONE);
    }
    // A stored source whose table is gone opens connected and says so.
    DataSourceProps d;
    d.kind = SRC_MYSQL;
    d.mysql.server = server_->host();
    d.mysql.user = server_->user();
    d.mysql.password = server_->password();
    d.mysql.database = server_->database();
    d.mysql.port = server_->port();
    d.mysql.table = "gone";
    g_objects[1].shape.data_source = d;
    messages_.clear();
    // Here the connect succeeds and only the table cannot be found, so the message is a warning
    // and not the error of a failed connect. No table becomes current: falling back to the first
    // one, as a fresh connect does, would let OK quietly replace the stored table with another.
    MySqlSourceWindow w;
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].icon, ui::MessageIcon::Warning);
    EXPECT_EQ(status_text(w, "my状态条1"), " 取字段列表失败！");
    EXPECT_EQ(find<QListWidget>(w, "表名列表框")->currentItem(), nullptr);
    EXPECT_FALSE(w.confirm());
    EXPECT_EQ(g_objects[1].shape.data_source, d);
}

// In an English UI the counts stand a word apart, as a statement's counts do.
TEST_F(ServerWindow, MySqlTableCountsKeepTheirWordsApartInAnEnglishUi)
{
    // Texts without an entry come back unchanged, so the widgets' other texts stay as they are.
    // The English pieces carry no blank next to the number, which means the window has to put one
    // there: " The table has", 3 and "fields!" become " The table has 3 fields!".
    text::set_ui_translator([](const std::string& t) {
        const std::map<std::string, std::string> english = {
            {" 连接表共有", " The table has"}, {"个字段！", "fields!"}, {"共有", "Total"}, {"条数据！", "rows!"}};
        const auto it = english.find(t);
        return it == english.end() ? t : it->second;
    });
    // The translator is global to the process, so it is removed in a destructor, which also runs
    // when a check leaves the test early. Declared before the window, it is destroyed after it.
    struct Untranslate {
        ~Untranslate() { text::set_ui_translator(nullptr); }
    } untranslate;
    MySqlSourceWindow w;
    fill_mysql(w, server_->password());
    click(w, "连接");
    EXPECT_EQ(status_text(w, "my状态条1"), " The table has 3 fields!");
    find<QListWidget>(w, "字段名列表框")->setCurrentRow(0);
    EXPECT_EQ(find<QLabel>(w, "数量标签")->text().toStdString(), "Total 25 rows!");
}

// Connecting lists what the server's table list holds, its views too, then the fields
// of the first table, and says how many; a field is previewed only when it is
// clicked, and the preview tells the rows it read.
TEST_F(ServerWindow, MySqlConnectListsViewsAndTheFirstTablesFieldsAndPreviewsNothingYet)
{
    ASSERT_TRUE(server_->admin_sql("CREATE VIEW kvtest.goods_view AS SELECT name, qty FROM kvtest.goods"));
    // Drops the view even when a fatal check ends the test early. A view left behind would appear
    // in the later custom connection test, which expects exactly goods and goods_old. Being
    // declared before the window, this guard runs after the window has gone.
    struct DropView {
        PrivateMariaDb* server;
        ~DropView() { server->admin_sql("DROP VIEW IF EXISTS kvtest.goods_view"); }
    } drop_view{server_};
    MySqlSourceWindow w;
    fill_mysql(w, server_->password());
    // The second round connects again in the same window, with a statement chosen and typed at the
    // end of the first. The same checks have to hold, so a connect must reset the record choice,
    // the field selection, the preview and the count, and must not add the tables to the list
    // twice.
    for (int round = 0; round < 2; ++round) {
        click(w, "连接");
        EXPECT_TRUE(messages_.empty()) << round << ": " << (messages_.empty() ? "" : messages_[0].text);
        const auto tables = items(w, "表名列表框");
        EXPECT_EQ(tables.front(), "goods") << round;
        EXPECT_NE(std::find(tables.begin(), tables.end(), "goods_old"), tables.end()) << round;
        EXPECT_NE(std::find(tables.begin(), tables.end(), "goods_view"), tables.end()) << round;
        auto* table_list = find<QListWidget>(w, "表名列表框");
        EXPECT_EQ(table_list->currentRow(), 0) << round;
        EXPECT_EQ(table_list->item(0)->checkState(), Qt::Checked) << round;
        EXPECT_TRUE(table_list->isEnabled()) << round;
        EXPECT_EQ(items(w, "字段名列表框"), (std::vector<std::string>{"qty", "gtin", "name"})) << round;
        EXPECT_EQ(status_text(w, "my状态条1"), " 连接表共有3个字段！") << round;
        EXPECT_EQ(find<QListWidget>(w, "字段名列表框")->currentRow(), -1) << round;
        EXPECT_EQ(find<QTreeWidget>(w, "MYSQL超级框")->topLevelItemCount(), 0) << round;
        EXPECT_EQ(find<QLabel>(w, "数量标签")->text().toStdString(), "共: 0 条记录") << round;
        EXPECT_TRUE(find<QRadioButton>(w, "全部单选框mysql")->isChecked()) << round;
        EXPECT_FALSE(find<QLineEdit>(w, "sql编辑框")->isEnabled()) << round;
        // A statement chosen before the second connect: it starts again from all records.
        click(w, "sql单选框1");
        type(w, "sql编辑框", "select qty from goods");
    }

    // The loop ends with the statement option chosen, so the window is put back to all records
    // before a table is picked.
    click(w, "全部单选框mysql");
    choose(w, "表名列表框", "goods_view");
    EXPECT_EQ(items(w, "字段名列表框"), (std::vector<std::string>{"name", "qty"}));
    EXPECT_EQ(status_text(w, "my状态条1"), " 连接表共有2个字段！");
    find<QListWidget>(w, "字段名列表框")->setCurrentRow(1);
    auto* preview = find<QTreeWidget>(w, "MYSQL超级框");
    // The view lists name before qty, so row 1 is qty here while it is gtin in goods. The preview
    // stops at 20 rows and its marker, but the label gives the full count of 25. first_record
    // below keeps both columns of the view although only name is ticked.
    ASSERT_EQ(preview->topLevelItemCount(), 21);
    EXPECT_EQ(preview->headerItem()->text(0), "qty");
    EXPECT_EQ(preview->topLevelItem(0)->text(0), "100");
    EXPECT_EQ(find<QLabel>(w, "数量标签")->text().toStdString(), "共有25条数据！");
    tick(w, {0});
    ASSERT_TRUE(w.confirm());
    const DataSourceProps& stored = g_objects[1].shape.data_source;
    EXPECT_EQ(stored.mysql.table, "goods_view");
    EXPECT_EQ(stored.field_names, std::vector<std::string>{"name"});
    EXPECT_EQ(stored.record_count, 25);
    EXPECT_EQ(stored.first_record, (std::vector<std::string>{"商品0", "100"}));
}

// A database without tables lists none, and the fields of no table cannot be listed.
TEST_F(ServerWindow, MySqlConnectToADatabaseWithoutTablesSaysTheFieldsCouldNotBeListed)
{
    ASSERT_TRUE(server_->admin_sql("CREATE DATABASE IF NOT EXISTS kvempty"));
    ASSERT_TRUE(server_->admin_sql("GRANT ALL ON kvempty.* TO 'korvell'@'127.0.0.1'"));
    ASSERT_TRUE(server_->admin_sql("GRANT ALL ON kvempty.* TO 'korvell'@'localhost'"));
    MySqlSourceWindow w;
    fill_mysql(w, server_->password());
    // Replaces the database typed by fill_mysql, so this must come after it and before the click.
    // The connect itself succeeds, hence no message box; only the status bar tells that there were
    // no fields to list.
    type(w, "数据库编辑框", "kvempty");
    click(w, "连接");
    EXPECT_TRUE(messages_.empty()) << (messages_.empty() ? "" : messages_[0].text);
    EXPECT_TRUE(items(w, "表名列表框").empty());
    EXPECT_TRUE(items(w, "字段名列表框").empty());
    EXPECT_EQ(status_text(w, "my状态条1"), " 取字段列表失败！");
}

TEST_F(ServerWindow, CustomStringsOfTwoDriversGiveTheSameFieldsAndRows)
{
    ASSERT_TRUE(odbc_->has_mariadb() && odbc_->has_sqlite())
        << "odbc-mariadb or libsqliteodbc is not installed (scripts/install-deps.sh installs it)";
    const std::string sqlite = make_sqlite("data.sdb");
    struct Seen {
        std::vector<std::string> tables;
        std::vector<std::string> fields;
        std::vector<std::string> values;
        DataSourceProps stored;
    };
    // Takes one connection text through the whole window and returns what was seen, so that two
    // drivers can be compared. The checks inside are EXPECT ones, because the ASSERT macros return
    // without a value and do not compile in a lambda that returns Seen. The stored source is
    // cleared first, so that the second run does not open with the first one's settings.
    auto run = [&](const std::string& connection) {
        Seen seen;
        g_objects[1].shape.data_source = DataSourceProps{};
        CustomSourceWindow w;
        type(w, "连接文本编辑框", connection);
        click(w, "自定义连接");
        EXPECT_TRUE(messages_.empty()) << connection << ": " << status_text(w, "自定义状态条");
        seen.tables = items(w, "表名列表框");
        choose(w, "表名列表框", "goods");
        seen.fields = items(w, "字段名列表框");
        find<QListWidget>(w, "字段名列表框")->setCurrentRow(1);
        seen.values = column(find<QTreeWidget>(w, "自定义超级框"), 0);
        tick(w, {1, 2});
        click(w, "范围单选框zdy");
        type(w, "开始zdy", "4");
        type(w, "结束zdy", "6");
        EXPECT_TRUE(w.confirm()) << connection;
        seen.stored = g_objects[1].shape.data_source;
        return seen;
    };
    const Seen maria = run(mariadb_odbc_string());
    const Seen lite = run("Driver={SQLite3 ODBC Driver};Database=" + sqlite + ";");
    // Only the tables of the string's own database, none of the server's others.
    EXPECT_EQ(maria.tables, (std::vector<std::string>{"goods", "goods_old"}));
    EXPECT_EQ(lite.tables, (std::vector<std::string>{"goods", "goods_old", "empty_t"}));
    EXPECT_EQ(maria.fields, (std::vector<std::string>{"qty", "gtin", "name"}));
    EXPECT_EQ(maria.fields, lite.fields);
    // 20 of the 25 gtin values and the "......" row. Checking the size first keeps two equally
    // empty previews from passing as equal.
    ASSERT_EQ(maria.values.size(), 21u);
    EXPECT_EQ(maria.values, lite.values);
    EXPECT_EQ(maria.stored.field_names, (std::vector<std::string>{"gtin", "name"}));
    EXPECT_EQ(maria.stored.field_names, lite.stored.field_names);
    // The range 4-6 starts at record 4, which is i = 3: 100 + 9 = 109, 12345678901234 and 商品3. It
    // holds three records, and the first one is kept with all its columns although qty is not
    // ticked.
    EXPECT_EQ(maria.stored.first_record, (std::vector<std::string>{"109", "12345678901234", "商品3"}));
    EXPECT_EQ(maria.stored.first_record, lite.stored.first_record);
    EXPECT_EQ(maria.stored.record_count, 3);
    EXPECT_EQ(lite.stored.custom.connection, "Driver={SQLite3 ODBC Driver};Database=" + sqlite + ";");
    EXPECT_EQ(lite.stored.custom.table, "goods");
    EXPECT_EQ(lite.stored.custom.range, "4-6");
    EXPECT_EQ(lite.stored.custom.field_indexes, (std::vector<int32_t>{1, 2}));
}

TEST_F(ServerWindow, CustomReopensItsTableByExactNameAndRefusesABadString)
{
    ASSERT_TRUE(odbc_->has_sqlite()) << "libsqliteodbc is not installed (scripts/install-deps.sh installs it)";
    const std::string sqlite = make_sqlite("data.sdb");
    DataSourceProps d;
    d.kind = SRC_CUSTOM;
    d.custom.connection = "Driver={SQLite3 ODBC Driver};Database=" + sqlite + ";";
    d.custom.table = "goods_old";
    d.custom.field_indexes = {1};
    {
        g_objects[1].shape.data_source = d;
        CustomSourceWindow w;
        EXPECT_EQ(find<QListWidget>(w, "表名列表框")->currentItem()->text(), "goods_old");
        EXPECT_EQ(items(w, "字段名列表框"), (std::vector<std::string>{"qty", "note"}));
        EXPECT_EQ(find<QListWidget>(w, "字段名列表框")->item(1)->checkState(), Qt::Checked);
    }
    // A stored name that only begins a listed one picks nothing.
    d.custom.table = "goods_o";
    g_objects[1].shape.data_source = d;
    messages_.clear();
    {
        CustomSourceWindow w;
        EXPECT_EQ(find<QListWidget>(w, "表名列表框")->currentItem(), nullptr);
        EXPECT_EQ(find<QListWidget>(w, "字段名列表框")->count(), 0);
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_FALSE(w.confirm());
        EXPECT_EQ(g_objects[1].shape.data_source, d);
    }
    // A string no driver takes.
    g_objects[1].shape.data_source = DataSourceProps{};
    messages_.clear();
    CustomSourceWindow w;
    // The text carries a password, so that the failure can be checked for not repeating it in the
    // message or the status bar. The entry box still keeps the text as typed.
    type(w, "连接文本编辑框", "Driver={No Such Driver};PWD=s3cret;");
    click(w, "自定义连接");
    ASSERT_EQ(messages_.size(), 1u) << (messages_.empty() ? "" : messages_.front().text + " / " + messages_.back().text);
    EXPECT_EQ(messages_[0].text, "数据库连接失败！");
    expect_no_secret(w, "自定义状态条", "s3cret");
    EXPECT_EQ(find<QLineEdit>(w, "连接文本编辑框")->text(), "Driver={No Such Driver};PWD=s3cret;");
}

TEST_F(ServerWindow, CustomAnotherTableShowsNoTitleOfTheTableBefore)
{
    ASSERT_TRUE(odbc_->has_sqlite()) << "libsqliteodbc is not installed (scripts/install-deps.sh installs it)";
    const std::string sqlite = make_sqlite("data.sdb");
    CustomSourceWindow w;
    type(w, "连接文本编辑框", "Driver={SQLite3 ODBC Driver};Database=" + sqlite + ";");
    click(w, "自定义连接");
    choose(w, "表名列表框", "goods");
    // Previewing gtin first gives the preview a title that goods_old does not have. After the
    // change of table the title must go together with the rows, since no field of the new table is
    // current yet.
    find<QListWidget>(w, "字段名列表框")->setCurrentRow(1);
    auto* preview = find<QTreeWidget>(w, "自定义超级框");
    ASSERT_EQ(preview->headerItem()->text(0), "gtin");
    choose(w, "表名列表框", "goods_old");
    EXPECT_EQ(items(w, "字段名列表框"), (std::vector<std::string>{"qty", "note"}));
    EXPECT_NE(preview->headerItem()->text(0), "gtin");
    EXPECT_EQ(preview->topLevelItemCount(), 0);
}

// SQL Server, Oracle and DB2 reach the fixture through the drivers registered
// under their names; the strings they open are the kinds' own.
TEST_F(ServerWindow, SqlServerOracleAndDb2OpenTheirStringsAndPreviewTheFixture)
{
    ASSERT_TRUE(odbc_->has_sqlite()) << "libsqliteodbc is not installed (scripts/install-deps.sh installs it)";
    const std::string sqlite = make_sqlite("data.sdb");
    // One row per window: how to make it, what to type, its widget names and the expected
    // connection string. string_of builds that string again from the stored settings after
    // confirm, so the comparison covers both the storing and the building. An oracle_version of -1
    // means the window has no version list.
    struct Case {
        const char* what;
        std::function<std::unique_ptr<TableSourceWindow>()> make;
        std::vector<std::pair<const char*, std::string>> boxes;
        int oracle_version;
        const char* connect;
        const char* tables;
        const char* fields;
        const char* preview;
        std::function<std::string(const DataSourceProps&)> string_of;
        std::string golden;
    };
    // Each case types the path of the SQLite file as its database, which is how the drivers
    // registered under these names reach the fixture. Oracle appears twice because the version
    // choice changes the provider: index 0 gives msdaora.1 and index 3 gives OraOLEDB.Oracle. The
    // DB2 case types no port, and its string is expected to carry 50000.
    const Case cases[] = {
        {"sql server", [] { return std::make_unique<SqlServerSourceWindow>(); },
         {{"服务器地址编辑框", "srv"}, {"数据库编辑框", sqlite}, {"用户名编辑框", "sa"}, {"密码编辑框", "pw"}}, -1,
         "连接", "表名列表框", "字段名列表框", "SQLsever超级框",
         [](const DataSourceProps& p) {
             return kv::ado::sql_server_odbc_connection_string(p.sql_server.server, p.sql_server.database,
                                                               p.sql_server.user, p.sql_server.password);
         },
         "driver={sql server};server=srv;database=" + sqlite + ";uid=sa;pwd=pw"},
        {"oracle 8.05", [] { return std::make_unique<OracleSourceWindow>(); },
         {{"oracle数据库编辑框", sqlite}, {"oracle用户名编辑框", "scott"}, {"oracle密码编辑框", "tiger"}}, 0,
         "oracle连接", "Oracle表名列表框", "Oracle字段名列表框", "Oracle超级框",
         [](const DataSourceProps& p) { return build_oracle_connection_string(p.oracle); },
         "Provider=msdaora.1;Data Source=" + sqlite + ";User ID=scott;Password=tiger;"},
        {"oracle 10g", [] { return std::make_unique<OracleSourceWindow>(); },
         {{"oracle数据库编辑框", sqlite}, {"oracle用户名编辑框", "scott"}, {"oracle密码编辑框", "tiger"}}, 3,
         "oracle连接", "Oracle表名列表框", "Oracle字段名列表框", "Oracle超级框",
         [](const DataSourceProps& p) { return build_oracle_connection_string(p.oracle); },
         "Provider=OraOLEDB.Oracle;Data Source=" + sqlite + ";User Id=scott;Password=tiger;"},
        {"db2", [] { return std::make_unique<Db2SourceWindow>(); },
         {{"服务器地址编辑框", "host1"}, {"用户名编辑框", "db2inst1"}, {"密码编辑框", "pw"}, {"数据库编辑框", sqlite}}, -1,
         "DB2连接按钮", "表名列表框", "字段名列表框", "DB2超级框",
         [](const DataSourceProps& p) { return build_db2_connection_string(p.db2); },
         "Driver={IBM DB2 ODBC DRIVER};Database=" + sqlite +
             ";Hostname=host1;Port=50000;Protocol=TCPIP;Uid=db2inst1;Pwd=pw;"},
    };
    for (const Case& c : cases) {
        messages_.clear();
        g_objects[1].shape.data_source = DataSourceProps{};
        auto w = c.make();
        for (const auto& [name, value] : c.boxes)
            type(*w, name, value);
        // The version is set before the connect, together with the other entries, so that the
        // connection is made with the choice that is stored later.
        if (c.oracle_version >= 0)
            find<QComboBox>(*w, "版本组合框")->setCurrentIndex(c.oracle_version);
        click(*w, c.connect);
        EXPECT_TRUE(messages_.empty()) << c.what << ": " << (messages_.empty() ? "" : messages_[0].text);
        const auto tables = items(*w, c.tables);
        EXPECT_NE(std::find(tables.begin(), tables.end(), "goods"), tables.end()) << c.what;
        choose(*w, c.tables, "goods");
        EXPECT_EQ(items(*w, c.fields), (std::vector<std::string>{"qty", "gtin", "name"})) << c.what;
        find<QListWidget>(*w, c.fields)->setCurrentRow(0);
        const auto values = column(find<QTreeWidget>(*w, c.preview), 0);
        // Oracle samples 21 rows, the others 20; then the row that says more follow.
        const size_t shown = std::string(c.connect) == "oracle连接" ? 21 : 20;
        ASSERT_EQ(values.size(), shown + 1) << c.what;
        EXPECT_EQ(values[0], "100") << c.what;
        EXPECT_EQ(values[shown], "......") << c.what;
        tick(*w, {0}, c.fields);
        ASSERT_TRUE(w->confirm()) << c.what;
        const DataSourceProps& stored = g_objects[1].shape.data_source;
        EXPECT_EQ(source_table_name(stored), "goods") << c.what;
        EXPECT_EQ(stored.field_names, std::vector<std::string>{"qty"}) << c.what;
        EXPECT_EQ(stored.record_count, 25) << c.what;
        EXPECT_EQ(c.string_of(stored), c.golden) << c.what;
    }
}

TEST_F(ServerWindow, TheServerWindowsOpenFromTheirKinds)
{
    const std::pair<int, const char*> kinds[] = {{SRC_MYSQL, "MySqlSourceWindow"},
                                                 {SRC_SQLSERVER, "SqlServerSourceWindow"},
                                                 {SRC_ORACLE, "OracleSourceWindow"},
                                                 {SRC_DB2, "Db2SourceWindow"},
                                                 {SRC_CUSTOM, "CustomSourceWindow"}};
    for (const auto& [kind, name] : kinds) {
        // The window is made without a parent, so no widget deletes it and the unique_ptr has to.
        // The object name tells which class the kind led to.
        std::unique_ptr<QDialog> w(make_source_window(kind, nullptr));
        ASSERT_NE(w, nullptr) << name;
        EXPECT_EQ(w->objectName().toStdString(), name);
    }
}

// A server that takes the connection and never says a word: the client waits for
// its greeting until its own time-out.
class SilentServer {
public:
    SilentServer()
    {
        // The port in the zeroed address is 0, which asks the system for a free one; getsockname
        // then reads back the number it gave. accept is not called: the system completes
        // connections into the listen queue by itself, so a client gets through and then waits for
        // a greeting. If a step fails, port_ stays 0, which the test checks before it goes on.
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), len) == 0 && ::listen(fd_, 8) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port_ = ntohs(a.sin_port);
    }
    ~SilentServer()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

TEST_F(ServerWindow, AServerThatNeverAnswersIsGivenUpInBoundedTimeWithTheWindowKeptResponsive)
{
    SilentServer silent;
    ASSERT_GT(silent.port(), 0);
    // Allocated with new because the second half of the test deletes the window in the middle of a
    // connect, which a window on the stack would not allow.
    auto* w = new MySqlSourceWindow;
    w->show();
    fill_mysql(*w, server_->password(), silent.port());
    // While the connect waits, the window's events go on, and closing it is refused.
    int ticks = 0;
    bool disabled_meanwhile = false;
    QTimer tick;
    // The timer belongs to the same thread as the click below, so it can fire only if the connect
    // lets events run while it waits. The fifth tick, after about half a second, falls well inside
    // the wait and tries both ways of closing. The disabled state is remembered, as the window is
    // enabled again by the time the click returns.
    QObject::connect(&tick, &QTimer::timeout, [&] {
        ++ticks;
        disabled_meanwhile = disabled_meanwhile || !w->isEnabled();
        if (ticks == 5) {
            w->close();
            w->reject();
        }
    });
    tick.start(100);
    const auto started = std::chrono::steady_clock::now();
    click(*w, "连接");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    tick.stop();
    // The lower limit shows that the connect really waited for its time-out instead of failing at
    // once, with half a second of tolerance; the upper one allows three seconds for a slow
    // machine. More than ten ticks of 100 ms mean that events ran for over a second of the wait.
    EXPECT_GE(seconds, kServerConnectSeconds - 0.5);
    EXPECT_LT(seconds, kServerConnectSeconds + 3.0);
    EXPECT_GT(ticks, 10) << "the window was frozen while it connected";
    EXPECT_TRUE(disabled_meanwhile);
    EXPECT_TRUE(w->isVisible()) << "closed while connecting";
    EXPECT_TRUE(w->isEnabled());
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].text.find("数据库连接失败！"), std::string::npos);
    EXPECT_NE(messages_[0].text.find(std::to_string(kServerConnectSeconds) + "秒"), std::string::npos) << messages_[0].text;
    EXPECT_TRUE(find<QListWidget>(*w, "表名列表框")->count() == 0);

    // The window taken away while it waits: the connect ends quietly.
    messages_.clear();
    QPointer<MySqlSourceWindow> gone(w);
    // Taken away once the connect has begun: the window is disabled while it waits.
    ui::testing::StateWatch take_away([w] { return !w->isEnabled(); }, [w] { delete w; });
    // Called directly instead of through the button, so that its result can be checked. The window
    // is deleted while the call is running, so connect_source has to notice this and return
    // without touching the window or showing a message. From here on w is dangling, and the checks
    // go through gone, which QPointer sets to null.
    EXPECT_FALSE(w->connect_source());
    EXPECT_TRUE(take_away.seen());
    EXPECT_TRUE(gone.isNull());
    EXPECT_TRUE(messages_.empty());

    // A server that answers is still reached through the same path.
    MySqlSourceWindow live;
    fill_mysql(live, server_->password());
    click(live, "连接");
    EXPECT_TRUE(messages_.empty()) << messages_.front().text;
    EXPECT_FALSE(items(live, "表名列表框").empty());
}

} // namespace
} // namespace kv::data::windows
