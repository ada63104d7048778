/*
 * Draws shapes, text and pictures given in logical units onto a Qt paint device, with pens,
 * brushes and raster operations in the Windows manner. Canvas keeps the drawing state and the unit
 * mapping, PainterCanvas turns coordinates into device pixels and paints, and ImageCanvas adds a
 * picture of its own as the device. A painter opens at the first drawing and stays open between
 * calls, so code that reads or replaces the picture calls end_painting() first. Drawing also
 * records the device area it may have changed, which take_touched() hands out. Changes of font or
 * mapping must reach font_changed(), because the device font depends on both.
 */
#include "platform/gdi/canvas.h"

#include "platform/gdi/canvas_caches.h"
#include "platform/image/image.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cmath>
#include <limits>
#include <unordered_map>

#include <QFontMetrics>
#include <QGlyphRun>
#include <QTextLayout>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPagedPaintDevice>
#include <QScreen>
#include <QString>
#include <QTextLayout>

namespace kv::gdi {

// ---------------------------------------------------------------- colours

QColor to_qcolor(Rgb c) {
  // Alpha 0 makes "no colour" fully transparent, and from_qcolor() maps alpha 0 back to kNoColour.
  if (c == kNoColour) return QColor(0, 0, 0, 0);
  return QColor(red_of(c), green_of(c), blue_of(c));
}

Rgb from_qcolor(const QColor& c) {
  if (!c.isValid() || c.alpha() == 0) return kNoColour;
  // A QColor can hold HSV or CMYK values, so it is converted before the channels are read. A
  // partial alpha is dropped.
  const QColor rgb_c = c.toRgb();
  return rgb(rgb_c.red(), rgb_c.green(), rgb_c.blue());
}

// Puts edges given right to left or bottom to top in order: {10, 5, 2, 8} becomes {2, 5, 10, 8}.
Rect Rect::normalised() const {
  return Rect{std::min(left, right), std::min(top, bottom), std::max(left, right),
              std::max(top, bottom)};
}

// ---------------------------------------------------------------- mapping


namespace {
// Longest picture side in pixels. Pixel spans of boxes are also cut a little beyond this column.
constexpr int kMaxSide = 32767;
// Zero means no value has been set, and screen_dpi() then asks Qt.
int g_screen_dpi = 0;

// Replaces zero and negative resolutions, because the conversions to logical lengths divide by
// this value.
int sane_dpi(int dpi) { return dpi > 0 ? dpi : 96; }
}  // namespace

// Takes the value set by set_screen_dpi() first, then the primary screen's, then 96, so the result
// is above zero. The test of qGuiApp lets it work before a QGuiApplication exists, when there is
// no screen to ask.
int screen_dpi() {
  if (g_screen_dpi > 0) return g_screen_dpi;
  if (qGuiApp) {
    if (QScreen* s = QGuiApplication::primaryScreen()) {
      const int dpi = round_half_away(s->logicalDotsPerInchX());
      if (dpi > 0) return dpi;
    }
  }
  return 96;
}

// Zero or a negative value removes the override and lets the screen decide again.
void set_screen_dpi(int dpi) { g_screen_dpi = dpi > 0 ? dpi : 0; }

// Modes 1 and 2 turn hundredths of a millimetre into pixels across and down, modes 3 and 4 turn
// pixels back. An inch has 2540 hundredths, so at 203 dpi mode 1 makes 203 of 2540 and mode 3
// makes 2540 of 203. Other modes return the value unchanged.
int mm_to_device_units(int value, int mode, int dpi_x, int dpi_y) {
  dpi_x = sane_dpi(dpi_x);
  dpi_y = sane_dpi(dpi_y);
  switch (mode) {
    case 1: return round_half_away(double(value) * dpi_x / 2540.0);
    case 2: return round_half_away(double(value) * dpi_y / 2540.0);
    case 3: return round_half_away(double(value) * 2540.0 / dpi_x);
    case 4: return round_half_away(double(value) * 2540.0 / dpi_y);
    default: return value;
  }
}

int mm_to_device_units(int value, int mode) {
  const int dpi = screen_dpi();
  return mm_to_device_units(value, mode, dpi, dpi);
}

// ---------------------------------------------------------------- codes

PenStyle pen_style_from_index(int index) {
  switch (index) {
    case 0: return PenStyle::null;
    case 2: return PenStyle::dash;
    case 3: return PenStyle::dot;
    case 4: return PenStyle::dash_dot;
    case 5: return PenStyle::dash_dot_dot;
    case 6: return PenStyle::inside_frame;
    // Index 1 lands here together with the indexes outside 0 to 6.
    default: return PenStyle::solid;
  }
}

int pen_style_index(PenStyle style) {
  switch (style) {
    case PenStyle::null: return 0;
    case PenStyle::solid: return 1;
    case PenStyle::dash: return 2;
    case PenStyle::dot: return 3;
    case PenStyle::dash_dot: return 4;
    case PenStyle::dash_dot_dot: return 5;
    case PenStyle::inside_frame: return 6;
  }
  // Reached just for a value that is none of the enumerators, and agrees with the solid default of
  // pen_style_from_index().
  return 1;
}

// Reads x and y alternately and drops an odd value at the end. The count can shorten the list but
// not lengthen it, and a negative count gives an empty one: {1, 2, 3, 4, 5} yields (1, 2) and (3,
// 4), with count 1 just (1, 2).
std::vector<Point> points_of_pairs(std::span<const int> xy, std::optional<int> count) {
  std::size_t n = xy.size() / 2;
  if (count) n = std::min<std::size_t>(n, std::size_t(std::max(0, *count)));
  std::vector<Point> pts;
  pts.reserve(n);
  for (std::size_t i = 0; i < n; ++i) pts.push_back({xy[2 * i], xy[2 * i + 1]});
  return pts;
}

RasterOp raster_op_from_code(int code) {
  if (code < 0 || code > 15) return RasterOp::copy_pen;
  // The cast takes the code as the enumerator's value, so renumbering the enumeration would change
  // what the codes draw.
  return RasterOp(code);
}

// ---------------------------------------------------------------- regions

Region Region::rect(const Rect& r) {
  // A region is a tree of shared nodes: a leaf holds a shape in logical coordinates and combine()
  // joins two trees under a new node. A node is filled before it goes into root_ and left alone
  // here afterwards, which lets several regions share it.
  Region out;
  auto n = std::make_shared<Node>();
  n->shape = Shape::rect;
  n->box = r.normalised();
  out.root_ = std::move(n);
  return out;
}

Region Region::ellipse(const Rect& r) {
  Region out;
  auto n = std::make_shared<Node>();
  n->shape = Shape::ellipse;
  n->box = r.normalised();
  out.root_ = std::move(n);
  return out;
}

Region Region::round_rect(const Rect& r, int corner_w, int corner_h) {
  Region out;
  auto n = std::make_shared<Node>();
  n->shape = Shape::round_rect;
  n->box = r.normalised();
  // Full width and height of the corner ellipse; region_path() halves them into radii.
  n->corner_w = corner_w;
  n->corner_h = corner_h;
  out.root_ = std::move(n);
  return out;
}

Region Region::polygon(std::span<const Point> points) {
  Region out;
  auto n = std::make_shared<Node>();
  n->shape = Shape::polygon;
  // The points are copied, so the caller's array may go away. Fewer than three points are accepted
  // here but add nothing to the clip path.
  n->points.assign(points.begin(), points.end());
  out.root_ = std::move(n);
  return out;
}

// Changes this region in place. Empty sides are settled without a node: intersecting with an empty
// region empties this one, and the other operations leave it as it is.
Region& Region::combine(const Region& other, Combine how) {
  if (!other.root_) {
    if (how == Combine::intersect) root_.reset();
    return *this;
  }
  if (!root_) {
    // Starting from nothing, a union or exclusive-or is simply the other region, while an
    // intersection or difference stays empty.
    if (how == Combine::unite || how == Combine::exclusive_or) root_ = other.root_;
    return *this;
  }
  auto n = std::make_shared<Node>();
  n->leaf = false;
  n->how = how;
  // This region must be the left child, since a difference is worked out as left minus right. Both
  // roots are read before root_ is replaced, so combining a region with itself works too.
  n->left = root_;
  n->right = other.root_;
  root_ = std::move(n);
  return *this;
}

// ---------------------------------------------------------------- Canvas base

Canvas::Canvas() = default;
Canvas::~Canvas() = default;

void Canvas::set_mapping(const Mapping& m) {
  mapping_ = m;
  mapping_.dpi_x = sane_dpi(m.dpi_x);
  mapping_.dpi_y = sane_dpi(m.dpi_y);
  // Font heights are in logical units, so the same font has another pixel size under another
  // mapping.
  font_changed();
}

void Canvas::set_mm100_mapping(int dpi_x, int dpi_y) {
  // Missing resolutions are filled from the screen here; left to set_mapping() they would become
  // 96 whatever the screen says.
  if (dpi_x <= 0) dpi_x = screen_dpi();
  if (dpi_y <= 0) dpi_y = screen_dpi();
  // Starts from a default Mapping, so an origin or y direction set earlier does not survive this
  // call.
  Mapping m;
  m.unit = MapUnit::mm100;
  m.dpi_x = dpi_x;
  m.dpi_y = dpi_y;
  set_mapping(m);
}


// A unit with zero units per inch counts in pixels and takes pixel_dpi instead. The result is
// negative because device_font() reads a negative height as the character size and a positive one
// as the height of the whole cell: 12 points at 96 dpi give -16.
int font_height_for_points(int points, MapUnit u, int pixel_dpi) {
  const int upi = units_per_inch(u) ? units_per_inch(u) : pixel_dpi;
  return -round_half_away(double(points) * upi / 72.0);
}

Font font_of_record(const FontRecord& r, MapUnit u, int pixel_dpi) {
  Font f;
  f.face = r.face;
  f.height = font_height_for_points(r.size, u, pixel_dpi);
  f.weight = r.bold ? 700 : 400;
  f.italic = r.italic;
  f.underline = r.underline;
  f.strikeout = r.strikeout;
  f.escapement = r.escapement;
  return f;
}

// Groups equal widths in the order they first appear, so widths 5, 7, 5 give 5 twice and 7 once.
// The search is linear and counts on a text having few different widths.
std::vector<Canvas::WidthCount> Canvas::char_width_counts(std::string_view utf8) {
  std::vector<WidthCount> out;
  for (const int w : char_widths(utf8)) {
    auto at = std::find_if(out.begin(), out.end(), [w](const WidthCount& n) { return n.width == w; });
    if (at == out.end()) at = out.insert(out.end(), WidthCount{w, 0});
    ++at->count;
  }
  return out;
}

// Converts a distance, so the origin plays no part. Zero units per inch marks a pixel unit, where
// lengths pass through unchanged.
int Canvas::length_to_logical_x(int px) const {
  const int upi = units_per_inch(mapping_.unit);
  if (upi == 0) return px;
  return round_half_away(double(px) * upi / mapping_.dpi_x);
}
int Canvas::length_to_logical_y(int py) const {
  const int upi = units_per_inch(mapping_.unit);
  if (upi == 0) return py;
  return round_half_away(double(py) * upi / mapping_.dpi_y);
}

int Canvas::to_logical_x(int px) const {
  // The subtraction is done in 64 bits and saturated afterwards, because a far origin can take the
  // difference outside int.
  return length_to_logical_x(Rect::saturate(std::int64_t(px) - mapping_.origin_x));
}
int Canvas::to_logical_y(int py) const {
  // With y up, logical values grow from the origin towards the top of the device: origin 100 and
  // pixel 30 give a distance of 70, with y down -70.
  const std::int64_t d = mapping_.y_up ? std::int64_t(mapping_.origin_y) - py : std::int64_t(py) - mapping_.origin_y;
  return length_to_logical_y(Rect::saturate(d));
}

int Canvas::mm_to_device_units(int value, int mode) const {
  return gdi::mm_to_device_units(value, mode, mapping_.dpi_x, mapping_.dpi_y);
}

void Canvas::set_font(const Font& f) {
  // An equal font returns before font_changed(), which makes restoring a saved state cheap when
  // the font did not change.
  if (f == font_) return;
  font_ = f;
  font_changed();
}

CanvasState Canvas::state() const {
  CanvasState s;
  s.pen = pen_;
  s.brush = brush_;
  s.font = font_;
  s.text_colour = text_colour_;
  s.text_background = text_background_;
  s.background = background_;
  s.rop = rop_;
  s.antialias = antialias_;
  s.text_antialias = text_antialias_;
  s.fill_mode = fill_mode_;
  s.current = current_;
  return s;
}

// The font and text smoothing go through their setters because a change in them must reach
// font_changed(); the other fields are plain assignments. The mapping is not part of the state, so
// a font restored under a different mapping gets a different pixel size.
void Canvas::set_state(const CanvasState& s) {
  pen_ = s.pen;
  brush_ = s.brush;
  set_font(s.font);
  text_colour_ = s.text_colour;
  text_background_ = s.text_background;
  background_ = s.background;
  rop_ = s.rop;
  antialias_ = s.antialias;
  set_text_antialias(s.text_antialias);
  fill_mode_ = s.fill_mode;
  current_ = s.current;
}

void Canvas::set_text_antialias(bool on) {
  if (on == text_antialias_) return;
  text_antialias_ = on;
  // Smoothing is part of the QFont's style strategy, so the device font has to be made again.
  font_changed();
}

void Canvas::invert_rect(const Rect& r) {
  const RasterOp keep_op = rop_;
  rop_ = RasterOp::invert;
  // Inverting uses just what is already on the device, so the brush colour has no effect there;
  // the brush must still be a visible one, because fill_rect() returns at once for
  // BrushStyle::none.
  fill_rect(r, Brush::solid(0));
  rop_ = keep_op;
}

void Canvas::fill_rect(const Rect& r, const Brush& b) {
  const Brush keep = brush_;
  brush_ = b;
  fill_rect(r);
  brush_ = keep;
}

void Canvas::fill_rects(std::span<const Rect> rects) {
  for (const Rect& r : rects) fill_rect(r);
}

void Canvas::fill_rects(std::span<const Rect> rects, const Brush& b) {
  const Brush keep = brush_;
  // The brush is swapped once around the whole batch, and the previous one is back in place when
  // the call returns.
  brush_ = b;
  fill_rects(rects);
  brush_ = keep;
}

// Points on the ellipse from the start ray counter-clockwise to the end ray, the
// angles measured with y up as the device shows them.
static std::vector<Point> arc_points(const Canvas& c, const Rect& box0, Point start, Point end) {
  const Rect box = box0.normalised();
  const double cx = (double(box.left) + box.right) / 2, cy = (double(box.top) + box.bottom) / 2;
  const double rx = box.width() / 2.0, ry = box.height() / 2.0;
  std::vector<Point> pts;
  // A box without width or height gives no points, and arc() then draws nothing.
  if (rx <= 0 || ry <= 0) return pts;
  const double pi = std::acos(-1.0);
  // The start and end points serve as directions from the centre. Scaling dy by rx and dx by ry
  // gives the ellipse's own parameter angle, and the minus sign turns y up. With rx 100, ry 50 and
  // an offset of (100, -50) the angle is 45 degrees, and the point at (70.7, -35.4) lies on the
  // same ray.
  const double a0 = std::atan2(-(start.y - cy) * rx, (start.x - cx) * ry);
  // The loop that follows adds full turns until a1 is past a0, so equal rays produce a whole
  // ellipse and not an empty arc.
  double a1 = std::atan2(-(end.y - cy) * rx, (end.x - cx) * ry);
  while (a1 <= a0) a1 += 2 * pi;
  // About one point every two device pixels along the ellipse.
  const double rd = std::max(std::abs(c.length_to_device_x(int(rx))), std::abs(c.length_to_device_y(int(ry))));
  // Angle times the larger radius approximates the arc's length in pixels: a half turn at radius
  // 200 takes 314 steps. The lower bound keeps tiny arcs round, the upper one limits the work for
  // huge ellipses.
  const int n = std::clamp(int((a1 - a0) * rd / 2), 8, 4096);
  pts.reserve(std::size_t(n) + 1);
  // Running up to and including n puts a point on both end rays.
  for (int i = 0; i <= n; ++i) {
    const double a = a0 + (a1 - a0) * i / n;
    pts.push_back({round_half_away(cx + rx * std::cos(a)), round_half_away(cy - ry * std::sin(a))});
  }
  return pts;
}

void Canvas::arc(const Rect& box, Point start, Point end, ArcKind kind) {
  std::vector<Point> pts = arc_points(*this, box, start, end);
  if (pts.size() < 2) return;
  if (kind == ArcKind::arc) {
    polyline(pts);
    return;
  }
  // The centre joins the two ends of a pie. Other closed kinds need no extra point, since
  // polygon() connects the last point to the first.
  if (kind == ArcKind::pie) {
    const Rect b = box.normalised();
    pts.push_back({round_half_away((double(b.left) + b.right) / 2), round_half_away((double(b.top) + b.bottom) / 2)});
  }
  polygon(pts);
}

void Canvas::polygons(std::span<const Point> points, std::span<const int> counts) {
  std::size_t at = 0;
  for (const int n : counts) {
    // Negative counts become 0 and a count past the end is cut to the points left, which keeps
    // subspan() in range: counts 3 and 5 over 7 points give polygons of 3 and 4.
    const std::size_t k = std::min<std::size_t>(std::size_t(std::max(0, n)), points.size() - at);
    polygon(points.subspan(at, k));
    at += k;
  }
}

// ---------------------------------------------------------------- PainterCanvas

namespace {

// Windows' styled cosmetic pens, in device pixels: on, off, ...
QList<qreal> dash_pattern(PenStyle s) {
  switch (s) {
    case PenStyle::dash: return {18, 6};
    case PenStyle::dot: return {3, 3};
    case PenStyle::dash_dot: return {9, 6, 3, 6};
    case PenStyle::dash_dot_dot: return {9, 3, 3, 3, 3, 3};
    default: return {};
  }
}

bool is_styled(PenStyle s) {
  return s == PenStyle::dash || s == PenStyle::dot || s == PenStyle::dash_dot ||
         s == PenStyle::dash_dot_dot;
}

QString qs(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

QImage tile_image(const Tile& t, QColor set_colour, QColor clear_colour) {
  QImage img(8, 8, QImage::Format_ARGB32);
  for (int y = 0; y < 8; ++y) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < 8; ++x) {
      // The top bit of a row is its leftmost pixel, so a row of 0x80 sets just x = 0.
      const bool set = (t[size_t(y)] >> (7 - x)) & 1;
      line[x] = (set ? set_colour : clear_colour).rgba();
    }
  }
  return img;
}


// Pixel spans of an ellipse or a rounded box drawn without antialiasing:
// symmetric on both axes, each pixel in at most one span, so raster operations
// touch every pixel once. The box is w by h pixels from (l, t); the corner
// ellipse is cw by ch pixels (the whole box for an ellipse).
struct BoxSpans {
  // Pixels of the pen's outline. It stays empty when no outline is asked for, and the whole figure
  // is then in inner.
  std::vector<QRect> outline;
  std::vector<QRect> inner;
};

// Works in device pixels on rows from y_from up to y_to. Corners under two pixels wide or high
// take the plain box branch with a few large rectangles; otherwise each row gets its inset from
// the corner ellipse and is split into outline and inner runs.
BoxSpans rounded_box_spans(int l, int t, int w, int h, int cw, int ch, bool outline, int y_from,
                           int y_to) {
  BoxSpans out;
  if (w <= 0 || h <= 0) return out;
  cw = std::clamp(cw, 0, w);
  ch = std::clamp(ch, 0, h);
  const double rx = cw / 2.0, ry = ch / 2.0;
  // The largest inset still leaves something in the row: one pixel for w = 5, where it is 2, and
  // two pixels for w = 4, where it is 1.
  const int max_inset = (w - 1) / 2;
  // Horizontal inset of row i from the box's side; rows mirror about the middle.
  auto inset = [&](int i) {
    // Both halves use the smaller row number, which makes the figure exactly symmetric top to
    // bottom.
    i = std::min(i, h - 1 - i);
    const double yc = i + 0.5;
    int v = 0;
    if (cw >= 2 && ch >= 2 && yc < ry) {
      // A pixel belongs to the figure when its centre lies inside the ellipse; the 1e-9 keeps
      // rounding noise from moving an exact hit. In a 4 by 4 circle row 0 has q = 0.75, edge =
      // 0.68 and inset 1, row 1 has edge = 0.06 and inset 0, so just the four corner pixels are
      // missing.
      const double q = (ry - yc) / ry;
      const double edge = rx - rx * std::sqrt(std::max(0.0, 1.0 - q * q));
      v = int(std::ceil(edge - 0.5 - 1e-9));
    }
    return std::clamp(v, 0, max_inset);
  };
  auto add = [](std::vector<QRect>& v, std::int64_t x0, std::int64_t x1, int y) {
    // Runs far off the device are cut to a margin around it.
    x0 = std::max<std::int64_t>(x0, -2);
    x1 = std::min<std::int64_t>(x1, kMaxSide + 2);
    // Both ends are included, hence the + 1, and a run cut down to nothing is left out.
    if (x1 >= x0) v.emplace_back(int(x0), y, int(x1 - x0 + 1), 1);
  };
  if (cw < 2 || ch < 2) {
    // A plain box: at most five rectangles, cut to the rows asked for.
    const std::int64_t top = std::max<std::int64_t>(t, std::int64_t(y_from) - 1);
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t(t) + h - 1, std::int64_t(y_to) + 1);
    // The box lies wholly above or below the rows asked for.
    if (bottom < top) return out;
    auto box = [](std::vector<QRect>& v, std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
      x0 = std::max<std::int64_t>(x0, -2);
      x1 = std::min<std::int64_t>(x1, kMaxSide + 2);
      if (x1 >= x0 && y1 >= y0) v.emplace_back(int(x0), int(y0), int(x1 - x0 + 1), int(y1 - y0 + 1));
    };
    // Right and bottom edges are computed in 64 bits, as a position plus a size can pass the int
    // range.
    const std::int64_t L = l, R = std::int64_t(l) + w - 1, T = t, B = std::int64_t(t) + h - 1;
    if (!outline) {
      box(out.inner, L, top, R, bottom);
      return out;
    }
    // The top and bottom rows own the corner pixels and the sides run between them, so nothing is
    // painted twice. The tests B > T and R > L keep a box one pixel high or wide from drawing the
    // same line again.
    if (T >= top) box(out.outline, L, T, R, T);
    if (B > T && B <= bottom) box(out.outline, L, B, R, B);
    const std::int64_t m0 = std::max(T + 1, top), m1 = std::min(B - 1, bottom);
    if (m1 >= m0) {
      box(out.outline, L, m0, L, m1);
      if (R > L) box(out.outline, R, m0, R, m1);
      // In a box two pixels wide or less the left end passes the right one and the helper drops
      // the rectangle.
      box(out.inner, L + 1, m0, R - 1, m1);
    }
    return out;
  }
  // Only rows on the device are worked out.
  const int first = int(std::max<std::int64_t>(0, std::int64_t(y_from) - t));
  const int last = int(std::min<std::int64_t>(h, std::int64_t(y_to) - t));
  const std::int64_t L = l;
  for (int i = first; i < last; ++i) {
    const int a = inset(i);
    if (!outline) {
      add(out.inner, L + a, L + w - 1 - a, t + i);
      continue;
    }
    // Run of outline pixels on the left: from the row's edge towards the edge
    // of the row nearer the top or bottom, so the outline stays connected.
    const int m = std::min(i, h - 1 - i);
    // b is the last pixel of the left outline run. The outermost rows are outline across their
    // full width. Elsewhere the run stops just before the neighbouring row's first pixel: with
    // inset 1 here and 3 there it covers pixels 1 and 2, which meets pixel 3 of that row.
    int b = a;
    if (m == 0)
      b = w - 1 - a;
    else
      b = std::max(a, inset(i < h - 1 - i ? i - 1 : i + 1) - 1);
    // The left and right runs touch or overlap, so they become one run; drawn separately, shared
    // pixels would be hit twice and an exclusive-or would cancel itself.
    if (b >= w - 1 - b) {
      add(out.outline, L + a, L + w - 1 - a, t + i);
    } else {
      add(out.outline, L + a, L + b, t + i);
      add(out.inner, L + b + 1, L + w - 2 - b, t + i);
      add(out.outline, L + w - 1 - b, L + w - 1 - a, t + i);
    }
  }
  return out;
}

}  // namespace

