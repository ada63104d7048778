#include "platform/ui/canvas_control.h"

#include "platform/ui/qt_test_env.h"

#include <QMouseEvent>

namespace kv::ui {
namespace {

TEST(CanvasControl, SizeClearCopyAndBmp)
{
    CanvasControl a("临时画板组件1");
    CanvasControl b("临时画板组件2");
    a.set_background(0x00AF8F6E); // RGB(110,143,175)
    a.set_canvas_size(40, 30);
    a.clear();
    EXPECT_EQ(a.canvas_width(), 40);
    EXPECT_EQ(a.canvas_height(), 30);
    EXPECT_EQ(a.image().pixelColor(5, 5), QColor(110, 143, 175));

    b.set_canvas_size(10, 10);
    b.copy_from(a);
    EXPECT_EQ(b.canvas_width(), 40);
    EXPECT_EQ(b.image().pixelColor(39, 29), QColor(110, 143, 175));

    const std::string bmp = a.to_bmp_bytes();
    ASSERT_GE(bmp.size(), 54u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    QImage back = QImage::fromData(reinterpret_cast<const uchar*>(bmp.data()), int(bmp.size()), "BMP");
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.size(), QSize(40, 30));
    EXPECT_EQ(back.pixelColor(0, 0), QColor(110, 143, 175));

    a.set_canvas_size(0, -5); // never an empty picture
    EXPECT_EQ(a.canvas_width(), 1);
    EXPECT_EQ(a.canvas_height(), 1);
}

TEST(CanvasControl, ColoursAreWindowsRgb)
{
    EXPECT_EQ(colour_from_rgb(0x000000FF), QColor(255, 0, 0));
    EXPECT_EQ(colour_from_rgb(0x00FF0000), QColor(0, 0, 255));
    EXPECT_EQ(rgb_from_colour(QColor(110, 143, 175)), 11505518u);
}

TEST(CanvasControl, MouseEventsReachTheHandlersWithKeys)
{
    CanvasControl canvas("主画板组件");
    canvas.resize(100, 100);
    int px = -1, py = -1, keys = -1;
    canvas.on_left_press = [&](int x, int y, int k) { px = x, py = y, keys = k; };
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(12, 34), QPointF(12, 34), Qt::LeftButton, Qt::LeftButton,
                      Qt::ControlModifier);
    QCoreApplication::sendEvent(&canvas, &press);
    EXPECT_EQ(px, 12);
    EXPECT_EQ(py, 34);
    EXPECT_EQ(keys, KEYS_CTRL);

    int mx = -1;
    canvas.on_mouse_move = [&](int x, int, int) { mx = x; };
    QMouseEvent move(QEvent::MouseMove, QPointF(-7, 3), QPointF(-7, 3), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&canvas, &move);
    EXPECT_EQ(mx, 0);
}

} // namespace
} // namespace kv::ui

namespace kv::ui {
namespace {

TEST(CanvasControl, LabelUnitsAndKeptDrawingState)
{
    CanvasControl c("主画板组件");
    c.use_label_units(96);
    c.set_canvas_size(200, 100);
    c.set_background(0xFFFFFF);
    c.clear();
    c.canvas().set_pen({gdi::PenStyle::null, 0, 0});
    c.canvas().set_brush(gdi::Brush::solid(0x0000FF));
    // 2540 label units are one inch: 96 pixels at 96 dpi.
    c.canvas().rectangle({0, 0, 2540, 1270});
    const QImage& img = c.image();
    EXPECT_EQ(img.pixelColor(90, 40), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(98, 40), QColor(255, 255, 255));
    EXPECT_EQ(img.pixelColor(90, 50), QColor(255, 255, 255));
    // The brush stays set for the next caller.
    EXPECT_EQ(c.canvas().brush().colour, 0x0000FFu);
}

} // namespace
} // namespace kv::ui
