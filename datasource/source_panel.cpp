/*
 * Builds the data-source tree and the connection page into widgets the caller supplies, and opens
 * the window or wizard that edits a source. Tree items carry a source's index in g_objects and its
 * name; selecting an item makes that object the designer's current one, and editing borrows the
 * current selection for as long as the window runs. The widgets, the window runner and the wizard
 * opener live in one static Panel, which attach_source_panel fills and detach_source_panel
 * empties. Functions that need the tree or the page return without effect while it is not
 * attached.
 */
#include "datasource/source_panel.h"

#include "datasource/edb_source_window.h"
#include "datasource/server_source_window.h"
#include "datasource/source_frame.h"
#include "datasource/table_source_window.h"
#include "datasource/text_source_window.h"
#include "designer/arrange_commands.h"
#include "designer/designer_canvas.h"
#include "designer/designer_state.h"
#include "document/globals.h"
#include "document/password.h"
#include "platform/text/slots.h"
#include "platform/text/ui_text.h"
#include "platform/ui/captions.h"
#include "platform/ui/ui_state.h"
#include "document/display_name.h"
#include "document/label_document.h"

#include <QComboBox>
#include <QPainter>
#include <QPixmap>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace kv::data::windows {

// Holds 1 while edit_data_source has a window or the wizard open. rebuild_source_tree does nothing
// in that time, because it would delete the items the edit still points to.
int g_tree_edit_active = 0;

