#include "platform/ado/xls_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace kv::ado {

namespace {

constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kNoSector = 0xFFFFFFFF;  // an entry of a table sector the file does not hold
constexpr size_t kEntrySize = 128;
constexpr size_t kNameBytes = 64;

uint32_t u32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool read_at(int fd, uint64_t at, unsigned char* out, size_t n)
{
    return ::pread(fd, out, n, off_t(at)) == ssize_t(n);
}

} // namespace

XlsDirectory find_xls_workbook_stream(int fd, uint64_t file_size, XlsStream& stream)
{
    stream = {};
    unsigned char header[512];
    static const unsigned char magic[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    if (!read_at(fd, 0, header, sizeof header) || std::memcmp(header, magic, 8) != 0)
        return XlsDirectory::not_compound;
    // A compound file has sectors of 512 or 4096 bytes.
    const unsigned shift = unsigned(header[0x1E]) | unsigned(header[0x1F]) << 8;
    if (shift != 9 && shift != 12)
        return XlsDirectory::damaged;
    const size_t sector = size_t(1) << shift;
    const size_t per = sector / 4;
    const uint64_t sectors = file_size / sector;  // the header's sector counts too
    auto offset = [&](uint32_t s) { return (uint64_t(s) + 1) << shift; };

    // The sectors of the allocation table: 109 in the header, the rest in a chain.
    // A count past the file's sectors is damage some writers' readers let through:
    // only the entries of sectors the file has are kept.
    std::vector<uint32_t> fat_sectors;
    const uint64_t fat_count = std::min<uint64_t>(u32(header + 0x2C), sectors);
    for (size_t i = 0; i < 109 && fat_sectors.size() < fat_count; ++i)
        fat_sectors.push_back(u32(header + 0x4C + 4 * i));
    std::vector<unsigned char> buf(sector);
    std::vector<bool> seen(sectors);
    for (uint32_t s = u32(header + 0x44); fat_sectors.size() < fat_count && s < sectors && !seen[s];) {
        seen[s] = true;
        if (!read_at(fd, offset(s), buf.data(), sector))
            break;
        for (size_t i = 0; i + 4 < sector && fat_sectors.size() < fat_count; i += 4)
            fat_sectors.push_back(u32(buf.data() + i));
        s = u32(buf.data() + sector - 4);
    }
    std::vector<uint32_t> fat;
    for (size_t i = 0; i < fat_sectors.size() && fat.size() < sectors; ++i) {
        const size_t take = size_t(std::min<uint64_t>(per, sectors - fat.size()));
        if (fat_sectors[i] < sectors && read_at(fd, offset(fat_sectors[i]), buf.data(), sector))
            for (size_t k = 0; k < take; ++k)
                fat.push_back(u32(buf.data() + 4 * k));
        else
            fat.insert(fat.end(), take, kNoSector);
    }
    auto next_in_chain = [&](uint32_t s, uint32_t& next) {
        if (s >= fat.size() || fat[s] == kNoSector)
            return false;
        next = fat[s];
        return true;
    };

    // A chain of the allocation table from `start`: its sectors, in the file, none
    // twice; false when it loops or leaves the file, or (with `want`) does not hold
    // exactly that many sectors.
    auto chain_of = [&](uint32_t start, uint64_t want, std::vector<uint32_t>& out) {
        out.clear();
        std::fill(seen.begin(), seen.end(), false);
        for (uint32_t s = start; s != kEndOfChain;) {
            if (s >= sectors || seen[s] || (want != 0 && out.size() >= want))
                return false;
            seen[s] = true;
            out.push_back(s);
            uint32_t next = kEndOfChain;
            if (!next_in_chain(s, next))
                return false;
            s = next;
        }
        return want == 0 || out.size() == want;
    };

    // The directory's chain of sectors, each of 128-byte entries; it must be whole:
    // sectors of the file, no loop, ended as a chain ends.
    struct Entry {
        uint32_t start = kEndOfChain;
        uint64_t size = 0;
        bool found = false;
    };
    Entry root, book;
    bool first_entry = true;
    std::fill(seen.begin(), seen.end(), false);
    for (uint32_t s = u32(header + 0x30);;) {
        if (s >= sectors || seen[s] || !read_at(fd, offset(s), buf.data(), sector))
            return XlsDirectory::damaged;
        seen[s] = true;
        for (size_t e = 0; e + kEntrySize <= sector; e += kEntrySize) {
            const unsigned name_length = unsigned(buf[e + 0x40]) | unsigned(buf[e + 0x41]) << 8;
            if (name_length > kNameBytes)
                return XlsDirectory::damaged;
            const unsigned char type = buf[e + 0x42];
            Entry entry;
            entry.start = u32(buf.data() + e + 0x74);
            // Files of 512-byte sectors keep only the low half of the size.
            entry.size = u32(buf.data() + e + 0x78) | (shift == 12 ? uint64_t(u32(buf.data() + e + 0x7C)) << 32 : 0);
            entry.found = true;
            if (first_entry && type == 5)
                root = entry;
            first_entry = false;
            static const char16_t* const kNames[] = {u"Workbook", u"Book"};
            for (const char16_t* name : kNames) {
                size_t n = 0;
                while (name[n])
                    ++n;
                if (type != 2 || name_length != 2 * (n + 1))
                    continue;
                bool same = true;
                for (size_t k = 0; k < n && same; ++k)
                    same = buf[e + 2 * k] == (name[k] & 0xFF) && buf[e + 2 * k + 1] == (name[k] >> 8);
                if (same && (!book.found || name == kNames[0]))
                    book = entry;
            }
        }
        uint32_t next = kEndOfChain;
        if (!next_in_chain(s, next))
            return XlsDirectory::damaged;
        if (next == kEndOfChain)
            break;
        s = next;
    }
    if (!book.found)
        return XlsDirectory::no_workbook;
    if (book.size > file_size)
        return XlsDirectory::damaged;

    // The workbook stream's chain must hold exactly its size, every sector in the
    // file: a chain that loops back or ends early would give part of a sheet.
    const uint64_t cutoff = u32(header + 0x38);
    std::vector<uint32_t> chain;
    if (book.size >= cutoff) {
        if (!chain_of(book.start, (book.size + sector - 1) / sector, chain))
            return XlsDirectory::damaged;
        // Each sector's bytes are in the file, the last one's as far as the size needs.
        for (size_t i = 0; i < chain.size(); ++i) {
            const uint64_t bytes = i + 1 < chain.size() ? sector : book.size - uint64_t(i) * sector;
            if (offset(chain[i]) + bytes > file_size)
                return XlsDirectory::damaged;
            stream.pieces.push_back(offset(chain[i]));
        }
        stream.shift = shift;
        stream.size = book.size;
        return XlsDirectory::found;
    }
    stream.shift = 6;
    if (book.size == 0)
        return XlsDirectory::found;
    // A small stream lies in the mini stream (the root entry's chain), cut into
    // mini sectors that the mini allocation table chains.
    const unsigned mini_shift = unsigned(header[0x20]) | unsigned(header[0x21]) << 8;
    if (mini_shift != 6 || !root.found || root.size > file_size)
        return XlsDirectory::damaged;
    std::vector<uint32_t> mini_stream;
    if (!chain_of(root.start, (root.size + sector - 1) / sector, mini_stream))
        return XlsDirectory::damaged;
    std::vector<uint32_t> mini_table;
    if (!chain_of(u32(header + 0x3C), 0, mini_table))
        return XlsDirectory::damaged;
    const uint64_t mini_sectors = root.size >> mini_shift;
    const uint64_t want = (book.size + 63) >> mini_shift;
    std::vector<bool> met(mini_sectors);
    for (uint32_t m = book.start; m != kEndOfChain;) {
        if (m >= mini_sectors || met[m] || stream.pieces.size() >= want || m / per >= mini_table.size())
            return XlsDirectory::damaged;
        met[m] = true;
        const uint64_t at = uint64_t(m) << mini_shift;
        const uint64_t piece = offset(mini_stream[size_t(at >> shift)]) + (at & (sector - 1));
        if (piece + 64 > file_size)
            return XlsDirectory::damaged;
        stream.pieces.push_back(piece);
        unsigned char e[4];
        if (!read_at(fd, offset(mini_table[m / per]) + 4 * (m % per), e, 4))
            return XlsDirectory::damaged;
        m = u32(e);
    }
    if (stream.pieces.size() != want)
        return XlsDirectory::damaged;
    stream.size = book.size;
    return XlsDirectory::found;
}

bool xls_directory_names_fit(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return true;
    struct stat st {};
    XlsStream stream;
    const bool damaged = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                         find_xls_workbook_stream(fd, uint64_t(st.st_size), stream) == XlsDirectory::damaged;
    ::close(fd);
    return !damaged;
}

} // namespace kv::ado
