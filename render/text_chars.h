#pragma once
// Character helpers for label texts. Texts are UTF-8; a "character" is one code
// point, so a CJK character is never split. Where column widths matter (wrapping)
// a non-ASCII character takes two columns, as a double-byte character did.

#include "platform/text/numbers.h"

#include <string>
#include <string_view>
#include <vector>

namespace kv::render {

// Byte length of the character that starts at `pos` (1 for a broken sequence).
std::size_t char_length_at(std::string_view text, std::size_t pos);

// Number of characters of the text.
int mbcs_char_count(std::string_view text);

// `count` characters from character number `first` (1-based); count <= 0 takes the rest.
std::string mbcs_mid(std::string_view text, int first, int count);

// The characters of every CR LF separated line in reverse order, line order kept.
std::string mirror_text_lines(std::string_view text);

// Bytes of the longest start of `text` that fits `columns` columns: an ASCII
// character takes one column, any other two; CR is taken without a test, LF is
// taken and ends the start.
std::size_t fit_prefix_length(std::string_view text, int columns);

// Removes every CR and LF.
void strip_line_breaks(std::string& text);

// Splits at CR LF when the text holds one, else at LF when it holds one, else the text alone.
std::vector<std::string> split_text_lines(std::string_view text);

using text::round_half_away;

// Reference point of a rotated text in a y-up (0.01 mm) system, for the box
// (x1, y1)-(x2, y2) given y-down; other angles leave it unchanged.
struct TextOrigin {
    int x = 0;
    int y = 0;
};
extern TextOrigin g_text_origin;
void rotated_text_origin(int x1, int y1, int x2, int y2, int angle);

// The per-gap extra spacing that makes a text drawn character by character
// exactly `target` wide, from the whole text's measured width; 0 under 2 characters.
int spacing_to_fit(int target, int whole_width, int spacing, int chars);

} // namespace kv::render
