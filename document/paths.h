#pragma once
// Paths as label files hold them. Labels made on Windows hold "C:\..." and UNC
// ("\\server\share\...") paths and relative paths with "\" separators.

#include <string>
#include <string_view>

#include "document/records.h"

namespace kv {

// True for "/...", a drive path ("C:\..." or "C:/..."), and a UNC path
// ("\\server\..." or "//server/...").
bool is_absolute_label_path(std::string_view path);

// "\" turned into "/".
std::string with_forward_slashes(std::string_view path);

// A path stored in a label, made usable here: an absolute path keeps its form
// (with "/" separators); a relative one is taken from the folder of the label file.
std::string resolve_label_relative_path(std::string_view path, std::string_view label_file);

// The part after the last "\" (else the last "/"); without the extension unless
// with_extension is 1. A path without separators gives "" when it holds no ".".
std::string file_name_of_path(std::string_view path, int32_t with_extension);

// The text up to and including the last "\" (when there is none, the last "/");
// without that separator when drop_separator; the whole path when it holds neither.
// A "\" anywhere wins over every "/".
std::string folder_of_path(std::string_view path, bool drop_separator);

// 1 when path names an existing file system entry that is not a folder.
int32_t file_exists(std::string_view path);

// The last four characters, lower-cased, are ".kvd".
bool has_label_extension(std::string_view path);

// Reads a regular file of at most max_size bytes; *too_large tells a larger file
// from one that is missing or cannot be read.
bool read_whole_file(const std::string& path, Bytes& out, size_t max_size, bool* too_large = nullptr);

} // namespace kv
