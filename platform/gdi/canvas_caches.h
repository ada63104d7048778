#pragma once
// The drawings the painter canvas keeps to draw them again quickly. Here are the
// ones shared by every canvas of the process that text and gradient drawing use:
// diagonal gradients as pictures, level texts as pictures of their glyphs or as
// their laid-out glyphs. canvas_caches.cpp also holds each canvas's kept fills of
// many rectangles and polygons and its kept text layouts.

#include <list>
#include <mutex>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QImage>
#include <QList>
#include <QString>

#include "platform/gdi/canvas.h"

namespace kv::gdi::detail {

// Diagonal gradients computed whole, kept by size, direction and colours: the same
// gradient object drawn again, wherever it stands, costs a copy.
class GradientPictures {
 public:
  QImage get(int w, int h, int direction, std::span<const Rgb> colours);

 private:
  std::mutex mutex_;
  std::list<std::pair<std::string, QImage>> kept_;
};

GradientPictures& gradient_pictures();

// Level text as drawn before, kept as a picture of its glyphs in their colour: the
// same text in the same font and colour is then copied instead of laid out again.
// Kept only where that gives the very pixels of drawing it: every pixel of the
// picture wholly the colour or wholly clear (no smoothing), nothing at its edges.
struct TextPicture {
  QImage image;  // null: draw the text itself
  int advance = 0;
  int pad = 0;
};

// A text longer than this is made again at each drawing instead of kept: its key
// alone takes its length, and its glyphs tens of bytes each.
inline constexpr std::size_t kMaxKeptTextBytes = 4096;

class TextPictures {
 public:
  // The picture for key, made by make() when not kept yet.
  template <typename Make>
  TextPicture get(const std::string& key, Make&& make) {
    if (key.size() > kMaxKeptTextBytes) return make();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      const auto at = kept_.find(key);
      if (at != kept_.end()) return at->second;
    }
    TextPicture made = make();
    std::lock_guard<std::mutex> lock(mutex_);
    bytes_ += made.image.sizeInBytes();
    if (kept_.size() >= 8192 || bytes_ > (qsizetype(64) << 20)) {
      kept_.clear();
      bytes_ = made.image.sizeInBytes();
    }
    kept_.emplace(key, made);
    return made;
  }

 private:
  std::mutex mutex_;
  std::unordered_map<std::string, TextPicture> kept_;
  qsizetype bytes_ = 0;
};

// Smoothed level text, kept laid out: its glyphs and their places, drawn again as
// they are without shaping the text again. Only texts without control characters
// and decorations, whose glyphs stand exactly where drawing the text puts them.
struct TextRuns {
  QList<QGlyphRun> runs;
  bool usable = false;
};

class KeptRuns {
 public:
  template <typename Make>
  TextRuns get(const std::string& key, Make&& make) {
    if (key.size() > kMaxKeptTextBytes) return make();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      const auto at = kept_.find(key);
      if (at != kept_.end()) return at->second;
    }
    TextRuns made = make();
    std::lock_guard<std::mutex> lock(mutex_);
    if (kept_.size() >= 8192) kept_.clear();
    kept_.emplace(key, made);
    return made;
  }

 private:
  std::mutex mutex_;
  std::unordered_map<std::string, TextRuns> kept_;
};

TextPictures& text_pictures();
KeptRuns& kept_runs();

// The glyph runs of a smoothed level text in f; not usable for texts they cannot stand for.
TextRuns make_text_runs(const QFont& f, const QString& s);
// The picture of a level text in f and colour; a null image when it cannot give the
// very pixels of drawing the text.
TextPicture make_text_picture(const QFont& f, const QString& s, const QColor& colour, bool antialias,
                              bool text_antialias);

}  // namespace kv::gdi::detail
