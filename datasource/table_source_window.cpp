#include "datasource/table_source_window.h"

#include "data/sources.h"
#include "designer/designer_state.h"
#include "document/globals.h"
#include "document/paths.h"
#include "platform/text/chars.h"
#include "platform/ado/db_recordset.h"
#include "platform/ado/refusal.h"
#include "platform/text/encoding.h"
#include "platform/text/ui_text.h"
#include "platform/ui/captions.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/messages.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/ui_state.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

namespace kv::data::windows {

namespace {

using ui::s;

std::string bracketed(const std::string& table) { return "[" + table + "]"; }

const char* connected_status(int kind)
{
    switch (kind) {
    case SRC_SQLSERVER: return " SQLServer连接成功！";
    case SRC_ORACLE: return " Oracle服务器连接成功！";
    case SRC_DB2: return " DB2数据库连接成功！";
    default: return " 数据库连接成功！";
    }
}

// The wait cursor while a connect blocks.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

const char* connection_group_title(int kind)
{
    switch (kind) {
    case SRC_ACCESS: return "选择 Access 数据库文件:";
    case SRC_EXCEL: return "选择 Execl 文件: ";
    case SRC_SQLITE: return "选择 Sqlite 数据库文件:";
    case SRC_MYSQL: return "连接 MySql 数据库:";
    case SRC_SQLSERVER: return "连接 SQL Server 数据库:";
    case SRC_ORACLE: return "连接 Oracle 数据库:";
    case SRC_DB2: return "连接 DB2 数据库:";
    case SRC_CUSTOM: return "请输入连接文本:";
    default: return "选择数据库(*.dbf)文件:";
    }
}

// The dBase driver forms, in the order of their DBF_* values.
const char* const kDbfDrivers[] = {
    "Microsoft.Jet.OLEDB.4.0",
    "Microsoft Visual FoxPro Driver",
    "Microsoft dBase (*.dbf);DriverId=533",
    "Microsoft dBASE Driver (*.dbf);DriverID=277",
    "Microsoft Visual FoxPro Driver ;Exclusive=No;Collate=Machine;NULL=NO;DELETED=NO;BACKGROUNDFETCH=NO",
    "Microsoft ACE OLEDB 12.0",
};

// Rows of a statement read one at a time: the window holds only the rows it shows,
// whatever the table's size.
struct ReadRows {
    bool read = false;
    std::string cause;  // the reader's reason, naming the file, when it did not read
    std::vector<std::string> titles;
    std::vector<std::vector<std::string>> rows;
};

// How much of each row a read keeps.
enum class Keep { whole, shown };

// Up to `limit` rows after the first `skip`, each whole or only its field `only`.
// Rows read for a preview keep the columns and the bytes of each value it shows.
ReadRows read_rows(kv::ado::DbConnection& connection, const std::string& sql, int64_t skip, int64_t limit,
                   int only = -1, Keep keep = Keep::whole)
{
    ReadRows out;
    std::unique_ptr<kv::ado::RowCursor> cursor = connection.open_cursor(sql);
    if (!cursor) {
        out.cause = connection.last_error();
        return out;
    }
    std::vector<kv::ado::Value> row;
    for (int64_t n = 0; int64_t(out.rows.size()) < limit && cursor->next(row); ++n) {
        if (n < skip)
            continue;
        const std::vector<kv::ado::Column>& columns = cursor->columns();
        std::vector<std::string> texts;
        const size_t kept = keep == Keep::shown && only < 0 ? size_t(kPreviewColumns) : columns.size();
        for (size_t c = 0; c < row.size() && c < columns.size() && c < kept; ++c)
            if (only < 0 || int(c) == only) {
                if (keep == Keep::shown && row[c].text.size() > kPreviewValueBytes)
                    row[c].text.resize(kPreviewValueBytes);
                texts.push_back(kv::ado::value_as_field_text(row[c], columns[c].type));
            }
        out.rows.push_back(std::move(texts));
    }
    out.cause = cursor->error();
    out.read = out.cause.empty();
    for (const kv::ado::Column& c : cursor->columns())
        out.titles.push_back(c.name);
    return out;
}

} // namespace

bool is_server_kind(int kind)
{
    return kind == SRC_MYSQL || kind == SRC_SQLSERVER || kind == SRC_ORACLE || kind == SRC_DB2 || kind == SRC_CUSTOM;
}

QLineEdit* make_password_box(QWidget* parent, const char* name)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setEchoMode(QLineEdit::Password);
    return box;
}

