// The 2 of 5 family, Codabar, MSI, PostNet, Code 11 and Telepen.
#include <array>
#include <vector>

#include "barcode/linear/check_digits.h"
#include "barcode/linear/linear_encoders.h"
#include "barcode/linear/module_string.h"

namespace kv {

namespace {

using module_string::bar;
using module_string::space;

bool all_digits(const std::string& s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

bool valid_digits(const std::string& data) {
    return !data.empty() && data.size() <= kMaxLinearDataLength && all_digits(data);
}

// Two of five wide elements per digit (weights 1, 2, 4, 7 and parity).
constexpr std::array<const char*, 10> k2of5 = {"00110", "10001", "01001", "11000", "00101",
                                               "10100", "01100", "00011", "10010", "01010"};

int width(char wide_narrow) { return wide_narrow == '1' ? 2 : 1; }

}  // namespace

std::string encode_interleaved_2of5(const std::string& data) {
    if (!valid_digits(data) || data.size() % 2 != 0) return {};
    std::string out = "5050";  // start: narrow bar, space, bar, space
    for (size_t i = 0; i < data.size(); i += 2) {
        const char* bars = k2of5[data[i] - '0'];
        const char* spaces = k2of5[data[i + 1] - '0'];
        for (int k = 0; k < 5; ++k) {
            out += bar(width(bars[k]));
            out += space(width(spaces[k]));
        }
    }
    out += "605";  // stop: wide bar, narrow space, narrow bar
    return out;
}

std::string encode_industrial_2of5(const std::string& data) {
    if (!valid_digits(data)) return {};
    // Only the bars carry information; every space is narrow.
    std::string out = "60605";  // start: wide, wide, narrow bar
    out += space(1);
    for (char c : data) {
        const char* p = k2of5[c - '0'];
        for (int k = 0; k < 5; ++k) {
            out += bar(width(p[k]));
            out += space(1);
        }
    }
    out += "60506";  // stop: wide, narrow, wide bar
    return out;
}

std::string encode_matrix_2of5(const std::string& data) {
    if (!valid_digits(data)) return {};
    // Three bars and two spaces per digit, a narrow space between characters;
    // start and stop are a wide bar followed by four narrow elements.
    std::string out = "60505";
    out += space(1);
    for (char c : data) {
        const char* p = k2of5[c - '0'];
        for (int k = 0; k < 5; ++k) out += (k % 2 == 0) ? bar(width(p[k])) : space(width(p[k]));
        out += space(1);
    }
    out += "60505";
    return out;
}

std::string encode_codabar(const std::string& data) {
    // Start and stop characters are taken from the data: its first and last
    // character must be one of A to D.
    if (data.size() < 3 || data.size() > kMaxLinearDataLength) return {};
    auto is_start_stop = [](char c) { return c >= 'A' && c <= 'D'; };
    if (!is_start_stop(data.front()) || !is_start_stop(data.back())) return {};
    std::string out;
    for (size_t i = 0; i < data.size(); ++i) {
        char c = data[i];
        if (is_start_stop(c) && i != 0 && i + 1 != data.size()) return {};
        std::string p = codabar_pattern(std::string(1, c));
        if (p.size() != 7) return {};
        // The pattern lists the four bars, then the three spaces.
        for (int k = 0; k < 4; ++k) {
            out += bar(width(p[k]));
            if (k < 3) out += space(width(p[4 + k]));
        }
        if (i + 1 != data.size()) out += space(1);
    }
    return out;
}

std::string encode_msi(const std::string& data) {
    if (!valid_digits(data)) return {};
    // MSI with its usual modulo-10 (Luhn) check digit.
    int sum = 0;
    int n = static_cast<int>(data.size());
    for (int i = 0; i < n; ++i) {
        int d = data[n - 1 - i] - '0';
        if (i % 2 == 0) {
            d *= 2;
            if (d > 9) d -= 9;
        }
        sum += d;
    }
    std::string digits = data + static_cast<char>('0' + (10 - sum % 10) % 10);
    std::string out = "60";  // start bit 1
    for (char c : digits) {
        int d = c - '0';
        for (int bit = 3; bit >= 0; --bit) out += ((d >> bit) & 1) ? "60" : "51";
    }
    out += "515";  // stop
    return out;
}

std::string encode_postnet(const std::string& data) {
    // ZIP (5), ZIP+4 (9) or delivery point (11) digits, then the check digit,
    // between two frame bars.
    if (!valid_digits(data) || (data.size() != 5 && data.size() != 9 && data.size() != 11)) return {};
    static const std::array<const char*, 10> kTall = {"11000", "00011", "00101", "00110", "01001",
                                                      "01010", "01100", "10001", "10010", "10100"};
    int sum = 0;
    for (char c : data) sum += c - '0';
    std::string digits = data + static_cast<char>('0' + (10 - sum % 10) % 10);
    std::string out = "5";
    for (char c : digits) {
        for (const char* p = kTall[c - '0']; *p; ++p) {
            out += space(1);
            out += (*p == '1') ? '5' : 'A';
        }
    }
    out += space(1);
    out += '5';
    return out;
}

std::string encode_code11(const std::string& data) {
    if (data.empty() || data.size() > kMaxLinearDataLength) return {};
    static const std::array<const char*, 11> kCode11 = {"00001", "10001", "01001", "11000", "00101", "10100",
                                                        "01100", "00011", "10010", "10000", "00100"};
    std::vector<int> values;
    for (char c : data) {
        if (c == '-') values.push_back(10);
        else if (c >= '0' && c <= '9') values.push_back(c - '0');
        else return {};
    }
    // Check character C (weights 1..10 from the right), and K (weights 1..9)
    // as well when the data has more than ten characters.
    auto append_check = [&](int max_weight) {
        int sum = 0;
        int n = static_cast<int>(values.size());
        for (int i = 0; i < n; ++i) sum += values[n - 1 - i] * (i % max_weight + 1);
        values.push_back(sum % 11);
    };
    bool two_checks = data.size() > 10;
    append_check(10);
    if (two_checks) append_check(9);

    auto append_char = [](std::string& out, const char* p) {
        for (int k = 0; k < 5; ++k) out += (k % 2 == 0) ? bar(width(p[k])) : space(width(p[k]));
    };
    const char* kStartStop = "00110";
    std::string out;
    append_char(out, kStartStop);
    for (int v : values) {
        out += space(1);
        append_char(out, kCode11[v]);
    }
    out += space(1);
    append_char(out, kStartStop);
    return out;
}

std::string encode_telepen(const std::string& data) {
    // Telepen ASCII: start "_", the data, the modulo-127 check character and
    // stop "z". Each byte gets an even-parity bit and is sent least significant
    // bit first; the bit stream is cut into single 1 bits and blocks 01...10.
    if (data.empty() || data.size() > kMaxLinearDataLength) return {};
    std::vector<unsigned char> bytes{'_'};
    int sum = 0;
    for (unsigned char c : data) {
        if (c >= 128) return {};
        bytes.push_back(c);
        sum += c;
    }
    int check = 127 - sum % 127;
    bytes.push_back(static_cast<unsigned char>(check == 127 ? 0 : check));
    bytes.push_back('z');

    std::vector<int> bits;
    for (unsigned char b : bytes) {
        int ones = 0;
        for (int k = 0; k < 7; ++k) {
            int bit = (b >> k) & 1;
            ones += bit;
            bits.push_back(bit);
        }
        bits.push_back(ones % 2);
    }
    // Narrow = 1 unit, wide = entry 2 (three times narrow at the usual ratio).
    std::string out;
    size_t i = 0;
    while (i < bits.size()) {
        if (bits[i] == 1) {
            out += "50";  // 1: narrow bar, narrow space
            ++i;
        } else if (i + 1 < bits.size() && bits[i + 1] == 0) {
            out += "60";  // 00: wide bar, narrow space
            i += 2;
        } else if (i + 2 < bits.size() && bits[i + 1] == 1 && bits[i + 2] == 0) {
            out += "61";  // 010: wide bar, wide space
            i += 3;
        } else {
            // 01 1...1 10: narrow bar + wide space, the ones, narrow bar + wide space.
            size_t j = i + 1;
            while (j < bits.size() && bits[j] == 1) ++j;
            if (j >= bits.size()) return {};
            out += "51";
            for (size_t k = i + 2; k + 1 < j; ++k) out += "50";
            out += "51";
            i = j + 1;
        }
    }
    // The last space belongs to the quiet zone.
    if (!out.empty() && out.back() >= '0' && out.back() <= '3') out.pop_back();
    return out;
}

}  // namespace kv
