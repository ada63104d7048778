/*
 * Runs the picture page and the picture library list. Most edits on the page become a
 * PictureChange that apply_picture_properties merges with the checked source radio, compares with
 * the object and stores with one undo step; the two database combos write to the object directly.
 * load_picture goes the other way, from object to controls. The library half fills thumbnails for
 * a chosen folder and hands the selected file to the designer. Both builders create their controls
 * before connecting the handlers, which find them again by name.
 */
#include "panels/picture_page.h"

#include "panels/content_page.h"
#include "panels/page_form.h"
#include "panels/panel_state.h"
#include "panels/position_boxes.h"
#include "panels/property_panel.h"
#include "panels/widgets.h"
#include "data/counting.h"
#include "data/links.h"
#include "datasource/source_panel.h"
#include "designer/creation_handlers.h"
#include "designer/designer_state.h"
#include "document/globals.h"
#include "document/label_document.h"
#include "platform/gdi/canvas.h"
#include "platform/text/quoted.h"
#include "platform/text/shell_services.h"
#include "platform/text/slots.h"
#include "platform/text/ui_text.h"
#include "platform/ui/ui_state.h"
#include "render/picture.h"
#include "render/picture_draw.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace kv::panels {

namespace {

using namespace page_form;

// The value of transparent_colour that means no colour is transparent; load_picture and
// on_transparent_box both depend on it.
constexpr int32_t kNoColour = static_cast<int32_t>(0xFF000000u);

// Null covers several cases: nothing selected, an object of another kind, a hidden one, or one
// locked with a password. Handlers that get their object here therefore need no lock test of their
// own.
LabelObject* picture_object()
{
    LabelObject* o = editable_current_object();
    return o != nullptr && o->shape.kind == OBJ_PICTURE ? o : nullptr;
}

// The picture of a file as a picture object holds it; empty when the file gives none.
Bytes picture_from(const std::string& path) { return render::load_picture_file(path); }

void report_unreadable(const std::string& object_name, const std::string& path)
{
    // A picture too large to draw says which bound it passed, as the print does.
    if (const render::PictureBound bound = render::picture_bound_passed({}, path); bound != render::PictureBound::none) {
        panel_services().show_message(render::picture_too_large_message(object_name, bound, path), ui::MessageIcon::Error);
        return;
    }
    panel_services().show_message(text::ui_text("读取") + text::ui_text("“") + kv::text::quoted_path(path) + text::ui_text("”") + text::ui_text("图片失败！"), ui::MessageIcon::Error);
}

// The page's choice of source; 0 when no radio is checked.
int32_t chosen_source()
{
    return checked("图片嵌入单选框") ? PIC_EMBEDDED : checked("图片链接单选框") ? PIC_LINKED
           : checked("图片数据库单选框")                                          ? PIC_FIELD
                                                                                  : 0;
}

// The change button and the database controls exclude each other: with a field as the source the
// user picks a data source and field, otherwise a file.
void enable_for_source(bool field)
{
    set_enabled("图片更换按钮", !field);
    set_enabled("图片_数据源组合框", field);
    set_enabled("图片_字段组合框", field);
    set_enabled("数据源向导按钮_图片", field);
}

void show_source_radio(int32_t source)
{
    if (source == PIC_LINKED)
        set_checked("图片链接单选框", true);
    else if (source == PIC_EMBEDDED)
        set_checked("图片嵌入单选框", true);
    else if (source == PIC_FIELD)
        set_checked("图片数据库单选框", true);
}

// The click has already moved the radio when this runs, so an empty PictureChange is enough:
// apply_picture_properties reads the radio and sees that it differs from the stored source. If the
// file cannot be loaded, the object keeps its old source and the radio is set back to that.
void on_source_radio()
{
    select_item("图片_数据源组合框", 0);
    select_item("图片_字段组合框", -1);
    if (LabelObject* o = picture_object()) {
        apply_picture_properties({});
        // A source the picture could not take is not shown as taken.
        show_source_radio(o->shape.picture.source);
    }
    select_item("图片_数据源组合框", 0);
    select_item("图片_字段组合框", -1);
    enable_for_source(false);
}

// The dialog's filter in the user's language: "text|patterns|..." pairs as the dialog lists them.
QString picture_file_filter()
{
    // The text ends in a bar, so the split yields an empty last part, which the loop's i + 1 test
    // skips. For example, "JPG图片|*.jpg;*.jpeg" becomes "JPG图片 (*.jpg *.jpeg)", the form Qt
    // expects, with filters joined by two semicolons.
    const QStringList parts =
        QString::fromStdString(text::ui_text("所有图片文件(*.bmp;*.jpg;*.gif;*.png;*.kvm)|*.bmp;*.jpg;*.jpeg;*.gif;*.png;*.kvm|BMP位图|*.bmp|"
                                  "JPG图片|*.jpg;*.jpeg|GIF图片|*.gif|PNG图片|*.png|Korvell图片|*.kvm|"))
            .split('|');
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        QString text = parts[i];
        // The first text names its patterns already.
        if (const int open = text.indexOf('('); open > 0)
            text = text.left(open);
        filters << QString("%1 (%2)").arg(text, patterns);
    }
    return filters.join(";;");
}

