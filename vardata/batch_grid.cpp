/*
 * Resizes the batch table and reads its quantities.
 */
#include "vardata/batch_grid.h"

#include <charconv>

namespace kv::vardata {

// Keeps the overlapping cells and fills the rest with defaults. rows and cols change last, because
// at() finds the old cells through the old column count.
void BatchGrid::resize(int new_rows, int new_cols)
{
    std::vector<BatchCell> next(static_cast<std::size_t>(new_rows) * new_cols);
    for (int r = 0; r < new_rows && r < rows; ++r)
        for (int c = 0; c < new_cols && c < cols; ++c)
            next[static_cast<std::size_t>(r) * new_cols + c] = std::move(at(r, c));
    cells = std::move(next);
    widths.resize(static_cast<std::size_t>(new_cols), default_width);
    check_kind.resize(static_cast<std::size_t>(new_cols), 0);
    rows = new_rows;
    cols = new_cols;
}

// " 12 " counts as 12, while "3x", "0", an overflowing number and the header row all give 0.
std::int64_t batch_row_quantity(const BatchGrid& grid, int row)
{
    if (row < 1 || row >= grid.rows || grid.cols < 2)
        return 0;
    std::string t = grid.at(row, 1).text;
    while (!t.empty() && t.front() == ' ')
        t.erase(t.begin());
    while (!t.empty() && t.back() == ' ')
        t.pop_back();
    std::int64_t q = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), q);
    if (ec != std::errc() || end != t.data() + t.size() || q < 1)
        return 0;
    return q;
}

} // namespace kv::vardata
