#pragma once
// Run-length rows: the text every 2-D encoder returns. Rows run top to bottom,
// each ends with '#'; runs within a row are separated by ','; a dark run is its
// length, a light run '-' and its length. MaxiCode instead writes 30 cell
// values "0"/"1" per row.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv::matrix {

using RowsArray = std::vector<std::string>;

// Appends modules of one row to a run-length text. Each row starts a fresh run.
class RunLengthWriter {
public:
    explicit RunLengthWriter(std::string& out) : out_(out) {}
    void module(bool dark) { run(dark, 1); }
    void run(bool dark, int length);
    // Closes the current row with '#'; an empty row writes nothing but '#'.
    void end_row();

private:
    void flush(bool last);
    std::string& out_;
    int length_ = 0;
    bool dark_ = false;
};

// Splits a result text at '#': a final '#' gives no empty element, an empty
// text gives an empty array.
RowsArray split_rows(std::string_view text);

// Width in modules of one row: the sum of the absolute run lengths.
// Items that are not whole numbers count 0.
int row_module_count(std::string_view row);

// The rows expanded to a size x size matrix of 1 (dark) and 0 (light), row
// after row; short rows leave zeros, modules beyond size x size are dropped.
std::vector<uint8_t> rows_to_matrix(const RowsArray& rows, int size);

} // namespace kv::matrix
