#pragma once
// The brush of the export bitmaps: a solid colour, the null brush of the
// transparent colour, or a pattern made from a picture. It remembers the colour
// or the picture bytes it was made from.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QImage>

#include "platform/gdi/canvas.h"

namespace kv::gdi {

class CanvasBrush {
 public:
  // Makes the brush from exactly one of a colour (kNoColour: the null brush) and
  // picture bytes. False, and nothing changes, when a brush exists already, when
  // neither or both are given, or when the picture does not load. A pattern
  // leaves the colour as it was.
  bool create(std::optional<Rgb> colour, std::optional<std::string_view> picture = std::nullopt);
  // Drops the brush; the colour becomes -1 and the picture goes. True, also when
  // there was none.
  bool release();
  bool is_created() const { return created_; }
  // The colour the brush was made from; -1 when none.
  std::int64_t color() const { return colour_; }
  bool has_pattern() const { return created_ && !pattern_.isNull(); }
  // The picture's bytes, empty for a colour brush.
  const std::string& pattern_picture() const { return picture_; }
  const QImage& pattern_image() const { return pattern_; }
  // The brush for the canvas's fill: solid, the picture tiled for a pattern, or
  // none for the transparent colour and for no brush.
  Brush fill() const;

 private:
  bool created_ = false;
  std::int64_t colour_ = -1;
  std::string picture_;
  QImage pattern_;
  std::shared_ptr<const QImage> shared_pattern_;
};

}  // namespace kv::gdi
