// Any bytes are read as a batch data file or refused; a grid that is read has
// consistent sizes and writes back to the same bytes.
#include "vardata/batch_file.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kv::vardata;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto grid = batch_grid_from_bytes(bytes);
    if (!grid)
        return 0;
    if (grid->cells.size() != static_cast<std::size_t>(grid->rows) * grid->cols ||
        grid->widths.size() != static_cast<std::size_t>(grid->cols))
        std::abort();
    auto again = batch_grid_from_bytes(batch_grid_to_bytes(*grid));
    if (!again || !(*again == *grid))
        std::abort();
    return 0;
}
