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

// Text of label files and their undo images, in code page 936's form and without loss:
// the euro sign is the byte 0x80, and a byte that starts no character (a lead byte
// without its trail, 0xFF) stays in the UTF-8 text as that same byte, so the text
// converts back to exactly the bytes it came from. The euro sign's two-byte form A2 E3
// reads as the euro sign followed by U+FE0E (no glyph of its own) and writes back as A2 E3.
std::string code_page_to_utf8(std::string_view bytes);
std::string utf8_to_code_page(std::string_view utf8);
// The same text as other programs read UTF-8: the selector after a two-byte euro sign
// is left out (it only keeps the label file's bytes, and must not reach a barcode).
std::string plain_utf8(std::string_view utf8);

// Bytes of the code page iconv knows as `iconv_name`, a literal ("CP1252", "CP936"),
// as UTF-8; a byte that starts no character becomes U+FFFD. Empty when iconv knows
// no such code page.
std::string code_page_bytes_to_utf8(std::string_view bytes, const char* iconv_name);

// True when the bytes are well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);

} // namespace kv::text
