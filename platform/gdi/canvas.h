#pragma once
// One drawing interface for every target the label code draws on: back buffers
// and bitmaps (QImage), the printer and PDF (any QPaintDevice) and the metafile
// writer. Coordinates are whole logical units; the canvas maps them to
// device pixels itself, rounding explicitly, so every target gives the same pixels.
//
// The drawing model follows the Windows one the label files were made for:
// Windows RGB colours, GDI pen styles and hatch brushes, fonts with escapement,
// rectangles that exclude their right and bottom edge, lines that leave their
// last pixel unset, binary raster operations, and a clip that stays until changed.

#include "platform/text/numbers.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

class QTextLayout;

class QPaintDevice;

namespace kv::gdi {

// ---------------------------------------------------------------- colours

// Windows RGB value 0x00BBGGRR; kNoColour stands for "none" (transparent, no fill).
using Rgb = std::uint32_t;
inline constexpr Rgb kNoColour = 0xFF000000u;

constexpr Rgb rgb(int r, int g, int b) {
  return Rgb(r & 0xFF) | (Rgb(g & 0xFF) << 8) | (Rgb(b & 0xFF) << 16);
}
constexpr int red_of(Rgb c) { return int(c & 0xFF); }
constexpr int green_of(Rgb c) { return int((c >> 8) & 0xFF); }
constexpr int blue_of(Rgb c) { return int((c >> 16) & 0xFF); }
constexpr bool is_none(Rgb c) { return c == kNoColour; }

// The one converter between Windows RGB and QColor. kNoColour becomes a fully
// transparent QColor; any other value with high bits set is read by its low 24 bits.
QColor to_qcolor(Rgb c);
// A transparent QColor (alpha 0) gives kNoColour; otherwise the RGB of the colour.
Rgb from_qcolor(const QColor& c);

// ---------------------------------------------------------------- geometry

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  int cx = 0;
  int cy = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// GDI rectangle: left and top inside, right and bottom just outside.
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  // Saturating, so extreme corners cannot overflow.
  int width() const { return saturate(std::int64_t(right) - left); }
  int height() const { return saturate(std::int64_t(bottom) - top); }
  static int saturate(std::int64_t v) {
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int(v);
  }
  // The same rectangle with left <= right and top <= bottom.
  Rect normalised() const;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// ---------------------------------------------------------------- unit mapping

// Half away from zero: the rounding used for every logical-to-device conversion.
using text::round_half_away;

// Device coordinates are kept within +-2^27, as on Windows, so that sums and
// differences of them never overflow.
inline constexpr int kMaxDeviceCoord = 1 << 27;

// Logical units of the Windows mapping modes (MM_TEXT, MM_LOMETRIC, ...).
enum class MapUnit {
  pixel,     // one device pixel
  mm10,      // 0.1 mm
  mm100,     // 0.01 mm, the label unit
  inch100,   // 0.01 inch
  inch1000,  // 0.001 inch
  twips,     // 1/1440 inch
};
// Logical units per inch of a unit; 0 for pixels.
inline int units_per_inch(MapUnit u) {
  switch (u) {
    case MapUnit::pixel: return 0;
    case MapUnit::mm10: return 254;
    case MapUnit::mm100: return 2540;
    case MapUnit::inch100: return 100;
    case MapUnit::inch1000: return 1000;
    case MapUnit::twips: return 1440;
  }
  return 0;
}
// The character height (negative, as a font height) of a size in points in a
// unit: -(points x units per inch / 72), rounded half away from zero; the pixel
// unit counts pixel_dpi units an inch. Size 9 gives -318 in 0.01 mm.
int font_height_for_points(int points, MapUnit u, int pixel_dpi = 96);

struct Mapping {
  MapUnit unit = MapUnit::pixel;
  int dpi_x = 96;
  int dpi_y = 96;
  bool y_up = false;  // metric modes of the Windows API: y grows upwards
  int origin_x = 0;   // device pixel of logical (0, 0)
  int origin_y = 0;
  friend bool operator==(const Mapping&, const Mapping&) = default;
};

// The screen resolution behind mm_to_device_units and text measuring of screen
// canvases. Injectable so tests (96) give the same numbers on every machine; when
// never set it is the primary screen's logical dpi, or 96 without a screen.
int screen_dpi();
void set_screen_dpi(int dpi);  // 0 or less returns to the screen's own value

// Length conversion at a resolution: mode 1 label units (0.01 mm) to pixels
// along x, 2 along y, 3 pixels to label units along x, 4 along y. Values round
// half away from zero. Any other mode returns the value unchanged.
int mm_to_device_units(int value, int mode, int dpi_x, int dpi_y);
// The same at screen_dpi() on both axes: the main canvas's conversion.
int mm_to_device_units(int value, int mode);
// The main canvas's conversion by its direction: label units to pixels, pixels to label
// units, along x or y.
inline int label_to_pixels_x(int value) { return mm_to_device_units(value, 1); }
inline int label_to_pixels_y(int value) { return mm_to_device_units(value, 2); }
inline int pixels_to_label_x(int value) { return mm_to_device_units(value, 3); }
inline int pixels_to_label_y(int value) { return mm_to_device_units(value, 4); }

// ---------------------------------------------------------------- pens, brushes, fonts

// GDI pen styles. A dashed or dotted style wider than one device pixel draws
// solid, as on Windows.
enum class PenStyle {
  solid,
  dash,
  dot,
  dash_dot,
  dash_dot_dot,
  null,
  inside_frame,  // solid, kept inside the bounding box of closed figures
};

// Pen style codes stored in label records: 0 none, 1 solid, 2 dash, 3 dot,
// 4 dash-dot, 5 dash-dot-dot, 6 inside frame. Unknown codes give solid.
PenStyle pen_style_from_index(int index);
// The stored code of a pen style, the reverse of pen_style_from_index.
int pen_style_index(PenStyle style);

struct Pen {
  PenStyle style = PenStyle::solid;
  int width = 0;  // logical units; 0 is the thinnest pen, one device pixel
  Rgb colour = 0;
  friend bool operator==(const Pen&, const Pen&) = default;
};

// The six GDI hatch styles, with their Windows numbering.
enum class HatchStyle {
  horizontal = 0,
  vertical = 1,
  fdiagonal = 2,  // falling to the right
  bdiagonal = 3,  // rising to the right
  cross = 4,
  diagcross = 5,
};

// 8x8 one-bit tile, eight rows top to bottom, bit 7 the leftmost pixel.
using Tile = std::array<std::uint8_t, 8>;

// The tile of a hatch style: set bits are the hatch lines.
Tile hatch_tile(HatchStyle style);

enum class BrushStyle { none, solid, hatch, pattern, picture };

struct Brush {
  BrushStyle style = BrushStyle::solid;
  Rgb colour = 0xFFFFFF;
  HatchStyle hatch = HatchStyle::horizontal;
  // Pattern tile: bits 0 take the brush colour, bits 1 the text background colour
  // (the canvas background colour when that is none).
  Tile pattern{};
  // Picture brush: the picture tiled from the device origin, in its own colours.
  std::shared_ptr<const QImage> picture;

