/*
 * Builds the property page for linear barcodes, moves values between its controls and the selected
 * barcode, and turns the page into the default style for new barcodes. Controls are found by
 * object name, so build_linear_page has to run before the rest of the page is useful. A user
 * action runs a handler that either sends one change through apply or apply_ean, or edits the
 * object directly and then redraws and records an undo snapshot. load_linear_barcode goes the
 * other way and fills the controls from an object. ui::UpdatingControls marks the stretches where
 * the code itself is setting controls, so that text handlers don't take them for user input.
 */
#include "panels/linear_page.h"

#include "panels/content_page.h"
#include "panels/numbers.h"
#include "panels/page_form.h"
#include "panels/panel_state.h"
#include "panels/position_boxes.h"
#include "panels/property_panel.h"
#include "panels/widgets.h"
#include "document/barcode_types.h"
#include "barcode/linear/input_rules.h"
#include "barcode/linear/linear_data.h"
#include "barcode/linear/windows/barcode_char_input_window.h"
#include "barcode/linear/windows/option_windows.h"
#include "barcode/linear/windows/window_text.h"
#include "barcode/linear/windows/window_links.h"
#include "barcode/paint/barcode_painter.h"
#include "barcode/paint/object_ops.h"
#include "barcode/paint/paint_hooks.h"
#include "designer/designer_state.h"
#include "document/globals.h"
#include "document/label_document.h"
#include "document/label_format.h"
#include "platform/text/shell_services.h"
#include "platform/text/ui_text.h"
#include "platform/ui/ui_state.h"
#include "print/engine/resolution.h"
#include "render/multicolor_windows.h"
#include "vardata/windows/variable_windows.h"
#include "platform/text/numbers.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QTabWidget>
#include <QWheelEvent>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cctype>
#include <cmath>
#include <cstdio>