void on_change_button()
{
    // Tested before the dialog opens, so the user is not asked for a file that no object could
    // take.
    if (picture_object() == nullptr)
        return;
    QWidget* parent = shell_main_window();
    const QString file = QFileDialog::getOpenFileName(parent, QString(), QString(), picture_file_filter());
    // A cancelled dialog returns an empty name; the object stays as it is and only the focus
    // moves.
    if (file.isEmpty()) {
        panel_services().focus_main_canvas();
        return;
    }
    PictureChange c;
    c.new_path = file.toStdString();
    apply_picture_properties(c);
}

void on_source_combo(int item)
{
    // Object indexes start at 1, so 0 means no selection and the object count itself is still a
    // valid index.
    const int32_t index = designer::selected_index();
    if (index <= 0 || index > g_objects.size())
        return;
    auto* source = ctl<QComboBox>("图片_数据源组合框");
    auto* fields = ctl<QComboBox>("图片_字段组合框");
    if (source == nullptr || fields == nullptr)
        return;
    // Item 0 is the "not connected" entry. Any other item only lists that source's fields here;
    // the link is written to the object when on_field_combo receives a field.
    if (item != 0) {
        fill_field_combo(source->itemText(item).toStdString(), fields);
        return;
    }
    fields->clear();
    fields->setEnabled(true);
    LabelObject* o = picture_object();
    if (o == nullptr)
        return;
    PictureProps& p = o->shape.picture;
    // p refers to the live object, so this copy is what shows whether anything changed. Choosing
    // "not connected" on an unlinked picture then adds no undo step.
    const PictureProps before = p;
    p.source_name.clear();
    p.field_name.clear();
    // Without a source the picture shows its own image again, as a lost link does.
    if (p.source == PIC_FIELD)
        p.source = PIC_EMBEDDED;
    if (p == before)
        return;
    shell_draw_all_objects();
    push_undo_snapshot();
}

void on_field_combo(int item)
{
    LabelObject* o = picture_object();
    auto* source = ctl<QComboBox>("图片_数据源组合框");
    auto* fields = ctl<QComboBox>("图片_字段组合框");
    if (o == nullptr || source == nullptr || fields == nullptr || item < 0 || item >= fields->count())
        return;
    const std::string name = source->currentText().toStdString();
    // A negative position means the choice cannot be used; leaving here keeps the previous link
    // whole instead of storing half a new one.
    const int32_t position = chosen_field_position(source, fields, item);
    if (position < 0)
        return;
    PictureProps& p = o->shape.picture;
    const PictureProps before = p;
    // Source kind, source name, field name and position are set together, so the picture switches
    // to the database source even if the object was embedded or linked until now.
    p.source = PIC_FIELD;
    p.source_name = name;
    p.field_name = fields->itemText(item).toStdString();
    p.field_position = position;
    if (p == before)
        return;
    shell_draw_all_objects();
    push_undo_snapshot();
}

// Black, value 0, becomes 0x01000000: the low 24 bits are still zero but the number is not. Other
// colours pass unchanged.
int32_t visible_black(int32_t c) { return c == 0 ? 0x01000000 : c; }

