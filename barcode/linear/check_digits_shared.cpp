// The check characters the data preparation of the painters also uses, kept in
// an object of their own.
#include <cstring>

#include "barcode/linear/check_digits.h"

namespace kv {

namespace {

int digit_value(char c) { return (c >= '0' && c <= '9') ? c - '0' : 0; }

}  // namespace

std::string mod10_check_digit(const std::string& text) {
    // Weight 3 falls on the last character and every second one before it.
    int sum = 0;
    size_t n = text.size();
    for (size_t i = 0; i < n; ++i) sum += digit_value(text[i]) * (((n - i) % 2 == 1) ? 3 : 1);
    int r = sum % 10;
    return std::string(1, static_cast<char>('0' + (r == 0 ? 0 : 10 - r)));
}

std::string mod10_check_digit_weighted(const std::string& text) { return mod10_check_digit(text); }

std::string code39_check_char(const std::string& text) {
    // Modulo-43 values in table order; any other character counts 0.
    static const char kValues[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";
    int sum = 0;
    for (char c : text) {
        const char* p = c != 0 ? std::strchr(kValues, c) : nullptr;
        if (p) sum += static_cast<int>(p - kValues);
    }
    return std::string(1, kValues[sum % 43]);
}

void turn_rect_quarter(float& x1, float& y1, float& x2, float& y2) {
    float d = ((y2 - y1) - (x2 - x1)) / 2.0f;
    x1 = x1 - d;
    y1 = y1 + d;
    x2 = x2 + d;
    y2 = y2 - d;
}

}  // namespace kv
