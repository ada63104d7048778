/*
 * Builds, wires, resets and loads the content section of the property panel for four object kinds,
 * each described by a table of control names. A click or an edit runs a handler that looks up the
 * current object again, writes into its shape record and pushes an undo snapshot when something
 * differs. Text objects pass most settings to apply_text_content_settings; the other kinds are
 * written through the pointers of content_of. build_content_section creates the controls that
 * resetting and loading look up by name. Text handlers return at once while
 * ui::g_updating_controls is nonzero, so a box filled by the program is not stored as an edit.
 */
#include "panels/content_page.h"

#include "panels/linear_page.h"
#include "panels/numbers.h"
#include "panels/page_form.h"
#include "panels/panel_state.h"
#include "panels/property_panel.h"
#include "panels/widgets.h"
#include "barcode/linear/input_rules.h"
#include "data/counting.h"
#include "data/links.h"
#include "datasource/source_panel.h"
#include "designer/designer_state.h"
#include "document/barcode_types.h"
#include "document/globals.h"
#include "document/label_document.h"
#include "platform/text/shell_services.h"
#include "platform/text/ui_text.h"
#include "platform/ui/ui_state.h"
#include "vardata/core/serial_counter.h"
#include "vardata/windows/window_links.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProxyStyle>
#include <QRadioButton>
#include <QStyleFactory>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace kv::panels {

namespace {

using namespace page_form;

// Tabs with half the style's room beside their captions: the barcode content rows of three
// tabs then fit the property bar whole in every UI language, where the style's own room
// would leave them scrolling behind arrows.
class CompactTabStyle : public QProxyStyle {
public:
    // QProxyStyle takes ownership of the style it wraps, so a new one is created under the
    // application style's name. Wrapping QApplication::style() itself would hand over the object
    // the whole application shares.
    CompactTabStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        const int value = QProxyStyle::pixelMetric(metric, option, widget);
        // Whole-number halving of this one metric: 24 pixels become 12, and 25 become 12 too.
        // Other metrics pass through unchanged.
        return metric == PM_TabBarTabHSpace ? value / 2 : value;
    }
};

constexpr const char* kDigits = "0123456789";

// The position in this list is the style number: on_serial_style stores the activated index as it
// is. Moving an entry would give stored labels another style.
const char* const kSerialStyles[] = {"10进制(0～9)", "16进制(0～9,A～F)", "26个字母(A～Z)", "36进制(数字+字母)",
                                     "32进制(去除I,L,O,Q)", "32进制(去除I,O,Q,U)", "34进制(去除I,O)", "自定义"};

// The names of one member's controls; nullptr where the member has none.
struct Names {
    int kind;
    const char* area;
    const char* fixed;
    const char* field;
    const char* serial;
    const char* date;
    const char* time;
    const char* prompt;
    const char* tabs;
    // Tab indices, which have to match the order of the addTab calls in build_content_section. -1
    // stands for a page the member does not have.
    int field_page, prompt_page, serial_page;
    const char* source;
    const char* fields;
    const char* prompt_box;
    const char* length_box;
    const char* style;
    const char* table;
    const char* up;
    const char* down;
    const char* step;
    const char* threshold_check;
    const char* threshold_box;
    const char* after_print;
    const char* serial_group;
    // The number under which this kind stores prompt input. It differs between kinds, and
    // canonical_mode maps it back when a record is loaded.
    int32_t prompt_mode;
};

// Pages 3, 4 and 0 are the field, prompt and serial tabs. The date and time tabs, 1 and 2, have no
// entry here; on_text_date_or_time and load_content_section use their numbers directly.
const Names kText{OBJ_TEXT, "高级文字_内容区", "高级_固定单选框1", "高级_数据源文本单选框5", "高级_流水号文本单选框2",
                  "高级_日期文本单选框3", "高级_时间文本单选框4", "高级_打印输入单选框6", "高级文字选择夹", 3, 4, 0,
                  "高级文字_数据源组合框", "高级文字_字段组合框", "高级文字_提示说明文字框", "高级文字_限制长度文字框",
                  "高级文字_流水样式组合框", "文字码表编辑框", "高级文字_递增单选框", "高级文字_递减单选框",
                  "高级文字_增减量框", "高级文字_阈值选择框", "高级阈值框", "打印后更新选择框_高级文字", "流水号设置:",
                  CONTENT_PROMPT};
// A paragraph has no serial numbers. Its null style name is what build_content_section and
// reset_content_section test before they touch the serial controls.
const Names kParagraph{OBJ_PARAGRAPH, "段落_内容区", "段落_固定单选框", "段落_数据库单选框", nullptr, nullptr, nullptr,
                       "段落_打印输入单选框", "段落_高级选择夹", 0, 1, -1, "段落_数据源组合框", "段落_字段组合框",
                       "段落_提示说明文字框", "段落_限制长度文字框", nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr, nullptr, CONTENT_PROMPT_PARAGRAPH};
const Names kLinear{OBJ_BARCODE, "条码_内容区", "条码_固定单选框", "条码_数据库单选框", "条码_流水号单选框", nullptr,
                    nullptr, "条码_打印输入单选框", "高级选择夹条码", 0, 1, 2, "条码数据源组合框", "条码字段组合框",
                    "条码_提示说明文字框", "条码_限制长度文字框", "条码_流水样式组合框", "条码码表编辑框",
                    "条码_递增单选框", "条码_递减单选框", "条码_增减量框", "条码_阈值选择框", "条码阈值框",
                    "打印后更新选择框_条码", "流水条码设置:", CONTENT_PROMPT_BARCODE};
const Names k2D{OBJ_2D_BARCODE, "二维_内容区", "二维_条码_固定单选框", "二维_条码_数据库单选框", "二维_条码_流水号单选框",
                nullptr, nullptr, "二维_条码_打印输入单选框", "二维_高级选择夹2", 0, 1, 2, "二维_条码数据源组合框",
                "二维_条码字段组合框", "二维_条码_提示说明文字框", "二维_条码_限制长度文字框", "二维_条码_流水样式组合框",
                "二维条码码表编辑框", "二维_条码_递增单选框", "二维_条码_递减单选框", "二维_条码_增减量框",
                "二维条码_阈值选择框", "二维条码阈值框", "打印后更新选择框_二维条码", "流水条码设置:",
                CONTENT_PROMPT_BARCODE};

// The result refers to a constant that lives as long as the program, which is why the signal
// lambdas may keep its address. A value outside the first three members gets the 2D barcode table.
const Names& names_of(ContentMember m)
{
    switch (m) {
    case ContentMember::text: return kText;
    case ContentMember::paragraph: return kParagraph;
    case ContentMember::linear: return kLinear;
    default: return k2D;
    }
}