int TableSourceWindow::build_file_boxes(QGroupBox* group, QGridLayout* grid, QPushButton*& browse_button)
{
    int row = 1;
    path_box_ = new QLineEdit(group);
    path_box_->setObjectName("文件名编辑框");
    path_box_->setToolTip(QString::fromStdString(path_tip(kind_ == SRC_EXCEL    ? "data.xls"
                                                         : kind_ == SRC_ACCESS ? "data.mdb"
                                                         : kind_ == SRC_SQLITE ? "data.sdb"
                                                                                : "data.dbf")));
    on_double_click(path_box_, [this] { browse(); });
    browse_button = new QPushButton(ui::ui_qtext("浏览..."), group);
    browse_button->setObjectName(names_.browse);
    grid->addWidget(new QLabel(ui::ui_qtext("文件名:"), group), 0, 0);
    grid->addWidget(path_box_, 0, 1);
    grid->addWidget(browse_button, 0, 2);
    if (kind_ == SRC_EXCEL) {
        sheet_box_ = new QLineEdit("1", group);
        sheet_box_->setObjectName("表单序号编辑框2");
        grid->addWidget(new QLabel(ui::ui_qtext("表格序号:"), group), row, 0);
        grid->addWidget(sheet_box_, row, 1);
        grid->addWidget(new QLabel(ui::ui_qtext("< 注意：连接的 Execl 文件不能处于打开状态 >"), group), ++row, 0, 1, 3);
        ++row;
    }
    if (kind_ == SRC_DBF) {
        driver_box_ = new QComboBox(group);
        driver_box_->setObjectName("连接驱动组合框");
        for (const char* d : kDbfDrivers)
            driver_box_->addItem(QString::fromUtf8(d));
        grid->addWidget(new QLabel(ui::ui_qtext("驱动:"), group), row, 0);
        grid->addWidget(driver_box_, row++, 1, 1, 2);
    }
    if (names_.password) {
        password_box_ = make_password_box(group, "密码编辑框");
        grid->addWidget(new QLabel(ui::ui_qtext("密码:"), group), row, 0);
        grid->addWidget(password_box_, row++, 1);
    }
    return row;
}

TableSourceWindow::TableSourceWindow(const TableWindowNames& n, QWidget* parent)
    : SourceWindow(n.kind, n.title, parent), names_(n)
{
    preview_limit_ = n.preview_rows;
    // A workbook's statement preview shows one row more than its field preview.
    statement_preview_limit_ = n.kind == SRC_EXCEL ? kPreviewRows + 1 : n.preview_rows;
    auto* layout = new QVBoxLayout(this);
    const bool server = is_server_kind(n.kind);
    if (n.kind == SRC_CUSTOM) {
        const auto line = [](const char* x) { return "    " + text::ui_text(x); };
        auto* about = new QLabel(QString::fromStdString(line("自定义数据源是提供给专业用户使用的连接数据库的方式。") + "\n" +
                                                        line("操作简化为只需输入正确的“ADO”或“ODBC”连接字符串文本，点“连接”按钮建立连接，并获取所有表名及对应字段。") +
                                                        "\n" + line("而后选择启用的表和字段即可建立与数据库的连接。")),
                                 this);
        about->setObjectName("说明标签");
        about->setWordWrap(true);
        layout->addWidget(about);
    }
    auto* file_group = new QGroupBox(ui::ui_qtext(connection_group_title(n.kind)), this);
    file_group->setObjectName("分组框1");
    auto* fg = new QGridLayout(file_group);
    QPushButton* browse_button = nullptr;
    const int row = server ? build_server_boxes(file_group, fg) : build_file_boxes(file_group, fg, browse_button);
    auto* connect_button = new QPushButton(ui::ui_qtext(n.kind == SRC_EXCEL ? "刷新(&E)" : "连接(&E)"), file_group);
    connect_button->setObjectName(n.connect);
    fg->addWidget(connect_button, row, 2);
    layout->addWidget(file_group);

    auto* lists = new QHBoxLayout;
    if (n.tables) {
        auto* tg = new QGroupBox(ui::ui_qtext(n.kind == SRC_DB2 ? "选择启用的表名:(模式.表名)" : "选择启用的表名:"), this);
        tg->setObjectName("分组框2");
        auto* tl = new QVBoxLayout(tg);
        table_list_ = new QListWidget(tg);
        table_list_->setObjectName(n.table_list);
        tl->addWidget(table_list_);
        lists->addWidget(tg);
        connect(table_list_, &QListWidget::currentRowChanged, this, [this](int r) {
            if (ui::g_updating_controls == 0)
                choose_table(r);
        });
    }
    auto* field_group = new QGroupBox(ui::ui_qtext("选择启用的列名:"), this);
    field_group->setObjectName("分组框3");
    auto* fl = new QGridLayout(field_group);
    field_list_ = new QListWidget(field_group);
    field_list_->setObjectName(n.field_list);
    fl->addWidget(field_list_, 0, 0, 1, 3);
    // The server windows tick fields one by one.
    if (!server)
        add_tick_buttons(fl, 1, field_list_);
    lists->addWidget(field_group);
    layout->addLayout(lists);
    connect(field_list_, &QListWidget::currentRowChanged, this, [this](int r) {
        if (ui::g_updating_controls == 0)
            preview_field(r);
    });

    auto* lower = new QHBoxLayout;
    QWidget* range_group = build_range_group(n.range);
    range_group->setObjectName("分组框4");
    lower->addWidget(range_group);
    count_label_->setObjectName(n.count_label);
    preview_ = new QTreeWidget(this);
    preview_->setObjectName(n.preview);
    preview_->setRootIsDecorated(false);
    preview_->setHeaderLabels({QString()});
    lower->addWidget(preview_, 1);
    layout->addLayout(lower);
    if (n.kind == SRC_ACCESS) {
        auto* note = new QLabel(ui::ui_qtext("本连接采用ADO方式，因此请确保您的系统装有ADO 2.10.3711.9或以上版本。一般系统会自带。"), this);
        note->setObjectName("说明标签");
        note->setWordWrap(true);
        layout->addWidget(note);
    }
    layout->addWidget(build_buttons());
    status_ = new QStatusBar(this);
    status_->setObjectName(n.status);
    layout->addWidget(status_);

    // A server's lists and range open once it has answered.
    if (server)
        enable_lists(false);
    if (browse_button != nullptr)
        connect(browse_button, &QPushButton::clicked, this, [this] { browse(); });
    connect(connect_button, &QPushButton::clicked, this, [this] { connect_source(); });
    resize(720, 520);
    restore();
}