  static Brush none() { return Brush{BrushStyle::none, 0, HatchStyle::horizontal, {}, {}}; }
  static Brush solid(Rgb c) { return Brush{BrushStyle::solid, c, HatchStyle::horizontal, {}, {}}; }
  static Brush hatched(HatchStyle h, Rgb c) { return Brush{BrushStyle::hatch, c, h, {}, {}}; }
  static Brush tiled(const Tile& t, Rgb c) { return Brush{BrushStyle::pattern, c, HatchStyle::horizontal, t, {}}; }
  static Brush of_picture(std::shared_ptr<const QImage> img) {
    return Brush{BrushStyle::picture, 0, HatchStyle::horizontal, {}, std::move(img)};
  }
  friend bool operator==(const Brush&, const Brush&) = default;
};

// Brush style codes stored in label records: 0 none, 1 solid, 2 to 7 the hatch
// lines (rising diagonal, cross, diagonal cross, falling diagonal, horizontal,
// vertical), 8 to 55 8x8 patterns. Codes outside 0..55 give a solid brush.
Brush brush_from_code(int code, Rgb colour);
// The 8x8 tile of a pattern code 8..55; nullopt for any other code.
std::optional<Tile> pattern_tile(int code);

// A logical font in the Windows sense.
struct Font {
  std::string face = "宋体";  // Windows face name; mapped through the alias table
  // Logical units. Negative: character height (em); positive: cell height
  // (ascent + descent); 0: a default height of 12 device pixels.
  int height = 0;
  int width = 0;  // average character width in logical units; 0 the font's own
  int weight = 400;  // 0..1000, 0 means 400
  bool italic = false;
  bool underline = false;
  bool strikeout = false;
  int escapement = 0;  // tenths of a degree, counter-clockwise
  friend bool operator==(const Font&, const Font&) = default;
};

// A font as the label records give it: points and flags. Canvases make the
// logical font from it in their unit.
struct FontRecord {
  int escapement = 0;  // tenths of a degree
  bool bold = false;
  bool italic = false;
  bool strikeout = false;
  bool underline = false;
  int size = 9;  // points
  std::string face = "宋体";
  friend bool operator==(const FontRecord&, const FontRecord&) = default;
};
// The logical font of a record in a unit: height -(points x units per inch / 72)
// (the pixel unit counts pixel_dpi an inch), weight 700 or 400, the flags, face
// and escapement as they are.
Font font_of_record(const FontRecord& r, MapUnit u, int pixel_dpi = 96);

// The installed family a Windows face name maps to (宋体 -> Noto Serif CJK SC, ...).
// Faces outside the table are returned unchanged, for fontconfig to resolve.
std::string resolve_face(std::string_view windows_face);
// Registers the alias table with Qt's font substitutions, so widgets given a
// Windows face (font combos, editors) show the same family as the canvas.
void install_face_substitutions();

// Font metrics in logical units.
struct TextMetrics {
  int height = 0;  // ascent + descent
  int ascent = 0;
  int descent = 0;
  int internal_leading = 0;
  int external_leading = 0;
  int ave_char_width = 0;
  int max_char_width = 0;
};

// The points of a flat list x1, y1, x2, y2, ...: whole pairs only, at most count
// of them when a count is given (a negative count gives none). The list is read,
// never written.
std::vector<Point> points_of_pairs(std::span<const int> xy, std::optional<int> count = {});

// ---------------------------------------------------------------- raster operations

// Binary raster operations, numbered as the Windows ROP2 code minus one.
enum class RasterOp {
  black = 0,
  not_merge_pen = 1,
  mask_not_pen = 2,
  not_copy_pen = 3,
  mask_pen_not = 4,
  invert = 5,  // NOT destination: drawing twice restores the picture
  xor_pen = 6,
  not_mask_pen = 7,
  mask_pen = 8,
  not_xor_pen = 9,
  nop = 10,
  merge_not_pen = 11,
  copy_pen = 12,
  merge_pen_not = 13,
  merge_pen = 14,
  white = 15,
};
// A draw-mode code 0..15; anything else gives copy_pen.
RasterOp raster_op_from_code(int code);

// ---------------------------------------------------------------- polygon fill mode

// How a polygon whose edges cross is filled, as the GDI poly-fill modes: alternate
// fills areas an odd number of edges enclose (even-odd), winding fills every area
// the outline winds around (non-zero).
enum class FillMode { alternate, winding };

// ---------------------------------------------------------------- gradients

// Length of the colour ramp of a diagonal gradient over a w x h rectangle,
// (w^2 + h^2) / w, raised to the next whole number when it has a fraction
// (100 x 50 gives 125, 40 x 30 gives 63, 3 x 2 gives 5). 0 when w or h is below 1.
int gradient_ramp_length(int w, int h);
// The colour of the pixel at (u, v) inside a w x h gradient rectangle (u across,
// v down from its top-left corner), direction 1..8, colours in list order. The
// colours run linearly, channel by channel, between stops spread evenly over the
// axis (vertical, horizontal) or over the ramp of a diagonal, where the pixel sits
// at s = u + a v / h (directions 3, 7) or u + a (1 - v / h) (8, 4), a = ramp - w.
// Directions 5, 6, 7 and 4 take the list reversed.
Rgb gradient_colour_at(int u, int v, int w, int h, int direction, std::span<const Rgb> colours);

// ---------------------------------------------------------------- regions

// A clip region in logical units: shapes combined into a tree, so any order of
// combinations keeps its meaning.
class Region {
 public:
  enum class Combine { unite, intersect, subtract, exclusive_or };
  enum class Shape { rect, ellipse, round_rect, polygon };

