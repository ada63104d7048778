#pragma once
// Bitmaps for the painter's tests and decoding of what was drawn.

#include "barcode/paint/painter_target.h"

#include <QImage>

#include <functional>
#include <string>

namespace kv::testing {

// A white image of w x h pixels whose painter maps target units by scale (pixels per unit).
struct Canvas {
    Canvas(int w, int h, double scale);
    ~Canvas();
    QImage image;
    QPainter painter;
    PainterTarget target;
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

// Counts pixels darker than mid-grey in a rectangle of the image.
int dark_pixels(const QImage& image, int x1, int y1, int x2, int y2);

} // namespace kv::testing
