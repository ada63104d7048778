#pragma once
// Simplified to Traditional Chinese (Taiwan forms and phrases) through OpenCC,
// after a replacement of the program's own UI terms, which OpenCC's tables
// render in mainland wording or not at all.

#include <string>
#include <string_view>

namespace kv::text {

// The text in Traditional Chinese; unchanged when it is not valid UTF-8 or when
// OpenCC's data cannot be loaded.
std::string to_traditional(std::string_view simplified);

// True when OpenCC's conversion could be loaded.
bool traditional_conversion_available();

// Term replacement alone: the program's UI terms (longest match first) put in
// their Traditional form; every other character is left as it is.
std::string replace_traditional_terms(std::string_view simplified);

} // namespace kv::text
