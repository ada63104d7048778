#pragma once
// Picture loading and writing. Every reader is bounded: sizes are checked
// against the bytes there are and against limits before anything is allocated,
// so truncated, huge or garbage inputs fail with a clear result and never crash.
// BMP is read and written here; PNG by libpng, JPEG by libjpeg-turbo, TIFF by
// libtiff; GIF by Qt's reader.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <QImage>

namespace kv::image {

enum class Format { unknown, bmp, png, jpeg, tiff, gif };

// The format of image bytes by their signature.
Format detect_format(std::string_view bytes);
const char* format_name(Format f);

struct Limits {
  std::size_t max_bytes = std::size_t(256) << 20;  // largest input accepted
  int max_side = 32767;                           // pixels along either side
  std::int64_t max_pixels = std::int64_t(1) << 26;  // of a picture read whole
  // The memory a decode may hold: a picture read whole holds four bytes a pixel
  // (64 Mpx in 256 MB); one scaled down while it is read (load_bytes_fitted)
  // holds a row of it and its smaller self.
  std::size_t max_decode_bytes = std::size_t(256) << 20;
};

enum class Error {
  none,
  cannot_read,      // missing, unreadable or not a regular file
  too_large,        // over the byte, side or pixel limits
  unknown_format,   // no signature this module reads
  damaged,          // truncated or inconsistent data
  unsupported,      // a valid file using a feature not read here
};

struct Loaded {
  QImage image;  // Format_ARGB32 with alpha, Format_RGB32 without; null on failure
  QSize full_size;  // the picture's own size (image's own unless it was read scaled down)
  Format format = Format::unknown;
  Error error = Error::none;
  std::string message;  // what went wrong, for logs
  bool ok() const { return error == Error::none && !image.isNull(); }
  explicit operator bool() const { return ok(); }
};

// Decodes image bytes of any format above.
Loaded load_bytes(std::string_view bytes, const Limits& limits = {});
// Reads a file (at most limits.max_bytes) and decodes it.
Loaded load_file(const std::string& path, const Limits& limits = {});

// Decodes a picture that is drawn into `box` pixels: scaled down evenly as far as
// it still covers the box on both axes (never up), averaging the pixels it
// merges; full_size keeps its own size. A PNG is scaled while it is read, so its
// size is bounded by the memory of one row and of the result, not by its pixels.
// An empty box decodes the picture whole, as load_bytes.
// smooth averages the pixels each result pixel stands for; nearest takes one of
// them, so the result holds only the picture's own colours (a transparent colour
// keyed out of it stays exact).
enum class Scaling { smooth, nearest };
Loaded load_bytes_fitted(std::string_view bytes, QSize box, Scaling scaling = Scaling::smooth,
                         const Limits& limits = {});
Loaded decode_png_fitted(std::string_view bytes, QSize box, Scaling scaling = Scaling::smooth,
                         const Limits& limits = {});

// The whole file when it is a regular file of at most max_bytes; false otherwise.
bool read_file_bounded(const std::string& path, std::size_t max_bytes, std::string& out);

// One format's decoder, for callers that know the format.
Loaded decode_bmp(std::string_view bytes, const Limits& limits = {});
Loaded decode_png(std::string_view bytes, const Limits& limits = {});
Loaded decode_jpeg(std::string_view bytes, const Limits& limits = {});
Loaded decode_tiff(std::string_view bytes, const Limits& limits = {});
Loaded decode_gif(std::string_view bytes, const Limits& limits = {});

// ---------------------------------------------------------------- writing

struct BmpOptions {
  int bits_per_pixel = 24;  // 1, 4, 8, 24 or 32
  int dpi_x = 0;            // 0 leaves the resolution fields 0
  int dpi_y = 0;
  // Colour table for 1, 4 and 8 bits, Windows RGB (0x00BBGGRR); pixels take the
  // nearest entry, without dither. Empty: depth_palette of the depth.
  std::vector<std::uint32_t> colour_table;
};

// BMP file bytes: 14-byte file header, 40-byte info header, colour table,
// bottom-up rows padded to 4 bytes. Empty on a null image or a bad depth.
std::string encode_bmp(const QImage& img, const BmpOptions& options = {});
// JPEG bytes (quality 1..100), the resolution in the JFIF header when given.
std::string encode_jpeg(const QImage& img, int quality = 90, int dpi_x = 0, int dpi_y = 0);
// One-channel JPEG bytes at quality 100 with optimised Huffman tables; each pixel
// is grey_level of its colour.
std::string encode_grey_jpeg(const QImage& img, int dpi_x = 0, int dpi_y = 0);
// TIFF bytes: 8-bit RGB (RGBA when the image has alpha), LZW compressed.
std::string encode_tiff(const QImage& img, int dpi_x = 0, int dpi_y = 0);
// TIFF bytes: 8 bits per pixel through a colour map of 256 greys (entry i is grey
// i), uncompressed; each pixel is grey_level of its colour.
std::string encode_grey_tiff(const QImage& img, int dpi_x = 0, int dpi_y = 0);

// The grey of a colour as the grey pictures take it: (306 R + 601 G + 117 B) / 1024.
inline int grey_level(QRgb c) { return (306 * qRed(c) + 601 * qGreen(c) + 117 * qBlue(c)) >> 10; }

// Pixels per metre of a resolution in dots per inch, round(dpi / 0.0254) held
// to the uint32 range; 0 for 0 or less. Every picture's resolution goes through it.
std::uint32_t pixels_per_metre(double dpi);
// The picture's resolution fields from dots per inch, held to Qt's int; a side of 0
// or less keeps its field.
void set_dots_per_inch(QImage& img, double dpi_x, double dpi_y);

// The colour tables of the bitmap depths, Windows RGB: depth 1 white and black;
// 4 the 16 colours; 8 the 256-entry table (its six low colours, three greys and
// light tones, a 236-entry colour cube, the 10 high system colours); 0 the grey
// depth, 256 greys from black. Empty for 24, 32 and any other depth.
std::vector<std::uint32_t> depth_palette(int depth);

// The file bytes of a picture in format (png by Qt's writer); empty on failure or for
// a format that is only read.
std::string encode_image(const QImage& img, Format format, int dpi_x = 0, int dpi_y = 0, int jpeg_quality = 90);

// ---------------------------------------------------------------- transforms

// Mirrors left to right and/or top to bottom.
QImage mirror(const QImage& img, bool horizontal, bool vertical);
// Turns by quarters: 90 (or -270) clockwise, -90 (or 270) counter-clockwise,
// 180 or -180 half a turn; any other value returns the image unchanged.
QImage turn(const QImage& img, int degrees);

}  // namespace kv::image
