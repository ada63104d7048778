/*
 * Decides whether a print or preview run may go ahead, sets up the print engine for it and sends
 * it to a window or the driver. Control starts in start_print_or_preview, which refuses
 * unsupported settings, has configure_print_engine_for_run turn settings and record counts into a
 * job, checks the layout, then prepares and routes the run. The helpers share the globals
 * g_print_settings, g_page_setup, g_print_engine and g_objects, which is indexed from 1 so that 0
 * can mean not found. Outside services are reached through slots, and record counts must be
 * refreshed before printable_record_count reads them.
 */
#include "print/print_entry.h"

#include "data/links.h"
#include "document/globals.h"
#include "document/hooks.h"
#include "document/page_header_objects.h"
#include "platform/text/slots.h"
#include "platform/text/ui_text.h"
#include "print/page_header.h"
#include "print/engine/print_engine.h"
#include "print/engine/resolution.h"
#include "platform/ui/messages.h"
#include "document/display_name.h"

#include <algorithm>
#include <optional>

namespace kv {

PrintEntryServices& print_entry_services()
{
    // One instance, built on the first call and shared by every caller; the returned reference is
    // how the slots get filled and replaced.
    static PrintEntryServices services;
    return services;
}

namespace {

// Both helpers translate their text, so text that is already in the UI language goes to
// ui::show_message directly instead.
void warn(const std::string& text) { ui::show_message(text::ui_text(text), ui::MessageIcon::Warning); }
void error(const std::string& text) { ui::show_message(text::ui_text(text), ui::MessageIcon::Error); }

// The objects that belong to the label itself: the merged header copies stop it.
int32_t label_object_end()
{
    // The result serves as an inclusive upper bound for loops that start at 1.
    return PageHeaderObjects(g_print_settings, header_objects_start()).label_object_count(g_objects.size());
}

int32_t find_source(const std::string& name)
{
    const PrintEntryServices& s = print_entry_services();
    // A filled slot has the last word, even when it answers 0; the scan below runs just when the
    // slot is unset.
    if (slot_filled(s.find_source_object, "print_entry_services.find_source_object"))
        return s.find_source_object(name);
    for (int32_t i = 1; i <= g_objects.size(); ++i)
        if (g_objects[i].shape.kind == OBJ_DATA_SOURCE && g_objects[i].name == name)
            return i;
    return 0;
}

} // namespace

int32_t label_has_bound_objects()
{
    const PrintEntryServices& s = print_entry_services();
    // The data layer answers with the number of bindings: any number of them is bound.
    if (slot_filled(s.count_bound_objects, "print_entry_services.count_bound_objects"))
        return s.count_bound_objects() > 0 ? 1 : 0;
    // A quantity read from a field makes the label depend on records even when no object is bound.
    if (g_print_settings.quantity.from_field == 1)
        return 1;
    for (int32_t i = 1; i <= label_object_end(); ++i) {
        bool bound = false;
        bound_source_of(g_objects[i], bound);
        if (bound)
            return 1;
    }
    return 0;
}

namespace {

// The quantity field is read at print time: its source must exist, hold the field
// and give a usable sum before any page is made; `total_out` gets that sum.
bool quantity_binding_usable(std::optional<int32_t>& total_out)
{
    // With a quantity that is not read from a field this returns true and leaves total_out empty,
    // so the job carries no field total.
    const PrintQuantity& q = g_print_settings.quantity;
    if (q.from_field != 1)
        return true;
    const int32_t s = find_source(q.source_name);
    // Catches both the 0 for not found and an index from the slot that lies outside g_objects,
    // before the index is used below.
    if (s < 1 || s > g_objects.size()) {
        error("数据源丢失，请检查！");
        return false;
    }
    // A text source's column is found whatever UI language named its field.
    if (data::find_source_field(g_objects[s].shape.data_source, q.field_name) == 0) {
        error("数据源丢失，请检查！");
        return false;
    }
    const PrintEngineServices& e = print_engine_services();
    // An unset slot counts as -1, so it is refused together with real totals of 0 or less.
    const int32_t total = slot_filled(e.total_print_quantity, "print_engine_services.total_print_quantity") ? e.total_print_quantity() : -1;
    if (total < 1) {
        // A source that cannot be read says so, naming its file, rather than blaming the field.
        const PrintEntryServices& services = print_entry_services();
        // The cause arrives already translated and is shown as it is; when it is empty the source
        // was readable, and the message blames the field's values.
        const std::string cause = call_slot(services.quantity_source_failure, "print_entry_services.quantity_source_failure");
        if (!cause.empty())
            ui::show_message(cause, ui::MessageIcon::Error);
        else
            error("所选字段的数量总和小于0或溢出！请确认字段类型是否为数值型！");
        return false;
    }
    total_out = total;
    return true;
}

} // namespace

// Gaps must not be negative and the margins must leave room for a label on the sheet.
bool sheet_geometry_fits()
{
    const PrintSettings& ps = g_print_settings;
    if (ps.horizontal_gap < 0.0f || ps.vertical_gap < 0.0f)
        return false;
    // Printer kinds other than 0 are held to the gap check alone; the paper and margin checks
    // below are for kind 0.
    if (ps.printer_kind != 0)
        return true;
    // Landscape swaps the sides: a 210 x 297 sheet offers 297 across and 210 down.
    const double across = ps.landscape ? ps.paper_height : ps.paper_width;
    const double down = ps.landscape ? ps.paper_width : ps.paper_height;
    // One label plus its left or top margin has to fit, with a millionth of slack for rounding. On
    // paper 210 wide a label of 60 fits with a left margin of 150, but not with 200, since 260
    // exceeds 210.
    return double(ps.left_margin) + g_page_setup.width <= across + 1e-6
           && double(ps.top_margin) + g_page_setup.height <= down + 1e-6 && ps.left_margin >= 0.0f
           && ps.top_margin >= 0.0f;
}

namespace {

void end_of_print()
{
    // Ends a run on the print path. Preview does not come through here, because its window resets
    // the engine itself.
    g_print_engine.reset_print_state();
    restore_label_resolution();
}

} // namespace

// Starts from bound = true so that a matching case can return at once; leaving the switch by a
// break means not bound. An object in field mode with an empty source name is therefore bound and
// returns "", which is why callers need the flag.
std::string bound_source_of(const LabelObject& object, bool& bound)
{
    const ShapeRecord& s = object.shape;
    bound = true;
    switch (s.kind) {
    case OBJ_BARCODE:
        if (s.barcode.content_mode == CONTENT_FIELD)
            return s.barcode.binding.source_name;
        break;
    case OBJ_2D_BARCODE:
        if (s.barcode_2d.content_mode == CONTENT_FIELD)
            return s.barcode_2d.binding.source_name;
        break;
    case OBJ_PARAGRAPH:
        if (s.paragraph.content_mode == CONTENT_FIELD)
            return s.paragraph.binding.source_name;
        break;
    case OBJ_TEXT:
        if (s.text.content_mode == CONTENT_FIELD)
            return s.text.binding.source_name;
        break;
    case OBJ_PICTURE:
        if (s.picture.source == PIC_FIELD)
            return s.picture.source_name;
        break;
    default: break;
    }
    bound = false;
    return {};
}

int32_t find_object_by_name(const std::string& text)
{
    // The loop does not stop at a match, so a later object with the same name replaces an earlier
    // one.
    int32_t found = 0;
    for (int32_t i = 1; i <= g_objects.size(); ++i) {
        const LabelObject& o = g_objects[i];
        if (o.name == text || object_display_name(o) == text)
            found = i;
    }
    return found;
}

int32_t data_source_is_exclusive(const std::string& object_name)
{
    // Takes the first object with exactly this name; the aliased display name is not tried here.
    int32_t k = 0;
    for (int32_t i = 1; i <= g_objects.size() && k == 0; ++i)
        if (g_objects[i].name == object_name)
            k = i;
    bool bound = false;
    // An unknown or unbound object gets an empty source, which then equals that of another object
    // in field mode without a source name, and the answer is 0.
    const std::string source = k > 0 ? bound_source_of(g_objects[k], bound) : std::string();
    for (int32_t j = 1; j <= g_objects.size(); ++j) {
        if (j == k)
            continue;
        bool other_bound = false;
        const std::string other = bound_source_of(g_objects[j], other_bound);
        if (other_bound && other == source)
            return 0;
    }
    return 1;
}

std::string no_printable_records_message()
{
    std::string text = text::ui_text("连接的数据源可打印记录数为0，请检查数据源是否连接正常！");
    const PrintEntryServices& s = print_entry_services();
    // The causes are already in the UI language, so they are appended without translation; with
    // none, the first line stands alone.
    const std::string causes = call_slot(s.source_count_failures, "print_entry_services.source_count_failures");
    if (!causes.empty())
        text += "\n" + causes;
    return text;
}

int32_t printable_record_count()
{
    const PrintSettings& ps = g_print_settings;
    std::vector<int32_t> counts;
    const bool object_header = PageHeaderObjects::shows_object(ps);
    // Stays 0 when no object header is shown, which turns off the exclusion in the loop.
    const int32_t header_index = object_header ? find_object_by_name(ps.page_header.object_name) : 0;
    for (int32_t i = 1; i <= label_object_end(); ++i) {
        const LabelObject& o = g_objects[i];
        if (o.shape.kind != OBJ_DATA_SOURCE)
            continue;
        if (header_index > 0) {
            // The header object's records feed the header, not the labels.
            bool bound = false;
            const std::string source = bound_source_of(g_objects[header_index], bound);
            if (bound && source == o.name)
                continue;
        }
        counts.push_back(o.shape.data_source.record_count);
    }
    // The quantity source counts even if the loop skipped it as the header's. Adding the same
    // count twice does no harm, because just the maximum is used.
    if (ps.quantity.from_field == 1) {
        const int32_t s = find_source(ps.quantity.source_name);
        if (s > 0 && s <= g_objects.size())
            counts.push_back(g_objects[s].shape.data_source.record_count);
    }
    if (counts.empty())
        return 0;
    // The largest source prints all its records; a smaller one gives empty fields
    // for the records beyond its end.
    const int32_t largest = *std::max_element(counts.begin(), counts.end());
    // Keeps two failures apart for the caller: 0 means no source was counted, -1 means the sources
    // hold no records. Counts of 10 and 25 give 25; a lone 0 gives -1.
    return largest == 0 ? -1 : largest;
}

bool configure_print_engine_for_run(bool sources_counted)
{
    PrintSettings& ps = g_print_settings;
    const PrintEntryServices& s = print_entry_services();
    // 3.
    if (!sources_counted)
        call_slot(s.count_all_source_records, "print_entry_services.count_all_source_records");
    // 4. Quantity.
    int32_t quantity = 0;
    if (label_has_bound_objects() == 1) {
        // Reads the stored record counts, so the refresh above has to come first unless the caller
        // has already done it.
        const int32_t n = printable_record_count();
        if (n == 0) {
            error("打印数量无效！");
            return false;
        }
        if (n == -1) {
            ui::show_message(no_printable_records_message(), ui::MessageIcon::Warning);
            return false;
        }
        quantity = n;
    } else {
        quantity = ps.label_quantity;
    }
    // Turns just 0 into 1. A negative label quantity passes through here and is refused later,
    // when compute_layout returns less than 0.
    if (quantity == 0)
        quantity = 1;
    // The total is read once: the layout counts by it rather than reading the source again.
    std::optional<int32_t> field_total;
    if (!quantity_binding_usable(field_total))
        return false;
    // 5. Columns.
    int32_t cols = ps.printer_columns == 0 ? 1 : ps.printer_columns;
    // These cases write 1 back to the settings. A stored 0 on another printer kind is used as 1
    // for this job but stays 0 in the settings.
    if (ps.printer_columns >= 1586898 || ps.printer_kind == 0) {
        ps.printer_columns = 1;
        cols = 1;
    }
    // 6.
    PrintJobRequest request;
    request.label_quantity = quantity;
    request.columns = cols;
    request.start_position = ps.start_position == 0 ? 1 : ps.start_position;
    request.field_total = field_total;
    // The same job goes to the engine and to lay_out, so both work from one quantity, column count
    // and field total.
    const PrintJob job = make_print_job(ps, g_page_setup, request);
    g_print_engine.configure(job);
    keep_worked_out_grid(ps, job, lay_out(job));
    return true;
}

// A refusal shows its message and returns before the header merge and prepare_print_run. Those
// after configuration come too late to undo it: the engine already has the job, and
// printer_columns may have been rewritten.
void start_print_or_preview(int32_t print, int32_t ask_page_range, RunStart start)
{
    PrintSettings& ps = g_print_settings;
    const PrintEntryServices& s = print_entry_services();

    // 1. A label printer cannot turn headers or page numbers.
    if (ps.printer_kind == 1 && ps.landscape == 1 && (PageHeaderObjects::is_on(ps) || ps.page_numbers_on == 1)) {
        warn("不支持标签横向的<页眉、页码>打印！");
        return;
    }
    // 2. A one-object header needs a data source of its own, header on or off.
    if (ps.page_header.header_kind == HEADER_OBJECT && data_source_is_exclusive(ps.page_header.object_name) == 0) {
        // Built from separately translated pieces so that the object's name goes in untranslated.
        ui::show_message(text::ui_text("页眉图形") + text::ui_text("“") + ps.page_header.object_name + text::ui_text("”")
                             + text::ui_text("连接的数据源不能被其他图形连接，请设置为独享！"),
                         ui::MessageIcon::Warning);
        return;
    }
    if (!configure_print_engine_for_run(start.sources_counted))
        return;
    // 9.
    int32_t total = 0;
    int32_t pages = g_print_engine.compute_layout(total);
    if (pages < 0) {
        error("打印数量无效！");
        return;
    }
    // A bad gap or margin is turned into 0 pages, so it shares the message and the settings window
    // of a layout that does not fit.
    if (pages > 0 && !sheet_geometry_fits())
        pages = 0;
    if (pages == 0) {
        error("纸张页面尺寸小于标签尺寸！");
        if (start.settings_window)
            call_slot(s.open_print_settings_window, "print_entry_services.open_print_settings_window");
        return;
    }
    // 10.
    g_print_engine.reset_print_state();
    // Waits until the refusals are past, so a refused run merges no header objects.
    merge_page_header_file();
    call_slot(s.prepare_print_run, "print_entry_services.prepare_print_run");
    // 11. The preview window resets the engine when it closes.
    if (print != 1) {
        call_slot(s.open_preview_window, "print_entry_services.open_preview_window");
        return;
    }
    // 12.
    const int32_t printers = call_slot(s.installed_printer_count, "print_entry_services.installed_printer_count");
    // A missing printer is discovered after preparation, so this branch reports it and still falls
    // through to end_of_print.
    if (printers < 1)
        error("没有发现安装打印机，无法打印！");
    else if (ask_page_range == 1)
        call_slot(s.open_page_range_window, "print_entry_services.open_page_range_window");
    else
        call_slot(s.print_pages, "print_entry_services.print_pages", std::vector<int32_t>{}, 0);
    // Reached by all three print branches, so the engine state and the label resolution are put
    // back whichever was taken.
    end_of_print();
}

} // namespace kv
