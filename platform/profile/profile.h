#pragma once
// Ini files with the semantics of the Windows profile calls: sections and keys
// are case-insensitive (ASCII), the first match wins, a missing key gives the
// caller's default, values are trimmed and lose one pair of enclosing quotes.
// Writes keep every other line, comment and line ending byte for byte.
//
// Files on disk are GBK (GB18030) unless they start with a UTF-8 byte-order mark
// or read as UTF-8 with multi-byte sequences GBK text would hardly form; a file
// keeps the encoding it was read in. Text in memory is UTF-8.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::profile {

// Files above this size are refused: not read, and never rewritten.
inline constexpr std::size_t kMaxProfileSize = 4u << 20;

enum class Encoding { gbk, utf8, utf8_bom };

// The encoding a profile file's bytes are read in (see above).
Encoding detect_encoding(std::string_view bytes);

enum class LoadStatus { ok, missing, unreadable, too_large };

class IniFile {
public:
    IniFile() = default;

    // Parses bytes read from a file.
    static IniFile from_bytes(std::string_view bytes);
    // Reads a file; `missing` leaves an empty file that can be saved to create it.
    LoadStatus load(const std::string& path);

    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    std::string value(std::string_view section, std::string_view key,
                      std::string_view default_value) const;
    bool has_section(std::string_view section) const;

    // Sets the first matching key, or adds it at the end of its section (adding the
    // section at the end of the file when it is missing). Refuses (false) a section
    // or key that is empty or holds '[', ']', '=' or a line break, and a value with
    // a line break, so outside text cannot add lines of its own.
    bool set_value(std::string_view section, std::string_view key, std::string_view value);
    // Removes the first matching key line; false when there was none.
    bool remove_value(std::string_view section, std::string_view key);
    // Removes the first matching section, its header and every line up to the next
    // section; false when there was none.
    bool remove_section(std::string_view section);

    std::vector<std::string> section_names() const;
    std::vector<std::string> key_names(std::string_view section) const;

    Encoding encoding() const { return encoding_; }
    std::string to_bytes() const;
    // Atomic: a temporary file beside the target, flushed, then renamed over it.
    bool save(const std::string& path) const;

private:
    enum class Kind { other, section, key };
    struct Line {
        std::string raw;   // bytes as in the file, without the line end
        std::string eol;   // "\r\n", "\n" or "" (last line)
        Kind kind = Kind::other;
        std::string name;  // section or key name, UTF-8, trimmed
        std::string value; // key value, UTF-8, trimmed and unquoted
    };

    void parse_line(Line& line) const;
    std::string encode(std::string_view utf8) const;
    std::string decode(std::string_view bytes) const;
    // Index of the section header line, or -1.
    long find_section(std::string_view section) const;
    // Index of the key line inside the section starting at header, or -1.
    long find_key(long header, std::string_view key) const;
    std::string new_line_end() const;

    std::vector<Line> lines_;
    Encoding encoding_ = Encoding::gbk;
};

// The profile calls over a file path. A missing or unreadable file reads as empty.
std::string read_profile_string(const std::string& path, std::string_view section,
                                std::string_view key, std::string_view default_value);
// False when the file could not be read back whole or written; it is then unchanged.
bool write_profile_string(const std::string& path, std::string_view section,
                          std::string_view key, std::string_view value);
bool delete_profile_key(const std::string& path, std::string_view section, std::string_view key);

// Bounded whole-file read: nullopt when missing, unreadable or larger than max_size.
std::optional<std::string> read_file_bounded(const std::string& path, std::size_t max_size,
                                             LoadStatus* status = nullptr);
// The mkstemp pattern of a temporary file beside path: path + ".tmp-XXXXXX", or, when
// that passes the system's limit of a file name or a path, the name's head (cut between
// characters), "~" and a digest of the whole name before ".tmp-XXXXXX". Every name the
// file system takes gets a temporary one it takes too.
std::string temporary_pattern_beside(const std::string& path);
// Whether name (without its folder) is one temporary_pattern_beside makes for the file
// named base in the same folder.
bool is_temporary_name_of(std::string_view name, std::string_view base);
// An empty temporary file in path's folder (named by temporary_pattern_beside), with the
// mode an existing file at path has, or new_file_mode less the umask; its open
// descriptor, or -1 (errno set, and no file) when none can be made.
int create_file_beside(const std::string& path, std::string& temp, unsigned new_file_mode = 0644);

struct AtomicWrite {
    unsigned new_file_mode = 0644;  // less the umask; an existing file keeps its mode
    bool through_link = false;      // a symbolic link at path stays, its target is replaced
};
// Writes through a temporary file in the same folder, flushed, then renamed. False (the
// file unchanged) on any failure, its errno in *error (0 after a write that worked).
bool write_file_atomic(const std::string& path, std::string_view bytes, int* error = nullptr,
                       AtomicWrite how = {});

} // namespace kv::profile
