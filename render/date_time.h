#pragma once
// Date and time texts of date and time objects, from the injectable clock.

#include "render/clock.h"

#include <string>

namespace kv::render {

// Today plus day_offset days in date format code 0..43; "" for other codes.
std::string format_date_text(int code, int day_offset);
// Now plus minute_offset minutes in time format code 0..9; "" for other codes.
std::string format_time_text(int code, int minute_offset);

// The same on a given moment (used by the two above and by tests).
std::string format_date_at(const LocalDateTime& now, int code, int day_offset);
std::string format_time_at(const LocalDateTime& now, int code, int minute_offset);

} // namespace kv::render