// The content fields of a record, as the member's kind holds them.
struct Content {
    int32_t* mode = nullptr;
    FieldBinding* binding = nullptr;
    // Null for a paragraph, so it may be used only on paths that exclude that kind.
    SerialSettings* serial = nullptr;
    PromptSettings* prompt = nullptr;
};

// The pointers lead into the record passed in: writing through them changes that record, and they
// must not outlive it. An unknown kind gives null in every field, which load_content_section
// detects by the mode pointer.
Content content_of(ShapeRecord& s, int kind)
{
    switch (kind) {
    case OBJ_TEXT: return {&s.text.content_mode, &s.text.binding, &s.text.serial, &s.text.prompt};
    case OBJ_PARAGRAPH: return {&s.paragraph.content_mode, &s.paragraph.binding, nullptr, &s.paragraph.prompt};
    case OBJ_BARCODE: return {&s.barcode.content_mode, &s.barcode.binding, &s.barcode.serial, &s.barcode.prompt};
    case OBJ_2D_BARCODE:
        return {&s.barcode_2d.content_mode, &s.barcode_2d.binding, &s.barcode_2d.serial, &s.barcode_2d.prompt};
    default: return {};
    }
}

// A stored mode as the text page numbers them; a value the kind does not know is fixed.
int32_t canonical_mode(int kind, int32_t mode)
{
    // The two other prompt numbers, for paragraphs and barcodes, both come out as CONTENT_PROMPT,
    // so load_content_section needs only one switch. The range test for text relies on its modes
    // lying without a gap between CONTENT_FIXED and CONTENT_PROMPT.
    switch (kind) {
    case OBJ_TEXT: return mode >= CONTENT_FIXED && mode <= CONTENT_PROMPT ? mode : CONTENT_FIXED;
    case OBJ_PARAGRAPH:
        return mode == CONTENT_FIELD ? CONTENT_FIELD : mode == CONTENT_PROMPT_PARAGRAPH ? CONTENT_PROMPT : CONTENT_FIXED;
    default:
        return mode == CONTENT_FIELD || mode == CONTENT_SERIAL ? mode
               : mode == CONTENT_PROMPT_BARCODE                ? CONTENT_PROMPT
                                                               : CONTENT_FIXED;
    }
}

// The current object when it is of the member's kind and takes changes.
LabelObject* member_object(const Names& n)
{
    LabelObject* o = editable_current_object();
    // The kind test keeps a handler from writing, say, barcode fields into a text object's record
    // when the selection is of another kind.
    return o != nullptr && o->shape.kind == n.kind ? o : nullptr;
}

void redraw() { shell_draw_all_objects(); }
void snapshot() { push_undo_snapshot(); }

QTabWidget* tabs_of(const Names& n) { return ctl<QTabWidget>(n.tabs); }
// Handlers use this to tell whether a mode is already chosen. isHidden reports only an explicit
// hide, so the answer does not change when merely a parent widget is out of sight.
bool tabs_shown_on(const Names& n, int page)
{
    QTabWidget* t = tabs_of(n);
    return t != nullptr && !t->isHidden() && t->currentIndex() == page;
}
void show_tabs(const Names& n, int page)
{
    if (QTabWidget* t = tabs_of(n)) {
        t->setCurrentIndex(page);
        t->show();
    }
}
void hide_tabs(const Names& n)
{
    if (QTabWidget* t = tabs_of(n))
        t->hide();
}

// Puts the source back to its first entry and shows no field, but leaves the field list filled.
// Only the controls change; the object's binding is not touched.
void reset_binding_combos(const Names& n)
{
    select_item(n.source, 0);
    if (auto* f = ctl<QComboBox>(n.fields))
        f->setCurrentIndex(-1);
}

int32_t box_whole(const char* name) { return truncate_to_int(box_number(name)); }
std::string box_text(const char* name)
{
    QLineEdit* b = box(name);
    return b != nullptr ? b->text().toStdString() : std::string();
}
// A negative entry becomes 0, which the prompt page explains as no limit: -5 gives 0, 12 stays 12.
int32_t length_limit(const char* name) { return std::max(0, box_whole(name)); }

// Shows the stored threshold (2 at the least) and stores what is shown.
int32_t shown_threshold(const Names& n, int32_t stored)
{
    // A stored 0 or 1 comes out as 2, while 50 stays 50. The caller has to write the result back
    // into the record.
    const int32_t t = stored > 2 ? stored : 2;
    {
        // Without the guard the textChanged signal would run on_threshold_text, which stores and
        // snapshots by itself, in the middle of the caller's own change.
        const ui::UpdatingControls guard;
        set_box(n.threshold_box, std::to_string(t));
    }
    return t;
}

