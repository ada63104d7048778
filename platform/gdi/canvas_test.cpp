#include "platform/gdi/canvas.h"
#include "platform/gdi/gui_test_env.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>

namespace kv::gdi {
namespace {

// Fonts need a GUI application; the offscreen platform serves.
class GuiEnvironment : public kv::gdi::testing::GuiEnvironment {
 protected:
  void after_application() override { set_screen_dpi(96); }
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
  EXPECT_EQ(label_to_pixels_x(2540), 96);  // the injected screen dpi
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

// Drawing under a base clip equals drawing the whole picture, inside the base clip,
// and leaves everything outside it; the clips set and cleared meanwhile, and clear(),
// stay inside it.
TEST(Canvas, BaseClipConfinesEveryDrawingAndEqualsTheWholeDrawingInside) {
  auto draw = [](ImageCanvas& c) {
    c.set_background_colour(0x336699);
    c.clear();
    c.set_pen({PenStyle::solid, 3, 0x0000FF});
    c.set_brush(Brush::hatched(HatchStyle::diagcross, 0x00AA00));
    c.ellipse({2, 3, 37, 28});
    c.set_clip_rect({10, 0, 30, 30});
    c.fill_rect({0, 0, 40, 30}, Brush::solid(0xFF00FF));
    c.clear_clip();
    c.line(0, 29, 39, 0);
    c.text_out(4, 8, "Kv");
    // Cells of a symbol without a pen, wholly inside, outside and across the
    // clips' edges, under a clip rectangle too.
    c.set_pen({PenStyle::null, 0, 0});
    c.set_brush(Brush::solid(0x112233));
    std::vector<Point> cells;
    std::vector<int> counts;
    for (int y = -3; y < 32; y += 4)
      for (int x = -3; x < 42; x += 4) {
        cells.insert(cells.end(), {{x, y}, {x + 3, y + 1}, {x + 1, y + 3}});
        counts.push_back(3);
      }
    c.polygons(cells, counts);
    c.set_clip_rect({12, 9, 21, 16});
    c.set_brush(Brush::solid(0xEE8800));
    for (Point& pt : cells) pt.x += 1;
    c.polygons(cells, counts);
    std::vector<Rect> bars;
    for (int x = -4; x < 44; x += 3) bars.push_back({x, 2, x + 2, 27});
    c.fill_rects(bars);
    c.clear_clip();
    c.fill_rects(bars);
  };
  ImageCanvas whole(40, 30), part(40, 30);
  draw(whole);
  part.set_background_colour(0x000000);
  part.clear();
  const Rect base{5, 6, 23, 19};
  part.set_base_clip(base);
  draw(part);
  part.set_base_clip(std::nullopt);
  const QImage& w = whole.image();
  const QImage& p = part.image();
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      const bool inside = x >= base.left && x < base.right && y >= base.top && y < base.bottom;
      ASSERT_EQ(p.pixel(x, y), inside ? w.pixel(x, y) : qRgb(0, 0, 0)) << x << "," << y;
    }
}

// Every drawing call reports rectangles holding each pixel it changed, with thick
// pens, joins, raster operations, and under a flipped, moved mapping; many drawings
// in a row too.
TEST(Canvas, TouchedRectangleHoldsEveryPixelADrawingChanged) {
  QImage picture(7, 5, QImage::Format_RGB32);
  picture.fill(Qt::red);
  struct Case {
    const char* what;
    std::function<void(Canvas&)> draw;
  };
  const std::vector<Case> cases = {
      {"line with a wide pen", [](Canvas& c) { c.set_pen({PenStyle::solid, 9, 0xFF}); c.line(20, 20, 60, 45); }},
      {"sharp polyline joins", [](Canvas& c) {
         c.set_pen({PenStyle::solid, 7, 0xFF});
         const Point pts[] = {{10, 60}, {40, 20}, {42, 62}, {70, 10}};
         c.polyline(pts);
       }},
      {"dashed line with gaps painted", [](Canvas& c) {
         c.set_pen({PenStyle::dash, 0, 0xFF});
         c.set_text_background(0x00FF00);
         c.line(5, 30, 75, 31);
       }},
      {"polygon", [](Canvas& c) {
         c.set_pen({PenStyle::solid, 5, 0xFF});
         c.set_brush(Brush::hatched(HatchStyle::cross, 0x00AA00));
         const Point pts[] = {{15, 15}, {65, 25}, {30, 55}};
         c.polygon(pts);
       }},
      {"bezier", [](Canvas& c) {
         c.set_pen({PenStyle::solid, 3, 0xFF});
         const Point pts[] = {{10, 50}, {20, -30}, {60, 90}, {70, 10}};
         c.poly_bezier(pts);
       }},
      {"rectangle thin", [](Canvas& c) { c.set_brush(Brush::solid(0xFF)); c.rectangle({12, 14, 40, 33}); }},
      {"rectangle inside frame", [](Canvas& c) {
         c.set_pen({PenStyle::inside_frame, 6, 0xFF0000});
         c.rectangle({12, 14, 40, 33});
       }},
      {"round rect wide", [](Canvas& c) { c.set_pen({PenStyle::solid, 6, 0xFF}); c.round_rect({8, 9, 50, 40}, 12, 12); }},
      {"ellipse antialiased", [](Canvas& c) {
         c.set_antialias(true);
         c.set_pen({PenStyle::solid, 4, 0xFF});
         c.ellipse({20, 10, 61, 52});
       }},
      {"arc", [](Canvas& c) { c.set_pen({PenStyle::solid, 3, 0xFF}); c.arc({10, 10, 50, 40}, {50, 25}, {10, 25}); }},
      {"fill rect", [](Canvas& c) { c.fill_rect({3, 4, 9, 60}, Brush::solid(0xFF)); }},
      {"fill rects", [](Canvas& c) {
         const Rect rs[] = {{2, 2, 5, 5}, {5, 2, 8, 5}, {60, 50, 70, 58}};
         c.fill_rects(rs, Brush::solid(0xFF));
       }},
      {"polygons without a pen", [](Canvas& c) {
         c.set_pen({PenStyle::null, 0, 0});
         c.set_brush(Brush::solid(0xFF));
         const Point pts[] = {{5, 5}, {15, 8}, {8, 15}, {60, 40}, {70, 45}, {62, 55}};
         const int counts[] = {3, 3};
         c.polygons(pts, counts);
       }},
      {"gradient", [](Canvas& c) { c.gradient_rect(30, 20, 25, 18, 3, 0xFF, 0xFF0000); }},
      {"pixel", [](Canvas& c) { c.set_pixel(33, 44, 0xFF); }},
      {"invert", [](Canvas& c) { c.invert_rect({10, 50, 30, 58}); }},
      {"xor outline", [](Canvas& c) {
         c.set_raster_op(RasterOp::xor_pen);
         c.set_pen({PenStyle::solid, 3, 0xFFFFFF});
         c.set_brush(Brush::none());
         c.rectangle({22, 6, 64, 40});
       }},
      {"turned text", [](Canvas& c) {
         Font f;
         f.height = -14;
         f.escapement = 450;
         c.set_font(f);
         c.text_out(20, 40, "Kv text");
       }},
      {"picture", [&picture](Canvas& c) { c.draw_image(50, 3, picture); }},
      {"many scattered marks and lines across", [](Canvas& c) {
         c.set_pen({PenStyle::dot, 0, 0x00AA00});
         c.line(0, 17, 80, 17);
         c.line(33, 0, 33, 64);
         for (int k = 0; k < 40; ++k) c.fill_rect({(k * 37) % 76, (k * 23) % 60, (k * 37) % 76 + 3, (k * 23) % 60 + 3},
                                                  Brush::solid(0xFF00FF));
       }},
      {"stretched picture", [&picture](Canvas& c) { c.stretch_image({40, 40, 10, 20}, picture); }},
  };
  struct Frame {
    const char* what;
    bool flipped;
  };
  for (const Frame frame : {Frame{"pixels", false}, Frame{"y up, origin moved", true}}) {
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(frame.what) + ": " + k.what);
      ImageCanvas c(80, 64);
      if (frame.flipped) {
        Mapping m;
        m.y_up = true;
        m.origin_x = 7;
        m.origin_y = 60;
        c.set_mapping(m);
      }
      const QImage before = c.image().copy();
      c.take_touched();
      k.draw(c);
      const std::vector<Rect> touched = c.take_touched();
      const QImage& after = c.image();
      int changed = 0;
      for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
          if (after.pixel(x, y) != before.pixel(x, y)) {
            ++changed;
            const bool held = std::any_of(touched.begin(), touched.end(), [&](const Rect& t) {
              return x >= t.left && x < t.right && y >= t.top && y < t.bottom;
            });
            ASSERT_TRUE(held) << x << "," << y << " outside every touched rectangle";
          }
      EXPECT_GT(changed, 0);
      EXPECT_TRUE(c.take_touched().empty());  // taken: nothing until the next drawing
    }
  }
}

