// Fuzz entry: any bytes go through the loaders; only a clean result or a clean
// failure may come out.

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
  return 0;
}
