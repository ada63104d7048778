#pragma once
// Picture objects: image by source, mirrored, turned and fitted, or a placeholder.

#include "render/context.h"

namespace kv::render {

void draw_picture_object(RenderContext& ctx, int32_t index, ShapeRecord& work, const Box& box);

// The picture of image bytes mirrored and turned as a picture object draws it; a
// null image when the bytes do not decode. Recently drawn pictures are kept, keyed
// by their bytes and the turn, so an unchanged picture is not decoded again.
QImage drawable_picture(const Bytes& bytes, bool mirror_horizontal, bool mirror_vertical, int rotation);
// The same, decoded no larger than it takes to cover `box` device pixels (as it is
// drawn, after its turn), its pixels averaged, or with own_colours each taken from
// the picture; `full_size` receives the picture's own size, turned.
QImage drawable_picture(const Bytes& bytes, bool mirror_horizontal, bool mirror_vertical, int rotation, QSize box,
                        QSize* full_size, bool own_colours);
// Whether the last drawable_picture of this thread gave no picture because it is too
// large to draw.
bool last_picture_too_large();
// How many times drawable_picture has decoded bytes so far.
std::uint64_t picture_decode_count();

} // namespace kv::render
