// A kept copy of the Data Matrix front end that reads libdmtx's RGB bitmap
// back, the reference the grey-bitmap one must match row for row.
#include "barcode/matrix/testing/reference/reference_encoders.h"

#include "barcode/matrix/datamatrix/datamatrix_encoder.h"
#include "barcode/matrix/rows.h"

#include <dmtx.h>

#include <vector>

namespace kv::matrix::reference {

std::optional<std::string> datamatrix_rows(std::string_view data, int size, int scheme)
{
    if (data.empty() || data.size() > datamatrix::kMaxInput) return std::nullopt;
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
    if (rows == 144) {
        // libdmtx gives block b's error codewords the positions b, b + 10, ...
        // after the data; the corrected standard (and common readers) go on
        // counting from the 1,558 data codewords, so block b starts at
        // position (b + 2) mod 10.
        const int data = dmtxGetSymbolAttribute(DmtxSymAttribSymbolDataWords, size_idx);
        const int error = dmtxGetSymbolAttribute(DmtxSymAttribSymbolErrorWords, size_idx);
        const int blocks = dmtxGetSymbolAttribute(DmtxSymAttribInterleavedBlocks, size_idx);
        std::vector<unsigned char> code(enc->message->code, enc->message->code + data + error);
        for (int k = 0; k < error; ++k) {
            const int block = k % blocks, step = k / blocks;
            code[static_cast<size_t>(data + step * blocks + (block + blocks - data % blocks) % blocks)] = enc->message->code[data + k];
        }
        return datamatrix::rows_from_codewords(code.data(), size_idx);
    }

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

} // namespace kv::matrix::reference
