/*
 * Runs the dialog in which a table of barcode values is generated, edited, loaded, saved, imported
 * and exported, plus two small dialogs that ask for a text separator or a database table. The grid
 * widget holds the data: grid() copies it into a BatchGrid whose row 0 is the heading, set_grid()
 * writes one back, and files, imports and exports go through that pair. Generation, import and
 * export hold g_batch_busy, which keeps the window open and refuses a second such command while
 * events are processed. Layout and signal wiring find controls by object name, so those names must
 * match build().
 */
#include "vardata/windows/batch_window.h"

#include "barcode/linear/input_rules.h"
#include "barcode/linear/windows/window_text.h"
#include "document/barcode_types.h"
#include "document/records.h"
#include "platform/text/chars.h"
#include "platform/text/quoted.h"
#include "platform/text/shell_services.h"
#include "platform/text/ui_text.h"
#include "platform/ui/caption_fit.h"
#include "platform/ui/captions.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/events.h"
#include "platform/ui/input_window.h"
#include "platform/ui/messages.h"
#include "platform/ui/processes.h"
#include "platform/ui/ui_state.h"
#include "vardata/batch_export.h"
#include "vardata/batch_file.h"
#include "vardata/batch_generate.h"
#include "vardata/batch_import.h"
#include "vardata/batch_targets.h"
#include "vardata/windows/window_links.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTableWidget>

#include <algorithm>
#include <chrono>
#include <random>

namespace kv::vardata {

// 1 while a generation, import or export runs, else 0. Both the commands and the ways of closing
// the window test it.
int g_batch_busy = 0;
// Carries the generated values from on_batch_generate to fill_batch_grid, which changes them in
// place and empties the list when the grid is filled.
std::vector<std::string> g_batch_values;

namespace {

// q and s convert between the UTF-8 strings of the data code and Qt's UTF-16 strings.
QString q(const std::string& utf8) { return QString::fromStdString(utf8); }
std::string s(const QString& text) { return text.toStdString(); }

// Looks the text up for translation itself, so it takes the fixed source text. A message put
// together from parts must be translated by the caller and shown directly.
void warn(QWidget* parent, const std::string& text)
{
    ui::show_message(text::ui_text(text), ui::MessageIcon::Warning, ui::MessageButtons::Ok, parent);
}

// Shows the text as given. Unlike warn it does not translate, because its callers mix translated
// words with paths and error details.
void fail(QWidget* parent, const std::string& text)
{
    ui::show_message(text, ui::MessageIcon::Error, ui::MessageButtons::Ok, parent);
}

// g_batch_busy and the program-wide busy flag for one long command, on every path.
class BatchBusy {
public:
    BatchBusy() { g_batch_busy = 1; }
    // The flag is a plain 0 or 1 and not a count, so a nested BatchBusy would clear it while the
    // outer command still runs.
    ~BatchBusy() { g_batch_busy = 0; }
    BatchBusy(const BatchBusy&) = delete;
    BatchBusy& operator=(const BatchBusy&) = delete;

private:
    // As a member it is constructed before the constructor's body and destroyed after the
    // destructor's, so the program-wide flag encloses g_batch_busy at both ends.
    ui::BusyScope busy_;
};

// Qt stacks override cursors, so each one set needs exactly one restore. The destructor supplies
// it on early returns too. Callers put it in an inner block so that the result message appears
// with the normal cursor.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// The parent owns the control, here and in the helpers below. The name is the key for findChild,
// and the text is the source caption that translation starts from.
QLabel* label(QWidget* parent, const char* name, const char* text, int x, int y, int w, int h = 20)
{
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setObjectName(QString::fromUtf8(name));
    l->setGeometry(x, y, w, h);
    return l;
}

QLineEdit* edit(QWidget* parent, const char* name, const char* text, int x, int y, int w)
{
    auto* e = new QLineEdit(QString::fromUtf8(text), parent);
    e->setObjectName(QString::fromUtf8(name));
    e->setGeometry(x, y, w, 21);
    return e;
}

QPushButton* batch_button(QWidget* parent, const char* name, const char* text, int x, int y, int w = 72)
{
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(QString::fromUtf8(name));
    b->setGeometry(x, y, w, 26);
    // Enter in a box must not press the first button of the window.
    b->setAutoDefault(false);
    return b;
}

// T is QCheckBox or QRadioButton, which share the constructor from text and parent.
template <class T>
T* checkable(QWidget* parent, const char* name, const char* text, int x, int y, int w)
{
    auto* b = new T(QString::fromUtf8(text), parent);
    b->setObjectName(QString::fromUtf8(name));
    b->setGeometry(x, y, w, 20);
    return b;
}

// Blank text, text that is no number and a number beyond 64 bits all give 0, so an empty box reads
// as 0.
std::int64_t whole_number(const QString& text)
{
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok);
    return ok ? v : 0;
}

Qt::Alignment qt_align(CellAlign a)
{
    switch (a) {
    case CellAlign::centre: return Qt::AlignCenter;
    case CellAlign::right: return Qt::AlignRight | Qt::AlignVCenter;
    case CellAlign::left: break;
    }
    // left leaves the switch and ends here. Every result is centred vertically, because a
    // horizontal flag alone would put the text at the top of the cell.
    return Qt::AlignLeft | Qt::AlignVCenter;
}

CellAlign cell_align(int qt)
{
    // Tests single bits because the item's value also carries the vertical flag. Whatever is
    // neither centred nor right, including 0 for an item without alignment, counts as left.
    if (qt & Qt::AlignHCenter)
        return CellAlign::centre;
    if (qt & Qt::AlignRight)
        return CellAlign::right;
    return CellAlign::left;
}

// The check and count columns keep their narrow width unless their heading needs more.
int narrow_column_width(const QTableWidget* grid, const QString& heading, int width)
{
    // The heading's text width plus the style's margin on both sides and 2 pixels to spare. A
    // heading that needs 60 in a column of 40 makes the column 60 wide.
    const int need = grid->horizontalHeader()->fontMetrics().horizontalAdvance(heading) +
                     2 * grid->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, grid) + 2;
    return std::max(width, need);
}

// Column 0's kind: its cells are check boxes without text.
constexpr int check_kind_role = Qt::UserRole + 1;

} // namespace

// Builds the controls, translates them, then fits them to their captions, in this order because a
// translated caption may need more room. After that the grid is filled, from the pending file if
// one is given.
BatchBarcodeWindow::BatchBarcodeWindow(QWidget* parent, const std::string& pending_file) : QDialog(parent)
{
    setObjectName(QString::fromUtf8("条码批量编制"));
    setWindowTitle(QString::fromUtf8("条码批量编制:"));
    build();
    const int edition = text::edition_language();
    if (edition != 0) {
        // Keeps handlers that test the updating flag quiet while captions and texts are replaced.
        const ui::UpdatingControls guard;
        ui::translate_captions(this);
        for (QAction* a : menu_->actions())
            a->setText(q(text::ui_text(s(a->text()))));
        // The last three entries of the type list are offered in edition language 0 only. Removing
        // them from the end leaves the other entries where they were.
        for (int k = 0; k < 3; ++k)
            type_->removeItem(type_->count() - 1);
    }
    ui::fit_to_captions(this);
    if (!pending_file.empty()) {
        // A file that cannot be read leaves the form's grid: a header row and two columns.
        grid_->setColumnCount(2);
        grid_->setRowCount(0);
        if (!load_batch_data_file(pending_file).empty())
            reset_batch_grid();
    } else {
        reset_batch_grid();
    }
    // Sets the limits, check box and description for the type selected at the start. The combo
    // box's signal does not do this, as activated is sent only for a choice by the user.
    on_batch_type_selected();
}

