/*
 * Common ground for the data source dialogs: free functions read and write record numbers, judge
 * ranges and fill the preview tree, and SourceWindow builds its range group and button row on
 * them. The window edits working_, and confirm() hands it to store_into_selected() once the
 * controls have been read. Three radios choose all records, a numbered range or a statement, and
 * record_total_ is the count they share. Code that sets the range boxes holds
 * ui::UpdatingControls, which the settling handlers test for. build_range_group() has to run
 * before the range methods, because they use its widgets; only the statement widgets may be null.
 */
#include "datasource/source_frame.h"

#include "data/links.h"
#include "platform/text/slots.h"

#include "designer/designer_state.h"
#include "document/globals.h"
#include "document/label_document.h"
#include "platform/text/chars.h"
#include "platform/text/ui_text.h"
#include "platform/ui/captions.h"
#include "platform/ui/messages.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/ui_state.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace kv::data::windows {

// While this is 1, store_into_selected() stores the source but leaves out the refresh, relink,
// redraw and undo snapshot.
int g_wizard_active = 0;

namespace {

// Slack for comparing record numbers held as doubles; far smaller than one record, so it never
// shifts a range.
constexpr double kTolerance = 1e-7;

using ui::s;

} // namespace

// Anything unreadable counts as 0, which the settling functions then turn into a valid number.
// Text after the number is ignored, so "12abc" reads as 12.
double read_number(const std::string& text)
{
    // Record numbers and ports are typed with a point whatever the locale says.
    const char* begin = text.c_str();
    const char* const last = begin + text.size();
    while (begin < last && (*begin == ' ' || *begin == '\t'))
        ++begin;
    // from_chars() does not accept a leading plus, so it is stepped over. "+5" reads as 5, while
    // "+-5" keeps its plus and reads as 0.
    if (begin < last && *begin == '+' && begin + 1 < last && *(begin + 1) != '-')
        ++begin;
    double v = 0;
    const auto [end, ec] = std::from_chars(begin, last, v);
    // from_chars() also accepts "inf" and "nan"; the finite test turns those into 0, so later
    // casts to integers do not meet them.
    if (ec != std::errc() || end == begin || !std::isfinite(v))
        return 0;
    return v;
}

std::string number_text(double value)
{
    // A value within the tolerance of a whole number is written without a point. The size bound
    // keeps llround() well inside int64_t and below 2^53, up to which a double holds every integer
    // exactly.
    if (std::fabs(value - std::round(value)) < kTolerance && std::fabs(value) < 9e15)
        return std::to_string(static_cast<int64_t>(std::llround(value)));
    // Six decimals are written first and the zeros at the end are dropped: 2.5 becomes "2.500000"
    // and then "2.5".
    QString t = QString::number(value, 'f', 6);
    while (t.endsWith('0'))
        t.chop(1);
    return s(t);
}

std::string count_label_text(int64_t count)
{
    return text::ui_text("共: ") + std::to_string(count) + text::ui_text(" 条记录");
}

std::string row_count_text(int64_t count)
{
    return text::join_words({text::ui_text("共有"), std::to_string(count), text::ui_text("条数据！")});
}

std::string field_count_status(size_t count)
{
    return text::join_words({text::ui_text(" 连接表共有"), std::to_string(count), text::ui_text("个字段！")});
}

// A step of 0 means the box was left, and a valid text is then returned exactly as typed; +1 or -1
// comes from the arrow keys. Anything below 1 becomes "1", so "abc" (read as 0) and "1" stepped
// down both give "1". There is no upper bound here: run_range_check() compares the start with the
// end.
std::string settle_start(const std::string& text, int step)
{
    const double v = read_number(text) + step;
    if (v < 1 - kTolerance)
        return "1";
    return step == 0 ? text : number_text(v);
}

