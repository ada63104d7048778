// Any bytes are read as a whole .xlsx workbook or refused with a message; never a
// crash, every row of every sheet holds exactly its table's columns, and the tables
// go into the in-memory database or are refused with a message.
//
// The first byte picks the header row (bit 0) and whether the rest is the archive
// itself (bit 1). Otherwise the rest lists the archive's entries, each after a line
// "@@@ NAME", and is packed into a stored (uncompressed) archive with correct
// checksums, so that mutations reach workbook.xml, the relationships, the shared
// strings, the styles and the sheets rather than stopping at the archive's checks.
#include "platform/ado/testing/fuzz_input_file.h"
#include "platform/ado/testing/workbook_fuzz_checks.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using Entries = std::vector<std::pair<std::string_view, std::string_view>>;

Entries split_entries(std::string_view rest)
{
    Entries out;
    constexpr std::string_view mark = "@@@ ";
    size_t at = rest.rfind(mark, 0) == 0 ? 0 : rest.find("\n@@@ ");
    while (at != std::string_view::npos) {
        at += rest[at] == '\n' ? 1 + mark.size() : mark.size();
        const size_t eol = rest.find('\n', at);
        const std::string_view name = rest.substr(at, eol == std::string_view::npos ? rest.size() - at : eol - at);
        const size_t body = eol == std::string_view::npos ? rest.size() : eol + 1;
        const size_t next = rest.find("\n@@@ ", body);
        const size_t end = next == std::string_view::npos ? rest.size() : next;
        out.emplace_back(name.substr(0, 0xFFFF), rest.substr(body, end - body));
        at = next;
    }
    return out;
}

void put16(std::string& s, uint32_t v)
{
    s.push_back(char(v & 0xFF));
    s.push_back(char((v >> 8) & 0xFF));
}

void put32(std::string& s, uint32_t v)
{
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

// A zip archive of stored entries.
std::string stored_archive(const Entries& entries)
{
    std::string out, central;
    for (const auto& [name, body] : entries) {
        const uint32_t crc = uint32_t(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(body.data()),
                                            uInt(body.size())));
        const uint32_t offset = uint32_t(out.size());
        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, 0);  // flags
        put16(out, 0);  // stored
        put32(out, 0);  // time and date
        put32(out, crc);
        put32(out, uint32_t(body.size()));
        put32(out, uint32_t(body.size()));
        put16(out, uint32_t(name.size()));
        put16(out, 0);
        out.append(name);
        out.append(body);

        put32(central, 0x02014b50);
        put16(central, 20);
        put16(central, 20);
        put16(central, 0);
        put16(central, 0);
        put32(central, 0);
        put32(central, crc);
        put32(central, uint32_t(body.size()));
        put32(central, uint32_t(body.size()));
        put16(central, uint32_t(name.size()));
        put32(central, 0);  // extra and comment lengths
        put32(central, 0);  // disk, internal attributes
        put32(central, 0);  // external attributes
        put32(central, offset);
        central.append(name);
    }
    const uint32_t central_at = uint32_t(out.size());
    out += central;
    put32(out, 0x06054b50);
    put32(out, 0);
    put16(out, uint32_t(entries.size()));
    put16(out, uint32_t(entries.size()));
    put32(out, uint32_t(central.size()));
    put32(out, central_at);
    put16(out, 0);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kv::ado;
    if (size == 0 || size > (1u << 20))
        return 0;
    const uint8_t pick = data[0];
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const Entries entries = (pick & 2) ? Entries{} : split_entries(rest);
    if (!(pick & 2) && entries.size() > 0xFFFF)
        return 0;
    const std::string path =
        kv::ado::testing::fuzz_input_file((pick & 2) ? std::string(rest) : stored_archive(entries));
    std::vector<LoadedTable> tables;
    std::string error;
    const bool read = read_xlsx_workbook(path, pick & 1, tables, error);
    kv::ado::testing::check_workbook_read(read, std::move(tables), std::move(error));
    return 0;
}