TableSourceWindow::~TableSourceWindow() { connection_.close(); }

DataSourceProps TableSourceWindow::connection_settings() const
{
    DataSourceProps p = working_;
    p.kind = kind_;
    if (is_server_kind(kind_)) {
        server_settings(p);
        return p;
    }
    const std::string path = s(path_box_->text().trimmed());
    const std::string password = password_box_ != nullptr ? s(password_box_->text().trimmed()) : std::string();
    switch (kind_) {
    case SRC_ACCESS: p.access.path = path; p.access.password = password; break;
    case SRC_EXCEL: p.excel.path = path; break;
    case SRC_SQLITE: p.sqlite.path = path; p.sqlite.password = password; break;
    case SRC_DBF:
        p.dbf.path = path;
        p.dbf.password = password;
        p.dbf.driver = driver_box_->currentIndex();
        break;
    default: break;
    }
    return p;
}

std::string TableSourceWindow::connection_key() const
{
    const DataSourceProps p = connection_settings();
    std::vector<std::string> parts;
    switch (kind_) {
    case SRC_ACCESS: parts = {p.access.path, p.access.password}; break;
    case SRC_EXCEL: parts = {p.excel.path, s(sheet_box_->text())}; break;
    case SRC_SQLITE: parts = {p.sqlite.path, p.sqlite.password}; break;
    case SRC_DBF: parts = {p.dbf.path, p.dbf.password, std::to_string(p.dbf.driver)}; break;
    case SRC_MYSQL:
        parts = {p.mysql.server, p.mysql.user, p.mysql.password, p.mysql.database, std::to_string(p.mysql.port)};
        break;
    case SRC_SQLSERVER:
        parts = {p.sql_server.server, p.sql_server.database, p.sql_server.user, p.sql_server.password};
        break;
    case SRC_ORACLE:
        parts = {std::to_string(p.oracle.version), p.oracle.server, p.oracle.database, p.oracle.user, p.oracle.password};
        break;
    case SRC_DB2:
        parts = {p.db2.server, p.db2.database, p.db2.user, p.db2.password, p.db2.port, p.db2.protocol};
        break;
    case SRC_CUSTOM: parts = {p.custom.connection}; break;
    default: break;
    }
    // Each part with its length, so that no two settings give one key.
    std::string key;
    for (const std::string& part : parts)
        key += std::to_string(part.size()) + ":" + part + ";";
    return key;
}

bool TableSourceWindow::file_present(std::string& resolved) const
{
    if (is_server_kind(kind_))
        return true;
    const std::string typed = s(path_box_->text().trimmed());
    resolved = typed.empty() ? std::string() : local_source_path(typed);
    return !resolved.empty() && file_exists(resolved) == 1;
}

std::string TableSourceWindow::no_fields_text() const
{
    std::string resolved;
    if (kind_ != SRC_EXCEL || !file_present(resolved))
        return text::ui_text("表中没有字段！");
    // A sheet's fields are the cells of its first row that holds anything.
    return kv::ado::refusal({"Excel 工作表“", table_, "”没有字段：工作表中没有一个有值的单元格：", resolved});
}

void TableSourceWindow::browse()
{
    ui::FileDialogRequest r;
    r.object_name = names_.dialog;
    r.title = text::ui_text("请选择");
    r.filter = ui::translate_filter(names_.filter);
    const ui::FileDialogResult res = ui::run_file_dialog(r, this);
    if (!res.accepted)
        return;
    path_box_->setText(QString::fromStdString(res.path));
    if (kind_ == SRC_EXCEL)
        analyse_workbook(true);
    else if (kind_ == SRC_DBF)
        connect_source();
}

