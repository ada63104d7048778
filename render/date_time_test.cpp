#include "render/date_time.h"

#include <gtest/gtest.h>

using namespace kv::render;

namespace {
struct FixedClock {
    explicit FixedClock(LocalDateTime t) { set_clock_source([t] { return t; }); }
    ~FixedClock() { set_clock_source({}); }
};
} // namespace

TEST(DateText, EveryCodeOnSundayFifthJanuary2014)
{
    FixedClock clock({2014, 1, 5, 14, 5, 7});
    const char* want[44] = {
        "2014-01-05", "2014.01.05", "01,05,2014", "20140105", "01-05-14", "05-01-14", "01/05/14",
        "05/01/14", "01.05.14", "05.01.14", "010514", "050114", "2014-01", "01-2014", "201401",
        "012014", "14-01", "01-14", "14/01", "01/14", "2014", "1", "Sunday",
        "Sunday, January 05, 2014", "January 5, 2014", "5-Jan-14", "Jan. 5, 14", "5 January 2014",
        "January 14", "Jan-14", "01-05", "05-01", "01/05", "05/01", "01.05", "05.01", "01", "1401",
        "201401", "2014年1月5日", "星期日", "2014年1月", "2014年", "1月"};
    for (int code = 0; code < 44; ++code)
        EXPECT_EQ(format_date_text(code, 0), want[code]) << code;
    EXPECT_EQ(format_date_text(44, 0), "");
    EXPECT_EQ(format_date_text(-1, 0), "");
}

TEST(DateText, OffsetsAndWeeks)
{
    struct Case { LocalDateTime now; int code; int offset; const char* want; };
    const Case cases[] = {
        {{2014, 1, 3}, 20, -5, "2013"},
        {{2014, 1, 3}, 0, -5, "2013-12-29"},
        {{2014, 1, 7}, 36, 0, "01"},
        {{2014, 1, 8}, 36, 0, "02"},
        {{2014, 12, 31}, 36, 0, "53"},
        {{2015, 12, 31}, 36, 0, "53"},
        {{2016, 12, 30}, 36, 0, "53"}, // leap year: (365 - 1) div 7 + 1
        {{2016, 2, 28}, 0, 1, "2016-02-29"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(format_date_at(c.now, c.code, c.offset), c.want) << c.want;
}

TEST(TimeText, TwelveHourClock)
{
    struct Case { int h, m, s, code, offset; const char* want; };
    const Case cases[] = {
        {14, 5, 7, 0, 0, "14:05:07"},
        {14, 5, 7, 1, 0, "14:05"},
        {14, 5, 7, 2, 0, "PM 2:05:07"},
        {14, 5, 7, 3, 0, "PM 2:05"},
        {14, 5, 7, 4, 0, "14时5分7秒"},
        {14, 5, 7, 5, 0, "14时05分"},
        {14, 5, 7, 6, 0, "下午 14:05:07"},
        {14, 5, 7, 7, 0, "下午 14:05"},
        {14, 5, 7, 8, 0, "下午 2:05:07"},
        {14, 5, 7, 9, 0, "下午 2:05"},
        {9, 5, 7, 3, 0, "AM 9:05"},
        {9, 5, 7, 9, 0, "上午 9:05"},
        // Noon is afternoon, midnight is 12 AM.
        {12, 30, 0, 2, 0, "PM 12:30:00"},
        {12, 30, 0, 3, 0, "PM 12:30"},
        {12, 30, 0, 8, 0, "下午 12:30:00"},
        {12, 30, 0, 9, 0, "下午 12:30"},
        {0, 30, 0, 3, 0, "AM 12:30"},
        {0, 30, 0, 9, 0, "上午 12:30"},
        {0, 30, 0, 1, 0, "0:30"},
        {14, 0, 0, 4, 0, "14时"},
        {14, 0, 5, 4, 0, "14时0分5秒"},
        {0, 0, 0, 4, 0, ""},
        {23, 0, 0, 1, 90, "0:30"},
        {0, 10, 0, 1, -20, "23:50"},
        {1, 0, 0, 10, 0, ""},
        {1, 0, 0, -1, 0, ""},
    };
    for (const auto& c : cases) {
        FixedClock clock({2014, 1, 5, c.h, c.m, c.s});
        EXPECT_EQ(format_time_text(c.code, c.offset), c.want) << c.h << ":" << c.m << " code " << c.code;
    }
}