  struct Node {
    bool leaf = true;
    // Leaf
    Shape shape = Shape::rect;
    Rect box;
    int corner_w = 0;
    int corner_h = 0;
    std::vector<Point> points;
    // Combination
    Combine how = Combine::unite;
    std::shared_ptr<const Node> left;
    std::shared_ptr<const Node> right;
  };

  Region() = default;
  static Region rect(const Rect& r);
  static Region ellipse(const Rect& r);
  static Region round_rect(const Rect& r, int corner_w, int corner_h);
  static Region polygon(std::span<const Point> points);

  // This region combined with another; an empty region is the other one.
  Region& combine(const Region& other, Combine how);
  bool empty() const { return !root_; }
  const Node* root() const { return root_.get(); }

 private:
  std::shared_ptr<const Node> root_;
};

// ---------------------------------------------------------------- the canvas

// Everything a canvas draws with except the mapping and the clip, to keep and
// put back around a drawing that changes it.
struct CanvasState {
  Pen pen;
  Brush brush;
  Font font;
  Rgb text_colour = 0;
  Rgb text_background = kNoColour;
  Rgb background = 0xFFFFFF;
  RasterOp rop = RasterOp::copy_pen;
  bool antialias = false;
  bool text_antialias = false;
  FillMode fill_mode = FillMode::alternate;
  Point current;
};

class Canvas {
 public:
  virtual ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  // Device size in pixels.
  virtual int device_width() const = 0;
  virtual int device_height() const = 0;
  // The device pixels drawing can reach: the device, within the bounds of the clip
  // where the canvas keeps one. A long text stops being written past it.
  virtual Rect reachable_device_rect() const { return Rect{0, 0, device_width(), device_height()}; }

