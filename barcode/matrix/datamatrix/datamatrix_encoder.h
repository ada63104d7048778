#pragma once
// Data Matrix ECC200: a thin front end over libdmtx, which does the
// encodation, error correction, size choice and module placement. The
// 144x144 size alone is placed here, with its error codewords in the order of
// the corrected standard.

#include <optional>
#include <string>
#include <string_view>

namespace kv::matrix {

// Encode entry: size 0-29 a fixed size in libdmtx's order (24 square sizes
// 10x10 to 144x144, then 8x18, 8x32, 12x26, 12x36, 16x36, 16x48), -2 the
// smallest rectangle, any other value the smallest square; scheme 1 C40,
// 2 Text, 3 X12, 4 EDIFACT, 5 Base 256, any other ASCII. Returns the rows held
// until freeMe5, or null.
const char* enDataMatrixCode(const char* text, int size, int scheme);
void freeMe5();

namespace datamatrix {

constexpr int kMaxInput = 4095;

// The symbol as run-length rows, top row first; nullopt when libdmtx cannot
// build it.
std::optional<std::string> encode_rows(std::string_view data, int size, int scheme);

// The rows of a symbol of libdmtx's size index from all its codewords (data,
// then error correction in reading order), placed by the ECC200 rules.
std::string rows_from_codewords(const unsigned char* code, int size_idx);

} // namespace datamatrix
} // namespace kv::matrix
