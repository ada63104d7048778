/*
 * Builds the property page for 2D barcodes and keeps its controls and the selected label object in
 * step. Most control events fill one field of a Barcode2DChange and go through
 * apply_2d_barcode_properties, which edits a copy of the shape and, if a value changed, stores it,
 * redraws and records an undo step. In the other direction load_2d_barcode shows a stored record
 * in the controls. build_2d_record reads the controls into the default style, from which a newly
 * chosen symbology starts. Widgets are looked up by object name, so build_2d_page creates them
 * before it connects the handlers.
 */
#include "panels/page_2d.h"

#include "panels/linear_page.h"
#include "panels/numbers.h"
#include "panels/page_form.h"
#include "panels/panel_state.h"
#include "panels/position_boxes.h"
#include "panels/property_panel.h"
#include "panels/widgets.h"
#include "barcode/paint/qr_content.h"
#include "barcode/paint/symbol2d.h"
#include "barcode/paint/windows/maxicode_window.h"
#include "barcode/paint/windows/qr_input_window.h"
#include "designer/designer_state.h"
#include "document/barcode_types.h"
#include "document/globals.h"
#include "document/label_document.h"
#include "platform/text/shell_services.h"
#include "platform/text/slots.h"
#include "platform/ui/ui_state.h"
#include "print/engine/resolution.h"
#include "render/multicolor_windows.h"
#include "vardata/windows/variable_windows.h"

#include <QGridLayout>
#include <QTabWidget>

#include <cmath>

