#include "barcode/matrix/datamatrix/datamatrix_encoder.h"

#include "barcode/matrix/rows.h"

#include <dmtx.h>

#include <memory>
#include <new>
#include <vector>

namespace kv::matrix {
namespace datamatrix {

std::optional<std::string> encode_rows(std::string_view data, int size, int scheme)
{
    if (data.empty() || data.size() > kMaxInput) return std::nullopt;
    int size_request = size >= 0 && size <= 29 ? size : size == -2 ? DmtxSymbolRectAuto : DmtxSymbolSquareAuto;
    int dmtx_scheme = scheme >= 1 && scheme <= 5 ? scheme : DmtxSchemeAscii;

    DmtxEncode* enc = dmtxEncodeCreate();
    if (!enc) return std::nullopt;
    struct Release {
        DmtxEncode* e;
        ~Release() { dmtxEncodeDestroy(&e); }
    } release{enc};
    // The library also paints its own bitmap, which is never read here: the
    // smallest one keeps that cost down.
    dmtxEncodeSetProp(enc, DmtxPropMarginSize, 0);
    dmtxEncodeSetProp(enc, DmtxPropModuleSize, 1);
    dmtxEncodeSetProp(enc, DmtxPropScheme, dmtx_scheme);
    dmtxEncodeSetProp(enc, DmtxPropSizeRequest, size_request);

    std::vector<unsigned char> input(data.begin(), data.end());
    if (dmtxEncodeDataMatrix(enc, static_cast<int>(input.size()), input.data()) != DmtxPass || !enc->message) {
        return std::nullopt;
    }
    const int size_idx = enc->region.sizeIdx;
    const int rows = enc->region.symbolRows;
    const int cols = enc->region.symbolCols;
    if (rows <= 0 || cols <= 0 || rows > 144 || cols > 144) return std::nullopt;

    std::string out;
    out.reserve(static_cast<size_t>(rows) * cols);
    RunLengthWriter w(out);
    // With one pixel per module and no margin, the library's bitmap holds
    // the modules; reading it is much cheaper than asking module by module.
    DmtxImage* img = enc->image;
    const bool bitmap = img && img->pxl && dmtxImageGetProp(img, DmtxPropWidth) == cols &&
                        dmtxImageGetProp(img, DmtxPropHeight) == rows && dmtxImageGetProp(img, DmtxPropBytesPerPixel) >= 1;
    const int bpp = bitmap ? dmtxImageGetProp(img, DmtxPropBytesPerPixel) : 0;
    for (int r = rows - 1; r >= 0; --r) {
        if (bitmap) {
            const unsigned char* px = img->pxl + dmtxImageGetByteOffset(img, 0, r);
            for (int c = 0; c < cols; ++c) w.module(px[c * bpp] < 128);
        } else {
            for (int c = 0; c < cols; ++c) {
                w.module((dmtxSymbolModuleStatus(enc->message, size_idx, r, c) & DmtxModuleOnRGB) != 0);
            }
        }
        w.end_row();
    }
    w.finish();
    return out;
}

} // namespace datamatrix

namespace {
std::unique_ptr<std::string> g_datamatrix_result;
}

const char* enDataMatrixCode(const char* text, int size, int scheme)
{
    g_datamatrix_result.reset();
    if (!text) return nullptr;
    try {
        auto rows = datamatrix::encode_rows(text, size, scheme);
        if (!rows) return nullptr;
        g_datamatrix_result = std::make_unique<std::string>(std::move(*rows));
        return g_datamatrix_result->c_str();
    } catch (const std::bad_alloc&) {
        g_datamatrix_result.reset();
        return nullptr;
    }
}

void freeMe5()
{
    g_datamatrix_result.reset();
}

} // namespace kv::matrix
