#pragma once
// Measuring text objects on the screen's measuring context, whose logical unit is
// the label unit (0.01 mm): the box from a font size, or the font from a box.

#include "document/records.h"

#include <optional>
#include <string>

namespace kv::vardata {

// The installed font of a Windows face (through the face alias table and
// fontconfig), with the details a text record keeps; nullopt when not installed.
std::optional<FontDetail> find_installed_font(const std::string& face);

// Average character width and line height (cell height + external leading) of the
// font at a point size (truncated to whole points), in 0.01 mm.
struct LineMeasure {
    int char_width = 0;
    int line_height = 0;
    FontDetail face_info;
};
LineMeasure measure_single_line_text(float font_size, const FontProps& font);

// The character width with which the text, `spacing` between neighbours, spans
// box_width at a cell height of box_height, and the extra spacing per gap that
// makes it end exactly at the box's edge. The font's size is set from the height.
// A width outside 11..9999 becomes 10 and the box then takes the text's width.
struct BlockMeasure {
    int box_width = 0;
    int char_width = 0;
    int extra_spacing = 0;
    FontDetail face_info;
};
BlockMeasure measure_text_block(const std::string& text, FontProps& font, int box_width, int box_height, int spacing);

// Points of a height in 0.01 mm on the screen: through whole device pixels.
float logical_height_to_points(int height);

} // namespace kv::vardata
