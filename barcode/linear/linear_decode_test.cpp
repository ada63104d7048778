// Every symbol a decoder can read is drawn to a bitmap and read back by
// zxing-cpp, and by zbar where it reads the symbology, with the same text.
// zbar first: ZXing defines macros that clash with zbar's C++ wrappers.
#include <zbar.h>
// Has to stand before the ZXing header: with it defined, Result::text() returns a UTF-8
// std::string, which decode() stores and the tests compare directly with their expected text.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "document/barcode_types.h"
#include "barcode/linear/gs1.h"
#include "barcode/linear/linear_data.h"
#include "barcode/linear/linear_encoders.h"
#include "barcode/linear/test_render.h"

namespace kv {

namespace {

using ZXing::BarcodeFormat;

// What one ZXing read gave, copied out of the library's result so that the tests compare plain
// strings. ok starts as false and is set from the reader's own validity check, so the tests assert
// it apart from the text.
struct Decoded {
    bool ok = false;
    std::string text;
    std::string symbology;
    std::string format;
};

// Reads one symbol with ZXing limited to a single format, so a symbol that only makes sense as
// another symbology counts as a failure. The view borrows the pixels of img and copies nothing, so
// img must live until ReadBarcode returns. With code39_ext off, Code 39 shift pairs stay visible:
// full ASCII "a" is then read as "+A".
Decoded decode(const test_render::Image& img, BarcodeFormat format, bool code39_ext = false, bool addon = false) {
    ZXing::ImageView view(img.pixels.data(), img.width, img.height, ZXing::ImageFormat::Lum);
    ZXing::DecodeHints hints;
    hints.setFormats(format);
    hints.setTryRotate(false);
    hints.setTryCode39ExtendedMode(code39_ext);
    // Keeps the start and stop letters in the text. Without it "A123456B" would come back as
    // "123456" and no Codabar row could match its data.
    hints.setReturnCodabarStartEnd(true);
    // Require makes the read fail when no add-on is found, so a main symbol that reads well cannot
    // hide a broken add-on. The add-on digits then follow the main text after one space.
    if (addon) hints.setEanAddOnSymbol(ZXing::EanAddOnSymbol::Require);
    ZXing::Result r = ZXing::ReadBarcode(view, hints);
    Decoded d;
    d.ok = r.isValid();
    d.text = r.text();
    d.symbology = r.symbologyIdentifier();
    d.format = ZXing::ToString(r.format());
    return d;
}

// zbar as a second, independent reader; "" when it finds nothing.
std::string decode_zbar(const test_render::Image& img) {
    using namespace zbar;
    zbar_image_scanner_t* scanner = zbar_image_scanner_create();
    // ZBAR_NONE addresses all symbologies at once. Unlike decode(), this reader is not told what
    // to expect, so it also shows that a symbol is not taken for another type.
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 1);
    zbar_image_t* image = zbar_image_create();
    // Y800 is zbar's plain 8-bit grey format, one byte per pixel, the same layout that decode()
    // hands to ZXing as Lum.
    zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(image, static_cast<unsigned>(img.width), static_cast<unsigned>(img.height));
    // The null cleanup handler leaves the pixels with img: zbar only reads them, and destroying
    // the image below does not free them.
    zbar_image_set_data(image, img.pixels.data(), img.pixels.size(), nullptr);
    std::string text;
    // The scan returns the number of symbols found, and zero or a negative error leaves text
    // empty. Only the first symbol is taken. Its characters belong to the image, so they are
    // copied into text before the image is destroyed.
    if (zbar_scan_image(scanner, image) > 0) text = zbar_symbol_get_data(zbar_image_first_symbol(image));
    zbar_image_destroy(image);
    zbar_image_scanner_destroy(scanner);
    return text;
}

// Wide-to-narrow ratio the painters allow for two-width symbologies; the
// four-width ones always use 2.
double ratio_for(int32_t type) {
    // The module string of a two-width symbology says only narrow or wide, so the drawn width of a
    // wide element comes from this ratio. A new two-width type needs a label here, or it falls to
    // the default and is drawn with 2.
    switch (type) {
        case BC_I2OF5: case BC_INDUSTRIAL_2OF5: case BC_MATRIX_2OF5: case BC_CODE39: case BC_CODE39_EXT:
        case BC_CODABAR: case BC_ITF14: case BC_SCC14_ITF: case BC_CODE11: case BC_TELEPEN: case BC_LOGMARS:
            return 3.0;
        default: return 2.0;
    }
}

// One symbol to draw and the text a reader must report. data goes to the encoder as it stands,
// without complete_linear_barcode_data, so check digits and AIs are already in it. expected is
// kept apart because it can differ: UPC-A "36000291452" is padded to "036000291452", and EAN-13
// data with the add-on "12" reads as its 13 main digits. start is the Code 128 start preference.
struct Case {
    int32_t type;
    std::string data;
    BarcodeFormat format;
    std::string expected;          // decoded text
    std::string symbology = "";    // expected symbology identifier, "" = not checked
    int32_t start = 0;
};

// Character 29 plays two parts: in data it asks the GS1 encoders for an FNC1, and in decoded text
// it is how the readers report an FNC1 inside the symbol. The FNC1 right after the start character
// is not in the text; it shows as the symbology identifier "]C1".
const std::string GS = "\x1d";

// Shared by the ZXing and the zbar test, so a new row must be readable by both or be skipped in
// the zbar loop. Literals such as "a\x01" "b\x02" are split on purpose: a hex escape takes every
// hex digit after it, so "\x01b" would be the single character 0x1b. UPC-E data is six digits and
// the check digit; the reader puts the number system in front, so "4252614" reads as "04252614".
std::vector<Case> cases() {
    return {
        {BC_EAN13, "4006381333931", BarcodeFormat::EAN13, "4006381333931", "]E0"},
        {BC_EAN13, "5901234123457", BarcodeFormat::EAN13, "5901234123457"},
        {BC_EAN13, "0012345678905", BarcodeFormat::EAN13, "0012345678905"},
        {BC_EAN13, "4006381333931" "12", BarcodeFormat::EAN13, "4006381333931"},  // add-on digits ignored
        {BC_EAN8, "96385074", BarcodeFormat::EAN8, "96385074"},
        {BC_EAN8, "55123457", BarcodeFormat::EAN8, "55123457"},
        {BC_UPCA, "036000291452", BarcodeFormat::UPCA, "036000291452"},
        {BC_UPCA, "123456789012", BarcodeFormat::UPCA, "123456789012"},
        {BC_UPCA, "36000291452", BarcodeFormat::UPCA, "036000291452"},  // left-padded
        {BC_UPCE, "4252614", BarcodeFormat::UPCE, "04252614"},
        {BC_UPCE, "1234565", BarcodeFormat::UPCE, "01234565"},
        {BC_UPCE_INVERTED, "4252611", BarcodeFormat::UPCE, "14252611"},
        {BC_CODE128A, "CODE128A", BarcodeFormat::Code128, "CODE128A"},
        {BC_CODE128A, "AB\tC" "\x01", BarcodeFormat::Code128, "AB\tC\x01"},
        {BC_CODE128B, "Code128b", BarcodeFormat::Code128, "Code128b"},
        {BC_CODE128B, "a b~{}", BarcodeFormat::Code128, "a b~{}"},
        {BC_CODE128C, "12345678", BarcodeFormat::Code128, "12345678"},
        {BC_CODE128C, "0123", BarcodeFormat::Code128, "0123"},
        {BC_CODE128_AUTO, "Korvell128", BarcodeFormat::Code128, "Korvell128"},
        {BC_CODE128_AUTO, "ABC1234567890def\x01", BarcodeFormat::Code128, "ABC1234567890def\x01"},
        {BC_CODE128_AUTO, "1234567", BarcodeFormat::Code128, "1234567"},
        {BC_CODE128_AUTO, "ABC", BarcodeFormat::Code128, "ABC", "", AUTO_START_A},
        {BC_CODE128_AUTO, "ABC", BarcodeFormat::Code128, "ABC", "", AUTO_START_B},
        {BC_CODE128_AUTO, "a\x01" "b\x02" "c", BarcodeFormat::Code128, "a\x01" "b\x02" "c"},
        {BC_MAIL, "473124829", BarcodeFormat::Code128, "473124829"},
        {BC_DRUG_SUPERVISION, "81234567890123456789", BarcodeFormat::Code128, "81234567890123456789"},
        {BC_GS1_128A, "0109501101530003", BarcodeFormat::Code128, "0109501101530003", "]C1"},
        {BC_GS1_128B, "10ABC123", BarcodeFormat::Code128, "10ABC123", "]C1"},
        {BC_GS1_128B, "10abc" + GS + "21xyz", BarcodeFormat::Code128, "10abc" + GS + "21xyz", "]C1"},
        {BC_GS1_128C, "0109501101530003", BarcodeFormat::Code128, "0109501101530003", "]C1"},
        // Odd-length set C data ends in code set B: nothing is added to it.
        {BC_GS1_128C, "1012345", BarcodeFormat::Code128, "1012345", "]C1"},
        {BC_ELEC_SUPERVISION, "1081234567890123456789", BarcodeFormat::Code128, "1081234567890123456789", "]C1"},
        {BC_GS1_128_AUTO, "0109501101530003", BarcodeFormat::Code128, "0109501101530003", "]C1"},
        {BC_GS1_128_AUTO, "0109501101530003" "10ABC" + GS + "3103000123", BarcodeFormat::Code128,
         "0109501101530003" "10ABC" + GS + "3103000123", "]C1"},
        {BC_SSCC18, "00340001234500000000" , BarcodeFormat::Code128, "00340001234500000000", "]C1"},
        {BC_EAN14, "0109501101530003", BarcodeFormat::Code128, "0109501101530003", "]C1"},
        {BC_SCC14_GS1, "0109501101530003", BarcodeFormat::Code128, "0109501101530003", "]C1"},
        {BC_CODE39, "CODE39", BarcodeFormat::Code39, "CODE39"},
        {BC_CODE39, "ABC-12.3 $/+%", BarcodeFormat::Code39, "ABC-12.3 $/+%"},
        {BC_LOGMARS, "LOGMARS", BarcodeFormat::Code39, "LOGMARS"},
        {BC_CODE39_EXT, "Code39 ext!", BarcodeFormat::Code39, "Code39 ext!"},
        {BC_CODE39_EXT, "a$%+/*{}~", BarcodeFormat::Code39, "a$%+/*{}~"},
        {BC_CODE93, "CODE93", BarcodeFormat::Code93, "CODE93"},
        {BC_CODE93, "TEST 93-$/+%.", BarcodeFormat::Code93, "TEST 93-$/+%."},
        {BC_CODE93_EXT, "Code93 ext", BarcodeFormat::Code93, "Code93 ext"},
        {BC_CODE93_EXT, "a!@#{}~\x01", BarcodeFormat::Code93, "a!@#{}~\x01"},
        {BC_I2OF5, "1234567890", BarcodeFormat::ITF, "1234567890"},
        {BC_I2OF5, "00123456", BarcodeFormat::ITF, "00123456"},
        {BC_ITF14, "15012345678907", BarcodeFormat::ITF, "15012345678907"},
        {BC_SCC14_ITF, "10012345678902", BarcodeFormat::ITF, "10012345678902"},
        {BC_CODABAR, "A123456B", BarcodeFormat::Codabar, "A123456B"},
        {BC_CODABAR, "C40156D", BarcodeFormat::Codabar, "C40156D"},
        {BC_CODABAR, "D-$:/.+0A", BarcodeFormat::Codabar, "D-$:/.+0A"},
    };
}

TEST(LinearDecode, EverySymbolReadsBackWithTheSameText) {
    for (const Case& c : cases()) {
        // All rows run inside one test, so the trace is what tells which type and data a failed
        // check belongs to.
        SCOPED_TRACE("type " + std::to_string(c.type) + " data " + c.data);
        std::string modules;
        // The check-digit flag is 0, so nothing is taken as a check character by the encoder.
        // ASSERT ends the whole test here, since without a module string there is nothing to draw.
        ASSERT_TRUE(encode_linear_barcode(c.data, c.type, 0, modules, c.start));
        auto img = test_render::render({modules}, ratio_for(c.type));
        // Full ASCII reading is switched on for Code 39 Extended alone. For plain Code 39 it could
        // fold a sign and the letter after it into one character and change the text.
        Decoded d = decode(img, c.format, c.type == BC_CODE39_EXT);
        EXPECT_TRUE(d.ok);
        EXPECT_EQ(d.text, c.expected);
        if (!c.symbology.empty()) {
            EXPECT_EQ(d.symbology, c.symbology);
        }
    }
}

// Runs the same table through the second reader, so an encoder mistake that one library happens to
// tolerate still has to pass the other.
TEST(LinearDecode, ZbarReadsTheSameText) {
    for (const Case& c : cases()) {
        // zbar reads neither Code 39 full ASCII nor UPC-E of number system 1.
        if (c.type == BC_CODE39_EXT || c.type == BC_UPCE_INVERTED) continue;
        SCOPED_TRACE("type " + std::to_string(c.type) + " data " + c.data);
        std::string modules;
        ASSERT_TRUE(encode_linear_barcode(c.data, c.type, 0, modules, c.start));
        // zbar reports an EAN-13 number that starts with 0 as its UPC-A form.
        std::string expected = c.expected;
        // Drops exactly one zero, giving the 12-digit form: "0012345678905" is expected as
        // "012345678905", with its second zero kept.
        if (c.type == BC_EAN13 && expected[0] == '0') expected.erase(0, 1);
        // There is no separate success flag here: an unread symbol gives "", which fails against
        // the expected text.
        EXPECT_EQ(decode_zbar(test_render::render({modules}, ratio_for(c.type))), expected);
    }
}

// The samples are encoded as sample_barcode_data returns them, with no completion step and the
// check-digit flag at 0. A sample therefore has to be complete in itself, for instance an even
// number of digits for Interleaved 2 of 5.
TEST(LinearDecode, SampleDataOfEveryDecodableTypeReadsBack) {
    struct Row {
        int32_t type;
        BarcodeFormat format;
    };
    const Row rows[] = {
        {BC_I2OF5, BarcodeFormat::ITF}, {BC_CODE39, BarcodeFormat::Code39}, {BC_CODE39_EXT, BarcodeFormat::Code39},
        {BC_CODE128A, BarcodeFormat::Code128}, {BC_CODE128B, BarcodeFormat::Code128},
        {BC_CODE128C, BarcodeFormat::Code128}, {BC_CODE93, BarcodeFormat::Code93},
        {BC_CODE93_EXT, BarcodeFormat::Code93}, {BC_CODABAR, BarcodeFormat::Codabar},
        {BC_EAN8, BarcodeFormat::EAN8}, {BC_EAN13, BarcodeFormat::EAN13}, {BC_UPCA, BarcodeFormat::UPCA},
        {BC_UPCE, BarcodeFormat::UPCE}, {BC_UPCE_INVERTED, BarcodeFormat::UPCE},
        {BC_GS1_128A, BarcodeFormat::Code128}, {BC_GS1_128B, BarcodeFormat::Code128},
        {BC_GS1_128C, BarcodeFormat::Code128}, {BC_CODE128_AUTO, BarcodeFormat::Code128},
        {BC_GS1_128_AUTO, BarcodeFormat::Code128}, {BC_ITF14, BarcodeFormat::ITF},
        {BC_GS1_128_MULTI, BarcodeFormat::Code128}, {BC_DRUG_SUPERVISION, BarcodeFormat::Code128},
        {BC_MAIL, BarcodeFormat::Code128}, {BC_SCC14_ITF, BarcodeFormat::ITF}, {BC_LOGMARS, BarcodeFormat::Code39},
    };
    for (const Row& r : rows) {
        std::string data = sample_barcode_data(r.type);
        SCOPED_TRACE("type " + std::to_string(r.type) + " sample " + data);
        std::string modules;
        ASSERT_TRUE(encode_linear_barcode(data, r.type, 0, modules, 0));
        Decoded d = decode(test_render::render({modules}, ratio_for(r.type)), r.format, r.type == BC_CODE39_EXT);
        EXPECT_TRUE(d.ok);
        std::string expected = data;
        // The seven digits of UPC-E data do not hold the number system, but the reader reports it
        // in front: 0 for the normal parity rows and 1 for the complementary ones.
        if (r.type == BC_UPCE) expected = "0" + data;
        if (r.type == BC_UPCE_INVERTED) expected = "1" + data;
        EXPECT_EQ(d.text, expected);
    }
}

// Follows the path of an object with its check digit switched on: complete the data, encode the
// result, read it back. "13579" gets 5, because 9*3 + 7 + 5*3 + 3 + 1*3 = 55 leaves 5 to the next
// ten, and the six digits then form whole pairs. "ABC" gets X, because 10 + 11 + 12 = 33 is the
// value of X in Code 39. Rows that already hold 14 digits check that no second check digit is
// added.
TEST(LinearDecode, PreparedGs1AndItfDataReadBack) {
    struct Row {
        int32_t type;
        std::string data;
        BarcodeFormat format;
        std::string expected;
        std::string symbology;
    };
    const Row rows[] = {
        {BC_SSCC18, "34000123450000000", BarcodeFormat::Code128, "00340001234500000000", "]C1"},
        {BC_EAN14, "0950110153000", BarcodeFormat::Code128, "0109501101530003", "]C1"},
        {BC_SCC14_GS1, "09501101530003", BarcodeFormat::Code128, "0109501101530003", "]C1"},
        {BC_ITF14, "1501234567890", BarcodeFormat::ITF, "15012345678907", "]I1"},
        {BC_ITF14, "15012345678907", BarcodeFormat::ITF, "15012345678907", "]I1"},
        {BC_SCC14_ITF, "1001234567890", BarcodeFormat::ITF, "10012345678902", "]I1"},
        {BC_I2OF5, "13579", BarcodeFormat::ITF, "135795", ""},
        {BC_CODE39, "ABC", BarcodeFormat::Code39, "ABCX", ""},
        // Read as plain Code 39: the check character follows the shifted
        // symbol characters and is not shifted itself.
        {BC_CODE39_EXT, "Ab", BarcodeFormat::Code39, "A+BJ", ""},
        {BC_CODE39_EXT, "A$", BarcodeFormat::Code39, "A/DK", ""},
        {BC_CODE39_EXT, "a", BarcodeFormat::Code39, "+A8", ""},
    };
    // ]I1: the reader found a valid GTIN check digit at the end of 14 digits.
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.type) + " " + r.data);
        // For SSCC-18 this adds both ends: the AI "00" before the 17 digits and the check digit 0
        // after them, 20 digits in all.
        std::string prepared = complete_linear_barcode_data(r.type, r.data, 1);
        std::string modules;
        // The flag has to be the same as in the completing call. It tells the Code 39 Extended
        // encoder that the last character is the check character, to be encoded as it stands and
        // not as a shifted pair.
        ASSERT_TRUE(encode_linear_barcode(prepared, r.type, 1, modules, 0));
        Decoded d = decode(test_render::render({modules}, ratio_for(r.type)), r.format);
        EXPECT_TRUE(d.ok);
        EXPECT_EQ(d.text, r.expected);
        if (!r.symbology.empty()) {
            EXPECT_EQ(d.symbology, r.symbology);
        }
    }
}

