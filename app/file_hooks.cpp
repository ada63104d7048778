/*
 * Connects the label file commands and the label reader to the main window by filling two tables
 * of callbacks, which are emptied again when the window goes away. The window is held in one
 * guarded pointer, and the callbacks that change it do nothing once it is gone. Saving under a new
 * name goes through the same callbacks for the path, the history and the title. The recovery copy
 * bypasses them, so it can be written without any dialog.
 */
#include "app/file_hooks.h"

#include "data/links.h"
#include "platform/ado/refusal.h"
#include "print/engine/resolution.h"

#include "app/commands.h"
#include "app/document_link.h"
#include "app/globals.h"
#include "app/main_window.h"
#include "app/page_view.h"
#include "app/services.h"
#include "app/setup_link.h"
#include "app/translation.h"
#include "setup/new_label_window.h"
#include "designer/designer_canvas.h"
#include "designer/designer_state.h"
#include "document/file_commands.h"
#include "document/hooks.h"
#include "document/label_document.h"
#include "platform/gdi/canvas.h"
#include "vardata/measure.h"
#include "platform/text/shell_services.h"
#include "platform/ui/canvas_control.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/input_window.h"
#include "platform/ui/messages.h"
#include "platform/ui/ui_state.h"
#include "render/env.h"
#include "render/picture_draw.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace kv {

namespace {

// Becomes null by itself when the window is destroyed, so a callback that runs later finds no
// window instead of a dangling pointer.
QPointer<MainWindow> g_hooked_window;

// Asks for a path; nothing comes back when there is no window, the dialog is cancelled or the path
// is empty. With /labels/a.kvd open, both dialogs start in /labels, but only the save dialog has
// "a.kvd" filled in.
std::optional<std::string> choose_label_path(bool save_mode)
{
    if (!g_hooked_window)
        return std::nullopt;
    ui::FileDialogRequest request = g_hooked_window->label_file_dialog(save_mode);
    if (!g_label_path.empty()) {
        const QFileInfo current(QString::fromStdString(g_label_path));
        request.folder = current.absolutePath().toStdString();
        if (save_mode)
            request.file_name = current.fileName().toStdString();
    }
    const ui::FileDialogResult result = ui::run_file_dialog(request, g_hooked_window);
    if (!result.accepted || result.path.empty())
        return std::nullopt;
    return result.path;
}


} // namespace

bool label_drop_refused()
{
    if (ui::g_busy != 0)
        return true;
    QWidget* modal = QApplication::activeModalWidget();
    // The null test matters: with no modal window open, an existing new-label window would differ
    // from null and drops would be refused for no reason.
    return modal != nullptr && modal != new_label_window();
}