// An editor that is hidden or empty is left as it is and gives false. Callers take true as a
// reason to redraw, because the paragraph has been reflowed.
bool close_paragraph_editor()
{
    auto* e = ctl<QTextEdit>("文字编辑框");
    if (e == nullptr || !e->isVisible() || e->toPlainText().isEmpty())
        return false;
    g_property_panel.reflow_paragraph();
    e->hide();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Mode radios

void on_text_fixed()
{
    // The controls are changed before the object is looked up, so they follow the clicked radio
    // even when no editable text object is selected. The same order is used in the other text
    // modes.
    reset_binding_combos(kText);
    hide_tabs(kText);
    LabelObject* o = member_object(kText);
    if (o == nullptr || o->shape.text.content_mode == CONTENT_FIXED)
        return;
    o->shape.text.content_mode = CONTENT_FIXED;
    redraw();
    snapshot();
}

void on_text_serial()
{
    reset_binding_combos(kText);
    show_tabs(kText, 0);
    LabelObject* o = member_object(kText);
    // Clicking the radio of a text that already counts has no effect on the object: its threshold
    // and step are left alone and no undo step is made.
    if (o == nullptr || o->shape.text.content_mode == CONTENT_SERIAL)
        return;
    SerialSettings& s = o->shape.text.serial;
    o->shape.text.content_mode = CONTENT_SERIAL;
    set_checked(kText.threshold_check, s.threshold_on);
    s.threshold = shown_threshold(kText, s.threshold);
    // Reads the check box back, so it has to follow the set_checked above.
    set_enabled(kText.threshold_box, checked(kText.threshold_check));
    // The step comes from the record here, not from the box: a stored 5 stays 5, and a stored 0
    // becomes 1.
    if (s.step <= 0)
        s.step = 1;
    redraw();
    snapshot();
}

// Serves both the date and the time radio. It fills the style list first and then stores the mode
// with the style that the list shows; a list with no selection gives -1, which is stored as 0.
void on_text_date_or_time(bool date)
{
    reset_binding_combos(kText);
    show_tabs(kText, date ? 1 : 2);
    auto* combo = ctl<QComboBox>(date ? "日期样式组合框" : "时间样式组合框");
    if (combo == nullptr)
        return;
    if (date)
        vardata::fill_date_style_combo(shell_main_window(), combo);
    else
        vardata::fill_time_style_combo(shell_main_window(), combo);
    LabelObject* o = member_object(kText);
    if (o == nullptr)
        return;
    TextProps& t = o->shape.text;
    // Compared after the writes, so that clicking the active radio again neither redraws nor adds
    // an undo step.
    const TextProps before = t;
    t.content_mode = date ? CONTENT_DATE : CONTENT_TIME;
    (date ? t.date.style : t.time.style) = std::max(0, combo->currentIndex());
    if (t == before)
        return;
    redraw();
    snapshot();
}

void on_text_prompt()
{
    reset_binding_combos(kText);
    show_tabs(kText, 4);
    LabelObject* o = member_object(kText);
    if (o == nullptr)
        return;
    TextProps& t = o->shape.text;
    const TextProps before = t;
    t.content_mode = CONTENT_PROMPT;
    // The object takes what the boxes show at this moment, replacing the prompt text and limit it
    // held before.
    t.prompt.prompt_text = box_text(kText.prompt_box);
    t.prompt.max_length = length_limit(kText.length_box);
    if (t == before)
        return;
    redraw();
    snapshot();
}

void on_paragraph_fixed()
{
    reset_binding_combos(kParagraph);
    LabelObject* o = member_object(kParagraph);
    QTabWidget* t = tabs_of(kParagraph);
    // Hidden tabs alone or a fixed mode alone are not enough to stop here. The database radio
    // shows the tabs while the mode is still fixed, and coming back from there must hide them
    // again.
    if (o == nullptr || ((t == nullptr || t->isHidden()) && o->shape.paragraph.content_mode == CONTENT_FIXED))
        return;
    hide_tabs(kParagraph);
    o->shape.paragraph.content_mode = CONTENT_FIXED;
    close_paragraph_editor();
    redraw();
    snapshot();
}

void on_paragraph_field()
{
    // Only the page is shown here; the mode changes in on_field_chosen, once a field is picked.
    // Stopping when the page is already up keeps a second click from resetting the source and
    // emptying the field list.
    if (member_object(kParagraph) == nullptr || tabs_shown_on(kParagraph, 0))
        return;
    show_tabs(kParagraph, 0);
    select_item(kParagraph.source, 0);
    if (auto* f = ctl<QComboBox>(kParagraph.fields)) {
        f->clear();
        f->setEnabled(true);
    }
}

void on_paragraph_prompt()
{
    reset_binding_combos(kParagraph);
    LabelObject* o = member_object(kParagraph);
    // While the page is up, the boxes are stored as they are typed, so a second click has nothing
    // to take over.
    if (o == nullptr || tabs_shown_on(kParagraph, 1))
        return;
    show_tabs(kParagraph, 1);
    ParagraphProps& p = o->shape.paragraph;
    const ParagraphProps before = p;
    p.content_mode = CONTENT_PROMPT_PARAGRAPH;
    p.prompt.prompt_text = box_text(kParagraph.prompt_box);
    p.prompt.max_length = length_limit(kParagraph.length_box);
    const bool closed = close_paragraph_editor();
    // Closing the editor counts as a change of its own: redraw and snapshot then follow even if
    // the properties compare equal.
    if (p == before && !closed)
        return;
    redraw();
    snapshot();
}

void on_barcode_fixed(const Names& n)
{
    reset_binding_combos(n);
    QTabWidget* t = tabs_of(n);
    // Has to be read before hide_tabs, after which the tabs are hidden in every case. It separates
    // a repeated click from a return from the database page, where the mode may still be fixed.
    const bool was_hidden = t == nullptr || t->isHidden();
    // The tabs follow the chosen mode also when there is no object to change.
    hide_tabs(n);
    LabelObject* o = member_object(n);
    if (o == nullptr)
        return;
    Content c = content_of(o->shape, n.kind);
    if (was_hidden && *c.mode == CONTENT_FIXED)
        return;
    *c.mode = CONTENT_FIXED;
    redraw();
    snapshot();
}

void on_barcode_field(const Names& n)
{
    // The object keeps its mode until on_field_chosen binds it to a field, so opening the page and
    // leaving it again costs no undo step.
    if (!tabs_shown_on(n, n.field_page))
        show_tabs(n, n.field_page);
}

void on_barcode_serial(const Names& n)
{
    reset_binding_combos(n);
    // Read before show_tabs, which would make the answer true each time. If the page was already
    // up, the object is left as it is.
    const bool shown = tabs_shown_on(n, n.serial_page);
    show_tabs(n, n.serial_page);
    LabelObject* o = member_object(n);
    if (o == nullptr || shown)
        return;
    // The whole record is copied, so one comparison at the end covers mode, style, step and
    // threshold together.
    const ShapeRecord before = o->shape;
    Content c = content_of(o->shape, n.kind);
    SerialSettings& s = *c.serial;
    *c.mode = CONTENT_SERIAL;
    auto* style = ctl<QComboBox>(n.style);
    s.style = style != nullptr ? std::max(0, style->currentIndex()) : SERIAL_DEC;
    // The step box shows 1 at the least; a serial that does not move is no serial.
    const int32_t step = box_whole(n.step);
    // A box value of 3 is taken as it is. A box value of 0 keeps a stored step of 5, and gives 1
    // if the stored step is 0 too.
    s.step = step > 0 ? step : std::max<int32_t>(1, s.step);
    set_checked(n.threshold_check, s.threshold_on);
    s.threshold = shown_threshold(n, s.threshold);
    set_enabled(n.threshold_box, checked(n.threshold_check));
    if (o->shape == before)
        return;
    snapshot();
    redraw();
}

void on_barcode_prompt(const Names& n)
{
    reset_binding_combos(n);
    const bool shown = tabs_shown_on(n, n.prompt_page);
    // Linear barcodes alone have this step. It runs only when the page is about to open, and
    // before the length box is read into the record below.
    if (n.kind == OBJ_BARCODE && !shown)
        set_prompt_limit_for_type();
    show_tabs(n, n.prompt_page);
    LabelObject* o = member_object(n);
    if (o == nullptr || shown)
        return;
    const ShapeRecord before = o->shape;
    Content c = content_of(o->shape, n.kind);
    *c.mode = n.prompt_mode;
    c.prompt->prompt_text = box_text(n.prompt_box);
    c.prompt->max_length = length_limit(n.length_box);
    if (o->shape == before)
        return;
    snapshot();
    redraw();
}

// ---------------------------------------------------------------------------------------------
// Data-source and field combos

void on_source_chosen(const Names& n, int item)
{
    // Objects are numbered from 1 to size(), so 0 or less means that nothing is selected. This
    // test does not ask whether the object may be changed; member_object does that further down.
    const int32_t index = designer::selected_index();
    if (index <= 0 || index > g_objects.size())
        return;
    auto* source = ctl<QComboBox>(n.source);
    auto* fields = ctl<QComboBox>(n.fields);
    if (source == nullptr || fields == nullptr)
        return;
    // Entry 0 is the one for no connection, added first in source_page. Any other entry leads only
    // to a new field list.
    if (item != 0) {
        // Only the field list changes; the object takes the source with its field.
        fill_field_combo(source->itemText(item).toStdString(), fields);
        return;
    }
    fields->clear();
    fields->setEnabled(true);
    LabelObject* o = member_object(n);
    if (n.kind == OBJ_PARAGRAPH) {
        if (auto* seg = ctl<QAbstractButton>("段落_是否分段效果选择框")) {
            seg->setChecked(false);
            seg->setEnabled(false);
        }
    }
    const ShapeRecord before = o != nullptr ? o->shape : ShapeRecord{};
    if (o != nullptr) {
        Content c = content_of(o->shape, n.kind);
        // Worked out before the names are cleared, since afterwards a bound object could not be
        // told from an unbound one and the redraw would be missed.
        const bool bound = !c.binding->source_name.empty() || *c.mode == CONTENT_FIELD;
        // A text without a source is left alone, so a serial or date text keeps its mode. Barcodes
        // fall back to fixed only from field mode: a barcode that counts goes on counting, and
        // just its binding is emptied.
        if (n.kind != OBJ_TEXT || !c.binding->source_name.empty()) {
            // No source, no field: a bound object goes back to its own content.
            if (*c.mode == CONTENT_FIELD || n.kind == OBJ_TEXT || n.kind == OBJ_PARAGRAPH)
                *c.mode = CONTENT_FIXED;
            c.binding->source_name.clear();
            c.binding->field_name.clear();
            if (n.kind == OBJ_TEXT) {
                c.binding->field_position = 0;
                c.binding->aux_flag = false;
            }
            if (bound)
                redraw();
        }
    }
    if (n.kind == OBJ_PARAGRAPH && close_paragraph_editor())
        redraw();
    // The lookup may have given no object, in which case only the controls were changed and there
    // is nothing to undo.
    if (o != nullptr && !(o->shape == before))
        snapshot();
}

void on_field_chosen(const Names& n, int item)
{
    LabelObject* o = member_object(n);
    auto* source = ctl<QComboBox>(n.source);
    auto* fields = ctl<QComboBox>(n.fields);
    if (o == nullptr || source == nullptr || fields == nullptr || item < 0 || item >= fields->count())
        return;
    const std::string name = source->currentText().toStdString();
    // The row in the combo is not the column of the source, because columns with empty names are
    // left out of the list. A negative result means that the source or the column can't be found,
    // and the object then stays as it was.
    const int32_t position = chosen_field_position(source, fields, item);
    if (position < 0)
        return;
    const ShapeRecord before = o->shape;
    Content c = content_of(o->shape, n.kind);
    *c.mode = CONTENT_FIELD;
    c.binding->source_name = name;
    c.binding->field_name = fields->itemText(item).toStdString();
    c.binding->field_position = position;
    // Picking the field that is already bound changes nothing and so adds no undo step.
    if (o->shape == before)
        return;
    redraw();
    snapshot();
}

// ---------------------------------------------------------------------------------------------
// Prompt, length, date and time boxes

// One content setting from a control: a text object goes through the text page's
// apply, which compares and snapshots; the others store it when it differs, with
// one undo step.
template <class T, class Member>
void store_content_value(const Names& n, std::optional<T> TextContentChange::*change, const T& value, Member member)
{
    // Only the one optional named by the member pointer is set, so the apply function receives a
    // single setting and the rest stay empty.
    if (n.kind == OBJ_TEXT) {
        TextContentChange c;
        c.*change = value;
        apply_text_content_settings(c);
        return;
    }
    LabelObject* o = member_object(n);
    if (o == nullptr)
        return;
    // The Content passed to member is a temporary, but the reference that comes back leads through
    // its pointer into the object's record, so it stays valid after the temporary is gone.
    T& stored = member(content_of(o->shape, n.kind));
    if (stored == value)
        return;
    stored = value;
    snapshot();
}

void on_prompt_text(const Names& n)
{
    if (ui::g_updating_controls != 0)
        return;
    store_content_value(n, &TextContentChange::prompt, box_text(n.prompt_box),
                        [](Content c) -> std::string& { return c.prompt->prompt_text; });
}

void on_length_text(const Names& n)
{
    if (ui::g_updating_controls != 0)
        return;
    store_content_value(n, &TextContentChange::max_length, length_limit(n.length_box),
                        [](Content c) -> int32_t& { return c.prompt->max_length; });
}

// A box whose up and down buttons step its whole number within [low, high].
void wire_stepper(const char* name, int low, int high)
{
    auto* b = ctl<NumberBox>(name);
    if (b == nullptr)
        return;
    QObject::connect(b, &NumberBox::spinner, b, [b, low, high](int d) {
        // Counted in 64 bits, so a step up from the largest int can't overflow before the clamp.
        // With a range of 1 to 10, stepping up from 10 gives 11 and then 10; a typed 50 stepped
        // down gives 49 and then 10.
        const int64_t v = static_cast<int64_t>(truncate_to_int(read_number(b->text().toStdString()))) + (d > 0 ? 1 : -1);
        // setText emits textChanged, so the box's own text handler stores the new number; nothing
        // needs to be stored here.
        b->setText(QString::number(std::clamp<int64_t>(v, low, high)));
    });
}

// ---------------------------------------------------------------------------------------------
// Serial controls

void on_serial_style(const Names& n, int item)
{
    QLineEdit* table = box(n.table);
    if (n.kind == OBJ_TEXT) {
        TextContentChange c;
        c.serial_style = item;
        apply_text_content_settings(c);
        LabelObject* o = member_object(n);
        // Tests the stored style, not item, so the digits go into the object only if it really
        // holds the custom style after the apply.
        if (o != nullptr && o->shape.text.serial.style == SERIAL_CUSTOM) {
            // Setting the table's text would otherwise run on_code_table_text and store the table
            // a second time as an edit.
            const ui::UpdatingControls guard;
            if (table != nullptr)
                table->setText(kDigits);
            o->shape.text.serial.code_table = kDigits;
        }
        set_code_table_text(table, item);
        return;
    }
    LabelObject* o = member_object(n);
    if (o == nullptr)
        return;
    SerialSettings& s = *content_of(o->shape, n.kind).serial;
    // Such types take the decimal or the custom style. Custom is let through because
    // on_code_table_text then limits its table to digits.
    if (n.kind == OBJ_BARCODE && decimal_only_type(o->shape.barcode.type) && item != SERIAL_DEC &&
        item != SERIAL_CUSTOM) {
        panel_services().show_message(text::ui_text("当前条码类型只能采用10进制(0～9)的样式！"), ui::MessageIcon::Warning);
        if (auto* c = ctl<QComboBox>(n.style)) {
            const QSignalBlocker block(c);
            // The user's choice is already showing, so the list is put back to the stored style,
            // or to the first entry if the stored number is outside the list.
            c->setCurrentIndex(s.style >= 0 && s.style < c->count() ? s.style : 0);
        }
        return;
    }
    // Custom starts from the ten digits each time it is chosen, replacing an earlier table. The
    // comparison below covers both style and table, so choosing the same style again may still
    // count as a change.
    const SerialSettings before = s;
    s.style = item;
    if (item == SERIAL_CUSTOM) {
        const ui::UpdatingControls guard;
        if (table != nullptr)
            table->setText(kDigits);
        s.code_table = kDigits;
    }
    set_code_table_text(table, item);
    if (!(s == before))
        snapshot();
}

void on_code_table_text(const Names& n)
{
    if (ui::g_updating_controls != 0)
        return;
    QLineEdit* table = box(n.table);
    if (table == nullptr)
        return;
    const std::string text = table->text().toStdString();
    // An empty table, or one of spaces only, can't produce a number. It is not stored, the object
    // keeps its last table, and the focus goes to the box for the user to go on typing.
    if (text.find_first_not_of(' ') == std::string::npos) {
        table->setFocus();
        return;
    }
    LabelObject* o = member_object(n);
    if (o == nullptr)
        return;
    // For a digits-only type, 0123 passes and 01A is refused with a message. The refused text
    // stays in the box, but the object is not changed.
    if (n.kind == OBJ_BARCODE && decimal_only_type(o->shape.barcode.type) &&
        text.find_first_not_of(kDigits) != std::string::npos) {
        panel_services().show_message(text::ui_text("当前条码类型只能采用0～9的字符！"), ui::MessageIcon::Warning);
        table->setFocus();
        return;
    }
    if (n.kind == OBJ_TEXT) {
        TextContentChange c;
        // Typing a table implies the custom style, so both settings go together.
        c.serial_style = SERIAL_CUSTOM;
        c.code_table = text;
        apply_text_content_settings(c);
        return;
    }
    SerialSettings& s = *content_of(o->shape, n.kind).serial;
    if (s.style == SERIAL_CUSTOM && s.code_table == text)
        return;
    s.style = SERIAL_CUSTOM;
    s.code_table = text;
    snapshot();
}

void on_direction(const Names& n, int32_t direction)
{
    store_content_value(n, &TextContentChange::direction, direction,
                        [](Content c) -> int32_t& { return c.serial->direction; });
}

void on_step_text(const Names& n)
{
    if (ui::g_updating_controls != 0)
        return;
    const int32_t step = box_whole(n.step);
    if (n.kind == OBJ_TEXT) {
        TextContentChange c;
        c.step = step;
        apply_text_content_settings(c);
        return;
    }
    LabelObject* o = member_object(n);
    // A step of 0 or less would print one number on every label: it is not stored.
    if (o == nullptr || step <= 0)
        return;
    SerialSettings& s = *content_of(o->shape, n.kind).serial;
    if (s.step == step)
        return;
    s.step = step;
    snapshot();
}

void on_threshold_check(const Names& n, bool on)
{
    set_enabled(n.threshold_box, on);
    // Ticking or clearing the box stores the number beside it as well, so the threshold in force
    // is the one on show.
    const int32_t threshold = box_whole(n.threshold_box);
    if (n.kind == OBJ_TEXT) {
        TextContentChange c;
        c.threshold_on = on ? 1 : 0;
        c.threshold = threshold;
        apply_text_content_settings(c);
        return;
    }
    LabelObject* o = member_object(n);
    if (o == nullptr)
        return;
    SerialSettings& s = *content_of(o->shape, n.kind).serial;
    if (s.threshold_on == on && s.threshold == threshold)
        return;
    s.threshold_on = on;
    s.threshold = threshold;
    snapshot();
}

void on_threshold_text(const Names& n)
{
    if (ui::g_updating_controls != 0)
        return;
    store_content_value(n, &TextContentChange::threshold, box_whole(n.threshold_box),
                        [](Content c) -> int32_t& { return c.serial->threshold; });
}

void on_after_print(const Names& n, bool on)
{
    LabelObject* o = member_object(n);
    if (o == nullptr)
        return;
    SerialSettings& s = *content_of(o->shape, n.kind).serial;
    // An unchanged setting adds no undo step. There is no redraw either, only the snapshot.
    if (s.update_after_print == on)
        return;
    s.update_after_print = on;
    snapshot();
}

// ---------------------------------------------------------------------------------------------
// Building

QWidget* page_of(std::initializer_list<std::pair<const char*, QWidget*>> rows)
{
    // A row with no widget is a heading across both columns, a row with no caption is a widget
    // across both, and a full row puts the caption beside its widget.
    auto* page = new QWidget;
    auto* g = new QGridLayout(page);
    g->setContentsMargins(4, 4, 4, 4);
    int r = 0;
    for (const auto& [caption, w] : rows) {
        if (w == nullptr) {
            g->addWidget(new QLabel(q(caption), page), r++, 0, 1, 2);
            continue;
        }
        // The rows' widgets are created without a parent; from here the page owns them and deletes
        // them with itself.
        w->setParent(page);
        if (caption != nullptr) {
            g->addWidget(new QLabel(q(caption), page), r, 0);
            g->addWidget(w, r++, 1);
        } else {
            g->addWidget(w, r++, 0, 1, 2);
        }
    }
    // The empty row after the last one takes all spare height, which keeps the real rows together
    // at the top.
    g->setRowStretch(r, 1);
    return page;
}

const char* wizard_button_name(int kind)
{
    switch (kind) {
    case OBJ_TEXT: return "数据源向导按钮_文字";
    case OBJ_PARAGRAPH: return "数据源向导按钮_段落";
    case OBJ_BARCODE: return "数据源向导按钮_条码";
    default: return "数据源向导按钮_二维";
    }
}

QWidget* source_page(const Names& n)
{
    auto* source = new QComboBox;
    source->setObjectName(q(n.source));
    // Has to stay the first entry: on_source_chosen reads index 0 as no connection, and the reset
    // code selects item 0 for the same purpose.
    source->addItem(q("＠不连接"), 0);
    auto* fields = new QComboBox;
    fields->setObjectName(q(n.fields));
    reg(source);
    reg(fields);
    auto* wizard = new QPushButton(q("数据库连接向导"));
    wizard->setObjectName(q(wizard_button_name(n.kind)));
    reg(wizard);
    // The same wizard as the Tools menu's, so a source made here is linked at once.
    QObject::connect(wizard, &QPushButton::clicked, wizard, [] { data::windows::new_data_source(); });
    return page_of({{"连接数据库:", nullptr}, {"数据源名:", source}, {"连接字段:", fields}, {nullptr, wizard}});
}

QWidget* prompt_page(const Names& n)
{
    auto* prompt = new QLineEdit(q("请输入:"));
    prompt->setObjectName(q(n.prompt_box));
    reg(prompt);
    auto* length = new NumberBox(q(n.length_box));
    length->setText("0");
    reg(length);
    auto* hint = new QLabel(q("(0为不限制)"));
    return page_of({{"输入设置:", nullptr}, {"提示说明:", prompt}, {"限制长度:", length}, {nullptr, hint}});
}

QWidget* serial_page(const Names& n)
{
    auto* style = new QComboBox;
    style->setObjectName(q(n.style));
    for (const char* s : kSerialStyles)
        style->addItem(q(s));
    style->setCurrentIndex(0);
    reg(style);
    auto* table = new QLineEdit(q(kDigits));
    table->setObjectName(q(n.table));
    // Style 0 is a built-in one, whose table is shown but can't be edited. set_code_table_text
    // opens the box when the custom style is chosen.
    table->setEnabled(false);
    reg(table);
    // Qt makes radio buttons exclusive among those with the same parent. A widget of their own
    // keeps this pair apart from any other radio buttons.
    auto* directions = new QWidget;
    auto* dl = new QHBoxLayout(directions);
    dl->setContentsMargins(0, 0, 0, 0);
    auto* up = new QRadioButton(q("递增"), directions);
    up->setObjectName(q(n.up));
    up->setChecked(true);
    auto* down = new QRadioButton(q("递减"), directions);
    down->setObjectName(q(n.down));
    dl->addWidget(reg(up));
    dl->addWidget(reg(down));
    dl->addStretch(1);
    auto* step = new NumberBox(q(n.step));
    step->setText("1");
    reg(step);
    auto* threshold = new QWidget;
    auto* tl = new QHBoxLayout(threshold);
    tl->setContentsMargins(0, 0, 0, 0);
    auto* check = new QCheckBox(q("阈值:"), threshold);
    check->setObjectName(q(n.threshold_check));
    auto* tbox = new NumberBox(q(n.threshold_box), threshold);
    // Starts at the lowest threshold that shown_threshold allows, and locked until the check box
    // is ticked.
    tbox->setText("2");
    tbox->setEnabled(false);
    tl->addWidget(reg(check));
    tl->addWidget(reg(tbox));
    auto* after = new QCheckBox(q("打印后更新数据"));
    after->setObjectName(q(n.after_print));
    reg(after);
    return page_of({{n.serial_group, nullptr}, {"样式:", style}, {"码表:", table}, {nullptr, directions},
                    {"增减量:", step}, {nullptr, threshold}, {nullptr, after}});
}

QWidget* date_page(bool date)
{
    // The list is created empty. It is filled when the mode is chosen or when an object in that
    // mode is loaded.
    auto* style = new QComboBox;
    style->setObjectName(q(date ? "日期样式组合框" : "时间样式组合框"));
    reg(style);
    auto* offset = new NumberBox(q(date ? "高级文字_日期增减" : "高级文字_时间增减"));
    offset->setText("0");
    reg(offset);
    return page_of({{date ? "日期设置:" : "时间设置:", nullptr}, {"样式:", style},
                    {date ? "延后天数:" : "延后分钟:", offset}});
}

QRadioButton* mode_radio(QWidget* parent, const char* name, const char* caption)
{
    auto* r = new QRadioButton(q(caption), parent);
    r->setObjectName(q(name));
    return reg(r);
}

template <typename F>
void on_click(const char* name, F f)
{
    // clicked comes from the user's clicks and not from setChecked, so loading an object does not
    // run the mode handlers. A name with no control is passed over silently, here and in the two
    // helpers below.
    if (auto* b = ctl<QAbstractButton>(name))
        QObject::connect(b, &QAbstractButton::clicked, b, f);
}

template <typename F>
void on_item(const char* name, F f)
{
    // activated is sent only when the user picks an entry, even the current one again. Selecting
    // an entry from code therefore does not store anything.
    if (auto* c = ctl<QComboBox>(name))
        QObject::connect(c, &QComboBox::activated, c, f);
}

template <typename F>
void on_text(const char* name, F f)
{
    // Unlike the two signals above, textChanged also comes when code sets the text. That is why
    // the text handlers test ui::g_updating_controls first.
    if (QLineEdit* b = box(name))
        QObject::connect(b, &QLineEdit::textChanged, b, [f](const QString&) { f(); });
}

void wire_serial(const Names& n)
{
    // The lambdas keep this pointer for as long as the controls exist, so n must be one of the
    // static tables and not a local copy.
    const Names* p = &n;
    on_item(n.style, [p](int i) { on_serial_style(*p, i); });
    on_text(n.table, [p] { on_code_table_text(*p); });
    on_click(n.up, [p] { on_direction(*p, COUNT_UP); });
    on_click(n.down, [p] { on_direction(*p, COUNT_DOWN); });
    on_text(n.step, [p] { on_step_text(*p); });
    // The limits hold for the buttons only. A typed step above 10 is still handed on by
    // on_step_text.
    wire_stepper(n.step, 1, 10);
    on_click(n.threshold_check, [p](bool on) { on_threshold_check(*p, on); });
    on_text(n.threshold_box, [p] { on_threshold_text(*p); });
    wire_stepper(n.threshold_box, 2, 32767);
    on_click(n.after_print, [p](bool on) { on_after_print(*p, on); });
}

} // namespace

