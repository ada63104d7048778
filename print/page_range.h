#pragma once
// The page list typed into the page-range window: "1,3,5-12", "2/4.6", ranges
// expanded, checked against the page count before anything is expanded.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

// Spaces removed, full-width forms made half-width, "/" and "." read as ",", and
// every range "a-b" written out. nullopt when a range has an empty end or an end
// above max_page (so "1-999999999" never builds a billion entries).
std::optional<std::string> expand_page_range(std::string_view text, int32_t max_page);

// 1 when every entry lies between 1 and page_count.
int32_t validate_page_list(const std::vector<int32_t>& pages, int32_t page_count);

// The sorted page list of a typed range, or nullopt for "页码范围无效！": an empty
// text, a first character other than 1 to 9, a piece that is no page, a page above
// the count, or a text that names no page at all.
std::optional<std::vector<int32_t>> parse_page_range(std::string_view text, int32_t page_count);

} // namespace kv
