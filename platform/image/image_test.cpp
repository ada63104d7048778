/*
 * Checks picture loading, writing and transforms on small pictures built in memory. Helpers encode
 * them with the module's own encoders, with Qt's writer, or byte by byte for GIF and for BMP
 * variants the encoder does not produce; the bytes then go back through the loaders, and pixels,
 * formats, resolutions or error codes are compared. Other tests cut, corrupt or oversize the same
 * kinds of input. The file test and the grey TIFF test write to temporary folders, and the latter
 * also runs the tiffinfo tool.
 */
#include "platform/image/image.h"
#include "platform/gdi/gui_test_env.h"
#include "platform/profile/profile.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <random>

namespace kv::image {
namespace {

// Initialising a namespace-scope constant registers the environment before the tests run.
// Googletest takes ownership of the object, so nothing here deletes it.
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new kv::gdi::testing::GuiEnvironment);

// Files are written as the exports write them.
bool save_bytes(const std::string& path, std::string_view bytes) {
  return profile::write_file_atomic(path, bytes, nullptr, {0666, true});
}
// A failed encode gives no bytes and returns before anything is written, so an existing file at
// the path stays as it was.
bool save_image(const QImage& img, const std::string& path, Format format, int dpi_x = 0, int dpi_y = 0) {
  const std::string bytes = encode_image(img, format, dpi_x, dpi_y);
  return !bytes.empty() && save_bytes(path, bytes);
}

// A small picture with distinct corners: red top-left, blue top-right,
// green bottom-left, white bottom-right, grey elsewhere.
QImage sample(int w = 13, int h = 7) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(qRgb(128, 128, 128));
  // The corners are set in turn, so on a side of one pixel a later colour would replace an earlier
  // one; callers pass at least 2 for both sides.
  img.setPixel(0, 0, qRgb(255, 0, 0));
  img.setPixel(w - 1, 0, qRgb(0, 0, 255));
  img.setPixel(0, h - 1, qRgb(0, 255, 0));
  img.setPixel(w - 1, h - 1, qRgb(255, 255, 255));
  return img;
}

// Flat colour blocks survive JPEG well enough to check positions.
QImage blocks() {
  QImage img(32, 16, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  // The edges lie on multiples of 8, the JPEG block size, so no 8x8 block of brightness values
  // holds two colours.
  p.fillRect(0, 0, 16, 8, QColor(255, 0, 0));
  p.fillRect(16, 8, 16, 8, QColor(0, 0, 255));
  return img;
}

// Gives the loaders files made by a separate writer, so that a mistake shared by this module's
// encoder and decoder cannot hide.
std::string qt_encode(const QImage& img, const char* format) {
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  // EXPECT and not ASSERT, because the fatal form returns void and cannot be used in a function
  // that returns a string.
  EXPECT_TRUE(writer.write(img)) << format;
  return std::string(data.constData(), std::size_t(data.size()));
}

// An uncompressed GIF: 8-bit codes are written with a clear code often enough
// that the code width stays 9 bits.
std::string gif_of(const QImage& src) {
  const QImage img = src.convertToFormat(QImage::Format_RGB32);
  std::vector<QRgb> palette;
  std::vector<std::uint8_t> idx;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      // Alpha is masked off so that a colour is compared by its RGB alone and gets one palette
      // entry.
      const QRgb c = img.pixel(x, y) & 0xFFFFFF;
      auto it = std::find(palette.begin(), palette.end(), c);
      // push_back may move the storage and invalidate the iterator, so it is taken afresh from the
      // end.
      if (it == palette.end()) palette.push_back(c), it = palette.end() - 1;
      idx.push_back(std::uint8_t(it - palette.begin()));
    }
  // Filled up to the 256 entries the header announces. Indexes are stored in one byte, so the
  // source must hold at most 256 colours.
  palette.resize(256, 0);
  std::string g = "GIF89a";
  auto u16 = [&g](int v) { g += char(v & 0xFF), g += char((v >> 8) & 0xFF); };
  u16(img.width());
  u16(img.height());
  g += char(0xF7);  // global table of 256 entries
  g += '\0';
  g += '\0';
  for (QRgb c : palette) g += char(qRed(c)), g += char(qGreen(c)), g += char(qBlue(c));
  g += ',';
  // The frame starts at the origin and covers the whole logical screen.
  u16(0), u16(0), u16(img.width()), u16(img.height());
  g += '\0';
  g += char(8);  // minimum code size
  std::string data;
  // Codes are packed from the low bit up. The clear code 256 fills nine bits: a zero byte goes
  // out, and one set bit waits in acc for the next code.
  std::uint32_t acc = 0;
  int bits = 0;
  auto code = [&](int c) {
    acc |= std::uint32_t(c) << bits;
    bits += 9;
    while (bits >= 8) data += char(acc & 0xFF), acc >>= 8, bits -= 8;
  };
  for (std::size_t i = 0; i < idx.size(); ++i) {
    // After a clear the decoder's table stands at 258 and gains one entry for each code but the
    // first. 254 codes bring it to 511, just short of the 512 where codes would grow to ten bits.
    if (i % 254 == 0) code(256);
    code(idx[i]);
  }
  // 257 is the end code; the bits left over are then flushed as one last byte.
  code(257);
  if (bits) data += char(acc & 0xFF);
  // A sub-block's length is a single byte, so the data is cut into pieces of at most 255. The zero
  // after the loop ends the chain, and the loader refuses a GIF without it.
  for (std::size_t i = 0; i < data.size(); i += 255) {
    const std::size_t n = std::min<std::size_t>(255, data.size() - i);
    g += char(n);
    g += data.substr(i, n);
  }
  g += '\0';
  g += ';';
  return g;
}

