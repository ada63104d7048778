#include "barcode/matrix/maxicode/maxicode_encoder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace kv::matrix {
namespace maxicode {
namespace {

constexpr int16_t kGrid[33][30] = {
#include "barcode/matrix/maxicode/maxicode_grid.inc"
};

struct Country {
    const char* name;
    int code;
};
constexpr Country kCountries[] = {
#include "barcode/matrix/maxicode/maxicode_countries.inc"
};

constexpr uint8_t kPad = 33;
constexpr uint8_t kShiftB = 59;  // in set A
constexpr uint8_t kShiftA = 59;  // in set B
constexpr uint8_t kShift2A = 56; // in set B: the next two in set A
constexpr uint8_t kShift3A = 57; // in set B: the next three in set A
constexpr uint8_t kShiftE = 62;
constexpr uint8_t kLatch = 63; // A to B, B to A
constexpr uint8_t kNumericShift = 31;
constexpr int kMaxField = 255;

// Values of a byte in code sets A, B and E, or -1.
constexpr int set_a_value(int c)
{
    if (c == 13) return 0;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 1;
    if (c >= 28 && c <= 30) return c; // FS, GS, RS
    if (c == ' ') return 32;
    if (c >= '"' && c <= ':') return c;
    return -1;
}

constexpr int set_b_value(int c)
{
    if (c == '`') return 0;
    if (c >= 'a' && c <= 'z') return c - 'a' + 1;
    if (c >= 28 && c <= 30) return c;
    constexpr char kB[] = "{\0}~\x7F;<=>?[\\]^_ ,./:@!|";
    for (int i = 0; i < static_cast<int>(sizeof kB) - 1; ++i) {
        if (i != 1 && static_cast<uint8_t>(kB[i]) == c) return 32 + i;
    }
    return -1;
}

constexpr int set_e_value(int c)
{
    if (c >= 1 && c <= 26 && c != 13) return c;
    if (c == 27) return 30; // ESC
    if (c == 31) return 35; // US
    return -1;
}

struct SetTables {
    int8_t a[256], b[256], e[256];
    constexpr SetTables() : a(), b(), e()
    {
        for (int c = 0; c < 256; ++c) {
            a[c] = static_cast<int8_t>(set_a_value(c));
            b[c] = static_cast<int8_t>(set_b_value(c));
            e[c] = static_cast<int8_t>(set_e_value(c));
        }
    }
};
constexpr SetTables kSets{};

int set_a(uint8_t c) { return kSets.a[c]; }
int set_b(uint8_t c) { return kSets.b[c]; }
int set_e(uint8_t c) { return kSets.e[c]; }

// Bytes 128-255: the shift into code set C (60), D (61) or E (62) and the
// byte's value there, as ISO/IEC 16023 tabulates them.
constexpr struct {
    uint8_t shift, value;
} kHighBytes[128] = {
    {60, 48}, {60, 49}, {60, 50}, {60, 51}, {60, 52}, {60, 53}, {60, 54}, {60, 55}, {60, 56}, {60, 57},
    {61, 47}, {61, 48}, {61, 49}, {61, 50}, {61, 51}, {61, 52}, {61, 53}, {61, 54}, {61, 55}, {61, 56},
    {61, 57}, {62, 48}, {62, 49}, {62, 50}, {62, 51}, {62, 52}, {62, 53}, {62, 54}, {62, 55}, {62, 56},
    {62, 57}, {62, 36}, {62, 37}, {61, 37}, {62, 38}, {62, 39}, {62, 40}, {62, 41}, {62, 42}, {62, 43},
    {61, 38}, {62, 44}, {60, 37}, {61, 39}, {60, 38}, {62, 45}, {62, 46}, {61, 40}, {61, 41}, {60, 39},
    {60, 40}, {60, 41}, {61, 42}, {60, 42}, {62, 47}, {61, 43}, {61, 44}, {60, 43}, {60, 44}, {61, 45},
    {60, 45}, {60, 46}, {60, 47}, {61, 46}, {60, 0}, {60, 1}, {60, 2}, {60, 3}, {60, 4}, {60, 5}, {60, 6},
    {60, 7}, {60, 8}, {60, 9}, {60, 10}, {60, 11}, {60, 12}, {60, 13}, {60, 14}, {60, 15}, {60, 16}, {60, 17},
    {60, 18}, {60, 19}, {60, 20}, {60, 21}, {60, 22}, {60, 23}, {60, 24}, {60, 25}, {60, 26}, {60, 32},
    {60, 33}, {60, 34}, {60, 35}, {60, 36}, {61, 0}, {61, 1}, {61, 2}, {61, 3}, {61, 4}, {61, 5}, {61, 6},
    {61, 7}, {61, 8}, {61, 9}, {61, 10}, {61, 11}, {61, 12}, {61, 13}, {61, 14}, {61, 15}, {61, 16}, {61, 17},
    {61, 18}, {61, 19}, {61, 20}, {61, 21}, {61, 22}, {61, 23}, {61, 24}, {61, 25}, {61, 26}, {61, 32},
    {61, 33}, {61, 34}, {61, 35}, {61, 36}
};

// One unit of the secondary text: a byte, or a numeric shift of nine digits.
struct Unit {
    bool numeric;
    uint32_t value;
};

std::optional<std::vector<Unit>> resolve_escapes(std::string_view t)
{
    // Every escape gives at most as many units as it has characters: the units
    // are written in place and the vector cut to them at the end.
    std::vector<Unit> out(t.size());
    Unit* w = out.data();
    auto starts = [&](size_t i, const char* name) { return t.compare(i, std::strlen(name), name) == 0; };
    for (size_t i = 0; i < t.size();) {
        auto c = static_cast<uint8_t>(t[i]);
        if (c != '\\') {
            *w++ = {false, c};
            ++i;
            continue;
        }
        static constexpr struct {
            std::string_view name;
            std::string_view bytes;
        } kEscapes[] = {{"\\LF", "\n"}, {"\\CR", "\r"}, {"\\BS", "\\"}, {"\\NL", "\r\n"},
                        {"\\EOT", "\x04"}, {"\\GS", "\x1D"}, {"\\FS", "\x1C"}, {"\\RS", "\x1E"}};
        bool done = false;
        for (const auto& e : kEscapes) {
            if (t.size() - i >= e.name.size() && t[i + 1] == e.name[1] && t.compare(i, e.name.size(), e.name) == 0) {
                for (char b : e.bytes) *w++ = {false, static_cast<uint8_t>(b)};
                i += e.name.size();
                done = true;
                break;
            }
        }
        if (done) continue;
        if (starts(i, "\\NS")) {
            // A numeric shift of up to nine digits; the symbol always carries
            // nine, so fewer read back with leading zeros. Without a digit the
            // backslash stays one.
            size_t j = i + 3, n = 0;
            uint32_t v = 0;
            while (j < t.size() && n < 9 && t[j] >= '0' && t[j] <= '9') {
                v = v * 10 + static_cast<uint32_t>(t[j] - '0');
                ++j;
                ++n;
            }
            if (n > 0) {
                *w++ = {true, v};
                i = j;
                continue;
            }
        }
        *w++ = {false, '\\'}; // a lone backslash stays one
        ++i;
    }
    out.resize(static_cast<size_t>(w - out.data()));
    return out;
}

std::optional<std::vector<uint8_t>> encode_units(const std::vector<Unit>& units)
{
    // A unit takes at most six codewords (a numeric shift): they are written in
    // place and the vector cut to them at the end.
    std::vector<uint8_t> cw(units.size() * 6 + 8);
    uint8_t* w = cw.data();
    auto put = [&w](uint8_t v) { *w++ = v; };
    bool in_b = false;
    const size_t n = units.size();
    auto in_a = [&](size_t k) { return k < n && !units[k].numeric && set_a(static_cast<uint8_t>(units[k].value)) >= 0; };
    auto b_only = [&](size_t k) {
        return k < n && !units[k].numeric && set_b(static_cast<uint8_t>(units[k].value)) >= 0 &&
               set_a(static_cast<uint8_t>(units[k].value)) < 0;
    };
    for (size_t i = 0; i < n;) {
        const Unit& u = units[i];
        if (u.numeric) {
            put(kNumericShift);
            for (int s = 24; s >= 0; s -= 6) put(static_cast<uint8_t>((u.value >> s) & 63));
            ++i;
            continue;
        }
        auto c = static_cast<uint8_t>(u.value);
        int a = set_a(c), b = set_b(c), e = set_e(c);
        if (!in_b && a >= 0) {
            put(static_cast<uint8_t>(a));
            ++i;
        } else if (in_b && b >= 0) {
            put(static_cast<uint8_t>(b));
            ++i;
        } else if (!in_b && b >= 0) {
            if (b_only(i + 1)) {
                put(kLatch);
                in_b = true;
            } else {
                put(kShiftB);
            }
            put(static_cast<uint8_t>(b));
            ++i;
        } else if (in_b && a >= 0) {
            size_t run = 0;
            while (run < 4 && in_a(i + run)) ++run;
            if (run >= 4) {
                put(kLatch);
                in_b = false;
                continue; // written in set A from here
            }
            put(run == 3 ? kShift3A : run == 2 ? kShift2A : kShiftA);
            for (size_t k = 0; k < run; ++k) put(static_cast<uint8_t>(set_a(static_cast<uint8_t>(units[i + k].value))));
            i += run;
        } else if (e >= 0) {
            put(kShiftE);
            put(static_cast<uint8_t>(e));
            ++i;
        } else if (c >= 128) {
            // Sets A and B shift into C, D and E with the same codewords.
            put(kHighBytes[c - 128].shift);
            put(kHighBytes[c - 128].value);
            ++i;
        } else {
            return std::nullopt; // not carried by sets A, B or E
        }
    }
    cw.resize(static_cast<size_t>(w - cw.data()));
    return cw;
}

struct Gf64 {
    uint8_t exp[126]{};
    uint8_t log[64]{};
    uint8_t mul[64][64]{};
    constexpr Gf64()
    {
        int x = 1;
        for (int i = 0; i < 63; ++i) {
            exp[i] = static_cast<uint8_t>(x);
            exp[i + 63] = static_cast<uint8_t>(x);
            log[x] = static_cast<uint8_t>(i);
            x <<= 1;
            if (x & 64) x ^= 0x43;
        }
        for (int a = 1; a < 64; ++a) {
            for (int b = 1; b < 64; ++b) mul[a][b] = exp[log[a] + log[b]];
        }
    }
};

constexpr Gf64 kGf64{};

// The value of a text of at most nine digits.
uint32_t digits_value(std::string_view s)
{
    uint32_t v = 0;
    for (char c : s) v = v * 10 + static_cast<uint32_t>(c - '0');
    return v;
}

bool all_digits(std::string_view s)
{
    for (char c : s) {
        if (c < '0' || c > '9') return false;
    }
    return !s.empty();
}

} // namespace

int country_code(std::string_view name)
{
    for (const auto& c : kCountries) {
        if (name == c.name) return c.code;
    }
    return -1;
}

std::optional<std::vector<uint8_t>> encode_text(std::string_view text)
{
    auto units = resolve_escapes(text);
    if (!units) return std::nullopt;
    return encode_units(*units);
}

namespace {

// For each degree 1..32, the generator with roots alpha^1 .. alpha^n (highest
// coefficient first) multiplied by every field element: rows of 32 bytes, zero
// beyond the degree, so that they can be applied eight bytes at a time. Made once.
struct Generators {
    uint8_t rows[33][64 * 32] = {};
    Generators()
    {
        for (int n = 1; n <= 32; ++n) {
            std::vector<uint8_t> g{1};
            for (int i = 1; i <= n; ++i) {
                std::vector<uint8_t> next(g.size() + 1, 0);
                const uint8_t root = kGf64.exp[i];
                for (size_t j = 0; j < g.size(); ++j) {
                    next[j] ^= g[j];
                    next[j + 1] ^= kGf64.mul[g[j]][root];
                }
                g = std::move(next);
            }
            for (int f = 0; f < 64; ++f) {
                for (int j = 0; j < n; ++j) rows[n][f * 32 + j] = kGf64.mul[f][g[static_cast<size_t>(j) + 1]];
            }
        }
    }
};

const Generators& generators()
{
    static const Generators g;
    return g;
}

// The remainder register of the division by the generator, in W words of eight
// bytes held in registers (byte 0 the highest coefficient): the division is one
// long dependency chain, and a register in memory would add a store's latency,
// or a failed forwarding, to every step.
template <int W>
struct Remainder {
    uint64_t w[W] = {};
    void step(uint8_t data, const uint8_t* rows)
    {
        const uint8_t* row = rows + static_cast<size_t>((data ^ static_cast<uint8_t>(w[0])) & 63) * 32;
        for (int i = 0; i < W; ++i) {
            uint64_t r;
            std::memcpy(&r, row + 8 * i, 8);
            const uint64_t next = i + 1 < W ? w[i + 1] << 56 : 0;
            w[i] = ((w[i] >> 8) | next) ^ r;
        }
    }
    void store(uint8_t* out, int n) const
    {
        uint8_t bytes[8 * W];
        std::memcpy(bytes, w, sizeof bytes);
        std::memcpy(out, bytes, static_cast<size_t>(n));
    }
};

// The n error codewords of each of two blocks, data[0], data[step], ... (count of
// them) and data2[0], data2[step], ... (count2), divided side by side.
template <int W>
void error_words_pair(const uint8_t* data, size_t count, const uint8_t* data2, size_t count2, size_t step, int n,
                      uint8_t* out, uint8_t* out2)
{
    const uint8_t* rows = generators().rows[n];
    Remainder<W> r, r2;
    const size_t both = std::min(count, count2);
    for (size_t i = 0; i < both; ++i) {
        r.step(data[i * step], rows);
        r2.step(data2[i * step], rows);
    }
    for (size_t i = both; i < count; ++i) r.step(data[i * step], rows);
    for (size_t i = both; i < count2; ++i) r2.step(data2[i * step], rows);
    r.store(out, n);
    r2.store(out2, n);
}

void error_words_pair(const uint8_t* data, size_t count, const uint8_t* data2, size_t count2, size_t step, int n,
                      uint8_t* out, uint8_t* out2)
{
    switch ((n + 7) / 8) {
        case 1: return error_words_pair<1>(data, count, data2, count2, step, n, out, out2);
        case 2: return error_words_pair<2>(data, count, data2, count2, step, n, out, out2);
        case 3: return error_words_pair<3>(data, count, data2, count2, step, n, out, out2);
        default: return error_words_pair<4>(data, count, data2, count2, step, n, out, out2);
    }
}

// The n error codewords of data[0], data[step], data[2 step], ... (count of them).
void error_words(const uint8_t* data, size_t count, size_t step, int n, uint8_t* out)
{
    uint8_t unused[32];
    error_words_pair(data, count, data, 0, step, n, out, unused);
}

} // namespace

std::vector<uint8_t> error_correction(const std::vector<uint8_t>& data, int n)
{
    if (n <= 0 || n > 32) return {};
    std::vector<uint8_t> out(static_cast<size_t>(n));
    error_words(data.data(), data.size(), 1, n, out.data());
    return out;
}

std::optional<Codewords> build_codewords(const MaxiCodeOptions& o)
{
    for (const std::string* f : {&o.primary_text, &o.secondary_message, &o.special_message}) {
        if (f->size() > kMaxField) return std::nullopt;
    }
    if (o.postal_code.empty() || o.country.empty() || o.service_class.empty() || o.mode.size() != 1) {
        return std::nullopt;
    }
    const int mode = o.mode[0] - '0';
    if (mode < 2 || mode > 6) return std::nullopt;
    // The postal code is checked in every mode: at most nine characters,
    // more than six only of digits and spaces.
    if (o.postal_code.size() > 9) return std::nullopt;
    if (o.postal_code.size() > 6 &&
        !std::all_of(o.postal_code.begin(), o.postal_code.end(), [](char c) { return c == ' ' || (c >= '0' && c <= '9'); })) {
        return std::nullopt;
    }
    // The structured-message field is not offered by the program.
    if (!o.special_message.empty()) return std::nullopt;

    int country;
    if ((o.country[0] >= 'A' && o.country[0] <= 'Z') || (o.country[0] >= 'a' && o.country[0] <= 'z')) {
        country = country_code(o.country);
        if (country < 0) return std::nullopt;
    } else {
        if (o.country.size() > 3 || !all_digits(o.country)) return std::nullopt;
        country = static_cast<int>(digits_value(o.country));
    }
    if (o.service_class.size() > 3 || !all_digits(o.service_class)) return std::nullopt;
    const int service = static_cast<int>(digits_value(o.service_class)); // one or two digits read as zero-padded

    std::string postal = o.primary_text.empty() ? o.postal_code : o.primary_text;
    std::vector<uint8_t> primary(10, 0);
    std::vector<uint8_t> message; // codewords after the primary's own
    auto text = encode_text(o.secondary_message);
    if (!text) return std::nullopt;

    if (mode == 2 || mode == 3) {
        if (mode == 2) {
            if (postal.size() > 9 || !all_digits(postal)) return std::nullopt;
            const uint32_t p = digits_value(postal);
            const uint32_t n = static_cast<uint32_t>(postal.size());
            const uint32_t c = static_cast<uint32_t>(country), s = static_cast<uint32_t>(service);
            const uint32_t v[10] = {((p & 3) << 4) | 2, (p >> 2) & 63, (p >> 8) & 63, (p >> 14) & 63, (p >> 20) & 63,
                                    ((n & 3) << 4) | ((p >> 26) & 15), ((c & 3) << 4) | ((n >> 2) & 15),
                                    (c >> 2) & 63, ((s & 15) << 2) | ((c >> 8) & 3), (s >> 4) & 63};
            for (int i = 0; i < 10; ++i) primary[i] = static_cast<uint8_t>(v[i]);
        } else {
            if (postal.size() > 6) return std::nullopt;
            postal.resize(6, ' ');
            uint32_t k[7] = {};
            for (int i = 0; i < 6; ++i) {
                int a = set_a(static_cast<uint8_t>(postal[i]));
                if (a < 0) return std::nullopt;
                k[i + 1] = static_cast<uint32_t>(a);
            }
            const uint32_t c = static_cast<uint32_t>(country), s = static_cast<uint32_t>(service);
            const uint32_t v[10] = {((k[6] & 3) << 4) | 3, ((k[5] & 3) << 4) | (k[6] >> 2),
                                    ((k[4] & 3) << 4) | (k[5] >> 2), ((k[3] & 3) << 4) | (k[4] >> 2),
                                    ((k[2] & 3) << 4) | (k[3] >> 2), ((k[1] & 3) << 4) | (k[2] >> 2),
                                    ((c & 3) << 4) | (k[1] >> 2), (c >> 2) & 63, ((s & 15) << 2) | ((c >> 8) & 3),
                                    (s >> 4) & 63};
            for (int i = 0; i < 10; ++i) primary[i] = static_cast<uint8_t>(v[i]);
        }
        message = std::move(*text);
    } else {
        // Modes 4-6: the primary's nine data codewords start the message.
        std::vector<uint8_t> all;
        if (mode != 4 && !o.primary_text.empty()) {
            auto p = encode_text(o.primary_text + o.secondary_message);
            if (!p) return std::nullopt;
            all = std::move(*p);
        } else {
            all = std::move(*text);
        }
        primary[0] = static_cast<uint8_t>(mode);
        for (int i = 1; i < 10; ++i) primary[i] = kPad;
        size_t head = std::min<size_t>(9, all.size());
        for (size_t i = 0; i < head; ++i) primary[1 + i] = all[i];
        message.assign(all.begin() + static_cast<long>(head), all.end());
    }

    const int secondary_data = mode == 5 ? 68 : 84;
    const int half_ec = mode == 5 ? 28 : 20;
    if (static_cast<int>(message.size()) > secondary_data) return std::nullopt; // does not fit
    message.resize(secondary_data, kPad);

    Codewords cw{};
    uint8_t pec[10], eec[32], oec[32];
    error_words(primary.data(), primary.size(), 1, 10, pec);
    for (int i = 0; i < 10; ++i) {
        cw[i] = primary[i];
        cw[10 + i] = pec[i];
    }
    // The even and the odd positions of the secondary message, each its own block.
    error_words_pair(message.data(), static_cast<size_t>(secondary_data + 1) / 2, message.data() + 1,
                     static_cast<size_t>(secondary_data) / 2, 2, half_ec, eec, oec);
    for (int i = 0; i < secondary_data; ++i) cw[20 + i] = message[i];
    for (int i = 0; i < half_ec; ++i) {
        cw[20 + secondary_data + 2 * i] = eec[i];
        cw[20 + secondary_data + 2 * i + 1] = oec[i];
    }
    return cw;
}

namespace {

// Most codewords fill blocks of two columns by three rows, so that a pair of
// cells shows two bits of one codeword, the left one the more significant.
// Such a pair is written as four characters at once from a table by the
// codeword's value, the other cells one by one.
struct Layout {
    static constexpr size_t kSize = 33 * 60;
    // The text with every data cell light.
    char blank[kSize];
    struct Pair {
        uint16_t at;
        uint8_t codeword, table;
    };
    struct Cell {
        uint16_t at, bit;
    };
    Pair pairs[144 * 3];
    Cell cells[144 * 6];
    size_t pair_count = 0, cell_count = 0;
    // Four characters by the bit pair (bits 1 and 0, 3 and 2, 5 and 4, counted from
    // the most significant) and the end of the row after the pair or not.
    uint32_t table[6][64];
    Layout()
    {
        for (int y = 0; y < 33; ++y) {
            for (int x = 0; x < 30; ++x) {
                const int at = y * 60 + 2 * x;
                blank[at] = kGrid[y][x] == -1 ? '1' : '0';
                blank[at + 1] = x == 29 ? '#' : ',';
            }
            for (int x = 0; x < 30; x += 2) {
                const int l = kGrid[y][x], r = kGrid[y][x + 1];
                const int at = y * 60 + 2 * x;
                if (l >= 0 && r >= 0 && l == r + 1 && r % 2 == 0) {
                    pairs[pair_count++] = {static_cast<uint16_t>(at), static_cast<uint8_t>(r / 6),
                                           static_cast<uint8_t>((x + 1 == 29 ? 3 : 0) + r % 6 / 2)};
                    continue;
                }
                if (l >= 0) cells[cell_count++] = {static_cast<uint16_t>(at), static_cast<uint16_t>(l)};
                if (r >= 0) cells[cell_count++] = {static_cast<uint16_t>(at + 2), static_cast<uint16_t>(r)};
            }
        }
        for (int t = 0; t < 6; ++t) {
            const int right = 2 * (t % 3), left = right + 1;
            for (int v = 0; v < 64; ++v) {
                const char c[4] = {static_cast<char>('0' | ((v >> (5 - left)) & 1)), ',',
                                   static_cast<char>('0' | ((v >> (5 - right)) & 1)), t >= 3 ? '#' : ','};
                std::memcpy(&table[t][v], c, 4);
            }
        }
    }
};

const Layout& layout()
{
    static const Layout l;
    return l;
}

// Writes the 33 x 60 characters of the rows.
void write_grid(const Codewords& cw, char* out)
{
    const Layout& l = layout();
    std::memcpy(out, l.blank, Layout::kSize);
    // Locals: the characters written could alias the layout's counts.
    const Layout::Pair* const pairs = l.pairs;
    const Layout::Pair* const pairs_end = pairs + l.pair_count;
    const uint32_t(*const table)[64] = l.table;
    uint8_t v[144];
    std::memcpy(v, cw.data(), 144);
    for (const Layout::Pair* p = pairs; p != pairs_end; ++p) std::memcpy(out + p->at, &table[p->table][v[p->codeword] & 63], 4);
    const Layout::Cell* const cells_end = l.cells + l.cell_count;
    for (const Layout::Cell* c = l.cells; c != cells_end; ++c)
        out[c->at] = static_cast<char>('0' | ((v[c->bit / 6] >> (5 - c->bit % 6)) & 1));
}

} // namespace

std::string grid_rows(const Codewords& cw)
{
    std::string out(Layout::kSize, '\0');
    write_grid(cw, out.data());
    return out;
}

} // namespace maxicode

namespace {
// The rows of the last symbol; the buffer is kept for the next one.
std::string g_maxicode_result;
}

const char* enMaxiCode(const MaxiCodeOptions* options)
{
    if (!options) return nullptr;
    try {
        auto cw = maxicode::build_codewords(*options);
        if (!cw) return nullptr;
        g_maxicode_result.resize(maxicode::Layout::kSize);
        maxicode::write_grid(*cw, g_maxicode_result.data());
        return g_maxicode_result.c_str();
    } catch (const std::exception&) {
        return nullptr;
    }
}

// The rows' buffer is kept for the next symbol.
void freeMe3() {}

} // namespace kv::matrix
