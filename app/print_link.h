#pragma once
// Connects the print settings, resolution and print entry code of print/ to the main
// window, the designer and the printer queries.

#include <string>

class QWidget;

namespace kv {

class MainWindow;

void install_print_links(MainWindow* window);
void remove_print_links();

// The main window's print commands: the designer is not editing text in place and a
// label is open. print 1 prints (ask_page_range 1 asks for the pages), else previews.
bool run_print_command(int print, int ask_page_range);
void run_print_settings_command();

// "-Print" with a label file: opens it, prints it and returns false when it could not.
bool print_label_file_from_command_line(const std::string& path);
// The closing line of a "-Print" run that printed nothing, on standard error.
void report_nothing_printed(const std::string& path);

} // namespace kv
