// BMP reading and writing. Every offset and length is checked against the bytes
// there are before it is used.

#include <algorithm>
#include <climits>
#include <array>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include <QPainter>

#include "platform/image/image.h"
#include "platform/image/internal.h"

namespace kv::image {

using detail::fail;

namespace {

struct Reader {
  std::string_view b;
  bool has(std::size_t at, std::size_t n) const { return at <= b.size() && n <= b.size() - at; }
  std::uint32_t u8(std::size_t at) const { return std::uint8_t(b[at]); }
  std::uint32_t u16(std::size_t at) const { return u8(at) | (u8(at + 1) << 8); }
  std::uint32_t u32(std::size_t at) const {
    return u8(at) | (u8(at + 1) << 8) | (u8(at + 2) << 16) | (u8(at + 3) << 24);
  }
  std::int32_t s32(std::size_t at) const { return std::int32_t(u32(at)); }
};

// A channel mask of a bit-field bitmap: position and width, scaled to 8 bits.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
  explicit Channel(std::uint32_t m = 0) : mask(m) {
    if (!m) return;
    while (!((m >> shift) & 1)) ++shift;
    while (shift + bits < 32 && ((m >> (shift + bits)) & 1)) ++bits;
  }
  int value(std::uint32_t px, int absent) const {
    if (!mask || bits == 0) return absent;
    const std::uint32_t v = (px & mask) >> shift;
    const std::uint32_t max = bits >= 32 ? 0xFFFFFFFFu : ((1u << bits) - 1);
    return int((std::uint64_t(v) * 255 + max / 2) / max);
  }
};

enum Compression : std::uint32_t { BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_ALPHABITFIELDS = 6 };

// Run-length data into palette indexes, rows bottom-up as stored. Runs past the
// edges are cut; the data ending early leaves the rest at index 0.
bool decode_rle(const Reader& r, std::size_t at, std::size_t end, int w, int h, bool four,
                std::vector<std::uint8_t>& idx) {
  idx.assign(std::size_t(w) * std::size_t(h), 0);
  int x = 0, y = 0;
  auto put = [&](int v) {
    if (x < w && y < h) idx[std::size_t(y) * std::size_t(w) + std::size_t(x)] = std::uint8_t(v);
    ++x;
  };
  while (at + 1 < end && y < h) {
    const int n = int(r.u8(at)), v = int(r.u8(at + 1));
    at += 2;
    if (n > 0) {
      for (int i = 0; i < n; ++i) put(four ? ((i & 1) ? (v & 0x0F) : (v >> 4)) : v);
      continue;
    }
    if (v == 0) {  // end of line
      x = 0;
      ++y;
    } else if (v == 1) {  // end of bitmap
      return true;
    } else if (v == 2) {  // delta
      if (at + 1 >= end) return false;
      x += int(r.u8(at));
      y += int(r.u8(at + 1));
      at += 2;
    } else {  // absolute run of v pixels, padded to a 16-bit boundary
      const std::size_t bytes = four ? (std::size_t(v) + 1) / 2 : std::size_t(v);
      if (!r.has(at, bytes) || at + bytes > end) return false;
      for (int i = 0; i < v; ++i) {
        const int byte = int(r.u8(at + std::size_t(four ? i / 2 : i)));
        put(four ? ((i & 1) ? (byte & 0x0F) : (byte >> 4)) : byte);
      }
      at += bytes + (bytes & 1);
    }
  }
  return true;
}

}  // namespace

