// EAN-13, EAN-8, UPC-A, UPC-E and the EAN/UPC add-ons (ISO/IEC 15420).
#include <array>

#include "barcode/linear/check_digits.h"
#include "barcode/linear/linear_encoders.h"
#include "barcode/linear/module_string.h"

namespace {

bool all_digits(const std::string& s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Left-pads with "0" to `length` and keeps the leading `length` characters;
// "" when the data is empty or those characters are not all digits.
std::string main_part(const std::string& data, size_t length) {
    if (data.empty()) return {};
    std::string s = data.size() < length ? std::string(length - data.size(), '0') + data : data.substr(0, length);
    return all_digits(s) ? s : std::string();
}

// Appends the elements of one digit. The digits 1, 2, 7 and 8 carry a 1/13
// module correction after each element so that they stay apart from their
// look-alikes (7/1, 8/2): in set A the bars are narrowed and the spaces widened,
// in sets B and C (whose light and dark modules are swapped against A) the
// other way round.
void append_digit(std::string& out, int digit, int set) {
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

}  // namespace

std::string encode_ean13(const std::string& data) {
    std::string d = main_part(data, 13);
    if (d.empty()) return {};
    const char* parity = kEan13Parity[d[0] - '0'];
    std::string out = kStartGuard;
    for (int i = 0; i < 6; ++i) append_digit(out, d[1 + i] - '0', set_of(parity[i]));
    out += kCentreGuard;
    for (int i = 0; i < 6; ++i) append_digit(out, d[7 + i] - '0', 3);
    out += kEndGuard;
    return out;
}

std::string encode_upca(const std::string& data) {
    std::string d = main_part(data, 12);
    if (d.empty()) return {};
    // UPC-A is the EAN-13 symbol of the number with a leading 0.
    return encode_ean13("0" + d);
}

std::string encode_ean8(const std::string& data) {
    std::string d = main_part(data, 8);
    if (d.empty()) return {};
    std::string out = kStartGuard;
    for (int i = 0; i < 4; ++i) append_digit(out, d[i] - '0', 1);
    out += kCentreGuard;
    for (int i = 4; i < 8; ++i) append_digit(out, d[i] - '0', 3);
    out += kEndGuard;
    return out;
}

std::string encode_upce(const std::string& data, bool complementary) {
    std::string d = main_part(data, 7);
    if (d.empty()) return {};
    const char* parity = kUpceParity[d[6] - '0'];
    std::string out = kStartGuard;
    for (int i = 0; i < 6; ++i) {
        char p = parity[i];
        if (complementary) p = (p == 'A') ? 'B' : 'A';
        append_digit(out, d[i] - '0', set_of(p));
    }
    out += "050505";
    return out;
}

std::string encode_ean_addon(const std::string& data, int digits) {
    if (digits != 2 && digits != 5) return {};
    std::string d = main_part(data, static_cast<size_t>(digits));
    if (d.empty()) return {};
    const char* parity;
    if (digits == 2) {
        parity = kAddon2Parity[((d[0] - '0') * 10 + (d[1] - '0')) % 4];
    } else {
        int sum = 3 * ((d[0] - '0') + (d[2] - '0') + (d[4] - '0')) + 9 * ((d[1] - '0') + (d[3] - '0'));
        parity = kAddon5Parity[sum % 10];
    }
    std::string out = "506";  // add-on start 1011
    for (int i = 0; i < digits; ++i) {
        if (i > 0) out += "05";  // delineator 01
        append_digit(out, d[i] - '0', set_of(parity[i]));
    }
    return out;
}
