/*
 * Keeps an in-memory picture with its pen, brushes, font and text position, and turns it into BMP
 * bytes on request. create() gives the picture its size, depth and starting state, and release()
 * shrinks it back to a placeholder; created_ records which of the two states holds. Many setters
 * take an optional value: with none they leave the state alone and just report it. Pixel copies
 * from this canvas or from a loaded picture end in copy_pixels(), which works on device pixels and
 * takes the fill brush's colour as its pattern. Text goes through text_out() under a temporary
 * clip and moves write_position_.
 */
#include "platform/gdi/dib_canvas.h"

#include "platform/gdi/reference_device.h"
#include "platform/image/image.h"

#include <algorithm>
#include <cstdlib>

namespace kv::gdi {

const char* dib_result_text(DibResult r) {
  switch (r) {
    case DibResult::ok: return "ok";
    case DibResult::bad_size: return "the picture size must be at least 1 x 1 pixel";
    case DibResult::bad_depth: return "the colour depth must be 1, 4, 8, 24 or 32 bits, or 8-bit grey";
    case DibResult::bad_resolution: return "the resolution is out of range";
    case DibResult::too_large: return "the picture is too large";
  }
  // Reached only by a value outside the enumerators; with no default case, compilers can warn when
  // a new result lacks its text.
  return "";
}

namespace {

constexpr int kMaxSide = 32767;

bool valid_depth(int d) { return d == 0 || d == 1 || d == 4 || d == 8 || d == 24 || d == 32; }

// Sides are tested first, so the 64-bit product cannot overflow. There is no lower bound here;
// callers reject zero or negative sides themselves.
bool size_fits(std::int64_t w, std::int64_t h) {
  return w <= kMaxSide && h <= kMaxSide && w * h <= ImageCanvas::kMaxPixels;
}

}  // namespace

// A 1 x 1 picture stands in until create() succeeds, so the base canvas has an image from the
// start.
DibCanvas::DibCanvas() : ImageCanvas(1, 1) {}

// Size and resolution are checked while the old picture is still intact, so those refusals leave
// it untouched. A refused depth comes after release() and leaves the canvas without a created
// picture. The chosen font survives, while pen, brushes, colours, clip and raster operation return
// to their defaults.
DibResult DibCanvas::create(int width, int height, Rgb back, int depth, int dpi_x, int dpi_y) {
  if (width < 1 || height < 1) return DibResult::bad_size;
  if (dpi_x < 0 || dpi_y < 0 || dpi_x > kMaxDpi || dpi_y > kMaxDpi) return DibResult::bad_resolution;
  if (!size_fits(width, height)) return DibResult::too_large;
  release();
  if (!valid_depth(depth)) return DibResult::bad_depth;
  set_mapping(Mapping{MapUnit::pixel, kReferenceDevice.dpi, kReferenceDevice.dpi, false});
  // A font derived from a record depends on the mapping, so it is worked out again for pixel
  // units. If another font has been set since, the comparison fails and that font stays.
  if (record_font_ && *record_font_ == font()) font_record(font_record_);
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
  // Must agree with the pen set just above, because set_pen_style() takes its width from here and
  // not from the pen.
  pen_width_ = 1;
  fill_brush_.release();
  fill_brush_.create(0xFFFFFF);
  set_fill_brush(fill_brush_);
  set_text_background(kNoColour);
  set_text_colour(0);
  set_raster_op(RasterOp::copy_pen);
  clear_clip();
  write_position_ = {};
  set_brush_origin({});
  // Set last: release() cleared it, so a failed resize() leaves the canvas marked as not created.
  created_ = true;
  return DibResult::ok;
}

// Does nothing on a canvas that was not created. Pen, brushes and font are kept; create() resets
// the first two.
void DibCanvas::release() {
  if (!created_) return;
  resize(1, 1);
  created_ = false;
  palette_.clear();
  depth_ = 24;
  dpi_x_ = dpi_y_ = 0;
}

// Changing the unit also puts the origin back to 0,0 and the resolution back to the reference
// device's, so an earlier origin does not survive the call.
void DibCanvas::set_map_mode(MapUnit unit) {
  if (!created_) return;
  Mapping m = mapping();
  m.unit = unit;
  m.dpi_x = m.dpi_y = kReferenceDevice.dpi;
  m.y_up = false;
  m.origin_x = m.origin_y = 0;
  set_mapping(m);
  // The height follows the unit.
  if (record_font_ && *record_font_ == font()) {
    font_record(font_record_);
    return;
  }
  // A font that did not come from the record is applied again under the new mapping, with its own
  // values unchanged.
  set_font(font());
}

// Without a record this returns the stored one and leaves lookup unwritten. Otherwise the stored
// record gets the face that was found, which may differ from the one asked for, and record_font_
// keeps the derived font so that create() and set_map_mode() can tell whether it is still in use.
FontRecord DibCanvas::font_record(std::optional<FontRecord> record, FaceLookup* lookup) {
  if (!record) return font_record_;
  const FaceLookup found = find_font_face(record->face);
  if (lookup) *lookup = found;
  font_record_ = *record;
  font_record_.face = found.face;
  record_font_ = font_of_record(font_record_, mapping().unit, mapping().dpi_y);
  set_font(*record_font_);
  return font_record_;
}

// Uses the record for everything but face, height and width, which the caller gives. The face is
// taken as it is, without find_font_face().
bool DibCanvas::select_font_record(const FontRecord& record, int width, int height, std::string_view face) {
  if (face.empty()) return false;
  Font f = font_of_record(record, mapping().unit, mapping().dpi_y);
  f.face = std::string(face);
  f.height = height;
  f.width = width;
  font_record_ = record;
  // Forgetting the derived font stops a later unit change from rebuilding it out of the record,
  // which would lose the face and size given here.
  record_font_.reset();
  set_font(f);
  return true;
}

// Returns -1 when there is no created picture, and otherwise the value now in force.
int DibCanvas::set_char_extra(std::optional<int> extra) {
  if (!created_) return -1;
  if (extra) Canvas::set_char_extra(*extra);
  return char_extra();
}

// An index outside 0 to 6 changes nothing and still returns the current style.
int DibCanvas::set_pen_style(std::optional<int> index) {
  if (index && *index >= 0 && *index <= 6) {
    Pen p = pen();
    p.style = pen_style_from_index(*index);
    // Styles other than solid, null and inside_frame are drawn 1 wide. The wanted width stays in
    // pen_width_: with 5 set, such a style gives a pen of 1, and going back to solid gives 5
    // again.
    const bool styled = p.style != PenStyle::solid && p.style != PenStyle::null && p.style != PenStyle::inside_frame;
    p.width = styled ? 1 : pen_width_;
    set_pen(p);
  }
  return pen_style_index(pen().style);
}

int DibCanvas::set_pen_width(std::optional<int> width) {
  if (width) {
    pen_width_ = *width;
    // Applying the current style again sends the new width through the rule in set_pen_style().
    // The value returned is the wanted width, which can differ from the pen's own.
    set_pen_style(pen_style_index(pen().style));
  }
  return pen_width_;
}

Rgb DibCanvas::set_pen_color(std::optional<Rgb> colour) {
  if (colour) {
    Pen p = pen();
    p.colour = *colour;
    set_pen(p);
  }
  return pen().colour;
}

int DibCanvas::set_draw_mode(std::optional<int> index) {
  if (index && *index >= 0 && *index <= 15) set_raster_op(RasterOp(*index));
  return int(raster_op());
}

std::int64_t DibCanvas::set_fill_color(std::optional<Rgb> colour) {
  if (colour) {
    CanvasBrush b;
    b.create(*colour);
    set_fill_brush(b);
  }
  return fill_brush_.color();
}

Rgb DibCanvas::set_back_color(std::optional<Rgb> colour) {
  if (colour) {
    CanvasBrush b;
    // kNoColour means the button face here, as it does in create().
    b.create(*colour == kNoColour ? kButtonFace : *colour);
    set_back_brush(b);
  }
  return background_colour();
}

Rgb DibCanvas::set_text_color(std::optional<Rgb> colour) {
  if (colour) set_text_colour(*colour);
  return text_colour();
}

Rgb DibCanvas::set_text_back_color(std::optional<Rgb> colour) {
  if (colour) set_text_background(*colour);
  return text_background();
}

// Omitted sides reach to the right and bottom edges. The write position moves to the corner even
// when the area turns out empty: on a canvas 100 wide, left 120 becomes 100, the right edge is
// also 100, and nothing is filled.
void DibCanvas::clear_area(std::optional<int> left, std::optional<int> top, std::optional<int> width,
                           std::optional<int> height) {
  const int lw = logical_width(), lh = logical_height();
  const int l = std::min(left.value_or(0), lw), t = std::min(top.value_or(0), lh);
  write_position_ = {l, t};
  // The sum is made in 64 bits so that a huge width cannot wrap: left 80 and width 50 on a canvas
  // 100 wide end at 100.
  const int r = width ? int(std::min<std::int64_t>(std::int64_t(l) + *width, lw)) : lw;
  const int b = height ? int(std::min<std::int64_t>(std::int64_t(t) + *height, lh)) : lh;
  if (r <= l || b <= t) return;
  // The background brush, whatever the raster operation.
  const RasterOp op = raster_op();
  set_raster_op(RasterOp::copy_pen);
  const Rect area{l, t, r, b};
  if (!background_image().isNull()) {
    Brush tiles = Brush::of_picture(std::make_shared<const QImage>(background_image()));
    fill_rect(area, tiles);
  } else {
    fill_rect(area, Brush::solid(background_colour()));
  }
  set_raster_op(op);
}

void DibCanvas::draw_polygon(std::span<const int> xy, std::optional<int> count) {
  polygon(points_of_pairs(xy, count));
}

// Kinds 1 and 2 go to device x and y, 3 and 4 to logical x and y. Other values fall in with a
// neighbour: 0 and below act as 2, above 4 as 4.
int DibCanvas::convert_coordinate(int value, int kind) const {
  if (kind == 1) return to_device_x(value);
  if (kind <= 2) return to_device_y(value);
  if (kind == 3) return to_logical_x(value);
  return to_logical_y(value);
}

// Outside pixel mode y changes sign on the way in and again on the way out, so a given 10 is
// stored as -10 and reported as 10. If just one coordinate is given, the other becomes 0. Negating
// in 64 bits and saturating covers the lowest int, which has no positive counterpart.
Point DibCanvas::brush_origin(std::optional<int> x, std::optional<int> y) {
  const bool metric = map_mode() != MapUnit::pixel;
  if (x || y) {
    const int given_y = y.value_or(0);
    set_brush_origin({x.value_or(0), metric ? Rect::saturate(-std::int64_t(given_y)) : given_y});
  }
  const Point device = Canvas::brush_origin();
  return {device.x, metric ? Rect::saturate(-std::int64_t(device.y)) : device.y};
}

void DibCanvas::clear() {
  PainterCanvas::clear();
  write_position_ = {};
}

// The brush is kept here as well as handed to the base, since set_fill_color() reports from it and
// the pixel copies take their pattern colour from it.
void DibCanvas::set_fill_brush(const CanvasBrush& b) {
  fill_brush_ = b;
  set_brush(b.fill());
}

// A pattern leaves the previous background colour in place, so set_back_color() still reports that
// one.
void DibCanvas::set_back_brush(const CanvasBrush& b) {
  back_brush_ = b;
  if (b.has_pattern()) {
    set_background_image(b.pattern_image());
    return;
  }
  // The old image must go, because clear_area() prefers an image to the colour.
  set_background_image(QImage());
  const std::int64_t c = b.color();
  set_background_colour(c < 0 || c == std::int64_t(kNoColour) ? kButtonFace : Rgb(c));
}

// Leaves font_record_ and record_font_ as they are; the comparison with font() later shows whether
// the record's font was replaced.
FaceLookup DibCanvas::choose_font(const Font& f) {
  FaceLookup found = find_font_face(f.face);
  Font used = f;
  used.face = found.face;
  set_font(used);
  return found;
}

// At least 1, so that each further line of text moves down even if the metrics report 0.
int DibCanvas::line_height() { return std::max(1, text_metrics().height); }

int DibCanvas::text_width(std::string_view utf8) { return utf8.empty() ? 0 : text_extent(utf8).cx; }

int DibCanvas::text_height(std::string_view utf8) {
  if (utf8.empty()) return line_height();
  const int h = text_extent(utf8).cy;
  return h > 0 ? h : line_height();
}

// If the picture cannot be made into a brush, the current fill brush stays.
bool DibCanvas::set_fill_picture(std::string_view picture) {
  CanvasBrush b;
  if (!b.create(std::nullopt, picture)) return false;
  set_fill_brush(b);
  return true;
}

std::string DibCanvas::set_back_picture(std::optional<std::string_view> picture) {
  if (picture) {
    CanvasBrush b;
    if (b.create(std::nullopt, *picture)) set_back_brush(b);
  }
  return back_brush_.pattern_picture();
}

namespace {

// Text goes only inside the picture.
struct ClipToPicture {
  // A clip set by the caller is respected and left in place; the picture's bounds are applied, and
  // later removed, only when there was none.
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

// Each line is followed by a move to the start of the next, the last one too. From (10, 0) with a
// line height of 16, two lines are drawn at (10, 0) and (0, 16), and the position ends at (0, 32).
void DibCanvas::write_lines(std::string_view utf8) {
  const ClipToPicture clip(*this);
  const int lh = line_height();
  for (std::string_view line : split_crlf_lines(utf8)) {
    text_out(write_position_.x, write_position_.y, line);
    write_position_ = {0, Rect::saturate(std::int64_t(write_position_.y) + lh)};
  }
}

// Moves down between lines but not after the last, so the next call continues on the same line.
// From (10, 0) with a line height of 16, two lines are drawn at (10, 0) and (0, 16), and the
// position ends at y 16, just after the second text.
void DibCanvas::write_text(std::string_view utf8) {
  const ClipToPicture clip(*this);
  const int lh = line_height();
  bool first = true;
  for (std::string_view line : split_crlf_lines(utf8)) {
    if (!first) write_position_ = {0, Rect::saturate(std::int64_t(write_position_.y) + lh)};
    first = false;
    text_out(write_position_.x, write_position_.y, line);
    // Stops at the right edge, so text that runs out of the picture does not carry the position
    // further.
    write_position_.x = std::min(logical_width(), Rect::saturate(std::int64_t(write_position_.x) + text_extent(line).cx));
  }
}

// Lines share the same left edge, and write_position_ supplies missing coordinates without being
// moved.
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
  // The position, x included, stays put if the next line would start at or below the bottom. With
  // height 100 and line height 16, y 80 moves to 96, but 96 does not move to 112.
  if (std::int64_t(write_position_.y) + lh < logical_height()) write_position_ = {0, write_position_.y + lh};
}

// Encoding with the palette and loading the result again reduces the colours to those the palette
// can hold. Without a palette the picture is returned as it is.
QImage DibCanvas::image_at_depth() {
  const QImage& img = image();
  if (palette_.empty()) return img;
  const std::string bmp = image::encode_bmp(img, image::BmpOptions{bits_per_pixel(), 0, 0, palette_});
  return image::load_bytes(bmp).image;
}

std::string DibCanvas::bmp_bytes(std::optional<int> width, std::optional<int> height,
                                 bool full_colour, int dpi_x, int dpi_y) {
  if (!created_) return {};
  // Two explicit zeros ask for an empty result, whereas a single zero, or an omitted side, means
  // the picture's own size on that side. Width 200 with no height therefore keeps the full height
  // and not the proportions.
  if (width.value_or(0) == 0 && height.value_or(0) == 0 && width && height) return {};
  int w = width.value_or(0), h = height.value_or(0);
  if (w < 0 || h < 0) return {};
  if (w == 0) w = device_width();
  if (h == 0) h = device_height();
  if (!size_fits(w, h) || dpi_x < 0 || dpi_y < 0 || dpi_x > kMaxDpi || dpi_y > kMaxDpi) return {};
  // 32 bits show the colours the depth holds.
  const QImage& img = full_colour ? image_at_depth() : image();
  const image::BmpOptions options{full_colour ? 32 : bits_per_pixel(), dpi_x, dpi_y,
                                  full_colour ? std::vector<std::uint32_t>{} : palette_};
  if (w == img.width() && h == img.height()) return image::encode_bmp(img, options);
  // Each target pixel takes one source pixel's colour.
  return image::encode_bmp(img.scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation), options);
}

std::string DibCanvas::get_image_bytes(std::optional<int> width, std::optional<int> height, int dpi_x,
                                       int dpi_y) {
  return bmp_bytes(width, height, false, dpi_x, dpi_y);
}

// Short mode numbers become raster codes, and other positive values are taken as raster codes
// already. Zero and below give 0, which copy_pixels() does not use because it treats those modes
// as transparent.
std::uint32_t copy_mode_to_rop(int mode) {
  switch (mode) {
    case 1: return 0xCC0020;  // SRCCOPY
    case 2: return 0x330008;  // NOTSRCCOPY
    case 4: return 0xEE0086;  // SRCPAINT
    case 5: return 0x8800C6;  // SRCAND
    default: return mode > 0 ? std::uint32_t(mode) : 0;
  }
}

namespace {

// The ternary operation's truth table: bit (p s d) of the code's third byte.
std::uint32_t apply_rop3(std::uint8_t code, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
  switch (code) {  // the common ones directly
    case 0xCC: return s;
    case 0x33: return ~s;
    case 0xEE: return s | d;
    case 0x88: return s & d;
    case 0x66: return s ^ d;
    case 0x00: return 0;
    case 0xFF: return ~0u;
    default: break;
  }
  std::uint32_t out = 0;
  for (int i = 0; i < 8; ++i) {
    if (!(code & (1 << i))) continue;
    out |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  return out;
}

}  // namespace

// Scales by nearest pixel and mirrors where the rectangles run in opposite directions. Target
// pixels whose source falls outside src keep their colour. dst is not converted, so it must
// already have 32 bits per pixel.
void copy_pixels(QImage& dst, const Rect& dst_rect, const QImage& src0, const Rect& src_rect, int mode,
                 Rgb pattern) {
  if (dst.isNull() || src0.isNull() || mode == 0x00AA0029) return;  // NOP
  const QImage src = src0.format() == QImage::Format_RGB32 || src0.format() == QImage::Format_ARGB32
                         ? src0
                         : src0.convertToFormat(QImage::Format_ARGB32);
  std::int64_t dw = dst_rect.width(), dh = dst_rect.height();
  std::int64_t sw = src_rect.width(), sh = src_rect.height();
  if (dw == 0 || dh == 0 || sw == 0 || sh == 0) return;
  // Opposite signs mirror.
  const bool flip_x = (dw < 0) != (sw < 0), flip_y = (dh < 0) != (sh < 0);
  // A negative side means the rectangle runs backwards, so the start moves to its lower edge: left
  // 10 and width -6 start at 4.
  const std::int64_t dx0 = dw < 0 ? std::int64_t(dst_rect.left) + dw : dst_rect.left;
  const std::int64_t dy0 = dh < 0 ? std::int64_t(dst_rect.top) + dh : dst_rect.top;
  const std::int64_t sx0 = sw < 0 ? std::int64_t(src_rect.left) + sw : src_rect.left;
  const std::int64_t sy0 = sh < 0 ? std::int64_t(src_rect.top) + sh : src_rect.top;
  dw = std::abs(dw), dh = std::abs(dh), sw = std::abs(sw), sh = std::abs(sh);
  const bool transparent = mode <= 0;
  // The negated mode is the colour to leave out: 0 leaves out black, -0xFFFFFF white. Widening
  // before the minus keeps the lowest int from overflowing, and qRgb() puts the colour in the
  // order of the source pixels.
  const QRgb leave_out = qRgb(red_of(Rgb(-std::int64_t(mode))), green_of(Rgb(-std::int64_t(mode))),
                              blue_of(Rgb(-std::int64_t(mode))));
  const std::uint8_t code = std::uint8_t((copy_mode_to_rop(mode) >> 16) & 0xFF);
  // Built in QRgb order so that its bits line up with those of source and target in apply_rop3().
  const std::uint32_t p = (std::uint32_t(red_of(pattern)) << 16) | (std::uint32_t(green_of(pattern)) << 8) |
                          std::uint32_t(blue_of(pattern));
  // Only target pixels on the picture; nothing is sized by the requested sides.
  const std::int64_t y_from = std::max<std::int64_t>(0, dy0), y_to = std::min<std::int64_t>(dst.height(), dy0 + dh);
  const std::int64_t x_from = std::max<std::int64_t>(0, dx0), x_to = std::min<std::int64_t>(dst.width(), dx0 + dw);
  for (std::int64_t y = y_from; y < y_to; ++y) {
    std::int64_t j = (y - dy0) * sh / dh;
    if (flip_y) j = sh - 1 - j;
    const std::int64_t sy = sy0 + j;
    if (sy < 0 || sy >= src.height()) continue;
    const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(int(sy)));
    auto* out = reinterpret_cast<QRgb*>(dst.scanLine(int(y)));
    for (std::int64_t x = x_from; x < x_to; ++x) {
      // The offset is not negative, so the division rounds down. With 2 source pixels over 4
      // target pixels it gives 0, 0, 1, 1, and mirrored 1, 1, 0, 0.
      std::int64_t i = (x - dx0) * sw / dw;
      if (flip_x) i = sw - 1 - i;
      const std::int64_t sx = sx0 + i;
      if (sx < 0 || sx >= src.width()) continue;
      const QRgb sp = in[sx];
      if (transparent) {
        if ((sp & 0xFFFFFF) != (leave_out & 0xFFFFFF)) out[x] = sp | 0xFF000000u;
        continue;
      }
      out[x] = (apply_rop3(code, p, sp & 0xFFFFFF, out[x] & 0xFFFFFF) & 0xFFFFFF) | 0xFF000000u;
    }
  }
}

namespace {
Rgb pattern_colour(const CanvasBrush& b) {
  const std::int64_t c = b.color();
  // A brush with no usable colour counts as 0.
  return c < 0 || c == std::int64_t(kNoColour) ? 0 : Rgb(c);
}
}  // namespace

// Positions and sizes are device pixels and skip the mapping. Both rectangles get the same width
// and height, so the copy is one to one, and a negative side reverses both and does not mirror.
// The pattern colour comes from this canvas's fill brush even when target is another canvas.
void DibCanvas::copy_to(std::optional<int> x, std::optional<int> y, std::optional<int> width,
                        std::optional<int> height, ImageCanvas* target, int source_x, int source_y,
                        std::optional<int> mode) {
  const int w = width.value_or(device_width()), h = height.value_or(device_height());
  const Rect d{x.value_or(0), y.value_or(0), Rect::saturate(std::int64_t(x.value_or(0)) + w),
               Rect::saturate(std::int64_t(y.value_or(0)) + h)};
  const Rect s{source_x, source_y, Rect::saturate(std::int64_t(source_x) + w),
               Rect::saturate(std::int64_t(source_y) + h)};
  ImageCanvas& to = target ? *target : *this;
  const QImage source = image().copy();  // a copy onto itself reads the picture as it was
  copy_pixels(to.writable_image(), d, source, s, mode.value_or(1), pattern_colour(fill_brush_));
}

void DibCanvas::draw_image_stretched(int x, int y, int width, int height, ImageCanvas* target,
                                     int source_x, int source_y, int source_width, int source_height,
                                     std::optional<int> mode) {
  const Rect d{x, y, Rect::saturate(std::int64_t(x) + width), Rect::saturate(std::int64_t(y) + height)};
  const Rect s{source_x, source_y, Rect::saturate(std::int64_t(source_x) + source_width),
               Rect::saturate(std::int64_t(source_y) + source_height)};
  ImageCanvas& to = target ? *target : *this;
  // The target may be this canvas, and reading from pixels already overwritten would spoil an
  // overlapping copy.
  const QImage source = image().copy();
  copy_pixels(to.writable_image(), d, source, s, mode.value_or(1), pattern_colour(fill_brush_));
}

void DibCanvas::draw_picture(const QImage& picture, std::optional<int> x, std::optional<int> y,
                             std::optional<int> width, std::optional<int> height,
                             std::optional<int> mode, int source_x, int source_y, bool stretch) {
  if (picture.isNull()) return;
  // The target is given in logical units and converted, but an omitted side takes the picture's
  // pixel count directly, while source_x and source_y are already picture pixels.
  const int dx = to_device_x(x.value_or(0)), dy = to_device_y(y.value_or(0));
  const int dw = width ? length_to_device_x(*width) : picture.width();
  const int dh = height ? length_to_device_y(*height) : picture.height();
  const Rect d{dx, dy, Rect::saturate(std::int64_t(dx) + dw), Rect::saturate(std::int64_t(dy) + dh)};
  const int m = mode.value_or(1);
  // Transparent copies always stretch, as the system's transparent copy does.
  const bool whole = stretch || m <= 0;
  // Without stretching, the source rectangle takes the target's size, so pixels map one to one: a
  // picture 10 wide in a target 30 wide fills the first 10 columns and leaves the other 20. With
  // stretching, those 10 columns spread over all 30.
  const int sw = whole ? picture.width() : dw, sh = whole ? picture.height() : dh;
  const Rect s{source_x, source_y, Rect::saturate(std::int64_t(source_x) + sw),
               Rect::saturate(std::int64_t(source_y) + sh)};
  copy_pixels(writable_image(), d, picture, s, m, pattern_colour(fill_brush_));
}

}  // namespace kv::gdi
