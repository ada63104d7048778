// Any bytes are refused or read; a table read writes back to the same bytes.
// The bytes are read as they come, and again with their last four bytes set to
// the checksum of the rest, so that mutations reach the body behind the check.
#include "platform/edb/table_file.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void read_and_write_back(std::string_view bytes)
{
    using namespace kv::edb;
    Table t;
    if (parse_table(bytes, t) != Error::none)
        return;
    std::string again;
    if (serialise_table(t, again) != Error::none || again != bytes)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    read_and_write_back(bytes);
    if (size < 4)
        return 0;
    std::string sealed(bytes);
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(sealed.data()), uInt(size - 4));
    for (int i = 0; i < 4; ++i)
        sealed[size - 4 + size_t(i)] = char((crc >> (8 * i)) & 0xFF);
    read_and_write_back(sealed);
    return 0;
}
