/*
 * Turns untrusted image bytes or a file into a bounded picture, and pictures back into file bytes.
 * A file passes a size check and a bounded read, and its bytes then go to the decoder their
 * signature picks. GIF is decoded here through Qt, after a walk over its blocks. A load for a box
 * hands PNG to a decoder that scales while reading; the other formats are decoded whole and then
 * shrunk. A failed load comes back as a result with an error code, and no state is kept between
 * calls.
 */
#include "platform/image/image.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QImageWriter>
#include <QTransform>


#include "platform/image/internal.h"

namespace kv::image {

using detail::fail;

namespace detail {
// An alpha channel counts only if some pixel uses it: the scan stops at the first alpha below 255,
// and a picture without one becomes RGB32.
QImage normalised(const QImage& img) {
  if (img.isNull()) return img;
  if (img.hasAlphaChannel()) {
    QImage a = img.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < a.height(); ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(a.constScanLine(y));
      for (int x = 0; x < a.width(); ++x)
        if (qAlpha(line[x]) != 255) return a;
    }
    // Opaque ARGB32 pixels are RGB32 pixels bit for bit: no second copy.
    a.reinterpretAsFormat(QImage::Format_RGB32);
    return a;
  }
  return img.convertToFormat(QImage::Format_RGB32);
}

QSize covering_size(QSize full, QSize box) {
  // Even scaling covers the box once one side reaches the box's: a box side at
  // least the picture's leaves it as it is.
  if (full.isEmpty() || box.isEmpty() || box.width() >= full.width() || box.height() >= full.height())
    return full;
  // The larger ratio makes both sides reach the box. A 200x100 picture in a 50x50 box has ratios
  // 0.25 and 0.5, so it becomes 100x50, not 50x25.
  const double f = std::max(double(box.width()) / full.width(), double(box.height()) / full.height());
  // Rounding up keeps a side from ending a fraction short of the box; the clamp keeps a very thin
  // picture at least one pixel thick.
  const auto side = [f](int n) { return std::clamp(int(std::ceil(n * f)), 1, n); };
  return QSize(side(full.width()), side(full.height()));
}

Loaded fitted(Loaded loaded, QSize box, Scaling scaling) {
  if (!loaded.ok()) return loaded;
  // Taken before scaling, because the image is replaced below and its own size would be lost.
  loaded.full_size = loaded.image.size();
  const QSize size = covering_size(loaded.full_size, box);
  // The target size already has the right proportions, so Qt must not adjust it again. Scaling can
  // change the pixel format, hence the second normalising.
  if (size != loaded.full_size)
    loaded.image = normalised(loaded.image.scaled(
        size, Qt::IgnoreAspectRatio, scaling == Scaling::smooth ? Qt::SmoothTransformation : Qt::FastTransformation));
  return loaded;
}
}  // namespace detail

Format detect_format(std::string_view b) {
  // substr clips at the end of the input, so bytes shorter than a signature compare unequal and
  // need no length check.
  auto starts = [&b](std::string_view sig) { return b.substr(0, sig.size()) == sig; };
  if (starts("BM")) return Format::bmp;
  if (starts(std::string_view("\x89PNG\r\n\x1a\n", 8))) return Format::png;
  if (starts("\xFF\xD8\xFF")) return Format::jpeg;
  // The explicit length keeps the zero byte in the signature; a plain literal would end there and
  // "MM" alone would match. The "+" forms are BigTIFF.
  if (starts(std::string_view("II*\0", 4)) || starts(std::string_view("MM\0*", 4)) ||
      starts(std::string_view("II+\0", 4)) || starts(std::string_view("MM\0+", 4)))
    return Format::tiff;
  if (starts("GIF87a") || starts("GIF89a")) return Format::gif;
  return Format::unknown;
}

const char* format_name(Format f) {
  switch (f) {
    case Format::bmp: return "bmp";
    case Format::png: return "png";
    case Format::jpeg: return "jpeg";
    case Format::tiff: return "tiff";
    case Format::gif: return "gif";
    case Format::unknown: break;
  }
  return "unknown";
}

