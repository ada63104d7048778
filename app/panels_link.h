#pragma once
// Gives the property panels the main window's services: the label page's store, the
// redraw and undo passes, the translation, messages and settings.

namespace kv {

class MainWindow;

void link_panels(MainWindow* window);
void unlink_panels();

} // namespace kv
