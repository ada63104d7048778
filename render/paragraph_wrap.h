#pragma once
// Splitting paragraph lines that are wider than their box.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::render {

using TextWidthFn = std::function<double(std::string_view)>;

// Re-splits `lines` so that a line wider than `width` (as `measure` gives it) is
// cut into pieces of at most width / char_width columns, breaking after the last
// space when the cut would fall inside a word. Lines that fit stay as they are.
void wrap_paragraph_lines(std::vector<std::string>& lines, double width, double char_width,
                          const TextWidthFn& measure);
// The pieces of one of those lines, appended to out: a paragraph drawn a line at a
// time holds the pieces of one line, not of all.
void wrap_paragraph_line(const std::string& line, double width, double char_width, const TextWidthFn& measure,
                         std::vector<std::string>& out);

// Breaks one line (no line break in it) into lines of at most width / char_width
// columns (integer quotient, at least 1), joined by "\r\n": as many lines as the text's
// columns need, the last holding whatever those did not take (a double-byte character
// never split). Empty when char_width is 0. The header objects' paragraphs use it for a
// line wider than their box.
std::string wrap_text_to_width(std::string_view text, int width, int char_width);

} // namespace kv::render
