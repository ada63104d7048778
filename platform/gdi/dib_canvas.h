#pragma once
// The memory bitmap of the exports: an ImageCanvas with a depth. It draws in 32
// bits like every image canvas; the depth's colour table is applied, by nearest
// entry and without dither, when its bytes are taken.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/canvas.h"
#include "platform/gdi/canvas_brush.h"
#include "platform/gdi/text_layout.h"

namespace kv::gdi {

// The system's button-face colour, the background when none is given.
inline constexpr Rgb kButtonFace = 0xF0F0F0;

// The ternary raster operation of a copy mode above 0: 1 SRCCOPY, 2 NOTSRCCOPY,
// 4 SRCPAINT, 5 SRCAND; any other value unchanged. 0 for modes of 0 and below.
std::uint32_t copy_mode_to_rop(int mode);
// Copies src_rect of src into dst_rect of dst (RGB32 pictures, pixels), stretched
// by nearest pixel, a negative side mirroring; mode as DibCanvas's copies, with
// pattern as the brush colour of the raster operations (Windows RGB).
void copy_pixels(QImage& dst, const Rect& dst_rect, const QImage& src, const Rect& src_rect, int mode,
                 Rgb pattern);

enum class DibResult {
  ok,
  bad_size,        // a side below 1
  bad_depth,       // not 0 (8-bit grey), 1, 4, 8, 24 or 32
  bad_resolution,  // below 0 or above DibCanvas::kMaxDpi
  too_large,       // more than ImageCanvas::kMaxPixels pixels, a side over 32767, or no memory
};
// A short English text of the result, for the caller's message.
const char* dib_result_text(DibResult r);

class DibCanvas : public ImageCanvas {
 public:
  static constexpr int kMaxDpi = 2400;

  DibCanvas();

  // A new picture of width x height in the back colour (kNoColour: the button
  // face), with a solid black pen, a white fill, black text on a transparent
  // background, the pixel unit and the write position at (0, 0). A created canvas
  // is released first, except when the size or resolution is refused: then
  // nothing changes. A refused depth leaves the canvas released.
  DibResult create(int width, int height, Rgb back = kNoColour, int depth = 24, int dpi_x = 0,
                   int dpi_y = 0);
  // Back to a 1 x 1 picture; pen, font and colours stay.
  void release();
  bool created() const { return created_; }

  // The depth code given to create (0 for the grey depth) and its bits per pixel.
  int depth() const { return depth_; }
  int bits_per_pixel() const { return depth_ == 0 ? 8 : depth_; }
  // The colour table of the depth (empty for 24 and 32 bits).
  const std::vector<std::uint32_t>& palette() const { return palette_; }
  int dpi_x() const { return dpi_x_; }
  int dpi_y() const { return dpi_y_; }

  // Drawing unit; the units' sizes are those of the reference device.
  void set_map_mode(MapUnit unit);
  MapUnit map_mode() const { return mapping().unit; }
  int logical_width() const { return length_to_logical_x(device_width()); }
  int logical_height() const { return length_to_logical_y(device_height()); }

  // One coordinate between canvas units and pixels: kind 1 an x to pixels, 2 a
  // y to pixels, 3 an x to canvas units, 4 a y to canvas units; a kind below 2
  // other than 1 works as 2, one above 4 as 4.
  int convert_coordinate(int value, int kind) const;

  // The brush origin: when x or y is given it becomes (x, y), the one left out 0.
  // The origin is a device pixel: in the units other than the pixel the y goes in
  // negated, as the label code hands it to the system, and comes back negated, so
  // the answer is the pair given.
  Point brush_origin(std::optional<int> x = {}, std::optional<int> y = {});

  // ---- attributes by the label codes: each takes an optional new value and
  // answers the value in force after the call.
  // Pen style 0 none .. 6 inside frame; a dashed or dotted pen is one pixel wide
  // whatever width is stored.
  int set_pen_style(std::optional<int> index = {});
  int set_pen_width(std::optional<int> width = {});
  Rgb set_pen_color(std::optional<Rgb> colour = {});
  // Raster operation 0..15; others are ignored.
  int set_draw_mode(std::optional<int> index = {});
  // The fill brush as a canvas-owned solid brush (kNoColour: none); answers its colour.
  std::int64_t set_fill_color(std::optional<Rgb> colour = {});
  // The background as a solid colour (kNoColour: the button face); answers it.
  Rgb set_back_color(std::optional<Rgb> colour = {});
  Rgb set_text_color(std::optional<Rgb> colour = {});
  Rgb set_text_back_color(std::optional<Rgb> colour = {});
  // The background over the part of the picture from (left, top), width x height
  // (the rest of the picture when a side is left out); the write position to its
  // corner. A corner beyond the picture is cut to its edge.
  void clear_area(std::optional<int> left, std::optional<int> top, std::optional<int> width = {},
                  std::optional<int> height = {});
  // A polygon of the whole x, y pairs of the list, at most count of them.
  void draw_polygon(std::span<const int> xy, std::optional<int> count = {});

