#pragma once
// Text helpers of the human-readable line: characters, grouping, GS1 display.

#include <string>
#include <vector>

namespace kv {

// The text cut into characters: one UTF-8 sequence each (a stray byte is one character).
std::vector<std::string> split_characters(const std::string& text);

// Pieces of a text cut at a separator: every piece that ends at a separator counts,
// an empty one included; the rest after the last separator only when not empty.
std::vector<std::string> split_at(const std::string& text, const std::string& separator);

// The variable-data segmentation (vardata::segment_text): groups of the listed
// lengths joined by the separator. keep_separator 1 uses the given separator (a
// space when empty), 0 a space; the separator used is written back.
std::string segment_text(const std::string& text, const std::string& lengths, std::string& separator,
                         int keep_separator);

// Human-readable form of a GS1 element string: "(AI)data" per element. A variable-length
// element ends at a group separator (0x1D) when one is present, at its maximum length
// otherwise. With plain set the parentheses are left out.
std::string format_gs1_text(const std::string& text, bool plain);

} // namespace kv
