/*
 * Lets the user name a text file, choose how its lines are cut into fields and see the result,
 * then keeps those choices as the source's settings. Browsing, Enter, leaving the path box, a
 * click on a separator and 读入 all lead to load(), which counts the records, cuts the first lines
 * and fills the preview and the field names. load() leaves the separator, its kind and the path
 * read in members; store_controls() builds on them and loads again only when the box names another
 * file or nothing is loaded. Preview and stored first record are both cut by cut_text_line().
 */
#include "datasource/text_source_window.h"

#include "data/sources.h"
#include "data/text_file_table.h"
#include "document/paths.h"
#include "platform/ado/db_recordset.h"
#include "platform/ado/text_table.h"
#include "platform/text/chars.h"
#include "platform/text/ui_text.h"
#include "platform/ui/captions.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/messages.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/ui_state.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace kv::data::windows {

namespace {

using ui::s;

struct SeparatorRadio {
    int kind;
    const char* name;
    const char* caption;
};
// The order matters: kinds_ holds the radio buttons in this same order, so kinds_[i] and
// kSeparators[i] must describe the same choice. The first entry is the one checked in a new
// window.
const SeparatorRadio kSeparators[] = {
    {SEP_LINE, "行单选框0", "一行一个记录"},    {SEP_SPACE, "空格单选框1", "以空格分割"},
    {SEP_SLASH, "斜杠单选框2", "以斜杠“/”分割"}, {SEP_COMMA, "逗号单选框3", "以逗号分割"},
    {SEP_OTHER, "其他单选框4", "其他分割符"},    {SEP_FIXED_WIDTH, "特殊单选框5", "特殊分段"},
    {SEP_TAB, "TAB单选框", "Tab键制表符分割"},
};

// A file name whose stem holds "." is refused (the text reader takes the name as a table).
bool dotted_stem(const std::string& path) { return file_name_of_path(path, 0).find('.') != std::string::npos; }

// Up to `count` lines from line `first` (from 1), read one at a time: never the file whole.
std::vector<std::string> read_lines(TextFileTable& table, int64_t first, int64_t count)
{
    std::vector<std::string> lines;
    std::unique_ptr<kv::ado::RowCursor> rows = table.open_rows();
    std::vector<kv::ado::Value> row;
    // Rows before `first` are read and dropped, so a late start costs a walk through the file.
    // With first 3 and count 2, rows 1 and 2 are dropped, 3 and 4 kept, and no fifth is read. A
    // file that ends early gives fewer lines, and an empty row still gives an empty line, so
    // positions stay true.
    for (int64_t n = 1; rows && int64_t(lines.size()) < count && rows->next(row); ++n)
        if (n >= first)
            lines.push_back(row.empty() ? std::string() : kv::ado::value_as_variant_text(row[0]));
    return lines;
}

} // namespace

// SEP_LINE and unknown kinds give an empty separator, which cut_text_line() takes as "leave the
// line whole". For SEP_OTHER the text passes as typed, untrimmed, so a blank can serve as
// separator.
std::string separator_for_kind(int kind, const std::string& other, const std::string& widths)
{
    switch (kind) {
    case SEP_SPACE: return " ";
    case SEP_SLASH: return "/";
    case SEP_COMMA: return ",";
    case SEP_OTHER: return other;
    // Widths may be typed with a Chinese input method; full-width digits and commas are brought to
    // their plain forms before the list is used for cutting.
    case SEP_FIXED_WIDTH: return kv::text::to_half_width(s(QString::fromStdString(widths).toLower()));
    case SEP_TAB: return "\t";
    default: return {};
    }
}

std::vector<std::string> cut_text_line(const std::string& line, int kind, const std::string& separator)
{
    // Besides one record per line, this covers the two typed kinds while their box is empty: the
    // whole line becomes the single field.
    if (separator.empty())
        return {line};
    if (kind == SEP_FIXED_WIDTH) {
        // A line that runs out before the last width gives no empty field for it.
        std::vector<std::string> f = kv::ado::split_fixed_widths(line, separator);
        // The size check keeps a lone empty field, so an empty line still yields one field and not
        // an empty list. At most one trailing field is dropped.
        if (f.size() > 1 && f.back().empty())
            f.pop_back();
        return f;
    }
    return kv::ado::split_by_separator(line, separator);
}

