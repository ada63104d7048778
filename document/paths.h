#pragma once
// Paths as label files hold them. Labels made on Windows hold "C:\..." and UNC
// ("\\server\share\...") paths and relative paths with "\" separators.

#include <cstdint>
#include <string>
#include <string_view>

#include "document/byte_stream.h"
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

// Why a file could not be read.
enum class FileReadError {
    none,
    missing,        // no such file, or a folder on its path is missing
    folder,         // the path names a folder
    not_a_file,     // a device, a FIFO, a socket
    no_permission,
    too_large,      // past the size bound of its reader
    link_loop,      // symbolic links that lead round in a circle (ELOOP)
    name_too_long,  // a path or a file name past what the system takes (ENAMETOOLONG)
    too_many_open,  // the process or the system holds as many files as it may
    disk_error,     // the device reported an error (EIO), also while reading
    unreadable,     // any other failure, also a read error after it opened
};

// Why path cannot be opened as a regular file for reading; none when it can.
FileReadError file_open_error(const std::string& path);

// A regular file of at most max_size bytes, read in pieces as a reader asks for
// them: only a window of it is held. Opened as read_whole_file opens it; error()
// tells why it did not open, or that a read failed after it did.
class FileSource final : public ByteSource {
public:
    FileSource(const std::string& path, size_t max_size);
    ~FileSource();
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    bool is_open() const { return fd_ >= 0; }
    size_t size() const { return size_; }
    FileReadError error() const { return error_; }

    std::span<const std::uint8_t> bytes_at(uint64_t offset, size_t wanted) override;
    size_t copy_at(uint64_t offset, std::uint8_t* out, size_t size) override;

private:
    int fd_ = -1;
    size_t size_ = 0;
    FileReadError error_ = FileReadError::none;
    Bytes window_;
};

} // namespace kv
