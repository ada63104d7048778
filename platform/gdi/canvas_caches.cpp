#include "platform/gdi/canvas_caches.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <string_view>

#include <QFontMetrics>
#include <QPagedPaintDevice>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

namespace kv::gdi {

namespace detail {

QImage GradientPictures::get(int w, int h, int direction, std::span<const Rgb> colours) {
  std::string key(reinterpret_cast<const char*>(colours.data()), colours.size_bytes());
  key += '|' + std::to_string(w) + 'x' + std::to_string(h) + '/' + std::to_string(direction);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = kept_.begin(); it != kept_.end(); ++it)
      if (it->first == key) {
        kept_.splice(kept_.begin(), kept_, it);
        return kept_.front().second;
      }
  }
  QImage img(w, h, QImage::Format_RGB32);
  for (int v = 0; v < h; ++v) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(v));
    for (int u = 0; u < w; ++u) line[u] = to_qcolor(gradient_colour_at(u, v, w, h, direction, colours)).rgb();
  }
  std::lock_guard<std::mutex> lock(mutex_);
  kept_.emplace_front(std::move(key), img);
  qsizetype total = 0;
  for (auto it = kept_.begin(); it != kept_.end();) {
    total += it->second.sizeInBytes();
    if (it != kept_.begin() && (total > (qsizetype(16) << 20) || kept_.size() > 64))
      it = kept_.erase(it);
    else
      ++it;
  }
  return img;
}

GradientPictures& gradient_pictures() {
  static GradientPictures* kept = new GradientPictures;
  return *kept;
}

TextPictures& text_pictures() {
  static TextPictures* kept = new TextPictures;
  return *kept;
}

KeptRuns& kept_runs() {
  static KeptRuns* kept = new KeptRuns;
  return *kept;
}

TextRuns make_text_runs(const QFont& f, const QString& s) {
  TextRuns t;
  if (f.underline() || f.strikeOut() || f.overline()) return t;
  for (const QChar ch : s)
    if (ch.unicode() < 0x20 || ch.unicode() == 0x7F || ch.isSurrogate() || ch.direction() == QChar::DirR ||
        ch.direction() == QChar::DirAL)
      return t;
  QTextLayout layout(s, f);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  option.setTextDirection(Qt::LeftToRight);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  if (!line.isValid()) {
    layout.endLayout();
    return t;
  }
  line.setPosition(QPointF(0, 0));
  layout.endLayout();
  // Places from the baseline, as drawing the text puts the glyphs.
  const qreal ascent = line.ascent();
  t.runs = layout.glyphRuns();
  for (QGlyphRun& r : t.runs) {
    QList<QPointF> places = r.positions();
    for (QPointF& p : places) p.ry() -= ascent;
    r.setPositions(places);
  }
  t.usable = true;
  return t;
}

TextPicture make_text_picture(const QFont& f, const QString& s, const QColor& colour, bool antialias,
                              bool text_antialias) {
  TextPicture t;
  const QFontMetrics fm(f);
  t.advance = fm.horizontalAdvance(s);
  t.pad = std::max(8, f.pixelSize());
  const int w = t.advance + 2 * t.pad, h = fm.height() + 2 * t.pad;
  if (w <= 0 || h <= 0 || std::int64_t(w) * h > (1 << 22)) return t;
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  {
    QPainter ip(&img);
    ip.setCompositionMode(QPainter::CompositionMode_SourceOver);
    ip.setRenderHint(QPainter::Antialiasing, antialias);
    ip.setRenderHint(QPainter::TextAntialiasing, text_antialias);
    ip.setFont(f);
    ip.setPen(colour);
    ip.setBrush(Qt::NoBrush);
    ip.drawText(QPointF(t.pad, t.pad + fm.ascent()), s);
  }
  const QRgb solid = colour.rgba() | 0xFF000000u;
  for (int y = 0; y < h; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    const bool edge_row = y == 0 || y == h - 1;
    for (int x = 0; x < w; ++x) {
      const QRgb v = line[x];
      if (v == 0) continue;
      if (v != solid || edge_row || x == 0 || x == w - 1) return t;
    }
  }
  t.image = img;
  return t;
}

}  // namespace detail

