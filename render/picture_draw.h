#pragma once
// Picture objects: image by source, mirrored, turned and fitted, or a placeholder.

#include "render/context.h"

namespace kv::render {

void draw_picture_object(RenderContext& ctx, int32_t index, ShapeRecord& work, const Box& box);

} // namespace kv::render
