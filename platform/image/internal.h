#pragma once
// Helpers shared by the decoders of this folder.

#include <cstdint>
#include <string>

#include "platform/image/image.h"

namespace kv::image::detail {

inline Loaded fail(Format f, Error e, std::string message) {
  Loaded r;
  r.format = f;
  r.error = e;
  r.message = std::move(message);
  return r;
}

// Checks a declared size against the limits before anything is allocated: a
// picture read whole takes four bytes a pixel.
inline bool within_limits(std::int64_t w, std::int64_t h, const Limits& l) {
  return w > 0 && h > 0 && w <= l.max_side && h <= l.max_side && w * h <= l.max_pixels &&
         std::uint64_t(w) * std::uint64_t(h) * 4 <= l.max_decode_bytes;
}

// The size of a picture of `full` pixels scaled down evenly as far as it still
// covers `box` on both axes; `full` itself when it is not larger or the box is empty.
QSize covering_size(QSize full, QSize box);

// A decoded picture scaled down to covering_size of the box, its own size kept.
Loaded fitted(Loaded loaded, QSize box, Scaling scaling);

// The decoded picture in its normal form: ARGB32 when any pixel is not opaque, else RGB32.
QImage normalised(const QImage& img);

}  // namespace kv::image::detail