namespace {
// Rectangles that meet edge to edge without overlap become one: side by side in
// the order given, then one above the other. Each pixel stays covered as often
// as before, and with one brush and one raster operation for all of them the
// order does not change a pixel, so the picture is that of filling them one by one.
void merge_touching(std::vector<QRect>& rects) {
  std::vector<QRect> rows;
  rows.reserve(rects.size());
  for (const QRect& r : rects) {
    if (!rows.empty()) {
      QRect& last = rows.back();
      if (last.top() == r.top() && last.bottom() == r.bottom() && last.right() + 1 == r.left()) {
        last.setRight(r.right());
        continue;
      }
    }
    rows.push_back(r);
  }
  struct Key {
    int left, right, bottom;
    bool operator==(const Key&) const = default;
  };
  struct Hash {
    std::size_t operator()(const Key& k) const {
      return std::hash<std::uint64_t>()((std::uint64_t(std::uint32_t(k.left)) << 32 | std::uint32_t(k.right)) ^
                                        (std::uint64_t(std::uint32_t(k.bottom)) * 0x9E3779B97F4A7C15ull));
    }
  };
  std::unordered_map<Key, std::size_t, Hash> open;  // rectangles by the row of their bottom edge
  open.reserve(rows.size());
  rects.clear();
  for (const QRect& r : rows) {
    const auto it = open.find(Key{r.left(), r.right(), r.top() - 1});
    if (it != open.end()) {
      const std::size_t i = it->second;
      open.erase(it);
      rects[i].setBottom(r.bottom());
      open[Key{r.left(), r.right(), r.bottom()}] = i;
      continue;
    }
    open[Key{r.left(), r.right(), r.bottom()}] = rects.size();
    rects.push_back(r);
  }
}
}  // namespace

// Device pixels a drawing can reach through the clip, with two pixels of slack for
// a translation by half a pixel and smoothed edges; none while nothing is clipped or
// the painter is turned or scaled.
std::optional<QRectF> PainterCanvas::cull_bounds(const QPainter& p) const {
  const QTransform& t = p.transform();
  if (!(base_clip_ || clip_) || t.type() > QTransform::TxTranslate || std::abs(t.dx()) > 1 || std::abs(t.dy()) > 1)
    return std::nullopt;
  QRectF r = base_clip_ ? QRectF(base_clip_->left, base_clip_->top, base_clip_->width(), base_clip_->height())
                        : clip_->boundingRect();
  if (base_clip_ && clip_) r = r.intersected(clip_->boundingRect());
  return r.adjusted(-2, -2, 2, 2);
}

namespace {

// The device rectangles, merged, of lists of many rectangles under a mapping: a
// symbol drawn again where it stood (the next pass, a neighbour repainted) is
// filled from them without converting and merging its modules again.
class MergedRects {
 public:
  static constexpr std::size_t kWorthKeeping = 16;  // rectangles

  bool find(const Mapping& m, std::span<const Rect> rects, std::vector<QRect>& out) {
    const std::size_t h = hash(m, rects);
    std::lock_guard<std::mutex> lock(mutex_);
    const auto range = kept_.equal_range(h);
    for (auto it = range.first; it != range.second; ++it)
      if (it->second.mapping == m && it->second.rects.size() == rects.size() &&
          std::equal(rects.begin(), rects.end(), it->second.rects.begin())) {
        out = it->second.device;
        return true;
      }
    return false;
  }
  void keep(const Mapping& m, std::span<const Rect> rects, const std::vector<QRect>& device) {
    const std::size_t h = hash(m, rects);
    std::lock_guard<std::mutex> lock(mutex_);
    bytes_ += rects.size_bytes() + device.size() * sizeof(QRect);
    if (kept_.size() >= 1024 || bytes_ > (std::size_t(16) << 20)) {
      kept_.clear();
      bytes_ = rects.size_bytes() + device.size() * sizeof(QRect);
    }
    kept_.emplace(h, Entry{m, std::vector<Rect>(rects.begin(), rects.end()), device});
  }

