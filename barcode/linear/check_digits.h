#pragma once

#include <cstdint>
#include <string>

namespace kv {

// Symbology helpers shared by the barcode painters, the check-digit command and
// the input windows. They hold no state. Texts are walked byte by byte: a byte
// that is not one of the characters a routine knows counts 0 or adds nothing,
// so no input makes them fail.

// 7-module pattern ("1" dark, "0" light) of an EAN/UPC digit in number set
// 1 = A (odd parity), 2 = B (even parity), 3 = C. Any other digit or set: "".
std::string ean_digit_pattern(int digit, int set);
std::string ean_edge_guard();    // "101"
std::string ean_centre_guard();  // "01010"

// Check digit 0-9 of EAN/UPC and 2 of 5 data, -1 for a type without a rule.
int32_t check_digit_for_type(int32_t type, const std::string& data);
// The ten manufacturer and item digits of the UPC-A form of six UPC-E digits.
std::string expand_upce(const std::string& data);
// EAN-13 rule over the first twelve characters (missing ones count 0).
int32_t ean13_check_digit(const std::string& data);

// Codabar patterns of the text's characters: four bars then three spaces,
// "1" wide, "0" narrow.
std::string codabar_pattern(const std::string& text);
// Turns a rectangle a quarter round its centre (width and height exchanged).
void turn_rect_quarter(float& x1, float& y1, float& x2, float& y2);
// Code 39 patterns of every character of the text, joined.
std::string map_chars(const std::string& text);
// Nine-element Code 39 pattern of one character ("1" wide), "" when unknown.
std::string code39_pattern(const std::string& ch);
// Modulo-43 check character.
std::string code39_check_char(const std::string& text);
// The same over the symbol characters of Code 39 Extended data: each character
// counts in its full-ASCII form ("b" as "+B").
std::string code39_extended_check_char(const std::string& text);
// Mod-10 digit, weight 3 on the last character and every second one before it.
std::string mod10_check_digit(const std::string& text);
// UPU S10 check digit of the first eight digits.
std::string s10_check_digit(const std::string& text);
// The same value as mod10_check_digit, computed digit by digit.
std::string mod10_check_digit_weighted(const std::string& text);

}  // namespace kv