void BatchBarcodeWindow::build()
{
    // Sizes and positions here are the starting layout. layout_batch_window moves and stretches
    // the controls that follow the window's size.
    resize(820, 600);
    // Created first so that it lies beneath its siblings. Qt stacks later children on top, and a
    // frame of this size would otherwise cover them.
    label(this, "标签2", "", 4, 4, 812, 592)->setFrameShape(QFrame::Box);
    label(this, "透明标签1", "选择类型:", 16, 14, 70);
    type_ = new QComboBox(this);
    type_->setObjectName(QString::fromUtf8("类型组合框"));
    type_->setGeometry(86, 12, 190, 22);
    for (const BatchTypeEntry& e : batch_type_list())
        type_->addItem(QString::fromUtf8(e.text), e.type);
    label(this, "透明标签2", "起始数字:", 290, 14, 70);
    start_ = edit(this, "条码数字", "", 360, 12, 190);
    label(this, "透明标签3", "校验码:", 560, 14, 56);
    check_digit_ = edit(this, "条码校验码", "*", 616, 12, 40);
    check_digit_->setReadOnly(true);
    check_on_ = checkable<QCheckBox>(this, "启用校验码选择框", "启用校验码", 668, 13, 110);
    check_on_->setObjectName(QString::fromUtf8("启用自校验选择框"));

    auto* rules = new QGroupBox(QString::fromUtf8("编制规律:"), this);
    rules->setObjectName(QString::fromUtf8("分组框4"));
    rules->setGeometry(12, 42, 380, 76);
    keep_length_ = checkable<QCheckBox>(rules, "保持长度选择框", "长度统一", 10, 20, 90);
    label(rules, "标签3", "单条复制:", 110, 20, 64);
    copies_ = edit(rules, "单条复制框", "0", 176, 19, 50);
    label(rules, "标签97", "增减量:", 236, 20, 56);
    step_ = edit(rules, "增减量框", "1", 292, 19, 60);
    copy_mode_ = checkable<QRadioButton>(rules, "复制单选框", "复制", 10, 48, 70);
    down_mode_ = checkable<QRadioButton>(rules, "递减单选框", "递减", 110, 48, 70);
    up_mode_ = checkable<QRadioButton>(rules, "递增单选框", "递增", 210, 48, 70);
    // The three radio buttons share the group box as parent, which makes them exclusive, so
    // checking this one also settles the state of the others.
    up_mode_->setChecked(true);
    // At most 18 digits and no sign, which fits a signed 64-bit integer, so whole_number cannot
    // fail on overflow here.
    for (QLineEdit* e : {copies_, step_})
        e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,18}"), e));

    auto* extra = new QGroupBox(QString::fromUtf8("附加字符:"), this);
    extra->setObjectName(QString::fromUtf8("分组框3"));
    extra->setGeometry(400, 42, 190, 76);
    label(extra, "标签122", "首部:", 8, 20, 40);
    head_ = edit(extra, "首部文字框", "", 48, 19, 130);
    label(extra, "标签121", "尾部:", 8, 48, 40);
    tail_ = edit(extra, "尾部文字框", "", 48, 47, 130);

    auto* segments = new QGroupBox(QString::fromUtf8("分段设置:"), this);
    segments->setObjectName(QString::fromUtf8("分段分组框"));
    segments->setGeometry(12, 122, 796, 48);
    label(segments, "标签165", "分段规则:", 8, 20, 64);
    rule_ = edit(segments, "分段规则编辑框", "", 72, 19, 120);
    label(segments, "标签164", "(逗号分割,如: 1,2,3,4)", 196, 20, 160);
    label(segments, "标签166", "分段符号:", 370, 20, 64);
    separator_ = edit(segments, "分段符号编辑框", "", 434, 19, 60);
    label(segments, "标签160", "(默认空格)", 498, 20, 90);
    shuffle_ = checkable<QCheckBox>(this, "打乱选择框", "打乱排序", 600, 50, 100);

    label(this, "标签4", "", 8, 176, 804, 330)->setFrameShape(QFrame::Box);
    grid_ = new QTableWidget(this);
    grid_->setObjectName(QString::fromUtf8("高级表格1"));
    grid_->setGeometry(16, 184, 785, 270);
    grid_->verticalHeader()->setDefaultSectionSize(20);
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    total_ = label(this, "数量行标签", "共计: 0 行", 16, 458, 200);
    // The five buttons are children of this frame, so the layout moves them together by moving the
    // strip. Their coordinates are relative to it.
    auto* strip = new QFrame(this);
    strip->setObjectName(QString::fromUtf8("外形框2"));
    strip->setGeometry(420, 456, 380, 30);
    batch_button(strip, "加列按钮", "添加列", 0, 2);
    batch_button(strip, "删除列按钮", "删除列", 76, 2);
    batch_button(strip, "加行按钮", "添加行", 152, 2);
    batch_button(strip, "删除行按钮", "删除行", 228, 2);
    batch_button(strip, "清空按钮", "清空 ", 304, 2);

    auto* bar = new QFrame(this);
    bar->setObjectName(QString::fromUtf8("外形框1"));
    bar->setGeometry(12, 490, 790, 34);
    label(bar, "顶边标签2", "", 0, 0, 787, 2);
    label(bar, "透明标签4", "生成数量:", 4, 8, 64);
    count_ = edit(bar, "数量编辑框", "10", 68, 6, 70);
    count_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,12}"), count_));
    batch_button(bar, "生成按钮", "生成(&E) ", 150, 4);
    batch_button(bar, "导入按钮", "导入", 226, 4);
    batch_button(bar, "导出按钮", "导出", 302, 4);
    batch_button(bar, "打开按钮", "打开", 378, 4);
    batch_button(bar, "保存按钮", "保存", 454, 4);
    batch_button(bar, "超级按钮4", "退出(&Q)", 630, 4);
    batch_button(bar, "超级按钮1", "帮助(&H)", 706, 4);

    auto* frame = new QGroupBox(this);
    frame->setObjectName(QString::fromUtf8("标签1"));
    frame->setGeometry(12, 530, 600, 60);
    // A sibling of the group box around it, not its child, so its position is in window
    // coordinates and the layout has to place both.
    description_ = edit(this, "编辑框1", "*", 20, 539, 586);
    description_->setReadOnly(true);
    auto* corner = new QFrame(this);
    corner->setObjectName(QString::fromUtf8("外形框3"));
    corner->setGeometry(620, 530, 180, 60);
    label(corner, "图片框1", "", 0, 0, 40, 40);
    label(corner, "标签5", "Korvell", 50, 20, 100);

    menu_ = new QMenu(this);
    menu_->setObjectName(QString::fromUtf8("右键"));
    // Each entry's source text doubles as its object name. The constructor later translates the
    // text, while the name stays.
    auto add_item = [this](const char* text, void (BatchBarcodeWindow::*f)()) {
        QAction* a = menu_->addAction(QString::fromUtf8(text));
        a->setObjectName(QString::fromUtf8(text));
        connect(a, &QAction::triggered, this, f);
    };
    add_item("全选", &BatchBarcodeWindow::on_batch_select_all);
    add_item("反选", &BatchBarcodeWindow::on_batch_invert_selection);
    add_item("取消选择", &BatchBarcodeWindow::on_batch_clear_selection);
    connect(grid_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { menu_->popup(grid_->viewport()->mapToGlobal(p)); });

    // Finds the button by its object name. A name that matches no button connects nothing and
    // reports nothing, so a renamed button must be renamed here as well.
    auto on = [this](const char* name, void (BatchBarcodeWindow::*f)()) {
        if (auto* b = findChild<QPushButton*>(QString::fromUtf8(name)))
            connect(b, &QPushButton::clicked, this, f);
    };
    on("加列按钮", &BatchBarcodeWindow::on_batch_add_column);
    on("删除列按钮", &BatchBarcodeWindow::on_batch_delete_column);
    on("加行按钮", &BatchBarcodeWindow::on_batch_add_row);
    on("删除行按钮", &BatchBarcodeWindow::on_batch_delete_row);
    on("清空按钮", &BatchBarcodeWindow::reset_batch_grid);
    on("生成按钮", &BatchBarcodeWindow::on_batch_generate);
    on("导入按钮", &BatchBarcodeWindow::on_batch_import);
    on("导出按钮", &BatchBarcodeWindow::on_batch_export);
    on("打开按钮", &BatchBarcodeWindow::open_batch_data_file);
    on("保存按钮", &BatchBarcodeWindow::save_batch_data_file);
    on("超级按钮4", &BatchBarcodeWindow::on_batch_exit);
    if (auto* help = findChild<QPushButton*>(QString::fromUtf8("超级按钮1")))
        connect(help, &QPushButton::clicked, this, [] {
            const std::string folder = shell_program_folder();
            ui::open_help_topic(folder, "\\korvell.chm::/code/9.htm");
        });
    connect(type_, &QComboBox::activated, this, [this](int) { on_batch_type_selected(); });
    connect(start_, &QLineEdit::textChanged, this, [this](const QString&) { on_batch_start_changed(); });
    // The copies and the count show the number they are read as: past what a batch holds,
    // the most the box takes.
    // Named copies: clang 14 cannot capture structured bindings.
    for (const auto& bound : {std::pair{copies_, kMostBatchCopies}, std::pair{count_, kMostBatchCount}}) {
        QLineEdit* const box = bound.first;
        const auto most = bound.second;
        // setText sends textChanged again, but the new text is exactly the limit and no longer
        // above it, so the handler runs just once more and stops.
        connect(box, &QLineEdit::textChanged, this, [box, most](const QString& text) {
            if (whole_number(text) > most)
                box->setText(QString::number(most));
        });
    }
    // clicked is sent for the user's action and not for setChecked, so the program can set these
    // controls without starting the handlers.
    connect(copy_mode_, &QRadioButton::clicked, this, &BatchBarcodeWindow::on_batch_copy_mode_clicked);
    connect(check_on_, &QCheckBox::clicked, this, &BatchBarcodeWindow::on_batch_check_digit_clicked);
}

