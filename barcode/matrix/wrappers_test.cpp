#include "barcode/matrix/wrappers.h"

#include "barcode/matrix/maxicode/maxicode_encoder.h"
#include "barcode/matrix/pdf417/pdf417_encoder.h"
#include "barcode/matrix/qr/qr_encoder.h"
#include "barcode/matrix/testing/symbol_image.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kv::matrix;
using kv::matrix::testing::decode;
using kv::matrix::testing::draw_rows;
using kv::matrix::testing::Format;

namespace {

MaxiCodeOptions maxi(const std::string& mode, const std::string& secondary)
{
    MaxiCodeOptions o;
    o.mode = mode;
    o.postal_code = mode == "2" ? "152382802" : "B1050";
    o.country = "840";
    o.service_class = "1";
    o.secondary_message = secondary;
    return o;
}

} // namespace

TEST(EncoderWrappers, ControlCharacterNames)
{
    struct Case {
        std::string in, out;
    } cases[] = {
        {"A<SOH>B", "A\x01" "B"},
        {"A<soh>B", "A<soh>B"},
        {"<<GS>>", "<\x1D>"},
        {"<FF>", "\x0C"},
        {"<DEL>", "\x7F"},
        {"<NUL>", "<NUL>"},
        {"<SO><SOH><SI>", "\x0E\x01\x0F"},
        {"<US", "<US"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(expand_control_char_names(c.in), c.out) << c.in;
    EXPECT_EQ(to_utf8("\xD6\xD0"), "中");
}

TEST(EncoderWrappers, QrTextEncodingFollowsTheUtf8Option)
{
    RowsArray rows;
    ASSERT_TRUE(encode_qr_rows("中", 1, 0, 1, -1, 1, rows));
    auto u = decode(draw_rows(rows, 3, 4), Format::QRCode, "UTF-8");
    ASSERT_TRUE(u);
    EXPECT_EQ(u->bytes, "\xE4\xB8\xAD");
    ASSERT_TRUE(encode_qr_rows("中<GS>", 1, 0, 1, -1, 0, rows));
    auto g = decode(draw_rows(rows, 3, 4), Format::QRCode, "GBK");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->bytes, "\xD6\xD0\x1D");
    // A euro sign read from its two-byte form carries a selector in the text; the symbol
    // holds the euro sign alone.
    ASSERT_TRUE(encode_qr_rows("1€\xEF\xB8\x8E" "2", 1, 0, 1, -1, 1, rows));
    auto e = decode(draw_rows(rows, 3, 4), Format::QRCode, "UTF-8");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->bytes, "1\xE2\x82\xAC" "2");
}

TEST(EncoderWrappers, EachSymbolDecodesThroughItsWrapper)
{
    RowsArray rows;
    ASSERT_TRUE(encode_pdf417_rows("PDF<CR><LF>417 条码", -1, -1, 4, 0, rows));
    auto p = decode(draw_rows(rows, 2, 4, 3), Format::PDF417, "GBK");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->text, "PDF\r\n417 条码");

    ASSERT_TRUE(encode_datamatrix_rows("DM<GS>01", -1, 0, rows));
    auto d = decode(draw_rows(rows, 4, 2), Format::DataMatrix);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->bytes, "DM\x1D" "01");

    // MaxiCode texts reach the encoder as written: "<GS>" stays five characters.
    ASSERT_TRUE(encode_maxicode_rows(maxi("3", "A<GS>B"), rows));
    std::string text;
    for (auto& r : rows) text += r + "#";
    auto m = decode(kv::matrix::testing::draw_maxicode(text, 8, 7, 8), Format::MaxiCode, {}, true);
    ASSERT_TRUE(m);
    EXPECT_NE(m->bytes.find("A<GS>B"), std::string::npos) << m->bytes;

    // Chinese text of a secondary message reaches the symbol as its GBK bytes.
    ASSERT_TRUE(encode_maxicode_rows(maxi("2", "A中B"), rows));
    text.clear();
    for (auto& r : rows) text += r + "#";
    m = decode(kv::matrix::testing::draw_maxicode(text, 8, 7, 8), Format::MaxiCode, {}, true);
    ASSERT_TRUE(m);
    EXPECT_NE(m->bytes.find("A\xD6\xD0" "B"), std::string::npos) << m->bytes;

    ASSERT_TRUE(encode_micropdf417_rows("MicroPDF417", 0, 2, rows));
    EXPECT_EQ(row_module_count(rows[0]), 55);
}

