#pragma once
// Common dialogs: files, colours, folders. File filters are given as the program writes
// them, "description|patterns|description|patterns", patterns separated by ';'.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace kv::ui {

struct FileFilter {
    std::string description;
    std::vector<std::string> patterns; // "*.kvd"
};

// Splits "标签文件(*.kvd)|*.kvd|所有文件|*.*" into its entries. A trailing description
// without patterns is dropped; empty patterns are skipped.
std::vector<FileFilter> parse_file_filter(const std::string& filter);

// The filter in the UI language: the whole text when it has a translation of its own,
// else each description apart; the patterns stay as they are.
std::string translate_filter(const std::string& filter);

// The same filter in Qt's form: entries "description (p1 p2)" joined by ";;".
std::string to_qt_filter(const std::string& filter);

struct FileDialogRequest {
    std::string object_name;       // "文件对话框", "图片对话框", ...
    std::string title;
    std::string filter;            // the program's form, see above
    int filter_index = 1;          // 1-based entry selected at the start
    std::string folder;            // start folder; empty = current
    std::string file_name;         // start file name
    bool save_mode = false;
    std::string default_extension; // "kvd" or "emf;bmp;jpg;tif": used when the name has none
};

struct FileDialogResult {
    bool accepted = false;
    std::string path;
    int filter_index = 1; // 1-based entry the user ended on
};

FileDialogResult run_file_dialog(const FileDialogRequest& request, QWidget* parent = nullptr);

// Completes `path` with an extension when it has none: the first pattern of the chosen
// filter entry when that is a plain "*.ext", else the first of `default_extension`.
std::string complete_extension(const std::string& path, const std::string& filter, int filter_index,
                               const std::string& default_extension);

// Colour dialog on Windows RGB values (0x00BBGGRR). Returns false when cancelled.
bool choose_colour(std::uint32_t& colour, QWidget* parent = nullptr);

// Folder dialog. Returns false when cancelled.
bool choose_folder(const std::string& title, std::string& folder, QWidget* parent = nullptr);

// Replaces the file dialog (tests, unattended runs).
using FileDialogHook = std::function<FileDialogResult(const FileDialogRequest&)>;
void set_file_dialog_hook(FileDialogHook hook);

} // namespace kv::ui
