// Any bytes are refused or read; what is read holds only names that stay in their folder.
#include "installer/package.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kv::installer;
    MemorySource source(std::string_view(reinterpret_cast<const char*>(data), size));
    PackageHeader header;
    if (check_package(source, header) != PackageError::none)
        return 0;
    if (!is_safe_product_name(header.product_name) || header.version > 4
        || header.payload_offset > static_cast<std::int64_t>(size))
        std::abort();
    for (const auto& link : header.shortcut_links)
        if (!is_safe_relative_path(link))
            std::abort();
    // The payload read again record by record gives the same answer.
    MemorySource again(std::string_view(reinterpret_cast<const char*>(data), size));
    again.seek(header.payload_offset);
    PayloadReader reader(again);
    int32_t count = 0;
    if (reader.begin_files(count) != PackageError::none)
        std::abort();
    for (int32_t j = 0; j < count; ++j) {
        FileRecord r;
        if (reader.next_file(r) != PackageError::none || !is_safe_name(r.name))
            std::abort();
    }
    if (reader.begin_tree(count) != PackageError::none)
        std::abort();
    for (int32_t k = 0; k < count; ++k) {
        TreeEntry t;
        if (reader.next_tree_entry(t) != PackageError::none || !is_safe_name(t.name))
            std::abort();
    }
    return 0;
}