TEST(LinearDecode, MultiElementGs1PutsFnc1AfterVariableElementsOnly) {
    // list describes the elements of data in order, each entry being the length of the AI, a dash
    // and the length of its value. "2-14,2-3,4-6" cuts the 31 characters of the first row into 01
    // with 14 digits, 10 with "ABC" and 3103 with "000123".
    struct Row {
        std::string list, data, expected;
    };
    const Row rows[] = {
        // 10 is variable and not last: FNC1 after it; 01 and 3103 are fixed.
        {"2-14,2-3,4-6", "010950110153000310ABC3103000123", "0109501101530003" "10ABC" + GS + "3103000123"},
        // The last element needs no FNC1, whatever its kind.
        {"2-14,2-3", "010950110153000310ABC", "010950110153000310ABC"},
        {"2-5,2-6", "21A1B2C17260101", "21A1B2C" + GS + "17260101"},
        {"", "0109501101530003", "0109501101530003"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.list + " " + r.data);
        // The list is not an argument of the encoder but state shared by later calls, so it must
        // be set before each encode; otherwise a row would be cut by the list of the row before
        // it.
        set_gs1_ai_list(r.list);
        std::string modules;
        ASSERT_TRUE(encode_linear_barcode(r.data, BC_GS1_128_MULTI, 0, modules, 0));
        Decoded d = decode(test_render::render({modules}, 2.0), BarcodeFormat::Code128);
        EXPECT_TRUE(d.ok);
        EXPECT_EQ(d.text, r.expected);
        EXPECT_EQ(d.symbology, "]C1");
    }
    // Puts the shared list back to empty, so that a later test encoding multi-element data does
    // not inherit the last row's elements.
    set_gs1_ai_list("");
}

