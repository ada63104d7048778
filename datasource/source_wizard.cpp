/*
 * Runs a two-page dialog that sets up a data source object in the label and binds graphics to its
 * fields. Page 0 puts the source into g_objects and makes it the selected object before the kind
 * window runs; if fields are enabled afterwards, page 1 lists them beside the graphics. Choices on
 * page 1 collect in marks_, one number per listed graphic, and reach the shapes only when next()
 * calls apply_links(). Ending otherwise goes through undo_changes(), and finished_ makes either
 * ending happen once. ui::g_updating_controls mutes the list signals while code fills or ticks the
 * lists.
 */
#include "datasource/source_wizard.h"

#include "data/fetch.h"
#include "data/links.h"
#include "datasource/source_frame.h"
#include "datasource/source_panel.h"
#include "designer/designer_canvas.h"
#include "designer/designer_state.h"
#include "designer/layer_list.h"
#include "document/globals.h"
#include "platform/text/slots.h"
#include "platform/text/ui_text.h"
#include "platform/ui/captions.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/ui_state.h"
#include "print/print_entry.h"
#include "document/display_name.h"
#include "document/label_document.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace kv::data::windows {

namespace {

using ui::q;

// One radio button of the kind page: name becomes the Qt object name, caption the visible text,
// kind the value chosen_kind() returns, and column the grid column, 0 or 1.
struct WizardKind {
    const char* name;
    const char* caption;
    int kind;
    int column;
};
// In kind order; the first column holds the file kinds.
const WizardKind kWizardKinds[] = {
    {"文本文件单选框", "文本文件(*.txt;*.csv)", SRC_TEXT, 0},
    {"Excel单选框", "Excel 文件(*.xls;*.xlsx)", SRC_EXCEL, 0},
    {"Access单选框", "Access 数据库(*.mdb;*.accdb)", SRC_ACCESS, 0},
    {"MySQL单选框", "MySQL 数据库", SRC_MYSQL, 1},
    {"SQLServer单选框", "SQL Server 数据库", SRC_SQLSERVER, 1},
    {"EDB单选框", "EDB 数据库(*.edb)", SRC_EDB, 0},
    {"DBF单选框", "DBF 数据库(*.dbf)", SRC_DBF, 0},
    {"Oracle单选框", "Oracle 数据库", SRC_ORACLE, 1},
    {"Sqlite单选框", "Sqlite 数据库", SRC_SQLITE, 0},
    {"DB2单选框", "IBM DB2 数据库", SRC_DB2, 1},
    {"自定义单选框", "自定义连接...", SRC_CUSTOM, 1},
};

// Decides which graphics the link page lists. Each kind accepted here needs a case in binding_of()
// and content_mode_of(), or a picture branch, because fill_link_lists() and apply_links()
// dereference those results without a null check.
bool linkable(int kind)
{
    return kind == OBJ_BARCODE || kind == OBJ_2D_BARCODE || kind == OBJ_PARAGRAPH || kind == OBJ_TEXT ||
           kind == OBJ_PICTURE;
}

// The content mode and binding of the graphics that have them; nullptr for pictures.
int32_t* content_mode_of(ShapeRecord& s)
{
    switch (s.kind) {
    case OBJ_BARCODE: return &s.barcode.content_mode;
    case OBJ_2D_BARCODE: return &s.barcode_2d.content_mode;
    case OBJ_PARAGRAPH: return &s.paragraph.content_mode;
    case OBJ_TEXT: return &s.text.content_mode;
    default: return nullptr;
    }
}
// Returns a pointer into the record itself, so writes through it change the label. Pictures give
// nullptr because they keep source and field names in PictureProps instead of a FieldBinding.
FieldBinding* binding_of(ShapeRecord& s)
{
    switch (s.kind) {
    case OBJ_BARCODE: return &s.barcode.binding;
    case OBJ_2D_BARCODE: return &s.barcode_2d.binding;
    case OBJ_PARAGRAPH: return &s.paragraph.binding;
    case OBJ_TEXT: return &s.text.binding;
    default: return nullptr;
    }
}

// Gives the name of the source the graphic is bound to, wherever its kind stores it. Empty means
// unbound, or a kind that has no binding.
std::string bound_source_name(ShapeRecord& s)
{
    if (s.kind == OBJ_PICTURE)
        return s.picture.source_name;
    const FieldBinding* b = binding_of(s);
    return b != nullptr ? b->source_name : std::string();
}

std::string content_preview(const ShapeRecord& s)
{
    switch (s.kind) {
    case OBJ_BARCODE: return s.barcode.data;
    case OBJ_2D_BARCODE: return s.barcode_2d.data;
    case OBJ_PARAGRAPH: return s.paragraph.text;
    case OBJ_TEXT: return s.text.text;
    case OBJ_PICTURE: return s.picture.path;
    default: return {};
    }
}

} // namespace