TextSourceWindow::TextSourceWindow(QWidget* parent) : SourceWindow(SRC_TEXT, "数据源窗口_文本文件(*.txt;*.csv)", parent)
{
    setObjectName("TextSourceWindow");
    auto* layout = new QVBoxLayout(this);
    auto* file_group = new QGroupBox(ui::ui_qtext("选择文本文件: "), this);
    file_group->setObjectName("分组框3");
    auto* fl = new QHBoxLayout(file_group);
    path_box_ = new QLineEdit(file_group);
    path_box_->setObjectName("文件名编辑框");
    path_box_->setToolTip(QString::fromStdString(path_tip("data.txt")));
    on_double_click(path_box_, [this] { browse(); });
    // A path typed is read when the box is left, or again at once on Enter.
    connect(path_box_, &QLineEdit::returnPressed, this, [this] { read_typed_path(true); });
    // On Enter Qt emits returnPressed first and editingFinished after it. By then load() has noted
    // the path in tried_path_, so this second call does not read the same file again.
    connect(path_box_, &QLineEdit::editingFinished, this, [this] { read_typed_path(false); });
    auto* browse_button = new QPushButton(ui::ui_qtext("浏览..."), file_group);
    browse_button->setObjectName("txt按钮1");
    fl->addWidget(new QLabel(ui::ui_qtext("文件名:"), file_group));
    fl->addWidget(path_box_, 1);
    fl->addWidget(browse_button);
    layout->addWidget(file_group);

    auto* split_group = new QGroupBox(ui::ui_qtext("分割选项:"), this);
    split_group->setObjectName("分组框1");
    auto* sg = new QGridLayout(split_group);
    int row = 0;
    for (const SeparatorRadio& k : kSeparators) {
        auto* r = new QRadioButton(ui::ui_qtext(k.caption), split_group);
        r->setObjectName(k.name);
        kinds_.push_back(r);
        // Radios go two to a row, each with three grid columns. Entry 4 (其他) lands at row 2,
        // column 0 and entry 5 (特殊分段) at row 2, column 3, which leaves columns 1-2 and 4-5 of that
        // row for their boxes and buttons below. Reordering kSeparators would part them.
        sg->addWidget(r, row / 2, (row % 2) * 3);
        ++row;
        const int kind = k.kind;
        // clicked comes from the user's click and not from setChecked(), so putting back a stored
        // kind below starts no read of its own.
        connect(r, &QRadioButton::clicked, this, [this, kind] { choose_separator(kind); });
    }
    kinds_.front()->setChecked(true);
    other_box_ = new QLineEdit(split_group);
    other_box_->setObjectName("分割符编辑框");
    widths_box_ = new QLineEdit(split_group);
    widths_box_->setObjectName("分段符编辑框");
    read_other_ = new QPushButton(ui::ui_qtext("读入(&R)"), split_group);
    read_other_->setObjectName("读入按钮2");
    read_widths_ = new QPushButton(ui::ui_qtext("读入(&R)"), split_group);
    read_widths_->setObjectName("读入按钮1");
    for (QWidget* w : std::initializer_list<QWidget*>{other_box_, widths_box_, read_other_, read_widths_})
        w->setEnabled(false);
    sg->addWidget(other_box_, 2, 1);
    sg->addWidget(read_other_, 2, 2);
    sg->addWidget(widths_box_, 2, 4);
    sg->addWidget(read_widths_, 2, 5);
    sg->addWidget(new QLabel(ui::ui_qtext("(逗号分割,如: 1,2,3,4)"), split_group), 4, 0, 1, 3);
    layout->addWidget(split_group);
    connect(read_other_, &QPushButton::clicked, this, [this] { read_file(); });
    connect(read_widths_, &QPushButton::clicked, this, [this] { read_file(); });
    connect(browse_button, &QPushButton::clicked, this, [this] { browse(); });

    auto* lower = new QHBoxLayout;
    auto* range = build_range_group({"全部单选框txt", "范围单选框txt", nullptr, "开始txt", "结束txt", nullptr, nullptr});
    range->setObjectName("分组框2");
    lower->addWidget(range);
    preview_ = new QTreeWidget(this);
    preview_->setObjectName("超级列表框1");
    preview_->setRootIsDecorated(false);
    preview_->setHeaderLabels({ui::ui_qtext("序号")});
    lower->addWidget(preview_, 1);
    layout->addLayout(lower);
    layout->addWidget(build_buttons());
    resize(680, 520);

    // Only a working copy that already holds a text source has settings to put back; otherwise the
    // window stays with an empty path and one record per line.
    if (working_.kind != SRC_TEXT)
        return;
    const TextSourceSettings& t = working_.text;
    path_box_->setText(QString::fromStdString(t.path));
    separator_ = t.separator;
    // A stored kind outside the range is drawn to the nearest end, for example 9 to 6 and -1 to 0,
    // before it is matched with a radio.
    const int kind = std::clamp(t.separator_kind, 0, 6);
    for (size_t i = 0; i < kinds_.size(); ++i)
        kinds_[i]->setChecked(kSeparators[i].kind == kind);
    if (kind == SEP_OTHER)
        other_box_->setText(QString::fromStdString(t.separator));
    if (kind == SEP_FIXED_WIDTH)
        widths_box_->setText(QString::fromStdString(t.separator));
    // choose_separator() runs only on a click, so the enabling it does is repeated here for the
    // restored kind.
    other_box_->setEnabled(kind == SEP_OTHER);
    read_other_->setEnabled(kind == SEP_OTHER);
    widths_box_->setEnabled(kind == SEP_FIXED_WIDTH);
    read_widths_->setEnabled(kind == SEP_FIXED_WIDTH);
    // The stored range goes in after the read, once load() has set record_total_ and end_limit_
    // for this file; if the read fails it is not put back.
    if (read_file())
        restore_range(t.range);
}

