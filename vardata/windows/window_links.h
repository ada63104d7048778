#pragma once
// What the variable-data windows reach outside themselves: the current object, the
// designer passes, the edition and the caption translation. The application wires
// its own; the defaults work on the open label's records alone, and tests count calls.

#include "document/records.h"

#include <functional>
#include <string>

class QComboBox;
class QWidget;

namespace kv::vardata {

struct WindowLinks {
    std::function<int()> selected_index;              // 0: none (default: the document's view state)
    std::function<void()> draw_all_objects;           // default: nothing
    std::function<void()> push_undo_snapshot;         // records one undo step, marks the label modified
    std::function<void(int index)> rebuild_barcode;   // regenerate and redraw a barcode from its record
    std::function<QWidget*()> main_window;            // owner of the modal windows (default: none)
    std::function<std::string()> program_folder;      // for the help file (default: "")
    // Adds the data-source object of an exported batch file to the label (default: none).
    std::function<void(const DataSourceProps&)> add_data_source;
};

WindowLinks& window_links();
void reset_window_links();

// Fills a style combo with a sample of every date (time) style for the clock's
// current moment and selects the first (the second) item.
void fill_date_style_combo(QWidget* window, QComboBox* combo);
void fill_time_style_combo(QWidget* window, QComboBox* combo);

} // namespace kv::vardata