  // --- mapping
  void set_mapping(const Mapping& m);
  const Mapping& mapping() const { return mapping_; }
  // Label units at the given dpi (0: screen_dpi()), y down, origin at device (0, 0).
  void set_mm100_mapping(int dpi_x = 0, int dpi_y = 0);
  int to_device_x(int x) const {
    return clamp_device(std::int64_t(mapping_.origin_x) + length_to_device_x(x));
  }
  int to_device_y(int y) const {
    const std::int64_t d = length_to_device_y(y);
    return clamp_device(mapping_.y_up ? mapping_.origin_y - d : mapping_.origin_y + d);
  }
  Point to_device(Point p) const { return {to_device_x(p.x), to_device_y(p.y)}; }
  int to_logical_x(int px) const;
  int to_logical_y(int py) const;
  // Lengths (no origin, no flip).
  int length_to_device_x(int v) const { return length_to_device(v, mapping_.dpi_x); }
  int length_to_device_y(int v) const { return length_to_device(v, mapping_.dpi_y); }
  int length_to_logical_x(int px) const;
  int length_to_logical_y(int py) const;
  // The conversion of mm_to_device_units at this canvas's resolution, and by direction.
  int mm_to_device_units(int value, int mode) const;
  int label_to_pixels_x(int value) const { return mm_to_device_units(value, 1); }
  int label_to_pixels_y(int value) const { return mm_to_device_units(value, 2); }
  int pixels_to_label_x(int value) const { return mm_to_device_units(value, 3); }
  int pixels_to_label_y(int value) const { return mm_to_device_units(value, 4); }