// Gives -1 when no radio is checked; callers then keep the kind they had.
int TextSourceWindow::checked_kind() const
{
    for (size_t i = 0; i < kinds_.size(); ++i)
        if (kinds_[i]->isChecked())
            return kSeparators[i].kind;
    return -1;
}

// The kinds with a typed separator only open their box and take the focus there, since the text is
// still to be entered and 读入 starts the read. The others have a fixed separator, so the file is
// read again at once.
void TextSourceWindow::choose_separator(int kind)
{
    const bool other = kind == SEP_OTHER, fixed = kind == SEP_FIXED_WIDTH;
    other_box_->setEnabled(other);
    read_other_->setEnabled(other);
    widths_box_->setEnabled(fixed);
    read_widths_->setEnabled(fixed);
    if (other) {
        other_box_->setFocus();
        return;
    }
    if (fixed) {
        widths_box_->setFocus();
        return;
    }
    if (!path_box_->text().trimmed().isEmpty())
        read_file();
}

void TextSourceWindow::browse()
{
    ui::FileDialogRequest r;
    r.object_name = "文本通用对话框1";
    r.title = text::ui_text("请选择");
    r.filter = ui::translate_filter("文本文件(*.txt;*.csv)|*.txt;*.csv");
    const ui::FileDialogResult res = ui::run_file_dialog(r, this);
    if (!res.accepted)
        return;
    // setText() does not emit editingFinished, so the read has to be started here. A refused name
    // stays in the box for the user to see.
    path_box_->setText(QString::fromStdString(res.path));
    if (!refuse_dotted_stem(res.path))
        read_file();
}

// Returns true when the name was refused, after warning the user. For example "data.v2.txt" has
// the stem "data.v2" and is refused, while "data.txt" passes.
bool TextSourceWindow::refuse_dotted_stem(const std::string& path)
{
    if (!dotted_stem(path))
        return false;
    warn_translated(text::ui_text("文件名") + text::ui_text("“") + file_name_of_path(path, 0) + text::ui_text("”") +
                    text::ui_text("含有符号字符，请更改名称后再连接！"));
    return true;
}