namespace {

// The QPointers turn null when Qt destroys the widgets, so the null tests in this code also cover
// a panel whose widgets have already gone. The runner and the wizard are optional and may be
// empty.
struct Panel {
    QPointer<QWidget> root;
    QPointer<QTreeWidget> tree;
    QPointer<QWidget> page;
    WindowRunner runner;
    std::function<void()> wizard;
};
Panel& panel()
{
    static Panel p;
    return p;
}

// The name is the Qt object name by which the radio is found again, so creation and lookup must
// both take it from this table. The table's order is the order on the page.
struct KindRadio {
    const char* name;
    const char* caption;
    int kind;
};
const KindRadio kKindRadios[] = {
    {"数据源1_文本单选框", "文本文件(*.txt;*.csv)", SRC_TEXT},
    {"数据源2_Excel表格选框", "Excel 文件(*.xls;*.xlsx)", SRC_EXCEL},
    {"数据源3_Access单选框", "Access 数据库(*.mdb;*.accdb)", SRC_ACCESS},
    {"数据源4_MySQL单选框", "MySQL 数据库", SRC_MYSQL},
    {"数据源5_SQLServer单选框", "SQL Server 数据库", SRC_SQLSERVER},
    {"数据源6_edb单选框", "EDB 数据库(*.edb)", SRC_EDB},
    {"数据源7_dbf单选框", "DBF 数据库(*.dbf)", SRC_DBF},
    {"数据源8_oracle单选框", "Oracle 数据库", SRC_ORACLE},
    {"数据源9_Sqlite单选框", "Sqlite 数据库", SRC_SQLITE},
    {"数据源10_DB2单选框", "IBM DB2 数据库", SRC_DB2},
    {"数据源11_自定义单选框", "自定义连接...", SRC_CUSTOM},
};

// Indexed by a source's kind, so the order must follow the kind numbers. The twelve entries match
// the range 0 to 11 that set_source_lines allows; a new kind needs a change in both places.
const char* const kKindNames[] = {"无数据库连接！", "文本文件(*.txt)", "Excel 文件(*.xls)", "Access 数据库(*.mdb)",
                                  "MySQL 数据库",   "SQL Server 数据库", "EDB 数据库(*.edb)", "DBF 数据库(*.dbf)",
                                  "Oracle 数据库",  "Sqlite 数据库",   "IBM DB2 数据库",   "自定义数据源..."};

// Each pair holds a source combo and the field combo that depends on it. refresh_source_combos
// treats the picture pair differently and recognises it by its object name.
const char* const kSourceCombos[][2] = {
    {"条码数据源组合框", "条码字段组合框"},       {"二维_条码数据源组合框", "二维_条码字段组合框"},
    {"段落_数据源组合框", "段落_字段组合框"},     {"图片_数据源组合框", "图片_字段组合框"},
    {"高级文字_数据源组合框", "高级文字_字段组合框"},
};

// Each item carries its source's name beside its index.
constexpr int kNameRole = Qt::UserRole + 1;
constexpr int kConnectedRole = Qt::UserRole + 2;  // the mark the item shows

// The mark of a source in the tree and in the page's legend: green once a
// connection is set, grey while the source has none.
QPixmap connection_mark(bool connected)
{
    QPixmap pm(14, 14);
    // A new pixmap has undefined contents, so it must be cleared before anything is drawn on it.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(60, 60, 60));
    p.setBrush(connected ? QColor(40, 170, 60) : QColor(190, 190, 190));
    // The circle runs from 1.5 to 12.5 and its outline, one pixel wide, reaches 13, so it fits the
    // 14-pixel pixmap without being clipped.
    p.drawEllipse(QRectF(1.5, 1.5, 11, 11));
    return pm;
}

// Writes the type, record count and field count as three child lines of a source item. Children
// already there are reused, so the same call fills a new item and refreshes an old one without
// invalidating pointers to its lines. A kind outside 0 to 11 takes the text of kind 0.
void set_source_lines(QTreeWidgetItem* source, const DataSourceProps& d)
{
    const int kind = d.kind >= 0 && d.kind <= 11 ? d.kind : 0;
    const QString lines[] = {
        ui::ui_qtext("类型: ") + ui::ui_qtext(kKindNames[kind]),
        ui::ui_qtext("记录数: ") + QString::number(d.record_count),
        ui::ui_qtext("字段数: ") + QString::number(enabled_field_count(d)),
    };
    for (int i = 0; i < 3; ++i) {
        QTreeWidgetItem* line = i < source->childCount() ? source->child(i) : new QTreeWidgetItem(source);
        line->setText(0, lines[i]);
        // The lines take over the index and name of their source, so selecting, editing or
        // deleting from a line acts on the source above it. The parent's data must therefore be
        // set before this function is called.
        line->setData(0, Qt::UserRole, source->data(0, Qt::UserRole));
        line->setData(0, kNameRole, source->data(0, kNameRole));
    }
}

// Returns 0 for no item and for the root item. Object indexes start at 1, so 0 can stand for "no
// source".
int32_t item_value(const QTreeWidgetItem* item) { return item == nullptr ? 0 : item->data(0, Qt::UserRole).toInt(); }

// The index is tested first, because the object may be read only when the index is valid.
bool is_source(int32_t i) { return g_objects.valid_index(i) && g_objects[i].shape.kind == OBJ_DATA_SOURCE; }

void run_window(QDialog& w) { run_source_window(w); }

// Opens the window of `kind` over the selected source.
void open_kind(int kind)
{
    // The window is destroyed when this function ends, after it has been run. A kind without a
    // window gives null, and then nothing opens.
    std::unique_ptr<QDialog> w(make_source_window(kind, panel().root));
    if (w)
        run_window(*w);
}

// Refreshes the lines of the edited source in place, since the tree was not rebuilt during the
// edit. The index is tested again because the object list may have changed while the window or
// wizard was open.
void after_edit(int32_t edited, QTreeWidgetItem* source_item)
{
    if (source_item != nullptr && is_source(edited))
        set_source_lines(source_item, g_objects[edited].shape.data_source);
}

} // namespace

// Ticks the radio of the selected source's kind. Radio buttons with the same parent exclude each
// other, so ticking one clears the one before. Nothing happens when the selected object is not a
// data source.
void show_selected_kind()
{
    const int32_t i = designer::selected_index();
    if (!is_source(i) || panel().page == nullptr)
        return;
    const int kind = g_objects[i].shape.data_source.kind;
    for (const KindRadio& k : kKindRadios)
        if (auto* r = panel().page->findChild<QRadioButton*>(QString::fromUtf8(k.name)))
            if (k.kind == kind)
                r->setChecked(true);
}

