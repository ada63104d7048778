#include "barcode/matrix/qr/qr_encoder.h"

#include "barcode/matrix/rows.h"

#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace kv::matrix {
namespace qr {
namespace {

// Error-correction codewords per block and number of blocks, by level (L, M,
// Q, H) and version; the block structure of ISO/IEC 18004 table 9.
constexpr int8_t kEcPerBlock[4][41] = {
    {-1, 7, 10, 15, 20, 26, 18, 20, 24, 30, 18, 20, 24, 26, 30, 22, 24, 28, 30, 28, 28,
     28, 28, 30, 30, 26, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
    {-1, 10, 16, 26, 18, 24, 16, 18, 22, 22, 26, 30, 22, 22, 24, 24, 28, 28, 26, 26, 26,
     26, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28},
    {-1, 13, 22, 18, 26, 18, 24, 18, 22, 20, 24, 28, 26, 24, 20, 30, 24, 28, 28, 26, 30,
     28, 30, 30, 30, 30, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
    {-1, 17, 28, 22, 16, 22, 28, 26, 26, 24, 28, 24, 28, 22, 24, 24, 30, 28, 28, 26, 28,
     30, 24, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
};
constexpr int8_t kBlocks[4][41] = {
    {-1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 4, 4, 4, 4, 4, 6, 6, 6, 6, 7, 8,
     8, 9, 9, 10, 12, 12, 12, 13, 14, 15, 16, 17, 18, 19, 19, 20, 21, 22, 24, 25},
    {-1, 1, 1, 1, 2, 2, 4, 4, 4, 5, 5, 5, 8, 9, 9, 10, 10, 11, 13, 14, 16,
     17, 17, 18, 20, 21, 23, 25, 26, 28, 29, 31, 33, 35, 37, 38, 40, 43, 45, 47, 49},
    {-1, 1, 1, 2, 2, 4, 4, 6, 6, 8, 8, 8, 10, 12, 16, 12, 17, 16, 18, 21, 20,
     23, 23, 25, 27, 29, 34, 34, 35, 38, 40, 43, 45, 48, 51, 53, 56, 59, 62, 65, 68},
    {-1, 1, 1, 2, 4, 4, 4, 5, 6, 8, 8, 11, 11, 16, 16, 18, 16, 19, 21, 25, 25,
     25, 34, 30, 32, 35, 37, 40, 42, 45, 48, 51, 54, 57, 60, 63, 66, 70, 74, 77, 81},
};

constexpr int kMaxBits = 23648; // 2,956 bytes, the version 40-L data capacity

// Codewords of a version: the modules left for data once every function
// pattern is drawn, in whole bytes.
constexpr int total_codewords(int version)
{
    int modules = (16 * version + 128) * version + 64;
    if (version >= 2) {
        int n = version / 7 + 2;
        modules -= (25 * n - 10) * n - 55;
        if (version >= 7) {
            modules -= 36;
        }
    }
    return modules / 8;
}

// Alignment-pattern centre coordinates of a version, 6 first.
std::vector<int> alignment_positions(int version)
{
    if (version == 1) {
        return {};
    }
    int n = version / 7 + 2;
    int size = version * 4 + 17;
    int step = version == 32 ? 26 : (version * 4 + n * 2 + 1) / (n * 2 - 2) * 2;
    std::vector<int> pos(n);
    pos[0] = 6;
    for (int i = n - 1, p = size - 7; i >= 1; --i, p -= step) {
        pos[i] = p;
    }
    return pos;
}

constexpr int kCountWidth[3][3] = {
    // S, M, L
    {10, 12, 14}, // numeric
    {9, 11, 13},  // alphanumeric
    {8, 16, 16},  // byte
};

int alnum_value(uint8_t c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    switch (c) {
    case ' ': return 36;
    case '$': return 37;
    case '%': return 38;
    case '*': return 39;
    case '+': return 40;
    case '-': return 41;
    case '.': return 42;
    case '/': return 43;
    case ':': return 44;
    default: return -1;
    }
}

SegmentClass classify(uint8_t c)
{
    if (c >= '0' && c <= '9') return SegmentClass::Numeric;
    if (alnum_value(c) >= 0) return SegmentClass::Alphanumeric;
    return SegmentClass::Byte;
}

// GF(256) with x^8 + x^4 + x^3 + x^2 + 1.
struct Gf256 {
    std::array<uint8_t, 512> exp{};
    std::array<int, 256> log{};
    constexpr Gf256()
    {
        int x = 1;
        for (int i = 0; i < 255; ++i) {
            exp[i] = static_cast<uint8_t>(x);
            log[x] = i;
            x <<= 1;
            if (x & 0x100) x ^= 0x11D;
        }
        for (int i = 255; i < 512; ++i) exp[i] = exp[i - 255];
    }
    constexpr uint8_t mul(uint8_t a, uint8_t b) const
    {
        if (a == 0 || b == 0) return 0;
        return exp[log[a] + log[b]];
    }
};

constexpr Gf256 kGf256{};

constexpr const Gf256& gf()
{
    return kGf256;
}

// Generator polynomial of a degree, roots alpha^0 .. alpha^(degree-1),
// leading coefficient dropped; cached per degree.
const std::vector<uint8_t>& generator(int degree)
{
    static std::array<std::vector<uint8_t>, 69> cache;
    auto& g = cache[degree];
    if (g.empty()) {
        g.assign(degree, 0);
        g[degree - 1] = 1;
        uint8_t root = 1;
        for (int i = 0; i < degree; ++i) {
            for (int j = 0; j < degree; ++j) {
                g[j] = gf().mul(g[j], root);
                if (j + 1 < degree) g[j] ^= g[j + 1];
            }
            root = gf().mul(root, 0x02);
        }
    }
    return g;
}

// The generator's coefficients multiplied by every field element, rows of
// 32 bytes (zero beyond the degree) so that they apply eight bytes at a time;
// built once per degree.
const uint8_t* generator_products(int degree)
{
    static std::array<std::unique_ptr<uint8_t[]>, 69> cache;
    auto& t = cache[degree];
    if (!t) {
        const auto& g = generator(degree);
        t = std::make_unique<uint8_t[]>(256 * 32);
        std::memset(t.get(), 0, 256 * 32);
        for (int f = 1; f < 256; ++f) {
            for (int j = 0; j < degree; ++j) t[static_cast<size_t>(f) * 32 + j] = gf().mul(static_cast<uint8_t>(f), g[j]);
        }
    }
    return t.get();
}

void reed_solomon(const uint8_t* data, int data_count, int ec_count, uint8_t* ec)
{
    const uint8_t* products = generator_products(ec_count);
    uint8_t rem[48] = {}; // rem[ec_count ..] stays 0
    for (int i = 0; i < data_count; ++i) {
        const uint8_t* row = products + static_cast<size_t>(data[i] ^ rem[0]) * 32;
        // rem[j] = rem[j + 1] ^ row[j]; each chunk reads only bytes not yet written.
        for (int j = 0; j < ec_count; j += 8) {
            uint64_t x, y;
            std::memcpy(&x, rem + j + 1, 8);
            std::memcpy(&y, row + j, 8);
            x ^= y;
            std::memcpy(rem + j, &x, 8);
        }
    }
    std::memcpy(ec, rem, static_cast<size_t>(ec_count));
}

// Bits most significant first, into zeroed bytes; once a value would pass
// the largest capacity the stream stays failed.
class BitStream {
public:
    bool append(uint32_t value, int count)
    {
        if (bits_ < 0 || bits_ + count > kMaxBits) {
            bits_ = -1;
            return false;
        }
        while (count > 0) {
            const int room = 8 - (bits_ & 7);
            const int take = count < room ? count : room;
            const uint32_t chunk = (value >> (count - take)) & ((1u << take) - 1);
            bytes_[bits_ >> 3] |= static_cast<uint8_t>(chunk << (room - take));
            bits_ += take;
            count -= take;
        }
        return true;
    }
    int bits() const { return bits_; }
    uint8_t* bytes() { return bytes_.data(); }
    void reset()
    {
        if (bits_ != 0) bytes_.fill(0);
        bits_ = 0;
    }

private:
    std::array<uint8_t, kMaxBits / 8 + 1> bytes_{};
    int bits_ = 0;
};

bool write_segments(std::string_view text, const std::vector<Segment>& segs, int group, BitStream& bs)
{
    size_t pos = 0;
    for (const auto& s : segs) {
        int cls = static_cast<int>(s.cls);
        int width = kCountWidth[cls][group];
        if (s.length >= (1 << width)) {
            return false; // the count would not fit its indicator
        }
        static constexpr uint32_t kMode[3] = {1, 2, 4};
        bs.append(kMode[cls], 4);
        bs.append(static_cast<uint32_t>(s.length), width);
        const auto* p = reinterpret_cast<const uint8_t*>(text.data()) + pos;
        int n = s.length;
        switch (s.cls) {
        case SegmentClass::Numeric:
            for (int i = 0; i < n; i += 3) {
                int k = n - i < 3 ? n - i : 3;
                uint32_t v = 0;
                for (int j = 0; j < k; ++j) v = v * 10 + (p[i + j] - '0');
                bs.append(v, k == 3 ? 10 : k == 2 ? 7 : 4);
            }
            break;
        case SegmentClass::Alphanumeric:
            for (int i = 0; i < n; i += 2) {
                if (i + 1 < n) {
                    bs.append(static_cast<uint32_t>(45 * alnum_value(p[i]) + alnum_value(p[i + 1])), 11);
                } else {
                    bs.append(static_cast<uint32_t>(alnum_value(p[i])), 6);
                }
            }
            break;
        case SegmentClass::Byte:
            for (int i = 0; i < n; ++i) bs.append(p[i], 8);
            break;
        }
        if (bs.bits() < 0) {
            return false;
        }
        pos += n;
    }
    return true;
}

// Module cell bits while the symbol is built.
constexpr uint8_t kFunction = 0x20;
constexpr uint8_t kFunctionDark = 0x10;

// One row or column of modules, bit x = module x (at most 177 modules).
struct Line {
    uint64_t w[3] = {0, 0, 0};

    void set(size_t i, bool v = true)
    {
        const uint64_t b = uint64_t{1} << (i & 63);
        if (v) {
            w[i >> 6] |= b;
        } else {
            w[i >> 6] &= ~b;
        }
    }
    // Bit i of the result is bit i + k (>>) or i - k (<<); 0 < k < 64.
    Line operator>>(unsigned k) const
    {
        return {{(w[0] >> k) | (w[1] << (64 - k)), (w[1] >> k) | (w[2] << (64 - k)), w[2] >> k}};
    }
    Line operator<<(unsigned k) const
    {
        return {{w[0] << k, (w[1] << k) | (w[0] >> (64 - k)), (w[2] << k) | (w[1] >> (64 - k))}};
    }
    Line operator&(const Line& o) const { return {{w[0] & o.w[0], w[1] & o.w[1], w[2] & o.w[2]}}; }
    Line operator|(const Line& o) const { return {{w[0] | o.w[0], w[1] | o.w[1], w[2] | o.w[2]}}; }
    Line operator^(const Line& o) const { return {{w[0] ^ o.w[0], w[1] ^ o.w[1], w[2] ^ o.w[2]}}; }
    Line operator~() const { return {{~w[0], ~w[1], ~w[2]}}; }
    int count() const { return popcount(w[0]) + popcount(w[1]) + popcount(w[2]); }

    static int popcount(uint64_t x) { return std::popcount(x); }
};

bool mask_bit(int mask, int i, int j)
{
    switch (mask) {
    case 0: return (i + j) % 2 == 0;
    case 1: return i % 2 == 0;
    case 2: return j % 3 == 0;
    case 3: return (i + j) % 3 == 0;
    case 4: return (i / 2 + j / 3) % 2 == 0;
    case 5: return (i * j) % 2 + (i * j) % 3 == 0;
    case 6: return ((i * j) % 2 + (i * j) % 3) % 2 == 0;
    default: return ((i * j) % 3 + (i + j) % 2) % 2 == 0;
    }
}

// The eight mask conditions of a symbol size as rows and columns of bits,
// built once per version.
struct MaskPlanes {
    std::vector<Line> rows[8];
    std::vector<Line> cols[8];
};

const MaskPlanes& mask_planes(int version)
{
    static std::array<std::unique_ptr<MaskPlanes>, 41> cache;
    auto& mp = cache[version];
    if (!mp) {
        const int n = version * 4 + 17;
        mp = std::make_unique<MaskPlanes>();
        for (int m = 0; m < 8; ++m) {
            mp->rows[m].assign(n, Line());
            mp->cols[m].assign(n, Line());
            for (int y = 0; y < n; ++y) {
                for (int x = 0; x < n; ++x) {
                    if (mask_bit(m, y, x)) {
                        mp->rows[m][y].set(x);
                        mp->cols[m][x].set(y);
                    }
                }
            }
        }
    }
    return *mp;
}

// The 15-bit format information of a level and mask.
int format_bits(int level, int mask)
{
    static constexpr int kLevelBits[4] = {1, 0, 3, 2};
    int data = kLevelBits[level] << 3 | mask;
    int rem = data;
    for (int i = 0; i < 10; ++i) rem = (rem << 1) ^ ((rem >> 9) * 0x537);
    return ((data << 10) | rem) ^ 0x5412;
}

// Calls f(x, y, bit) for both copies of the format information.
template <typename F>
void for_format_cells(int size, F f)
{
    for (int k = 0; k <= 5; ++k) f(8, k, k);
    f(8, 7, 6);
    f(8, 8, 7);
    f(7, 8, 8);
    for (int k = 9; k < 15; ++k) f(14 - k, 8, k);
    for (int k = 0; k < 8; ++k) f(size - 1 - k, 8, k);
    for (int k = 8; k < 15; ++k) f(8, size - 15 + k, k);
}

// A line of W 64-bit words for the scoring: small symbols need one word.
template <int W>
struct Bits {
    uint64_t w[W];

    static Bits from(const Line& l)
    {
        Bits b;
        for (int i = 0; i < W; ++i) b.w[i] = l.w[i];
        return b;
    }
    static Bits ones(size_t n) // bits 0 .. n-1
    {
        Bits b;
        for (int i = 0; i < W; ++i) {
            const size_t lo = static_cast<size_t>(i) * 64;
            b.w[i] = n >= lo + 64 ? ~uint64_t{0} : n <= lo ? 0 : (uint64_t{1} << (n - lo)) - 1;
        }
        return b;
    }
    Bits operator>>(unsigned k) const
    {
        Bits r;
        for (int i = 0; i < W; ++i) r.w[i] = (w[i] >> k) | (i + 1 < W ? w[i + 1] << (64 - k) : 0);
        return r;
    }
    Bits operator<<(unsigned k) const
    {
        Bits r;
        for (int i = 0; i < W; ++i) r.w[i] = (w[i] << k) | (i > 0 ? w[i - 1] >> (64 - k) : 0);
        return r;
    }
    Bits operator&(const Bits& o) const
    {
        Bits r;
        for (int i = 0; i < W; ++i) r.w[i] = w[i] & o.w[i];
        return r;
    }
    Bits operator|(const Bits& o) const
    {
        Bits r;
        for (int i = 0; i < W; ++i) r.w[i] = w[i] | o.w[i];
        return r;
    }
    Bits operator^(const Bits& o) const
    {
        Bits r;
        for (int i = 0; i < W; ++i) r.w[i] = w[i] ^ o.w[i];
        return r;
    }
    Bits operator~() const
    {
        Bits r;
        for (int i = 0; i < W; ++i) r.w[i] = ~w[i];
        return r;
    }
    int count() const
    {
        int c = 0;
        for (int i = 0; i < W; ++i) c += Line::popcount(w[i]);
        return c;
    }
};

// The four penalty rules over rows and columns of bits. Inlined into the
// dispatching caller below, so that its popcnt clone counts with the
// instruction while the program still runs on any x86-64.
template <int W>
[[gnu::always_inline]] inline int score_planes_w(const std::vector<Line>& rows, const std::vector<Line>& cols, size_t n)
{
    using B = Bits<W>;
    const B pairs = B::ones(n - 1); // positions 0 .. n-2
    const B valid_pad = B::ones(n + 8);
    auto line_score = [&](const B& line) {
        // Runs of five or more: every five equal in a row counts one, and
        // each run's start two more (a run of r scores r - 2).
        const B same = ~(line ^ (line >> 1)) & pairs;
        const B five = same & (same >> 1) & (same >> 2) & (same >> 3);
        int sc = five.count() + 2 * (five & ~(five << 1)).count();
        // Finder-like 1011101 with light (or the edge) before and after and
        // four light on one side; the line is padded with four light modules.
        const B d = line << 4;
        const B l = ~d & valid_pad;
        const B f = d & (l >> 1) & (d >> 2) & (d >> 3) & (d >> 4) & (l >> 5) & (d >> 6) & (l >> 7) & (l << 1) &
                    (((l << 2) & (l << 3) & (l << 4)) | ((l >> 8) & (l >> 9) & (l >> 10)));
        return sc + 40 * f.count();
    };
    int score = 0;
    size_t dark = 0;
    B prev{};
    for (size_t k = 0; k < n; ++k) {
        const B row = B::from(rows[k]);
        score += line_score(row) + line_score(B::from(cols[k]));
        dark += static_cast<size_t>(row.count());
        if (k > 0) {
            const B& a = prev;
            score += 3 * (~(a ^ (a >> 1)) & ~(a ^ row) & ~(row ^ (row >> 1)) & pairs).count();
        }
        prev = row;
    }
    const long total = static_cast<long>(n * n);
    const int p = static_cast<int>(100 * (total - static_cast<long>(dark)) / total);
    return score + std::abs(50 - p) / 5 * 10;
}

#if defined(__x86_64__) && defined(__has_attribute)
#if __has_attribute(target_clones)
#define KV_POPCNT_CLONES __attribute__((target_clones("popcnt", "default")))
#endif
#endif
#ifndef KV_POPCNT_CLONES
#define KV_POPCNT_CLONES
#endif

KV_POPCNT_CLONES int score_planes(const std::vector<Line>& rows, const std::vector<Line>& cols, int size)
{
    const size_t n = static_cast<size_t>(size);
    if (n + 8 <= 64) return score_planes_w<1>(rows, cols, n);
    if (n + 8 <= 128) return score_planes_w<2>(rows, cols, n);
    return score_planes_w<3>(rows, cols, n);
}

// Builds a version's function patterns and walks its codeword placement.
class MatrixBuilder {
public:
    explicit MatrixBuilder(int version) : version_(version), size_(version * 4 + 17),
        cells_(static_cast<size_t>(size_) * size_, 0) {}

    void place_function_patterns();
    // Calls f(x, y) for each data cell in codeword bit order.
    template <typename F>
    void walk_data_cells(F f) const;
    bool is_function(int x, int y) const { return cells_[static_cast<size_t>(y) * size_ + x] & kFunction; }
    bool function_dark(int x, int y) const { return cells_[static_cast<size_t>(y) * size_ + x] & kFunctionDark; }

private:
    uint8_t& at(int x, int y) { return cells_[static_cast<size_t>(y) * size_ + x]; }
    void set_function(int x, int y, bool dark) { at(x, y) = kFunction | (dark ? kFunctionDark : 0); }

    int version_;
    int size_;
    std::vector<uint8_t> cells_;
};

void MatrixBuilder::place_function_patterns()
{
    const int corners[3][2] = {{0, 0}, {size_ - 7, 0}, {0, size_ - 7}};
    for (const auto& c : corners) {
        for (int dy = -1; dy <= 7; ++dy) {
            for (int dx = -1; dx <= 7; ++dx) {
                int x = c[0] + dx, y = c[1] + dy;
                if (x < 0 || y < 0 || x >= size_ || y >= size_) continue;
                int d = std::max(std::abs(dx - 3), std::abs(dy - 3));
                set_function(x, y, d != 2 && d != 4);
            }
        }
    }
    // Format information areas (written per mask later), and the dark module.
    // (8, 6) and (6, 8) belong to the timing patterns, drawn below.
    for (int i = 0; i <= 8; ++i) {
        if (i == 6) continue;
        if (!is_function(8, i)) set_function(8, i, false);
        if (!is_function(i, 8)) set_function(i, 8, false);
    }
    for (int i = 0; i < 8; ++i) {
        set_function(size_ - 1 - i, 8, false);
        set_function(8, size_ - 1 - i, false);
    }
    set_function(8, size_ - 8, true);

    if (version_ >= 7) {
        int rem = version_;
        for (int i = 0; i < 12; ++i) rem = (rem << 1) ^ ((rem >> 11) * 0x1F25);
        uint32_t bits = static_cast<uint32_t>(version_) << 12 | static_cast<uint32_t>(rem);
        for (int i = 0; i < 6; ++i) {
            for (int j = 0; j < 3; ++j) {
                bool dark = (bits >> (3 * i + j)) & 1;
                set_function(i, size_ - 11 + j, dark);
                set_function(size_ - 11 + j, i, dark);
            }
        }
    }

    auto pos = alignment_positions(version_);
    for (int cx : pos) {
        for (int cy : pos) {
            if (is_function(cx, cy)) continue; // finder corners
            for (int dy = -2; dy <= 2; ++dy) {
                for (int dx = -2; dx <= 2; ++dx) {
                    int d = std::max(std::abs(dx), std::abs(dy));
                    set_function(cx + dx, cy + dy, d != 1);
                }
            }
        }
    }

    for (int i = 8; i <= size_ - 9; ++i) {
        if (!is_function(i, 6)) set_function(i, 6, i % 2 == 0);
        if (!is_function(6, i)) set_function(6, i, i % 2 == 0);
    }
}

template <typename F>
void MatrixBuilder::walk_data_cells(F f) const
{
    for (int right = size_ - 1; right >= 1; right -= 2) {
        if (right == 6) right = 5;
        bool upward = ((right + 1) & 2) == 0;
        for (int vert = 0; vert < size_; ++vert) {
            int y = upward ? size_ - 1 - vert : vert;
            for (int j = 0; j < 2; ++j) {
                int x = right - j;
                if (!is_function(x, y)) f(x, y);
            }
        }
    }
}

// What every symbol of a version shares, built once: the dark function
// modules and the data cells as rows and columns of bits, each mask's
// condition over the data cells, and where each codeword bit goes.
struct Layout {
    int size = 0;
    std::vector<Line> function_rows, function_cols;
    std::vector<Line> masked_rows[8], masked_cols[8]; // mask condition & data cell
    std::vector<std::array<uint8_t, 2>> bit_cells;     // x, y of codeword bit i
};

const Layout& layout(int version)
{
    static std::array<std::unique_ptr<Layout>, 41> cache;
    auto& l = cache[version];
    if (!l) {
        auto built = std::make_unique<Layout>();
        MatrixBuilder mb(version);
        mb.place_function_patterns();
        const int n = version * 4 + 17;
        built->size = n;
        built->function_rows.assign(n, Line());
        built->function_cols.assign(n, Line());
        std::vector<Line> data_rows(n), data_cols(n);
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                if (mb.is_function(x, y)) {
                    if (mb.function_dark(x, y)) {
                        built->function_rows[y].set(x);
                        built->function_cols[x].set(y);
                    }
                } else {
                    data_rows[y].set(x);
                    data_cols[x].set(y);
                }
            }
        }
        const MaskPlanes& mp = mask_planes(version);
        for (int m = 0; m < 8; ++m) {
            built->masked_rows[m].resize(n);
            built->masked_cols[m].resize(n);
            for (int k = 0; k < n; ++k) {
                built->masked_rows[m][k] = mp.rows[m][k] & data_rows[k];
                built->masked_cols[m][k] = mp.cols[m][k] & data_cols[k];
            }
        }
        const size_t bits = static_cast<size_t>(total_codewords(version)) * 8;
        built->bit_cells.reserve(bits);
        mb.walk_data_cells([&](int x, int y) {
            if (built->bit_cells.size() < bits) {
                built->bit_cells.push_back({static_cast<uint8_t>(x), static_cast<uint8_t>(y)});
            }
        });
        l = std::move(built);
    }
    return *l;
}

// The symbol of a version with one mask applied and its format information,
// from the unmasked rows and columns.
void masked_symbol(const Layout& lo, int level, int mask, const std::vector<Line>& rows_in,
                   const std::vector<Line>& cols_in, std::vector<Line>& rows, std::vector<Line>& cols)
{
    const int n = lo.size;
    rows.resize(n);
    cols.resize(n);
    for (int k = 0; k < n; ++k) {
        rows[k] = rows_in[k] ^ lo.masked_rows[mask][k];
        cols[k] = cols_in[k] ^ lo.masked_cols[mask][k];
    }
    const int bits = format_bits(level, mask);
    for_format_cells(n, [&](int x, int y, int bit) {
        const bool v = (bits >> bit) & 1;
        rows[y].set(x, v);
        cols[x].set(y, v);
    });
}

// The finished symbol's rows of bits.
struct Encoded {
    int version = 0;
    int size = 0;
    int mask = 0;
    std::vector<Line> rows;
};

// Run-length items "n," and "-n," for runs of 1 to 177 modules.
struct RunTexts {
    char text[2][178][6];
    uint8_t length[2][178];
    RunTexts()
    {
        for (int dark = 0; dark < 2; ++dark) {
            for (int n = 1; n <= 177; ++n) {
                char buf[8];
                int len = 0;
                if (!dark) buf[len++] = '-';
                if (n >= 100) buf[len++] = static_cast<char>('0' + n / 100);
                if (n >= 10) buf[len++] = static_cast<char>('0' + n / 10 % 10);
                buf[len++] = static_cast<char>('0' + n % 10);
                buf[len++] = ',';
                std::memcpy(text[dark][n], buf, static_cast<size_t>(len));
                length[dark][n] = static_cast<uint8_t>(len);
            }
        }
    }
};

// The rows of bits as run-length text: each row's runs are found from the
// places where a module differs from the next one.
std::string rows_text(const std::vector<Line>& rows, int n)
{
    static const RunTexts runs;
    std::string out;
    // At most n runs of five characters per row, and its '#'.
    out.resize(static_cast<size_t>(n) * (static_cast<size_t>(n) * 5 + 1));
    char* p = out.data();
    for (int y = 0; y < n; ++y) {
        const Line& row = rows[static_cast<size_t>(y)];
        const Line change = row ^ (row >> 1);
        int start = 0;
        auto emit = [&](int end) {
            const int dark = (row.w[start >> 6] >> (start & 63)) & 1;
            const int len = end - start;
            std::memcpy(p, runs.text[dark][len], 6);
            p += runs.length[dark][len];
            start = end;
        };
        for (int w = 0; w < 3 && w * 64 < n - 1; ++w) {
            uint64_t bits = change.w[w];
            const int last = n - 1 - w * 64; // bits 0 .. last-1 of this word are boundaries
            if (last < 64) bits &= (uint64_t{1} << last) - 1;
            while (bits) {
                emit(w * 64 + std::countr_zero(bits) + 1);
                bits &= bits - 1;
            }
        }
        emit(n);
        p[-1] = '#';
    }
    out.resize(static_cast<size_t>(p - out.data()));
    return out;
}

} // namespace

int version_group(int version)
{
    return version >= 27 ? 2 : version >= 10 ? 1 : 0;
}

int segment_bits(SegmentClass cls, int n, int group)
{
    int c = static_cast<int>(cls);
    int bits = 4 + kCountWidth[c][group];
    switch (cls) {
    case SegmentClass::Numeric: bits += 10 * (n / 3) + (n % 3 == 1 ? 4 : n % 3 == 2 ? 7 : 0); break;
    case SegmentClass::Alphanumeric: bits += 11 * (n / 2) + 6 * (n % 2); break;
    case SegmentClass::Byte: bits += 8 * n; break;
    }
    return bits;
}

int data_codewords(int version, int level)
{
    if (version < 1 || version > 40 || level < 0 || level > 3) return 0;
    return total_codewords(version) - kEcPerBlock[level][version] * kBlocks[level][version];
}

std::vector<Segment> segment_text(std::string_view text, int group)
{
    std::vector<Segment> segs;
    for (unsigned char c : text) {
        SegmentClass cls = classify(c);
        if (!segs.empty() && segs.back().cls == cls) {
            ++segs.back().length;
        } else {
            segs.push_back({cls, 1});
        }
    }
    auto bits = [&](size_t i) { return segment_bits(segs[i].cls, segs[i].length, group); };
    auto byte_bits = [&](int n) { return segment_bits(SegmentClass::Byte, n, group); };
    auto erase = [&](size_t i) { segs.erase(segs.begin() + static_cast<long>(i)); };
    using C = SegmentClass;

    // Pass 1: a numeric segment next to an alphanumeric one.
    size_t i = 0;
    while (i + 1 < segs.size()) {
        C a = segs[i].cls, b = segs[i + 1].cls;
        bool pair = (a == C::Numeric && b == C::Alphanumeric) || (a == C::Alphanumeric && b == C::Numeric);
        int joined = segment_bits(C::Alphanumeric, segs[i].length + segs[i + 1].length, group);
        if (!pair || bits(i) + bits(i + 1) <= joined) {
            ++i;
            continue;
        }
        int front = 0, behind = 0;
        if (i >= 1 && segs[i - 1].cls == C::Byte) {
            front = byte_bits(segs[i - 1].length + segs[i].length) + bits(i + 1);
            if (front > joined + byte_bits(segs[i - 1].length)) front = 0;
        }
        if (i + 2 < segs.size() && segs[i + 2].cls == C::Byte) {
            behind = bits(i) + byte_bits(segs[i + 1].length + segs[i + 2].length);
            if (behind > joined + byte_bits(segs[i + 2].length)) behind = 0;
        }
        bool join_front = front && (!behind || front < behind);
        bool join_behind = behind && !join_front;
        if (join_front) {
            segs[i - 1].length += segs[i].length;
            erase(i);
        } else if (join_behind) {
            segs[i + 1].cls = C::Byte;
            segs[i + 1].length += segs[i + 2].length;
            erase(i + 2);
        } else {
            if (i + 2 < segs.size() && segs[i + 2].cls == C::Alphanumeric) {
                segs[i + 1].length += segs[i + 2].length;
                erase(i + 2);
            }
            segs[i].cls = C::Alphanumeric;
            segs[i].length += segs[i + 1].length;
            erase(i + 1);
            if (i >= 1 && segs[i - 1].cls == C::Alphanumeric) {
                segs[i - 1].length += segs[i].length;
                erase(i);
            }
        }
    }

    // Pass 2: short segments into bytes.
    const int byte_header = 4 + kCountWidth[2][group];
    i = 0;
    while (i + 1 < segs.size()) {
        int s = bits(i) + bits(i + 1);
        int b = byte_bits(segs[i].length + segs[i + 1].length);
        if (i >= 1 && segs[i - 1].cls == C::Byte) b -= byte_header;
        if (i + 2 < segs.size() && segs[i + 2].cls == C::Byte) b -= byte_header;
        if (s <= b) {
            ++i;
            continue;
        }
        if (i >= 1 && segs[i - 1].cls == C::Byte) {
            segs[i - 1].length += segs[i].length;
            erase(i);
            --i;
        }
        if (i + 2 < segs.size() && segs[i + 2].cls == C::Byte) {
            segs[i + 1].length += segs[i + 2].length;
            erase(i + 2);
        }
        segs[i].cls = C::Byte;
        segs[i].length += segs[i + 1].length;
        erase(i + 1);
        if (i >= 1) --i;
    }
    return segs;
}

int penalty_score(const std::vector<uint8_t>& m, int size)
{
    if (size <= 0 || size > 177 || m.size() != static_cast<size_t>(size) * size) return -1;
    std::vector<Line> rows(size), cols(size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            if (m[static_cast<size_t>(y) * size + x]) {
                rows[y].set(x);
                cols[x].set(y);
            }
        }
    }
    return score_planes(rows, cols, size);
}

namespace {

std::optional<Encoded> encode_lines(int level, int version, bool grow, int mask, std::string_view text)
{
    if (level < 0 || level > 3 || version < 0 || version > 40 || mask < -1 || mask > 7 || text.empty()) {
        return std::nullopt;
    }
    // No symbol holds more than 7,089 characters (digits at version 40-L);
    // longer texts are refused before any segmenting work.
    if (text.size() > 7089) return std::nullopt;
    // Choose the smallest fitting version, segmenting per version group.
    int chosen = 0;
    BitStream stream;
    for (int group = version_group(version); group <= 2 && !chosen; ++group) {
        stream.reset();
        auto segs = segment_text(text, group);
        if (!write_segments(text, segs, group, stream)) continue;
        static constexpr int kFirst[3] = {1, 10, 27};
        static constexpr int kLast[3] = {9, 26, 40};
        int need = (stream.bits() + 7) / 8;
        for (int v = kFirst[group]; v <= kLast[group]; ++v) {
            if (data_codewords(v, level) >= need) {
                chosen = v;
                break;
            }
        }
    }
    if (!chosen) return std::nullopt;
    int use = chosen;
    if (version != 0) {
        if (chosen <= version) {
            use = version;
        } else if (!grow) {
            return std::nullopt;
        }
    }

    const int d = data_codewords(use, level);
    int bits = stream.bits();
    int term = std::min(4, 8 * d - bits);
    if (term > 0) stream.append(0, term);
    uint8_t* data = stream.bytes();
    for (int k = (stream.bits() + 7) / 8, pad = 0; k < d; ++k, ++pad) {
        data[k] = pad % 2 == 0 ? 0xEC : 0x11;
    }

    // Blocks and interleaving (at most 81 blocks of 30 error codewords).
    const int blocks = kBlocks[level][use];
    const int ec = kEcPerBlock[level][use];
    const int total = total_codewords(use);
    const int long_blocks = total % blocks;
    const int short_blocks = blocks - long_blocks;
    const int short_data = total / blocks - ec;
    uint8_t ecw[81 * 30];
    int start[81], len[81];
    for (int b = 0, off = 0; b < blocks; ++b) {
        start[b] = off;
        len[b] = short_data + (b >= short_blocks ? 1 : 0);
        reed_solomon(data + off, len[b], ec, ecw + static_cast<size_t>(b) * ec);
        off += len[b];
    }
    uint8_t codewords[3706];
    int count = 0;
    for (int j = 0; j <= short_data; ++j) {
        for (int b = 0; b < blocks; ++b) {
            if (j < len[b]) codewords[count++] = data[start[b] + j];
        }
    }
    for (int j = 0; j < ec; ++j) {
        for (int b = 0; b < blocks; ++b) codewords[count++] = ecw[static_cast<size_t>(b) * ec + j];
    }

    // The codeword bits straight into the rows and columns of bits.
    const Layout& lo = layout(use);
    std::vector<Line> rows0 = lo.function_rows, cols0 = lo.function_cols;
    for (int i = 0; i < count; ++i) {
        const uint8_t c = codewords[i];
        if (!c) continue;
        const auto* cell = lo.bit_cells.data() + static_cast<size_t>(i) * 8;
        for (int b = 0; b < 8; ++b) {
            if (c & (0x80 >> b)) {
                const unsigned x = cell[b][0], y = cell[b][1];
                rows0[y].w[x >> 6] |= uint64_t{1} << (x & 63);
                cols0[x].w[y >> 6] |= uint64_t{1} << (y & 63);
            }
        }
    }

    Encoded e;
    e.version = use;
    e.size = lo.size;
    std::vector<Line> rows, cols;
    if (mask < 0) {
        int best_score = 0;
        for (int m = 0; m < 8; ++m) {
            masked_symbol(lo, level, m, rows0, cols0, rows, cols);
            const int s = score_planes(rows, cols, lo.size);
            if (m == 0 || s < best_score) {
                mask = m;
                best_score = s;
                e.rows.swap(rows);
            }
        }
    } else {
        masked_symbol(lo, level, mask, rows0, cols0, e.rows, cols);
    }
    e.mask = mask;
    return e;
}

std::vector<Line> module_lines(const std::vector<uint8_t>& m, int size)
{
    std::vector<Line> rows(static_cast<size_t>(size));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            if (m[static_cast<size_t>(y) * size + x]) rows[y].set(x);
        }
    }
    return rows;
}

} // namespace

std::optional<Symbol> encode_symbol(int level, int version, bool grow, int mask, std::string_view text)
{
    auto e = encode_lines(level, version, grow, mask, text);
    if (!e) return std::nullopt;
    Symbol sym;
    sym.version = e->version;
    sym.size = e->size;
    sym.mask = e->mask;
    sym.modules.resize(static_cast<size_t>(e->size) * e->size);
    for (int y = 0; y < e->size; ++y) {
        for (int x = 0; x < e->size; ++x) {
            sym.modules[static_cast<size_t>(y) * e->size + x] = (e->rows[y].w[x >> 6] >> (x & 63)) & 1;
        }
    }
    return sym;
}

std::string symbol_rows(const Symbol& symbol)
{
    if (symbol.size <= 0 || symbol.size > 177) return {};
    return rows_text(module_lines(symbol.modules, symbol.size), symbol.size);
}

std::string encode_rows(int level, int version, bool grow, int mask, std::string_view text)
{
    try {
        auto e = encode_lines(level, version, grow, mask, text);
        return e ? rows_text(e->rows, e->size) : std::string();
    } catch (const std::bad_alloc&) {
        return {};
    }
}

} // namespace qr

} // namespace kv::matrix
