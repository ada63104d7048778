/*
 * Tests the memory bitmap from creation to exported BMP bytes, together with the gradient, text,
 * brush and copy code it draws with. Most tests create a small canvas, draw on it and then check
 * single pixels, header fields or the values the setters answer. Pixels are read either straight
 * from the 32-bit picture, before any colour table is applied, or from the exported bytes, where
 * colours have been taken to the depth's table. The second way decodes the bytes with Qt, so the
 * writer is checked by an independent reader. Expected numbers rest on a reference device of 96
 * pixels an inch.
 */
#include "platform/gdi/dib_canvas.h"
#include "platform/gdi/gui_test_env.h"
#include "platform/gdi/testing/dib_bytes.h"
#include "platform/gdi/text_layout.h"
#include "platform/image/image.h"

#include <gtest/gtest.h>

#include <fstream>

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace kv::gdi {
namespace {

// Initialised at namespace scope so that the environment is registered before the tests are run.
// GoogleTest takes ownership of the object and deletes it itself; the pointer is kept merely to
// give the call a place to run.
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new testing::GuiEnvironment);

// Reads a little-endian number by starting at the highest byte and shifting down to the lowest: 36
// 00 00 00 gives 54. The cast to an unsigned byte keeps bytes from 0x80 up from being
// sign-extended into the upper bits. There is no bounds check, so at + 3 must lie inside the
// string.
std::uint32_t u32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | std::uint8_t(s[at + std::size_t(i)]);
  return v;
}
// The 16-bit counterpart for the narrow header fields, such as planes and bits per pixel; at + 1
// must lie inside the string.
std::uint16_t u16(const std::string& s, std::size_t at) {
  return std::uint16_t(std::uint8_t(s[at]) | (std::uint8_t(s[at + 1]) << 8));
}

// Takes device pixels whatever the map mode, and answers Windows RGB with red in the low byte. Red
// is therefore 0x0000FF here, while a raw Qt pixel holds it as 0xFF0000; the tests use both forms.
// The value is the drawn 32-bit colour, not the palette colour an export would show.
Rgb px(DibCanvas& c, int x, int y) { return from_qcolor(QColor(c.image().pixel(x, y))); }

// The buffer is not opened here because QImageReader opens a closed device for reading itself.
// Bytes it cannot decode give a null image, so callers assert on isNull or on the size before they
// trust a pixel.
QImage read_with_qt(const std::string& bytes) {
  QByteArray a(bytes.data(), qsizetype(bytes.size()));
  QBuffer b(&a);
  QImageReader r(&b);
  return r.read();
}

// Spot-checks entries whose position matters, since pixel data stores indexes and a reordered
// table would recolour every exported picture. In the 1-bit table white is entry 0 and black entry
// 1; in the 4-bit and 8-bit tables black is the last entry. The grey table holds its own index in
// each sampled entry, 128 giving (128, 128, 128).
TEST(DibPalette, TablesOfEveryDepth) {
  using image::depth_palette;
  struct Entry {
    int depth;
    std::size_t index;
    std::uint32_t colour;  // Windows RGB
  };
  const Entry entries[] = {
      {1, 0, rgb(255, 255, 255)},   {1, 1, 0},
      {4, 0, rgb(128, 0, 0)},       {4, 3, rgb(0, 0, 128)},       {4, 7, rgb(192, 192, 192)},
      {4, 8, rgb(255, 0, 0)},       {4, 14, rgb(255, 255, 255)},  {4, 15, 0},
      {8, 5, rgb(0, 128, 128)},     {8, 6, rgb(192, 192, 192)},   {8, 7, rgb(192, 220, 192)},
      {8, 8, rgb(166, 202, 240)},   {8, 9, rgb(64, 32, 0)},       {8, 63, rgb(0, 0, 64)},
      {8, 244, rgb(160, 192, 192)}, {8, 245, rgb(255, 251, 240)}, {8, 246, rgb(160, 160, 164)},
      {8, 247, rgb(128, 128, 128)}, {8, 251, rgb(0, 0, 255)},     {8, 254, rgb(255, 255, 255)},
      {8, 255, 0},
      {0, 0, 0},                    {0, 128, rgb(128, 128, 128)}, {0, 255, rgb(255, 255, 255)},
  };
  for (const Entry& e : entries) {
    const auto t = depth_palette(e.depth);
    // Has to be fatal: a table that is too short would otherwise be read past its end on the next
    // line.
    ASSERT_GT(t.size(), e.index) << e.depth;
    EXPECT_EQ(t[e.index], e.colour) << "depth " << e.depth << " entry " << e.index;
  }
  EXPECT_EQ(depth_palette(1).size(), 2u);
  EXPECT_EQ(depth_palette(4).size(), 16u);
  EXPECT_EQ(depth_palette(8).size(), 256u);
  EXPECT_EQ(depth_palette(0).size(), 256u);
  // An empty table does not mean that a depth is usable: 24 is a valid depth without a table,
  // while 16 is one that create refuses.
  EXPECT_TRUE(depth_palette(24).empty());
  EXPECT_TRUE(depth_palette(16).empty());
}

// Fixes the state that callers may rely on right after create with just a size: 24 bits,
// button-face background, black solid pen, white fill and transparent text background. The unit is
// the pixel, so logical and device sizes agree.
TEST(DibCanvas, CreateGivesTheDefaults) {
  DibCanvas c;
  EXPECT_FALSE(c.created());
  ASSERT_EQ(c.create(100, 50), DibResult::ok);
  EXPECT_EQ(c.bits_per_pixel(), 24);
  EXPECT_EQ(c.device_width(), 100);
  EXPECT_EQ(c.device_height(), 50);
  EXPECT_EQ(c.logical_width(), 100);
  EXPECT_EQ(c.logical_height(), 50);
  EXPECT_EQ(px(c, 0, 0), kButtonFace);
  EXPECT_EQ(px(c, 99, 49), kButtonFace);
  EXPECT_EQ(c.pen(), (Pen{PenStyle::solid, 1, 0}));
  EXPECT_EQ(c.brush(), Brush::solid(0xFFFFFF));
  EXPECT_EQ(c.text_background(), kNoColour);
  EXPECT_EQ(c.text_colour(), 0u);
  EXPECT_EQ(c.write_position(), (Point{0, 0}));
  const std::string b = c.get_image_bytes();
  // Offset 38 is the horizontal resolution: 14 bytes of file header plus 24 into the info header.
  // Offset 22 below is the height, 8 bytes into the info header.
  EXPECT_EQ(u32(b, 38), 0u);  // no resolution given
  EXPECT_EQ(u32(b, 22), 50u);  // positive: bottom-up rows

  // One bit: white is entry 0 and fills the picture.
  ASSERT_EQ(c.create(10, 10, 0xFFFFFF, 1), DibResult::ok);
  const std::string one = c.get_image_bytes();
  // The table starts after the 54 header bytes with 4 bytes an entry, so entry 0 is at 54, entry 1
  // at 58 and the pixel data at 62. A zero byte there is eight pixels of entry 0, which is white.
  EXPECT_EQ(u32(one, 54), 0xFFFFFFu);
  EXPECT_EQ(u32(one, 58), 0u);
  EXPECT_EQ(std::uint8_t(one[62]), 0u);
}

TEST(DibCanvas, PixelDataSizeByDepth) {
  struct Case {
    int w, h, depth;
    std::int64_t bytes;
  };
  // Each row is padded to a multiple of 4 bytes. Three pixels take 9 bytes at 24 bits and pad to
  // 12, so two rows are 24; at 1 or 4 bits they fit in one 4-byte unit, giving 8. Ten grey pixels
  // pad from 10 to 12 bytes, times ten rows is 120.
  const Case cases[] = {{3, 2, 24, 24}, {3, 2, 32, 24}, {3, 2, 1, 8}, {3, 2, 4, 8}, {10, 10, 0, 120}};
  for (const Case& k : cases) {
    DibCanvas c;
    ASSERT_EQ(c.create(k.w, k.h, 0xFFFFFF, k.depth), DibResult::ok);
    EXPECT_EQ(testing::pixel_data_size(c), k.bytes) << k.depth;
  }
}

// One canvas goes through all the refusals, which shows that a refused size or resolution leaves
// the earlier picture alone. A refused depth behaves differently: the old picture has been
// released by then.
TEST(DibCanvas, BadSizesDepthsAndResolutionsAreRefused) {
  DibCanvas c;
  ASSERT_EQ(c.create(20, 10, 0xFF), DibResult::ok);
  struct Case {
    int w, h, depth, dpi;
    DibResult result;
  };
  // The two too_large cases hit different limits. 100000 x 100000 is 10,000,000,000 pixels, a
  // product that does not fit in 32 bits; 40000 x 2 is just 80,000 pixels but has a side over
  // 32767. The resolutions fail on either side of the range 0 to kMaxDpi.
  const Case cases[] = {
      {0, 10, 24, 0, DibResult::bad_size},          {10, 0, 24, 0, DibResult::bad_size},
      {-5, 10, 24, 0, DibResult::bad_size},         {10, -5, 24, 0, DibResult::bad_size},
      {100000, 100000, 24, 0, DibResult::too_large}, {40000, 2, 24, 0, DibResult::too_large},
      {10, 10, 24, 100000, DibResult::bad_resolution}, {10, 10, 24, -1, DibResult::bad_resolution},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(c.create(k.w, k.h, 0xFFFFFF, k.depth, k.dpi, k.dpi), k.result) << k.w << "x" << k.h;
    // The canvas stays as it was.
    EXPECT_TRUE(c.created());
    EXPECT_EQ(c.device_width(), 20);
    EXPECT_EQ(px(c, 5, 5), 0xFFu);
  }
  // Wrapped in a std::string so that the characters are compared and not two pointers.
  EXPECT_NE(std::string(dib_result_text(DibResult::too_large)), "");
  // A bad depth leaves it released.
  EXPECT_EQ(c.create(10, 10, 0xFFFFFF, 16), DibResult::bad_depth);
  EXPECT_FALSE(c.created());
  EXPECT_TRUE(c.get_image_bytes().empty());
}

