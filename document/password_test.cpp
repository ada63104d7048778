#include <gtest/gtest.h>

#include <random>
#include <set>

#include <zlib.h>

#include "document/password.h"

namespace kv {
namespace {

Bytes bytes_of(std::string_view s) { return Bytes(s.begin(), s.end()); }

class Passwords : public ::testing::Test {
protected:
    void SetUp() override { set_password_hash_cost(1, 8192); }
    void TearDown() override { reset_password_hash_cost(); }
};

TEST_F(Passwords, AlphabetHasSixtyFourCharactersWithoutPadding)
{
    std::string_view alphabet = label_password_alphabet();
    ASSERT_EQ(alphabet.size(), 64u);
    EXPECT_EQ(std::set<char>(alphabet.begin(), alphabet.end()).size(), 64u);
    EXPECT_EQ(alphabet.find('='), std::string_view::npos);
    for (char c : alphabet)
        EXPECT_TRUE(c > ' ' && c < 127) << c;
}

TEST_F(Passwords, EveryLengthFromOneTo255RoundTrips)
{
    std::mt19937 random(7);
    for (size_t n = 1; n <= 255; ++n) {
        Bytes password(n);
        for (auto& b : password)
            b = static_cast<std::uint8_t>(random());
        std::string encoded = encode_label_password(password);
        ASSERT_FALSE(encoded.empty());
        EXPECT_EQ(decode_label_password(encoded), password) << n;

        // 4 x ceil((8 + m) / 3) characters, m the length of the zlib stream.
        uLongf m = compressBound(static_cast<uLong>(n));
        Bytes stream(m);
        ASSERT_EQ(compress2(stream.data(), &m, password.data(), static_cast<uLong>(n), Z_DEFAULT_COMPRESSION), Z_OK);
        EXPECT_EQ(encoded.size(), 4 * ((8 + m + 2) / 3)) << n;
        for (char c : encoded.substr(0, encoded.find('=')))
            EXPECT_NE(label_password_alphabet().find(c), std::string_view::npos);
    }
}

TEST_F(Passwords, MalformedTextsDecodeToNothing)
{
    std::string good = encode_label_password(bytes_of("secret"));
    std::vector<std::string> bad = {
        "",
        good.substr(0, 10),                      // not a multiple of 4
        good.substr(0, good.size() - 4),         // a group short: the stream is cut
        "====",
        std::string(good.size(), '!'),           // foreign characters
        good.substr(0, 4) + "=" + good.substr(5),  // padding in the middle
    };
    std::string flipped = good;
    flipped[6] = flipped[6] == 'K' ? 'q' : 'K';
    bad.push_back(flipped);
    for (const auto& text : bad)
        EXPECT_TRUE(decode_label_password(text).empty()) << text;
}

TEST_F(Passwords, DecoderCapsTheStoredLength)
{
    // A valid stream whose header claims far more than it holds.
    Bytes big(MAX_DECODED_PASSWORD + 1, 'x');
    EXPECT_TRUE(decode_label_password(encode_label_password(big)).empty());
    Bytes limit(MAX_DECODED_PASSWORD, 'y');
    EXPECT_EQ(decode_label_password(encode_label_password(limit)), limit);
}

TEST_F(Passwords, HashesAreSaltedAndChecked)
{
    auto first = make_password_hash("label pw");
    auto second = make_password_hash("label pw");
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    EXPECT_TRUE(is_password_hash(*first));
    EXPECT_EQ(first->find("label pw"), std::string::npos);
    EXPECT_TRUE(check_password(*first, "label pw"));
    EXPECT_FALSE(check_password(*first, "label pW"));
    EXPECT_FALSE(check_password(*first, ""));
    EXPECT_FALSE(check_password("", ""));
    // Lock passwords of labels made before hashing are plain texts.
    EXPECT_TRUE(check_password("1234", "1234"));
    EXPECT_FALSE(check_password("1234", "12345"));
}

TEST_F(Passwords, HashCostFromAFileIsBounded)
{
    EXPECT_TRUE(is_password_hash("$argon2id$v=19$m=65536,t=2,p=1$c2FsdHNhbHRzYWx0$aGFzaGhhc2hoYXNo"));
    EXPECT_FALSE(is_password_hash("$argon2id$v=19$m=4194304,t=2,p=1$c2FsdA$aGFzaA"));
    EXPECT_FALSE(is_password_hash("$argon2id$v=19$m=65536,t=100000,p=1$c2FsdA$aGFzaA"));
    EXPECT_FALSE(is_password_hash("$argon2i$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA"));
    EXPECT_FALSE(is_password_hash("plain"));
}

} // namespace
} // namespace kv
