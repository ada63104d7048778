#pragma once
// Picture objects: image by source, mirrored, turned and fitted, or a placeholder.

#include "render/context.h"

#include <string>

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
// What a picture that did not draw passed of what is drawn: nothing (it is no
// picture, or its file is gone), the bytes read of a picture, or the pixels decoded.
enum class PictureBound { none, bytes, pixels };
// Of the picture's bytes, or when there are none of the file at `path` (empty: none).
// Asked after drawable_picture gave no picture, on the same thread.
PictureBound picture_bound_passed(const Bytes& bytes, const std::string& path);
// The refusal of object `object_name`'s picture, past `bound`, from `file` (the
// picture's own file, or the label file that holds it).
std::string picture_too_large_message(const std::string& object_name, PictureBound bound, const std::string& file);
// The refusal of the label's first embedded or linked picture whose bytes, or pixels,
// pass what is drawn of a picture; empty when none does.
std::string label_picture_past_bound();
// How many times drawable_picture has decoded bytes so far.
std::uint64_t picture_decode_count();

} // namespace kv::render