// Anything above the limit, and anything at or below zero, becomes the limit. With a limit of 10,
// "12" gives "10", an empty box gives "10", and "1" stepped down reaches 0 and so jumps to "10".
std::string settle_end(const std::string& text, int64_t limit, int64_t total, int step)
{
    // A limit of 0 means none was set, so the record total serves as the limit.
    if (limit == 0)
        limit = total;
    const double v = read_number(text) + step;
    if (v > double(limit) + kTolerance || v < kTolerance)
        return std::to_string(limit);
    return step == 0 ? text : number_text(v);
}

// Tests only the order of the two numbers, not whether the end lies within the total;
// read_checked_range() tests that. With no records the verdict is returned before the texts are
// read.
RangeVerdict check_range(int64_t total, const std::string& start, const std::string& end)
{
    RangeVerdict r;
    if (total == 0)
        return r;
    const double a = read_number(start);
    const double b = read_number(end);
    if (b < a - kTolerance) {
        r.refused = true;
        return r;
    }
    // Both ends belong to the range: 3 to 7 gives 7 - 3 + 1 = 5. The cast cuts off decimals, so
    // the tolerance keeps a result a hair under 5 from becoming 4.
    r.count = static_cast<int64_t>(b - a + 1 + kTolerance);
    return r;
}

// With a limit of 100, a total of 250 shows 100 rows and the ellipsis, while a total of exactly
// 100 shows them all without it. A negative total shows nothing.
PreviewShape preview_shape(int64_t total, int limit)
{
    PreviewShape p;
    p.shown = total < 0 ? 0 : std::min<int64_t>(total, limit);
    p.ellipsis = total > limit;
    return p;
}

std::string preview_text(const std::string& text)
{
    // Characters counted by their lead bytes, never past the cut: a value of any
    // length costs what is shown of it.
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // UTF-8 continuation bytes have the form 10xxxxxx. Skipping them means the cut below falls
        // on the first byte of a character and cannot split one.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue;
        // Reached only when one more character begins after the limit, so a text of exactly
        // kPreviewChars characters comes back whole, without the ellipsis.
        if (chars == size_t(kPreviewChars))
            return text.substr(0, i) + "…";
        ++chars;
    }
    return text;
}

std::string left_out_columns_text(size_t left_out)
{
    return text::ui_text("未显示的列：") + std::to_string(left_out);
}

void clear_preview(QTreeWidget* list)
{
    // clear() removes the items but keeps the header, so the old titles are replaced separately by
    // one blank column.
    list->clear();
    list->setColumnCount(1);
    list->setHeaderLabels({QString()});
}

// Shows at most kPreviewColumns columns, plus one whose title tells how many were left out: three
// titles over the maximum add a single column reporting 3. Rows and titles are shortened by
// preview_text().
void fill_preview(QTreeWidget* list, const std::vector<std::string>& titles,
                  const std::vector<std::vector<std::string>>& rows, int64_t total, int limit)
{
    list->clear();
    // Columns are laid out and sized one by one: only those shown are made.
    const size_t shown = std::min(titles.size(), size_t(kPreviewColumns));
    const size_t left_out = titles.size() - shown;
    list->setColumnCount(int(shown + (left_out > 0 ? 1 : 0)));
    QStringList header;
    for (size_t c = 0; c < shown; ++c)
        header << QString::fromStdString(preview_text(titles[c]));
    if (left_out > 0)
        header << QString::fromStdString(left_out_columns_text(left_out));
    list->setHeaderLabels(header);
    // The total may be smaller than the number of rows handed over, so the larger of the two
    // counts: 3 rows with a total of 0 still show 3.
    const PreviewShape shape = preview_shape(std::max<int64_t>(total, int64_t(rows.size())), limit);
    // The total can also exceed the rows at hand, so the loop stops at whichever ends first.
    for (int64_t i = 0; i < shape.shown && i < int64_t(rows.size()); ++i) {
        auto* item = new QTreeWidgetItem(list);
        // A row may be shorter or longer than the titles; missing cells stay blank and surplus
        // ones are dropped.
        for (size_t c = 0; c < rows[size_t(i)].size() && c < shown; ++c)
            item->setText(int(c), QString::fromStdString(preview_text(rows[size_t(i)][c])));
    }
    if (shape.ellipsis) {
        auto* item = new QTreeWidgetItem(list);
        item->setText(0, "......");
    }
    // Done after all items are in, so that the widths can take their texts into account.
    for (int c = 0; c < list->columnCount(); ++c)
        list->resizeColumnToContents(c);
}