Loaded load_bytes(std::string_view bytes, const Limits& limits) {
  if (bytes.size() > limits.max_bytes) return fail(Format::unknown, Error::too_large, "input too large");
  switch (detect_format(bytes)) {
    case Format::bmp: return decode_bmp(bytes, limits);
    case Format::png: return decode_png(bytes, limits);
    case Format::jpeg: return decode_jpeg(bytes, limits);
    case Format::tiff: return decode_tiff(bytes, limits);
    case Format::gif: return decode_gif(bytes, limits);
    case Format::unknown: break;
  }
  return fail(Format::unknown, Error::unknown_format, bytes.empty() ? "no bytes" : "unknown format");
}

Loaded load_bytes_fitted(std::string_view bytes, QSize box, Scaling scaling, const Limits& limits) {
  // Repeated from load_bytes because the PNG branch below does not pass through it.
  if (bytes.size() > limits.max_bytes) return fail(Format::unknown, Error::too_large, "input too large");
  if (!box.isEmpty() && detect_format(bytes) == Format::png) return decode_png_fitted(bytes, box, scaling, limits);
  return detail::fitted(load_bytes(bytes, limits), box, scaling);
}

bool read_file_bounded(const std::string& path, std::size_t max_bytes, std::string& out) {
  out.clear();
  std::error_code ec;
  if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return false;
  const auto size = std::filesystem::file_size(path, ec);
  // A file that grows after this check still cannot exceed the bound, since the read below asks
  // for this size and no more.
  if (ec || size > max_bytes) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.resize(std::size_t(size));
  in.read(out.data(), std::streamsize(size));
  // A file that shrank while being read gives what was there.
  out.resize(std::size_t(in.gcount()));
  // A short read sets the eof and fail bits but not the bad bit, so it still counts as success
  // here.
  return !in.bad();
}

Loaded load_file(const std::string& path, const Limits& limits) {
  std::error_code ec;
  // Checked ahead of the read so that an oversized file reports too_large; read_file_bounded
  // returns a plain false, which would become cannot_read.
  if (!path.empty() && std::filesystem::is_regular_file(path, ec)) {
    const auto size = std::filesystem::file_size(path, ec);
    if (!ec && size > limits.max_bytes) return fail(Format::unknown, Error::too_large, "file too large");
  }
  std::string bytes;
  if (!read_file_bounded(path, limits.max_bytes, bytes))
    return fail(Format::unknown, Error::cannot_read, "cannot read " + path);
  return load_bytes(bytes, limits);
}

namespace {

// True when the first picture of a GIF is complete: Qt's reader gives a partly
// drawn frame for a cut file without reporting it.
bool gif_first_frame_complete(std::string_view b) {
  // Goes through uint8_t because a signed char of 0x80 or more would turn into a huge size.
  const auto u8 = [&b](std::size_t at) { return std::size_t(std::uint8_t(b[at])); };
  // Six signature bytes and the seven-byte logical screen descriptor.
  std::size_t at = 13;
  if (b.size() < at) return false;
  // Bit 7 announces a global colour table of 2^(n+1) three-byte entries, n being the low three
  // bits. Flags of 0xF7 give 768 bytes, so the blocks start at 781. A table running past the end
  // leaves the loop unentered and the result false.
  if (u8(10) & 0x80) at += 3 * (std::size_t(1) << ((u8(10) & 0x07) + 1));
  // Skips data sub-blocks; false when the terminator is missing.
  const auto skip_blocks = [&](std::size_t& p) {
    while (p < b.size()) {
      const std::size_t n = u8(p);
      ++p;
      if (n == 0) return true;
      // p never exceeds the size here, so the subtraction cannot wrap, whereas a sum would need
      // its own check.
      if (n > b.size() - p) return false;
      p += n;
    }
    return false;
  };
  while (at < b.size()) {
    const std::size_t tag = u8(at++);
    if (tag == 0x21) {  // extension: label, then sub-blocks
      if (at >= b.size()) return false;
      ++at;
      if (!skip_blocks(at)) return false;
    } else if (tag == 0x2C) {  // image descriptor
      // Nine descriptor bytes follow the tag, with the flags last, and at least one more byte must
      // come after them.
      if (b.size() - at < 10) return false;
      const std::size_t flags = u8(at + 8);
      at += 9;
      if (flags & 0x80) {
        const std::size_t table = 3 * (std::size_t(1) << ((flags & 0x07) + 1));
        if (table > b.size() - at) return false;
        at += table;
      }
      if (at >= b.size()) return false;
      ++at;  // LZW minimum code size
      // The answer rests on the first picture's data chain reaching its zero-length block; later
      // frames are not looked at.
      return skip_blocks(at);
    } else {
      return false;  // the trailer or junk before any picture
    }
  }
  return false;
}

}  // namespace

