/*
 * Turns text typed into number boxes into values and values back into text. Reading first folds
 * full-width characters to ASCII, then converts the longest numeric prefix; input without a number
 * gives 0 instead of an error, so callers cannot tell it from a typed zero. Writing either treats
 * the value as hundredths of a millimetre or prints a fixed count of significant digits without
 * trailing zeros. The functions keep no state between calls.
 */
#include "panels/numbers.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace kv::panels {

// Works on UTF-8 bytes: a recognised three-byte sequence becomes one ASCII character, and
// everything else, a cut-off sequence at the end included, is copied byte by byte.
std::string half_width(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // U+3000 ideographic space: E3 80 80; U+FF01..U+FF5E: EF BC 81..EF BD 9E.
        if (c == 0xE3 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
            static_cast<unsigned char>(text[i + 2]) == 0x80) {
            out.push_back(' ');
            i += 3;
            continue;
        }
        if (c == 0xEF && i + 2 < text.size()) {
            const auto b1 = static_cast<unsigned char>(text[i + 1]);
            const auto b2 = static_cast<unsigned char>(text[i + 2]);
            int code = -1;
            if (b1 == 0xBC && b2 >= 0x81 && b2 <= 0xBF)
                code = 0xFF00 + (b2 - 0x80);
            else if (b1 == 0xBD && b2 >= 0x80 && b2 <= 0x9E)
                code = 0xFF40 + (b2 - 0x80);
            if (code >= 0xFF01 && code <= 0xFF5E) {
                // Full-width forms run in ASCII order from U+FF01 for '!'. Full-width zero is EF
                // BC 90, so code is 0xFF10 and the result 0x30, '0'.
                out.push_back(static_cast<char>(code - 0xFF01 + 0x21));
                i += 3;
                continue;
            }
        }
        out.push_back(text[i]);
        ++i;
    }
    return out;
}

// Text after the number is ignored, so "12.5mm" gives 12.5; a lone sign or point has no digits and
// gives 0.
double read_number(std::string_view raw)
{
    const std::string text = half_width(raw);
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n'))
        ++i;
    const std::size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::size_t digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        ++i;
        ++digits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return 0.0;
    std::size_t end = i;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        const std::size_t exp_start = j;
        while (j < text.size() && text[j] >= '0' && text[j] <= '9')
            ++j;
        // An exponent counts when at least one digit follows it: "2e3" is 2000, while "5e+" is
        // read as 5.
        if (j > exp_start)
            end = j;
    }
    // Only the matched characters are converted, so hex, inf or nan never are; from_chars
    // reads the point whatever the locale's decimal separator.
    std::size_t from = start;
    // from_chars accepts a leading minus but not a plus, so the plus is stepped over.
    if (from < end && text[from] == '+')
        ++from;
    double v = 0.0;
    const auto r = std::from_chars(text.data() + from, text.data() + end, v);
    if (r.ec == std::errc::result_out_of_range)
        return 0.0;
    return std::isfinite(v) ? v : 0.0;
}

double read_position_number(std::string_view raw)
{
    const std::string text = half_width(raw);
    std::string kept;
    for (char c : text)
        if (c != ' ' && c != 'm')
            kept.push_back(c);
    return read_number(kept);
}

int32_t truncate_to_int(double value)
{
    if (!std::isfinite(value))
        return 0;
    const double t = std::trunc(value);
    // Clamped before the cast, because converting a double outside the int32_t range is undefined
    // behaviour.
    if (t >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (t <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(t);
}

std::string format_units_as_mm(double label_units) { return text::hundredths_as_decimal(label_units); }

std::string format_position(double label_units) { return format_units_as_mm(label_units) + " mm"; }

namespace {

std::string trimmed_g(double value, int digits)
{
    if (!std::isfinite(value))
        return "0";
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, digits);
    std::string s(buf, r.ptr);
    // The exponent is split off so that trimming cannot eat its zeros: "1e+10" must not lose the
    // last one.
    const std::size_t e = s.find_first_of("eE");
    std::string mantissa = e == std::string::npos ? s : s.substr(0, e);
    const std::string exponent = e == std::string::npos ? "" : s.substr(e);
    // Zeros are trimmed only after a point; "100" has none and stays whole.
    if (mantissa.find('.') != std::string::npos) {
        while (!mantissa.empty() && mantissa.back() == '0')
            mantissa.pop_back();
        if (!mantissa.empty() && mantissa.back() == '.')
            mantissa.pop_back();
    }
    if (mantissa == "-0")
        mantissa.erase(0, 1);
    return mantissa + exponent;
}

} // namespace

// Six digits hide the error of widening a float: 0.1f prints as "0.1". Larger values lose digits,
// so 1234567 becomes "1.23457e+06".
std::string format_float(float value) { return trimmed_g(static_cast<double>(value), 6); }
// Thirteen digits drop the usual rounding noise: 0.1 + 0.2 prints as "0.3".
std::string format_double(double value) { return trimmed_g(value, 13); }

} // namespace kv::panels
