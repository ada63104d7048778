#pragma once
// Batch exports of the checked rows, each row repeated by its quantity.

#include "vardata/batch_grid.h"

#include <cstdint>
#include <string>

namespace kv::vardata {

// The text file's bytes: value columns joined by the separator (nothing for "\r\n"
// or empty), GBK, CR LF after every line except the final copy of the grid's last
// row. A field holding the separator, a quote or a line break is quoted with its
// quotes doubled.
std::string batch_text_bytes(const BatchGrid& grid, const std::string& separator, std::int64_t* records = nullptr);

// Writes atomically: an existing file is replaced only by a complete new one.
bool export_batch_text(const std::string& path, const BatchGrid& grid, const std::string& separator,
                       std::int64_t* records = nullptr);

} // namespace kv::vardata