// The device is borrowed, not owned, and no painter is opened until something is drawn.
PainterCanvas::PainterCanvas(QPaintDevice* device) : device_(device) {}

// Draws with the caller's painter, which this class neither begins nor ends.
PainterCanvas::PainterCanvas(QPainter* active_painter)
    : device_(active_painter ? active_painter->device() : nullptr), external_(active_painter) {}

PainterCanvas::~PainterCanvas() {
  if (own_.isActive()) own_.end();
}

void PainterCanvas::set_device(QPaintDevice* device) {
  // Painting on the old device must end before the pointer changes, and the laid-out texts are
  // dropped with it. Everything on the new device then counts as touched.
  end_painting();
  device_ = device;
  layouts_.clear();
  touch_all();
}

int PainterCanvas::device_width() const { return device_ ? device_->width() : 0; }
int PainterCanvas::device_height() const { return device_ ? device_->height() : 0; }

namespace {
// Every transformation change makes a PDF page restore its graphics state and
// write the clip again: a transformation that is already the identity stays.
void reset_transform(QPainter& p) {
  // The second test catches a window or viewport mapping, which worldTransform() does not show.
  if (!p.worldTransform().isIdentity() || p.viewTransformEnabled()) p.resetTransform();
}
// A hint set again makes a PDF page write its brush again.
void set_hint(QPainter& p, QPainter::RenderHint hint, bool on) {
  if (p.testRenderHint(hint) != on) p.setRenderHint(hint, on);
}
}  // namespace