// Level text on a picture comes from kept glyph pictures after the first time; every
// pixel equals the text drawn through a painter, where nothing is kept.
TEST(Canvas, KeptTextEqualsTextDrawnEachTime) {
  struct Look {
    const char* what;
    std::function<void(Canvas&)> set;
  };
  const auto font = [](const char* face, int height, int weight = 400, bool italic = false, bool underline = false,
                       bool strikeout = false, int width = 0) {
    Font f;
    f.face = face;
    f.height = height;
    f.weight = weight;
    f.italic = italic;
    f.underline = underline;
    f.strikeout = strikeout;
    f.width = width;
    return f;
  };
  const std::vector<Look> looks = {
      {"serif", [&](Canvas& c) { c.set_font(font("宋体", -16)); }},
      {"bold sans", [&](Canvas& c) { c.set_font(font("Arial", -13, 700)); }},
      {"italic overhang", [&](Canvas& c) { c.set_font(font("Times New Roman", -22, 400, true)); }},
      {"underline and strikeout", [&](Canvas& c) { c.set_font(font("Arial", -15, 400, false, true, true)); }},
      {"narrowed", [&](Canvas& c) { c.set_font(font("Arial", -15, 400, false, false, false, 4)); }},
      {"letter spaced", [&](Canvas& c) { c.set_font(font("宋体", -12)); c.set_char_extra(3); }},
      {"cell height", [&](Canvas& c) { c.set_font(font("黑体", 18)); }},
      {"on a background", [&](Canvas& c) { c.set_font(font("Arial", -14)); c.set_text_background(0x00FFFF); }},
      {"clipped", [&](Canvas& c) { c.set_font(font("宋体", -20)); c.set_clip_rect({30, 12, 70, 30}); }},
      {"smoothed", [&](Canvas& c) { c.set_font(font("Arial", -14)); c.set_text_antialias(true); c.set_antialias(true); }},
      {"smoothed serif", [&](Canvas& c) { c.set_font(font("宋体", -12)); c.set_text_antialias(true); }},
      {"smoothed bold italic", [&](Canvas& c) { c.set_font(font("Arial", -17, 700, true)); c.set_text_antialias(true); }},
      {"smoothed narrowed, spaced", [&](Canvas& c) {
         c.set_font(font("Tahoma", -11, 400, false, false, false, 4));
         c.set_char_extra(2);
         c.set_text_antialias(true);
       }},
      {"smoothed underlined", [&](Canvas& c) { c.set_font(font("Arial", -13, 400, false, true)); c.set_text_antialias(true); }},
      {"smoothed on a background, clipped", [&](Canvas& c) {
         c.set_font(font("黑体", -15));
         c.set_text_antialias(true);
         c.set_text_background(0xCCFFCC);
         c.set_clip_rect({20, 5, 90, 40});
       }},
      {"tiny", [&](Canvas& c) { c.set_font(font("Arial", -3)); }},
  };
  const std::vector<std::string> texts = {"Kv 12", "0123456789", "汉字和 Latin", "fj,;|", "Ég", "\t tab", "AVAWa ffi"};
  for (const Look& look : looks) {
    for (const Rgb colour : {Rgb(0x0000FF), Rgb(0x123456)}) {
      SCOPED_TRACE(look.what);
      ImageCanvas kept(120, 48, 0xEEEEEE);
      QImage plain_image(120, 48, QImage::Format_RGB32);
      plain_image.fill(to_qcolor(0xEEEEEE));
      QPainter plain_painter(&plain_image);
      PainterCanvas plain(&plain_painter);
      for (Canvas* c : {static_cast<Canvas*>(&kept), static_cast<Canvas*>(&plain)}) {
        look.set(*c);
        c->set_text_colour(colour);
        // Twice each: the second time from what was kept.
        for (int round = 0; round < 2; ++round)
          for (size_t i = 0; i < texts.size(); ++i) c->text_out(3 + int(i) * 5 + round * 40, 2 + int(i) * 7, texts[i]);
      }
      plain_painter.end();
      ASSERT_EQ(kept.image(), plain_image);
    }
  }
}

// Many rectangles at once, drawn again under the same or another mapping and clip
// (merged ones are kept), give the pixels of filling them one at a time.
TEST(Canvas, ManyRectanglesAgainEqualThemFilledOneByOne) {
  std::vector<Rect> modules;
  for (int row = 0; row < 9; ++row)
    for (int col = 0; col < 21; ++col)
      if ((row * 7 + col * 3) % 5 < 2) modules.push_back({col * 40, row * 40, col * 40 + 40, row * 40 + 40});
  ASSERT_GE(modules.size(), 40u);
  struct Case {
    const char* what;
    int dpi;
    int origin_x;
    std::optional<Rect> clip;
  };
  const Case cases[] = {
      {"first", 96, 0, std::nullopt},      {"again", 96, 0, std::nullopt},   {"other dpi", 300, 0, std::nullopt},
      {"moved origin", 96, 3, std::nullopt}, {"clipped", 96, 0, Rect{100, 60, 500, 200}},
      {"first again", 96, 0, std::nullopt},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ImageCanvas many(120, 60), single(120, 60);
    for (ImageCanvas* c : {&many, &single}) {
      c->set_mm100_mapping(k.dpi, k.dpi);
      Mapping m = c->mapping();
      m.origin_x = k.origin_x;
      c->set_mapping(m);
      if (k.clip) c->set_clip_rect(*k.clip);
    }
    many.fill_rects(modules, Brush::solid(0x112233));
    for (const Rect& r : modules) single.fill_rect(r, Brush::solid(0x112233));
    ASSERT_EQ(many.image(), single.image());
  }
  // Pass after pass on one canvas (as the designer's back buffer), where a list
  // filled again at the same place is laid down from what was kept of it: the
  // pixels stay those of filling anew, over what is under it, through every change
  // of colour, mapping, list, clip, smoothing and raster operation.
  std::vector<Rect> fewer = modules;
  fewer.erase(fewer.begin() + 5);
  struct Pass {
    const char* what;
    Rgb colour;
    int origin_x;
    const std::vector<Rect>* list;
    std::optional<Rect> clip = std::nullopt;
    bool smooth = false;
    RasterOp op = RasterOp::copy_pen;
  };
  const Pass passes[] = {
      {"first", 0x112233, 0, &modules},        {"second", 0x112233, 0, &modules},
      {"third", 0x112233, 0, &modules},        {"other colour", 0x30A0F0, 0, &modules},
      {"other colour again", 0x30A0F0, 0, &modules},
      {"colour back", 0x112233, 0, &modules},  {"moved", 0x112233, 3, &modules},
      {"moved again", 0x112233, 3, &modules},  {"one module less", 0x112233, 0, &fewer},
      {"one less again", 0x112233, 0, &fewer}, {"clipped", 0x112233, 0, &modules, Rect{100, 60, 500, 200}},
      {"smoothed", 0x112233, 0, &modules, std::nullopt, true},
      {"xor", 0x112233, 0, &modules, std::nullopt, false, RasterOp::xor_pen},
      {"plain again", 0x112233, 0, &modules},
  };
  ImageCanvas back(120, 60);
  for (const Pass& k : passes) {
    SCOPED_TRACE(k.what);
    ImageCanvas single(120, 60);
    for (ImageCanvas* c : {&back, &single}) {
      c->set_mm100_mapping(96, 96);
      c->clear_clip();
      c->set_antialias(false);
      c->set_raster_op(RasterOp::copy_pen);
      c->clear();
      c->fill_rect(Rect{0, 300, 3000, 700}, Brush::solid(0xC08020));  // under the modules
      Mapping m = c->mapping();
      m.origin_x = k.origin_x;
      c->set_mapping(m);
      if (k.clip) c->set_clip_rect(*k.clip);
      c->set_antialias(k.smooth);
      c->set_raster_op(k.op);
    }
    back.fill_rects(*k.list, Brush::solid(k.colour));
    for (const Rect& r : *k.list) single.fill_rect(r, Brush::solid(k.colour));
    ASSERT_EQ(back.image(), single.image());
  }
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
  EXPECT_EQ(resolve_face(" @宋体 "), "Noto Serif CJK SC");  // vertical-writing face
  EXPECT_EQ(resolve_face("DejaVu Sans"), "DejaVu Sans");    // left to fontconfig
  // Widgets given a Windows face find the same family once the table is installed.
  install_face_substitutions();
  EXPECT_EQ(QFontInfo(QFont("NSimSun")).family().toStdString(), "Noto Serif CJK SC");
}


constexpr Rgb kWhite = 0xFFFFFF;
constexpr Rgb kRed = 0x0000FF;
constexpr Rgb kBlue = 0xFF0000;

// Pixels of a row that are not white, as a string of '#' and '.'.
std::string row_pattern(ImageCanvas& c, int y, int x0, int x1) {
  std::string s;
  for (int x = x0; x < x1; ++x) s += pixel(c, x, y) == kWhite ? '.' : '#';
  return s;
}

int count_not(ImageCanvas& c, Rgb colour) {
  const QImage& img = c.image();
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (from_qcolor(QColor(img.pixel(x, y))) != colour) ++n;
  return n;
}

