// Bars drawn through the canvas at label units must stay readable: zint gives
// the modules of a real symbol, zxing-cpp reads the drawn picture back.

#include "platform/gdi/canvas.h"
#include "platform/gdi/gui_test_env.h"

#include <gtest/gtest.h>

#include <zint.h>
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <QGuiApplication>

#include <memory>
#include <string>
#include <vector>

namespace kv::gdi {
namespace {

const auto* const g_env = ::testing::AddGlobalTestEnvironment(new kv::gdi::testing::GuiEnvironment);

// The modules of one row of a linear symbol.
std::vector<bool> modules_of(int type, const std::string& data) {
  std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)> s(ZBarcode_Create(), ZBarcode_Delete);
  s->symbology = type;
  const int rc = ZBarcode_Encode(s.get(), reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
  EXPECT_LT(rc, ZINT_ERROR) << s->errtxt;
  std::vector<bool> m;
  for (int x = 0; x < s->width; ++x) m.push_back((s->encoded_data[0][x >> 3] >> (x & 7)) & 1);
  return m;
}

std::string decode(const QImage& img) {
  const QImage grey = img.convertToFormat(QImage::Format_Grayscale8);
  ZXing::DecodeHints hints;
  hints.setTryHarder(true);
  hints.setTryRotate(true);
  const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                              int(grey.bytesPerLine()));
  const ZXing::Result r = ZXing::ReadBarcode(view, hints);
  return r.isValid() ? r.text() : std::string();
}

// Draws each bar as one filled rectangle of whole label units, as the bar
// painters do, at the given resolution and module width.
QImage draw_bars(const std::vector<bool>& m, int dpi, int module, bool vertical) {
  const int quiet = 10 * module, length = int(m.size()) * module + 2 * quiet, height = 1000;
  ImageCanvas c(1, 1);
  c.set_mm100_mapping(dpi, dpi);
  const int w = c.length_to_device_x(vertical ? height : length);
  const int h = c.length_to_device_y(vertical ? length : height);
  c.resize(w, h);
  c.set_pen(Pen{PenStyle::null, 0, 0});
  c.set_brush(Brush::solid(0));
  for (std::size_t i = 0; i < m.size();) {
    if (!m[i]) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < m.size() && m[j]) ++j;
    const int a = quiet + int(i) * module, b = quiet + int(j) * module;
    c.fill_rect(vertical ? Rect{0, a, height, b} : Rect{a, 0, b, height});
    i = j;
  }
  return c.image();
}

TEST(Bars, DrawnSymbolsDecodeAtEveryResolution) {
  struct Symbol {
    int type;
    std::string data;
  };
  const Symbol symbols[] = {{BARCODE_CODE128, "Korvell-2026"}, {BARCODE_EANX, "6901234567892"},
                            {BARCODE_CODE39, "KV 39"}};
  struct Device {
    int dpi;
    int module;  // label units
  };
  // Module widths that fall between pixels at each resolution.
  const Device devices[] = {{96, 53}, {203, 25}, {300, 25}, {600, 19}};
  for (const Symbol& s : symbols) {
    const std::vector<bool> m = modules_of(s.type, s.data);
    ASSERT_FALSE(m.empty());
    for (const Device& d : devices)
      for (bool vertical : {false, true}) {
        const std::string text = decode(draw_bars(m, d.dpi, d.module, vertical));
        EXPECT_EQ(text, s.data) << "type " << s.type << " at " << d.dpi << " dpi"
                                << (vertical ? " vertical" : "");
      }
  }
}

TEST(Bars, EdgesRoundTheSameWayEverywhere) {
  // A bar's device edges depend only on its logical edges, so neighbouring
  // bars neither overlap nor leave gaps however the units fall.
  ImageCanvas c(400, 4);
  c.set_mm100_mapping(203, 203);
  c.set_pen(Pen{PenStyle::null, 0, 0});
  for (int i = 0; i < 40; ++i) {
    c.set_brush(Brush::solid(i % 2 ? 0 : 0x0000FF));
    c.fill_rect(Rect{i * 37, 0, (i + 1) * 37, 50});
  }
  const QImage& img = c.image();
  const int end = c.to_device_x(40 * 37);
  for (int x = 0; x < end; ++x) EXPECT_NE(img.pixel(x, 1) & 0xFFFFFF, 0xFFFFFFu) << x;
  EXPECT_EQ(img.pixel(end, 1) & 0xFFFFFF, 0xFFFFFFu);
}

}  // namespace
}  // namespace kv::gdi
