// PNG through libpng. Errors leave libpng by longjmp; the function that sets the
// jump point holds no object with a destructor, so nothing is skipped.

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

#include "platform/image/image.h"
#include "platform/image/internal.h"

namespace kv::image {

using detail::fail;

namespace {

struct Source {
  const unsigned char* data;
  std::size_t size;
  std::size_t pos;
  char message[128];
};

void read_data(png_structp png, png_bytep out, png_size_t n) {
  auto* s = static_cast<Source*>(png_get_io_ptr(png));
  if (n > s->size - s->pos) png_error(png, "truncated");
  std::memcpy(out, s->data + s->pos, n);
  s->pos += n;
}

void on_error(png_structp png, png_const_charp msg) {
  auto* s = static_cast<Source*>(png_get_error_ptr(png));
  if (s) {
    std::strncpy(s->message, msg ? msg : "error", sizeof s->message - 1);
    s->message[sizeof s->message - 1] = '\0';
  }
  png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

enum class Step { ok, damaged, too_large };

// Decodes into rows of RGBA bytes in *out, which the caller owns.
Step decode(Source* src, const Limits* limits, QImage* out) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, src, on_error, on_warning);
  if (!png) return Step::damaged;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return Step::damaged;
  }
  // Written after setjmp and read after a jump: kept volatile.
  volatile Step result = Step::damaged;
  png_bytep* volatile rows = nullptr;
  if (setjmp(png_jmpbuf(png))) {
    png_free(png, rows);
    png_destroy_read_struct(&png, &info, nullptr);
    return result;
  }
  png_set_read_fn(png, src, read_data);
  // The sides are checked right after the header, as too large; libpng's own check would
  // end the read as a damaged file.
  png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
  png_set_chunk_malloc_max(png, png_alloc_size_t(64) << 20);
  png_read_info(png, info);
  const png_uint_32 w = png_get_image_width(png, info);
  const png_uint_32 h = png_get_image_height(png, info);
  if (!detail::within_limits(w, h, *limits)) {
    result = Step::too_large;
    png_longjmp(png, 1);
  }
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != std::size_t(w) * 4) png_longjmp(png, 1);
  *out = QImage(int(w), int(h), QImage::Format_RGBA8888);
  if (out->isNull()) {
    result = Step::too_large;
    png_longjmp(png, 1);
  }
  rows = static_cast<png_bytep*>(png_malloc(png, sizeof(png_bytep) * h));
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = out->scanLine(int(y));
  png_read_image(png, rows);
  png_free(png, rows);
  rows = nullptr;
  png_uint_32 res_x = 0, res_y = 0;
  int unit = 0;
  if (png_get_pHYs(png, info, &res_x, &res_y, &unit) && unit == PNG_RESOLUTION_METER && res_x > 0 &&
      res_y > 0 && res_x < 0x7FFFFFFF && res_y < 0x7FFFFFFF) {
    out->setDotsPerMeterX(int(res_x));
    out->setDotsPerMeterY(int(res_y));
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return Step::ok;
}