TEST(Mapping, LabelUnitsMapWithOriginAndFlip) {
  ImageCanvas c(100, 100);
  c.set_mm100_mapping(96, 96);
  EXPECT_EQ(c.to_device_x(2540), 96);
  EXPECT_EQ(c.to_device_y(1000), 38);  // 37.795 rounds up
  EXPECT_EQ(c.to_logical_x(96), 2540);
  EXPECT_EQ(c.length_to_logical_x(1), 26);
  EXPECT_EQ(c.pixels_to_label_x(1), 26);
  Mapping m;
  m.unit = MapUnit::mm100;
  m.dpi_x = m.dpi_y = 254;
  m.y_up = true;
  m.origin_x = 10;
  m.origin_y = 90;
  c.set_mapping(m);
  EXPECT_EQ(c.to_device({100, 100}), (Point{20, 80}));
  EXPECT_EQ(c.to_device({-100, -100}), (Point{0, 100}));
  EXPECT_EQ(c.to_logical_y(80), 100);
  // The other Windows metric units.
  struct Unit { MapUnit unit; int inch; };
  for (const Unit& u : {Unit{MapUnit::mm10, 254}, Unit{MapUnit::inch100, 100}, Unit{MapUnit::inch1000, 1000},
                        Unit{MapUnit::twips, 1440}, Unit{MapUnit::pixel, 300}}) {
    Mapping um;
    um.unit = u.unit;
    um.dpi_x = um.dpi_y = 300;
    c.set_mapping(um);
    EXPECT_EQ(c.length_to_device_x(u.inch), 300) << int(u.unit);
    EXPECT_EQ(c.length_to_logical_y(300), u.inch) << int(u.unit);
  }
  Mapping bad;
  bad.dpi_x = 0;
  bad.dpi_y = -5;
  c.set_mapping(bad);  // no division by zero
  EXPECT_EQ(c.label_to_pixels_x(2540), 96);
}

TEST(Canvas, RectanglesExcludeRightAndBottomEdges) {
  ImageCanvas c(12, 8);
  c.set_brush(Brush::none());
  c.rectangle(Rect{1, 1, 8, 6});
  EXPECT_EQ(row_pattern(c, 1, 0, 10), ".#######..");
  EXPECT_EQ(row_pattern(c, 3, 0, 10), ".#.....#..");
  EXPECT_EQ(row_pattern(c, 5, 0, 10), ".#######..");
  EXPECT_EQ(row_pattern(c, 6, 0, 10), "..........");

  // Without a pen the filled area is a pixel narrower and shorter.
  ImageCanvas f(12, 8);
  f.set_pen(Pen{PenStyle::null, 0, 0});
  f.set_brush(Brush::solid(0));
  f.rectangle(Rect{1, 1, 8, 6});
  EXPECT_EQ(row_pattern(f, 1, 0, 10), ".######...");
  EXPECT_EQ(row_pattern(f, 4, 0, 10), ".######...");
  EXPECT_EQ(row_pattern(f, 5, 0, 10), "..........");

  // Tiny and empty boxes.
  ImageCanvas d(12, 8);
  d.rectangle(Rect{1, 1, 2, 2});
  d.rectangle(Rect{4, 1, 4, 6});
  d.ellipse(Rect{6, 1, 6, 6});
  EXPECT_EQ(row_pattern(d, 1, 0, 8), ".#......");
  EXPECT_EQ(count_not(d, kWhite), 1);

  // Under a raster operation the outline and the inside are each touched once.
  for (bool round : {false, true}) {
    ImageCanvas x(12, 12);
    x.set_raster_op(RasterOp::invert);
    x.set_brush(Brush::solid(0));
    if (round)
      x.ellipse(Rect{1, 1, 11, 11});
    else
      x.rectangle(Rect{1, 1, 11, 11});
    EXPECT_EQ(pixel(x, 1, 5), 0u) << round;
    EXPECT_EQ(pixel(x, 2, 5), 0u) << round;
    EXPECT_EQ(pixel(x, 5, 5), 0u) << round;
    EXPECT_EQ(pixel(x, 10, 5), 0u) << round;
  }

  // Corners in any order draw the same rectangle.
  ImageCanvas g(12, 8);
  g.set_brush(Brush::none());
  g.rectangle(Rect{8, 6, 1, 1});
  EXPECT_EQ(g.image(), c.image());
}

TEST(Canvas, LinesLeaveTheirLastPixel) {
  ImageCanvas c(12, 6);
  c.line(1, 1, 8, 1);
  EXPECT_EQ(row_pattern(c, 1, 0, 10), ".#######..");
  c.move_to(1, 3);
  c.line_to(5, 3);
  c.line_to(5, 5);  // continues from the current position
  EXPECT_EQ(row_pattern(c, 3, 0, 8), ".#####..");
  EXPECT_EQ(row_pattern(c, 4, 0, 8), ".....#..");
  EXPECT_EQ(row_pattern(c, 5, 0, 8), "........");
  EXPECT_EQ(c.current_position(), (Point{5, 5}));

  ImageCanvas p(12, 6);
  const Point pts[] = {{1, 1}, {8, 1}, {8, 5}};
  p.polyline(pts);
  EXPECT_EQ(row_pattern(p, 1, 0, 10), ".########.");
  EXPECT_EQ(pixel(p, 8, 4), 0u);
  EXPECT_EQ(pixel(p, 8, 5), kWhite);
}

TEST(Canvas, PenStylesFollowWindowsDashes) {
  struct Case {
    PenStyle style;
    int width;
    const char* start;  // first pixels of a horizontal line from x = 0
  };
  const Case cases[] = {
      {PenStyle::solid, 0, "##############################"},
      {PenStyle::dash, 0, "##################......######"},
      {PenStyle::dot, 0, "###...###...###...###...###..."},
      {PenStyle::dash_dot, 0, "#########......###......######"},
      {PenStyle::dash_dot_dot, 0, "#########...###...###...######"},
      {PenStyle::null, 0, ".............................."},
      {PenStyle::dash, 3, "##############################"},  // wide styled pens draw solid
  };
  for (const Case& k : cases) {
    ImageCanvas c(40, 8);
    c.set_pen(Pen{k.style, k.width, 0});
    c.line(0, 4, 40, 4);
    EXPECT_EQ(row_pattern(c, 4, 0, 30), k.start) << int(k.style) << " width " << k.width;
  }
  // With an opaque text background the gaps of a styled pen take that colour.
  ImageCanvas c(40, 3);
  c.set_pen(Pen{PenStyle::dot, 0, 0});
  c.set_text_background(kRed);
  c.line(0, 1, 40, 1);
  EXPECT_EQ(pixel(c, 0, 1), 0u);
  EXPECT_EQ(pixel(c, 4, 1), kRed);
}

TEST(Canvas, PenStyleAndRasterCodes) {
  EXPECT_EQ(pen_style_from_index(0), PenStyle::null);
  EXPECT_EQ(pen_style_from_index(1), PenStyle::solid);
  EXPECT_EQ(pen_style_from_index(5), PenStyle::dash_dot_dot);
  EXPECT_EQ(pen_style_from_index(6), PenStyle::inside_frame);
  EXPECT_EQ(pen_style_from_index(99), PenStyle::solid);
  EXPECT_EQ(raster_op_from_code(5), RasterOp::invert);
  EXPECT_EQ(raster_op_from_code(6), RasterOp::xor_pen);
  EXPECT_EQ(raster_op_from_code(16), RasterOp::copy_pen);
  EXPECT_EQ(raster_op_from_code(-1), RasterOp::copy_pen);
}

TEST(Canvas, WidePenAndInsideFrame) {
  ImageCanvas c(20, 20);
  c.set_brush(Brush::none());
  c.set_pen(Pen{PenStyle::solid, 3, 0});
  c.rectangle(Rect{4, 4, 16, 16});
  EXPECT_EQ(pixel(c, 3, 10), 0u);  // the pen straddles the outline
  EXPECT_EQ(pixel(c, 5, 10), 0u);
  EXPECT_EQ(pixel(c, 6, 10), kWhite);

  ImageCanvas in(20, 20);
  in.set_brush(Brush::none());
  in.set_pen(Pen{PenStyle::inside_frame, 3, 0});
  in.rectangle(Rect{4, 4, 16, 16});
  EXPECT_EQ(pixel(in, 3, 10), kWhite);  // kept inside the box
  EXPECT_EQ(pixel(in, 4, 10), 0u);
  EXPECT_EQ(pixel(in, 6, 10), 0u);
  EXPECT_EQ(pixel(in, 7, 10), kWhite);
  EXPECT_EQ(pixel(in, 15, 10), 0u);
  EXPECT_EQ(pixel(in, 16, 10), kWhite);
}

// Every pixel of a filled area follows the 8x8 tile, aligned to the device origin.
void expect_tiled(ImageCanvas& c, const Tile& tile, Rgb set, Rgb clear, const char* what) {
  int wrong = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const bool bit = (tile[size_t(y % 8)] >> (7 - x % 8)) & 1;
      if (pixel(c, x, y) != (bit ? set : clear)) ++wrong;
    }
  EXPECT_EQ(wrong, 0) << what;
}

