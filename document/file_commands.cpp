/*
 * Carries out the label file commands (new, open, save, recent, drop) on the global document, and
 * reaches the window only through a replaceable table of hooks. Each path that replaces the label
 * first goes through confirm_save_changes, then load_for_editing, which switches the shared path
 * and open flag only once the file was read. The label tip comes last, after redrawing has
 * resumed. The recent list lives in g_recent_files and in a keyed store behind the hooks; a change
 * to the list is followed by a save and a reload, which also refreshes the menu.
 */
#include "document/file_commands.h"

#include <filesystem>
#include <map>

#include "document/globals.h"
#include "document/hooks.h"
#include "document/label_document.h"
#include "document/paths.h"
#include "platform/text/quoted.h"
#include "platform/text/shell_services.h"
#include "platform/text/ui_text.h"

namespace kv {

// Newest first. The position plus one is both the number shown in the menu and the key in the
// store.
std::vector<std::string> g_recent_files;

namespace {

// Stands in for the stored recent list while the default hooks are in place, so saving and
// reloading the list works without a window.
std::map<int32_t, std::string>& fallback_recent_store()
{
    static std::map<int32_t, std::string> store;
    return store;
}

// Answers as if nobody were there: questions are cancelled and path choices come back empty. With
// these defaults a modified label therefore stops any command that asks about saving first.
FileCommandHooks default_file_command_hooks()
{
    FileCommandHooks h;
    h.designer_locked = [] { return false; };
    h.ask_save = [](const std::string&) { return SaveAnswer::cancel; };
    h.choose_save_path = [] { return std::optional<std::string>(); };
    h.choose_open_path = [] { return std::optional<std::string>(); };
    h.set_title = [](const std::string&) {};
    h.reset_history = [] { g_modified = false; };
    h.after_load = [] { g_modified = false; };
    h.open_label_tip = [] {};
    h.new_label_window_open = [] { return false; };
    h.open_new_label_window = [] {};
    h.close_new_label_window = [] {};
    h.drop_blocked = [] { return false; };
    h.read_recent = [](int32_t key) {
        auto it = fallback_recent_store().find(key);
        return it == fallback_recent_store().end() ? std::string() : it->second;
    };
    h.write_recent = [](int32_t key, const std::string& value) { fallback_recent_store()[key] = value; };
    h.show_recent_menu = [](const std::vector<std::string>&) {};
    h.suspend_redraw = [](bool) {};
    return h;
}

// Loads path for editing; true when it was read. The open label stays as it was
// when the file is refused. The label tip is the caller's last step.
bool load_for_editing(std::string path, bool add_to_recent)
{
    int32_t is_protected = 0;
    if (!g_document.open_label_file(path, is_protected, 0))
        return false;
    const FileCommandHooks& h = file_command_hooks();
    g_document_open = true;
    // A selection made in the previous label would point at objects of the one just replaced, so
    // it is dropped before after_load runs.
    ViewState view = document_hooks().current_view();
    if (view.selected_index > 0) {
        view.selection.clear();
        document_hooks().apply_view(view);
    }
    g_label_path = path;
    h.after_load();
    if (add_to_recent)
        add_recent_file(path);
    return true;
}

// Holds g_loading up until the end of the scope, early returns included. It clears the flag
// instead of restoring the earlier value, so two must not be nested.
struct LoadingFlag {
    LoadingFlag() { g_loading = true; }
    ~LoadingFlag() { g_loading = false; }
};

// Pairs the two suspend_redraw calls on every way out of the scope. Its callers close that scope
// before showing the tip.
struct RedrawSuspended {
    RedrawSuspended() { file_command_hooks().suspend_redraw(true); }
    ~RedrawSuspended() { file_command_hooks().suspend_redraw(false); }
};

} // namespace

// Built on first use. The commands keep a reference to this one object, so a reset assigns into it
// and does not replace it.
FileCommandHooks& file_command_hooks()
{
    static FileCommandHooks hooks = default_file_command_hooks();
    return hooks;
}

void reset_file_command_hooks()
{
    file_command_hooks() = default_file_command_hooks();
    fallback_recent_store().clear();
    g_recent_files.clear();
}

void LabelDocument::show_label_tip()
{
    if (g_label_header.show_tip_on_open == 1)
        file_command_hooks().open_label_tip();
}

std::string main_window_title(const std::string& path)
{
    std::string title = text::ui_text("Korvell 通用条码标签设计系统");
    if (!path.empty())
        title += " - " + path;
    return title;
}

// Returns 1 when the caller may go on and 0 when it must stop. Cancelling the path choice counts
// as cancelling the command, and a failed save also stops it, so unsaved changes are not replaced.
int32_t confirm_save_changes()
{
    const FileCommandHooks& h = file_command_hooks();
    if (!g_modified || h.designer_locked())
        return 1;
    SaveAnswer answer = h.ask_save(text::ui_text("当前标签已经被修改，请问是否保存？"));
    if (answer == SaveAnswer::no)
        return 1;
    if (answer == SaveAnswer::cancel)
        return 0;
    if (g_label_path.empty()) {
        std::optional<std::string> chosen = h.choose_save_path();
        if (!chosen)
            return 0;
        g_label_path = *chosen;
    }
    if (g_document.save_label_file(g_label_path))
        return 1;
    shell_show_error(save_failure_message(g_document.last_save_error, g_label_path));
    return 0;
}

void save_label_command()
{
    const FileCommandHooks& h = file_command_hooks();
    if (h.designer_locked() || !g_document_open)
        return;
    bool saved;
    if (g_label_path.empty()) {
        std::optional<std::string> chosen = h.choose_save_path();
        if (!chosen)
            return;
        g_label_path = *chosen;
        saved = g_document.save_label_file(g_label_path);
        // Only a first save changes the path, so only then do the title and the recent list need
        // updating.
        if (saved) {
            h.set_title(main_window_title(g_label_path));
            add_recent_file(g_label_path);
        }
    } else {
        saved = g_document.save_label_file(g_label_path);
    }
    // The history is reset only after a successful save; after a failure the label still counts as
    // modified.
    if (saved)
        h.reset_history();
    else
        shell_show_error(save_failure_message(g_document.last_save_error, g_label_path));
}

void new_label_command()
{
    const FileCommandHooks& h = file_command_hooks();
    if (h.designer_locked())
        return;
    if (!confirm_save_changes())
        return;
    h.open_new_label_window();
}

void open_label_command()
{
    const FileCommandHooks& h = file_command_hooks();
    if (!confirm_save_changes())
        return;
    LoadingFlag loading;
    std::optional<std::string> chosen = h.choose_open_path();
    if (!chosen)
        return;
    if (h.new_label_window_open())
        h.close_new_label_window();
    // Choosing the label that is already open does not read it again.
    if (*chosen == g_label_path)
        return;
    if (load_for_editing(*chosen, true))
        g_document.show_label_tip();
}

void open_recent_file(int32_t n)
{
    if (n < 1 || n > static_cast<int32_t>(g_recent_files.size()))
        return;
    // A copy, because the erase and reload below rebuild the list the entry sits in.
    std::string path = g_recent_files[static_cast<size_t>(n - 1)];
    if (path == g_label_path)
        return;
    // Tested before the save question, so a file that cannot be opened never makes the user decide
    // about unsaved changes.
    if (const FileReadError error = file_open_error(path); error != FileReadError::none) {
        std::string message =
            text::ui_text("打开标签") + "“" + kv::text::quoted_path(path) + "”" + text::ui_text("失败！");
        if (error != FileReadError::missing)
            message += "\n" + file_read_failure(error, path);
        shell_show_error(message);
        // Only an entry that can never open again goes: a locked, looping or busy path
        // may open once its cause is mended.
        const bool gone = error == FileReadError::missing || error == FileReadError::folder
                          || error == FileReadError::not_a_file || error == FileReadError::name_too_long;
        if (gone) {
            g_recent_files.erase(g_recent_files.begin() + (n - 1));
            save_recent_files();
            load_recent_files();
        }
        return;
    }
    if (!confirm_save_changes())
        return;
    // Moves the entry to the front: opening number 3 of A, B, C leaves C, A, B. The load below is
    // therefore told not to add it again.
    g_recent_files.erase(g_recent_files.begin() + (n - 1));
    g_recent_files.insert(g_recent_files.begin(), path);
    save_recent_files();
    load_recent_files();
    LoadingFlag loading;
    bool loaded = false;
    {
        RedrawSuspended redraw;
        loaded = load_for_editing(path, false);
    }
    // The modal tip opens over a window that paints again: the menu just closed and
    // the label just read are shown behind it, not the screen as it was before the open.
    if (loaded)
        g_document.show_label_tip();
}

void add_recent_file(const std::string& given)
{
    // Stored absolute, so an entry still names its file after the working folder changes.
    std::error_code error;
    std::filesystem::path full = std::filesystem::absolute(given, error);
    // Normalised by text alone, so "x/../a.kvd" and "a.kvd" given in the same folder become one
    // entry. If no absolute path can be made, the given one is kept.
    const std::string path = error || given.empty() ? given : full.lexically_normal().string();
    for (auto it = g_recent_files.begin(); it != g_recent_files.end(); ++it) {
        if (*it == path) {
            g_recent_files.erase(it);
            break;
        }
    }
    g_recent_files.insert(g_recent_files.begin(), path);
    // Saving writes at most RECENT_FILE_COUNT entries and loading reads them back, which is what
    // trims an overlong list.
    save_recent_files();
    load_recent_files();
}

void save_recent_files()
{
    const FileCommandHooks& h = file_command_hooks();
    // Every key is blanked first, so a list that became shorter leaves no old paths behind it.
    for (int32_t key = 1; key <= RECENT_FILE_COUNT; ++key)
        h.write_recent(key, std::string());
    int32_t count = std::min<int32_t>(RECENT_FILE_COUNT, static_cast<int32_t>(g_recent_files.size()));
    for (int32_t key = 1; key <= count; ++key)
        h.write_recent(key, g_recent_files[static_cast<size_t>(key - 1)]);
}

void load_recent_files()
{
    const FileCommandHooks& h = file_command_hooks();
    g_recent_files.clear();
    for (int32_t key = 1; key <= RECENT_FILE_COUNT; ++key) {
        std::string value = h.read_recent(key);
        // Blank keys are skipped and later entries move up: with paths under keys 1 and 3 only,
        // the second becomes number 2 in the menu.
        if (!value.empty())
            g_recent_files.push_back(value);
    }
    std::vector<std::string> captions;
    for (size_t i = 0; i < g_recent_files.size(); ++i)
        captions.push_back(recent_menu_caption(static_cast<int32_t>(i + 1), g_recent_files[i]));
    h.show_recent_menu(captions);
}

std::string recent_menu_caption(int32_t n, const std::string& path)
{
    // The ampersand marks the digit after it as the menu's access key.
    return "&" + std::to_string(n) + " " + file_name_of_path(path, 0);
}

void on_files_dropped(const std::string& dropped)
{
    const FileCommandHooks& h = file_command_hooks();
    if (h.drop_blocked())
        return;
    // A line break separates several dropped paths; such a drop is ignored as a whole.
    if (dropped.find("\r\n") != std::string::npos)
        return;
    size_t dot = dropped.rfind('.');
    // The ending must match exactly, lower case included.
    if (dot == std::string::npos || dropped.substr(dot + 1) != "kvd")
        return;
    open_dropped_label(dropped);
}

void open_dropped_label(const std::string& given)
{
    // The label's folder is where its data files and backup are looked for, so a path
    // relative to the current folder is made whole first.
    std::error_code ec;
    const std::filesystem::path whole = given.empty() ? std::filesystem::path() : std::filesystem::absolute(given, ec);
    const std::string dropped = ec || whole.empty() ? given : whole.string();
    const FileCommandHooks& h = file_command_hooks();
    if (h.new_label_window_open())
        h.close_new_label_window();
    if (dropped == g_label_path)
        return;
    // Unsaved changes are offered for saving first, as Open does.
    if (!confirm_save_changes())
        return;
    LoadingFlag loading;
    bool loaded = false;
    {
        RedrawSuspended redraw;
        loaded = load_for_editing(dropped, true);
    }
    if (loaded)
        g_document.show_label_tip();
}

} // namespace kv
