#pragma once
// Counting and cutting text by characters. Text is UTF-8; a character is one
// code point, and a byte that does not start a well-formed sequence counts as a
// character of its own, so damaged text is cut without losing or adding bytes.
// Where layout measures in the double-byte columns of GBK, an ASCII character
// takes one column and every other character two.

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace kv::text {

// Byte length of the character starting at pos (0 at or past the end).
std::size_t char_length_at(std::string_view text, std::size_t pos);

std::size_t char_count(std::string_view text);

std::string char_left(std::string_view text, std::size_t count);
std::string char_right(std::string_view text, std::size_t count);

// Byte offset of the 1-based character `index` (text.size() past the end).
std::size_t char_byte_offset(std::string_view text, std::size_t index);

std::vector<std::string> split_chars(std::string_view text);

std::size_t column_width(std::string_view text);

// Full-width ASCII forms (U+FF01..U+FF5E) and the ideographic space made half-width.
std::string to_half_width(std::string_view text);

// Bytes the text takes in GBK (GB18030), as stored in label and data files.
std::size_t gbk_byte_length(std::string_view text);

// The pieces of a text built from translated fragments and numbers, one after the
// other, with a space put in where a word and a number would otherwise run together
// (an ASCII letter or digit on both sides of the join, not two digits). Chinese
// fragments join as they stand.
std::string join_words(std::initializer_list<std::string_view> pieces);

} // namespace kv::text