// Returns a new window for the kind, or null for a kind that has none, SRC_NONE included. The
// caller must delete it; open_kind does so through a unique_ptr.
QDialog* make_source_window(int kind, QWidget* parent)
{
    switch (kind) {
    case SRC_TEXT: return new TextSourceWindow(parent);
    case SRC_EXCEL: return new ExcelSourceWindow(parent);
    case SRC_ACCESS: return new AccessSourceWindow(parent);
    case SRC_EDB: return new EdbSourceWindow(parent);
    case SRC_DBF: return new DbfSourceWindow(parent);
    case SRC_SQLITE: return new SqliteSourceWindow(parent);
    case SRC_MYSQL: return new MySqlSourceWindow(parent);
    case SRC_SQLSERVER: return new SqlServerSourceWindow(parent);
    case SRC_ORACLE: return new OracleSourceWindow(parent);
    case SRC_DB2: return new Db2SourceWindow(parent);
    case SRC_CUSTOM: return new CustomSourceWindow(parent);
    default: return nullptr;
    }
}

// Runs the window through the installed runner, or modally when there is none. open_kind destroys
// the window right after this returns, so a runner must not keep it or return while it is still in
// use.
void run_source_window(QDialog& w)
{
    if (panel().runner)
        panel().runner(w);
    else
        w.exec();
}

// May be called before the panel is attached, since attaching leaves the runner and wizard alone.
// Detaching clears both, so they have to be set again afterwards.
void set_window_runner(WindowRunner runner) { panel().runner = std::move(runner); }
void set_wizard_opener(std::function<void()> opener) { panel().wizard = std::move(opener); }

// Either the tab or the page may be null, and then its half is left out. The root is only
// remembered: it becomes the parent of the windows and the place where the source combos are
// searched for.
void attach_source_panel(QWidget* root, QWidget* database_tab, QWidget* source_page)
{
    Panel& p = panel();
    p.root = root;
    if (database_tab != nullptr) {
        auto* l = qobject_cast<QVBoxLayout*>(database_tab->layout());
        if (l == nullptr)
            l = new QVBoxLayout(database_tab);
        auto* buttons = new QHBoxLayout;
        const std::pair<const char*, const char*> names[] = {
            {"新建数据源按钮", "连接向导"}, {"编辑数据源按钮", "编辑"}, {"删除数据源按钮", "删除"}};
        QPushButton* made[3] = {};
        for (int i = 0; i < 3; ++i) {
            made[i] = new QPushButton(ui::ui_qtext(names[i].second), database_tab);
            made[i]->setObjectName(names[i].first);
            buttons->addWidget(made[i]);
        }
        p.tree = new QTreeWidget(database_tab);
        p.tree->setObjectName("数据源树型框");
        p.tree->setHeaderHidden(true);
        // The buttons and the tree go in at positions 0 and 1, above anything the tab's layout
        // already holds. The tree has stretch 1, so it takes the spare height.
        l->insertLayout(0, buttons);
        l->insertWidget(1, p.tree, 1);
        QObject::connect(made[0], &QPushButton::clicked, [] { new_data_source(); });
        QObject::connect(made[1], &QPushButton::clicked, [] { edit_data_source(); });
        QObject::connect(made[2], &QPushButton::clicked, [] { on_delete_source_button(); });
        // This fires for current-item changes made by code as well as by the user, which is why
        // rebuild_source_tree blocks the tree's signals.
        QObject::connect(p.tree.data(), &QTreeWidget::currentItemChanged, [] { on_source_tree_selection(); });
        QObject::connect(p.tree.data(), &QTreeWidget::itemDoubleClicked, [] { on_source_tree_activated(); });
        // A double click opens the window; the item keeps its expansion.
        p.tree->setExpandsOnDoubleClick(false);
    }
    // The page should already sit in its tab widget. QTabWidget keeps its pages in an inner stack,
    // so the tab widget is the page's grandparent; when the cast below finds none, switching tabs
    // does not update the radios.
    if (source_page != nullptr) {
        p.page = source_page;
        auto* grid = new QGridLayout(source_page);
        grid->setContentsMargins(8, 8, 8, 8);
        grid->addWidget(new QLabel(ui::ui_qtext("连接方式:"), source_page), 0, 0);
        int row = 1;
        for (const KindRadio& k : kKindRadios) {
            auto* r = new QRadioButton(ui::ui_qtext(k.caption), source_page);
            r->setObjectName(k.name);
            grid->addWidget(r, row++, 0);
            on_double_click(r, [r] {
                // The radio is ticked first because open_source_window_for_kind opens the window
                // of whichever radio is checked.
                r->setChecked(true);
                open_source_window_for_kind();
            });
        }
        auto* open = new QPushButton(ui::ui_qtext("↑连接设置↓"), source_page);
        open->setObjectName("数据源设置按钮2");
        grid->addWidget(open, row++, 0);
        grid->addWidget(new QLabel(ui::ui_qtext("连接说明:"), source_page), row++, 0);
        auto* explain = new QLabel(ui::ui_qtext("选中一个数据源对象，在上面选择连接方式，再点击“↑连接设置↓”设置它的连接。"
                                      "也可以在“数据库”页的数据源树中双击数据源进行设置。"),
                                   source_page);
        explain->setObjectName("连接说明文字");
        explain->setWordWrap(true);
        grid->addWidget(explain, row++, 0);
        auto* legend = new QHBoxLayout;
        for (const bool connected : {true, false}) {
            auto* mark = new QLabel(source_page);
            mark->setObjectName(connected ? "已连接图片" : "未连接图片");
            mark->setPixmap(connection_mark(connected));
            auto* caption = new QLabel(ui::ui_qtext(connected ? "已连接" : "未连接"), source_page);
            caption->setObjectName(connected ? "已连接标签" : "未连接标签");
            legend->addWidget(mark);
            legend->addWidget(caption);
        }
        legend->addStretch(1);
        grid->addLayout(legend, row++, 0);
        // The row counter now stands one past the last used row. Giving that empty row the stretch
        // keeps the controls together at the top.
        grid->setRowStretch(row, 1);
        QObject::connect(open, &QPushButton::clicked, [] { open_source_window_for_kind(); });
        // The page shows the selected source's kind each time it comes up.
        if (auto* pages = qobject_cast<QTabWidget*>(source_page->parentWidget()
                                                        ? source_page->parentWidget()->parentWidget()
                                                        : nullptr))
            QObject::connect(pages, &QTabWidget::currentChanged, source_page, [] { show_selected_kind(); });
    }
}

