#pragma once
// Rounding, and the text of every size a user reads or types: one rule for all of
// them, so a length shows the same wherever it is written.

#include <cmath>
#include <limits>
#include <string>

namespace kv::text {

// The nearest whole number, halves away from zero, held to the int range; 0 for a
// value that is not finite. Inline: every coordinate of every drawing call passes
// through it.
inline int round_half_away(double v)
{
    if (!std::isfinite(v))
        return 0;
    const double r = std::round(v);
    if (r >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (r <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(r);
}

// Toward zero, held to +-2e9 so that a coordinate plus a length still fits an int;
// 0 for a value that is not finite. Within that range it is the plain cast.
inline int trunc_i(double v)
{
    if (!std::isfinite(v))
        return 0;
    if (v > 2e9)
        return 2000000000;
    if (v < -2e9)
        return -2000000000;
    return static_cast<int>(std::trunc(v));
}

// The nearest whole number, halves toward plus infinity (2.5 to 3, -2.5 to -2).
inline double round_half_up(double v) { return std::floor(v + 0.5); }

// As round_half_up, with 1e-9 added past the half: a pixel count a float's rounding
// holds a hair under its half (x.4999999999) still goes up.
inline double round_half_up_nudged(double v) { return std::floor(v + 0.5 + 1e-9); }

// Exactly two decimals, halves away from zero as the number was typed (0.125 and
// 1.005 go up), no thousands separator, never "-0.00"; "0.00" for a value that is
// not finite.
std::string two_decimals(double value);

// The value to `decimals` places (0 to 6) by the rule two_decimals shows it with:
// halves away from zero as the number was typed. A value that is not finite is
// returned as it is, for the caller's own check.
double round_as_typed(double value, int decimals);

// |value| scaled by 10^places, with 1e-12 added, rounded to a whole count halves away:
// the count of units of the last place (a value already a hair under a half, as 2.675
// is held, goes up).
double nudged_half_away_units(double magnitude, int places);
// The value to `places` places (negative: tens, hundreds, ...) by nudged_half_away_units,
// with the value's sign. A value that is not finite is returned as it is.
double round_nudged_half_away(double value, int places);

// The value to `places` places: the value times 10^places, as the double product comes
// out, rounded halves away from zero. No nudge, so 1.005 (a product a hair under 100.5)
// goes down to 1.00, while 1.115 (a product that rounds to 111.5) goes up to 1.12.
double round_half_away_to_places(double value, int places);

// A count of hundredths as the same text: rounded half away to a whole count first,
// so 1234.5 shows 12.35.
std::string hundredths_as_decimal(double hundredths);

} // namespace kv::text