// Sizes are compared first because pixel reads must stay inside both pictures. Differences are
// counted so that a bad decode gives one message and not one per pixel. Alpha is ignored.
void expect_same_pixels(const QImage& a, const QImage& b, const char* what) {
  ASSERT_EQ(a.size(), b.size()) << what;
  int wrong = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if ((a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF)) ++wrong;
  EXPECT_EQ(wrong, 0) << what;
}

// Each channel is compared separately and alpha is left out. The default tolerance leaves room for
// JPEG loss.
bool near(QRgb a, QRgb b, int tol = 40) {
  return std::abs(qRed(a) - qRed(b)) <= tol && std::abs(qGreen(a) - qGreen(b)) <= tol &&
         std::abs(qBlue(a) - qBlue(b)) <= tol;
}

TEST(Detect, Signatures) {
  struct Case {
    std::string bytes;
    Format format;
  };
  // The TIFF strings carry a length because they contain a zero byte. The empty string and "B"
  // check that input shorter than a signature does not match on its beginning.
  const Case cases[] = {
      {"BM....", Format::bmp},
      {std::string("\x89PNG\r\n\x1a\n", 8), Format::png},
      {"\xFF\xD8\xFF\xE0", Format::jpeg},
      {std::string("II*\0", 4), Format::tiff},
      {std::string("MM\0*", 4), Format::tiff},
      {"GIF89a", Format::gif},
      {"GIF87a", Format::gif},
      {"", Format::unknown},
      {"B", Format::unknown},
      {"<svg>", Format::unknown},
  };
  for (const Case& c : cases) EXPECT_EQ(detect_format(c.bytes), c.format) << c.bytes;
}

TEST(Load, LosslessFormatsRoundTripExactly) {
  // Thirteen pixels take 39 bytes at 24 bits, so the BMP rows need a padding byte, and a wrong
  // stride would shift the rows.
  const QImage img = sample();
  struct Case {
    const char* what;
    std::string bytes;
    Format format;
  };
  // The ARGB32 case has alpha 255 throughout, so it must still load as RGB32. The indexed case
  // stays exact because the sample has only five colours.
  const Case cases[] = {
      {"bmp 24", encode_bmp(img), Format::bmp},
      {"bmp 32", encode_bmp(img, BmpOptions{32, 96, 96, {}}), Format::bmp},
      {"png (Qt)", qt_encode(img, "png"), Format::png},
      {"png with alpha (Qt)", qt_encode(img.convertToFormat(QImage::Format_ARGB32), "png"), Format::png},
      {"png grey palette (Qt)", qt_encode(img.convertToFormat(QImage::Format_Indexed8), "png"), Format::png},
      {"tiff", encode_tiff(img), Format::tiff},
      {"gif", gif_of(img), Format::gif},
  };
  for (const Case& c : cases) {
    const Loaded r = load_bytes(c.bytes);
    ASSERT_TRUE(r.ok()) << c.what << ": " << r.message;
    EXPECT_EQ(r.format, c.format) << c.what;
    EXPECT_EQ(r.image.format(), QImage::Format_RGB32) << c.what;  // opaque pictures come out opaque
    expect_same_pixels(r.image, img, c.what);
  }
}

TEST(Load, JpegRoundTripKeepsColoursAndResolution) {
  const std::string bytes = encode_jpeg(blocks(), 95, 300, 300);
  ASSERT_FALSE(bytes.empty());
  const Loaded r = load_bytes(bytes);
  ASSERT_TRUE(r.ok()) << r.message;
  EXPECT_EQ(r.image.size(), QSize(32, 16));
  // The points lie well inside their blocks, away from edges where compression mixes colours.
  EXPECT_TRUE(near(r.image.pixel(4, 4), qRgb(255, 0, 0)));
  EXPECT_TRUE(near(r.image.pixel(28, 12), qRgb(0, 0, 255)));
  EXPECT_TRUE(near(r.image.pixel(28, 4), qRgb(255, 255, 255)));
  // 300 / 0.0254 is 11811.02, rounded to 11811.
  EXPECT_EQ(r.image.dotsPerMeterX(), 11811);
}