TEST(Brushes, HatchTilesPixelByPixel) {
  struct Case {
    HatchStyle style;
    Tile tile;
  };
  const Case cases[] = {
      {HatchStyle::horizontal, {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00}},
      {HatchStyle::vertical, {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10}},
      {HatchStyle::fdiagonal, {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}},
      {HatchStyle::bdiagonal, {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}},
      {HatchStyle::cross, {0x10, 0x10, 0x10, 0xFF, 0x10, 0x10, 0x10, 0x10}},
      {HatchStyle::diagcross, {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(hatch_tile(k.style), k.tile);
    // Gaps show what lies beneath when there is no text background...
    ImageCanvas c(16, 16, kBlue);
    c.set_brush(Brush::hatched(k.style, kRed));
    c.fill_rect(Rect{0, 0, 16, 16});
    expect_tiled(c, k.tile, kRed, kBlue, "transparent gaps");
    // ...and take the text background colour when there is one.
    ImageCanvas o(16, 16);
    o.set_brush(Brush::hatched(k.style, kRed));
    o.set_text_background(0x00FF00);
    o.fill_rect(Rect{0, 0, 16, 16});
    expect_tiled(o, k.tile, kRed, 0x00FF00, "opaque gaps");
  }
}

TEST(Brushes, PatternTilesPixelByPixel) {
  const Tile colour_dots{0xBB, 0xFF, 0xEE, 0xFF, 0xBB, 0xFF, 0xEE, 0xFF};
  ASSERT_EQ(pattern_tile(10), colour_dots);
  // Bits 0 take the brush colour; bits 1 the text background, or the canvas
  // background colour when the text background is none.
  ImageCanvas c(16, 16);
  c.set_background_colour(kBlue);
  c.set_brush(brush_from_code(10, kRed));
  c.fill_rect(Rect{0, 0, 16, 16});
  expect_tiled(c, colour_dots, kBlue, kRed, "background gaps");
  c.set_text_background(0x00FF00);
  c.fill_rect(Rect{0, 0, 16, 16});
  expect_tiled(c, colour_dots, 0x00FF00, kRed, "text background gaps");

  EXPECT_EQ(pattern_tile(55), (Tile{0xC1, 0xE3, 0xF7, 0xFF, 0xF7, 0xE3, 0xC1, 0x80}));
  EXPECT_EQ(pattern_tile(37), (Tile{0x27, 0x3F, 0xF3, 0x72, 0x4E, 0xCF, 0xFC, 0xE4}));
  EXPECT_FALSE(pattern_tile(7));
  EXPECT_FALSE(pattern_tile(56));
  // Every pattern code draws its own tile.
  for (int a = 8; a <= 55; ++a)
    for (int b = a + 1; b <= 55; ++b) EXPECT_NE(*pattern_tile(a), *pattern_tile(b)) << a << " " << b;
}

TEST(Brushes, StyleCodes) {
  struct Case {
    int code;
    BrushStyle style;
    HatchStyle hatch;
  };
  const Case cases[] = {
      {0, BrushStyle::none, HatchStyle::horizontal},   {1, BrushStyle::solid, HatchStyle::horizontal},
      {2, BrushStyle::hatch, HatchStyle::bdiagonal},   {3, BrushStyle::hatch, HatchStyle::cross},
      {4, BrushStyle::hatch, HatchStyle::diagcross},   {5, BrushStyle::hatch, HatchStyle::fdiagonal},
      {6, BrushStyle::hatch, HatchStyle::horizontal},  {7, BrushStyle::hatch, HatchStyle::vertical},
      {8, BrushStyle::pattern, HatchStyle::horizontal}, {55, BrushStyle::pattern, HatchStyle::horizontal},
      {56, BrushStyle::solid, HatchStyle::horizontal}, {-3, BrushStyle::solid, HatchStyle::horizontal},
  };
  for (const Case& k : cases) {
    const Brush b = brush_from_code(k.code, kRed);
    EXPECT_EQ(b.style, k.style) << k.code;
    if (k.style == BrushStyle::hatch) {
      EXPECT_EQ(b.hatch, k.hatch) << k.code;
    }
  }
}

TEST(Canvas, EllipsesAreSymmetricAndInsideTheirBox) {
  for (const Rect& box : {Rect{1, 1, 15, 11}, Rect{2, 2, 23, 24}, Rect{1, 1, 29, 5}}) {
    for (bool pen : {true, false}) {
      ImageCanvas c(32, 32);
      c.set_brush(Brush::solid(kRed));
      if (!pen) c.set_pen(Pen{PenStyle::null, 0, 0});
      c.ellipse(box);
      const QImage& img = c.image();
      // Mirror the box onto itself: the picture must not change.
      const int w = box.width() - (pen ? 0 : 1), h = box.height() - (pen ? 0 : 1);
      const QImage part = img.copy(box.left, box.top, w, h);
      EXPECT_EQ(part, part.mirrored(true, false)) << box.width() << "x" << box.height();
      EXPECT_EQ(part, part.mirrored(false, true)) << box.width() << "x" << box.height();
      // Nothing outside the box; the middle of each edge is touched.
      EXPECT_EQ(pixel(c, box.left + w / 2, box.top - 1), kWhite);
      EXPECT_EQ(pixel(c, box.left + w, box.top + h / 2), kWhite);
      EXPECT_NE(pixel(c, box.left + w / 2, box.top), kWhite);
      EXPECT_NE(pixel(c, box.left, box.top + h / 2), kWhite);
      EXPECT_NE(pixel(c, box.left + w - 1, box.top + h / 2), kWhite);
      if (pen) {
        EXPECT_EQ(pixel(c, box.left + w / 2, box.top + h / 2), kRed);
      }
    }
  }
}

TEST(Canvas, RoundRectCorners) {
  ImageCanvas c(30, 30);
  c.set_brush(Brush::none());
  c.round_rect(Rect{2, 2, 28, 28}, 10, 10);
  EXPECT_EQ(pixel(c, 2, 2), kWhite);    // the corner is cut away
  EXPECT_EQ(pixel(c, 15, 2), 0u);       // the straight edges stay
  EXPECT_EQ(pixel(c, 2, 15), 0u);
  EXPECT_EQ(pixel(c, 27, 15), 0u);
  EXPECT_EQ(pixel(c, 15, 27), 0u);
  EXPECT_EQ(pixel(c, 15, 28), kWhite);
  const QImage& img = c.image();
  const QImage part = img.copy(2, 2, 26, 26);
  EXPECT_EQ(part, part.mirrored(true, true));
}

// A picture with some content for the raster operation tests.
void paint_scene(ImageCanvas& c) {
  c.gradient_rect(0, 0, c.device_width(), c.device_height(), 3, kRed, kBlue);
  c.set_brush(Brush::hatched(HatchStyle::cross, 0x00FF00));
  c.ellipse(Rect{5, 5, 40, 30});
  Font f;
  f.face = "Arial";
  f.height = -14;
  c.set_font(f);
  c.text_out(10, 40, "Korvell 条码");
}

TEST(RasterOps, DrawingAnOutlineTwiceRestoresThePicture) {
  for (RasterOp op : {RasterOp::invert, RasterOp::xor_pen, RasterOp::not_xor_pen}) {
    ImageCanvas c(80, 60);
    paint_scene(c);
    const QImage before = c.image().copy();
    auto outline = [&c] {
      c.set_pen(Pen{PenStyle::solid, 0, 0x00FFFF});
      c.set_brush(Brush::none());
      c.rectangle(Rect{3, 3, 70, 50});
      c.ellipse(Rect{10, 10, 60, 45});
      c.round_rect(Rect{8, 8, 50, 40}, 12, 12);
      const Point pts[] = {{0, 0}, {40, 20}, {79, 0}, {60, 59}};
      c.polyline(pts);
      c.polygon(pts);
      c.line(0, 59, 79, 30);
      c.set_pen(Pen{PenStyle::dot, 0, 0x00FFFF});
      c.rectangle(Rect{20, 20, 30, 30});
    };
    c.set_raster_op(op);
    outline();
    EXPECT_NE(c.image(), before) << int(op);
    outline();
    EXPECT_EQ(c.image(), before) << int(op);
  }
}

TEST(RasterOps, InvertFlipsEveryTouchedPixel) {
  ImageCanvas c(10, 10);
  c.set_raster_op(RasterOp::invert);
  c.set_brush(Brush::none());
  c.rectangle(Rect{1, 1, 5, 5});
  EXPECT_EQ(pixel(c, 1, 1), 0u);  // white inverted is black
  EXPECT_EQ(pixel(c, 2, 2), kWhite);
  EXPECT_EQ(c.image().pixel(1, 1) >> 24, 0xFFu);  // the picture stays opaque
  c.set_raster_op(RasterOp::nop);
  c.line(0, 8, 9, 8);
  EXPECT_EQ(pixel(c, 3, 8), kWhite);
  c.set_raster_op(RasterOp::black);
  c.set_pen(Pen{PenStyle::solid, 0, kRed});
  c.line(0, 8, 9, 8);
  EXPECT_EQ(pixel(c, 3, 8), 0u);
}

TEST(Clip, RectangleAndRegionsPersistUntilChanged) {
  ImageCanvas c(40, 40);
  c.set_antialias(true);  // a smooth stroke just before must not shift the clip
  c.line(0, 39, 39, 39);
  c.set_antialias(false);
  c.set_clip_rect(Rect{10, 10, 20, 20});
  c.set_brush(Brush::solid(kRed));
  c.fill_rect(Rect{0, 0, 40, 40});
  EXPECT_EQ(pixel(c, 9, 15), kWhite);
  EXPECT_EQ(pixel(c, 10, 10), kRed);
  EXPECT_EQ(pixel(c, 19, 19), kRed);
  EXPECT_EQ(pixel(c, 20, 19), kWhite);
  // Reading the picture ends the painter; the clip must still be there after.
  c.set_brush(Brush::solid(kBlue));
  c.fill_rect(Rect{0, 0, 40, 40});
  EXPECT_EQ(pixel(c, 5, 5), kWhite);
  EXPECT_EQ(pixel(c, 15, 15), kBlue);
  EXPECT_TRUE(c.has_clip());

  c.set_clip_region(Region::ellipse(Rect{0, 0, 40, 40}));
  c.set_brush(Brush::solid(0));
  c.fill_rect(Rect{0, 0, 40, 40});
  EXPECT_EQ(pixel(c, 0, 0), kWhite);
  EXPECT_EQ(pixel(c, 20, 20), 0u);
  EXPECT_EQ(pixel(c, 1, 20), 0u);

  // Combined regions: a rectangle with a hole.
  Region r = Region::rect(Rect{0, 0, 40, 40});
  r.combine(Region::rect(Rect{10, 10, 30, 30}), Region::Combine::subtract);
  c.set_clip_region(r);
  c.set_brush(Brush::solid(0x00FF00));
  c.fill_rect(Rect{0, 0, 40, 40});
  EXPECT_EQ(pixel(c, 20, 20), 0u);
  EXPECT_EQ(pixel(c, 5, 5), 0x00FF00u);

  c.clear_clip();
  EXPECT_FALSE(c.has_clip());
  c.fill_rect(Rect{0, 0, 40, 40});
  EXPECT_EQ(pixel(c, 20, 20), 0x00FF00u);
  // clear() paints the whole device whatever the clip.
  c.set_clip_rect(Rect{0, 0, 1, 1});
  c.clear();
  EXPECT_EQ(count_not(c, kWhite), 0);
}

TEST(Clip, RegionCombinations) {
  const Region a = Region::rect(Rect{0, 0, 20, 10});
  const Region b = Region::rect(Rect{10, 0, 30, 10});
  struct Case {
    Region::Combine how;
    Rgb at5, at15, at25;
  };
  const Case cases[] = {
      {Region::Combine::unite, kRed, kRed, kRed},
      {Region::Combine::intersect, kWhite, kRed, kWhite},
      {Region::Combine::subtract, kRed, kWhite, kWhite},
      {Region::Combine::exclusive_or, kRed, kWhite, kRed},
  };
  for (const Case& k : cases) {
    Region r = a;
    r.combine(b, k.how);
    ImageCanvas c(30, 10);
    c.set_clip_region(r);
    c.set_brush(Brush::solid(kRed));
    c.fill_rect(Rect{0, 0, 30, 10});
    EXPECT_EQ(pixel(c, 5, 5), k.at5) << int(k.how);
    EXPECT_EQ(pixel(c, 15, 5), k.at15) << int(k.how);
    EXPECT_EQ(pixel(c, 25, 5), k.at25) << int(k.how);
  }
  EXPECT_TRUE(Region().empty());
}

TEST(Gradient, DirectionsAndLimits) {
  struct Case {
    int direction;
    Point c1_at, c2_at;
  };
  const Case cases[] = {
      {1, {10, 0}, {10, 19}}, {2, {0, 10}, {19, 10}}, {3, {0, 0}, {19, 19}},
      {4, {19, 0}, {0, 19}},  {5, {10, 19}, {10, 0}}, {6, {19, 10}, {0, 10}},
      {7, {19, 19}, {0, 0}},  {8, {0, 19}, {19, 0}},  {0, {10, 0}, {10, 19}},
      {42, {0, 19}, {19, 0}},
  };
  auto near = [](Rgb a, Rgb b) {
    return std::abs(red_of(a) - red_of(b)) < 24 && std::abs(green_of(a) - green_of(b)) < 24 &&
           std::abs(blue_of(a) - blue_of(b)) < 24;
  };
  for (const Case& k : cases) {
    ImageCanvas c(20, 20);
    c.gradient_rect(0, 0, 20, 20, k.direction, kRed, kBlue);
    EXPECT_TRUE(near(pixel(c, k.c1_at.x, k.c1_at.y), kRed)) << k.direction;
    EXPECT_TRUE(near(pixel(c, k.c2_at.x, k.c2_at.y), kBlue)) << k.direction;
  }
  // Less than a device pixel wide or high: nothing.
  ImageCanvas c(20, 20);
  c.set_mm100_mapping(96, 96);
  c.gradient_rect(0, 0, 10, 2000, 1, kRed, kBlue);
  c.gradient_rect(0, 0, 2000, -5, 1, kRed, kBlue);
  EXPECT_EQ(count_not(c, kWhite), 0);
}

// Diagonal gradients are kept whole by size, direction and colours; each drawing,
// the same gradient again elsewhere, cut by the device's edges, with other colours
// or another direction, has every pixel the colour of its place in its own gradient.
TEST(Gradient, KeptGradientsGiveEachPixelItsOwnColour) {
  struct Case {
    int x, y, w, h, direction;
    std::vector<Rgb> colours;
  };
  const std::vector<Case> cases = {
      {3, 4, 30, 20, 3, {kRed, kBlue}},
      {40, 30, 30, 20, 3, {kRed, kBlue}},          // the same, elsewhere
      {-10, -6, 30, 20, 3, {kRed, kBlue}},         // cut at the top left
      {60, 45, 30, 20, 3, {kRed, kBlue}},          // cut at the bottom right
      {3, 4, 30, 20, 3, {kBlue, kRed}},            // other colours
      {3, 4, 30, 20, 4, {kRed, kBlue}},            // another direction
      {3, 4, 30, 20, 7, {kRed, 0x00FF00, kBlue}},  // three colours
      {3, 4, 31, 20, 8, {kRed, kBlue}},            // one wider
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.x) + "," + std::to_string(k.y) + " direction " + std::to_string(k.direction));
    ImageCanvas c(80, 60, kWhite);
    c.gradient_fill(k.x, k.y, k.w, k.h, k.direction, k.colours);
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 80; ++x) {
        const int u = x - k.x, v = y - k.y;
        const bool inside = u >= 0 && v >= 0 && u < k.w && v < k.h;
        const Rgb want = inside ? gradient_colour_at(u, v, k.w, k.h, k.direction, k.colours) : kWhite;
        ASSERT_EQ(pixel(c, x, y), want) << x << "," << y;
      }
  }
}