// ---------------------------------------------------------------------------------------------

int fill_field_combo(const std::string& source, QComboBox* combo)
{
    if (combo == nullptr)
        return 0;
    const QSignalBlocker block(combo);
    combo->clear();
    combo->setEnabled(true);
    for (int32_t i = 1; i <= g_objects.size(); ++i) {
        // The first object with this name is used. A result of 1 means it was found, even if it
        // lists no usable field; 0 leaves the combo empty but enabled.
        if (g_objects[i].name != source)
            continue;
        const std::vector<std::string>& names = g_objects[i].shape.data_source.field_names;
        // Empty names are skipped, so each entry carries its column, counted from 1, as item data.
        // The names a, empty, c give two rows with the data 1 and 3.
        for (std::size_t j = 0; j < names.size(); ++j)
            if (!names[j].empty())
                combo->addItem(QString::fromStdString(names[j]), static_cast<int>(j + 1));
        // Adding to an empty combo selects the first entry by itself; -1 takes that back, so no
        // field appears chosen before the user picks one.
        combo->setCurrentIndex(-1);
        return 1;
    }
    return 0;
}

int32_t chosen_field_position(const QComboBox* source, const QComboBox* fields, int item)
{
    // Failure is -1 and not 0, because 0 is a valid position.
    if (source == nullptr || fields == nullptr || item < 0 || item >= fields->count())
        return -1;
    const int32_t at = data::find_source_object(source->currentText().toStdString());
    // Most kinds count their positions from 0, so the first column stands at 0.
    const int32_t j = fields->itemData(item).toInt();
    if (at < 1 || !data::source_field_listed(at, j))
        return -1;
    return data::source_field_position(at, j);
}

