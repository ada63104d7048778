#pragma once
// The entry of every print and preview run started from the main window or the
// command line: its refusals, the record count, the engine's job and layout, the
// run's preparation, then the preview, the page-range window or the print driver.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "document/records.h"

namespace kv {

// What the entry hands on to the data layer, the windows and the drivers. Each is
// filled where that service lives; an unset one does nothing (the counts fall back
// to the label's own data-source objects).
struct PrintEntryServices {
    // Refreshes the record count of every data-source object.
    std::function<void()> count_all_source_records;
    // Why sources of the last count gave no records, a line each, in the UI language.
    std::function<std::string()> source_count_failures;
    // 1 when a label object (not a header copy) is bound, or the quantity is a field.
    std::function<int32_t()> count_bound_objects;
    // Index of the data-source object of that name, 0 when none.
    std::function<int32_t(const std::string& name)> find_source_object;
    // The stored position of the j-th (from 1) listed field of the source at that index
    // of g_objects, as bindings keep it; 0 when there is none.
    std::function<int32_t(int32_t source_index, int32_t j)> source_field_position;
    std::function<void()> prepare_print_run;
    // Why the last quantity-field total found no total because its source could not
    // be read, in the UI language; empty when the source was read.
    std::function<std::string()> quantity_source_failure;
    std::function<int32_t()> installed_printer_count;
    // The modal windows and the driver.
    std::function<void()> open_preview_window;
    std::function<void()> open_page_range_window;
    std::function<void(const std::vector<int32_t>& pages, int32_t filter)> print_pages;
    std::function<void()> open_print_settings_window;
};
PrintEntryServices& print_entry_services();

// What a run started from the command line skips: it has counted the sources just
// before, and opens no settings window to wait in when the layout does not fit.
struct RunStart {
    bool sources_counted = false;
    bool settings_window = true;
};

// print 1 prints, anything else previews; ask_page_range 1 asks for the pages first.
void start_print_or_preview(int32_t print, int32_t ask_page_range, RunStart start = {});

// Counts the sources' records (unless sources_counted) and configures g_print_engine
// from the print settings and the label page, as every run does; false (after its
// message) when the record count or the quantity binding refuses the run.
bool configure_print_engine_for_run(bool sources_counted = false);

// False when the margins and gaps leave no room for a label on the sheet.
bool sheet_geometry_fits();

// 1 when no other object is bound to the source the named object is bound to.
int32_t data_source_is_exclusive(const std::string& object_name);
// The largest record count among the sources the label's objects and the quantity
// field use; -1 when that is 0; 0 when no source was counted.
int32_t printable_record_count();
// The warning for a run whose sources give no records, translated: its first line
// says so, the lines after it name each source that gave none and why.
std::string no_printable_records_message();
// 1 when a label object (not a merged header copy) is bound, or the quantity is a
// field (the data layer's answer when it is installed).
int32_t label_has_bound_objects();

// Index of the last object whose name, or "name(alias)", is the text; 0 when none.
int32_t find_object_by_name(const std::string& text);

// The data source an object takes its content from, "" when it is not bound; bound
// tells the two apart.
std::string bound_source_of(const LabelObject& object, bool& bound);

} // namespace kv
