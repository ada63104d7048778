/*
 * Turns a Table into one checksummed block of bytes and back, in memory and on disk. read_table
 * loads the bytes under a size limit and hands them to parse_table, which checks the magic, then
 * the checksum, then walks the body with a Reader. write_table serialises first and touches the
 * path only if that worked. Counts and lengths in the input are compared with the bytes left
 * before memory is set aside for them. parse_table and serialise_table leave their output empty on
 * failure, so a caller never sees part of a table.
 */
#include "platform/edb/table_file.h"

#include "platform/profile/profile.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>

namespace kv::edb {
namespace {

constexpr std::string_view kMagic("KVEDB\x1A\x00\x01", 8);

void put_u32(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void put_text(std::string& out, std::string_view s)
{
    put_u32(out, static_cast<std::uint32_t>(s.size()));
    out.append(s);
}

std::uint32_t crc_of(std::string_view bytes)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes at most uInt per call.
    for (std::size_t pos = 0; pos < bytes.size();) {
        const std::size_t n = std::min<std::size_t>(bytes.size() - pos, 1u << 30);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data() + pos), static_cast<uInt>(n));
        pos += n;
    }
    return static_cast<std::uint32_t>(crc);
}

// Reads from a byte range, never past its end.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    std::size_t left() const { return bytes_.size() - pos_; }
    bool u32(std::uint32_t& v)
    {
        if (left() < 4)
            return false;
        v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes_[pos_ + i])) << (8 * i);
        pos_ += 4;
        return true;
    }
    // The length the next text claims, read without moving on.
    bool next_length(std::uint32_t& n) const
    {
        if (left() < 4)
            return false;
        // The look ahead runs on a second Reader over just these four bytes, so pos_ stays at the
        // length and text() can still read it.
        Reader ahead(bytes_.substr(pos_, 4));
        return ahead.u32(n);
    }
    // The length is compared with what is left after its own four bytes. On failure the position
    // may already be past the length, so callers stop at the first false.
    bool text(std::string& s, std::size_t max)
    {
        std::uint32_t n;
        if (!u32(n) || n > left() || n > max)
            return false;
        s.assign(bytes_.substr(pos_, n));
        pos_ += n;
        return true;
    }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