// ---------------------------------------------------------------- grid <-> table

BatchGrid BatchBarcodeWindow::grid() const
{
    BatchGrid g;
    // One row more than the widget has, since the heading becomes row 0, and never fewer than the
    // two fixed columns. A widget of 5 rows and 4 columns gives 6 by 4.
    g.resize(grid_->rowCount() + 1, std::max(grid_->columnCount(), 2));
    for (int c = 0; c < grid_->columnCount(); ++c) {
        g.widths[c] = grid_->columnWidth(c);
        if (const QTableWidgetItem* h = grid_->horizontalHeaderItem(c)) {
            g.at(0, c).text = s(h->text());
            g.at(0, c).align = cell_align(h->textAlignment());
            // Whether a column holds check boxes is stored with its heading, so a column without a
            // heading item counts as text.
            g.check_kind[c] = h->data(check_kind_role).toInt() == 1 ? 1 : 0;
        } else {
            g.check_kind[c] = 0;
        }
        for (int r = 0; r < grid_->rowCount(); ++r)
            if (const QTableWidgetItem* it = grid_->item(r, c)) {
                BatchCell& cell = g.at(r + 1, c);
                // Widget row r is table row r + 1. A check column's cells carry their state only,
                // and text in them is dropped. Cells without an item keep the default cell.
                cell.text = g.check_kind[c] ? "" : s(it->text());
                cell.checked = it->checkState() == Qt::Checked;
                cell.align = cell_align(it->textAlignment());
            }
    }
    return g;
}

void BatchBarcodeWindow::set_grid(const BatchGrid& g)
{
    // Suppresses handlers that test the updating flag while the contents are exchanged.
    const ui::UpdatingControls guard;
    // Deletes cells and headings but leaves the row and column counts, which are therefore set
    // next.
    grid_->clear();
    grid_->setColumnCount(g.cols);
    grid_->setRowCount(g.rows - 1);
    for (int c = 0; c < g.cols; ++c) {
        auto* h = new QTableWidgetItem(q(g.at(0, c).text));
        h->setTextAlignment(qt_align(g.at(0, c).align));
        // grid() reads this mark back, so it must be set on every heading for a table to survive
        // the round trip.
        h->setData(check_kind_role, g.check_kind[c] ? 1 : 0);
        grid_->setHorizontalHeaderItem(c, h);
        // Only the two fixed columns are widened to fit their headings. The others get exactly the
        // width stored in the table.
        grid_->setColumnWidth(c, c < 2 ? narrow_column_width(grid_, h->text(), g.widths[c]) : g.widths[c]);
        for (int r = 1; r < g.rows; ++r) {
            const BatchCell& cell = g.at(r, c);
            auto* it = new QTableWidgetItem(g.check_kind[c] ? QString() : q(cell.text));
            it->setTextAlignment(qt_align(cell.align));
            if (g.check_kind[c]) {
                // Without the editable flag, so a check cell can be ticked and selected but not
                // typed into.
                it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
                it->setCheckState(cell.checked ? Qt::Checked : Qt::Unchecked);
            }
            grid_->setItem(r - 1, c, it);
        }
    }
}

// ---------------------------------------------------------------- columns and rows