void on_transparent_box()
{
    auto* picker = ctl<ColourButton>("图片透明色器");
    if (picker == nullptr)
        return;
    // The picker's enabled state, not the check mark, is the on/off state that gets flipped here.
    // The two agree because load_picture and build_picture_page set both together; code that
    // changes one must change the other, or the box will work in reverse.
    picker->setEnabled(!picker->isEnabled());
    PictureChange c;
    if (!picker->isEnabled()) {
        c.transparent = kNoColour;
    } else {
        picker->set_colour(visible_black(picker->colour()));
        c.transparent = picker->colour();
    }
    apply_picture_properties(c);
}

QListWidget* thumbnails() { return ctl<QListWidget>("缩略图列表框"); }

// The library sits in a fixed folder beside the program; selected_library_file returns paths
// relative to it.
std::string library_root()
{
    return QDir(QString::fromStdString(shell_program_folder())).filePath("Picture Library").toStdString();
}

} // namespace

// ---------------------------------------------------------------------------------------------

void picture_size_from_bytes(const Bytes& image, float& width, float& height)
{
    // Bytes that do not decode give 0 by 0, which callers can use as the sign that there is no
    // size to apply.
    const QImage img = render::decode_picture(render::as_view(image));
    width = img.isNull() ? 0.0f : static_cast<float>(img.width());
    height = img.isNull() ? 0.0f : static_cast<float>(img.height());
}

// Works on copies of the properties and corners and writes the object only after comparing them,
// so a failed load leaves it untouched. The source radio is read on each call, which means a
// mirror or colour change also carries out a source switch still waiting in the radio. False means
// either that nothing changed or that a file could not be loaded.
bool apply_picture_properties(const PictureChange& c)
{
    LabelObject* o = picture_object();
    if (o == nullptr)
        return false;
    PictureProps p = o->shape.picture;
    const PictureProps before = p;
    std::array<PointF, 2> corners = o->shape.corners;
    const int32_t radio = chosen_source();
    // Reports a failure itself and fills the target only on success, so callers just return.
    auto load = [o](const std::string& path, Bytes& into) {
        Bytes img = picture_from(path);
        if (img.empty()) {
            report_unreadable(o->name, path);
            return false;
        }
        into = std::move(img);
        return true;
    };
    if (c.new_path) {
        Bytes img;
        // With the database radio checked the file is not read; only its path is stored.
        if (radio != PIC_FIELD) {
            // A file that gives no picture keeps the one there is.
            if (!load(*c.new_path, img))
                return false;
            p.image = std::move(img);
            // With no radio checked the new file is embedded, the same as with the embedded radio.
            p.source = radio == PIC_LINKED ? PIC_LINKED : PIC_EMBEDDED;
            set_box("图片路径", radio == PIC_LINKED ? *c.new_path : std::string());
        }
        p.path = *c.new_path;
    } else if (radio == PIC_EMBEDDED && p.source != PIC_EMBEDDED) {
        // An embedded picture can live without its file: if the path is empty or the file is gone,
        // the image already held is kept. A file that exists but cannot be read stops the switch.
        if (!p.path.empty() && render::file_exists(p.path)) {
            Bytes img;
            if (!load(p.path, img))
                return false;
            p.image = std::move(img);
        }
        p.source = PIC_EMBEDDED;
        set_box("图片路径", "");
    } else if (radio == PIC_LINKED && p.source != PIC_LINKED) {
        Bytes img;
        // A link needs its file, so unlike embedding, a path that gives no picture refuses the
        // switch and the old source stays.
        if (!load(p.path, img))
            return false;
        p.image = std::move(img);
        p.source = PIC_LINKED;
        set_box("图片路径", p.path);
    } else if (radio == PIC_FIELD && p.source != PIC_FIELD) {
        p.source = PIC_FIELD;
    }
    // 1 flips horizontally and 2 vertically, each as a toggle, so the same request twice restores
    // the picture. Other values do nothing.
    if (c.mirror) {
        if (*c.mirror == 1)
            p.mirror_horizontal = !p.mirror_horizontal;
        else if (*c.mirror == 2)
            p.mirror_vertical = !p.mirror_vertical;
    }
    // Rotation stays within -90, 0, 90 and 180. Direction 1 runs 0, 90, 180, -90 and back to 0;
    // direction 2 runs 0, -90, 180, 90 and back to 0. The special cases at 180 and -90 keep 270
    // and -180 from being stored.
    if (c.rotate && (*c.rotate == 1 || *c.rotate == 2)) {
        if (*c.rotate == 1)
            p.rotation = p.rotation == 180 ? -90 : p.rotation + 90;
        else
            p.rotation = p.rotation == -90 ? 180 : p.rotation - 90;
        // One call serves both directions, because a quarter turn either way exchanges width and
        // height alike.
        PropertyPanel::rotate_rect_90(corners[0].x, corners[0].y, corners[1].x, corners[1].y);
    }
    if (c.transparent)
        p.transparent_colour = *c.transparent;
    bool reload = false;
    if (c.actual_size) {
        float w = 0, h = 0;
        // Measures the working copy, so an image loaded earlier in this same call counts. The
        // first corner stays in place and the second moves to the pixel size converted to label
        // units; an image that does not decode leaves the box alone.
        picture_size_from_bytes(p.image, w, h);
        if (w > 0 && h > 0) {
            corners[1].x = corners[0].x + static_cast<float>(gdi::pixels_to_label_x(static_cast<int>(w)));
            corners[1].y = corners[0].y + static_cast<float>(gdi::pixels_to_label_y(static_cast<int>(h)));
            reload = true;
        }
    }
    if (c.keep_aspect)
        p.keep_aspect = *c.keep_aspect;
    const std::array<PointF, 2> before_corners = o->shape.corners;
    // An edit that ends where it began gives back the focus without a redraw or an undo step.
    if (p == before && corners == before_corners) {
        panel_services().focus_main_canvas();
        return false;
    }
    o->shape.picture = p;
    o->shape.corners = corners;
    // Restoring the actual size refreshes the whole page; a turn needs only the size boxes.
    if (reload)
        load_properties_to_panel(OBJ_PICTURE);
    else if (corners != before_corners)
        show_selection_size();  // a quarter turn exchanges the width and the height
    // The object has to be written before these steps, since the redraw shows its new state and
    // the snapshot follows the change.
    shell_draw_all_objects();
    push_undo_snapshot();
    panel_services().focus_main_canvas();
    return true;
}

