// Random texts and options, in range and out of it, through every encoder:
// each either fails cleanly or gives rows of one width.

#include "barcode/matrix/datamatrix/datamatrix_encoder.h"
#include "barcode/matrix/maxicode/maxicode_encoder.h"
#include "barcode/matrix/micropdf417/micropdf417_encoder.h"
#include "barcode/matrix/pdf417/pdf417_encoder.h"
#include "barcode/matrix/qr/qr_encoder.h"
#include "barcode/matrix/rows.h"

#include <gtest/gtest.h>

#include <random>

using namespace kv::matrix;

namespace {

void expect_even_rows(const char* result, const char* what)
{
    if (!result) return;
    auto rows = split_rows(result);
    ASSERT_FALSE(rows.empty()) << what;
    int width = row_module_count(rows[0]);
    for (const auto& r : rows) ASSERT_EQ(row_module_count(r), width) << what;
}

} // namespace

TEST(EncoderRobustness, RandomInputNeverBreaksAnEncoder)
{
    std::mt19937 rng(20261215);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const std::string alphabets[] = {
        "0123456789",
        "ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789$%*+-./:",
        "abcdefghijklmnopqrstuvwxyz ,.;!?@#[]{}\\\t\r\n",
    };
    for (int round = 0; round < 300; ++round) {
        std::string text;
        const int len = pick(0, round % 10 == 0 ? 1500 : 120);
        const int kind = pick(0, 3);
        for (int i = 0; i < len; ++i) {
            if (kind == 3) {
                text += static_cast<char>(pick(1, 255));
            } else {
                const auto& a = alphabets[kind];
                text += a[static_cast<size_t>(pick(0, static_cast<int>(a.size()) - 1))];
            }
        }
        const char* t = text.c_str();
        const std::string qr_rows = qr::encode_rows(pick(-1, 4), pick(-1, 41), pick(0, 1) != 0, pick(-2, 8), text);
        expect_even_rows(qr_rows.empty() ? nullptr : qr_rows.c_str(), "qr");
        expect_even_rows(pdf417Code(t, pick(-2, 10), pick(-2, 100), pick(-2, 40), pick(0, 1)), "pdf417");
        freeMe2();
        expect_even_rows(enDataMatrixCode(t, pick(-3, 31), pick(-1, 6)), "datamatrix");
        freeMe5();
        MicroPdf417Params p{text, pick(-1, 5), pick(-1, 50)};
        expect_even_rows(enMicropdf417(&p), "micropdf417");
        freeMe4();
        MaxiCodeOptions o;
        o.mode = std::to_string(pick(1, 7));
        o.postal_code = text.substr(0, static_cast<size_t>(pick(0, 10)));
        o.country = std::to_string(pick(0, 1200));
        o.service_class = std::to_string(pick(0, 1200));
        o.secondary_message = text.substr(0, static_cast<size_t>(pick(0, 300)));
        o.primary_text = pick(0, 3) == 0 ? text.substr(0, 12) : "";
        const char* m = enMaxiCode(&o);
        if (m) {
            auto rows = split_rows(m);
            ASSERT_EQ(rows.size(), 33u);
        }
        freeMe3();
    }
}