void BatchBarcodeWindow::setup_batch_grid_columns(const std::vector<std::string>& names, bool use_names)
{
    // Writes every heading anew, so default field names stay consecutive after a column was
    // inserted or removed. Columns 0 and 1 are fixed, hence column 2 uses names[0] or the number
    // 1, column 3 names[1] or 2, and so on.
    for (int k = 0; k < grid_->columnCount(); ++k) {
        std::string heading;
        if (k == 0)
            heading = text::ui_text("启用");
        else if (k == 1)
            heading = text::ui_text("数量");
        else if (use_names && static_cast<std::size_t>(k - 2) < names.size())
            heading = names[static_cast<std::size_t>(k - 2)];
        else
            heading = text::ui_text("字段") + std::to_string(k - 1);
        auto* h = new QTableWidgetItem(q(heading));
        h->setTextAlignment(Qt::AlignCenter);
        h->setData(check_kind_role, k == 0 ? 1 : 0);
        grid_->setHorizontalHeaderItem(k, h);
        grid_->setColumnWidth(k, k < 2 ? narrow_column_width(grid_, h->text(), BatchGrid::fixed_width)
                                       : BatchGrid::default_width);
        if (k == 0)
            for (int r = 0; r < grid_->rowCount(); ++r) {
                QTableWidgetItem* it = grid_->item(r, 0);
                // Cells that already are check boxes are left alone, so their ticks survive a
                // change of columns. Only missing or plain cells are replaced, by unticked boxes.
                if (it == nullptr || !(it->flags() & Qt::ItemIsUserCheckable)) {
                    // takeItem hands ownership to the caller, so the item is deleted here. For an
                    // empty cell it returns null, which delete accepts.
                    delete grid_->takeItem(r, 0);
                    it = new QTableWidgetItem;
                    it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
                    it->setCheckState(Qt::Unchecked);
                    it->setTextAlignment(Qt::AlignCenter);
                    grid_->setItem(r, 0, it);
                }
            }
    }
}

void BatchBarcodeWindow::reset_batch_grid()
{
    grid_->clear();
    grid_->setRowCount(0);
    // The check column, the quantity column and one field.
    grid_->setColumnCount(3);
    setup_batch_grid_columns({}, false);
    // An emptied grid no longer counts the rows it had.
    show_batch_total();
}

// Makes a row that takes part once: ticked, with quantity 1. setItem takes ownership and deletes
// the item it replaces, so calling this on a filled row resets both cells. Columns 0 and 1 must
// exist.
void BatchBarcodeWindow::set_row_defaults(int r)
{
    auto* check = new QTableWidgetItem;
    check->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    check->setCheckState(Qt::Checked);
    check->setTextAlignment(Qt::AlignCenter);
    grid_->setItem(r, 0, check);
    auto* quantity = new QTableWidgetItem(QStringLiteral("1"));
    quantity->setTextAlignment(Qt::AlignCenter);
    grid_->setItem(r, 1, quantity);
}

void BatchBarcodeWindow::on_batch_add_column()
{
    const int current = grid_->currentColumn();
    // With no current cell, or the check column current, the column goes to the end. Otherwise it
    // goes right of the current one, so with the quantity column current it becomes column 2 and
    // the two fixed columns stay in front.
    if (current <= 0)
        grid_->setColumnCount(grid_->columnCount() + 1);
    else
        grid_->insertColumn(current + 1);
    setup_batch_grid_columns({}, false);
}

void BatchBarcodeWindow::on_batch_delete_column()
{
    const int current = grid_->currentColumn();
    // The check and quantity columns cannot be removed. A current column of -1, meaning none, is
    // refused by the same test.
    if (grid_->columnCount() <= 2 || current < 2)
        return;
    grid_->removeColumn(current);
    setup_batch_grid_columns({}, false);
}

void BatchBarcodeWindow::on_batch_add_row()
{
    // With no current row the new row goes at the end and is the one filled.
    const int current = grid_->currentRow();
    const int at = current < 0 ? grid_->rowCount() : current + 1;
    grid_->insertRow(at);
    set_row_defaults(at);
    // Makes the new row current, so pressing the button repeatedly adds rows one below the other
    // instead of in reverse.
    grid_->setCurrentCell(at, std::max(grid_->currentColumn(), 0));
}

void BatchBarcodeWindow::on_batch_delete_row()
{
    if (grid_->rowCount() == 0)
        return;
    const int current = grid_->currentRow();
    // With no current row the last one goes.
    grid_->removeRow(current < 0 ? grid_->rowCount() - 1 : current);
}

void BatchBarcodeWindow::on_batch_select_all()
{
    for (int r = 0; r < grid_->rowCount(); ++r)
        if (QTableWidgetItem* it = grid_->item(r, 0))
            it->setCheckState(Qt::Checked);
}

