#pragma once
// The export bitmap's bytes as the tests take them apart: the size of its pixel rows,
// the file image in a block of its own, and the rows alone at its depth or at 32 bits;
// a picture's grey BMP, and a black BMP of any size.

#include "platform/gdi/dib_canvas.h"
#include "platform/image/image.h"

#include <QPainter>

#include <cstdint>
#include <cstring>
#include <string_view>
#include <memory>
#include <optional>
#include <string>

namespace kv::gdi::testing {

// Bytes of the pixel rows at the canvas's depth, each row padded to 4 bytes.
inline std::int64_t pixel_data_size(const DibCanvas& c)
{
    const std::int64_t row = (std::int64_t(c.device_width()) * c.bits_per_pixel() + 31) / 32 * 4;
    return row * c.device_height();
}

// get_image_bytes in a new block that the caller owns; its byte count, or -1 (block
// untouched) where get_image_bytes gives nothing.
inline std::int64_t image_memory(DibCanvas& c, std::unique_ptr<std::uint8_t[]>& block,
                                 std::optional<int> width = {}, std::optional<int> height = {}, int dpi_x = 0,
                                 int dpi_y = 0)
{
    const std::string bytes = c.get_image_bytes(width, height, dpi_x, dpi_y);
    if (bytes.empty())
        return -1;
    block = std::make_unique<std::uint8_t[]>(bytes.size());
    std::memcpy(block.get(), bytes.data(), bytes.size());
    return std::int64_t(bytes.size());
}

// The pixel rows of BMP file bytes, from the offset its header gives.
inline std::string bmp_rows(const std::string& bmp)
{
    if (bmp.size() < 54)
        return {};
    std::uint32_t offset = 0;
    for (int i = 3; i >= 0; --i)
        offset = (offset << 8) | std::uint8_t(bmp[10 + i]);
    return offset <= bmp.size() ? bmp.substr(offset) : std::string();
}

// The pixel rows alone, bottom row first, each padded to 4 bytes, at the canvas's depth
// (indices into palette()). Sizes as get_image_bytes; empty when refused.
inline std::string pixel_rows(DibCanvas& c, std::optional<int> width = {}, std::optional<int> height = {})
{
    return bmp_rows(c.get_image_bytes(width, height));
}

// As pixel_rows at 32 bits (blue, green, red, 0): the colours as the depth shows them.
inline std::string pixel_rows_32(DibCanvas& c, std::optional<int> width = {}, std::optional<int> height = {})
{
    if (c.get_image_bytes(width, height).empty())
        return {};
    int w = width.value_or(0), h = height.value_or(0);
    if (w == 0)
        w = c.device_width();
    if (h == 0)
        h = c.device_height();
    const QImage img = c.image_at_depth();
    const image::BmpOptions options{32, 0, 0, {}};
    // Each target pixel takes one source pixel's colour.
    return bmp_rows(image::encode_bmp(
        w == img.width() && h == img.height() ? img : img.scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation),
        options));
}

// A picture (any format the image loader reads) as 32-bit BMP file bytes with each
// pixel's blue, green and red all (blue + green + red) / 3; transparent parts over
// white. Empty when the bytes do not load.
inline std::string picture_to_grey_bmp(std::string_view picture)
{
    image::Loaded loaded = image::load_bytes(picture);
    if (!loaded.ok())
        return {};
    QImage grey(loaded.image.size(), QImage::Format_RGB32);
    grey.fill(Qt::white);
    {
        QPainter p(&grey);
        p.drawImage(0, 0, loaded.image);
    }
    for (int y = 0; y < grey.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(grey.scanLine(y));
        for (int x = 0; x < grey.width(); ++x) {
            const int g = (qRed(line[x]) + qGreen(line[x]) + qBlue(line[x])) / 3;
            line[x] = qRgb(g, g, g);
        }
    }
    return image::encode_bmp(grey, image::BmpOptions{32, 0, 0, {}});
}

// A black 24-bit BMP of width x height pixels (bottom-up, rows padded to 4 bytes),
// written as bytes alone: no picture of that size is made for it.
inline std::string black_bmp(std::uint32_t width, std::uint32_t height)
{
    const std::uint64_t data = (std::uint64_t(width) * 24 + 31) / 32 * 4 * height;
    std::string bmp(54, '\0');
    const auto put32 = [&bmp](std::size_t at, std::uint64_t v) {
        for (std::size_t k = 0; k < 4; ++k)
            bmp[at + k] = static_cast<char>((v >> (8 * k)) & 0xFF);
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, 54 + data);
    put32(10, 54);
    put32(14, 40);
    put32(18, width);
    put32(22, height);
    bmp[26] = 1;
    bmp[28] = 24;
    put32(34, data);
    bmp.resize(54 + data);
    return bmp;
}

}  // namespace kv::gdi::testing
