/*
 * Converts between numbers and text: two functions print doubles, and two parse text, refusing it
 * when anything but spaces or tabs follows the number and writing their output parameter only on
 * success.
 */
#include "platform/ado/result.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kv::ado {

std::string integral_text(double v)
{
    // Below 1e21 a whole value has at most 21 digits, so with its sign it fits the buffer.
    if (!std::isfinite(v) || v != std::trunc(v) || std::fabs(v) >= 1e21)
        return {};
    if (v == 0.0)
        return "0";  // also for -0
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0f", v);
    return buf;
}

std::string format_g(double v, int digits)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    return buf;
}

bool parse_number(const std::string& text, double& out)
{
    const char* s = text.c_str();
    while (*s == ' ' || *s == '\t')
        ++s;
    if (*s == 0)
        return false;
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(s, &end);
    if (end == s)
        return false;
    while (*end == ' ' || *end == '\t')
        ++end;
    // An overflow such as "1e999" comes back from strtod as infinity and is refused here, as are
    // "inf" and "nan".
    if (*end != 0 || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

bool parse_int64(const std::string& text, int64_t& out)
{
    const char* s = text.c_str();
    while (*s == ' ' || *s == '\t')
        ++s;
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(s, &end, 10);
    // With no digits before the point, as in ".5", strtoll takes nothing and the text is refused,
    // while "12.9" gives 12.
    if (end == s || errno == ERANGE)
        return false;
    // A fraction after the whole part is truncated away.
    if (*end == '.') {
        ++end;
        while (*end >= '0' && *end <= '9')
            ++end;
    }
    while (*end == ' ' || *end == '\t')
        ++end;
    if (*end != 0)
        return false;
    out = v;
    return true;
}

} // namespace kv::ado
