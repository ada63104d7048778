#pragma once
// The undo history and the object clipboard wired to the main window: the history's
// pictures and its refresh after undo and redo, and the Undo, Redo, Cut, Copy, Paste
// and keypad "+" commands. The window's guards (canvas enabled, a label open) come first.

namespace kv {

class MainWindow;

void link_history(MainWindow* window);
void unlink_history();

void undo_command();
void redo_command();
bool cut_command(MainWindow& window);
bool copy_command(MainWindow& window);
bool paste_command(MainWindow& window);
// Duplicates the selection in place through the clipboard.
bool keypad_plus_command(MainWindow& window);
// "清空剪贴板(&M)": the clipboard and the undo history emptied, whatever the setting says.
void empty_clipboard_and_history(MainWindow& window);
// Closing or creating a label: the clipboard emptied when the setting asks for it.
void reset_clipboard_for_new_label();

} // namespace kv