void fill_picture_thumbnails(const std::string& folder, QListWidget* list)
{
    // The fill is never entered again while it runs.
    static bool filling = false;
    // The list can be destroyed while events are processed in the loop; the QPointer then turns
    // null, where the raw pointer would dangle.
    const QPointer<QListWidget> guard(list);
    if (list == nullptr || filling)
        return;
    filling = true;
    list->clear();
    list->setViewMode(QListView::IconMode);
    list->setIconSize(QSize(PICTURE_THUMBNAIL_SIZE, PICTURE_THUMBNAIL_SIZE));
    const QDir dir(QString::fromStdString(folder));
    for (const QString& name : dir.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        // Only user input waits: a folder chosen meanwhile cannot start a second fill.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // Leaves by break, not return, so that the flag below is cleared; otherwise no later fill
        // could start.
        if (guard.isNull())
            break;
        const std::string path = dir.filePath(name).toStdString();
        // Containers by their extension through the bounded container reader, any other
        // file through the bounded picture reader; what gives no picture shows blank.
        const QImage img = render::decode_picture(render::as_view(render::load_picture_file(path)));
        QPixmap thumb(PICTURE_THUMBNAIL_SIZE, PICTURE_THUMBNAIL_SIZE);
        thumb.fill(Qt::white);
        if (!img.isNull()) {
            QPainter painter(&thumb);
            // The image is stretched to the square, so a 200 by 100 picture appears twice as tall
            // in proportion as it is.
            painter.drawImage(QRect(0, 0, PICTURE_THUMBNAIL_SIZE, PICTURE_THUMBNAIL_SIZE), img);
        }
        list->addItem(new QListWidgetItem(QIcon(thumb), name));
    }
    filling = false;
}

// Gives "folder/file" relative to the library root, for example "Animals/cat.png", or an empty
// string when no folder or no thumbnail is chosen.
std::string selected_library_file()
{
    auto* folders = ctl<QComboBox>("图片库目录组合框");
    QListWidget* list = thumbnails();
    if (folders == nullptr || list == nullptr || folders->currentIndex() < 0 || list->currentItem() == nullptr)
        return {};
    return folders->currentText().toStdString() + "/" + list->currentItem()->text().toStdString();
}

