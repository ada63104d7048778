#pragma once
// Character steps only the tests take: a cut by character places, the characters
// reversed, and the GBK columns of a character and of a start of the text.

#include "platform/text/chars.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kv::text::testing {

// `count` characters from the 1-based character `first` on; count <= 0 takes all
// to the end. A first below 1 starts at the first character.
inline std::string char_mid(std::string_view text, long first, long count = 0)
{
    if (first < 1)
        first = 1;
    const std::size_t start = char_byte_offset(text, static_cast<std::size_t>(first));
    if (count <= 0)
        return std::string(text.substr(start));
    std::size_t end = start;
    for (long i = 0; i < count && end < text.size(); ++i)
        end += char_length_at(text, end);
    return std::string(text.substr(start, end - start));
}

// The characters in reverse order, each kept whole.
inline std::string reverse_chars(std::string_view text)
{
    std::vector<std::string> chars = split_chars(text);
    std::string out;
    out.reserve(text.size());
    for (auto it = chars.rbegin(); it != chars.rend(); ++it)
        out += *it;
    return out;
}

// Columns of one character: 1 for ASCII, 2 for anything else.
inline int char_columns(std::string_view character)
{
    return (!character.empty() && static_cast<unsigned char>(character[0]) < 0x80) ? 1 : 2;
}

// Byte length of the longest start of the text that fits in `columns`, never
// splitting a character.
inline std::size_t fit_columns(std::string_view text, std::size_t columns)
{
    std::size_t pos = 0, used = 0;
    while (pos < text.size()) {
        const std::size_t cols = static_cast<unsigned char>(text[pos]) < 0x80 ? 1 : 2;
        if (used + cols > columns)
            break;
        used += cols;
        pos += char_length_at(text, pos);
    }
    return pos;
}

}  // namespace kv::text::testing
