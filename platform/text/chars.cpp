/*
 * Walks UTF-8 text one code point at a time and builds counting, cutting and measuring on that
 * step. char_length_at returns at least 1 before the end of the text, so the loops that advance by
 * it finish even on damaged bytes. char_left and char_right turn character counts into byte
 * offsets through char_byte_offset. gbk_byte_length and join_words do without the walk: one
 * converts the text, the other looks at single bytes.
 */
#include "platform/text/chars.h"

#include "platform/text/encoding.h"

namespace kv::text {

std::size_t char_length_at(std::string_view text, std::size_t pos)
{
    if (pos >= text.size())
        return 0;
    const unsigned char c = static_cast<unsigned char>(text[pos]);
    std::size_t len;
    unsigned int cp;
    if (c < 0x80)
        return 1;
    // The lead byte gives the length and the top bits of the code point. For 中 (E4 B8 AD) len is 3
    // and cp goes from 0x4 through 0x138 to 0x4E2D.
    if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; }
    else return 1;
    // A sequence cut off by the end counts byte by byte, so E6 9D alone is two characters.
    if (pos + len > text.size())
        return 1;
    for (std::size_t k = 1; k < len; ++k) {
        const unsigned char d = static_cast<unsigned char>(text[pos + k]);
        if ((d & 0xC0) != 0x80)
            return 1;
        cp = (cp << 6) | (d & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are refused, as in is_valid_utf8. C0 80
    // therefore counts as two characters.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000)
        || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
        return 1;
    return len;
}

std::size_t char_count(std::string_view text)
{
    std::size_t n = 0;
    for (std::size_t pos = 0; pos < text.size(); pos += char_length_at(text, pos))
        ++n;
    return n;
}

std::size_t char_byte_offset(std::string_view text, std::size_t index)
{
    std::size_t pos = 0;
    // Steps over index - 1 characters, so index 0 and index 1 both give offset 0.
    for (std::size_t i = 1; i < index && pos < text.size(); ++i)
        pos += char_length_at(text, pos);
    return pos;
}

std::string char_left(std::string_view text, std::size_t count)
{
    if (count == 0)
        return {};
    // The cut falls where the next character starts: 3 characters of 条码AB end at byte 7.
    return std::string(text.substr(0, char_byte_offset(text, count + 1)));
}

std::string char_right(std::string_view text, std::size_t count)
{
    const std::size_t n = char_count(text);
    // Also keeps the unsigned n - count below from wrapping round.
    if (count >= n)
        return std::string(text);
    return std::string(text.substr(char_byte_offset(text, n - count + 1)));
}

std::vector<std::string> split_chars(std::string_view text)
{
    std::vector<std::string> out;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t len = char_length_at(text, pos);
        out.emplace_back(text.substr(pos, len));
        pos += len;
    }
    return out;
}

std::size_t column_width(std::string_view text)
{
    std::size_t w = 0;
    // The first byte alone decides, so a damaged byte of 0x80 or above takes two columns as well.
    for (std::size_t pos = 0; pos < text.size(); pos += char_length_at(text, pos))
        w += static_cast<unsigned char>(text[pos]) < 0x80 ? 1 : 2;
    return w;
}

std::string to_half_width(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t len = char_length_at(text, pos);
        const std::string_view ch = text.substr(pos, len);
        pos += len;
        // Every character changed here has three bytes, and a length of 3 means they are well
        // formed, so they can be decoded unchecked.
        if (len == 3) {
            const unsigned int cp = ((static_cast<unsigned char>(ch[0]) & 0x0F) << 12)
                | ((static_cast<unsigned char>(ch[1]) & 0x3F) << 6)
                | (static_cast<unsigned char>(ch[2]) & 0x3F);
            if (cp >= 0xFF01 && cp <= 0xFF5E) {
                // The full-width forms follow ASCII order at a fixed distance: 0xFF11 - 0xFEE0 is
                // 0x31, the digit 1.
                out += static_cast<char>(cp - 0xFEE0);
                continue;
            }
            if (cp == 0x3000) {
                out += ' ';
                continue;
            }
        }
        out += ch;
    }
    return out;
}

std::size_t gbk_byte_length(std::string_view text) { return utf8_to_gbk(text).size(); }

std::string join_words(std::initializer_list<std::string_view> pieces)
{
    auto alnum = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    };
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    std::string out;
    for (std::string_view piece : pieces) {
        // front() needs a non-empty piece. Skipping also lets the pieces on either side meet as
        // neighbours.
        if (piece.empty())
            continue;
        if (!out.empty()) {
            // Single bytes are enough: those of a non-ASCII character are 0x80 or above and never
            // pass alnum.
            const char left = out.back(), right = piece.front();
            if (alnum(left) && alnum(right) && !(digit(left) && digit(right)))
                out += ' ';
        }
        out += piece;
    }
    return out;
}

} // namespace kv::text
