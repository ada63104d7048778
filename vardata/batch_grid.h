#pragma once
// The batch table of the batch window: header row 0, column 0 the "启用" check
// boxes, column 1 the quantity, value columns from 2 on. Plain data, so the
// generator, the batch data file and the exports work without a display.

#include <cstdint>
#include <string>
#include <vector>

namespace kv::vardata {

enum class CellAlign : std::uint8_t { left = 0, centre = 1, right = 2 };

struct BatchCell {
    std::string text;
    bool checked = false;
    CellAlign align = CellAlign::left;
    bool operator==(const BatchCell&) const = default;
};

struct BatchGrid {
    static constexpr int default_width = 165;
    static constexpr int fixed_width = 48;

    int rows = 1;
    int cols = 3;
    std::vector<BatchCell> cells = std::vector<BatchCell>(3);
    std::vector<std::int32_t> widths = {fixed_width, fixed_width, default_width};
    std::vector<std::uint8_t> check_kind = {1, 0, 0}; // per column: 1 = check boxes

    BatchCell& at(int r, int c) { return cells[static_cast<std::size_t>(r) * cols + c]; }
    const BatchCell& at(int r, int c) const { return cells[static_cast<std::size_t>(r) * cols + c]; }
    void resize(int new_rows, int new_cols);
    bool operator==(const BatchGrid&) const = default;
};

// The quantity of a data row as the exports count it: 0 for text that is no
// whole number or is below 1.
std::int64_t batch_row_quantity(const BatchGrid& grid, int row);

} // namespace kv::vardata
