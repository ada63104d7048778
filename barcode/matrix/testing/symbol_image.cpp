#define ZX_USE_UTF8 1
#include "barcode/matrix/testing/symbol_image.h"

#include <ZXing/ReadBarcode.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace kv::matrix::testing {

std::vector<std::vector<uint8_t>> rows_to_modules(const RowsArray& rows)
{
    std::vector<std::vector<uint8_t>> out;
    for (const auto& row : rows) {
        std::vector<uint8_t> m;
        size_t start = 0;
        while (start <= row.size()) {
            size_t end = row.find(',', start);
            if (end == std::string::npos) end = row.size();
            long v = 0;
            std::from_chars(row.data() + start, row.data() + end, v);
            for (long k = 0; k < std::labs(v); ++k) m.push_back(v > 0 ? 1 : 0);
            start = end + 1;
        }
        out.push_back(std::move(m));
    }
    return out;
}

GreyImage draw_rows(const RowsArray& rows, int scale, int quiet, int row_height)
{
    auto modules = rows_to_modules(rows);
    size_t w = 0;
    for (const auto& r : modules) w = std::max(w, r.size());
    GreyImage img;
    img.width = static_cast<int>((w + 2 * quiet) * scale);
    img.height = static_cast<int>((modules.size() * row_height + 2 * quiet) * scale);
    img.pixels.assign(static_cast<size_t>(img.width) * img.height, 255);
    for (size_t y = 0; y < modules.size(); ++y) {
        for (size_t x = 0; x < modules[y].size(); ++x) {
            if (!modules[y][x]) continue;
            for (int dy = 0; dy < scale * row_height; ++dy) {
                size_t py = (quiet + y * row_height) * scale + dy;
                for (int dx = 0; dx < scale; ++dx) {
                    size_t px = (quiet + x) * scale + dx;
                    img.pixels[py * img.width + px] = 0;
                }
            }
        }
    }
    return img;
}

std::optional<Decoded> decode(const GreyImage& image, Format format, const std::string& character_set, bool pure)
{
    ZXing::BarcodeFormat f = ZXing::BarcodeFormat::QRCode;
    switch (format) {
    case Format::QRCode: f = ZXing::BarcodeFormat::QRCode; break;
    case Format::PDF417: f = ZXing::BarcodeFormat::PDF417; break;
    case Format::DataMatrix: f = ZXing::BarcodeFormat::DataMatrix; break;
    case Format::MaxiCode: f = ZXing::BarcodeFormat::MaxiCode; break;
    }
    ZXing::DecodeHints hints;
    hints.setFormats(f);
    hints.setTryHarder(true);
    hints.setIsPure(pure);
    if (!character_set.empty()) hints.setCharacterSet(character_set);
    ZXing::ImageView view(image.pixels.data(), image.width, image.height, ZXing::ImageFormat::Lum);
    auto result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid()) return std::nullopt;
    Decoded d;
    const auto& b = result.bytes();
    d.bytes.assign(b.begin(), b.end());
    d.text = result.text();
    d.ec_level = result.ecLevel();
    return d;
}

bool write_pgm(const GreyImage& image, const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "P5\n%d %d\n255\n", image.width, image.height);
    std::fwrite(image.pixels.data(), 1, image.pixels.size(), f);
    std::fclose(f);
    return true;
}

} // namespace kv::matrix::testing

namespace kv::matrix::testing {

GreyImage draw_maxicode(const std::string& text, int cw, int ch, int quiet)
{
    auto rows = split_rows(text);
    GreyImage img;
    img.width = 30 * cw + cw / 2 + 2 * quiet;
    img.height = 33 * ch + 2 * quiet;
    img.pixels.assign(static_cast<size_t>(img.width) * img.height, 255);
    for (size_t y = 0; y < rows.size(); ++y) {
        size_t x = 0;
        for (size_t i = 0; i < rows[y].size(); i += 2, ++x) {
            if (rows[y][i] != '1') continue;
            int px0 = quiet + static_cast<int>(x) * cw + (y % 2 ? cw / 2 : 0);
            int py0 = quiet + static_cast<int>(y) * ch;
            for (int py = py0; py < py0 + ch; ++py) {
                for (int px = px0; px < px0 + cw; ++px) img.pixels[static_cast<size_t>(py) * img.width + px] = 0;
            }
        }
    }
    return img;
}

} // namespace kv::matrix::testing
