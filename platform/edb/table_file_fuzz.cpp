// Any bytes are refused or read; a table read writes back to the same bytes.
#include "platform/edb/table_file.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kv::edb;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Table t;
    if (parse_table(bytes, t) != Error::none)
        return 0;
    std::string again;
    if (serialise_table(t, again) != Error::none || again != bytes)
        std::abort();
    return 0;
}