TEST(DibCanvas, ImageBytesSizesAndHeaders) {
  struct Case {
    int w, h, depth;
    std::optional<int> ask_w, ask_h;
    std::size_t total, offset;
    std::uint32_t colours_used;
    int out_w, out_h;
  };
  // The total is 54 header bytes, 4 for each palette entry and the padded rows. For 100 x 10 at 1
  // bit a row is 100 bits, padded to 16 bytes, so 54 + 8 + 160 = 222. For 50 x 20 asked as 101 x 1
  // at 24 bits the row is 303 bytes padded to 304, so 358. In the last case the height is left out
  // and stays 7.
  const Case cases[] = {
      {100, 10, 1, {}, {}, 222, 62, 2, 100, 10},
      {50, 20, 24, 101, 1, 358, 54, 0, 101, 1},
      {640, 480, 0, {}, {}, 308278, 1078, 256, 640, 480},
      {10, 10, 32, 3, 2, 78, 54, 0, 3, 2},
      {3, 2, 24, {}, {}, 78, 54, 0, 3, 2},
      {20, 7, 8, 200, {}, 54 + 1024 + 200 * 7, 1078, 256, 200, 7},
  };
  for (const Case& k : cases) {
    DibCanvas c;
    ASSERT_EQ(c.create(k.w, k.h, 0xFFFFFF, k.depth), DibResult::ok);
    const std::string b = c.get_image_bytes(k.ask_w, k.ask_h, 300, 300);
    // Fatal, because the header reads below index into the string without a check.
    ASSERT_EQ(b.size(), k.total) << k.depth;
    EXPECT_EQ(b.substr(0, 2), "BM");
    EXPECT_EQ(u32(b, 2), b.size());
    EXPECT_EQ(u32(b, 10), k.offset);
    EXPECT_EQ(u32(b, 14), 40u);
    EXPECT_EQ(int(u32(b, 18)), k.out_w);
    EXPECT_EQ(int(u32(b, 22)), k.out_h);
    EXPECT_EQ(u16(b, 26), 1u);
    // Compared with bits_per_pixel and not with the depth code, since the grey depth has code 0
    // but is stored with 8 bits. The field at 46 then tells 256 colours for both 8-bit forms and 0
    // for the depths without a table.
    EXPECT_EQ(u16(b, 28), std::uint16_t(c.bits_per_pixel()));
    EXPECT_EQ(u32(b, 30), 0u);
    EXPECT_EQ(u32(b, 34), b.size() - k.offset);
    // 300 dots an inch divided by 0.0254 metres is 11811.02, stored as 11811. The canvases were
    // created without a resolution, so the value comes from the arguments of get_image_bytes.
    EXPECT_EQ(u32(b, 38), 11811u);
    EXPECT_EQ(u32(b, 46), k.colours_used);
  }
  DibCanvas c;
  ASSERT_EQ(c.create(10, 10), DibResult::ok);
  EXPECT_TRUE(c.get_image_bytes(0, 0).empty());
  EXPECT_TRUE(c.get_image_bytes(-5, 10).empty());
  EXPECT_TRUE(c.get_image_bytes(100000, 100000).empty());
  EXPECT_EQ(c.get_image_bytes().size(), 54u + 32 * 10);
}

// The memory block must be byte for byte what get_image_bytes answers. The header carries size and
// resolution, so both calls get the same arguments; a different resolution alone would make the
// comparison fail.
TEST(DibCanvas, ImageMemoryHoldsTheImageBytes) {
  DibCanvas c;
  ASSERT_EQ(c.create(30, 7, 0xFFFFFF, 8, 300, 300), DibResult::ok);
  c.fill_rect(Rect{0, 0, 10, 3}, Brush::solid(0x0000FF));
  // The last pair shows that one side of 0 is still answered with a picture; the refusal for zero
  // needs both sides to be 0, as in the refused list below.
  const struct {
    std::optional<int> w, h;
  } asks[] = {{{}, {}}, {61, 5}, {0, 9}};
  for (const auto& a : asks) {
    std::unique_ptr<std::uint8_t[]> block;
    const std::string bytes = c.get_image_bytes(a.w, a.h, 300, 300);
    const std::int64_t n = testing::image_memory(c, block, a.w, a.h, 300, 300);
    ASSERT_EQ(n, std::int64_t(bytes.size()));
    ASSERT_TRUE(block);
    EXPECT_EQ(std::memcmp(block.get(), bytes.data(), bytes.size()), 0);
    EXPECT_EQ(u16(bytes, 6), 0u);  // reserved words
    EXPECT_EQ(u16(bytes, 8), 0u);
  }
  // Refused sizes answer -1 and allocate nothing.
  const std::pair<int, int> refused[] = {{0, 0}, {-5, 10}, {100000, 100000}};
  // The block is declared anew in each turn, so a block left from an earlier call cannot be
  // mistaken for one allocated by the refused call.
  for (const auto& [w, h] : refused) {
    std::unique_ptr<std::uint8_t[]> block;
    EXPECT_EQ(testing::image_memory(c, block, w, h), -1) << w;
    EXPECT_FALSE(block) << w;
  }
  // A canvas that was not created has no picture to hand out and answers -1 like a refused size.
  DibCanvas none;
  std::unique_ptr<std::uint8_t[]> block;
  EXPECT_EQ(testing::image_memory(none, block), -1);
}

// 254 tenths of a millimetre are one inch and so 96 pixels; 100 hundredths of an inch, 1440 twips
// and 2540 hundredths of a millimetre are the same inch. The y results stay positive, so y runs
// downwards in the metric and inch units as well. Kinds outside 1 to 4 are pulled to a y
// conversion: 0 and -3 work as 2, 9 works as 4.
TEST(DibCanvas, ConvertCoordinateByKindAndUnit) {
  struct Case {
    MapUnit unit;
    int value, kind, result;
  };
  // The reference device's 96 pixels an inch.
  const Case cases[] = {
      {MapUnit::pixel, 37, 1, 37},    {MapUnit::pixel, 37, 4, 37},
      {MapUnit::mm10, 254, 1, 96},    {MapUnit::mm10, 254, 2, 96},
      {MapUnit::mm10, 96, 3, 254},    {MapUnit::mm10, 96, 4, 254},
      {MapUnit::inch100, 100, 0, 96}, {MapUnit::inch100, 100, -3, 96},  // as 2
      {MapUnit::inch100, 96, 9, 100},                                     // as 4
      {MapUnit::twips, 1440, 1, 96},  {MapUnit::mm100, 2540, 2, 96},
  };
  for (const Case& k : cases) {
    DibCanvas c;
    ASSERT_EQ(c.create(200, 200), DibResult::ok);
    c.set_map_mode(k.unit);
    EXPECT_EQ(c.convert_coordinate(k.value, k.kind), k.result) << int(k.unit) << " kind " << k.kind;
  }
}

// Pixels per metre are dpi / 0.0254, rounded to the nearest whole number: 72 gives 2834.6 and so
// 2835, 203 gives 7992.1 and so 7992. Code 0 means that no resolution is stored and stays 0 in the
// file.
TEST(DibCanvas, ResolutionsInPixelsPerMetre) {
  const std::pair<int, std::uint32_t> cases[] = {{72, 2835},   {96, 3780},   {203, 7992}, {300, 11811},
                                                 {600, 23622}, {720, 28346}, {0, 0}};
  for (const auto& [dpi, ppm] : cases) {
    EXPECT_EQ(image::pixels_per_metre(dpi), ppm) << dpi;
    DibCanvas c;
    ASSERT_EQ(c.create(4, 4, 0xFFFFFF, 24, dpi, dpi), DibResult::ok);
    // Skipped for 0, because Qt gives an image without a set resolution a default of its own,
    // which need not be 0.
    if (dpi > 0) { EXPECT_EQ(c.image().dotsPerMeterX(), int(ppm)) << dpi; }
    // The resolution is passed again because the file's fields are filled from these arguments,
    // which default to 0, and not from the one given to create.
    const std::string b = c.get_image_bytes({}, {}, dpi, dpi);
    EXPECT_EQ(u32(b, 38), ppm) << dpi;
    EXPECT_EQ(u32(b, 42), ppm) << dpi;
  }
}

