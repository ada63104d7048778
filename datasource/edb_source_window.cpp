/*
 * Builds the window for one EDB file and turns what the user picks there into the stored data
 * source. Connecting reads the whole file into table_, and the field list, preview, counts and
 * stored records are taken from that copy. A source that was stored before is shown from its
 * settings alone; read_open reads its file the first time rows are needed and accepts it when its
 * fields still match the list. store_controls then checks that path and password are those of the
 * last connect before it replaces working_.
 */
#include "datasource/edb_source_window.h"

#include "data/sources.h"
#include "document/password.h"
#include "document/paths.h"
#include "platform/ado/refusal.h"
#include "platform/text/ui_text.h"
#include "platform/ui/captions.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/ui_state.h"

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

namespace kv::data::windows {

namespace {

using ui::s;

} // namespace

// The controls are built and wired first, then filled from the stored source, so the restoring
// code can rely on every control being there.
EdbSourceWindow::EdbSourceWindow(QWidget* parent) : SourceWindow(SRC_EDB, "数据源窗口_EDB数据库(*.edb)", parent)
{
    setObjectName("EdbSourceWindow");
    auto* layout = new QVBoxLayout(this);
    auto* file_group = new QGroupBox(ui::ui_qtext("选择数据库(*.edb)文件:"), this);
    file_group->setObjectName("分组框1");
    auto* fg = new QGridLayout(file_group);
    path_box_ = new QLineEdit(file_group);
    path_box_->setObjectName("文件名编辑框");
    path_box_->setToolTip(QString::fromStdString(path_tip("data.edb")));
    on_double_click(path_box_, [this] { browse(); });
    auto* browse_button = new QPushButton(ui::ui_qtext("浏览..."), file_group);
    browse_button->setObjectName("edb按钮1");
    password_box_ = new QLineEdit(file_group);
    password_box_->setObjectName("密码编辑框");
    password_box_->setEchoMode(QLineEdit::Password);
    auto* connect_button = new QPushButton(ui::ui_qtext("连接(&E)"), file_group);
    connect_button->setObjectName("连接按钮");
    fg->addWidget(new QLabel(ui::ui_qtext("文件名:"), file_group), 0, 0);
    fg->addWidget(path_box_, 0, 1);
    fg->addWidget(browse_button, 0, 2);
    fg->addWidget(new QLabel(ui::ui_qtext("密码:"), file_group), 1, 0);
    fg->addWidget(password_box_, 1, 1);
    fg->addWidget(connect_button, 1, 2);
    layout->addWidget(file_group);

    auto* middle = new QHBoxLayout;
    auto* field_group = new QGroupBox(ui::ui_qtext("选择启用的列名:"), this);
    field_group->setObjectName("分组框2");
    auto* fl = new QGridLayout(field_group);
    field_list_ = new QListWidget(field_group);
    field_list_->setObjectName("字段列表框");
    fl->addWidget(field_list_, 0, 0, 1, 3);
    add_tick_buttons(fl, 1, field_list_);
    middle->addWidget(field_group);
    preview_ = new QTreeWidget(this);
    preview_->setObjectName("edb超级框");
    preview_->setRootIsDecorated(false);
    preview_->setHeaderLabels({QString()});
    middle->addWidget(preview_, 1);
    layout->addLayout(middle);
    // The null names are the places of the statement radio, its edit box and its run button:
    // records of this source are chosen by number and not by a statement.
    auto* range = build_range_group(
        {"全部单选框edb", "范围单选框edb", nullptr, "开始edb", "结束edb", nullptr, nullptr, "记录号从"});
    range->setObjectName("分组框3");
    layout->addWidget(range);
    layout->addWidget(build_buttons());
    status_ = new QStatusBar(this);
    status_->setObjectName("edb状态条");
    layout->addWidget(status_);
    resize(640, 520);

    connect(browse_button, &QPushButton::clicked, this, [this] { browse(); });
    connect(connect_button, &QPushButton::clicked, this, [this] { connect_source(); });
    // Filling the list in code can change its current row. Without this check that change would
    // start a preview, and the preview would read the file too early.
    connect(field_list_, &QListWidget::currentRowChanged, this, [this](int r) {
        if (ui::g_updating_controls == 0)
            preview_field(r);
    });

    if (working_.kind != SRC_EDB)
        return;
    // The stored source as it was kept: the file is read only when its rows are wanted.
    const EdbSourceSettings& e = working_.edb;
    path_box_->setText(QString::fromStdString(e.path));
    password_box_->setText(QString::fromStdString(e.password));
    // Marks the path as restored but unread; read_open reads the file as long as the box still
    // shows this text.
    restored_path_ = e.path;
    {
        const ui::UpdatingControls guard;
        for (const std::string& f : e.fields)
            add_checkable(field_list_, f);
    }
    // Stored positions count from 0. One that does not fit the restored list is passed over, as
    // item() would give null for it.
    for (int32_t v : e.field_indexes)
        if (v >= 0 && v < field_list_->count())
            field_list_->item(v)->setCheckState(Qt::Checked);
    // The stored count stands in for the file's own until read_open has read the file.
    record_total_ = working_.record_count;
    end_limit_ = record_total_;
    count_label_->setText(QString::fromStdString(count_label_text(record_total_)));
    restore_range(e.range);
}

// A cancelled dialog leaves the path box and the present connection as they are; a chosen file is
// connected at once.
void EdbSourceWindow::browse()
{
    ui::FileDialogRequest r;
    r.object_name = "通用对话框1";
    r.title = text::ui_text("请选择");
    r.filter = ui::translate_filter("EDB 数据库(*.edb)|*.edb");
    const ui::FileDialogResult res = ui::run_file_dialog(r, this);
    if (!res.accepted)
        return;
    path_box_->setText(QString::fromStdString(res.path));
    connect_source();
}

// The old table is dropped first, so a failed load leaves the window unconnected and not with the
// rows of an earlier file. The new one is read into a local table and moved over after both the
// read and the password have passed.
bool EdbSourceWindow::load_table(const std::string& typed, const std::string& password, bool quiet)
{
    connected_ = false;
    table_ = edb::Table{};
    const std::string resolved = typed.empty() ? std::string() : local_source_path(typed);
    edb::Table t;
    std::string long_field;
    const edb::Error e = resolved.empty() ? edb::Error::missing : edb::read_table(resolved, t, &long_field);
    const std::string stored = t.property("password");
    // A file that stores no password opens with whatever was typed. A wrong password takes the
    // same path as a failed read and ends in the general message that the database did not open.
    const bool password_ok = stored.empty() || check_password(stored, password);
    if (e != edb::Error::none || !password_ok) {
        set_status(text::ui_text(" 数据库连接失败！"));
        if (quiet)
            return false;
        if (e == edb::Error::value_too_long)
            fail_translated(ado::value_too_long("EDB", long_field, resolved));
        else if (e == edb::Error::record_too_long)
            fail_translated(ado::record_too_long("EDB", std::stoll(long_field), resolved));
        else
            fail(e == edb::Error::missing ? "文件打开失败！请检查文件路径是否正确。" : "数据库打开失败！");
        return false;
    }
    table_ = std::move(t);
    connected_ = true;
    // The path is kept as typed, not as resolved, because store_controls compares it with the text
    // of the box.
    connected_path_ = typed;
    connected_password_ = password;
    set_status(text::ui_text(" 数据库连接成功！"));
    return true;
}

// Succeeds at once when connected. Otherwise it reads quietly, and only while the box still holds
// the restored path: a path the user has changed needs the connect button.
bool EdbSourceWindow::read_open()
{
    if (connected_)
        return true;
    const std::string typed = s(path_box_->text().trimmed());
    if (restored_path_.empty() || typed != restored_path_)
        return false;
    if (!load_table(typed, s(password_box_->text()), true))
        return false;
    // The file must still hold the fields the list shows.
    bool same = int(table_.fields.size()) == field_list_->count();
    for (int i = 0; same && i < field_list_->count(); ++i)
        same = s(field_list_->item(i)->text()) == table_.fields[size_t(i)];
    if (!same) {
        // The ticks are positions in the list shown, so with other fields in the file they would
        // point at the wrong columns. The table is dropped and the user has to connect again.
        connected_ = false;
        table_ = edb::Table{};
        return false;
    }
    // From here the range is held to what the file holds, not to the stored count.
    record_total_ = int64_t(table_.records.size());
    end_limit_ = record_total_;
    return true;
}

// Lists, preview and count are emptied before the load, so nothing of the former file stays
// visible if it fails. Clearing the restored path ends the quiet reading for good.
bool EdbSourceWindow::open_table(const std::string& typed, const std::string& password, bool quiet)
{
    restored_path_.clear();
    field_list_->clear();
    preview_->clear();
    record_total_ = 0;
    if (!load_table(typed, password, quiet))
        return false;
    const ui::UpdatingControls guard;
    for (const std::string& f : table_.fields)
        add_checkable(field_list_, f);
    record_total_ = int64_t(table_.records.size());
    count_label_->setText(QString::fromStdString(count_label_text(record_total_)));
    return true;
}

bool EdbSourceWindow::connect_source()
{
    return open_table(s(path_box_->text().trimmed()), s(password_box_->text()), false);
}

void EdbSourceWindow::preview_field(int row)
{
    // The upper bound can be tested only after read_open, since table_ may be empty before it.
    if (row < 0 || !read_open() || row >= int(table_.fields.size()))
        return;
    std::vector<std::vector<std::string>> rows;
    for (size_t i = 0; i < table_.records.size() && int(rows.size()) < kPreviewRows; ++i)
        rows.push_back({table_.records[i][size_t(row)]});
    // The full record count goes along with the few rows, so the preview can tell that more
    // follow.
    fill_preview(preview_, {table_.fields[size_t(row)]}, rows, int64_t(table_.records.size()));
}

bool EdbSourceWindow::store_controls()
{
    const std::string typed = s(path_box_->text().trimmed());
    // Nothing is stored without a file and a connection to it; the user is told why.
    if (typed.empty() || file_exists(local_source_path(typed)) != 1) {
        fail("文件打开失败！请检查文件路径是否正确。");
        return false;
    }
    // A password changed after the connect is refused just like a changed path, because the stored
    // one must be the one that opened the file.
    if ((!connected_ && !read_open()) || typed != connected_path_ || s(password_box_->text()) != connected_password_) {
        fail("请先连接数据库并选择表！");
        return false;
    }
    std::string range;
    int32_t count = 0;
    if (!read_checked_range(range, count))
        return false;
    // The new source is put together in a copy. A refusal further down returns before working_ is
    // touched.
    DataSourceProps p = working_;
    p.kind = SRC_EDB;
    p.edb.path = typed;
    p.edb.password = connected_password_;
    p.edb.fields = table_.fields;
    p.edb.range = range;
    std::vector<std::string> enabled;
    std::vector<int32_t> positions;
    if (!read_enabled_fields(field_list_, table_.fields, false, enabled, positions))
        return false;
    p.edb.field_indexes = positions;
    p.field_names = enabled;
    p.record_count = count;
    const RecordRange rr = parse_record_range(range);
    // For the range 4-7 the first record is 4, so start is 3, the zero-based place of the fourth
    // record. Other forms start at 0, and a start past the end stores one empty string.
    const size_t start = rr.form == RANGE_SPAN && rr.first >= 1 ? size_t(rr.first) - 1 : 0;
    p.first_record = start < table_.records.size() ? table_.records[start] : std::vector<std::string>{std::string()};
    working_ = p;
    return true;
}

} // namespace kv::data::windows
