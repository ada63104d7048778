#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

// GS1 application identifier (AI) table: 612 entries in a fixed order that the
// AI lists of the input window follow. Codes are two to four digits; a length
// is "n" for fixed-length data or "n-m" for at most m characters.
const std::vector<std::string>& gs1_ai_codes();
const std::vector<std::string>& gs1_ai_lengths();
// One line per table entry, CR LF between lines: the AI in a field of 5, the
// title in a field of 34 and the length column.
std::string gs1_ai_display_list();

// Looks an AI up by exact text. Returns the fixed data length (variable = 0) or
// the maximum of a variable length (variable = 1) and sets index to the entry's
// position from 1; -1 with variable and index unchanged when not found.
int32_t lookup_gs1_ai(const std::string& code, int32_t& variable, int32_t& index, int32_t unused);
int32_t lookup_gs1_ai(const std::string& code, int32_t& variable, int32_t& index);

// True for the AIs whose data ends in a mod-10 check digit.
bool gs1_ai_has_check_digit(const std::string& ai);
// True for the AIs of GS1's predefined-length list (first two digits 00-04,
// 11-20, 31-36, 41): only these may be followed by another element without an
// FNC1, since a reader knows their length without a table.
bool gs1_ai_has_predefined_length(const std::string& ai);
// True for the characters GS1 element strings may hold (its 82-character set:
// digits, letters and !"%&'()*+,-./:;<=>?_); space and control characters are
// not among them.
inline bool is_gs1_character(unsigned char c) {
    // Bit c % 64 of word c / 64: digits, letters and !"%&'()*+,-./:;<=>?_.
    constexpr uint64_t kSet[4] = {0xffffffe600000000ull, 0x07fffffe87fffffeull, 0, 0};
    return (kSet[c >> 6] >> (c & 63)) & 1;
}
// The set as the input window names it.
extern const char* const kGs1CharacterSetText;

// The encoder form of an element string typed as one text: the elements are
// read by the AI table, as the human-readable line shows them, and a character
// 29 is put after each one that has no predefined length and is followed by
// another. Text from the first unknown AI on is kept as it stands.
std::string gs1_with_separators(const std::string& element_string);
// The same appended to `out`.
void append_gs1_with_separators(std::string_view element_string, std::string& out);

// Segment list ("2-14,2-3": AI length and data length per element) used by the
// several-element GS1-128 encoder and split_gs1_element_string.
void set_gs1_ai_list(const std::string& list);
const std::string& gs1_ai_list();
// Non-zero: human-readable GS1 texts without parentheses around the AIs.
void set_gs1_plain_ai_text(int32_t flag);

// Cuts an element string by the stored segment list and removes the parts it
// took from `text`. Mode 0: the human-readable form, "(" AI ")" data per element
// (no parentheses while the plain flag is set). Mode 1: the encoder form, the
// elements joined with a character 29 after the data of every element but the
// last whose AI has no predefined length. Without usable segments the text comes back
// unchanged.
std::string split_gs1_element_string(std::string& text, int32_t mode);

// The two lists of the table under the names the painters use.
extern const std::vector<std::string>& g_gs1_ai_codes;
extern const std::vector<std::string>& g_gs1_ai_lengths;

}  // namespace kv