std::string path_tip(const std::string& example)
{
    return text::ui_text("可以给相对路径，表示与标签文件同一目录。") + "\r\n" + text::ui_text("如：") + "\"" + example +
           "\"" + text::ui_text("表示标签文件目录下的" + example + "文件。") + "\r\n" + text::ui_text("如：") + "\"aaa\\" +
           example + "\"" + text::ui_text("表示标签文件目录下aaa文件夹下的" + example + "文件。");
}

namespace {
// Runs its action on a double click of the watched widget and lets other events through.
class DoubleClickFilter : public QObject {
public:
    DoubleClickFilter(QObject* parent, std::function<void()> action) : QObject(parent), action_(std::move(action)) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonDblClick) {
            action_();
            // Returning true ends the event here, so the widget does not handle the double click
            // as well.
            return true;
        }
        return false;
    }

private:
    std::function<void()> action_;
};
} // namespace

void on_double_click(QWidget* widget, std::function<void()> action)
{
    // The filter is a child of the widget and is deleted with it. Whatever the action captures has
    // to stay valid as long as the widget can receive events.
    widget->installEventFilter(new DoubleClickFilter(widget, std::move(action)));
}

// The new item belongs to the list; the returned pointer is only for further setup. A check box
// appears only once a state has been set, so the flag alone would not be enough.
QListWidgetItem* add_checkable(QListWidget* list, const std::string& text)
{
    auto* it = new QListWidgetItem(QString::fromStdString(text), list);
    it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
    it->setCheckState(Qt::Unchecked);
    return it;
}

void add_tick_buttons(QGridLayout* grid, int row, QListWidget* list)
{
    const struct {
        const char* name;
        const char* caption;
        int how;  // 1 all, -1 invert, 0 none
    } buttons[] = {{"全选按钮", "全选(&A)", 1}, {"反选按钮", "反选(&I)", -1}, {"取消选按钮", "取消(&D)", 0}};
    QWidget* group = grid->parentWidget();
    for (int i = 0; i < 3; ++i) {
        auto* b = new QPushButton(ui::ui_qtext(buttons[i].caption), group);
        b->setObjectName(buttons[i].name);
        grid->addWidget(b, row, i);
        // Copied out of the local array, because the click handler runs long after this function
        // has returned.
        const int how = buttons[i].how;
        // The list is the context object of the connection, so the handler is disconnected when
        // the list goes away and cannot use a dead pointer.
        QObject::connect(b, &QPushButton::clicked, list, [list, how] {
            for (int r = 0; r < list->count(); ++r) {
                QListWidgetItem* it = list->item(r);
                // Inverting ticks each row that is not fully checked, and with "none" both tests
                // fail, so every row is cleared.
                const bool on = how == 1 || (how == -1 && it->checkState() != Qt::Checked);
                it->setCheckState(on ? Qt::Checked : Qt::Unchecked);
            }
        });
    }
}

// A list holding one empty name counts as no fields: {""} gives 0, {"a", "b"} gives 2.
int enabled_field_count(const DataSourceProps& source)
{
    const auto& f = source.field_names;
    if (f.size() == 1 && f.front().empty())
        return 0;
    return int(f.size());
}

SourceWindow::SourceWindow(int kind, const char* title, QWidget* parent) : QDialog(parent), kind_(kind)
{
    setWindowTitle(ui::ui_qtext(title));
    setModal(true);
    // A fresh working copy each time: the stored source of this kind, else empty.
    const int32_t i = designer::selected_index();
    // The index test must come first, since an invalid index must not reach g_objects[i]. A
    // selected source of another kind is not taken over, as its settings belong to a different
    // window.
    if (g_objects.valid_index(i) && g_objects[i].shape.kind == OBJ_DATA_SOURCE &&
        g_objects[i].shape.data_source.kind == kind)
        working_ = g_objects[i].shape.data_source;
}

