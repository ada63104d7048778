/*
 * Reads numbers and group lengths out of variable texts and splits texts into groups. Both number
 * readers and the grouping rule go through half_width_text first, so full-width input needs no
 * handling of its own further on. segment_text takes each element of its rule through
 * read_whole_number, and so inherits its zero for text without digits and its upper limit. The
 * only state kept between calls is the C locale that read_number creates once.
 */
#include "vardata/core/text_steps.h"

#include "platform/text/chars.h"

#include <cerrno>
#include <clocale>
#include <locale.h>
#include <cstdlib>

namespace kv::vardata {

std::string half_width_text(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    // Working by whole characters keeps the bytes of a multi-byte character together; the four
    // forms below are matched before the general conversion gets them.
    for (const std::string& ch : text::split_chars(text)) {
        if (ch == "☆" || ch == "★")
            out += '*';
        else if (ch == "￥")
            out += '$';
        else if (ch == "￣")
            out += '~';
        else
            out += text::to_half_width(ch);
    }
    return out;
}

bool has_double_byte_chars(std::string_view text)
{
    // In UTF-8 every byte of a character outside ASCII has its top bit set, so bytes can be tested
    // without decoding. The cast matters where char is signed and such bytes are negative.
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    return false;
}

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

} // namespace

// A hand-written scan first finds how far the number reaches, and only that piece is converted.
double read_number(std::string_view raw)
{
    const std::string s = half_width_text(raw);
    std::size_t i = 0;
    while (i < s.size() && is_blank(s[i]))
        ++i;
    const std::size_t start = i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    std::size_t digits = 0;
    while (i < s.size() && is_digit(s[i]))
        ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && is_digit(s[i]))
            ++i, ++digits;
    }
    // A lone sign or point ends here, so "-" and "." read as 0.
    if (digits == 0)
        return 0.0;
    // The exponent is scanned with a second index and accepted only if a digit follows, so "1e"
    // and "1e+" read as 1.
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            ++j;
        if (j < s.size() && is_digit(s[j])) {
            while (j < s.size() && is_digit(s[j]))
                ++j;
            i = j;
        }
    }
    // Only the checked prefix reaches strtod, so "inf", "nan" and hex forms never do;
    // it reads in the C locale, so the point is a point whatever LC_NUMERIC says.
    static const locale_t c_locale = ::newlocale(LC_ALL_MASK, "C", locale_t(0));
    // The copy ends where the scan stopped: "0x10" is handed over as "0".
    const std::string prefix = s.substr(start, i - start);
    errno = 0;
    const double v = ::strtod_l(prefix.c_str(), nullptr, c_locale);
    return v;
}

long long read_whole_number(std::string_view raw)
{
    const std::string s = half_width_text(raw);
    std::size_t i = 0;
    while (i < s.size() && is_blank(s[i]))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    // Longer numbers stop at 10^18: far beyond any length or group a text can use.
    long long v = 0;
    // Below 10^17 one more digit gives at most 10^18 - 1. From there on the value becomes 10^18
    // and stays there, so neither the product nor the negation can overflow.
    constexpr long long kLimit = 1000000000000000000LL;
    while (i < s.size() && is_digit(s[i])) {
        v = v < kLimit / 10 ? v * 10 + (s[i] - '0') : kLimit;
        ++i;
    }
    return negative ? -v : v;
}

std::string segment_text(const std::string& text, const std::string& rule, std::string& separator, int keep_separator)
{
    // The choice is copied before the caller's string is overwritten.
    const std::string sep = (keep_separator == 1 && !separator.empty()) ? separator : std::string(" ");
    separator = sep;
    std::string normalised;
    for (char c : half_width_text(rule))
        if (c != ' ')
            normalised += c;
    // Elements: an empty rule has none; a trailing comma adds none.
    std::vector<std::string> elements;
    // The rule "2,,2" gives three elements, the middle one empty; "," gives a single empty one.
    if (!normalised.empty()) {
        std::size_t start = 0;
        while (true) {
            const std::size_t comma = normalised.find(',', start);
            if (comma == std::string::npos) {
                if (start < normalised.size())
                    elements.push_back(normalised.substr(start));
                break;
            }
            elements.push_back(normalised.substr(start, comma - start));
            start = comma + 1;
        }
    }
    const std::vector<std::string> chars = text::split_chars(text);
    std::size_t used = 0;
    std::string result;
    for (std::size_t e = 0; e < elements.size(); ++e) {
        // The last group adds no separator, since the remainder brings its own: "2,2" on "ABCDEF"
        // builds "AB-CD", then "-EF".
        const bool last = e + 1 == elements.size();
        if (elements[e].empty()) {
            result += sep;
            continue;
        }
        const long long n = read_whole_number(elements[e]);
        // A zero or negative length takes nothing, and a huge one stops when the characters run
        // out.
        for (long long k = 0; k < n && used < chars.size(); ++k)
            result += chars[used++];
        if (!last)
            result += sep;
    }
    // Reached with an empty rule, or with a single element that took nothing, such as "x".
    if (result.empty())
        return text;
    if (used < chars.size()) {
        result += sep;
        for (; used < chars.size(); ++used)
            result += chars[used];
    }
    return result;
}

} // namespace kv::vardata