// Draws three bands, each four pixels wide, in colours that are missing from the small tables,
// then exports and decodes them. This covers the table written into the file and the choice of the
// nearest entry in one pass.
TEST(DibCanvas, EveryDepthOpensWithItsPaletteAndNearestColours) {
  const Rgb red = rgb(250, 10, 10), teal = rgb(0, 120, 130), light = rgb(200, 200, 200);
  for (int depth : {0, 1, 4, 8, 24, 32}) {
    DibCanvas c;
    ASSERT_EQ(c.create(12, 6, 0xFFFFFF, depth), DibResult::ok);
    c.fill_rect(Rect{0, 0, 4, 6}, Brush::solid(red));
    c.fill_rect(Rect{4, 0, 8, 6}, Brush::solid(teal));
    c.fill_rect(Rect{8, 0, 12, 6}, Brush::solid(light));
    const QImage img = read_with_qt(c.get_image_bytes());
    ASSERT_FALSE(img.isNull()) << depth;
    const auto table = image::depth_palette(depth);
    if (!table.empty()) {
      // Checked fatally before the loop, as the loop indexes Qt's colour table with the positions
      // of ours.
      ASSERT_EQ(img.colorTable().size(), qsizetype(table.size())) << depth;
      for (std::size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ(from_qcolor(QColor(img.colorTable()[qsizetype(i)])), table[i]) << depth << " " << i;
    }
    // One sample from inside each band: columns 1, 5 and 9 of the bands starting at 0, 4 and 8.
    const Rgb r = from_qcolor(img.pixel(1, 1)), t = from_qcolor(img.pixel(5, 1)), l = from_qcolor(img.pixel(9, 1));
    switch (depth) {
      case 1:  // nearest of white and black
        EXPECT_EQ(r, 0u);
        EXPECT_EQ(l, 0xFFFFFFu);
        break;
      // (200, 200, 200) is off by 8 in each channel from (192, 192, 192), nearer than to white,
      // which is off by 55. The 8-bit table leads to the same three entries here.
      case 4:
        EXPECT_EQ(r, rgb(255, 0, 0));
        EXPECT_EQ(t, rgb(0, 128, 128));
        EXPECT_EQ(l, rgb(192, 192, 192));
        break;
      case 8:
        EXPECT_EQ(r, rgb(255, 0, 0));
        EXPECT_EQ(t, rgb(0, 128, 128));
        EXPECT_EQ(l, rgb(192, 192, 192));
        break;
      // The grey table has all 256 levels, so a grey survives unchanged. For the red band the test
      // asks just that the result is a grey and leaves open which level it becomes.
      case 0:
        EXPECT_EQ(l, rgb(200, 200, 200));
        EXPECT_EQ(red_of(r), green_of(r));
        break;
      default:
        EXPECT_EQ(r, red);
        EXPECT_EQ(t, teal);
    }
    // Only one colour per band: no dither.
    EXPECT_EQ(img.pixel(0, 0), img.pixel(3, 5)) << depth;
    // The opposite corners of a band are compared, as a dither pattern would make some pixels of a
    // flat colour differ.
    EXPECT_EQ(img.pixel(4, 0), img.pixel(7, 5)) << depth;
  }
}

// Two pixels stretched to 200 columns give 100 columns each, so the edge falls exactly between 99
// and 100. Averaging would leave mixed colours around it. The height is left out and stays 1.
TEST(DibCanvas, StretchedBytesTakeOneSourcePixelEach) {
  DibCanvas c;
  ASSERT_EQ(c.create(2, 1, 0xFFFFFF), DibResult::ok);
  c.set_pixel(0, 0, 0);
  const QImage img = read_with_qt(c.get_image_bytes(200, {}));
  ASSERT_EQ(img.width(), 200);
  ASSERT_EQ(img.height(), 1);
  EXPECT_EQ(from_qcolor(img.pixel(99, 0)), 0u);
  EXPECT_EQ(from_qcolor(img.pixel(100, 0)), 0xFFFFFFu);
}

// 96 pixels at 96 an inch are 25.4 mm, which is 254 units of a tenth of a millimetre, and 48
// pixels are 127.
TEST(DibCanvas, UnitsUseTheReferenceDeviceAndClearMovesTheWritePosition) {
  DibCanvas c;
  ASSERT_EQ(c.create(96, 48, 0xFFFFFF), DibResult::ok);
  c.set_map_mode(MapUnit::mm10);
  EXPECT_EQ(c.logical_width(), 254);
  EXPECT_EQ(c.logical_height(), 127);
  c.set_brush(Brush::solid(0));
  // Without an outline the fill alone marks the edge. The 100 units are 10 mm or 37.8 pixels, so
  // column 2 is inside the square and column 40 outside.
  c.set_pen(Pen{PenStyle::null, 0, 0});
  c.rectangle(Rect{0, 0, 100, 100});  // 10 mm from the top-left corner
  EXPECT_EQ(px(c, 2, 2), 0u);
  EXPECT_EQ(px(c, 40, 2), 0xFFFFFFu);
  c.set_write_position({7, 8});
  c.clear();
  EXPECT_EQ(c.write_position(), (Point{0, 0}));
  EXPECT_EQ(px(c, 2, 2), 0xFFFFFFu);
}

// ---------------------------------------------------------------- gradients

TEST(Gradient, RampLengths) {
  // The expected lengths agree with (w * w + h * h) / w rounded up: 12500 / 100 is 125, 2500 / 40
  // is 62.5 and becomes 63, 13 / 3 becomes 5. A side of 0 gives length 0 instead, also where that
  // quotient would be 10.
  const struct {
    int w, h, L;
  } cases[] = {{100, 50, 125}, {40, 30, 63}, {3, 2, 5}, {10, 0, 0}, {0, 10, 0}, {5, 5, 10}};
  for (const auto& k : cases) EXPECT_EQ(gradient_ramp_length(k.w, k.h), k.L) << k.w << "x" << k.h;
}

// Directions 1 to 4 run top to bottom, left to right, from the top-left corner and from the
// top-right corner; 5 to 8 are the same four reversed. The values 0 and 9 outside that range
// behave as 2. The far ends are W and H themselves, one beyond the last pixel, so the second
// colour is reached exactly at the edge and not on the last pixel.
TEST(Gradient, ColoursAtTheCornersOfEveryDirection) {
  const Rgb red = 0x0000FF, blue = 0xFF0000;
  const Rgb colours[] = {red, blue};
  struct Case {
    int direction;
    Point first, last;  // where colour 1 and colour 2 stand
  };
  const int W = 100, H = 50;
  const Case cases[] = {
      {1, {50, 0}, {50, H}}, {2, {0, 25}, {W, 25}}, {3, {0, 0}, {W, H}},  {4, {W, 0}, {0, H}},
      {5, {50, H}, {50, 0}}, {6, {W, 25}, {0, 25}}, {7, {W, H}, {0, 0}},  {8, {0, H}, {W, 0}},
      {0, {0, 25}, {W, 25}}, {9, {0, 25}, {W, 25}},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(gradient_colour_at(k.first.x, k.first.y, W, H, k.direction, colours), red) << k.direction;
    EXPECT_EQ(gradient_colour_at(k.last.x, k.last.y, W, H, k.direction, colours), blue) << k.direction;
  }
  // Direction 3: the top-right corner stands at width / L of the ramp.
  const Rgb tr = gradient_colour_at(W, 0, W, H, 3, colours);
  // 100 / 125 of the way from red to blue is 204 of blue and 51 of red; the tolerance of 1.5
  // leaves room for rounding.
  EXPECT_NEAR(blue_of(tr), 255.0 * 100 / 125, 1.5);
  EXPECT_NEAR(red_of(tr), 255.0 * 25 / 125, 1.5);
}

TEST(Gradient, ThreeColourStopsSitWhereTheVerticesDo) {
  const Rgb colours[] = {0x0000FF, 0x00FF00, 0xFF0000};
  // Height 101: the stops are at 0, 50 and 101.
  EXPECT_EQ(gradient_colour_at(0, 0, 10, 101, 1, colours), 0x0000FFu);
  // The middle stop is half of 101 cut to 50 and not 50.5, so row 50 is pure green. Row 25 is
  // halfway to it, and 127.5 in red and green becomes 128.
  EXPECT_EQ(gradient_colour_at(0, 50, 10, 101, 1, colours), 0x00FF00u);
  EXPECT_EQ(gradient_colour_at(0, 101, 10, 101, 1, colours), 0xFF0000u);
  EXPECT_EQ(gradient_colour_at(0, 25, 10, 101, 1, colours), rgb(128, 128, 0));
  // Reversed list for direction 5.
  EXPECT_EQ(gradient_colour_at(0, 0, 10, 101, 5, colours), 0xFF0000u);
}

TEST(Gradient, FillOnTheBitmap) {
  const Rgb red = 0x0000FF, blue = 0xFF0000, green = 0x00FF00;
  DibCanvas c;
  ASSERT_EQ(c.create(200, 100, 0xFFFFFF), DibResult::ok);
  const Rgb two[] = {red, blue};
  // Columns 10 to 109 and rows 20 to 69 are filled. Direction 6 puts red at the right edge, x 110,
  // so column 109 is 99 of 100 steps along and not quite red; hence the test for more than 240
  // there instead of an exact colour.
  c.gradient_fill(10, 20, 100, 50, 6, two);
  EXPECT_EQ(px(c, 10, 40), blue);           // the right-to-left fill starts blue
  EXPECT_GT(red_of(px(c, 109, 40)), 240);   // and ends red
  EXPECT_EQ(px(c, 9, 40), 0xFFFFFFu);       // nothing outside the rectangle
  EXPECT_EQ(px(c, 110, 40), 0xFFFFFFu);
  EXPECT_EQ(px(c, 50, 19), 0xFFFFFFu);
  EXPECT_EQ(px(c, 50, 70), 0xFFFFFFu);
  EXPECT_EQ(px(c, 60, 20), px(c, 60, 69));  // horizontal: constant down a column

  // A width or height of 0, a negative one, or fewer than two colours: unchanged.
  DibCanvas d;
  ASSERT_EQ(d.create(40, 40, 0xFFFFFF), DibResult::ok);
  const Rgb three[] = {red, green, blue};
  const Rgb one[] = {red};
  // Every direction gets all the refused inputs on one white canvas, and a single scan afterwards
  // covers the 40 calls. The call with -20 sides starts at (30, 30), so a fill that mirrored
  // negative sides would mark the pixels up to there and be found.
  for (int dir = 1; dir <= 8; ++dir) {
    d.gradient_fill(0, 0, 0, 30, dir, three);
    d.gradient_fill(0, 0, 30, 0, dir, three);
    d.gradient_fill(30, 30, -20, -20, dir, three);
    d.gradient_fill(0, 0, 30, 30, dir, one);
    d.gradient_fill(0, 0, 30, 30, dir, {});
  }
  const QImage& img = d.image();
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(img.pixel(x, y) & 0xFFFFFF, 0xFFFFFFu) << x << "," << y;

  // A diagonal fill far larger than the picture costs only the picture.
  d.gradient_fill(-1000000, -1000000, 2000000, 2000000, 3, three);
  // The picture sits near the middle of the huge ramp, so its pixels take roughly the middle
  // colour. The check asks just for a change from white; the real load is that the coordinates in
  // the millions still work.
  EXPECT_NE(px(d, 20, 20), 0xFFFFFFu);
}

// ---------------------------------------------------------------- text

TEST(TextLines, SplitAtCrLf) {
  using V = std::vector<std::string_view>;
  // CR LF ends a line and does not merely separate two: a trailing pair adds no further line, a
  // text of one pair is one empty line, and an empty text has no lines at all. A lone CR or LF
  // stays inside its line. The answers are views into the text passed in, so that text must
  // outlive them.
  const struct {
    std::string_view text;
    V lines;
  } cases[] = {
      {"", V{}},
      {"ab", V{"ab"}},
      {"ab\r\n", V{"ab"}},
      {"ab\r\n\r\ncd", V{"ab", "", "cd"}},
      {"\r\n", V{""}},
      {"a\rb\nc", V{"a\rb\nc"}},
      {"中文\r\n条码", V{"中文", "条码"}},
  };
  for (const auto& k : cases) EXPECT_EQ(split_crlf_lines(k.text), k.lines) << k.text;
}

TEST(TextSpacing, SpacedWidthAndJustifying) {
  DibCanvas c;
  ASSERT_EQ(c.create(400, 100, 0xFFFFFF), DibResult::ok);
  Font f;
  f.face = "Arial";
  f.height = -20;
  c.set_font(f);
  const int a = c.text_extent("A").cx, b = c.text_extent("B").cx;
  // The expected width is built from the extents of the single characters, and the two spacing
  // arguments add 5 in total to two characters. An empty text stays 0 and gets no spacing.
  EXPECT_EQ(spaced_text_width(c, "AB", 2, 3), a + b + 5);
  EXPECT_EQ(spaced_text_width(c, "", 2, 3), 0);
  const int w5 = c.text_extent("ABCDE").cx;
  // Five characters have four gaps. With a last argument of 1 each gap gives up one unit: 20 spare
  // units less 4, over 4, is 4. With 0 the 3 spare units over 4 gaps are 0.75, which becomes 1.
  // One character or none has no gap, and the answer 0 avoids a division by zero.
  EXPECT_EQ(justify_spacing(c, "ABCDE", w5 + 20, 1), 4);  // (20 - 4) / 4
  EXPECT_EQ(justify_spacing(c, "ABCDE", w5 + 3, 0), 1);    // 0.75 rounds up
  EXPECT_EQ(justify_spacing(c, "A", 500, 1), 0);           // one character: no gap
  EXPECT_EQ(justify_spacing(c, "", 500, 1), 0);
  f.italic = true;
  c.set_font(f);
  const int ai = c.text_extent("A").cx;
  // An italic face adds a third of the width of A, in whole-number division, to the plain
  // character widths, even when both spacings are 0.
  EXPECT_EQ(spaced_text_width(c, "AB", 0, 0),
            c.char_widths("AB")[0] + c.char_widths("AB")[1] + ai / 3);
}

// The lookup reports a replacement through fell_back and never touches the name it was given. When
// a name is missing the face is still filled, so a caller can go on drawing with it. An empty name
// counts as missing.
TEST(FontFace, InstalledFacesStayAndMissingOnesFallBack) {
  const FaceLookup arial = find_font_face("Arial");  // through the face table
  EXPECT_EQ(arial.face, "Arial");
  EXPECT_FALSE(arial.fell_back);
  const FaceLookup liberation = find_font_face("Liberation Sans");
  EXPECT_FALSE(liberation.fell_back);
  const std::string asked = "No Such Face 42";
  const FaceLookup missing = find_font_face(asked);
  EXPECT_TRUE(missing.fell_back);
  EXPECT_FALSE(missing.face.empty());
  EXPECT_NE(missing.face, asked);
  EXPECT_EQ(asked, "No Such Face 42");  // the caller's text is its own
  // Exact and case-sensitive.
  EXPECT_TRUE(find_font_face("liberation sans").fell_back);
  EXPECT_TRUE(find_font_face("").fell_back);
}

}  // namespace
}  // namespace kv::gdi