  // --- drawing state; stays until set again
  CanvasState state() const;
  void set_state(const CanvasState& s);
  void set_pen(const Pen& p) { pen_ = p; }
  const Pen& pen() const { return pen_; }
  void set_brush(const Brush& b) { brush_ = b; }
  const Brush& brush() const { return brush_; }
  void set_font(const Font& f);
  const Font& font() const { return font_; }
  void set_text_colour(Rgb c) { text_colour_ = c; }
  Rgb text_colour() const { return text_colour_; }
  // Paints text backgrounds, hatch gaps and dashed-pen gaps; kNoColour = transparent.
  void set_text_background(Rgb c) { text_background_ = c; }
  Rgb text_background() const { return text_background_; }
  // The colour clear() paints; also the gaps of a pattern when the text background is none.
  void set_background_colour(Rgb c) { background_ = c; }
  Rgb background_colour() const { return background_; }
  // A picture clear() tiles from the device origin over the background colour;
  // a null image returns to the plain colour.
  void set_background_image(const QImage& img) { background_image_ = img; }
  const QImage& background_image() const { return background_image_; }
  void set_raster_op(RasterOp op) { rop_ = op; }
  RasterOp raster_op() const { return rop_; }
  // Off by default: bars and outlines stay crisp and identical everywhere.
  void set_antialias(bool on) { antialias_ = on; }
  bool antialias() const { return antialias_; }
  void set_text_antialias(bool on);
  bool text_antialias() const { return text_antialias_; }
  // Extra space after every character of a text, logical units; 0 unless set.
  void set_char_extra(int extra) {
    char_extra_ = extra;
    font_changed();
  }
  int char_extra() const { return char_extra_; }
  // The device pixel that hatch, pattern and picture brushes (and the background
  // picture) tile from; (0, 0) unless set.
  void set_brush_origin(Point device) { brush_origin_ = device; }
  Point brush_origin() const { return brush_origin_; }
  // Polygon fill mode; alternate unless set.
  void set_fill_mode(FillMode m) { fill_mode_ = m; }
  FillMode fill_mode() const { return fill_mode_; }

  // --- clip; stays until changed. An empty region lets nothing through;
  // clear_clip() removes the clip.
  virtual void set_clip_rect(const Rect& r) = 0;
  virtual void set_clip_region(const Region& r) = 0;
  virtual void clear_clip() = 0;
  virtual bool has_clip() const = 0;

  // --- drawing
  // The whole device in the background colour, whatever the clip.
  virtual void clear() = 0;
  void move_to(int x, int y) { current_ = {x, y}; }
  Point current_position() const { return current_; }
  // A line from the current position; its last pixel stays unset.
  virtual void line_to(int x, int y) = 0;
  void line(int x1, int y1, int x2, int y2) { move_to(x1, y1); line_to(x2, y2); }
  virtual void polyline(std::span<const Point> points) = 0;
  // Closed, filled with the brush by the fill mode and outlined with the pen.
  virtual void polygon(std::span<const Point> points) = 0;
  // 3n + 1 points: a start and n segments of two control points and an end.
  virtual void poly_bezier(std::span<const Point> points) = 0;
  virtual void rectangle(const Rect& r) = 0;
  virtual void round_rect(const Rect& r, int corner_w, int corner_h) = 0;
  virtual void ellipse(const Rect& r) = 0;
  // The part of the ellipse in the box that runs counter-clockwise (as seen on the
  // device) from the ray through start to the ray through end; the same ray twice
  // is the whole ellipse. An arc is the outline only; a chord closes it with a
  // straight line and a pie with the two radii, both filled with the brush. This
  // form draws them as polylines and polygons of points on the ellipse.
  enum class ArcKind { arc, chord, pie };
  virtual void arc(const Rect& box, Point start, Point end, ArcKind kind = ArcKind::arc);
  // Fills with the current brush, no outline.
  virtual void fill_rect(const Rect& r) = 0;
  void fill_rect(const Rect& r, const Brush& b);
  // Many rectangles, each filled as fill_rect fills it, in order. Canvases that
  // can set up the brush once override it; the others fill one by one.
  virtual void fill_rects(std::span<const Rect> rects);
  void fill_rects(std::span<const Rect> rects, const Brush& b);
  // Many polygons, each drawn as polygon() draws it, in order: counts[i] points
  // of the i-th taken from points one after another.
  virtual void polygons(std::span<const Point> points, std::span<const int> counts);
  // A two-colour gradient over (x, y, w, h), colour 1 to colour 2, no outline;
  // nothing when less than a device pixel wide or high. Directions: 1 top to
  // bottom, 2 left to right, 3 top-left to bottom-right, 4 top-right to
  // bottom-left, 5 bottom to top, 6 right to left, 7 bottom-right to top-left,
  // 8 bottom-left to top-right; values outside 1..8 are clamped into it.
  virtual void gradient_rect(int x, int y, int w, int h, int direction, Rgb c1, Rgb c2) = 0;
  // A gradient through two or more colours in list order over (x, y, w, h), no
  // outline. Directions as gradient_rect; one outside 1..8 counts as 2. Fewer
  // than two colours, or a width or height below 1, draw nothing. This form draws
  // the first and the last colour with gradient_rect; raster canvases draw every
  // colour.
  virtual void gradient_fill(int x, int y, int w, int h, int direction, std::span<const Rgb> colours);
  // Inverts every pixel of the rectangle, whatever the raster operation: doing it
  // twice restores the picture.
  void invert_rect(const Rect& r);
  // One pixel at a logical point in the given colour (copied; the clip applies).
  virtual void set_pixel(int x, int y, Rgb c) = 0;
  // The colour at a logical point; kNoColour outside the device or for targets
  // that keep no picture.
  virtual Rgb get_pixel(int, int) { return kNoColour; }