// When n.sql is null the statement radio, box and button are not made; the null tests in the other
// methods rely on that. The caller receives the group and places it in its own layout.
QWidget* SourceWindow::build_range_group(const RangeNames& n)
{
    auto* group = new QGroupBox(ui::ui_qtext("启用条件:"), this);
    auto* grid = new QGridLayout(group);
    all_radio_ = new QRadioButton(ui::ui_qtext("全部记录"), group);
    all_radio_->setObjectName(n.all);
    range_radio_ = new QRadioButton(ui::ui_qtext(n.range_caption), group);
    range_radio_->setObjectName(n.range);
    start_box_ = new QLineEdit("1", group);
    start_box_->setObjectName(n.start);
    end_box_ = new QLineEdit("1", group);
    end_box_->setObjectName(n.end);
    for (QLineEdit* b : {start_box_, end_box_}) {
        b->setEnabled(false);
        // Routes the Up and Down keys of both boxes through eventFilter().
        b->installEventFilter(this);
        b->setMaximumWidth(70);
    }
    grid->addWidget(all_radio_, 0, 0, 1, 5);
    grid->addWidget(range_radio_, 1, 0);
    grid->addWidget(start_box_, 1, 1);
    grid->addWidget(new QLabel(ui::ui_qtext("到"), group), 1, 2);
    grid->addWidget(end_box_, 1, 3);
    grid->addWidget(new QLabel(ui::ui_qtext("记录"), group), 1, 4);
    if (n.sql != nullptr) {
        sql_radio_ = new QRadioButton(ui::ui_qtext("sql语句:"), group);
        sql_radio_->setObjectName(n.sql);
        statement_box_ = new QLineEdit(group);
        statement_box_->setObjectName(n.statement);
        statement_box_->setEnabled(false);
        execute_button_ = new QPushButton(ui::ui_qtext("执行(&S)"), group);
        execute_button_->setObjectName(n.execute);
        execute_button_->setEnabled(false);
        grid->addWidget(sql_radio_, 2, 0);
        grid->addWidget(statement_box_, 2, 1, 1, 3);
        grid->addWidget(execute_button_, 2, 4);
        connect(sql_radio_, &QRadioButton::clicked, this, [this] { on_sql_records(); });
        connect(execute_button_, &QPushButton::clicked, this, [this] { on_execute(); });
    }
    count_label_ = new QLabel(ui::ui_qtext("共: 0 条记录"), group);
    count_label_->setObjectName("数量标签");
    grid->addWidget(count_label_, 3, 0, 1, 5);
    all_radio_->setChecked(true);
    // clicked is emitted for the user's choice, not by setChecked(), so restore_range() and
    // reset_range_to_all() can move the radios without starting these handlers.
    connect(all_radio_, &QRadioButton::clicked, this, [this] { on_all_records(); });
    connect(range_radio_, &QRadioButton::clicked, this, [this] { on_range_records(); });
    // editingFinished comes on Enter and on loss of focus; the step of 0 tells the handler to
    // settle the text without moving it.
    connect(start_box_, &QLineEdit::editingFinished, this, [this] { on_start_settled(0); });
    connect(end_box_, &QLineEdit::editingFinished, this, [this] { on_end_settled(0); });
    return group;
}