void set_code_table_text(QLineEdit* box, int32_t style)
{
    if (box == nullptr)
        return;
    const ui::UpdatingControls guard;
    // For the custom style only the box is opened and its text left alone; the caller puts the
    // table in. Built-in styles show their alphabet in a locked box.
    if (style == SERIAL_CUSTOM) {
        box->setEnabled(true);
        return;
    }
    box->setText(QString::fromStdString(vardata::builtin_alphabet(vardata::serial_base_code(style))));
    box->setEnabled(false);
}

bool decimal_only_type(int32_t type) { return symbology(type).decimal_serial; }

void build_content_section(ContentMember member)
{
    const Names& n = names_of(member);
    QWidget* area = ctl<QWidget>(n.area);
    // Without its area the section is not built at all. Each call creates a new set of controls
    // under the same names, so it should run once for each member.
    if (area == nullptr)
        return;
    auto* l = new QVBoxLayout(area);
    l->setContentsMargins(0, 0, 0, 0);
    auto* radios = new QWidget(area);
    auto* rl = new QGridLayout(radios);
    rl->setContentsMargins(0, 0, 0, 0);
    int at = 0;
    auto add_radio = [&](const char* name, const char* caption) {
        // Two radios to a row: the first three land at row 0 column 0, row 0 column 1 and row 1
        // column 0. The counter moves only for a radio that exists, so a missing one leaves no
        // gap.
        if (name != nullptr)
            rl->addWidget(mode_radio(radios, name, caption), at / 2, at % 2), ++at;
    };
    if (n.kind == OBJ_TEXT) {
        add_radio(n.fixed, "固定文字");
        add_radio(n.serial, "流水号");
        add_radio(n.date, "日期");
        add_radio(n.time, "时间");
        add_radio(n.field, "数据库");
        add_radio(n.prompt, "打印时输入");
    } else if (n.kind == OBJ_PARAGRAPH) {
        add_radio(n.fixed, "固定文本");
        add_radio(n.field, "数据库文本");
        add_radio(n.prompt, "打印时输入");
    } else {
        add_radio(n.fixed, "固定条码");
        add_radio(n.field, "数据库");
        add_radio(n.serial, "流水条码");
        add_radio(n.prompt, "打印时输入");
    }
    set_checked(n.fixed, true);
    l->addWidget(radios);
    auto* tabs = new QTabWidget(area);
    tabs->setObjectName(q(n.tabs));
    reg(tabs);
    // The order of the tabs fixes their indices, which the Names tables hold as field_page,
    // prompt_page and serial_page. Moving a tab means changing those numbers too.
    if (n.kind == OBJ_TEXT) {
        tabs->addTab(serial_page(n), q("流水号"));
        tabs->addTab(date_page(true), q("日期"));
        tabs->addTab(date_page(false), q("时间"));
        tabs->addTab(source_page(n), q("数据库"));
        tabs->addTab(prompt_page(n), q("打印输入"));
    } else if (n.kind == OBJ_PARAGRAPH) {
        tabs->addTab(source_page(n), q("数据库"));
        tabs->addTab(prompt_page(n), q("打印输入"));
    } else {
        tabs->addTab(source_page(n), q("数据库"));
        tabs->addTab(prompt_page(n), q("打印时输入"));
        tabs->addTab(serial_page(n), q("流水条码"));
        auto* style = new CompactTabStyle;
        // setStyle does not take ownership, so the tab bar is made the style's parent and deletes
        // it with itself.
        style->setParent(tabs->tabBar());
        tabs->tabBar()->setStyle(style);
    }
    tabs->hide();
    l->addWidget(tabs);

    const Names* p = &n;
    // The handlers are connected only now because on_click, on_item and on_text find their
    // controls by name. Connected earlier, they would find nothing and skip it without a word.
    switch (n.kind) {
    case OBJ_TEXT:
        on_click(n.fixed, [] { on_text_fixed(); });
        on_click(n.serial, [] { on_text_serial(); });
        on_click(n.date, [] { on_text_date_or_time(true); });
        on_click(n.time, [] { on_text_date_or_time(false); });
        // Shows the page and no more; the text changes its mode when on_field_chosen stores a
        // field.
        on_click(n.field, [] { show_tabs(kText, 3); });
        on_click(n.prompt, [] { on_text_prompt(); });
        on_item("日期样式组合框", [](int i) {
            TextContentChange c;
            c.date_style = i;
            apply_text_content_settings(c);
        });
        on_item("时间样式组合框", [](int i) {
            TextContentChange c;
            c.time_style = i;
            apply_text_content_settings(c);
        });
        for (const bool date : {true, false}) {
            const char* name = date ? "高级文字_日期增减" : "高级文字_时间增减";
            // Both captures are by value, since the loop variables are gone when the signal
            // arrives. The name points to a string literal, which lasts.
            on_text(name, [name, date] {
                if (ui::g_updating_controls != 0)
                    return;
                TextContentChange c;
                (date ? c.day_offset : c.minute_offset) = box_whole(name);
                apply_text_content_settings(c);
            });
            // The offsets may be negative, so the buttons step through almost the whole int range.
            wire_stepper(name, std::numeric_limits<int>::min() + 1, std::numeric_limits<int>::max() - 1);
        }
        break;
    case OBJ_PARAGRAPH:
        on_click(n.fixed, [] { on_paragraph_fixed(); });
        on_click(n.field, [] { on_paragraph_field(); });
        on_click(n.prompt, [] { on_paragraph_prompt(); });
        break;
    default:
        on_click(n.fixed, [p] { on_barcode_fixed(*p); });
        on_click(n.field, [p] { on_barcode_field(*p); });
        on_click(n.serial, [p] { on_barcode_serial(*p); });
        on_click(n.prompt, [p] { on_barcode_prompt(*p); });
        break;
    }
    on_item(n.source, [p](int i) { on_source_chosen(*p, i); });
    on_item(n.fields, [p](int i) { on_field_chosen(*p, i); });
    on_text(n.prompt_box, [p] { on_prompt_text(*p); });
    on_text(n.length_box, [p] { on_length_text(*p); });
    wire_stepper(n.length_box, 0, 100);
    if (n.style != nullptr)
        wire_serial(n);
    fit_to_panel(area);
}

