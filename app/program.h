#pragma once
// Start-up and shutdown of the program.

#include <string>

namespace kv {

class MainWindow;

// The program: globals, the start-up window, the main window, the event loop, clean-up.
int program_entry(int argc, char** argv);

// Reads the settings the designer needs from the start.
void load_startup_settings();
// The real start-up offers the new-label window over the first label; programs that
// drive the main window themselves (tests, tools) leave it off.
extern bool g_offer_new_label_at_start;
// Creates the main window the way the start-up window does and acts on the command line.
MainWindow* open_main_window();
// What the main window does once created: captions, defaults, the command line.
void on_main_window_created(MainWindow* window);
// Nudge step, palette, printer resolution: once while the main window is created.
void load_designer_defaults(MainWindow* window);
// The tips of the designer's tool bars, status boxes, rulers and combos (g_tooltip).
void add_designer_tooltips(MainWindow* window);
// What goes with the main window: the tooltips.
void on_main_window_destroyed();
void load_view_settings(MainWindow* window);
// Asks for the program password when one is stored: three tries. False when not given.
bool unlock_program(MainWindow* window);
// Offers to save the label after an unexpected error.
void handle_runtime_error(const std::string& what);
// Frees the single-copy lock (at exit).
void release_instance_lock();

} // namespace kv