 private:
  struct Entry {
    Mapping mapping;
    std::vector<Rect> rects;
    std::vector<QRect> device;
  };
  static std::size_t hash(const Mapping& m, std::span<const Rect> rects) {
    static_assert(sizeof(Rect) == 4 * sizeof(int));
    const std::size_t h = std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(rects.data()), rects.size_bytes()));
    const std::size_t g = std::size_t(m.unit) * 0x9E3779B97F4A7C15ull ^ std::size_t(m.dpi_x) << 1 ^
                          std::size_t(m.dpi_y) << 17 ^ std::size_t(m.origin_x) << 29 ^
                          std::size_t(m.origin_y) << 43 ^ std::size_t(m.y_up);
    return h ^ (g + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2));
  }
  std::mutex mutex_;
  std::unordered_multimap<std::size_t, Entry> kept_;
  std::size_t bytes_ = 0;
};

MergedRects& merged_rects() {
  static MergedRects* kept = new MergedRects;
  return *kept;
}

}  // namespace

// The brush and raster operation are set up once and touching rectangles are
// filled as one; the pixels are those of fill_rect for each.
void PainterCanvas::fill_rects(std::span<const Rect> rects) {
  if (brush_.style == BrushStyle::none || rects.empty()) return;
  QPainter* p = painter_reaching({});
  if (!p || !prepare_rop(*p)) return;
  // Rectangles wholly outside the clip are left out: they cover no pixel it lets through.
  const std::optional<QRectF> keep = cull_bounds(*p);
  const auto outside = [&keep](const Rect& d) {
    return keep && (d.right < keep->left() || d.left > keep->right() || d.bottom < keep->top() || d.top > keep->bottom());
  };
  if (rects.size() >= MergedRects::kWorthKeeping) {
    p->setPen(Qt::NoPen);
    p->setBrush(device_brush(brush_));
    p->setBrushOrigin(brush_origin_.x, brush_origin_.y);
    // The same symbol again at the same place without a clip: laid down from its mask.
    const bool maskable = mask_fits(*p);
    if (maskable && !keep)
      for (RectsMask& k : rect_masks_)
        if (k.rects.size() == rects.size() && k.mapping == mapping_ && k.colour == p->brush().color().rgba() &&
            std::equal(rects.begin(), rects.end(), k.rects.begin(), k.rects.end())) {
          touch(QRectF(k.reach));
          p->drawImage(k.at, k.mask);
          return;
        }
    // Merged whole and kept; the clip then leaves out what it does not meet.
    std::vector<QRect> device;
    if (!merged_rects().find(mapping_, rects, device)) {
      device.reserve(rects.size());
      for (const Rect& r : rects) {
        const Rect d =
            Rect{to_device_x(r.left), to_device_y(r.top), to_device_x(r.right), to_device_y(r.bottom)}.normalised();
        if (d.width() <= 0 || d.height() <= 0) continue;
        device.emplace_back(d.left, d.top, d.width(), d.height());
      }
      merge_touching(device);
      merged_rects().keep(mapping_, rects, device);
    }
    if (maskable && !keep && !device.empty()) {
      // Seen twice at one place (a designer pass after another): keep its mask.
      const std::size_t h = std::hash<std::string_view>{}(
          std::string_view(reinterpret_cast<const char*>(rects.data()), rects.size_bytes()));
      const auto seen = std::find(seen_rects_.begin(), seen_rects_.end(), h);
      if (seen == seen_rects_.end()) {
        if (seen_rects_.size() >= 1024) seen_rects_.erase(seen_rects_.begin(), seen_rects_.begin() + 256);
        seen_rects_.push_back(h);
      } else {
        QRect reach;
        for (const QRect& r : device) reach |= r;
        constexpr qint64 kMaxMaskPixels = 1 << 20;
        if (qint64(reach.width()) * reach.height() <= kMaxMaskPixels) {
          QImage mask(reach.size(), QImage::Format_ARGB32_Premultiplied);
          if (!mask.isNull()) {
            mask.fill(Qt::transparent);
            QPainter mp(&mask);
            mp.setRenderHint(QPainter::Antialiasing, false);
            mp.setPen(Qt::NoPen);
            mp.setBrush(p->brush().color());
            mp.translate(-reach.left(), -reach.top());
            mp.drawRects(device.data(), int(device.size()));
            mp.end();
            // A label's symbols, a few hundred, within a budget of memory.
            constexpr std::size_t kKeptMasks = 512;
            constexpr qsizetype kMaskBytes = qsizetype(64) << 20;
            rect_mask_bytes_ += mask.sizeInBytes();
            while (!rect_masks_.empty() && (rect_masks_.size() >= kKeptMasks || rect_mask_bytes_ > kMaskBytes)) {
              rect_mask_bytes_ -= rect_masks_.front().mask.sizeInBytes();
              rect_masks_.erase(rect_masks_.begin());
            }
            rect_masks_.push_back({mapping_, std::vector<Rect>(rects.begin(), rects.end()),
                                   p->brush().color().rgba(), std::move(mask), reach.topLeft(), reach});
            seen_rects_.erase(seen);
            touch(QRectF(reach));
            p->drawImage(rect_masks_.back().at, rect_masks_.back().mask);
            return;
          }
        }
      }
    }
    if (keep)
      std::erase_if(device, [&](const QRect& q) {
        return outside(Rect{q.x(), q.y(), q.x() + q.width(), q.y() + q.height()});
      });
    if (device.empty()) return;
    QRect reach;
    for (const QRect& r : device) reach |= r;
    touch(QRectF(reach));
    p->drawRects(device.data(), int(device.size()));
    return;
  }
  std::vector<QRect> device;
  device.reserve(rects.size());
  for (const Rect& r : rects) {
    const Rect d =
        Rect{to_device_x(r.left), to_device_y(r.top), to_device_x(r.right), to_device_y(r.bottom)}
            .normalised();
    if (d.width() <= 0 || d.height() <= 0) continue;
    if (outside(d)) continue;
    device.emplace_back(d.left, d.top, d.width(), d.height());
  }
  if (device.empty()) return;
  merge_touching(device);
  QRect reach;
  for (const QRect& r : device) reach |= r;
  touch(QRectF(reach));
  p->setPen(Qt::NoPen);
  p->setBrush(device_brush(brush_));
  p->setBrushOrigin(brush_origin_.x, brush_origin_.y);
  p->drawRects(device.data(), int(device.size()));
}

