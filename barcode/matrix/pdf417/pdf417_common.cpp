#include "barcode/matrix/pdf417/pdf417_common.h"

#include <array>
#include <cstring>
#include <map>

namespace kv::matrix::pdf417 {
namespace {

constexpr uint32_t kPatterns[3][929] = {
#include "barcode/matrix/pdf417/pdf417_patterns.inc"
};

// Generator coefficients a[0..k-1] of prod (x - 3^i), i = 1..k, modulo 929,
// without the leading 1.
const std::vector<int>& generator(int k)
{
    static std::map<int, std::vector<int>> cache;
    auto it = cache.find(k);
    if (it != cache.end()) return it->second;
    std::vector<int> g{1}; // coefficients, lowest power first
    int root = 1;
    for (int i = 1; i <= k; ++i) {
        root = root * 3 % 929;
        std::vector<int> next(g.size() + 1, 0);
        for (size_t j = 0; j < g.size(); ++j) {
            next[j + 1] = (next[j + 1] + g[j]) % 929;
            next[j] = (next[j] + (929 - root) * g[j]) % 929;
        }
        g = std::move(next);
    }
    g.pop_back();
    return cache.emplace(k, std::move(g)).first->second;
}

} // namespace

uint32_t codeword_pattern(int cluster, int codeword)
{
    return kPatterns[cluster][codeword];
}

namespace {

struct PatternTexts {
    PatternText texts[3][929];
    PatternTexts()
    {
        for (int k = 0; k < 3; ++k) {
            for (int cw = 0; cw < 929; ++cw) {
                PatternText& t = texts[k][cw];
                t.length = 0;
                const uint32_t p = kPatterns[k][cw];
                int b = 16;
                while (b >= 0) {
                    const uint32_t bit = (p >> b) & 1;
                    int w = 0;
                    while (b >= 0 && ((p >> b) & 1) == bit) {
                        ++w;
                        --b;
                    }
                    if (!bit) t.text[t.length++] = '-';
                    t.text[t.length++] = static_cast<char>('0' + w);
                    t.text[t.length++] = ',';
                }
            }
        }
    }
};

} // namespace

const PatternText& codeword_text(int cluster, int codeword)
{
    static const PatternTexts table;
    return table.texts[cluster][codeword];
}

std::vector<int> error_correction(const std::vector<int>& data, int k)
{
    const auto& a = generator(k);
    std::vector<int> c(k, 0);
    for (int d : data) {
        const int t1 = (d + c[k - 1]) % 929;
        // c[j-1] - t1 * a[j], kept positive, reduced once.
        for (int j = k - 1; j >= 1; --j) c[j] = (c[j - 1] + 929 * 929 - t1 * a[j]) % 929;
        c[0] = (929 * 929 - t1 * a[0]) % 929;
    }
    std::vector<int> out(k);
    for (int j = 0; j < k; ++j) {
        int v = c[k - 1 - j];
        out[j] = v ? 929 - v : 0;
    }
    return out;
}

void compact_numeric(std::string_view digits, std::vector<int>& out)
{
    for (size_t pos = 0; pos < digits.size(); pos += 44) {
        std::string_view group = digits.substr(pos, 44);
        // "1" and the digits, as a decimal number, divided down in base 900.
        std::array<uint8_t, 45> num{};
        size_t len = 0;
        num[len++] = 1;
        for (char ch : group) num[len++] = static_cast<uint8_t>(ch - '0');
        std::array<int, 16> cw{};
        int count = 0;
        size_t start = 0;
        while (start < len) {
            int rem = 0;
            size_t w = 0;
            bool leading = true;
            for (size_t i = start; i < len; ++i) {
                int cur = rem * 10 + num[i];
                int q = cur / 900;
                rem = cur % 900;
                if (leading && q == 0) continue;
                leading = false;
                num[start + w++] = static_cast<uint8_t>(q);
            }
            cw[count++] = rem;
            len = start + w;
        }
        for (int i = count - 1; i >= 0; --i) out.push_back(cw[i]);
    }
}

void compact_bytes(std::string_view bytes, std::vector<int>& out)
{
    size_t i = 0;
    for (; i + 6 <= bytes.size(); i += 6) {
        uint64_t v = 0;
        for (size_t j = 0; j < 6; ++j) v = v << 8 | static_cast<uint8_t>(bytes[i + j]);
        int cw[5];
        for (int j = 4; j >= 0; --j) {
            cw[j] = static_cast<int>(v % 900);
            v /= 900;
        }
        out.insert(out.end(), cw, cw + 5);
    }
    for (; i < bytes.size(); ++i) out.push_back(static_cast<uint8_t>(bytes[i]));
}

} // namespace kv::matrix::pdf417
