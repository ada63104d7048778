#include "barcode/matrix/datamatrix/datamatrix_encoder.h"

#include "barcode/matrix/rows.h"

#include <dmtx.h>

#include <memory>
#include <new>
#include <vector>

namespace kv::matrix {
namespace datamatrix {

namespace {

// The ECC200 placement of the codewords in the mapping matrix: each cell
// holds codeword index x 8 + bit (0 the most significant), or marks a cell of
// the fixed corner pattern.
class Placement {
public:
    Placement(int rows, int cols) : rows_(rows), cols_(cols), cell_(static_cast<size_t>(rows) * cols, -1) {}

    void run()
    {
        int row = 4, col = 0, chr = 0;
        do {
            if (row == rows_ && col == 0) corner(chr++, kCorner1);
            if (row == rows_ - 2 && col == 0 && cols_ % 4) corner(chr++, kCorner2);
            if (row == rows_ - 2 && col == 0 && cols_ % 8 == 4) corner(chr++, kCorner3);
            if (row == rows_ + 4 && col == 2 && cols_ % 8 == 0) corner(chr++, kCorner4);
            do {
                if (row < rows_ && col >= 0 && at(row, col) == -1) utah(row, col, chr++);
                row -= 2;
                col += 2;
            } while (row >= 0 && col < cols_);
            row += 1;
            col += 3;
            do {
                if (row >= 0 && col < cols_ && at(row, col) == -1) utah(row, col, chr++);
                row += 2;
                col -= 2;
            } while (row < rows_ && col >= 0);
            row += 3;
            col += 1;
        } while (row < rows_ || col < cols_);
        // The unused bottom-right corner of some sizes: a fixed checker.
        if (at(rows_ - 1, cols_ - 1) == -1) {
            at(rows_ - 1, cols_ - 1) = kDark;
            at(rows_ - 2, cols_ - 2) = kDark;
            at(rows_ - 1, cols_ - 2) = kLight;
            at(rows_ - 2, cols_ - 1) = kLight;
        }
    }
    // Whether the mapping cell is dark for these codewords.
    bool dark(const unsigned char* code, int row, int col) const
    {
        const int v = cell_[static_cast<size_t>(row) * cols_ + col];
        if (v < 0) return v == kDark;
        return (code[v >> 3] >> (7 - (v & 7))) & 1;
    }

private:
    static constexpr int kDark = -2, kLight = -3;
    // Corner shapes: (row, column) of the eight bits, negative counted from
    // the far edge (-1 the last row or column).
    using Shape = int[8][2];
    static constexpr Shape kCorner1 = {{-1, 0}, {-1, 1}, {-1, 2}, {0, -2}, {0, -1}, {1, -1}, {2, -1}, {3, -1}};
    static constexpr Shape kCorner2 = {{-3, 0}, {-2, 0}, {-1, 0}, {0, -4}, {0, -3}, {0, -2}, {0, -1}, {1, -1}};
    static constexpr Shape kCorner3 = {{-3, 0}, {-2, 0}, {-1, 0}, {0, -2}, {0, -1}, {1, -1}, {2, -1}, {3, -1}};
    static constexpr Shape kCorner4 = {{-1, 0}, {-1, -1}, {0, -3}, {0, -2}, {0, -1}, {1, -3}, {1, -2}, {1, -1}};

    int& at(int r, int c) { return cell_[static_cast<size_t>(r) * cols_ + c]; }
    void module(int r, int c, int chr, int bit)
    {
        if (r < 0) {
            r += rows_;
            c += 4 - ((rows_ + 4) % 8);
        }
        if (c < 0) {
            c += cols_;
            r += 4 - ((cols_ + 4) % 8);
        }
        at(r, c) = chr * 8 + bit;
    }
    void utah(int r, int c, int chr)
    {
        module(r - 2, c - 2, chr, 0);
        module(r - 2, c - 1, chr, 1);
        module(r - 1, c - 2, chr, 2);
        module(r - 1, c - 1, chr, 3);
        module(r - 1, c, chr, 4);
        module(r, c - 2, chr, 5);
        module(r, c - 1, chr, 6);
        module(r, c, chr, 7);
    }
    void corner(int chr, const Shape& shape)
    {
        for (int b = 0; b < 8; ++b) {
            const int r = shape[b][0] < 0 ? rows_ + shape[b][0] : shape[b][0];
            const int c = shape[b][1] < 0 ? cols_ + shape[b][1] : shape[b][1];
            module(r, c, chr, b);
        }
    }

    int rows_, cols_;
    std::vector<int> cell_;
};

} // namespace

std::string rows_from_codewords(const unsigned char* code, int size_idx)
{
    const int rows = dmtxGetSymbolAttribute(DmtxSymAttribSymbolRows, size_idx);
    const int cols = dmtxGetSymbolAttribute(DmtxSymAttribSymbolCols, size_idx);
    const int region_rows = dmtxGetSymbolAttribute(DmtxSymAttribDataRegionRows, size_idx);
    const int region_cols = dmtxGetSymbolAttribute(DmtxSymAttribDataRegionCols, size_idx);
    const int map_rows = dmtxGetSymbolAttribute(DmtxSymAttribMappingMatrixRows, size_idx);
    const int map_cols = dmtxGetSymbolAttribute(DmtxSymAttribMappingMatrixCols, size_idx);
    Placement placement(map_rows, map_cols);
    placement.run();
    std::string out;
    out.reserve(static_cast<size_t>(rows) * cols);
    RunLengthWriter w(out);
    for (int y = 0; y < rows; ++y) {
        const int ry = y % (region_rows + 2); // 0 the clock row on top, region_rows + 1 the solid row
        for (int x = 0; x < cols; ++x) {
            const int rx = x % (region_cols + 2); // 0 the solid column, region_cols + 1 the clock column
            bool dark;
            if (rx == 0 || ry == region_rows + 1) {
                dark = true;
            } else if (ry == 0) {
                dark = x % 2 == 0;
            } else if (rx == region_cols + 1) {
                dark = y % 2 == 1;
            } else {
                const int mr = y / (region_rows + 2) * region_rows + ry - 1;
                const int mc = x / (region_cols + 2) * region_cols + rx - 1;
                dark = placement.dark(code, mr, mc);
            }
            w.module(dark);
        }
        w.end_row();
    }
    w.finish();
    return out;
}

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
    // The library also paints its own bitmap: the smallest one (a grey byte
    // per module, no margin) keeps that cost down, and it holds the modules.
    dmtxEncodeSetProp(enc, DmtxPropPixelPacking, DmtxPack8bppK);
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
        return rows_from_codewords(code.data(), size_idx);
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
            // Whole runs of equal pixels at a time.
            const unsigned char* px = img->pxl + dmtxImageGetByteOffset(img, 0, r);
            for (int c = 0; c < cols;) {
                const bool dark = px[c * bpp] < 128;
                int e = c + 1;
                while (e < cols && (px[e * bpp] < 128) == dark) ++e;
                w.run(dark, e - c);
                c = e;
            }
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
