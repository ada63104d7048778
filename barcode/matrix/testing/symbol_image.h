#pragma once
// Test support: draws run-length rows as a grey image (whole pixels per
// module, a light quiet zone) and decodes it with zxing-cpp.

#include "barcode/matrix/rows.h"

#include <optional>
#include <string>
#include <vector>

namespace kv::matrix::testing {

struct GreyImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels; // 0 dark, 255 light
};

// Each module is scale pixels wide and scale x row_height high.
GreyImage draw_rows(const RowsArray& rows, int scale, int quiet_modules, int row_height = 1);

// The rows expanded to 0/1 modules, one vector per row.
std::vector<std::vector<uint8_t>> rows_to_modules(const RowsArray& rows);

struct Decoded {
    std::string bytes; // raw content bytes
    std::string text;  // content as UTF-8
    std::string ec_level;
};

enum class Format { QRCode, PDF417, DataMatrix, MaxiCode };

// character_set: a zxing character-set name used when the symbol names none.
std::optional<Decoded> decode(const GreyImage& image, Format format, const std::string& character_set = {},
                              bool pure = false);

// Writes the image as a binary PGM file (for looking at a failing symbol).
bool write_pgm(const GreyImage& image, const std::string& path);

} // namespace kv::matrix::testing

namespace kv::matrix::testing {

// A MaxiCode result drawn as offset cells (odd rows shifted by half a cell),
// each cell cell_w x cell_h pixels, for zxing's pure MaxiCode reader.
GreyImage draw_maxicode(const std::string& rows, int cell_w, int cell_h, int quiet);

} // namespace kv::matrix::testing
