#pragma once
// Batch exports of the checked rows, each row repeated by its quantity.

#include "vardata/batch_grid.h"

#include <cstdint>
#include <string>

namespace kv::vardata {

// The text file's bytes: value columns joined by the separator (nothing for "\r\n"
// or empty), GBK, CR LF after every line except the final copy of the grid's last
// row. Values are written as they stand, but for one that begins with a double
// quote or holds the separator: the text source reads a field that begins with a
// quote as quoted, so such a value is written quoted (its quotes doubled) to read
// back as it stands. A value that holds a line break, or a separator that itself
// holds a quote, is refused beforehand (below).
std::string batch_text_bytes(const BatchGrid& grid, const std::string& separator, std::int64_t* records = nullptr);

// The first written value that a text source could not read back: one holding
// a line break, or the separator when that holds a quote (such a separator is
// read without quotes). Rows that write no record are not looked at.
struct BatchTextConflict {
    int row = 0;              // grid row, 0 when there is no conflict
    int column = 0;           // grid column
    std::int64_t record = 0;  // the first record (from 1) that row would write
    bool line_break = false;  // a line break rather than the separator
};
BatchTextConflict find_batch_text_conflict(const BatchGrid& grid, const std::string& separator);

// Writes atomically: an existing file is replaced only by a complete new one.
bool export_batch_text(const std::string& path, const BatchGrid& grid, const std::string& separator,
                       std::int64_t* records = nullptr);

} // namespace kv::vardata