bool same_name(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    // The cast matters: tolower is undefined for the negative chars that UTF-8 bytes become where
    // char is signed.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

int Table::field_index(std::string_view name) const
{
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (same_name(fields[i], name))
            return static_cast<int>(i);
    return -1;
}

std::string Table::property(std::string_view key) const
{
    for (const auto& [k, v] : properties)
        if (k == key)
            return v;
    return {};
}

void Table::set_property(std::string_view key, std::string_view value)
{
    for (auto& [k, v] : properties)
        if (k == key) {
            v = std::string(value);
            return;
        }
    properties.emplace_back(std::string(key), std::string(value));
}

bool Table::add_record(std::vector<std::string> record)
{
    if (record.size() != fields.size())
        return false;
    records.push_back(std::move(record));
    return true;
}

// Builds the table in a local and moves it to `out` only at the very end. `out` is cleared first,
// so `bytes` must not point into it.
Error parse_table(std::string_view bytes, Table& out, std::string* long_field)
{
    out = Table();
    if (bytes.size() < kMagic.size() || bytes.substr(0, 5) != kMagic.substr(0, 5))
        return Error::bad_format;
    if (bytes.substr(0, kMagic.size()) != kMagic)
        return Error::bad_format; // a later version
    // The least a file can hold after the magic is three zero counts and the checksum, 16 bytes.
    // This also keeps the subtractions of 4 below from wrapping.
    if (bytes.size() < kMagic.size() + 4 * 4)
        return Error::damaged;
    const std::string_view body = bytes.substr(0, bytes.size() - 4);
    std::uint32_t stored_crc;
    Reader tail(bytes.substr(bytes.size() - 4));
    tail.u32(stored_crc);
    if (crc_of(body) != stored_crc)
        return Error::damaged;

    Reader r(body.substr(kMagic.size()));
    Table t;
    std::uint32_t count;
    // A property takes at least 8 bytes, its two lengths, so a count above left / 8 cannot be
    // true.
    if (!r.u32(count) || count > r.left() / 8)
        return Error::damaged;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string k, v;
        if (!r.text(k, kMaxNameLength) || !r.text(v, r.left()))
            return Error::damaged;
        t.properties.emplace_back(std::move(k), std::move(v));
    }
    if (!r.u32(count) || count > kMaxFields || count > r.left() / 4)
        return Error::damaged;
    t.fields.resize(count);
    for (std::string& name : t.fields)
        if (!r.text(name, kMaxNameLength))
            return Error::damaged;
    std::uint32_t records;
    if (!r.u32(records))
        return Error::damaged;
    // Every value takes at least its four length bytes.
    if (!t.fields.empty() && records > r.left() / (4 * t.fields.size()))
        return Error::damaged;
    // Records without fields would take no bytes, so their count could not be held against the
    // data; only 0 is accepted. The reserve below relies on both checks.
    if (t.fields.empty() && records != 0)
        return Error::damaged;
    t.records.reserve(records);
    for (std::uint32_t i = 0; i < records; ++i) {
        std::vector<std::string> record(t.fields.size());
        std::size_t record_length = 0;
        for (std::size_t f = 0; f < record.size(); ++f) {
            std::uint32_t n = 0;
            // next_length succeeds only with 4 bytes left, so left() - 4 does not wrap. A length
            // that runs past the end is not reported as too long here: it falls through to text(),
            // which fails, and the file counts as damaged.
            if (r.next_length(n) && n <= r.left() - 4 && n > kMaxValueLength) {
                if (long_field)
                    *long_field = t.fields[f];
                return Error::value_too_long;
            }
            // record_length never passes kMaxRecordLength, so the subtraction cannot wrap. After
            // four values of 900 KiB, 496 KiB of the 4 MiB remain, and a fifth such value is
            // refused.
            if (r.next_length(n) && n <= r.left() - 4 && n > kMaxRecordLength - record_length) {
                if (long_field)
                    *long_field = std::to_string(i + 1);
                return Error::record_too_long;
            }
            record_length += n;
            if (!r.text(record[f], r.left()))
                return Error::damaged;
        }
        t.records.push_back(std::move(record));
    }
    if (r.left() != 0)
        return Error::damaged;
    out = std::move(t);
    return Error::none;
}

Error serialise_table(const Table& table, std::string& out)
{
    out.clear();
    if (table.fields.size() > kMaxFields)
        return Error::invalid;
    for (const std::string& f : table.fields)
        if (f.size() > kMaxNameLength)
            return Error::invalid;
    // Only the key is bounded, as in parse_table; a property's value may have any length that fits
    // the file.
    for (const auto& p : table.properties)
        if (p.first.size() > kMaxNameLength)
            return Error::invalid;
    for (const auto& record : table.records)
        if (record.size() != table.fields.size())
            return Error::invalid;
    out.append(kMagic);
    put_u32(out, static_cast<std::uint32_t>(table.properties.size()));
    for (const auto& [k, v] : table.properties) {
        put_text(out, k);
        put_text(out, v);
    }
    put_u32(out, static_cast<std::uint32_t>(table.fields.size()));
    for (const std::string& f : table.fields)
        put_text(out, f);
    put_u32(out, static_cast<std::uint32_t>(table.records.size()));
    for (const auto& record : table.records)
        for (const std::string& value : record)
            put_text(out, value);
    // The 4 is the checksum still to come, so the finished file stays within what read_table will
    // load.
    if (out.size() + 4 > kMaxFileSize) {
        out.clear();
        return Error::invalid;
    }
    // The checksum is computed before put_u32 appends to `out`, so it does not cover itself.
    put_u32(out, crc_of(out));
    return Error::none;
}

Error read_table(const std::string& path, Table& out, std::string* long_field)
{
    out = Table();
    profile::LoadStatus status;
    auto bytes = profile::read_file_bounded(path, kMaxFileSize, &status);
    if (!bytes) {
        switch (status) {
        case profile::LoadStatus::missing: return Error::missing;
        case profile::LoadStatus::too_large: return Error::too_large;
        default: return Error::unreadable;
        }
    }
    return parse_table(*bytes, out, long_field);
}

Error write_table(const std::string& path, const Table& table)
{
    std::string bytes;
    if (Error e = serialise_table(table, bytes); e != Error::none)
        return e;
    return profile::write_file_atomic(path, bytes) ? Error::none : Error::write_failed;
}

} // namespace kv::edb
