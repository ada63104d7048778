#include "barcode/matrix/datamatrix/datamatrix_encoder.h"

#include "barcode/matrix/rows.h"

#include <dmtx.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <utility>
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

namespace {

// The symbol's rows, top row first: each data region's solid left column and
// bottom row, its clock row on top and clock column on the right, and the
// mapping matrix cells inside (data(mapping row, mapping column)).
template <typename Data>
std::string symbol_text(int size_idx, Data data)
{
    const int rows = dmtxGetSymbolAttribute(DmtxSymAttribSymbolRows, size_idx);
    const int cols = dmtxGetSymbolAttribute(DmtxSymAttribSymbolCols, size_idx);
    const int region_rows = dmtxGetSymbolAttribute(DmtxSymAttribDataRegionRows, size_idx);
    const int region_cols = dmtxGetSymbolAttribute(DmtxSymAttribDataRegionCols, size_idx);
    std::string out;
    out.reserve(static_cast<size_t>(rows) * cols);
    RunLengthWriter w(out);
    bool row[144];
    // Per column: its place in its region (0 the solid column, region_cols + 1 the
    // clock column) and its mapping column.
    int rx_of[144], mc_of[144];
    for (int x = 0; x < cols && x < 144; ++x) {
        rx_of[x] = x % (region_cols + 2);
        mc_of[x] = x / (region_cols + 2) * region_cols + rx_of[x] - 1;
    }
    for (int y = 0; y < rows; ++y) {
        const int ry = y % (region_rows + 2); // 0 the clock row on top, region_rows + 1 the solid row
        const int mr = y / (region_rows + 2) * region_rows + ry - 1;
        if (ry == region_rows + 1) {
            for (int x = 0; x < cols; ++x) row[x] = true;
        } else if (ry == 0) {
            for (int x = 0; x < cols; ++x) row[x] = rx_of[x] == 0 || x % 2 == 0;
        } else {
            const bool clock = y % 2 == 1;
            for (int x = 0; x < cols; ++x) {
                const int rx = rx_of[x];
                row[x] = rx == 0 ? true : rx == region_cols + 1 ? clock : data(mr, mc_of[x]);
            }
        }
        for (int x = 0; x < cols;) {
            int e = x + 1;
            while (e < cols && row[e] == row[x]) ++e;
            w.run(row[x], e - x);
            x = e;
        }
        w.end_row();
    }
    w.finish();
    return out;
}

// The placement of every size, made once.
const Placement& placement_of(int size_idx)
{
    static const std::vector<Placement> all = [] {
        std::vector<Placement> v;
        v.reserve(DmtxSymbolSquareCount + DmtxSymbolRectCount);
        for (int i = 0; i < DmtxSymbolSquareCount + DmtxSymbolRectCount; ++i) {
            v.emplace_back(dmtxGetSymbolAttribute(DmtxSymAttribMappingMatrixRows, i),
                           dmtxGetSymbolAttribute(DmtxSymAttribMappingMatrixCols, i));
            v.back().run();
        }
        return v;
    }();
    return all[static_cast<size_t>(size_idx)];
}

} // namespace

std::string rows_from_codewords(const unsigned char* code, int size_idx)
{
    const Placement& placement = placement_of(size_idx);
    return symbol_text(size_idx, [&](int r, int c) { return placement.dark(code, r, c); });
}

