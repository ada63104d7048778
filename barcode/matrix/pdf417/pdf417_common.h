#pragma once
// Pieces PDF417 and MicroPDF417 share: the codeword patterns of the three
// clusters, Reed-Solomon over GF(929), numeric and byte compaction.

#include <cstdint>
#include <string_view>
#include <vector>

namespace kv::matrix::pdf417 {

// The 17-module pattern of a codeword (0-928) in cluster 0, 1 or 2 (the
// standard's clusters 0, 3 and 6); the highest of the 17 bits is the first
// module, 1 dark.
uint32_t codeword_pattern(int cluster, int codeword);

// The run-length text of a codeword's pattern ("5,-1,1,-2,...,-3,"): every
// pattern starts with a bar and ends with a space, so the texts of a row's
// patterns join without merging runs.
struct PatternText {
    char text[28];
    uint8_t length;
};
const PatternText& codeword_text(int cluster, int codeword);

// Error-correction codewords over GF(929) for the data codewords, in the
// order they follow the data.
std::vector<int> error_correction(const std::vector<int>& data, int ec_count);

// Numeric compaction of a run of digits (without the 902 latch): groups of 44.
void compact_numeric(std::string_view digits, std::vector<int>& out);

// Byte compaction (without the latch): groups of six bytes in five codewords,
// the rest one codeword per byte.
void compact_bytes(std::string_view bytes, std::vector<int>& out);

} // namespace kv::matrix::pdf417
