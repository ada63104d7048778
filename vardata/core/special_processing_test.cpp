// Special processing of text objects and paragraphs: decimals, length, case,
// Chinese numerals and money amounts.

#include "vardata/core/special_processing.h"

#include "document/globals.h"
#include "document/label_format.h"
#include "vardata/core/text_steps.h"

#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace kv::vardata {
namespace {

// Rounding is off by default, so a decimals case that gives only a count is cut: "3.14159" with 2
// places gives "3.14". The limit comes last, so the length cases fill in the three arguments
// before it.
SpecialProcessing mode(int m, int decimals = 0, bool thousands = false, bool rounding = false, int limit = 0)
{
    SpecialProcessing s;
    s.mode = m;
    s.decimals = decimals;
    s.thousands = thousands;
    s.rounding = rounding;
    s.length_limit = limit;
    return s;
}

// Each row goes through apply_special with its own settings, so no state passes between rows and
// their order is free.
TEST(SpecialProcessing, ModeTable)
{
    struct Case {
        const char* text;
        SpecialProcessing settings;
        bool paragraph;
        const char* expected;
    };
    // Some rows differ only in the rounding flag: "1234567.899" to 2 places ends in .90 rounded
    // and .89 cut. A count of -1 rounds to tens, so "1255" gives 1260. "12345678901234567" ends in
    // 568 because a double of that size holds only even numbers. With a limit of 3 stored bytes
    // "中文字符" keeps one character, as the second would need byte 4. Modes 9 and -1, outside the
    // known ones, give an empty text.
    const Case cases[] = {
        {"abc中", mode(SPECIAL_NONE), false, "abc中"},
        // Decimals: text objects read full-width digits, paragraphs keep double-byte texts.
        {"１２.５", mode(SPECIAL_DECIMALS, 2, false, true), false, "12.50"},
        {"１２.５", mode(SPECIAL_DECIMALS, 2, false, true), true, "１２.５"},
        {"十二", mode(SPECIAL_DECIMALS, 2, false, true), false, "0.00"},
        {"十二", mode(SPECIAL_DECIMALS, 2, false, true), true, "十二"},
        {"abc", mode(SPECIAL_DECIMALS, 2, false, true), false, "0.00"},
        {"1234567.891", mode(SPECIAL_DECIMALS, 2, true, true), false, "1,234,567.89"},
        {"1234567.891", mode(SPECIAL_DECIMALS, 2, true, false), false, "1,234,567.89"},
        {"1234567.899", mode(SPECIAL_DECIMALS, 2, true, true), false, "1,234,567.90"},
        {"1234567.899", mode(SPECIAL_DECIMALS, 2, true, false), false, "1,234,567.89"},
        {"2.5", mode(SPECIAL_DECIMALS, 0, false, true), false, "3"},
        {"2.5", mode(SPECIAL_DECIMALS, 0, false, false), false, "2"},
        {"-2.5", mode(SPECIAL_DECIMALS, 0, false, true), false, "-3"},
        {"12345.678", mode(SPECIAL_DECIMALS, 2, false, true), false, "12345.68"},
        {"12345.678", mode(SPECIAL_DECIMALS, 2, true, true), false, "12,345.68"},
        {"7", mode(SPECIAL_DECIMALS, 2, false, true), false, "7.00"},
        {"3.14159", mode(SPECIAL_DECIMALS, 2), false, "3.14"},
        {"-1.567", mode(SPECIAL_DECIMALS, 2), false, "-1.56"},
        {"5", mode(SPECIAL_DECIMALS, 2), false, "5.00"},
        {"12.9", mode(SPECIAL_DECIMALS, 0), false, "12"},
        {"", mode(SPECIAL_DECIMALS, 2), false, "0.00"},
        {"-123", mode(SPECIAL_DECIMALS, 0, true, true), false, "-123"},
        {"-1234", mode(SPECIAL_DECIMALS, 0, true, true), false, "-1,234"},
        {"1255", mode(SPECIAL_DECIMALS, -1, false, true), false, "1260"},
        // A value that rounds to zero carries no sign.
        {"-0.001", mode(SPECIAL_DECIMALS, 2, false, true), false, "0.00"},
        // Large values are written out, not in exponent form.
        {"12345678901234567", mode(SPECIAL_DECIMALS, 0, true, true), false, "12,345,678,901,234,568"},
        // Length limit in stored bytes: a double-byte character takes two.
        {"ABCDEF", mode(SPECIAL_LEFT, 0, false, false, 4), false, "ABCD"},
        {"中文字符", mode(SPECIAL_LEFT, 0, false, false, 4), false, "中文"},
        {"中文字符", mode(SPECIAL_LEFT, 0, false, false, 3), false, "中"},
        {"ABC", mode(SPECIAL_LEFT, 0, false, false, 9), false, "ABC"},
        {"ABC", mode(SPECIAL_LEFT, 0, false, false, 0), false, ""},
        {"abc中文xyz", mode(SPECIAL_UPPER), false, "ABC中文XYZ"},
        {"ABC中文xYz", mode(SPECIAL_LOWER), false, "abc中文xyz"},
        {"十二", mode(SPECIAL_NUMERALS_TRAD), false, "十二"},
        {"12元", mode(SPECIAL_AMOUNT_SIMP), false, "12元"},
        {"12元", mode(SPECIAL_NUMERALS_SIMP), true, "12元"},
        {"12", mode(9), false, ""},
        {"12", mode(-1), false, ""},
    };
    // The mode and places are printed with the text because several rows share one text, and the
    // text alone would not tell which row failed.
    for (const Case& c : cases)
        EXPECT_EQ(apply_special(c.text, c.settings, c.paragraph), c.expected)
            << c.text << " mode " << c.settings.mode << " places " << c.settings.decimals;
}

// Each value is written with both digit sets, which must agree in structure: the same units, the
// same zeros and the same sign.
TEST(SpecialProcessing, ChineseNumerals)
{
    struct Case {
        double value;
        const char* capital;
        const char* simple;
    };
    // Digits are grouped in fours under 万 and 亿, and a run of zeros inside the number becomes one
    // 零: 100050000 is 1, 0005 and 0000, hence "壹亿零伍万". Ten keeps its leading one, "一十". 0.999
    // becomes 1 as it is rounded before it is written. 9999999999999 still fits, while
    // 10000000000000 gives "溢出".
    const Case cases[] = {
        {0, "零", "零"},
        {12.5, "壹拾贰点伍", "一十二点五"},
        {1005, "壹仟零伍", "一千零五"},
        {100000, "壹拾万", "一十万"},
        {10000001, "壹仟万零壹", "一千万零一"},
        {1.2e8, "壹亿贰仟万", "一亿二千万"},
        {-12, "负壹拾贰", "负一十二"},
        {0.999, "壹", "一"},
        {10, "壹拾", "一十"},
        {0.5, "零点伍", "零点五"},
        {0.05, "零点零伍", "零点零五"},
        {1001000, "壹佰万零壹仟", "一百万零一千"},
        {100050000, "壹亿零伍万", "一亿零五万"},
        {1e12, "壹万亿", "一万亿"},
        {9999999999999, "玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖",
         "九万九千九百九十九亿九千九百九十九万九千九百九十九"},
        {10000000000000, "溢出", "溢出"},
        // A value that rounds to nothing is zero, without "负".
        {-0.001, "零", "零"},
        {-0.5, "负零点伍", "负零点五"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chinese_numerals(c.value, true), c.capital) << c.value;
        EXPECT_EQ(chinese_numerals(c.value, false), c.simple) << c.value;
    }
}

// The amounts go down to 分, so a value is first brought to hundredths, and what comes to nothing
// there is a bare "零" with neither 元 nor 整.
TEST(SpecialProcessing, ChineseAmounts)
{
    struct Case {
        double value;
        const char* capital;
        const char* simple;
    };
    // 整 closes an amount that has no 分, so 12.3 has it and 1234.56 does not. A zero 角 before a 分
    // is written 零, as in 10.05, but 0.05 has no 元 part and starts at "伍分". 100.5 takes a 零 after
    // 元 because its units digit is zero, whereas 10000001.2 ends in 1 and takes none.
    const Case cases[] = {
        {0.5, "伍角整", "五角整"},
        {5, "伍元整", "五元整"},
        {10.05, "壹拾元零伍分", "一十元零五分"},
        {12.3, "壹拾贰元叁角整", "一十二元三角整"},
        {1234.56, "壹仟贰佰叁拾肆元伍角陆分", "一千二百三十四元五角六分"},
        {10000001.2, "壹仟万零壹元贰角整", "一千万零一元二角整"},
        {-3.5, "负叁元伍角整", "负三元五角整"},
        {0.004, "零", "零"},
        {100.5, "壹佰元零伍角整", "一百元零五角整"},
        {0.05, "伍分", "五分"},
        {1e13, "溢出", "溢出"},
        {9999999999999.99, "玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分",
         "九万九千九百九十九亿九千九百九十九万九千九百九十九元九角九分"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chinese_amount(c.value, true), c.capital) << c.value;
        EXPECT_EQ(chinese_amount(c.value, false), c.simple) << c.value;
    }
}

TEST(SpecialProcessing, DecimalsOfANumberWithManyDigitsKeepEveryWholeDigit)
{
    // 1e70 written out in full is longer than any small buffer; the exact
    // digits of the double are what the plain form shows.
    char expected[512];
    // The expected digits come from the library's own formatting of the same double, because 1e70
    // has no exact double and its digits are not a one followed by zeros.
    std::snprintf(expected, sizeof expected, "%.0f", 1e70);
    const std::string whole = expected;
    // 10^70 has 71 digits. Stopping here keeps a wrong reference text from being used in the
    // comparisons below.
    ASSERT_EQ(whole.size(), 71u);
    EXPECT_EQ(format_decimals(1e70, 2, false), whole + ".00");
    EXPECT_EQ(format_decimals(-1e70, 0, false), "-" + whole);
    // 1e300 has 301 digits before the point; the point and one decimal add two more.
    EXPECT_EQ(format_decimals(1e300, 1, false).size(), 301u + 2u);
}

// A Qt program takes LC_NUMERIC from the environment; a comma locale must neither
// cut "2.5" to 2 nor write "2,5".
TEST(SpecialProcessing, DecimalsAndNumeralsReadAndWriteAPointUnderACommaLocale)
{
    // mkdtemp replaces the X's in place, which is why it is given the string's writable data and
    // why `folder` holds the real name afterwards.
    std::string folder = (std::filesystem::temp_directory_path() / "kv-locale-XXXXXX").string();
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    // The locale is built into the private folder, so the test needs neither an installed de_DE
    // locale nor rights to the system's locale directory.
    const std::string build = "localedef -i de_DE -f UTF-8 '" + folder + "/de_DE.UTF-8' >/dev/null 2>&1";
    // The exit status is not looked at here: a build that failed shows up as a failing setlocale
    // below.
    std::system(build.c_str());
    // The old value is copied into a string before it is replaced, since the pointer from getenv
    // may not survive a later setenv.
    const char* kept = std::getenv("LOCPATH");
    const std::string kept_path = kept ? kept : "";
    ::setenv("LOCPATH", folder.c_str(), 1);
    // This has to come after LOCPATH is set, because the C library looks there when it loads the
    // locale.
    const bool in_force = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    // The probe uses plain snprintf, which follows LC_NUMERIC, to prove that the comma is really
    // in effect while the results are taken.
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    // All results are collected first and compared only after the locale, the variable and the
    // folder are dealt with, so a failing check cannot leave the comma locale on for later tests.
    const std::string rounded = apply_special("2.5", mode(SPECIAL_DECIMALS, 2, false, true), false);
    const std::string cut = apply_special("1234.567", mode(SPECIAL_DECIMALS, 1, true, false), false);
    const std::string amount = apply_special("3.5", mode(SPECIAL_AMOUNT_SIMP), false);
    const double read = read_number("12.25");
    std::setlocale(LC_NUMERIC, "C");
    if (kept)
        ::setenv("LOCPATH", kept_path.c_str(), 1);
    else
        ::unsetenv("LOCPATH");
    std::filesystem::remove_all(folder);
    // This check stands after the cleanup because FAIL returns from the test at once.
    if (!in_force)
        FAIL() << "no de_DE locale could be built (the locales package; scripts/install-deps.sh installs it)";
    EXPECT_STREQ(probe, "0,5") << "the locale is in force";
    EXPECT_EQ(rounded, "2.50");
    // Here "," is the grouping mark and "." the decimal point. The value is cut, as rounding
    // 1234.567 to one place would give 1,234.6.
    EXPECT_EQ(cut, "1,234.5");
    EXPECT_EQ(amount, "三元五角整");
    EXPECT_DOUBLE_EQ(read, 12.25);
}

// Each object also carries a different setting in the record that must not be used, so a lookup in
// the wrong record changes the result.
TEST(SpecialProcessing, ObjectIndexPicksTheParagraphsOrTheTextsSettings)
{
    // The object list is global, so it is emptied before the test to make the indexes known, and
    // again at the end for the tests that follow.
    reset_document_globals();
    LabelObject text;
    text.shape.kind = OBJ_TEXT;
    text.shape.text.special = mode(SPECIAL_UPPER);
    text.shape.paragraph.special = mode(SPECIAL_NONE);
    LabelObject para;
    para.shape.kind = OBJ_PARAGRAPH;
    para.shape.paragraph.special = mode(SPECIAL_DECIMALS, 1, false, true);
    para.shape.text.special = mode(SPECIAL_UPPER);
    g_objects.push_back(text);
    g_objects.push_back(para);
    // The first object pushed has index 1. Reading its paragraph record by mistake would give "ab"
    // back.
    EXPECT_EQ(apply_special_processing("ab", 1), "AB");
    // 2.25 is exact in binary, so this is a true half: away from zero it becomes 2.3, where
    // rounding to even would give 2.2.
    EXPECT_EQ(apply_special_processing("2.25", 2), "2.3");
    // The full-width digit makes this a double-byte text, which the paragraph form keeps. It shows
    // that the index also selects the form, not only the settings.
    EXPECT_EQ(apply_special_processing("１.5", 2), "１.5");
    // With two objects, 3 is past the end and 0 is before the first; both leave the text as it is.
    EXPECT_EQ(apply_special_processing("ab", 3), "ab");
    EXPECT_EQ(apply_special_processing("ab", 0), "ab");
    reset_document_globals();
}

// A label whose texts ask for 2,147,483,647 and -2,147,483,648 decimal places, as a
// damaged count field leaves it: the decimals are bounded, not allocated.
TEST(SpecialProcessing, DecimalPlacesFromADamagedLabelAreBounded)
{
    // Without the variable the path is taken from the current directory, so the test must then be
    // run from the source root.
    const char* source = std::getenv("KORVELL_SOURCE_DIR");
    const std::string path = std::string(source ? source : ".") + "/vardata/core/testdata/huge_decimals.kvd";
    std::ifstream in(path, std::ios::binary);
    const Bytes image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const LabelFileRead read = read_label_file(image);
    // An unreadable file yields no bytes to parse, so the status check names the path.
    ASSERT_EQ(read.status, LabelFileStatus::ok) << path;
    ASSERT_TRUE(read.body_complete);
    reset_document_globals();
    g_objects = read.content.objects;
    // The size is asserted before any object is indexed.
    ASSERT_EQ(g_objects.size(), 3);
    // This confirms that the reader passes the huge count through unchanged, so the limit is
    // applied in the special processing.
    EXPECT_EQ(g_objects[1].shape.text.special.decimals, INT32_MAX);
    const std::string hundred_places = "3." + std::string(MAX_DECIMAL_PLACES, '0');
    // Rounded, cut, and a paragraph's count below any sense.
    const std::string rounded = apply_special_processing("3", 1);
    const std::string cut = apply_special_processing("3", 2);
    // A count far below zero rounds at a place far to the left of the units, where 3 comes to 0,
    // just as 1255 at -1 place comes to 1260.
    const std::string negative = apply_special_processing("3", 3);
    EXPECT_EQ(rounded, hundred_places);
    EXPECT_EQ(cut, hundred_places);
    EXPECT_EQ(negative, "0");
    EXPECT_EQ(format_decimals(2.5, INT32_MIN, false), "0");
    // The replace turns the first zero into a 5, so the expected text is "2.5" followed by 99
    // zeros, 100 places in all. The 3 is the length of "2.5".
    EXPECT_EQ(cut_decimals(2.5, INT32_MAX, true, 3), "2." + std::string(MAX_DECIMAL_PLACES, '0').replace(0, 1, "5"));
    reset_document_globals();
}

} // namespace
} // namespace kv::vardata