namespace {

// GF(256) over x^8 + x^5 + x^3 + x^2 + 1, as ECC200 counts.
struct Field {
    unsigned char exp[512];
    unsigned char log[256];
    Field()
    {
        int v = 1;
        for (int i = 0; i < 255; ++i) {
            exp[i] = static_cast<unsigned char>(v);
            log[v] = static_cast<unsigned char>(i);
            v <<= 1;
            if (v & 0x100) v ^= 0x12D;
        }
        for (int i = 255; i < 512; ++i) exp[i] = exp[i - 255];
        log[0] = 0;
    }
};

const Field& field()
{
    static const Field f;
    return f;
}

// For k error words: the products of every byte with the generator's coefficients
// of x^(k-1) down to x^0, (x - a)(x - a^2)...(x - a^k), k bytes a row.
const unsigned char* generator_products(int k)
{
    static const std::vector<std::vector<unsigned char>> all = [] {
        const Field& f = field();
        std::vector<std::vector<unsigned char>> v(70);
        for (int i = 0; i < DmtxSymbolSquareCount + DmtxSymbolRectCount; ++i) {
            const int n = dmtxGetSymbolAttribute(DmtxSymAttribSymbolErrorWords, i) /
                          dmtxGetSymbolAttribute(DmtxSymAttribInterleavedBlocks, i);
            if (n <= 0 || n >= 70 || !v[static_cast<size_t>(n)].empty()) continue;
            unsigned char gen[70] = {1};
            for (int r = 1; r <= n; ++r) {
                gen[r] = 0;
                for (int j = r; j >= 1; --j)
                    gen[j] = static_cast<unsigned char>(gen[j - 1] ^ (gen[j] ? f.exp[f.log[gen[j]] + r] : 0));
                gen[0] = gen[0] ? f.exp[f.log[gen[0]] + r] : 0;
            }
            std::vector<unsigned char>& t = v[static_cast<size_t>(n)];
            t.assign(static_cast<size_t>(256 * n), 0);
            for (int b = 1; b < 256; ++b)
                for (int j = 0; j < n; ++j) {
                    const unsigned char g = gen[n - 1 - j];
                    t[static_cast<size_t>(b * n + j)] = g ? f.exp[f.log[b] + f.log[g]] : 0;
                }
        }
        return v;
    }();
    const std::vector<unsigned char>& t = all[static_cast<size_t>(k)];
    return t.empty() ? nullptr : t.data();
}

// out[j] = in[j] ^ p[j] for j < k - 1, out[k - 1] = p[k - 1].
void shift_xor(unsigned char* __restrict out, const unsigned char* __restrict in, const unsigned char* __restrict p,
               int k)
{
    int j = 0;
    for (; j + 8 <= k - 1; j += 8) {
        std::uint64_t a, b;
        std::memcpy(&a, in + j, 8);
        std::memcpy(&b, p + j, 8);
        a ^= b;
        std::memcpy(out + j, &a, 8);
    }
    for (; j < k - 1; ++j) out[j] = static_cast<unsigned char>(in[j] ^ p[j]);
    out[k - 1] = p[k - 1];
}

// The ASCII encodation as libdmtx writes it: digit pairs, bytes above 127 behind
// an upper shift, the smallest size of the requested shape, one plain pad and then
// the 253-state pads, the error correction of each interleaved block. Empty for no
// fitting size or for 144 x 144 (whose blocks libdmtx lays out its own way).
std::optional<std::string> ascii_rows(std::string_view data, int size_request)
{
    unsigned char code[1558 + 620];
    int n = 0;
    const size_t len = data.size();
    for (size_t i = 0; i < len; ++i) {
        const auto c = static_cast<unsigned char>(data[i]);
        if (n + 2 > 1558) return std::nullopt;
        if (c >= '0' && c <= '9' && i + 1 < len && data[i + 1] >= '0' && data[i + 1] <= '9') {
            code[n++] = static_cast<unsigned char>((c - '0') * 10 + (data[i + 1] - '0') + 130);
            ++i;
        } else if (c < 128) {
            code[n++] = static_cast<unsigned char>(c + 1);
        } else {
            code[n++] = 235;
            code[n++] = static_cast<unsigned char>(c - 127);
        }
    }
    int size_idx = -1;
    if (size_request == DmtxSymbolSquareAuto || size_request == DmtxSymbolRectAuto) {
        const int first = size_request == DmtxSymbolSquareAuto ? 0 : DmtxSymbolSquareCount;
        const int last = size_request == DmtxSymbolSquareAuto ? DmtxSymbolSquareCount
                                                              : DmtxSymbolSquareCount + DmtxSymbolRectCount;
        for (int i = first; i < last; ++i)
            if (n <= dmtxGetSymbolAttribute(DmtxSymAttribSymbolDataWords, i)) {
                size_idx = i;
                break;
            }
    } else if (n <= dmtxGetSymbolAttribute(DmtxSymAttribSymbolDataWords, size_request)) {
        size_idx = size_request;
    }
    if (size_idx < 0 || dmtxGetSymbolAttribute(DmtxSymAttribSymbolRows, size_idx) >= 144) return std::nullopt;
    const int data_words = dmtxGetSymbolAttribute(DmtxSymAttribSymbolDataWords, size_idx);
    const int error_words = dmtxGetSymbolAttribute(DmtxSymAttribSymbolErrorWords, size_idx);
    const int blocks = dmtxGetSymbolAttribute(DmtxSymAttribInterleavedBlocks, size_idx);
    if (n < data_words) code[n++] = 129;
    while (n < data_words) {
        int v = 129 + ((149 * (n + 1)) % 253) + 1;
        if (v > 254) v -= 254;
        code[n++] = static_cast<unsigned char>(v);
    }
    // Reed-Solomon per block: the remainder by the generator of k error words,
    // highest power first.
    const int k = error_words / blocks;
    const unsigned char* products = k > 0 && k < 70 ? generator_products(k) : nullptr;
    if (products == nullptr) return std::nullopt;
    for (int b = 0; b < blocks; ++b) {
        // Two registers in turn, so that each step is a plain run of xors.
        unsigned char one[72] = {}, two[72] = {};
        unsigned char* cur = one;
        unsigned char* next = two;
        for (int d = b; d < data_words; d += blocks) {
            const unsigned char fb = code[d] ^ cur[0];
            shift_xor(next, cur + 1, products + static_cast<size_t>(fb) * static_cast<size_t>(k), k);
            std::swap(cur, next);
        }
        const unsigned char* ecc = cur;
        for (int j = 0; j < k; ++j) code[data_words + b + j * blocks] = ecc[j];
    }
    const Placement& placement = placement_of(size_idx);
    return symbol_text(size_idx, [&](int r, int c) { return placement.dark(code, r, c); });
}

} // namespace