bool TableSourceWindow::analyse_workbook(bool browsed)
{
    connection_.close();
    set_status(text::ui_text("正在分析 Excel 文件 ……"));
    // A workbook that does not open or has no such sheet is said in the status bar,
    // and nothing of the workbook shown before stays. A workbook that is there but
    // does not open says the reader's own cause, which names the file; a sheet number
    // past the last says how many sheets there are; the sheet-number text is left for
    // the rest.
    const auto refused = [this, browsed](const std::string& cause = {}) {
        connection_.close();
        clear_shown();
        set_status(!cause.empty() ? cause
                                  : text::ui_text(browsed ? "该文件打开失败或没有指定表格序号！"
                                                               : "该文件没有指定表格序号！"));
        return false;
    };
    std::string resolved;
    if (!file_present(resolved))
        return refused();
    {
        const WaitCursor wait;
        if (!open_source_connection(connection_settings(), connection_))
            return refused(connection_.last_error());
    }
    const std::vector<std::string> tables = file_tables();
    // Truncated, as 2.9 is the second sheet; compared as typed, before it is made an int.
    const double number = std::trunc(read_number(s(sheet_box_->text())));
    if (number > double(tables.size()) && !tables.empty())
        return refused(s(ui::ui_qtext("工作簿只有 %1 个表格，没有第 %2 个表格：")
                             .arg(qulonglong(tables.size()))
                             .arg(number, 0, 'f', 0)) +
                       resolved);
    if (!(number >= 1 && number <= double(tables.size())))
        return refused();
    const size_t n = size_t(number);
    connected_key_ = connection_key();
    clear_shown();
    enable_lists(true);
    table_ = tables[n - 1];
    choose_table(-1);
    set_status(text::ui_text("该文件有 ") + std::to_string(fields_.size()) + text::ui_text(" 列×") +
               std::to_string(record_total_) + text::ui_text(" 行数据！"));
    preview_first_field();
    return true;
}

void TableSourceWindow::clear_shown()
{
    fields_.clear();
    table_.clear();
    field_list_->clear();
    if (table_list_ != nullptr)
        table_list_->clear();
    clear_preview(preview_);
    record_total_ = 0;
    count_label_->setText(QString::fromStdString(count_label_text(0)));
}

std::vector<std::string> TableSourceWindow::file_tables()
{
    std::vector<std::string> tables;
    connection_.list_tables(tables);
    // The database keeps tables in the order they were made; the list shows them by name.
    if (kind_ == SRC_SQLITE)
        std::sort(tables.begin(), tables.end());
    return tables;
}

bool TableSourceWindow::connect_source()
{
    if (kind_ == SRC_EXCEL)
        return analyse_workbook(false);
    connection_.close();
    // A range of the table before means nothing on a new connection.
    if (kind_ == SRC_ACCESS || kind_ == SRC_MYSQL)
        reset_range_to_all();
    // The lists are empty until the connect succeeds; the count says so too.
    clear_shown();
    std::string resolved;
    if (!file_present(resolved)) {
        // The Access window says it in its status bar, the lists left empty.
        if (kind_ == SRC_ACCESS) {
            set_status(text::ui_text("Access 库文件不存在！"));
            return false;
        }
        fail("文件打开失败！请检查文件路径是否正确。");
        return false;
    }
    // The dBase drivers take table names of at most 16 bytes in the GBK code
    // page; a label made here must open where they read it.
    if (kind_ == SRC_DBF && text::utf8_to_gbk(file_name_of_path(resolved, 0)).size() > 16) {
        fail("DBF文件名的长度不能大于16！");
        return false;
    }
    const bool server = is_server_kind(kind_);
    bool opened = false;
    bool timed_out = false;
    if (server) {
        const QPointer<TableSourceWindow> self(this);
        const ServerConnect outcome = connect_server();
        if (!self)
            return false;  // the window went while the server was asked
        opened = outcome == ServerConnect::opened;
        timed_out = outcome == ServerConnect::timed_out;
    } else {
        const WaitCursor wait;
        opened = open_source_connection(connection_settings(), connection_);
    }
    if (opened)
        connected_key_ = connection_key();
    if (!opened) {
        if (server) {
            report_connect_failure(timed_out);
            return false;
        }
        set_status(text::ui_text("连接失败！") + " " + connection_.last_error());
        fail("连接失败！请检查文件和密码是否正确。");
        return false;
    }
    set_status(text::ui_text(server                 ? connected_status(kind_)
                                  : kind_ == SRC_ACCESS ? " Access 连接成功！"
                                                        : "连接成功！"));
    enable_lists(true);
    std::vector<std::string> tables;
    if (server) {
        if (!list_server_tables(tables))
            return false;
    } else if (kind_ == SRC_DBF) {
        tables.push_back(file_name_of_path(resolved, 1));
    } else {
        tables = file_tables();
    }
    if (table_list_ == nullptr) {
        table_ = tables.empty() ? std::string() : tables.front();
        choose_table(-1);
        return true;
    }
    {
        const ui::UpdatingControls guard;
        for (const auto& t : tables)
            add_checkable(table_list_, t);
    }
    if (!tables.empty()) {
        table_list_->item(0)->setCheckState(Qt::Checked);
        const ui::UpdatingControls guard;
        table_list_->setCurrentRow(0);
    }
    if (!tables.empty()) {
        choose_table(0);
        // The MySQL window lists the first table's fields and previews one only when it is clicked.
        if (kind_ != SRC_MYSQL)
            preview_first_field();
    } else if (kind_ == SRC_MYSQL) {
        set_status(text::ui_text(" 取字段列表失败！"));
    }
    return true;
}

