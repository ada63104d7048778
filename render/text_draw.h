#pragma once
// Text objects: the shown text per target, measuring, the box following the
// text, and character-by-character writing with multicolour.

#include "render/context.h"

#include <string>

namespace kv::render {

// The screen's measuring context: 0.01 mm logical units at the screen dpi.
gdi::Canvas& screen_context();

// The logical font of a text object: height and width as given (label units on
// the screen's measuring context, pixels on a bitmap), style from the font record.
// A height of 0 takes the em height of the point size.
gdi::Font text_object_font(const FontProps& font, int width, int height, const FontDetail& detail,
                           const UnitScale& units);

// Width of the text drawn character by character, label units, on the screen's
// measuring context: character widths plus spacing + extra between characters,
// plus a third of "A" when italic.
int measure_text_width(const FontProps& font, const std::string& text, int font_width, int font_height,
                       int spacing, const FontDetail& detail, int extra_spacing);
// Extra spacing per gap that makes the text exactly `target` wide; measured on
// `canvas` in its current units when given, else on the screen's context.
int char_spacing_to_fit(const std::string& text, const FontProps& font, int target, int font_width,
                        int font_height, int spacing, const FontDetail& detail, gdi::Canvas* canvas = nullptr,
                        const UnitScale& units = {});
// The same two on a canvas whose font is already set.
int spaced_text_width(gdi::Canvas& canvas, const std::string& text, int spacing, int extra);
int spacing_to_fit_on(gdi::Canvas& canvas, const std::string& text, int target, int spacing);

// Colour of character k of object `index` by its multicolour setting (text and
// linear-barcode objects), or the default.
int32_t multicolor_char_colour(int32_t index, int k, int32_t default_colour);

// Writes the text character by character from the corner where a text turned
// `rotation` degrees clockwise begins, each character in its multicolour colour,
// advancing by its width + advance. The canvas's font must be set unturned; at rotation 0
// the characters take `angle_at_zero` as their escapement (the page bitmap keeps the
// font's stored angle there).
void write_rotated_chars(gdi::Canvas& canvas, const std::string& text, const Box& box, int rotation,
                         int advance, int32_t colour, int32_t index, int angle_at_zero = 0);

// The same laid out in device pixels: each character its own advance plus `gap`
// device pixels (a fraction) after it, every position rounded on its own. A text
// fitted to a length this way ends there on every device, and the printer's page
// and the page bitmap put the same character on the same pixel. Both stop where the
// characters can no longer reach the device, or with `to_clip` its clip.
void write_fitted_chars(gdi::Canvas& canvas, const std::string& text, const Box& box, int rotation, double gap,
                        int32_t colour, int32_t index, int angle_at_zero = 0, bool to_clip = true);
// The device pixels to put between each two characters, each at its own advance,
// so that the text fills `target` (canvas units); 0 for fewer than two characters.
double fitted_gap(gdi::Canvas& canvas, const std::string& text, int target);

// The kind step of text objects.
void draw_text_object(RenderContext& ctx, int32_t index, ShapeRecord& work, Box box);

// The dotted red marker of variable content.
void draw_variable_marker(gdi::Canvas& canvas, const UnitScale& units, int x1, int y1, int x2, int y2);

// The serial value of a bitmap label; "-1" below zero. Keeps the restart base in the live object.
std::string bitmap_serial_text(SerialSettings& live, const SerialSettings& work, const RenderContext& ctx);

} // namespace kv::render
