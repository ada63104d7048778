#pragma once
// Bitmaps for the painter's tests and decoding of what was drawn.

#include "barcode/paint/canvas_target.h"

#include <QImage>

#include <algorithm>
#include <functional>
#include <string>

namespace kv::testing {

// A white image of w x h pixels; target units are 0.01 mm at the given resolution
// (254 dpi: ten units a pixel).
struct Canvas {
    Canvas(int w, int h, int dpi = 254);
    gdi::ImageCanvas canvas;
    CanvasTarget target;
    const QImage& image() { return canvas.image(); }
};

// The image turned back by -rotation degrees (clockwise rotation undone).
QImage unrotate(const QImage& image, int rotation);

struct Decoded {
    bool ok = false;
    std::string format;
    std::string text;
};

// Decodes with zxing-cpp. formats: a zxing format list such as "EAN-13|UPC-A", empty for any.
Decoded decode(const QImage& image, const std::string& formats = {}, bool addon = false, bool pure = false);

// The image on a white border of margin pixels (a quiet zone for symbols drawn edge to edge).
QImage with_margin(const QImage& image, int margin);

// Counts pixels darker than mid-grey in a rectangle of the image.
int dark_pixels(const QImage& image, int x1, int y1, int x2, int y2);

// The bounding box of the pixels darker than mid-grey; null when there are none.
inline QRect dark_bounds(const QImage& img)
{
    int x1 = img.width(), y1 = img.height(), x2 = -1, y2 = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 128) {
                x1 = std::min(x1, x);
                y1 = std::min(y1, y);
                x2 = std::max(x2, x);
                y2 = std::max(y2, y);
            }
    return x2 < 0 ? QRect() : QRect(QPoint(x1, y1), QPoint(x2, y2));
}

} // namespace kv::testing