void TableSourceWindow::preview_first_field()
{
    if (fields_.empty())
        return;
    {
        const ui::UpdatingControls guard;
        field_list_->setCurrentRow(0);
    }
    preview_field(0);
}

TableSourceWindow::ServerConnect TableSourceWindow::connect_server()
{
    // The driver blocks for as long as the server keeps it waiting: it runs on its
    // own thread with its own handle, and the window waits a bounded time for it,
    // painting and moving meanwhile. A late answer closes its handle unseen.
    struct Attempt {
        kv::ado::DbConnection connection;
        std::atomic<int> result{-1};
    };
    auto attempt = std::make_shared<Attempt>();
    attempt->connection.set_timeout(kServerConnectSeconds);
    const DataSourceProps settings = connection_settings();
    std::thread([attempt, settings] {
        const bool ok = open_source_connection(settings, attempt->connection);
        attempt->result.store(ok ? 1 : 0);
    }).detach();

    const QPointer<TableSourceWindow> self(this);
    connecting_ = true;
    setEnabled(false);
    const WaitCursor wait;
    QElapsedTimer clock;
    clock.start();
    const qint64 budget = qint64(kServerConnectSeconds) * 1000 + 500;
    while (attempt->result.load() < 0 && clock.elapsed() < budget) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        if (!self)
            return ServerConnect::failed;
        if (attempt->result.load() < 0)
            QThread::msleep(10);
    }
    connecting_ = false;
    setEnabled(true);
    const int result = attempt->result.load();
    if (result < 0) {
        connection_ = kv::ado::DbConnection();
        connection_.set_error(text::join_words({text::ui_text("服务器在"), std::to_string(kServerConnectSeconds),
                                                text::ui_text("秒内没有应答。")}));
        return ServerConnect::timed_out;
    }
    connection_ = attempt->connection;
    if (result == 1)
        return ServerConnect::opened;
    return clock.elapsed() >= qint64(kServerConnectSeconds) * 1000 ? ServerConnect::timed_out : ServerConnect::failed;
}

void TableSourceWindow::reject()
{
    if (connecting_)
        return;
    SourceWindow::reject();
}

void TableSourceWindow::closeEvent(QCloseEvent* event)
{
    // Closing waits for the connect in hand to end.
    if (connecting_) {
        event->ignore();
        return;
    }
    SourceWindow::closeEvent(event);
}

void TableSourceWindow::choose_table(int row)
{
    if (row >= 0 && table_list_ != nullptr) {
        if (row >= table_list_->count())
            return;
        table_ = s(table_list_->item(row)->text());
        for (int i = 0; i < table_list_->count(); ++i)
            table_list_->item(i)->setCheckState(i == row ? Qt::Checked : Qt::Unchecked);
    }
    const ui::UpdatingControls guard;
    field_list_->clear();
    fields_.clear();
    table_refusal_.clear();
    // Nothing of the table shown before stays, its column title neither.
    clear_preview(preview_);
    if (table_.empty() || !connection_.is_open())
        return;
    // The fields with the first row, so that a table that cannot be read says so now;
    // the reader's reason names the file (a damaged dBase table is read only now).
    const ReadRows first = read_rows(connection_, "select * from " + quoted_table(), 0, 1, -1, Keep::shown);
    const bool listed = first.read;
    const std::string cause = first.cause;
    if (listed) {
        // A name is kept whole, for the label, and shown cut as a preview's title is.
        for (const std::string& name : first.titles) {
            fields_.push_back(name);
            add_checkable(field_list_, preview_text(name));
        }
    }
    if (!listed) {
        // A table that is gone or cannot be read: say so, keep the connection.
        set_status(text::ui_text(" 取字段列表失败！") + (cause.empty() ? std::string() : " " + cause));
        ui::show_message(text::ui_text("数据表无法读取，请重新连接！") + (cause.empty() ? std::string() : "\r\n" + cause),
                         ui::MessageIcon::Warning, ui::MessageButtons::Ok, this);
        return;
    }
    // The total follows the table listed, so that a range and a confirm count its rows;
    // the MySQL window shows it only once a field is previewed or all records are chosen.
    record_total_ = recount_table();
    if (all_radio_->isChecked() && kind_ != SRC_MYSQL)
        count_label_->setText(QString::fromStdString(count_label_text(record_total_)));
    if (fields_.empty())
        set_status(no_fields_text());
    else if (kind_ == SRC_MYSQL)
        set_status(field_count_status(fields_.size()));
}

int64_t TableSourceWindow::recount_table()
{
    if (table_.empty() || !connection_.is_open())
        return 0;
    kv::ado::DbRecordSet rs;
    rs.set_connection(connection_);
    int64_t n = 0;
    if (rs.open("select count(*) from " + quoted_table()))
        n = rs.field_long(0);
    rs.close();
    return n < 0 ? 0 : n;
}

