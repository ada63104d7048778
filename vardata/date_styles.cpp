/*
 * Formats one moment in style after style, so that a style number is also its index in the
 * returned list, and stops sooner for an edition_language of 2 or more: 39 dates instead of 44, 4
 * times instead of 10.
 */
#include "vardata/date_styles.h"

#include "render/date_time.h"

namespace kv::vardata {

std::vector<std::string> date_style_samples(const render::LocalDateTime& now, int edition_language)
{
    std::vector<std::string> out;
    const int last = edition_language < 2 ? 43 : 38;
    for (int style = 0; style <= last; ++style) {
        std::string s = render::format_date_at(now, style, 0);
        // The note is added to the sample only; the formatter's own text lacks it.
        if (style >= 36 && style <= 38)
            s += " (01-54 Week of year)";
        out.push_back(s);
    }
    return out;
}

std::vector<std::string> time_style_samples(const render::LocalDateTime& now, int edition_language)
{
    std::vector<std::string> out;
    const int last = edition_language < 2 ? 9 : 3;
    for (int style = 0; style <= last; ++style)
        out.push_back(render::format_time_at(now, style, 0));
    return out;
}

} // namespace kv::vardata