// Joins the text for the kind with a part common to all kinds. The sentence on statements is added
// only where the window offers them, and an unknown kind gets the common part alone.
std::string source_window_help(int kind)
{
    // Text and EDB windows have no statement radio.
    const bool statement = kind != SRC_TEXT && kind != SRC_EDB;
    const char* what = "";
    switch (kind) {
    case SRC_TEXT:
        what = "文本文件数据源：选择一个文本文件(*.txt;*.csv)，文件名可以是与标签文件同一目录的相对路径。"
               "选择分割方式（一行一个记录、空格、斜杠、逗号、Tab 或其他分割符，或按固定宽度分段），"
               "每一行是一条记录，分割出的每一段是一个字段。文本文件不识别引号，值中不能含有分割符。";
        break;
    case SRC_EXCEL:
        what = "Excel 数据源：选择一个 Excel 工作簿(*.xls;*.xlsx)，在“表格序号”中输入使用第几个表格，"
               "点击“刷新”分析文件。表格的第一行是字段名，其下每一行是一条记录。";
        break;
    case SRC_ACCESS:
        what = "Access 数据源：选择一个 Access 数据库(*.mdb;*.accdb)，有密码时输入密码，点击“连接”，"
               "然后选择一个表和要启用的字段。";
        break;
    case SRC_MYSQL:
        what = "MySQL 数据源：输入服务器地址、用户名、密码、数据库名和端口，点击“连接”，然后选择一个表和要启用的字段。";
        break;
    case SRC_SQLSERVER:
        what = "SQL Server 数据源：输入服务器地址、数据库名、用户名和密码，点击“连接”，然后选择一个表和要启用的字段。";
        break;
    case SRC_EDB:
        what = "EDB 数据源：选择一个 EDB 数据库文件，有密码时输入密码，点击“连接”，然后选择要启用的字段。";
        break;
    case SRC_DBF:
        what = "DBF 数据源：选择一个 dBase 文件(*.dbf)并选择驱动方式，点击“连接”，一个文件就是一个表，然后选择要启用的字段。";
        break;
    case SRC_ORACLE:
        what = "Oracle 数据源：选择版本，输入服务器地址、数据库名、用户名和密码，点击“连接”，然后选择一个表和要启用的字段。";
        break;
    case SRC_SQLITE:
        what = "Sqlite 数据源：选择一个 Sqlite 数据库文件，点击“连接”，表按名称排列，然后选择一个表和要启用的字段。";
        break;
    case SRC_DB2:
        what = "DB2 数据源：输入服务器地址、用户名、密码、数据库名、端口和协议，点击“连接”，然后选择一个表和要启用的字段。";
        break;
    case SRC_CUSTOM:
        what = "自定义数据源：输入完整的连接字符串，点击“连接”，然后选择一个表和要启用的字段。";
        break;
    default:
        break;
    }
    std::string text = text::ui_text(what) + "\r\n\r\n" +
                       text::ui_text("启用条件：“全部记录”使用全部记录；“序号从”只使用两个序号之间的记录（含两端）");
    if (statement)
        text += text::ui_text("；“sql语句”使用语句查询出的记录，输入语句后点击“执行”预览");
    text += text::ui_text("。") + "\r\n" +
            text::ui_text("勾选的字段可以在标签对象中作为数据源字段使用。点击“确定”保存数据源，点击“取消”放弃修改。");
    return text;
}

// OK goes through confirm(), which closes the dialog only if the controls could be stored. Cancel
// simply rejects, since the edits are held in working_.
QWidget* SourceWindow::build_buttons()
{
    auto* row = new QWidget(this);
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    l->addStretch(1);
    ok_button_ = new QPushButton(ui::ui_qtext("确定(&O)"), row);
    ok_button_->setObjectName("确认");
    cancel_button_ = new QPushButton(ui::ui_qtext("取消(&C)"), row);
    cancel_button_->setObjectName("取消");
    auto* help = new QPushButton(ui::ui_qtext("帮助(&H)"), row);
    help->setObjectName("帮助");
    l->addWidget(ok_button_);
    l->addWidget(cancel_button_);
    l->addWidget(help);
    connect(ok_button_, &QPushButton::clicked, this, [this] { confirm(); });
    connect(cancel_button_, &QPushButton::clicked, this, &QDialog::reject);
    // No help viewer ships with the program: the window explains itself.
    connect(help, &QPushButton::clicked, this, [this] {
        ui::show_message(source_window_help(kind_), ui::MessageIcon::Information, ui::MessageButtons::Ok, this);
    });
    return row;
}

