/*
 * Cuts UTF-8 texts into characters to count, slice, reverse, wrap and split them, and does the
 * small sums for placing a text. Every walk over characters advances by char_length_at, so
 * counting, slicing and wrapping agree on where a character starts, even in a broken text. Only
 * rotated_text_origin touches shared state: it leaves its answer in g_text_origin.
 */
#include "render/text_chars.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace kv::render {

TextOrigin g_text_origin;

std::size_t char_length_at(std::string_view text, std::size_t pos)
{
    // The one case that gives 0. A loop that advances by the result must test pos < size first, or
    // it would never end.
    if (pos >= text.size())
        return 0;
    const auto lead = static_cast<unsigned char>(text[pos]);
    std::size_t len = 1;
    if (lead >= 0xF0 && lead <= 0xF4)
        len = 4;
    else if (lead >= 0xE0)
        len = 3;
    else if (lead >= 0xC2 && lead <= 0xDF)
        len = 2;
    // Tested before the loop below, so that text[pos + i] stays inside: E4 B8 at the end of a text
    // has 0 + 3 > 2 and counts as a single byte.
    if (len == 1 || pos + len > text.size())
        return 1;
    for (std::size_t i = 1; i < len; ++i) {
        // A following byte must look like 10xxxxxx. Otherwise only the lead byte is taken, so the
        // "A" in E4 41 stays a character of its own.
        if ((static_cast<unsigned char>(text[pos + i]) & 0xC0) != 0x80)
            return 1;
    }
    return len;
}

int mbcs_char_count(std::string_view text)
{
    // A long value is mostly ASCII: eight bytes at a time where none starts a sequence.
    constexpr std::uint64_t high_bits = 0x8080808080808080ULL;
    int n = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (pos + 8 <= text.size()) {
            std::uint64_t eight;
            std::memcpy(&eight, text.data() + pos, 8);
            // The mask is the same in each byte, so the machine's byte order does not matter. A
            // block with a non-ASCII byte advances by one character, then eight bytes are tried
            // again.
            if ((eight & high_bits) == 0) {
                n += 8;
                pos += 8;
                continue;
            }
        }
        pos += char_length_at(text, pos);
        ++n;
    }
    return n;
}

std::string mbcs_mid(std::string_view text, int first, int count)
{
    std::string out;
    int number = 0;
    int taken = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t len = char_length_at(text, pos);
        ++number;
        // Numbers start at 1, so a `first` of 0 or less acts like 1.
        if (number >= first) {
            if (count > 0 && taken >= count)
                break;
            out.append(text.substr(pos, len));
            ++taken;
        }
        pos += len;
    }
    return out;
}

std::string mirror_text_lines(std::string_view text)
{
    std::string out;
    std::size_t start = 0;
    while (true) {
        // A lone CR or LF is no separator and is reversed along with the other characters.
        const std::size_t end = text.find("\r\n", start);
        const std::string_view line =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        std::vector<std::string_view> chars;
        for (std::size_t pos = 0; pos < line.size();) {
            const std::size_t len = char_length_at(line, pos);
            chars.push_back(line.substr(pos, len));
            pos += len;
        }
        for (auto it = chars.rbegin(); it != chars.rend(); ++it)
            out.append(*it);
        if (end == std::string_view::npos)
            break;
        out.append("\r\n");
        start = end + 2;
    }
    return out;
}

std::size_t fit_prefix_length(std::string_view text, int columns)
{
    double used = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        // CR may push `used` past the limit, yet a following LF is still taken: "abcd\r\n" at 4
        // columns gives 6.
        if (c == '\r') {
            used += 1;
            ++pos;
            continue;
        }
        if (c == '\n')
            return pos + 1;
        const std::size_t len = char_length_at(text, pos);
        const int width = static_cast<unsigned char>(c) < 0x80 ? 1 : 2;
        // Breaking at the first character gives 0, so a caller that cuts in a loop must advance by
        // itself then.
        if (used + width - columns > 1e-7)
            break;
        used += width;
        pos += len;
    }
    return pos;
}

void strip_line_breaks(std::string& text)
{
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
}

std::vector<std::string> split_text_lines(std::string_view text)
{
    std::string_view sep;
    // One separator serves the whole text: "a\r\nb\nc" becomes "a" and "b\nc".
    if (text.find("\r\n") != std::string_view::npos)
        sep = "\r\n";
    else if (text.find('\n') != std::string_view::npos)
        sep = "\n";
    else
        return {std::string(text)};
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(sep, start);
        // A separator at the end leaves a last empty part.
        if (end == std::string_view::npos) {
            parts.emplace_back(text.substr(start));
            break;
        }
        parts.emplace_back(text.substr(start, end - start));
        start = end + sep.size();
    }
    return parts;
}

void rotated_text_origin(int x1, int y1, int x2, int y2, int angle)
{
    // Angles are tenths of a degree and must match exactly: 3600 or -900 keeps the previous
    // origin. Negating y turns y-down into y-up.
    switch (angle) {
    case 0: g_text_origin = {x1, -y1}; break;
    case 900: g_text_origin = {x2, -y1}; break;
    case 1800: g_text_origin = {x2, -y2}; break;
    case 2700: g_text_origin = {x1, -y2}; break;
    default: break;
    }
}

int spacing_to_fit(int target, int whole_width, int spacing, int chars)
{
    if (chars < 2)
        return 0;
    // Negative when the text is too wide: target 700, whole 800, spacing 10, five characters give
    // -140 / 4 = -35, and 800 + 4 * (10 - 35) = 700.
    return round_half_away(static_cast<double>(target - whole_width - spacing * (chars - 1)) / (chars - 1));
}

} // namespace kv::render
