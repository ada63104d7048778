#pragma once
// Special processing, the last change made to a text object's or paragraph's value
// before it is measured and drawn: decimals, a length limit, letter case, Chinese
// numerals and money amounts.

#include "document/records.h"

#include <string>

namespace kv::vardata {

// The text under the settings; `paragraph` selects the paragraph form of the
// decimals mode (texts with double-byte characters stay unchanged).
std::string apply_special(const std::string& text, const SpecialProcessing& settings, bool paragraph);

// The same with the settings of object `index` of g_objects (a paragraph's own,
// else its text record's). No such object: the text unchanged.
std::string apply_special_processing(const std::string& text, int32_t index);

// The most decimal places either way that the decimals mode writes; a larger count
// (only a damaged or hand-made file has one) writes as many as this.
inline constexpr int MAX_DECIMAL_PLACES = 100;

// The value with `places` decimals, halves away from zero, optional "," grouping.
std::string format_decimals(double value, int places, bool thousands);
// The value cut (not rounded) to `places` decimals; `text_length` is the length of
// the text the value was read from, which sets how finely it is first written.
std::string cut_decimals(double value, int places, bool thousands, std::size_t text_length);

// Chinese numerals of a value: capital (壹贰叁) or simple (一二三).
std::string chinese_numerals(double value, bool capital);
// A money amount in Chinese numerals: 元, 角, 分 and 整.
std::string chinese_amount(double value, bool capital);

} // namespace kv::vardata