namespace kv::panels {

namespace {

using namespace page_form;

// insert_control_char takes the part before the first blank as the token, so an entry must begin
// with its short name and a blank. A lone "-" is a divider and inserts nothing.
const char* const kControlChars[] = {
    "SOH 标题开始", "STX 文本开始", "ETX 文本结尾", "EOT 传送结束", "ETB 结束传送块", "EM  中间结尾", "-",
    "ENQ 询问符", "ACK 肯定符", "BEL 报警符", "BS  退格", "HT  水平制表符", "VT  纵向制表符", "FF  换页",
    "CR  回车", "LF  换行", "-", "SO  移动", "SI  移入", "DLE 数据链接转义", "-", "DC1 设备控制1(XON)",
    "DC2 设备控制2", "DC3 设备控制3(XOFF)", "DC4 设备控制4", "-", "FS  文件分隔符", "GS  组分隔符",
    "RS  记录分隔符", "US  单元分隔符", "-", "NAK 否认", "SYN 同步空闲", "CAN 取消", "SUB 代替", "ESC 转义符",
    "DEL 删除"};

// The position in this table is the size number stored in the record: squares are 0 to 23,
// rectangles 24 to 29. Reordering the entries would change the size of existing labels.
const char* const kDataMatrixSizes[] = {
    "10×10", "12×12", "14×14", "16×16", "18×18", "20×20", "22×22", "24×24", "26×26", "32×32",
    "36×36", "40×40", "44×44", "48×48", "52×52", "64×64", "72×72", "80×80", "88×88", "96×96",
    "104×104", "120×120", "132×132", "144×144", "8×18", "8×32", "12×26", "12×36", "16×36", "16×48"};

// Ordered 0, 90, 180, 270. The captions, the angle table of the click handlers, build_2d_record
// and load_2d_barcode rely on this order.
const char* const kRotationRadios[] = {"二维_条码0单选框", "二维_条码90单选框", "二维_条码180单选框",
                                       "二维_条码270单选框"};

LinesDataBox* data_box() { return ctl<LinesDataBox>("二维_条码数字编辑框"); }

// Gives null unless the current object is editable and is a 2D barcode, so a handler that gets
// null has nothing to change.
LabelObject* object_2d()
{
    LabelObject* o = editable_current_object();
    return o != nullptr && o->shape.kind == OBJ_2D_BARCODE ? o : nullptr;
}

int current() { return designer::selected_index(); }

// -1 stands for a missing combo as well as for one without a selection. Readers that add an offset
// carry that -1 into their sum.
int combo_index(const char* name)
{
    auto* c = ctl<QComboBox>(name);
    return c != nullptr ? c->currentIndex() : -1;
}

// Reads the number attached to the chosen item instead of its position, for lists whose numbering
// doesn't start at 0, such as the Data Matrix sizes, which begin at -2.
int combo_value(const char* name)
{
    auto* c = ctl<QComboBox>(name);
    return c != nullptr && c->currentIndex() >= 0 ? c->currentData().toInt() : -1;
}

void apply_one(const Barcode2DChange& c) { apply_2d_barcode_properties(current(), c); }

// Runs on Enter and again when the box loses focus. The second run finds equal data in
// apply_2d_barcode_properties and so adds no further undo step.
void apply_data()
{
    if (LinesDataBox* d = data_box()) {
        Barcode2DChange c;
        c.data = d->text();
        apply_one(c);
    }
}

// Both boxes are enabled first, so that the one greyed for the former rotation comes back. At 0
// and 180 degrees the height box is then greyed, at 90 and 270 the width box.
void size_boxes_for_rotation(int rotation)
{
    set_enabled("属性_总宽框", true);
    set_enabled("属性_总高框", true);
    set_enabled(rotation == 0 || rotation == 180 ? "属性_总高框" : "属性_总宽框", false);
}

// The stepped text is put into the box and the box is read again, so the stored width is the one
// the user sees.
void on_module_spinner(int direction)
{
    if (current_object() == nullptr)
        return;
    set_box("二维条码窄单元值", stepped_module_width_text(box_number("二维条码窄单元值"), direction < 0 ? -1 : 1));
    Barcode2DChange c;
    c.module_size = static_cast<float>(box_number("二维条码窄单元值"));
    apply_one(c);
}

void on_module_enter()
{
    if (current_object() == nullptr)
        return;
    // The typed text is brought into its proper form and shown before it is read, so the object
    // gets the corrected width and not the raw input.
    if (QLineEdit* b = box("二维条码窄单元值"))
        b->setText(QString::fromStdString(typed_module_width_text(b->text().toStdString())));
    Barcode2DChange c;
    c.module_size = static_cast<float>(box_number("二维条码窄单元值"));
    apply_one(c);
}

// Steps from the truncated whole number, so 2.9 goes up to 3 and -1.5 goes up to 0. The result
// stays within -25 to 25, the same range that apply_2d_barcode_properties enforces.
void on_bar_space(int direction)
{
    const int whole = truncate_to_int(box_number("二维条码条空值"));
    const int next = std::clamp(direction > 0 ? whole + 1 : whole - 1, -25, 25);
    set_box("二维条码条空值", std::to_string(next));
    Barcode2DChange c;
    c.bar_adjust = next;
    apply_one(c);
}

// Writes straight into the object instead of going through a Barcode2DChange, so it has to redraw
// and record the undo step itself.
void on_qr_colour_box(bool on)
{
    set_enabled("QR_彩码设置按钮", on);
    LabelObject* o = object_2d();
    if (o == nullptr)
        return;
    MulticolorSettings& m = o->shape.barcode_2d.multicolor;
    // An empty colour list goes on even when the flag already matches, since the defaults still
    // have to be filled in.
    if (m.enabled == on && !m.colours.empty())
        return;
    m.enabled = on;
    // Defaults go in only when there are no colours yet, so a palette chosen earlier survives
    // switching the option off and on.
    if (m.colours.empty()) {
        m.colours.assign(DEFAULT_MULTICOLOR_COLOURS.begin(), DEFAULT_MULTICOLOR_COLOURS.end());
        m.order = ORDER_SEQUENTIAL;
        m.range = "1";
    }
    shell_draw_all_objects();
    push_undo_snapshot();
}

// The result is both the tab index and the index into kOptionPages. A type that is not a 2D
// barcode gives -1.
int option_page_of(int32_t type) { return is_2d_barcode_type(type) ? symbology_2d(type).option_page : -1; }

// Switches the object to another symbology. The shared controls are reset, the data box gets
// sample text, the controls are read into the default style, and that style replaces the object's
// properties except for its content source. The steps depend on each other in this order.
void on_type_chosen(int index)
{
    set_enabled("二维条码_是否附加字符选择框", true);
    set_checked("二维条码_是否附加字符选择框", false);
    set_enabled("二维条码_是否附加字符按钮", false);
    set_enabled("二维码_控制符号组合框", true);
    set_enabled("二维条码_插入控制符号按钮", true);
    auto* types = ctl<QComboBox>("二维_条码类型组合框");
    // An index beyond the symbologies is no choice.
    if (types == nullptr || index < 0 || index >= types->count())
        return;
    LabelObject* o = object_2d();
    if (o == nullptr)
        return;
    // The list position is not the type number; the type travels as item data, put there by
    // build_2d_data_rows.
    const int32_t type = types->itemData(index).toInt();
    const Symbology2D& sym = symbology_2d(type);
    auto* tabs = ctl<QTabWidget>("二维_高级选择夹1");
    const int page = option_page_of(type);
    if (page < 0 || tabs == nullptr)
        return;
    if (sym.structured_message) {
        set_enabled("二维码_控制符号组合框", false);
        set_enabled("二维条码_插入控制符号按钮", false);
    }
    // Choosing the present symbology again must not replace the user's data with the sample text
    // or add an undo step.
    if (tabs->currentIndex() == page && o->shape.barcode_2d.type == type)
        return;
    {
        // While the controls are marked as being updated, apply_2d_barcode_properties returns at
        // once. Without this, filling the boxes could write the new sample data into an object
        // that still has the old type.
        const ui::UpdatingControls guard;
        if (LinesDataBox* d = data_box())
            d->set_text(sym.structured_message ? maxicode_sample_data() : std::string("Korvell"));
        tabs->setCurrentIndex(page);
        if (sym.structured_message) {
            // The fixed width goes into the box here because build_2d_record takes the module size
            // from there.
            if (checked("Maxicode固定尺寸选择框"))
                set_box("二维条码窄单元值", format_float(maxicode_fixed_module()));
            set_enabled("二维条码_是否附加字符选择框", false);
        }
    }
    // Has to follow the filling of the controls, since it reads type, data and options from them,
    // and has to precede the copy of the default style that it writes.
    build_2d_record();
    Barcode2DProps fresh = designer::g_default_2d_barcode_style;
    // The content settings stay with the object: a new symbology is no new source.
    const Barcode2DProps& old = o->shape.barcode_2d;
    // build_2d_record sets the content mode to fixed, so without these four copies a barcode with
    // another content source would lose it on a change of symbology.
    fresh.content_mode = old.content_mode;
    fresh.binding = old.binding;
    fresh.serial = old.serial;
    fresh.prompt = old.prompt;
    // `old` refers to this very member, so the content settings must have been copied before it is
    // overwritten.
    o->shape.barcode_2d = fresh;
    // A MaxiCode has its extent computed from module width and rotation, so the second corner has
    // to be set anew from the first one.
    if (sym.hexagonal) {
        Barcode2DProps& b = o->shape.barcode_2d;
        maxicode_object_extent(b.module_size, b.rotation, o->shape.corners[0].x, o->shape.corners[0].y,
                               o->shape.corners[1].x, o->shape.corners[1].y, b.maxicode.fixed_size);
    }
    // The fresh record has no colours. on_qr_colour_box switches them on, fills in the default
    // palette and draws; otherwise the drawing is done here.
    if (checked("QR_彩码选择框") && sym.content_forms)
        on_qr_colour_box(true);
    else
        shell_draw_all_objects();
    push_undo_snapshot();
    panel_services().focus_main_canvas();
    show_selection_size();
}

// Puts the short name in angle brackets at the caret: the entry "CR  回车" becomes "<CR>". The
// enlarged text is applied right away, without waiting for Enter.
void insert_control_char()
{
    auto* list = ctl<QComboBox>("二维码_控制符号组合框");
    LinesDataBox* d = data_box();
    if (list == nullptr || d == nullptr || list->currentIndex() < 0)
        return;
    const std::string item = list->currentText().toStdString();
    if (item == "-")
        return;
    const std::string token = "<" + item.substr(0, item.find(' ')) + ">";
    const std::string text = d->text();
    // The caret is limited to the length of the text, because substr throws for a start beyond the
    // end.
    const std::size_t at = std::min(d->caret(), text.size());
    d->set_text(text.substr(0, at) + token + text.substr(at));
    apply_data();
}

// The widget serves as sender and as context, so the connection ends with it. It must already
// exist. `clicked` comes from the user and not from setChecked, so loading a record doesn't set
// off these handlers.
template <typename F>
void on_click(const char* name, F f)
{
    auto* b = ctl<QAbstractButton>(name);
    QObject::connect(b, &QAbstractButton::clicked, b, f);
}

// `activated` is emitted for a choice by the user, also when the same item is picked again, but
// not for setCurrentIndex. Code that fills the combos therefore doesn't trigger the handlers.
template <typename F>
void on_item(const char* name, F f)
{
    auto* c = ctl<QComboBox>(name);
    QObject::connect(c, &QComboBox::activated, c, f);
}

QComboBox* combo(QWidget* parent, const char* name)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(q(name));
    return reg(c);
}

// Lays the widgets out in two columns, caption and control; a null caption lets the control span
// both. The widgets arrive with another parent or none and are moved to the new page. The stretch
// on the row after the last one keeps the rows together at the top.
QWidget* grid_page(std::initializer_list<std::pair<const char*, QWidget*>> rows)
{
    auto* page = new QWidget;
    auto* g = new QGridLayout(page);
    int r = 0;
    for (const auto& [caption, w] : rows) {
        w->setParent(page);
        if (caption != nullptr) {
            g->addWidget(new QLabel(q(caption), page), r, 0);
            g->addWidget(w, r++, 1);
        } else {
            g->addWidget(w, r++, 0, 1, 2);
        }
    }
    g->setRowStretch(r, 1);
    return page;
}

// Opens the MaxiCode window for symbologies with a structured message and the QR input window for
// the rest. Both hand their result to a callback that changes the object directly, redraws and
// records the undo step.
void open_helper_window()
{
    LabelObject* o = object_2d();
    if (o == nullptr)
        return;
    const Barcode2DProps& b = o->shape.barcode_2d;
    QWidget* parent = shell_main_window();
    // The callbacks capture the index, not the pointer, and look the object up again. If it is
    // gone or is no longer a 2D barcode by then, the result is dropped.
    const int index = current();
    if (symbology_2d(b.type).structured_message) {
        const MaxiCodeOptions& m = b.maxicode;
        MaxiCodeWindow w(m.mode, m.postal_code, m.country_code, m.service_class, m.secondary_message,
                         [index](const std::string& data) {
                             LabelObject* target = g_objects.find(index);
                             if (target == nullptr || target->shape.kind != OBJ_2D_BARCODE)
                                 return;
                             Barcode2DProps& t = target->shape.barcode_2d;
                             t.data = data;
                             // The postal code, service class and other fields are derived from
                             // the message, so they are taken again whenever the data changes.
                             take_maxicode_fields(t.maxicode, data);
                             if (LinesDataBox* d = data_box()) {
                                 const ui::UpdatingControls guard;
                                 d->set_text(data);
                             }
                             shell_draw_all_objects();
                             push_undo_snapshot();
                         },
                         parent);
        w.exec();
        return;
    }
    QrInputWindow w(b.type, b.data, b.qr.input_form,
                    [index](const std::string& content, int kind) {
                        LabelObject* target = g_objects.find(index);
                        if (target == nullptr || target->shape.kind != OBJ_2D_BARCODE)
                            return;
                        Barcode2DProps& t = target->shape.barcode_2d;
                        // Both must match to skip the update: the same content in another input
                        // form is still a change.
                        if (t.data == content && t.qr.input_form == kind)
                            return;
                        t.data = content;
                        t.qr.input_form = kind;
                        if (LinesDataBox* d = data_box()) {
                            const ui::UpdatingControls guard;
                            d->set_text(content);
                        }
                        shell_draw_all_objects();
                        push_undo_snapshot();
                    },
                    parent);
    w.exec();
}

} // namespace

