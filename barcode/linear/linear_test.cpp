/*
 * Checks the barcode library's linear encoders, check-digit rules, GS1 element handling and
 * check-digit correction command against worked values. Most cases are rows of a table run through
 * one loop, with SCOPED_TRACE naming the failing row; two further tests feed in reproducible
 * pseudo-random data, one of them comparing the Code 128 output with a reference encoder. Encoded
 * symbols are compared as strings in which a space of 1 to 4 modules is 0 to 3 and a bar of 1 to 4
 * modules is 5 to 8. The GS1 segment list and the plain-text flag are process-wide settings, so
 * tests that set them do so before the call under test and put them back at the end.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include <string>
#include <vector>

#include "document/barcode_types.h"
#include "barcode/linear/check_digits.h"
#include "barcode/linear/gs1.h"
#include "barcode/linear/linear_data.h"
#include "barcode/linear/linear_encoders.h"

namespace kv {

// The encoder as it stood before its fast paths (reference_code128.cpp).
namespace reference {
// These are declared by hand, so the parameter lists have to match the reference definitions or
// the test will not link. They take the same arguments in the same order as the kv functions,
// which lets the random test pass one set of inputs to both.
bool encode_code128_into(const std::string& data, Code128Mode mode, int32_t start_preference, std::string& out);
bool encode_gs1_128_into(const std::string& data, Code128Mode mode, int32_t start_preference, std::string& out);
std::string gs1_with_separators(const std::string& text);
}  // namespace reference

namespace {

// Pins single values that can be worked out by hand. For 590123412345 the digits with weight 1 add
// up to 17 and those with weight 3 to 22, so 17 + 66 = 83 and 7 is needed to reach 90.
TEST(CheckDigits, WorkedExamples) {
    EXPECT_EQ(ean13_check_digit("590123412345"), 7);
    EXPECT_EQ(check_digit_for_type(BC_EAN8, "9638507"), 4);
    EXPECT_EQ(check_digit_for_type(BC_UPCA, "03600029145"), 2);
    // A last digit of 1 goes behind the first two digits, followed by four zeros and the remaining
    // three: 42, 1, 0000, 526. The check digit is then taken over this expansion and not over the
    // six printed digits.
    EXPECT_EQ(expand_upce("425261"), "4210000526");
    EXPECT_EQ(check_digit_for_type(BC_UPCE, "425261"), 4);
    EXPECT_EQ(ean13_check_digit(""), 0);
    EXPECT_EQ(ean13_check_digit("5901234123459"), 7);  // judged by the first twelve
    // Code 39 has a check character of its own from code39_check_char, but the digit lookup by
    // type answers -1 for it, just as for Code 128.
    EXPECT_EQ(check_digit_for_type(BC_CODE39, "12345"), -1);
    EXPECT_EQ(check_digit_for_type(BC_CODE128B, "12345"), -1);
    // A last character that is not a digit is placed like the 1 in the case above, so expansion
    // alone does not reject bad data.
    EXPECT_EQ(expand_upce("12345X"), "12X0000345");
    // The values 12, 24, 13, 14, 3 and 9 add up to 75, and 75 mod 43 is 32, the value of W.
    EXPECT_EQ(code39_check_char("CODE39"), "W");
    EXPECT_EQ(code39_check_char(""), "0");
    // Lower-case letters have no Code 39 value and add nothing, so just 3 + 9 = 12 remains, which
    // is C.
    EXPECT_EQ(code39_check_char("code39"), "C");
    EXPECT_EQ(mod10_check_digit("629104150021"), "3");
    EXPECT_EQ(mod10_check_digit("1234567"), "0");
    EXPECT_EQ(mod10_check_digit(""), "0");
    // The weights 8 6 4 2 3 5 9 7 give a sum of 200; 200 mod 11 is 2, and 11 - 2 is 9.
    EXPECT_EQ(s10_check_digit("47312482"), "9");
    EXPECT_EQ(codabar_pattern("A1B"), "0100011" "0010001" "0001110");
    // Lower-case start and stop letters yield no pattern, so what is left is the pattern of the 1
    // alone.
    EXPECT_EQ(codabar_pattern("a1b"), "0010001");
    EXPECT_EQ(code39_pattern("*"), "010010100");
    EXPECT_EQ(code39_pattern("a"), "");
    EXPECT_EQ(code39_pattern("\xEF\xBC\x8D"), code39_pattern("-"));  // full-width hyphen
    EXPECT_EQ(map_chars("AB"), "100001001" "001001001");
    // The rectangle turns about its centre (200, 50) and swaps its sides: 400 by 100 becomes 100
    // by 400, hence x from 150 to 250 and y from -150 to 250. The corners are changed in place.
    float x1 = 0, y1 = 0, x2 = 400, y2 = 100;
    turn_rect_quarter(x1, y1, x2, y2);
    EXPECT_EQ(x1, 150);
    EXPECT_EQ(y1, -150);
    EXPECT_EQ(x2, 250);
    EXPECT_EQ(y2, 250);
}

TEST(CheckDigits, TwoOfFiveAndGs1RulesAgree) {
    // 2 of 5 family: the value of the mod-10 digit; weighted form equal for every text.
    for (int32_t type : {BC_I2OF5, BC_INDUSTRIAL_2OF5, BC_MATRIX_2OF5, BC_ITF14, BC_SCC14_ITF})
        EXPECT_EQ(check_digit_for_type(type, "1501234567890"), 7);
    // Both odd and even lengths are needed here, because the weight 3 belongs to the last digit; a
    // form that weighted from the left would agree for one parity only.
    for (const char* text : {"", "1", "12", "0950110153000", "34000123450000000", "629104150021"})
        EXPECT_EQ(mod10_check_digit_weighted(text), mod10_check_digit(text)) << text;
    EXPECT_EQ(mod10_check_digit_weighted("0950110153000"), "3");
    EXPECT_EQ(s10_check_digit("00000000"), "5");  // 11 - 0 = 11 is written 5
}

TEST(CheckDigits, ComplementaryUpceUsesNumberSystemOne) {
    // The complementary parity rows are read as number system 1, so the check
    // digit is that of 1 + the expansion; UPC-E proper keeps number system 0.
    EXPECT_EQ(check_digit_for_type(BC_UPCE_INVERTED, "425261"), ean13_check_digit("014210000526"));
    // Number system 1 adds 1 times weight 3 to the UPC-E sum of 46. That makes 49 and a check
    // digit of 1, where 46 gives 4.
    EXPECT_EQ(check_digit_for_type(BC_UPCE_INVERTED, "425261"), 1);
    EXPECT_EQ(check_digit_for_type(BC_UPCE, "425261"), 4);
}

// The second argument selects set A, B or C as 1, 2 or 3. For digit 0, set C is set A with bars
// and spaces exchanged, and set B is set C read backwards. A set number outside that range gives
// an empty text, not an error.
TEST(CheckDigits, EanDigitPatternsAreTheNumberSets) {
    EXPECT_EQ(ean_digit_pattern(0, 1), "0001101");
    EXPECT_EQ(ean_digit_pattern(0, 2), "0100111");
    EXPECT_EQ(ean_digit_pattern(0, 3), "1110010");
    EXPECT_EQ(ean_digit_pattern(9, 3), "1110100");
    EXPECT_EQ(ean_digit_pattern(5, 4), "");
    EXPECT_EQ(ean_edge_guard(), "101");
    EXPECT_EQ(ean_centre_guard(), "01010");
}

// Elements of an EAN/UPC module string without its 1/13 corrections.
std::string bare(const std::string& modules) {
    std::string out;
    for (char c : modules)
        if (c != 'x' && c != 'y') out += c;
    return out;
}

TEST(EanUpcModules, ElementCountsAndGuardsStandWhereTheDrawingExpectsThem) {
    // The counts follow from four elements per digit plus the guards: EAN-13 draws twelve digits,
    // 3 + 24 + 5 + 24 + 3 = 59, EAN-8 has 3 + 16 + 5 + 16 + 3 = 43, and UPC-E has 3 + 24 + 6 = 33.
    // The centre guard of EAN-13 therefore starts at element 3 + 24 + 1 = 28.
    struct Row {
        int32_t type;
        std::string data;
        size_t count;
        std::vector<std::pair<size_t, std::string>> guards;  // 1-based position, elements
    };
    const Row rows[] = {
        {BC_EAN13, "4006381333931", 59, {{1, "505"}, {28, "05050"}, {57, "505"}}},
        {BC_UPCA, "036000291452", 59, {{1, "505"}, {28, "05050"}, {57, "505"}}},
        {BC_EAN8, "96385074", 43, {{1, "505"}, {20, "05050"}, {41, "505"}}},
        {BC_UPCE, "4252614", 33, {{1, "505"}, {28, "050505"}}},
        {BC_UPCE_INVERTED, "4252611", 33, {{1, "505"}, {28, "050505"}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.data);
        std::string modules;
        ASSERT_TRUE(encode_linear_barcode(r.data, r.type, 0, modules, 0));
        // Corrections have to be removed first, since each x or y takes up a character and would
        // shift the positions behind it.
        std::string b = bare(modules);
        EXPECT_EQ(b.size(), r.count);
        for (const auto& [pos, guard] : r.guards) EXPECT_EQ(b.substr(pos - 1, guard.size()), guard);
    }
    // The first UPC-A digit is elements 4-7 and the last 53-56 (set A 0, set C 2).
    std::string upca;
    ASSERT_TRUE(encode_linear_barcode("036000291452", BC_UPCA, 0, upca, 0));
    EXPECT_EQ(bare(upca).substr(3, 4), "2605");  // 0001101
    EXPECT_EQ(bare(upca).substr(52, 4), "6061");  // 1101100
}

// An x behind an element widens it and a y narrows it. Bars and spaces of one digit get opposite
// marks, and the direction is reversed between set A and set C, as the two halves below show.
TEST(EanUpcModules, CorrectionsFollowEveryElementOfTheDigits1278Only) {
    // EAN-8 12345670: left half set A digits 1 2 3 4, right half set C 5 6 7 0.
    std::string m;
    ASSERT_TRUE(encode_linear_barcode("12345670", BC_EAN8, 0, m, 0));
    size_t corrections = 0;
    for (char c : m) corrections += (c == 'x' || c == 'y');
    EXPECT_EQ(corrections, 12u);  // digits 1, 2 and 7, four elements each
    // Digit 1 in set A (0011001): spaces widened, bars narrowed.
    EXPECT_EQ(m.substr(3, 8), "1x6y1x5y");
    // Digit 7 in set C (1000100): bars widened, spaces narrowed.
    std::string right = m.substr(m.size() - 3 - 4 - 8, 8);
    EXPECT_EQ(right, "5x2y5x1y");
    // A digit without correction: 3 in set A (0111101) is plain.
    EXPECT_EQ(m.substr(19, 4), "0805");
}

// Eleven digits become thirteen by two leading zeros, and of eighteen digits the last five are
// dropped. All three calls must therefore give the same symbol.
TEST(EanUpcModules, DataIsLeftPaddedAndTrailingAddOnDigitsIgnored) {
    std::string padded, full, with_addon;
    ASSERT_TRUE(encode_linear_barcode("12345678905", BC_EAN13, 0, padded, 0));
    ASSERT_TRUE(encode_linear_barcode("0012345678905", BC_EAN13, 0, full, 0));
    ASSERT_TRUE(encode_linear_barcode("001234567890512345", BC_EAN13, 0, with_addon, 0));
    EXPECT_EQ(padded, full);
    EXPECT_EQ(with_addon, full);
    std::string a, b;
    ASSERT_TRUE(encode_linear_barcode("5", BC_UPC_SUPP2, 0, a, 0));
    ASSERT_TRUE(encode_linear_barcode("05", BC_UPC_SUPP2, 0, b, 0));
    EXPECT_EQ(a, b);
    EXPECT_EQ(bare(b).substr(0, 3), "506");  // add-on start 1011
}

// A refused call must return false and leave the out text as it was, so a caller can keep its
// previous symbol. The length rows also show that the encoder itself does not pad an odd
// Interleaved 2 of 5 text; complete_linear_barcode_data does that beforehand.
TEST(Encoders, BadDataFailsAndLeavesTheOutTextAlone) {
    const std::string huge(10000, '1');
    const std::string huge_text(10000, 'A');
    struct Row {
        int32_t type;
        std::string data;
    };
    const std::vector<Row> rows = {
        // letters in numeric symbologies
        {BC_EAN13, "400638133393A"}, {BC_EAN8, "9638507X"}, {BC_UPCA, "03600029145Z"}, {BC_UPCE, "42526a4"},
        {BC_UPC_SUPP2, "1A"}, {BC_UPC_SUPP5, "1234B"}, {BC_I2OF5, "12AB"}, {BC_ITF14, "1501234567890A"},
        {BC_INDUSTRIAL_2OF5, "12a4"}, {BC_MATRIX_2OF5, "x"}, {BC_MSI, "12 3"}, {BC_POSTNET, "1234A"},
        {BC_CODE128C, "12AB"}, {BC_GS1_128C, "01ABC"}, {BC_DRUG_SUPERVISION, "8123456789012345678X"},
        // characters outside the set
        {BC_CODE39, "abc"}, {BC_CODE39, "A*B"}, {BC_LOGMARS, "A_B"}, {BC_CODE93, "abc"}, {BC_CODE128A, "abc"},
        {BC_CODE128B, "A\tB"}, {BC_CODE128_AUTO, "\xE4\xB8\xAD"}, {BC_CODE39_EXT, "\xC3\xA9"},
        {BC_CODE93_EXT, "\x80"}, {BC_TELEPEN, "\xFF"}, {BC_CODE11, "12A"}, {BC_CODABAR, "A12E3B"},
        {BC_CODABAR, "123"}, {BC_CODABAR, "A12"}, {BC_CODABAR, "AB"}, {BC_GS1_128_AUTO, "\x1d"},
        // wrong length where the type does not pad
        {BC_I2OF5, "123"}, {BC_ITF14, "150123456789070"}, {BC_SCC14_ITF, "1501234567890"},
        {BC_ITF14, "1501234567890700"}, {BC_CODE128C, "123"}, {BC_POSTNET, "1234"}, {BC_POSTNET, "123456"},
        {BC_DRUG_SUPERVISION, "8123456789012345678"},
        // types without an encoder
        {BC_PDF417, "123"}, {BC_QR, "123"}, {41, "123"}, {42, "123"}, {49, "123"}, {0, "123"}, {-5, "123"},
        {BC_SERIAL_BASE10, "123"},
    };
    std::vector<Row> all = rows;
    // Each type number in the linear range, 41 and 42 included, must refuse empty data and 10000
    // characters, whether digits or letters. This covers an upper length limit even for types that
    // accept any number of characters.
    for (int32_t type = 10; type <= 48; ++type) {
        all.push_back({type, ""});
        all.push_back({type, huge});
        all.push_back({type, huge_text});
    }
    for (const Row& r : all) {
        // The data is cut to 30 characters for the trace, since some rows hold 10000.
        SCOPED_TRACE("type " + std::to_string(r.type) + " data " + r.data.substr(0, 30));
        std::string out = "untouched";
        EXPECT_FALSE(encode_linear_barcode(r.data, r.type, 1, out, 1));
        EXPECT_EQ(out, "untouched");
    }
}

// Ties the sample texts to the encoders: a sample that its own type refuses would fail here.
// Samples exist for types outside the linear range too, and an unknown type gives an empty text.
TEST(Encoders, EveryLinearTypeEncodesItsSampleData) {
    for (int32_t type = 10; type <= 48; ++type) {
        if (type == 41 || type == 42) continue;  // no such types
        SCOPED_TRACE(type);
        std::string sample = sample_barcode_data(type);
        ASSERT_FALSE(sample.empty());
        std::string out;
        EXPECT_TRUE(encode_linear_barcode(sample, type, 0, out, 0));
        // The digits 4 and 9 are left out of the permitted set because spaces end at 3 and bars
        // run from 5 to 8.
        for (char c : out) EXPECT_NE(std::string("01235678ABCDxy").find(c), std::string::npos);
        // Encoding keeps no state: the same call gives the same string.
        std::string again;
        encode_linear_barcode(sample, type, 0, again, 0);
        EXPECT_EQ(out, again);
    }
    EXPECT_EQ(sample_barcode_data(BC_QR), "Korvell");
    EXPECT_EQ(sample_barcode_data(999), "");
}

// Code 128 symbol values are 11 modules wide (6 elements); counting the
// elements counts the symbols.
size_t code128_symbols(const std::string& modules) { return (modules.size() - 7) / 6; }

// Compares symbol counts and not strings, because several encodings can be equally short. 1234567,
// for example, may put its odd digit first or last.
TEST(Code128, AutomaticModeChoosesTheShortestSymbol) {
    struct Row {
        std::string data;
        size_t symbols;  // start, data symbols, check (stop not counted)
    };
    // In the last row the eight digits take four set C symbols plus one switch in and one switch
    // out, six in place of eight. The literal with the control character is split in two because a
    // d directly behind \x01 would be read as part of the hex escape.
    const Row rows[] = {
        {"123456", 1 + 3 + 1},           // all in set C
        {"1234567", 1 + 5 + 1},          // C C C, switch, 7 (or 7 first in B)
        {"ABC", 1 + 3 + 1},
        {"abc\x01" "d", 1 + 6 + 1},      // B with one shift for the control character
        {"AB12345678cd", 1 + 2 + 1 + 4 + 1 + 2 + 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.data);
        std::string m;
        ASSERT_TRUE(encode_linear_barcode(r.data, BC_CODE128_AUTO, 0, m, 0));
        // The helper takes away the 7 elements of the stop pattern before dividing by 6, so the
        // expected counts contain start and check but no stop.
        EXPECT_EQ(code128_symbols(m), r.symbols);
    }
}

TEST(Code128, StartPreferenceChoosesBetweenEqualSets) {
    std::string a, b;
    // Capitals exist in both set A and set B, so either start gives the same length and the
    // preference decides.
    ASSERT_TRUE(encode_linear_barcode("ABC", BC_CODE128_AUTO, 0, a, AUTO_START_A));
    ASSERT_TRUE(encode_linear_barcode("ABC", BC_CODE128_AUTO, 0, b, AUTO_START_B));
    EXPECT_EQ(a.substr(0, 6), "605351");  // start A 211412
    EXPECT_EQ(b.substr(0, 6), "605153");  // start B 211214
    // A preference never makes the symbol longer.
    std::string c;
    // Lower-case letters exist in set B only. Starting in A would cost an extra switch, so the
    // preference for A gives way.
    ASSERT_TRUE(encode_linear_barcode("abc", BC_CODE128_AUTO, 0, c, AUTO_START_A));
    EXPECT_EQ(c.substr(0, 6), "605153");
}

// Compares results, out texts and separator placement with the reference encoder over 30000
// rounds. Any change to the encoder's choice between equally short symbols shows up here, even
// where the symbol stays valid.
TEST(Code128, RandomDataEncodesAsTheReferenceEncoderDoes) {
    // The fixed seed makes each run produce the same sequence, so a failing round can be repeated.
    uint32_t state = 4242;
    auto next = [&] {
        state = state * 1103515245u + 12345u;
        // The low bits of this kind of generator repeat after short periods, so they are shifted
        // out before the modulo operations use the value.
        return state >> 8;
    };
    // Digit runs, both sets, the characters only one set holds, GS1 separators.
    const std::string alphabets[] = {"0123456789", "0123456789AB", "0123456789ab\x01\x1d", "0123456789-/AZaz\x1d\x1d",
                                     std::string("\x00\x1f\x7f\x60 09Aa\x80", 11)};
    const Code128Mode modes[] = {Code128Mode::Auto, Code128Mode::SetA, Code128Mode::SetB, Code128Mode::SetC};
    for (int round = 0; round < 30000; ++round) {
        const std::string& alphabet = alphabets[next() % 5];
        // Now and then past the data limit and the item limit of the automatic sets.
        const size_t len = next() % 50 == 0 ? 500 + next() % 700 : next() % 40;
        std::string data;
        for (size_t i = 0; i < len; ++i) data += alphabet[next() % alphabet.size()];
        // About a third of the rounds go through gs1_with_separators first, so the encoders also
        // see data in the form that function produces. The fixed prefix mixes fixed-length
        // identifiers with the variable-length 10, which ends at a separator.
        if (next() % 3 == 0) {
            std::string elements = "01095011015300031714070410AB-123\x1d" "21" + data.substr(0, 20);
            EXPECT_EQ(gs1_with_separators(elements), reference::gs1_with_separators(elements));
            data = gs1_with_separators(data);
        }
        const Code128Mode mode = modes[next() % 4];
        const int32_t start = static_cast<int32_t>(next() % 3);
        SCOPED_TRACE(data);
        // Both texts start out equal, so when both encoders refuse the data the comparison still
        // proves that neither wrote anything.
        std::string ours = "kept", theirs = "kept";
        EXPECT_EQ(encode_code128_into(data, mode, start, ours), reference::encode_code128_into(data, mode, start, theirs));
        EXPECT_EQ(ours, theirs);
        ours = theirs = "kept";
        EXPECT_EQ(encode_gs1_128_into(data, mode, start, ours), reference::encode_gs1_128_into(data, mode, start, theirs));
        EXPECT_EQ(ours, theirs);
        EXPECT_EQ(gs1_with_separators(data), reference::gs1_with_separators(data));
    }
}

TEST(Gs1128, FixedSetsAndCheckDigitFlag) {
    std::string c, completed, plain;
    // Start C, FNC1, 01, 09, ...
    ASSERT_TRUE(encode_linear_barcode("0109501101530003", BC_GS1_128C, 0, c, 0));
    // Twelve characters are two symbols of six elements: the start symbol and the FNC1 that marks
    // the data as GS1-128.
    EXPECT_EQ(c.substr(0, 12), "605171" "805070");  // start C 211232, FNC1 411131
    // With the check-digit flag one missing check digit of an AI that carries
    // one is completed; complete data is left as it is.
    ASSERT_TRUE(encode_linear_barcode("010950110153000", BC_GS1_128_AUTO, 1, completed, 0));
    ASSERT_TRUE(encode_linear_barcode("0109501101530003", BC_GS1_128_AUTO, 0, plain, 0));
    EXPECT_EQ(completed, plain);
    std::string again;
    ASSERT_TRUE(encode_linear_barcode("0109501101530003", BC_GS1_128_AUTO, 1, again, 0));
    EXPECT_EQ(again, plain);
    // Type 35 is GS1-128 C and keeps all 20 digits behind its AI.
    std::string elec, as32;
    ASSERT_TRUE(encode_linear_barcode("1081234567890123456789", BC_ELEC_SUPERVISION, 0, elec, 0));
    ASSERT_TRUE(encode_linear_barcode("1081234567890123456789", BC_GS1_128C, 0, as32, 0));
    EXPECT_EQ(elec, as32);
    // Start, FNC1, 22 digits as 11 pairs, and check.
    EXPECT_EQ(code128_symbols(elec), 1 + 1 + 11 + 1u);
}

TEST(Gs1128, MultiElementFollowsTheStoredSegmentList) {
    // Each list entry is the identifier length, a dash and the data length: 2-14 takes 01 and 14
    // digits, 2-3 takes 10 and ABC, 4-6 takes 3103 and 000123. The list is not an argument of the
    // encoder, so it must be stored before the call.
    set_gs1_ai_list("2-14,2-3,4-6");
    std::string multi, joined;
    ASSERT_TRUE(encode_linear_barcode("010950110153000310ABC3103000123", BC_GS1_128_MULTI, 0, multi, 0));
    // 10 is variable-length and not last, so an FNC1 follows its data.
    ASSERT_TRUE(encode_linear_barcode("010950110153000310ABC\x1d" "3103000123", BC_GS1_128_AUTO, 0, joined, 0));
    EXPECT_EQ(multi, joined);
    // Data beyond the segments the list names is kept, not dropped.
    set_gs1_ai_list("2-14,2");
    std::string beyond, beyond_plain;
    ASSERT_TRUE(encode_linear_barcode("01095011015300031712", BC_GS1_128_MULTI, 0, beyond, 0));
    ASSERT_TRUE(encode_linear_barcode("01095011015300031712", BC_GS1_128_AUTO, 0, beyond_plain, 0));
    EXPECT_EQ(beyond, beyond_plain);
    // Clearing the list restores the setting for later tests and also sets up the last case:
    // without segments the multi-element type still encodes the data.
    set_gs1_ai_list("");
    std::string whole;
    ASSERT_TRUE(encode_linear_barcode("0109501101530003", BC_GS1_128_MULTI, 0, whole, 0));
}

// The order is part of what is tested, since lookup_gs1_ai reports a position counted from 1 that
// callers must reduce by one before indexing the code list.
TEST(Gs1Table, HoldsTheAisInDisplayOrder) {
    const auto& codes = gs1_ai_codes();
    const auto& lengths = gs1_ai_lengths();
    ASSERT_EQ(codes.size(), 612u);
    ASSERT_EQ(lengths.size(), 612u);
    EXPECT_EQ(codes[0], "00");
    EXPECT_EQ(codes[1], "01");
    EXPECT_EQ(codes[2], "02");
    EXPECT_EQ(codes[3], "10");
    EXPECT_EQ(lengths[0], "18");
    EXPECT_EQ(lengths[3], "1-20");
    EXPECT_EQ(codes.back(), "8102");
    EXPECT_EQ(lengths.back(), "2");
    // The lookup returns the greatest data length, so 1-20 gives 20 with the variable flag set to
    // 1, while a fixed 18 gives 18 with the flag at 0.
    int32_t variable = -1, index = -1;
    EXPECT_EQ(lookup_gs1_ai("00", variable, index), 18);
    EXPECT_EQ(variable, 0);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(lookup_gs1_ai("10", variable, index), 20);
    EXPECT_EQ(variable, 1);
    EXPECT_EQ(index, 4);
    EXPECT_EQ(lookup_gs1_ai("3105", variable, index), 6);
    EXPECT_EQ(codes[index - 1], "3105");
    EXPECT_EQ(lookup_gs1_ai("8102", variable, index), 2);
    EXPECT_EQ(index, 612);
    // The value 7 is a marker: an unknown identifier returns -1 and must leave both out arguments
    // untouched. The texts include identifiers that are too short and too long, so matching on a
    // prefix would be noticed.
    variable = 7, index = 7;
    for (const char* missing : {"", "14", "0", "999", "31000", "ab"}) {
        EXPECT_EQ(lookup_gs1_ai(missing, variable, index), -1) << missing;
        EXPECT_EQ(variable, 7);
        EXPECT_EQ(index, 7);
    }
}

// Entries are separated by a line break and not ended by one; a break at the end would add an
// empty line and make the count 613.
TEST(Gs1Table, DisplayListHasOneLinePerEntry) {
    std::string list = gs1_ai_display_list();
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        size_t end = list.find("\r\n", start);
        lines.push_back(list.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 2;
    }
    ASSERT_EQ(lines.size(), 612u);
    for (size_t i = 0; i < lines.size(); ++i) {
        // The identifier fills a column of four characters padded with spaces, and the length is
        // whatever follows the last space. The description in between may therefore contain spaces
        // itself.
        std::string ai = lines[i].substr(0, 4);
        while (!ai.empty() && ai.back() == ' ') ai.pop_back();
        EXPECT_EQ(ai, gs1_ai_codes()[i]);
        EXPECT_EQ(lines[i].substr(lines[i].rfind(' ') + 1), gs1_ai_lengths()[i]);
    }
    EXPECT_EQ(lines[0], "00   SSCC-18                           18");
}

TEST(Gs1Table, AisWithCheckDigit) {
    for (const char* ai : {"00", "01", "02", "402", "410", "411", "412", "413", "414", "415", "416", "417", "8017", "8018"})
        EXPECT_TRUE(gs1_ai_has_check_digit(ai)) << ai;
    // The identifier must match as a whole: 001 is not accepted for its leading 00, and 4O2 is
    // written with the letter O.
    for (const char* ai : {"", "10", "8020", "001", "0", "4O2", "418", "8019"}) EXPECT_FALSE(gs1_ai_has_check_digit(ai)) << ai;
}

// Mode 0 puts identifiers in brackets unless the plain flag is set; mode 1 writes no brackets and
// puts \x1d behind variable-length data that is not last. In the fourth row 10 comes first and
// gets the separator, in the third it is last and gets none.
TEST(Gs1Split, CutsByTheSegmentListAndConsumesItsArgument) {
    struct Row {
        std::string list;
        int plain;
        int mode;
        std::string text;
        std::string result;
        std::string rest;
    };
    const Row rows[] = {
        {"2-14,2-3", 0, 0, "010950110153000310ABC", "(01)09501101530003(10)ABC", ""},
        {"2-14,2-3", 1, 0, "010950110153000310ABC", "010950110153000310ABC", ""},
        {"2-14,2-3", 0, 1, "010950110153000310ABC", "010950110153000310ABC", ""},
        {"2-3,2-14", 0, 1, "10ABC0109501101530003", "10ABC\x1d" "0109501101530003", ""},
        {"2-14", 0, 0, "0109501101530003XYZ", "(01)09501101530003XYZ", ""},  // last runs to the end
        {"2-14,2-3", 0, 0, "01123", "(01)123", ""},                        // text runs out
        {"2,2-3", 0, 0, "9910ABC", "99(10)ABC", ""},                       // identifier without data
        {"", 0, 0, "0109501101530003", "0109501101530003", "0109501101530003"},
        {"x,-,a-b", 0, 0, "0109501101530003", "0109501101530003", "0109501101530003"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.list + " / " + r.text);
        set_gs1_ai_list(r.list);
        set_gs1_plain_ai_text(r.plain);
        // The function takes its argument by reference and empties it, hence the copy. A list
        // without a usable entry, whether empty or unreadable, returns the text unchanged and
        // leaves the argument as it was.
        std::string text = r.text;
        EXPECT_EQ(split_gs1_element_string(text, r.mode), r.result);
        EXPECT_EQ(text, r.rest);
    }
    set_gs1_ai_list("");
    set_gs1_plain_ai_text(0);
}

// Preparation runs before encoding and brings data to the length a type needs. Interleaved 2 of 5
// needs an even count including the check digit: 13579 becomes 135795, while 2468 first gets a
// leading zero and becomes 024686. The zero does not alter the check digit, but it must stand in
// front before the digit is added.
TEST(LinearData, PreparationCompletesCheckDigitsAndPrefixes) {
    struct Row {
        int32_t type;
        std::string data;
        int check;
        std::string prepared;
    };
    const Row rows[] = {
        {BC_I2OF5, "13579", 1, "13579" + mod10_check_digit("13579")},
        {BC_I2OF5, "2468", 1, "02468" + mod10_check_digit("02468")},
        {BC_I2OF5, "975", 0, "0975"},
        {BC_I2OF5, "1234", 0, "1234"},
        {BC_CODE39, "ABC", 1, "ABC" + code39_check_char("ABC")},
        {BC_LOGMARS, "ABC", 1, "ABC" + code39_check_char("ABC")},
        {BC_CODE39, "ABC", 0, "ABC"},
        {BC_EAN14, "0950110153000", 1, "0109501101530003"},
        {BC_EAN14, "09501101530003", 1, "0109501101530003"},
        {BC_EAN14, "0950110153000", 0, "0950110153000"},
        {BC_SCC14_GS1, "095011015300031", 1, "095011015300031"},
        {BC_SSCC18, "34000123450000000", 1, "00" "34000123450000000" + mod10_check_digit("34000123450000000")},
        {BC_SSCC18, "340001234500000000", 1, "00340001234500000000"},
        // ITF-14 and SCC-14: the check digit is added to 13 digits only;
        // 14 digits already carry it and stay 14.
        {BC_ITF14, "1501234567890", 1, "15012345678907"},
        {BC_ITF14, "15012345678907", 1, "15012345678907"},
        {BC_SCC14_ITF, "15012345678907", 1, "15012345678907"},
        {BC_SCC14_ITF, "15012345678907", 0, "15012345678907"},
        {BC_EAN13, "400638133393", 1, "400638133393"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.type) + " " + r.data);
        EXPECT_EQ(complete_linear_barcode_data(r.type, r.data, r.check), r.prepared);
    }
}

// A missing check digit counts as wrong, so the same correction either replaces or appends it.
// Text too short for the rule gets its own verdict with no expected digit, and applying that
// finding changes nothing. For the mail type the digit is the eleventh character, in front of the
// two closing letters.
TEST(CheckDigitCommand, FindsWrongMissingAndTooShortCheckDigits) {
    struct Row {
        int32_t type;
        std::string text;
        CheckDigitVerdict verdict;
        std::string expected;
        std::string corrected;
    };
    const Row rows[] = {
        {BC_EAN13, "4006381333932", CHECK_DIGIT_WRONG, "1", "4006381333931"},
        {BC_EAN13, "4006381333931", CHECK_DIGIT_CORRECT, "1", "4006381333931"},
        {BC_EAN13, "400638133393", CHECK_DIGIT_WRONG, "1", "4006381333931"},  // missing: appended
        {BC_EAN13, "4006381333", CHECK_DIGIT_TOO_SHORT, "", "4006381333"},    // refused
        {BC_EAN8, "96385070", CHECK_DIGIT_WRONG, "4", "96385074"},
        {BC_UPCA, "036000291452", CHECK_DIGIT_CORRECT, "2", "036000291452"},
        {BC_UPCE, "4252610", CHECK_DIGIT_WRONG, "4", "4252614"},
        {BC_UPCE_INVERTED, "4252611", CHECK_DIGIT_CORRECT, "1", "4252611"},
        {BC_MAIL, "RR473124829CN", CHECK_DIGIT_CORRECT, "9", "RR473124829CN"},
        {BC_MAIL, "RR473124820CN", CHECK_DIGIT_WRONG, "9", "RR473124829CN"},
        {BC_MAIL, "RR4731248", CHECK_DIGIT_TOO_SHORT, "", "RR4731248"},
        {BC_CODE128B, "ABC", CHECK_DIGIT_NO_RULE, "", "ABC"},
        {BC_CODE39, "", CHECK_DIGIT_NO_RULE, "", ""},
        {BC_EAN13, "", CHECK_DIGIT_TOO_SHORT, "", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.type) + " " + r.text);
        CheckDigitFinding f = examine_check_digit(r.type, r.text);
        EXPECT_EQ(f.verdict, r.verdict);
        EXPECT_EQ(f.expected, r.expected);
        EXPECT_EQ(apply_check_digit_correction(r.text, f), r.corrected);
    }
}

TEST(CheckDigitCommand, PositionsCountOtherCharactersAsTwoColumns) {
    // "条" takes two columns, as in the label file's code page: the head "条"
    // and 11 digits put the check digit in column 13.
    const std::string head = "\xE6\x9D\xA1";  // 条
    // The head is three bytes in UTF-8 but counts as two columns. Counting bytes would put column
    // 13 on the digit before the last and correct the wrong one.
    CheckDigitFinding f = examine_check_digit(BC_EAN13, head + "06381333932");
    EXPECT_EQ(f.verdict, CHECK_DIGIT_WRONG);
    // Each of the two columns is represented by a question mark, which keeps the following digits
    // at the right weights.
    EXPECT_EQ(f.expected, std::to_string(ean13_check_digit("??0638133393")));
    EXPECT_EQ(apply_check_digit_correction(head + "06381333932", f), head + "0638133393" + f.expected);
    // A check position on such a character replaces the whole character.
    CheckDigitFinding g = examine_check_digit(BC_UPCE, "425261" + head);
    EXPECT_EQ(g.verdict, CHECK_DIGIT_WRONG);
    EXPECT_EQ(apply_check_digit_correction("425261" + head, g), "4252614");
    // The same text is now spread over head, data and tail. The correction has to land in the part
    // that holds the seventh column, here the tail, and leave the other two alone.
    std::vector<CheckDigitTarget> t = {{BC_UPCE, true, "42", "5261", head}};
    run_check_digit_command(t, [](const std::string&, const std::string&) { return true; });
    EXPECT_EQ(t[0].head, "42");
    EXPECT_EQ(t[0].data, "5261");
    EXPECT_EQ(t[0].tail, "4");
}

// Follows one run over several labels: types without a rule are passed over without a question,
// each wrong digit is asked about in order, and a No ends the run but keeps the corrections
// already made.
TEST(CheckDigitCommand, RunCorrectsAsAnsweredAndStillRedrawsAfterNo) {
    std::vector<CheckDigitTarget> targets = {
        {BC_EAN13, false, "", "4006381333932", ""},
        {BC_CODE128B, false, "", "ABC", ""},
        {BC_EAN13, true, "400", "6381333932", "XY"},  // head of 3: the 13th character of head+data+tail
        {BC_EAN8, false, "", "96385070", ""},
    };
    std::vector<std::string> asked;
    int answers = 0;
    CheckDigitRun run = run_check_digit_command(targets, [&](const std::string& text, const std::string& expected) {
        asked.push_back(text + "=" + expected);
        // The count is raised before the comparison, so the first two questions are answered with
        // Yes and the third with No.
        return ++answers < 3;  // Yes, Yes, then No
    });
    // The question shows head, data and tail joined, although only the part holding the digit is
    // changed afterwards.
    EXPECT_EQ(asked, (std::vector<std::string>{"4006381333932=1", "4006381333932XY=1", "96385070=4"}));
    EXPECT_EQ(targets[0].data, "4006381333931");
    EXPECT_EQ(targets[1].data, "ABC");
    EXPECT_EQ(targets[2].head, "400");
    EXPECT_EQ(targets[2].data, "6381333931");
    EXPECT_EQ(targets[2].tail, "XY");
    EXPECT_EQ(targets[3].data, "96385070");
    EXPECT_EQ(run.corrected, 2);
    EXPECT_TRUE(run.stopped);
    EXPECT_TRUE(run.redraw);  // the earlier corrections are drawn and recorded
    EXPECT_FALSE(run.nothing_found);

    // Too short: refused, nobody is asked, nothing is appended.
    std::vector<CheckDigitTarget> short_ones = {{BC_EAN13, false, "", "4006381333", ""}};
    bool was_asked = false;
    CheckDigitRun r2 = run_check_digit_command(short_ones, [&](const std::string&, const std::string&) {
        was_asked = true;
        return true;
    });
    EXPECT_FALSE(was_asked);
    EXPECT_EQ(short_ones[0].data, "4006381333");
    EXPECT_EQ(r2.too_short, 1);
    EXPECT_FALSE(r2.redraw);
    // A label that is too short counts as a finding, so the run must not report that nothing was
    // found even though it corrected nothing.
    EXPECT_FALSE(r2.nothing_found);

    // Missing check digit: appended after a Yes; a correct label finds nothing.
    std::vector<CheckDigitTarget> twelve = {{BC_EAN13, false, "", "400638133393", ""},
                                            {BC_MAIL, true, "RR", "473124829", "CN"}};
    CheckDigitRun r3 = run_check_digit_command(twelve, [](const std::string&, const std::string&) { return true; });
    EXPECT_EQ(twelve[0].data, "4006381333931");
    // Only the EAN-13 label is counted; the mail label already carries the correct 9 and is
    // neither asked about nor changed.
    EXPECT_EQ(r3.corrected, 1);
    std::vector<CheckDigitTarget> fine = {{BC_MAIL, true, "RR", "473124829", "CN"}, {BC_CODE39, false, "", "X", ""}};
    EXPECT_TRUE(run_check_digit_command(fine, [](const std::string&, const std::string&) { return true; }).nothing_found);

    EXPECT_EQ(check_digit_question("4006381333932", "1"),
              "条码“4006381333932”校验码不正确，应该等于1，请问是否修正？");
}

// The first two characters are removed only from a text of 22, where they are the identifier in
// front of 20 digits. The way back takes the identifier from the object's stored data if that has
// 22 characters, and a text that already has 22 is not given a second one.
TEST(LinearData, SupervisionCodeTextKeepsAllTwentyDigits) {
    EXPECT_EQ(supervision_code_text("1081234567890123456789"), "81234567890123456789");
    EXPECT_EQ(supervision_code_text("81234567890123456789"), "81234567890123456789");  // no AI: nothing lost
    EXPECT_EQ(supervision_code_text("123"), "123");
    EXPECT_EQ(supervision_code_text(""), "");
    // The AI of a 20-digit code comes from the object's data or not at all.
    EXPECT_EQ(supervision_symbol_data("1012345678901234567890", "81234567890123456789"), "1081234567890123456789");
    // The stored data has 20 digits, so its leading 12 belongs to the code and must not be taken
    // for an identifier.
    EXPECT_EQ(supervision_symbol_data("12345678901234567890", "81234567890123456789"), "81234567890123456789");
    EXPECT_EQ(supervision_symbol_data("", "81234567890123456789"), "81234567890123456789");
    EXPECT_EQ(supervision_symbol_data("1012345678901234567890", "1081234567890123456789"), "1081234567890123456789");
}

TEST(LinearData, SerialStyleAlphabets) {
    EXPECT_EQ(serial_style_alphabet(0), "0123456789");
    EXPECT_EQ(serial_style_alphabet(1), "0123456789ABCDEF");
    EXPECT_EQ(serial_style_alphabet(2), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_EQ(serial_style_alphabet(3).size(), 36u);
    // Styles 4 and 5 both have 32 characters but differ in the letters they omit: style 4 lacks I,
    // L, O and Q, style 5 lacks I, O, Q and U. Numbers outside 0 to 6 give an empty alphabet.
    EXPECT_EQ(serial_style_alphabet(4), "0123456789ABCDEFGHJKMNPRSTUVWXYZ");
    EXPECT_EQ(serial_style_alphabet(5), "0123456789ABCDEFGHJKLMNPRSTVWXYZ");
    EXPECT_EQ(serial_style_alphabet(6).size(), 34u);
    EXPECT_EQ(serial_style_alphabet(7), "");
    EXPECT_EQ(serial_style_alphabet(-1), "");
}

// Feeds arbitrary bytes to the functions that take user text. Apart from the encoder's rule that
// failure leaves the out text alone and success fills it, the results are ignored; the test passes
// if the calls return.
TEST(Encoders, RandomInputNeverCrashes) {
    // A small linear congruential generator keeps the run reproducible.
    uint32_t state = 12345;
    auto next = [&] {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    };
    const std::string alphabet = "0123456789ABCDabcd-$:/.+*% \x1d\x01\x80\xff";
    for (int round = 0; round < 20000; ++round) {
        size_t len = next() % 40;
        std::string data;
        for (size_t i = 0; i < len; ++i)
            data += (next() % 4 == 0) ? static_cast<char>(next() % 256) : alphabet[next() % alphabet.size()];
        // The range 0 to 59 reaches past both ends of the linear types, so unknown type numbers
        // are covered as well.
        int32_t type = static_cast<int32_t>(next() % 60);
        std::string out = "keep";
        if (!encode_linear_barcode(data, type, static_cast<int32_t>(next() % 2), out, static_cast<int32_t>(next() % 3)))
            EXPECT_EQ(out, "keep");
        else
            EXPECT_FALSE(out.empty());
        std::string list;
        // Builds up to five entries with a trailing comma. Lengths of zero, lengths beyond the end
        // of the data and an entirely empty list all occur.
        for (size_t i = 0, n = next() % 6; i < n; ++i) list += std::to_string(next() % 5) + "-" + std::to_string(next() % 20) + ",";
        set_gs1_ai_list(list);
        std::string text = data;
        split_gs1_element_string(text, static_cast<int32_t>(next() % 2));
        apply_check_digit_correction(data, examine_check_digit(type, data));
        // Head, data and tail overlap on purpose-free random cuts, so the check position can fall
        // into any part or split a multi-byte character. Answering Yes each time makes the run go
        // through the correction as well.
        std::vector<CheckDigitTarget> targets = {{type, true, data.substr(0, len / 3), data, data.substr(len / 2)}};
        run_check_digit_command(targets, [](const std::string&, const std::string&) { return true; });
        complete_linear_barcode_data(type, data, 1);
        expand_upce(data);
    }
    set_gs1_ai_list("");
}

}  // namespace

}  // namespace kv
