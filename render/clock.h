#pragma once
// The one source of "now" for date and time texts, replaceable so tests can fix it.

#include <functional>

namespace kv::render {

struct LocalDateTime {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    int hour = 0;   // 0..23
    int minute = 0;
    int second = 0;
};

using ClockSource = std::function<LocalDateTime()>;

// The local system clock.
LocalDateTime system_local_now();

// Replaces the clock; an empty function restores the system clock.
void set_clock_source(ClockSource source);

// Reads the current clock once.
LocalDateTime clock_now();

} // namespace kv::render