// Opens the painter on first use and returns true at once when it is already open. A missing
// device or one without area gives false, and the drawing methods then do nothing. A caller's
// painter is just asked whether it is active.
bool PainterCanvas::begin() {
  if (external_) return external_->isActive();
  if (own_.isActive()) return true;
  if (!device_ || device_->width() <= 0 || device_->height() <= 0) return false;
  if (!own_.begin(device_)) return false;
  // A painter that has just begun has no clip, so the kept one must be set again after each begin.
  apply_clip();
  return true;
}

void PainterCanvas::end_painting() {
  if (!external_ && own_.isActive()) own_.end();
}

// Returns false for a device without pages, when painting cannot start, or when the device refuses
// a new page. The clip is applied again for the page that follows.
bool PainterCanvas::new_page() {
  auto* paged = dynamic_cast<QPagedPaintDevice*>(device_);
  if (!paged || !begin()) return false;
  if (!paged->newPage()) return false;
  apply_clip();
  return true;
}

// What the caller draws with the painter cannot be followed, so the whole device is marked as
// touched.
QPainter* PainterCanvas::painter() { return painter_anywhere(); }

void PainterCanvas::touch_all() {
  // Replaces the recorded rectangles with one. Later touches inside it merge into it at once.
  touched_.assign(1, Rect{0, 0, std::max(1, device_width()), std::max(1, device_height())});
}

QPainter* PainterCanvas::painter_anywhere() {
  touch_all();
  if (!begin()) return nullptr;
  return external_ ? external_ : &own_;
}

// Marks the area first and then opens the painter; an empty rectangle marks nothing, which
// stretch_image() uses before it knows its target. The result is null when painting cannot start.
QPainter* PainterCanvas::painter_reaching(const QRectF& device) {
  touch(device);
  if (!begin()) return nullptr;
  return external_ ? external_ : &own_;
}

void PainterCanvas::touch(const QRectF& device) {
  if (device.isEmpty()) return;
  // Whole pixels around it, one more on each side for smoothed edges and half-pixel shifts.
  const Rect r{int(std::floor(std::max(-1e9, device.left()))) - 1, int(std::floor(std::max(-1e9, device.top()))) - 1,
               int(std::ceil(std::min(1e9, device.right()))) + 2, int(std::ceil(std::min(1e9, device.bottom()))) + 2};
  const auto unite = [](const Rect& a, const Rect& b) {
    return Rect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
  };
  // Edges between -1e9 and 1e9 give sides of about 2e9, which still fit int, and areas of about
  // 4e18, which fit 64 bits.
  const auto area = [](const Rect& a) { return std::int64_t(a.right - a.left) * (a.bottom - a.top); };
  // Rectangles that meet become one; past a few, the new one joins the one it
  // widens least. Long thin ones (lines across the canvas) stay apart from the rest.
  for (Rect& t : touched_)
    if (r.left <= t.right && t.left <= r.right && r.top <= t.bottom && t.top <= r.bottom) {
      // Meeting is not enough, the union must also waste little. Two 10 by 10 squares side by side
      // have a union of 200, within 200 + 64, and merge; a 100 by 1 line crossing a 1 by 100 line
      // would need 10000 and stays apart.
      if (area(unite(t, r)) <= area(t) + area(r) + 64) {
        t = unite(t, r);
        return;
      }
    }
  // Keeps the list at 24 rectangles or fewer.
  if (touched_.size() < 24) {
    touched_.push_back(r);
    return;
  }
  Rect* best = &touched_.front();
  std::int64_t growth = std::numeric_limits<std::int64_t>::max();
  for (Rect& t : touched_) {
    const std::int64_t g = area(unite(t, r)) - area(t);
    if (g < growth) {
      growth = g;
      best = &t;
    }
  }
  *best = unite(*best, r);
}

// Hands over the recorded area and empties the record, so a second call in a row returns nothing.
// Rectangles are cut to the device and those wholly outside are dropped. They may overlap, since a
// grown rectangle is not compared with the others again.
std::vector<Rect> PainterCanvas::take_touched() {
  const Rect all{0, 0, device_width(), device_height()};
  std::vector<Rect> out;
  for (const Rect& t : touched_) {
    const Rect r{std::max(t.left, all.left), std::max(t.top, all.top), std::min(t.right, all.right),
                 std::min(t.bottom, all.bottom)};
    if (r.right > r.left && r.bottom > r.top) out.push_back(r);
  }
  touched_.clear();
  return out;
}

void PainterCanvas::apply_clip() {
  QPainter* p = external_ ? external_ : &own_;
  // Nothing is lost by returning here with the canvas's own painter: begin() applies the kept clip
  // when painting starts.
  if (!p->isActive()) return;
  reset_transform(*p);  // the clip is in device pixels
  // The base clip is set first and replaces what was there; the drawing clip must then be
  // intersected, as setting it plainly would let drawing leave the base clip.
  if (base_clip_) {
    const Rect& b = *base_clip_;
    p->setClipRect(QRect(b.left, b.top, b.width(), b.height()));
    if (clip_) p->setClipPath(*clip_, Qt::IntersectClip);
  } else if (clip_) {
    p->setClipPath(*clip_);
  } else {
    p->setClipping(false);
  }
}

void PainterCanvas::set_base_clip(const std::optional<Rect>& device) {
  base_clip_ = device;
  if (base_clip_) *base_clip_ = base_clip_->normalised();
  apply_clip();
}

