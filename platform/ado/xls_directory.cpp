#include "platform/ado/xls_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

namespace kv::ado {

namespace {

constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr size_t kEntrySize = 128;
constexpr size_t kNameBytes = 64;

uint32_t u32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

struct File {
    int fd = -1;
    ~File()
    {
        if (fd >= 0)
            ::close(fd);
    }
    bool read(uint64_t at, unsigned char* out, size_t n) const
    {
        return ::pread(fd, out, n, off_t(at)) == ssize_t(n);
    }
};

} // namespace

bool xls_directory_names_fit(const std::string& path)
{
    File f;
    f.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (f.fd < 0 || ::fstat(f.fd, &st) != 0)
        return true;
    unsigned char header[512];
    static const unsigned char magic[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    if (!f.read(0, header, sizeof header) || std::memcmp(header, magic, 8) != 0)
        return true;
    // A compound file has sectors of 512 or 4096 bytes.
    const unsigned shift = unsigned(header[0x1E]) | unsigned(header[0x1F]) << 8;
    if (shift != 9 && shift != 12)
        return false;
    const size_t sector = size_t(1) << shift;
    const uint64_t sectors = uint64_t(st.st_size) / sector;  // the header's sector counts too
    auto offset = [&](uint32_t s) { return (uint64_t(s) + 1) << shift; };

    // The sectors of the allocation table: 109 in the header, the rest in a chain.
    // A count past the file's sectors is damage freexl lets through: the directory
    // is still read, so its first sector is checked whatever the table holds.
    std::vector<uint32_t> fat_sectors;
    const uint64_t fat_count = std::min<uint64_t>(u32(header + 0x2C), sectors);
    for (size_t i = 0; i < 109 && fat_sectors.size() < fat_count; ++i)
        fat_sectors.push_back(u32(header + 0x4C + 4 * i));
    std::vector<unsigned char> buf(sector);
    std::set<uint32_t> seen;
    for (uint32_t s = u32(header + 0x44); fat_sectors.size() < fat_count && s < sectors && seen.insert(s).second;) {
        if (!f.read(offset(s), buf.data(), sector))
            return true;
        for (size_t i = 0; i + 4 < sector && fat_sectors.size() < fat_count; i += 4)
            fat_sectors.push_back(u32(buf.data() + i));
        s = u32(buf.data() + sector - 4);
    }
    auto next_in_chain = [&](uint32_t s, uint32_t& next) {
        const size_t per = sector / 4;
        if (s / per >= fat_sectors.size() || fat_sectors[s / per] >= sectors)
            return false;
        unsigned char e[4];
        if (!f.read(offset(fat_sectors[s / per]) + 4 * (s % per), e, 4))
            return false;
        next = u32(e);
        return true;
    };

    // A chain of the allocation table from `start`: its sectors, in the file, none
    // twice; false when it loops or leaves the file, or (with `want`) does not hold
    // exactly that many sectors.
    auto chain_of = [&](uint32_t start, uint64_t want, std::vector<uint32_t>& out) {
        out.clear();
        std::set<uint32_t> met;
        for (uint32_t s = start; s != kEndOfChain;) {
            if (s >= sectors || !met.insert(s).second || (want != 0 && out.size() >= want))
                return false;
            out.push_back(s);
            uint32_t next = kEndOfChain;
            if (!next_in_chain(s, next))
                return false;
            s = next;
        }
        return want == 0 || out.size() == want;
    };

    // The directory's chain of sectors, each of 128-byte entries. freexl follows a
    // chain into sectors that are none (its offsets wrap round to the header), so
    // the chain must be whole: sectors of the file, no loop, ended as a chain ends.
    struct Stream {
        uint32_t start = kEndOfChain;
        uint64_t size = 0;
        bool found = false;
    };
    Stream root, book;
    bool first_entry = true;
    seen.clear();
    for (uint32_t s = u32(header + 0x30);;) {
        if (s >= sectors || !seen.insert(s).second || !f.read(offset(s), buf.data(), sector))
            return false;
        for (size_t e = 0; e + kEntrySize <= sector; e += kEntrySize) {
            const unsigned name_length = unsigned(buf[e + 0x40]) | unsigned(buf[e + 0x41]) << 8;
            if (name_length > kNameBytes)
                return false;
            const unsigned char type = buf[e + 0x42];
            Stream entry;
            entry.start = u32(buf.data() + e + 0x74);
            // Files of 512-byte sectors keep only the low half of the size.
            entry.size = u32(buf.data() + e + 0x78) | (shift == 12 ? uint64_t(u32(buf.data() + e + 0x7C)) << 32 : 0);
            entry.found = true;
            if (first_entry && type == 5)
                root = entry;
            first_entry = false;
            // The workbook stream, as freexl looks for it: "Workbook", else "Book".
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
            return false;
        if (next == kEndOfChain)
            break;
        s = next;
    }
    if (!book.found)
        return true;  // no workbook: freexl refuses the file itself

    // The workbook stream's chain must hold exactly its size, every sector in the
    // file: a chain that loops back or ends early gives freexl part of the sheet.
    const uint64_t cutoff = u32(header + 0x38);
    std::vector<uint32_t> chain;
    if (book.size >= cutoff) {
        if (!chain_of(book.start, (book.size + sector - 1) / sector, chain))
            return false;
        // Each sector's bytes are in the file, the last one's as far as the size needs.
        for (size_t i = 0; i < chain.size(); ++i) {
            const uint64_t bytes = i + 1 < chain.size() ? sector : book.size - uint64_t(i) * sector;
            if (offset(chain[i]) + bytes > uint64_t(st.st_size))
                return false;
        }
        return true;
    }
    // A small stream lies in the mini stream (the root entry's chain), cut into
    // mini sectors that the mini allocation table chains.
    const unsigned mini_shift = unsigned(header[0x20]) | unsigned(header[0x21]) << 8;
    if (book.size == 0)
        return true;
    if (mini_shift != 6 || !root.found)
        return false;
    std::vector<uint32_t> mini_stream;
    if (!chain_of(root.start, (root.size + sector - 1) / sector, mini_stream))
        return false;
    std::vector<uint32_t> mini_table;
    if (!chain_of(u32(header + 0x3C), 0, mini_table))
        return false;
    const uint64_t mini_sectors = root.size >> mini_shift;
    const uint64_t want = (book.size + 63) >> mini_shift;
    std::set<uint32_t> met;
    uint64_t count = 0;
    for (uint32_t m = book.start; m != kEndOfChain;) {
        if (m >= mini_sectors || !met.insert(m).second || ++count > want)
            return false;
        const size_t per = sector / 4;
        if (m / per >= mini_table.size())
            return false;
        unsigned char e[4];
        if (!f.read(offset(mini_table[m / per]) + 4 * (m % per), e, 4))
            return false;
        m = u32(e);
    }
    return count == want;
}

} // namespace kv::ado
