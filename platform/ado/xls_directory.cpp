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

    // The directory's chain of sectors, each of 128-byte entries. freexl follows a
    // chain into sectors that are none (its offsets wrap round to the header), so
    // the chain must be whole: sectors of the file, no loop, ended as a chain ends.
    seen.clear();
    for (uint32_t s = u32(header + 0x30);;) {
        if (s >= sectors || !seen.insert(s).second || !f.read(offset(s), buf.data(), sector))
            return false;
        for (size_t e = 0; e + kEntrySize <= sector; e += kEntrySize) {
            const unsigned name_length = unsigned(buf[e + 0x40]) | unsigned(buf[e + 0x41]) << 8;
            if (name_length > kNameBytes)
                return false;
        }
        uint32_t next = kEndOfChain;
        if (!next_in_chain(s, next))
            return false;
        if (next == kEndOfChain)
            return true;
        s = next;
    }
}

} // namespace kv::ado