void open_2d_input_window() { open_helper_window(); }

// ---------------------------------------------------------------------------------------------

const std::vector<int>& micropdf417_rows_for_columns(int columns)
{
    // Row counts on offer for 1, 2, 3 and 4 columns, in that order. More than 4 columns use the
    // last list; 0 (Auto) and -1 (no combo) give an empty one. The lists are static, so the
    // returned reference stays valid.
    static const std::vector<int> rows[4] = {{11, 14, 17, 20, 24, 28},
                                             {8, 11, 14, 17, 20, 23, 26},
                                             {6, 8, 10, 12, 15, 20, 26, 32, 38, 44},
                                             {4, 6, 8, 10, 12, 15, 20, 26, 32, 38, 44}};
    static const std::vector<int> none;
    if (columns <= 0)
        return none;
    return rows[std::min(columns, 4) - 1];
}

// Refills the rows for the chosen column count and goes back to "Auto", since the former count may
// not exist there: 28 rows go with 1 column but not with 2. With automatic columns "Auto" is the
// only entry left.
void fill_micropdf417_rows_combo()
{
    auto* rows = ctl<QComboBox>("mPDF_行组合框");
    if (rows == nullptr)
        return;
    // The former blocking state is put back at the end, so a caller that had already blocked the
    // signals keeps them blocked.
    const bool blocked = rows->blockSignals(true);
    rows->clear();
    rows->addItem("Auto");
    for (int r : micropdf417_rows_for_columns(combo_index("mPDF_列组合框")))
        rows->addItem(QString::number(r));
    rows->setCurrentIndex(0);
    rows->blockSignals(blocked);
}

// The standard width has two values, one of them for pixel drivers, so the result depends on the
// print settings at the time of the call.
float maxicode_fixed_module()
{
    const Symbology2D& m = symbology_2d(BC_MAXICODE);
    return g_print_settings.pixel_driver ? m.standard_module_pixels : m.standard_module;
}

// Sets the second corner from the first one and the symbol's size. With `fixed`, module_mils is an
// output as well: it is replaced by the standard width, which is also shown in the box.
void maxicode_object_extent(float& module_mils, int rotation, float x1, float y1, float& x2, float& y2, bool fixed)
{
    if (fixed) {
        module_mils = maxicode_fixed_module();
        const ui::UpdatingControls guard;
        set_box("二维条码窄单元值", format_float(module_mils));
    }
    float w = 0, h = 0;
    maxicode_symbol_extent(module_mils, w, h);
    // A quarter turn swaps the sides: a symbol of width w and height h covers h by w at 90 and 270
    // degrees.
    if (rotation == 0 || rotation == 180) {
        x2 = x1 + w;
        y2 = y1 + h;
    } else {
        x2 = x1 + h;
        y2 = y1 + w;
    }
}

std::string maxicode_sample_data()
{
    // The control characters are spelled out as a backslash and a name, so the user can see and
    // edit them in the data box.
    const char* lines[] = {"2",     "[)>\\RS01", "\\GS",   "96",  "450000", "\\GS", "156",   "\\GS",
                           "012",   "\\GS",      "1Z985715269", "\\GS", "UPSN", "\\GS", "06X688", "\\GS",
                           "097",   "\\GS",      "\\GS",   "100/2", "\\GS", "6.5",  "\\GS",  "Y",
                           "\\GS",  "\\GS",      "\\GS",   "\\RS\\EOT"};
    std::string out;
    for (const char* l : lines) {
        // The separator goes between the lines and not after the last one. This works because the
        // first entry is not empty.
        if (!out.empty())
            out += "\r\n";
        out += l;
    }
    return out;
}

