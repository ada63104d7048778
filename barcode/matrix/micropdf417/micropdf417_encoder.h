#pragma once
// MicroPDF417 encoder (ISO/IEC 24728): 34 symbol sizes of 1-4 columns.

#include "barcode/matrix/options.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::matrix {

// Encode entry: columns outside 1-4 and rows outside 4-44 mean automatic;
// rows without columns, empty text and data that no size of the requested
// column count holds give null. Returns the rows held until freeMe4.
const char* enMicropdf417(const MicroPdf417Params* params);
void freeMe4();

namespace micropdf417 {

struct Block {
    char mode; // 'N' numeric, 'T' text, 'B' byte
    int length;
};

struct Symbol {
    int size = 0; // 1-34
    int columns = 0;
    int rows = 0;
    std::vector<int> codewords; // data, padding, error correction
};

std::vector<Block> smoothed_blocks(std::string_view text);
std::vector<int> compact(std::string_view text);
std::optional<Symbol> build_symbol(std::string_view text, int columns, int rows);
std::string symbol_rows(const Symbol& symbol);

} // namespace micropdf417
} // namespace kv::matrix