// Intersects the device, the base clip and the bounding box of the drawing clip. For a clip that
// is not a rectangle the result is therefore larger than the area that can really change.
Rect PainterCanvas::reachable_device_rect() const {
  Rect r{0, 0, device_width(), device_height()};
  const auto meet = [&r](const Rect& b) {
    r = Rect{std::max(r.left, b.left), std::max(r.top, b.top), std::min(r.right, b.right),
             std::min(r.bottom, b.bottom)};
  };
  if (base_clip_) meet(*base_clip_);
  if (clip_) {
    const QRectF b = clip_->boundingRect();
    meet(Rect{int(std::floor(std::max(-1e9, b.left()))), int(std::floor(std::max(-1e9, b.top()))),
              int(std::ceil(std::min(1e9, b.right()))), int(std::ceil(std::min(1e9, b.bottom())))});
  }
  // Areas that do not meet would leave right < left; they come out as a rectangle of zero size
  // instead.
  r.right = std::max(r.left, r.right);
  r.bottom = std::max(r.top, r.bottom);
  return r;
}

void PainterCanvas::set_clip_rect(const Rect& r) {
  const Rect n = Rect{to_device_x(r.left), to_device_y(r.top), to_device_x(r.right),
                      to_device_y(r.bottom)}
                     .normalised();
  QPainterPath path;
  path.addRect(QRectF(n.left, n.top, n.width(), n.height()));
  // Kept in device pixels, so a later change of mapping does not move the clip.
  clip_ = path;
  apply_clip();
}

QPainterPath PainterCanvas::region_path(const Region& r) const {
  struct Walk {
    const PainterCanvas& c;
    QPainterPath operator()(const Region::Node* n) const {
      QPainterPath path;
      // An empty region has no root and gives an empty path. clip_ is then still set, which
      // differs from clear_clip().
      if (!n) return path;
      path.setFillRule(Qt::OddEvenFill);
      if (!n->leaf) {
        const QPainterPath a = (*this)(n->left.get());
        const QPainterPath b = (*this)(n->right.get());
        switch (n->how) {
          case Region::Combine::unite: return a.united(b);
          case Region::Combine::intersect: return a.intersected(b);
          case Region::Combine::subtract: return a.subtracted(b);
          // Exclusive-or is built as the union without the intersection.
          case Region::Combine::exclusive_or: return a.united(b).subtracted(a.intersected(b));
        }
        return path;
      }
      // A mapping with y up swaps top and bottom, so the edges are put in order after the
      // conversion.
      const Rect d = Rect{c.to_device_x(n->box.left), c.to_device_y(n->box.top),
                          c.to_device_x(n->box.right), c.to_device_y(n->box.bottom)}
                         .normalised();
      const QRectF box(d.left, d.top, d.width(), d.height());
      switch (n->shape) {
        case Region::Shape::rect: path.addRect(box); break;
        case Region::Shape::ellipse: path.addEllipse(box); break;
        case Region::Shape::round_rect:
          path.addRoundedRect(box, std::abs(c.length_to_device_x(n->corner_w)) / 2.0,
                              std::abs(c.length_to_device_y(n->corner_h)) / 2.0);
          break;
        case Region::Shape::polygon: {
          QPolygonF poly;
          for (const Point& p : n->points) poly << QPointF(c.to_device_x(p.x), c.to_device_y(p.y));
          // Fewer than three points enclose no area and leave the path empty.
          if (poly.size() >= 3) path.addPolygon(poly), path.closeSubpath();
          break;
        }
      }
      return path;
    }
  };
  return Walk{*this}(r.root());
}

void PainterCanvas::set_clip_region(const Region& r) {
  clip_ = region_path(r);
  apply_clip();
}

void PainterCanvas::clear_clip() {
  clip_.reset();
  apply_clip();
}

// Sets the raster operation for pen and brush drawing. Returns false for nop.
bool PainterCanvas::prepare_rop(QPainter& p) {
  // Must run before a caller adds its own translation, since it resets the transformation. The
  // callers set pen and brush afterwards and skip drawing when it returns false.
  set_hint(p, QPainter::Antialiasing, antialias_);
  set_hint(p, QPainter::SmoothPixmapTransform, antialias_);
  reset_transform(p);
  if (rop_ == RasterOp::nop) return false;
  QPaintEngine* engine = p.paintEngine();
  // Paint engines without raster operation modes draw with plain SourceOver whatever operation is
  // chosen.
  const bool raster = engine && engine->hasFeature(QPaintEngine::RasterOpModes);
  QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
  if (raster) {
    switch (rop_) {
      case RasterOp::not_merge_pen: mode = QPainter::RasterOp_NotSourceAndNotDestination; break;
      case RasterOp::mask_not_pen: mode = QPainter::RasterOp_NotSourceAndDestination; break;
      case RasterOp::not_copy_pen: mode = QPainter::RasterOp_NotSource; break;
      case RasterOp::mask_pen_not: mode = QPainter::RasterOp_SourceAndNotDestination; break;
      case RasterOp::invert: mode = QPainter::RasterOp_NotDestination; break;
      case RasterOp::xor_pen: mode = QPainter::RasterOp_SourceXorDestination; break;
      case RasterOp::not_mask_pen: mode = QPainter::RasterOp_NotSourceOrNotDestination; break;
      case RasterOp::mask_pen: mode = QPainter::RasterOp_SourceAndDestination; break;
      case RasterOp::not_xor_pen: mode = QPainter::RasterOp_NotSourceXorDestination; break;
      case RasterOp::merge_not_pen: mode = QPainter::RasterOp_NotSourceOrDestination; break;
      case RasterOp::merge_pen_not: mode = QPainter::RasterOp_SourceOrNotDestination; break;
      case RasterOp::merge_pen: mode = QPainter::RasterOp_SourceOrDestination; break;
      // copy_pen, black and white stay with SourceOver; for the last two the colour itself comes
      // from forced_colour().
      default: break;
    }
  }
  p.setCompositionMode(mode);
  return true;
}

namespace {
// Black and white raster operations ignore the pen and brush colour.
std::optional<QColor> forced_colour(RasterOp op) {
  if (op == RasterOp::black) return QColor(0, 0, 0);
  if (op == RasterOp::white) return QColor(255, 255, 255);
  return std::nullopt;
}
}  // namespace

// Zero stands for the thinnest line. A positive logical width gives at least 1, so scaling down
// does not make a pen disappear.
int PainterCanvas::device_pen_width() const {
  if (pen_.width <= 0) return 0;
  return std::max(1, std::abs(length_to_device_x(pen_.width)));
}

QPen PainterCanvas::device_pen() const {
  if (pen_.style == PenStyle::null) return QPen(Qt::NoPen);
  QColor colour = forced_colour(rop_).value_or(to_qcolor(pen_.colour));
  if (pen_.colour == kNoColour && !forced_colour(rop_)) colour = QColor(0, 0, 0, 0);
  const int w = device_pen_width();
  QPen qp(colour);
  if (w <= 1) {
    qp.setWidth(1);
    qp.setCosmetic(true);
    qp.setCapStyle(Qt::FlatCap);
    qp.setJoinStyle(Qt::MiterJoin);
    // Qt measures dashes in pen widths, so the pixel counts of dash_pattern() hold just for this
    // one-pixel pen. Wider pens are drawn without dashes.
    if (is_styled(pen_.style)) qp.setDashPattern(dash_pattern(pen_.style));
  } else {
    qp.setWidth(w);
    qp.setCapStyle(Qt::RoundCap);
    qp.setJoinStyle(Qt::RoundJoin);
  }
  return qp;
}

QBrush PainterCanvas::device_brush(const Brush& b) const {
  const std::optional<QColor> forced = forced_colour(rop_);
  const QColor colour = forced.value_or(to_qcolor(b.colour));
  switch (b.style) {
    case BrushStyle::none: return QBrush(Qt::NoBrush);
    case BrushStyle::solid:
      if (b.colour == kNoColour && !forced) return QBrush(Qt::NoBrush);
      return QBrush(colour);
    case BrushStyle::hatch: {
      // Without a text background colour the gaps between hatch lines are transparent and show
      // what is underneath.
      const QColor gap = forced ? *forced
                         : text_background_ == kNoColour ? QColor(0, 0, 0, 0)
                                                         : to_qcolor(text_background_);
      return QBrush(tile_image(hatch_tile(b.hatch), colour, gap));
    }
    case BrushStyle::pattern: {
      // Unlike a hatch, a pattern falls back to the canvas background for its gaps when no text
      // background is set.
      const Rgb gap_rgb = text_background_ != kNoColour ? text_background_ : background_;
      const QColor gap = forced ? *forced : to_qcolor(gap_rgb);
      // Bits 0 take the brush colour, bits 1 the gap colour.
      return QBrush(tile_image(b.pattern, gap, colour));
    }
    case BrushStyle::picture:
      // Black and white operations cover the area in one colour, so the picture is not used.
      if (forced) return QBrush(*forced);
      if (!b.picture || b.picture->isNull()) return QBrush(Qt::NoBrush);
      return QBrush(*b.picture);
  }
  return QBrush(Qt::NoBrush);
}

void PainterCanvas::stroke_path(const QPainterPath& path) {
  if (pen_.style == PenStyle::null) return;
  // Joins and caps can stand out by the pen's width on each side.
  const qreal out = 2.0 * std::max(1, device_pen_width()) + 1;
  QPainter* p = painter_reaching(path.controlPointRect().adjusted(-out, -out, out, out));
  if (!p) return;
  if (!prepare_rop(*p)) return;
  // Smoothed lines are centred on pixel centres by this half-pixel shift; without it a one-pixel
  // line would spread over two rows at half strength. The next prepare_rop() removes the shift.
  if (antialias_) p->translate(0.5, 0.5);
  const QPen qp = device_pen();
  p->setBrush(Qt::NoBrush);
  // With a background colour the gaps of a dashed line are opaque: a solid line in that colour
  // goes down first and the dashes over it. This is limited to copy_pen because another operation
  // would combine with the device twice.
  if (is_styled(pen_.style) && qp.isCosmetic() && text_background_ != kNoColour &&
      rop_ == RasterOp::copy_pen) {
    QPen gap(to_qcolor(text_background_));
    gap.setWidth(1);
    gap.setCosmetic(true);
    gap.setCapStyle(Qt::FlatCap);
    p->setPen(gap);
    p->drawPath(path);
  }
  p->setPen(qp);
  p->drawPath(path);
}

