// Fuzz entry: any bytes go through the loaders; only a clean result or a clean
// failure may come out.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/image/image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Small limits keep each run well inside the fuzzer's one-second timeout on an
  // instrumented build (a few hundred bytes of run-length data fill a whole
  // picture); larger sizes take the same paths and are refused by the same checks.
  kv::image::Limits limits;
  limits.max_side = 4096;
  limits.max_pixels = std::int64_t(1) << 18;
  const kv::image::Loaded r =
      kv::image::load_bytes(std::string_view(reinterpret_cast<const char*>(data), size), limits);
  if (r.ok() && (r.image.width() > limits.max_side || r.image.height() > limits.max_side)) __builtin_trap();
  if (!r.ok() && !r.image.isNull()) __builtin_trap();
  // Read scaled down to a small box: never larger than the box needs, and a
  // picture that reads whole reads scaled too, to the same size of its own.
  const QSize box(7, 5);
  const kv::image::Loaded f =
      kv::image::load_bytes_fitted(std::string_view(reinterpret_cast<const char*>(data), size), box,
                                   size % 2 ? kv::image::Scaling::smooth : kv::image::Scaling::nearest, limits);
  if (!f.ok() && !f.image.isNull()) __builtin_trap();
  if (r.ok() && (!f.ok() || f.full_size != r.image.size())) __builtin_trap();
  if (f.ok()) {
    const bool covers = f.image.width() >= std::min(box.width(), f.full_size.width()) ||
                        f.image.height() >= std::min(box.height(), f.full_size.height());
    const bool larger = f.image.width() > f.full_size.width() || f.image.height() > f.full_size.height();
    if (!covers || larger) __builtin_trap();
  }
  return 0;
}
