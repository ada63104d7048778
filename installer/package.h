#pragma once
// The package data file: its header, read once at start-up, and its payload, read
// record by record. Every length and count is checked against the bytes that are left
// before anything is allocated, and every name is checked before it can reach a path.
// Numbers are little-endian; texts are GBK on disk and UTF-8 here.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace kv::installer {

inline constexpr int32_t PACKAGE_MAGIC = 0x02BBF4F8;
inline constexpr int32_t PKG_FILE_MAIN_PROGRAM = 2;
inline constexpr int32_t PKG_FILE_ACTIVEX = 6;

// Bool32 fields keep their stored value: some options act only on exactly 1.
struct PackageHeader {
    int32_t version = 0;
    std::string product_name;
    std::string readme_text;
    std::string licence_text;
    int32_t backdrop_gradient = 0;
    int32_t gradient_style = 0;
    int32_t gradient_colour_1 = 0;
    int32_t gradient_colour_2 = 0;
    int32_t gradient_colour_3 = 0;
    int32_t backdrop_has_picture = 0;
    std::string backdrop_picture;
    int32_t backdrop_has_colour = 0;
    int32_t backdrop_colour = 0;
    int32_t backdrop_caption = 0;
    std::string advert_picture;
    int32_t advert_position = 0;
    int32_t wizard_only = 0;
    std::string side_picture;
    std::string banner_picture;
    int32_t themed_controls = 0;
    int32_t theme_scheme = 0;
    int32_t main_program_link = 0;
    int32_t shortcut_count = 0;
    // The shortcut entries as three parallel lists; entry l is at index l - 1.
    std::vector<std::string> shortcut_links;
    std::vector<std::string> shortcut_targets;
    std::vector<int32_t> shortcut_is_link;
    std::string default_folder;
    int32_t under_program_files = 0;
    int32_t uninstall_support = 0;
    int32_t start_menu_shortcuts = 0;
    int32_t desktop_shortcut = 0;
    int32_t offer_run_after_exit = 0;
    std::int64_t payload_offset = 0;
};

enum class PackageError {
    none,
    truncated,   // a value, text or record cut off by the end of the file
    bad_magic,
    bad_version, // above 4
    too_long,    // a length or count larger than the bytes left, or negative
    bad_name,    // a name that could leave its folder or break a path
    bad_parent,  // a tree entry whose parent is not an earlier folder
    unreadable,  // the file could not be read or moved in
};

// What a reader reads from: a file or bytes in memory.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::int64_t size() const = 0;
    virtual std::int64_t tell() const = 0;
    virtual bool seek(std::int64_t offset) = 0;
    // Reads exactly n bytes; false (position unspecified) when fewer are left or on error.
    virtual bool read(void* into, std::size_t n) = 0;
    std::int64_t left() const { return size() - tell(); }
};

class MemorySource : public ByteSource {
public:
    explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
    std::int64_t size() const override { return static_cast<std::int64_t>(bytes_.size()); }
    std::int64_t tell() const override { return pos_; }
    bool seek(std::int64_t offset) override;
    bool read(void* into, std::size_t n) override;

private:
    std::string_view bytes_;
    std::int64_t pos_ = 0;
};

class FileSource : public ByteSource {
public:
    FileSource() = default;
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;
    bool open(const std::string& path);
    void close();
    bool is_open() const { return file_ != nullptr; }
    std::int64_t size() const override { return size_; }
    std::int64_t tell() const override { return pos_; }
    bool seek(std::int64_t offset) override;
    bool read(void* into, std::size_t n) override;

private:
    std::FILE* file_ = nullptr;
    std::int64_t size_ = 0;
    std::int64_t pos_ = 0;
};

// Leading and trailing ASCII and full-width (U+3000) spaces removed.
std::string trim_spaces(std::string_view text);

// A plain file or folder name: not empty, not "." or "..", no '/' or '\', no drive
// prefix ("C:"), no control character.
bool is_safe_name(std::string_view name);
// The product name, used inside paths: as a name, but may be empty.
bool is_safe_product_name(std::string_view name);
// A relative path of safe names separated by '\' or '/'; empty is allowed.
bool is_safe_relative_path(std::string_view path);
// The same path with '/' separators.
std::string to_slashes(std::string_view path);

// Reads fields 1 to 31. A header that ends on a field boundary leaves the rest at zero
// and empty; anything cut inside a value is refused.
PackageError read_package_header(ByteSource& source, PackageHeader& header);

struct FileRecord {
    int32_t kind = 0;
    std::string name;
    std::string registration_info;
    int32_t data_length = 0; // negative: copied from the working folder
};

struct TreeEntry {
    int32_t parent = 0;
    int32_t is_file = 0;
    std::string name;
    std::int64_t content_length = 0;
};

// Reads the payload front to back. The caller reads or skips each record's data before
// asking for the next record.
class PayloadReader {
public:
    explicit PayloadReader(ByteSource& source) : source_(source) {}

    PackageError begin_files(int32_t& file_count);
    PackageError next_file(FileRecord& record);
    PackageError begin_tree(int32_t& tree_count);
    // Checks the parent against the entries read so far (numbered from 1).
    PackageError next_tree_entry(TreeEntry& entry);

    // The data of the record just read: skipped, or handed on in pieces. A sink returning
    // false stops the copy (the write failed); the result is then unreadable.
    PackageError skip_data();
    template <class Sink> PackageError copy_data(Sink&& sink);

    // Entry names and parents so far, entry k at index k - 1.
    const std::vector<std::string>& entry_names() const { return names_; }
    const std::vector<int32_t>& entry_parents() const { return parents_; }

private:
    ByteSource& source_;
    int32_t files_left_ = 0;
    int32_t entries_left_ = 0;
    std::int64_t data_left_ = 0;
    std::vector<std::string> names_;
    std::vector<int32_t> parents_;
    std::vector<bool> is_folder_;
};

// Reads the header and walks the whole payload without writing anything: the check that
// runs before the installer shows anything.
PackageError check_package(ByteSource& source, PackageHeader& header);

template <class Sink> PackageError PayloadReader::copy_data(Sink&& sink)
{
    char buffer[64 * 1024];
    while (data_left_ > 0) {
        const std::size_t n = data_left_ < static_cast<std::int64_t>(sizeof buffer)
                                  ? static_cast<std::size_t>(data_left_)
                                  : sizeof buffer;
        if (!source_.read(buffer, n))
            return PackageError::truncated;
        data_left_ -= static_cast<std::int64_t>(n);
        if (!sink(buffer, n))
            return PackageError::unreadable;
    }
    return PackageError::none;
}

} // namespace kv::installer
