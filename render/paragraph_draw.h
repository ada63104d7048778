#pragma once
// Paragraph objects: lines, wrapping and alignment per target.

#include "render/context.h"

namespace kv::render {

void draw_paragraph_object(RenderContext& ctx, int32_t index, ShapeRecord& work, const Box& box);

// Columns of a text: an ASCII character one, any other two.
int text_columns(std::string_view text);

// The designer's cut of one stored line of a paragraph: the pieces it draws the line
// as, on a canvas whose font is designer_font(..) of the paragraph's, its box
// designer_wrap_width(..) wide. The in-place editor shows its lines by the same cut.
FontProps designer_font(const FontProps& font, float zoom);
double designer_wrap_width(const ShapeRecord& shape);
void designer_line_pieces(gdi::Canvas& c, const std::string& line, double width, double b_width,
                          std::vector<std::string>& out);

} // namespace kv::render
