#pragma once
// Reading and writing the numbers of the property boxes. A box reads as the leading
// decimal number of its text: full-width characters count as their ASCII forms, leading
// blanks are skipped, then an optional sign, digits with at most one decimal point and an
// optional exponent. No hex, no inf, no nan: a text without such a number reads 0, and so
// does a number too large for a double.

#include "platform/text/numbers.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kv::panels {

// Full-width ASCII forms (U+FF01..U+FF5E) and the ideographic blank to ASCII.
std::string half_width(std::string_view text);

double read_number(std::string_view text);
// The text with every blank (half- and full-width) and every lowercase "m" removed first:
// the position and nudge boxes, which show a unit.
double read_position_number(std::string_view text);
// Truncated toward zero into the int32 range (stored whole numbers).
int32_t truncate_to_int(double value);

// Exactly two decimals, halves away from zero, no thousands separators.
inline std::string format_two_decimals(double value) { return text::two_decimals(value); }
// Label units (0.01 mm) as millimetres with two decimals, rounded from the units
// themselves so that 1234.5 shows 12.35.
std::string format_units_as_mm(double label_units);
// The position format: two decimals and " mm".
std::string format_position(double label_units);
// A float32 with at most 6 significant digits, a double with at most 13; no trailing
// zeros, no trailing point.
std::string format_float(float value);
std::string format_double(double value);

} // namespace kv::panels