namespace {

// The turn of a device polygon: +1 or -1 when it is convex (every corner turns the
// same way and it goes round once), 2 when its corners lie on one line (it covers
// no pixel), 0 otherwise.
int convex_turn(const QPolygonF& poly) {
  const qsizetype n = poly.size();
  int turn = 0, x_changes = 0, last_dx = 0;
  QPointF a = poly[n - 2], b = poly[n - 1];
  for (qsizetype i = 0; i < n; ++i) {
    const QPointF& c = poly[i];
    const qreal cross = (b.x() - a.x()) * (c.y() - b.y()) - (b.y() - a.y()) * (c.x() - b.x());
    const int sign = cross > 0 ? 1 : cross < 0 ? -1 : 0;
    if (sign != 0) {
      if (turn != 0 && sign != turn) return 0;
      turn = sign;
    }
    const int dx = c.x() > b.x() ? 1 : c.x() < b.x() ? -1 : 0;
    if (dx != 0) {
      if (last_dx != 0 && dx != last_dx) ++x_changes;
      last_dx = dx;
    }
    a = b;
    b = c;
  }
  if (turn == 0) return 2;
  // A star turns one way at every corner too, but goes round more than once.
  return x_changes <= 2 ? turn : 0;
}

}  // namespace

PainterCanvas::JoinedPolygons* PainterCanvas::find_joined(std::span<const Point> points, std::span<const int> counts,
                                                          const std::optional<QRectF>& keep) {
  for (JoinedPolygons& j : joined_)
    if (j.mapping == mapping() && j.keep == keep && std::equal(points.begin(), points.end(), j.points.begin(),
                                                                j.points.end()) &&
        std::equal(counts.begin(), counts.end(), j.counts.begin(), j.counts.end()))
      return &j;
  return nullptr;
}