void TableSourceWindow::preview_field(int row)
{
    if (row < 0 || row >= int(fields_.size()) || !connection_.is_open())
        return;
    // The rows shown, never the whole table; the count is the one taken when the table
    // was listed, not a count of the whole table again on every field.
    ReadRows shown = read_rows(connection_, "select * from " + quoted_table(), 0, preview_limit_, row, Keep::shown);
    const bool opened = shown.read;
    const int64_t total = opened ? record_total_ : 0;
    std::vector<std::vector<std::string>>& rows = shown.rows;
    if (!opened) {
        rows.clear();
        // A row the reader refuses: said as it says it, naming the file, and the table
        // is not taken until it reads.
        table_refusal_ = shown.cause.empty() ? text::ui_text("数据表无法读取，请重新连接！") : shown.cause;
        set_status(table_refusal_);
    } else {
        table_refusal_.clear();
        if (rows.empty())
            set_status(text::ui_text("表中没有记录！"));
    }
    fill_preview(preview_, {fields_[size_t(row)]}, rows, total, preview_limit_);
    if (!opened)
        ui::show_message(table_refusal_, ui::MessageIcon::Error, ui::MessageButtons::Ok, this);
    if (kind_ == SRC_MYSQL && opened) {
        record_total_ = total;
        count_label_->setText(QString::fromStdString(row_count_text(total)));
    }
}

int64_t TableSourceWindow::count_statement(const std::string& sql)
{
    if (!connection_.is_open())
        return -1;
    // Counted a row at a time, none of them held.
    std::unique_ptr<kv::ado::RowCursor> cursor = connection_.open_cursor(sql);
    if (!cursor)
        return -1;
    int64_t n = 0;
    for (std::vector<kv::ado::Value> row; cursor->next(row);)
        ++n;
    return cursor->error().empty() ? n : -1;
}

bool TableSourceWindow::preview_statement(const std::string& sql, std::vector<std::string>& titles,
                                          std::vector<std::vector<std::string>>& rows)
{
    ReadRows shown = read_rows(connection_, sql, 0, statement_preview_limit_, -1, Keep::shown);
    if (!shown.read) {
        set_status(shown.cause);
        return false;
    }
    titles = std::move(shown.titles);
    rows = std::move(shown.rows);
    return true;
}

void TableSourceWindow::on_statement_mode(bool on)
{
    if (table_list_ != nullptr)
        table_list_->setEnabled(!on);
    field_list_->setEnabled(!on);
}

void TableSourceWindow::enable_lists(bool on)
{
    for (const char* name : {"分组框2", "分组框3", "分组框4"})
        if (auto* group = findChild<QGroupBox*>(QString::fromUtf8(name), Qt::FindDirectChildrenOnly))
            group->setEnabled(on);
}

std::string TableSourceWindow::quoted_table() const
{
    const size_t dot = dotted_names_ ? table_.find('.') : std::string::npos;
    if (dot == std::string::npos)
        return bracketed(table_);
    return bracketed(table_.substr(0, dot)) + "." + bracketed(table_.substr(dot + 1));
}