// GS1-128 Auto takes as much data as Code 128 Auto does: the separator its encoding adds
// after a variable-length element does not count against the limit.
TEST(LinearDecode, Gs1AutoTakesTheFullDataLimit) {
    // AI 10 takes at most 20 characters, so 510 letters overrun it by far. The encoder ends the
    // element after 20 letters and puts a separator there: 2 + 20 + 1 + 490 makes 513 characters
    // from 512 of data.
    const std::string letters(510, 'A');
    const std::string data = "10" + letters;
    // Ties the literal 510 to the constant. If the limit changes, the test stops here and does not
    // go on to check a length that is no longer the longest one.
    ASSERT_EQ(data.size(), kMaxLinearDataLength);
    std::string modules;
    // The comparison case: plain Code 128 Auto takes 512 characters, so the GS1 form below has to
    // take as many.
    ASSERT_TRUE(encode_linear_barcode(std::string(512, 'A'), BC_CODE128_AUTO, 0, modules, 0));
    ASSERT_TRUE(encode_linear_barcode(data, BC_GS1_128_AUTO, 0, modules, 0));
    Decoded d = decode(test_render::render({modules}, 2.0), BarcodeFormat::Code128);
    EXPECT_TRUE(d.ok);
    // The separator appears in the read text although data has none, which shows that it was added
    // while encoding and after the length check on the data.
    EXPECT_EQ(d.text, "10" + letters.substr(0, 20) + GS + letters.substr(20));
    EXPECT_EQ(d.symbology, "]C1");
    EXPECT_FALSE(encode_linear_barcode(data + "A", BC_GS1_128_AUTO, 0, modules, 0)) << "one more is too many";
}