// Every route takes one rounding: whole and fractional resolutions, a side of 0 or
// less keeps its field, and a resolution past Qt's int is held there.
TEST(Resolution, DotsPerInchAsPixelsPerMetre) {
  // 72 dpi is 2834.6 pixels per metre and rounds up to 2835; 0.5 dpi is 19.7 and becomes 20. The
  // last case is far beyond uint32 and is held at its maximum.
  const std::pair<double, std::uint32_t> cases[] = {
      {72, 2835}, {300, 11811}, {0.5, 20}, {118.11, 4650}, {0, 0}, {-5, 0}, {1e300, 4294967295u}};
  for (const auto& [dpi, ppm] : cases) EXPECT_EQ(pixels_per_metre(dpi), ppm) << dpi;
  QImage img(2, 2, QImage::Format_RGB32);
  // A value other than 0 makes a kept field distinguishable from one that was cleared.
  img.setDotsPerMeterX(1000);
  img.setDotsPerMeterY(1000);
  set_dots_per_inch(img, 0, 600);
  EXPECT_EQ(img.dotsPerMeterX(), 1000);
  EXPECT_EQ(img.dotsPerMeterY(), 23622);
  // 1e12 dpi exceeds even the uint32 range, so the value must be held a second time to fit Qt's
  // signed field.
  set_dots_per_inch(img, 1e12, -1);
  EXPECT_EQ(img.dotsPerMeterX(), 2147483647);
  EXPECT_EQ(img.dotsPerMeterY(), 23622);
}

TEST(Load, AlphaSurvivesPngAndTiff) {
  QImage img(4, 4, QImage::Format_ARGB32);
  img.fill(qRgba(255, 0, 0, 255));
  img.setPixel(1, 1, qRgba(0, 0, 255, 0));
  img.setPixel(2, 2, qRgba(0, 255, 0, 128));
  for (const std::string& bytes : {qt_encode(img, "png"), encode_tiff(img)}) {
    const Loaded r = load_bytes(bytes);
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(r.image.format(), QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(r.image.pixel(1, 1)), 0);
    EXPECT_EQ(qAlpha(r.image.pixel(2, 2)), 128);
    // A colour may be rounded if it is multiplied by its alpha and divided again, hence the
    // tolerance of 2. For the fully transparent pixel only the alpha is checked, since its colour
    // can be lost that way.
    EXPECT_TRUE(near(r.image.pixel(2, 2), qRgba(0, 255, 0, 128), 2));
    EXPECT_EQ(r.image.pixel(0, 0), qRgba(255, 0, 0, 255));
  }
}

TEST(Bmp, HeaderFieldsFollowTheDibLayout) {
  // Different resolutions for the two axes would reveal swapped fields.
  const std::string b = encode_bmp(sample(5, 3), BmpOptions{24, 96, 300, {}});
  auto u32 = [&b](std::size_t at) {
    return std::uint32_t(std::uint8_t(b[at])) | (std::uint32_t(std::uint8_t(b[at + 1])) << 8) |
           (std::uint32_t(std::uint8_t(b[at + 2])) << 16) | (std::uint32_t(std::uint8_t(b[at + 3])) << 24);
  };
  const std::size_t stride = 16;  // 5 * 3 = 15 bytes padded to 16
  EXPECT_EQ(b.size(), 54 + stride * 3);
  EXPECT_EQ(u32(2), b.size());
  // The pixels start after the 14-byte file header and the 40-byte info header, as 24 bits need no
  // colour table.
  EXPECT_EQ(u32(10), 54u);
  EXPECT_EQ(u32(14), 40u);
  EXPECT_EQ(u32(18), 5u);
  EXPECT_EQ(u32(22), 3u);  // positive: bottom row first
  EXPECT_EQ(u32(34), stride * 3);
  // 96 / 0.0254 is 3779.5, which rounds up.
  EXPECT_EQ(u32(38), 3780u);
  EXPECT_EQ(u32(42), 11811u);
  EXPECT_EQ(u32(46), 0u);
  // The first stored row is the bottom one: green at its left, as blue, green, red.
  EXPECT_EQ(std::uint8_t(b[54]), 0);
  EXPECT_EQ(std::uint8_t(b[55]), 255);
  EXPECT_EQ(std::uint8_t(b[56]), 0);

  // Resolutions of the export dialog.
  struct Dpi { int dpi; std::uint32_t ppm; };
  // Three bytes are enough to compare here, as the largest value, 28346, is far below 2^24.
  for (const Dpi& d : {Dpi{72, 2835}, Dpi{203, 7992}, Dpi{600, 23622}, Dpi{720, 28346}, Dpi{0, 0}}) {
    const std::string e = encode_bmp(sample(2, 2), BmpOptions{24, d.dpi, d.dpi, {}});
    EXPECT_EQ(std::uint32_t(std::uint8_t(e[38])) | (std::uint32_t(std::uint8_t(e[39])) << 8) |
                  (std::uint32_t(std::uint8_t(e[40])) << 16),
              d.ppm) << d.dpi;
  }
  // Transparent parts are written over white.
  QImage clear(2, 1, QImage::Format_ARGB32);
  // The hidden colour is black, so a white result proves that the pixel was blended over white and
  // did not merely lose its alpha.
  clear.fill(qRgba(0, 0, 0, 0));
  clear.setPixel(1, 0, qRgba(255, 0, 0, 255));
  const Loaded back = load_bytes(encode_bmp(clear));
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back.image.pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(back.image.pixel(1, 0) & 0xFFFFFF, 0xFF0000u);
  // 16 bits is not a depth the encoder offers, and it answers with empty bytes, as it does for a
  // null picture.
  EXPECT_TRUE(encode_bmp(sample(), BmpOptions{16, 0, 0, {}}).empty());
  EXPECT_TRUE(encode_bmp(QImage()).empty());
}

