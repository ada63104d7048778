/*
 * Converts text between UTF-16 and UTF-8. Raw bytes in either byte order are first assembled into
 * 16-bit units, then go through the same encoder as units passed in directly. That encoder refuses
 * the whole input at the first unpaired surrogate, while the opposite direction puts U+FFFD in
 * place of a sequence it rejects and carries on.
 */
#include "platform/ado/utf16.h"

#include <vector>

namespace kv::ado {

std::optional<std::string> utf16_units_to_utf8(const char16_t* units, size_t count)
{
    // Two passes: the exact length (and whether the pairs are whole), then the
    // bytes written in place, so a long value is not grown a byte at a time.
    size_t ascii = 0;  // most values are plain ASCII: their run is counted and copied in tight loops
    while (ascii < count && units[ascii] < 0x80)
        ++ascii;
    size_t bytes = ascii;
    for (size_t i = ascii; i < count; ++i) {
        const char32_t u = units[i];
        if (u < 0x80) {
            bytes += 1;
        } else if (u < 0x800) {
            bytes += 2;
        } else if (u >= 0xD800 && u <= 0xDBFF) {
            // The bound is tested first, so a high half in the last position is refused without
            // reading past the units.
            if (i + 1 >= count || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF)
                return std::nullopt;
            bytes += 4;
            ++i;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            return std::nullopt;
        } else {
            bytes += 3;
        }
    }
    // The writes below are unchecked, so both passes must agree on the bytes each unit takes.
    std::string out(bytes, '\0');
    char* o = out.data();
    for (size_t i = 0; i < ascii; ++i)
        *o++ = char(units[i]);
    for (size_t i = ascii; i < count; ++i) {
        char32_t cp = units[i];
        if (cp < 0x80) {
            *o++ = char(cp);
            continue;
        }
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            // The counting pass has proved that the low half exists. D83D DE00 gives 0x10000 +
            // 0xF400 + 0x200 = 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00);
            ++i;
        }
        if (cp < 0x800) {
            *o++ = char(0xC0 | (cp >> 6));
        } else if (cp < 0x10000) {
            *o++ = char(0xE0 | (cp >> 12));
            *o++ = char(0x80 | ((cp >> 6) & 0x3F));
        } else {
            *o++ = char(0xF0 | (cp >> 18));
            *o++ = char(0x80 | ((cp >> 12) & 0x3F));
            *o++ = char(0x80 | ((cp >> 6) & 0x3F));
        }
        *o++ = char(0x80 | (cp & 0x3F));
    }
    return out;
}

std::optional<std::string> utf16_to_utf8(std::string_view bytes, bool big_endian)
{
    // Empty input passes and gives an empty string, not nullopt.
    if (bytes.size() % 2 != 0)
        return std::nullopt;
    std::vector<char16_t> units(bytes.size() / 2);
    for (size_t i = 0; i < units.size(); ++i) {
        const auto a = static_cast<unsigned char>(bytes[2 * i]);
        const auto b = static_cast<unsigned char>(bytes[2 * i + 1]);
        units[i] = big_endian ? char16_t((a << 8) | b) : char16_t((b << 8) | a);
    }
    return utf16_units_to_utf8(units.data(), units.size());
}

std::u16string utf8_to_utf16(std::string_view s)
{
    std::u16string out;
    // Enough for any input: no byte yields more than one unit, and a four-byte sequence yields
    // two.
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        char32_t cp = 0xFFFD;
        size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
        }
        if (len > 1) {
            bool ok = i + len <= s.size();
            // Keeps the lead byte's payload: mask 0x1F for two bytes, 0x0F for three, 0x07 for
            // four.
            char32_t v = c & (0x7F >> len);
            for (size_t k = 1; ok && k < len; ++k) {
                const auto cc = static_cast<unsigned char>(s[i + k]);
                if ((cc & 0xC0) != 0x80)
                    ok = false;
                else
                    v = (v << 6) | (cc & 0x3F);
            }
            // On failure only the lead byte is consumed, so decoding resumes at the next one: E6
            // A0 41 gives U+FFFD, U+FFFD, 'A'.
            if (ok && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF))
                cp = v;
            else
                len = 1;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(char16_t(cp));
        }
        i += len;
    }
    return out;
}

} // namespace kv::ado
