// Code 39 (ISO/IEC 16388) and Code 93, with their full ASCII forms.
#include <array>
#include <vector>

#include "barcode/linear/check_digits.h"
#include "barcode/linear/linear_encoders.h"
#include "barcode/linear/module_string.h"

namespace kv {

namespace {

// Full ASCII pairs shared by Code 39 and Code 93: the shift character
// ('$', '%', '/', '+') and the letter it modifies; an entry with a zero
// shift is the character itself.
struct FullAscii {
    char shift;
    char ch;
};

FullAscii full_ascii(unsigned char c) {
    if (c == 0) return {'%', 'U'};
    if (c >= 1 && c <= 26) return {'$', static_cast<char>('A' + c - 1)};
    if (c >= 27 && c <= 31) return {'%', static_cast<char>('A' + c - 27)};
    if (c == ' ' || c == '-' || c == '.' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))
        return {0, static_cast<char>(c)};
    if (c >= '!' && c <= ',') return {'/', static_cast<char>('A' + c - '!')};
    if (c == '/') return {'/', 'O'};
    if (c == ':') return {'/', 'Z'};
    if (c >= ';' && c <= '?') return {'%', static_cast<char>('F' + c - ';')};
    if (c == '@') return {'%', 'V'};
    if (c >= '[' && c <= '_') return {'%', static_cast<char>('K' + c - '[')};
    if (c == '`') return {'%', 'W'};
    if (c >= 'a' && c <= 'z') return {'+', static_cast<char>('A' + c - 'a')};
    if (c >= '{' && c <= 127) return {'%', static_cast<char>('P' + c - '{')};
    return {0, 0};
}

void append_code39_char(std::string& out, char c) {
    module_string::append_wide_narrow(out, code39_pattern(std::string(1, c)).c_str(), true);
    out += module_string::space(1);  // inter-character gap
}

// Code 93 symbols: the 43 data characters, then the shifts ($) (%) (/) (+).
constexpr std::array<const char*, 47> kCode93 = {
    "131112", "111213", "111312", "111411", "121113", "121212", "121311", "111114", "131211", "141111",
    "211113", "211212", "211311", "221112", "221211", "231111", "112113", "112212", "112311", "122112",
    "132111", "111123", "111222", "111321", "121122", "131121", "212112", "212211", "211122", "211221",
    "221121", "222111", "112122", "112221", "122121", "123111", "121131", "311112", "311211", "321111",
    "112131", "113121", "211131", "121221", "312111", "311121", "122211"};
constexpr const char* kCode93Chars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";
constexpr const char* kCode93StartStop = "111141";
constexpr int kShiftDollar = 43, kShiftPercent = 44, kShiftSlash = 45, kShiftPlus = 46;

int code93_value(char c) {
    for (int i = 0; i < 43; ++i)
        if (kCode93Chars[i] == c) return i;
    return -1;
}

std::string code93_from_values(std::vector<int> values) {
    if (values.empty()) return {};
    // Two modulo-47 check characters: C weighted 1..20, then K weighted 1..15,
    // the weights counted from the right.
    for (int weights : {20, 15}) {
        int sum = 0;
        int n = static_cast<int>(values.size());
        for (int i = 0; i < n; ++i) sum += values[n - 1 - i] * (i % weights + 1);
        values.push_back(sum % 47);
    }
    std::string out;
    module_string::append_widths(out, kCode93StartStop, true);
    for (int v : values) module_string::append_widths(out, kCode93[v], true);
    module_string::append_widths(out, kCode93StartStop, true);
    out += module_string::bar(1);  // termination bar
    return out;
}

}  // namespace

namespace {

// The symbol characters between the start and stop characters; the length is
// bounded by the callers, so a full-ASCII expansion of the longest data fits.
bool append_code39_symbol(const std::string& symbol_chars, std::string& out) {
    // Elements of every character with its inter-character gap, built once;
    // "" for a character outside the set.
    static const auto table = [] {
        std::array<std::string, 128> t;
        for (int c = 1; c < 128; ++c)
            if (!code39_pattern(std::string(1, static_cast<char>(c))).empty()) append_code39_char(t[c], static_cast<char>(c));
        return t;
    }();
    out.reserve(out.size() + (symbol_chars.size() + 2) * 10);
    out += table['*'];
    for (unsigned char c : symbol_chars) {
        if (c >= 128 || c == '*' || table[c].empty()) return false;
        out += table[c];
    }
    out.append(table['*'], 0, 9);  // the stop character has no gap after it
    return true;
}

}  // namespace

bool encode_code39_into(const std::string& data, std::string& out) {
    if (data.empty() || data.size() > kMaxLinearDataLength) return false;
    return append_code39_symbol(data, out);
}

std::string encode_code39(const std::string& data) {
    std::string out;
    return encode_code39_into(data, out) ? out : std::string();
}

namespace {

// The symbol characters of full-ASCII data; false for a character it cannot carry.
bool full_ascii_form(const std::string& data, std::string& mapped) {
    for (unsigned char c : data) {
        FullAscii f = full_ascii(c);
        if (f.ch == 0) return false;
        if (f.shift) mapped += f.shift;
        mapped += f.ch;
    }
    return true;
}

}  // namespace

std::string code39_extended_check_char(const std::string& text) {
    // Over the symbol characters the scanner sees: a character without a full
    // ASCII form adds nothing, as in code39_check_char.
    std::string mapped;
    for (unsigned char c : text) full_ascii_form(std::string(1, static_cast<char>(c)), mapped);
    return code39_check_char(mapped);
}

std::string encode_code39_extended(const std::string& data, bool ends_in_check_char) {
    // The limit bounds the data; its full-ASCII form may be up to twice as long.
    if (data.empty() || data.size() > kMaxLinearDataLength) return {};
    std::string mapped;
    if (!ends_in_check_char) {
        if (!full_ascii_form(data, mapped)) return {};
    } else {
        // The check character is a symbol character itself, never shifted.
        if (data.size() < 2 || !full_ascii_form(data.substr(0, data.size() - 1), mapped)) return {};
        mapped += data.back();
    }
    std::string out;
    return append_code39_symbol(mapped, out) ? out : std::string();
}

std::string encode_code93(const std::string& data) {
    if (data.empty() || data.size() > kMaxLinearDataLength) return {};
    std::vector<int> values;
    for (char c : data) {
        int v = code93_value(c);
        if (v < 0) return {};
        values.push_back(v);
    }
    return code93_from_values(values);
}

std::string encode_code93_extended(const std::string& data) {
    if (data.empty() || data.size() > kMaxLinearDataLength) return {};
    std::vector<int> values;
    for (unsigned char c : data) {
        // '$', '%', '/' and '+' have symbols of their own in Code 93.
        int direct = code93_value(static_cast<char>(c));
        if (direct >= 0) {
            values.push_back(direct);
            continue;
        }
        FullAscii f = full_ascii(c);
        if (f.ch == 0 || f.shift == 0) return {};
        values.push_back(f.shift == '$' ? kShiftDollar : f.shift == '%' ? kShiftPercent
                         : f.shift == '/' ? kShiftSlash : kShiftPlus);
        values.push_back(code93_value(f.ch));
    }
    return code93_from_values(values);
}

}  // namespace kv
