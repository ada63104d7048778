#include "barcode/linear/check_digits.h"

#include <array>
#include <cstring>

#include "document/barcode_types.h"

namespace kv {

namespace {

int digit_at(const std::string& text, size_t index) {
    if (index >= text.size()) return 0;
    char c = text[index];
    return (c >= '0' && c <= '9') ? c - '0' : 0;
}

// Number set A of ISO/IEC 15420; set C is its complement and set B the mirror of C.
constexpr std::array<const char*, 10> kEanSetA = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                                  "0110001", "0101111", "0111011", "0110111", "0001011"};

struct Code39Entry {
    char ch;
    const char* pattern;
};

// ISO/IEC 16388 element patterns, in modulo-43 value order, then the start/stop.
constexpr std::array<Code39Entry, 44> kCode39 = {{
    {'0', "000110100"}, {'1', "100100001"}, {'2', "001100001"}, {'3', "101100000"}, {'4', "000110001"},
    {'5', "100110000"}, {'6', "001110000"}, {'7', "000100101"}, {'8', "100100100"}, {'9', "001100100"},
    {'A', "100001001"}, {'B', "001001001"}, {'C', "101001000"}, {'D', "000011001"}, {'E', "100011000"},
    {'F', "001011000"}, {'G', "000001101"}, {'H', "100001100"}, {'I', "001001100"}, {'J', "000011100"},
    {'K', "100000011"}, {'L', "001000011"}, {'M', "101000010"}, {'N', "000010011"}, {'O', "100010010"},
    {'P', "001010010"}, {'Q', "000000111"}, {'R', "100000110"}, {'S', "001000110"}, {'T', "000010110"},
    {'U', "110000001"}, {'V', "011000001"}, {'W', "111000000"}, {'X', "010010001"}, {'Y', "110010000"},
    {'Z', "011010000"}, {'-', "010000101"}, {'.', "110000100"}, {' ', "011000100"}, {'$', "010101000"},
    {'/', "010100010"}, {'+', "010001010"}, {'%', "000101010"}, {'*', "010010100"},
}};

struct CodabarEntry {
    char ch;
    const char* pattern;
};

constexpr std::array<CodabarEntry, 20> kCodabar = {{
    {'0', "0001001"}, {'1', "0010001"}, {'2', "0001010"}, {'3', "1000100"}, {'4', "0100001"},
    {'5', "1000001"}, {'6', "0001100"}, {'7', "0010100"}, {'8', "0100100"}, {'9', "1000010"},
    {'-', "0010010"}, {'$', "0100010"}, {':', "1011000"}, {'/', "1101000"}, {'.', "1110000"},
    {'+', "0111000"}, {'A', "0100011"}, {'B', "0001110"}, {'C', "0001011"}, {'D', "0010011"},
}};

}  // namespace

std::string ean_digit_pattern(int digit, int set) {
    if (digit < 0 || digit > 9) return {};
    std::string a = kEanSetA[digit];
    std::string c = a;
    for (char& m : c) m = (m == '1') ? '0' : '1';
    switch (set) {
        case 1: return a;
        case 2: return std::string(c.rbegin(), c.rend());
        case 3: return c;
        default: return {};
    }
}

std::string ean_edge_guard() { return "101"; }
std::string ean_centre_guard() { return "01010"; }

int32_t ean13_check_digit(const std::string& data) {
    int sum = 0;
    for (size_t i = 0; i < 12; ++i) sum += digit_at(data, i) * ((i % 2 == 0) ? 1 : 3);
    int r = sum % 10;
    return r == 0 ? 0 : 10 - r;
}

std::string expand_upce(const std::string& data) {
    auto ch = [&](size_t i) { return i < data.size() ? std::string(1, data[i]) : std::string(); };
    std::string d1 = ch(0), d2 = ch(1), d3 = ch(2), d4 = ch(3), d5 = ch(4);
    std::string v = data.empty() ? std::string() : std::string(1, data.back());
    int vd = v.empty() ? 0 : digit_at(v, 0);
    if (vd <= 2) return d1 + d2 + v + "0000" + d3 + d4 + d5;
    if (v == "3") return d1 + d2 + d3 + "00000" + d4 + d5;
    if (v == "4") return d1 + d2 + d3 + d4 + "00000" + d5;
    return d1 + d2 + d3 + d4 + d5 + "0000" + v;
}

int32_t check_digit_for_type(int32_t type, const std::string& data) {
    switch (type) {
        case BC_EAN13: return ean13_check_digit(data);
        case BC_EAN8: return ean13_check_digit("00000" + data);
        case BC_UPCA: return ean13_check_digit("0" + data);
        case BC_UPCE: return ean13_check_digit("00" + expand_upce(data));
        // The complementary parity rows are those of number system 1, which
        // scanners read into the check digit.
        case BC_UPCE_INVERTED: return ean13_check_digit("01" + expand_upce(data));
        case BC_I2OF5:
        case BC_INDUSTRIAL_2OF5:
        case BC_MATRIX_2OF5:
        case BC_ITF14:
        case BC_SCC14_ITF: return mod10_check_digit(data)[0] - '0';
        default: return -1;
    }
}

std::string codabar_pattern(const std::string& text) {
    std::string out;
    for (char c : text)
        for (const auto& e : kCodabar)
            if (e.ch == c) {
                out += e.pattern;
                break;
            }
    return out;
}


std::string code39_pattern(const std::string& ch) {
    // Full-width punctuation typed through an input method stands for its ASCII form.
    static const std::array<std::pair<const char*, char>, 7> kFullWidth = {{
        {"\xEF\xBC\x8D", '-'}, {"\xEF\xBC\x8E", '.'}, {"\xE3\x80\x80", ' '}, {"\xEF\xBC\x84", '$'},
        {"\xEF\xBC\x8F", '/'}, {"\xEF\xBC\x8B", '+'}, {"\xEF\xBC\x85", '%'},
    }};
    char c = 0;
    if (ch.size() == 1) {
        c = ch[0];
    } else {
        for (const auto& [wide, narrow] : kFullWidth)
            if (ch == wide) c = narrow;
    }
    if (c == 0) return {};
    for (const auto& e : kCode39)
        if (e.ch == c) return e.pattern;
    return {};
}

std::string map_chars(const std::string& text) {
    std::string out;
    for (char c : text) out += code39_pattern(std::string(1, c));
    return out;
}




std::string s10_check_digit(const std::string& text) {
    static const int kWeights[8] = {8, 6, 4, 2, 3, 5, 9, 7};
    int sum = 0;
    for (size_t i = 0; i < 8; ++i) sum += digit_at(text, i) * kWeights[i];
    int r = 11 - sum % 11;
    if (r == 10) return "0";
    if (r == 11) return "5";
    return std::string(1, static_cast<char>('0' + r));
}

}  // namespace kv
