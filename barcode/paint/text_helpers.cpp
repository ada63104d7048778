#include "barcode/paint/text_helpers.h"

#include "barcode/paint/linear_services.h"
#include "vardata/core/text_steps.h"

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

std::string segment_text(const std::string& text, const std::string& lengths, std::string& separator,
                         int keep_separator) {
    return vardata::segment_text(text, lengths, separator, keep_separator);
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