Loaded decode_bmp(std::string_view bytes, const Limits& limits) {
  const Reader r{bytes};
  if (!r.has(0, 18) || bytes[0] != 'B' || bytes[1] != 'M')
    return fail(Format::bmp, Error::damaged, "BMP header missing");
  const std::uint32_t data_offset = r.u32(10);
  const std::uint32_t header_size = r.u32(14);
  const std::size_t h0 = 14;
  std::int64_t width = 0, height = 0;
  std::uint32_t bpp = 0, compression = BI_RGB, colours_used = 0;
  bool core = false;
  if (header_size == 12) {
    if (!r.has(h0, 12)) return fail(Format::bmp, Error::damaged, "BMP header truncated");
    core = true;
    width = r.u16(h0 + 4);
    height = std::int16_t(r.u16(h0 + 6));
    bpp = r.u16(h0 + 10);
  } else if (header_size >= 40 && header_size <= 1024) {
    if (!r.has(h0, header_size)) return fail(Format::bmp, Error::damaged, "BMP header truncated");
    width = r.s32(h0 + 4);
    height = r.s32(h0 + 8);
    bpp = r.u16(h0 + 14);
    compression = r.u32(h0 + 16);
    colours_used = r.u32(h0 + 32);
  } else {
    return fail(Format::bmp, Error::damaged, "BMP header size unknown");
  }
  const bool top_down = height < 0;
  if (top_down) height = -height;
  if (width <= 0 || height <= 0) return fail(Format::bmp, Error::damaged, "BMP size is zero or negative");
  if (!detail::within_limits(width, height, limits))
    return fail(Format::bmp, Error::too_large, "BMP too large");
  const int w = int(width), h = int(height);

  switch (bpp) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return fail(Format::bmp, Error::damaged, "BMP depth invalid");
  }
  const bool rle = compression == BI_RLE8 || compression == BI_RLE4;
  if (compression == BI_RLE8 && bpp != 8) return fail(Format::bmp, Error::damaged, "RLE8 needs 8 bits");
  if (compression == BI_RLE4 && bpp != 4) return fail(Format::bmp, Error::damaged, "RLE4 needs 4 bits");
  if (compression != BI_RGB && !rle && compression != BI_BITFIELDS && compression != BI_ALPHABITFIELDS)
    return fail(Format::bmp, Error::unsupported, "BMP compression not supported");
  const bool fields = compression == BI_BITFIELDS || compression == BI_ALPHABITFIELDS;
  if (fields && bpp != 16 && bpp != 32) return fail(Format::bmp, Error::damaged, "bit fields need 16 or 32 bits");

  // Channel masks: in the header from version 2 on, else right after it.
  Channel red, green, blue, alpha;
  bool use_alpha = false;
  std::size_t after_header = h0 + header_size;
  if (fields) {
    std::size_t mask_at = h0 + 40;
    const std::size_t masks = compression == BI_ALPHABITFIELDS ? 4 : 3;
    if (header_size < 40 + 4 * masks) {
      if (!r.has(mask_at, 4 * masks)) return fail(Format::bmp, Error::damaged, "BMP masks truncated");
      after_header = mask_at + 4 * masks;
    }
    red = Channel(r.u32(mask_at));
    green = Channel(r.u32(mask_at + 4));
    blue = Channel(r.u32(mask_at + 8));
    if (masks == 4 || header_size >= 56) {
      alpha = Channel(r.u32(mask_at + 12));
      use_alpha = alpha.mask != 0;
    }
  } else if (bpp == 16) {
    red = Channel(0x7C00);
    green = Channel(0x03E0);
    blue = Channel(0x001F);
  } else if (bpp == 32 && header_size >= 56) {
    // Version 3 and later headers may give an alpha mask for plain 32-bit rows.
    const std::uint32_t am = r.u32(h0 + 52);
    if (am) {
      alpha = Channel(am);
      use_alpha = true;
    }
  }

  // Colour table.
  std::vector<QRgb> table;
  if (bpp <= 8) {
    const std::size_t max_entries = std::size_t(1) << bpp;
    std::size_t entries = colours_used == 0 ? max_entries : std::min<std::size_t>(colours_used, max_entries);
    const std::size_t entry = core ? 3 : 4;
    if (!r.has(after_header, entries * entry)) {
      // Tolerate a short table when the pixels start earlier than a full one.
      if (!r.has(after_header, entry)) return fail(Format::bmp, Error::damaged, "BMP colour table truncated");
      entries = (bytes.size() - after_header) / entry;
    }
    table.reserve(max_entries);
    for (std::size_t i = 0; i < entries; ++i) {
      const std::size_t at = after_header + i * entry;
      table.push_back(qRgb(int(r.u8(at + 2)), int(r.u8(at + 1)), int(r.u8(at))));
    }
    while (table.size() < max_entries) table.push_back(qRgb(0, 0, 0));
  }

  if (data_offset >= bytes.size()) return fail(Format::bmp, Error::damaged, "BMP pixel data missing");
  const std::size_t stride = ((std::size_t(w) * bpp + 31) / 32) * 4;

  QImage img(w, h, use_alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (img.isNull()) return fail(Format::bmp, Error::too_large, "out of memory");

  if (rle) {
    if (top_down) return fail(Format::bmp, Error::damaged, "RLE BMP cannot be top-down");
    std::vector<std::uint8_t> idx;
    if (!decode_rle(r, data_offset, bytes.size(), w, h, compression == BI_RLE4, idx))
      return fail(Format::bmp, Error::damaged, "BMP run-length data truncated");
    for (int y = 0; y < h; ++y) {
      auto* out = reinterpret_cast<QRgb*>(img.scanLine(h - 1 - y));
      const std::uint8_t* in = idx.data() + std::size_t(y) * std::size_t(w);
      for (int x = 0; x < w; ++x) out[x] = table[in[x]];
    }
  } else {
    // The last row needs no padding.
    const std::uint64_t need = std::uint64_t(stride) * std::uint64_t(h - 1) + (std::uint64_t(w) * bpp + 7) / 8;
    if (need > bytes.size() - data_offset) return fail(Format::bmp, Error::damaged, "BMP pixel data truncated");
    for (int y = 0; y < h; ++y) {
      const std::size_t row = data_offset + std::size_t(top_down ? y : h - 1 - y) * stride;
      auto* out = reinterpret_cast<QRgb*>(img.scanLine(y));
      for (int x = 0; x < w; ++x) {
        QRgb px = 0;
        switch (bpp) {
          case 1: px = table[(r.u8(row + std::size_t(x) / 8) >> (7 - x % 8)) & 1]; break;
          case 4: px = table[(r.u8(row + std::size_t(x) / 2) >> ((x & 1) ? 0 : 4)) & 0x0F]; break;
          case 8: px = table[r.u8(row + std::size_t(x))]; break;
          case 16: {
            const std::uint32_t v = r.u16(row + std::size_t(x) * 2);
            px = qRgba(red.value(v, 0), green.value(v, 0), blue.value(v, 0),
                       use_alpha ? alpha.value(v, 255) : 255);
            break;
          }
          case 24: {
            const std::size_t at = row + std::size_t(x) * 3;
            px = qRgb(int(r.u8(at + 2)), int(r.u8(at + 1)), int(r.u8(at)));
            break;
          }
          case 32: {
            const std::uint32_t v = r.u32(row + std::size_t(x) * 4);
            if (fields)
              px = qRgba(red.value(v, 0), green.value(v, 0), blue.value(v, 0),
                         use_alpha ? alpha.value(v, 255) : 255);
            else
              px = qRgba(int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF),
                         use_alpha ? alpha.value(v, 255) : 255);
            break;
          }
        }
        out[x] = px;
      }
    }
  }
  // A 32-bit picture whose alpha channel is all zero was never meant to be transparent.
  if (use_alpha) {
    bool all_zero = true;
    for (int y = 0; y < h && all_zero; ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
      for (int x = 0; x < w; ++x)
        if (qAlpha(line[x]) != 0) {
          all_zero = false;
          break;
        }
    }
    if (all_zero) {
      for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) line[x] |= 0xFF000000u;
      }
    }
  }
  if (!core && header_size >= 40) {
    const std::int32_t ppm_x = r.s32(h0 + 24), ppm_y = r.s32(h0 + 28);
    if (ppm_x > 0) img.setDotsPerMeterX(ppm_x);
    if (ppm_y > 0) img.setDotsPerMeterY(ppm_y);
  }
  Loaded out;
  out.format = Format::bmp;
  out.image = detail::normalised(img);
  return out;
}