// Builds both pages up front and then picks the starting one. Edit mode needs the tree's flag and
// a selected object that is a data source; otherwise the wizard runs in new mode, and no object is
// added until Next is pressed.
DataSourceWizardWindow::DataSourceWizardWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName("DataSourceWizardWindow");
    setWindowTitle(ui::ui_qtext("数据源创建向导"));
    setModal(true);
    edit_ = g_tree_edit_active == 1 && g_objects.valid_index(designer::selected_index()) &&
            g_objects[designer::selected_index()].shape.kind == OBJ_DATA_SOURCE;
    // Copied before a kind window can write to the source, since undo_changes() puts this copy
    // back.
    if (edit_)
        original_ = g_objects[designer::selected_index()].shape.data_source;

    auto* layout = new QVBoxLayout(this);
    pages_ = new QTabWidget(this);
    pages_->setObjectName("选择夹1");
    // With the tab bar hidden, the user can change pages only through the buttons, which keeps
    // page_ in step with the visible tab.
    pages_->tabBar()->hide();
    layout->addWidget(pages_, 1);

    // The kind page.
    auto* kind_page = new QWidget(pages_);
    auto* kl = new QVBoxLayout(kind_page);
    auto* heading = new QLabel(ui::ui_qtext("请选择数据源类型:"), kind_page);
    heading->setObjectName("标签1");
    kl->addWidget(heading);
    auto* rule = new QFrame(kind_page);
    rule->setObjectName("外形框2");
    rule->setFrameShape(QFrame::HLine);
    kl->addWidget(rule);
    auto* grid = new QGridLayout;
    // Next free row of each column. The table mixes the columns, so each counts for itself: MySQL,
    // fourth in the table, lands at row 0 of column 1, and EDB, sixth, at row 3 of column 0.
    int rows[2] = {0, 0};
    for (const WizardKind& k : kWizardKinds) {
        auto* r = new QRadioButton(ui::ui_qtext(k.caption), kind_page);
        r->setObjectName(k.name);
        grid->addWidget(r, rows[k.column]++, k.column);
        radios_.emplace_back(r, k.kind);
    }
    // One button is checked from the start, so chosen_kind() finds a kind even when the user goes
    // straight to Next.
    radios_.front().first->setChecked(true);
    kl->addLayout(grid);
    auto* about = new QLabel(q("    " + text::ui_text("数据源是连接数据库的桥梁，可以创建多个数据源连接，将条玛、图片、文字与数据源的字段连接，进行批量打印。") +
                               "\n    " +
                               text::ui_text("数据源允许连接“文本型”、“数值型”、“日期时间型”字段，图片以文件路径连接。数据源创建成功后，页面上会创建一个数据源图标，只在设计时可见，并不打印到标签上。")),
                             kind_page);
    about->setObjectName("标签4");
    about->setWordWrap(true);
    kl->addWidget(about);
    kl->addStretch(1);
    pages_->addTab(kind_page, QString());

    // The link page.
    auto* link_page = new QWidget(pages_);
    auto* ll = new QVBoxLayout(link_page);
    auto* heading2 = new QLabel(ui::ui_qtext("标签图形与数据源字段连接:"), link_page);
    heading2->setObjectName("标签6");
    ll->addWidget(heading2);
    auto* rule2 = new QFrame(link_page);
    rule2->setObjectName("外形框3");
    rule2->setFrameShape(QFrame::HLine);
    ll->addWidget(rule2);
    auto* groups = new QHBoxLayout;
    auto* left = new QGroupBox(ui::ui_qtext("标签可连接数据库的图形:"), link_page);
    left->setObjectName("分组框1");
    auto* lv = new QVBoxLayout(left);
    graphics_ = new QListWidget(left);
    graphics_->setObjectName("图形列表框");
    preview_ = new QLineEdit(left);
    preview_->setObjectName("内容预览编辑框");
    preview_->setReadOnly(true);
    lv->addWidget(graphics_, 1);
    lv->addWidget(preview_);
    auto* right = new QGroupBox(ui::ui_qtext("数据源启用的字段:"), link_page);
    right->setObjectName("分组框2");
    auto* rv = new QVBoxLayout(right);
    fields_ = new QListWidget(right);
    fields_->setObjectName("字段列表框");
    rv->addWidget(fields_);
    groups->addWidget(left, 1);
    groups->addWidget(right, 1);
    ll->addLayout(groups, 1);
    pages_->addTab(link_page, QString());

    auto* rule3 = new QFrame(this);
    rule3->setObjectName("外形框1");
    rule3->setFrameShape(QFrame::HLine);
    layout->addWidget(rule3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    back_ = new QPushButton(ui::ui_qtext("上一步(&B)"), this);
    back_->setObjectName("上一步");
    next_ = new QPushButton(ui::ui_qtext("下一步(&N)"), this);
    next_->setObjectName("下一步");
    cancel_ = new QPushButton(ui::ui_qtext("取消(&E)"), this);
    cancel_->setObjectName("取消");
    buttons->addWidget(back_);
    buttons->addWidget(next_);
    buttons->addWidget(cancel_);
    layout->addLayout(buttons);
    connect(back_, &QPushButton::clicked, this, [this] { back(); });
    connect(next_, &QPushButton::clicked, this, [this] { next(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { cancel(); });
    // Qt emits these list signals for changes made by code as well as by the user. The counter
    // test lets only the user's changes through; without it, filling the lists would overwrite
    // marks.
    connect(graphics_, &QListWidget::currentRowChanged, this, [this] {
        if (ui::g_updating_controls == 0)
            on_graphic_selected();
    });
    connect(fields_, &QListWidget::currentRowChanged, this, [this] {
        if (ui::g_updating_controls == 0)
            on_field_selected();
    });
    connect(fields_, &QListWidget::itemChanged, this, [this](QListWidgetItem* it) {
        if (ui::g_updating_controls == 0)
            on_field_checked(it);
    });
    resize(560, 420);

    show_page(0, false);
    // A source that already has enabled fields opens on the link page with Back disabled. One
    // without any stays on the kind page, with the radio of its stored kind checked.
    if (edit_) {
        if (enabled_field_count(g_objects[designer::selected_index()].shape.data_source) > 0) {
            g_wizard_active = 1;
            show_page(1, false);
            fill_link_lists();
        } else {
            check_kind_radio(original_.kind);
        }
    }
}

// After Finish or Cancel finished_ is already set, so the undo call returns at once and only the
// flag is cleared.
DataSourceWizardWindow::~DataSourceWizardWindow()
{
    // Closed without Finish or Cancel (the window destroyed): nothing stays.
    undo_changes();
    g_wizard_active = 0;
}

void DataSourceWizardWindow::show_page(int page, bool back_enabled)
{
    page_ = page;
    pages_->setCurrentIndex(page);
    back_->setEnabled(back_enabled);
    next_->setText(ui::ui_qtext(page == 1 ? "完成(&F)" : "下一步(&N)"));
    next_->setProperty("tag", page == 1 ? "1" : "");
}

// Falls back to the first radio when the kind is not in the table, such as SRC_NONE, so a button
// stays checked.
void DataSourceWizardWindow::check_kind_radio(int kind)
{
    bool found = false;
    for (auto& [r, k] : radios_)
        if (k == kind) {
            r->setChecked(true);
            found = true;
        }
    if (!found)
        radios_.front().first->setChecked(true);
}

int DataSourceWizardWindow::chosen_kind() const
{
    for (const auto& [r, k] : radios_)
        if (r->isChecked())
            return k;
    return SRC_NONE;
}

// On page 0 this hands over to the kind window. On page 1 it commits: links are written first,
// then the source combos are refreshed, and the undo snapshot comes after both so that one step
// covers the whole wizard.
void DataSourceWizardWindow::next()
{
    if (finished_)
        return;
    if (page_ == 0) {
        open_kind_window();
        return;
    }
    // Finish.
    const int32_t i = designer::selected_index();
    if (!g_objects.valid_index(i))
        return;
    LabelObject& source = g_objects[i];
    // Only a new source whose first corner is still at the origin is placed, in steps of 600 along
    // a row at y -600. The count already includes the new source, so the first gets x = 0 and the
    // third (3 - 1) * 600 = 1200.
    if (!edit_ && std::fabs(source.shape.corners[0].x) <= 1e-7f && std::fabs(source.shape.corners[0].y) <= 1e-7f)
        source.shape.corners[0] = {float((count_source_objects() - 1) * 600), -600.0f};
    apply_links();
    // Set before accept() so the destructor's undo_changes() leaves the finished source and its
    // links in place.
    finished_ = true;
    created_ = false;
    g_wizard_active = 0;
    refresh_source_combos(false);
    push_undo_snapshot();
    accept();
    designer::g_canvas.sync_panel_with_current();
}

// In new mode an empty source must be in the label and selected before the kind window runs, since
// the result is read back from the selected object. Whether to go on is judged by the enabled
// fields found there, not by how the window was closed.
void DataSourceWizardWindow::open_kind_window()
{
    if (!edit_ && !designer::room_for_objects(1))
        return;
    g_wizard_active = 1;
    if (!edit_) {
        LabelObject o;
        o.name = designer::g_canvas.next_object_name(OBJ_DATA_SOURCE);
        o.shape.kind = OBJ_DATA_SOURCE;
        o.shape.data_source.field_names.clear();
        // The layer row is saved before the insertion and the selection before it moves to the new
        // object; discard_new_source() restores both.
        saved_layer_item_ = designer::layer_list().current();
        designer::g_canvas.insert_layer_entry(o.name);
        g_objects.push_back(std::move(o));
        saved_selection_ = designer::selected_index();
        // Object indexes start at 1, so the size after push_back is the index of the source just
        // added.
        designer::selected_index() = g_objects.size();
        created_ = true;
    }
    const int kind = chosen_kind();
    if (kind != SRC_NONE) {
        // The window has this dialog as parent but belongs to the unique_ptr, which deletes it at
        // the end of the block. A null result skips the run, and the field count below then
        // decides the page.
        std::unique_ptr<QDialog> w(make_source_window(kind, this));
        if (w)
            run_source_window(*w);
    }
    const int32_t i = designer::selected_index();
    if (g_objects.valid_index(i) && enabled_field_count(g_objects[i].shape.data_source) > 0) {
        show_page(1, true);
        fill_link_lists();
        return;
    }
    show_page(0, false);
    if (!edit_)
        discard_new_source();
}

// Reverses the insertion made by open_kind_window(): layer entry 0 and the last object go, then
// the saved layer row and selection return. This relies on the new source still being last in
// g_objects. created_ is cleared first, so a second call removes nothing.
void DataSourceWizardWindow::discard_new_source()
{
    if (!created_)
        return;
    created_ = false;
    designer::LayerList& layers = designer::layer_list();
    if (layers.count() > 0)
        layers.remove(0);
    layers.set_current(saved_layer_item_);
    if (!g_objects.empty())
        g_objects.erase(g_objects.size());
    designer::selected_index() = saved_selection_;
}

// In new mode the source is thrown away here, and the next press of Next creates another. In edit
// mode the source stays, and the radio follows its current kind, which a kind window may have
// changed since the wizard opened.
void DataSourceWizardWindow::back()
{
    if (page_ != 1 || finished_)
        return;
    show_page(0, false);
    if (edit_)
        check_kind_radio(g_objects[designer::selected_index()].shape.data_source.kind);
    else
        discard_new_source();
}

// Calls QDialog::reject() by its qualified name because this class overrides reject() to come
// here; the virtual call would only return to cancel() and never close the dialog.
void DataSourceWizardWindow::cancel()
{
    if (finished_)
        return;
    undo_changes();
    QDialog::reject();
}

// Shared by cancel() and the destructor. finished_ is set on entry, so whichever comes second does
// nothing.
void DataSourceWizardWindow::undo_changes()
{
    if (finished_)
        return;
    finished_ = true;
    if (!edit_) {
        discard_new_source();
    } else if (g_objects.valid_index(designer::selected_index())) {
        // What a kind window stored is no step of its own: the source goes back.
        g_objects[designer::selected_index()].shape.data_source = original_;
    }
    g_wizard_active = 0;
}

// Rebuilds both lists from the selected source and works out a starting mark for each graphic. Row
// r of graphics_ belongs to marks_[r], so the two must be filled together. When no graphic
// qualifies, the list holds one placeholder row without a mark and is disabled, which the other
// methods test before using a row.
void DataSourceWizardWindow::fill_link_lists()
{
    const ui::UpdatingControls guard;
    const int32_t si = designer::selected_index();
    const LabelObject& source = g_objects[si];
    fields_->clear();
    fields_->setEnabled(true);
    const int n = enabled_field_count(source.shape.data_source);
    for (int j = 1; j <= n; ++j) {
        auto* it = new QListWidgetItem(q(source.shape.data_source.field_names[size_t(j - 1)]), fields_);
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        it->setCheckState(Qt::Unchecked);
        // The item carries the field's position in the source, which can differ from its row
        // because only enabled fields are listed. Marks are compared with this value, not with
        // rows.
        it->setData(Qt::UserRole, source_field_position(si, j));
    }
    if (fields_->count() > 0) {
        fields_->setCurrentRow(0);
    } else {
        fields_->addItem(ui::ui_qtext("★数据源没有启用的字段！"));
        fields_->setEnabled(false);
    }

    graphics_->clear();
    graphics_->setEnabled(true);
    objects_.clear();
    marks_.clear();
    for (int32_t i = 1; i <= g_objects.size(); ++i) {
        LabelObject& o = g_objects[i];
        // A graphic with a lock password is left out, so the wizard cannot change its binding.
        if (!linkable(o.shape.kind) || !o.lock_password.empty())
            continue;
        // A graphic bound to this source starts with its field position. One that takes content
        // some other way, such as from another source, starts as LINK_KEEP, and one with fixed
        // content as LINK_CLEAR. Finishing without touching a row therefore keeps what it had.
        int32_t mark = LINK_KEEP;
        if (o.shape.kind == OBJ_PICTURE) {
            const PictureProps& p = o.shape.picture;
            mark = p.source_name == source.name ? p.field_position : (p.source >= PIC_FIELD ? LINK_KEEP : LINK_CLEAR);
        } else {
            const FieldBinding& b = *binding_of(o.shape);
            mark = b.source_name == source.name ? b.field_position
                                                : (*content_mode_of(o.shape) != CONTENT_FIXED ? LINK_KEEP : LINK_CLEAR);
        }
        graphics_->addItem(q(object_display_name(o)));
        objects_.push_back(i);
        marks_.push_back(mark);
    }
    if (graphics_->count() > 0) {
        graphics_->setCurrentRow(0);
    } else {
        graphics_->addItem(ui::ui_qtext("★没有与数据源连接的图形！"));
        graphics_->setEnabled(false);
    }
    // The first graphic's field and content.
    ui::g_updating_controls = 0;
    // Row 0 was chosen while signals were muted, so its handler has not run; it is called by hand
    // to tick the field and fill the preview.
    on_graphic_selected();
    ui::g_updating_controls = 1;
}

// Shows the row's mark as a tick. A mark of 3 ticks the item whose position is 3, while LINK_KEEP
// and LINK_CLEAR are negative and tick no field with a position of zero or more. The guard stops
// these ticks from coming back through on_field_checked() as user choices.
void DataSourceWizardWindow::on_graphic_selected()
{
    const int row = graphics_->currentRow();
    if (!graphics_->isEnabled() || row < 0 || row >= int(marks_.size()))
        return;
    {
        const ui::UpdatingControls guard;
        for (int i = 0; i < fields_->count(); ++i) {
            QListWidgetItem* it = fields_->item(i);
            if (it->flags() & Qt::ItemIsUserCheckable)
                it->setCheckState(it->data(Qt::UserRole).toInt() == marks_[size_t(row)] ? Qt::Checked : Qt::Unchecked);
        }
    }
    const int32_t o = kv::find_object_by_name(graphics_->item(row)->text().toStdString());
    preview_->setText(g_objects.valid_index(o) ? q(content_preview(g_objects[o].shape)) : QString());
}

// Unticks the fields other than the current one. The guard keeps each change from reaching
// on_field_checked(), which would treat it as the user removing a link.
void DataSourceWizardWindow::on_field_selected()
{
    const ui::UpdatingControls guard;
    const int current = fields_->currentRow();
    for (int i = 0; i < fields_->count(); ++i)
        if (i != current && (fields_->item(i)->flags() & Qt::ItemIsUserCheckable))
            fields_->item(i)->setCheckState(Qt::Unchecked);
}

// Turns the user's tick or untick into the mark of the current graphic. If no graphic is current,
// the first one is taken, silently, so that the ticks are not redrawn from its old mark before the
// new one is stored.
void DataSourceWizardWindow::on_field_checked(QListWidgetItem* item)
{
    if (!graphics_->isEnabled() || marks_.empty())
        return;
    if (graphics_->currentRow() < 0) {
        const ui::UpdatingControls guard;
        graphics_->setCurrentRow(0);
    }
    const int row = graphics_->currentRow();
    {
        // One field at most: the one just ticked.
        const ui::UpdatingControls guard;
        fields_->setCurrentItem(item);
        if (item->checkState() == Qt::Checked)
            for (int i = 0; i < fields_->count(); ++i)
                if (fields_->item(i) != item && (fields_->item(i)->flags() & Qt::ItemIsUserCheckable))
                    fields_->item(i)->setCheckState(Qt::Unchecked);
    }
    if (item->checkState() == Qt::Checked) {
        marks_[size_t(row)] = item->data(Qt::UserRole).toInt();
        return;
    }
    const int32_t o = kv::find_object_by_name(graphics_->item(row)->text().toStdString());
    const std::string& this_source = g_objects[designer::selected_index()].name;
    const std::string other = g_objects.valid_index(o) ? bound_source_name(g_objects[o].shape) : std::string();
    // Unticking gives up only a link to this source. If the graphic is still bound to source B
    // while the wizard works on A, the mark returns to LINK_KEEP and B's binding survives; with no
    // binding, or one to A, it becomes LINK_CLEAR and the content turns fixed.
    marks_[size_t(row)] = !other.empty() && other != this_source ? LINK_KEEP : LINK_CLEAR;
}

// Writes the marks into the shapes. A mark of zero or more binds the graphic to this source with
// that field position, LINK_CLEAR empties the binding, and LINK_KEEP or another negative value
// skips the graphic. The shapes have not been touched before this point, so leaving the link page
// earlier needs no undo for them.
void DataSourceWizardWindow::apply_links()
{
    if (!graphics_->isEnabled())
        return;
    const std::string source = g_objects[designer::selected_index()].name;
    for (size_t e = 0; e < marks_.size(); ++e) {
        const int32_t mark = marks_[e];
        if (mark == LINK_KEEP || (mark < 0 && mark != LINK_CLEAR))
            continue;
        const int32_t i = kv::find_object_by_name(graphics_->item(int(e))->text().toStdString());
        if (!g_objects.valid_index(i))
            continue;
        // The field name is looked up from the list item that carries the marked position. For
        // LINK_CLEAR the loop does not run and the name stays empty.
        std::string field;
        for (int f = 0; f < fields_->count() && mark >= 0; ++f)
            if (fields_->item(f)->data(Qt::UserRole).toInt() == mark) {
                field = fields_->item(f)->text().toStdString();
                break;
            }
        ShapeRecord& s = g_objects[i].shape;
        if (s.kind == OBJ_PICTURE) {
            PictureProps& p = s.picture;
            if (mark >= 0) {
                p.source = PIC_FIELD;
                p.source_name = source;
                p.field_name = field;
                p.field_position = mark;
            } else {
                // Fixed content: a linked picture stays linked; one shown from a
                // field goes back to its own image, or to its file when it has none.
                if (p.source != PIC_LINKED && p.source != PIC_EMBEDDED)
                    p.source = p.image.empty() && !p.path.empty() ? PIC_LINKED : PIC_EMBEDDED;
                p.source_name.clear();
                p.field_name.clear();
                p.field_position = 0;
            }
            continue;
        }
        // Safe to dereference because listed graphics passed linkable() and pictures were handled
        // above. The content mode and the three binding fields change together, so a fixed graphic
        // keeps no leftover source name that bound_source_name() would report.
        FieldBinding& b = *binding_of(s);
        if (mark >= 0) {
            *content_mode_of(s) = CONTENT_FIELD;
            b.source_name = source;
            b.field_name = field;
            b.field_position = mark;
        } else {
            *content_mode_of(s) = CONTENT_FIXED;
            b.source_name.clear();
            b.field_name.clear();
            b.field_position = 0;
        }
    }
}

// Stops without showing anything when the label_open slot does not return true. The dialog lives
// on the stack, so its destructor runs on return and settles any ending that was neither Finish
// nor Cancel.
void run_source_wizard(QWidget* parent)
{
    if (!call_slot(designer::services().label_open, "designer::services.label_open"))
        return;
    DataSourceWizardWindow w(parent);
    run_source_window(w);
}

} // namespace kv::data::windows