// Without a pen every polygon is filled with the same brush; with one, fill and
// outline go polygon by polygon as polygon() draws them. Convex polygons drawn in
// plain copy without smoothing go into one path, filled once: a pixel is inside
// the union exactly when it is inside one of them, and a symbol of many cells
// then costs one fill instead of one a cell. The path of a set drawn again at the
// same place (the designer's next pass) is kept and filled without being rebuilt.
void PainterCanvas::polygons(std::span<const Point> points, std::span<const int> counts) {
  if (pen_.style != PenStyle::null) {
    Canvas::polygons(points, counts);
    return;
  }
  if (brush_.style == BrushStyle::none) return;
  QPainter* p = painter_reaching({});
  if (!p || !prepare_rop(*p)) return;
  p->setPen(Qt::NoPen);
  p->setBrush(device_brush(brush_));
  p->setBrushOrigin(brush_origin_.x, brush_origin_.y);
  const Qt::FillRule rule = fill_mode_ == FillMode::winding ? Qt::WindingFill : Qt::OddEvenFill;
  const bool joinable = rop_ == RasterOp::copy_pen && !antialias_;
  // While a clip is set, the polygons wholly outside it are left out: a symbol of
  // many cells repainted for a small part of it then costs only that part. Two
  // pixels of slack cover a translation by half a pixel and smoothed edges.
  const std::optional<QRectF> keep = cull_bounds(*p);
  if (joinable) {
    if (JoinedPolygons* kept = find_joined(points, counts, keep)) {
      touch(kept->path.boundingRect().adjusted(0, 0, 1, 1));
      if (!blit_joined(*p, *kept)) p->drawPath(kept->path);
      return;
    }
  }
  QPainterPath joined;
  joined.setFillRule(Qt::WindingFill);
  bool all_joined = true;
  QPolygonF poly;
  std::size_t at = 0;
  for (const int n : counts) {
    const std::size_t k = std::min<std::size_t>(std::size_t(std::max(0, n)), points.size() - at);
    const std::span<const Point> one = points.subspan(at, k);
    at += k;
    if (one.size() < 3) continue;
    poly.clear();
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    for (const Point& pt : one) {
      const Point d = to_device(pt);
      left = std::min(left, d.x);
      right = std::max(right, d.x);
      top = std::min(top, d.y);
      bottom = std::max(bottom, d.y);
      poly << QPointF(d.x, d.y);
    }
    if (keep && (right < keep->left() || left > keep->right() || bottom < keep->top() || top > keep->bottom()))
      continue;
    touch(QRectF(left, top, right - left + 1, bottom - top + 1));
    const int turn = joinable ? convex_turn(poly) : 0;
    if (turn != 0) {
      // All one way round, so that overlapping cells add up instead of cancelling.
      if (turn == -1) std::reverse(poly.begin(), poly.end());
      joined.addPolygon(poly);
      joined.closeSubpath();
      continue;
    }
    all_joined = false;
    QPainterPath path;
    path.addPolygon(poly);
    path.closeSubpath();
    path.setFillRule(rule);
    p->drawPath(path);
  }
  if (joined.isEmpty()) return;
  p->drawPath(joined);
  // Symbols of a label, a few thousand corners each.
  constexpr std::size_t kKeptSets = 32, kMaxKeptPoints = 200000;
  if (!all_joined || points.size() > kMaxKeptPoints) return;
  if (joined_.size() >= kKeptSets) joined_.erase(joined_.begin());
  joined_.push_back({std::vector<Point>(points.begin(), points.end()), std::vector<int>(counts.begin(), counts.end()),
                     mapping(), keep, std::move(joined), QImage(), QPoint(), 0});
}

