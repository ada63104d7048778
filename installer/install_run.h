#pragma once
// The install run: makes the install folder, copies the payload with progress, makes
// the shortcuts, writes the uninstall record and registers the program. The wizard is
// the view; the run handles pending window events before each payload record, and a
// Cancel pressed meanwhile is asked about at the next record.

#include <string>
#include <vector>

namespace kv::installer {

class InstallView {
public:
    virtual ~InstallView() = default;
    virtual void show_copy_page() = 0;
    virtual void show_current_path(const std::string& path) = 0;
    virtual void set_progress(int percent) = 0;
    // Handles pending window events; called before each record.
    virtual void process_events() = 0;
    // The quit question: true = stay.
    virtual bool confirm_cancel() = 0;
    virtual void show_run_after_exit_box() = 0;
    virtual void show_finished() = 0;
};

enum class InstallOutcome { done, empty_folder, folder_refused, cancelled, failed };

InstallOutcome install_package_files(const std::string& folder_box_text, InstallView& view);

// Called before each payload record with its number (files 1..n, then tree entries
// n+1...), after the window events have been handled. Tests press buttons here.
using RecordHook = void (*)(int record);
void set_record_hook(RecordHook hook);

// path_file_name and path_folder of the shortcut texts, on '/' separators.
std::string path_file_name(const std::string& path);
std::string path_folder(const std::string& path);

} // namespace kv::installer