  // --- text, in the current font and text colour; (x, y) is the top-left of the
  // first character cell, turned by the font's escapement around that point.
  // Text ignores the raster operation. Fonts need a QGuiApplication.
  virtual void text_out(int x, int y, std::string_view utf8) = 0;
  // Width and cell height of the text in one piece, logical units.
  virtual Size text_extent(std::string_view utf8) = 0;
  // The cell height alone, as text_extent gives it.
  virtual int text_cell_height(std::string_view utf8) { return text_extent(utf8).cy; }
  // The width of each character (code point) measured alone, logical units.
  virtual std::vector<int> char_widths(std::string_view utf8) = 0;
  // The same widths as how many characters take each, in no set order (a width may
  // come twice): what a whole text's sums need, without a width kept for every
  // character of a long one.
  struct WidthCount {
    int width = 0;
    std::int64_t count = 0;
  };
  virtual std::vector<WidthCount> char_width_counts(std::string_view utf8);
  virtual TextMetrics text_metrics() = 0;

  // --- pictures; always copied (the raster operation is for pens and brushes)
  // At its own pixel size with its top-left at logical (x, y).
  virtual void draw_image(int x, int y, const QImage& img) = 0;
  // The source rectangle (image pixels; the whole image when empty) stretched into
  // the logical destination. Pixels of the transparent colour are left out.
  virtual void stretch_image(const Rect& dest, const QImage& img, const Rect& src = {},
                             Rgb transparent = kNoColour) = 0;

  // The backing picture for targets that keep one (image canvases); null otherwise.
  virtual const QImage* backing_image() { return nullptr; }

 protected:
  Canvas();
  // Inline: every coordinate of every drawing call passes through them.
  int length_to_device(int v, int dpi) const {
    const int upi = units_per_inch(mapping_.unit);
    const double d = upi == 0 ? double(v) : double(v) * dpi / upi;
    const int r = round_half_away(d);
    return r < -kMaxDeviceCoord ? -kMaxDeviceCoord : r > kMaxDeviceCoord ? kMaxDeviceCoord : r;
  }
  static int clamp_device(std::int64_t v) {
    return v < -kMaxDeviceCoord ? -kMaxDeviceCoord : v > kMaxDeviceCoord ? kMaxDeviceCoord : int(v);
  }
  // Called after set_font so implementations can drop cached font objects.
  virtual void font_changed() {}

  Mapping mapping_;
  Pen pen_;
  Brush brush_;
  Font font_;
  Rgb text_colour_ = 0;
  Rgb text_background_ = kNoColour;
  Rgb background_ = 0xFFFFFF;
  QImage background_image_;
  RasterOp rop_ = RasterOp::copy_pen;
  bool antialias_ = false;
  bool text_antialias_ = false;
  FillMode fill_mode_ = FillMode::alternate;
  Point current_;
  Point brush_origin_;
  int char_extra_ = 0;
};

// ---------------------------------------------------------------- QPainter implementation

// Draws on any QPaintDevice (QImage, QPrinter, ...). It opens its own QPainter
// on the device when first needed and keeps it until end_painting() or the end
// of its life, or it draws through a painter the caller has begun and owns.
// Raster operations other than copy need a raster device (an image); elsewhere
// they draw as copy.
class PainterCanvas : public Canvas {
 public:
  explicit PainterCanvas(QPaintDevice* device);
  explicit PainterCanvas(QPainter* active_painter);
  ~PainterCanvas() override;

  int device_width() const override;
  int device_height() const override;