// ---------------------------------------------------------------- writing

namespace {

void put16(std::string& s, std::size_t at, std::uint32_t v) {
  s[at] = char(v & 0xFF);
  s[at + 1] = char((v >> 8) & 0xFF);
}
void put32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + std::size_t(i)] = char((v >> (8 * i)) & 0xFF);
}

std::uint32_t ppm(int dpi) { return pixels_per_metre(dpi); }

}  // namespace

std::uint32_t pixels_per_metre(double dpi) {
  if (!(dpi > 0)) return 0;
  const double v = std::floor(dpi * 39.3700787 + 0.5);
  return v >= 4294967295.0 ? 4294967295u : std::uint32_t(v);
}

void set_dots_per_inch(QImage& img, double dpi_x, double dpi_y) {
  const auto field = [](double dpi) { return int(std::min<std::uint32_t>(pixels_per_metre(dpi), INT_MAX)); };
  if (dpi_x > 0) img.setDotsPerMeterX(field(dpi_x));
  if (dpi_y > 0) img.setDotsPerMeterY(field(dpi_y));
}

std::vector<std::uint32_t> depth_palette(int depth) {
  const auto c = [](std::uint32_t r, std::uint32_t g, std::uint32_t b) { return r | (g << 8) | (b << 16); };
  switch (depth) {
    case 1: return {c(255, 255, 255), c(0, 0, 0)};
    case 4:
      return {c(128, 0, 0),   c(0, 128, 0),   c(128, 128, 0), c(0, 0, 128),   c(128, 0, 128), c(0, 128, 128),
              c(128, 128, 128), c(192, 192, 192), c(255, 0, 0), c(0, 255, 0),  c(255, 255, 0), c(0, 0, 255),
              c(255, 0, 255), c(0, 255, 255), c(255, 255, 255), c(0, 0, 0)};
    case 8: {
      std::vector<std::uint32_t> t = depth_palette(4);
      t.resize(6);
      t.push_back(c(192, 192, 192));
      t.push_back(c(192, 220, 192));
      t.push_back(c(166, 202, 240));
      for (std::uint32_t i = 9; i <= 244; ++i) {
        const std::uint32_t k = i + 1;
        t.push_back(c(32 * (k % 8), 32 * ((k / 8) % 8), 64 * (k / 64)));
      }
      for (std::uint32_t v : {c(255, 251, 240), c(160, 160, 164), c(128, 128, 128), c(255, 0, 0), c(0, 255, 0),
                              c(255, 255, 0), c(0, 0, 255), c(255, 0, 255), c(0, 255, 255), c(255, 255, 255),
                              c(0, 0, 0)})
        t.push_back(v);
      return t;
    }
    case 0: {
      std::vector<std::uint32_t> t;
      for (std::uint32_t i = 0; i < 256; ++i) t.push_back(c(i, i, i));
      return t;
    }
    default: return {};
  }
}

