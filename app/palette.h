#pragma once
// The colour palette of the status bar strip "颜色画板2".

namespace kv {

namespace ui {
class CanvasControl;
}

constexpr int kPaletteCell = 15; // pixels per entry
constexpr int kPaletteSwatch = 13;

// Fills g_palette_colours and g_palette_names and draws them on the strip (sized 33 x 15 by 13
// pixels); entry 1, transparent, is a white square with both diagonals.
void fill_colour_palette(ui::CanvasControl* strip);

// The entry under x on the strip, 0 between swatches or outside.
int palette_index_at(int x, int y);

} // namespace kv
