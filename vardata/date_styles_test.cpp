// The style combos' samples and the printed texts come from one formatter.

#include "vardata/date_styles.h"

#include "render/clock.h"
#include "render/date_time.h"

#include <gtest/gtest.h>

namespace kv::vardata {
namespace {

// The afternoon hour tells 12-hour from 24-hour styles, and the one-digit month, day, minute and
// second show which styles pad with a zero.
const render::LocalDateTime kSunday{2023, 3, 5, 14, 7, 9};

TEST(DateStyles, SamplesAreThePrintedTextsOnTheSameMoment)
{
    // format_date_text and format_time_text take no moment and read the clock, so the clock is
    // fixed to the moment given to the sample functions.
    render::set_clock_source([] { return kSunday; });
    const std::vector<std::string> dates = date_style_samples(kSunday, 0);
    // Asserted, not just expected, because the loop below indexes up to 43.
    ASSERT_EQ(dates.size(), 44u);
    for (int style = 0; style < 44; ++style) {
        const std::string printed = render::format_date_text(style, 0);
        if (style >= 36 && style <= 38)
            EXPECT_EQ(dates[static_cast<std::size_t>(style)], printed + " (01-54 Week of year)") << style;
        else
            EXPECT_EQ(dates[static_cast<std::size_t>(style)], printed) << style;
    }
    const std::vector<std::string> times = time_style_samples(kSunday, 0);
    ASSERT_EQ(times.size(), 10u);
    for (int style = 0; style < 10; ++style)
        EXPECT_EQ(times[static_cast<std::size_t>(style)], render::format_time_text(style, 0)) << style;
    // The clock source is shared by the whole program, so the fixed one is taken out again for
    // later tests.
    render::set_clock_source({});
}

TEST(DateStyles, TheTablesOnTheExampleDate)
{
    // The list is in style order, and the position is the style number. Week 10 comes from weeks
    // that start on Sunday: 1 January 2023 was a Sunday, so 5 March, day 64, opens the tenth week.
    const char* dates[44] = {"2023-03-05", "2023.03.05", "03,05,2023", "20230305", "03-05-23", "05-03-23",
                             "03/05/23", "05/03/23", "03.05.23", "05.03.23", "030523", "050323", "2023-03",
                             "03-2023", "202303", "032023", "23-03", "03-23", "23/03", "03/23", "2023", "3",
                             "Sunday", "Sunday, March 05, 2023", "March 5, 2023", "5-Mar-23", "Mar. 5, 23",
                             "5 March 2023", "March 23", "Mar-23", "03-05", "05-03", "03/05", "05/03", "03.05",
                             "05.03", "10 (01-54 Week of year)", "2310 (01-54 Week of year)",
                             "202310 (01-54 Week of year)", "2023年3月5日", "星期日", "2023年3月", "2023年", "3月"};
    const std::vector<std::string> got = date_style_samples(kSunday, 0);
    for (int i = 0; i < 44; ++i)
        EXPECT_EQ(got[static_cast<std::size_t>(i)], dates[i]) << i;
    const char* times[10] = {"14:07:09",     "14:07",        "PM 2:07:09", "PM 2:07",     "14时7分9秒",
                             "14时07分",     "下午 14:07:09", "下午 14:07", "下午 2:07:09", "下午 2:07"};
    // Language 1 is used here and 0 above; both are below 2 and get the full list.
    const std::vector<std::string> t = time_style_samples(kSunday, 1);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(t[static_cast<std::size_t>(i)], times[i]) << i;
}

// Styles 0 to 38 make 39 dates and styles 0 to 3 make 4 times. Language 1 is the last value that
// still gets all 44.
TEST(DateStyles, TheEnglishEditionListsTheLatinStylesOnly)
{
    EXPECT_EQ(date_style_samples(kSunday, 2).size(), 39u);
    EXPECT_EQ(time_style_samples(kSunday, 2).size(), 4u);
    EXPECT_EQ(date_style_samples(kSunday, 1).size(), 44u);
}

TEST(DateStyles, EdgesOfTheClock)
{
    struct Case {
        render::LocalDateTime at;
        int style;
        bool date;
        const char* expected;
    };
    // 7 January 2023 is the Saturday that ends week 1, and the 8th starts week 2. Both 31 December
    // rows fall in week 53. Time style 4 leaves out parts that are zero, so 9:00:00 is "9时" and
    // midnight is empty, while style 5 pads the minute. Date style 44 and time style 10 lie one
    // past the last style and give an empty text.
    const Case cases[] = {
        {{2023, 1, 7, 0, 0, 0}, 36, true, "01"},
        {{2023, 1, 8, 0, 0, 0}, 36, true, "02"},
        {{2023, 12, 31, 0, 0, 0}, 36, true, "53"},
        {{2024, 12, 31, 0, 0, 0}, 36, true, "53"},
        {{2023, 12, 1, 0, 0, 0}, 21, true, "12"},
        {{2023, 1, 1, 9, 5, 0}, 4, false, "9时5分"},
        {{2023, 1, 1, 9, 0, 0}, 4, false, "9时"},
        {{2023, 1, 1, 0, 0, 0}, 4, false, ""},
        {{2023, 1, 1, 9, 5, 0}, 5, false, "9时05分"},
        {{2023, 1, 1, 13, 5, 0}, 3, false, "PM 1:05"},
        {{2023, 1, 1, 0, 0, 0}, 44, true, ""},
        {{2023, 1, 1, 0, 0, 0}, 10, false, ""},
    };
    for (const Case& c : cases) {
        // The offset of 0 days keeps the given date; the checks after the loop use -1.
        const std::string got =
            c.date ? render::format_date_at(c.at, c.style, 0) : render::format_time_at(c.at, c.style, 0);
        EXPECT_EQ(got, c.expected) << c.style << " " << c.at.hour << ":" << c.at.minute;
    }
    // A day back from 1 January: year, week and weekday all from the day before.
    const render::LocalDateTime jan1{2023, 1, 1, 9, 0, 0};
    // The day before is Saturday, 31 December 2022. 1 January 2022 was also a Saturday and filled
    // week 1 alone, which brings the year's last day to week 53.
    EXPECT_EQ(render::format_date_at(jan1, 38, -1), "202253");
    EXPECT_EQ(render::format_date_at(jan1, 22, -1), "Saturday");
}

} // namespace
} // namespace kv::vardata
