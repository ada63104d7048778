#include "platform/text/numbers.h"

#include <algorithm>
#include <cstdio>

namespace kv::text {

std::string hundredths_as_decimal(double hundredths)
{
    if (!std::isfinite(hundredths))
        return "0.00";
    const double a = std::fabs(std::round(hundredths));
    const double whole = std::floor(a / 100.0);
    const int cents = static_cast<int>(a - whole * 100.0);
    char buf[400];
    std::snprintf(buf, sizeof buf, "%s%.0f.%02d", hundredths < 0 && a > 0 ? "-" : "", whole, cents);
    return buf;
}

std::string two_decimals(double value)
{
    if (!std::isfinite(value))
        return "0.00";
    // A decimal value like 12.345 lies a hair below its half in binary; a relative nudge
    // of one part in 10^12 puts it back where it was typed. It is held far below a
    // hundredth, so a large value keeps its digits.
    const double scaled = value * 100.0;
    const double nudge = std::min(std::fabs(scaled) * 1e-12, 1e-4);
    return hundredths_as_decimal(scaled + std::copysign(nudge, scaled));
}

} // namespace kv::text
