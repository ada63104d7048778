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

namespace {

// A decimal value like 12.345 lies a hair below its half in binary; a relative nudge
// of one part in 10^12 puts it back where it was typed. It is held far below the last
// place, so a large value keeps its digits.
double as_typed(double scaled)
{
    const double nudge = std::min(std::fabs(scaled) * 1e-12, 1e-4);
    return scaled + std::copysign(nudge, scaled);
}

} // namespace

std::string two_decimals(double value)
{
    if (!std::isfinite(value))
        return "0.00";
    return hundredths_as_decimal(as_typed(value * 100.0));
}

double round_as_typed(double value, int decimals)
{
    if (!std::isfinite(value))
        return value;
    const double f = std::pow(10.0, std::clamp(decimals, 0, 6));
    const double r = std::round(as_typed(value * f)) / f;
    return std::isfinite(r) ? r : value;
}

double nudged_half_away_units(double magnitude, int places)
{
    const double m = std::fabs(magnitude) * std::pow(10.0, places) + 1e-12;
    double whole = std::floor(m);
    if (m - whole >= 0.5)
        whole += 1.0;
    return whole;
}

double round_nudged_half_away(double value, int places)
{
    if (!std::isfinite(value))
        return value;
    const double r = nudged_half_away_units(value, places) / std::pow(10.0, places);
    return value < 0 ? -r : r;
}

double round_half_away_to_places(double value, int places)
{
    const double f = std::pow(10.0, places);
    return std::round(value * f) / f;
}

} // namespace kv::text
