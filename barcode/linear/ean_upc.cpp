// EAN-13, EAN-8, UPC-A, UPC-E and the EAN/UPC add-ons (ISO/IEC 15420).
#include <algorithm>
#include <array>
#include <cstring>

#include "barcode/linear/check_digits.h"
#include "barcode/linear/linear_encoders.h"
#include "barcode/linear/module_string.h"

namespace kv {

namespace {

// Digit values of the data left-padded with "0" to `length` (at most 13),
// keeping the leading `length` characters; false when the data is empty or
// those characters are not all digits.
bool main_part(const std::string& data, size_t length, int* digits) {
    if (data.empty()) return false;
    size_t pad = data.size() < length ? length - data.size() : 0;
    for (size_t i = 0; i < length; ++i) {
        char c = i < pad ? '0' : data[i - pad];
        if (c < '0' || c > '9') return false;
        digits[i] = c - '0';
    }
    return true;
}

// Appends the elements of one digit. The digits 1, 2, 7 and 8 carry a 1/13
// module correction after each element so that they stay apart from their
// look-alikes (7/1, 8/2): in set A the bars are narrowed and the spaces widened,
// in sets B and C (whose light and dark modules are swapped against A) the
// other way round.
std::string digit_elements(int digit, int set) {
    std::string out;
    std::string pattern = ean_digit_pattern(digit, set);
    bool corrected = digit == 1 || digit == 2 || digit == 7 || digit == 8;
    size_t i = 0;
    while (i < pattern.size()) {
        size_t j = i;
        while (j < pattern.size() && pattern[j] == pattern[i]) ++j;
        int units = static_cast<int>(j - i);
        bool dark = pattern[i] == '1';
        out += dark ? module_string::bar(units) : module_string::space(units);
        if (corrected) {
            bool widen = (set == 1) ? !dark : dark;
            out += widen ? 'x' : 'y';
        }
        i = j;
    }
    return out;
}

// Elements of every digit in the sets A, B and C, built once: at most four
// elements and their corrections, kept in eight bytes so that they copy whole.
struct DigitText {
    char text[8];
    unsigned char length;
};
struct DigitTexts {
    DigitText t[3][10];
    DigitTexts() {
        for (int s = 1; s <= 3; ++s)
            for (int d = 0; d < 10; ++d) {
                const std::string e = digit_elements(d, s);
                DigitText& x = t[s - 1][d];
                std::memset(x.text, 0, sizeof x.text);
                x.length = static_cast<unsigned char>(std::min(e.size(), sizeof x.text));
                std::memcpy(x.text, e.data(), x.length);
            }
    }
};
const DigitText& digit_text(int digit, int set) {
    static const DigitTexts table;
    return table.t[set - 1][digit];
}

void append_digit(std::string& out, int digit, int set) {
    const DigitText& t = digit_text(digit, set);
    out.append(t.text, t.length);
}

constexpr const char* kStartGuard = "505";
constexpr const char* kCentreGuard = "05050";
constexpr const char* kEndGuard = "505";

// Parity of the left half of EAN-13 by its first digit: 'A' set A, 'B' set B.
constexpr std::array<const char*, 10> kEan13Parity = {"AAAAAA", "AABABB", "AABBAB", "AABBBA", "ABAABB",
                                                      "ABBAAB", "ABBBAA", "ABABAB", "ABABBA", "ABBABA"};
// UPC-E parity by check digit for number system 0 (1 takes the complement).
constexpr std::array<const char*, 10> kUpceParity = {"BBBAAA", "BBABAA", "BBAABA", "BBAAAB", "BABBAA",
                                                     "BAABBA", "BAAABB", "BABABA", "BABAAB", "BAABAB"};
constexpr std::array<const char*, 4> kAddon2Parity = {"AA", "AB", "BA", "BB"};
constexpr std::array<const char*, 10> kAddon5Parity = {"BBAAA", "BABAA", "BAABA", "BAAAB", "ABBAA",
                                                       "AABBA", "AAABB", "ABABA", "ABAAB", "AABAB"};

int set_of(char parity) { return parity == 'A' ? 1 : 2; }


// The symbol is put together in a local buffer and appended in one piece.
bool ean13_into(const int* d, std::string& out) {
    const char* parity = kEan13Parity[d[0]];
    char buf[3 + 12 * 8 + 5 + 3 + 8];
    char* p = buf;
    auto put_digit = [&p](int digit, int set) {
        const DigitText& t = digit_text(digit, set);
        std::memcpy(p, t.text, sizeof t.text);
        p += t.length;
    };
    std::memcpy(p, "505", 3);
    p += 3;
    for (int i = 0; i < 6; ++i) put_digit(d[1 + i], set_of(parity[i]));
    std::memcpy(p, "05050", 5);
    p += 5;
    for (int i = 0; i < 6; ++i) put_digit(d[7 + i], 3);
    std::memcpy(p, "505", 3);
    p += 3;
    out.append(buf, static_cast<size_t>(p - buf));
    return true;
}

}  // namespace

bool encode_ean13_into(const std::string& data, std::string& out) {
    int d[13];
    return main_part(data, 13, d) && ean13_into(d, out);
}

bool encode_upca_into(const std::string& data, std::string& out) {
    // UPC-A is the EAN-13 symbol of the number with a leading 0.
    int d[13] = {0};
    return main_part(data, 12, d + 1) && ean13_into(d, out);
}

bool encode_ean8_into(const std::string& data, std::string& out) {
    int d[8];
    if (!main_part(data, 8, d)) return false;
    out += kStartGuard;
    for (int i = 0; i < 4; ++i) append_digit(out, d[i], 1);
    out += kCentreGuard;
    for (int i = 4; i < 8; ++i) append_digit(out, d[i], 3);
    out += kEndGuard;
    return true;
}

bool encode_upce_into(const std::string& data, bool complementary, std::string& out) {
    int d[7];
    if (!main_part(data, 7, d)) return false;
    const char* parity = kUpceParity[d[6]];
    out += kStartGuard;
    for (int i = 0; i < 6; ++i) {
        char p = parity[i];
        if (complementary) p = (p == 'A') ? 'B' : 'A';
        append_digit(out, d[i], set_of(p));
    }
    out += "050505";
    return true;
}

bool encode_ean_addon_into(const std::string& data, int digits, std::string& out) {
    int d[5];
    if ((digits != 2 && digits != 5) || !main_part(data, static_cast<size_t>(digits), d)) return false;
    const char* parity;
    if (digits == 2) {
        parity = kAddon2Parity[(d[0] * 10 + d[1]) % 4];
    } else {
        int sum = 3 * (d[0] + d[2] + d[4]) + 9 * (d[1] + d[3]);
        parity = kAddon5Parity[sum % 10];
    }
    out += "506";  // add-on start 1011
    for (int i = 0; i < digits; ++i) {
        if (i > 0) out += "05";  // delineator 01
        append_digit(out, d[i], set_of(parity[i]));
    }
    return true;
}

std::string encode_ean13(const std::string& data) {
    std::string out;
    return encode_ean13_into(data, out) ? out : std::string();
}
std::string encode_upca(const std::string& data) {
    std::string out;
    return encode_upca_into(data, out) ? out : std::string();
}
std::string encode_ean8(const std::string& data) {
    std::string out;
    return encode_ean8_into(data, out) ? out : std::string();
}
std::string encode_upce(const std::string& data, bool complementary) {
    std::string out;
    return encode_upce_into(data, complementary, out) ? out : std::string();
}
std::string encode_ean_addon(const std::string& data, int digits) {
    std::string out;
    return encode_ean_addon_into(data, digits, out) ? out : std::string();
}

}  // namespace kv
