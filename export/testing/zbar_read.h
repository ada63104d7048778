#pragma once
// zbar's reading of a picture, the decoder behind zbarimg: the first symbol's text.

#include <zbar.h>

#include <QImage>

#include <string>
#include <utility>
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

// The first and the last dark pixel of row y; first > last when the row has none.
inline std::pair<int, int> dark_ends_of_row(const QImage& image, int y)
{
    int first = 0, last = image.width() - 1;
    while (first < image.width() && qGray(image.pixel(first, y)) >= 128)
        ++first;
    while (last > 0 && qGray(image.pixel(last, y)) >= 128)
        --last;
    return {first, last};
}

// The picture with every pixel made 2 x 2.
inline QImage doubled(const QImage& image) { return image.scaled(image.width() * 2, image.height() * 2); }

// Along row y from the first dark pixel to the last: the lengths of the dark and
// light runs that are not whole multiples of `module` or are wider than
// `max_modules` of them (0: any width), as a text ("" when none).
inline std::string odd_runs(const QImage& image, int y, int module, int max_modules = 4)
{
    std::vector<int> runs;
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x)
        if (qGray(image.pixel(x, y)) < 128) {
            if (first < 0)
                first = x;
            last = x;
        }
    bool dark = true;
    for (int x = first; first >= 0 && x <= last; ++x) {
        const bool d = qGray(image.pixel(x, y)) < 128;
        if (x == first || d != dark)
            runs.push_back(0);
        dark = d;
        ++runs.back();
    }
    std::string out;
    for (int r : runs)
        if (r % module != 0 || (max_modules > 0 && r > max_modules * module))
            out += std::to_string(r) + " ";
    return runs.size() < 10 ? "too few runs" : out;
}

} // namespace kv::testing