std::string encode_bmp(const QImage& src, const BmpOptions& o) {
  const int bpp = o.bits_per_pixel;
  if (src.isNull() || (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32)) return {};
  // The rows carry no alpha: transparent parts are shown over white.
  QImage img;
  if (src.hasAlphaChannel()) {
    img = QImage(src.size(), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.drawImage(0, 0, src);
  } else {
    img = src.convertToFormat(QImage::Format_RGB32);
  }
  const int w = img.width(), h = img.height();
  std::vector<std::uint32_t> table;
  if (bpp <= 8) {
    table = o.colour_table.empty() ? depth_palette(bpp) : o.colour_table;
    table.resize(std::min<std::size_t>(table.size(), std::size_t(1) << bpp));
  }
  const std::size_t palette_bytes = table.size() * 4;
  const std::size_t stride = ((std::size_t(w) * std::size_t(bpp) + 31) / 32) * 4;
  const std::size_t image_size = stride * std::size_t(h);
  const std::size_t total = 54 + palette_bytes + image_size;
  if (total > 0xFFFFFFFFu) return {};
  std::string s(total, '\0');
  s[0] = 'B';
  s[1] = 'M';
  put32(s, 2, std::uint32_t(total));
  put32(s, 10, std::uint32_t(54 + palette_bytes));
  put32(s, 14, 40);
  put32(s, 18, std::uint32_t(w));
  put32(s, 22, std::uint32_t(h));
  put16(s, 26, 1);
  put16(s, 28, std::uint32_t(bpp));
  put32(s, 30, 0);
  put32(s, 34, std::uint32_t(image_size));
  put32(s, 38, ppm(o.dpi_x));
  put32(s, 42, ppm(o.dpi_y));
  put32(s, 46, bpp <= 8 ? std::uint32_t(table.size()) : 0);
  put32(s, 50, 0);
  for (std::size_t i = 0; i < table.size(); ++i) {
    const std::uint32_t c = table[i];
    const std::size_t at = 54 + i * 4;
    s[at] = char((c >> 16) & 0xFF);  // blue
    s[at + 1] = char((c >> 8) & 0xFF);
    s[at + 2] = char(c & 0xFF);
  }
  // Nearest colour-table entry of each distinct colour.
  std::unordered_map<QRgb, std::uint8_t> nearest;
  auto index_of = [&](QRgb px) -> std::uint8_t {
    px &= 0xFFFFFF;
    auto it = nearest.find(px);
    if (it != nearest.end()) return it->second;
    std::uint8_t best = 0;
    long best_d = -1;
    for (std::size_t i = 0; i < table.size(); ++i) {
      const long dr = long(qRed(px)) - long(table[i] & 0xFF);
      const long dg = long(qGreen(px)) - long((table[i] >> 8) & 0xFF);
      const long db = long(qBlue(px)) - long((table[i] >> 16) & 0xFF);
      const long d = dr * dr + dg * dg + db * db;
      if (best_d < 0 || d < best_d) {
        best_d = d;
        best = std::uint8_t(i);
      }
    }
    nearest.emplace(px, best);
    return best;
  };
  const std::size_t base = 54 + palette_bytes;
  for (int y = 0; y < h; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    const std::size_t row = base + std::size_t(h - 1 - y) * stride;
    for (int x = 0; x < w; ++x) {
      const QRgb px = line[x];
      switch (bpp) {
        case 1:
          if (index_of(px)) s[row + std::size_t(x) / 8] = char(std::uint8_t(s[row + std::size_t(x) / 8]) | (0x80 >> (x % 8)));
          break;
        case 4: {
          const std::uint8_t i = index_of(px);
          char& b = s[row + std::size_t(x) / 2];
          b = char(std::uint8_t(b) | ((x & 1) ? i : std::uint8_t(i << 4)));
          break;
        }
        case 8: s[row + std::size_t(x)] = char(index_of(px)); break;
        case 24: {
          const std::size_t at = row + std::size_t(x) * 3;
          s[at] = char(qBlue(px));
          s[at + 1] = char(qGreen(px));
          s[at + 2] = char(qRed(px));
          break;
        }
        case 32: {
          const std::size_t at = row + std::size_t(x) * 4;
          s[at] = char(qBlue(px));
          s[at + 1] = char(qGreen(px));
          s[at + 2] = char(qRed(px));
          s[at + 3] = 0;
          break;
        }
      }
    }
  }
  return s;
}

}  // namespace kv::image