namespace kv::gdi {
namespace {

// Rows that hold any dark pixel, as runs [first, last].
std::vector<std::pair<int, int>> dark_bands(const QImage& img, int x0, int x1) {
  // Walks down the rows; a dark row after a light one opens a band, and each further dark row
  // moves its end. Blank rows split a band, so a glyph with a detached dot would count twice; the
  // texts measured with it use letters without one. Pale edge pixels with a grey of 128 or more do
  // not count.
  std::vector<std::pair<int, int>> bands;
  bool in = false;
  for (int y = 0; y < img.height(); ++y) {
    bool dark = false;
    for (int x = x0; x < x1 && !dark; ++x) dark = qGray(img.pixel(x, y)) < 128;
    if (dark && !in) bands.push_back({y, y});
    if (dark) bands.back().second = y;
    in = dark;
  }
  return bands;
}

// A fresh 300 x 200 white canvas with a 20-pixel Arial for each text test. If create fails, the
// fatal assertion in SetUp keeps the test body from running.
struct TextCanvas : ::testing::Test {
  void SetUp() override {
    ASSERT_EQ(c.create(300, 200, 0xFFFFFF), DibResult::ok);
    Font f;
    f.face = "Arial";
    f.height = -20;
    c.set_font(f);
    // Read after the font is set, since the line height is that of the current font.
    lh = c.line_height();
  }
  DibCanvas c;
  int lh = 0;
};

// An empty text has no width but keeps the height of a line, so layouts that stack texts leave
// room for it.
TEST_F(TextCanvas, TextWidthAndHeight) {
  const int w = c.text_width("Korvell");
  EXPECT_GT(w, c.text_width("Kor"));
  EXPECT_EQ(c.text_width(""), 0);
  EXPECT_EQ(c.text_height(""), lh);
  EXPECT_EQ(c.text_height("Korvell"), c.text_extent("Korvell").cy);
}

TEST_F(TextCanvas, WriteTextAtWritesEachLineAndKeepsThePosition) {
  c.set_write_position({5, 7});
  // The empty middle line draws nothing but still takes its height: with y 10 the second visible
  // band has to lie in the third line, from 10 + 2 * lh on.
  c.write_text_at(10, 10, "ab\r\n\r\ncd");
  EXPECT_EQ(c.write_position(), (Point{5, 7}));
  const auto bands = dark_bands(c.image(), 0, 300);
  ASSERT_EQ(bands.size(), 2u);  // ab, an empty line, cd
  EXPECT_GE(bands[0].first, 10);
  EXPECT_LT(bands[0].second, 10 + lh);
  EXPECT_GE(bands[1].first, 10 + 2 * lh);
  EXPECT_LT(bands[1].second, 10 + 3 * lh);
  // A CR LF at the end adds no line; left-out sides come from the write position.
  DibCanvas d;
  ASSERT_EQ(d.create(300, 200, 0xFFFFFF), DibResult::ok);
  d.set_font(c.font());
  d.set_write_position({0, 100});
  d.write_text_at({}, {}, "ab\r\n");
  const auto one = dark_bands(d.image(), 0, 300);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_GE(one[0].first, 100);
}

// Contrasts the two ways of moving the write position. write_text leaves it behind the last
// character, so a second call continues on the same line, and after a CR LF it goes on at x 0 one
// line down. write_lines leaves it at x 0 below its last line, here two lines under 40, although
// it started at x 50.
TEST_F(TextCanvas, WriteTextRunsOnAndWriteLinesStepsDown) {
  c.write_text("ab");
  const int ab = c.text_extent("ab").cx;
  EXPECT_EQ(c.write_position(), (Point{ab, 0}));
  c.write_text("ab");
  EXPECT_EQ(c.write_position(), (Point{2 * ab, 0}));
  EXPECT_EQ(dark_bands(c.image(), 0, 300).size(), 1u);  // abab on one line
  c.write_text("x\r\ncd");
  EXPECT_EQ(c.write_position(), (Point{c.text_extent("cd").cx, lh}));
  c.set_write_position({50, 40});
  c.write_lines("a\r\nb");
  EXPECT_EQ(c.write_position(), (Point{0, 40 + 2 * lh}));
  // A long text stops at the picture's edge.
  c.set_write_position({0, 150});
  c.write_text(std::string(200, 'W'));
  // Two hundred wide letters run far past the 300 pixels, and the position is cut to the logical
  // width instead of standing outside the picture.
  EXPECT_EQ(c.write_position().x, c.logical_width());
}

TEST_F(TextCanvas, NewLineStaysOnTheLastLine) {
  c.set_write_position({20, 0});
  c.new_line();
  EXPECT_EQ(c.write_position(), (Point{0, lh}));
  // From 200 - lh the next line would start at y 200, just outside the picture. The call then does
  // nothing at all, so x stays at 20 as well.
  c.set_write_position({20, 200 - lh});
  c.new_line();
  EXPECT_EQ(c.write_position(), (Point{20, 200 - lh}));
}

// The fallback changes the canvas's font and the answer, while the record passed in stays equal to
// its copy. The height survives the change of face, and a later choice of an installed face clears
// the report.
TEST_F(TextCanvas, AMissingFaceFallsBackAndSaysSo) {
  Font asked = c.font();
  asked.face = "No Such Face 42";
  const Font kept = asked;
  const FaceLookup r = c.choose_font(asked);
  EXPECT_TRUE(r.fell_back);
  EXPECT_EQ(asked, kept);  // the caller's record is its own
  EXPECT_FALSE(c.font().face.empty());
  EXPECT_EQ(c.font().face, r.face);
  EXPECT_EQ(c.font().height, -20);
  Font arial = kept;
  arial.face = "Arial";
  EXPECT_FALSE(c.choose_font(arial).fell_back);
  EXPECT_EQ(c.font().face, "Arial");
}

TEST_F(TextCanvas, TextInOtherUnitsLandsWhereThePixelsSay) {
  c.set_map_mode(MapUnit::mm10);  // 96 dpi: 10 units are 1 mm, 3.78 pixels
  Font f = c.font();
  // The font height is in canvas units, so it is worked out again for the new unit; the old -20
  // would now mean 2 mm. The start of 200 units is 20 mm or 75.6 pixels, and the range from 75 to
  // 85 allows for the space above the letters.
  f.height = font_height_for_points(12, MapUnit::mm10);
  c.set_font(f);
  c.write_text_at(100, 200, "ab");
  const auto bands = dark_bands(c.image(), 0, 300);
  ASSERT_EQ(bands.size(), 1u);
  EXPECT_GE(bands[0].first, 75);  // 20 mm down
  EXPECT_LE(bands[0].first, 85);
}

}  // namespace
}  // namespace kv::gdi

