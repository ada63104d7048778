#pragma once
// What the linear barcode windows reach outside themselves: the selected object,
// the designer passes and the linear page of the main window. Each entry can be
// replaced (the application wires its own, tests count calls); the defaults work
// on the open label's records and find the main window's controls by name.

#include <functional>
#include <string>

class QWidget;

namespace kv {

struct LinearWindowLinks {
    // 1-based index of the selected object, 0 for none (default: the document's view state).
    std::function<int()> selected_index;
    std::function<void()> draw_all_objects;          // default: nothing
    std::function<void()> push_undo_snapshot;        // default: nothing
    std::function<void(int index)> regenerate_object; // default: nothing
    std::function<void()> show_selection_size;       // default: nothing
    // Applies the type now selected in the main type list with the given data
    // to the panel and the selected object. Default: stores type and data into
    // the selected object, regenerates, redraws and records an undo state.
    std::function<void(const std::string& data)> on_barcode_type_changed;
    // Writes every caption of a window through the UI translation (default: ui::translate_captions).
    // Parent of the modal windows and of their message boxes (default: none).
    std::function<QWidget*()> main_window;
};

LinearWindowLinks& linear_window_links();
void reset_linear_window_links();

// A control of the main window by object name, null when there is none.
QWidget* find_main_control(const char* name);

}  // namespace kv
