// A kept copy of the straightforward MicroPDF417 encoder, the reference the
// fast one must match row for row.
#include "barcode/matrix/testing/reference/reference_encoders.h"

#include "barcode/matrix/pdf417/pdf417_common.h"
#include "barcode/matrix/rows.h"

#include <memory>
#include <new>
#include <optional>
#include <vector>

namespace kv::matrix::reference {
namespace micropdf417_old {
struct Block {
    char mode;
    int length;
};
struct Symbol {
    int size = 0;
    int columns = 0;
    int rows = 0;
    std::vector<int> codewords;
};
namespace pdf417 = kv::matrix::pdf417;
namespace {

#include "barcode/matrix/micropdf417/micropdf417_tables.inc"

// Error-correction codewords of each size, in the order of kSizeStarts.
constexpr int8_t kEcCount[34] = {7, 7, 7, 8, 8, 8, 8, 9, 9, 10, 11, 13, 15, 12, 14, 16, 18,
                                 21, 26, 32, 38, 44, 50, 8, 12, 14, 16, 18, 21, 26, 32, 38, 44, 50};

constexpr int kMaxData = 126;

// The automatic size table: capacity and size (columns x rows).
constexpr struct {
    int8_t capacity, columns, rows;
} kAutoSizes[28] = {{4, 1, 11},  {6, 3, 6},   {7, 1, 14},  {8, 2, 8},   {10, 1, 17}, {12, 4, 6},  {13, 2, 11},
                    {14, 3, 10}, {16, 1, 24}, {18, 3, 12}, {19, 2, 14}, {20, 1, 28}, {24, 2, 17}, {29, 2, 20},
                    {30, 4, 12}, {33, 2, 23}, {34, 3, 20}, {37, 2, 26}, {39, 4, 15}, {46, 3, 26}, {54, 4, 20},
                    {58, 3, 32}, {70, 3, 38}, {72, 4, 26}, {82, 3, 44}, {90, 4, 32}, {108, 4, 38}, {126, 4, 44}};

int capacity(int index)
{
    return kSizeStarts[index].columns * kSizeStarts[index].rows - kEcCount[index];
}

int size_index(int columns, int rows)
{
    for (int i = 0; i < 34; ++i) {
        if (kSizeStarts[i].columns == columns && kSizeStarts[i].rows == rows) return i;
    }
    return -1;
}

char mode_of(uint8_t c)
{
    if (c >= '0' && c <= '9') return 'N';
    if ((c >= 32 && c <= 126) || c == 9 || c == 10 || c == 13) return 'T';
    return 'B';
}

void merge_blocks(std::vector<Block>& blocks)
{
    std::vector<Block> out;
    for (const auto& b : blocks) {
        if (!out.empty() && out.back().mode == b.mode) {
            out.back().length += b.length;
        } else {
            out.push_back(b);
        }
    }
    blocks = std::move(out);
}

// Text sub-modes as bits of a set.
enum : uint8_t { U = 1, L = 2, M = 4, P = 8 };

uint8_t submodes(uint8_t c)
{
    uint8_t s = 0;
    if (c >= 'A' && c <= 'Z') s |= U;
    if (c >= 'a' && c <= 'z') s |= L;
    if (c == ' ') s |= U | L | M;
    if ((c >= '0' && c <= '9')) s |= M;
    for (const char* p = "&\r\t,:#-.$/+%*=^"; *p; ++p) {
        if (static_cast<uint8_t>(*p) == c) s |= M;
    }
    for (const char* p = ";<>@[\\]_`~!\r\t,:\n-.$/\"|*()?{}'"; *p; ++p) {
        if (static_cast<uint8_t>(*p) == c) s |= P;
    }
    return s;
}

int value_in(uint8_t mode, uint8_t c)
{
    switch (mode) {
    case U:
        return c == ' ' ? 26 : c - 'A';
    case L:
        return c == ' ' ? 26 : c - 'a';
    case M: {
        if (c == ' ') return 26;
        static constexpr char kMixed[] = "0123456789&\r\t,:#-.$/+%*=^";
        for (int i = 0; kMixed[i]; ++i) {
            if (static_cast<uint8_t>(kMixed[i]) == c) return i;
        }
        return -1;
    }
    default: {
        static constexpr char kPunct[] = ";<>@[\\]_`~!\r\t,:\n-.$/\"|*()?{}'";
        for (int i = 0; kPunct[i]; ++i) {
            if (static_cast<uint8_t>(kPunct[i]) == c) return i;
        }
        return -1;
    }
    }
}

void compact_text(std::string_view t, std::vector<int>& out)
{
    std::vector<int> values;
    values.reserve(t.size() * 2);
    uint8_t mode = U;
    for (size_t i = 0; i < t.size(); ++i) {
        const auto c = static_cast<uint8_t>(t[i]);
        const uint8_t s = submodes(c);
        if (s & mode) {
            values.push_back(value_in(mode, c));
            continue;
        }
        const bool last = i + 1 == t.size();
        const uint8_t next = last ? 0 : submodes(static_cast<uint8_t>(t[i + 1]));
        if (last || !(s & next)) {
            if ((s & U) && mode == L) {
                values.push_back(27);
                values.push_back(value_in(U, c));
                continue;
            }
            if (s & P) {
                values.push_back(29);
                values.push_back(value_in(P, c));
                continue;
            }
        }
        uint8_t target = s;
        if (!last && (s & next)) target = s & next;
        uint8_t to = (target & U) ? U : (target & L) ? L : (target & M) ? M : P;
        static constexpr int kLatch[4][4][2] = {
            // to U, L, M, P; -1 unused
            {{-1, -1}, {27, -1}, {28, -1}, {28, 25}}, // from U
            {{28, 28}, {-1, -1}, {28, -1}, {28, 25}}, // from L
            {{28, -1}, {27, -1}, {-1, -1}, {25, -1}}, // from M
            {{29, -1}, {29, 27}, {29, 28}, {-1, -1}}, // from P
        };
        auto idx = [](uint8_t m) { return m == U ? 0 : m == L ? 1 : m == M ? 2 : 3; };
        for (int code : kLatch[idx(mode)][idx(to)]) {
            if (code >= 0) values.push_back(code);
        }
        mode = to;
        values.push_back(value_in(mode, c));
    }
    if (values.size() % 2) values.push_back(29);
    for (size_t i = 0; i < values.size(); i += 2) out.push_back(30 * values[i] + values[i + 1]);
}

} // namespace

std::vector<Block> smoothed_blocks(std::string_view text)
{
    std::vector<Block> b;
    for (unsigned char c : text) {
        char m = mode_of(c);
        if (!b.empty() && b.back().mode == m) {
            ++b.back().length;
        } else {
            b.push_back({m, 1});
        }
    }
    const size_t n = b.size();
    for (size_t i = 0; i < n; ++i) {
        if (b[i].mode != 'N') continue;
        const int g = b[i].length;
        if (i == 0 && n > 1) {
            if (b[1].mode == 'T' && g < 8) b[i].mode = 'T';
            else if (b[1].mode == 'B' && g == 1) b[i].mode = 'B';
        } else if (i == n - 1 && n > 1) {
            if (b[i - 1].mode == 'T' && g < 7) b[i].mode = 'T';
            else if (b[i - 1].mode == 'B' && g == 1) b[i].mode = 'B';
        } else if (i > 0 && i + 1 < n) {
            char prev = b[i - 1].mode, next = b[i + 1].mode;
            if (prev == 'B' && next == 'B' && g < 4) b[i].mode = 'B';
            else if (prev == 'B' && next == 'T' && g < 4) b[i].mode = 'T';
            else if (prev == 'T' && next == 'B' && g < 5) b[i].mode = 'T';
            else if (prev == 'T' && next == 'T' && g < 8) b[i].mode = 'T';
        }
    }
    merge_blocks(b);
    const size_t m = b.size();
    for (size_t i = 1; i < m; ++i) {
        if (b[i].mode != 'T') continue;
        const int g = b[i].length;
        if (i == m - 1) {
            if (b[i - 1].mode == 'B' && g == 1) b[i].mode = 'B';
        } else {
            int bytes = (b[i - 1].mode == 'B') + (b[i + 1].mode == 'B');
            if ((bytes == 2 && g < 5) || (bytes == 1 && g < 3)) b[i].mode = 'B';
        }
    }
    merge_blocks(b);
    return b;
}

std::vector<int> compact(std::string_view text)
{
    // A symbol starts in byte compaction, so every block latches to its mode,
    // the first one too. A lone byte is shifted (913) only inside text
    // compaction, the one mode that defines the shift; elsewhere it latches.
    std::vector<int> cw;
    size_t pos = 0;
    char mode = 'B';
    for (const auto& blk : smoothed_blocks(text)) {
        std::string_view part = text.substr(pos, blk.length);
        pos += blk.length;
        if (blk.mode == 'T') {
            cw.push_back(900);
            compact_text(part, cw);
            mode = 'T';
        } else if (blk.mode == 'B') {
            if (part.size() == 1 && mode == 'T') {
                cw.push_back(913);
                cw.push_back(static_cast<uint8_t>(part[0]));
            } else {
                cw.push_back(part.size() % 6 == 0 ? 924 : 901);
                pdf417::compact_bytes(part, cw);
                mode = 'B';
            }
        } else {
            cw.push_back(902);
            pdf417::compact_numeric(part, cw);
            mode = 'N';
        }
        if (cw.size() > kMaxData) break;
    }
    return cw;
}

std::optional<Symbol> build_symbol(std::string_view text, int columns, int rows)
{
    if (text.empty()) return std::nullopt;
    if (columns < 1 || columns > 4) columns = 0;
    if (rows < 4 || rows > 44) rows = 0;
    if (rows && !columns) return std::nullopt;
    // Even digits take a third of a codeword each: a longer text cannot fit
    // 126 codewords.
    if (text.size() > 3 * kMaxData) return std::nullopt;
    auto data = compact(text);
    const int m = static_cast<int>(data.size());
    if (m > kMaxData) return std::nullopt;
    int index = -1;
    if (!columns) {
        for (const auto& a : kAutoSizes) {
            if (a.capacity >= m) {
                index = size_index(a.columns, a.rows);
                break;
            }
        }
    } else {
        if (rows) {
            index = size_index(columns, rows);
            if (index < 0) {
                static constexpr int kLargest[5] = {0, 28, 26, 44, 44};
                int r = kLargest[columns];
                if ((columns == 1 && rows == 24) || (columns == 2 && rows == 23) || (columns >= 3 && rows == 38)) {
                    r = rows;
                }
                index = size_index(columns, r);
            }
            // A requested size too small for the data gives way to the
            // smallest size of the column count that holds it.
            if (index >= 0 && capacity(index) < m) index = -1;
        }
        if (index < 0) {
            for (int i = 0; i < 34; ++i) {
                if (kSizeStarts[i].columns == columns && capacity(i) >= m) {
                    index = i;
                    break;
                }
            }
        }
    }
    if (index < 0) return std::nullopt; // the column count cannot hold the data
    Symbol s;
    s.size = index + 1;
    s.columns = kSizeStarts[index].columns;
    s.rows = kSizeStarts[index].rows;
    s.codewords = std::move(data);
    s.codewords.resize(static_cast<size_t>(capacity(index)), 900);
    auto ec = pdf417::error_correction(s.codewords, kEcCount[index]);
    s.codewords.insert(s.codewords.end(), ec.begin(), ec.end());
    return s;
}

std::string symbol_rows(const Symbol& s)
{
    const auto& start = kSizeStarts[s.size - 1];
    std::string out;
    out.reserve(static_cast<size_t>(s.rows) * 60);
    RunLengthWriter w(out);
    auto put = [&](uint32_t pattern, int modules) {
        for (int b = modules - 1; b >= 0; --b) w.module((pattern >> b) & 1);
    };
    auto rap = [](int first, int i) { return (first - 1 + i) % 52; };
    for (int i = 0; i < s.rows; ++i) {
        const int cluster = (start.cluster + i) % 3;
        const int* cw = s.codewords.data() + static_cast<size_t>(i) * s.columns;
        put(kSidePatterns[rap(start.left, i)], 10);
        for (int j = 0; j < s.columns; ++j) {
            if ((s.columns == 3 && j == 1) || (s.columns == 4 && j == 2)) {
                put(kCentrePatterns[rap(start.centre, i)], 10);
            }
            put(pdf417::codeword_pattern(cluster, cw[j]), 17);
        }
        put(kSidePatterns[rap(start.right, i)], 10);
        w.module(true); // stop bar
        w.end_row();
    }
    w.finish();
    return out;
}

} // namespace micropdf417_old

std::optional<std::string> micropdf417_rows(std::string_view text, int columns, int rows)
{
    auto sym = micropdf417_old::build_symbol(text, columns, rows);
    if (!sym) return std::nullopt;
    return micropdf417_old::symbol_rows(*sym);
}

} // namespace kv::matrix::reference