namespace kv::panels {

namespace {

using namespace page_form;

// Slack for comparing decimal steps held in doubles: a result within 1e-7 of the limit counts as
// having reached it.
constexpr double kTiny = 1e-7;

BarcodePainter& painter()
{
    // Created on first use and shared by every handler here, so whatever the painter holds from
    // one call to the next is common to them.
    static BarcodePainter p;
    return p;
}

int current() { return designer::selected_index(); }

// The current object when it is a linear barcode that takes changes.
LabelObject* linear_object()
{
    // One null test covers both a missing editable object and an object of another kind, so a
    // caller may read shape.barcode straight after it.
    LabelObject* o = editable_current_object();
    return o != nullptr && o->shape.kind == OBJ_BARCODE ? o : nullptr;
}

void apply(const LinearPropertyChange& c)
{
    // The record tells an unset field from a zero one (its flags are optional ints), so a handler
    // fills in one field of a fresh record and leaves the others alone.
    if (linear_object() != nullptr)
        apply_properties_to_selected(painter(), current(), c);
}

void apply_ean(const EanOptionChange& c)
{
    if (linear_object() != nullptr)
        apply_ean_options_to_selected(painter(), current(), c);
}

std::string one_decimal(double v)
{
    char buf[32];
    // Rounding hides binary residue: 0.1 + 0.2 is held as 0.30000000000000004 and is shown as 0.3.
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

int option_page()
{
    auto* t = ctl<QTabWidget>("条码选择夹");
    // Without the tab widget the result is -1, which apply_module_width treats like the general
    // page because it tests for page 0.
    return t != nullptr ? t->currentIndex() : -1;
}
void set_option_page(int page)
{
    if (auto* t = ctl<QTabWidget>("条码选择夹"))
        t->setCurrentIndex(page);
}
int32_t chosen_type()
{
    auto* c = ctl<QComboBox>("条码类型组合框");
    // The symbology code is the item's data, not its position in the list. With nothing chosen the
    // result is -1, which callers must test before using it as a type.
    return c != nullptr && c->currentIndex() >= 0 ? c->currentData().toInt() : -1;
}

// The module width in the box goes to the object by the route of the option page shown.
void apply_module_width()
{
    LabelObject* o = linear_object();
    if (o == nullptr)
        return;
    // The box is the source of the value: the spinner and Enter handlers write their text there
    // first, then call this.
    const float w = static_cast<float>(box_number("条码窄单元值"));
    if (!(w > 0.0f))
        return;  // a width of nothing draws no symbol; the stored one stays
    // Page 0 is the EAN/UPC page, where the width travels with the EAN options. Elsewhere the
    // ratio list is refilled first, because the ratios on offer depend on the width and the refill
    // may store a new ratio that the symbol must be drawn with.
    if (option_page() != 0) {
        fill_ratio_combo(w, o->shape.barcode.type);
        LinearPropertyChange c;
        c.module_width = w;
        apply(c);
    } else {
        EanOptionChange c;
        c.module_width = w;
        apply_ean(c);
    }
}

void on_module_spinner(int direction)
{
    if (linear_object() == nullptr)
        return;
    // The stepped text goes into the box and is read back from it, so the object receives exactly
    // the number the user sees.
    set_box("条码窄单元值", stepped_module_width_text(box_number("条码窄单元值"), direction));
    apply_module_width();
}

void on_module_enter()
{
    if (linear_object() == nullptr)
        return;
    QLineEdit* b = box("条码窄单元值");
    if (b == nullptr)
        return;
    // The text is snapped to what the printer can make before it is applied, and the box shows the
    // snapped value.
    b->setText(QString::fromStdString(typed_module_width_text(b->text().toStdString())));
    apply_module_width();
}

void on_spacing(int direction)
{
    // Direction is positive or negative for the spinner and 0 for Enter. From 0.3 a step up gives
    // 0.4; from 0.1 a step down leaves nothing above kTiny, so the box shows 0.0. On Enter a
    // positive number stays as typed, and zero or less becomes 0.0.
    const double v = box_number("条码字符间距");
    if (direction > 0)
        set_box("条码字符间距", one_decimal(v + 0.1));
    else if (direction < 0)
        set_box("条码字符间距", v - 0.1 > kTiny ? one_decimal(v - 0.1) : "0.0");
    else if (!(v > kTiny))
        set_box("条码字符间距", "0.0");
    // The value is read again from the box, so the rounded text is what reaches the object.
    LinearPropertyChange c;
    c.text_gap = static_cast<float>(box_number("条码字符间距"));
    apply(c);
}

void on_bar_space(int direction)
{
    const double v = box_number("条码条空值");
    const int whole = truncate_to_int(v);
    // At 25 a further step up makes 26 and is cut back to 25; a typed 40 stepped down makes 39 and
    // also lands on 25.
    int next = direction > 0 ? whole + 1 : whole - 1;
    // A typed value beyond the range steps back into it, never past it.
    next = std::clamp(next, -25, 25);
    set_box("条码条空值", std::to_string(next));
    LinearPropertyChange c;
    c.bar_width_adjustment = next;
    apply(c);
}

void on_ratio_chosen(int item)
{
    auto* ratio = ctl<QComboBox>("条码比率组合框");
    if (ratio == nullptr || item < 0)
        return;
    // Scale and ratio give way to each other: on the EAN/UPC page, a ratio other than the first
    // entry puts the scale list back to entry 0, "Auto".
    if (option_page() == 0 && item != 0)
        select_item("条码缩放组合框", 0);
    LinearPropertyChange c;
    // The ratio items carry no data, so the number is parsed from the item's text: "2.50" gives
    // 2.5.
    c.ratio = static_cast<float>(read_number(ratio->itemText(item).toStdString()));
    apply(c);
}

// The bearer-bar frame belongs to the types that have bearer bars, showing the object's setting.
void show_bearer_frame_for_type(int32_t type, const LabelObject* o)
{
    const bool bearer = type_has_bearer_bars(type);
    // Without an object just the frame's visibility follows the type; the tick and the button keep
    // their state.
    set_visible("支承条外形框", bearer);
    if (!bearer || o == nullptr)
        return;
    set_checked("条码_显示支承条选择框", o->shape.barcode.bearer.show);
    set_enabled("条码_支承条设置按钮", checked("条码_显示支承条选择框"));
}

// The AI in front of a supervision code: the AI box's, or the box's default when it is empty.
std::string supervision_ai()
{
    QLineEdit* ai = box("监管码AI值");
    // A missing box and an empty box both lead to "21", the text the box is built with.
    const std::string text = ai != nullptr ? ai->text().toStdString() : std::string();
    return text.empty() ? std::string("21") : text;
}

// The data an object of the old type takes when changed to `type`: the new type's sample
// cut to the data box's length (SSCC-18 and EAN-14 then take their check digit as every
// typed number does) and in its case, with the AI of a supervision code and the zeros
// of an EAN/UPC add-on that stays on.
std::string sample_data_for_type_change(int32_t type, const LinearBarcodeProps& b)
{
    std::string data = sample_barcode_data(type);
    const int32_t length = data_box_rule_for_type(type).max_length;
    // A length of 0 stands for no limit, so such a type keeps its whole sample.
    if (length > 0 && data.size() > static_cast<std::size_t>(length))
        data.resize(static_cast<std::size_t>(length));
    // An upper-case box shows the sample in upper case: the object holds what it shows.
    if (data_box_rule_for_type(type).to_upper)
        for (char& ch : data)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // The AI is put in front after the cut, because the length limit belongs to the data box and
    // doesn't count the AI, which has a box of its own.
    if (type == BC_ELEC_SUPERVISION)
        return supervision_ai() + data;
    const EanOptions& e = b.options.ean;
    // A main length above 0 marks the EAN/UPC types. The new sample is passed both as the typed
    // and as the stored data, so no digits of the old symbol can come back through the add-on.
    if (ean_main_length(type) > 0 && e.addon_on)
        data = addon_data_box(type, true, e.addon_five != 0, data, data).text;
    return data;
}

void on_type_chosen()
{
    // Runs when the user picks an entry in the type list. With a linear barcode selected it
    // converts the object and reloads the page; without one it adjusts just the bearer-bar frame.
    // The prompt limit and the focus are handled in both cases.
    LabelObject* o = linear_object();
    if (o != nullptr) {
        // Loading the page sets the AI box, whose text handler would otherwise check and store
        // half-changed data.
        const ui::UpdatingControls guard;
        const int32_t type = chosen_type();
        LinearBarcodeProps& b = o->shape.barcode;
        // The list reports a pick even when the entry is the one already shown; in that case the
        // object's data must not be replaced by the sample.
        if (type > 0 && type != b.type) {
            // The type is stored and the page filled before the data is made, because the fill
            // also chooses the option page that is tested further down.
            b.type = type;
            fill_linear_barcode_page();
            // The new symbology starts from its sample data and its own check-digit rule:
            // the old type's data or flag could draw a number with a wrong check digit, or
            // a GS1 code without its AI.
            b.data = sample_data_for_type_change(type, b);
            // The flag starts on just for types whose check digit is compulsory, which the input
            // rule expresses as a box that is ticked and disabled.
            b.options.check_digit = input_rule_for_type(type).check_box == CHECK_BOX_TICKED_DISABLED;
            if (type == BC_GS1_128_MULTI)
                b.gs1_layout = "2-14";
            if (option_page() == 0) {
                // The stored scale is the index of the entry that fits the current width, with 0
                // for a width between the steps.
                b.options.ean.magnification = static_cast<float>(magnification_combo_index(b.options.module_width));
            }
            // Comes before the symbol is regenerated, because for ratio-sensitive types it can
            // replace the stored ratio with one from the new list.
            fill_ratio_combo(b.options.module_width, type);
            regenerate_object(painter(), current());
            // The whole page follows the object, as choosing it again shows it: the add-on
            // tick, the AI row, the bearer bars and the ratios of the new type.
            const LinearBarcodeProps shown = o->shape.barcode;
            // The page is loaded from a copy, since fill_ratio_combo, called inside the load, can
            // write to the object's ratio while the other values are still being read.
            load_linear_barcode(shown);
            shell_draw_all_objects();
            // The snapshot is taken after the object is regenerated, so undo and redo work on
            // finished states.
            push_undo_snapshot();
            show_selection_size();
        }
    }
    if (o == nullptr) {
        const ui::UpdatingControls guard;
        show_bearer_frame_for_type(chosen_type(), nullptr);
    }
    // When the data is asked for at print time, the allowed length depends on the type, so the
    // object's limit follows the new type. It gets an undo step of its own, and just when the
    // number differs.
    if (checked("条码_打印输入单选框")) {
        set_prompt_limit_for_type();
        if (LabelObject* p = linear_object()) {
            const int32_t limit = truncate_to_int(box_number("条码_限制长度文字框"));
            if (p->shape.barcode.prompt.max_length != limit) {
                p->shape.barcode.prompt.max_length = limit;
                push_undo_snapshot();
            }
        }
    }
    // Focus goes back to the list, so the user can keep choosing types from the keyboard.
    if (auto* c = ctl<QWidget>("条码类型组合框"))
        c->setFocus();
}

void on_addon_box(bool on)
{
    // The settings button follows the tick even when no barcode is selected.
    set_enabled("条码附加码设置按钮", on);
    LabelObject* o = linear_object();
    if (o == nullptr)
        return;
    {
        // The guard lasts for this block alone and has ended by the time the change is applied
        // below.
        const ui::UpdatingControls guard;
        const LinearBarcodeProps& b = o->shape.barcode;
        if (auto* data = ctl<DataBox>("条码数字编辑框")) {
            // Both the text in the box and the stored data are passed, and the result is the text
            // and the length limit that suit the new add-on state.
            const AddonDataBox a = addon_data_box(b.type, on, b.options.ean.addon_five != 0,
                                                  data->text().toStdString(), b.data);
            // The limit is changed before the text, so that text lengthened by add-on digits meets
            // the new limit and not the old one.
            data->set_limit(a.max_length);
            data->show_text(QString::fromStdString(a.text));
        }
    }
    // The data box is already up to date here, so code that reads it through addon_data_box_text
    // while the change is applied sees the new text.
    EanOptionChange c;
    c.addon = on ? 1 : 0;
    apply_ean(c);
}

void on_bearer_box(bool on)
{
    set_enabled("条码_支承条设置按钮", on);
    LabelObject* o = linear_object();
    if (o == nullptr || !type_has_bearer_bars(o->shape.barcode.type))
        return;
    BearerBarOptions& bb = o->shape.barcode.bearer;
    // A tick that changes nothing leaves no undo step behind.
    if (bb.show == on)
        return;
    bb.show = on;
    // All zeros means the bars were never set up, and drawing them would show nothing, so they
    // start with a quiet width of 9 and a bar width of 2. Settings made earlier are kept when the
    // bars are switched off and on.
    if (on && bb.style == 0 && bb.quiet_width == 0 && bb.bar_width == 0) {
        bb.quiet_width = 9;
        bb.bar_width = 2;
    }
    regenerate_object(painter(), current());
    shell_draw_all_objects();
    push_undo_snapshot();
    show_selection_size();
}

void on_additional_box(bool on)
{
    set_enabled("条码_是否附加字符按钮", on);
    LabelObject* o = linear_object();
    if (o == nullptr || o->shape.barcode.extra_on == on)
        return;
    o->shape.barcode.extra_on = on;
    // Switching on needs a redraw and a snapshot but no regeneration; switching off takes the
    // longer route through apply.
    if (on) {
        shell_draw_all_objects();
        push_undo_snapshot();
        return;
    }
    // A pair the painter does not store: the object is regenerated, redrawn and recorded.
    LinearPropertyChange c;
    c.additional_chars_changed = true;
    apply(c);
}

void on_segment_box(bool on)
{
    set_enabled("条码_是否分段效果按钮", on);
    LabelObject* o = linear_object();
    if (o == nullptr || o->shape.barcode.segment_on == on)
        return;
    // Segmenting is handled at drawing time from the object's flag, so a redraw is enough and the
    // symbol isn't regenerated.
    o->shape.barcode.segment_on = on;
    shell_draw_all_objects();
    push_undo_snapshot();
}

void on_multicolour_box(bool on)
{
    set_enabled("一维_彩码设置按钮", on);
    LabelObject* o = linear_object();
    if (o == nullptr)
        return;
    MulticolorSettings& m = o->shape.barcode.multicolor;
    m.enabled = on;
    // An empty colour list marks settings that were never made, which is how build_linear_record
    // leaves them. They are filled once; later ticks keep the user's colours, order and range.
    if (m.colours.empty()) {
        m.colours.assign(DEFAULT_MULTICOLOR_COLOURS.begin(), DEFAULT_MULTICOLOR_COLOURS.end());
        m.order = ORDER_SEQUENTIAL;
        m.range = "-65535";
    }
    shell_draw_all_objects();
    push_undo_snapshot();
}

QWidget* row(QWidget* parent, std::initializer_list<QWidget*> widgets)
{
    auto* w = new QWidget(parent);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    for (QWidget* c : widgets) {
        // The widgets are moved under the row, which then owns them, whatever parent they were
        // created with.
        c->setParent(w);
        l->addWidget(c);
    }
    // The stretch takes up the spare width, so the widgets stay together at the left.
    l->addStretch(1);
    return w;
}

QLabel* label(QWidget* parent, const char* text) { return new QLabel(q(text), parent); }

template <typename F>
void on_click(const char* name, F f)
{
    // The control must exist already, because the pointer isn't tested. It is also the
    // connection's context, so the handler goes away with it. Qt emits clicked for user clicks and
    // not for setChecked, so loading the page doesn't start these handlers.
    auto* b = ctl<QAbstractButton>(name);
    QObject::connect(b, &QAbstractButton::clicked, b, f);
}

template <typename F>
void on_item(const char* name, F f)
{
    auto* c = ctl<QComboBox>(name);
    // Qt emits activated when the user picks an entry, even the current one, and not when code
    // sets the index.
    QObject::connect(c, &QComboBox::activated, c, f);
}

} // namespace

// ---------------------------------------------------------------------------------------------

std::string stepped_module_width_text(double v, int direction)
{
    // In this mode the width moves by whole printer dots and is shown in mils. One dot is the
    // least: stepping down from 1 gives 0, which is raised to 1 again.
    if (modules_on_printer_dots()) {
        const int32_t n = std::max(1, module_in_printer_dots(static_cast<float>(v)) + direction);
        return format_double(printer_dots_in_mils(n));
    }
    // Otherwise the step is one whole mil and a fraction is dropped: 10.5 goes up to 11 and down
    // to 9. From 3 a step down leaves nothing above the limit of 2, so the result is the fixed
    // text below.
    if (v + direction - 2.0 > kTiny)
        return format_double(std::trunc(v) + direction);
    return "2";
}

std::string typed_module_width_text(const std::string& typed)
{
    // Without dot mode the text comes back untouched, even if it isn't a number;
    // apply_module_width then refuses a width that isn't above zero.
    if (!modules_on_printer_dots())
        return typed;
    const float w = static_cast<float>(read_number(typed));
    // The result is a width the printer can make, with two decimals, so a typed number may change
    // when Enter is pressed.
    return format_two_decimals(snap_module_to_printer_dots(w));
}

bool ratio_sensitive_type(int32_t type) { return symbology(type).ratio_sensitive; }

std::vector<std::string> ratio_items(float module_width, int32_t type)
{
    std::vector<std::string> items;
    if (ratio_sensitive_type(type)) {
        // Here n is the number of whole printer dots in the narrow bar, and a ratio is offered
        // when it makes the wide bar whole dots too. A 10 mil module on 2.5 mil dots has n = 4 and
        // gives 2.00, 2.25, 2.50, 2.75 and 3.00.
        const int n = static_cast<int>(std::trunc(double(module_width) / printer_dot_in_mils()));
        items.push_back("2.00");
        // With n at 1 or 0 the loop doesn't run, so there is no division by zero and the list is
        // just 2.00 and 3.00.
        for (int i = 1; i < n; ++i)
            items.push_back(format_two_decimals(double(2 * n + i) / n));
        items.push_back("3.00");
    } else {
        // Other types get fixed steps of 0.1: i = 1 gives 2.00 and i = 11 gives 3.00. In both
        // branches entry 0 is 2.00, which code that selects the first ratio relies on.
        for (int i = 1; i <= 11; ++i)
            items.push_back(format_two_decimals((i - 1) / 10.0 + 2.0));
    }
    return items;
}

// Rebuilds the ratio list for a width and type and keeps the object's ratio selected where the new
// list has it. For ratio-sensitive types it also writes to the object without redrawing or
// recording, which is left to the caller.
void fill_ratio_combo(float module_width, int32_t type)
{
    auto* c = ctl<QComboBox>("条码比率组合框");
    if (c == nullptr)
        return;
    LabelObject* o = current_object();
    const bool linear = o != nullptr && o->shape.kind == OBJ_BARCODE;
    const QString t = linear ? QString::fromStdString(format_float(o->shape.barcode.options.ratio)) : QString();
    // Clearing and refilling would otherwise signal a change of index for each intermediate state.
    // The former blocking state is put back afterwards, so a caller that had blocked the signals
    // still has them blocked.
    const bool blocked = c->blockSignals(true);
    c->clear();
    for (const std::string& item : ratio_items(module_width, type))
        c->addItem(QString::fromStdString(item));
    // The match is by prefix, so the shorter text 2.5 finds the entry 2.50. A ratio that isn't in
    // the list, or no barcode at all, falls back to the first entry.
    if (select_by_prefix(c, t) < 0)
        c->setCurrentIndex(0);
    c->blockSignals(blocked);
    // The object takes the listed ratio so that page and symbol agree. If the narrow bar goes from
    // 4 dots to 3, the list becomes 2.00, 2.33, 2.67 and 3.00; a stored 2.25 has no match and
    // becomes 2.00.
    if (ratio_sensitive_type(type) && linear)
        o->shape.barcode.options.ratio = static_cast<float>(read_number(c->currentText().toStdString()));
}

int32_t prompt_limit_for_type(int32_t type) { return symbology(type).prompt_length; }

void set_prompt_limit_for_type()
{
    const int32_t type = chosen_type();
    if (type < 0)
        return;
    const ui::UpdatingControls guard;
    // A limit of 0 means the type sets no length of its own, so the box is opened for the user;
    // another number is shown locked.
    const int32_t limit = prompt_limit_for_type(type);
    set_box("条码_限制长度文字框", std::to_string(limit));
    set_enabled("条码_限制长度文字框", limit == 0);
}

void fill_linear_barcode_page()
{
    // Sets up which controls are shown and enabled for a type. The type comes from the list and
    // not from the object, so the list must be set first.
    const int32_t type = chosen_type();
    if (type < 0)
        return;
    auto* data_box = ctl<DataBox>("条码数字编辑框");
    // Everything up to the switch is a common starting state, which clears what the previous type
    // left behind. A case then has to state just its own differences.
    set_checked("条码显示起终符选择框", false);
    set_enabled("条码显示起终符选择框", false);
    set_enabled("条码窄单元值", true);
    set_enabled("条码比率组合框", true);
    // Page 2 holds the general options; the EAN/UPC case below switches to page 0.
    set_option_page(2);
    set_visible("条码_不显示字符括号选择框", false);
    set_checked("AutoA选择框", false);
    set_visible("AutoA选择框", false);
    set_visible("外形框AutoB", false);
    // The box takes EAN/UPC digits with their check digit, the character window without it.
    const InputRule rule = data_box_rule_for_type(type);
    if (data_box != nullptr) {
        data_box->set_rule(rule.digits_only, rule.to_upper);
        data_box->set_limit(rule.max_length);
    }
    // The user can change the box just where the input rule leaves the choice open; where a check
    // digit is compulsory or impossible, the box is locked. Some cases below open it again.
    set_enabled("条码自校验选择框", input_rule_for_type(type).check_box == CHECK_BOX_ENABLED_CLEARED);
    set_enabled("条码静区标记选择框", true);
    // For symbologies without a free wide-to-narrow ratio: the list is locked on its first entry.
    auto ratio_off = [] {
        set_enabled("条码比率组合框", false);
        select_item("条码比率组合框", 0);
    };
    switch (type) {
    case BC_EAN13: case BC_EAN8: case BC_UPCA: case BC_UPCE:
        // One check box serves two captions, chosen by comparing type numbers, so the result
        // depends on the order of the type constants.
        if (auto* b = ctl<QAbstractButton>("条码静区标记选择框"))
            b->setText(QString::fromStdString(text::ui_text(type <= BC_EAN13 ? "显示空白区标记" : "字号统一")));
        set_option_page(0);
        break;
    case BC_UPCE_INVERTED: set_enabled("条码静区标记选择框", false); break;
    case BC_CODE39_EXT: case BC_CODE39: case BC_LOGMARS:
        set_enabled("条码自校验选择框", true);
        // Not each Code 39 variant lets the start and stop characters be shown, so the symbology
        // table decides.
        set_enabled("条码显示起终符选择框", symbology(type).start_stop);
        break;
    case BC_INDUSTRIAL_2OF5: case BC_I2OF5: case BC_MATRIX_2OF5: case BC_ITF14: case BC_SCC14_ITF:
        set_enabled("条码自校验选择框", true);
        break;
    case BC_CODE128A: case BC_CODE128B: case BC_CODE128C: case BC_CODE128_AUTO: case BC_MAIL: case BC_CODE11:
    case BC_TELEPEN:
        // Of the types in this group, Code 11 and Telepen keep the ratio list open; it is locked
        // for the others. The list returns to its first entry for the whole group.
        set_enabled("条码比率组合框", type == BC_CODE11 || type == BC_TELEPEN);
        select_item("条码比率组合框", 0);
        if (type == BC_MAIL || type == BC_CODE128_AUTO)
            set_visible("AutoA选择框", true);
        break;
    case BC_CODE93: case BC_CODE93_EXT: case BC_MSI: case BC_POSTNET: case BC_ELEC_SUPERVISION:
    case BC_DRUG_SUPERVISION: ratio_off(); break;
    // The GS1 types gain the box that hides the brackets around the AIs, and the two automatic
    // ones also get the Auto A box.
    case BC_GS1_128A: case BC_GS1_128B: case BC_GS1_128C: case BC_GS1_128_AUTO: case BC_SSCC18: case BC_EAN14:
    case BC_SCC14_GS1: case BC_GS1_128_MULTI:
        set_visible("条码_不显示字符括号选择框", true);
        if (type == BC_GS1_128_AUTO || type == BC_GS1_128_MULTI)
            set_visible("AutoA选择框", true);
        ratio_off();
        break;
    default: break;
    }
}

void load_linear_barcode(const LinearBarcodeProps& b)
{
    // Shows an object's settings on the page. The order matters: the type list is set before
    // fill_linear_barcode_page, which reads it, and ticks that the fill clears are set after it.
    const int32_t type = b.type;
    if (type == BC_ELEC_SUPERVISION) {
        // The code is the last 20 digits and the AI what stands before them (two
        // characters in a whole symbol), so that the two boxes always give the data back.
        const std::size_t ai = b.data.size() >= 20 ? b.data.size() - 20 : std::min<std::size_t>(2, b.data.size());
        // 22 characters split into an AI of 2 and 20 digits, and 24 into 4 and 20. A short text of
        // 15 splits into 2 and 13, and an empty one leaves both boxes empty.
        set_box("条码数字编辑框", b.data.substr(ai));
        // Setting this box fires its text handler, which checks and stores the data, so callers
        // hold ui::UpdatingControls around the load.
        set_box("监管码AI值", b.data.substr(0, ai));
        set_visible("AI值外形框", true);
    } else {
        set_visible("AI值外形框", false);
        set_box("条码数字编辑框", b.data);
    }
    const char* radios[] = {"条码0单选框", "条码90单选框", "条码180单选框", "条码270单选框"};
    // Whatever isn't 0, 90 or 180 is shown as 270, so one of the four buttons ends up chosen.
    const int rotation = b.rotation == 0 ? 0 : b.rotation == 90 ? 1 : b.rotation == 180 ? 2 : 3;
    for (int i = 0; i < 4; ++i)
        set_checked(radios[i], i == rotation);
    if (auto* c = ctl<ColourButton>("条码颜色器1"))
        c->set_colour(b.fore_colour);
    if (auto* c = ctl<ColourButton>("条码颜色器2"))
        c->set_colour(b.back_colour);
    set_checked("条码显示字符选择框", b.show_text);
    if (auto* c = ctl<QComboBox>("条码类型组合框")) {
        // Looked up by symbology code, because the list's order has nothing to do with the
        // numbers.
        const int i = c->findData(type);
        if (i >= 0)
            c->setCurrentIndex(i);
    }
    if (auto* c = ctl<QComboBox>("条码字体组合框")) {
        // The match is exact, so a face isn't mistaken for a longer name that begins the same way.
        int i = c->findText(QString::fromStdString(b.font.face), Qt::MatchExactly);
        if (i < 0 && !b.font.face.empty()) {
            // A face the list lacks is listed, so that applying the page keeps it.
            c->addItem(QString::fromStdString(b.font.face));
            i = c->count() - 1;
        }
        // Reaching the fallback means the object names no face and the list has no empty entry;
        // the page then shows Arial.
        if (i >= 0)
            c->setCurrentIndex(i);
        else
            select_by_prefix(c, "Arial");
    }
    // The search runs from the end, so when two entries stand for the same size the lower one is
    // shown. A size that isn't listed leaves the choice as it was.
    if (auto* c = ctl<QComboBox>("条码字号组合框"))
        for (int i = c->count() - 1; i >= 0; --i)
            if (c->itemData(i).toInt() == b.font.size) {
                c->setCurrentIndex(i);
                break;
            }
    set_checked("字型工具条1_0", b.font.bold);
    set_checked("字型工具条1_1", b.font.italic);
    if (auto* a = ctl<QAction>("字型工具条1_0"))
        a->setChecked(b.font.bold);
    if (auto* a = ctl<QAction>("字型工具条1_1"))
        a->setChecked(b.font.italic);
    set_enabled("条码字号组合框", true);
    const char* aligns[] = {"条码中间对齐", "条码左对齐", "条码右对齐", "条码等宽对齐"};
    // 0, 1 and 2 are centre, left and right; another value is shown as equal width, the last
    // button.
    const int align = b.text_align >= 0 && b.text_align <= 2 ? b.text_align : 3;
    for (int i = 0; i < 4; ++i)
        set_checked(aligns[i], i == align);
    // This resets the start/stop and Auto A ticks and hides several boxes, so the object's values
    // for them have to be set below it.
    fill_linear_barcode_page();
    set_enabled("条码_是否附加字符选择框", true);
    set_enabled("条码_是否分段效果选择框", true);
    set_checked("条码自校验选择框", b.options.check_digit);
    // Hidden for all types first, then shown again in the switch for the types that use it.
    set_visible("支承条外形框", false);
    const EanOptions& e = b.options.ean;
    switch (type) {
    case BC_EAN8: case BC_EAN13: case BC_UPCA: case BC_UPCE: {
        // EAN/UPC symbols take neither extra characters nor segmented text.
        set_enabled("条码_是否附加字符选择框", false);
        set_enabled("条码_是否分段效果选择框", false);
        set_checked("条码静区标记选择框", e.quiet_zone_marks);
        // Loading only shows: a width between the scale steps shows "Auto" and leaves the
        // object's magnification as stored (a new dragged symbol keeps its step).
        const int item = magnification_combo_index(b.options.module_width);
        select_item("条码缩放组合框", item);
        if (item > 0)
            select_item("条码比率组合框", 0);
        set_checked("条码截断条选择框", e.truncated);
        set_checked("条码附加码选择框", e.addon_on);
        set_enabled("条码附加码设置按钮", checked("条码附加码选择框"));
        // The page fill has just set the limit for the main digits, so the add-on is counted once
        // per load: a limit of 13 becomes 15 with a two-digit add-on and 18 with a five-digit one.
        if (e.addon_on)
            if (auto* data = ctl<DataBox>("条码数字编辑框"))
                data->set_limit(data->limit() + (e.addon_five != 0 ? 5 : 2));
        break;
    }
    case BC_ITF14: case BC_SCC14_ITF: case BC_I2OF5:
        set_visible("支承条外形框", true);
        set_checked("条码_显示支承条选择框", b.bearer.show);
        set_enabled("条码_支承条设置按钮", checked("条码_显示支承条选择框"));
        break;
    default: break;
    }
    // Both the width and the type shape this list, so it is rebuilt before the object's ratio is
    // looked up in it.
    fill_ratio_combo(b.options.module_width, type);
    select_by_prefix(ctl<QComboBox>("条码比率组合框"), QString::fromStdString(format_float(b.options.ratio)));
    set_checked("条码显示起终符选择框", b.options.show_start_stop);
    set_box("条码窄单元值", format_float(b.options.module_width));
    set_checked("条码字符位于上方", b.options.text_above);
    set_checked("条码_不显示字符括号选择框", b.hide_ai_brackets);
    if (type == BC_GS1_128_AUTO || type == BC_GS1_128_MULTI)
        set_visible("外形框AutoB", true);
    // 1 stands for Auto A and 2 for Auto B; with another value both boxes are clear.
    set_checked("AutoA选择框", b.options.code128_start == 1);
    set_checked("AutoB选择框", b.options.code128_start == 2);
    {
        // The content section is loaded from a whole shape record, so the barcode is copied into a
        // temporary one with its kind set.
        ShapeRecord content;
        content.kind = OBJ_BARCODE;
        content.barcode = b;
        load_content_section(ContentMember::linear, content);
    }
    set_checked("条码_是否分段效果选择框", b.segment_on);
    set_enabled("条码_是否分段效果按钮", b.segment_on);
    set_checked("条码_是否附加字符选择框", b.extra_on);
    set_enabled("条码_是否附加字符按钮", b.extra_on);
    set_box("条码字符间距", format_float(b.char_spacing));
    set_box("条码条空值", std::to_string(b.bar_adjust));
    set_checked("一维_彩码选择框", b.multicolor.enabled);
    set_enabled("一维_彩码设置按钮", b.multicolor.enabled);
}

// Checks what the data and AI boxes hold and stores it in the selected barcode if it passes. It
// runs on Enter in the data box and on each edit of the AI box. Refused, declined or unchanged
// data leaves the object as it was and adds no undo step.
void check_barcode_data_input()
{
    LabelObject* o = linear_object();
    QLineEdit* data = box("条码数字编辑框");
    if (o == nullptr || data == nullptr)
        return;
    const LinearBarcodeProps& b = o->shape.barcode;
    InputEntry e;
    e.type = b.type;
    e.data_box = data->text().toStdString();
    // Extra characters are checked together with the data, as one text, when they are switched on.
    e.combined = b.extra_on ? b.head_text + e.data_box + b.tail_text : e.data_box;
    e.check_digit_text = input_check_digit_text(b.type, e.data_box, e.combined, b.options.check_digit);
    // A range test that depends on the EAN and UPC constants being numbered next to each other.
    const bool ean = b.type >= BC_EAN8 && b.type <= BC_UPCE;
    const bool checked_digits = ean || b.type == BC_MAIL;
    CheckedDataBoxParts parts;
    if (checked_digits) {
        // The box holds the digits, with or without their check digit, and an EAN/UPC add-on
        // after them; the check digit is computed from the digits before it.
        parts = split_checked_data_box(b.type, e.data_box, b.options.ean.addon_on, b.options.ean.addon_five != 0);
        // From here on the entry holds the digits without their check digit, so that a typed check
        // digit isn't counted as data.
        e.data_box = parts.digits;
        if (ean) {
            // For EAN/UPC the extra characters are left out of the check, and the add-on is passed
            // separately with its own limit of 2 or 5.
            e.combined = parts.digits;
            e.check_digit_text = input_check_digit_text(b.type, parts.digits, parts.digits, b.options.check_digit);
            e.addon = parts.addon;
            if (b.options.ean.addon_on)
                e.addon_max_length = b.options.ean.addon_five != 0 ? 5 : 2;
        } else {
            // The mail type keeps its head and tail text in the combined entry, unlike EAN/UPC.
            e.check_digit_text = input_check_digit_text(b.type, parts.digits, e.combined, b.options.check_digit);
        }
    }
    const InputVerdict v = confirm_linear_input(e);
    if (!v.ok) {
        // Refused data is never stored: the object keeps what it had.
        const ui::MessageIcon icon = v.icon == INPUT_ICON_ERROR     ? ui::MessageIcon::Error
                                     : v.icon == INPUT_ICON_WARNING ? ui::MessageIcon::Warning
                                                                    : ui::MessageIcon::Information;
        // A refusal may hold a length or a character set: the words around it are translated.
        panel_services().show_message(translate_fixed_message(v.message), icon);
        return;
    }
    // The question is asked just when a check digit was typed and is wrong. For EAN-13,
    // 5901234123450 has the digits 590123412345, whose check digit is 7, so the typed 0 raises it;
    // the 12 digits alone don't.
    const bool wrong_check_digit =
        checked_digits && !parts.check_digit.empty() && parts.check_digit != e.check_digit_text;
    if (wrong_check_digit) {
        // A typed check digit that does not fit its digits is the user's to correct: Yes
        // stores the computed one, No stores nothing and leaves the box as typed.
        const std::string question =
            check_digit_question(parts.digits + parts.check_digit, e.check_digit_text);
        if (!call_slot(panel_services().ask_yes_no, "panels::panel_services.ask_yes_no", question))
            return;
    }
    // What is stored is the text the check returned, which may differ from what was typed.
    std::string stored = v.result;
    // The AI box is taken as it stands: cleared while the user edits it, it adds nothing in front
    // of the digits.
    if (b.type == BC_ELEC_SUPERVISION)
        stored = (box("监管码AI值") != nullptr ? box("监管码AI值")->text().toStdString() : std::string()) + stored;
    if (wrong_check_digit) {
        // The corrected number replaces the typed one in the box under the guard, so this isn't
        // handled as a new entry.
        const ui::UpdatingControls guard;
        set_box("条码数字编辑框", stored);
    }
    // Pressing Enter twice doesn't regenerate the symbol again or fill the undo list with equal
    // steps.
    if (stored == b.data)
        return;
    o->shape.barcode.data = stored;
    regenerate_object(painter(), current());
    shell_draw_all_objects();
    push_undo_snapshot();
    show_selection_size();
}

void apply_entered_type_and_data(const std::string& data)
{
    // Takes over the result of the character input window. The type comes from the list on the
    // page and the data from the caller; the page is then loaded from the changed object.
    LabelObject* o = linear_object();
    if (o == nullptr)
        return;
    LinearBarcodeProps& b = o->shape.barcode;
    const int32_t type = chosen_type();
    // With no type chosen the object keeps the one it has.
    if (type > 0)
        b.type = type;
    b.data = data;
    // The window hands over the 20 digits of a supervision code; the AI the page shows
    // stays in front of them, as Enter in the data box stores it, and an empty AI box
    // gives its default, so that the AI box shows the first two characters again.
    if (b.type == BC_ELEC_SUPERVISION && data.size() == 20)
        b.data = supervision_ai() + data;
    // Must be read before the load below, which sets this same tick from the object.
    b.options.check_digit = checked("条码自校验选择框");
    {
        // The page is set up for the new type and shows the data as a load shows it; the
        // object keeps the whole entry, check digit and add-on included.
        const ui::UpdatingControls guard;
        load_linear_barcode(b);
    }
    regenerate_object(painter(), current());
    shell_draw_all_objects();
    push_undo_snapshot();
    show_selection_size();
}

// ---------------------------------------------------------------------------------------------

namespace {

// Which option page shows is the symbology's: the loader and a type change choose it, and
// the module-width handlers take their route from it (page 0 keeps the EAN/UPC scale in
// step). Qt's wheel over a tab row would step to another page, so the wheel there goes on
// to scroll the panel instead.
class WheelLeavesTheOptionPage : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Returning false lets other events, and other objects, be handled as usual.
        if (qobject_cast<QTabBar*>(watched) == nullptr || event->type() != QEvent::Wheel)
            return false;
        // Returning true keeps the tab row from acting on the wheel, and marking the event as
        // ignored makes Qt offer it to the parent widgets. Both are needed: without the first the
        // page would change, without the second the panel wouldn't scroll.
        static_cast<QWheelEvent*>(event)->ignore();
        return true;
    }
};

// Type, data and the supervision code's AI.
void build_linear_data_rows(Form& f, QWidget* inner)
{
    auto* type = new QComboBox(inner);
    // Handlers find a control by this exact name, so a change here has to be made wherever the
    // name is used.
    type->setObjectName("条码类型组合框");
    // The symbology code goes in as item data, where chosen_type and load_linear_barcode look for
    // it.
    for (const BarcodeTypeEntry& t : linear_barcode_type_list())
        type->addItem(q(t.text), t.type);
    reg(type);
    f.add("条码类型:", type);
    auto* data = new DataBox(q("条码数字编辑框"), inner);
    reg(data);
    f.add("条码数据:", row(inner, {data, button(inner, "辅助输入按钮", "...")}));
    auto* ai = new QWidget(inner);
    ai->setObjectName("AI值外形框");
    auto* ail = new QHBoxLayout(ai);
    ail->setContentsMargins(0, 0, 0, 0);
    ail->addWidget(label(ai, "AI值:"));
    // The starting text equals the default that supervision_ai falls back on; the two should be
    // changed together.
    auto* ai_box = new QLineEdit(q("21"), ai);
    ai_box->setObjectName("监管码AI值");
    ail->addWidget(reg(ai_box));
    ail->addStretch(1);
    reg(ai);
    // The row appears when a supervision code is loaded.
    ai->hide();
    f.add(nullptr, ai);
}

// Rotation, colours and the human-readable text: font, size, style, alignment, spacing.
void build_linear_look_rows(Form& f, QWidget* inner)
{
    f.section("旋转:");
    f.add(nullptr, two_columns(inner, {radio(inner, "条码0单选框", "0°"), radio(inner, "条码90单选框", "90°"),
                               radio(inner, "条码180单选框", "180°"), radio(inner, "条码270单选框", "270°")}));
    f.add("前景:", colour_button(inner, "条码颜色器1"));
    f.add("背景:", colour_button(inner, "条码颜色器2", 0xFFFFFF));
    f.add(nullptr, check_box(inner, "条码显示字符选择框", "显示字符"));
    auto* face = new QComboBox(inner);
    face->setObjectName("条码字体组合框");
    // The faces are copied from the font list of another page, so that page must be built earlier
    // for this list to be filled. Without it the list starts empty and load_linear_barcode adds
    // the faces it meets.
    if (auto* faces = ctl<QComboBox>("字体组合框"))
        for (int i = 0; i < faces->count(); ++i)
            face->addItem(faces->itemText(i));
    f.add("字体:", reg(face));
    auto* size = new QComboBox(inner);
    size->setObjectName("条码字号组合框");
    // The size is kept as item data, because the visible text needn't be a number.
    for (const FontSizeItem& item : FONT_SIZE_ITEMS)
        size->addItem(q(item.text), item.points);
    f.add("字号:", reg(size));
    auto* style = new QToolBar(inner);
    style->setObjectName("字型工具条1");
    const char* styles[] = {"B", "I"};
    for (int i = 0; i < 2; ++i) {
        QAction* a = style->addAction(q(styles[i]));
        // The number in the name tells the two actions apart: _0 is bold and _1 is italic, and the
        // load and the handlers depend on that.
        a->setObjectName(QString("字型工具条1_%1").arg(i));
        a->setCheckable(true);
        reg(a);
    }
    f.add(nullptr, reg(style));
    f.add(nullptr, two_columns(inner, {radio(inner, "条码中间对齐", "中间对齐"), radio(inner, "条码左对齐", "左对齐"),
                               radio(inner, "条码右对齐", "右对齐"), radio(inner, "条码等宽对齐", "等宽")}));
    f.add("间距(mm):", number_box(inner, "条码字符间距", "0"));
}

QWidget* build_ean_option_page()
{
    // Created without a parent; addTab gives it to the tab widget, which then owns it.
    auto* ean = new QWidget;
    auto* g = new QGridLayout(ean);
    auto* scale = new QComboBox(ean);
    scale->setObjectName("条码缩放组合框");
    // Position and item data are the same number: 0 is Auto and 1 to 14 are the steps. Entry 4 is
    // therefore 1.00, the scale that reset_linear_page and build_linear_record start from.
    scale->addItem("Auto", 0);
    const char* steps[] = {"0.80", "0.85", "0.90", "1.00", "1.10", "1.20", "1.30",
                           "1.40", "1.50", "1.60", "1.70", "1.80", "1.90", "2.00"};
    for (int i = 0; i < 14; ++i)
        scale->addItem(q(steps[i]), i + 1);
    g->addWidget(label(ean, "缩放系数:"), 0, 0);
    g->addWidget(reg(scale), 0, 1);
    g->addWidget(check_box(ean, "条码静区标记选择框", "显示空白区标记"), 1, 0, 1, 2);
    g->addWidget(check_box(ean, "条码截断条选择框", "截短符号条"), 2, 0, 1, 2);
    g->addWidget(check_box(ean, "条码附加码选择框", "附加码"), 3, 0);
    g->addWidget(button(ean, "条码附加码设置按钮", "设置"), 3, 1);
    g->setRowStretch(4, 1);
    return ean;
}

QWidget* build_general_option_page()
{
    auto* general = new QWidget;
    auto* g = new QGridLayout(general);
    // The box sits in a frame of its own, so hiding the frame hides it together with its border.
    auto* autob = new QGroupBox(general);
    autob->setObjectName("外形框AutoB");
    auto* al = new QHBoxLayout(autob);
    al->addWidget(check_box(autob, "AutoB选择框", "Auto B"));
    reg(autob);
    g->addWidget(autob, 0, 0, 1, 2);
    // Left empty here, since the ratios depend on the width and type; fill_ratio_combo supplies
    // them.
    auto* ratio = new QComboBox(general);
    ratio->setObjectName("条码比率组合框");
    g->addWidget(label(general, "宽窄比率:"), 1, 0);
    g->addWidget(reg(ratio), 1, 1);
    g->addWidget(check_box(general, "条码字符位于上方", "字符在上方"), 2, 0, 1, 2);
    g->addWidget(check_box(general, "条码自校验选择框", "自校验"), 3, 0, 1, 2);
    g->addWidget(check_box(general, "条码显示起终符选择框", "起始、终止符“*”"), 4, 0, 1, 2);
    g->setRowStretch(5, 1);
    return general;
}

QTabWidget* build_linear_option_tabs(QWidget* inner)
{
    auto* options = new QTabWidget(inner);
    options->setObjectName("条码选择夹");
    reg(options);
    QWidget* ean = build_ean_option_page();
    QWidget* general = build_general_option_page();
    // The order of these calls fixes the page numbers used elsewhere: 0 for EAN/UPC and 2 for the
    // general options.
    options->addTab(ean, "EAN/UPC");
    options->addTab(new QWidget, "");
    options->addTab(general, q("选项"));
    options->addTab(new QWidget, "");
    // Pages 1 and 3 hold nothing and have no caption; they keep their indexes, which
    // the module-width handlers read, but show no blank tab.
    options->setTabVisible(1, false);
    options->setTabVisible(3, false);
    // The tab bar is the filter's parent and deletes it along with itself.
    options->tabBar()->installEventFilter(new WheelLeavesTheOptionPage(options->tabBar()));
    options->setCurrentIndex(2);
    return options;
}

// Code 128's start, GS1 brackets, the module width, bar adjustment and bearer bars.
QGroupBox* build_linear_module_group(QWidget* inner)
{
    auto* frame6 = new QGroupBox(inner);
    frame6->setObjectName("外形框6");
    auto* g = new QGridLayout(frame6);
    g->addWidget(check_box(frame6, "AutoA选择框", "Auto A"), 0, 0, 1, 2);
    g->addWidget(check_box(frame6, "条码_不显示字符括号选择框", "不显示字符括号"), 1, 0, 1, 2);
    g->addWidget(label(frame6, "窄单元x值(mil):"), 2, 0);
    g->addWidget(number_box(frame6, "条码窄单元值", "10"), 2, 1);
    g->addWidget(label(frame6, "条空调整:"), 3, 0);
    g->addWidget(number_box(frame6, "条码条空值", "0"), 3, 1);
    // Tick and button share one widget, so the row can be shown or hidden in one step.
    auto* bearer = new QWidget(frame6);
    bearer->setObjectName("支承条外形框");
    auto* bl = new QHBoxLayout(bearer);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->addWidget(check_box(bearer, "条码_显示支承条选择框", "显示支承条:"));
    bl->addWidget(button(bearer, "条码_支承条设置按钮", "设置"));
    reg(bearer);
    g->addWidget(bearer, 4, 0, 1, 2);
    reg(frame6);
    return frame6;
}

// The content area and the text's additions: extra characters, segments, colours.
QGroupBox* build_linear_text_extras_group(QWidget* inner)
{
    auto* frame14 = new QGroupBox(inner);
    frame14->setObjectName("外形框14");
    auto* g = new QGridLayout(frame14);
    // An empty holder, registered under its name so that it can be found later; nothing is put
    // into it here.
    auto* content = new QWidget(frame14);
    content->setObjectName("条码_内容区");
    reg(content);
    g->addWidget(content, 0, 0, 1, 2);
    g->addWidget(check_box(frame14, "条码_是否附加字符选择框", "附加字符"), 1, 0);
    g->addWidget(button(frame14, "条码_是否附加字符按钮", "设置"), 1, 1);
    g->addWidget(check_box(frame14, "条码_是否分段效果选择框", "字符分段"), 2, 0);
    g->addWidget(button(frame14, "条码_是否分段效果按钮", "设置"), 2, 1);
    g->addWidget(check_box(frame14, "一维_彩码选择框", "多彩字符"), 3, 0);
    g->addWidget(button(frame14, "一维_彩码设置按钮", "设置"), 3, 1);
    reg(frame14);
    return frame14;
}

// What a new page shows before any barcode is loaded.
void show_linear_page_defaults()
{
    // The five boxes these buttons belong to start unticked, so the buttons start disabled.
    for (const char* b : {"条码附加码设置按钮", "条码_支承条设置按钮", "条码_是否附加字符按钮", "条码_是否分段效果按钮",
                          "一维_彩码设置按钮"})
        set_enabled(b, false);
    set_checked("条码0单选框", true);
    set_checked("条码中间对齐", true);
    set_checked("条码显示字符选择框", true);
    // These lookups aren't tested for null, so the function must run after all groups are built.
    ctl<QWidget>("支承条外形框")->hide();
    ctl<QWidget>("外形框AutoB")->hide();
    ctl<QWidget>("AutoA选择框")->hide();
    ctl<QWidget>("条码_不显示字符括号选择框")->hide();
}

// Handlers: one control, one pair.
// A check box that sets one flag of the barcode.
void on_flag(const char* name, std::optional<int> LinearPropertyChange::*pair)
{
    // The pointer to member says which flag to set: with &LinearPropertyChange::show_text a click
    // sets show_text to 1 or 0 and leaves the other fields unset. It is captured by value, because
    // the handler outlives this call.
    on_click(name, [pair](bool on) {
        LinearPropertyChange c;
        c.*pair = on ? 1 : 0;
        apply(c);
    });
}

void connect_linear_data_rows()
{
    on_item("条码类型组合框", [](int) { on_type_chosen(); });
    auto* data = ctl<DataBox>("条码数字编辑框");
    // The data is checked on Enter and not on each keystroke, so a half-typed number raises no
    // message.
    QObject::connect(data, &DataBox::enter_pressed, data, [] { check_barcode_data_input(); });
    auto* ai_box = ctl<QLineEdit>("监管码AI值");
    // The AI box has no Enter step and stores as it is edited, so changes made by the page itself
    // have to be told apart through the counter.
    QObject::connect(ai_box, &QLineEdit::textChanged, ai_box, [](const QString&) {
        if (ui::g_updating_controls == 0)
            check_barcode_data_input();
    });
    on_click("辅助输入按钮", [] {
        if (linear_object() != nullptr)
            open_barcode_input_window(shell_main_window());
    });
}

void connect_linear_look_rows()
{
    // The angles and the button names run in step, in the order load_linear_barcode uses for its
    // own buttons.
    const int angles[] = {0, 90, 180, 270};
    const char* radios[] = {"条码0单选框", "条码90单选框", "条码180单选框", "条码270单选框"};
    for (int i = 0; i < 4; ++i) {
        const int angle = angles[i];
        on_click(radios[i], [angle] {
            LinearPropertyChange c;
            c.rotation = angle;
            apply(c);
        });
    }
    for (int i = 0; i < 2; ++i) {
        auto* c = ctl<ColourButton>(i == 0 ? "条码颜色器1" : "条码颜色器2");
        QObject::connect(c, &ColourButton::colour_chosen, c, [i](int32_t colour) {
            LinearPropertyChange ch;
            (i == 0 ? ch.fore_colour : ch.back_colour) = colour;
            apply(ch);
        });
    }
    on_flag("条码显示字符选择框", &LinearPropertyChange::show_text);
    auto* face = ctl<QComboBox>("条码字体组合框");
    // The captured pointer stays valid for as long as the handler is connected, because the list
    // is the connection's context as well.
    on_item("条码字体组合框", [face](int i) {
        LinearPropertyChange c;
        c.font_face = face->itemText(i).toStdString();
        apply(c);
    });
    auto* size = ctl<QComboBox>("条码字号组合框");
    on_item("条码字号组合框", [size](int i) {
        LinearPropertyChange c;
        c.font_size = size->itemData(i).toInt();
        apply(c);
    });
    const char* styles[] = {"字型工具条1_0", "字型工具条1_1"};
    for (int i = 0; i < 2; ++i) {
        auto* a = ctl<QAction>(styles[i]);
        // Qt emits triggered for the user's action and not for setChecked, so loading a bold
        // barcode doesn't apply bold again.
        QObject::connect(a, &QAction::triggered, a, [i](bool on) {
            LinearPropertyChange c;
            (i == 0 ? c.bold : c.italic) = on ? 1 : 0;
            apply(c);
        });
    }
    const char* aligns[] = {"条码中间对齐", "条码左对齐", "条码右对齐", "条码等宽对齐"};
    // The loop index is the stored alignment value: 0 centre, 1 left, 2 right and 3 equal width,
    // as load_linear_barcode reads it.
    for (int i = 0; i < 4; ++i)
        on_click(aligns[i], [i] {
            LinearPropertyChange c;
            c.text_alignment = i;
            apply(c);
        });
    auto* spacing = ctl<NumberBox>("条码字符间距");
    QObject::connect(spacing, &NumberBox::spinner, spacing, [](int d) { on_spacing(d); });
    // Enter is passed on as direction 0, which tidies and applies the typed value without a step.
    QObject::connect(spacing, &NumberBox::enter_pressed, spacing, [] { on_spacing(0); });
}

void connect_linear_options()
{
    on_flag("条码字符位于上方", &LinearPropertyChange::text_above);
    on_flag("条码显示起终符选择框", &LinearPropertyChange::show_start_stop);
    on_flag("条码自校验选择框", &LinearPropertyChange::check_digit);
    on_item("条码比率组合框", [](int i) { on_ratio_chosen(i); });
    // Auto A and Auto B share one field, so at most one can be on. Ticking this one clears the
    // other by code, which emits no clicked signal and so doesn't send a second change. Unticking
    // sends 0.
    on_click("AutoB选择框", [](bool on) {
        LinearPropertyChange c;
        c.code128_start = on ? 2 : 0;
        apply(c);
        if (on)
            set_checked("AutoA选择框", false);
    });
    // The position in the list is sent as the scale, which works because positions and item data
    // are equal there.
    on_item("条码缩放组合框", [](int i) {
        EanOptionChange c;
        c.magnification = i;
        apply_ean(c);
    });
    on_click("条码静区标记选择框", [](bool on) {
        EanOptionChange c;
        c.quiet_zone_marks = on ? 1 : 0;
        apply_ean(c);
    });
    on_click("条码截断条选择框", [](bool on) {
        EanOptionChange c;
        c.truncated = on ? 1 : 0;
        apply_ean(c);
    });
    on_click("条码附加码选择框", [](bool on) { on_addon_box(on); });
    on_click("条码附加码设置按钮", [] { open_addon_code_window(shell_main_window()); });
}

void connect_linear_module_group()
{
    // The counterpart of the Auto B handler, with 1 for this start.
    on_click("AutoA选择框", [](bool on) {
        LinearPropertyChange c;
        c.code128_start = on ? 1 : 0;
        apply(c);
        if (on)
            set_checked("AutoB选择框", false);
    });
    on_flag("条码_不显示字符括号选择框", &LinearPropertyChange::hide_gs1_brackets);
    auto* module = ctl<NumberBox>("条码窄单元值");
    QObject::connect(module, &NumberBox::spinner, module, [](int d) { on_module_spinner(d); });
    QObject::connect(module, &NumberBox::enter_pressed, module, [] { on_module_enter(); });
    auto* bar_space = ctl<NumberBox>("条码条空值");
    QObject::connect(bar_space, &NumberBox::spinner, bar_space, [](int d) { on_bar_space(d); });
    on_click("条码_显示支承条选择框", [](bool on) { on_bearer_box(on); });
    on_click("条码_支承条设置按钮", [] {
        if (linear_object() != nullptr)
            open_bearer_bar_window(shell_main_window());
    });
}

void connect_linear_text_extras_group()
{
    on_click("条码_是否附加字符选择框", [](bool on) { on_additional_box(on); });
    on_click("条码_是否附加字符按钮", [] {
        if (linear_object() != nullptr)
            vardata::open_additional_chars_window(shell_main_window());
    });
    on_click("条码_是否分段效果选择框", [](bool on) { on_segment_box(on); });
    on_click("条码_是否分段效果按钮", [] {
        if (linear_object() != nullptr)
            vardata::open_char_segment_window(shell_main_window());
    });
    on_click("一维_彩码选择框", [](bool on) { on_multicolour_box(on); });
    on_click("一维_彩码设置按钮", [] {
        if (linear_object() == nullptr)
            return;
        // The window lives on the stack and exec blocks until it is closed, so it is gone when the
        // handler returns. It is prepared before it is shown.
        render::MulticolorTextWindow window(shell_main_window());
        window.on_created();
        window.exec();
    });
}

} // namespace

