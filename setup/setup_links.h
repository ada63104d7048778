#pragma once
// What the new-label, template and label-property windows need of the main window
// and the program's settings. The program fills every link at start-up; while it
// runs, a link called unset stops the test build (slots.h). A test fills the links
// its windows need: there an unset link does nothing, and settings read as their defaults.

#include "platform/text/slots.h"

#include <functional>
#include <string>

class QWidget;

namespace kv {

struct SetupLinks {
    std::function<std::string(const std::string& section, const std::string& key, const std::string& fallback)>
        read_setting;
    std::function<void(const std::string& section, const std::string& key, const std::string& value)>
        write_setting;
    // The view after a label made from the new-label window's boxes: paper size,
    // page setup, centred view, source combos, the layer list with only the label
    // page, the label-page panel, the title, the property panels and the undo icons.
    std::function<void()> show_new_label;
    // The view after a label was read for editing (refresh, title, focus).
    std::function<void()> show_loaded_label;
    std::function<void(int mode)> apply_printer_resolution;
    // Looks up the default printer's resolution, snapped to a standard value (0
    // when none matched), records it as the program's printer dpi and returns it.
    std::function<int()> refresh_printer_dpi;
    std::function<void()> reset_clipboard;
    // Starts the help viewer on a page of the help file.
    std::function<void(const std::string& page)> show_help;
};

SetupLinks& setup_links();

// The links' answers, with their fallbacks.
std::string setup_program_folder();
std::string setup_read(const std::string& section, const std::string& key, const std::string& fallback);
void setup_write(const std::string& section, const std::string& key, const std::string& value);
QWidget* setup_main_window();

// The template root: the program folder + "/Template".
std::string template_root();

} // namespace kv