// Fills fill_path with the current brush (when fill) and strokes stroke_path
// with the current pen.
void PainterCanvas::draw_shape(const QPainterPath& fill_path, const QPainterPath& stroke,
                               bool fill) {
  // The inside is painted before the outline so the pen ends up on top.
  if (fill && brush_.style != BrushStyle::none) {
    QPainter* p = painter_reaching(fill_path.controlPointRect());
    if (!p) return;
    if (!prepare_rop(*p)) return;
    p->setPen(Qt::NoPen);
    p->setBrush(device_brush(brush_));
    // Hatch and pattern tiles are anchored at the brush origin and not at the shape, so
    // neighbouring shapes continue the same pattern.
    p->setBrushOrigin(brush_origin_.x, brush_origin_.y);
    p->drawPath(fill_path);
  }
  stroke_path(stroke);
}

// The device box of a GDI rectangle: pixels left..right-1. For strokes it is the
// centre line of the outline pixels; with an inside-frame pen it shrinks so the
// whole pen stays within the box.
QRectF PainterCanvas::shape_box(const Rect& r, bool stroke) const {
  const Rect d =
      Rect{to_device_x(r.left), to_device_y(r.top), to_device_x(r.right), to_device_y(r.bottom)}
          .normalised();
  // The right and bottom edges are exclusive: device edges 10 and 20 give a box from 10 to 19, the
  // first and last outline pixel.
  QRectF box(d.left, d.top, std::max(0, d.width() - 1), std::max(0, d.height() - 1));
  if (stroke) {
    const int w = device_pen_width();
    if (pen_.style == PenStyle::inside_frame && w > 1) {
      // A pen of width 5 moves the centre line in by 2 on each side, which keeps its outer edge
      // within the box. A box narrower than the pen collapses to a line.
      const qreal in = (w - 1) / 2.0;
      box.adjust(in, in, -in, -in);
      if (box.width() < 0) box.setWidth(0);
      if (box.height() < 0) box.setHeight(0);
    }
  }
  return box;
}

void PainterCanvas::clear() {
  QPainter* p = painter_anywhere();
  if (!p) return;
  reset_transform(*p);
  // Clearing ignores the drawing clip but respects the base clip; apply_clip() at the end puts
  // both back.
  if (base_clip_) {
    const Rect& b = *base_clip_;
    p->setClipRect(QRect(b.left, b.top, b.width(), b.height()));
  } else {
    p->setClipping(false);
  }
  // Source mode overwrites the pixels; blending would let the old ones show through a transparent
  // colour.
  p->setCompositionMode(QPainter::CompositionMode_Source);
  const QRect all(0, 0, device_width(), device_height());
  p->fillRect(all, to_qcolor(background_ == kNoColour ? 0xFFFFFF : background_));
  if (!background_image_.isNull()) {
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The background picture is repeated as tiles starting from the brush origin.
    p->setBrushOrigin(brush_origin_.x, brush_origin_.y);
    p->fillRect(all, QBrush(background_image_));
  }
  apply_clip();
}

void PainterCanvas::line_to(int x, int y) {
  const Point a = to_device(current_);
  const Point b = to_device({x, y});
  // The current point moves even when nothing is drawn, so a chain of short steps still arrives
  // where it should.
  current_ = {x, y};
  // Both ends fall on the same pixel, and such a segment draws nothing.
  if (a == b) return;
  QPainterPath path;
  path.moveTo(a.x, a.y);
  path.lineTo(b.x, b.y);
  stroke_path(path);
}

void PainterCanvas::polyline(std::span<const Point> points) {
  if (points.size() < 2) return;
  QPainterPath path;
  const Point first = to_device(points[0]);
  path.moveTo(first.x, first.y);
  for (size_t i = 1; i < points.size(); ++i) {
    const Point d = to_device(points[i]);
    path.lineTo(d.x, d.y);
  }
  stroke_path(path);
}

void PainterCanvas::polygon(std::span<const Point> points) {
  if (points.size() < 2) return;
  QPolygonF poly;
  for (const Point& pt : points) {
    const Point d = to_device(pt);
    poly << QPointF(d.x, d.y);
  }
  QPainterPath stroke;
  stroke.addPolygon(poly);
  stroke.closeSubpath();
  QPainterPath fill = stroke;
  fill.setFillRule(fill_mode_ == FillMode::winding ? Qt::WindingFill : Qt::OddEvenFill);
  // Two points still draw their line, but filling needs at least three.
  draw_shape(fill, stroke, points.size() >= 3);
}

void PainterCanvas::poly_bezier(std::span<const Point> points) {
  // One start point and three more per curve are needed, so 4, 7 or 10 points are drawn and other
  // counts are ignored.
  if (points.size() < 4 || (points.size() - 1) % 3 != 0) return;
  QPainterPath path;
  auto dev = [this](const Point& p) {
    const Point d = to_device(p);
    return QPointF(d.x, d.y);
  };
  path.moveTo(dev(points[0]));
  for (size_t i = 1; i + 2 < points.size(); i += 3)
    path.cubicTo(dev(points[i]), dev(points[i + 1]), dev(points[i + 2]));
  stroke_path(path);
}

void PainterCanvas::rectangle(const Rect& r) {
  // True means the request has been dealt with, even if nothing was painted, and the path version
  // must not run as well.
  if (draw_box_spans(r, 0, 0, false)) return;
  if (r.width() == 0 || r.height() == 0) return;
  QPainterPath stroke;
  stroke.addRect(shape_box(r, true));
  QPainterPath fill;
  fill.addRect(shape_box(r, false));
  draw_shape(fill, stroke, true);
}

// Rectangles, ellipses and rounded rectangles with a thin solid pen (or none)
// and no antialiasing are drawn from exact pixel spans, outline and inside
// apart, so raster operations touch each pixel once; everything else through paths.
bool PainterCanvas::draw_box_spans(const Rect& r, int corner_w, int corner_h, bool whole) {
  const int w_dev = device_pen_width();
  const bool thin_solid = pen_.style == PenStyle::null ||
                          ((pen_.style == PenStyle::solid || pen_.style == PenStyle::inside_frame) &&
                           w_dev <= 1);
  if (antialias_ || !thin_solid) return false;
  const Rect d =
      Rect{to_device_x(r.left), to_device_y(r.top), to_device_x(r.right), to_device_y(r.bottom)}
          .normalised();
  QPainter* p = painter_reaching(QRectF(d.left, d.top, d.width(), d.height()));
  // Returning true here keeps the caller from trying again with paths when no painter is
  // available.
  if (!p) return true;
  if (!prepare_rop(*p)) return true;
  const bool outline = pen_.style != PenStyle::null;
  // Without a pen the figure is one pixel narrower and shorter, as on Windows.
  const int w = outline ? d.width() : d.width() - 1;
  const int h = outline ? d.height() : d.height() - 1;
  // For an ellipse the corner ellipse is the entire box; for a rectangle both corner sizes are 0
  // and the plain box branch is taken.
  const int cw = whole ? w : std::abs(length_to_device_x(corner_w));
  const int ch = whole ? h : std::abs(length_to_device_y(corner_h));
  const BoxSpans spans = rounded_box_spans(d.left, d.top, w, h, cw, ch, outline, -1, device_height() + 1);
  if (brush_.style != BrushStyle::none && !spans.inner.empty()) {
    p->setPen(Qt::NoPen);
    p->setBrush(device_brush(brush_));
    p->setBrushOrigin(brush_origin_.x, brush_origin_.y);
    p->drawRects(spans.inner.data(), int(spans.inner.size()));
  }
  if (outline && !spans.outline.empty()) {
    p->setPen(Qt::NoPen);
    // The outline spans are already the pen's pixels, so they are filled with its colour and no
    // pen.
    p->setBrush(device_pen().color());
    p->drawRects(spans.outline.data(), int(spans.outline.size()));
  }
  return true;
}

void PainterCanvas::round_rect(const Rect& r, int corner_w, int corner_h) {
  if (draw_box_spans(r, corner_w, corner_h, false)) return;
  if (r.width() == 0 || r.height() == 0) return;
  const qreal rx = std::abs(length_to_device_x(corner_w)) / 2.0;
  const qreal ry = std::abs(length_to_device_y(corner_h)) / 2.0;
  QPainterPath stroke;
  stroke.addRoundedRect(shape_box(r, true), rx, ry);
  QPainterPath fill;
  fill.addRoundedRect(shape_box(r, false), rx, ry);
  draw_shape(fill, stroke, true);
}

void PainterCanvas::ellipse(const Rect& r) {
  if (draw_box_spans(r, 0, 0, true)) return;
  if (r.width() == 0 || r.height() == 0) return;
  QPainterPath stroke;
  stroke.addEllipse(shape_box(r, true));
  QPainterPath fill;
  fill.addEllipse(shape_box(r, false));
  draw_shape(fill, stroke, true);
}

void PainterCanvas::fill_rect(const Rect& r) {
  if (brush_.style == BrushStyle::none) return;
  const Rect d =
      Rect{to_device_x(r.left), to_device_y(r.top), to_device_x(r.right), to_device_y(r.bottom)}
          .normalised();
  // Covers the full pixels from left to right - 1, one more each way than rectangle() without a
  // pen. Edges 10 and 20 fill ten pixels, and a neighbour starting at the same logical edge begins
  // exactly at pixel 20.
  if (d.width() <= 0 || d.height() <= 0) return;
  QPainter* p = painter_reaching(QRectF(d.left, d.top, d.width(), d.height()));
  if (!p || !prepare_rop(*p)) return;
  // State the painter already has is not set again: a PDF page would repeat it.
  p->setPen(Qt::NoPen);
  const QBrush brush = device_brush(brush_);
  if (p->brush() != brush) p->setBrush(brush);
  if (p->brushOrigin() != QPoint(brush_origin_.x, brush_origin_.y))
    p->setBrushOrigin(brush_origin_.x, brush_origin_.y);
  p->drawRect(QRect(d.left, d.top, d.width(), d.height()));
}

void PainterCanvas::gradient_rect(int x, int y, int w, int h, int direction, Rgb c1, Rgb c2) {
  const Rect d = Rect{to_device_x(x), to_device_y(y), to_device_x(Rect::saturate(std::int64_t(x) + w)),
                      to_device_y(Rect::saturate(std::int64_t(y) + h))};
  // Missing colours count as white. A direction outside 1 to 8 is moved to the nearer end here,
  // while gradient_fill() takes direction 2 for it.
  const Rgb colours[2] = {c1 == kNoColour ? 0xFFFFFF : c1, c2 == kNoColour ? 0xFFFFFF : c2};
  gradient_device(d.normalised(), std::clamp(direction, 1, 8), colours);
}