TEST(EncoderWrappers, FailureEmptiesTheRowCache)
{
    struct Case {
        const char* what;
        std::function<bool(RowsArray&)> encode;
    } cases[] = {
        {"pdf417 empty", [](RowsArray& r) { return encode_pdf417_rows("", -1, -1, -1, 0, r); }},
        {"qr empty", [](RowsArray& r) { return encode_qr_rows("", 1, 0, 1, -1, 0, r); }},
        {"qr too long", [](RowsArray& r) { return encode_qr_rows(std::string(3000, 'a'), 1, 0, 1, -1, 0, r); }},
        {"qr version too small", [](RowsArray& r) { return encode_qr_rows(std::string(40, 'a'), 3, 1, 0, -1, 0, r); }},
        {"datamatrix empty", [](RowsArray& r) { return encode_datamatrix_rows("", -1, 0, r); }},
        {"datamatrix x12 lower case", [](RowsArray& r) { return encode_datamatrix_rows("abc", -1, 3, r); }},
        {"maxicode no postal code", [](RowsArray& r) { return encode_maxicode_rows(MaxiCodeOptions{}, r); }},
        {"micropdf417 rows only", [](RowsArray& r) { return encode_micropdf417_rows("ABC", 11, 0, r); }},
        {"micropdf417 empty", [](RowsArray& r) { return encode_micropdf417_rows("", 0, 0, r); }},
    };
    for (const auto& c : cases) {
        RowsArray cache{"3,-2,1", "1,-5"};
        EXPECT_FALSE(c.encode(cache)) << c.what;
        EXPECT_TRUE(cache.empty()) << c.what;
    }
}

TEST(EncoderWrappers, EachQrObjectKeepsItsOwnMatrix)
{
    RowsArray first, second;
    ASSERT_TRUE(encode_qr_rows("first object", 1, 0, 1, -1, 0, first));
    ASSERT_TRUE(encode_qr_rows(std::string(200, 'x'), 1, 0, 1, -1, 0, second));
    auto a = qr_module_matrix(first);
    auto b = qr_module_matrix(second);
    EXPECT_EQ(a.size, 21);
    EXPECT_GT(b.size, 21);
    ASSERT_EQ(a.modules.size(), 21u * 21u);
    auto img = draw_rows(first, 3, 4);
    // The first object's matrix is its own symbol, whatever was encoded later.
    EXPECT_EQ(rows_to_matrix(first, 21), a.modules);
    auto d = decode(img, Format::QRCode);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->bytes, "first object");
    EXPECT_EQ(qr_module_matrix({}).size, 0);
}

