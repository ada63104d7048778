/*
 * Builds and runs the connection half of the table windows for five server source kinds: MySQL,
 * SQL Server, Oracle, DB2 and a free connection string. The kind held in kind_ selects the text
 * boxes to create, and boxes_ then maps each box name to its widget. Settings travel both ways
 * through that map: put_server_boxes fills the widgets from stored properties and server_settings
 * reads them back. The boxes must therefore be built before either is called. Listing tables uses
 * the shared connection_ without opening it, so it has to be connected first. The small window
 * classes at the end differ only in the constant table and object name they supply.
 */
#include "datasource/server_source_window.h"

#include "data/sources.h"
#include "platform/text/chars.h"
#include "platform/ado/db_recordset.h"
#include "platform/text/ui_text.h"
#include "platform/ui/captions.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/ui_state.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <cmath>

namespace kv::data::windows {

// The position in this array is what gets stored as the Oracle version, so reordering or inserting
// entries changes the meaning of saved settings. New entries go at the end, and the bound check in
// put_server_boxes has to grow with them.
const char* const kOracleVersions[5] = {"Oracle 8.05", "Oracle 8i", "Oracle 9i", "Oracle 10g", "Oracle 11g"};

namespace {

using ui::q;

struct BoxSpec {
    // Serves both as the Qt object name and as the key in boxes_. The same literal is repeated
    // when settings are read and written, so a rename must be made in all those places.
    const char* name;
    // Null means no caption: the box then starts in column 0 and spans three columns.
    const char* label;
    const char* initial = "";
    bool password = false;
};

// The order of the entries is the order of the rows on screen. An unlisted kind gets an empty
// list, and so no boxes.
std::vector<BoxSpec> boxes_of(int kind)
{
    switch (kind) {
    case SRC_MYSQL:
        return {{"服务器地址编辑框", "服务器地址:"}, {"用户名编辑框", "用户名:"}, {"密码编辑框", "密码:", "", true},
                {"数据库编辑框", "数据库名:"}, {"端口编辑框", "端口:"}};
    case SRC_SQLSERVER:
        return {{"服务器地址编辑框", "服务器地址:"}, {"数据库编辑框", "数据库名:"}, {"用户名编辑框", "用户名:"},
                {"密码编辑框", "密码:", "", true}};
    case SRC_ORACLE:
        return {{"oracle服务器地址编辑框", "服务器地址:"}, {"oracle数据库编辑框", "数据库名:"},
                {"oracle用户名编辑框", "用户名:"}, {"oracle密码编辑框", "密码:", "", true}};
    case SRC_DB2:
        return {{"服务器地址编辑框", "服务器地址:"}, {"用户名编辑框", "用户名:"}, {"密码编辑框", "密码:", "", true},
                {"数据库编辑框", "数据库名:"}, {"端口编辑框", "端口:", "50000"}, {"协议编辑框", "协议:", "TCPIP"}};
    case SRC_CUSTOM:
        return {{"连接文本编辑框", nullptr}};
    default:
        return {};
    }
}

} // namespace

// An unknown name yields an empty string, not an error, so a mistyped key shows up only as a blank
// setting. The text is returned as typed, untrimmed and in UTF-8.
std::string TableSourceWindow::box_text(const char* name) const
{
    const auto it = boxes_.find(name);
    return it == boxes_.end() ? std::string() : it->second->text().toStdString();
}

// Returns the next free grid row, so a caller can go on below the boxes. For Oracle the four boxes
// take rows 0 to 3, the version list takes row 4, and the result is 5.
int TableSourceWindow::build_server_boxes(QGroupBox* group, QGridLayout* grid)
{
    int row = 0;
    for (const BoxSpec& b : boxes_of(kind_)) {
        QLineEdit* box = b.password ? make_password_box(group, b.name) : new QLineEdit(group);
        box->setObjectName(b.name);
        box->setText(QString::fromUtf8(b.initial));
        if (b.password)
            password_box_ = box;
        // The map holds plain pointers; the group box is the Qt parent that deletes the widgets.
        boxes_[b.name] = box;
        if (b.label != nullptr) {
            grid->addWidget(new QLabel(ui::ui_qtext(b.label), group), row, 0);
            grid->addWidget(box, row++, 1);
        } else {
            grid->addWidget(box, row++, 0, 1, 3);
        }
    }
    if (kind_ == SRC_CUSTOM) {
        // Indexing with a missing key would insert a null pointer and then dereference it, so this
        // name must match the custom entry in boxes_of.
        boxes_["连接文本编辑框"]->setToolTip(
            q(text::ui_text("输入标准的连接数据库的ADO或ODBC语句。如连接ACCESS数据库的连接文本:") + "\r\n" +
              "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=D:\\data\\Access.mdb;"));
    }
    if (kind_ == SRC_ORACLE) {
        version_box_ = new QComboBox(group);
        version_box_->setObjectName("版本组合框");
        for (const char* v : kOracleVersions)
            version_box_->addItem(QString::fromUtf8(v));
        grid->addWidget(new QLabel(ui::ui_qtext("Oracle 版本:"), group), row, 0);
        grid->addWidget(version_box_, row++, 1);
    }
    if (kind_ == SRC_SQLSERVER) {
        // Tables are always the user's; the choice stays hidden.
        auto* user_tables = new QRadioButton(ui::ui_qtext("用户表"), group);
        user_tables->setObjectName("用户表单选框");
        user_tables->setChecked(true);
        auto* all_tables = new QRadioButton(ui::ui_qtext("所有表"), group);
        all_tables->setObjectName("所有表单选框");
        // Neither button is placed in the grid, so row does not advance for them. The explicit
        // hide keeps them invisible when the group itself is shown.
        user_tables->hide();
        all_tables->hide();
    }
    return row;
}

// Writes only the part of p that belongs to the current kind; the settings of the other kinds keep
// their values.
void TableSourceWindow::server_settings(DataSourceProps& p) const
{
    switch (kind_) {
    case SRC_MYSQL: {
        p.mysql.server = box_text("服务器地址编辑框");
        p.mysql.user = box_text("用户名编辑框");
        p.mysql.password = box_text("密码编辑框");
        p.mysql.database = box_text("数据库编辑框");
        const double port = std::trunc(read_number(box_text("端口编辑框")));
        // The range is tested while the value is still a double, because converting one that does
        // not fit an int32_t is undefined. A parsed 3306.9 was cut to 3306 and is kept, while
        // 70000, a negative port such as -5 or a NaN becomes 0.
        p.mysql.port = port >= 0 && port <= 65535 ? int32_t(port) : 0;
        break;
    }
    case SRC_SQLSERVER:
        p.sql_server.server = box_text("服务器地址编辑框");
        p.sql_server.database = box_text("数据库编辑框");
        p.sql_server.user = box_text("用户名编辑框");
        p.sql_server.password = box_text("密码编辑框");
        break;
    case SRC_ORACLE:
        // version_box_ is created only for the Oracle kind, so it may be used only in this branch.
        p.oracle.version = version_box_->currentIndex();
        p.oracle.server = box_text("oracle服务器地址编辑框");
        p.oracle.database = box_text("oracle数据库编辑框");
        p.oracle.user = box_text("oracle用户名编辑框");
        p.oracle.password = box_text("oracle密码编辑框");
        break;
    case SRC_DB2:
        p.db2.server = box_text("服务器地址编辑框");
        p.db2.database = box_text("数据库编辑框");
        p.db2.user = box_text("用户名编辑框");
        p.db2.password = box_text("密码编辑框");
        // Unlike the MySQL port, this one stays text and is passed on without a range check.
        p.db2.port = box_text("端口编辑框");
        p.db2.protocol = box_text("协议编辑框");
        break;
    case SRC_CUSTOM:
        p.custom.connection = box_text("连接文本编辑框");
        break;
    default: break;
    }
}

void TableSourceWindow::put_server_boxes(const DataSourceProps& d)
{
    std::vector<std::pair<const char*, std::string>> values;
    switch (kind_) {
    case SRC_MYSQL:
        values = {{"服务器地址编辑框", d.mysql.server}, {"用户名编辑框", d.mysql.user}, {"密码编辑框", d.mysql.password},
                  {"数据库编辑框", d.mysql.database}, {"端口编辑框", std::to_string(d.mysql.port)}};
        break;
    case SRC_SQLSERVER:
        values = {{"服务器地址编辑框", d.sql_server.server}, {"数据库编辑框", d.sql_server.database},
                  {"用户名编辑框", d.sql_server.user}, {"密码编辑框", d.sql_server.password}};
        break;
    case SRC_ORACLE:
        values = {{"oracle服务器地址编辑框", d.oracle.server}, {"oracle数据库编辑框", d.oracle.database},
                  {"oracle用户名编辑框", d.oracle.user}, {"oracle密码编辑框", d.oracle.password}};
        // An index outside 0 to 4 leaves the current selection alone.
        if (d.oracle.version >= 0 && d.oracle.version < 5)
            version_box_->setCurrentIndex(d.oracle.version);
        break;
    case SRC_DB2:
        values = {{"服务器地址编辑框", d.db2.server}, {"用户名编辑框", d.db2.user}, {"密码编辑框", d.db2.password},
                  {"数据库编辑框", d.db2.database}, {"端口编辑框", d.db2.port}, {"协议编辑框", d.db2.protocol}};
        break;
    case SRC_CUSTOM:
        values = {{"连接文本编辑框", d.custom.connection}};
        break;
    default: break;
    }
    // Names without a box are skipped. Empty stored values are still written, so they overwrite
    // initial texts such as the DB2 port 50000.
    for (const auto& [name, value] : values)
        if (auto it = boxes_.find(name); it != boxes_.end())
            it->second->setText(q(value));
}

// Tries the DB2 catalogue first, then the MySQL server list, then the general listing. Each path
// returns true, even when nothing could be read, so callers must look at the tables and the status
// text to tell the outcomes apart.
bool TableSourceWindow::list_server_tables(std::vector<std::string>& tables)
{
    tables.clear();
    dotted_names_ = false;
    // A custom connection string can also lead to DB2, so the text is examined as well as the
    // kind.
    const bool db2 = kind_ == SRC_DB2 || (kind_ == SRC_CUSTOM && is_db2_connection_string(box_text("连接文本编辑框")));
    bool listed = false;
    if (db2) {
        // DB2 names its tables by schema and name in its catalogue.
        kv::ado::DbRecordSet rs;
        rs.set_connection(connection_);
        if (rs.open("select tabname,tabschema,type from syscat.tables")) {
            for (rs.move_first(); !rs.at_end(); rs.move_next()) {
                // Field 1 is the schema and field 0 the table name, following the select list.
                // Blanks around the schema are trimmed before joining, so "SALES  " and "ORDERS"
                // give "SALES.ORDERS".
                QString schema = q(rs.field_text(1)).trimmed();
                tables.push_back(schema.toStdString() + "." + rs.field_text(0));
            }
            // Set only once the catalogue has been read, since names from the fallback listing are
            // not joined with a schema here.
            dotted_names_ = true;
            listed = true;
        }
        rs.close();
    }
    if (!listed && kind_ == SRC_MYSQL) {
        // As the server's own table list has them: its views too, in its order.
        std::vector<kv::ado::TableEntry> rows;
        if (!connection_.schema_tables(rows)) {
            set_status(text::ui_text(" 取表失败！"));
            return true;
        }
        for (const auto& r : rows)
            tables.push_back(r.name);
        set_status(text::join_words(
            {text::ui_text(" 连接库共有"), std::to_string(tables.size()), text::ui_text("个表！")}));
        return true;
    }
    // Drivers under the DB2 name that have no catalogue list their schema.
    if (!listed)
        connection_.list_tables(tables);
    set_status(text::join_words(
        {text::ui_text(" 连接库共有"), std::to_string(tables.size()), text::ui_text("个表！")}));
    if (tables.empty())
        set_status(text::ui_text(" 当前数据库没有表！"));
    return true;
}

// MySQL and custom sources keep the general wording set at the top. The status line also carries
// the connection's last error, while the message gains the waiting time only after a timeout.
void TableSourceWindow::report_connect_failure(bool timed_out)
{
    const char* status = " 数据库连接失败！";
    const char* message = "数据库连接失败！";
    switch (kind_) {
    case SRC_SQLSERVER: status = " SQLServer连接失败！"; message = "连接SQLServer失败！"; break;
    case SRC_ORACLE: status = " Oracle服务器连接失败！"; message = "连接Oracle服务器失败！"; break;
    case SRC_DB2: status = " DB2数据库连接失败！"; message = "DB2数据库连接失败！"; break;
    default: break;
    }
    // The layer's reason never holds the password.
    set_status(text::ui_text(status) + " " + connection_.last_error());
    if (!timed_out) {
        fail(message);
        return;
    }
    // The text is assembled from pieces already passed through ui_text, whereas fail above is
    // handed the raw message.
    fail_translated(text::ui_text(message) + "\r\n" +
                    text::join_words({text::ui_text("服务器在"), std::to_string(kServerConnectSeconds),
                                      text::ui_text("秒内没有应答，请检查服务器地址和端口。")}));
}

namespace {

// These tables are filled by position, so entries must follow the member order of
// TableWindowNames. Only the Oracle table supplies the last three values; the others leave them at
// their defaults.
const TableWindowNames kMySql = {
    SRC_MYSQL, "数据源窗口_MySQL 数据库", nullptr, nullptr, nullptr, "连接", true, true, "字段名列表框",
    "MYSQL超级框", "my状态条1",
    {"全部单选框mysql", "范围单选框mysql", "sql单选框1", "开始mysql", "结束mysql", "sql编辑框", "mysql按钮"}};
const TableWindowNames kSqlServer = {
    SRC_SQLSERVER, "数据源窗口_SQL Server 数据库", nullptr, nullptr, nullptr, "连接", true, true, "字段名列表框",
    "SQLsever超级框", "my状态条1",
    {"全部单选框sql", "范围单选框sql", "sql单选框1", "开始sql", "结束sql", "sql编辑框", "sqlserver按钮"}};
const TableWindowNames kOracle = {
    SRC_ORACLE, "数据源窗口_Oracle 数据库", nullptr, nullptr, nullptr, "oracle连接", true, true, "Oracle字段名列表框",
    "Oracle超级框", "oracle状态条",
    {"Oracle全部单选框", "Oracle范围单选框", "Oracle_sql单选框", "Oracle开始纪录", "Oracle结束纪录",
     "Oracle_sql语句编辑框", "Oracle按钮"},
    "Oracle表名列表框", "Oracle数量标签", 21};  // Oracle's samples hold one row more
const TableWindowNames kDb2 = {
    SRC_DB2, "数据源窗口_DB2 数据库", nullptr, nullptr, nullptr, "DB2连接按钮", true, true, "字段名列表框",
    "DB2超级框", "db2状态条",
    {"全部单选框DB2", "范围单选框DB2", "sql单选框1", "开始DB2", "结束DB2", "sql编辑框", "DB2执行sql按钮"}};
const TableWindowNames kCustom = {
    SRC_CUSTOM, "自定义数据源窗口", nullptr, nullptr, nullptr, "自定义连接", true, false, "字段名列表框",
    "自定义超级框", "自定义状态条",
    {"全部单选框zdy", "范围单选框zdy", "sql单选框1", "开始zdy", "结束zdy", "sql编辑框", "自定义SQL执行按钮"}};

} // namespace

// The name is set in the constructor body, after the base has been built, so it replaces any
// object name given there.
MySqlSourceWindow::MySqlSourceWindow(QWidget* parent) : TableSourceWindow(kMySql, parent) { setObjectName("MySqlSourceWindow"); }
SqlServerSourceWindow::SqlServerSourceWindow(QWidget* parent) : TableSourceWindow(kSqlServer, parent) { setObjectName("SqlServerSourceWindow"); }
OracleSourceWindow::OracleSourceWindow(QWidget* parent) : TableSourceWindow(kOracle, parent) { setObjectName("OracleSourceWindow"); }
Db2SourceWindow::Db2SourceWindow(QWidget* parent) : TableSourceWindow(kDb2, parent) { setObjectName("Db2SourceWindow"); }
CustomSourceWindow::CustomSourceWindow(QWidget* parent) : TableSourceWindow(kCustom, parent) { setObjectName("CustomSourceWindow"); }

} // namespace kv::data::windows