void PainterCanvas::gradient_fill(int x, int y, int w, int h, int direction, std::span<const Rgb> colours) {
  if (colours.size() < 2 || w < 1 || h < 1) return;
  if (direction < 1 || direction > 8) direction = 2;
  const Rect d = Rect{to_device_x(x), to_device_y(y), to_device_x(Rect::saturate(std::int64_t(x) + w)),
                      to_device_y(Rect::saturate(std::int64_t(y) + h))};
  gradient_device(d.normalised(), direction, colours);
}

void PainterCanvas::gradient_device(const Rect& n, int direction, std::span<const Rgb> colours) {
  if (n.width() < 1 || n.height() < 1 || colours.size() < 2) return;
  QPainter* p = painter_reaching(QRectF(n.left, n.top, n.width(), n.height()));
  if (!p || !prepare_rop(*p)) return;
  // Only the part inside the device is computed, so a huge rectangle costs no more
  // than the device.
  const int W = n.width(), H = n.height();
  // u and v count from the rectangle's corner, and u0 to u1 is the part on the device. With left
  // -50, width 300 and a device 200 wide, they run from 50 to 250. Colours are still computed from
  // the full W and H, so cutting does not shift the gradient.
  const int u0 = std::max(0, -n.left), v0 = std::max(0, -n.top);
  const int u1 = std::min(W, device_width() - n.left), v1 = std::min(H, device_height() - n.top);
  if (u0 >= u1 || v0 >= v1) return;
  reset_transform(*p);
  set_hint(*p, QPainter::SmoothPixmapTransform, false);
  // Gradients are painted plainly whatever raster operation is set, apart from nop, which has
  // already returned above.
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  const bool vertical = direction == 1 || direction == 5;
  const bool horizontal = direction == 2 || direction == 6;
  if (vertical) {
    // One column, widened.
    QImage column(1, v1 - v0, QImage::Format_RGB32);
    for (int v = v0; v < v1; ++v)
      column.setPixel(0, v - v0, to_qcolor(gradient_colour_at(0, v, W, H, direction, colours)).rgb());
    p->drawImage(QRect(n.left + u0, n.top + v0, u1 - u0, v1 - v0), column);
    return;
  }
  // A diagonal gradient of up to 1048576 pixels, 1024 by 1024 for example, is taken whole from the
  // kept pictures. Larger ones are computed row by row for the visible part, which avoids holding
  // a huge picture.
  if (!horizontal && std::int64_t(W) * H <= (1 << 20)) {
    const QImage whole = detail::gradient_pictures().get(W, H, direction, colours);
    p->drawImage(QPoint(n.left + u0, n.top + v0), whole, QRect(u0, v0, u1 - u0, v1 - v0));
    return;
  }
  QImage row(u1 - u0, 1, QImage::Format_RGB32);
  auto* line = reinterpret_cast<QRgb*>(row.scanLine(0));
  for (int v = v0; v < v1; ++v) {
    for (int u = u0; u < u1; ++u)
      line[u - u0] = to_qcolor(gradient_colour_at(u, v, W, H, direction, colours)).rgb();
    if (horizontal) {
      // Every row is the same.
      p->drawImage(QRect(n.left + u0, n.top + v0, u1 - u0, v1 - v0), row);
      return;
    }
    p->drawImage(QPoint(n.left + u0, n.top + v), row);
  }
}

void PainterCanvas::set_pixel(int x, int y, Rgb c) {
  // Asking for no colour leaves the pixel alone. Otherwise the pixel is overwritten in Source
  // mode, whatever raster operation is set.
  if (c == kNoColour) return;
  const Point d = to_device({x, y});
  QPainter* p = painter_reaching(QRectF(d.x, d.y, 1, 1));
  if (!p) return;
  reset_transform(*p);
  p->setCompositionMode(QPainter::CompositionMode_Source);
  p->fillRect(QRect(d.x, d.y, 1, 1), to_qcolor(c));
}

Rgb PainterCanvas::get_pixel(int x, int y) {
  // Pixels can be read back from a picture device; other devices, and positions outside the
  // picture, give kNoColour.
  auto* img = dynamic_cast<QImage*>(device_);
  if (!img) return kNoColour;
  const Point d = to_device({x, y});
  if (d.x < 0 || d.y < 0 || d.x >= img->width() || d.y >= img->height()) return kNoColour;
  // Painting is ended so that the drawing is complete in the picture before it is read. The next
  // drawing opens the painter again, so alternating reads and drawing is slow.
  end_painting();
  return from_qcolor(QColor(img->pixel(d.x, d.y)));
}

// ---------------------------------------------------------------- text

const QFont& PainterCanvas::device_font() {
  if (font_ready_) return qfont_;
  QFont f(QString::fromStdString(resolve_face(font_.face)));
  f.setHintingPreference(QFont::PreferNoHinting);
  // Text is measured as the sum of single characters in sum_of_advances(), and kerning between
  // pairs would make the drawn text differ from that sum.
  f.setKerning(false);
  f.setStyleStrategy(text_antialias_ ? QFont::PreferAntialias : QFont::NoAntialias);
  const int weight = font_.weight <= 0 ? 400 : std::clamp(font_.weight, 1, 1000);
  f.setWeight(QFont::Weight(weight));
  f.setItalic(font_.italic);
  f.setUnderline(font_.underline);
  f.setStrikeOut(font_.strikeout);
  int px = 12;
  if (font_.height < 0) {
    px = std::abs(length_to_device_y(font_.height));
  } else if (font_.height > 0) {
    // A cell height: scale so that ascent + descent comes to it.
    const int cell = std::abs(length_to_device_y(font_.height));
    // Measures the face at 200 pixels and scales down: if ascent and descent come to 240 there, a
    // cell of 24 needs 24 * 200 / 240 = 20 pixels.
    QFont ref = f;
    ref.setPixelSize(200);
    const QFontMetricsF fm(ref);
    const qreal ref_cell = fm.ascent() + fm.descent();
    px = ref_cell > 0 ? round_half_away(cell * 200.0 / ref_cell) : cell;
  }
  // QFont does not accept a pixel size of 0, so a tiny font is held at 1.
  f.setPixelSize(std::clamp(px, 1, 16384));
  if (char_extra_ != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, length_to_device_x(char_extra_));
  if (font_.width > 0) {
    const int want = std::abs(length_to_device_x(font_.width));
    // The average width at normal stretch is the 100 percent mark: a wanted width of 6 against a
    // natural 8 gives a stretch of 75. It must be measured after the pixel size is set.
    const int natural = QFontMetrics(f).averageCharWidth();
    if (natural > 0 && want > 0) f.setStretch(std::clamp(round_half_away(100.0 * want / natural), 1, 4000));
  }
  // The same font made again keeps the one in use, its loaded face and the advances measured in it.
  if (!(f == qfont_) || advances_.empty()) {
    // Laid-out texts and character advances are valid for one font, so they go when the font
    // really differs. The emptied font_key_ is built again by text_out() when it next needs it.
    if (!(f == qfont_)) {
      layouts_.clear();
      std::fill(std::begin(ascii_known_), std::end(ascii_known_), false);
      char_advances_.clear();
    }
    qfont_ = f;
    font_key_.clear();
    advances_.clear();
  }
  font_ready_ = true;
  return qfont_;
}

// The point is the top left corner of the text cell, and the baseline lies one ascent below it.
// Level text on a picture is drawn from kept glyph runs or a kept text picture; other devices,
// turned text and whatever those two cannot provide go on to the general drawing at the end.
void PainterCanvas::text_out(int x, int y, std::string_view utf8) {
  if (utf8.empty()) return;
  // Glyphs can stand out of any box measured for them: the whole device.
  QPainter* p = painter_anywhere();
  if (!p) return;
  const QFont& f = device_font();
  const Point d = to_device({x, y});
  // Only pictures take the kept glyphs: printers and PDF pages keep their text.
  const auto* raster = external_ ? nullptr : dynamic_cast<const QImage*>(device_);
  if (raster && raster->devicePixelRatio() == 1.0 && font_.escapement % 3600 == 0 && text_colour_ != kNoColour) {
    // The key must hold whatever changes the look of the result: font, colour, both smoothing
    // flags and the text. Something left out would bring back a picture made for different
    // settings. The background is painted separately and is therefore not in it.
    if (font_key_.empty()) font_key_ = f.toString().toStdString() + '|' + std::to_string(f.pixelSize()) + '|' +
                                       std::to_string(int(f.hintingPreference())) + (f.kerning() ? "k" : "-") +
                                       std::to_string(f.letterSpacing()) + '|' + std::to_string(f.stretch());
    std::string key = font_key_;
    key += '|';
    key += std::to_string(text_colour_);
    key += antialias_ ? 'a' : '-';
    key += text_antialias_ ? 't' : '-';
    key += '|';
    key += utf8;
    if (text_antialias_ || antialias_) {
      // Smoothed glyphs blend into what is under them: kept as glyphs, not as a picture.
      const detail::TextRuns runs = detail::kept_runs().get(key, [&] { return detail::make_text_runs(f, qs(utf8)); });
      // Runs that are not usable fall through to the text picture, and a null picture falls
      // through to the general drawing.
      if (runs.usable) {
        const QFontMetrics fm(f);
        reset_transform(*p);
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
        set_hint(*p, QPainter::Antialiasing, antialias_);
        set_hint(*p, QPainter::TextAntialiasing, text_antialias_);
        if (text_background_ != kNoColour)
          p->fillRect(QRect(d.x, d.y, fm.horizontalAdvance(qs(utf8)), fm.height()), to_qcolor(text_background_));
        p->setFont(f);
        p->setPen(to_qcolor(text_colour_));
        p->setBrush(Qt::NoBrush);
        const QPointF base(d.x, d.y + fm.ascent());
        for (const QGlyphRun& r : runs.runs) p->drawGlyphRun(base, r);
        return;
      }
    }
    const detail::TextPicture t = detail::text_pictures().get(key, [&] {
      return detail::make_text_picture(f, qs(utf8), to_qcolor(text_colour_), antialias_, text_antialias_);
    });
    if (!t.image.isNull()) {
      reset_transform(*p);
      p->setCompositionMode(QPainter::CompositionMode_SourceOver);
      set_hint(*p, QPainter::Antialiasing, antialias_);
      set_hint(*p, QPainter::TextAntialiasing, text_antialias_);
      if (text_background_ != kNoColour)
        p->fillRect(QRect(d.x, d.y, t.advance, QFontMetrics(f).height()), to_qcolor(text_background_));
      set_hint(*p, QPainter::SmoothPixmapTransform, false);
      // The picture has a margin of pad pixels for glyphs that reach beyond their cell, so it
      // starts that much further left and up.
      p->drawImage(QPoint(d.x - t.pad, d.y - t.pad), t.image);
      return;
    }
  }
  const QString s = qs(utf8);
  const QFontMetrics fm(f);
  reset_transform(*p);
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  set_hint(*p, QPainter::Antialiasing, antialias_);
  set_hint(*p, QPainter::TextAntialiasing, text_antialias_);
  // Level text is placed by its position, turned text by a transformation.
  const bool turned = font_.escapement % 3600 != 0;
  // Turned text is drawn at the origin, because the translation below has already moved that to
  // the text's position.
  const int ox = turned ? 0 : d.x, oy = turned ? 0 : d.y;
  if (turned) {
    p->translate(d.x, d.y);
    // Escapement counts tenths of a degree counter-clockwise while QPainter turns clockwise, so
    // 900 becomes -90. Translating first makes the text turn about its own corner.
    p->rotate(-double(font_.escapement % 3600) / 10.0);
  }
  if (text_background_ != kNoColour)
    p->fillRect(QRect(ox, oy, fm.horizontalAdvance(s), fm.height()), to_qcolor(text_background_));
  p->setFont(f);
  p->setPen(to_qcolor(text_colour_));
  p->setBrush(Qt::NoBrush);
  if (QTextLayout* layout = laid_out(*p, utf8, s, f)) {
    // The same glyphs at the same baseline as drawText, without shaping them again.
    layout->draw(p, QPointF(ox, oy + fm.ascent() - layout->lineAt(0).ascent()));
  } else {
    p->drawText(QPointF(ox, oy + fm.ascent()), s);
  }
  // Removes the rotation of turned text, so it does not carry over to whoever uses the painter
  // next.
  reset_transform(*p);
}

