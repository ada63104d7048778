#pragma once
// What the variable-data windows reach outside themselves: the current object, a
// barcode's rebuild and a new data source (the main window, the redraw and the program
// folder are the shell's, platform/text/shell_services.h). The program fills every link (while it
// runs, one called unset stops the test build, slots.h); tests fill what they count.
// The default of selected_index reads the open label's view; elsewhere an unset link
// does nothing.

#include "document/records.h"
#include "platform/text/slots.h"

#include <functional>
#include <string>

class QComboBox;
class QWidget;

namespace kv::vardata {

struct WindowLinks {
    std::function<int()> selected_index;              // 0: none (default: the document's view state)
    std::function<void(int index)> rebuild_barcode;   // regenerate a barcode from its record
    // Adds the data-source object of an exported batch file to the label.
    std::function<void(const DataSourceProps&)> add_data_source;
};

WindowLinks& window_links();
void reset_window_links();

// Fills a style combo with a sample of every date (time) style for the clock's
// current moment and selects the first (the second) item.
void fill_date_style_combo(QWidget* window, QComboBox* combo);
void fill_time_style_combo(QWidget* window, QComboBox* combo);

} // namespace kv::vardata