void BatchBarcodeWindow::on_batch_invert_selection()
{
    // Rows without an item in the check column are skipped.
    for (int r = 0; r < grid_->rowCount(); ++r)
        if (QTableWidgetItem* it = grid_->item(r, 0))
            it->setCheckState(it->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

void BatchBarcodeWindow::on_batch_clear_selection()
{
    for (int r = 0; r < grid_->rowCount(); ++r)
        if (QTableWidgetItem* it = grid_->item(r, 0))
            it->setCheckState(Qt::Unchecked);
}

// ---------------------------------------------------------------- closing

void BatchBarcodeWindow::on_batch_exit()
{
    // Destroying the window under a running generation, import or export would pull
    // the grid from under its loop; the window closes only between commands.
    if (g_batch_busy == 1)
        return;
    // done() does not pass through reject(), so the busy test has to stand here as well.
    done(QDialog::Rejected);
}

// Escape arrives here, so the busy test must cover this way out too.
void BatchBarcodeWindow::reject()
{
    if (g_batch_busy == 1)
        return;
    QDialog::reject();
}

void BatchBarcodeWindow::closeEvent(QCloseEvent* e)
{
    if (g_batch_busy == 1) {
        // Tells Qt that the close request was refused and the window stays.
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void BatchBarcodeWindow::keyPressEvent(QKeyEvent* e)
{
    // Takes Enter before QDialog can turn it into a press of a default button. Other keys, Escape
    // among them, go on as usual.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void BatchBarcodeWindow::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    layout_batch_window();
}

// Each size is derived from controls placed just before it: the outer frame, then the grid's
// frame, then the grid, then what sits below the grid. Changing the order would make a step read
// sizes from the previous layout.
void BatchBarcodeWindow::layout_batch_window()
{
    auto* frame2 = findChild<QLabel*>(QString::fromUtf8("标签2"));
    auto* frame4 = findChild<QLabel*>(QString::fromUtf8("标签4"));
    auto* desc_frame = findChild<QGroupBox*>(QString::fromUtf8("标签1"));
    auto* segments = findChild<QGroupBox*>(QString::fromUtf8("分段分组框"));
    auto* strip = findChild<QFrame*>(QString::fromUtf8("外形框2"));
    auto* bar = findChild<QFrame*>(QString::fromUtf8("外形框1"));
    auto* top_line = findChild<QLabel*>(QString::fromUtf8("顶边标签2"));
    auto* help = findChild<QPushButton*>(QString::fromUtf8("超级按钮1"));
    auto* quit = findChild<QPushButton*>(QString::fromUtf8("超级按钮4"));
    auto* corner = findChild<QFrame*>(QString::fromUtf8("外形框3"));
    // A resize that comes before the controls exist changes nothing. After this test the members
    // used below exist too, since build() creates them together.
    if (!frame2 || !frame4 || !desc_frame || !segments || !strip || !bar || !top_line || !help || !quit || !corner)
        return;
    const int W = width();
    const int H = height();
    // With the sizes from build() and a window of 820 by 600, this frame becomes 807 by 595 and
    // the grid's frame 788 by 350.
    frame2->resize(W - 2 * frame2->x() - 5, H - 2 * frame2->y() + 3);
    frame4->resize(frame2->width() - 19, H - frame4->y() - desc_frame->height() - 14);
    segments->resize(frame2->width() - segments->x() - 8, segments->height());
    desc_frame->setGeometry(desc_frame->x(), H - desc_frame->height() - 12,
                            frame4->width() - corner->width() - 14, desc_frame->height());
    description_->setGeometry(desc_frame->x() + 8, desc_frame->y() + 9, desc_frame->width() - 14,
                              description_->height());
    // Leaves room for the strip and the button bar below. In the same example the grid is 769 by
    // 262 and ends at y = 446, so the total goes to 448 and the bar to 480.
    grid_->resize(frame4->width() - 19, frame4->height() - 58 - strip->height());
    total_->move(total_->x(), grid_->y() + grid_->height() + 2);
    bar->setGeometry(bar->x(), grid_->y() + grid_->height() + 34, frame4->width() - 17, bar->height());
    top_line->resize(bar->width() - 3, top_line->height());
    // Aligned from the right edge inwards: help at 768 - 72 - 2 = 694, then exit at 694 - 3 - 72 =
    // 619. Help has to move first.
    help->move(top_line->width() - help->width() - 2, help->y());
    quit->move(help->x() - 3 - quit->width(), quit->y());
    strip->move(grid_->width() - strip->width() + 22, grid_->y() + grid_->height() + 3);
    corner->move(W - corner->width() - 24, H - corner->height() - 12);
}

// ---------------------------------------------------------------- generation

void BatchBarcodeWindow::on_batch_type_selected()
{
    batch_type_ = type_->currentData().toInt();
    // Clearing the box sends textChanged, and the guard keeps on_batch_start_changed from reacting
    // to it.
    const ui::UpdatingControls guard;
    check_digit_->clear();
    start_->clear();
    // QLineEdit's own default limit. It and the missing validator undo the previous type's
    // restrictions before the new type adds its own.
    start_->setMaxLength(32767);
    start_->setValidator(nullptr);
    check_on_->setEnabled(false);
    check_on_->setChecked(false);
    const BatchTypeEntry* e = batch_type_entry(batch_type_);
    if (e != nullptr) {
        if (e->max_length > 0)
            start_->setMaxLength(e->max_length);
        // A digits-only type also admits spaces. Otherwise an upper-case type excludes just the
        // letters a to z.
        if (e->digits)
            start_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9 ]*"), start_));
        else if (e->upper)
            start_->setValidator(new QRegularExpressionValidator(QRegularExpression("[^a-z]*"), start_));
        // check == 2 means the check digit is always on and the box is locked, 1 lets the user
        // choose and starts unticked, and other values leave it off and locked.
        check_on_->setChecked(e->check == 2);
        check_on_->setEnabled(e->check == 1);
        description_->setText(q(text::ui_text("提示：") + "\r\n" + text::ui_text(e->description)));
    }
    start_->setFocus();
}

void BatchBarcodeWindow::on_batch_start_changed()
{
    if (ui::g_updating_controls)
        return;
    // Differs only if the text holds a lower-case letter. For types that demand upper case,
    // setText re-enters this handler with the converted text and the check digit is worked out
    // there, so this call returns. The cursor is put back because setText moves it to the end.
    if (start_->text().toUpper() != start_->text()) {
        const BatchTypeEntry* e = batch_type_entry(batch_type_);
        if (e != nullptr && e->upper) {
            const int cursor = start_->cursorPosition();
            start_->setText(start_->text().toUpper());
            start_->setCursorPosition(cursor);
            return;
        }
    }
    // Spaces are removed from a copy, only to see whether anything else was typed. The check digit
    // is computed from the text as it stands.
    QString spaced = start_->text();
    if (spaced.remove(' ').isEmpty())
        return;
    batch_type_ = type_->currentData().toInt();
    check_digit_->setText(q(batch_start_check_digit(batch_type_, s(start_->text()), check_on_->isChecked())));
}

void BatchBarcodeWindow::on_batch_copy_mode_clicked() { copies_->setText(QStringLiteral("0")); }

void BatchBarcodeWindow::on_batch_check_digit_clicked()
{
    // Ticking the box computes the digit from the current start value, as if it had just been
    // typed.
    if (check_on_->isChecked())
        on_batch_start_changed();
    else
        check_digit_->clear();
}

// Checks the input step by step, then generates the values, fills the grid and reports. Each
// refusal returns before the grid or g_batch_values is touched, so a rejected request leaves the
// existing table as it was.
void BatchBarcodeWindow::on_batch_generate()
{
    // The grid filling processes events, so a second click can arrive while the first run is still
    // inside its loop.
    if (g_batch_busy == 1)
        return;
    QString bare = start_->text();
    if (bare.remove(' ').isEmpty()) {
        warn(this, "请输入起始数字！");
        start_->setFocus();
        return;
    }
    BatchBusy busy;
    // Turns null if the window is destroyed while events are processed. It is tested before the
    // window is used again.
    const QPointer<BatchBarcodeWindow> self(this);
    batch_type_ = type_->currentData().toInt();
    BatchRequest r;
    // Outer spaces are dropped, inner ones kept.
    r.start = s(start_->text().trimmed());
    r.type = batch_type_;
    // Translated around its number: the whole refusal is never looked up.
    const std::string problem = batch_length_problem(r.type, r.start, s(head_->text()), s(tail_->text()));
    if (!problem.empty()) {
        ui::show_message(problem, ui::MessageIcon::Warning, ui::MessageButtons::Ok, this);
        start_->selectAll();
        if (r.type == BC_EAN13)
            start_->setFocus();
        return;
    }
    // A value the chosen symbol cannot carry is refused as its data box refuses it: the
    // first value as the grid would hold it, with its head, tail and separators.
    const std::string refusal = linear_character_refusal(
        r.type, decorate_batch_value(r.start, s(head_->text()), s(tail_->text()), s(rule_->text()),
                                     s(separator_->text())));
    if (!refusal.empty()) {
        ui::show_message(translate_fixed_message(refusal), ui::MessageIcon::Warning, ui::MessageButtons::Ok, this);
        start_->selectAll();
        start_->setFocus();
        return;
    }
    r.step = whole_number(step_->text());
    r.copies = whole_number(copies_->text());
    r.count = whole_number(count_->text());
    // Counting up is the fallback when neither of the other buttons is ticked.
    r.mode = copy_mode_->isChecked() ? BatchMode::copy : down_mode_->isChecked() ? BatchMode::down : BatchMode::up;
    r.check_on = check_on_->isChecked();
    r.check_text = s(check_digit_->text());
    // More values than a batch holds are refused before any is made; the grid stays.
    if (batch_value_count(r) > kMostBatchValues) {
        warn(this, "不能生成指定数目！");
        return;
    }
    {
        WaitCursor wait;
        BatchValues v = generate_batch_values(r);
        g_batch_values = std::move(v.values);
        // Not a refusal: whatever values were returned still go into the grid after the warning.
        if (v.fell_below_zero)
            warn(this, "不能生成指定数目！");
        fill_batch_grid();
    }
    if (!self)
        return;
    setup_batch_grid_columns({}, false);
    // Cleared ahead of the destructor, so the command no longer counts as running while the
    // closing message is open. The destructor then sets the same 0 again.
    g_batch_busy = 0;
    show_batch_total();
    ui::show_message(text::ui_text("生成完毕！"), ui::MessageIcon::Information, ui::MessageButtons::Ok, this);
}

// Writes g_batch_values into one column. Lengths are equalised first, the order is shuffled next,
// and head, tail and separators are added last, cell by cell, so they do not count towards the
// common length.
void BatchBarcodeWindow::fill_batch_grid()
{
    grid_->setUpdatesEnabled(false);
    if (keep_length_->isChecked())
        equalise_batch_lengths(g_batch_values);
    if (shuffle_->isChecked()) {
        // Seeded from the clock, so the order differs from run to run.
        std::mt19937 random(static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count()));
        shuffle_batch_values(g_batch_values, random);
    }
    if (grid_->columnCount() < 3) {
        grid_->setColumnCount(3);
        setup_batch_grid_columns({}, false);
    }
    const std::string head = s(head_->text());
    const std::string tail = s(tail_->text());
    const std::string rule = s(rule_->text());
    const std::string sep = s(separator_->text());
    const int n = static_cast<int>(g_batch_values.size());
    const int column = grid_->currentColumn();
    // With a field column current only that column is filled, otherwise the table is rebuilt from
    // column 2. With column 3 current and 10 rows, 6 values replace rows 0 to 5 and leave the
    // rest, while 12 values extend the grid to 12 rows.
    const bool whole = column < 2 || grid_->rowCount() == 0;
    const int target = whole ? 2 : column;
    if (whole)
        grid_->setRowCount(n);
    else if (grid_->rowCount() < n)
        grid_->setRowCount(n);
    for (int i = 0; i < n; ++i) {
        // A row without a check cell is one just added by setRowCount. Existing rows keep their
        // tick and quantity when a single column is filled.
        if (whole || grid_->item(i, 0) == nullptr)
            set_row_defaults(i);
        auto* it = new QTableWidgetItem(q(decorate_batch_value(g_batch_values[i], head, tail, rule, sep)));
        it->setTextAlignment(Qt::AlignCenter);
        grid_->setItem(i, target, it);
        // Keep the window alive through long series; closing is refused meanwhile.
        if (i % 4096 == 4095)
            ui::process_pending_events();
    }
    g_batch_values.clear();
    grid_->setUpdatesEnabled(true);
}

void BatchBarcodeWindow::show_batch_total()
{
    // Counts grid rows, ticked or not, and takes no account of the quantities.
    total_->setText(q(text::ui_text("共计: ") + std::to_string(grid_->rowCount()) + text::ui_text(" 行")));
}

// ---------------------------------------------------------------- batch data file

std::string BatchBarcodeWindow::load_batch_data_file(const std::string& path)
{
    // Returns an empty string on success. On failure it returns the problem's message, which the
    // caller translates, and the grid keeps its contents because set_grid runs only with a loaded
    // table.
    XdbProblem problem = XdbProblem::none;
    auto g = load_batch_file(path, &problem);
    if (!g)
        return xdb_problem_message(problem);
    set_grid(*g);
    return "";
}

void BatchBarcodeWindow::save_batch_data_file()
{
    ui::FileDialogRequest req;
    req.object_name = "通用对话框3";
    req.filter = text::ui_text("编制数据(*.xdb)|*.xdb");
    req.save_mode = true;
    req.default_extension = "xdb";
    const ui::FileDialogResult res = ui::run_file_dialog(req, this);
    if (!res.accepted)
        return;
    const std::string path = ui::complete_extension(res.path, req.filter, res.filter_index, "xdb");
    // Stores the whole table, with headings, widths, ticks and alignments as grid() reads them.
    if (!save_batch_file(path, grid())) {
        fail(this, text::ui_text("编制数据保存失败：") + kv::text::quoted_path(path));
        return;
    }
    ui::show_message(text::ui_text("编制数据保存成功！"), ui::MessageIcon::Information, ui::MessageButtons::Ok, this);
}

void BatchBarcodeWindow::open_batch_data_file()
{
    ui::FileDialogRequest req;
    req.object_name = "通用对话框3";
    req.filter = text::ui_text("编制数据(*.xdb)|*.xdb");
    const ui::FileDialogResult res = ui::run_file_dialog(req, this);
    if (!res.accepted)
        return;
    const std::string problem = load_batch_data_file(res.path);
    if (!problem.empty())
        fail(this, text::ui_text(problem) + "\r\n" + kv::text::quoted_path(res.path));
}

// ---------------------------------------------------------------- export

void BatchBarcodeWindow::on_batch_export()
{
    if (g_batch_busy == 1)
        return;
    if (grid_->rowCount() == 0) {
        warn(this, "没有需要导出的数据！");
        return;
    }
    ui::FileDialogRequest req;
    req.object_name = "导出对话框";
    req.title = text::ui_text("数据导出为:");
    req.filter = text::ui_text("文本文件(TXT)|*.txt|Excel工作簿(xlsx)|*.xlsx|SQLite数据库(db，代替Access)|*.db");
    req.save_mode = true;
    const ui::FileDialogResult res = ui::run_file_dialog(req, this);
    if (!res.accepted)
        return;
    const QPointer<BatchBarcodeWindow> self(this);
    // Closing is decided inside the block but carried out after it, when the busy flag has been
    // released.
    bool close_after = false;
    {
        BatchBusy busy;
        // A name typed without an extension takes the chosen entry's.
        const std::string path = ui::complete_extension(res.path, req.filter, res.filter_index, "txt");
        const auto dot = path.find_last_of('.');
        // The text after the last dot, in lower case below, decides the format, so "a.b.TXT" is
        // exported as text whichever filter entry was chosen.
        const std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
        const std::string kind = QString::fromStdString(ext).toLower().toStdString();
        if (kind == "txt")
            close_after = export_text(path);
        else if (kind == "xlsx")
            close_after = export_xlsx(path);
        else if (kind == "db")
            close_after = export_sqlite(path);
        else
            ui::show_message(text::ui_text("不能导出为该类型的文件：") + kv::text::quoted_path(path) + "\r\n" +
                                 text::ui_text("请选择文本文件(.txt)、Excel工作簿(.xlsx)或SQLite数据库(.db)。"),
                             ui::MessageIcon::Warning, ui::MessageButtons::Ok, this);
    }
    if (close_after && self)
        done(QDialog::Accepted);
}

// Returns true only if the file was also taken over as a data source, which makes the caller close
// the window. A successful export that the user does not want as a source returns false, like a
// failure, and the window stays open. The other two exports follow the same rule.
bool BatchBarcodeWindow::export_text(const std::string& path)
{
    const TextSettingsChoice choice = ask_text_settings(text::ui_text("导出文本设置:"), this);
    const BatchGrid g = grid();
    // A text source reads one record a line: a value holding a line break is refused.
    // A value holding the separator is written quoted.
    const BatchTextConflict conflict = find_batch_text_conflict(g, choice.separator);
    // A row above 0 reports a conflict. The message names the record, the grid row and the field's
    // heading, and says whether a line break or the separator is the cause. Nothing has been
    // written at this point.
    if (conflict.row > 0) {
        fail(this, text::join_words({text::ui_text("导出失败：第"), std::to_string(conflict.record), text::ui_text("条记录（第"),
                                     std::to_string(conflict.row), text::ui_text("行）的字段“")}) +
                       g.at(0, conflict.column).text +
                       (conflict.line_break ? text::ui_text("”含有换行符") : text::ui_text("”含有分隔符")) +
                       text::ui_text("，文本文件无法区分，请更换分隔符或修改该值。"));
        return false;
    }
    std::int64_t records = 0;
    bool written = false;
    {
        WaitCursor wait;
        written = export_batch_text(path, g, choice.separator, &records);
    }
    if (!written) {
        fail(this, text::ui_text("导出失败，文件无法写入：") + kv::text::quoted_path(path));
        return false;
    }
    const int answer = ui::show_message(text::ui_text("导出成功！") + text::ui_text("是否把该文件作为数据源使用？"),
                                        ui::MessageIcon::Question, ui::MessageButtons::YesNo, this);
    // The link is called only if slot_filled accepts it. Otherwise the exported file stands and
    // the window stays open.
    if (answer != ui::ANSWER_YES ||
        !slot_filled(window_links().add_data_source, "vardata::window_links.add_data_source"))
        return false;
    window_links().add_data_source(text_export_source(g, path, choice.separator, choice.kind, records));
    return true;
}

bool BatchBarcodeWindow::export_xlsx(const std::string& path)
{
    const BatchGrid g = grid();
    std::int64_t records = 0;
    std::string error;
    bool written = false;
    {
        WaitCursor wait;
        written = export_batch_xlsx(path, g, &records, &error);
    }
    if (!written) {
        // The writer's own detail goes on a second line, and only if it gave one.
        fail(this, text::ui_text("导出失败，文件无法写入：") + kv::text::quoted_path(path) + (error.empty() ? "" : "\r\n" + error));
        return false;
    }
    const int answer = ui::show_message(text::ui_text("导出成功！") + text::ui_text("是否把该文件作为数据源使用？"),
                                        ui::MessageIcon::Question, ui::MessageButtons::YesNo, this);
    if (answer != ui::ANSWER_YES ||
        !slot_filled(window_links().add_data_source, "vardata::window_links.add_data_source"))
        return false;
    window_links().add_data_source(xlsx_export_source(g, path, records));
    return true;
}

bool BatchBarcodeWindow::export_sqlite(const std::string& path)
{
    const BatchGrid g = grid();
    std::vector<std::string> tables;
    std::string error;
    // The existing tables are read first, so a name already in use can be refused while the user
    // is still typing it.
    if (!sqlite_user_tables(path, tables, &error)) {
        fail(this, text::ui_text("数据库连接失败！") + "\r\n" + kv::text::quoted_path(path));
        return false;
    }
    std::string table;
    // Asks again until the name is neither empty nor taken. Cancelling is the other way out.
    for (;;) {
        std::string answer;
        // Cancelling the name abandons the export.
        if (ui::ask_text(text::ui_text("请输入表名："), ui::g_message_title, "", answer, ui::INPUT_TEXT, this) != 1)
            return false;
        // Removes every space, not just the outer ones, so "my table" becomes "mytable".
        answer.erase(std::remove(answer.begin(), answer.end(), ' '), answer.end());
        if (answer.empty()) {
            fail(this, text::ui_text("表名不得为空！"));
            continue;
        }
        // An exact comparison with the list read above. Creating the table can still fail, which
        // is reported below as table_not_created.
        if (std::find(tables.begin(), tables.end(), answer) != tables.end()) {
            fail(this, text::ui_text("您输入的表名已存在，请重新输入！"));
            continue;
        }
        table = answer;
        break;
    }
    std::int64_t records = 0;
    SqliteExportProblem problem = SqliteExportProblem::none;
    {
        WaitCursor wait;
        problem = export_batch_sqlite(path, table, g, &records, &error);
    }
    if (problem != SqliteExportProblem::none) {
        // Only the writing failure names the path. The database's own message follows on a second
        // line when there is one.
        const std::string head = problem == SqliteExportProblem::table_not_created ? text::ui_text("创建表失败，该表可能已经存在！")
                                 : problem == SqliteExportProblem::database_unreadable
                                     ? text::ui_text("数据库连接失败！")
                                     : text::ui_text("导出失败，文件无法写入：") + kv::text::quoted_path(path);
        fail(this, head + (error.empty() ? "" : "\r\n" + error));
        return false;
    }
    const int answer = ui::show_message(text::ui_text("导出成功！") + text::ui_text("是否把该文件作为数据源使用？"),
                                        ui::MessageIcon::Question, ui::MessageButtons::YesNo, this);
    if (answer != ui::ANSWER_YES ||
        !slot_filled(window_links().add_data_source, "vardata::window_links.add_data_source"))
        return false;
    window_links().add_data_source(sqlite_export_source(g, path, table, records));
    return true;
}

// ---------------------------------------------------------------- import

void BatchBarcodeWindow::on_batch_import()
{
    if (g_batch_busy == 1)
        return;
    ui::FileDialogRequest req;
    req.object_name = "导入对话框";
    req.title = text::ui_text("数据导入:");
    req.filter = text::ui_text("文本文件(*.txt;*.csv)|*.txt;*.csv|Excel文件(*.xls;*.xlsx)|*.xls;*.xlsx|"
                         "Access数据库(*.mdb;*.accdb)|*.mdb;*.accdb|SQLite数据库(*.db;*.sqlite)|*.db;*.sqlite");
    const ui::FileDialogResult res = ui::run_file_dialog(req, this);
    if (!res.accepted)
        return;
    const QPointer<BatchBarcodeWindow> self(this);
    // Becomes true only when set_grid has taken the new table. The import methods report their own
    // failures, so a false result needs no further message here.
    bool done_ok = false;
    {
        BatchBusy busy;
        const auto dot = res.path.find_last_of('.');
        const std::string ext = dot == std::string::npos ? "" : QString::fromStdString(res.path.substr(dot + 1)).toLower().toStdString();
        if (ext == "txt" || ext == "csv")
            done_ok = import_text(res.path);
        else if (ext == "xls" || ext == "xlsx" || ext == "mdb" || ext == "accdb" || ext == "db" || ext == "sqlite")
            done_ok = import_table(res.path, ext);
    }
    // The import methods open dialogs that process events, so the window is checked before it is
    // used again.
    if (!self || !done_ok)
        return;
    show_batch_total();
    ui::show_message(text::ui_text("导入成功！"), ui::MessageIcon::Information, ui::MessageButtons::Ok, this);
}

bool BatchBarcodeWindow::import_text(const std::string& path)
{
    const TextSettingsChoice choice = ask_text_settings(text::ui_text("导入文本设置:"), this);
    ImportedTable t;
    std::string error;
    {
        WaitCursor wait;
        if (!import_text_table(path, choice.separator, t, &error)) {
            // The grid stays as it was: nothing of it is dropped before the file was read.
            fail(this, open_failure(path, error));
            return false;
        }
    }
    // Replaces the grid only after the whole file has been read.
    set_grid(imported_grid(t, false, text::ui_text("字段"), text::ui_text("启用"), text::ui_text("数量")));
    return true;
}

std::string BatchBarcodeWindow::open_failure(const std::string& path, const std::string& reason) const
{
    std::string text = text::ui_text("打开文件") + text::ui_text("“") + kv::text::quoted_path(path) + text::ui_text("”") + text::ui_text("失败！");
    return reason.empty() ? text : text + "\r\n" + reason;
}

bool BatchBarcodeWindow::import_table(const std::string& path, const std::string& ext)
{
    // The password lives only for this import and is wiped when it ends.
    std::string password;
    // Declared after password, so its destructor runs while the string still exists, and on every
    // return path. It holds a reference and therefore clears the text as it stands at the end.
    struct Wipe {
        std::string& text;
        ~Wipe() { std::fill(text.begin(), text.end(), '\0'); }
    } wipe{password};
    const bool access = ext == "mdb" || ext == "accdb";
    ImportedTable t;
    std::string error;
    std::vector<std::string> tables;
    if (access)
        ui::ask_text("", text::ui_text("请输入密码："), "", password, ui::INPUT_PASSWORD, this);
    // For an Access file the password prompt comes first, as listing the tables already needs it.
    // The prompt's result is not examined: after a cancel the opening is tried with the password
    // as it stands.
    if (!list_import_tables(path, password, tables, &error)) {
        fail(this, access ? text::ui_text("Access 库打开失败！") : open_failure(path, error));
        return false;
    }
    if (tables.empty()) {
        fail(this, text::ui_text("文件中没有可导入的表！") + "\r\n" + kv::text::quoted_path(path));
        return false;
    }
    // A workbook gives its first sheet; a database asks which table.
    const std::string table = ext == "xls" || ext == "xlsx" ? tables.front() : choose_import_table(tables, this);
    {
        WaitCursor wait;
        if (!import_database_table(path, password, table, t, &error)) {
            // Access failures get one fixed message without path or detail, the other formats the
            // general one with both.
            fail(this, access ? text::ui_text("Access 库打开失败！") : open_failure(path, error));
            return false;
        }
    }
    set_grid(imported_grid(t, true, text::ui_text("字段"), text::ui_text("启用"), text::ui_text("数量")));
    return true;
}

// ---------------------------------------------------------------- small windows

namespace {

// Translates before fitting, as the width needed depends on the translated caption.
void localise_small_window(QDialog* w)
{
    ui::translate_captions(w);
    ui::fit_to_captions(w);
}

// One radio button: object name, source caption, the separator it stands for, and the number that
// is passed on with it to describe the separator to a text source.
struct SeparatorChoice {
    const char* name;
    const char* text;
    const char* separator;
    int kind;
};
// choice() uses a button's position as the index into this table. Kind 4 does not occur here
// because choice() gives it to a separator typed by the user.
constexpr SeparatorChoice separator_choices[] = {
    {"行单选框0", "一行一个记录", "\r\n", 0}, {"空格单选框1", "以空格分割", " ", 1},
    {"斜杠单选框2", "以斜杠“/”分割", "/", 2}, {"逗号单选框3", "以逗号分割", ",", 3},
    {"TAB单选框", "Tab键制表符分割", "\t", 6},
};

} // namespace

ImportTextSettingsWindow::ImportTextSettingsWindow(const std::string& caption, QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::fromUtf8("导入文本设置"));
    setWindowTitle(QString::fromUtf8("导入文本设置:"));
    setFixedSize(333, 213);
    auto* group = new QGroupBox(QString::fromUtf8("字段分割选项:"), this);
    group->setObjectName(QString::fromUtf8("分组框1"));
    group->setGeometry(10, 8, 313, 160);
    int y = 20;
    // Adds the buttons in table order, so radios_[i] belongs to separator_choices[i]. They stand
    // at y = 20, 42, 64, 86 and 108, which leaves 130 for the free choice.
    for (const SeparatorChoice& c : separator_choices) {
        radios_.push_back(checkable<QRadioButton>(group, c.name, c.text, 12, y, 200));
        y += 22;
    }
    radios_.front()->setChecked(true);
    // Not added to radios_, so choice() recognises it by none of the listed buttons being ticked.
    checkable<QRadioButton>(group, "其他单选框4", "其他分割符:", 12, y, 110);
    other_text_ = edit(group, "分割符编辑框", "", 124, y, 80);
    auto* ok = batch_button(this, "确认", "确定(&O)", 240, 178);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    localise_small_window(this);
    // Set after the translation because the caller's caption is already translated.
    if (!caption.empty())
        setWindowTitle(q(caption));
}

TextSettingsChoice ImportTextSettingsWindow::choice() const
{
    for (std::size_t i = 0; i < radios_.size(); ++i)
        if (radios_[i]->isChecked())
            return {separator_choices[i].separator, separator_choices[i].kind};
    // A typed letter is put in lower case before the half-width conversion, so "A" separates at
    // "a".
    return {text::to_half_width(s(other_text_->text().toLower())), 4};
}

// The window ends only through "确定(&O)", so the caller always gets a choice.
void ImportTextSettingsWindow::reject() {}

// Refuses the title bar's close button, as the empty reject() refuses Escape. Only accept() ends
// the dialog.
void ImportTextSettingsWindow::closeEvent(QCloseEvent* e) { e->ignore(); }

// Lists the tables with the first one ticked and current, so confirming at once yields a table.
ImportAccessSettingsWindow::ImportAccessSettingsWindow(const std::vector<std::string>& tables, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QString::fromUtf8("导入Access设置"));
    setWindowTitle(QString::fromUtf8("导入Access设置:"));
    setFixedSize(298, 192);
    auto* group = new QGroupBox(QString::fromUtf8("请选择要导入的表:"), this);
    group->setObjectName(QString::fromUtf8("分组框1"));
    group->setGeometry(10, 8, 278, 140);
    list_ = new QListWidget(group);
    list_->setObjectName(QString::fromUtf8("选择列表框1"));
    list_->setGeometry(10, 20, 258, 110);
    auto* ok = batch_button(this, "确认", "确定(&O)", 210, 156);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // Captions first: the table names are the file's own and never translated.
    localise_small_window(this);
    for (const std::string& t : tables) {
        auto* it = new QListWidgetItem(q(t), list_);
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        it->setCheckState(Qt::Unchecked);
    }
    if (list_->count() > 0) {
        list_->item(0)->setCheckState(Qt::Checked);
        list_->setCurrentRow(0);
    }
}