// A kept set drawn again onto a picture with an opaque solid brush: the path is
// filled once into a mask of its own at whole-pixel offset (unsmoothed filling
// of whole-pixel corners does not change under such a shift), and each later
// pass lays that down over the picture; clear pixels leave it as it is, opaque
// ones take the brush colour, exactly as filling the path does, clip included.
bool PainterCanvas::mask_fits(const QPainter& p) const {
  if (brush_.style != BrushStyle::solid || p.device() == nullptr || p.device()->devType() != QInternal::Image)
    return false;
  const QBrush& brush = p.brush();
  return brush.style() == Qt::SolidPattern && brush.color().alpha() == 255 &&
         p.compositionMode() == QPainter::CompositionMode_SourceOver &&
         !p.testRenderHint(QPainter::Antialiasing) && p.transform().isIdentity();
}

bool PainterCanvas::blit_joined(QPainter& p, JoinedPolygons& j) {
  if (!mask_fits(p)) return false;
  const QBrush brush = p.brush();
  const QRgb colour = brush.color().rgba();
  if (j.mask.isNull() || j.mask_colour != colour) {
    const QRect box = j.path.boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1);
    constexpr qint64 kMaxMaskPixels = 1 << 20;
    if (box.isEmpty() || qint64(box.width()) * box.height() > kMaxMaskPixels) return false;
    QImage mask(box.size(), QImage::Format_ARGB32_Premultiplied);
    if (mask.isNull()) return false;
    mask.fill(Qt::transparent);
    QPainter mp(&mask);
    mp.setRenderHint(QPainter::Antialiasing, false);
    mp.setPen(Qt::NoPen);
    mp.setBrush(brush.color());
    mp.translate(-box.left(), -box.top());
    mp.drawPath(j.path);
    mp.end();
    j.mask = std::move(mask);
    j.mask_at = box.topLeft();
    j.mask_colour = colour;
    // Within a budget of memory, as the rectangle masks: the oldest others give theirs up.
    constexpr qsizetype kMaskBytes = qsizetype(32) << 20;
    qsizetype bytes = 0;
    for (const JoinedPolygons& k : joined_) bytes += k.mask.sizeInBytes();
    for (JoinedPolygons& k : joined_) {
      if (bytes <= kMaskBytes) break;
      if (&k == &j || k.mask.isNull()) continue;
      bytes -= k.mask.sizeInBytes();
      k.mask = QImage();
    }
  }
  p.drawImage(j.mask_at, j.mask);
  return true;
}

QTextLayout* PainterCanvas::laid_out(QPainter& p, std::string_view utf8, const QString& text, const QFont& f) {
  if (!dynamic_cast<QPagedPaintDevice*>(p.device())) return nullptr;
  // Tabs, line ends and other scripts lay out otherwise than drawText places them.
  for (const char c : utf8)
    if (c < 0x20 || c > 0x7E) return nullptr;
  // A long text is drawn by drawText, which places its glyphs alike, and not kept.
  if (utf8.size() > detail::kMaxKeptTextBytes) return nullptr;
  const auto at = layouts_.find(std::string(utf8));
  if (at != layouts_.end()) return at->second.get();
  auto layout = std::make_shared<QTextLayout>(text, f, p.device());
  layout->setCacheEnabled(true);
  layout->beginLayout();
  QTextLine line = layout->createLine();
  layout->endLayout();
  if (!line.isValid() || layout->lineCount() != 1) return nullptr;
  if (layouts_.size() >= 4096) layouts_.clear();
  return layouts_.emplace(std::string(utf8), std::move(layout)).first->second.get();
}

}  // namespace kv::gdi