void build_linear_page(QWidget* page)
{
    // Builds the rows from top to bottom, sets the starting state and connects the handlers last,
    // since connecting looks up controls that must already exist.
    QWidget* inner = scrolled(page);
    Form f(inner, 0);
    build_linear_data_rows(f, inner);
    build_linear_look_rows(f, inner);
    f.add(nullptr, build_linear_option_tabs(inner));
    f.add(nullptr, build_linear_module_group(inner));
    f.add(nullptr, build_linear_text_extras_group(inner));
    f.end();
    // Done after the last row is in, so the fit takes account of the whole content.
    fit_to_panel(inner);
    show_linear_page_defaults();

    connect_linear_data_rows();
    connect_linear_look_rows();
    connect_linear_options();
    connect_linear_module_group();
    connect_linear_text_extras_group();
}

void show_module_width_box(const std::string& text) { set_box("条码窄单元值", text); }

void select_scale_entry(int index) { select_item("条码缩放组合框", index); }

void select_ratio_entry(int index) { select_item("条码比率组合框", index); }

std::string addon_data_box_text()
{
    // The text may include check digit and add-on, just as it stands in the box; without the box
    // it is empty.
    QLineEdit* b = box("条码数字编辑框");
    return b != nullptr ? b->text().toStdString() : std::string();
}

