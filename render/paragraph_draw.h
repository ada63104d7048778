#pragma once
// Paragraph objects: lines, wrapping and alignment per target.

#include "render/context.h"

namespace kv::render {

void draw_paragraph_object(RenderContext& ctx, int32_t index, ShapeRecord& work, const Box& box);

// Columns of a text: an ASCII character one, any other two.
int text_columns(std::string_view text);

} // namespace kv::render
