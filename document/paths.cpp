#include "document/paths.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {

bool is_absolute_label_path(std::string_view path)
{
    if (path.empty())
        return false;
    if (path[0] == '/' || path[0] == '\\')
        return path.size() == 1 || path[0] == '/' || path[1] == '\\' || path[1] == '/';
    // A drive letter followed by a colon and a separator.
    char c = path[0];
    bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    return letter && path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
}

std::string with_forward_slashes(std::string_view path)
{
    std::string out(path);
    for (char& c : out)
        if (c == '\\')
            c = '/';
    return out;
}

std::string resolve_label_relative_path(std::string_view path, std::string_view label_file)
{
    if (path.empty())
        return {};
    std::string normal = with_forward_slashes(path);
    if (is_absolute_label_path(path))
        return normal;
    std::string label = with_forward_slashes(label_file);
    size_t slash = label.rfind('/');
    std::string folder;
    if (slash == std::string::npos)
        folder.assign(1, '.');
    else if (slash == 0)
        folder.assign(1, '/');
    else
        folder.assign(label, 0, slash);
    std::string_view rest(normal);
    if (rest.substr(0, 2) == "./")
        rest.remove_prefix(2);
    normal = std::string(rest);
    if (folder.back() != '/')
        folder.push_back('/');
    folder.append(normal);
    return folder;
}

std::string file_name_of_path(std::string_view path, int32_t with_extension)
{
    size_t sep = path.rfind('\\');
    if (sep == std::string_view::npos)
        sep = path.rfind('/');
    if (sep != std::string_view::npos) {
        std::string_view name = path.substr(sep + 1);
        if (with_extension == 1)
            return std::string(name);
        size_t dot = name.rfind('.');
        return dot == std::string_view::npos ? std::string() : std::string(name.substr(0, dot));
    }
    size_t dot = path.rfind('.');
    if (dot == std::string_view::npos)
        return {};
    return with_extension == 1 ? std::string(path) : std::string(path.substr(0, dot));
}

std::string folder_of_path(std::string_view path, bool drop_separator)
{
    size_t pos = path.rfind('\\');
    if (pos == std::string_view::npos)
        pos = path.rfind('/');
    if (pos == std::string_view::npos)
        return std::string(path);
    return std::string(path.substr(0, drop_separator ? pos : pos + 1));
}

int32_t file_exists(std::string_view path)
{
    if (path.empty())
        return 0;
    struct stat st;
    if (::stat(std::string(path).c_str(), &st) != 0)
        return 0;
    return S_ISDIR(st.st_mode) ? 0 : 1;
}

bool has_label_extension(std::string_view path)
{
    if (path.size() < 4)
        return false;
    std::string tail(path.substr(path.size() - 4));
    for (char& c : tail)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return tail == ".kvd";
}

namespace {

// Windows of a file source take this much unless a value asks for more.
constexpr size_t FILE_WINDOW_BYTES = size_t{64} << 10;

FileReadError error_of_open(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR: return FileReadError::missing;
    case EACCES:
    case EPERM: return FileReadError::no_permission;
    case EISDIR: return FileReadError::folder;
    case ELOOP: return FileReadError::link_loop;
    case ENAMETOOLONG: return FileReadError::name_too_long;
    case EMFILE:
    case ENFILE: return FileReadError::too_many_open;
    case EIO: return FileReadError::disk_error;
    // A socket, or a device without its driver.
    case ENXIO:
    case ENODEV: return FileReadError::not_a_file;
    case EOVERFLOW:
    case EFBIG: return FileReadError::too_large;
    default: return FileReadError::unreadable;
    }
}

// Opens a regular file of at most max_size bytes for reading; -1 and the error when
// it is none. Non-blocking, so that a FIFO named by a label cannot hang the open.
int open_regular_file(const std::string& path, size_t max_size, size_t& size, FileReadError& error)
{
    size = 0;
    error = FileReadError::none;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = error_of_open(errno);
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0)
        error = FileReadError::unreadable;
    else if (!S_ISREG(st.st_mode))
        error = S_ISDIR(st.st_mode) ? FileReadError::folder : FileReadError::not_a_file;
    else if (static_cast<uint64_t>(st.st_size) > max_size)
        error = FileReadError::too_large;
    if (error != FileReadError::none) {
        ::close(fd);
        return -1;
    }
    size = static_cast<size_t>(st.st_size);
    return fd;
}

} // namespace

FileReadError file_open_error(const std::string& path)
{
    size_t size = 0;
    FileReadError error;
    const int fd = open_regular_file(path, std::numeric_limits<size_t>::max(), size, error);
    if (fd >= 0)
        ::close(fd);
    return error;
}

bool read_whole_file(const std::string& path, Bytes& out, size_t max_size, bool* too_large)
{
    out.clear();
    size_t size = 0;
    FileReadError error;
    const int fd = open_regular_file(path, max_size, size, error);
    if (too_large != nullptr)
        *too_large = error == FileReadError::too_large;
    if (fd < 0)
        return false;
    out.resize(size);
    size_t done = 0;
    while (done < out.size()) {
        ssize_t n = ::read(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    out.resize(done);
    return true;
}

FileSource::FileSource(const std::string& path, size_t max_size)
{
    fd_ = open_regular_file(path, max_size, size_, error_);
}

FileSource::~FileSource()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::span<const std::uint8_t> FileSource::bytes_at(uint64_t offset, size_t wanted)
{
    if (fd_ < 0 || offset >= size_)
        return {};
    const size_t n = std::min(size_ - static_cast<size_t>(offset), std::max(wanted, FILE_WINDOW_BYTES));
    window_.resize(n);
    return {window_.data(), copy_at(offset, window_.data(), n)};
}

size_t FileSource::copy_at(uint64_t offset, std::uint8_t* out, size_t size)
{
    if (fd_ < 0 || offset >= size_)
        return 0;
    size = std::min(size, size_ - static_cast<size_t>(offset));
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd_, out + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error_ = errno == EIO ? FileReadError::disk_error : FileReadError::unreadable;
        // 0: the file was cut since it was opened; the reader reads an image that ends here.
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    return done;
}

} // namespace kv
