#pragma once
// The batch data file (.xdb): a whole BatchGrid.
//
// Layout, little-endian throughout:
//   magic   8 bytes  "KVXDB\r\n\x1a"
//   version u16      1 (a newer version is refused)
//   flags   u16      0
//   rows    u32      1 .. max_rows (row 0 is the header)
//   cols    u32      2 .. max_cols
//   per column: width i32, kind u8 (1 = check boxes)
//   per cell, row by row: align u8 (0 left, 1 centre, 2 right), checked u8 (0/1),
//                         length u32, the text in GBK (GB18030)
// Nothing may follow the last cell.

#include "vardata/batch_grid.h"

#include <optional>
#include <string>
#include <string_view>

namespace kv::vardata {

inline constexpr std::uint16_t xdb_version = 1;
inline constexpr std::uint32_t xdb_max_rows = 10'000'000;
inline constexpr std::uint32_t xdb_max_cols = 16'384;
inline constexpr std::size_t xdb_max_file = 512u << 20;

std::string batch_grid_to_bytes(const BatchGrid& grid);

enum class XdbProblem { none, unreadable, not_batch_file, newer_version, damaged };
// The grid, or nullopt with the reason; never a partly read grid.
std::optional<BatchGrid> batch_grid_from_bytes(std::string_view bytes, XdbProblem* problem = nullptr);

// Atomic save; false when any write fails (the old file then stays as it was).
bool save_batch_file(const std::string& path, const BatchGrid& grid);
std::optional<BatchGrid> load_batch_file(const std::string& path, XdbProblem* problem = nullptr);
std::string xdb_problem_message(XdbProblem p);

} // namespace kv::vardata