// Applies one change per call: the branches form a chain, so if several fields are set the first
// one in the chain wins and the others are ignored. Nothing happens while the controls are being
// updated, without a valid selection, or for an object that is hidden, password locked or of
// another kind.
void apply_2d_barcode_properties(int index, const Barcode2DChange& c)
{
    if (ui::g_updating_controls == 1 || index <= 0)
        return;
    LabelObject* o = g_objects.find(index);
    if (o == nullptr || o->shape.kind != OBJ_2D_BARCODE || o->is_hidden || password_locked(*o))
        return;
    // The branches work on this copy, properties and corners alike. The object stays as it was
    // until the copy is stored at the end.
    ShapeRecord w = o->shape;
    Barcode2DProps& b = w.barcode_2d;
    const Symbology2D& sym = symbology_2d(b.type);
    // Stores the value; false when it equals the stored one (nothing changes then).
    auto store = [](auto& field, auto value) {
        if (field == value)
            return false;
        field = value;
        return true;
    };
    // An option field the type does not have changes nothing.
    auto store_option = [&b](int32_t* (*field)(Barcode2DProps&), int32_t value) {
        // A symbology names its option fields through accessor functions, and a null accessor
        // means it has no such option. This lets one change field serve several symbologies.
        if (field == nullptr)
            return false;
        int32_t& f = *field(b);
        if (f == value)
            return false;
        f = value;
        return true;
    };
    bool changed = false;
    if (c.maxicode_fixed) {
        // Switching the fixed size off keeps the present module width; switching it on replaces
        // the width by the standard one. The extent is computed again in both cases.
        changed = store(b.maxicode.fixed_size, *c.maxicode_fixed != 0);
        if (changed)
            maxicode_object_extent(b.module_size, b.rotation, w.corners[0].x, w.corners[0].y, w.corners[1].x,
                                   w.corners[1].y, b.maxicode.fixed_size);
    } else if (c.data) {
        changed = store(b.data, *c.data);
        if (changed && sym.structured_message)
            take_maxicode_fields(b.maxicode, b.data);
    } else if (c.qr_utf8) {
        changed = sym.content_forms && store(b.qr.utf8, *c.qr_utf8);
    } else if (c.rotation) {
        const int from = b.rotation, to = *c.rotation;
        changed = store(b.rotation, to);
        if (changed) {
            // Angles 180 apart cover the same box, so 0 to 180 leaves the corners alone. Other
            // changes turn the extent by a quarter: 0 to 90 differs by 90 and 0 to 270 by 270.
            if (std::abs(from - to) != 180)
                rotate_extent_90(w.corners[0].x, w.corners[0].y, w.corners[1].x, w.corners[1].y);
            size_boxes_for_rotation(to);
        }
    } else if (c.fore_colour) {
        changed = store(b.fore_colour, *c.fore_colour);
    } else if (c.back_colour) {
        changed = store(b.back_colour, *c.back_colour);
    } else if (c.module_size) {
        // A size of nothing draws no symbol; the stored one stays.
        changed = *c.module_size > 0.0f && store(b.module_size, *c.module_size);
        // For a symbology with a standard module width the typed one doesn't last: `true` puts the
        // standard width back into the record and the box.
        if (changed && standard_module_size(b, g_print_settings.pixel_driver) > 0)
            maxicode_object_extent(b.module_size, b.rotation, w.corners[0].x, w.corners[0].y, w.corners[1].x,
                                   w.corners[1].y, true);
    } else if (c.first_option) {
        // The meaning depends on the type: the page's combos send the error level of PDF417 and QR
        // and the size of Data Matrix through this field.
        changed = store_option(sym.first_option, *c.first_option);
    } else if (c.rows) {
        changed = store_option(sym.rows, *c.rows);
    } else if (c.columns) {
        changed = store_option(sym.columns, *c.columns);
        if (sym.rows_follow_columns) {
            // The list of rows was filled again for the columns.
            auto* rows = ctl<QComboBox>("mPDF_行组合框");
            const int r = rows == nullptr || rows->currentIndex() <= 0 ? 0 : rows->currentText().toInt();
            // The call stands before `||` so that the rows are stored even when the columns have
            // already changed.
            changed = store_option(sym.rows, r) || changed;
        }
    } else if (c.row_height) {
        changed = store_option(sym.row_height, *c.row_height);
    } else if (c.pdf_truncated) {
        changed = store(b.pdf417.truncated, *c.pdf_truncated != 0);
    } else if (c.qr_mask) {
        changed = store(b.qr.mask, *c.qr_mask);
    } else if (c.qr_version) {
        changed = store(b.qr.version, *c.qr_version);
    } else if (c.qr_auto_grow) {
        changed = store(b.qr.auto_grow, *c.qr_auto_grow != 0);
    } else if (c.dm_scheme) {
        changed = store(b.data_matrix.scheme, *c.dm_scheme);
    } else if (c.bar_adjust) {
        // Limited before the comparison, so asking for 30 when 25 is stored counts as no change.
        changed = store(b.bar_adjust, std::clamp(*c.bar_adjust, -25, 25));
    }
    // An option of another symbology changes nothing, and records nothing.
    if (!changed)
        return;
    // Stored before the redraw and the snapshot, since both are to see the new state.
    o->shape = w;
    shell_draw_all_objects();
    push_undo_snapshot();
    show_selection_size();
}