// A separator with no element after it has nothing to end, so however many stand at the end, none
// may reach the symbol. One between two elements must stay: "10ABC", GS, "21X" and two more GS
// read back with only the first GS.
TEST(LinearDecode, TrailingSeparatorsOfGs1DataLeaveNoFnc1) {
    struct Row {
        int32_t type;
        std::string data, expected;
    };
    const std::string two = GS + GS, three = GS + GS + GS;
    const Row rows[] = {
        {BC_GS1_128A, "10ABC" + two, "10ABC"},
        {BC_GS1_128B, "10ABC" + three, "10ABC"},
        {BC_GS1_128C, "0109501101530003" + two, "0109501101530003"},
        {BC_GS1_128_AUTO, "10ABC" + two, "10ABC"},
        {BC_GS1_128_AUTO, "10ABC" + GS + "21X" + two, "10ABC" + GS + "21X"},
        {BC_ELEC_SUPERVISION, "1081234567890123456789" + two, "1081234567890123456789"},
        {BC_SSCC18, "00340001234500000000" + two, "00340001234500000000"},
        {BC_EAN14, "0109501101530003" + three, "0109501101530003"},
        {BC_SCC14_GS1, "0109501101530003" + two, "0109501101530003"},
        {BC_GS1_128_MULTI, "10ABC" + two, "10ABC"},
    };
    // The multi-element row depends on the shared AI list, so it is emptied first and the result
    // does not hang on the order in which tests run.
    set_gs1_ai_list("");
    for (const Row& r : rows) {
        SCOPED_TRACE("type " + std::to_string(r.type));
        std::string modules;
        ASSERT_TRUE(encode_linear_barcode(r.data, r.type, 0, modules, 0));
        Decoded d = decode(test_render::render({modules}, 2.0), BarcodeFormat::Code128);
        EXPECT_TRUE(d.ok);
        EXPECT_EQ(d.text, r.expected);
        EXPECT_EQ(d.symbology, "]C1");
    }
}

