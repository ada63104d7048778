// The encoders' fast paths against kept copies of the straightforward ones:
// for random texts and options, QR Code, MicroPDF417 and Data Matrix give
// exactly the rows (or the refusal) of the reference.
#include "barcode/matrix/datamatrix/datamatrix_encoder.h"
#include "barcode/matrix/micropdf417/micropdf417_encoder.h"
#include "barcode/matrix/qr/qr_encoder.h"
#include "barcode/matrix/testing/reference/reference_encoders.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace kv::matrix;

namespace {

// Inputs per test. Each test also counts those the reference accepts, so that agreement on
// refusals alone cannot pass.
constexpr int kInputs = 10000;

// Texts in runs of one character class, so that every segment and
// compaction choice comes up: digits, upper case and the QR alphanumeric
// signs, lower case, punctuation, control bytes and bytes 128-255.
std::string random_text(std::mt19937& rng, size_t max_length)
{
    static const std::string kClasses[] = {
        "0123456789", "ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:", "abcdefghijklmnopqrstuvwxyz",
        "!\"#&'(),;<=>?@[\\]^_`{|}~\t\r\n",
    };
    std::uniform_int_distribution<size_t> length(1, max_length);
    // The first draw only decides the kind of length. About one time in eight a fresh draw spans
    // the full range; otherwise the text has 1 to 60 bytes. With a maximum of 900 the limit is
    // 112. This keeps most inputs short while long ones still occur.
    const size_t n = length(rng) <= max_length / 8 ? length(rng) : std::uniform_int_distribution<size_t>(1, 60)(rng);
    std::string s;
    while (s.size() < n) {
        // Classes 0 to 3 index the table, 4 gives high bytes and 5 control bytes. Zero is never
        // produced, which matters because some encoders receive the text through c_str() and would
        // stop there.
        const int cls = std::uniform_int_distribution<int>(0, 5)(rng);
        const int run = std::uniform_int_distribution<int>(1, cls == 0 ? 30 : 12)(rng);
        for (int i = 0; i < run && s.size() < n; ++i) {
            if (cls < 4) {
                const std::string& set = kClasses[cls];
                s += set[std::uniform_int_distribution<size_t>(0, set.size() - 1)(rng)];
            } else if (cls == 4) {
                s += static_cast<char>(std::uniform_int_distribution<int>(128, 255)(rng));
            } else {
                s += static_cast<char>(std::uniform_int_distribution<int>(1, 31)(rng));
            }
        }
    }
    return s;
}

// Copies the rows, so it must run before the matching freeMe call. Null becomes empty, the same
// form that value_or("") gives a refusal by the reference.
std::string held(const char* r)
{
    return r ? std::string(r) : std::string();
}

} // namespace

TEST(FastPaths, QrRowsEqualTheReference)
{
    // The fixed seed repeats the same inputs on each run with the same library, so the input
    // number in a failure message is enough to find the case again.
    std::mt19937 rng(20261215);
    int encoded = 0;
    for (int i = 0; i < kInputs; ++i) {
        const std::string text = random_text(rng, 900);
        const int level = std::uniform_int_distribution<int>(0, 3)(rng);
        // About two thirds of the inputs leave the version at 0; the others ask for one from 1 to
        // 40, which may be too small for the text.
        const int version = rng() % 3 == 0 ? std::uniform_int_distribution<int>(1, 40)(rng) : 0;
        const int grow = static_cast<int>(rng() % 2);
        const int mask = std::uniform_int_distribution<int>(-1, 7)(rng);
        const auto want = reference::qr_rows(level, version, grow != 0, mask, text);
        const std::string got = qr::encode_rows(level, version, grow != 0, mask, text);
        ASSERT_EQ(got, want.value_or("")) << "input " << i << ": level " << level << " version " << version
                                          << " grow " << grow << " mask " << mask << " text " << text;
        encoded += want ? 1 : 0;
    }
    EXPECT_GT(encoded, kInputs / 2); // the inputs reach the symbols, not only refusals
}

TEST(FastPaths, MicroPdf417RowsEqualTheReference)
{
    std::mt19937 rng(24728);
    int encoded = 0;
    for (int i = 0; i < kInputs; ++i) {
        const std::string text = random_text(rng, 250);
        const int columns = std::uniform_int_distribution<int>(0, 4)(rng);
        // Zero is listed three times to come up more often. Some counts exist only for certain
        // column numbers, and 9 is not a MicroPDF417 row count at all, so unusual requests are
        // compared too.
        static constexpr int kRows[] = {0, 0, 0, 4, 6, 8, 10, 11, 14, 17, 20, 24, 26, 28, 32, 38, 44, 9};
        const int rows = columns ? kRows[rng() % std::size(kRows)] : 0;
        const auto want = reference::micropdf417_rows(text, columns, rows);
        MicroPdf417Params p{text, columns, rows};
        const std::string got = held(enMicropdf417(&p));
        freeMe4();
        ASSERT_EQ(got, want.value_or("")) << "input " << i << ": " << columns << " x " << rows << " text " << text;
        encoded += want ? 1 : 0;
    }
    EXPECT_GT(encoded, kInputs / 2);
}

TEST(FastPaths, DataMatrixRowsEqualTheReference)
{
    std::mt19937 rng(16022);
    int encoded = 0;
    for (int i = 0; i < kInputs; ++i) {
        const int scheme = std::uniform_int_distribution<int>(0, 5)(rng);
        std::string text = random_text(rng, 700);
        // The remainder by 37 picks one of 26 letters, 10 digits or the space: byte 200 gives 15,
        // which is P. The cast to unsigned keeps bytes from 128 up from giving a negative index.
        if (scheme >= 1 && scheme <= 4 && rng() % 2) {
            // Texts the scheme carries whole, so that it is really used.
            for (char& c : text) c = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 "[static_cast<unsigned char>(c) % 37];
        }
        const int pick = std::uniform_int_distribution<int>(0, 9)(rng);
        // Half of the inputs take the smallest square, a fifth the smallest rectangle, and three
        // tenths a fixed size.
        const int size = pick < 5 ? -1 : pick < 7 ? -2 : std::uniform_int_distribution<int>(0, 29)(rng);
        const auto want = reference::datamatrix_rows(text, size, scheme);
        const std::string got = held(enDataMatrixCode(text.c_str(), size, scheme));
        freeMe5();
        ASSERT_EQ(got, want.value_or("")) << "input " << i << ": size " << size << " scheme " << scheme;
        encoded += want ? 1 : 0;
    }
    // The bar is lower than in the other tests because small fixed sizes, rectangles and the
    // restricted schemes turn down more of the random texts.
    EXPECT_GT(encoded, kInputs / 3);
}
