#pragma once
// The save folder of the image exports and the file names made inside it: the folder
// dialog with its start folder, the checks made before anything is written, and names
// from field values that can never leave the chosen folder.

#include <functional>
#include <string>
#include <string_view>

class QWidget;

namespace kv::exporting {

// The folder the dialog opens on; every browse_for_folder call sets it.
extern std::string g_browse_start_folder;

// The folder dialog over `start_folder`; the chosen path trimmed at both ends, or ""
// when cancelled. Prompt "" is "请选择一个文件夹" (translated).
std::string browse_for_folder(QWidget* owner, const std::string& start_folder, const std::string& prompt = "");

// Replaces the dialog (tests, unattended runs): gets the start folder and the prompt.
using FolderDialogHook = std::function<std::string(const std::string& start, const std::string& prompt)>;
void set_folder_dialog_hook(FolderDialogHook hook);

// The folder with one "/" at its end ("" stays "").
std::string with_final_separator(const std::string& folder);

// Why files cannot be made in the folder, as the message of a refused export:
// "保存目录不存在或不能写入！" and a line naming the folder and the cause (missing, no
// folder, read-only, no permission); "" when it exists, is a folder and is writable.
std::string folder_refusal(const std::string& folder);

// The line of a failed export that names the file and, when errno `error` tells one a
// user can act on, the cause on a line of its own.
std::string write_failure_line(const std::string& path, int error);

// Writes a picture file atomically, through a link to the file it names; a new file
// gets the mode of any new file. False (the old file untouched) and its errno in *error
// on failure.
bool write_picture_file(const std::string& path, std::string_view bytes, int* error);

// A file name made from outside text: path separators, ":", control characters and
// the characters no file name may hold become "_", "." runs of two or more become "_",
// and leading/trailing spaces and dots go. "" when nothing is left.
std::string sanitise_file_name(const std::string& name);

// folder + name when that stays directly inside the folder; "" otherwise.
std::string path_in_folder(const std::string& folder, const std::string& name);

} // namespace kv::exporting