TEST(LinearDecode, FullAsciiDataIsBoundedByItsOwnLength) {
    // Each lower-case letter takes two symbol characters: the limit is on the
    // data, as for Code 93 Extended.
    struct Row {
        int32_t type;
        std::string data;
        bool encodes;
    };
    // 300 letters "a" become 600 symbol characters, and 512 signs "~" become 1024 in Code 39
    // Extended, yet both must encode. 513 letters "A" need one symbol character each and are still
    // refused, because the data itself is one too long.
    const Row rows[] = {
        {BC_CODE39_EXT, std::string(300, 'a'), true},
        {BC_CODE39_EXT, std::string(kMaxLinearDataLength, '~'), true},
        {BC_CODE39_EXT, std::string(kMaxLinearDataLength + 1, 'A'), false},
        {BC_CODE93_EXT, std::string(300, 'a'), true},
        {BC_CODE93_EXT, std::string(kMaxLinearDataLength + 1, 'A'), false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE("type " + std::to_string(r.type) + " length " + std::to_string(r.data.size()));
        std::string modules;
        ASSERT_EQ(encode_linear_barcode(r.data, r.type, 0, modules, 0), r.encodes);
        // A refused row has no symbol to read; the refusal itself was checked by the line above.
        if (!r.encodes) continue;
        const bool code39 = r.type == BC_CODE39_EXT;
        Decoded d = decode(test_render::render({modules}, ratio_for(r.type), 1),
                           code39 ? BarcodeFormat::Code39 : BarcodeFormat::Code93, code39);
        EXPECT_TRUE(d.ok);
        EXPECT_EQ(d.text, r.data);
    }
}

TEST(LinearDecode, Fnc1FollowsEveryElementWithoutAPredefinedLength) {
    // A reader knows the length of an element only for the AIs of GS1's
    // predefined-length list; after any other one an FNC1 must end it, even
    // where the AI table gives a fixed length (422, 8005, 7001, 43, ...).
    struct Row {
        // list matters to the multi-element rows only; the other types pass "" and find the
        // elements from the AIs in data. expected is data with a GS wherever the encoder must add
        // an FNC1, so rows where both are equal check that none is added.
        int32_t type;
        std::string list, data, expected;
    };
    const std::string lot = "10LOT9";
    const std::string thirty(30, 'X');
    // In the first row "3-3,2-4" cuts "422276" and "10LOT9". 422 always has three digits, but a
    // reader does not know that, so a GS is expected between them. The last element needs none, as
    // nothing follows it: "422276" alone reads back unchanged. Where the data already holds the
    // GS, it must not be doubled. In the set C row the parts have 6 and 10 digits, so both still
    // form whole pairs around the FNC1.
    const Row rows[] = {
        {BC_GS1_128_MULTI, "3-3,2-4", "422276" + lot, "422276" + GS + lot},
        {BC_GS1_128_MULTI, "2-30,2-4", "43" + thirty + lot, "43" + thirty + GS + lot},
        {BC_GS1_128_MULTI, "4-13,2-4", "70011234567890123" + lot, "70011234567890123" + GS + lot},
        {BC_GS1_128_MULTI, "2-14,3-3,4-6", "0109501101530003" "422276" "8005123456",
         "0109501101530003" "422276" + GS + "8005123456"},
        {BC_GS1_128_MULTI, "2-4,3-3", lot + "422276", lot + GS + "422276"},
        {BC_GS1_128_AUTO, "", "422276" + lot, "422276" + GS + lot},
        {BC_GS1_128A, "", "422276" + lot, "422276" + GS + lot},
        {BC_GS1_128B, "", "8005123456" "21abc", "8005123456" + GS + "21abc"},
        {BC_GS1_128C, "", "4222768005123456", "422276" + GS + "8005123456"},
        // A predefined length needs none; a separator typed by the user stays.
        {BC_GS1_128_AUTO, "", "0109501101530003" + lot, "0109501101530003" + lot},
        {BC_GS1_128_AUTO, "", lot + GS + "422276", lot + GS + "422276"},
        {BC_GS1_128_AUTO, "", "422276" + GS + lot, "422276" + GS + lot},
        {BC_GS1_128_AUTO, "", "422276", "422276"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE("type " + std::to_string(r.type) + " " + r.data);
        set_gs1_ai_list(r.list);
        std::string modules;
        ASSERT_TRUE(encode_linear_barcode(r.data, r.type, 0, modules, 0));
        Decoded d = decode(test_render::render({modules}, 2.0), BarcodeFormat::Code128);
        EXPECT_TRUE(d.ok);
        EXPECT_EQ(d.text, r.expected);
        EXPECT_EQ(d.symbology, "]C1");
    }
    set_gs1_ai_list("");
}

TEST(LinearDecode, Gs1DataOutsideTheGs1CharacterSetIsRefused) {
    // Space, control characters and the ASCII signs GS1 leaves out make no
    // symbol; the same text is plain Code 128 data.
    const std::string bad[] = {"10AB C", "10AB\tC", "10AB\x01", "10AB#", "10AB@", "10A~"};
    // Each bad text is tried with each of these types, so the character check has to hold on every
    // one of these routes and not just in one GS1 encoder.
    const int32_t types[] = {BC_GS1_128A, BC_GS1_128B, BC_GS1_128_AUTO, BC_GS1_128_MULTI, BC_SSCC18, BC_EAN14};
    set_gs1_ai_list("");
    for (const std::string& data : bad) {
        for (int32_t type : types) {
            SCOPED_TRACE("type " + std::to_string(type) + " " + data);
            // A marker value, because an empty string could not show the rule: when encoding
            // fails, modules must be left as it was and not be cleared or partly filled.
            std::string modules = "kept";
            EXPECT_FALSE(encode_linear_barcode(data, type, 0, modules, 0));
            EXPECT_EQ(modules, "kept");
        }
        std::string modules;
        // The counter-check: the same text encodes as plain Code 128, so the refusals above come
        // from the GS1 rules and not from characters the symbology lacks.
        EXPECT_TRUE(encode_linear_barcode(data, BC_CODE128_AUTO, 0, modules, 0)) << data;
    }
    // Every character of the set still encodes and reads back.
    const std::string all = "90!\"%&'()*+,-./:;<=>?_" + GS + "91ABCXYZabcxyz09";
    // The text below consists of two elements, AI 90 and AI 91, with the GS between them. An equal
    // read shows that no character was dropped and no second separator was added.
    std::string modules;
    ASSERT_TRUE(encode_linear_barcode(all, BC_GS1_128B, 0, modules, 0));
    Decoded d = decode(test_render::render({modules}, 2.0), BarcodeFormat::Code128);
    EXPECT_EQ(d.text, all);
    EXPECT_EQ(d.symbology, "]C1");
}

TEST(LinearDecode, RandomTextReadsBack) {
    // A small generator with a fixed seed, so each run draws the same texts and a failure can be
    // repeated. The low bits of such a generator repeat after short periods, so the lowest eight
    // are shifted out before the remainders are taken.
    uint32_t state = 99;
    auto next = [&] {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    };
    std::string ascii;
    // Starts at 1, leaving out NUL; the other 127 ASCII characters, control characters included,
    // can all occur.
    for (int c = 1; c < 128; ++c) ascii += static_cast<char>(c);
    for (int round = 0; round < 60; ++round) {
        std::string text, digits;
        // n is drawn once, in the loop's initialiser, and gives 1 to 24 characters; the loop for
        // the digits works the same way.
        for (size_t i = 0, n = 1 + next() % 24; i < n; ++i) text += ascii[next() % ascii.size()];
        for (size_t i = 0, n = 1 + next() % 24; i < n; ++i) digits += static_cast<char>('0' + next() % 10);
        struct Row {
            int32_t type;
            std::string data;
            BarcodeFormat format;
        };
        // The row with digits on both sides of up to three text characters makes Auto deal with
        // digit runs at both ends and arbitrary characters between them. substr(0, 3) is valid for
        // shorter text too, as it takes what there is.
        const Row rows[] = {
            {BC_CODE128_AUTO, text, BarcodeFormat::Code128},
            {BC_CODE128_AUTO, digits + text.substr(0, 3) + digits, BarcodeFormat::Code128},
            {BC_CODE93_EXT, text, BarcodeFormat::Code93},
            {BC_CODE39_EXT, text, BarcodeFormat::Code39},
            // zxing reads Codabar only from a few characters up.
            {BC_CODABAR, "B" + digits + "123C", BarcodeFormat::Codabar},
        };
        for (const Row& r : rows) {
            SCOPED_TRACE("type " + std::to_string(r.type) + " data " + r.data);
            std::string modules;
            // The start preference varies over 0, 1 and 2, and must never change the text that is
            // read. It is drawn for each row, whatever its type, so adding or removing a row
            // changes the data of all later rounds.
            ASSERT_TRUE(encode_linear_barcode(r.data, r.type, 0, modules, static_cast<int32_t>(next() % 3)));
            Decoded d = decode(test_render::render({modules}, ratio_for(r.type)), r.format, r.type == BC_CODE39_EXT);
            EXPECT_TRUE(d.ok);
            EXPECT_EQ(d.text, r.data);
        }
    }
}

// The main symbol and its add-on are separate module strings from separate encoder calls, drawn
// together in one image. The reader has to find both: EAN-13 "4006381333931" with "12" must give
// "4006381333931 12". The add-ons with leading zeros, "07" and "00321", check that those digits
// are kept.
TEST(LinearDecode, AddOnsReadBehindTheirMainSymbol) {
    struct Row {
        int32_t main_type;
        std::string main;
        int32_t addon_type;
        std::string addon;
        BarcodeFormat format;
    };
    const Row rows[] = {
        {BC_EAN13, "4006381333931", BC_UPC_SUPP2, "12", BarcodeFormat::EAN13},
        {BC_EAN13, "9780201379624", BC_UPC_SUPP5, "52495", BarcodeFormat::EAN13},
        {BC_UPCA, "036000291452", BC_UPC_SUPP2, "07", BarcodeFormat::UPCA},
        {BC_UPCA, "036000291452", BC_UPC_SUPP5, "90000", BarcodeFormat::UPCA},
        {BC_EAN13, "5901234123457", BC_UPC_SUPP5, "00321", BarcodeFormat::EAN13},
        {BC_EAN8, "96385074", BC_UPC_SUPP2, "99", BarcodeFormat::EAN8},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.main + " + " + r.addon);
        std::string main, addon;
        ASSERT_TRUE(encode_linear_barcode(r.main, r.main_type, 0, main, 0));
        ASSERT_TRUE(encode_linear_barcode(r.addon, r.addon_type, 0, addon, 0));
        // The last argument demands an add-on, and the false before it leaves Code 39 full ASCII
        // reading off.
        Decoded d = decode(test_render::render({main, addon}, 2.0), r.format, false, true);
        EXPECT_TRUE(d.ok);
        EXPECT_EQ(d.text, r.main + " " + r.addon);
    }
}

}  // namespace

}  // namespace kv
