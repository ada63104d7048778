#include "barcode/paint/text_helpers.h"

#include "barcode/paint/linear_services.h"

#include <cstdlib>

namespace kv {

std::vector<std::string> split_characters(const std::string& text) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        std::size_t len = 1;
        if (b >= 0xF0 && b <= 0xF4) len = 4;
        else if (b >= 0xE0) len = 3;
        else if (b >= 0xC2 && b < 0xE0) len = 2;
        if (b >= 0xF5) len = 1;
        if (i + len > text.size()) len = 1;
        for (std::size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) { len = 1; break; }
        out.push_back(text.substr(i, len));
        i += len;
    }
    return out;
}

std::vector<std::string> split_at(const std::string& text, const std::string& separator) {
    std::vector<std::string> out;
    if (separator.empty()) {
        if (!text.empty()) out.push_back(text);
        return out;
    }
    std::size_t start = 0;
    while (true) {
        const auto pos = text.find(separator, start);
        if (pos == std::string::npos) break;
        out.push_back(text.substr(start, pos - start));
        start = pos + separator.size();
    }
    if (start < text.size()) out.push_back(text.substr(start));
    return out;
}

namespace {

// Full-width digits, comma and space to their ASCII forms; spaces dropped.
std::string half_width_lengths(const std::string& lengths) {
    std::string out;
    for (const auto& ch : split_characters(lengths)) {
        if (ch == " " || ch == "\xE3\x80\x80") continue;               // U+3000
        if (ch == "\xEF\xBC\x8C") { out += ','; continue; }             // U+FF0C
        if (ch.size() == 3 && static_cast<unsigned char>(ch[0]) == 0xEF &&
            static_cast<unsigned char>(ch[1]) == 0xBC) {
            const auto c = static_cast<unsigned char>(ch[2]);
            if (c >= 0x90 && c <= 0x99) { out += char('0' + (c - 0x90)); continue; }
        }
        out += ch;
    }
    return out;
}

} // namespace

std::string segment_text(const std::string& text, const std::string& lengths, std::string& separator,
                         int keep_separator) {
    const std::string sep = (keep_separator == 1 && !separator.empty()) ? separator : std::string(" ");
    separator = sep;
    const auto chars = split_characters(text);
    const auto pieces = split_at(half_width_lengths(lengths), ",");
    std::string out;
    std::size_t used = 0;
    bool built = false;
    for (std::size_t p = 0; p < pieces.size() && used < chars.size(); ++p) {
        if (built) out += sep;
        if (pieces[p].empty()) {
            built = true;
            continue;
        }
        char* end = nullptr;
        const long n = std::strtol(pieces[p].c_str(), &end, 10);
        if (n <= 0) {
            built = true;
            continue;
        }
        for (long k = 0; k < n && used < chars.size(); ++k) out += chars[used++];
        built = true;
    }
    if (!built) return text;
    if (used < chars.size()) {
        out += sep;
        for (; used < chars.size(); ++used) out += chars[used];
    }
    return out;
}

std::string format_gs1_text(const std::string& text, bool plain) {
    std::string result;
    std::string rest = text;
    while (true) {
        std::string ai;
        int length = -1, variable = 0;
        for (std::size_t n = 2; n <= 4 && n <= rest.size(); ++n) {
            int var = 0, index = 0;
            const int len = lookup_gs1_ai(rest.substr(0, n), var, index);
            if (len >= 0) {
                ai = rest.substr(0, n);
                length = len;
                variable = var;
                break;
            }
        }
        if (ai.empty()) {
            result += rest;
            break;
        }
        rest.erase(0, ai.size());
        std::size_t take = std::min<std::size_t>(static_cast<std::size_t>(length), rest.size());
        bool separator = false;
        if (variable) {
            // The encoder ends a variable-length element with FNC1 at a group separator.
            const auto gs = rest.find('\x1d');
            if (gs != std::string::npos && gs <= take) {
                take = gs;
                separator = true;
            }
        }
        const std::string data = rest.substr(0, take);
        rest.erase(0, take + (separator ? 1 : 0));
        result += "(" + ai + ")" + data;
        if (rest.empty()) break;
    }
    if (!result.empty() && result.back() == ')') {
        result.pop_back();
        const auto open = result.rfind('(');
        if (open != std::string::npos) result.erase(open, 1);
    }
    if (plain) {
        std::string out;
        for (char c : result)
            if (c != '(' && c != ')') out += c;
        result = out;
    }
    return result;
}

} // namespace kv
