#pragma once
// PDF417 encoder (ISO/IEC 15438), normal and truncated symbols.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::matrix {

// Encode entry: error_level, rows and columns are used when 0 or more and mean
// automatic when negative; truncated: only its low byte is tested. Returns the
// run-length rows held until freeMe2, the empty text for a null text, or null
// when no symbol can be built (an empty text included).
const char* pdf417Code(const char* text, int error_level, int rows, int columns, int truncated);
void freeMe2();

namespace pdf417 {

struct Segment {
    char kind; // 'T' text, 'N' numeric, 'B' byte
    int start;
    int end; // exclusive
};

struct Symbol {
    int rows = 0;
    int columns = 0;
    int level = 0;
    std::vector<int> codewords; // length descriptor, data, padding, error correction
};

std::vector<Segment> split_segments(std::string_view text);
// Data codewords from codeword 1 on (the length descriptor not included);
// nullopt when they cannot fit a symbol.
std::optional<std::vector<int>> compact(std::string_view text);
std::optional<Symbol> build_symbol(std::string_view text, int error_level, int rows, int columns);
std::string symbol_rows(const Symbol& symbol, bool truncated);

} // namespace pdf417
} // namespace kv::matrix
