// Random texts over every character class decode back to the same bytes.

#include "barcode/matrix/datamatrix/datamatrix_encoder.h"
#include "barcode/matrix/maxicode/maxicode_encoder.h"
#include "barcode/matrix/pdf417/pdf417_encoder.h"
#include "barcode/matrix/qr/qr_encoder.h"
#include "barcode/matrix/testing/symbol_image.h"

#include <gtest/gtest.h>

#include <random>

using namespace kv::matrix;
using kv::matrix::testing::decode;
using kv::matrix::testing::draw_rows;
using kv::matrix::testing::Format;

namespace {

// Gives 1 to max_len characters, never an empty text; max_len must be positive and alphabet not
// empty. Of 20 draws, on average 16 come from the alphabet and the rest are digits, or with
// high_bytes 3 digits and one byte from 0x80 to 0xFF. It adds no NUL itself, which matters to
// callers that pass c_str().
std::string random_text(std::mt19937& rng, const std::string& alphabet, int max_len, bool high_bytes)
{
    std::string t;
    const int len = 1 + static_cast<int>(rng() % static_cast<unsigned>(max_len));
    for (int i = 0; i < len; ++i) {
        const unsigned k = rng() % 20;
        if (high_bytes && k == 0) {
            t += static_cast<char>(0x80 + rng() % 128);
        } else if (k < 4) {
            t += static_cast<char>('0' + rng() % 10); // digit runs of every length
        } else {
            t += alphabet[rng() % alphabet.size()];
        }
    }
    return t;
}

const std::string kPrintable = "ABCxyz019 ;<>@[\\]_`~!\r\t,:\n-.$/\"|*()?{}'&#+%=^";

} // namespace

TEST(RandomDecode, Pdf417AndQr)
{
    // The fixed seed makes a failing text come back on the next run.
    std::mt19937 rng(11);
    for (int it = 0; it < 150; ++it) {
        const std::string t = random_text(rng, kPrintable, 80, true);
        const char* p = pdf417Code(t.c_str(), static_cast<int>(rng() % 9), -1, 1 + static_cast<int>(rng() % 10), 0);
        ASSERT_NE(p, nullptr) << t;
        auto d = decode(draw_rows(split_rows(p), 2, 4, 3), Format::PDF417);
        // Called once the rows are drawn and p is no longer used, but before the ASSERT, which
        // would leave the test early and skip it.
        freeMe2();
        ASSERT_TRUE(d) << t;
        EXPECT_EQ(d->bytes, t);

        // Version 0 picks the size, and 80 bytes fit at every level, so empty rows are a failure
        // here and not a case to skip.
        const std::string q = qr::encode_rows(static_cast<int>(rng() % 4), 0, true, -1, t);
        ASSERT_FALSE(q.empty()) << t;
        // Random high bytes are seldom valid UTF-8, so a charset that gives each byte its own
        // character is named.
        auto e = decode(draw_rows(split_rows(q), 3, 4), Format::QRCode, "ISO-8859-1");
        ASSERT_TRUE(e) << t;
        EXPECT_EQ(e->bytes, t);
    }
}

TEST(RandomDecode, DataMatrixSchemes)
{
    std::mt19937 rng(7);
    const std::string alphabets[6] = {kPrintable, "ABCDEFGHIJKLMNOPQRSTUVWXYZ ", "abcdefghijklmnopqrstuvwxyz ",
                                      "ABCDEFGHIJKLMNOPQRSTUVWXYZ *>\r", "ABCDEFGHIJKLMNOPQRSTUVWXYZ @:;?=", kPrintable};
    for (int it = 0; it < 120; ++it) {
        // Each scheme gets 20 texts. As 6 is even, schemes 0, 2 and 4 go with -2 and schemes 1, 3
        // and 5 with -1.
        const int scheme = it % 6;
        const std::string t = random_text(rng, alphabets[scheme], 50, scheme == 0 || scheme == 5);
        const char* r = enDataMatrixCode(t.c_str(), it % 2 ? -1 : -2, scheme);
        if (!r) {
            freeMe5();
            continue; // more than the largest rectangle holds
        }
        auto d = decode(draw_rows(split_rows(r), 4, 2), Format::DataMatrix);
        freeMe5();
        ASSERT_TRUE(d) << scheme << " " << t;
        EXPECT_EQ(d->bytes, t);
    }
}

TEST(RandomDecode, MaxiCodeCodeSets)
{
    std::mt19937 rng(5);
    std::string alphabet;
    for (int c = 32; c < 127; ++c) {
        // The printable ASCII characters except the backslash, 94 in all; ten control characters
        // follow.
        if (c != '\\') alphabet += static_cast<char>(c);
    }
    alphabet += "\r\x1C\x1D\x1E\x04\t\n\x01\x1B\x1F";
    int made = 0;
    for (int it = 0; it < 150; ++it) {
        MaxiCodeOptions o;
        o.mode = "4";
        o.postal_code = "1";
        o.country = "1";
        o.service_class = "1";
        o.secondary_message = random_text(rng, alphabet, 90, false);
        const char* r = enMaxiCode(&o);
        if (!r) {
            freeMe3();
            continue; // does not fit
        }
        ++made;
        auto d = decode(kv::matrix::testing::draw_maxicode(r, 8, 7, 8), Format::MaxiCode, {}, true);
        freeMe3();
        ASSERT_TRUE(d) << o.secondary_message;
        // zxing-cpp 1.4 reads code set A value 0 (CR) as LF.
        std::string expected = o.secondary_message;
        // Changes only the expected text, so a CR and an LF in the message count as equal here.
        for (auto& c : expected) {
            if (c == '\r') c = '\n';
        }
        EXPECT_EQ(d->bytes, expected);
    }
    // Texts that do not fit are skipped, so without this bound the test would pass even if no
    // symbol were made.
    EXPECT_GT(made, 100);
}