float module_box_value() { return static_cast<float>(box_number("条码窄单元值")); }

// Gives callers outside this page the same painter the handlers use, for an object of their
// choice.
void regenerate_linear_object(int index) { regenerate_object(painter(), index); }

} // namespace kv::panels

namespace kv::panels {

// Reads the page into a fresh record and makes it the default style for barcodes. Size, spacing,
// bar adjustment and alignment are fixed starting values and aren't read from the page.
void build_linear_record()
{
    LinearBarcodeProps b;
    b.font.face = "宋体";
    b.font.size = 9;
    b.type = chosen_type();
    b.rotation = checked("条码0单选框") ? 0 : checked("条码90单选框") ? 90 : checked("条码180单选框") ? 180 : 270;
    if (auto* c = ctl<ColourButton>("条码颜色器1"))
        b.fore_colour = c->colour();
    if (auto* c = ctl<ColourButton>("条码颜色器2"))
        b.back_colour = c->colour();
    b.show_text = checked("条码显示字符选择框");
    if (auto* c = ctl<QComboBox>("条码字体组合框"))
        b.font.face = c->currentText().toStdString();
    b.font.size = 9;
    auto* bearer = ctl<QWidget>("条码_支承条设置按钮");
    const bool ean = b.type == BC_EAN13 || b.type == BC_EAN8 || b.type == BC_UPCA || b.type == BC_UPCE;
    // The enabled settings button stands for the bearer-bar tick, since the two are switched
    // together. The ITF-14 types then start with bearer bars shown.
    if (bearer != nullptr && bearer->isEnabled() && (b.type == BC_ITF14 || b.type == BC_SCC14_ITF)) {
        b.bearer = {true, 0, 9, 2};
    } else if (ean) {
        b.options.ean = EanOptions{};
        // Scale index 4 is the 1.00 entry. The box gets the width that belongs to it, so scale and
        // width agree when the width is read below.
        b.options.ean.magnification = 4.0f;
        const ui::UpdatingControls guard;
        set_box("条码窄单元值", format_float(module_width_by_index(4)));
    } else if (b.type == BC_GS1_128_MULTI) {
        b.gs1_layout = "2-14";
    }
    {
        // The width the printer can make, shown where it was typed.
        const ui::UpdatingControls guard;
        // Snapping happens before module_width is read, so the record holds the snapped width. For
        // EAN/UPC it works on the width just put in the box.
        set_box("条码窄单元值", format_float(snap_module_to_printer_dots(
                                           static_cast<float>(box_number("条码窄单元值")))));
    }
    b.options.check_digit = checked("条码自校验选择框");
    if (auto* r = ctl<QComboBox>("条码比率组合框"))
        b.options.ratio = static_cast<float>(read_number(r->currentText().toStdString()));
    b.options.show_start_stop = checked("条码显示起终符选择框");
    b.options.module_width = static_cast<float>(box_number("条码窄单元值"));
    b.options.text_above = checked("条码字符位于上方");
    b.char_spacing = 0.2f;
    b.bar_adjust = 0;
    // Auto A is asked first and wins if both ticks are set; 0 means neither.
    b.options.code128_start = checked("AutoA选择框") ? 1 : checked("AutoB选择框") ? 2 : 0;
    b.content_mode = CONTENT_FIXED;
    b.text_align = BTA_CENTRE;
    const std::string data = box("条码数字编辑框") != nullptr ? box("条码数字编辑框")->text().toStdString() : std::string();
    b.data = data;
    switch (b.type) {
    case BC_ELEC_SUPERVISION:
        // The AI goes in front of the digits, then the case runs on into the next one to share its
        // grouping: four groups of five cover the 20 digits.
        b.data = (box("监管码AI值") != nullptr ? box("监管码AI值")->text().toStdString() : std::string()) + data;
        [[fallthrough]];
    case BC_DRUG_SUPERVISION:
        b.segment_on = true;
        b.segment_rule = "5,5,5,5";
        break;
    case BC_SSCC18:
        b.segment_on = true;
        b.segment_rule = "4,1,7,9,1";
        // The check digit is compulsory for this type, whatever the tick on the page says.
        b.options.check_digit = true;
        break;
    case BC_MAIL:
        b.segment_on = true;
        b.segment_rule = "2,4,4,1";
        b.extra_on = true;
        b.head_text = "SA";
        b.tail_text = "11";
        break;
    case BC_GS1_128_MULTI: b.gs1_layout = "2-14"; break;
    default: break;
    }
    // An empty list makes on_multicolour_box fill in the default colours when the effect is first
    // switched on.
    b.multicolor.colours.clear();
    b.multicolor.range = "-65535";
    // The whole default is replaced, so nothing of the previous style survives.
    designer::g_default_barcode_style = b;
}

void reset_linear_page()
{
    // Covers the whole reset, so no control set here is handled as user input.
    const ui::UpdatingControls guard;
    if (auto* c = ctl<ColourButton>("条码颜色器1"))
        c->set_colour(0);
    if (auto* c = ctl<ColourButton>("条码颜色器2"))
        c->set_colour(static_cast<int32_t>(0xFF000000u));
    // select_by_prefix also makes the selection, and the tests stop at the first hit, so the order
    // of the names is the order of preference.
    if (auto* face = ctl<QComboBox>("条码字体组合框"))
        if (select_by_prefix(face, "OCR-B 10 BT") < 0 && select_by_prefix(face, "OCR-B-10 BT") < 0 &&
            select_by_prefix(face, "Arial") < 0) {
            // Arial is drawn by its stand-in where it is not installed: listed under its
            // own name, the new barcode keeps it, as the page shows, in every UI language.
            face->addItem(QStringLiteral("Arial"));
            face->setCurrentIndex(face->count() - 1);
        }
    if (auto* size = ctl<QComboBox>("条码字号组合框"))
        for (int i = size->count() - 1; i >= 0; --i)
            if (size->itemData(i).toInt() == 9) {
                size->setCurrentIndex(i);
                break;
            }
    set_checked("条码0单选框", true);
    set_checked("条码中间对齐", true);
    // Each stem gives the names of a tick box and its button. The joined string lives until the
    // call ends, so the pointer from c_str stays valid for it.
    for (const char* pair : {"条码_是否分段效果", "条码_是否附加字符"}) {
        set_checked((std::string(pair) + "选择框").c_str(), false);
        set_enabled((std::string(pair) + "按钮").c_str(), false);
    }
    set_checked("一维_彩码选择框", false);
    set_enabled("一维_彩码设置按钮", false);
    // Button and tick are switched on together, because build_linear_record reads the button's
    // state to decide on bearer bars.
    set_enabled("条码_支承条设置按钮", true);
    set_checked("条码_显示支承条选择框", true);
    set_checked("条码附加码选择框", false);
    set_enabled("条码附加码设置按钮", false);
    // Entry 4 is the scale 1.00, the same index build_linear_record stores as the magnification.
    select_item("条码缩放组合框", 4);
    select_item("条码比率组合框", 0);
    set_checked("AutoA选择框", false);
    set_checked("AutoB选择框", false);
    // Without a chosen type there is no sample to show, and the data box keeps its text.
    const int32_t type = chosen_type();
    if (type > 0)
        set_box("条码数字编辑框", sample_barcode_data(type));
}

} // namespace kv::panels
