#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kv {

// Fixed sample data of a barcode type, as the data box shows it for a new
// barcode; "" for a type without one.
std::string sample_barcode_data(int32_t type);

// Completes data before it is encoded: check digits of the 2 of 5 family,
// Code 39 and the GS1 rows, the "01"/"00" AIs of EAN-14, SCC-14 and SSCC-18,
// and the even length of 2 of 5 data. Other types come back unchanged (EAN/UPC
// data one digit short is completed by with_ean_upc_check_digit). Every
// drawing, measuring and export path completes its data here; fitting a module
// width leaves the GS1 rows out (with_gs1_prefixes false).
std::string complete_linear_barcode_data(int32_t type, const std::string& data, int32_t check_digit,
                                         bool with_gs1_prefixes = true);

// EAN-13 data of 12 digits, EAN-8 of 7, UPC-A of 11 and UPC-E of 6 with their
// check digit appended, whatever the check-digit switch: the data box takes the
// digits without it, and a symbol padded in front instead would carry a wrong
// number. Any other text comes back unchanged.
std::string with_ean_upc_check_digit(int32_t type, const std::string& data);

// Length of the main part of EAN/UPC data (13, 8, 12, 7), 0 for other types.
int ean_main_length(int32_t type);
// The add-on digits of EAN/UPC data: the 2 (or 5) characters after the main
// part, padded with "0". Every target, the serial numbers of a bitmap label
// included, draws an object's add-on from these.
std::string ean_addon_text(int32_t type, const std::string& data, int32_t five_digits);

// Result of checking the stored check digit of an EAN-13, EAN-8, UPC-A, UPC-E
// or mail barcode text.
enum CheckDigitVerdict : int32_t {
    CHECK_DIGIT_NO_RULE = 0,   // the type has no check digit to verify
    CHECK_DIGIT_CORRECT = 1,
    CHECK_DIGIT_WRONG = 2,     // wrong or missing; `expected` and `position` say how to correct it
    CHECK_DIGIT_TOO_SHORT = 3, // data places are missing, no digit can be computed
};

// Positions count columns as the label file's code page does: an ASCII
// character is one column, any other character two.
struct CheckDigitFinding {
    CheckDigitVerdict verdict = CHECK_DIGIT_NO_RULE;
    std::string expected;  // one digit
    size_t position = 0;   // 1-based column of the check digit in the text
    size_t byte_offset = 0;  // where the stored check character starts in the text
    size_t byte_length = 0;  // its length in bytes; 0 when it is missing (appended)
};

CheckDigitFinding examine_check_digit(int32_t type, const std::string& text);
// The text with the check digit at the finding's position replaced, or
// appended when the text ends just before it.
std::string apply_check_digit_correction(const std::string& text, const CheckDigitFinding& finding);

// The check-digit command over a label's linear barcodes, without its windows.
struct CheckDigitTarget {
    int32_t type = 0;
    bool additional_chars = false;  // head and tail texts are part of the examined text
    std::string head, data, tail;
};

struct CheckDigitRun {
    int corrected = 0;       // targets whose digit was corrected
    int too_short = 0;       // targets refused because data places are missing
    bool stopped = false;    // the user answered No
    // Whether the label must be redrawn and an undo state recorded: also after
    // a No, when earlier targets were already corrected.
    bool redraw = false;
    bool nothing_found = false;  // no wrong digit anywhere: "没有发现错误！"
    std::vector<size_t> changed; // indexes of the corrected targets
};

// The examined text of a target.
std::string check_digit_examined_text(const CheckDigitTarget& target);
// The question for a wrong digit, each fixed piece translated.
std::string check_digit_question(const std::string& text, const std::string& expected);
// Walks the targets in order; `ask` gets the examined text and the expected
// digit and answers Yes (true) or No (false). Corrections are written back into
// the targets, head and tail keeping their lengths.
CheckDigitRun run_check_digit_command(std::vector<CheckDigitTarget>& targets,
                                      const std::function<bool(const std::string&, const std::string&)>& ask);

// Alphabet of a serial-number style 0-6 for the code-table box, digits before
// letters: 0 digits, 1 hexadecimal, 2 A-Z, 3 digits and A-Z, 4 without I L O Q,
// 5 without I O Q U, 6 without I O. "" for any other style (7 is the custom one).
std::string serial_style_alphabet(int32_t style);

// Human-readable digits of an electronic supervision code (type 35): its data
// is the 2-character AI followed by the 20-digit code, and the line shows the
// code. Only characters in front of the last 20 are dropped, so a code stored
// without its AI keeps all 20 digits.
std::string supervision_code_text(const std::string& data);
// The symbol data of a supervision code that reaches a renderer as 20 digits
// (a field value or a serial number): the AI of the object's own data in front
// when that data holds one (22 characters), otherwise the 20 digits alone.
// Any other text comes back unchanged.
std::string supervision_symbol_data(const std::string& object_data, const std::string& code);

}  // namespace kv
