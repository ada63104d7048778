#pragma once
// What the linear barcode windows reach outside themselves: the selected object, its
// regeneration and the linear page of the main window (the main window, the redraw
// and the size boxes are the shell's, platform/text/shell_services.h). The program fills
// every entry (while it runs, one called unset stops the test build, slots.h); tests
// fill what they count. The two defaults work on the open label's records and find
// the main window's controls by name; elsewhere an unset entry does nothing.

#include "platform/text/slots.h"

#include <functional>
#include <string>

class QWidget;

namespace kv {

struct LinearWindowLinks {
    // 1-based index of the selected object, 0 for none (default: the document's view state).
    std::function<int()> selected_index;
    std::function<void(int index)> regenerate_object;
    // Applies the type now selected in the main type list with the given data
    // to the panel and the selected object. Default: stores type and data into
    // the selected object, regenerates, redraws and records an undo state.
    std::function<void(const std::string& data)> on_barcode_type_changed;
};

LinearWindowLinks& linear_window_links();
void reset_linear_window_links();

// A control of the main window by object name, null when there is none.
QWidget* find_main_control(const char* name);

}  // namespace kv