Font arial(int height) {
  Font f;
  f.face = "Arial";
  f.height = height;
  return f;
}

TEST(Text, MeasuresInLogicalUnits) {
  ImageCanvas c(200, 60);
  c.set_font(arial(-20));
  const Size px = c.text_extent("Korvell");
  EXPECT_GT(px.cx, 40);
  EXPECT_GE(px.cy, 20);
  EXPECT_EQ(c.text_extent("").cx, 0);
  const std::vector<int> w = c.char_widths("Ki条");
  ASSERT_EQ(w.size(), 3u);
  EXPECT_GT(w[0], w[1]);  // K is wider than i
  EXPECT_GE(w[2], 18);    // a CJK character is about one em wide
  const TextMetrics m = c.text_metrics();
  EXPECT_EQ(m.height, m.ascent + m.descent);
  EXPECT_EQ(m.height, px.cy);
  EXPECT_GT(m.ave_char_width, 0);
  EXPECT_GE(m.max_char_width, m.ave_char_width);

  // The same font height in label units at 96 dpi measures the same text
  // 2540/96 times larger, within the rounding of the pixel sizes.
  ImageCanvas l(200, 60);
  l.set_mm100_mapping(96, 96);
  l.set_font(arial(-529));  // 529 label units = 20 px
  const Size lu = l.text_extent("Korvell");
  EXPECT_NEAR(lu.cx, px.cx * 2540.0 / 96, 30);
  EXPECT_NEAR(lu.cy, px.cy * 2540.0 / 96, 30);
}

// A text measured as a whole is as wide as its characters written one after another,
// at the small sizes too, where the fractions of each advance add up to whole pixels.
TEST(Text, WholeTextIsAsWideAsItsCharactersOneByOne) {
  ImageCanvas c(10, 10);
  for (const char* face : {"Arial", "宋体", "Tahoma"})
    for (int px = 7; px <= 24; ++px) {
      Font f = arial(-px);
      f.face = face;
      c.set_font(f);
      for (const char* text : {"A4 2x8 99x34mm", "标签尺寸: 99.00mm", "Wi1.l,mmmm"}) {
        int sum = 0;
        for (int w : c.char_widths(text)) sum += w;
        EXPECT_EQ(c.text_extent(text).cx, sum) << face << " " << px << " px: " << text;
      }
    }
}

// The widths counted of a text are its characters' widths one by one, and a text of
// more than 256 bytes measures their sum: for ASCII, CJK and characters past the
// first plane, a byte-order mark, bytes that are no UTF-8 (read as QString reads them)
// and an empty text, in pixels and in label units, on a picture and a PDF page.
TEST(Text, CountedWidthsAreTheCharactersWidthsOneByOne) {
  const std::string long_mixed = [] {
    std::string s;
    for (int i = 0; i < 40; ++i) s += "Wi1.条码 ";
    return s;
  }();
  const char* texts[] = {"A4 2x8 99x34mm", "标签尺寸: 99.00mm", "\xF0\x9F\x98\x80x\xE6\x9D\xA1", "\xEF\xBB\xBFKorvell",
                         "ab\xFF\xC3(cd\xE6\x9D", "\xE6\x9D\xA1\xED\xA0\x80z", ""};
  QTemporaryDir dir;
  QPdfWriter pdf(dir.filePath("widths.pdf"));
  PainterCanvas page(&pdf);
  ImageCanvas picture(10, 10);
  for (PainterCanvas* c : {static_cast<PainterCanvas*>(&picture), &page})
    for (const bool label_units : {false, true}) {
      if (label_units) c->set_mm100_mapping(300, 300);
      c->set_font(arial(label_units ? -400 : -15));
      std::vector<std::string> all(std::begin(texts), std::end(texts));
      all.push_back(long_mixed);
      all.push_back(long_mixed + "\xFF");
      for (const std::string& text : all) {
        SCOPED_TRACE(::testing::PrintToString(text) + (label_units ? " in label units" : " in pixels"));
        std::map<int, std::int64_t> one_by_one, counted;
        std::int64_t sum = 0;
        for (const int w : c->char_widths(text)) {
          ++one_by_one[w];
          sum += w;
        }
        for (const Canvas::WidthCount& n : c->char_width_counts(text)) counted[n.width] += n.count;
        EXPECT_EQ(counted, one_by_one);
        if (text.size() > 256 && !label_units) {
          EXPECT_EQ(c->text_extent(text).cx, sum);
        }
      }
    }
}

