// Serial counters in every number system, values per label with thresholds and
// per-copy counting, and the commit of the next start after a complete job.

#include "vardata/core/serial_counter.h"

#include "barcode/linear/check_digits.h"
#include "document/globals.h"

#include <gtest/gtest.h>

namespace kv::vardata {
namespace {

// The result of serial_set_start is ignored on purpose, so a refused start yields its shown text.
// The table is taken by value because a built-in style overwrites it.
std::string value(const std::string& start, int style, std::int64_t offset, std::string table = "")
{
    SerialCounter c;
    serial_set_start(c, start, serial_base_code(style), table);
    return serial_value_of(c, BigInt(offset));
}

// Runs one start per row through a fresh counter. "0Z" plus 1 is 36, written "10", which already
// fills the two-character width and gets no zero. "A" plus 702 is 703, lowered to 702, which
// divides into three digits A. The "I" and "x" rows are refused starts, which show their text in
// spite of the offset.
TEST(SerialCounter, ValueTable)
{
    struct Case {
        const char* start;
        int style;
        std::int64_t offset;
        const char* expected;
        // Matters for SERIAL_CUSTOM alone; the built-in styles replace it with their own alphabet.
        const char* table;
    };
    const Case cases[] = {
        // Decimal keeps the width and any fixed text before the digits.
        {"0099", SERIAL_DEC, 0, "0099", ""},
        {"0099", SERIAL_DEC, 1, "0100", ""},
        {"0099", SERIAL_DEC, 2, "0101", ""},
        {"0999", SERIAL_DEC, 1, "1000", ""},
        {"99", SERIAL_DEC, 1, "100", ""},
        {"AB0012", SERIAL_DEC, 3, "AB0015", ""},
        {"AB0012", SERIAL_DEC, 88, "AB0100", ""},
        {"AB0012", SERIAL_DEC, -3, "AB0009", ""},
        {"AB1000", SERIAL_DEC, -1, "AB0999", ""},
        {"00AB12", SERIAL_DEC, 1, "00AB13", ""},
        {"12AB", SERIAL_DEC, 5, "12AB", ""},
        {"00AB", SERIAL_DEC, 5, "AB", ""},
        {"000", SERIAL_DEC, 5, "005", ""},
        {"", SERIAL_DEC, 0, "", ""},
        {"", SERIAL_DEC, 1, "1", ""},
        {"", SERIAL_DEC, 2, "2", ""},
        {"3", SERIAL_DEC, -3, "0", ""},
        {"3", SERIAL_DEC, -4, "-1", ""},
        {"编号09", SERIAL_DEC, 1, "编号10", ""},
        // Hexadecimal and the other positional systems.
        {"00FF", SERIAL_HEX, 1, "0100", ""},
        {"00FF", SERIAL_HEX, -255, "000", ""},
        {"00FF", SERIAL_HEX, -256, "-1", ""},
        {"ff", SERIAL_HEX, 7, "FF", ""},
        {"0Z", SERIAL_BASE36, 1, "10", ""},
        {"ZZ", SERIAL_BASE36, 1, "100", ""},
        {"HZ", SERIAL_BASE32_NO_ILOQ, 1, "J0", ""},
        {"KZ", SERIAL_BASE32_NO_ILOQ, 1, "M0", ""},
        {"TZ", SERIAL_BASE32_NO_IOQU, 1, "V0", ""},
        {"HZ", SERIAL_BASE34, 1, "J0", ""},
        {"NZ", SERIAL_BASE34, 1, "P0", ""},
        {"I", SERIAL_BASE34, 1, "I", ""},
        // Letters A-Z count bijectively: no zero digit.
        {"A", SERIAL_ALPHA, 25, "Z", ""},
        {"A", SERIAL_ALPHA, 26, "AA", ""},
        {"Z", SERIAL_ALPHA, 1, "AA", ""},
        {"AZ", SERIAL_ALPHA, 1, "BA", ""},
        {"A", SERIAL_ALPHA, -1, "-1", ""},
        {"A", SERIAL_ALPHA, 701, "ZZ", ""},
        {"A", SERIAL_ALPHA, 702, "AAA", ""},
        {"a", SERIAL_ALPHA, 3, "A", ""},
        // Custom alphabets: positional when they begin with "0", else bijective.
        {"X", SERIAL_CUSTOM, 1, "Y", "XYZ"},
        {"X", SERIAL_CUSTOM, 2, "Z", "XYZ"},
        {"X", SERIAL_CUSTOM, 3, "XX", "XYZ"},
        {"X", SERIAL_CUSTOM, 4, "XY", "XYZ"},
        {"A", SERIAL_CUSTOM, 1, "B", "0AB"},
        {"A", SERIAL_CUSTOM, 2, "A0", "0AB"},
        {"A", SERIAL_CUSTOM, 3, "AA", "0AB"},
        {"甲", SERIAL_CUSTOM, 2, "丙", "甲乙丙丁"},
        {"丁", SERIAL_CUSTOM, 1, "甲甲", "甲乙丙丁"},
        {"x", SERIAL_CUSTOM, 1, "x", "XYZ"},
        // A style from a damaged file counts in decimal.
        {"0099", 99, 1, "0100", ""},
    };
    // The message names start, style and offset, because the loop reports the same source line for
    // each row.
    for (const Case& c : cases)
        EXPECT_EQ(value(c.start, c.style, c.offset, c.table), c.expected)
            << c.start << " style " << c.style << " + " << c.offset;
}

// Starts this long do not fit 64 bits, so these rows take the big-integer path of
// serial_number_to_text, with carries and borrows at the low end.
TEST(SerialCounter, TwoHundredDigitStartsCountInEveryWidth)
{
    // Expected values from Python, e.g. for base 36:
    //   A='0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ'; n=int(s,36)+off;
    //   r=''; while n: r=A[n%36]+r; n//=36
    // with s the start below and off the offset of the row.
    const std::string s36 = [] {
        std::string s;
        while (s.size() < 200)
            s += "ZYXWVUTSRQPONMLKJIHGFEDCBA9876543210";
        // 200 is not a multiple of 36, so the text is cut after five full rounds and 20 characters
        // and ends in "HG"; plus 1 gives the "HH" of the first row.
        return s.substr(0, 200);
    }();
    const std::string s16 = [] {
        std::string s;
        while (s.size() < 200)
            s += "FEDCBA9876543210";
        // Twelve rounds of 16 leave 8 characters, so the start ends in "98" and plus 1 ends in
        // "99".
        return s.substr(0, 200);
    }();
    const std::string s10 = [] {
        std::string s;
        while (s.size() < 200)
            s += "98765432109876543210";
        // Ten rounds of 20 characters make exactly 200, so no cut is needed here.
        return s;
    }();
    // Each row: how many leading characters stay as they are, and the tail Python printed.
    struct Case {
        // A reference to one of the three strings above, which outlive the table.
        const std::string& start;
        int style;
        std::int64_t offset;
        // The kept characters and the tail add up to 200. The last decimal row keeps only 160,
        // because adding INT64_MAX to the last 20 digits carries into the digit before them.
        std::size_t kept;
        const char* tail;
    };
    const Case cases[] = {
        {s36, SERIAL_BASE36, 1, 180, "ZYXWVUTSRQPONMLKJIHH"},
        {s36, SERIAL_BASE36, -1, 180, "ZYXWVUTSRQPONMLKJIHF"},
        {s36, SERIAL_BASE36, INT64_MAX, 180, "ZYXWVUTUPTEP65OMXQVN"},
        {s16, SERIAL_HEX, 1, 180, "BA9876543210FEDCBA99"},
        {s16, SERIAL_HEX, INT64_MAX, 180, "BA98F6543210FEDCBA97"},
        {s10, SERIAL_DEC, 1, 180, "98765432109876543211"},
        {s10, SERIAL_DEC, INT64_MAX, 160, "9876543210987654321107988804146731319017"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(value(c.start, c.style, c.offset), c.start.substr(0, c.kept) + c.tail)
            << c.style << " + " << c.offset;
}

// The offset itself is a big integer here, larger than 64 bits can hold. Taken the other way it
// leads below zero and gives the "-1" mark.
TEST(SerialCounter, OffsetsBeyondSixtyFourBits)
{
    SerialCounter c;
    std::string table;
    ASSERT_TRUE(serial_set_start(c, "1", 10, table));
    const BigInt huge = *BigInt::from_decimal("100000000000000000000000000000");
    EXPECT_EQ(serial_value_of(c, huge), "100000000000000000000000000001");
    EXPECT_EQ(serial_value_of(c, BigInt(0) - huge), "-1");
}

// A refused start must show its own text on each label and must not count from 0. The shown text
// is in upper case for built-in styles, so "ff" becomes "FF", and as typed for custom ones, where
// "x" stays "x".
TEST(SerialCounter, BadStartsAreRefusedAndShowTheirText)
{
    struct Case {
        const char* start;
        int style;
        const char* table;
        StartProblem problem;
        const char* shown;
    };
    const Case cases[] = {
        {"ff", SERIAL_HEX, "", StartProblem::not_in_alphabet, "FF"},
        {"1G", SERIAL_HEX, "", StartProblem::not_in_alphabet, "1G"},
        {"中", SERIAL_BASE36, "", StartProblem::not_in_alphabet, "中"},
        {"I0", SERIAL_BASE32_NO_ILOQ, "", StartProblem::not_in_alphabet, "I0"},
        {"W", SERIAL_CUSTOM, "XYZ", StartProblem::not_in_alphabet, "W"},
        {"x", SERIAL_CUSTOM, "XYZ", StartProblem::not_in_alphabet, "x"},
        {"X", SERIAL_CUSTOM, "XYZX", StartProblem::repeated_character, "X"},
        {"X", SERIAL_CUSTOM, "X", StartProblem::alphabet_too_short, "X"},
        {"X", SERIAL_CUSTOM, "", StartProblem::alphabet_too_short, "X"},
    };
    for (const Case& c : cases) {
        const int code = serial_base_code(c.style);
        // Checks the reason on its own first, since serial_set_start reports only true or false.
        EXPECT_EQ(serial_start_problem(c.start, code, c.table), c.problem) << c.start;
        EXPECT_FALSE(start_problem_message(c.problem).empty());
        SerialCounter counter;
        // serial_set_start takes the alphabet by reference and may write to it, so it gets a copy
        // and the row stays as it is.
        std::string table = c.table;
        EXPECT_FALSE(serial_set_start(counter, c.start, code, table)) << c.start;
        EXPECT_FALSE(counter.initialised);
        // Several offsets prove that the text does not move with the label.
        for (std::int64_t off : {0, 1, 5})
            EXPECT_EQ(serial_value_of(counter, BigInt(off)), c.shown) << c.start << " never counts as 0";
    }
    SerialSettings s;
    // The step is checked before the start, so a valid start does not hide a step of 0.
    s.step = 0;
    EXPECT_EQ(serial_settings_message(s, "1"), "增减量不能为0！");
    s.step = 1;
    EXPECT_EQ(serial_settings_message(s, "1"), "");
    s.style = SERIAL_HEX;
    // Both characters fail: the hexadecimal alphabet has only upper-case letters, and it has no G
    // in either case.
    EXPECT_EQ(serial_settings_message(s, "fg"), "起始值不是该进制的数字！");
}

// Covers the guard at the top of serial_set_start: the second call returns true, yet the counter
// stays on "0A" in hexadecimal until the reset.
TEST(SerialCounter, StartsOnceUntilResetAndWritesTheBuiltInAlphabet)
{
    SerialCounter c;
    std::string table = "whatever";
    ASSERT_TRUE(serial_set_start(c, "0A", 16, table));
    EXPECT_EQ(table, "0123456789ABCDEF");
    std::string other;
    EXPECT_TRUE(serial_set_start(c, "77", 10, other));
    // "0A" is one leading zero and the value 10; plus 1 gives "B", filled to the two-character
    // width as "0B".
    EXPECT_EQ(serial_value_of(c, BigInt(1)), "0B") << "a second start changes nothing";
    serial_reset(c);
    EXPECT_FALSE(c.initialised);
    // A reset brings the start value back to its default, along with the flag.
    EXPECT_EQ(c.start_value, "0");
    ASSERT_TRUE(serial_set_start(c, "77", 10, other));
    // serial_value_at differs from serial_value_of only in storing the text, which the next line
    // reads back.
    EXPECT_EQ(serial_value_at(c, BigInt(1)), "78");
    EXPECT_EQ(c.last_text, "78");
    SerialCounter copy = c;
    EXPECT_EQ(serial_value_of(copy, BigInt(2)), "79") << "a copy counts on from the same state";
}

// Subtracts the cycle base from the offset of each label. With step 2 and threshold 5 the offset
// 10 of label 6 is the first multiple of 5 after 0, so five labels make a cycle. Step 4 and
// threshold 6 meet at 12, which is label 4. A negative step works the same way below zero.
TEST(SerialCounter, ThresholdBaseComesFromTheOffsetAlone)
{
    struct Case {
        int step;
        int threshold;
        bool on;
        // The rows for thresholds 1 and 0 and for a threshold switched off count straight on,
        // since these do not restart.
        std::vector<int> offsets;  // value minus start on labels 1, 2, ...
    };
    const Case cases[] = {
        {1, 5, true, {0, 1, 2, 3, 4, 0, 1, 2, 3, 4}},
        {2, 5, true, {0, 2, 4, 6, 8, 0, 2, 4, 6, 8, 0}},
        {1, 1, true, {0, 1, 2, 3}},
        {1, 0, true, {0, 1, 2, 3}},
        {1, 3, false, {0, 1, 2, 3}},
        {3, 4, true, {0, 3, 6, 9, 0, 3}},
        {-1, 3, true, {0, -1, -2, 0, -1}},
        {4, 6, true, {0, 4, 8, 0, 4}},
    };
    for (const Case& c : cases)
        for (std::size_t k = 0; k < c.offsets.size(); ++k) {
            // Labels count from 1, the vector from 0.
            const std::int64_t off = serial_offset(c.step, static_cast<std::int64_t>(k + 1));
            EXPECT_EQ(off - serial_cycle_base(c.step, static_cast<std::int64_t>(k + 1), c.on, c.threshold),
                      c.offsets[k])
                << "step " << c.step << " threshold " << c.threshold << " label " << k + 1;
        }
    // The product of two 32-bit numbers fits in 64 bits, so the exact value is expected here; the
    // two large label numbers below do overflow and are pinned to the limits.
    EXPECT_EQ(serial_offset(INT32_MAX, INT32_MAX), static_cast<std::int64_t>(INT32_MAX) * (INT32_MAX - 1))
        << "offsets never wrap";
    // Rounded down, not toward zero: -1 belongs to the cycle that begins at -5.
    EXPECT_EQ(serial_threshold_base(-1, true, 5), -5);
    EXPECT_EQ(serial_offset(INT32_MAX, INT64_MAX), INT64_MAX) << "saturates instead of wrapping";
    EXPECT_EQ(serial_offset(INT32_MIN, INT64_MAX), INT64_MIN);
}

// Gives each run test an empty document. The functions under test work on the global g_objects, so
// it is reset before and after, and no test sees the objects of another.
class SerialRun : public ::testing::Test {
protected:
    void SetUp() override { reset_document_globals(); }
    void TearDown() override { reset_document_globals(); }

    // Returns the index as the functions expect it, counted from 1, which is the size after the
    // push.
    int32_t add_text(const std::string& start, int direction = COUNT_UP, int step = 1)
    {
        LabelObject o;
        // The names are numbered by position, so the second object is "文字2"; the per-copy test
        // relies on that.
        o.name = "文字" + std::to_string(g_objects.size() + 1);
        o.shape.kind = OBJ_TEXT;
        o.shape.text.text = start;
        o.shape.text.content_mode = CONTENT_SERIAL;
        o.shape.text.serial.direction = direction;
        o.shape.text.serial.step = step;
        g_objects.push_back(o);
        return static_cast<int32_t>(g_objects.size());
    }
    // The type is passed as a number and the data as stored, with check digit and add-on where the
    // test wants them.
    int32_t add_barcode(int type, const std::string& data, bool addon = false, bool five = false)
    {
        LabelObject o;
        o.name = "条码" + std::to_string(g_objects.size() + 1);
        o.shape.kind = OBJ_BARCODE;
        o.shape.barcode.type = type;
        o.shape.barcode.data = data;
        o.shape.barcode.content_mode = CONTENT_SERIAL;
        o.shape.barcode.serial.step = 1;
        o.shape.barcode.options.ean.addon_on = addon;
        o.shape.barcode.options.ean.addon_five = five ? 1 : 0;
        g_objects.push_back(o);
        return static_cast<int32_t>(g_objects.size());
    }
    // A reference into the stored object, so tests can change settings before the run and read the
    // run state after it.
    SerialSettings& serial(int32_t i)
    {
        ShapeRecord& s = g_objects.find(i)->shape;
        return s.kind == OBJ_TEXT ? s.text.serial : s.kind == OBJ_BARCODE ? s.barcode.serial : s.barcode_2d.serial;
    }
    // Makes an object that is left off a label visible as text, so that it can be compared with
    // the others.
    std::string label(int32_t i, std::int64_t k, std::int64_t j = 1)
    {
        return serial_text_for_label(i, k, j).value_or("(not drawn)");
    }
};

// The offsets run 0, -1, -2 and so on. Label 4 shows "0", which is still a value; label 5 would be
// -1, and from there on the object is not drawn.
TEST_F(SerialRun, DownCountingLeavesTheObjectOffBelowZero)
{
    const int32_t i = add_text("3", COUNT_DOWN);
    // An empty PrintQuantity names no per-copy object, so the counting goes by record.
    prepare_serial_counters({});
    std::vector<std::string> shown;
    for (int k = 1; k <= 6; ++k)
        shown.push_back(label(i, k));
    EXPECT_EQ(shown, (std::vector<std::string>{"3", "2", "1", "0", "(not drawn)", "(not drawn)"}));
}

// The first object follows the record number and shows one value on all copies of a record. The
// second follows the copy number and starts again at "10" with each record.
TEST_F(SerialRun, PerCopyCountsTheCopiesOfARecord)
{
    const int32_t plain = add_text("10");
    const int32_t copies = add_text("10");
    // With an alias the object is matched by name and alias together, as the quantity below spells
    // it.
    g_objects.find(copies)->shape.alias = "标题";
    PrintQuantity q;
    q.internal_serial = true;
    q.serial_object = "文字2(标题)";
    prepare_serial_counters(q);
    EXPECT_EQ(serial(plain).per_copy, 0);
    EXPECT_EQ(serial(copies).per_copy, 1);
    std::vector<std::string> a, b;
    for (int k = 1; k <= 2; ++k)
        for (int j = 1; j <= 3; ++j) {
            a.push_back(label(plain, k, j));
            b.push_back(label(copies, k, j));
        }
    EXPECT_EQ(a, (std::vector<std::string>{"10", "10", "10", "11", "11", "11"}));
    EXPECT_EQ(b, (std::vector<std::string>{"10", "11", "12", "10", "11", "12"}));
}

// The value must depend on the label number alone. Label 8 has offset 7 and base 5, so it shows
// 100 + 2; label 6 sits on the threshold itself and shows the start again.
TEST_F(SerialRun, ThresholdRestartsFromTheLabelNumberInAnyOrder)
{
    const int32_t i = add_text("100");
    serial(i).threshold_on = true;
    serial(i).threshold = 5;
    prepare_serial_counters({});
    // Labels drawn out of order (a page range) still show the value of their number.
    EXPECT_EQ(label(i, 8), "102");
    // The stored base is that of the label asked for last, here label 8.
    EXPECT_EQ(serial(i).threshold_base, 5);
    EXPECT_EQ(label(i, 3), "102");
    EXPECT_EQ(label(i, 6), "100");
    EXPECT_EQ(label(i, 10), "104");
}

// Only the first twelve digits count. 690123456789 goes to 690123456790, the check digit is worked
// out anew, and the add-on "12" is carried along unchanged.
TEST_F(SerialRun, Ean13CountsTheTwelveDigitsAndAddsItsCheckDigitAndAddOn)
{
    const int32_t plain = add_barcode(24, "6901234567892");
    const int32_t addon = add_barcode(24, "690123456789212", true);
    prepare_serial_counters({});
    // Label 1 has offset 0, so cutting and completing must give back exactly the stored data.
    EXPECT_EQ(label(plain, 1), "6901234567892");
    const std::string next = "690123456790";
    EXPECT_EQ(label(plain, 2), next + std::to_string(check_digit_for_type(24, next)));
    EXPECT_EQ(label(addon, 2), next + std::to_string(check_digit_for_type(24, next)) + "12");
}

// Data one digit short has no check digit to cut, so all of its digits count. Cutting one anyway
// would turn 590123412345 into 59012341234 and count the wrong place.
TEST_F(SerialRun, EanUpcDataOneDigitShortGetsOneCheckDigitOnEveryLabelAndInTheCommit)
{
    struct Case {
        int type;
        const char* stored;
        bool addon;
        const char* second;  // the counted digits of the second label
    } cases[] = {
        {24, "590123412345", false, "590123412346"},
        {24, "590123412345", true, "590123412346"},
        {23, "9638507", false, "9638508"},
        {25, "03600029145", false, "03600029146"},
        {26, "425261", false, "425262"},
    };
    for (const Case& c : cases) {
        // Names the stored data in a failure message, since the rows share the same checks.
        SCOPED_TRACE(c.stored);
        // Starts each row with an empty document, so the objects of earlier rows are neither
        // prepared nor committed again.
        reset_document_globals();
        const int32_t i = add_barcode(c.type, c.stored, c.addon);
        serial(i).update_after_print = true;
        prepare_serial_counters({});
        // The stored data holds no add-on digits, so a two-digit add-on that is switched on comes
        // out as "00".
        const std::string addon = c.addon ? "00" : "";
        const auto with_check = [&](const std::string& digits) {
            return digits + std::to_string(check_digit_for_type(c.type, digits)) + addon;
        };
        EXPECT_EQ(label(i, 1), with_check(c.stored));
        EXPECT_EQ(label(i, 2), with_check(c.second));
        // After one record the next start is the value of label 2, so the stored data must equal
        // the second label.
        ASSERT_TRUE(commit_serial_numbers(1, {}));
        EXPECT_EQ(g_objects.find(i)->shape.barcode.data, with_check(c.second));
    }
}

// The last digit is cut and 010950110153000 is counted as one decimal number, AI included. The new
// check digit is worked out from the 13 data digits behind the AI "01".
TEST_F(SerialRun, Gs1ElementStringsGetTheirCheckDigitBack)
{
    const int32_t i = add_barcode(43, "0109501101530003");
    g_objects.find(i)->shape.barcode.gs1_layout = "2-14";
    prepare_serial_counters({});
    // Set by prepare_serial_counters; without it serial_barcode_data would leave the data one
    // digit short.
    EXPECT_EQ(serial(i).gs1_check_digit, 1);
    EXPECT_EQ(label(i, 1), "0109501101530003");
    EXPECT_EQ(label(i, 2), "010950110153001" + mod10_check_digit("0950110153001"));
    // The AI is read at the listed length: "415" with 3 and "8017" with 4.
    EXPECT_TRUE(gs1_segment_ends_with_check_digit("4150950110153000", "3-13"));
    EXPECT_TRUE(gs1_segment_ends_with_check_digit("80170950110153000000", "4-18"));
    EXPECT_FALSE(gs1_segment_ends_with_check_digit("10ABC", "2-3"));
    // The entry "x" has no dash, so the list is empty and there is no last element.
    EXPECT_FALSE(gs1_segment_ends_with_check_digit("01", "x"));
}

// The element that reaches one character past the string is the one whose check digit
// is missing; its data less that digit is weighed 3, 1, 3, ... from the right.
TEST(Gs1ElementCheckDigit, EveryListGivesOneDigit)
{
    // In the second row the string has 4 characters and the list reaches 5, so the element is one
    // short. Its 3 listed characters leave 2 present, "12", weighed 2 × 3 + 1 × 1 = 7, and the
    // check digit is 3.
    const struct {
        const char* what;
        std::string elements, list, digit;
    } cases[] = {
        {"AI 01 with 13 digits", "010950110153000", "2-14", "3"},
        {"AI 01 with two digits", "0112", "2-3", "3"},
        {"an even data part keeps weight 3 on its last digit", "410123456789012", "3-13",
         mod10_check_digit("123456789012")},
        {"the second element is the one cut short", "10ABC010950110153000", "2-3,2-14", "3"},
        {"the walk stops at the element that reaches one past", "0112", "2-3,2-14", "3"},
        {"no element reaches one past: the last one counts", "01123", "2-3,2-2", mod10_check_digit("3")},
        {"an empty list", "0109501101530003", "", "0"},
        {"a data length of one", "0112", "2-1", "0"},
        {"parts that are no numbers count 0", "0112", "x-3", mod10_check_digit("12")},
        {"data longer than the string takes the whole string", "12", "0-9", mod10_check_digit("12")},
        {"letters count 0", "10A1", "2-3", mod10_check_digit("01")},
    };
    // The row's own description is the message, because the strings alone do not tell which case
    // failed.
    for (const auto& c : cases)
        EXPECT_EQ(gs1_element_check_digit(c.elements, c.list), c.digit) << c.what;
}

// Without a list no data characters are selected, and the check digit of nothing is "0", which is
// appended to the value.
TEST(Gs1ElementCheckDigit, SerialBarcodeWithoutElementListGetsZero)
{
    LinearBarcodeProps p;
    p.type = 43;
    // Set by hand, since no run preparation takes place here.
    p.serial.gs1_check_digit = 1;
    EXPECT_EQ(serial_barcode_data(p, "0109501101530003"), "01095011015300030");
}
// The state is first made non-zero, so that the reset has something to clear.
TEST_F(SerialRun, ResetClearsEveryRunState)
{
    const int32_t i = add_text("5");
    serial(i).threshold_on = true;
    serial(i).threshold = 2;
    prepare_serial_counters({});
    // Called for its side effect: label 4 has offset 3, and with threshold 2 its stored base is 2.
    label(i, 4);
    EXPECT_NE(serial(i).threshold_base, 0);
    reset_serial_counters();
    EXPECT_FALSE(serial(i).counter.initialised);
    EXPECT_EQ(serial(i).threshold_base, 0);
    // The new text is read only because the counter is fresh; a counter still started from "5"
    // would go on from there.
    g_objects.find(i)->shape.text.text = "50";
    prepare_serial_counters({});
    EXPECT_EQ(label(i, 2), "51") << "the next run reads the new start";
}

// Each row stores the value of label records + 1. "0099" after 10 records takes offset 10 and
// gives "0109". "100" with threshold 5 after 7 records has offset 7 and base 5, so "102". "3"
// counting down for 5 records falls below zero and is stored as "0".
TEST_F(SerialRun, CommitTable)
{
    struct Case {
        const char* start;
        int direction;
        int step;
        int threshold;  // 0: off
        // Records printed; the stored value belongs to the label after them.
        std::int64_t records;
        const char* stored;
    };
    const Case cases[] = {
        {"0099", COUNT_UP, 1, 0, 10, "0109"},
        {"0099", COUNT_UP, 2, 0, 3, "0105"},
        {"100", COUNT_UP, 1, 5, 7, "102"},
        {"3", COUNT_DOWN, 1, 0, 5, "0"},
        {"AB0012", COUNT_UP, 3, 0, 4, "AB0024"},
    };
    for (const Case& c : cases) {
        reset_document_globals();
        const int32_t i = add_text(c.start, c.direction, c.step);
        serial(i).update_after_print = true;
        serial(i).threshold_on = c.threshold != 0;
        serial(i).threshold = c.threshold;
        prepare_serial_counters({});
        const auto changed = commit_serial_numbers(c.records, {});
        ASSERT_TRUE(changed);
        // The braces make a list of one element, the index, not a vector of i zeros.
        EXPECT_EQ(*changed, std::vector<int32_t>{i});
        EXPECT_EQ(g_objects.find(i)->shape.text.text, c.stored) << c.start;
        EXPECT_TRUE(g_modified);
    }
}

// A job limited to pages did not print all the labels, so the next start must stay as it is and
// the document must not become modified.
TEST_F(SerialRun, CommitWithAPageListChangesNothing)
{
    const int32_t i = add_text("7");
    serial(i).update_after_print = true;
    prepare_serial_counters({});
    // Adding or preparing objects might have set the flag, so it is cleared right before the call
    // under test.
    g_modified = false;
    EXPECT_FALSE(commit_serial_numbers(4, {1, 2}));
    EXPECT_EQ(g_objects.find(i)->shape.text.text, "7");
    EXPECT_FALSE(g_modified);
}

// Two results are kept apart here: the job was complete, so a list is returned and the flag is
// set, although no object asked for an update.
TEST_F(SerialRun, CommitWithoutUpdateFlagStillMarksTheLabelModified)
{
    const int32_t i = add_text("7");
    prepare_serial_counters({});
    g_modified = false;
    ASSERT_TRUE(commit_serial_numbers(4, {}));
    EXPECT_EQ(g_objects.find(i)->shape.text.text, "7");
    EXPECT_TRUE(g_modified);
}

// Three barcodes go through one commit, each with its own kind of next value: a normal step, an
// exhausted counter and a refused start.
TEST_F(SerialRun, CommitOfBarcodes)
{
    const int32_t ean = add_barcode(24, "690123456789212", true);
    // Without its check digit the data counts as 1, so after three records counting down it is
    // below zero.
    const int32_t down = add_barcode(24, "0000000000017");
    serial(down).direction = COUNT_DOWN;
    // Lower-case letters are refused in hexadecimal, and the counter keeps the upper-case shown
    // text, which is what the commit then stores.
    const int32_t hex = add_barcode(20, "ff");  // not counted: shown text stored
    serial(hex).style = SERIAL_HEX;
    for (int32_t i : {ean, down, hex})
        serial(i).update_after_print = true;
    prepare_serial_counters({});
    ASSERT_TRUE(commit_serial_numbers(3, {}));
    const std::string next = "690123456792";
    EXPECT_EQ(g_objects.find(ean)->shape.barcode.data, next + std::to_string(check_digit_for_type(24, next)) + "12");
    // An exhausted EAN-13 counter keeps the symbol's thirteen digits.
    EXPECT_EQ(g_objects.find(down)->shape.barcode.data, "0000000000000");
    EXPECT_EQ(g_objects.find(hex)->shape.barcode.data, "FF");
}

// Checks the cut on its own, without a run or global objects. "12345" as UPC-A is not one short of
// the symbol, so its last digit is cut even though it is no check digit.
TEST(SerialStartText, EanUpcAndGs1Cuts)
{
    const auto shape = [](int32_t type, const std::string& data, bool addon = false, bool five = false,
                          const std::string& segments = {}) {
        ShapeRecord r;
        r.kind = OBJ_BARCODE;
        r.barcode.type = type;
        r.barcode.data = data;
        r.barcode.options.ean.addon_on = addon;
        r.barcode.options.ean.addon_five = five ? 1 : 0;
        r.barcode.gs1_layout = segments;
        return r;
    };
    const struct {
        const char* what;
        ShapeRecord shape;
        std::string start;
        // The value expected in the out parameter: 1 only when the check digit of a GS1 element
        // was cut; the EAN/UPC cuts report 0.
        int32_t removed;
    } cases[] = {
        {"EAN-13 loses its check digit", shape(24, "6901234567892"), "690123456789", 0},
        {"two-digit add-on", shape(24, "690123456789212", true), "690123456789", 0},
        {"five-digit add-on", shape(24, "690123456789212345", true, true), "690123456789", 0},
        {"EAN-8", shape(23, "12345670"), "1234567", 0},
        {"UPC-E inverted", shape(27, "01234565"), "0123456", 0},
        {"cut whether or not a check digit is there", shape(25, "12345"), "1234", 0},
        // Digits one short of the symbol hold no check digit: every one of them counts.
        {"EAN-13 one digit short", shape(24, "590123412345"), "590123412345", 0},
        {"EAN-13 one digit short with its add-on on", shape(24, "590123412345", true), "590123412345", 0},
        {"EAN-8 one digit short", shape(23, "9638507"), "9638507", 0},
        {"UPC-A one digit short", shape(25, "03600029145"), "03600029145", 0},
        {"UPC-E one digit short", shape(26, "425261"), "425261", 0},
        {"empty data", shape(24, ""), "", 0},
        {"GS1 AI 01 ends the string", shape(43, "0106901234567892", false, false, "2-14"), "010690123456789", 1},
        {"GS1 AI 10 ends the string", shape(43, "010690123456789210ABC123", false, false, "2-14,2-6"),
         "010690123456789210ABC123", 0},
        {"GS1 without segments", shape(43, "0106901234567892"), "0106901234567892", 0},
        {"GS1 with broken segments", shape(43, "01069", false, false, "-9,x-y"), "01069", 0},
        {"Code 128 untouched", shape(33, "ABC1"), "ABC1", 0},
    };
    for (const auto& c : cases) {
        // Starts at a value the function does not produce, so a path that leaves the parameter
        // unwritten fails.
        int32_t removed = -1;
        EXPECT_EQ(serial_start_text(c.shape, &removed), c.start) << c.what;
        EXPECT_EQ(removed, c.removed) << c.what;
    }
}

// The three objects share the name "N" and differ only in the alias. An alias adds "(A)" to the
// name to be matched, while one equal to the name adds nothing, so "N(N)" matches none of them.
TEST_F(SerialRun, InternalSerialObjectByNameOrNameAndAlias)
{
    const int32_t plain = add_text("1");
    const int32_t aliased = add_text("1");
    const int32_t self_alias = add_text("1");
    for (int32_t i : {plain, aliased, self_alias})
        g_objects.find(i)->name = "N";
    g_objects.find(aliased)->shape.alias = "A";
    g_objects.find(self_alias)->shape.alias = "N";
    const struct {
        int32_t o;
        const char* layer;
        bool on;
        bool expected;
    } cases[] = {
        {plain, "N", true, true},      {plain, "N(A)", true, false}, {aliased, "N", true, false},
        {aliased, "N(A)", true, true}, {self_alias, "N", true, true}, {self_alias, "N(N)", true, false},
        {plain, "N", false, false},
    };
    for (const auto& c : cases) {
        PrintQuantity q;
        q.internal_serial = c.on;
        q.serial_object = c.layer;
        // Each row begins with fresh counters and a cleared per-copy flag, so a 1 from the row
        // before cannot be taken for a result of this one.
        reset_serial_counters();
        prepare_serial_counters(q);
        EXPECT_EQ(serial(c.o).per_copy, c.expected ? 1 : 0) << c.o << " " << c.layer;
    }
}

// Three objects in one run show that each start is read by its own rules: a base 36 text, a
// barcode without its check digit, and an object that takes no part.
TEST_F(SerialRun, RunStartsEverySerialObjectFromItsOwnStart)
{
    const int32_t text = add_text("A001");
    serial(text).style = SERIAL_BASE36;
    const int32_t ean = add_barcode(24, "6901234567892");
    const int32_t fixed = add_text("9");
    // The serial settings are still there, but the content mode decides, so the preparation passes
    // this object over.
    g_objects.find(fixed)->shape.text.content_mode = CONTENT_FIXED;
    PrintQuantity q;
    q.internal_serial = true;
    // The barcode has no alias, so its bare name selects it for counting by copy.
    q.serial_object = g_objects.find(ean)->name;
    prepare_serial_counters(q);
    EXPECT_EQ(serial(text).counter.start_text, "A001");
    EXPECT_EQ(serial(text).counter.base_code, 36);
    EXPECT_EQ(serial(text).per_copy, 0);
    // Twelve digits are left after the check digit is cut, and these are what the counter starts
    // from.
    EXPECT_EQ(serial(ean).counter.start_text, "690123456789");
    EXPECT_EQ(serial(ean).counter.base_code, 10);
    EXPECT_EQ(serial(ean).per_copy, 1);
    EXPECT_FALSE(g_objects.find(fixed)->shape.text.serial.counter.initialised) << "a fixed text counts nothing";
}

} // namespace
} // namespace kv::vardata
