#pragma once
// Gives every layer the shell's own services: the main window, its error message, the
// program folder, the label's redraw and the size boxes.

namespace kv {

class MainWindow;

void link_shell(MainWindow* window);
void unlink_shell();

} // namespace kv
