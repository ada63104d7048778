/*
 * Pins down the input rules of the linear barcode types with tables of literal inputs and expected
 * results. Each table test walks its rows through one function, from the type list and length
 * rules over the split of the data box and the check digit to the checks on OK. The GS1 tests need
 * lines of the AI display list, which a helper cuts out by AI code; composing rows, encoding the
 * result and loading it back are checked with the same element string. Messages are compared as
 * the fixed Chinese texts, so a changed wording fails here too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/barcode_types.h"
#include "barcode/linear/check_digits.h"
#include "barcode/linear/gs1.h"
#include "barcode/linear/input_rules.h"
#include "barcode/linear/linear_encoders.h"

namespace kv {

namespace {

// Line of the AI display list for an AI code.
std::string line_of(const std::string& ai) {
    // The lookup fills `index` with a position counted from 1, and a negative return means an
    // unknown AI, for which the line is empty.
    int32_t variable = 0, index = 0;
    if (lookup_gs1_ai(ai, variable, index) < 0) return {};
    std::string list = gs1_ai_display_list();
    size_t start = 0;
    // Skips index - 1 line ends, so index 4 starts after the third "\r\n". This relies on the list
    // keeping the order of the AI table.
    for (int32_t i = 1; i < index; ++i) start = list.find("\r\n", start) + 2;
    // When the chosen line is the last one and has no line end, find gives npos and substr stops
    // at the end of the list.
    return list.substr(start, list.find("\r\n", start) - start);
}

// The positions checked here are what a list control would hand back, so moving an entry changes
// which type a selection means.
TEST(InputRules, TypeListHoldsTheLinearTypesInListOrder) {
    const auto& list = linear_barcode_type_list();
    // An assertion rather than an expectation: with fewer entries, list[35] below would read past
    // the end.
    ASSERT_EQ(list.size(), 36u);
    EXPECT_STREQ(list[0].text, "EAN-13/JAN-13");
    EXPECT_EQ(list[0].type, BC_EAN13);
    EXPECT_EQ(list[14].type, BC_GS1_128_MULTI);
    EXPECT_EQ(list[35].type, BC_MAIL);
    EXPECT_EQ(linear_barcode_type_position(BC_ELEC_SUPERVISION), 34);
    // PDF417 is a 2D type and so stands for the types the list does not hold.
    EXPECT_EQ(linear_barcode_type_position(BC_PDF417), -1);
    // Every entry has sample data that its encoder takes.
    for (const auto& e : list) EXPECT_TRUE(is_linear_barcode_type(e.type)) << e.text;
}

TEST(InputRules, RowsOfTheTypeTable) {
    // Twelve rather than 13, because this window leaves the check digit out of the data box and
    // shows it in a box of its own.
    EXPECT_EQ(input_rule_for_type(BC_EAN13).max_length, 12);
    EXPECT_TRUE(input_rule_for_type(BC_EAN13).digits_only);
    EXPECT_EQ(input_rule_for_type(BC_EAN13).check_box, CHECK_BOX_TICKED_DISABLED);
    // ITF-14 accepts 13 digits or 14 with the check digit, hence the larger limit and a check box
    // the user can switch.
    EXPECT_EQ(input_rule_for_type(BC_ITF14).max_length, 14);
    EXPECT_EQ(input_rule_for_type(BC_ITF14).check_box, CHECK_BOX_ENABLED_CLEARED);
    EXPECT_TRUE(input_rule_for_type(BC_CODE39).to_upper);
    EXPECT_FALSE(input_rule_for_type(BC_CODE128B).to_upper);
    EXPECT_EQ(input_rule_for_type(BC_MAIL).max_length, 8);
    EXPECT_FALSE(input_rule_for_type(BC_MAIL).digits_only);
    EXPECT_EQ(input_rule_for_type(BC_GS1_128_MULTI).check_box, CHECK_BOX_CLEARED_DISABLED);
}

TEST(InputRules, TheLinearPagesDataBoxTakesTheWholeSymbol) {
    struct Row {
        int32_t type;
        int32_t max_length;
        bool digits_only, to_upper;
    };
    // EAN/UPC with the check digit, the mail barcode with its S10 digit; Codabar upper
    // case and Telepen as typed, unlike the character input window.
    const Row rows[] = {
        {BC_EAN13, 13, true, false},    {BC_EAN8, 8, true, false},        {BC_UPCA, 12, true, false},
        {BC_UPCE, 7, true, false},      {BC_UPCE_INVERTED, 7, true, false}, {BC_MAIL, 9, false, false},
        {BC_CODABAR, 0, false, true},   {BC_TELEPEN, 0, false, false},    {BC_CODE11, 0, false, false},
        {BC_CODE128A, 0, false, true},  {BC_CODE128C, 0, true, false},    {BC_ITF14, 14, true, false},
        {BC_EAN14, 13, true, false},    {BC_SSCC18, 17, true, false},     {BC_UPC_SUPP5, 5, true, false},
        {BC_ELEC_SUPERVISION, 20, true, false}, {BC_GS1_128A, 0, false, true}, {BC_GS1_128_AUTO, 0, false, false},
    };
    // The type number is added to each expectation, since a bare mismatch of two lengths would not
    // tell which row failed.
    for (const Row& r : rows) {
        const InputRule rule = data_box_rule_for_type(r.type);
        EXPECT_EQ(rule.max_length, r.max_length) << r.type;
        EXPECT_EQ(rule.digits_only, r.digits_only) << r.type;
        EXPECT_EQ(rule.to_upper, r.to_upper) << r.type;
    }
}

// The split depends on the box length alone, so the rows sit on both sides of each length at which
// the result changes.
TEST(InputRules, TheDataBoxSplitsIntoDigitsCheckDigitAndAddOn) {
    struct Row {
        int32_t type;
        bool addon, five;
        std::string box, digits, check, addon_digits;
    };
    // With a two-digit add-on an EAN-13 box needs 12 + 2 = 14 characters before an add-on is cut
    // off. Fifteen characters leave 13, which is 12 digits and a check digit; fourteen leave 12
    // and no check digit; thirteen are too few, so they split as if the add-on were off.
    const Row rows[] = {
        {BC_EAN13, false, false, "4006381333931", "400638133393", "1", ""},
        {BC_EAN13, false, false, "400638133393", "400638133393", "", ""},
        {BC_EAN13, true, false, "400638133393112", "400638133393", "1", "12"},
        {BC_EAN13, true, false, "40063813339312", "400638133393", "", "12"},  // twelve digits and the add-on
        {BC_EAN13, true, true, "40063813339312345", "400638133393", "", "12345"},
        {BC_EAN13, true, false, "4006381333931", "400638133393", "1", ""},  // no add-on digits: refused later
        {BC_EAN8, true, false, "963850755", "9638507", "", "55"},
        {BC_UPCE, false, false, "4252614", "425261", "4", ""},
        {BC_MAIL, true, false, "473124829", "47312482", "9", ""},  // no add-on for the mail barcode
        {BC_CODE128B, true, false, "ABC", "ABC", "", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.box);
        const CheckedDataBoxParts p = split_checked_data_box(r.type, r.box, r.addon, r.five);
        EXPECT_EQ(p.digits, r.digits);
        EXPECT_EQ(p.check_digit, r.check);
        EXPECT_EQ(p.addon, r.addon_digits);
    }
}

// Covers complete data, data one digit short, and a cleared check box; the last two show nothing.
TEST(InputRules, CheckDigitShownWhileTyping) {
    struct Row {
        int32_t type;
        std::string data, combined;
        bool ticked;
        std::string shown;
    };
    // For 400638133393 the odd places add up to 20 and the even ones to 23, so 20 + 3 * 23 = 89
    // and the digit is 1. UPC-E 425261 is first expanded to 04210000526, which gives 4. CODE39
    // sums to 75, and 75 mod 43 = 32 is W; the blank in the combined text, worth 38, is not
    // counted. "A$" is A, / and D: 10 + 40 + 13 = 63, and 63 mod 43 = 20 is K.
    const Row rows[] = {
        {BC_EAN13, "400638133393", "400638133393", true, "1"},
        {BC_EAN13, "40063813339", "40063813339", true, ""},
        {BC_EAN8, "9638507", "9638507", true, "4"},
        {BC_UPCE, "425261", "425261", true, "4"},
        {BC_ITF14, "1501234567890", "1501234567890", true, "7"},
        {BC_ITF14, "150123456789", "150123456789", true, ""},
        {BC_ITF14, "1501234567890", "1501234567890", false, ""},
        {BC_I2OF5, "2468", "2468", true, mod10_check_digit("02468")},
        {BC_CODE39, "CODE39", "CODE 39", true, "W"},
        {BC_CODE39, "CODE39", "CODE39", false, ""},
        // Code 39 Extended counts the symbol characters: "$" is "/D".
        {BC_CODE39_EXT, "A$", "A$", true, "K"},
        {BC_CODE39_EXT, "Ab", "Ab", true, "J"},
        {BC_MAIL, "47312482", "47312482", true, "9"},
        {BC_EAN14, "0950110153000", "0950110153000", true, "3"},
        {BC_CODE128B, "abc", "abc", true, ""},
    };
    // The trace names type and data, because several rows share the same data and differ in the
    // type or the check box.
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.type) + " " + r.data);
        EXPECT_EQ(input_check_digit_text(r.type, r.data, r.combined, r.ticked), r.shown);
    }
}

// Shared by the confirm and the row tests. The text does not list the separator 29, although data
// holding it is accepted.
const std::string kGs1Refusal = "条码字符是 0~9,A~Z,a~z,!\"%&'()*+,-./:;<=>?_";

// Accepted rows also fix what is handed on, which differs between types even where the window
// shows a check digit for both.
TEST(InputRules, ConfirmChecksEachTypesRule) {
    // The entries are filled by position: type, data box, combined text, check digit, add-on,
    // add-on limit. Reordering the fields of InputEntry would silently shift these strings.
    struct Row {
        InputEntry entry;
        bool ok;
        std::string message;
        std::string result;
    };
    // EAN-13 hands on digits, check digit and add-on in one string, 400638133393 + 1 + 12, while
    // ITF-14 and EAN-14 hand on the digits without the check digit shown. Code 128 C needs pairs,
    // so 123 becomes 0123. An add-on of one character against a limit of 2 is refused. The literal
    // with \x1d is split in two because a hex escape would otherwise swallow the digits 21 after
    // it.
    const Row rows[] = {
        {{BC_EAN13, "400638133393", "400638133393", "1", "", 0}, true, "", "4006381333931"},
        {{BC_EAN13, "40063813339", "40063813339", "", "", 0}, false, "输入不正确，请检查长度是否正确！", ""},
        {{BC_EAN13, "400638133393", "400638133393", "1", "1", 2}, false, "附加码长度不对！", ""},
        {{BC_EAN13, "400638133393", "400638133393", "1", "12", 2}, true, "", "400638133393112"},
        {{BC_ITF14, "1501234567890", "1501234567890", "7", "", 0}, true, "", "1501234567890"},
        {{BC_ITF14, "150123456789", "150123456789", "", "", 0}, false, "条码长度应该是 13,14", ""},
        {{BC_CODE128C, "123", "123", "", "", 0}, true, "", "0123"},
        {{BC_CODE128C, "", "", "", "", 0}, false, "您还没有输入条码数字", ""},
        {{BC_CODABAR, "a123b", "a123b", "", "", 0}, false, "起始符号无效，应是A、B、C、D组合", ""},
        {{BC_CODABAR, "A123b", "A123b", "", "", 0}, false, "终止符号无效，应是A、B、C、D组合", ""},
        {{BC_CODABAR, "A123B", "A123B", "", "", 0}, true, "", "A123B"},
        {{BC_CODE11, "12-3", "12-3", "", "", 0}, true, "", "12-3"},
        {{BC_CODE11, "12a3", "12a3", "", "", 0}, false, "条码字符是 0~9,-", ""},
        {{BC_POSTNET, "1234", "1234", "", "", 0}, false, "条码长度应该是 5,9,11", ""},
        {{BC_MAIL, "47312482", "47312482", "9", "", 0}, true, "", "473124829"},
        {{BC_MAIL, "4731248", "4731248", "", "", 0}, false, "条码长度应该是 8", ""},
        {{BC_ELEC_SUPERVISION, "81234567890123456789", "81234567890123456789", "", "", 0}, true, "",
         "81234567890123456789"},
        {{BC_SSCC18, "3400012345000000", "3400012345000000", "", "", 0}, false, "条码长度应该是 17", ""},
        {{BC_EAN14, "0950110153000", "0950110153000", "3", "", 0}, true, "", "0950110153000"},
        // The data box's limit is compared with the data box: head and tail
        // texts do not count, so add-on types can be confirmed with them on.
        {{BC_UPC_SUPP2, "12", "SA12TAIL", "", "", 0}, true, "", "12"},
        {{BC_UPC_SUPP5, "1234", "1234", "", "", 0}, false, "条码数目错误！应该是 5 个条码数字！", ""},
        {{BC_CODE128B, "", "", "", "", 0}, false, "您还没有输入条码数字", ""},
        // GS1 data takes the GS1 character set only, head and tail included.
        {{BC_GS1_128B, "10AB C", "10AB C", "", "", 0}, false, kGs1Refusal, ""},
        {{BC_GS1_128_AUTO, "10AB\tC", "10AB\tC", "", "", 0}, false, kGs1Refusal, ""},
        {{BC_GS1_128A, "10AB#", "10AB#", "", "", 0}, false, kGs1Refusal, ""},
        {{BC_SSCC18, "34000123450000000", "34000123450000000 ", "", "", 0}, false, kGs1Refusal, ""},
        {{BC_GS1_128B, "10a%b_c", "10a%b_c", "", "", 0}, true, "", "10a%b_c"},
        {{BC_GS1_128B, "10ABC\x1d" "21X", "10ABC\x1d" "21X", "", "", 0}, true, "", "10ABC\x1d" "21X"},
        // Other Code 128 types keep every ASCII character.
        {{BC_CODE128B, "a b", "a b", "", "", 0}, true, "", "a b"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.entry.type) + " " + r.entry.data_box);
        InputVerdict v = confirm_linear_input(r.entry);
        EXPECT_EQ(v.ok, r.ok);
        EXPECT_EQ(v.message, r.message);
        // What a refused entry leaves in `result` is not part of the contract, so it is compared
        // for accepted rows only.
        if (r.ok) {
            EXPECT_EQ(v.result, r.result);
        }
    }
}

// Lengths count the data without the AI, and for an AI with a check digit also without that digit:
// 01 stands for 14 digits, of which 13 are typed.
TEST(InputRules, Gs1RowsComposeTheElementStringAndSegmentList) {
    EXPECT_EQ(gs1_line_ai(line_of("01")), "01");
    EXPECT_EQ(gs1_line_ai(line_of("8007")), "8007");
    EXPECT_EQ(gs1_line_length(line_of("8007")), "1-30");
    EXPECT_EQ(gs1_row_max_length(line_of("01")), 13);
    EXPECT_EQ(gs1_row_max_length(line_of("10")), 20);
    EXPECT_EQ(gs1_row_max_length(line_of("11")), 6);
    EXPECT_EQ(gs1_row_max_length(""), 0);

    // AI 01 takes exactly 13 digits and gains its check digit; AI 10 1 to 20
    // characters; an empty row between filled ones adds nothing.
    Gs1Composition c = compose_gs1_rows(
        {{line_of("01"), "0950110153000"}, {"", "ignored"}, {line_of("10"), "ABC"}, {"", ""}, {"", ""}, {"", ""}});
    ASSERT_TRUE(c.ok);
    // 01 + 0950110153000 + check digit 3, then 10 + ABC. The segment list gives the lengths of AI
    // and data for each part, and its 14 includes the added check digit.
    EXPECT_EQ(c.element_string, "010950110153000310ABC");
    EXPECT_EQ(c.segment_list, "2-14,2-3");

    // One digit short of the 13 that AI 01 takes. A fixed length is named as one number in the
    // message, a variable one as a range.
    Gs1Composition short_01 = compose_gs1_rows({{line_of("01"), "095011015300"}});
    EXPECT_FALSE(short_01.ok);
    EXPECT_EQ(short_01.failed_row, 0);
    EXPECT_EQ(short_01.message, "条码字符长度输入错误！应为 13");
    // The first row is valid, so a failed row of 1 shows both the counting from 0 and the checking
    // in order.
    Gs1Composition long_10 = compose_gs1_rows({{line_of("11"), "141231"}, {line_of("10"), std::string(21, 'A')}});
    EXPECT_EQ(long_10.failed_row, 1);
    EXPECT_EQ(long_10.message, "条码字符长度输入错误！应为 1-20 之间。");
    // A blank has a valid length here, four characters for AI 10, so the refusal comes from the
    // character set.
    Gs1Composition spaced = compose_gs1_rows({{line_of("11"), "141231"}, {line_of("10"), "AB C"}});
    EXPECT_EQ(spaced.failed_row, 1);
    EXPECT_EQ(spaced.message, kGs1Refusal);
    Gs1Composition fixed = compose_gs1_rows({{line_of("11"), "1412"}});
    EXPECT_EQ(fixed.message, "条码字符长度输入错误！应为 6");
    // With no row filled there is no row to blame: the result fails with -1, and a caller must not
    // use the index without checking it.
    Gs1Composition empty = compose_gs1_rows({{"", ""}, {"", ""}, {"", ""}, {"", ""}, {"", ""}, {"", ""}});
    EXPECT_FALSE(empty.ok);
    EXPECT_EQ(empty.failed_row, -1);
    EXPECT_EQ(empty.message, "条码字符不能为空！");

    // The composed element string encodes with its segment list.
    set_gs1_ai_list(c.segment_list);
    // Receives the encoder's output; the test asks only whether the encoding succeeds.
    std::string modules;
    EXPECT_TRUE(encode_linear_barcode(c.element_string, BC_GS1_128_MULTI, 0, modules, 0));
    // The encoder does not take the segment list as an argument, so it is reset here to keep the
    // one set above from reaching later tests.
    set_gs1_ai_list("");
}

// The reverse of composing: the same string and segment list must give back what was typed, so AI
// 01 loses the last of its 14 digits.
TEST(InputRules, LoadingGs1RowsLeavesOutTheirCheckDigits) {
    auto rows = load_gs1_elements("010950110153000310ABC", "2-14,2-3");
    // Stops the test before rows[1] is read from a shorter result.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].ai, "01");
    EXPECT_EQ(rows[0].data, "0950110153000");
    // Positions in the AI table count from 1, as 0 is kept for an unknown AI.
    EXPECT_EQ(rows[0].ai_index, 2);
    EXPECT_EQ(rows[1].ai, "10");
    EXPECT_EQ(rows[1].data, "ABC");
    EXPECT_EQ(rows[1].ai_index, 4);
    // Broken or short input gives what can be read, never more than six rows.
    EXPECT_TRUE(load_gs1_elements("0109", "x-y").empty());
    // The AI is there but its 14 characters are not, so the row is kept with empty data; at()
    // throws if the row is missing.
    EXPECT_EQ(load_gs1_elements("01", "2-14").at(0).data, "");
    // Eight segments of 3 characters need 24 of the 100, so the text does not run out and the cap
    // of six rows is what ends the list.
    EXPECT_EQ(load_gs1_elements(std::string(100, '1'), "2-1,2-1,2-1,2-1,2-1,2-1,2-1,2-1").size(), 6u);
}

// Combines the small conversions behind the object's options: the add-on text, the gap, the style
// and the bearer bars.
TEST(InputRules, AddOnDataBoxAndOptionPositions) {
    struct Row {
        int32_t type;
        bool on, five;
        std::string box, data;
        int32_t max_length;
        std::string text;
    };
    // 690123456001 is one short of 13, so its check digit 5 comes first and 00 follows, 15
    // characters in all. Without that step the zeros would take the check digit's place. With the
    // add-on off the box text is ignored: "anything" gives way to the object's data cut to 13, and
    // data shorter than the base, such as 42526, stays as it is.
    const Row rows[] = {
        {BC_EAN13, true, false, "4006381333931", "", 15, "400638133393100"},
        {BC_EAN13, true, true, "4006381333931", "", 18, "400638133393100000"},
        {BC_EAN13, true, false, "400638133393112", "", 15, "400638133393112"},  // already that long
        {BC_EAN13, true, false, "40063813339311234", "", 15, "400638133393112"}, // longer: cut
        {BC_EAN8, true, false, "96385074", "", 10, "9638507400"},
        {BC_UPCA, true, true, "036000291452", "", 17, "03600029145200000"},
        {BC_UPCE, true, false, "4252614", "", 9, "425261400"},
        // Digits one short of the main part: their check digit comes before the add-on.
        {BC_EAN13, true, false, "690123456001", "", 15, "690123456001500"},
        {BC_EAN8, true, true, "9638507", "", 13, "9638507400000"},
        {BC_UPCA, true, false, "03600029145", "", 14, "03600029145200"},
        {BC_UPCE, true, false, "425261", "", 9, "425261400"},
        {BC_EAN13, false, false, "anything", "400638133393112", 13, "4006381333931"},
        {BC_UPCE, false, false, "", "42526", 7, "42526"},
    };
    for (const Row& r : rows) {
        // Both texts are traced, since the rows with the add-on off differ in the object's data
        // rather than the box.
        SCOPED_TRACE(r.box + "/" + r.data);
        AddonDataBox b = addon_data_box(r.type, r.on, r.five, r.box, r.data);
        EXPECT_EQ(b.max_length, r.max_length);
        EXPECT_EQ(b.text, r.text);
    }
    // The gap is truncated, not rounded, and then held within 0 to 20, the range of the list
    // positions.
    EXPECT_EQ(addon_gap_position(3.7f), 3);
    EXPECT_EQ(addon_gap_position(0.0f), 0);
    EXPECT_EQ(addon_gap_position(-2.0f), 0);
    EXPECT_EQ(addon_gap_position(99.0f), 20);
    EXPECT_EQ(addon_style_choice(0), 0);
    EXPECT_EQ(addon_style_choice(1), 1);
    // Values outside 0 and 1, negative ones included, fall to choice 2, so a stored style can't
    // select a choice that does not exist.
    EXPECT_EQ(addon_style_choice(5), 2);
    EXPECT_EQ(addon_style_choice(-1), 2);
    // Of the 2 of 5 types listed here the interleaved ones have bearer bars, while Industrial 2 of
    // 5 has none.
    for (int32_t t : {BC_I2OF5, BC_ITF14, BC_SCC14_ITF}) EXPECT_TRUE(type_has_bearer_bars(t));
    for (int32_t t : {BC_CODE128B, BC_EAN13, BC_INDUSTRIAL_2OF5}) EXPECT_FALSE(type_has_bearer_bars(t));
}

}  // namespace

}  // namespace kv