  // ---- brushes. The fill brush fills shapes; the background brush is what
  // clear() paints, a picture tiled from the top-left corner or a colour
  // (kNoColour: the button face). A pattern fill brush tiles its picture from
  // the top-left corner.
  void set_fill_brush(const CanvasBrush& b);
  const CanvasBrush& fill_brush() const { return fill_brush_; }
  void set_back_brush(const CanvasBrush& b);
  // The fill brush as a canvas-owned pattern of the picture; false, the brush
  // unchanged, when the bytes are no picture.
  bool set_fill_picture(std::string_view picture);
  // The background as a pattern of the picture, when given and a picture; answers
  // the background picture's bytes, empty while the background is a colour.
  std::string set_back_picture(std::optional<std::string_view> picture = {});

  // ---- text. Lines are cut at CR LF; the line height is the font's cell height.
  // The font with its face looked up: a face that is not installed gives way to
  // the fallback face, and the answer says so. The caller's record is not touched.
  FaceLookup choose_font(const Font& f);
  // The font from a record in points: its height follows the unit, also when the
  // unit changes later. Answers the record in force (with the face drawn with);
  // lookup, when given, says whether the face fell back.
  FontRecord font_record(std::optional<FontRecord> record = {}, FaceLookup* lookup = nullptr);
  // A text object's font with its own logical height and width (canvas units,
  // taken as they are) and the face of its detail record; false, changing
  // nothing, for an empty face. The height does not follow later unit changes.
  bool select_font_record(const FontRecord& record, int width, int height, std::string_view face);
  // Extra space after each character of the text operations, canvas units; -1
  // on a canvas that is not created.
  int set_char_extra(std::optional<int> extra = {});
  int line_height();
  // The text's measured width and height in canvas units; the height of an empty
  // text is the line height.
  int text_width(std::string_view utf8);
  int text_height(std::string_view utf8);
  // Each line at the write position, one below the other; the write position
  // ends at the start of the line below the last.
  void write_lines(std::string_view utf8);
  // Running text from the write position: later lines start at x 0 one line
  // down; the write position ends behind the last character (cut to the width).
  void write_text(std::string_view utf8);
  // Lines from (x, y), a side left out taken from the write position, which
  // does not move.
  void write_text_at(std::optional<int> x, std::optional<int> y, std::string_view utf8);
  // The next line when it starts inside the picture; otherwise nothing.
  void new_line();

  // The text write position, moved by clear().
  Point write_position() const { return write_position_; }
  void set_write_position(Point p) { write_position_ = p; }
  // The background over the whole picture; the write position to (0, 0).
  void clear() override;

  // The picture as BMP file bytes at width x height pixels (a side left out takes
  // the canvas's; a differing size is stretched pixel for pixel, no averaging),
  // the resolution fields image::pixels_per_metre(dpi) (0 when 0). Empty when both
  // sides are given as 0, a side is negative, the size is over the limits, or the
  // canvas is not created.
  std::string get_image_bytes(std::optional<int> width = {}, std::optional<int> height = {},
                              int dpi_x = 0, int dpi_y = 0);
  // The picture with every pixel taken to its nearest palette entry, as the
  // bytes show it (the picture itself for 24 and 32 bits).
  QImage image_at_depth();

  // ---- copies between canvases, in device pixels. Copy mode: 1 copy (when left
  // out), 2 inverted copy, 4 OR, 5 AND with the target; any other value above 0
  // is a ternary raster operation code of the system (its third byte, over the
  // source, the target and the fill colour as the pattern); 0 or -c a
  // transparent copy that leaves out the source colour c. The target is this
  // canvas when none is given; parts outside either picture are left out, and
  // the clip plays no part.
  using ImageCanvas::copy_to;
  // (source x, source y, width, height) of this picture to (x, y) of the target,
  // unstretched; a side left out is the picture's, a place left out 0.
  void copy_to(std::optional<int> x, std::optional<int> y, std::optional<int> width,
               std::optional<int> height, ImageCanvas* target = nullptr, int source_x = 0,
               int source_y = 0, std::optional<int> mode = {});
  // The source rectangle stretched, pixel for pixel without averaging, into the
  // rectangle of the target; a negative side mirrors.
  void draw_image_stretched(int x, int y, int width, int height, ImageCanvas* target, int source_x,
                            int source_y, int source_width, int source_height,
                            std::optional<int> mode = {});
  // A caller's picture drawn at (x, y) in canvas units; a side left out takes the
  // picture's size. Stretched into (width, height) unless stretch is false, when
  // that much of the picture from (source x, source y) is copied unstretched.
  void draw_picture(const QImage& picture, std::optional<int> x = {}, std::optional<int> y = {},
                    std::optional<int> width = {}, std::optional<int> height = {},
                    std::optional<int> mode = {}, int source_x = 0, int source_y = 0,
                    bool stretch = true);

 private:
  std::string bmp_bytes(std::optional<int> width, std::optional<int> height, bool full_colour,
                        int dpi_x, int dpi_y);

  int pen_width_ = 1;  // the stored width; dashed pens draw one pixel wide
  FontRecord font_record_;
  std::optional<Font> record_font_;  // the font made from font_record_, while in use
  bool created_ = false;
  int depth_ = 24;
  int dpi_x_ = 0;
  int dpi_y_ = 0;
  std::vector<std::uint32_t> palette_;
  Point write_position_;
  CanvasBrush fill_brush_;
  CanvasBrush back_brush_;
};

}  // namespace kv::gdi
