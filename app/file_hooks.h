#pragma once

#include "document/records.h"

#include <optional>
#include <string>
// Connects the label file commands (New, Open, Save, recent files, drops) and the label
// reader to the main window: its dialogs, message boxes, title, menu and view.

namespace kv {

class MainWindow;

void install_file_hooks(MainWindow* window);
// Back to the hooks the label file code starts with (the window is going away).
void remove_file_hooks();

// Saves the open label as a new file chosen by the user. False when cancelled or failed.
bool save_label_as_command();

// After an unexpected error: the label into a separate recovery file beside the user's
// file (or in the program folder when it has none), never over the file itself.
// Returns the recovery path, "" when nothing could be saved; the path it tried goes to
// *attempted ("" when no label was open).
std::string save_recovery_copy(std::string* attempted = nullptr);

// Whether a label file dropped now is refused: during long loops and while a modal
// window other than the new-label window is open (a drop closes that one).
bool label_drop_refused();


} // namespace kv