namespace {

// The length of the well-formed UTF-8 sequence at pos and its code point; 0 when the
// bytes there are not one (as QString::fromUtf8 would replace them).
std::size_t utf8_at(std::string_view s, std::size_t pos, char32_t& c) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[pos + i]); };
  const unsigned char lead = b(0);
  if (lead < 0x80) {
    c = lead;
    return 1;
  }
  std::size_t len = 0;
  char32_t min = 0;
  // Leads 0xC0, 0xC1 and those above 0xF4 cannot start a valid sequence. For C3 A9 the lead leaves
  // 3, and the loop makes (3 << 6) | 0x29 = 0xE9.
  if (lead >= 0xC2 && lead <= 0xDF) len = 2, c = lead & 0x1F, min = 0x80;
  else if (lead >= 0xE0 && lead <= 0xEF) len = 3, c = lead & 0x0F, min = 0x800;
  else if (lead >= 0xF0 && lead <= 0xF4) len = 4, c = lead & 0x07, min = 0x10000;
  else return 0;
  // A sequence cut off by the end of the text is rejected before its missing bytes would be read.
  if (pos + len > s.size()) return 0;
  for (std::size_t i = 1; i < len; ++i) {
    if ((b(i) & 0xC0) != 0x80) return 0;
    c = (c << 6) | (b(i) & 0x3F);
  }
  // Refuses characters written longer than needed, such as E0 80 80, as well as surrogates and
  // values past U+10FFFF.
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return len;
}

bool well_formed_utf8(std::string_view s) {
  char32_t c = 0;
  for (std::size_t pos = 0; pos < s.size();) {
    const std::size_t len = utf8_at(s, pos, c);
    if (len == 0) return false;
    pos += len;
  }
  return true;
}

// Each character of the text, as QString reads it: well-formed UTF-8 straight from its
// bytes, without a copy of a long text; anything else through QString, as before.
template <class F> void each_code_point(std::string_view utf8, F&& f) {
  // QString drops a byte order mark at the start, so such a text takes the slower way to give the
  // same characters. The callback can stop the walk by returning false.
  if (!utf8.starts_with("\xEF\xBB\xBF") && well_formed_utf8(utf8)) {
    char32_t c = 0;
    for (std::size_t pos = 0; pos < utf8.size();) {
      pos += utf8_at(utf8, pos, c);
      if (!f(c)) return;
    }
    return;
  }
  const QString s = qs(utf8);
  const QChar* u = s.constData();
  const qsizetype n = s.size();
  for (qsizetype i = 0; i < n; ++i) {
    char32_t c = u[i].unicode();
    // A pair such as D83D DE00 is one character, U+1F600, and the index skips its second half. A
    // lone half becomes the replacement character.
    if (QChar::isHighSurrogate(c) && i + 1 < n && u[i + 1].isLowSurrogate())
      c = QChar::surrogateToUcs4(u[i], u[i + 1]), ++i;
    else if (QChar::isSurrogate(c))
      c = 0xFFFD;
    if (!f(c)) return;
  }
}

}  // namespace

// Returns the advance in whole device pixels, measured on first use. The caches belong to the
// current device font, so fm must come from device_font(), which empties them when the font
// changes.
int PainterCanvas::char_advance(char32_t c, const QFontMetrics& fm) {
  if (c < 128) {
    if (!ascii_known_[c]) {
      ascii_advances_[c] = fm.horizontalAdvance(QString::fromUcs4(&c, 1));
      ascii_known_[c] = true;
    }
    return ascii_advances_[c];
  }
  const auto at = char_advances_.find(c);
  if (at != char_advances_.end()) return at->second;
  // The whole cache is emptied at this size, which bounds its memory at the cost of measuring
  // again.
  if (char_advances_.size() >= 65536) char_advances_.clear();
  const int w = fm.horizontalAdvance(QString::fromUcs4(&c, 1));
  return char_advances_.emplace(c, w).first->second;
}

std::vector<Canvas::WidthCount> PainterCanvas::advance_counts(std::string_view utf8, const QFontMetrics& fm) {
  // A character costs a count, not a measure: ASCII is counted by character and
  // measured once at the end, the rest looked up by code point and counted by advance.
  std::int64_t ascii[128] = {};
  std::vector<WidthCount> out;
  std::size_t last = 0;
  const auto add = [&](int advance, std::int64_t n) {
    // Remembers the group used last, since neighbouring characters often share a width, and
    // searches the list when it does not match.
    if (last >= out.size() || out[last].width != advance) {
      for (last = 0; last < out.size() && out[last].width != advance; ++last) {
      }
      if (last == out.size()) out.push_back({advance, 0});
    }
    out[last].count += n;
  };
  bool well_formed = !utf8.starts_with("\xEF\xBB\xBF");
  for (std::size_t pos = 0; well_formed && pos < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[pos]);
    if (b < 0x80) {
      ++ascii[b];
      ++pos;
      continue;
    }
    char32_t c = 0;
    const std::size_t len = utf8_at(utf8, pos, c);
    if (len == 0) {
      // One bad sequence spoils the counts gathered so far, because QString may read the bytes
      // around it differently; they are thrown away and the text is counted again below.
      well_formed = false;
      break;
    }
    add(char_advance(c, fm), 1);
    pos += len;
  }
  if (!well_formed) {
    // Read as QString reads it, from the start.
    std::fill(std::begin(ascii), std::end(ascii), 0);
    out.clear();
    last = 0;
    each_code_point(utf8, [&](char32_t c) {
      add(char_advance(c, fm), 1);
      return true;
    });
  }
  // ASCII groups are added last, so the order of the result does not follow the text.
  for (char32_t c = 0; c < 128; ++c)
    if (ascii[c] != 0) add(char_advance(c, fm), ascii[c]);
  return out;
}

int PainterCanvas::sum_of_advances(std::string_view utf8, const QFontMetrics& fm) {
  // The sum of each character's whole-pixel advance, as the characters stand when they
  // are written one by one: measured as a whole the fractions add up differently, and
  // a text spaced out to a width from that measure runs past it.
  long long w = 0;
  // Three characters of 5.4 pixels count 5 each and sum to 15, where measuring them together would
  // come to about 16.
  for (const WidthCount& n : advance_counts(utf8, fm)) w += n.width * n.count;
  return int(std::clamp<long long>(w, INT_MIN, INT_MAX));
}

Size PainterCanvas::text_extent(std::string_view utf8) {
  // device_font() must come before the lookup: the kept widths are stored by text alone, and it
  // empties them when the font has changed.
  const QFontMetrics fm(device_font());
  int w = 0;
  if (utf8.size() > 256) {
    // Kept whole, texts of many kilobytes would fill the memory.
    w = sum_of_advances(utf8, fm);
  } else if (!utf8.empty()) {
    // Barcode texts measure the same characters label after label.
    const auto at = advances_.find(std::string(utf8));
    if (at != advances_.end()) {
      w = at->second;
    } else {
      w = sum_of_advances(utf8, fm);
      // Emptied as a whole when full, as with the character advances.
      if (advances_.size() >= 4096) advances_.clear();
      advances_.emplace(std::string(utf8), w);
    }
  }
  // The pixel sum is converted once. Adding up the results of char_widths(), which rounds each
  // character to logical units, can give a slightly different width. An empty text has width 0 but
  // still the height of a line.
  return Size{length_to_logical_x(w), length_to_logical_y(fm.height())};
}

int PainterCanvas::text_cell_height(std::string_view) {
  return length_to_logical_y(QFontMetrics(device_font()).height());
}

std::vector<int> PainterCanvas::char_widths(std::string_view utf8) {
  std::vector<int> out;
  // The byte count is an upper estimate; the result has one entry per character, not per byte.
  out.reserve(utf8.size());
  const QFontMetrics fm(device_font());
  each_code_point(utf8, [&](char32_t c) {
    out.push_back(length_to_logical_x(char_advance(c, fm)));
    return true;
  });
  return out;
}

std::vector<Canvas::WidthCount> PainterCanvas::char_width_counts(std::string_view utf8) {
  const QFontMetrics fm(device_font());
  std::vector<WidthCount> out = advance_counts(utf8, fm);
  // Groups of different pixel widths can round to the same logical width and then stay as separate
  // entries.
  for (WidthCount& n : out) n.width = length_to_logical_x(n.width);
  return out;
}

TextMetrics PainterCanvas::text_metrics() {
  const QFont& f = device_font();
  const QFontMetrics fm(f);
  TextMetrics m;
  m.height = length_to_logical_y(fm.height());
  m.ascent = length_to_logical_y(fm.ascent());
  m.descent = length_to_logical_y(fm.descent());
  // The part of the cell beyond the character size, held at 0 for faces whose cell is smaller than
  // that.
  m.internal_leading = length_to_logical_y(std::max(0, fm.height() - f.pixelSize()));
  m.external_leading = length_to_logical_y(std::max(0, fm.leading()));
  m.ave_char_width = length_to_logical_x(fm.averageCharWidth());
  m.max_char_width = length_to_logical_x(fm.maxWidth());
  return m;
}