TEST(Text, CellHeightAndWidthOfTheLogicalFont) {
  ImageCanvas c(10, 10);
  c.set_font(arial(30));  // positive: the whole cell
  EXPECT_NEAR(c.text_metrics().height, 30, 1);
  c.set_font(arial(-30));  // negative: the character height
  EXPECT_GT(c.text_metrics().height, 30);

  Font narrow = arial(-20);
  const int natural = [&] {
    c.set_font(narrow);
    return c.text_extent("MMMMMMMMMM").cx;
  }();
  narrow.width = 4;
  c.set_font(narrow);
  EXPECT_LT(c.text_extent("MMMMMMMMMM").cx, natural * 3 / 4);
  narrow.width = 20;
  c.set_font(narrow);
  EXPECT_GT(c.text_extent("MMMMMMMMMM").cx, natural * 5 / 4);

  c.set_font(arial(-20));
  const int regular = c.text_extent("Korvell Labels").cx;
  Font bold = arial(-20);
  bold.weight = 700;
  c.set_font(bold);
  EXPECT_GT(c.text_extent("Korvell Labels").cx, regular);
}

struct Ink {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
};
Ink ink_of(ImageCanvas& c, Rgb background = kWhite) {
  Ink k;
  const QImage& img = c.image();
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (from_qcolor(QColor(img.pixel(x, y))) != background) {
        k.left = std::min(k.left, x);
        k.right = std::max(k.right, x);
        k.top = std::min(k.top, y);
        k.bottom = std::max(k.bottom, y);
      }
  return k;
}

TEST(Text, EscapementTurnsAroundTheReferencePoint) {
  struct Case {
    int escapement;
    bool wide;
    // Where the ink lies relative to the reference point (100, 100).
    bool right_of, below;
  };
  const Case cases[] = {
      {0, true, true, true},       // reads to the right, cell below the point
      {900, false, true, false},   // reads upwards, cell to the right
      {1800, true, false, false},  // upside down, to the left and above
      {2700, false, false, true},  // reads downwards, cell to the left
  };
  for (const Case& k : cases) {
    ImageCanvas c(200, 200);
    Font f = arial(-20);
    f.escapement = k.escapement;
    c.set_font(f);
    c.text_out(100, 100, "HHHHHH");
    const Ink ink = ink_of(c);
    ASSERT_GE(ink.right, 0) << k.escapement;
    EXPECT_EQ(ink.width() > ink.height(), k.wide) << k.escapement;
    if (k.right_of) {
      EXPECT_GE(ink.left, 98) << k.escapement;
    } else {
      EXPECT_LE(ink.right, 102) << k.escapement;
    }
    if (k.below) {
      EXPECT_GE(ink.top, 98) << k.escapement;
    } else {
      EXPECT_LE(ink.bottom, 102) << k.escapement;
    }
  }
}

TEST(Text, ColourAndOpaqueBackground) {
  ImageCanvas c(100, 40);
  c.set_font(arial(-20));
  c.set_text_colour(kRed);
  c.text_out(2, 2, "HI");
  const Ink ink = ink_of(c);
  EXPECT_EQ(pixel(c, ink.left, ink.top + 2), kRed);

  ImageCanvas o(100, 40);
  o.set_font(arial(-20));
  o.set_text_background(kBlue);
  o.text_out(2, 2, "HI");
  const Size e = o.text_extent("HI");
  EXPECT_EQ(pixel(o, 2, 2), kBlue);  // the cell corner
  EXPECT_EQ(pixel(o, 2 + e.cx - 1, 2 + e.cy - 1), kBlue);
  EXPECT_EQ(pixel(o, 2 + e.cx, 2), kWhite);
}

TEST(Images, BlitsAndStretches) {
  QImage img(4, 2, QImage::Format_RGB32);
  img.fill(Qt::red);
  img.setPixel(0, 0, qRgb(0, 0, 255));  // blue top-left marker

  // At its own pixel size even in label units.
  ImageCanvas c(20, 20);
  c.set_mm100_mapping(96, 96);
  c.draw_image(265, 265, img);  // 10 px
  EXPECT_EQ(pixel(c, 10, 10), kBlue);
  EXPECT_EQ(pixel(c, 13, 11), kRed);
  EXPECT_EQ(pixel(c, 14, 11), kWhite);

  ImageCanvas s(20, 20);
  s.stretch_image(Rect{0, 0, 8, 4}, img);
  EXPECT_EQ(pixel(s, 1, 1), kBlue);
  EXPECT_EQ(pixel(s, 7, 3), kRed);
  EXPECT_EQ(pixel(s, 8, 3), kWhite);
  // Right to left mirrors the picture.
  s.stretch_image(Rect{18, 10, 10, 14}, img);
  EXPECT_EQ(pixel(s, 17, 10), kBlue);
  EXPECT_EQ(pixel(s, 10, 10), kRed);
  // A transparent colour is left out.
  s.stretch_image(Rect{0, 15, 4, 17}, img, Rect{}, kRed);
  EXPECT_EQ(pixel(s, 0, 15), kBlue);
  EXPECT_EQ(pixel(s, 2, 15), kWhite);
  // Source rectangles outside the picture draw nothing.
  s.stretch_image(Rect{0, 0, 20, 20}, img, Rect{10, 10, 20, 20});
  EXPECT_EQ(pixel(s, 1, 1), kBlue);
  s.stretch_image(Rect{0, 0, 20, 20}, QImage());
}

TEST(ImageCanvas, ResizeCopyAndClamp) {
  ImageCanvas c(0, -4);
  EXPECT_EQ(c.device_width(), 1);
  EXPECT_EQ(c.device_height(), 1);
  c.resize(100000, 3);
  EXPECT_EQ(c.device_width(), 32767);
  c.resize(10, 10);
  c.set_background_colour(kRed);
  c.clear();
  ImageCanvas d(20, 20);
  c.copy_to(d, Rect{5, 5, 15, 15});
  EXPECT_EQ(pixel(d, 5, 5), kRed);
  EXPECT_EQ(pixel(d, 14, 14), kRed);
  EXPECT_EQ(pixel(d, 15, 15), kWhite);
  // Onto itself, from one part to another.
  d.copy_to(d, Rect{0, 0, 5, 5}, Rect{5, 5, 10, 10});
  EXPECT_EQ(pixel(d, 0, 0), kRed);
  // Its own picture drawn onto itself, shifted.
  d.stretch_image(Rect{1, 0, 21, 20}, *d.backing_image());
  EXPECT_EQ(pixel(d, 1, 0), kRed);
  EXPECT_EQ(pixel(d, 5, 0), kRed);
  d.set_image_dpi(300, 300);
  EXPECT_EQ(d.image().dotsPerMeterX(), 11811);
  d.resize(30, 30);
  EXPECT_EQ(d.image().dotsPerMeterY(), 11811);  // the resolution survives a resize
}

TEST(PainterCanvas, DrawsThroughACallersPainterAndOnAPdf) {
  QImage img(20, 20, QImage::Format_RGB32);
  img.fill(Qt::white);
  {
    QPainter p(&img);
    PainterCanvas c(&p);
    c.set_brush(Brush::solid(kRed));
    c.fill_rect(Rect{0, 0, 5, 5});
    c.set_raster_op(RasterOp::invert);
    c.line(0, 10, 20, 10);
    EXPECT_EQ(c.device_width(), 20);
  }
  EXPECT_EQ(from_qcolor(QColor(img.pixel(1, 1))), kRed);
  EXPECT_EQ(from_qcolor(QColor(img.pixel(3, 10))), 0u);

  // A PDF has no raster operations: they draw as copy and nothing fails.
  QTemporaryDir dir;
  const QString path = dir.filePath("c.pdf");
  {
    QPdfWriter pdf(path);
    PainterCanvas c(&pdf);
    c.set_mm100_mapping(pdf.resolution(), pdf.resolution());
    c.set_raster_op(RasterOp::xor_pen);
    c.rectangle(Rect{1000, 1000, 5000, 3000});
    c.set_font(arial(-400));
    c.text_out(1000, 4000, "Korvell 条码");
    c.set_clip_region(Region::ellipse(Rect{0, 0, 4000, 4000}));
    c.ellipse(Rect{0, 0, 4000, 4000});
    EXPECT_TRUE(c.new_page());
    c.rectangle(Rect{1000, 1000, 5000, 3000});
    c.end_painting();
  }
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray pdf = f.readAll();
  EXPECT_TRUE(pdf.startsWith("%PDF"));
  EXPECT_EQ(pdf.count("/Type /Page") - pdf.count("/Type /Pages"), 2);

  // No device at all: every call is a harmless no-op.
  PainterCanvas none(static_cast<QPaintDevice*>(nullptr));
  EXPECT_FALSE(none.new_page());
  none.rectangle(Rect{0, 0, 5, 5});
  none.text_out(0, 0, "x");
  EXPECT_EQ(none.device_width(), 0);
}

