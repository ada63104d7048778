// TIFF through libtiff, reading from and writing to memory.

#include <tiffio.h>

#include <QPainter>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/image/image.h"
#include "platform/image/internal.h"

namespace kv::image {

using detail::fail;

namespace {

// A seekable memory stream: reads from fixed bytes or writes into a growing string.
struct Stream {
  const char* in = nullptr;
  std::size_t in_size = 0;
  std::string* out = nullptr;
  std::uint64_t pos = 0;
  std::string message;
};

std::size_t size_of(const Stream* s) { return s->out ? s->out->size() : s->in_size; }

tmsize_t read_proc(thandle_t h, void* buf, tmsize_t n) {
  auto* s = static_cast<Stream*>(h);
  const std::size_t size = size_of(s);
  if (n <= 0 || s->pos >= size) return 0;
  const std::size_t k = std::min<std::uint64_t>(std::uint64_t(n), size - s->pos);
  std::memcpy(buf, (s->out ? s->out->data() : s->in) + s->pos, k);
  s->pos += k;
  return tmsize_t(k);
}

tmsize_t write_proc(thandle_t h, void* buf, tmsize_t n) {
  auto* s = static_cast<Stream*>(h);
  if (!s->out || n < 0) return 0;
  constexpr std::uint64_t kMax = std::uint64_t(1) << 32;
  if (s->pos + std::uint64_t(n) > kMax) return 0;
  if (s->pos + std::uint64_t(n) > s->out->size()) s->out->resize(std::size_t(s->pos + std::uint64_t(n)));
  std::memcpy(s->out->data() + s->pos, buf, std::size_t(n));
  s->pos += std::uint64_t(n);
  return n;
}

toff_t seek_proc(thandle_t h, toff_t off, int whence) {
  auto* s = static_cast<Stream*>(h);
  std::uint64_t base = 0;
  if (whence == SEEK_CUR) base = s->pos;
  else if (whence == SEEK_END) base = size_of(s);
  const std::uint64_t target = base + off;
  // Reading may not seek past the end; writing may, up to a bound.
  if (!s->out && target > s->in_size) return toff_t(-1);
  if (s->out && target > (std::uint64_t(1) << 32)) return toff_t(-1);
  s->pos = target;
  if (s->out && s->pos > s->out->size()) s->out->resize(std::size_t(s->pos));
  return toff_t(s->pos);
}

int close_proc(thandle_t) { return 0; }
toff_t size_proc(thandle_t h) { return toff_t(size_of(static_cast<Stream*>(h))); }
int map_proc(thandle_t, void**, toff_t*) { return 0; }
void unmap_proc(thandle_t, void*, toff_t) {}

int on_error(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
  auto* s = static_cast<Stream*>(user);
  if (s && s->message.empty()) {
    char buf[256];
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    s->message = std::string(module ? module : "tiff") + ": " + buf;
  }
  return 1;
}
int on_warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

TIFF* open(Stream& s, const char* mode, std::size_t max_alloc) {
  TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
  if (!opts) return nullptr;
  TIFFOpenOptionsSetMaxSingleMemAlloc(opts, tmsize_t(max_alloc));
  TIFFOpenOptionsSetErrorHandlerExtR(opts, on_error, &s);
  TIFFOpenOptionsSetWarningHandlerExtR(opts, on_warning, &s);
  TIFF* t = TIFFClientOpenExt("memory", mode, &s, read_proc, write_proc, seek_proc, close_proc,
                              size_proc, map_proc, unmap_proc, opts);
  TIFFOpenOptionsFree(opts);
  return t;
}

}  // namespace

Loaded decode_tiff(std::string_view bytes, const Limits& limits) {
  Stream s;
  s.in = bytes.data();
  s.in_size = bytes.size();
  const std::size_t max_alloc = std::size_t(std::max<std::int64_t>(limits.max_pixels, 1)) * 4 + 4096;
  TIFF* t = open(s, "rm", max_alloc);
  if (!t) return fail(Format::tiff, Error::damaged, "TIFF: " + (s.message.empty() ? "cannot open" : s.message));
  std::uint32_t w = 0, h = 0;
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
  if (w == 0 || h == 0) {
    TIFFClose(t);
    return fail(Format::tiff, Error::damaged, "TIFF size missing");
  }
  if (!detail::within_limits(w, h, limits)) {
    TIFFClose(t);
    return fail(Format::tiff, Error::too_large, "TIFF too large");
  }
  char why[1024] = {};
  if (!TIFFRGBAImageOK(t, why)) {
    TIFFClose(t);
    return fail(Format::tiff, Error::unsupported, std::string("TIFF: ") + why);
  }
  std::vector<std::uint32_t> raster(std::size_t(w) * std::size_t(h));
  const int ok = TIFFReadRGBAImageOriented(t, w, h, raster.data(), ORIENTATION_TOPLEFT, 1);
  float xres = 0, yres = 0;
  std::uint16_t unit = RESUNIT_INCH;
  const bool has_x = TIFFGetField(t, TIFFTAG_XRESOLUTION, &xres) == 1;
  const bool has_y = TIFFGetField(t, TIFFTAG_YRESOLUTION, &yres) == 1;
  TIFFGetFieldDefaulted(t, TIFFTAG_RESOLUTIONUNIT, &unit);
  TIFFClose(t);
  if (!ok || !s.message.empty())
    return fail(Format::tiff, Error::damaged, "TIFF: " + (s.message.empty() ? "cannot decode" : s.message));
  QImage img(int(w), int(h), QImage::Format_ARGB32);
  if (img.isNull()) return fail(Format::tiff, Error::too_large, "out of memory");
  for (std::uint32_t y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(int(y)));
    const std::uint32_t* in = raster.data() + std::size_t(y) * w;
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::uint32_t p = in[x];
      const int a = int(TIFFGetA(p));
      // The RGBA reader gives colour premultiplied by alpha; QImage ARGB32 wants it straight.
      int r = int(TIFFGetR(p)), g = int(TIFFGetG(p)), b = int(TIFFGetB(p));
      if (a > 0 && a < 255) {
        r = std::min(255, (r * 255 + a / 2) / a);
        g = std::min(255, (g * 255 + a / 2) / a);
        b = std::min(255, (b * 255 + a / 2) / a);
      }
      line[x] = qRgba(r, g, b, a);
    }
  }
  const double per_inch = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
  set_dots_per_inch(img, has_x && xres > 0 && xres < 1e6 ? xres * per_inch : 0,
                    has_y && yres > 0 && yres < 1e6 ? yres * per_inch : 0);
  Loaded r;
  r.format = Format::tiff;
  r.image = detail::normalised(img);
  return r;
}

