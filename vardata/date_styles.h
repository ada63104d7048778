#pragma once
// The samples of the date and time style combos: one item per style in style
// order, from the same formatter the renderers use.

#include "render/clock.h"

#include <string>
#include <vector>

namespace kv::vardata {

// Date styles 0..38, styles 36..38 with their week note; 39..43 only in the Chinese
// editions (edition_language below 2).
std::vector<std::string> date_style_samples(const render::LocalDateTime& now, int edition_language);
// Time styles 0..3; 4..9 only in the Chinese editions.
std::vector<std::string> time_style_samples(const render::LocalDateTime& now, int edition_language);

// The item a filled combo starts on.
inline constexpr int DATE_STYLE_DEFAULT = 0;
inline constexpr int TIME_STYLE_DEFAULT = 1;

} // namespace kv::vardata