void import_library_picture()
{
    QListWidget* list = thumbnails();
    // Needs an open label as well as a selected thumbnail. The service is called through call_slot
    // with its name rather than directly.
    if (list == nullptr || list->currentItem() == nullptr || !call_slot(panel_services().label_open, "panels::panel_services.label_open"))
        return;
    const std::string file = selected_library_file();
    if (file.empty())
        return;
    designer::import_library_picture(library_root() + "/" + file);
}

// First puts the page in the state of a picture without a database link, then lets the source's
// case refine it. This way a combo choice left by the previously shown object does not remain.
void load_picture(const PictureProps& p)
{
    auto* picker = ctl<ColourButton>("图片透明色器");
    if (p.transparent_colour == kNoColour) {
        set_enabled("图片透明色器", false);
        set_checked("图片透明色选择框", false);
    } else {
        set_checked("图片透明色选择框", true);
        set_enabled("图片透明色器", true);
        if (picker != nullptr)
            picker->set_colour(p.transparent_colour);
    }
    set_enabled("图片更换按钮", true);
    enable_for_source(false);
    select_item("图片_数据源组合框", 0);
    select_item("图片_字段组合框", -1);
    switch (p.source) {
    case PIC_LINKED:
        set_box("图片路径", p.path);
        set_checked("图片链接单选框", true);
        break;
    case PIC_EMBEDDED:
        set_box("图片路径", "");
        set_checked("图片嵌入单选框", true);
        break;
    case PIC_FIELD: {
        enable_for_source(true);
        set_box("图片路径", "");
        set_checked("图片数据库单选框", true);
        auto* source = ctl<QComboBox>("图片_数据源组合框");
        if (source != nullptr) {
            // A source name no longer in the list leaves the combo on item 0, although the object
            // keeps the name it has stored.
            const int i = source->findText(QString::fromStdString(p.source_name), Qt::MatchExactly);
            if (i >= 0)
                source->setCurrentIndex(i);
        }
        auto* fields = ctl<QComboBox>("图片_字段组合框");
        // Fields are matched by name, not by stored position, and only when the field list could
        // be filled. The search runs from the end, so of two equal names the later one is
        // selected.
        if (fill_field_combo(p.source_name, fields) == 1)
            for (int i = fields->count() - 1; i >= 0; --i)
                if (fields->itemText(i) == QString::fromStdString(p.field_name)) {
                    fields->setCurrentIndex(i);
                    break;
                }
        break;
    }
    default: break;
    }
    set_checked("图片锁定比例选择框", p.keep_aspect);
}

