#pragma once
// What every layer asks of the program's shell: the main window, its error message, its
// folder, the label's redraw and the size boxes. Declared at the bottom so that each layer
// reaches the one entry; the program fills them while the main window is made and empties
// them when it closes. Callers go through call_slot() or slot_filled().

#include "platform/text/slots.h"

#include <functional>
#include <string>

class QWidget;

namespace kv {

struct ShellServices {
    // Owner of the modal windows and their message boxes.
    std::function<QWidget*()> main_window;
    // Shows an error message (already translated) over the main window.
    std::function<void(const std::string& text)> show_error;
    // The program's folder (the help file, "Picture Library", Ksystem.ini).
    std::function<std::string()> program_folder;
    // Redraws the label into the back buffer and on screen.
    std::function<void()> draw_all_objects;
    // The selected object's size into the size boxes.
    std::function<void()> show_selection_size;
};

ShellServices& shell_services();
// Empties every entry.
void reset_shell_services();

// Each entry through call_slot(); an empty one gives nothing, null or "".
QWidget* shell_main_window();
void shell_show_error(const std::string& text);
std::string shell_program_folder();
void shell_draw_all_objects();
void shell_show_selection_size();

} // namespace kv
