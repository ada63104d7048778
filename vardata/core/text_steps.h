#pragma once
// The text steps every renderer runs on a variable text: half-width reading of
// numbers and rules, and character segmentation. Texts are UTF-8; a character is
// one code point (a double-byte character of the stored form counts as one).

#include <string>
#include <string_view>

namespace kv::vardata {

// Full-width digits, letters and punctuation to ASCII, the ideographic space to a
// blank, and the few other GBK forms read as ASCII ("☆", "★" as "*", "￥" as "$",
// "￣" as "~").
std::string half_width_text(std::string_view text);

// True when the text holds any character outside ASCII.
bool has_double_byte_chars(std::string_view text);

// The number at the start of the half-width text, as a text-to-number conversion
// reads it: blanks, sign, digits, point, digits, exponent; 0 when none.
double read_number(std::string_view text);

// The whole number at the start of the half-width text (blanks, sign, digits); 0 when none.
long long read_whole_number(std::string_view text);

// The text cut into groups of the rule's lengths ("1,2,3", full-width accepted,
// blanks ignored) and joined by the separator; what is left after the last group
// follows one more separator. An empty element of the rule adds only a separator.
// The separator used (the given one, or " " when it is empty or keep_separator
// is 0) is written back. When nothing was built the text comes back unchanged.
std::string segment_text(const std::string& text, const std::string& rule, std::string& separator,
                         int keep_separator = 1);

} // namespace kv::vardata
