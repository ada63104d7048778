#include "render/date_time.h"

#include "platform/text/ui_text.h"
#include "render/ui_text.h"

#include <array>
#include <chrono>

namespace kv::render {

namespace {

using namespace std::chrono;

std::string two(int v)
{
    std::string s = "0" + std::to_string(v);
    return s.substr(s.size() - 2);
}

constexpr std::array<const char*, 12> kMon = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<const char*, 12> kMonth = {"January", "February", "March",     "April",
                                                "May",     "June",     "July",      "August",
                                                "September", "October", "November", "December"};
constexpr std::array<const char*, 7> kWeekday = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                 "Thursday", "Friday", "Saturday"};
constexpr std::array<const char*, 7> kCday = {"日", "一", "二", "三", "四", "五", "六"};

} // namespace

std::string format_date_at(const LocalDateTime& now, int code, int day_offset)
{
    if (code < 0 || code > 43)
        return "";
    year_month_day base{year{now.year}, month{static_cast<unsigned>(now.month)},
                        std::chrono::day{static_cast<unsigned>(now.day)}};
    if (!base.ok()) {
        const year_month_day_last last_day{year{now.year}, month_day_last{month{static_cast<unsigned>(now.month)}}};
        base = last_day.ok() ? year_month_day{last_day} : year_month_day{year{1970}, January, std::chrono::day{1}};
    }
    const sys_days d = sys_days{base} + days{day_offset};
    const year_month_day ymd{d};
    const int y = static_cast<int>(ymd.year());
    const int m = static_cast<int>(static_cast<unsigned>(ymd.month()));
    const int dd = static_cast<int>(static_cast<unsigned>(ymd.day()));
    const int wd = static_cast<int>(weekday{d}.c_encoding());
    const int yday = static_cast<int>((d - sys_days{ymd.year() / January / 1}).count()) + 1;
    const int week = (yday - 1) / 7 + 1;

    const std::string YYYY = std::to_string(y);
    const std::string YY = YYYY.size() >= 2 ? YYYY.substr(YYYY.size() - 2) : YYYY;
    const std::string M = std::to_string(m), D = std::to_string(dd);
    const std::string MM = two(m), DD = two(dd), WW = two(week);
    const std::string Mon = kMon[m - 1], Month = kMonth[m - 1], Weekday = kWeekday[wd];

    switch (code) {
    case 0: return YYYY + "-" + MM + "-" + DD;
    case 1: return YYYY + "." + MM + "." + DD;
    case 2: return MM + "," + DD + "," + YYYY;
    case 3: return YYYY + MM + DD;
    case 4: return MM + "-" + DD + "-" + YY;
    case 5: return DD + "-" + MM + "-" + YY;
    case 6: return MM + "/" + DD + "/" + YY;
    case 7: return DD + "/" + MM + "/" + YY;
    case 8: return MM + "." + DD + "." + YY;
    case 9: return DD + "." + MM + "." + YY;
    case 10: return MM + DD + YY;
    case 11: return DD + MM + YY;
    case 12: return YYYY + "-" + MM;
    case 13: return MM + "-" + YYYY;
    case 14: return YYYY + MM;
    case 15: return MM + YYYY;
    case 16: return YY + "-" + MM;
    case 17: return MM + "-" + YY;
    case 18: return YY + "/" + MM;
    case 19: return MM + "/" + YY;
    case 20: return YYYY;
    case 21: return M;
    case 22: return Weekday;
    case 23: return Weekday + ", " + Month + " " + DD + ", " + YYYY;
    case 24: return Month + " " + D + ", " + YYYY;
    case 25: return D + "-" + Mon + "-" + YY;
    case 26: return Mon + ". " + D + ", " + YY;
    case 27: return D + " " + Month + " " + YYYY;
    case 28: return Month + " " + YY;
    case 29: return Mon + "-" + YY;
    case 30: return MM + "-" + DD;
    case 31: return DD + "-" + MM;
    case 32: return MM + "/" + DD;
    case 33: return DD + "/" + MM;
    case 34: return MM + "." + DD;
    case 35: return DD + "." + MM;
    case 36: return WW;
    case 37: return YY + WW;
    case 38: return YYYY + WW;
    case 39: return text::ui_text(YYYY + "年" + M + "月" + D + "日");
    case 40: return text::ui_text(std::string("星期") + kCday[wd]);
    case 41: return YYYY + text::ui_text("年") + M + text::ui_text("月");
    case 42: return YYYY + text::ui_text("年");
    case 43: return M + text::ui_text("月");
    default: return "";
    }
}

std::string format_time_at(const LocalDateTime& now, int code, int minute_offset)
{
    if (code < 0 || code > 9)
        return "";
    long long total = (static_cast<long long>(now.hour) * 60 + now.minute + minute_offset) % (24 * 60);
    if (total < 0)
        total += 24 * 60;
    const int H = static_cast<int>(total / 60);
    const int Mi = static_cast<int>(total % 60);
    const int S = now.second;
    // 12-hour clock: noon hours are PM, the midnight hour is 12 AM.
    const bool pm = H >= 12;
    const int h12 = H == 0 ? 12 : (H > 12 ? H - 12 : H);
    const std::string sH = std::to_string(H), sh = std::to_string(h12);
    const std::string MM = two(Mi), SS = two(S);
    const std::string AP = pm ? "PM " : "AM ";
    const std::string CAP = text::ui_text(pm ? "下午 " : "上午 ");
    switch (code) {
    case 0: return sH + ":" + MM + ":" + SS;
    case 1: return sH + ":" + MM;
    case 2: return AP + sh + ":" + MM + ":" + SS;
    case 3: return AP + sh + ":" + MM;
    case 4: {
        std::string t;
        if (S != 0)
            t = sH + "时" + std::to_string(Mi) + "分" + std::to_string(S) + "秒";
        else if (Mi != 0)
            t = sH + "时" + std::to_string(Mi) + "分";
        else if (H != 0)
            t = sH + "时";
        return t.empty() ? t : text::ui_text(t);
    }
    case 5: return sH + text::ui_text("时") + MM + text::ui_text("分");
    case 6: return CAP + sH + ":" + MM + ":" + SS;
    case 7: return CAP + sH + ":" + MM;
    case 8: return CAP + sh + ":" + MM + ":" + SS;
    case 9: return CAP + sh + ":" + MM;
    default: return "";
    }
}

std::string format_date_text(int code, int day_offset)
{
    return format_date_at(clock_now(), code, day_offset);
}

std::string format_time_text(int code, int minute_offset)
{
    return format_time_at(clock_now(), code, minute_offset);
}

} // namespace kv::render