void install_file_hooks(MainWindow* window)
{
    g_hooked_window = window;
    FileCommandHooks& h = file_command_hooks();
    // Locked means that the main canvas exists and is disabled. Without a window or canvas nothing
    // counts as locked.
    h.designer_locked = []() {
        return g_hooked_window && g_main_canvas != nullptr && !g_main_canvas->isEnabled();
    };
    h.ask_save = [](const std::string& question) {
        switch (ui::show_message(question, ui::MessageIcon::Question, ui::MessageButtons::YesNoCancel,
                                 g_hooked_window)) {
        case ui::ANSWER_YES: return SaveAnswer::yes;
        case ui::ANSWER_NO: return SaveAnswer::no;
        // Closing the box without an answer counts as Cancel, so it is never taken for leave to
        // drop changes.
        default: return SaveAnswer::cancel;
        }
    };
    h.choose_save_path = []() { return choose_label_path(true); };
    h.choose_open_path = []() { return choose_label_path(false); };
    // The given title is ignored: the window makes its own, so g_label_path must be up to date
    // before this is called.
    h.set_title = [](const std::string&) {
        if (g_hooked_window)
            g_hooked_window->update_title();
    };
    // The history itself is reset even without a window; only the icons need one.
    h.reset_history = []() {
        g_document.reset_history();
        if (g_hooked_window) {
            g_hooked_window->set_undo_icon_disabled();
            g_hooked_window->set_redo_icon_disabled();
        }
    };
    // Brings the program in line with a label just read. The document's own repairs come first and
    // need no window; the view, panels and combos follow, and the history is reset after them so
    // that it starts from the finished state.
    h.after_load = []() {
        g_modified = false;
        apply_printer_resolution(RES_LABEL_LOADED);
        // The opened label's pictures join the cache its undo images refer to.
        render::rebuild_picture_cache();
        // Bindings to sources or fields the file no longer has go back to their own content.
        data::relink_source_fields();
        // A picture past what is drawn stays in the label, to be replaced, but it does not print.
        if (const std::string past = render::label_picture_past_bound(); !past.empty())
            ui::show_message(past, ui::MessageIcon::Warning);
        // Without a window the rest is skipped, but the history must still not reach back into the
        // previous label.
        if (!g_hooked_window) {
            g_document.reset_history();
            return;
        }
        g_hooked_window->set_undo_icon_disabled();
        g_hooked_window->set_redo_icon_disabled();
        if (g_page_view != nullptr)
            g_page_view->refresh_view();
        // With no object current the label page's own page shows, not the last object's.
        if (designer::selected_index() == 0 && designer::selection().empty())
            designer::services().set_property_tab(1);
        g_hooked_window->show_page_properties();
        g_hooked_window->fill_layer_combo();
        designer::g_canvas.select_shown_in_layer_combo();
        g_hooked_window->update_title();
        g_hooked_window->show_zoom();
        // The opened label's sources replace the last label's in the tree and the combos.
        designer::services().refresh_source_combos();
        // The position boxes show the opened label's current object, not the last label's;
        // with none current they read 0.00 mm, as after every command that clears the selection.
        call_slot(designer::services().clear_position_boxes, "designer::services.clear_position_boxes");
        designer::services().show_selection_position();
        // After the combos' refill, so a current object's page shows its own binding.
        designer::g_canvas.sync_panel_with_current();
        g_document.reset_history();
        if (g_main_canvas != nullptr)
            g_main_canvas->setFocus();
    };
    h.drop_blocked = []() { return label_drop_refused(); };
    // The key is written in decimal, so entry 3 is stored under "3"; a missing entry reads as "".
    h.read_recent = [](int32_t key) { return read_setting(kRecentFileSection, std::to_string(key), ""); };
    h.write_recent = [](int32_t key, const std::string& value) {
        write_setting(kRecentFileSection, std::to_string(key), value);
    };
    h.show_recent_menu = [](const std::vector<std::string>& captions) {
        if (!g_hooked_window)
            return;
        if (auto* separator = g_hooked_window->findChild<QAction*>("-"))
            separator->setVisible(!captions.empty());
        // Menu commands are numbered in a row from CMD_RECENT_FIRST, while captions count from 0.
        // With two captions, items 1 and 2 show captions[0] and captions[1], and the later items
        // are hidden.
        for (int n = 1; n <= RECENT_FILE_COUNT; ++n) {
            QAction* item = g_hooked_window->command_action(CMD_RECENT_FIRST + n - 1);
            if (item == nullptr)
                continue;
            const bool shown = n <= static_cast<int>(captions.size());
            item->setVisible(shown);
            if (shown)
                item->setText(QString::fromStdString(captions[static_cast<std::size_t>(n - 1)]));
        }
    };
    // The flag is turned round for Qt. Each call with true needs a later one with false, or the
    // window stays unpainted.
    h.suspend_redraw = [](bool suspended) {
        if (g_hooked_window)
            g_hooked_window->setUpdatesEnabled(!suspended);
    };

    DocumentHooks& d = document_hooks();
    d.ui_text_in_every_language = [](const std::string& text) { return translate_ui_text_in_every_language(text); };
    d.message_title = []() { return ui::g_message_title; };
    d.ask_password = [](const std::string& title) -> std::optional<std::string> {
        std::string password;
        // A result of 0 becomes "no password given", which the caller can tell from a confirmed
        // but empty one.
        if (ui::ask_text("", title, "", password, ui::INPUT_PASSWORD, g_hooked_window) == 0)
            return std::nullopt;
        return password;
    };
    d.current_view = []() {
        ViewState v;
        v.selected_index = render::g_view.selected_index;
        v.selection = render::g_view.selection;
        v.zoom = g_zoom;
        return v;
    };
    d.apply_view = [](const ViewState& v) {
        render::g_view.selected_index = v.selected_index;
        render::g_view.selection = v.selection;
        // A zoom that is zero, negative, infinite or not a number is ignored and the current one
        // stays; the selection is taken as it is.
        if (std::isfinite(v.zoom) && v.zoom > 0)
            g_zoom = v.zoom;
    };
    // 0 stays 0: no printer resolution is known yet.
    d.printer_dpi = []() { return g_printer_dpi; };
    d.find_installed_font = [](const std::string& face) { return vardata::find_installed_font(face); };
    d.device_pixels_to_label_units = [](int32_t pixels) { return gdi::pixels_to_label_x(pixels); };
    d.backup_enabled = []() { return auto_backup_setting(); };
    // Comes after the hooks, so the settings and menu callbacks are in place when the list is
    // loaded.
    load_recent_files();
    install_setup_links(window);
}

void remove_file_hooks()
{
    remove_setup_links();
    g_hooked_window = nullptr;
    reset_file_command_hooks();
    reset_document_hooks();
}

// A locked designer, no open label and a cancelled dialog return false silently; only a failed
// save shows a message.
bool save_label_as_command()
{
    FileCommandHooks& h = file_command_hooks();
    if (h.designer_locked() || !g_document_open)
        return false;
    const std::optional<std::string> chosen = h.choose_save_path();
    if (!chosen)
        return false;
    if (!g_document.save_label_file(*chosen)) {
        shell_show_error(save_failure_message(g_document.last_save_error, *chosen));
        return false;
    }
    // Set only after the file is written, and before the title and the recent list, which depend
    // on it.
    g_label_path = *chosen;
    h.reset_history();
    h.set_title(main_window_title(g_label_path));
    add_recent_file(g_label_path);
    return true;
}

std::string save_recovery_copy(std::string* attempted)
{
    if (!g_document_open)
        return {};
    std::string path;
    if (!g_label_path.empty()) {
        const QFileInfo info(QString::fromStdString(g_label_path));
        // completeBaseName drops only the last extension: "box.v2.kvd" gives
        // "box.v2.recovered.kvd". The recovery file of an earlier failure has the same name.
        path = QDir(info.absolutePath()).filePath(info.completeBaseName() + ".recovered.kvd").toStdString();
    } else {
        path = writable_program_file("recovered.kvd", UserFolder::data);
    }
    // The recovery copy must not become the label's own path: the user's file stays as it was.
    const std::string kept_path = g_label_path;
    const bool saved = g_document.save_label_file(path);
    g_label_path = kept_path;
    // Filled in for a failed save too, when the returned path is empty, so the caller can still
    // name the file.
    if (attempted != nullptr)
        *attempted = path;
    return saved ? path : std::string();
}

} // namespace kv
