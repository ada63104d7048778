#pragma once
// The file commands around the label file: New, Open, Save, the save question,
// the recent-file list and dropped files. Windows, dialogs and settings come in
// through FileCommandHooks, so the command logic has no window dependency.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kv {

enum class SaveAnswer { yes, no, cancel };

struct FileCommandHooks {
    // The designer is locked by the program password (its main canvas disabled).
    std::function<bool()> designer_locked;
    // "当前标签已经被修改，请问是否保存？" with Yes, No and Cancel.
    std::function<SaveAnswer(const std::string& question)> ask_save;
    // The file dialog in save or open mode; nullopt = cancelled.
    std::function<std::optional<std::string>()> choose_save_path;
    std::function<std::optional<std::string>()> choose_open_path;
    std::function<void(const std::string&)> set_title;
    // The undo history keeps only the current state and g_modified is cleared.
    std::function<void()> reset_history;
    // After a label was loaded for editing: printer resolution, view refresh,
    // picture cache, undo history reset, undo and redo buttons, the current guide
    // line, focus to the canvas.
    std::function<void()> after_load;
    // Opens LabelTipWindow unless it is open.
    std::function<void()> open_label_tip;
    std::function<bool()> new_label_window_open;
    std::function<void()> open_new_label_window;
    std::function<void()> close_new_label_window;
    // One of the windows during which drops are ignored is open.
    std::function<bool()> drop_blocked;
    // Ksystem.ini section "Recent File List", keys "1" to "8".
    std::function<std::string(int32_t key)> read_recent;
    std::function<void(int32_t key, const std::string& value)> write_recent;
    // Shows the recent entries as the menu items Recent1 to Recent8.
    std::function<void(const std::vector<std::string>& captions)> show_recent_menu;
    std::function<void(bool suspended)> suspend_redraw;
};

FileCommandHooks& file_command_hooks();
void reset_file_command_hooks();

// Recent label paths, most recent first, at most 8.
extern std::vector<std::string> g_recent_files;
inline constexpr int32_t RECENT_FILE_COUNT = 8;

void new_label_command();
void open_label_command();
void open_recent_file(int32_t n);
void save_label_command();
// 1 when the caller may go on, 0 when it must stop.
int32_t confirm_save_changes();
void add_recent_file(const std::string& path);
void save_recent_files();
void load_recent_files();
// "&" + n + " " + the file name without folder and extension.
std::string recent_menu_caption(int32_t n, const std::string& path);
// dropped: the dropped paths joined by CR LF.
void on_files_dropped(const std::string& dropped);
// The part of a drop after its checks of the dropped text: loads the one label file as a
// drop does. The start-up command line uses it for any label file it accepts.
void open_dropped_label(const std::string& path);

// "Korvell 通用条码标签设计系统", followed by " - " and the path when there is one.
std::string main_window_title(const std::string& path);

} // namespace kv
