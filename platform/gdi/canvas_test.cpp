#include "platform/gdi/canvas.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QGuiApplication>

namespace kv::gdi {
namespace {

// Fonts need a GUI application; the offscreen platform serves.
class GuiEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "kv_platform_gdi_test";
    static char* argv[] = {name, nullptr};
    app_ = new QGuiApplication(argc, argv);
    set_screen_dpi(96);
  }
  void TearDown() override {
    delete app_;
    app_ = nullptr;
  }

 private:
  QGuiApplication* app_ = nullptr;
};
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

Rgb pixel(ImageCanvas& c, int x, int y) { return from_qcolor(QColor(c.image().pixel(x, y))); }

TEST(Colour, ConvertsBothWays) {
  EXPECT_EQ(to_qcolor(rgb(1, 2, 3)), QColor(1, 2, 3));
  EXPECT_EQ(from_qcolor(QColor(10, 20, 30)), 0x1E140Au);
  EXPECT_EQ(to_qcolor(kNoColour).alpha(), 0);
  EXPECT_EQ(from_qcolor(QColor(0, 0, 0, 0)), kNoColour);
  EXPECT_EQ(from_qcolor(to_qcolor(0x123456)), 0x123456u);
}

TEST(Mapping, ScreenConversionRoundsHalfAwayFromZero) {
  struct Case { int value, mode, dpi, want; };
  const Case cases[] = {
      {2540, 1, 96, 96}, {2540, 2, 96, 96}, {1, 3, 96, 26}, {1, 4, 96, 26},
      {2, 3, 96, 53},    {6000, 1, 96, 227}, {4000, 2, 96, 151}, {-1, 3, 96, -26},
      {2540, 1, 120, 120}, {1, 3, 120, 21}, {13, 1, 96, 0},  {14, 1, 96, 1},
      {5, 9, 96, 5},
  };
  for (const Case& c : cases)
    EXPECT_EQ(mm_to_device_units(c.value, c.mode, c.dpi, c.dpi), c.want)
        << c.value << " mode " << c.mode << " at " << c.dpi;
  EXPECT_EQ(mm_to_device_units(2540, 1), 96);  // the injected screen dpi
}

TEST(Canvas, FillRectCoversLeftTopNotRightBottom) {
  ImageCanvas c(10, 10);
  c.set_brush(Brush::solid(rgb(255, 0, 0)));
  c.fill_rect(Rect{2, 2, 5, 5});
  EXPECT_EQ(pixel(c, 2, 2), rgb(255, 0, 0));
  EXPECT_EQ(pixel(c, 4, 4), rgb(255, 0, 0));
  EXPECT_EQ(pixel(c, 5, 5), 0xFFFFFFu);
  EXPECT_EQ(pixel(c, 1, 1), 0xFFFFFFu);
}

TEST(Fonts, WindowsFacesResolveToInstalledFamilies) {
  struct Case { const char* face; const char* family; };
  const Case cases[] = {{"宋体", "Noto Serif CJK SC"}, {"黑体", "Noto Sans CJK SC"},
                        {"arial", "Liberation Sans"}, {"Courier New", "Liberation Mono"}};
  for (const Case& c : cases) {
    EXPECT_EQ(resolve_face(c.face), c.family);
    QFont f(QString::fromStdString(resolve_face(c.face)));
    EXPECT_EQ(QFontInfo(f).family().toStdString(), c.family) << c.face;
  }
}

}  // namespace
}  // namespace kv::gdi
