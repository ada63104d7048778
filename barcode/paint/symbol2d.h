#pragma once
// Drawing and measuring 2-D symbols from their run-length rows: PDF417,
// MicroPDF417 and Data Matrix row by row, QR Code module by module (with the
// multicolour styles and ring finders), MaxiCode as hexagons with a bull's-eye.
// One routine per symbol serves every target; the metafile export passes no
// background (it has filled it already).

#include "barcode/paint/drawing_target.h"
#include "document/records.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kv {

using SymbolRows = std::vector<std::string>;

// Module width in target units: mils x zoom x 2.54.
double module_units(float module_mils, double zoom);

// Rows drawn as bands of row_height modules (Data Matrix: row height 1).
void draw_run_length_rows(DrawingTarget& target, const SymbolRows& rows, float module_mils, double zoom,
                          int row_height, int rotation, float x1, float y1, float x2, float y2,
                          std::int32_t bar_colour, std::int32_t background_colour);

// The same with the module width given in target units (printer dots need no
// detour through mils).
void draw_run_length_rows_in_units(DrawingTarget& target, const SymbolRows& rows, double module, int row_height,
                                   int rotation, float x1, float y1, float x2, float y2, std::int32_t bar_colour,
                                   std::int32_t background_colour);

// Data Matrix rows: square modules, one module a row.
inline void draw_datamatrix_rows(DrawingTarget& target, const SymbolRows& rows, float module_mils, double zoom,
                                 int rotation, float x1, float y1, float x2, float y2, std::int32_t bar_colour,
                                 std::int32_t background_colour) {
    draw_run_length_rows(target, rows, module_mils, zoom, 1, rotation, x1, y1, x2, y2, bar_colour, background_colour);
}

// Second corner (label units) of a symbol whose first corner is (x1, y1).
void measure_pdf417_symbol(float module_mils, int row_height, int rotation, const SymbolRows& rows, float x1,
                           float y1, float& x2, float& y2);
void measure_qr_symbol(float module_mils, int rotation, const SymbolRows& rows, float x1, float y1, float& x2,
                       float& y2);

// One rectangle of QR modules and its colour.
struct ColourGroup {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;   // first and last column and row, from 1
    std::int32_t colour = 0;               // RGB; -1 none, -2 random from the list, -3 random RGB
};

// The colour groups of a QR object's multicolour setting for a symbol of size modules.
// Every random choice (the shuffled order, random colours of groups and of single
// modules) follows from the seed, so one colouring always draws the same colours.
class QrColouring {
public:
    QrColouring() = default;
    QrColouring(const MulticolorSettings& settings, int size, std::uint64_t seed = 0);
    // The colouring of an encoding: seeded from its rows, so that every drawing of
    // the rows kept in a row cache shows the colours chosen once for them.
    QrColouring(const MulticolorSettings& settings, const SymbolRows& rows);
    bool active() const { return active_; }
    int style() const { return style_; }
    const std::vector<ColourGroup>& groups() const { return groups_; }
    // Colour of the dark module at (column, row); flag 1 marks the top-left module
    // of a finder drawn as rings, 2 another module of such a finder.
    std::int32_t module_colour(int column, int row, std::int32_t default_colour, int& flag) const;

private:
    bool active_ = false;
    int style_ = 0;
    int size_ = 0;
    std::uint64_t seed_ = 0;
    std::vector<std::int32_t> colours_;
    std::vector<ColourGroup> groups_;
};

// The seed of the colouring of these rows: the same rows give the same seed
// within one run of the program, other rows (another encoding) another.
std::uint64_t colouring_seed(const SymbolRows& rows);

// A random permutation of 1..n.
std::vector<int> shuffle_indices(int n);

// Draws the QR symbol of the rows module by module. colouring may be null.
void draw_qr_matrix(DrawingTarget& target, const SymbolRows& rows, float module_mils, double zoom, int rotation,
                    float x1, float y1, float x2, float y2, std::int32_t bar_colour,
                    std::int32_t background_colour, QrColouring* colouring);

void draw_qr_matrix_in_units(DrawingTarget& target, const SymbolRows& rows, double module, int rotation, float x1,
                             float y1, float x2, float y2, std::int32_t bar_colour, std::int32_t background_colour,
                             QrColouring* colouring);

// Hexagon height across the points for a width across the flats.
float hexagon_height(float width);
// Width and height of a MaxiCode symbol (label units) for a module size in mils.
void maxicode_symbol_extent(float module_mils, float& width, float& height);

// pen_colour_from_bar: canvases take the pen colour from the bar colour, the
// metafile keeps the pen colour its set-up gave.
void draw_maxicode_symbol(DrawingTarget& target, const SymbolRows& rows, float module_mils, double zoom,
                          int rotation, float x1, float y1, float x2, float y2, std::int32_t bar_colour,
                          std::int32_t background_colour, bool pen_colour_from_bar = true);
void draw_maxicode_symbol_in_units(DrawingTarget& target, const SymbolRows& rows, double module, int rotation,
                                   float x1, float y1, float x2, float y2, std::int32_t bar_colour,
                                   std::int32_t background_colour, bool pen_colour_from_bar = true);

// Modules a row of the record's symbol stands for: a PDF417 or MicroPDF417 row its row
// height (at least 1), every other symbol 1.
int symbol_row_height(const Barcode2DProps& p);

// The record's symbol drawn from its rows by its type's routine (QR Code in the record's
// colours), the module width in target units. False, and nothing drawn, for a type that
// is no 2-D symbology.
bool draw_2d_symbol_in_units(DrawingTarget& target, const Barcode2DProps& p, const SymbolRows& rows, double module,
                             int rotation, float x1, float y1, float x2, float y2, std::int32_t bar_colour,
                             std::int32_t background_colour, bool pen_colour_from_bar = true);

} // namespace kv