bool TableSourceWindow::store_controls()
{
    std::string resolved;
    if (!file_present(resolved)) {
        fail("文件打开失败！请检查文件路径是否正确。");
        return false;
    }
    // The lists show the source last connected: boxes that name another one since are
    // connected first, or the label would keep that source's fields under this one's name.
    if (!connection_.is_open() || table_.empty() || connection_key() != connected_key_) {
        fail("请先连接数据库并选择表！");
        return false;
    }
    const bool statement = sql_radio_ != nullptr && sql_radio_->isChecked();
    if (statement && statement_columns_.empty()) {
        fail("执行Sql语句错误！");
        return false;
    }
    // The columns shown are those of the statement that ran, not of one typed since.
    if (statement && s(statement_box_->text().trimmed()) != statement_run_) {
        fail("请先执行Sql语句！");
        return false;
    }
    if (!statement && fields_.empty()) {
        fail_translated(no_fields_text());
        return false;
    }
    if (!statement && !table_refusal_.empty()) {
        fail_translated(table_refusal_);
        return false;
    }
    std::string range;
    int32_t count = 0;
    if (!read_checked_range(range, count))
        return false;

    // Enabled fields: every statement column, else the ticked fields.
    const std::vector<std::string> all = statement ? statement_columns_ : fields_;
    std::vector<std::string> enabled;
    std::vector<int32_t> positions;
    if (!read_enabled_fields(field_list_, all, statement, enabled, positions))
        return false;

    // The first record of the range, every field.
    std::vector<std::string> first;
    {
        // That one row read: an engine that pages is asked for it alone.
        const RecordRange rr = parse_record_range(range);
        const int64_t skip = !statement && rr.form == RANGE_SPAN && rr.first > 1 ? int64_t(rr.first) - 1 : 0;
        std::string sql = statement ? range.substr(4) : "select * from " + quoted_table();
        const bool pages = (kind_ == SRC_SQLITE || kind_ == SRC_MYSQL) && skip > 0;
        if (pages)
            sql += " limit 1 offset " + std::to_string(skip);
        const ReadRows one = read_rows(connection_, sql, pages ? 0 : skip, 1);
        if (!one.read) {
            // The table went away (or the server) since it was listed.
            fail("数据表无法读取，请重新连接！");
            return false;
        }
        for (size_t i = 0; i < one.titles.size(); ++i)
            first.push_back(one.rows.empty() ? std::string() : one.rows.front()[i]);
    }

    DataSourceProps p = connection_settings();
    p.field_names = enabled;
    p.record_count = count;
    p.first_record = first.empty() ? std::vector<std::string>{std::string()} : first;
    switch (kind_) {
    case SRC_ACCESS: {
        std::vector<std::string> tables;
        int32_t position = p.access.table_position;
        for (int i = 0; i < table_list_->count(); ++i) {
            tables.push_back(s(table_list_->item(i)->text()));
            if (tables.back() == table_)
                position = i + 1;
        }
        p.access.tables = tables;
        p.access.table_position = position;
        p.access.fields = all;
        p.access.field_indexes = positions;
        p.access.range = range;
        break;
    }
    case SRC_EXCEL: {
        p.excel.sheet_number = s(sheet_box_->text());
        p.excel.sheet = table_;
        std::vector<int32_t> from_one;
        for (int32_t v : positions)
            from_one.push_back(v + 1);
        p.excel.field_indexes = from_one;
        std::string joined;
        for (size_t i = 0; i < all.size(); ++i)
            joined += (i ? "korvell2008" : "") + all[i];
        p.excel.field_list = joined;
        p.excel.range = range;
        p.excel.sheet_record_count = int32_t(record_total_);
        break;
    }
    case SRC_SQLITE:
        p.sqlite.table = table_;
        p.sqlite.field_indexes = positions;
        p.sqlite.range = range;
        break;
    case SRC_DBF:
        p.dbf.fields = all;
        p.dbf.field_indexes = positions;
        p.dbf.range = range;
        break;
    case SRC_MYSQL:
        p.mysql.table = table_;
        p.mysql.field_indexes = positions;
        p.mysql.range = range;
        break;
    case SRC_SQLSERVER:
        p.sql_server.table = table_;
        p.sql_server.field_indexes = positions;
        p.sql_server.range = range;
        break;
    case SRC_ORACLE:
        p.oracle.table = table_;
        p.oracle.field_indexes = positions;
        p.oracle.range = range;
        p.oracle.table_record_count = int32_t(fields_.size());
        break;
    case SRC_DB2:
        p.db2.table = table_;
        p.db2.field_indexes = positions;
        p.db2.range = range;
        break;
    case SRC_CUSTOM:
        p.custom.table = table_;
        p.custom.field_indexes = positions;
        p.custom.range = range;
        break;
    default: break;
    }
    working_ = p;
    connection_.close();
    return true;
}

void TableSourceWindow::restore()
{
    if (working_.kind != kind_)
        return;
    const DataSourceProps stored = working_;
    std::string path, password, table, range;
    std::vector<int32_t> positions;
    switch (kind_) {
    case SRC_ACCESS:
        path = stored.access.path;
        password = stored.access.password;
        table = source_table_name(stored);
        positions = stored.access.field_indexes;
        range = stored.access.range;
        break;
    case SRC_EXCEL:
        path = stored.excel.path;
        sheet_box_->setText(QString::fromStdString(stored.excel.sheet_number));
        for (int32_t v : stored.excel.field_indexes)
            positions.push_back(v - 1);
        range = stored.excel.range;
        break;
    case SRC_SQLITE:
        path = stored.sqlite.path;
        password = stored.sqlite.password;
        table = stored.sqlite.table;
        positions = stored.sqlite.field_indexes;
        range = stored.sqlite.range;
        break;
    case SRC_DBF:
        path = stored.dbf.path;
        password = stored.dbf.password;
        driver_box_->setCurrentIndex(std::clamp(stored.dbf.driver, 0, 5));
        positions = stored.dbf.field_indexes;
        range = stored.dbf.range;
        break;
    case SRC_MYSQL:
        table = stored.mysql.table;
        positions = stored.mysql.field_indexes;
        range = stored.mysql.range;
        break;
    case SRC_SQLSERVER:
        table = stored.sql_server.table;
        positions = stored.sql_server.field_indexes;
        range = stored.sql_server.range;
        break;
    case SRC_ORACLE:
        table = stored.oracle.table;
        positions = stored.oracle.field_indexes;
        range = stored.oracle.range;
        break;
    case SRC_DB2:
        table = stored.db2.table;
        positions = stored.db2.field_indexes;
        range = stored.db2.range;
        break;
    case SRC_CUSTOM:
        table = stored.custom.table;
        positions = stored.custom.field_indexes;
        range = stored.custom.range;
        break;
    default: return;
    }
    const bool server = is_server_kind(kind_);
    const ui::UpdatingControls guard;
    if (server) {
        put_server_boxes(stored);
    } else {
        path_box_->setText(QString::fromStdString(path));
        if (password_box_ != nullptr)
            password_box_->setText(QString::fromStdString(password));
    }
    if (kind_ == SRC_EXCEL) {
        // Opening analyses the workbook as the refresh does: the sheet's size in
        // the status bar, its fields listed and the first one previewed.
        if (!analyse_workbook(false))
            return;
        restore_fields_and_range(positions, range);
        return;
    }
    std::string resolved;
    if (!file_present(resolved)) {
        // The stored file is gone, or is no file (a folder of that name): the status
        // bar names it, the lists stay empty.
        if (!resolved.empty())
            set_status(text::ui_text("文件不存在：") + resolved);
        return;
    }
    if (!open_source_connection(connection_settings(), connection_)) {
        if (server)
            report_connect_failure();
        return;
    }
    connected_key_ = connection_key();
    if (table_list_ != nullptr) {
        std::vector<std::string> tables;
        if (server) {
            set_status(text::ui_text(connected_status(kind_)));
            enable_lists(true);
            if (!list_server_tables(tables))
                return;
            table_list_->clear();
        } else {
            tables = file_tables();
        }
        int row = -1;
        for (size_t i = 0; i < tables.size(); ++i) {
            QListWidgetItem* it = add_checkable(table_list_, tables[i]);
            // The stored table by its exact name, never a name it begins.
            if (tables[i] == table) {
                row = int(i);
                it->setCheckState(Qt::Checked);
            }
        }
        if (row < 0) {
            if (server) {
                set_status(text::ui_text(" 取字段列表失败！"));
                warn("数据表无法读取，请重新连接！");
            }
            return;
        }
        table_list_->setCurrentRow(row);
        table_ = table;
    } else {
        table_ = file_name_of_path(resolved, 1);
    }
    choose_table(-1);
    restore_fields_and_range(positions, range);
}