// Forgets the widgets without deleting them, as the pointers do not own them.
void detach_source_panel() { panel() = Panel{}; }

// Throws the tree away and builds it anew from g_objects: one root, a child for each data source,
// and three lines under each. Afterwards the source that is selected in the designer is current,
// expanded and scrolled into view.
void rebuild_source_tree()
{
    QTreeWidget* tree = panel().tree;
    if (g_tree_edit_active == 1 || tree == nullptr)
        return;
    // Clearing the tree and setting its current item would otherwise signal a selection change and
    // run on_source_tree_selection in the middle of the rebuild.
    const QSignalBlocker block(tree);
    tree->setUpdatesEnabled(false);
    tree->clear();
    auto* root = new QTreeWidgetItem(tree);
    root->setText(0, ui::ui_qtext("全部数据源"));
    root->setData(0, Qt::UserRole, 0);
    QTreeWidgetItem* current = nullptr;
    // The loop starts at 1 and stores the index in g_objects, not the position among the sources.
    // When objects 2 and 5 are the only sources, their items hold 2 and 5.
    for (int32_t i = 1; i <= g_objects.size(); ++i) {
        if (g_objects[i].shape.kind != OBJ_DATA_SOURCE)
            continue;
        auto* item = new QTreeWidgetItem(root);
        item->setText(0, QString::fromStdString(object_display_name(g_objects[i])));
        item->setData(0, Qt::UserRole, i);
        item->setData(0, kNameRole, QString::fromStdString(g_objects[i].name));
        item->setIcon(0, QIcon(connection_mark(g_objects[i].shape.data_source.kind != SRC_NONE)));
        item->setData(0, kConnectedRole, g_objects[i].shape.data_source.kind != SRC_NONE);
        // Must follow the setData calls above, since the lines copy their index and name from the
        // item.
        set_source_lines(item, g_objects[i].shape.data_source);
        if (i == designer::selected_index())
            current = item;
    }
    root->setExpanded(true);
    if (current != nullptr) {
        tree->setCurrentItem(current);
        current->setExpanded(true);
        tree->scrollToItem(current);
    }
    tree->setUpdatesEnabled(true);
}