  void set_clip_rect(const Rect& r) override;
  void set_clip_region(const Region& r) override;
  void clear_clip() override;
  bool has_clip() const override { return clip_.has_value(); }
  // Confines every drawing, clear() included, to a device rectangle on top of the
  // clip, whatever the clip is set to meanwhile; nullopt lifts it. Repaints of a
  // damaged part of a back buffer use it so that nothing outside changes.
  void set_base_clip(const std::optional<Rect>& device);
  const std::optional<Rect>& base_clip() const { return base_clip_; }
  Rect reachable_device_rect() const override;

  void clear() override;
  void line_to(int x, int y) override;
  void polyline(std::span<const Point> points) override;
  void polygon(std::span<const Point> points) override;
  void poly_bezier(std::span<const Point> points) override;
  void rectangle(const Rect& r) override;
  void round_rect(const Rect& r, int corner_w, int corner_h) override;
  void ellipse(const Rect& r) override;
  void fill_rect(const Rect& r) override;
  using Canvas::fill_rect;
  void fill_rects(std::span<const Rect> rects) override;
  using Canvas::fill_rects;
  void polygons(std::span<const Point> points, std::span<const int> counts) override;
  void gradient_rect(int x, int y, int w, int h, int direction, Rgb c1, Rgb c2) override;
  // Computed per device pixel from its position (gradient_colour_at), one row at
  // a time: no picture larger than a row is made.
  void gradient_fill(int x, int y, int w, int h, int direction, std::span<const Rgb> colours) override;
  void set_pixel(int x, int y, Rgb c) override;
  Rgb get_pixel(int x, int y) override;

  void text_out(int x, int y, std::string_view utf8) override;
  Size text_extent(std::string_view utf8) override;
  // The font's cell height whatever the text: nothing measured along it.
  int text_cell_height(std::string_view utf8) override;
  std::vector<int> char_widths(std::string_view utf8) override;
  std::vector<WidthCount> char_width_counts(std::string_view utf8) override;
  TextMetrics text_metrics() override;

  void draw_image(int x, int y, const QImage& img) override;
  void stretch_image(const Rect& dest, const QImage& img, const Rect& src = {},
                     Rgb transparent = kNoColour) override;

  // Ends the canvas's own painter (a no-op for a caller's painter). The next
  // drawing call begins a new one with the same state and clip.
  void end_painting();
  // Starts the next page of a paged device (printer, PDF); false on any other
  // device or when the device refuses. State and clip carry over.
  bool new_page();
  // The painter in use, begun if needed; null when the device cannot be painted.
  // What is drawn through it counts as touching the whole device.
  QPainter* painter();
  // The device pixels the drawing calls may have changed since the last call, as a
  // few rectangles (none: nothing drawn). Each call adds what it can reach, text and
  // the painter handed out the whole device; lets a copy of the picture be mended in part.
  std::vector<Rect> take_touched();
  // The device QFont of the current font (family resolved, pixel size set).
  const QFont& device_font();

 protected:
  void font_changed() override { font_ready_ = false; }
  void set_device(QPaintDevice* device);
  void touch_all();

 private:
  bool begin();
  // The painter for a drawing that reaches no further than `device` (pixels).
  QPainter* painter_reaching(const QRectF& device);
  QPainter* painter_anywhere();
  void touch(const QRectF& device);
  void apply_clip();
  bool prepare_rop(QPainter& p);  // false: nothing to draw (nop)
  QPen device_pen() const;
  QBrush device_brush(const Brush& b) const;
  int device_pen_width() const;
  QRectF shape_box(const Rect& r, bool stroke) const;
  void draw_shape(const QPainterPath& fill_path, const QPainterPath& stroke_path, bool fill);
  void stroke_path(const QPainterPath& path);
  bool draw_box_spans(const Rect& r, int corner_w, int corner_h, bool whole);
  void gradient_device(const Rect& device, int direction, std::span<const Rgb> colours);
  QPainterPath region_path(const Region& r) const;
  // The kept layout of a text on a paged device; nullptr: draw it with drawText.
  QTextLayout* laid_out(QPainter& p, std::string_view utf8, const QString& text, const QFont& f);
  // The device path of a set of convex polygons, as last filled on this canvas.
  struct JoinedPolygons {
    std::vector<Point> points;
    std::vector<int> counts;
    Mapping mapping;
    std::optional<QRectF> keep;
    QPainterPath path;
    // The filled path in one opaque colour on clear, at mask_at: a picture device
    // then takes it as one blit instead of filling the path again.
    QImage mask;
    QPoint mask_at;
    QRgb mask_colour = 0;
  };
  JoinedPolygons* find_joined(std::span<const Point> points, std::span<const int> counts,
                              const std::optional<QRectF>& keep);
  bool blit_joined(QPainter& p, JoinedPolygons& j);
  // Whether a fill with p as it stands can be laid down from an opaque mask.
  bool mask_fits(const QPainter& p) const;