void TextSourceWindow::read_typed_path(bool asked)
{
    const std::string typed = s(path_box_->text().trimmed());
    if (typed.empty())
        return;
    // The resolved path is compared, not the typed text, because tried_path_ holds what load() was
    // given.
    const std::string resolved = local_source_path(typed);
    if (!asked) {
        // Leaving the box reads a file not read yet, and says nothing of one it cannot
        // open: confirm says that. Leaving it for 取消, or as the window closes, reads nothing.
        if (resolved == tried_path_ || closing_ || QApplication::focusWidget() == cancel_button_ ||
            dotted_stem(resolved) || file_exists(resolved) != 1)
            return;
        load(resolved);
        return;
    }
    if (!refuse_dotted_stem(resolved))
        read_file();
}

void TextSourceWindow::done(int result)
{
    // The window's hiding takes the focus from the path box first.
    closing_ = true;
    SourceWindow::done(result);
    // Cleared again so that leaving the path box works if the same window object is shown once
    // more.
    closing_ = false;
}

bool TextSourceWindow::read_file()
{
    const std::string typed = s(path_box_->text().trimmed());
    // No message for an empty path: a button of the separator group can be clicked before a file
    // is named.
    if (typed.empty())
        return false;
    const std::string resolved = local_source_path(typed);
    if (file_exists(resolved) != 1) {
        fail("文件打开失败！请检查文件路径是否正确。");
        return false;
    }
    return load(resolved);
}

// Expects a path already resolved and found to exist. The table is walked once to count the
// records and again from the start for the preview lines.
bool TextSourceWindow::load(const std::string& resolved)
{
    // Noted before the open, so a file that fails is not tried anew each time the path box loses
    // the focus; Enter and the buttons still try it.
    tried_path_ = resolved;
    const int kind = checked_kind();
    if (kind >= 0) {
        separator_ = separator_for_kind(kind, s(other_box_->text()), s(widths_box_->text()));
        load_kind_ = kind;
    }
    // Records as the cut reads them: a quoted field may run across line ends.
    TextFileTable table;
    if (!table.open_with_format(resolved, text_record_format(load_kind_, separator_), 1)) {
        table.destroy();
        fail("文件打开失败！请检查文件路径是否正确。");
        return false;
    }
    // A negative count is taken as no records. The count comes first because the end limit, the
    // check for a reader's error and the shape of the preview all depend on it.
    record_total_ = std::max<int64_t>(table.count_records(), 0);
    // The end box is held to the file now read, not to the one the window opened with.
    end_limit_ = record_total_;
    // A range typed stays as typed: confirm checks it against the records now read.
    if (range_radio_->isChecked())
        run_range_check();
    else
        count_label_->setText(QString::fromStdString(count_label_text(record_total_)));
    // A file the reader refuses (a line too long, no text of its code page) says why,
    // naming it, and is read no further.
    if (record_total_ == 0 && !table.last_error().empty()) {
        // Copied out so the message does not depend on the table once it is closed and destroyed.
        const std::string cause = table.last_error();
        table.close();
        table.destroy();
        clear_preview(preview_);
        preview_->setHeaderLabels({ui::ui_qtext("序号")});
        // Makes store_controls() load again before it keeps anything, so field names left from an
        // earlier file are not stored for this one. An empty file without an error does not come
        // here and counts as loaded.
        loaded_ = false;
        ui::show_message(cause, ui::MessageIcon::Error, ui::MessageButtons::Ok, this);
        return false;
    }
    field_names_.clear();
    std::vector<std::string> titles = {text::ui_text("序号")};
    std::vector<std::vector<std::string>> rows;
    const int64_t shown = preview_shape(record_total_).shown;
    const std::vector<std::string> lines = read_lines(table, 1, shown);
    const std::string field_word = text::ui_text("字段") + " ";
    for (int64_t i = 1; i <= int64_t(lines.size()); ++i) {
        const std::vector<std::string> fields = cut_text_line(lines[size_t(i - 1)], load_kind_, separator_);
        // The first line alone decides the number of fields. Cut by commas, "a,b,c" gives 字段 1 to
        // 字段 3; a later line with more fields adds no name and no title.
        if (i == 1)
            for (size_t j = 1; j <= fields.size(); ++j) {
                field_names_.push_back(field_word + std::to_string(j));
                titles.push_back(field_names_.back());
            }
        // Each field is a title, but only the fields the preview shows are kept of a row.
        std::vector<std::string> row = {std::to_string(i)};
        // One preview column is taken by the record number, hence the minus one; the minimum keeps
        // the end iterator inside a shorter row.
        row.insert(row.end(), fields.begin(),
                   fields.begin() + std::ptrdiff_t(std::min(fields.size(), size_t(kPreviewColumns - 1))));
        rows.push_back(std::move(row));
    }
    table.close();
    table.destroy();
    fill_preview(preview_, titles, rows, record_total_);
    // When not all records are shown, the last row of the list is overwritten as the mark for the
    // rest. The second column is touched only if the first line gave a field.
    if (preview_shape(record_total_).ellipsis) {
        QTreeWidgetItem* last = preview_->topLevelItem(preview_->topLevelItemCount() - 1);
        last->setText(0, "...");
        if (titles.size() > 1)
            last->setText(1, "......");
    }
    loaded_ = true;
    // Set only after a complete read; store_controls() compares it with the path in the box to
    // tell whether the preview belongs to that file.
    loaded_path_ = resolved;
    return true;
}