namespace {

// The option tabs, in the order of their pages: how each reads its boxes into a
// record and shows a record's options.
void read_pdf417(Barcode2DProps& q)
{
    // "Auto" comes first and is stored as -1, so index 1 is level 0. The row list starts at 3,
    // hence index 1 gives 3 and index 88 gives 90. Columns start at 1, so their index is the count
    // itself.
    q.pdf417.error_level = combo_index("PDF_纠错组合框") - 1;
    const int rows = combo_index("PDF_行组合框");
    q.pdf417.rows = rows == 0 ? -1 : rows + 2;
    const int cols = combo_index("PDF_列组合框");
    q.pdf417.columns = cols == 0 ? -1 : cols;
    q.pdf417.row_height = combo_index("PDF_高宽比组合框") + 1;
    q.pdf417.truncated = checked("PDF_截短选择框");
}

// Undoes the offsets of read_pdf417: 3 rows select index 1, and -1 selects "Auto". A change to the
// lists has to be made in both functions.
void show_pdf417(const Barcode2DProps& b)
{
    select_item("PDF_纠错组合框", b.pdf417.error_level + 1);
    select_item("PDF_行组合框", b.pdf417.rows == -1 ? 0 : b.pdf417.rows - 2);
    select_item("PDF_列组合框", b.pdf417.columns == -1 ? 0 : b.pdf417.columns);
    select_item("PDF_高宽比组合框", b.pdf417.row_height - 1);
    set_checked("PDF_截短选择框", b.pdf417.truncated);
}

void read_qr(Barcode2DProps& q)
{
    q.qr.error_level = combo_index("QR_纠错组合框");
    q.qr.version = combo_index("QR_型号组合框");
    q.qr.auto_grow = checked("QR_自动变大");
    // Index 0 is "Auto" and becomes -1, because mask 0 is a real mask. For the version 0 itself
    // means "Auto", so its index is stored as it is.
    q.qr.mask = combo_index("QR_掩码组合框") - 1;
    q.qr.utf8 = checked("QR编码_ANSI") ? 0 : 1;
}

void show_qr(const Barcode2DProps& b)
{
    select_item("QR_纠错组合框", b.qr.error_level);
    select_item("QR_型号组合框", b.qr.version);
    set_checked("QR_自动变大", b.qr.auto_grow);
    // Automatic growth can be chosen only with a fixed version. The combo is asked after it has
    // been set, so the state fits what is shown.
    set_enabled("QR_自动变大", combo_index("QR_型号组合框") != 0);
    select_item("QR_掩码组合框", b.qr.mask + 1);
    set_checked("QR编码_ANSI", b.qr.utf8 == 0);
    set_checked("QR编码_UTF8", b.qr.utf8 != 0);
}

void read_data_matrix(Barcode2DProps& q)
{
    q.data_matrix.size = combo_value("DataMatrix_大小");
    q.data_matrix.scheme = combo_index("DataMatrix_字符集");
}

void show_data_matrix(const Barcode2DProps& b)
{
    if (auto* c = ctl<QComboBox>("DataMatrix_大小")) {
        // Searched by the attached number, since the automatic sizes -2 and -1 come first and
        // shift the positions by two. An unknown size leaves the selection as it is.
        const int i = c->findData(b.data_matrix.size);
        if (i >= 0)
            c->setCurrentIndex(i);
    }
    select_item("DataMatrix_字符集", b.data_matrix.scheme);
}

void read_maxicode(Barcode2DProps& q)
{
    q.maxicode.fixed_size = checked("Maxicode固定尺寸选择框");
    // Needs q.data, which build_2d_record fills before it calls the page's reader.
    take_maxicode_fields(q.maxicode, q.data);
}

// Disables controls that the pages share and that load_2d_barcode has just enabled, so it has to
// run after that.
void show_maxicode(const Barcode2DProps& b)
{
    set_enabled("二维码_控制符号组合框", false);
    set_enabled("二维条码_插入控制符号按钮", false);
    set_checked("Maxicode固定尺寸选择框", b.maxicode.fixed_size);
    set_enabled("二维条码_是否附加字符选择框", false);
}

void read_micropdf417(Barcode2DProps& q)
{
    q.micro_pdf417.input.columns = combo_index("mPDF_列组合框");
    auto* rows = ctl<QComboBox>("mPDF_行组合框");
    // The count is taken from the text, because the same position means different counts: the
    // first after "Auto" is 11 for one column and 8 for two. "Auto" is stored as 0.
    q.micro_pdf417.input.rows = rows == nullptr || rows->currentIndex() <= 0 ? 0 : rows->currentText().toInt();
    q.micro_pdf417.row_height = combo_index("mPDF_高宽比组合框") + 1;
}

void show_micropdf417(const Barcode2DProps& b)
{
    // The columns come first: the refill reads them to build the row list and resets it to "Auto",
    // after which the stored count can be selected.
    select_item("mPDF_列组合框", b.micro_pdf417.input.columns);
    fill_micropdf417_rows_combo();
    if (b.micro_pdf417.input.rows != 0)
        if (auto* rows = ctl<QComboBox>("mPDF_行组合框")) {
            // The exact count: "4" must not pick "44".
            const int i = rows->findText(QString::number(b.micro_pdf417.input.rows), Qt::MatchExactly);
            if (i >= 0)
                rows->setCurrentIndex(i);
        }
    select_item("mPDF_高宽比组合框", b.micro_pdf417.row_height - 1);
}

// Pairs the two directions of one option tab: `read` takes the controls into a record, `show` puts
// a record into the controls. The two must use the same offsets.
struct OptionPage {
    void (*read)(Barcode2DProps&);
    void (*show)(const Barcode2DProps&);
};

// Indexed by the symbology's option_page, so the order must match the tabs added in
// build_2d_option_tabs.
constexpr OptionPage kOptionPages[] = {{read_pdf417, show_pdf417},
                                       {read_qr, show_qr},
                                       {read_data_matrix, show_data_matrix},
                                       {read_maxicode, show_maxicode},
                                       {read_micropdf417, show_micropdf417}};

// Gives null for a type that is not a 2D barcode and for a page number outside the table; callers
// then leave the options alone.
const OptionPage* option_page(int32_t type)
{
    const int page = option_page_of(type);
    return page >= 0 && page < static_cast<int>(std::size(kOptionPages)) ? &kOptionPages[page] : nullptr;
}

} // namespace

// Gathers the whole page into a new record and makes it the default style. Options of other
// symbologies keep their initial values, because only the page of the chosen type is read.
void build_2d_record()
{
    Barcode2DProps q;
    q.type = combo_value("二维_条码类型组合框");
    if (LinesDataBox* d = data_box())
        q.data = d->text();
    q.bar_adjust = truncate_to_int(box_number("二维条码条空值"));
    // 270 is what remains when none of the first three buttons is checked.
    q.rotation = checked(kRotationRadios[0]) ? 0 : checked(kRotationRadios[1]) ? 90 : checked(kRotationRadios[2]) ? 180 : 270;
    if (auto* c = ctl<ColourButton>("二维_条码颜色器1"))
        q.fore_colour = c->colour();
    if (auto* c = ctl<ColourButton>("二维_条码颜色器2"))
        q.back_colour = c->colour();
    q.module_size = static_cast<float>(box_number("二维条码窄单元值"));
    {
        const ui::UpdatingControls guard;
        const float s = snap_module_to_printer_dots(q.module_size);
        // The snapped width is written to the box and read back, so the record holds the shown
        // number with at most 6 significant digits and not a hidden, more exact one.
        set_box("二维条码窄单元值", format_float(s));
        q.module_size = static_cast<float>(box_number("二维条码窄单元值"));
    }
    if (const OptionPage* page = option_page(q.type))
        page->read(q);
    // The content source, the extra characters and the colours are not taken from the page.
    // on_type_chosen puts the source back for an existing object and lets on_qr_colour_box supply
    // colours when they are wanted.
    q.content_mode = CONTENT_FIXED;
    q.extra_on = false;
    q.multicolor.colours.clear();
    q.multicolor.range = "1";
    designer::g_default_2d_barcode_style = q;
}

