#pragma once
// The print driver's links: what it asks of the window layer and what tests watch.
// PrintEngine::print_pages itself is declared with the engine.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/printing/printer.h"

namespace kv {

// Set by InputAndPrintWindow: it was cancelled or closed, or it asks to show again
// after the job.
extern int32_t g_input_cancelled;
extern int32_t g_input_keep_showing;

struct PrintDriverServices {
    // Opens the entry window modally; unset: InputAndPrintWindow.
    std::function<void()> open_input_window;
    // Lets window events (the stop button) through during the walk.
    std::function<void()> process_events;
    // Shows an error message (already translated); unset: the message box.
    std::function<void(const std::string& text)> show_error;
    // After each label was drawn, with its record and copy (tests watch the walk).
    std::function<void(int32_t record, int32_t copy)> label_drawn;
    // Opens and closes the progress window; unset: PrintProgressWindow.
    std::function<void()> open_progress;
    std::function<void()> close_progress;
};
PrintDriverServices& print_driver_services();

// The paper kind of a page of width x height (0.1 mm), matched in this orientation only.
printing::PaperKind paper_kind_for(double width, double height);

// The print entry's links to the drivers (print and preview) and the run's preparation.
void install_print_driver_links();

} // namespace kv
