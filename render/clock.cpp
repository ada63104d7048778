/*
 * Keeps one replaceable function object for the whole process and asks it for the time, falling
 * back to the system clock while it is empty.
 */
#include "render/clock.h"

#include <ctime>

namespace kv::render {

namespace {
ClockSource& source()
{
    static ClockSource s;
    return s;
}
} // namespace

LocalDateTime system_local_now()
{
    const std::time_t t = std::time(nullptr);
    // tm counts years from 1900 and months from 0.
    std::tm tm{};
    localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

void set_clock_source(ClockSource s)
{
    source() = std::move(s);
}

LocalDateTime clock_now()
{
    return source() ? source()() : system_local_now();
}

} // namespace kv::render
