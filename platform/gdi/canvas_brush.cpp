/*
 * Holds one brush at a time: create() sets the state that fill() turns into a Brush, and release()
 * must come before another create().
 */
#include "platform/gdi/canvas_brush.h"

#include "platform/image/image.h"

namespace kv::gdi {

bool CanvasBrush::create(std::optional<Rgb> colour, std::optional<std::string_view> picture) {
  if (created_ || colour.has_value() == picture.has_value()) return false;
  if (picture) {
    image::Loaded loaded = image::load_bytes(*picture);
    if (!loaded.ok()) return false;
    pattern_ = loaded.image;
    shared_pattern_ = std::make_shared<const QImage>(pattern_);
    picture_ = std::string(*picture);
  } else {
    pattern_ = QImage();
    shared_pattern_.reset();
    picture_.clear();
    // kNoColour stays unmasked so that fill() can recognise it; other values keep their low 24
    // bits, 0xFF123456 becoming 0x123456.
    colour_ = *colour == kNoColour ? std::int64_t(kNoColour) : std::int64_t(*colour & 0xFFFFFF);
  }
  created_ = true;
  return true;
}

bool CanvasBrush::release() {
  created_ = false;
  colour_ = -1;
  picture_.clear();
  pattern_ = QImage();
  shared_pattern_.reset();
  return true;
}

Brush CanvasBrush::fill() const {
  // Tested before the colour, which is still -1 under a pattern and would give no brush.
  if (created_ && shared_pattern_) return Brush::of_picture(shared_pattern_);
  if (!created_ || colour_ < 0 || colour_ == std::int64_t(kNoColour)) return Brush::none();
  return Brush::solid(Rgb(colour_));
}

}  // namespace kv::gdi