// The picture scaled down to `size` while it is read: each row is averaged into
// the output row it falls in, so only one picture row and one row of sums are held
// beside the output. Colours are averaged weighted by their alpha.
Step decode_scaled(Source* src, const Limits* limits, QSize box, bool smooth, QImage* out, QSize* full) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, src, on_error, on_warning);
  if (!png) return Step::damaged;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return Step::damaged;
  }
  volatile Step result = Step::damaged;
  png_bytep volatile row = nullptr;
  std::uint64_t* volatile sums = nullptr;
  if (setjmp(png_jmpbuf(png))) {
    png_free(png, row);
    png_free(png, sums);
    png_destroy_read_struct(&png, &info, nullptr);
    return result;
  }
  png_set_read_fn(png, src, read_data);
  // The sides are checked right after the header, as too large; libpng's own check would
  // end the read as a damaged file.
  png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
  png_set_chunk_malloc_max(png, png_alloc_size_t(64) << 20);
  png_read_info(png, info);
  const png_uint_32 w = png_get_image_width(png, info);
  const png_uint_32 h = png_get_image_height(png, info);
  if (w == 0 || h == 0 || w > png_uint_32(limits->max_side) || h > png_uint_32(limits->max_side)) {
    result = Step::too_large;
    png_longjmp(png, 1);
  }
  const QSize scaled = detail::covering_size(QSize(int(w), int(h)), box);
  const int ow = scaled.width(), oh = scaled.height();
  // What this read holds: a row of the picture, a row of sums and the output.
  const std::uint64_t need = std::uint64_t(w) * 4 + std::uint64_t(ow) * 5 * 8 + std::uint64_t(ow) * std::uint64_t(oh) * 4;
  if (need > limits->max_decode_bytes) {
    result = Step::too_large;
    png_longjmp(png, 1);
  }
  *full = QSize(int(w), int(h));
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != std::size_t(w) * 4) png_longjmp(png, 1);
  *out = QImage(ow, oh, QImage::Format_ARGB32);
  if (out->isNull()) {
    result = Step::too_large;
    png_longjmp(png, 1);
  }
  row = static_cast<png_bytep>(png_malloc(png, std::size_t(w) * 4));
  // Per output pixel: alpha-weighted red, green, blue, the alpha and the pixel count.
  sums = static_cast<std::uint64_t*>(png_malloc(png, std::size_t(ow) * 5 * sizeof(std::uint64_t)));
  std::memset(sums, 0, std::size_t(ow) * 5 * sizeof(std::uint64_t));
  int at = 0;  // the output row being summed
  bool first_row = true;  // the first picture row of output row `at`
  const auto flush = [&](int oy) {
    auto* line = reinterpret_cast<QRgb*>(out->scanLine(oy));
    for (int x = 0; x < ow; ++x) {
      std::uint64_t* s = sums + std::size_t(x) * 5;
      const std::uint64_t n = s[4] ? s[4] : 1, a = s[3];
      const int alpha = int((a + n / 2) / n);
      if (a == 0) {
        line[x] = qRgba(0, 0, 0, 0);
      } else {
        line[x] = qRgba(int((s[0] + a / 2) / a), int((s[1] + a / 2) / a), int((s[2] + a / 2) / a), alpha);
      }
      std::memset(s, 0, 5 * sizeof(std::uint64_t));
    }
  };
  for (png_uint_32 y = 0; y < h; ++y) {
    png_read_row(png, row, nullptr);
    const int oy = int(std::uint64_t(y) * std::uint64_t(oh) / h);
    if (oy != at) {
      if (smooth) flush(at);
      at = oy;
      first_row = true;
    }
    if (!smooth) {
      // Each output pixel is the first picture pixel of its cell: no colour that
      // the picture does not hold, so a transparent colour stays exact.
      if (first_row) {
        auto* line = reinterpret_cast<QRgb*>(out->scanLine(oy));
        int last = -1;
        for (png_uint_32 x = 0; x < w; ++x) {
          const int ox = int(std::uint64_t(x) * std::uint64_t(ow) / w);
          if (ox == last) continue;
          last = ox;
          const png_bytep p = row + std::size_t(x) * 4;
          line[ox] = qRgba(p[0], p[1], p[2], p[3]);
        }
      }
      first_row = false;
      continue;
    }
    for (png_uint_32 x = 0; x < w; ++x) {
      const png_bytep p = row + std::size_t(x) * 4;
      std::uint64_t* s = sums + std::size_t(std::uint64_t(x) * std::uint64_t(ow) / w) * 5;
      s[0] += std::uint64_t(p[0]) * p[3];
      s[1] += std::uint64_t(p[1]) * p[3];
      s[2] += std::uint64_t(p[2]) * p[3];
      s[3] += p[3];
      s[4] += 1;
    }
  }
  if (smooth) flush(at);
  // What follows the picture data is not read, as a whole read does not read it.
  png_free(png, row);
  row = nullptr;
  png_free(png, sums);
  sums = nullptr;
  png_destroy_read_struct(&png, &info, nullptr);
  return Step::ok;
}

bool interlaced(std::string_view bytes) {
  return bytes.size() >= 29 && bytes.substr(12, 4) == "IHDR" && bytes[28] != 0;
}

}  // namespace

Loaded decode_png_fitted(std::string_view bytes, QSize box, Scaling scaling, const Limits& limits) {
  // An interlaced picture comes in passes over the whole picture: it is read whole.
  if (interlaced(bytes)) return detail::fitted(decode_png(bytes, limits), box, scaling);
  Source src{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 0, {}};
  QImage img;
  QSize full;
  const Step step = decode_scaled(&src, &limits, box, scaling == Scaling::smooth, &img, &full);
  if (step == Step::too_large) return fail(Format::png, Error::too_large, "PNG too large");
  if (step != Step::ok) return fail(Format::png, Error::damaged, std::string("PNG: ") + src.message);
  Loaded r;
  r.format = Format::png;
  r.image = detail::normalised(img);
  r.full_size = full;
  return r;
}

Loaded decode_png(std::string_view bytes, const Limits& limits) {
  // IHDR always comes first: its size is checked here so that an over-large
  // picture reads as too large rather than as libpng's own limit error.
  if (bytes.size() >= 24 && bytes.substr(12, 4) == "IHDR") {
    auto be32 = [&bytes](std::size_t at) {
      return (std::uint32_t(std::uint8_t(bytes[at])) << 24) | (std::uint32_t(std::uint8_t(bytes[at + 1])) << 16) |
             (std::uint32_t(std::uint8_t(bytes[at + 2])) << 8) | std::uint32_t(std::uint8_t(bytes[at + 3]));
    };
    const std::uint32_t w = be32(16), h = be32(20);
    if (w > 0 && h > 0 && w < 0x80000000u && h < 0x80000000u && !detail::within_limits(w, h, limits))
      return fail(Format::png, Error::too_large, "PNG too large");
  }
  Source src{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 0, {}};
  QImage img;
  const Step step = decode(&src, &limits, &img);
  if (step == Step::too_large) return fail(Format::png, Error::too_large, "PNG too large");
  if (step != Step::ok) return fail(Format::png, Error::damaged, std::string("PNG: ") + src.message);
  Loaded r;
  r.format = Format::png;
  r.image = detail::normalised(img);
  return r;
}

}  // namespace kv::image
