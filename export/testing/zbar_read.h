#pragma once
// zbar's reading of a picture, the decoder behind zbarimg: the first symbol's text.

#include <zbar.h>

#include <QImage>

#include <string>
#include <vector>

namespace kv::testing {

inline std::string zbar_read(const QImage& image)
{
    using namespace zbar;
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    std::vector<unsigned char> pixels;
    pixels.reserve(std::size_t(grey.width()) * std::size_t(grey.height()));
    for (int y = 0; y < grey.height(); ++y)
        pixels.insert(pixels.end(), grey.constScanLine(y), grey.constScanLine(y) + grey.width());
    zbar_image_scanner_t* scanner = zbar_image_scanner_create();
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 1);
    zbar_image_t* img = zbar_image_create();
    zbar_image_set_format(img, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(img, unsigned(grey.width()), unsigned(grey.height()));
    zbar_image_set_data(img, pixels.data(), pixels.size(), nullptr);
    std::string text;
    if (zbar_scan_image(scanner, img) > 0)
        text = zbar_symbol_get_data(zbar_image_first_symbol(img));
    zbar_image_destroy(img);
    zbar_image_scanner_destroy(scanner);
    return text;
}

// Pixels of the designer's marks: strongly red.
inline int red_pixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qRed(p) > 150 && qGreen(p) < 110 && qBlue(p) < 110)
                ++n;
        }
    return n;
}

} // namespace kv::testing