void reset_content_section(ContentMember member)
{
    const Names& n = names_of(member);
    // Held until the function returns, so none of the text set below is stored in the current
    // object. The section goes back to its starting state while the object keeps its settings.
    const ui::UpdatingControls guard;
    set_checked(n.fixed, true);
    if (QTabWidget* t = tabs_of(n)) {
        t->setCurrentIndex(0);
        t->hide();
    }
    select_item(n.source, 0);
    if (auto* f = ctl<QComboBox>(n.fields))
        f->clear();
    set_box(n.prompt_box, text::ui_text("请输入:"));
    set_box(n.length_box, "0");
    if (n.kind == OBJ_TEXT) {
        set_box("高级文字_日期增减", "0");
        set_box("高级文字_时间增减", "0");
    }
    // A paragraph ends here, as it has no serial controls to reset.
    if (n.style == nullptr)
        return;
    select_item(n.style, 0);
    set_code_table_text(box(n.table), SERIAL_DEC);
    set_checked(n.up, true);
    set_box(n.step, "1");
    set_checked(n.after_print, false);
}

void load_content_section(ContentMember member, const ShapeRecord& shape)
{
    const Names& n = names_of(member);
    // What the section shows, copied before a box is filled, without the object's texts.
    ShapeRecord copy;
    // Copied by hand because Content has no pointers to the date and time settings. The record
    // passed in may be the selected object's own, which a text handler could change while the
    // boxes are being filled.
    copy.text.date = shape.text.date;
    copy.text.time = shape.text.time;
    const Content c = content_of(copy, n.kind);
    if (c.mode == nullptr)
        return;
    // The cast is needed because content_of takes a record it may change; from is only read here.
    const Content from = content_of(const_cast<ShapeRecord&>(shape), n.kind);
    *c.mode = *from.mode;
    *c.binding = *from.binding;
    if (c.serial != nullptr)
        *c.serial = *from.serial;
    *c.prompt = *from.prompt;
    const int32_t mode = canonical_mode(n.kind, *c.mode);
    // Every mode starts from no source and an empty field list, so the binding of the object shown
    // before does not linger.
    select_item(n.source, 0);
    if (auto* f = ctl<QComboBox>(n.fields)) {
        f->clear();
        f->setEnabled(true);
    }
    switch (mode) {
    case CONTENT_FIELD: {
        set_checked(n.field, true);
        auto* source = ctl<QComboBox>(n.source);
        if (source != nullptr) {
            const int i = source->findText(QString::fromStdString(c.binding->source_name), Qt::MatchExactly);
            // A source that is not in the list leaves the first entry selected.
            if (i >= 0)
                source->setCurrentIndex(i);
        }
        auto* fields = ctl<QComboBox>(n.fields);
        // Uses the name in the record, not the combo's text, so the fields can be listed even if
        // the source was not found in the combo.
        fill_field_combo(c.binding->source_name, fields);
        if (fields != nullptr) {
            // With several fields of the same name the last one is selected: A, B, A with A bound
            // gives row 2. With no match the list stays without a selection.
            int last = -1;
            for (int i = 0; i < fields->count(); ++i)
                if (fields->itemText(i) == QString::fromStdString(c.binding->field_name))
                    last = i;
            if (last >= 0)
                fields->setCurrentIndex(last);
        }
        show_tabs(n, n.field_page);
        break;
    }
    case CONTENT_SERIAL: {
            const SerialSettings& s = *c.serial;
            set_checked(n.serial, true);
            select_item(n.style, s.style);
            set_checked(n.up, s.direction == COUNT_UP);
            // Any direction other than COUNT_UP shows as counting down, so one of the two radios
            // is set for an unexpected value as well.
            set_checked(n.down, s.direction != COUNT_UP);
            set_box(n.step, std::to_string(s.step));
            set_checked(n.threshold_check, s.threshold_on);
            // Applies the same lower limit as shown_threshold, but only to the display; the record
            // is not changed by loading.
            set_box(n.threshold_box, s.threshold <= 2 ? std::string("2") : std::to_string(s.threshold));
            set_enabled(n.threshold_box, checked(n.threshold_check));
            set_checked(n.after_print, s.update_after_print);
            show_tabs(n, n.serial_page);
            // Comes before the stored table is set, because for the custom style it just opens the
            // box. For the other styles it writes the alphabet itself, and a stored table is not
            // shown.
            set_code_table_text(box(n.table), s.style);
            if (s.style == SERIAL_CUSTOM)
                set_box(n.table, s.code_table);
        break;
    }
    case CONTENT_DATE:
    case CONTENT_TIME: {
            const bool date = mode == CONTENT_DATE;
            auto* combo = ctl<QComboBox>(date ? "日期样式组合框" : "时间样式组合框");
            QWidget* window = shell_main_window();
            if (combo != nullptr) {
                // The list has to be filled before the style can be selected, as the range test
                // below depends on its count.
                if (date)
                    vardata::fill_date_style_combo(window, combo);
                else
                    vardata::fill_time_style_combo(window, combo);
                const int style = date ? copy.text.date.style : copy.text.time.style;
                // A style outside the list shows as no selection, so the panel does not claim a
                // format that the object does not have.
                combo->setCurrentIndex(style >= 0 && style < combo->count() ? style : -1);
            }
            set_box(date ? "高级文字_日期增减" : "高级文字_时间增减",
                    std::to_string(date ? copy.text.date.day_offset : copy.text.time.minute_offset));
            // canonical_mode lets the date and time modes through for text objects only, so these
            // two numbers always refer to the text member's tabs.
            show_tabs(n, date ? 1 : 2);
            set_checked(date ? n.date : n.time, true);
        break;
    }
    case CONTENT_PROMPT:
        set_checked(n.prompt, true);
        set_box(n.prompt_box, c.prompt->prompt_text);
        set_box(n.length_box, std::to_string(c.prompt->max_length));
        show_tabs(n, n.prompt_page);
        break;
    default:
        set_checked(n.fixed, true);
        hide_tabs(n);
        break;
    }
}

} // namespace kv::panels
