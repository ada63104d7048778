#pragma once
// EDB table files: one table of text fields per file, with a few named
// properties in its header. Our own format, read with every length checked
// against what is left, and written atomically.
//
// Layout (integers little-endian):
//   "KVEDB" 1A 00 01            magic and format version 1
//   u32 property count, then per property: u32 length + key, u32 length + value
//   u32 field count, then per field: u32 length + name
//   u32 record count, then per record and field: u32 length + bytes
//   u32 CRC32 (zlib) of every byte before it
// Texts are UTF-8.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kv::edb {

inline constexpr std::size_t kMaxFileSize = 256u << 20;
inline constexpr std::size_t kMaxFields = 4096;
inline constexpr std::size_t kMaxNameLength = 1024;
// One value of a record: what any source may give a label text.
inline constexpr std::size_t kMaxValueLength = std::size_t(1) << 20;
// One record, its values together: what any source may give one label.
inline constexpr std::size_t kMaxRecordLength = std::size_t(4) << 20;

enum class Error {
    none,
    missing,      // no such file
    unreadable,   // the file exists but cannot be read
    too_large,    // above kMaxFileSize
    bad_format,   // not an EDB table file, or a version we do not know
    damaged,      // an EDB file whose lengths or checksum do not hold
    value_too_long,  // a record value above kMaxValueLength
    record_too_long, // a record whose values together pass kMaxRecordLength
    invalid,      // (writing) a record whose field count differs, or a bad name
    write_failed,
};

struct Table {
    std::vector<std::pair<std::string, std::string>> properties;
    std::vector<std::string> fields;
    std::vector<std::vector<std::string>> records; // each holds fields.size() texts

    // Field position by name (ASCII case-insensitive), -1 when absent.
    int field_index(std::string_view name) const;
    // "" when absent.
    std::string property(std::string_view key) const;
    void set_property(std::string_view key, std::string_view value);
    // False (and nothing added) when the record's size is not the field count.
    bool add_record(std::vector<std::string> record);
};

// A value past kMaxValueLength is refused before it is copied; `long_field` (when
// given) then gets its field's name. A record past kMaxRecordLength is refused
// before its value that passes it is copied; `long_field` then gets the record's
// number, from 1.
Error parse_table(std::string_view bytes, Table& out, std::string* long_field = nullptr);
// Fails with `invalid` for a table whose records do not match its fields.
Error serialise_table(const Table& table, std::string& out);

Error read_table(const std::string& path, Table& out, std::string* long_field = nullptr);
Error write_table(const std::string& path, const Table& table);

} // namespace kv::edb