// ---------------------------------------------------------------- pictures

namespace {
QImage without_colour(const QImage& src, Rgb transparent) {
  // The conversion supplies an alpha channel, which the keyed-out pixels need.
  QImage img = src.convertToFormat(QImage::Format_ARGB32);
  // qRgb() sets full alpha, so it is masked off and the comparison looks at the colour alone. The
  // match is exact; near shades stay visible.
  const QRgb key = qRgb(red_of(transparent), green_of(transparent), blue_of(transparent)) & 0xFFFFFF;
  for (int y = 0; y < img.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x)
      if ((line[x] & 0xFFFFFF) == key) line[x] = 0;
  }
  return img;
}
}  // namespace

void PainterCanvas::draw_image(int x, int y, const QImage& img) {
  if (img.isNull()) return;
  const Point d = to_device({x, y});
  const int right = d.x + img.width();
  const int bottom = d.y + img.height();
  // At the image's own pixel size, whatever the mapping.
  QPainter* p = painter_reaching(QRectF(d.x, d.y, right - d.x, bottom - d.y));
  if (!p) return;
  reset_transform(*p);
  set_hint(*p, QPainter::SmoothPixmapTransform, false);
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  // Giving the target size keeps one image pixel on one device pixel; drawn at a point, an image
  // with a device pixel ratio above 1 would come out smaller.
  p->drawImage(QRect(d.x, d.y, right - d.x, bottom - d.y), img);
}

void PainterCanvas::stretch_image(const Rect& dest, const QImage& img, const Rect& src,
                                  Rgb transparent) {
  if (img.isNull()) return;
  // The target is not known yet, so nothing is marked here; touch() follows once it has been
  // worked out.
  QPainter* p = painter_reaching({});
  if (!p) return;
  QRect s(0, 0, img.width(), img.height());
  // A source without width and height stands for the whole picture. Other sources are put in order
  // and cut to the picture.
  if (src.width() != 0 || src.height() != 0) {
    const Rect n = src.normalised();
    s = QRect(n.left, n.top, n.width(), n.height()).intersected(QRect(0, 0, img.width(), img.height()));
  }
  if (s.isEmpty()) return;
  const int l = to_device_x(dest.left), r = to_device_x(dest.right);
  const int t = to_device_y(dest.top), b = to_device_y(dest.bottom);
  if (l == r || t == b) return;
  const QRect target(std::min(l, r), std::min(t, b), std::abs(r - l), std::abs(b - t));
  touch(QRectF(target));
  reset_transform(*p);
  set_hint(*p, QPainter::SmoothPixmapTransform, antialias_);
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  // The common case draws straight from the picture; a picture that is this
  // canvas's own device is copied first.
  const auto* own = dynamic_cast<const QImage*>(device_);
  // Equal pixel pointers mean the picture shares its data with the device, and drawing would read
  // pixels it is overwriting.
  const bool self = own && own->constBits() == img.constBits();
  if (transparent == kNoColour && r > l && b > t && !self) {
    p->drawImage(target, img, s);
    return;
  }
  QImage part = img.copy(s);
  // The colour is removed before stretching, because smoothing would mix it into its neighbours
  // and the exact comparison would miss those.
  if (transparent != kNoColour) part = without_colour(part, transparent);
  // A destination given right to left or bottom to top mirrors the picture.
  if (r < l || b < t) part = part.mirrored(r < l, b < t);
  p->drawImage(target, part);
}

// ---------------------------------------------------------------- gradients

int gradient_ramp_length(int w, int h) {
  if (w < 1 || h < 1) return 0;
  // Length of the diagonal axis, w + h * h / w, rounded up: 4 by 2 gives exactly 5, and 3 by 2
  // gives 4.33 and so 5. The small tolerance keeps a whole number with rounding noise from being
  // raised by one.
  const double L = (double(w) * w + double(h) * h) / w;
  const double whole = std::floor(L);
  return L - whole > 1e-7 ? int(whole) + 1 : int(whole);
}

Rgb gradient_colour_at(int u, int v, int w, int h, int direction, std::span<const Rgb> colours) {
  const std::size_t n = colours.size();
  if (n == 0) return kNoColour;
  // A single colour, or a rectangle without area, needs no blending and avoids the divisions
  // below.
  if (n == 1 || w < 1 || h < 1) return colours[0];
  if (direction < 1 || direction > 8) direction = 2;
  // Directions 4 to 7 read the list of colours from its end.
  const bool reversed = direction == 5 || direction == 6 || direction == 7 || direction == 4;
  // Position along the axis and the axis length.
  double s = 0, length = 1;
  switch (direction) {
    case 1: case 5: s = v; length = h; break;
    case 2: case 6: s = u; length = w; break;
    default: {
      const int L = gradient_ramp_length(w, h);
      const int a = L - w;
      // Each row is shifted along the axis, which slants the bands of equal colour. For 4 by 2 the
      // length is 5 and the total shift 1: directions 3 and 7 give s = u in row 0 and u + 0.5 in
      // row 1, the other two give u + 1 and u + 0.5.
      s = (direction == 3 || direction == 7) ? u + double(a) * v / h : u + double(a) * (1.0 - double(v) / h);
      length = L;
      break;
    }
  }
  s = std::clamp(s, 0.0, length);
  // Stop k stands at trunc(length k / (n - 1)), as the vertices of the fill.
  const double segments = double(n - 1);
  // A first guess from evenly spaced stops, held to n - 2 so that stop k + 1 exists. Truncation
  // moves the real stops, so the loops below correct it: with length 5 and three colours the stops
  // are 0, 2 and 5, and s = 2 is guessed as segment 0 and moved to 1.
  std::size_t k = std::min<std::size_t>(n - 2, std::size_t(s * segments / length));
  auto stop = [&](std::size_t i) { return std::trunc(length * double(i) / segments); };
  while (k > 0 && s < stop(k)) --k;
  while (k + 2 < n && s >= stop(k + 1)) ++k;
  const double from = stop(k), to = stop(k + 1);
  // With more colours than pixels two stops can fall together; the blend is then 0 and the
  // division is skipped.
  const double f = to > from ? std::clamp((s - from) / (to - from), 0.0, 1.0) : 0.0;
  const Rgb c1 = colours[reversed ? n - 1 - k : k];
  const Rgb c2 = colours[reversed ? n - 2 - k : k + 1];
  auto mix = [f](int a, int b) { return int(std::lround(a + (b - a) * f)); };
  return rgb(mix(red_of(c1), red_of(c2)), mix(green_of(c1), green_of(c2)), mix(blue_of(c1), blue_of(c2)));
}

void Canvas::gradient_fill(int x, int y, int w, int h, int direction, std::span<const Rgb> colours) {
  if (colours.size() < 2 || w < 1 || h < 1) return;
  if (direction < 1 || direction > 8) direction = 2;
  // This basic version blends the first and last colours and passes over those between.
  // PainterCanvas replaces it with one that uses the full list.
  gradient_rect(x, y, w, h, direction, colours.front(), colours.back());
}

// ---------------------------------------------------------------- ImageCanvas



ImageCanvas::ImageCanvas() : ImageCanvas(1, 1) {}

// The base class gets a null device because image_ is not constructed yet at that point; resize()
// sets the real one. The cast picks the device constructor over the one taking a painter.
ImageCanvas::ImageCanvas(int width, int height, Rgb background) : PainterCanvas(static_cast<QPaintDevice*>(nullptr)) {
  // Must be set before resize(), which fills the new picture with it.
  background_ = background;
  if (!resize(width, height)) resize(1, 1);
}

// image_ is destroyed before the base class destructor runs, so the painter has to let go of it
// here.
ImageCanvas::~ImageCanvas() { end_painting(); }

// Replaces the picture with an empty one in the background colour; the old content is not copied.
// When it returns false the old picture stays, although painting has been ended.
bool ImageCanvas::resize(int width, int height) {
  end_painting();
  width = std::clamp(width, 1, kMaxSide);
  height = std::clamp(height, 1, kMaxSide);
  if (std::int64_t(width) * height > kMaxPixels) return false;
  QImage next(width, height, QImage::Format_RGB32);
  if (next.isNull()) return false;  // out of memory
  // A new QImage starts with a default resolution, so the one set before is carried over.
  if (!image_.isNull()) {
    if (image_.dotsPerMeterX() > 0) next.setDotsPerMeterX(image_.dotsPerMeterX());
    if (image_.dotsPerMeterY() > 0) next.setDotsPerMeterY(image_.dotsPerMeterY());
  }
  next.fill(to_qcolor(background_ == kNoColour ? 0xFFFFFF : background_));
  image_ = std::move(next);
  // The address is the same as before, but the call also drops the laid-out texts and marks the
  // whole picture as touched.
  set_device(&image_);
  return true;
}

void ImageCanvas::set_image_dpi(int dpi_x, int dpi_y) {
  end_painting();
  image::set_dots_per_inch(image_, dpi_x, dpi_y);
}

// Ends painting so that the picture is complete. The reference is to the live picture, so later
// drawing changes what the caller sees; a lasting copy has to be taken by the caller.
const QImage& ImageCanvas::image() {
  end_painting();
  return image_;
}

QImage& ImageCanvas::writable_image() {
  end_painting();
  // Changes made through the reference cannot be followed, so everything counts as touched from
  // here.
  touch_all();
  return image_;
}

void ImageCanvas::set_image(const QImage& img) {
  end_painting();
  if (img.isNull()) return;
  QImage converted = img.convertToFormat(QImage::Format_RGB32);
  // A picture past the longest side keeps its upper left part.
  if (converted.width() > kMaxSide || converted.height() > kMaxSide)
    converted = converted.copy(0, 0, std::min(converted.width(), kMaxSide),
                               std::min(converted.height(), kMaxSide));
  image_ = converted;
  set_device(&image_);
}

void ImageCanvas::copy_to(Canvas& dest, const Rect& dest_rect, const Rect& src_device) {
  const QImage& img = image();
  Rect s = src_device;
  // A source rectangle without width and height stands for the whole picture.
  if (s.width() == 0 && s.height() == 0) s = Rect{0, 0, img.width(), img.height()};
  if (&dest == this) {
    // Copying onto itself reads from a separate copy, since source and target may overlap.
    const QImage snapshot = img.copy();
    dest.stretch_image(dest_rect, snapshot, s);
  } else {
    dest.stretch_image(dest_rect, img, s);
  }
}

}  // namespace kv::gdi
