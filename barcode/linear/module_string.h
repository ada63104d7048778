#pragma once

#include <string>

namespace kv {

// Helpers for building module strings: "0"-"3" a space of 1-4 units, "5"-"8" a
// bar of 1-4 units, "A"-"D" a short bar.
namespace module_string {

inline char space(int units) { return static_cast<char>('0' + units - 1); }
inline char bar(int units) { return static_cast<char>('5' + units - 1); }

// Appends elements of alternating colour from a text of widths ("211214"),
// the first of the given colour.
inline void append_widths(std::string& out, const char* widths, bool bar_first) {
    bool is_bar = bar_first;
    for (const char* p = widths; *p; ++p) {
        int w = *p - '0';
        out += is_bar ? bar(w) : space(w);
        is_bar = !is_bar;
    }
}

// Appends elements from a wide/narrow pattern ("1" wide, "0" narrow).
inline void append_wide_narrow(std::string& out, const char* pattern, bool bar_first) {
    bool is_bar = bar_first;
    for (const char* p = pattern; *p; ++p) {
        int w = (*p == '1') ? 2 : 1;
        out += is_bar ? bar(w) : space(w);
        is_bar = !is_bar;
    }
}

}  // namespace module_string

}  // namespace kv
