#pragma once
// A linear barcode drawn as for printing and read back with zxing-cpp, for the tests of
// the pages that edit it.

#include "render/barcodes.h"
#include "platform/gdi/canvas.h"

#include <QImage>

#ifndef ZX_USE_UTF8
#define ZX_USE_UTF8 1
#endif
#include <ZXing/ReadBarcode.h>

#include <optional>

namespace kv::panels::testing {

// The symbol at five pixels a module on a canvas `width` pixels wide and 300 high, 60
// pixels in from its ends and 40 from its edges, read with `hints`; nothing where the
// symbol is not drawn.
inline std::optional<ZXing::Result> read_linear(const LinearBarcodeProps& b, int width,
                                                const ZXing::DecodeHints& hints = {})
{
    gdi::ImageCanvas canvas(width, 300);
    render::LinearSymbolRequest r;
    r.props = &b;
    r.scale = 0.2;
    r.box = {60, 40, float(width - 60), 260};
    bool drawn = false;
    render::paint_linear(canvas, r, drawn);
    if (!drawn)
        return std::nullopt;
    const QImage img = canvas.image().convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(img.constBits(), img.width(), img.height(), ZXing::ImageFormat::Lum,
                                static_cast<int>(img.bytesPerLine()));
    return ZXing::ReadBarcode(view, hints);
}

}  // namespace kv::panels::testing
