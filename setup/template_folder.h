#pragma once
// The template folder: label files in a folder tree under the program folder's
// "Template" folder, with three standard folders first. Names from the user are
// checked here before anything on disk changes.

#include <string>
#include <vector>

namespace kv {

// The standard template folders in their order, as stored on disk.
extern const char* const kStandardTemplateFolders[3];

// A name the template commands may create or rename to: not empty after trimming
// spaces, no "/" or "\", not "." or "..", not starting with ".", no control
// characters.
bool is_valid_template_name(const std::string& name);

// Whether a file can be created in the folder, tested with a fresh temporary
// name so no file already there is touched.
bool is_folder_writable(const std::string& folder);

// Sub-folders (skipping names starting with ".") and "*.kvd" files of a folder,
// each sorted by name.
std::vector<std::string> list_template_subfolders(const std::string& folder);
std::vector<std::string> list_template_files(const std::string& folder);

// The part of a path after its last separator ("\" or "/"); one trailing separator
// is ignored.
std::string last_path_component(std::string path);

// Deletes a folder with everything in it; true only when the folder is gone.
bool delete_template_folder(const std::string& folder);

// Renames within the same folder; never replaces an existing entry.
bool rename_template_entry(const std::string& from, const std::string& to);

// "name" with ".kvd" appended unless it holds ".kvd" anywhere.
std::string with_template_extension(const std::string& name);

} // namespace kv
