#pragma once
// The one device that stands for "the screen" wherever a size must not depend on
// the machine: metafile headers (device size in pixels and millimetres) and sizes
// given in device pixels (unit 0) on canvases without a device of their own.

namespace kv::gdi {

struct ReferenceDevice {
  int width_px;
  int height_px;
  int width_mm;
  int height_mm;
  int dpi;
};

inline constexpr ReferenceDevice kReferenceDevice{1920, 1080, 508, 286, 96};

}  // namespace kv::gdi