// The current item is the choice; the check marks play no part.
std::string ImportAccessSettingsWindow::chosen_table() const
{
    // There is no current item in an empty list, and the result is then an empty string.
    const QListWidgetItem* current = list_->currentItem();
    return current ? s(current->text()) : std::string();
}

// As in the text settings window, Escape and the close button do nothing, so the caller gets no
// cancel to handle.
void ImportAccessSettingsWindow::reject() {}

void ImportAccessSettingsWindow::closeEvent(QCloseEvent* e) { e->ignore(); }

// An empty list gives an empty name without opening a window. Otherwise the result is a table from
// the list, the first one if nothing was chosen.
std::string choose_import_table(const std::vector<std::string>& tables, QWidget* parent)
{
    if (tables.empty())
        return "";
    ImportAccessSettingsWindow w(tables, parent);
    w.exec();
    const std::string chosen = w.chosen_table();
    return chosen.empty() ? tables.front() : chosen;
}

TextSettingsChoice ask_text_settings(const std::string& caption, QWidget* parent)
{
    ImportTextSettingsWindow w(caption, parent);
    w.exec();
    // The dialog is only hidden when exec() returns, so its controls can still be read.
    return w.choice();
}

void open_batch_window(QWidget* parent, const std::string& pending_file)
{
    // Without a parent the program's main window becomes the owner. exec() returns when the dialog
    // has closed, so it can live on the stack.
    QWidget* owner = parent != nullptr ? parent : shell_main_window();
    BatchBarcodeWindow w(owner, pending_file);
    w.exec();
}

} // namespace kv::vardata