// Refills the source combos from g_objects and empties the field combos, whose contents belong to
// a chosen source. Each source combo ends on its "not connected" entry, whatever was chosen
// before. The tree is rebuilt last in either case; no_redraw holds back only the redraw of the
// designer.
void refresh_source_combos(bool no_redraw)
{
    QWidget* root = panel().root;
    if (root != nullptr) {
        for (const auto& pair : kSourceCombos) {
            // The picture combos are refilled like the others, but whether they are enabled is
            // left as it was.
            const bool picture = QString::fromUtf8(pair[0]) == "图片_数据源组合框";
            auto* combo = root->findChild<QComboBox*>(QString::fromUtf8(pair[0]));
            auto* fields = root->findChild<QComboBox*>(QString::fromUtf8(pair[1]));
            const ui::UpdatingControls guard;
            if (combo != nullptr) {
                combo->clear();
                if (!picture)
                    combo->setEnabled(true);
                // Item data 0 means no source, and the sources carry their index in g_objects, the
                // same numbering as in the tree.
                combo->addItem(ui::ui_qtext("＠不连接"), 0);
                for (int32_t i = 1; i <= g_objects.size(); ++i)
                    if (g_objects[i].shape.kind == OBJ_DATA_SOURCE)
                        combo->addItem(QString::fromStdString(g_objects[i].name), i);
                combo->setCurrentIndex(0);
            }
            if (fields != nullptr) {
                fields->clear();
                if (!picture)
                    fields->setEnabled(true);
            }
        }
    }
    if (!no_redraw)
        call_slot(designer::services().redraw, "designer::services.redraw");
    rebuild_source_tree();
}

// Makes the source of the current tree item the designer's selected object. A line under a source
// holds the same index, so moving between a source and its lines stops at the comparison with the
// selected index and does not clear the selection again.
void on_source_tree_selection()
{
    QTreeWidget* tree = panel().tree;
    if (tree == nullptr || tree->currentItem() == nullptr || tree->topLevelItemCount() == 0 ||
        tree->topLevelItem(0)->childCount() == 0)
        return;
    const int32_t v = item_value(tree->currentItem());
    if (v == 0 || v == designer::selected_index() || !g_objects.valid_index(v))
        return;
    // The old selection is cleared before the new index is set. The panel and layer combo calls
    // come last, when the new object is already the current one.
    designer::g_canvas.clear_selection();
    designer::selected_index() = v;
    if (call_slot(designer::services().canvas_enabled, "designer::services.canvas_enabled"))
        call_slot(designer::services().draw_selection_marks, "designer::services.draw_selection_marks", v);
    designer::g_canvas.sync_panel_with_current();
    designer::g_canvas.select_current_in_layer_combo();
}

void on_source_tree_activated()
{
    const int32_t i = designer::selected_index();
    // A double click on an object locked with a password ends here without a prompt; the edit
    // button goes straight to edit_data_source, which asks for the password.
    if (g_objects.valid_index(i) && g_objects[i].is_locked && !g_objects[i].lock_password.empty())
        return;
    edit_data_source();
}

