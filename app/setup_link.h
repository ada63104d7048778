#pragma once
// Connects the new-label, template and label-property windows to the main window,
// the settings file and the file commands.

namespace kv {

class MainWindow;

void install_setup_links(MainWindow* window);
void remove_setup_links();

} // namespace kv
