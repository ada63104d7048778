// PNG through libpng. Errors leave libpng by longjmp; the function that sets the
// jump point holds no object with a destructor, so nothing is skipped.

#include <png.h>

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
  png_set_user_limits(png, png_uint_32(limits->max_side), png_uint_32(limits->max_side));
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

}  // namespace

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