TEST(Bmp, PalettedDepthsWriteAndReadBack) {
  // Nine pixels spill into a second byte at 1 bit and a fifth at 4 bits, so the mark at x = 8
  // tests the partly filled last byte.
  QImage img(9, 3, QImage::Format_RGB32);
  img.fill(Qt::white);
  img.setPixel(0, 0, qRgb(0, 0, 0));
  img.setPixel(8, 2, qRgb(0, 0, 0));
  img.setPixel(4, 1, qRgb(20, 20, 20));  // nearest to black
  for (int bpp : {1, 4, 8}) {
    const std::string b = encode_bmp(img, BmpOptions{bpp, 0, 0, {}});
    // Four bytes for each of 2^bpp entries: 8, 64 and 1024 bytes.
    const std::size_t palette = std::size_t(4) << bpp;
    // Rows round up to whole 32-bit words: 9 pixels take 4 bytes at 1 bit, 8 at 4 bits and 12 at 8
    // bits.
    const std::size_t stride = ((9 * std::size_t(bpp) + 31) / 32) * 4;
    EXPECT_EQ(b.size(), 54 + palette + stride * 3) << bpp;
    const Loaded r = load_bytes(b);
    ASSERT_TRUE(r.ok()) << bpp << ": " << r.message;
    EXPECT_EQ(r.image.pixel(0, 0) & 0xFFFFFF, 0u) << bpp;
    EXPECT_EQ(r.image.pixel(8, 2) & 0xFFFFFF, 0u) << bpp;
    EXPECT_EQ(r.image.pixel(1, 0) & 0xFFFFFF, 0xFFFFFFu) << bpp;
    // The default tables hold no dark grey: the nearest entry is black.
    EXPECT_TRUE(near(r.image.pixel(4, 1), qRgb(20, 20, 20), 30)) << bpp;
  }
  // The grey table keeps the grey itself.
  const Loaded grey = load_bytes(encode_bmp(img, BmpOptions{8, 0, 0, depth_palette(0)}));
  ASSERT_TRUE(grey.ok());
  EXPECT_TRUE(near(grey.image.pixel(4, 1), qRgb(20, 20, 20), 1));
  // A caller's colour table, Windows RGB.
  const std::string red_table = encode_bmp(img, BmpOptions{1, 0, 0, {0x0000FF, 0xFFFFFF}});
  // In the table's byte order 0x0000FF is red. Black lies nearer to it than to white, so it is
  // stored as entry 0 and reads back as red, which is 0xFF0000 in Qt's order.
  EXPECT_EQ(load_bytes(red_table).image.pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
}

// Hand-made BMP files for the variants we do not write.
std::string bmp_file(int w, int h, int bpp, std::uint32_t compression, const std::string& table,
                     const std::string& pixels, const std::string& masks = {}) {
  // Fields not set below, such as the image size and the resolution, stay 0.
  std::string s(54, '\0');
  auto put = [&s](std::size_t at, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) s[at + std::size_t(i)] = char((v >> (8 * i)) & 0xFF);
  };
  s[0] = 'B';
  s[1] = 'M';
  // The masks stand between the header and the colour table, and the pixel offset has to count
  // both. The 5-6-5 case has 12 bytes of masks and no table, so its pixels start at 66.
  const std::size_t off = 54 + masks.size() + table.size();
  put(2, std::uint32_t(off + pixels.size()), 4);
  put(10, std::uint32_t(off), 4);
  put(14, 40, 4);
  put(18, std::uint32_t(w), 4);
  // A negative height is stored as its two's complement, which marks the rows as top-down.
  put(22, std::uint32_t(h), 4);
  put(26, 1, 2);
  put(28, std::uint32_t(bpp), 2);
  put(30, compression, 4);
  put(46, std::uint32_t(table.size() / 4), 4);
  return s + masks + table + pixels;
}