std::optional<std::string> encode_rows(std::string_view data, int size, int scheme)
{

    if (data.empty() || data.size() > kMaxInput) return std::nullopt;
    int size_request = size >= 0 && size <= 29 ? size : size == -2 ? DmtxSymbolRectAuto : DmtxSymbolSquareAuto;
    int dmtx_scheme = scheme >= 1 && scheme <= 5 ? scheme : DmtxSchemeAscii;
    if (dmtx_scheme == DmtxSchemeAscii)
        if (auto rows = ascii_rows(data, size_request)) return rows;
    std::vector<unsigned char> input(data.begin(), data.end());

    struct Encoder {
        DmtxEncode* e = dmtxEncodeCreate();
        ~Encoder() { dmtxEncodeDestroy(&e); }
    };
    // libdmtx encodes, adds the error correction and places the modules in
    // its message before it paints a bitmap of them. Given a pixel packing it
    // cannot paint it stops right there, the message complete: the modules
    // are read from its placed array. A libdmtx that refused the packing
    // before encoding gets the smallest bitmap instead (a grey byte per
    // module, no margin); either way the message holds the modules.
    auto run = [&](Encoder& enc, int packing) {
        if (!enc.e) return false;
        dmtxEncodeSetProp(enc.e, DmtxPropPixelPacking, packing);
        dmtxEncodeSetProp(enc.e, DmtxPropMarginSize, 0);
        dmtxEncodeSetProp(enc.e, DmtxPropModuleSize, 1);
        dmtxEncodeSetProp(enc.e, DmtxPropScheme, dmtx_scheme);
        dmtxEncodeSetProp(enc.e, DmtxPropSizeRequest, size_request);
        const bool pass = dmtxEncodeDataMatrix(enc.e, static_cast<int>(input.size()), input.data()) == DmtxPass;
        return enc.e->message != nullptr && (pass || packing == DmtxPackCustom);
    };
    Encoder unpainted;
    std::optional<Encoder> painted;
    DmtxEncode* enc = unpainted.e;
    if (!run(unpainted, DmtxPackCustom)) {
        painted.emplace();
        if (!run(*painted, DmtxPack8bppK)) return std::nullopt;
        enc = painted->e;
    }
    const int size_idx = enc->region.sizeIdx;
    const int rows = dmtxGetSymbolAttribute(DmtxSymAttribSymbolRows, size_idx);
    const int cols = dmtxGetSymbolAttribute(DmtxSymAttribSymbolCols, size_idx);
    if (rows <= 0 || cols <= 0 || rows > 144 || cols > 144) return std::nullopt;
    if (rows == 144) {
        // libdmtx gives block b's error codewords the positions b, b + 10, ...
        // after the data; the corrected standard (and common readers) go on
        // counting from the 1,558 data codewords, so block b starts at
        // position (b + 2) mod 10.
        const int data_words = dmtxGetSymbolAttribute(DmtxSymAttribSymbolDataWords, size_idx);
        const int error = dmtxGetSymbolAttribute(DmtxSymAttribSymbolErrorWords, size_idx);
        const int blocks = dmtxGetSymbolAttribute(DmtxSymAttribInterleavedBlocks, size_idx);
        const unsigned char* in = enc->message->code;
        std::vector<unsigned char> code(in, in + data_words + error);
        for (int k = 0; k < error; ++k) {
            const int block = k % blocks, step = k / blocks;
            code[static_cast<size_t>(data_words + step * blocks + (block + blocks - data_words % blocks) % blocks)] =
                in[data_words + k];
        }
        return rows_from_codewords(code.data(), size_idx);
    }
    const unsigned char* array = enc->message->array;
    const int map_cols = dmtxGetSymbolAttribute(DmtxSymAttribMappingMatrixCols, size_idx);
    return symbol_text(size_idx, [&](int r, int c) { return (array[r * map_cols + c] & DmtxModuleOnRGB) != 0; });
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