TEST(EncoderWrappers, RowInvariants)
{
    struct Case {
        const char* what;
        std::function<bool(RowsArray&)> encode;
        int width; // 0: only equal widths
        const char* first_runs;
        const char* last_runs;
    } cases[] = {
        {"pdf417 auto", [](RowsArray& r) { return encode_pdf417_rows("Korvell 12345678901234", -1, -1, -1, 0, r); }, 0,
         "8,-1,1,-1,1,-1,1,-3,", ",7,-1,1,-3,1,-1,1,-2,1"},
        {"pdf417 5 columns", [](RowsArray& r) { return encode_pdf417_rows(std::string(300, 'k'), 5, -1, 5, 0, r); },
         17 * 5 + 69, "8,-1,1,-1,1,-1,1,-3,", ",7,-1,1,-3,1,-1,1,-2,1"},
        {"pdf417 truncated", [](RowsArray& r) { return encode_pdf417_rows("truncated", 2, -1, 2, 1, r); },
         17 * 4 + 1, "8,-1,1,-1,1,-1,1,-3,", ",1"},
        {"micropdf417 4 columns", [](RowsArray& r) { return encode_micropdf417_rows("Korvell", 0, 4, r); }, 99, "", ",1"},
        {"micropdf417 1 column", [](RowsArray& r) { return encode_micropdf417_rows("Korvell", 0, 1, r); }, 38, "", ",1"},
        {"qr v10", [](RowsArray& r) { return encode_qr_rows("qr", 0, 10, 0, 3, 0, r); }, 57, "", ""},
        {"qr v40", [](RowsArray& r) { return encode_qr_rows(std::string(2000, '9'), 3, 40, 0, -1, 0, r); }, 177, "", ""},
        {"datamatrix 16x48", [](RowsArray& r) { return encode_datamatrix_rows("rectangle", 29, 0, r); }, 48, "", ""},
        {"datamatrix 144", [](RowsArray& r) { return encode_datamatrix_rows("big", 23, 0, r); }, 144, "", ""},
    };
    for (const auto& c : cases) {
        RowsArray rows;
        ASSERT_TRUE(c.encode(rows)) << c.what;
        const int width = row_module_count(rows.front());
        if (c.width) {
            EXPECT_EQ(width, c.width) << c.what;
        }
        const bool qr = std::string(c.what).rfind("qr", 0) == 0;
        // QR rows of the finder patterns start with its dark run of seven;
        // every other symbol's rows start dark.
        EXPECT_EQ(rows.front().rfind(qr ? "7,-" : "", 0), 0u) << c.what;
        for (const auto& r : rows) {
            if (!qr) {
                EXPECT_NE(r[0], '-') << c.what;
            }
            EXPECT_EQ(row_module_count(r), width) << c.what;
            EXPECT_EQ(r.rfind(c.first_runs, 0), 0u) << c.what << ": " << r;
            std::string end = c.last_runs;
            EXPECT_TRUE(r.size() >= end.size() && r.compare(r.size() - end.size(), end.size(), end) == 0)
                << c.what << ": " << r;
            EXPECT_EQ(r.find(",,"), std::string::npos);
            EXPECT_EQ(r.find("-0"), std::string::npos);
        }
        if (std::string(c.what).rfind("qr", 0) == 0 || std::string(c.what) == "datamatrix 144") {
            EXPECT_EQ(static_cast<int>(rows.size()), width) << c.what;
        }
    }
    // MaxiCode: 33 rows of 30 values, and the worked example's error correction.
    RowsArray rows;
    ASSERT_TRUE(encode_maxicode_rows(maxi("2", "ABC"), rows));
    ASSERT_EQ(rows.size(), 33u);
    for (const auto& r : rows) EXPECT_EQ(r.size(), 59u);
    MaxiCodeOptions example;
    example.mode = "2";
    example.postal_code = "450000";
    example.country = "156";
    example.service_class = "012";
    example.secondary_message = "ABC";
    auto cw = maxicode::build_codewords(example);
    ASSERT_TRUE(cw);
    EXPECT_EQ(std::vector<uint8_t>(cw->begin() + 10, cw->begin() + 20),
              (std::vector<uint8_t>{29, 39, 56, 39, 3, 63, 51, 45, 4, 42}));
}

TEST(EncoderWrappers, AttachAndDetachLeaveNoResult)
{
    attach_encoder_modules();
    ASSERT_NE(pdf417Code("held", 2, -1, 3, 0), nullptr);
    detach_encoder_modules();
    attach_encoder_modules();
    detach_encoder_modules();
}