// Shows a stored record. The shared controls are enabled first, then the option page of the type
// is shown, which may disable some of them again.
void load_2d_barcode(const Barcode2DProps& b)
{
    if (LinesDataBox* d = data_box())
        d->set_text(b.data);
    // An angle other than 0, 90 or 180 is shown as 270, matching the way build_2d_record reads the
    // buttons.
    const int rotation = b.rotation == 0 ? 0 : b.rotation == 90 ? 1 : b.rotation == 180 ? 2 : 3;
    for (int i = 0; i < 4; ++i)
        set_checked(kRotationRadios[i], i == rotation);
    if (auto* c = ctl<ColourButton>("二维_条码颜色器1"))
        c->set_colour(b.fore_colour);
    if (auto* c = ctl<ColourButton>("二维_条码颜色器2"))
        c->set_colour(b.back_colour);
    if (auto* c = ctl<QComboBox>("二维_条码类型组合框")) {
        // A type that is not in the list leaves the combo unchanged instead of clearing it.
        const int i = c->findData(b.type);
        if (i >= 0)
            c->setCurrentIndex(i);
    }
    set_box("二维条码窄单元值", format_float(b.module_size));
    set_box("二维条码条空值", std::to_string(b.bar_adjust));
    set_enabled("二维条码_是否附加字符选择框", true);
    set_enabled("二维码_控制符号组合框", true);
    set_enabled("二维条码_插入控制符号按钮", true);
    auto* tabs = ctl<QTabWidget>("二维_高级选择夹1");
    if (const OptionPage* page = option_page(b.type)) {
        if (tabs != nullptr)
            tabs->setCurrentIndex(symbology_2d(b.type).option_page);
        page->show(b);
    }
    set_checked("二维条码_是否附加字符选择框", b.extra_on);
    set_enabled("二维条码_是否附加字符按钮", b.extra_on);
    set_checked("QR_彩码选择框", b.multicolor.enabled);
    set_enabled("QR_彩码设置按钮", b.multicolor.enabled);
}

