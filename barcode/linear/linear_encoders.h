#pragma once

#include <cstdint>
#include <string>

namespace kv {

// One encoder per symbology. Each returns the module string of the symbol, or
// "" when the data cannot be encoded. Quiet zones are not part of a module
// string; the painters add them.
//
// A module string has one character per element in reading order: "0"-"3" a
// space and "5"-"8" a bar of element width 1-4 (the painters' width table),
// "A"-"D" a short PostNet bar. In EAN/UPC strings and their add-ons an "x" or
// "y" right after an element widens or narrows it by 1/13 module; every
// element of the digits 1, 2, 7 and 8 carries one. Two-width symbologies use
// width 1 for narrow and 2 for wide elements.
//
// EAN-13 and UPC-A: start guard "505", six digits of four elements, centre
// guard "05050", six digits, end guard "505" (59 elements); EAN-8 the same with
// four digits per half (43); UPC-E start guard, six digits and "050505" (33).

// Data is left-padded with "0" to the symbology's length and its leading
// characters are encoded; the rest (add-on digits) is ignored.
std::string encode_ean13(const std::string& data);   // 13 digits, check digit included
std::string encode_ean8(const std::string& data);    // 8 digits
std::string encode_upca(const std::string& data);    // 12 digits
// Six UPC-E digits and the check digit; number system 0, or 1 with the
// complementary parity rows.
std::string encode_upce(const std::string& data, bool complementary);
std::string encode_ean_addon(const std::string& data, int digits);  // 2 or 5

enum class Code128Mode { SetA, SetB, SetC, Auto };
// Plain Code 128. A fixed set takes only the characters of that set (set C an
// even number of digits); Auto chooses the shortest symbol.
std::string encode_code128(const std::string& data, Code128Mode mode, int32_t start_preference);
// GS1-128: FNC1 after the start, and a character 29 (GS) in the data stands
// for the FNC1 that ends a variable-length element.
std::string encode_gs1_128(const std::string& data, Code128Mode mode, int32_t start_preference);

std::string encode_code39(const std::string& data);
// Full ASCII Code 39. With ends_in_check_char the last character is the mod 43
// check character (code39_extended_check_char) and is encoded as it stands.
std::string encode_code39_extended(const std::string& data, bool ends_in_check_char = false);
std::string encode_code93(const std::string& data);
std::string encode_code93_extended(const std::string& data);
std::string encode_interleaved_2of5(const std::string& data);  // even number of digits
std::string encode_industrial_2of5(const std::string& data);
std::string encode_matrix_2of5(const std::string& data);
std::string encode_codabar(const std::string& data);
std::string encode_msi(const std::string& data);
std::string encode_postnet(const std::string& data);
std::string encode_code11(const std::string& data);
std::string encode_telepen(const std::string& data);

// Routes by type to one encoder. On success the module string is copied into
// `modules` and the result is true; otherwise `modules` is left as it was.
// The check-digit flag is read by the GS1-128 encoders and by Code 39 Extended,
// whose completed data then ends in its check character.
bool encode_linear_barcode(const std::string& data, int32_t type, int32_t check_digit, std::string& modules,
                           int32_t code128_start = 0);

// Longest data any encoder accepts; longer data is refused before encoding.
constexpr size_t kMaxLinearDataLength = 512;

// Appending forms used on the hot path: they add the module string to `out`
// and return false (out then holds a partial result) when the data cannot be
// encoded.
bool encode_ean13_into(const std::string& data, std::string& out);
bool encode_upca_into(const std::string& data, std::string& out);
bool encode_ean8_into(const std::string& data, std::string& out);
bool encode_upce_into(const std::string& data, bool complementary, std::string& out);
bool encode_ean_addon_into(const std::string& data, int digits, std::string& out);
bool encode_code128_into(const std::string& data, Code128Mode mode, int32_t start_preference, std::string& out);
bool encode_gs1_128_into(const std::string& data, Code128Mode mode, int32_t start_preference, std::string& out);
bool encode_code39_into(const std::string& data, std::string& out);

}  // namespace kv
