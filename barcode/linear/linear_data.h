#pragma once

#include <cstdint>
#include <string>

// Fixed sample data of a barcode type, as the data box shows it for a new
// barcode; "" for a type without one.
std::string sample_barcode_data(int32_t type);

// Completes data before it is encoded: check digits of the 2 of 5 family,
// Code 39 and the GS1 rows, the "01"/"00" AIs of EAN-14, SCC-14 and SSCC-18,
// and the even length of 2 of 5 data. Other types come back unchanged.
std::string complete_linear_barcode_data(int32_t type, const std::string& data, int32_t check_digit);

// Result of checking the stored check digit of an EAN-13, EAN-8, UPC-A, UPC-E
// or mail barcode text.
enum CheckDigitVerdict : int32_t {
    CHECK_DIGIT_NO_RULE = 0,   // the type has no check digit to verify
    CHECK_DIGIT_CORRECT = 1,
    CHECK_DIGIT_WRONG = 2,     // wrong or missing; `expected` and `position` say how to correct it
    CHECK_DIGIT_TOO_SHORT = 3, // data places are missing, no digit can be computed
};

struct CheckDigitFinding {
    CheckDigitVerdict verdict = CHECK_DIGIT_NO_RULE;
    std::string expected;  // one digit
    size_t position = 0;   // 1-based position of the check digit in the text
};

CheckDigitFinding examine_check_digit(int32_t type, const std::string& text);
// The text with the check digit at the finding's position replaced, or
// appended when the text ends just before it.
std::string apply_check_digit_correction(const std::string& text, const CheckDigitFinding& finding);