void TableSourceWindow::restore_fields_and_range(const std::vector<int32_t>& positions, const std::string& range)
{
    for (int32_t v : positions)
        if (v >= 0 && v < field_list_->count())
            field_list_->item(v)->setCheckState(Qt::Checked);
    end_limit_ = record_total_;
    restore_range(range);
}

namespace {

const TableWindowNames kAccess = {
    SRC_ACCESS, "数据源窗口_Access 数据库(*.mdb;*.accdb)", "access按钮1",
    "Access 数据库文件(*.mdb;*.accdb)|*.mdb;*.accdb", "通用对话框1", "连接按钮", true, true, "字段名列表框",
    "access超级框", "ACCESS状态条",
    {"全部单选框Access", "范围单选框Access", "sql单选框1", "开始Access", "结束Access", "sql编辑框", "access按钮"}};
const TableWindowNames kExcel = {
    SRC_EXCEL, "数据源窗口_Excel 文件(*.xls;*.xlsx)", "excel按钮1", "Excel 文件(*.xls;*.xlsx)|*.xls;*.xlsx",
    "通用对话框1", "刷新按钮", false, false, "字段名列表框", "excel超级框", "excel状态条",
    {"excel全部单选框", "excel范围单选框", "excel_sql单选框", "excel开始", "excel结束", "excel_sql编辑框", "excel按钮"}};
const TableWindowNames kSqlite = {
    SRC_SQLITE, "数据源窗口_Sqlite 数据库", "Sqlite选择文件", "Sqlite 数据库文件|*.*", "通用对话框1", "连接", true, true,
    "字段名列表框", "Sqlite超级框", "Sqlite状态条",
    {"全部单选框Sqlite", "范围单选框Sqlite", "sql单选框1", "开始Sqlite", "结束Sqlite", "sql编辑框", "Sqlite按钮"}};
const TableWindowNames kDbf = {
    SRC_DBF, "数据源窗口_DBF数据库(*.dbf)", "dbf按钮1", "DBF数据库(*.dbf)|*.dbf", "通用对话框1", "连接按钮", false, true,
    "字段列表框", "dbf超级框", "dbf状态条",
    {"全部单选框dbf", "范围单选框dbf", "sql单选框_dbf", "开始dbf", "结束dbf", "dbf_sql语句编辑框", "dbf_sql按钮",
     "记录号从"}};

} // namespace

AccessSourceWindow::AccessSourceWindow(QWidget* parent) : TableSourceWindow(kAccess, parent) { setObjectName("AccessSourceWindow"); }
ExcelSourceWindow::ExcelSourceWindow(QWidget* parent) : TableSourceWindow(kExcel, parent) { setObjectName("ExcelSourceWindow"); }
SqliteSourceWindow::SqliteSourceWindow(QWidget* parent) : TableSourceWindow(kSqlite, parent) { setObjectName("SqliteSourceWindow"); }
DbfSourceWindow::DbfSourceWindow(QWidget* parent) : TableSourceWindow(kDbf, parent) { setObjectName("DbfSourceWindow"); }

} // namespace kv::data::windows
