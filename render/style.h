#pragma once
// Setting the whole drawing state of a canvas in one call before each object.

#include "document/records.h"
#include "platform/gdi/canvas.h"

#include <optional>

namespace kv::render {

// Optional values; an absent one takes its default.
struct CanvasStyle {
    std::optional<int> pen_style;        // PenStyleIndex, default 1
    std::optional<int> draw_mode;        // ROP2 - 1, default 12
    std::optional<int> pen_width;        // screen pixels at 100 %, default 0
    std::optional<int32_t> pen_colour;   // default 0
    std::optional<int> brush_style;      // BrushStyleCode, default 1
    std::optional<int32_t> brush_colour; // default 0xFFFFFF
    std::optional<int32_t> text_colour;  // default 0
    std::optional<int32_t> text_back;    // default none
    std::optional<FontProps> font;       // default size 9, ui_font_face("宋体")
};

// How a canvas turns label lengths into its own units: the designer and preview
// canvases draw in 0.01 mm of screen, the export bitmap in pixels at `dpi`.
struct UnitScale {
    bool pixels = false;
    int dpi = 96;
    // A length in label units (0.01 mm) in canvas units.
    int length(double mm100) const;
};

// The default font record of the canvases.
FontProps default_font();

// A FontProps as the canvas's logical font, its height from the point size.
gdi::Font canvas_font(const FontProps& f, const UnitScale& units, double size_scale = 1.0);

// Sets pen, raster operation, brush, text colours and font on the canvas.
// A given pen width is in screen pixels: pixels_to_label_x(width) label
// units, then in the canvas's units.
void apply_canvas_style(gdi::Canvas& canvas, const CanvasStyle& style, const UnitScale& units = {});

// A filled triangle with its tip at (x2, y2) pointing along (x1, y1) -> (x2, y2),
// in the canvas's pen colour; nothing when the points coincide.
void draw_arrow_head(gdi::Canvas& canvas, int x1, int y1, int x2, int y2, int size);

} // namespace kv::render