void build_picture_page(QWidget* page)
{
    QWidget* inner = scrolled(page);
    Form f(inner, 0);
    auto* frame = new QGroupBox(page);
    frame->setObjectName("外形框19");
    auto* g = new QGridLayout(frame);
    g->addWidget(new QLabel(q("方式:"), frame), 0, 0, 1, 2);
    g->addWidget(radio(frame, "图片嵌入单选框", "嵌入方式"), 1, 0);
    g->addWidget(radio(frame, "图片链接单选框", "链接方式"), 1, 1);
    g->addWidget(button(frame, "图片更换按钮", "更换图片"), 2, 0);
    auto* path = new QLineEdit(frame);
    path->setObjectName("图片路径");
    path->setReadOnly(true);
    g->addWidget(reg(path), 2, 1);
    g->addWidget(radio(frame, "图片数据库单选框", "数据库方式:"), 3, 0, 1, 2);
    auto* source = new QComboBox(frame);
    source->setObjectName("图片_数据源组合框");
    // This entry must stay at index 0: on_source_combo takes item 0 as cutting the link, and the
    // page is reset to it.
    source->addItem(q("＠不连接"), 0);
    auto* fields = new QComboBox(frame);
    fields->setObjectName("图片_字段组合框");
    g->addWidget(new QLabel(q("数据源名:"), frame), 4, 0);
    g->addWidget(reg(source), 4, 1);
    g->addWidget(new QLabel(q("连接字段:"), frame), 5, 0);
    g->addWidget(reg(fields), 5, 1);
    g->addWidget(button(frame, "数据源向导按钮_图片", "数据库连接向导"), 6, 0, 1, 2);
    f.add(nullptr, frame);
    f.section("效果:");
    f.pair(check_box(page, "图片透明色选择框", "透明色:"), colour_button(page, "图片透明色器", 0xFFFFFF));
    f.section("比例:");
    f.add(nullptr, check_box(page, "图片锁定比例选择框", "锁定长宽比"));
    f.add(nullptr, button(page, "图片恢复实际尺寸按钮", "恢复实际尺寸"));
    f.end();
    fit_to_panel(inner);
    // The start state is set before any handler is connected, so it cannot reach an object.
    set_checked("图片嵌入单选框", true);
    set_enabled("图片透明色器", false);
    enable_for_source(false);

    // Finds the button by name, so it must have been created above. The button is also the
    // connection's context, so the handler goes away with it. Handlers may take the checked state
    // or no argument.
    auto click = [](const char* name, auto fn) {
        auto* b = ctl<QAbstractButton>(name);
        QObject::connect(b, &QAbstractButton::clicked, b, fn);
    };
    click("图片更换按钮", [] { on_change_button(); });
    click("图片嵌入单选框", [] { on_source_radio(); });
    click("图片链接单选框", [] { on_source_radio(); });
    // Checking this radio only opens the database controls. The object becomes a database picture
    // when a field is picked or when the next change is applied.
    click("图片数据库单选框", [] {
        if (picture_object() != nullptr)
            enable_for_source(true);
    });
    // activated fires for a user's choice only, so the setCurrentIndex calls in load_picture do
    // not come back here and write to the object.
    QObject::connect(source, &QComboBox::activated, source, [](int i) { on_source_combo(i); });
    QObject::connect(fields, &QComboBox::activated, fields, [](int i) { on_field_combo(i); });
    click("图片透明色选择框", [] { on_transparent_box(); });
    click("数据源向导按钮_图片", [] { data::windows::new_data_source(); });
    auto* picker = ctl<ColourButton>("图片透明色器");
    QObject::connect(picker, &ColourButton::colour_chosen, picker, [picker](int32_t colour) {
        // The adjusted colour is put into the picker first and read back from it, so the button
        // and the object hold the same value.
        picker->set_colour(visible_black(colour));
        PictureChange c;
        c.transparent = picker->colour();
        apply_picture_properties(c);
    });
    click("图片锁定比例选择框", [](bool on) {
        PictureChange c;
        c.keep_aspect = on;
        apply_picture_properties(c);
    });
    click("图片恢复实际尺寸按钮", [] {
        PictureChange c;
        c.actual_size = true;
        apply_picture_properties(c);
    });
}

void build_picture_library(QWidget* window)
{
    auto* folders = window != nullptr ? window->findChild<QComboBox*>(q("图片库目录组合框")) : nullptr;
    // An existing thumbnail list means the library is already built, so a second call adds no
    // second list or second set of connections.
    if (folders == nullptr || ctl<QListWidget>("缩略图列表框") != nullptr)
        return;
    register_control(folders);
    QWidget* page = folders->parentWidget();
    auto* list = new QListWidget(page);
    list->setObjectName(q("缩略图列表框"));
    list->setViewMode(QListView::IconMode);
    list->setIconSize(QSize(PICTURE_THUMBNAIL_SIZE, PICTURE_THUMBNAIL_SIZE));
    list->setResizeMode(QListView::Adjust);
    reg(list);
    auto* buttons = new QWidget(page);
    auto* bl = new QHBoxLayout(buttons);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->addWidget(button(buttons, "打开图形文件按钮", "导入图片到标签"));
    bl->addWidget(button(buttons, "保存当前选中图形按钮", "保存选择图形"));
    // With any other kind of layout the list and buttons are still made and connected, but not
    // placed by a layout.
    if (auto* l = qobject_cast<QBoxLayout*>(page->layout())) {
        // Between the folder combo and the stretch the main window put below it.
        l->insertWidget(1, list, 1);
        l->insertWidget(2, buttons);
    }
    // Unlike activated, this signal also fires when code changes the index, so a folder selected
    // by the program fills the list too. Index -1, an emptied combo, is skipped.
    QObject::connect(folders, &QComboBox::currentIndexChanged, folders, [folders](int i) {
        if (i >= 0)
            fill_picture_thumbnails(library_root() + "/" + folders->itemText(i).toStdString(), thumbnails());
    });
    QObject::connect(list, &QListWidget::itemDoubleClicked, list, [](QListWidgetItem*) { import_library_picture(); });
    auto* import = ctl<QPushButton>("打开图形文件按钮");
    QObject::connect(import, &QPushButton::clicked, import, [] { import_library_picture(); });
}

} // namespace kv::panels