// Edits the source of the current tree item, whether the item is the source itself or one of its
// lines. After the checks and the password, it makes that source the selected object, runs the
// wizard or the kind's window, refreshes the item's lines and puts the earlier selection back.
void edit_data_source()
{
    QTreeWidget* tree = panel().tree;
    if (tree == nullptr || tree->currentItem() == nullptr || tree->topLevelItem(0) == nullptr ||
        tree->topLevelItem(0)->childCount() == 0)
        return;
    const designer::DesignerServices& sv = designer::services();
    // Only a canvas_enabled service that is filled and answers no stops the edit; an unfilled one
    // lets it go on.
    if (slot_filled(sv.canvas_enabled, "designer::services.canvas_enabled") && !sv.canvas_enabled())
        return;
    QTreeWidgetItem* item = tree->currentItem();
    const int32_t v = item_value(item);
    if (!is_source(v))
        return;
    // A source locked with a password opens only for its password, by any way in.
    const LabelObject& o = g_objects[v];
    if (o.is_locked && !o.lock_password.empty()) {
        const std::optional<std::string> typed =
            call_slot(sv.ask_password, "designer::services.ask_password", text::ui_text("请输入解锁密码："));
        // No value means the prompt gave no password, so the edit ends quietly. An error is shown
        // only for a password that was entered and does not match.
        if (!typed)
            return;
        if (!check_password(o.lock_password, *typed)) {
            call_slot(sv.show_error_message, "designer::services.show_error_message", text::ui_text("密码输入错误！"));
            return;
        }
    }
    // A source sits directly under the root; any other item that gets this far is a line, whose
    // parent is the source.
    QTreeWidgetItem* source_item = item->parent() == tree->topLevelItem(0) ? item : item->parent();
    // A window confirms into the selected data-source object, so the edited source has to be the
    // selected one while the window is open.
    const int32_t saved = designer::selected_index();
    designer::selected_index() = v;
    // Must be set before anything opens: a confirmed window refreshes the lists, and a rebuild
    // would delete source_item before after_edit uses it.
    g_tree_edit_active = 1;
    const DataSourceProps& d = g_objects[v].shape.data_source;
    // With a wizard set, the source item itself, or a line of a source without enabled fields,
    // opens the wizard. A line of a source that has fields goes straight to its kind's window: the
    // record-count line of a MySQL source with five fields opens the MySQL window. A kind outside
    // 1 to 11 opens the text window.
    if ((item == source_item || enabled_field_count(d) == 0) && panel().wizard) {
        panel().wizard();
    } else {
        open_kind(d.kind >= 1 && d.kind <= 11 ? d.kind : SRC_TEXT);
    }
    g_tree_edit_active = 0;
    after_edit(v, source_item);
    designer::selected_index() = saved;
    // An index of 0 means that nothing was selected before, so there is no object to show in the
    // panel.
    if (saved > 0) {
        designer::g_canvas.sync_panel_with_current();
        designer::g_canvas.select_current_in_layer_combo();
    }
}

// Hands over to the wizard when one is set. Otherwise it needs an open label, adds an empty source
// and opens the text window on it; if no label is open or the source cannot be added, it returns
// without touching the tree.
void new_data_source()
{
    if (panel().wizard) {
        panel().wizard();
    } else {
        if (!call_slot(designer::services().label_open, "designer::services.label_open"))
            return;
        // Without the wizard: a new source, opened in the text window.
        if (!designer::g_canvas.add_data_source_object(DataSourceProps{}))
            return;
        // The snapshot comes before the window, so adding the source is an undo step of its own
        // even when the window is cancelled.
        push_undo_snapshot();
        open_kind(SRC_TEXT);
    }
    rebuild_source_tree();
}

void on_delete_source_button()
{
    QTreeWidget* tree = panel().tree;
    if (tree == nullptr || tree->currentItem() == nullptr || tree->topLevelItem(0) == nullptr ||
        tree->topLevelItem(0)->childCount() == 0)
        return;
    // The root item holds 0, so the delete button does nothing while the root is current.
    if (item_value(tree->currentItem()) <= 0)
        return;
    // The source the user chose, found again by its name now: an index that has
    // moved since the tree was filled deletes nothing else.
    designer::delete_data_source_named(tree->currentItem()->data(0, kNameRole).toString().toStdString());
}

// Opens the window for the ticked radio, not for the kind stored in the source, so the user can
// move a source to another kind of connection. With no radio ticked nothing opens.
void open_source_window_for_kind()
{
    const int32_t i = designer::selected_index();
    if (!is_source(i) || panel().page == nullptr)
        return;
    for (const KindRadio& k : kKindRadios) {
        auto* r = panel().page->findChild<QRadioButton*>(QString::fromUtf8(k.name));
        if (r != nullptr && r->isChecked()) {
            open_kind(k.kind);
            return;
        }
    }
}

// Returns the tree as text, one item per line, indented by two spaces per level: the root at 0, a
// source at 2 and its lines at 4. The result is empty when no tree is attached.
std::string source_tree_text()
{
    std::string out;
    QTreeWidget* tree = panel().tree;
    if (tree == nullptr)
        return out;
    // Held in a std::function because the lambda calls itself by name for the children.
    std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* it, int depth) {
        out += std::string(size_t(depth) * 2, ' ') + it->text(0).toStdString() + "\n";
        for (int c = 0; c < it->childCount(); ++c)
            walk(it->child(c), depth + 1);
    };
    for (int t = 0; t < tree->topLevelItemCount(); ++t)
        walk(tree->topLevelItem(t), 0);
    return out;
}

} // namespace kv::data::windows
