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

} // namespace kv::render
