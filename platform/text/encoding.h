#pragma once
// Text is UTF-8 in memory. The GBK code page appears only at file and device
// boundaries; GB18030 is used there since it writes GBK's bytes for every GBK
// character and can still carry any other character without loss.

#include <optional>
#include <string>
#include <string_view>

namespace kv::text {

// UTF-8 to GB18030 bytes. Invalid UTF-8 sequences become '?'.
std::string utf8_to_gbk(std::string_view utf8);

// GB18030 bytes to UTF-8. Invalid or truncated sequences become U+FFFD.
std::string gbk_to_utf8(std::string_view gbk);

// Strict form: nullopt when the bytes are not valid GB18030.
std::optional<std::string> gbk_to_utf8_strict(std::string_view gbk);

// True when the bytes are well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);

} // namespace kv::text
