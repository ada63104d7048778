#pragma once
// UTF-16 to and from UTF-8, for UTF-16 text files and the wide ODBC calls.

#include <optional>
#include <string>
#include <string_view>

namespace kv::ado {

// nullopt for an odd byte count or an unpaired surrogate.
std::optional<std::string> utf16_to_utf8(std::string_view bytes, bool big_endian);
std::optional<std::string> utf16_units_to_utf8(const char16_t* units, size_t count);
// Invalid UTF-8 bytes become U+FFFD.
std::u16string utf8_to_utf16(std::string_view utf8);

} // namespace kv::ado