namespace {

// Type, data, the control characters and the helper buttons.
void build_2d_data_rows(Form& f, QWidget* page)
{
    auto* types = combo(page, "二维_条码类型组合框");
    // The type number is attached to the item; build_2d_record, on_type_chosen and load_2d_barcode
    // work with that number and not with the position.
    for (const int32_t type : k2DTypes)
        types->addItem(q(symbology(type).name), type);
    types->setCurrentIndex(2);
    f.add("条码类型:", types);
    auto* data = new LinesDataBox(q("二维_条码数字编辑框"), page);
    data->setMaximumHeight(60);
    data->set_text("Korvell");
    reg(data);
    f.add(nullptr, data);
    auto* chars = combo(page, "二维码_控制符号组合框");
    for (const char* item : kControlChars)
        chars->addItem(q(item));
    chars->setProperty("whole_entries", true);  // the names are what the user picks by
    // The list spans the row and its button goes below: the names are long in every language.
    f.add(nullptr, chars);
    f.add(nullptr, button(page, "二维条码_插入控制符号按钮", "插入控制符号"));
    f.add(nullptr, button(page, "辅助输入按钮1", "辅助输入"));
}

// Rotation, colours, module size, bar adjustment and the extra characters.
void build_2d_look_rows(Form& f, QWidget* page)
{
    f.section("旋转:");
    // The four buttons get a parent of their own, because Qt makes radio buttons with the same
    // parent exclusive. They stand two by two: index 2 (180°) goes to row 1, column 0.
    auto* rot = new QWidget(page);
    auto* rl = new QGridLayout(rot);
    rl->setContentsMargins(0, 0, 0, 0);
    const char* captions[] = {"0°", "90°", "180°", "270°"};
    for (int i = 0; i < 4; ++i)
        rl->addWidget(radio(rot, kRotationRadios[i], captions[i]), i / 2, i % 2);
    set_checked(kRotationRadios[0], true);
    f.add(nullptr, rot);
    f.add("前景:", colour_button(page, "二维_条码颜色器1"));
    f.add("背景:", colour_button(page, "二维_条码颜色器2", 0xFFFFFF));
    f.add("单元(mil):", number_box(page, "二维条码窄单元值", "20"));
    f.add("条空调整:", number_box(page, "二维条码条空值", "0"));
    f.pair(check_box(page, "二维条码_是否附加字符选择框", "附加字符"), button(page, "二维条码_是否附加字符按钮", "设置"));
}

QWidget* build_pdf417_page(QWidget* page)
{
    // The attached numbers serve the change handlers, while read_pdf417 calculates from the
    // positions. Both have to give the same value: the row entry "3" is at index 1 and carries 3.
    auto* level = combo(page, "PDF_纠错组合框");
    level->addItem("Auto", -1);
    for (int i = 0; i <= 8; ++i)
        level->addItem(QString::number(i), i);
    auto* rows = combo(page, "PDF_行组合框");
    rows->addItem("Auto", -1);
    for (int i = 3; i <= 90; ++i)
        rows->addItem(QString::number(i), i);
    auto* cols = combo(page, "PDF_列组合框");
    cols->addItem("Auto", -1);
    for (int i = 1; i <= 30; ++i)
        cols->addItem(QString::number(i), i);
    auto* ratio = combo(page, "PDF_高宽比组合框");
    for (int i = 1; i <= 10; ++i)
        ratio->addItem(QString("%1 X").arg(i));
    return grid_page({{"纠错级别:", level}, {"行:", rows}, {"列:", cols}, {"高宽比:", ratio},
                      {nullptr, check_box(page, "PDF_截短选择框", "截短")}});
}

QWidget* build_qr_page(QWidget* page)
{
    auto* level = combo(page, "QR_纠错组合框");
    for (const char* t : {"L 7%", "M 15%", "Q 25%", "H 30%"})
        level->addItem(q(t));
    auto* version = combo(page, "QR_型号组合框");
    version->addItem("Auto");
    for (int i = 1; i <= 40; ++i)
        version->addItem(QString::number(i));
    auto* mask = combo(page, "QR_掩码组合框");
    mask->addItem("Auto");
    for (int i = 0; i <= 7; ++i)
        mask->addItem(QString::number(i));
    // A separate parent keeps the two coding buttons a group of their own, so choosing one doesn't
    // clear another radio button.
    auto* coding = new QWidget;
    auto* cl = new QHBoxLayout(coding);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->addWidget(radio(coding, "QR编码_ANSI", "ANSI"));
    cl->addWidget(radio(coding, "QR编码_UTF8", "UTF-8"));
    auto* colours = new QWidget;
    auto* kl = new QHBoxLayout(colours);
    kl->setContentsMargins(0, 0, 0, 0);
    kl->addWidget(check_box(colours, "QR_彩码选择框", "彩码"));
    kl->addWidget(button(colours, "QR_彩码设置按钮", "设置"));
    return grid_page({{"纠错级别:", level}, {"型号:", version}, {"掩码:", mask},
                      {nullptr, check_box(page, "QR_自动变大", "自动变大")}, {nullptr, coding},
                      {nullptr, colours}});
}

QWidget* build_data_matrix_page(QWidget* page)
{
    auto* size = combo(page, "DataMatrix_大小");
    // The automatic entries carry -2 and -1, so the fixed sizes can carry their position in
    // kDataMatrixSizes, starting at 0.
    size->addItem(q("自动_长方形"), -2);
    size->addItem(q("自动_正方形"), -1);
    for (int i = 0; i < 30; ++i)
        size->addItem(q(kDataMatrixSizes[i]), i);
    auto* scheme = combo(page, "DataMatrix_字符集");
    for (const char* t : {"Ascii (默认)", "C40 (大写字母 + 数字)", "Text (小写字母 + 数字)", "X12", "Edifact",
                          "Base 256(0~255 Ascii)"})
        scheme->addItem(q(t));
    return grid_page({{"大小:", size}, {"字符集:", scheme}});
}

QWidget* build_maxicode_page(QWidget* page)
{
    return grid_page({{nullptr, check_box(page, "Maxicode固定尺寸选择框", "固定尺寸")},
                      {nullptr, button(page, "二维条码_MaxiCode向导按钮", "属性设置向导")}});
}

QWidget* build_micropdf417_page(QWidget* page)
{
    auto* cols = combo(page, "mPDF_列组合框");
    for (const char* t : {"Auto", "1", "2", "3", "4"})
        cols->addItem(q(t));
    auto* rows = combo(page, "mPDF_行组合框");
    // Just "Auto" at first; fill_micropdf417_rows_combo adds the counts once a number of columns
    // is chosen or loaded.
    rows->addItem("Auto");
    auto* ratio = combo(page, "mPDF_高宽比组合框");
    for (int i = 1; i <= 10; ++i)
        ratio->addItem(QString("%1 X").arg(i));
    return grid_page({{"列:", cols}, {"行:", rows}, {"高宽比:", ratio}});
}

// One page of options per symbology, in the order of kOptionPages.
QTabWidget* build_2d_option_tabs(QWidget* page)
{
    auto* tabs = new QTabWidget(page);
    tabs->setObjectName("二维_高级选择夹1");
    reg(tabs);
    tabs->addTab(build_pdf417_page(page), "PDF417");
    tabs->addTab(build_qr_page(page), "QR Code");
    tabs->addTab(build_data_matrix_page(page), "Data Matrix");
    tabs->addTab(build_maxicode_page(page), "MaxiCode");
    tabs->addTab(build_micropdf417_page(page), "MicroPDF417");
    tabs->setCurrentIndex(1);
    return tabs;
}

// What a new page shows before any barcode is loaded.
void show_2d_page_defaults()
{
    for (const char* b : {"二维条码_是否附加字符按钮", "QR_彩码设置按钮"})
        set_enabled(b, false);
    set_checked("QR编码_UTF8", true);
    // These are positions, not values: level 1 is "M 15%", size 1 is the automatic square, and the
    // ratios 2 and 1 stand for "3 X" and "2 X".
    select_item("QR_纠错组合框", 1);
    select_item("QR_掩码组合框", 0);
    select_item("DataMatrix_大小", 1);
    select_item("PDF_高宽比组合框", 2);
    select_item("mPDF_高宽比组合框", 1);
}

void connect_2d_data_rows()
{
    on_item("二维_条码类型组合框", [](int i) { on_type_chosen(i); });
    LinesDataBox* data = data_box();
    QObject::connect(data, &LinesDataBox::enter_pressed, data, [] { apply_data(); });
    // Typed data is kept when the user leaves the box without Enter.
    QObject::connect(data, &LinesDataBox::focus_left, data, [] { apply_data(); });
    on_item("二维码_控制符号组合框", [](int) {
        if (LinesDataBox* d = data_box())
            d->setFocus();
    });
    on_click("二维条码_插入控制符号按钮", [] { insert_control_char(); });
    on_click("辅助输入按钮1", [] { open_helper_window(); });
}

void connect_2d_look_rows()
{
    const int angles[] = {0, 90, 180, 270};
    for (int i = 0; i < 4; ++i) {
        // A copy for each turn of the loop, which the handler captures by value; the array itself
        // is gone when the click comes.
        const int angle = angles[i];
        on_click(kRotationRadios[i], [angle] {
            Barcode2DChange c;
            c.rotation = angle;
            apply_one(c);
        });
    }
    for (int i = 0; i < 2; ++i) {
        auto* c = ctl<ColourButton>(i == 0 ? "二维_条码颜色器1" : "二维_条码颜色器2");
        QObject::connect(c, &ColourButton::colour_chosen, c, [i](int32_t colour) {
            Barcode2DChange ch;
            (i == 0 ? ch.fore_colour : ch.back_colour) = colour;
            apply_one(ch);
        });
    }
    auto* module = ctl<NumberBox>("二维条码窄单元值");
    QObject::connect(module, &NumberBox::spinner, module, [](int d) { on_module_spinner(d); });
    QObject::connect(module, &NumberBox::enter_pressed, module, [] { on_module_enter(); });
    auto* bar = ctl<NumberBox>("二维条码条空值");
    QObject::connect(bar, &NumberBox::spinner, bar, [](int d) { on_bar_space(d); });
    // Changes the object directly, so it compares, redraws and records the undo step itself. The
    // cached data is emptied before the redraw so that nothing put together under the former
    // setting is drawn.
    on_click("二维条码_是否附加字符选择框", [](bool on) {
        set_enabled("二维条码_是否附加字符按钮", on);
        LabelObject* o = object_2d();
        if (o == nullptr || o->shape.barcode_2d.extra_on == on)
            return;
        o->shape.barcode_2d.extra_on = on;
        o->shape.barcode_2d.cached_data.clear();
        shell_draw_all_objects();
        push_undo_snapshot();
    });
    on_click("二维条码_是否附加字符按钮", [] {
        if (object_2d() != nullptr)
            vardata::open_additional_chars_window(shell_main_window());
    });
}

// A combo whose chosen item sets one option of the symbol through `value`.
void on_option(const char* name, std::optional<int> Barcode2DChange::*field, int (*value)(QComboBox*, int))
{
    // The member pointer says which field of the change to fill, and `value` turns the chosen
    // position into the stored number. It is a plain function pointer, so lambdas passed here
    // can't capture anything.
    auto* c = ctl<QComboBox>(name);
    QObject::connect(c, &QComboBox::activated, c, [c, field, value](int i) {
        Barcode2DChange ch;
        ch.*field = value(c, i);
        apply_one(ch);
    });
}

// A check box that sets one flag of the symbol; `on_value` is what checked means.
void on_2d_flag(const char* name, std::optional<int> Barcode2DChange::*field, int on_value = 1)
{
    // The two coding buttons share one flag through this: a checked "UTF-8" stores 1, while a
    // checked "ANSI", with an on_value of 0, stores 0.
    on_click(name, [field, on_value](bool on) {
        Barcode2DChange c;
        c.*field = on ? on_value : 1 - on_value;
        apply_one(c);
    });
}

void connect_2d_option_combos()
{
    // These conversions must agree with the read and show functions of the pages: ratio index 2 is
    // stored as 3, and mask index 0 ("Auto") as -1.
    auto data_of = [](QComboBox* c, int i) { return c->itemData(i).toInt(); };
    auto index_of = [](QComboBox*, int i) { return i; };
    auto index_plus_one = [](QComboBox*, int i) { return i + 1; };
    auto index_minus_one = [](QComboBox*, int i) { return i - 1; };
    on_option("PDF_纠错组合框", &Barcode2DChange::first_option, data_of);
    on_option("PDF_行组合框", &Barcode2DChange::rows, data_of);
    on_option("PDF_列组合框", &Barcode2DChange::columns, data_of);
    on_option("PDF_高宽比组合框", &Barcode2DChange::row_height, index_plus_one);
    on_option("QR_纠错组合框", &Barcode2DChange::first_option, index_of);
    on_option("QR_掩码组合框", &Barcode2DChange::qr_mask, index_minus_one);
    on_option("DataMatrix_大小", &Barcode2DChange::first_option, data_of);
    on_option("DataMatrix_字符集", &Barcode2DChange::dm_scheme, index_of);
    on_option("mPDF_高宽比组合框", &Barcode2DChange::row_height, index_plus_one);
    on_item("QR_型号组合框", [](int i) {
        Barcode2DChange c;
        c.qr_version = i;
        apply_one(c);
        set_enabled("QR_自动变大", i != 0);
    });
    on_item("mPDF_列组合框", [](int i) {
        if (current_object() == nullptr)
            return;
        // Refilled before the change is applied, because the columns branch of
        // apply_2d_barcode_properties reads the row combo and stores its count along with the
        // columns.
        fill_micropdf417_rows_combo();
        Barcode2DChange c;
        c.columns = i;
        apply_one(c);
    });
    on_item("mPDF_行组合框", [](int i) {
        auto* rows = ctl<QComboBox>("mPDF_行组合框");
        if (current_object() == nullptr || rows == nullptr)
            return;
        Barcode2DChange c;
        // The text of the chosen item is the count, since the list differs with the columns;
        // "Auto" is stored as 0.
        c.rows = i == 0 ? 0 : rows->itemText(i).toInt();
        apply_one(c);
    });
}

void connect_2d_option_boxes()
{
    on_2d_flag("PDF_截短选择框", &Barcode2DChange::pdf_truncated);
    on_2d_flag("QR_自动变大", &Barcode2DChange::qr_auto_grow);
    on_2d_flag("QR编码_UTF8", &Barcode2DChange::qr_utf8);
    on_2d_flag("QR编码_ANSI", &Barcode2DChange::qr_utf8, 0);
    on_click("QR_彩码选择框", [](bool on) { on_qr_colour_box(on); });
    on_click("QR_彩码设置按钮", [] {
        if (object_2d() == nullptr)
            return;
        render::MulticolorQrWindow window(shell_main_window());
        window.on_created();
        window.exec();
    });
    on_click("Maxicode固定尺寸选择框", [](bool on) {
        if (current_object() == nullptr)
            return;
        Barcode2DChange c;
        c.maxicode_fixed = on ? 1 : 0;
        apply_one(c);
    });
    on_click("二维条码_MaxiCode向导按钮", [] { open_helper_window(); });
}

} // namespace