// The 13-byte check comes first because the screen size is read from offsets 6 to 9. The signature
// is tested again since callers may come here without load_bytes.
Loaded decode_gif(std::string_view bytes, const Limits& limits) {
  if (bytes.size() < 13 || detect_format(bytes) != Format::gif)
    return fail(Format::gif, Error::damaged, "not a GIF");
  const auto u16 = [&bytes](std::size_t at) {
    return int(std::uint8_t(bytes[at])) | (int(std::uint8_t(bytes[at + 1])) << 8);
  };
  // The logical screen size bounds the frame the reader allocates.
  if (!detail::within_limits(u16(6), u16(8), limits))
    return fail(Format::gif, u16(6) == 0 || u16(8) == 0 ? Error::damaged : Error::too_large,
                "GIF size out of range");
  if (!gif_first_frame_complete(bytes)) return fail(Format::gif, Error::damaged, "GIF truncated");
  QByteArray data(bytes.data(), qsizetype(bytes.size()));
  // The buffer reads from data and the reader from the buffer, so both must outlive the reader;
  // the order of declaration ensures it.
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "gif");
  // Qt counts this limit in megabytes and takes 0 as no limit, so one is added: 2^26 pixels give
  // 257, 2^18 give 2. The cap keeps the value within int.
  reader.setAllocationLimit(int(std::min<std::int64_t>(limits.max_pixels * 4 / (1 << 20) + 1, 1 << 20)));
  const QSize size = reader.size();
  if (size.isValid() && !detail::within_limits(size.width(), size.height(), limits))
    return fail(Format::gif, Error::too_large, "GIF frame too large");
  QImage img;
  if (!reader.read(&img) || img.isNull())
    return fail(Format::gif, Error::damaged, reader.errorString().toStdString());
  Loaded r;
  r.format = Format::gif;
  r.image = detail::normalised(img);
  return r;
}

std::string encode_image(const QImage& img, Format format, int dpi_x, int dpi_y, int jpeg_quality) {
  if (img.isNull()) return {};
  std::string bytes;
  switch (format) {
    case Format::bmp: {
      BmpOptions o;
      o.dpi_x = dpi_x;
      o.dpi_y = dpi_y;
      bytes = encode_bmp(img, o);
      break;
    }
    case Format::jpeg: bytes = encode_jpeg(img, jpeg_quality, dpi_x, dpi_y); break;
    case Format::tiff: bytes = encode_tiff(img, dpi_x, dpi_y); break;
    case Format::png: {
      // The resolution is set on a copy, so the caller's picture keeps its own fields.
      QImage copy = img;
      set_dots_per_inch(copy, dpi_x, dpi_y);
      QByteArray data;
      QBuffer buffer(&data);
      buffer.open(QIODevice::WriteOnly);
      QImageWriter writer(&buffer, "png");
      if (!writer.write(copy)) return {};
      bytes.assign(data.constData(), std::size_t(data.size()));
      break;
    }
    // GIF and unknown end here; callers take the empty string as failure.
    default: return {};
  }
  return bytes;
}

QImage mirror(const QImage& img, bool horizontal, bool vertical) {
  if (img.isNull() || (!horizontal && !vertical)) return img;
  return img.mirrored(horizontal, vertical);
}

QImage turn(const QImage& img, int degrees) {
  if (img.isNull()) return img;
  // Counted clockwise, so a quarter turn to the left becomes three to the right.
  int quarters = 0;
  switch (degrees) {
    case 90: case -270: quarters = 1; break;
    case 180: case -180: quarters = 2; break;
    case -90: case 270: quarters = 3; break;
    default: return img;
  }
  QTransform t;
  t.rotate(90.0 * quarters);  // clockwise on a y-down picture
  // Quarter turns map pixels one to one, so the fast mode keeps exact colours without blending.
  return img.transformed(t, Qt::FastTransformation);
}

}  // namespace kv::image