bool SourceWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && (watched == start_box_ || watched == end_box_)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            // Up raises the record number by one and Down lowers it; the settling functions keep
            // the result in range.
            const int step = key == Qt::Key_Up ? 1 : -1;
            if (watched == start_box_)
                on_start_settled(step);
            else
                on_end_settled(step);
            // The key has been used up, so the line edit does not see it.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void SourceWindow::keyPressEvent(QKeyEvent* event)
{
    // The box has already settled on the key (editingFinished); a dialog would
    // go on to press its default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    // Other keys keep their usual meaning in a dialog, such as Escape to reject it.
    QDialog::keyPressEvent(event);
}

void SourceWindow::showEvent(QShowEvent* event)
{
    // Kinds add their buttons after the frame: none of them may become the default.
    for (QPushButton* b : findChildren<QPushButton*>()) {
        // Push buttons inside a QDialog are auto-default from the start, so Enter could press one.
        // findChildren() searches nested widgets too, which covers buttons within groups.
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    QDialog::showEvent(event);
}

void SourceWindow::on_start_settled(int step)
{
    // A settle caused by leaving the box is dropped while code is setting the controls; an arrow
    // key step is carried out regardless.
    if (step == 0 && ui::g_updating_controls == 1)
        return;
    {
        const ui::UpdatingControls guard;
        start_box_->setText(QString::fromStdString(settle_start(s(start_box_->text()), step)));
    }
    run_range_check();
}

void SourceWindow::on_end_settled(int step)
{
    if (step == 0 && ui::g_updating_controls == 1)
        return;
    {
        const ui::UpdatingControls guard;
        // The end is held to end_limit_ if there is one, otherwise to record_total_.
        end_box_->setText(QString::fromStdString(settle_end(s(end_box_->text()), end_limit_, record_total_, step)));
    }
    run_range_check();
}

// Brings the count label in line with the two boxes and repairs a start that lies after the end.
void SourceWindow::run_range_check()
{
    if (record_total_ == 0) {
        count_label_->setText(ui::ui_qtext("共: 0 条记录"));
        return;
    }
    const RangeVerdict v = check_range(record_total_, s(start_box_->text()), s(end_box_->text()));
    if (v.refused) {
        {
            const ui::UpdatingControls guard;
            // A range of 8 to 5 becomes 5 to 5. This happens before the focus moves and the
            // message opens, so a settle set off by either finds matching numbers and does not
            // warn again.
            start_box_->setText(end_box_->text());
        }
        start_box_->setFocus();
        warn("开始记录序号必须小等于结束记录序号！");
        return;
    }
    count_label_->setText(QString::fromStdString(count_label_text(v.count)));
}

// Closes both the numbered range and the statement. on_statement_mode(false) is called even when
// the window has no statement box.
void SourceWindow::close_range_boxes()
{
    start_box_->setEnabled(false);
    end_box_->setEnabled(false);
    if (statement_box_ != nullptr) {
        statement_box_->setEnabled(false);
        execute_button_->setEnabled(false);
    }
    on_statement_mode(false);
}

void SourceWindow::on_all_records()
{
    close_range_boxes();
    // on_execute() puts the statement's total into record_total_, so the table has to be counted
    // again. A negative count is taken as 0.
    record_total_ = std::max<int64_t>(recount_table(), 0);
    count_label_->setText(QString::fromStdString(count_label_text(record_total_)));
}

void SourceWindow::on_range_records()
{
    // Chosen again while its boxes are open: the range typed stays as typed.
    if (start_box_->isEnabled()) {
        start_box_->setFocus();
        return;
    }
    on_statement_mode(false);
    if (statement_box_ != nullptr) {
        statement_box_->setEnabled(false);
        execute_button_->setEnabled(false);
    }
    // Without records there is no range to choose, so the choice goes back to all records.
    if (record_total_ == 0) {
        range_radio_->setChecked(false);
        all_radio_->setChecked(true);
        all_radio_->setFocus();
        start_box_->setEnabled(false);
        end_box_->setEnabled(false);
        return;
    }
    {
        const ui::UpdatingControls guard;
        // The end starts at the last record, while the start keeps its earlier text. If that is
        // now too high, run_range_check() below lowers it: a start of 50 with 20 records becomes
        // 20.
        end_box_->setText(QString::number(record_total_));
    }
    start_box_->setEnabled(true);
    end_box_->setEnabled(true);
    start_box_->setFocus();
    run_range_check();
}

// Opens the statement box and closes the number boxes; counting and previewing wait for
// on_execute().
void SourceWindow::on_sql_records()
{
    start_box_->setEnabled(false);
    end_box_->setEnabled(false);
    on_statement_mode(true);
    statement_box_->setEnabled(true);
    execute_button_->setEnabled(true);
    statement_box_->setFocus();
}

// Counts first, then fetches the preview, and takes over the new total, columns and statement only
// when both have succeeded. A failure clears the remembered columns and statement but leaves
// record_total_ and the preview list as they were. A blank statement changes nothing.
void SourceWindow::on_execute()
{
    const std::string sql = s(statement_box_->text().trimmed());
    if (sql.empty())
        return;
    const int64_t total = count_statement(sql);
    if (total < 0) {
        statement_columns_.clear();
        statement_run_.clear();
        fail("执行Sql语句错误！");
        return;
    }
    std::vector<std::string> titles;
    std::vector<std::vector<std::string>> rows;
    if (!preview_statement(sql, titles, rows)) {
        statement_columns_.clear();
        statement_run_.clear();
        fail("执行Sql语句错误！");
        return;
    }
    record_total_ = total;
    statement_columns_ = titles;
    // Keeps the trimmed statement that statement_columns_ belongs to.
    statement_run_ = sql;
    fill_preview(preview_, titles, rows, total, statement_preview_limit_);
    set_status(field_count_status(titles.size()));
    count_label_->setText(QString::fromStdString(row_count_text(total)));
}

// Writes the form that restore_range() reads: empty for all records, "3-7" for a numbered range,
// "sql|" and the statement otherwise. For "3-7" the count is 5; the other two use record_total_.
// The last branch needs statement_box_, so one of the first two radios must be checked in windows
// without it.
void SourceWindow::read_range(std::string& range, int32_t& count) const
{
    if (all_radio_->isChecked()) {
        range.clear();
        count = int32_t(record_total_);
    } else if (range_radio_->isChecked()) {
        range = s(start_box_->text()) + "-" + s(end_box_->text());
        count = int32_t(read_number(s(end_box_->text())) - read_number(s(start_box_->text())) + 1 + kTolerance);
    } else {
        range = "sql|" + s(statement_box_->text());
        count = int32_t(record_total_);
    }
}

// Both outputs are filled even when the result is false, so a caller must not use them then. Only
// a numbered range can be refused.
bool SourceWindow::read_checked_range(std::string& range, int32_t& count)
{
    read_range(range, count);
    if (range_radio_->isChecked()) {
        const double a = read_number(s(start_box_->text()));
        const double b = read_number(s(end_box_->text()));
        // The end box settles against end_limit_, which may differ from record_total_, so the
        // bounds are tested again before the range is accepted.
        if (a < 1 || b < a || b > double(record_total_) + 1e-7) {
            fail("记录范围超出了记录数！");
            return false;
        }
    }
    return true;
}

// Rows of the list must stand in the same order as fields, since they are matched by index.
// Ticking the first and third of a, b, c gives the names a, c and the zero-based positions 0, 2.
bool SourceWindow::read_enabled_fields(const QListWidget* list, const std::vector<std::string>& fields, bool every,
                                       std::vector<std::string>& enabled, std::vector<int32_t>& positions)
{
    enabled.clear();
    positions.clear();
    for (int i = 0; i < int(fields.size()); ++i)
        if (every || (i < list->count() && list->item(i)->checkState() == Qt::Checked)) {
            enabled.push_back(fields[size_t(i)]);
            positions.push_back(i);
        }
    if (enabled.empty()) {
        fail("请选择启用的字段！");
        return false;
    }
    return true;
}

// Radios of one group left all unchecked (an exclusive group keeps one otherwise).
static void uncheck_all(std::initializer_list<QRadioButton*> radios)
{
    // Windows without a statement pass a null sql_radio_, which is skipped.
    for (QRadioButton* r : radios)
        if (r != nullptr) {
            r->setAutoExclusive(false);
            r->setChecked(false);
            r->setAutoExclusive(true);
        }
}

// Puts a text written by read_range() back into the controls. record_total_ should already hold
// the current count, because the label and the range check work from it.
void SourceWindow::restore_range(const std::string& range)
{
    const ui::UpdatingControls guard;
    uncheck_all({all_radio_, range_radio_, sql_radio_});
    start_box_->setEnabled(false);
    end_box_->setEnabled(false);
    if (range.empty()) {
        all_radio_->setChecked(true);
        count_label_->setText(QString::fromStdString(count_label_text(record_total_)));
        return;
    }
    if (range.rfind("sql|", 0) == 0 && sql_radio_ != nullptr) {
        sql_radio_->setChecked(true);
        on_statement_mode(true);
        statement_box_->setEnabled(true);
        execute_button_->setEnabled(true);
        statement_box_->setText(QString::fromStdString(range.substr(4)));
        // The stored text holds only the statement, so its count and columns have to be fetched
        // again. If that fails the error is shown and the statement stays in the box for editing.
        on_execute();
        return;
    }
    const size_t dash = range.find('-');
    range_radio_->setChecked(true);
    start_box_->setEnabled(true);
    end_box_->setEnabled(true);
    // Split at the first dash: "3-7" puts 3 in the start box and 7 in the end box.
    start_box_->setText(QString::fromStdString(range.substr(0, dash)));
    end_box_->setText(QString::fromStdString(dash == std::string::npos ? std::string() : range.substr(dash + 1)));
    run_range_check();
}

// Unlike on_all_records() this does not recount or touch the label, so both are left to the
// caller.
void SourceWindow::reset_range_to_all()
{
    const ui::UpdatingControls guard;
    uncheck_all({all_radio_, range_radio_, sql_radio_});
    all_radio_->setChecked(true);
    close_range_boxes();
}

// warn() and fail() pass their text through ui_text(); the two translated forms show it as given,
// for messages already put into the user's language.
void SourceWindow::warn(const std::string& text) { ui::show_message(text::ui_text(text), ui::MessageIcon::Warning, ui::MessageButtons::Ok, this); }
void SourceWindow::fail(const std::string& text) { ui::show_message(text::ui_text(text), ui::MessageIcon::Error, ui::MessageButtons::Ok, this); }
void SourceWindow::warn_translated(const std::string& text) { ui::show_message(text, ui::MessageIcon::Warning, ui::MessageButtons::Ok, this); }
void SourceWindow::fail_translated(const std::string& text) { ui::show_message(text, ui::MessageIcon::Error, ui::MessageButtons::Ok, this); }

void SourceWindow::set_status(const std::string& text)
{
    // Without a status bar the text is simply dropped.
    if (status_ != nullptr)
        status_->showMessage(QString::fromStdString(text));
}

bool SourceWindow::confirm()
{
    // store_controls() may have changed part of working_ before it fails, so the earlier state is
    // put back and the dialog stays open.
    DataSourceProps before = working_;
    if (!store_controls()) {
        working_ = before;
        return false;
    }
    working_.kind = kind_;
    store_into_selected(working_);
    accept();
    return true;
}

void store_into_selected(const DataSourceProps& source)
{
    // Set even if no data source object is selected; the object itself is written only when the
    // selection is one.
    designer::g_editing_source = source;
    const int32_t i = designer::selected_index();
    if (g_objects.valid_index(i) && g_objects[i].shape.kind == OBJ_DATA_SOURCE)
        g_objects[i].shape.data_source = source;
    if (g_wizard_active == 1)
        return;
    const designer::DesignerServices& sv = designer::services();
    // The order matters from here on: the bindings are relinked before the redraw so that it shows
    // their new content, and the undo snapshot comes last so that it holds the finished state.
    call_slot(sv.refresh_source_combos, "designer::services.refresh_source_combos");
    // Bindings follow the source's new field list, or go back to their own content.
    relink_source_fields();
    call_slot(sv.redraw, "designer::services.redraw");
    push_undo_snapshot();
}

} // namespace kv::data::windows