namespace kv::gdi {
namespace {

// PNG keeps pixels exactly, so tiles made here can be checked colour by colour after decoding. The
// buffer has to be opened for writing before the save, and the length is passed on because the
// bytes contain zeros.
std::string png_of(const QImage& img) {
  QByteArray a;
  QBuffer b(&a);
  b.open(QIODevice::WriteOnly);
  img.save(&b, "PNG");
  return std::string(a.constData(), std::size_t(a.size()));
}

// Keeps apart two answers that are easily confused: color() is -1 when the brush has no colour,
// and kNoColour when it was deliberately created as the brush that paints nothing. The wide signed
// type leaves room for both.
TEST(CanvasBrush, KindsAndRefusals) {
  CanvasBrush none;
  EXPECT_FALSE(none.is_created());
  EXPECT_EQ(none.color(), -1);
  EXPECT_TRUE(none.release());  // nothing to drop
  EXPECT_EQ(none.color(), -1);

  CanvasBrush clear;
  ASSERT_TRUE(clear.create(kNoColour));
  EXPECT_TRUE(clear.is_created());
  EXPECT_EQ(clear.color(), std::int64_t(kNoColour));
  EXPECT_EQ(clear.fill(), Brush::none());

  CanvasBrush red;
  ASSERT_TRUE(red.create(0x0000FF));
  // create refuses on a brush that is already in use, so a new colour needs release first.
  EXPECT_FALSE(red.create(0x00FF00));  // a second create keeps the first
  EXPECT_EQ(red.color(), 0x0000FF);
  EXPECT_EQ(red.fill(), Brush::solid(0x0000FF));
  EXPECT_TRUE(red.release());
  EXPECT_EQ(red.color(), -1);
  EXPECT_FALSE(red.is_created());

  CanvasBrush both, neither, bad;
  QImage tile(2, 2, QImage::Format_RGB32);
  tile.fill(Qt::black);
  const std::string bytes = png_of(tile);
  // Exactly one source is accepted: a colour and a picture together, neither of them, or bytes
  // that do not decode all fail and leave the brush uncreated.
  EXPECT_FALSE(both.create(0xFF, std::string_view(bytes)));
  EXPECT_FALSE(neither.create(std::nullopt));
  EXPECT_FALSE(bad.create(std::nullopt, std::string_view("not a picture")));
  EXPECT_FALSE(both.is_created() || neither.is_created() || bad.is_created());

  CanvasBrush pattern;
  ASSERT_TRUE(pattern.create(std::nullopt, std::string_view(bytes)));
  EXPECT_TRUE(pattern.has_pattern());
  // Since a pattern answers -1 like an uncreated brush, has_pattern or is_created must be asked to
  // tell the two apart. pattern_picture gives back the encoded bytes unchanged, not a new encoding
  // of the decoded tile.
  EXPECT_EQ(pattern.color(), -1);  // a pattern leaves the colour
  EXPECT_EQ(pattern.pattern_picture(), bytes);
  EXPECT_EQ(pattern.pattern_image().size(), QSize(2, 2));
  // A copy holds the same brush.
  const CanvasBrush copy = pattern;
  EXPECT_EQ(copy.pattern_picture(), bytes);
}

TEST(CanvasBrush, BackgroundPictureTilesAndFillColours) {
  DibCanvas c;
  ASSERT_EQ(c.create(8, 8, 0xFFFFFF), DibResult::ok);
  QImage tile(2, 2, QImage::Format_RGB32);
  tile.fill(Qt::white);
  tile.setPixel(0, 0, qRgb(0, 0, 0));
  CanvasBrush back;
  // The bytes are a temporary that ends with this statement, so the brush must not hold on to the
  // view after create returns.
  ASSERT_TRUE(back.create(std::nullopt, std::string_view(png_of(tile))));
  c.set_back_brush(back);
  c.clear();
  EXPECT_EQ(px(c, 0, 0), 0u);
  // The tile has black where both coordinates are even, so (2, 4) repeats (0, 0) and (1, 0) stays
  // white.
  EXPECT_EQ(px(c, 2, 4), 0u);  // tiled from the top-left corner
  EXPECT_EQ(px(c, 1, 0), 0xFFFFFFu);
  CanvasBrush none;
  ASSERT_TRUE(none.create(kNoColour));
  c.set_back_brush(none);  // the button face
  c.clear();
  EXPECT_EQ(px(c, 0, 0), kButtonFace);
  // A null fill brush draws the outline only.
  c.set_fill_brush(none);
  c.set_pen(Pen{PenStyle::solid, 1, 0});
  c.rectangle(Rect{0, 0, 8, 8});
  EXPECT_EQ(px(c, 0, 0), 0u);
  // With no fill brush the inside keeps the background painted by the clear above, while the pen
  // still draws the edge.
  EXPECT_EQ(px(c, 4, 4), kButtonFace);
  EXPECT_EQ(c.fill_brush().color(), std::int64_t(kNoColour));
}

TEST(CanvasBrush, PatternFillBrushTilesItsPicture) {
  DibCanvas c;
  ASSERT_EQ(c.create(8, 8, 0xFFFFFF), DibResult::ok);
  QImage tile(4, 2, QImage::Format_RGB32);
  tile.fill(Qt::white);
  tile.setPixel(1, 0, qRgb(255, 0, 0));
  CanvasBrush fill;
  ASSERT_TRUE(fill.create(std::nullopt, std::string_view(png_of(tile))));
  c.set_fill_brush(fill);
  c.fill_rect(Rect{0, 0, 8, 8});
  EXPECT_EQ(px(c, 1, 0), 0x0000FFu);
  // The red pixel repeats wherever x is 1 more than a multiple of 4 and y is even, so (5, 2) and
  // (5, 6) are red.
  EXPECT_EQ(px(c, 5, 2), 0x0000FFu);  // tiled from the top-left corner
  EXPECT_EQ(px(c, 5, 6), 0x0000FFu);
  EXPECT_EQ(px(c, 0, 0), 0xFFFFFFu);
  EXPECT_EQ(px(c, 1, 1), 0xFFFFFFu);
  // A shape with a pen takes the pattern inside.
  c.clear();
  c.set_pen(Pen{PenStyle::solid, 1, 0});
  c.rectangle(Rect{0, 0, 8, 8});
  EXPECT_EQ(px(c, 0, 0), 0u);
  // (5, 2) is inside the outline; the tile's first red pixel at (1, 0) is covered by the black pen
  // and could not show the pattern.
  EXPECT_EQ(px(c, 5, 2), 0x0000FFu);
}

// A 4 x 2 tile with one red pixel at (1, 0).
CanvasBrush red_dot_brush() {
  QImage tile(4, 2, QImage::Format_RGB32);
  tile.fill(Qt::white);
  tile.setPixel(1, 0, qRgb(255, 0, 0));
  CanvasBrush b;
  // EXPECT and not ASSERT, because a fatal assertion returns without a value and does not compile
  // in a function that returns one.
  EXPECT_TRUE(b.create(std::nullopt, std::string_view(png_of(tile))));
  return b;
}

TEST(CanvasBrush, FillAndBackPicturesFromBytes) {
  DibCanvas c;
  ASSERT_EQ(c.create(8, 8, 0xFFFFFF), DibResult::ok);
  QImage tile(4, 2, QImage::Format_RGB32);
  tile.fill(Qt::white);
  tile.setPixel(1, 0, qRgb(255, 0, 0));
  const std::string bytes = png_of(tile);
  EXPECT_FALSE(c.set_fill_picture("no picture"));
  // A refused picture must leave the white brush from create in force, so the failure cannot leave
  // the canvas without a fill.
  EXPECT_EQ(c.fill_brush().color(), 0xFFFFFF);  // unchanged
  ASSERT_TRUE(c.set_fill_picture(bytes));
  EXPECT_TRUE(c.fill_brush().has_pattern());
  c.fill_rect(Rect{0, 0, 8, 8});
  EXPECT_EQ(px(c, 5, 2), 0x0000FFu);
  EXPECT_EQ(px(c, 0, 0), 0xFFFFFFu);
  // Asked while the background is a colour it answers no bytes, and bytes that do not decode
  // change nothing. A real picture comes back byte for byte until set_back_color replaces it.
  EXPECT_EQ(c.set_back_picture(), "");  // a colour so far
  EXPECT_EQ(c.set_back_picture(std::string_view("no picture")), "");
  EXPECT_EQ(c.set_back_picture(std::string_view(bytes)), bytes);
  c.clear();
  EXPECT_EQ(px(c, 1, 2), 0x0000FFu);
  EXPECT_EQ(px(c, 2, 2), 0xFFFFFFu);
  c.set_back_color(0x00FF00);
  EXPECT_EQ(c.set_back_picture(), "");
}

TEST(CanvasBrush, BrushOriginShiftsTheTilesAndAnswersThePairGiven) {
  DibCanvas c;
  ASSERT_EQ(c.create(8, 8, 0xFFFFFF), DibResult::ok);
  EXPECT_EQ(c.brush_origin(), (Point{0, 0}));
  const CanvasBrush fill = red_dot_brush();
  c.set_fill_brush(fill);
  // With the origin at (2, 1) the red dot of the tile moves from (1, 0) to (3, 1) and repeats
  // every 4 columns and 2 rows, which gives (7, 3) too. The fill brush was set before the move, so
  // the origin acts on a brush already in use.
  EXPECT_EQ(c.brush_origin(2, 1), (Point{2, 1}));
  EXPECT_EQ(c.brush_origin(), (Point{2, 1}));  // asked, not moved
  c.fill_rect(Rect{0, 0, 8, 8});
  EXPECT_EQ(px(c, 3, 1), 0x0000FFu);
  EXPECT_EQ(px(c, 7, 3), 0x0000FFu);
  EXPECT_EQ(px(c, 1, 0), 0xFFFFFFu);
  // The background picture tiles from it too.
  c.set_back_brush(fill);
  c.clear();
  EXPECT_EQ(px(c, 3, 1), 0x0000FFu);
  EXPECT_EQ(px(c, 1, 0), 0xFFFFFFu);
  // One side given: the other is 0.
  EXPECT_EQ(c.brush_origin(3), (Point{3, 0}));
  EXPECT_EQ(c.brush_origin(std::nullopt, 5), (Point{0, 5}));
  // In the other units the y reaches the device negated: 1 puts the tile's row 0
  // one pixel above the top, so at the odd rows.
  c.set_map_mode(MapUnit::mm10);
  EXPECT_EQ(c.brush_origin(1, 1), (Point{1, 1}));
  c.set_fill_brush(fill);
  c.fill_rect(Rect{0, 0, c.logical_width(), c.logical_height()});
  // The x goes in unchanged, so the red column 1 of the tile lands on 2.
  EXPECT_EQ(px(c, 2, 1), 0x0000FFu);
  EXPECT_EQ(px(c, 2, 0), 0xFFFFFFu);
  // A new picture starts at (0, 0) again.
  ASSERT_EQ(c.create(8, 8, 0xFFFFFF), DibResult::ok);
  EXPECT_EQ(c.brush_origin(), (Point{0, 0}));
}

// Source: left half black, right half red (Windows RGB 0x0000FF); target:
// top half white, bottom half green.
struct CopyFixture {
  DibCanvas src, dst;
  // The constructor uses EXPECT because a fatal assertion needs a plain return, which a
  // constructor does not allow for the macro. The four corners of a copy then give every pairing
  // of the two sources and two targets.
  CopyFixture() {
    EXPECT_EQ(src.create(4, 4, 0x000000), DibResult::ok);
    src.fill_rect(Rect{2, 0, 4, 4}, Brush::solid(0x0000FF));
    EXPECT_EQ(dst.create(4, 4, 0xFFFFFF), DibResult::ok);
    dst.fill_rect(Rect{0, 2, 4, 4}, Brush::solid(0x00FF00));
  }
};

TEST(DibCopies, ModesCombineSourceTargetAndBrush) {
  // The columns are the results at the corners (0, 0), (3, 0), (0, 3) and (3, 3). Worked on red
  // over green: OR gives 0x0000FF | 0x00FF00 = 0x00FFFF, AND gives 0. Mode 0 is the transparent
  // copy for colour 0, so it leaves out black as -0x0000FF leaves out red.
  const struct {
    std::optional<int> mode;
    Rgb black_on_white, red_on_white, black_on_green, red_on_green;
  } cases[] = {
      {std::nullopt, 0x000000, 0x0000FF, 0x000000, 0x0000FF},  // copy
      {1, 0x000000, 0x0000FF, 0x000000, 0x0000FF},
      {2, 0xFFFFFF, 0xFFFF00, 0xFFFFFF, 0xFFFF00},             // inverted copy
      {4, 0xFFFFFF, 0xFFFFFF, 0x00FF00, 0x00FFFF},             // OR
      {5, 0x000000, 0x0000FF, 0x000000, 0x000000},             // AND
      {0x660046, 0xFFFFFF, 0xFFFF00, 0x00FF00, 0x00FFFF},      // XOR (SRCINVERT)
      {0xF00021, 0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000},      // the brush (PATCOPY), blue fill
      {0x00AA0029, 0xFFFFFF, 0xFFFFFF, 0x00FF00, 0x00FF00},    // the target unchanged (NOP)
      {-0x0000FF, 0x000000, 0xFFFFFF, 0x000000, 0x00FF00},     // leaves out red
      {0, 0xFFFFFF, 0x0000FF, 0x00FF00, 0x0000FF},             // leaves out black
  };
  for (const auto& k : cases) {
    CopyFixture f;
    // The pattern colour is taken from the fill brush of the canvas being copied, so blue is set
    // on the source and not on the target. Each turn builds new canvases, since a copy changes the
    // target.
    f.src.set_fill_brush([] {
      CanvasBrush b;
      b.create(0xFF0000);
      return b;
    }());
    f.src.copy_to(0, 0, std::nullopt, std::nullopt, &f.dst, 0, 0, k.mode);
    const int m = k.mode.value_or(1);
    EXPECT_EQ(px(f.dst, 0, 0), k.black_on_white) << m;
    EXPECT_EQ(px(f.dst, 3, 0), k.red_on_white) << m;
    EXPECT_EQ(px(f.dst, 0, 3), k.black_on_green) << m;
    EXPECT_EQ(px(f.dst, 3, 3), k.red_on_green) << m;
  }
}

TEST(DibCopies, PlacesSidesStretchAndMirror) {
  CopyFixture f;
  // Part of the source to a place on the target; nothing beyond its picture.
  f.src.copy_to(1, 0, 2, 1, &f.dst, 2, 0);
  // The red source columns 2 and 3 land on 1 and 2, and the columns beside them stay white.
  EXPECT_EQ(px(f.dst, 0, 0), 0xFFFFFFu);
  EXPECT_EQ(px(f.dst, 1, 0), 0x0000FFu);
  EXPECT_EQ(px(f.dst, 2, 0), 0x0000FFu);
  EXPECT_EQ(px(f.dst, 3, 0), 0xFFFFFFu);
  f.src.copy_to(3, 3, 100000, 100000, &f.dst);  // cut at the target's edge
  EXPECT_EQ(px(f.dst, 3, 3), 0x000000u);

  // Two source columns stretched over the whole target, then mirrored.
  CopyFixture g;
  // Source columns 1 (black) and 2 (red) become two target columns each, and the single source row
  // fills all four rows.
  g.src.draw_image_stretched(0, 0, 4, 4, &g.dst, 1, 0, 2, 1);
  EXPECT_EQ(px(g.dst, 0, 3), 0x000000u);
  EXPECT_EQ(px(g.dst, 1, 3), 0x000000u);
  EXPECT_EQ(px(g.dst, 2, 0), 0x0000FFu);
  EXPECT_EQ(px(g.dst, 3, 0), 0x0000FFu);
  // A start of 4 with width -4 covers columns 3 down to 0, so the black left half of the source
  // ends on the right.
  g.src.draw_image_stretched(4, 0, -4, 4, &g.dst, 0, 0, 4, 4);
  EXPECT_EQ(px(g.dst, 0, 0), 0x0000FFu);
  EXPECT_EQ(px(g.dst, 3, 0), 0x000000u);

  // Onto itself, overlapping: the picture as it was is read.
  CopyFixture h;
  h.src.copy_to(1, 0, 3, 4, nullptr, 0, 0);
  EXPECT_EQ(px(h.src, 1, 0), 0x000000u);
  EXPECT_EQ(px(h.src, 2, 0), 0x000000u);
  // Column 3 must get the red that column 2 held before the copy. Writing from left to right
  // without keeping the old picture would already have made column 2 black.
  EXPECT_EQ(px(h.src, 3, 0), 0x0000FFu);
}

TEST(DibCopies, DrawPictureAtItsSizeStretchedCutAndInUnits) {
  QImage pic(2, 2, QImage::Format_RGB32);
  pic.fill(qRgb(0, 0, 255));
  pic.setPixel(0, 0, qRgb(255, 0, 0));
  DibCanvas c;
  ASSERT_EQ(c.create(20, 20, 0xFFFFFF), DibResult::ok);
  c.draw_picture(pic, 1, 1);
  EXPECT_EQ(px(c, 1, 1), 0x0000FFu);
  EXPECT_EQ(px(c, 2, 2), 0xFF0000u);
  EXPECT_EQ(px(c, 3, 3), 0xFFFFFFu);
  c.clear();
  c.draw_picture(pic, 0, 0, 8, 8);  // stretched: each pixel a 4 x 4 block
  EXPECT_EQ(px(c, 3, 3), 0x0000FFu);
  EXPECT_EQ(px(c, 4, 4), 0xFF0000u);
  EXPECT_EQ(px(c, 8, 8), 0xFFFFFFu);
  c.clear();
  // With stretch off, the 1 x 1 size cuts out the source pixel at (1, 1), which is blue, instead
  // of shrinking the whole picture into it.
  c.draw_picture(pic, 0, 0, 1, 1, std::nullopt, 1, 1, false);  // one pixel cut out
  EXPECT_EQ(px(c, 0, 0), 0xFF0000u);
  EXPECT_EQ(px(c, 1, 0), 0xFFFFFFu);
  c.clear();
  c.draw_picture(pic, 0, 0, std::nullopt, std::nullopt, -0xFF0000);  // blue left out
  EXPECT_EQ(px(c, 0, 0), 0x0000FFu);
  EXPECT_EQ(px(c, 1, 1), 0xFFFFFFu);
  // In 0.1 mm the place and size are converted; 96 dpi: 2.646 mm is 10 px.
  c.clear();
  c.set_map_mode(MapUnit::mm10);
  // 26 units are 9.8 pixels, rounded to 10 for both place and size, so the picture fills columns
  // 10 to 19 and rows 0 to 9. The four pixels checked stand just inside and just outside those
  // edges.
  c.draw_picture(pic, 26, 0, 26, 26);
  EXPECT_EQ(px(c, 9, 0), 0xFFFFFFu);
  EXPECT_EQ(px(c, 10, 0), 0x0000FFu);
  EXPECT_EQ(px(c, 19, 9), 0xFF0000u);
  EXPECT_EQ(px(c, 19, 10), 0xFFFFFFu);
}

TEST(DibCanvas, PixelRowsAtTheDepthAndAt32Bits) {
  DibCanvas c;
  ASSERT_EQ(c.create(3, 2, 0xFFFFFF, 1), DibResult::ok);
  c.set_pixel(0, 0, 0x000000);   // top row, first pixel black (entry 1)
  c.set_pixel(2, 1, 0x303030);   // nearest to black
  // The first pixel of a row is the highest bit, so the third one is 0x20 and the first 0x80. Each
  // row's 3 bits take 4 bytes, which puts the top row at offset 4.
  const std::string rows = testing::pixel_rows(c);
  ASSERT_EQ(rows.size(), 8u);    // 3 bits padded to 4 bytes, two rows
  EXPECT_EQ(std::uint8_t(rows[0]), 0x20);  // bottom row first: its third pixel
  EXPECT_EQ(std::uint8_t(rows[4]), 0x80);  // then the top row
  const std::string bmp = c.get_image_bytes();
  // The rows must equal the file's pixel data, found through the offset stored at byte 10 and not
  // through a fixed header length.
  EXPECT_EQ(bmp.substr(u32(bmp, 10)), rows);
  const std::string rows32 = testing::pixel_rows_32(c);
  // Three pixels of 4 bytes in two rows. Just three bytes of a pixel are compared below, as the
  // fourth holds no colour.
  ASSERT_EQ(rows32.size(), 24u);
  // Bottom row, third pixel: the palette's black, not the drawn grey.
  EXPECT_EQ(rows32.substr(8, 3), std::string(3, '\0'));
  EXPECT_EQ(rows32.substr(4, 3), std::string(3, '\xFF'));
  EXPECT_EQ(testing::pixel_rows(c, 6, 4).size(), 16u);  // stretched
  for (const auto& [w, h] : {std::pair{0, 0}, std::pair{-5, 2}, std::pair{100000, 100000}}) {
    EXPECT_TRUE(testing::pixel_rows(c, w, h).empty()) << w;
    EXPECT_TRUE(testing::pixel_rows_32(c, w, h).empty()) << w;
  }
  DibCanvas none;
  EXPECT_TRUE(testing::pixel_rows(none).empty());
}

// Grey is the plain mean of the three channels: 181 / 3 is 60, whereas Qt's weighted grey of the
// same pixel would be 54. The transparent pixel comes out white although its stored colour is
// black. Bytes that are no picture give an empty answer.
TEST(DibCanvas, PictureToGreyBmp) {
  QImage pic(2, 1, QImage::Format_ARGB32);
  pic.setPixel(0, 0, qRgba(30, 60, 91, 255));
  pic.setPixel(1, 0, qRgba(0, 0, 0, 0));  // transparent: white
  const std::string bytes = testing::picture_to_grey_bmp(png_of(pic));
  ASSERT_EQ(bytes.size(), 54u + 8u);
  EXPECT_EQ(bytes.substr(0, 2), "BM");
  EXPECT_EQ(u32(bytes, 2), 62u);
  EXPECT_EQ(u32(bytes, 10), 54u);
  EXPECT_EQ(u32(bytes, 14), 40u);
  EXPECT_EQ(u16(bytes, 28), 32);
  EXPECT_EQ(u32(bytes, 34), 8u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(std::uint8_t(bytes[54 + i]), 60) << i;  // (30 + 60 + 91) / 3
  for (int i = 0; i < 3; ++i) EXPECT_EQ(std::uint8_t(bytes[58 + i]), 255) << i;
  const QImage back = read_with_qt(bytes);
  ASSERT_FALSE(back.isNull());
  EXPECT_EQ(back.pixel(0, 0) & 0xFFFFFF, qRgb(60, 60, 60) & 0xFFFFFF);
  EXPECT_TRUE(testing::picture_to_grey_bmp("not a picture").empty());
}


TEST(DibText, FontRecordHeightFollowsTheUnitAndMissingFacesFallBack) {
  DibCanvas c;
  ASSERT_EQ(c.create(200, 100, 0xFFFFFF), DibResult::ok);
  FontRecord r;
  r.face = "Arial";
  r.size = 12;
  r.bold = true;
  FaceLookup found;
  const FontRecord used = c.font_record(r, &found);
  EXPECT_FALSE(found.fell_back);
  EXPECT_EQ(used.face, "Arial");
  // 12 points are 12 / 72 inch, 16 pixels at 96 an inch. The minus sign is the Windows convention
  // for a character height without the internal leading.
  EXPECT_EQ(c.font().height, -16);  // 96 dpi
  EXPECT_EQ(c.font().weight, 700);
  EXPECT_EQ(c.font_record().size, 12);
  // Size 9 in every unit, made again at each change.
  r.size = 9;
  c.font_record(r);
  // 9 points are 3.175 mm or an eighth of an inch: 31.75 becomes 32, 317.5 becomes 318 and 12.5
  // becomes 13, with halves rounded away from zero. The record is set once, before the loop; each
  // unit change alone has to remake the font.
  const std::pair<MapUnit, int> units[] = {{MapUnit::mm10, -32},    {MapUnit::mm100, -318},
                                           {MapUnit::inch100, -13}, {MapUnit::inch1000, -125},
                                           {MapUnit::twips, -180},  {MapUnit::pixel, -12}};
  for (const auto& [u, h] : units) {
    c.set_map_mode(u);
    EXPECT_EQ(c.font().height, h) << int(u);
  }
  // A face that is not installed: the canvas says so and draws with another;
  // the caller's record keeps its face.
  FontRecord missing;
  missing.face = "No Such Face Korvell";
  const FontRecord in_force = c.font_record(missing, &found);
  EXPECT_TRUE(found.fell_back);
  EXPECT_FALSE(in_force.face.empty());
  EXPECT_NE(in_force.face, missing.face);
  EXPECT_EQ(missing.face, "No Such Face Korvell");
  // A text object's own logical height stays whatever the unit.
  ASSERT_TRUE(c.select_font_record(r, 0, -40, "Arial"));
  // The text object's height replaces the record's link to the unit, so the following change to
  // tenths of a millimetre must leave -40 alone.
  EXPECT_EQ(c.font().height, -40);
  c.set_map_mode(MapUnit::mm10);
  EXPECT_EQ(c.font().height, -40);
  EXPECT_FALSE(c.select_font_record(r, 0, -40, ""));
}

TEST(DibText, CharacterExtraWidensTextAndItsDrawing) {
  DibCanvas none;
  EXPECT_EQ(none.set_char_extra(5), -1);
  DibCanvas c;
  ASSERT_EQ(c.create(300, 60, 0xFFFFFF), DibResult::ok);
  FontRecord r;
  r.face = "Arial";
  r.size = 20;
  c.font_record(r);
  const int plain = c.text_extent("IIII").cx;
  EXPECT_EQ(c.set_char_extra(), 0);
  EXPECT_EQ(c.set_char_extra(10), 10);
  const int spaced = c.text_extent("IIII").cx;
  // The range admits an extra of 10 after three characters or after all four, since the extent may
  // or may not count the one behind the last.
  EXPECT_GE(spaced - plain, 30);  // at least between the four characters
  EXPECT_LE(spaced - plain, 40);
  c.text_out(0, 0, "IIII");
  int right = 0;
  for (int x = 0; x < 300; ++x)
    for (int y = 0; y < 60; ++y)
      if (qGray(c.image().pixel(x, y)) < 128) right = std::max(right, x);
  // Shows that the drawing is spaced too and not just the measuring: the rightmost dark pixel has
  // to stand more than 20 beyond the unspaced width.
  EXPECT_GT(right, plain + 20);
}


TEST(DibCanvas, AttributeCodesAnswerTheValueInForce) {
  DibCanvas c;
  ASSERT_EQ(c.create(100, 50, 0xFFFFFF), DibResult::ok);
  EXPECT_EQ(c.set_pen_style(), 1);
  EXPECT_EQ(c.set_pen_width(), 1);
  EXPECT_EQ(c.set_pen_style(2), 2);
  // The answer is the stored width, while the pen in use is 1 wide as long as it is dashed. Going
  // back to the solid style brings the 3 into force again without setting it anew.
  EXPECT_EQ(c.set_pen_width(3), 3);
  EXPECT_EQ(c.pen().style, PenStyle::dash);
  EXPECT_EQ(c.pen().width, 1);  // dashed: one pixel whatever is stored
  EXPECT_EQ(c.set_pen_style(1), 1);
  EXPECT_EQ(c.pen().width, 3);
  // Values out of range are ignored and the answer is the one still in force, so a caller can tell
  // a refusal by comparing it with what was asked. Draw mode 16 behaves the same way.
  EXPECT_EQ(c.set_pen_style(7), 1);  // out of range: unchanged
  EXPECT_EQ(c.set_pen_color(0x00FF00), 0x00FF00u);
  EXPECT_EQ(c.set_draw_mode(9), 9);
  EXPECT_EQ(c.raster_op(), RasterOp::not_xor_pen);
  EXPECT_EQ(c.set_draw_mode(16), 9);
  EXPECT_EQ(c.set_draw_mode(12), 12);
  EXPECT_EQ(c.set_text_color(0xFF), 0xFFu);
  EXPECT_EQ(c.set_text_back_color(kNoColour), kNoColour);
  // The answer is the colour that will really be painted, not the code given: no colour resolves
  // to the button face. The fill colour below differs and answers kNoColour itself.
  EXPECT_EQ(c.set_back_color(kNoColour), kButtonFace);
  EXPECT_EQ(c.set_back_color(0x123456), 0x123456u);
  // A null fill: the outline only.
  EXPECT_EQ(c.set_fill_color(kNoColour), std::int64_t(kNoColour));
  c.set_pen_style(1);
  c.set_pen_width(1);
  c.set_pen_color(0);
  c.rectangle(Rect{0, 0, 20, 20});
  EXPECT_EQ(px(c, 0, 0), 0u);
  EXPECT_EQ(px(c, 10, 10), 0xFFFFFFu);
  EXPECT_EQ(c.set_fill_color(0x0000FF), 0x0000FF);
  c.rectangle(Rect{0, 0, 20, 20});
  EXPECT_EQ(px(c, 10, 10), 0x0000FFu);
}

TEST(DibCanvas, ClearAreaAndPolygonsOfPairs) {
  DibCanvas c;
  ASSERT_EQ(c.create(100, 50, 0xFFFFFF), DibResult::ok);
  c.set_back_color(0x00FF00);
  // With both sizes left out the area runs to the picture's far corner. Column 9 and row 4 stay
  // white, so the corner itself is the first pixel painted.
  c.clear_area(10, 5);
  EXPECT_EQ(px(c, 9, 5), 0xFFFFFFu);
  EXPECT_EQ(px(c, 10, 4), 0xFFFFFFu);
  EXPECT_EQ(px(c, 10, 5), 0x00FF00u);
  EXPECT_EQ(px(c, 99, 49), 0x00FF00u);
  EXPECT_EQ(c.write_position(), (Point{10, 5}));
  c.clear_area(200, 80);
  // (200, 80) is outside the 100 x 50 picture and is cut to (100, 50), where nothing is left to
  // paint.
  EXPECT_EQ(c.write_position(), (Point{100, 50}));
  c.set_back_color(0xFFFFFF);
  c.clear_area(0, 0, 5, 5);
  EXPECT_EQ(px(c, 4, 4), 0xFFFFFFu);
  EXPECT_EQ(px(c, 12, 6), 0x00FF00u);
  c.clear();
  // Seven numbers and a count of 5: the triangle of the first three points.
  const int xy[] = {10, 10, 40, 10, 10, 40, 90, 40, 7};
  c.set_fill_color(0x000000);
  // Seven numbers hold three whole pairs; the lone 90 is dropped, and a count above the number of
  // pairs is cut to it. The fourth point would bring (60, 38) inside the shape, so its white shows
  // that the point was not used.
  c.draw_polygon(std::span<const int>(xy, 7), 5);
  EXPECT_EQ(px(c, 15, 15), 0u);
  EXPECT_EQ(px(c, 60, 38), 0xFFFFFFu);
  c.clear();
  // A negative count draws nothing.
  c.draw_polygon(std::span<const int>(xy, 7), -1);
  EXPECT_EQ(px(c, 15, 15), 0xFFFFFFu);
  c.draw_polygon(std::span<const int>(xy, 8));  // all four points
  EXPECT_EQ(px(c, 60, 38), 0u);
}


// A picture of the export bitmap's drawing, written at 8 bits, read back.
TEST(DibCanvas, AnExportedPictureHoldsWhatWasDrawn) {
  DibCanvas c;
  ASSERT_EQ(c.create(240, 120, 0xFFFFFF, 8, 300, 300), DibResult::ok);
  const Rgb ramp[] = {0x0000FF, 0x00FF00, 0xFF0000};
  // Runs from the red corner at (0, 0) to blue at the far corner; the inverted copy further down
  // reads this area, so it has to be drawn first.
  c.gradient_fill(0, 0, 120, 60, 3, ramp);
  QImage tile(8, 8, QImage::Format_RGB32);
  tile.fill(Qt::white);
  for (int k = 0; k < 8; ++k) tile.setPixel(k, k, qRgb(0, 0, 0));
  CanvasBrush pattern;
  ASSERT_TRUE(pattern.create(std::nullopt, std::string_view(png_of(tile))));
  c.set_fill_brush(pattern);
  c.ellipse(Rect{130, 10, 230, 110});
  c.arc(Rect{10, 70, 110, 170}, Point{110, 120}, Point{60, 70}, Canvas::ArcKind::pie);
  // No target is given, so the canvas copies onto itself: the 60 x 60 corner goes to (0, 60).
  c.copy_to(0, 60, 60, 60, nullptr, 0, 0, 2);  // the ramp's corner inverted below it
  const std::string bmp = c.get_image_bytes({}, {}, 300, 300);
  // Setting KV_DUMP keeps the file so that the drawing can be looked at; no check depends on it.
  if (std::getenv("KV_DUMP")) std::ofstream("/tmp/kv_dib_export.bmp", std::ios::binary) << bmp;
  const QImage back = read_with_qt(bmp);
  ASSERT_EQ(back.size(), QSize(240, 120));
  EXPECT_EQ(back.dotsPerMeterX(), 11811);
  // Red at the ramp's first corner, and its inverse (cyan) below it.
  EXPECT_EQ(back.pixel(1, 1) & 0xFFFFFF, 0xFF0000u);
  // These are raw Qt pixels with red in the high byte, so 0x00FFFF is cyan. Row 61 is row 1 of the
  // ramp moved down by 60.
  EXPECT_EQ(back.pixel(1, 61) & 0xFFFFFF, 0x00FFFFu);
  // The pattern's diagonal inside the ellipse, tiled from the corner; white beside it.
  EXPECT_EQ(back.pixel(184, 56) & 0xFFFFFF, 0x000000u);
  // The tile is black where x and y leave the same remainder by 8: 185 and 57 both leave 1, while
  // 186 and 56 leave 2 and 0 and give white.
  EXPECT_EQ(back.pixel(185, 57) & 0xFFFFFF, 0x000000u);
  EXPECT_EQ(back.pixel(186, 56) & 0xFFFFFF, 0xFFFFFFu);
}

}  // namespace
}  // namespace kv::gdi