std::string le32(std::uint32_t v) {
  return std::string{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
}

TEST(Bmp, ReadsTopDownRunLengthAndBitFields) {
  // Entries are stored blue, green, red and a spare byte. The lengths are needed because the
  // literals contain zeros.
  const std::string two = std::string("\0\0\xFF\0", 4) + std::string("\xFF\0\0\0", 4);  // red, blue
  // Top-down 8-bit 2x2: first stored row is the top.
  {
    // Each two-pixel row is padded to four bytes: indexes 0 1, then 1 0.
    const std::string px = std::string("\0\1\0\0", 4) + std::string("\1\0\0\0", 4);
    const Loaded r = load_bytes(bmp_file(2, -2, 8, 0, two, px));
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(r.image.pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(r.image.pixel(1, 0) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(r.image.pixel(0, 1) & 0xFFFFFF, 0x0000FFu);
  }
  // RLE8 4x2: bottom row "0 0 1 1" as two runs, top row an absolute run of 3 then end.
  {
    // The first part is two pixels of index 0, two of index 1 and an end of line. The second is an
    // absolute run of three indexes 1 0 1 with a byte to make its length even, then the
    // end-of-bitmap code. The fourth pixel of the top row is never set, so it is not checked.
    const std::string rle = std::string("\2\0\2\1\0\0", 6) + std::string("\0\3\1\0\1\0\0\1", 8);
    const Loaded r = load_bytes(bmp_file(4, 2, 8, 1, two, rle));
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(r.image.pixel(0, 1) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(r.image.pixel(3, 1) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(r.image.pixel(0, 0) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(r.image.pixel(1, 0) & 0xFFFFFF, 0xFF0000u);
    // Runs longer than the row and deltas off the picture are cut, not written.
    const std::string wild = std::string("\xFF\1\0\2\xFF\xFF\xFF\1", 8);
    // This data also stops without an end-of-bitmap code, and the load still has to succeed.
    EXPECT_TRUE(load_bytes(bmp_file(4, 2, 8, 1, two, wild)).ok());
  }
  // 16-bit bit fields 5-6-5.
  {
    const std::string masks = le32(0xF800) + le32(0x07E0) + le32(0x001F);
    // Pixels are 16-bit words with the low byte first, so 00 F8 is 0xF800. The full five-bit value
    // 31 must widen to 255, not to 248.
    const std::string px = std::string("\x00\xF8\x1F\x00", 4);  // red, blue
    const Loaded r = load_bytes(bmp_file(2, 1, 16, 3, "", px, masks));
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(r.image.pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(r.image.pixel(1, 0) & 0xFFFFFF, 0x0000FFu);
  }
  // Palette indexes beyond the table read as black instead of reading past it.
  {
    const Loaded r = load_bytes(bmp_file(2, 1, 8, 0, two, std::string("\x07\x01\0\0", 4)));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.image.pixel(0, 0) & 0xFFFFFF, 0u);
  }
}

TEST(Damaged, BadBmpHeadersFailCleanly) {
  const std::string good = encode_bmp(sample());
  // Overwrites four bytes of a sound file, so each case differs from it in one place. The depth
  // field is only two bytes, so that patch also writes zeros over the low half of the compression
  // field, which keeps its value.
  auto patched = [&good](std::size_t at, std::uint32_t v) {
    std::string s = good;
    const std::string b = le32(v);
    s.replace(at, 4, b);
    return s;
  };
  struct Case {
    const char* what;
    std::string bytes;
    Error error;
  };
  // A width that is merely too big is too_large, while values no picture can have are damaged.
  // Compression 4 means an embedded JPEG, which the format allows but this loader does not read.
  const Case cases[] = {
      {"huge width", patched(18, 1000000000), Error::too_large},
      {"negative width", patched(18, std::uint32_t(-5)), Error::damaged},
      {"zero height", patched(22, 0), Error::damaged},
      {"header size 7", patched(14, 7), Error::damaged},
      {"pixels past the end", patched(10, 0x7FFFFFF0), Error::damaged},
      {"odd depth", patched(28, 0x00000007), Error::damaged},
      {"jpeg inside", patched(30, 4), Error::unsupported},
      {"only the magic", "BM", Error::damaged},
  };
  for (const Case& c : cases) {
    const Loaded r = load_bytes(c.bytes);
    EXPECT_FALSE(r.ok()) << c.what;
    EXPECT_EQ(r.error, c.error) << c.what << ": " << r.message;
    EXPECT_TRUE(r.image.isNull()) << c.what;
  }
}

TEST(Damaged, TruncatedFilesOfEveryFormatFail) {
  const QImage img = blocks();
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"bmp", encode_bmp(img)},
      {"png", qt_encode(img, "png")},
      {"jpeg", encode_jpeg(img, 90)},
      {"tiff", encode_tiff(img)},
      {"gif", gif_of(img)},
  };
  for (const Case& c : cases) {
    // The whole file must load first, otherwise a failure after cutting would prove nothing.
    ASSERT_TRUE(load_bytes(c.bytes).ok()) << c.what;
    for (double keep : {0.0, 0.05, 0.3, 0.6, 0.9}) {
      // Depending on the share kept, the cut falls in the signature, the header or the pixels. Of
      // the 1590 BMP bytes, 0.05 keeps 79: both headers and a piece of the first row. The error
      // code varies with that, so it is only required not to be none.
      const std::string cut = c.bytes.substr(0, std::size_t(double(c.bytes.size()) * keep));
      const Loaded r = load_bytes(cut);
      EXPECT_FALSE(r.ok()) << c.what << " cut to " << keep;
      EXPECT_NE(r.error, Error::none) << c.what << " cut to " << keep;
    }
  }
}

TEST(Damaged, GarbageAndFlippedBytesNeverCrash) {
  const QImage img = blocks();
  const std::string files[] = {encode_bmp(img), qt_encode(img, "png"), encode_jpeg(img, 80),
                               encode_tiff(img), gif_of(img), encode_bmp(img, BmpOptions{4, 0, 0, {}})};
  // The fixed seed repeats the same sequence on each run, so a failure can be reproduced.
  std::mt19937 rng(7);
  for (const std::string& f : files) {
    for (int i = 0; i < 150; ++i) {
      std::string s = f;
      const int flips = 1 + int(rng() % 8);
      for (int k = 0; k < flips; ++k) s[rng() % s.size()] = char(rng() & 0xFF);
      const Loaded r = load_bytes(s);
      // A changed byte may do no harm, so success is allowed too. What must hold is that a picture
      // is present exactly when the load succeeded.
      if (r.ok()) {
        EXPECT_FALSE(r.image.isNull());
      } else {
        EXPECT_TRUE(r.image.isNull());
      }
    }
  }
  // Signatures followed by junk.
  for (const char* sig : {"BM", "\x89PNG\r\n\x1a\n", "\xFF\xD8\xFF", "II*", "GIF89a"}) {
    std::string s = sig;
    // The literal in the list ends at its first zero, so the fourth byte of the TIFF signature has
    // to be added here.
    if (s == "II*") s.push_back('\0');
    for (int i = 0; i < 64; ++i) s += char(rng() & 0xFF);
    EXPECT_FALSE(load_bytes(s).ok()) << sig;
  }
  EXPECT_EQ(load_bytes("").error, Error::unknown_format);
  EXPECT_EQ(load_bytes("hello").error, Error::unknown_format);
}

TEST(Limits, DeclaredSizesAreCheckedBeforeDecoding) {
  const QImage img = sample(200, 10);
  Limits small;
  // Only the width of 200 breaks this limit; the height of 10 stays within it.
  small.max_side = 100;
  for (const std::string& bytes : {encode_bmp(img), qt_encode(img, "png"), encode_jpeg(img),
                                   encode_tiff(img), gif_of(img)}) {
    const Loaded r = load_bytes(bytes, small);
    EXPECT_EQ(r.error, Error::too_large) << format_name(detect_format(bytes)) << ": " << r.message;
    // The same bytes load under the default limits, so the refusal above comes from the limit and
    // not from the file.
    EXPECT_TRUE(load_bytes(bytes).ok());
  }
  Limits few;
  // 200 x 10 is 2000 pixels: both sides are allowed, but the product is not.
  few.max_pixels = 1000;
  EXPECT_EQ(load_bytes(encode_bmp(img), few).error, Error::too_large);
  Limits tiny;
  tiny.max_bytes = 10;
  EXPECT_EQ(load_bytes(encode_bmp(img), tiny).error, Error::too_large);

  // A JPEG that claims 60000 x 60000 pixels.
  std::string jpeg = encode_jpeg(blocks());
  // FF C0 opens the baseline frame header. After the marker come two length bytes and one
  // precision byte, so the height is at offset 5 and the width at 7, high byte first; 0xEA60 is
  // 60000.
  const std::size_t sof = jpeg.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  jpeg[sof + 5] = jpeg[sof + 7] = char(0xEA);
  jpeg[sof + 6] = jpeg[sof + 8] = char(0x60);
  EXPECT_EQ(load_bytes(jpeg).error, Error::too_large);
}

TEST(Files, LoadSaveAndMissing) {
  QTemporaryDir dir;
  const std::string base = dir.path().toStdString();
  const QImage img = sample();
  struct Case {
    Format format;
    const char* name;
  };
  for (const Case& c : {Case{Format::bmp, "a.bmp"}, Case{Format::tiff, "a.tif"}, Case{Format::png, "a.png"},
                        Case{Format::jpeg, "图片 a.jpg"}}) {
    const std::string path = base + "/" + c.name;
    ASSERT_TRUE(save_image(img, path, c.format, 300, 300)) << c.name;
    const Loaded r = load_file(path);
    ASSERT_TRUE(r.ok()) << c.name << ": " << r.message;
    EXPECT_EQ(r.format, c.format);
    EXPECT_EQ(r.image.size(), img.size());
    // JPEG changes colours slightly, so for it only the size and the resolution are compared.
    if (c.format != Format::jpeg) expect_same_pixels(r.image, img, c.name);
    EXPECT_EQ(r.image.dotsPerMeterX(), 11811) << c.name;
  }
  EXPECT_EQ(load_file(base + "/missing.png").error, Error::cannot_read);
  EXPECT_EQ(load_file(base).error, Error::cannot_read);  // a folder
  EXPECT_EQ(load_file("").error, Error::cannot_read);
  Limits tiny;
  tiny.max_bytes = 16;
  // The size must be checked before the read, or this would come back as cannot_read.
  EXPECT_EQ(load_file(base + "/a.bmp", tiny).error, Error::too_large);

  // A failed save leaves the old file as it was.
  const std::string keep = base + "/a.bmp";
  std::string before;
  ASSERT_TRUE(read_file_bounded(keep, 1 << 20, before));
  // A null picture encodes to nothing, so the file is not opened for writing at all.
  EXPECT_FALSE(save_image(QImage(), keep, Format::bmp));
  EXPECT_FALSE(save_bytes(base + "/no/such/folder/x.bmp", "x"));
  std::string after;
  ASSERT_TRUE(read_file_bounded(keep, 1 << 20, after));
  EXPECT_EQ(before, after);
  EXPECT_FALSE(save_image(img, base + "/x.gif", Format::gif));  // not written here
}

TEST(Transforms, MirrorAndTurn) {
  const QImage img = sample(3, 2);
  const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255), green = qRgb(0, 255, 0);
  const QImage h = mirror(img, true, false);
  EXPECT_EQ(h.pixel(2, 0), red);
  EXPECT_EQ(h.pixel(0, 0), blue);
  const QImage v = mirror(img, false, true);
  EXPECT_EQ(v.pixel(0, 1), red);
  EXPECT_EQ(mirror(img, false, false), img);

  struct Case {
    int degrees;
    QSize size;
    QPoint red_at;
  };
  // A clockwise quarter moves (x, y) to (height - 1 - y, x), so the red corner of the 3x2 picture
  // goes from (0, 0) to (1, 0). Angles that are not quarter turns, such as 45, leave the picture
  // alone.
  const Case cases[] = {
      {90, {2, 3}, {1, 0}},   {-270, {2, 3}, {1, 0}}, {-90, {2, 3}, {0, 2}}, {270, {2, 3}, {0, 2}},
      {180, {3, 2}, {2, 1}},  {-180, {3, 2}, {2, 1}}, {0, {3, 2}, {0, 0}},   {45, {3, 2}, {0, 0}},
  };
  for (const Case& c : cases) {
    const QImage t = turn(img, c.degrees);
    EXPECT_EQ(t.size(), c.size) << c.degrees;
    EXPECT_EQ(t.pixel(c.red_at), red) << c.degrees;
  }
  // A quarter clockwise puts the bottom-left (green) at the top-left.
  EXPECT_EQ(turn(img, 90).pixel(0, 0), green);
  EXPECT_TRUE(turn(QImage(), 90).isNull());
}

}  // namespace
}  // namespace kv::image

namespace kv::image {
namespace {

// The JPEG segments up to the image data: marker -> payload.
std::vector<std::pair<int, std::string>> jpeg_segments(const std::string& b) {
  std::vector<std::pair<int, std::string>> out;
  // Skips the two-byte start-of-image marker, which has no length field.
  std::size_t at = 2;
  while (at + 4 <= b.size() && std::uint8_t(b[at]) == 0xFF) {
    const int marker = std::uint8_t(b[at + 1]);
    // The length is stored high byte first and counts its own two bytes but not the marker. The
    // payload is therefore len - 2 bytes, and the next segment begins 2 + len further on.
    const std::size_t len = (std::size_t(std::uint8_t(b[at + 2])) << 8) | std::uint8_t(b[at + 3]);
    out.emplace_back(marker, b.substr(at + 4, len - 2));
    // Compressed data without a length follows the scan header, so the walk cannot continue past
    // it.
    if (marker == 0xDA) break;
    at += 2 + len;
  }
  return out;
}

QImage grey_sample() {
  QImage img(40, 20, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  // Three bands ten pixels wide leave the last ten columns white; the tests sample each band at
  // its middle, x = 5, 15, 25 and 35.
  p.fillRect(0, 0, 10, 20, QColor(255, 0, 0));
  p.fillRect(10, 0, 10, 20, QColor(0, 255, 0));
  p.fillRect(20, 0, 10, 20, QColor(0, 0, 255));
  return img;
}

TEST(GreyLevel, WeightsOfTheThreeChannels) {
  EXPECT_EQ(grey_level(qRgb(255, 0, 0)), 76);   // 306 x 255 / 1024
  EXPECT_EQ(grey_level(qRgb(0, 255, 0)), 149);  // 601 x 255 / 1024
  EXPECT_EQ(grey_level(qRgb(0, 0, 255)), 29);   // 117 x 255 / 1024
  // The weights add up to 1024, so white stays exactly 255 and greys keep their level.
  EXPECT_EQ(grey_level(qRgb(255, 255, 255)), 255);
  EXPECT_EQ(grey_level(qRgb(0, 0, 0)), 0);
}

TEST(GreyJpeg, OneChannelAtFullQualityWithOptimisedTables) {
  const std::string b = encode_grey_jpeg(grey_sample(), 300, 300);
  ASSERT_FALSE(b.empty());
  // The checks below sit inside branches, so these flags prove that each branch was reached.
  bool frame = false, tables = false, huffman = false;
  for (const auto& [marker, data] : jpeg_segments(b)) {
    if (marker == 0xC0 || marker == 0xC1) {
      frame = true;
      // One precision byte and two bytes each for height and width come before the component
      // count.
      EXPECT_EQ(std::uint8_t(data[5]), 1u);  // components
    } else if (marker == 0xDB) {
      tables = true;
      // Quality 100: every step of the quantisation table is 1.
      for (std::size_t i = 1; i < data.size(); ++i) EXPECT_EQ(std::uint8_t(data[i]), 1u) << i;
    } else if (marker == 0xC4 && data[0] == 0) {
      huffman = true;
      // The standard luminance DC table has 12 codes; optimised tables keep only those used.
      int codes = 0;
      for (int i = 1; i <= 16; ++i) codes += std::uint8_t(data[std::size_t(i)]);
      EXPECT_LT(codes, 12);
    }
  }
  EXPECT_TRUE(frame && tables && huffman);
  const Loaded back = load_bytes(b);
  ASSERT_TRUE(back.ok());
  EXPECT_NEAR(qRed(back.image.pixel(5, 10)), 76, 2);
  EXPECT_NEAR(qGreen(back.image.pixel(15, 10)), 149, 2);
  EXPECT_NEAR(qBlue(back.image.pixel(25, 10)), 29, 2);
  EXPECT_EQ(back.image.dotsPerMeterX(), 11811);
  EXPECT_TRUE(encode_grey_jpeg(QImage()).empty());
}

TEST(GreyTiff, EightBitPaletteUncompressedAsTiffinfoShowsIt) {
  const std::string b = encode_grey_tiff(grey_sample(), 300, 300);
  ASSERT_FALSE(b.empty());
  const Loaded back = load_bytes(b);
  ASSERT_TRUE(back.ok()) << back.message;
  // An exact match is expected because nothing is lost in an uncompressed palette picture.
  EXPECT_EQ(back.image.pixel(5, 10) & 0xFFFFFF, qRgb(76, 76, 76) & 0xFFFFFFu);
  EXPECT_EQ(back.image.pixel(15, 10) & 0xFFFFFF, qRgb(149, 149, 149) & 0xFFFFFFu);
  EXPECT_EQ(back.image.pixel(35, 10) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_TRUE(encode_grey_tiff(QImage()).empty());

  const std::string tool = "/usr/bin/tiffinfo";
  // A missing tool fails the test instead of skipping it, so the check cannot drop out unnoticed.
  ASSERT_TRUE(std::filesystem::exists(tool)) << "tiffinfo is not installed (scripts/install-deps.sh installs it)";
  QTemporaryDir dir;
  const std::string path = dir.filePath("grey.tif").toStdString();
  ASSERT_TRUE(save_bytes(path, b));
  QProcess run;
  // Merging the error stream puts the tool's warnings into the text shown when an expectation
  // fails.
  run.setProcessChannelMode(QProcess::MergedChannels);
  run.start(QString::fromStdString(tool), {QString::fromStdString(path)});
  ASSERT_TRUE(run.waitForFinished(20000));
  ASSERT_EQ(run.exitCode(), 0);
  const std::string info = run.readAll().toStdString();
  EXPECT_NE(info.find("Bits/Sample: 8"), std::string::npos) << info;
  EXPECT_NE(info.find("Samples/Pixel: 1"), std::string::npos) << info;
  EXPECT_NE(info.find("palette color"), std::string::npos) << info;
  EXPECT_NE(info.find("Compression Scheme: None"), std::string::npos) << info;
  EXPECT_NE(info.find("Color Map"), std::string::npos) << info;
}

}  // namespace
}  // namespace kv::image