std::string encode_tiff(const QImage& src, int dpi_x, int dpi_y) {
  if (src.isNull()) return {};
  const bool alpha = src.hasAlphaChannel();
  const QImage img = src.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  std::string out;
  Stream s;
  s.out = &out;
  TIFF* t = open(s, "w", std::size_t(1) << 30);
  if (!t) return {};
  const int w = img.width(), h = img.height();
  const int channels = alpha ? 4 : 3;
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, std::uint32_t(w));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, std::uint32_t(h));
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, channels);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  if (alpha) {
    const std::uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
  }
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
  if (dpi_x > 0 && dpi_y > 0) {
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, float(dpi_x));
    TIFFSetField(t, TIFFTAG_YRESOLUTION, float(dpi_y));
  }
  std::vector<unsigned char> row(std::size_t(w) * std::size_t(channels));
  bool ok = true;
  for (int y = 0; y < h && ok; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      unsigned char* p = row.data() + std::size_t(x) * std::size_t(channels);
      p[0] = static_cast<unsigned char>(qRed(line[x]));
      p[1] = static_cast<unsigned char>(qGreen(line[x]));
      p[2] = static_cast<unsigned char>(qBlue(line[x]));
      if (alpha) p[3] = static_cast<unsigned char>(qAlpha(line[x]));
    }
    ok = TIFFWriteScanline(t, row.data(), std::uint32_t(y), 0) == 1;
  }
  TIFFClose(t);
  if (!ok || !s.message.empty()) return {};
  return out;
}

}  // namespace kv::image

namespace kv::image {

std::string encode_grey_tiff(const QImage& src, int dpi_x, int dpi_y) {
  if (src.isNull()) return {};
  QImage img(src.size(), QImage::Format_RGB32);
  img.fill(Qt::white);
  {
    QPainter p(&img);
    p.drawImage(0, 0, src);
  }
  std::string out;
  Stream s;
  s.out = &out;
  TIFF* t = open(s, "w", std::size_t(1) << 30);
  if (!t) return {};
  const int w = img.width(), h = img.height();
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, std::uint32_t(w));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, std::uint32_t(h));
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  // Colour-map entries are 16 bits a channel.
  std::vector<std::uint16_t> map(256);
  for (int i = 0; i < 256; ++i) map[std::size_t(i)] = std::uint16_t(i * 257);
  TIFFSetField(t, TIFFTAG_COLORMAP, map.data(), map.data(), map.data());
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
  if (dpi_x > 0 && dpi_y > 0) {
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, float(dpi_x));
    TIFFSetField(t, TIFFTAG_YRESOLUTION, float(dpi_y));
  }
  std::vector<unsigned char> row(static_cast<std::size_t>(w));
  bool ok = true;
  for (int y = 0; y < h && ok; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < w; ++x) row[std::size_t(x)] = static_cast<unsigned char>(grey_level(line[x]));
    ok = TIFFWriteScanline(t, row.data(), std::uint32_t(y), 0) == 1;
  }
  TIFFClose(t);
  if (!ok || !s.message.empty()) return {};
  return out;
}

}  // namespace kv::image