// The words of a PDF with their boxes, as poppler reads them back.
QString pdf_words(const QString& pdf) {
  QProcess p;
  p.start("pdftotext", {"-bbox", pdf, "-"});
  if (!p.waitForFinished(30000)) return {};
  QString words;
  for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n'))
    if (line.trimmed().startsWith("<word")) words += line.trimmed() + "\n";
  return words;
}

TEST(PainterCanvas, TextOnAPdfLandsWhereDrawTextPutsIt) {
  // Printed texts are laid out once and drawn again from their layout: their
  // glyphs must stand where a plain drawText of the same font puts them.
  Font plain = arial(-40);
  Font bold = arial(-30);
  bold.weight = 700;
  Font lined = arial(-36);
  lined.underline = lined.strikeout = true;
  const struct {
    const char* text;
    Font font;
    int extra;
  } cases[] = {
      {"100001", plain, 0},      {"  Item 17  ", plain, 0}, {"AVAVA W.", bold, 0}, {"spread", plain, 6},
      {"lined", lined, 0},       {"100001", plain, 0},      {"100001", bold, 0},   {"条码 and ASCII", plain, 0},
  };
  QTemporaryDir dir;
  const QString ours = dir.filePath("ours.pdf"), plain_draw = dir.filePath("plain.pdf");
  {
    QPdfWriter pdf(ours);
    PainterCanvas c(&pdf);
    int y = 100;
    for (const auto& k : cases) {
      c.set_font(k.font);
      c.set_char_extra(k.extra);
      c.text_out(100, y, k.text);
      y += 150;
    }
    c.end_painting();
  }
  {
    QPdfWriter pdf(plain_draw);
    PainterCanvas fonts(&pdf);  // makes the device fonts only
    QPainter p(&pdf);
    int y = 100;
    for (const auto& k : cases) {
      fonts.set_font(k.font);
      fonts.set_char_extra(k.extra);
      const QFont f = fonts.device_font();
      p.setFont(f);
      p.setPen(Qt::black);
      p.drawText(QPointF(100, y + QFontMetrics(f).ascent()), QString::fromUtf8(k.text));
      y += 150;
    }
  }
  const QString words = pdf_words(ours);
  EXPECT_EQ(words.count("<word"), 17) << words.toStdString();  // "spread" reads as six letters
  EXPECT_EQ(words, pdf_words(plain_draw));
}

TEST(Canvas, PixelsInvertRectAndBackgroundPicture) {
  ImageCanvas c(16, 16);
  c.set_mm100_mapping();  // the screen's 96 dpi
  c.set_pixel(265, 265, kRed);  // 10 px
  EXPECT_EQ(c.get_pixel(265, 265), kRed);
  EXPECT_EQ(pixel(c, 10, 10), kRed);
  EXPECT_EQ(c.get_pixel(-100, 0), kNoColour);
  c.set_mapping(Mapping{});
  const QImage before = c.image().copy();
  c.set_raster_op(RasterOp::copy_pen);
  c.invert_rect(Rect{0, 0, 8, 8});
  EXPECT_EQ(pixel(c, 7, 7), 0u);
  EXPECT_EQ(pixel(c, 8, 8), kWhite);
  EXPECT_EQ(c.raster_op(), RasterOp::copy_pen);
  c.invert_rect(Rect{0, 0, 8, 8});
  EXPECT_EQ(c.image(), before);

  QImage tile(2, 2, QImage::Format_RGB32);
  tile.fill(Qt::white);
  tile.setPixel(0, 0, qRgb(255, 0, 0));
  c.set_background_image(tile);
  c.clear();
  EXPECT_EQ(pixel(c, 0, 0), kRed);
  EXPECT_EQ(pixel(c, 2, 2), kRed);
  EXPECT_EQ(pixel(c, 1, 0), kWhite);
  c.set_background_image(QImage());
  c.clear();
  EXPECT_EQ(pixel(c, 0, 0), kWhite);
}

TEST(Canvas, ExtremeCoordinatesAndSizesAreSafe) {
  constexpr int kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
  ImageCanvas c(50, 50);
  for (bool label_units : {false, true}) {
    if (label_units) c.set_mm100_mapping(600, 600);
    for (PenStyle style : {PenStyle::solid, PenStyle::dash, PenStyle::inside_frame}) {
      c.set_pen(Pen{style, 0, 0});
      c.set_brush(Brush::hatched(HatchStyle::cross, kRed));
      const Rect huge{kMin, kMin, kMax, kMax};
      c.rectangle(huge);
      c.ellipse(huge);
      c.round_rect(huge, kMax, kMin);
      c.fill_rect(huge);
      c.line(kMin, kMin, kMax, kMax);
      const Point pts[] = {{kMin, 0}, {kMax, kMax}, {0, kMin}, {kMax, 0}};
      c.polygon(pts);
      c.polyline(pts);
      c.poly_bezier(pts);
      c.gradient_rect(kMax, kMax, kMax, kMax, 3, kRed, kBlue);
      c.gradient_rect(kMin, kMin, kMax, kMax, 3, kRed, kBlue);
      c.set_clip_rect(huge);
      c.stretch_image(huge, QImage(2, 2, QImage::Format_RGB32), huge);
      c.draw_image(kMax, kMin, QImage(2, 2, QImage::Format_RGB32));
      c.text_out(kMin, kMax, "x");
      c.clear_clip();
      for (int height : {kMin, kMax, 0}) {
        Font f;
        f.height = height;
        f.width = kMax;
        f.weight = kMin;
        f.escapement = kMin;
        c.set_font(f);
        c.text_out(0, 0, "条");
        EXPECT_GE(c.text_extent("条").cx, 0);
      }
    }
  }
  EXPECT_EQ(c.to_device_x(kMax), kMaxDeviceCoord);
  EXPECT_EQ(Rect(Rect{kMin, 0, kMax, 0}).width(), kMax);

  // A picture too large for memory is refused and the old one kept.
  ImageCanvas big(10, 10);
  EXPECT_FALSE(big.resize(32767, 32767));
  EXPECT_EQ(big.device_width(), 10);
  EXPECT_TRUE(big.resize(20, 10));
}

TEST(Canvas, StateIsKeptAndPutBack) {
  ImageCanvas c(20, 20);
  c.set_pen(Pen{PenStyle::dot, 3, kRed});
  c.set_font(arial(-20));
  c.set_raster_op(RasterOp::xor_pen);
  c.move_to(4, 5);
  const CanvasState kept = c.state();
  const int width = c.text_extent("Korvell").cx;
  c.set_pen(Pen{});
  c.set_font(arial(-40));
  c.set_raster_op(RasterOp::copy_pen);
  c.set_brush(Brush::none());
  c.move_to(0, 0);
  c.set_state(kept);
  EXPECT_EQ(c.pen(), (Pen{PenStyle::dot, 3, kRed}));
  EXPECT_EQ(c.brush(), Brush{});
  EXPECT_EQ(c.raster_op(), RasterOp::xor_pen);
  EXPECT_EQ(c.current_position(), (Point{4, 5}));
  EXPECT_EQ(c.text_extent("Korvell").cx, width);  // the font object follows
}

TEST(Shapes, PolygonAndBezier) {
  ImageCanvas c(40, 40);
  c.set_brush(Brush::solid(kRed));
  const Point tri[] = {{5, 5}, {35, 5}, {5, 35}};
  c.polygon(tri);
  EXPECT_EQ(pixel(c, 10, 10), kRed);
  EXPECT_EQ(pixel(c, 5, 5), 0u);
  EXPECT_EQ(pixel(c, 30, 30), kWhite);

  ImageCanvas b(40, 40);
  const Point curve[] = {{0, 20}, {10, 0}, {30, 40}, {39, 20}};
  b.poly_bezier(curve);
  EXPECT_GT(count_not(b, kWhite), 35);
  ImageCanvas bad(40, 40);
  bad.poly_bezier(std::span(curve, 3));  // not 3n + 1 points: nothing
  EXPECT_EQ(count_not(bad, kWhite), 0);
}

// A five-pointed star drawn in one stroke: its centre is enclosed twice, so the
// alternate mode leaves it open and the winding mode fills it; the points are
// filled in both. The mode is part of the kept state.
TEST(Shapes, PolygonFillModes) {
  const Point star[] = {{50, 5}, {76, 86}, {7, 36}, {93, 36}, {24, 86}};
  struct Case {
    FillMode mode;
    Rgb centre;
  };
  const Case cases[] = {{FillMode::alternate, kWhite}, {FillMode::winding, kRed}};
  for (const Case& k : cases) {
    ImageCanvas c(100, 100);
    c.set_pen(Pen{PenStyle::null, 0, 0});
    c.set_brush(Brush::solid(kRed));
    c.set_fill_mode(k.mode);
    c.polygon(star);
    EXPECT_EQ(pixel(c, 50, 50), k.centre) << int(k.mode);
    EXPECT_EQ(pixel(c, 50, 20), kRed) << int(k.mode);  // the top point
    EXPECT_EQ(pixel(c, 20, 40), kRed) << int(k.mode);  // the left point
    EXPECT_EQ(pixel(c, 50, 95), kWhite) << int(k.mode);
  }
  ImageCanvas d(10, 10);
  EXPECT_EQ(d.fill_mode(), FillMode::alternate);
  const CanvasState kept = d.state();
  d.set_fill_mode(FillMode::winding);
  d.set_state(kept);
  EXPECT_EQ(d.fill_mode(), FillMode::alternate);
}