// Creates the widgets, then sets the starting values, then connects the handlers. The handlers and
// the defaults find their widgets by name, so building has to come first.
void build_2d_page(QWidget* page)
{
    QWidget* inner = scrolled(page);
    Form f(inner, 0);
    build_2d_data_rows(f, page);
    build_2d_look_rows(f, page);
    f.add(nullptr, build_2d_option_tabs(page));
    auto* content = new QWidget(page);
    content->setObjectName("二维_内容区");
    reg(content);
    f.add(nullptr, content);
    f.end();
    fit_to_panel(inner);
    show_2d_page_defaults();

    connect_2d_data_rows();
    connect_2d_look_rows();
    connect_2d_option_combos();
    connect_2d_option_boxes();
}

} // namespace kv::panels

namespace kv::panels {

// Brings back starting values for the colours, rotation, Data Matrix size, extra characters, data
// and QR colours; other options stay as they are. The guard keeps the reset from being applied to
// the selected object.
void reset_2d_page()
{
    const ui::UpdatingControls guard;
    if (auto* c = ctl<ColourButton>("二维_条码颜色器1"))
        c->set_colour(0);
    if (auto* c = ctl<ColourButton>("二维_条码颜色器2"))
        c->set_colour(static_cast<int32_t>(0xFF000000u));
    set_checked(kRotationRadios[0], true);
    select_item("DataMatrix_大小", 1);
    set_checked("二维条码_是否附加字符选择框", false);
    set_enabled("二维条码_是否附加字符按钮", false);
    if (LinesDataBox* d = data_box())
        d->set_text("Korvell");
    set_checked("QR_彩码选择框", false);
    set_enabled("QR_彩码设置按钮", false);
}

} // namespace kv::panels