  QPaintDevice* device_ = nullptr;
  QPainter own_;
  QPainter* external_ = nullptr;
  std::optional<QRectF> cull_bounds(const QPainter& p) const;
  std::optional<QPainterPath> clip_;  // device units
  std::optional<Rect> base_clip_;     // device pixels
  std::vector<Rect> touched_;         // device pixels, see take_touched
  QFont qfont_;
  std::string font_key_;  // of qfont_, made when first needed
  bool font_ready_ = false;
  // Advances of texts measured in qfont_, dropped when it is made again.
  std::unordered_map<std::string, int> advances_;
  // Advances of single characters in qfont_, dropped with it: a long text is summed
  // from them, each character measured once. ASCII in a table, the rest by code point.
  int ascii_advances_[128];
  bool ascii_known_[128] = {};
  std::unordered_map<char32_t, int> char_advances_;
  int char_advance(char32_t c, const QFontMetrics& fm);
  // How many characters of the text take each advance, device pixels.
  std::vector<WidthCount> advance_counts(std::string_view utf8, const QFontMetrics& fm);
  int sum_of_advances(std::string_view utf8, const QFontMetrics& fm);
  // Printable ASCII texts laid out once in qfont_ for paged devices (printers and
  // PDF), where a run draws the same few characters label after label; dropped
  // with the font or the device.
  std::unordered_map<std::string, std::shared_ptr<QTextLayout>> layouts_;
  // The last sets of convex polygons filled, oldest first.
  std::vector<JoinedPolygons> joined_;
  // Lists of many rectangles filled at least twice here in one colour, merged and
  // filled once into a mask at `at`, oldest first; and those filled once (hashes).
  struct RectsMask {
    Mapping mapping;
    std::vector<Rect> rects;
    QRgb colour = 0;
    QImage mask;
    QPoint at;
    QRect reach;
  };
  std::vector<RectsMask> rect_masks_;
  qsizetype rect_mask_bytes_ = 0;
  std::vector<std::size_t> seen_rects_;
};

// A canvas that keeps its own picture: back buffers, work copies and export
// bitmaps. Format RGB32, so raster operations keep the picture opaque.
class ImageCanvas : public PainterCanvas {
 public:
  ImageCanvas();
  ImageCanvas(int width, int height, Rgb background = 0xFFFFFF);
  ~ImageCanvas() override;

  // A new picture of that size in the background colour (sizes below 1 give 1x1,
  // sides above 32767 are cut to it). More than kMaxPixels pixels, or no memory:
  // false, and the picture stays as it was. State and clip stay.
  static constexpr std::int64_t kMaxPixels = std::int64_t(1) << 28;
  bool resize(int width, int height);
  // The resolution stamped on the picture (dots per inch; 0 leaves it unset).
  void set_image_dpi(int dpi_x, int dpi_y);

  int device_width() const override { return image_.width(); }
  int device_height() const override { return image_.height(); }

  // The picture with every drawing call so far applied.
  const QImage& image();
  const QImage* backing_image() override { return &image(); }
  // Copies a device-pixel rectangle of this picture (the whole when empty) into
  // a logical rectangle of another canvas, stretched when the sizes differ.
  void copy_to(Canvas& dest, const Rect& dest_rect, const Rect& src_device = {});
  // Replaces the picture (converted to RGB32); the canvas takes its size.
  void set_image(const QImage& img);
  // The picture for writing pixels directly (RGB32, same size); the drawing
  // calls carry on on it afterwards.
  QImage& writable_image();

 private:
  QImage image_;
};

}  // namespace kv::gdi
