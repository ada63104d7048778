#include "platform/gdi/dib_canvas.h"

#include "platform/gdi/reference_device.h"
#include "platform/image/image.h"

#include <algorithm>

namespace kv::gdi {

const char* dib_result_text(DibResult r) {
  switch (r) {
    case DibResult::ok: return "ok";
    case DibResult::bad_size: return "the picture size must be at least 1 x 1 pixel";
    case DibResult::bad_depth: return "the colour depth must be 1, 4, 8, 24 or 32 bits, or 8-bit grey";
    case DibResult::bad_resolution: return "the resolution is out of range";
    case DibResult::too_large: return "the picture is too large";
  }
  return "";
}

namespace {

constexpr int kMaxSide = 32767;

bool valid_depth(int d) { return d == 0 || d == 1 || d == 4 || d == 8 || d == 24 || d == 32; }

bool size_fits(std::int64_t w, std::int64_t h) {
  return w <= kMaxSide && h <= kMaxSide && w * h <= ImageCanvas::kMaxPixels;
}

}  // namespace

DibCanvas::DibCanvas() : ImageCanvas(1, 1) {}

DibResult DibCanvas::create(int width, int height, Rgb back, int depth, int dpi_x, int dpi_y) {
  if (width < 1 || height < 1) return DibResult::bad_size;
  if (dpi_x < 0 || dpi_y < 0 || dpi_x > kMaxDpi || dpi_y > kMaxDpi) return DibResult::bad_resolution;
  if (!size_fits(width, height)) return DibResult::too_large;
  release();
  if (!valid_depth(depth)) return DibResult::bad_depth;
  set_mapping(Mapping{MapUnit::pixel, kReferenceDevice.dpi, kReferenceDevice.dpi, false});
  back_brush_.release();
  back_brush_.create(back == kNoColour ? kButtonFace : (back & 0xFFFFFF));
  set_back_brush(back_brush_);
  if (!resize(width, height)) return DibResult::too_large;
  depth_ = depth;
  palette_ = image::depth_palette(depth);
  dpi_x_ = dpi_x;
  dpi_y_ = dpi_y;
  set_image_dpi(dpi_x, dpi_y);
  set_pen(Pen{PenStyle::solid, 1, 0});
  fill_brush_.release();
  fill_brush_.create(0xFFFFFF);
  set_fill_brush(fill_brush_);
  set_text_background(kNoColour);
  set_text_colour(0);
  set_raster_op(RasterOp::copy_pen);
  clear_clip();
  write_position_ = {};
  created_ = true;
  return DibResult::ok;
}

void DibCanvas::release() {
  if (!created_) return;
  resize(1, 1);
  created_ = false;
  palette_.clear();
  depth_ = 24;
  dpi_x_ = dpi_y_ = 0;
}

std::int64_t DibCanvas::pixel_data_size() const {
  const std::int64_t row = (std::int64_t(device_width()) * bits_per_pixel() + 31) / 32 * 4;
  return row * device_height();
}

void DibCanvas::set_map_mode(MapUnit unit) {
  if (!created_) return;
  Mapping m = mapping();
  m.unit = unit;
  m.dpi_x = m.dpi_y = kReferenceDevice.dpi;
  m.y_up = false;
  m.origin_x = m.origin_y = 0;
  set_mapping(m);
  set_font(font());  // the height follows the unit
}

void DibCanvas::clear() {
  PainterCanvas::clear();
  write_position_ = {};
}

void DibCanvas::set_fill_brush(const CanvasBrush& b) {
  fill_brush_ = b;
  if (!b.has_pattern()) set_brush(b.fill());
}

void DibCanvas::set_back_brush(const CanvasBrush& b) {
  back_brush_ = b;
  if (b.has_pattern()) {
    set_background_image(b.pattern_image());
    return;
  }
  set_background_image(QImage());
  const std::int64_t c = b.color();
  set_background_colour(c < 0 || c == std::int64_t(kNoColour) ? kButtonFace : Rgb(c));
}

FaceLookup DibCanvas::choose_font(const Font& f) {
  FaceLookup found = find_font_face(f.face);
  Font used = f;
  used.face = found.face;
  set_font(used);
  return found;
}

int DibCanvas::line_height() { return std::max(1, text_metrics().height); }

namespace {

// Text goes only inside the picture.
struct ClipToPicture {
  explicit ClipToPicture(DibCanvas& c) : c_(c), had_(c.has_clip()) {
    if (!had_) c_.set_clip_rect(Rect{0, 0, c_.logical_width(), c_.logical_height()});
  }
  ~ClipToPicture() {
    if (!had_) c_.clear_clip();
  }
  DibCanvas& c_;
  bool had_;
};

}  // namespace

void DibCanvas::write_lines(std::string_view utf8) {
  const ClipToPicture clip(*this);
  const int lh = line_height();
  for (std::string_view line : split_crlf_lines(utf8)) {
    text_out(write_position_.x, write_position_.y, line);
    write_position_ = {0, Rect::saturate(std::int64_t(write_position_.y) + lh)};
  }
}

void DibCanvas::write_text(std::string_view utf8) {
  const ClipToPicture clip(*this);
  const int lh = line_height();
  bool first = true;
  for (std::string_view line : split_crlf_lines(utf8)) {
    if (!first) write_position_ = {0, Rect::saturate(std::int64_t(write_position_.y) + lh)};
    first = false;
    text_out(write_position_.x, write_position_.y, line);
    write_position_.x = std::min(logical_width(), Rect::saturate(std::int64_t(write_position_.x) + text_extent(line).cx));
  }
}

void DibCanvas::write_text_at(std::optional<int> x, std::optional<int> y, std::string_view utf8) {
  const ClipToPicture clip(*this);
  const int lh = line_height();
  const int at_x = x.value_or(write_position_.x);
  std::int64_t at_y = y.value_or(write_position_.y);
  for (std::string_view line : split_crlf_lines(utf8)) {
    text_out(at_x, Rect::saturate(at_y), line);
    at_y += lh;
  }
}

void DibCanvas::new_line() {
  const int lh = line_height();
  if (std::int64_t(write_position_.y) + lh < logical_height()) write_position_ = {0, write_position_.y + lh};
}

QImage DibCanvas::image_at_depth() {
  const QImage& img = image();
  if (palette_.empty()) return img;
  const std::string bmp = image::encode_bmp(img, image::BmpOptions{bits_per_pixel(), 0, 0, palette_});
  return image::load_bytes(bmp).image;
}

std::string DibCanvas::get_image_bytes(std::optional<int> width, std::optional<int> height, int dpi_x,
                                       int dpi_y) {
  if (!created_) return {};
  if (width.value_or(0) == 0 && height.value_or(0) == 0 && width && height) return {};
  int w = width.value_or(0), h = height.value_or(0);
  if (w < 0 || h < 0) return {};
  if (w == 0) w = device_width();
  if (h == 0) h = device_height();
  if (!size_fits(w, h) || dpi_x < 0 || dpi_y < 0 || dpi_x > kMaxDpi || dpi_y > kMaxDpi) return {};
  const image::BmpOptions options{bits_per_pixel(), dpi_x, dpi_y, palette_};
  const QImage& img = image();
  if (w == img.width() && h == img.height()) return image::encode_bmp(img, options);
  // Each target pixel takes one source pixel's colour.
  return image::encode_bmp(img.scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation), options);
}

}  // namespace kv::gdi