// Many polygons in one call fill the pixels the same polygons fill one by one:
// cells that touch or overlap, either way round, a star, a concave notch, flat
// ones with no area, under both fill modes, smoothed or not, plain or XOR, with
// and without a clip.
TEST(Shapes, ManyPolygonsFillThePixelsOfOneByOne) {
  std::vector<Point> pts;
  std::vector<int> counts;
  const auto add = [&](std::initializer_list<Point> p, bool backwards = false) {
    std::vector<Point> v(p);
    if (backwards) std::reverse(v.begin(), v.end());
    pts.insert(pts.end(), v.begin(), v.end());
    counts.push_back(int(v.size()));
  };
  // Hexagons in rows, near and far apart, the odd ones drawn the other way round.
  for (int row = 0; row < 6; ++row)
    for (int col = 0; col < 8; ++col) {
      const int w = 3 + row, x = 4 + col * (w + row % 3 - 1) + (row % 2) * w / 2, y = 4 + row * 9;
      add({{x, y + 2}, {x, y + 6}, {x + w / 2, y + 8}, {x + w, y + 6}, {x + w, y + 2}, {x + w / 2, y}}, col % 2);
    }
  add({{50, 70}, {76, 151}, {7, 101}, {93, 101}, {24, 151}});  // a star over some hexagons
  add({{100, 10}, {140, 10}, {120, 30}, {140, 50}, {100, 50}});  // concave
  add({{60, 10}, {90, 40}, {60, 10}});                            // no area
  add({{70, 5}, {80, 5}, {90, 5}});                                // a flat line
  add({{95, 60}, {130, 60}, {130, 95}, {95, 95}});                 // over the next one
  add({{110, 75}, {150, 75}, {150, 110}, {110, 110}}, true);
  for (const FillMode mode : {FillMode::alternate, FillMode::winding})
    for (const bool smooth : {false, true})
      for (const RasterOp op : {RasterOp::copy_pen, RasterOp::xor_pen})
        for (const bool clipped : {false, true}) {
          ImageCanvas many(160, 160), one(160, 160);
          for (ImageCanvas* c : {&many, &one}) {
            c->set_pen(Pen{PenStyle::null, 0, 0});
            c->set_brush(Brush::solid(0x2040C0));
            c->set_fill_mode(mode);
            c->set_antialias(smooth);
            c->set_raster_op(op);
            if (clipped) c->set_clip_rect({20, 15, 120, 130});
          }
          many.polygons(pts, counts);
          std::size_t at = 0;
          for (const int n : counts) {
            one.polygon(std::span<const Point>(pts).subspan(at, std::size_t(n)));
            at += std::size_t(n);
          }
          EXPECT_EQ(many.image(), one.image())
              << "mode " << int(mode) << " smooth " << smooth << " op " << int(op) << " clip " << clipped;
        }
  // Drawn again on the same canvas, the same polygons land where the mapping and
  // the clip in force put them, not where they went the time before; a set drawn
  // again at the same place (laid down from what was kept of it) gives the pixels
  // of filling it anew, over what is under it, in the colour and clip of the time,
  // with smoothing or another raster operation switched on in between.
  ImageCanvas many(160, 160);
  many.set_pen(Pen{PenStyle::null, 0, 0});
  many.set_brush(Brush::solid(0x2040C0));
  enum class Clip { none, rect, part, ellipse, base };
  struct Pass {
    int origin_x, origin_y;
    int dpi;
    Clip clip;
    Rgb colour = 0x2040C0;
    bool ground = false;  // a stripe drawn first, under the cells
    bool smooth = false;
    RasterOp op = RasterOp::copy_pen;
  };
  const Pass passes[] = {{0, 0, 96, Clip::none},
                         {0, 0, 96, Clip::none},
                         {0, 0, 96, Clip::none, 0x2040C0, true},
                         {0, 0, 96, Clip::none, 0x10E030, true},
                         {0, 0, 96, Clip::part, 0x10E030, true},
                         {0, 0, 96, Clip::part, 0x10E030, true},
                         {0, 0, 96, Clip::ellipse, 0x10E030, true},
                         {0, 0, 96, Clip::ellipse, 0x10E030, true},
                         {0, 0, 96, Clip::base, 0x10E030, true},
                         {0, 0, 96, Clip::base, 0x2040C0, true},
                         {0, 0, 96, Clip::none, 0x10E030, true, true},
                         {0, 0, 96, Clip::none, 0x10E030, true, false, RasterOp::xor_pen},
                         {0, 0, 96, Clip::none, 0x2040C0},
                         {7, 3, 96, Clip::none},
                         {7, 3, 48, Clip::none},
                         {7, 3, 48, Clip::rect},
                         {0, 0, 96, Clip::none}};
  for (const Pass& k : passes) {
    ImageCanvas one(160, 160);
    for (ImageCanvas* c : {&many, &one}) {
      Mapping m;
      m.dpi_x = m.dpi_y = k.dpi;
      m.unit = MapUnit::mm100;
      m.origin_x = k.origin_x;
      m.origin_y = k.origin_y;
      c->set_mapping(m);
      c->set_pen(Pen{PenStyle::null, 0, 0});
      c->clear_clip();
      c->set_base_clip(std::nullopt);
      c->set_antialias(false);
      c->set_raster_op(RasterOp::copy_pen);
      c->clear();
      if (k.ground) {
        c->set_brush(Brush::solid(0xC08020));
        c->rectangle(Rect{0, 250, 1100, 400});
      }
      c->set_brush(Brush::solid(k.colour));
      c->set_antialias(k.smooth);
      c->set_raster_op(k.op);
      switch (k.clip) {
        case Clip::none: break;
        case Clip::rect: c->set_clip_rect({1000, 1000, 3000, 3000}); break;
        case Clip::part: c->set_clip_rect({300, 200, 800, 450}); break;
        case Clip::ellipse: c->set_clip_region(Region::ellipse(Rect{100, 100, 900, 550})); break;
        case Clip::base: c->set_base_clip(Rect{10, 5, 30, 18}); break;
      }
    }
    // The hexagons alone (a set kept whole), in 0.01 mm: about four device pixels
    // to a unit of the list above.
    const std::vector<int> cells(counts.begin(), counts.begin() + 48);
    std::vector<Point> mm(pts.begin(), pts.begin() + 48 * 6);
    for (Point& p : mm) p = {p.x * 106 / 10, p.y * 106 / 10};
    many.polygons(mm, cells);
    std::size_t at = 0;
    for (const int n : cells) {
      one.polygon(std::span<const Point>(mm).subspan(at, std::size_t(n)));
      at += std::size_t(n);
    }
    EXPECT_EQ(many.image(), one.image()) << "pass " << (&k - passes) << ": origin " << k.origin_x << ","
                                         << k.origin_y << " dpi " << k.dpi << " clip " << int(k.clip);
  }
}

}  // namespace
TEST(Arcs, PieChordAndArcRunCounterClockwiseFromStartToEnd) {
  using K = Canvas::ArcKind;
  auto draw = [](K kind, Point start, Point end) {
    ImageCanvas c(100, 100, 0xFFFFFF);
    c.set_pen(Pen{PenStyle::solid, 0, 0});
    c.set_brush(Brush::solid(0x0000FF));
    c.arc(Rect{10, 10, 90, 90}, start, end, kind);
    return c.image().copy();
  };
  auto red = [](const QImage& img, int x, int y) { return img.pixel(x, y) == qRgb(255, 0, 0); };
  auto dark_near = [](const QImage& img, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (qGray(img.pixel(x + dx, y + dy)) < 128) return true;
    return false;
  };
  const Point east{90, 50}, north{50, 10};
  // East to north, counter-clockwise: the upper right quarter.
  const QImage pie = draw(K::pie, east, north);
  EXPECT_TRUE(red(pie, 65, 35));
  EXPECT_TRUE(red(pie, 75, 25));
  EXPECT_FALSE(red(pie, 35, 35));
  EXPECT_FALSE(red(pie, 65, 65));
  EXPECT_TRUE(dark_near(pie, 70, 50));  // the radius to the east
  // North to east runs the other way round: three quarters.
  const QImage big = draw(K::pie, north, east);
  EXPECT_FALSE(red(big, 75, 25));
  EXPECT_TRUE(red(big, 35, 35));
  EXPECT_TRUE(red(big, 65, 65));
  // The chord keeps only the part beyond the straight line.
  const QImage chord = draw(K::chord, east, north);
  EXPECT_TRUE(red(chord, 75, 25));
  EXPECT_FALSE(red(chord, 62, 38));
  // The arc is the outline only: on the ellipse at 45 degrees, nothing inside.
  const QImage arc = draw(K::arc, east, north);
  EXPECT_TRUE(dark_near(arc, 78, 22));
  EXPECT_FALSE(dark_near(arc, 70, 30));
  EXPECT_FALSE(dark_near(arc, 22, 78));
  // The same ray twice: the whole ellipse.
  const QImage whole = draw(K::arc, east, east);
  EXPECT_TRUE(dark_near(whole, 10, 50));
  EXPECT_TRUE(dark_near(whole, 50, 89));
  EXPECT_TRUE(dark_near(whole, 50, 10));
  // An empty box draws nothing.
  ImageCanvas e(20, 20, 0xFFFFFF);
  e.arc(Rect{5, 5, 5, 15}, east, north, K::pie);
  EXPECT_EQ(e.image().pixel(5, 10), qRgb(255, 255, 255));
}

}  // namespace kv::gdi