bool TextSourceWindow::store_controls()
{
    const std::string typed = s(path_box_->text().trimmed());
    const std::string resolved = typed.empty() ? std::string() : local_source_path(typed);
    if (refuse_dotted_stem(resolved))
        return false;
    if (resolved.empty() || file_exists(resolved) != 1) {
        fail("文件打开失败！请检查文件路径是否正确。");
        return false;
    }
    // The preview must be of the file now named, so the stored fields match it; the
    // range the window shows is the one kept, checked against that file's records.
    if (!loaded_ || loaded_path_ != resolved)
        if (!load(resolved))
            return false;
    std::string range;
    int32_t count = 0;
    if (!read_checked_range(range, count))
        return false;
    // The settings are gathered in a copy and assigned at the end, so each refusal above leaves
    // working_ without these changes.
    DataSourceProps p = working_;
    p.kind = SRC_TEXT;
    // The path is kept as typed and resolved again by local_source_path() whenever it is read.
    p.text.path = typed;
    p.text.separator = separator_;
    const int kind = checked_kind();
    if (kind >= 0)
        p.text.separator_kind = kind;
    p.text.range = range;
    // A file that gave no fields is stored with one empty name, so the list has at least one
    // entry; first_record below follows the same rule.
    p.field_names = field_names_.empty() ? std::vector<std::string>{std::string()} : field_names_;
    p.record_count = count;
    // The first record of the range, cut as the preview was.
    TextFileTable table;
    if (table.open_with_format(resolved, text_record_format(p.text.separator_kind, p.text.separator), 1)) {
        const RecordRange rr = parse_record_range(range);
        // A span from 5 reads record 5; any other form of range, or a span whose start is below 1,
        // reads record 1. If the file has no such record, the empty line used instead is cut like
        // any other.
        const int64_t start = rr.form == RANGE_SPAN && rr.first >= 1 ? int64_t(rr.first) : 1;
        const std::vector<std::string> line = read_lines(table, start, 1);
        const std::vector<std::string> f =
            cut_text_line(line.empty() ? std::string() : line.front(), p.text.separator_kind, p.text.separator);
        p.first_record = f.empty() ? std::vector<std::string>{std::string()} : f;
        table.close();
    }
    // Called whether or not the open succeeded, as in load(); close() is only for a table that did
    // open.
    table.destroy();
    working_ = p;
    return true;
}

} // namespace kv::data::windows
