// Symbologies no decoder reads are compared module by module with zint.
#include <zint.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "document/barcode_types.h"
#include "barcode/linear/linear_data.h"
#include "barcode/linear/linear_encoders.h"
#include "barcode/linear/test_render.h"

namespace kv {

namespace {

using Row = std::vector<int>;  // one 0/1 value per module

// Rows are compared up to their last bar: zint's Telepen row ends with the
// narrow space of the stop character, which we leave to the quiet zone.
void trim_trailing_spaces(Row& row) {
    while (!row.empty() && row.back() == 0) row.pop_back();
}

// Rows of a zint symbol: row 0 is the top of the bars.
std::vector<Row> zint_rows(int symbology, const std::string& data, int option_2) {
    zint_symbol* s = ZBarcode_Create();
    s->symbology = symbology;
    s->option_2 = option_2;
    std::vector<Row> rows;
    if (ZBarcode_Encode(s, reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size())) < 5) {
        for (int r = 0; r < s->rows; ++r) {
            Row row;
            for (int c = 0; c < s->width; ++c) row.push_back((s->encoded_data[r][c >> 3] >> (c & 7)) & 1);
            trim_trailing_spaces(row);
            rows.push_back(row);
        }
    }
    ZBarcode_Delete(s);
    return rows;
}

// Our module string as module rows at a given wide-to-narrow ratio: the tops
// of the tall bars only, then every bar.
std::vector<Row> our_rows(const std::string& modules, double ratio) {
    Row tall, all;
    for (const auto& e : test_render::elements(modules, ratio)) {
        for (int k = 0; k < e.units; ++k) {
            all.push_back(e.bar ? 1 : 0);
            tall.push_back(e.bar && !e.short_bar ? 1 : 0);
        }
    }
    trim_trailing_spaces(tall);
    trim_trailing_spaces(all);
    return {tall, all};
}

struct Case {
    int32_t type;
    std::string data;
    int zint_symbology;
    int zint_option_2;
    double ratio;  // zint's wide-to-narrow ratio for the symbology
};

TEST(LinearZint, ModulesEqualZintWhereItsOptionsMatchTheStandard) {
    const Case cases[] = {
        // MSI with one modulo-10 check digit (zint option 1).
        {BC_MSI, "123456", BARCODE_MSI_PLESSEY, 1, 2.0},
        {BC_MSI, "0", BARCODE_MSI_PLESSEY, 1, 2.0},
        {BC_MSI, "9876543210", BARCODE_MSI_PLESSEY, 1, 2.0},
        // Code 11: zint adds C and K unless told to add one check digit; we add
        // K only above ten characters, so short data compares with option 1.
        {BC_CODE11, "123-45", BARCODE_CODE11, 1, 2.0},
        {BC_CODE11, "0123456789", BARCODE_CODE11, 1, 2.0},
        {BC_CODE11, "123-4567890", BARCODE_CODE11, 0, 2.0},
        {BC_CODE11, "99999999999999", BARCODE_CODE11, 0, 2.0},
        // Telepen ASCII with its modulo-127 check character.
        {BC_TELEPEN, "Telepen", BARCODE_TELEPEN, 0, 3.0},
        {BC_TELEPEN, "ABC 123 xyz!", BARCODE_TELEPEN, 0, 3.0},
        {BC_TELEPEN, std::string("\x01\x7f", 2), BARCODE_TELEPEN, 0, 3.0},
        // PostNet with check digit and frame bars, ZIP, ZIP+4 and delivery point.
        {BC_POSTNET, "12345", BARCODE_POSTNET, 0, 2.0},
        {BC_POSTNET, "123456789", BARCODE_POSTNET, 0, 2.0},
        {BC_POSTNET, "12345678901", BARCODE_POSTNET, 0, 2.0},
        // Industrial 2 of 5 (zint calls it 2 of 5 Industrial) with a 3:1 ratio.
        {BC_INDUSTRIAL_2OF5, "1234", BARCODE_C25IND, 0, 3.0},
        {BC_INDUSTRIAL_2OF5, "0987654321", BARCODE_C25IND, 0, 3.0},
        // Interleaved 2 of 5, also read by the decoders.
        {BC_I2OF5, "1234", BARCODE_C25INTER, 0, 3.0},
        {BC_I2OF5, "00998877", BARCODE_C25INTER, 0, 3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + " data " + c.data);
        std::string modules;
        ASSERT_TRUE(encode_linear_barcode(c.data, c.type, 0, modules, 0));
        auto theirs = zint_rows(c.zint_symbology, c.data, c.zint_option_2);
        ASSERT_FALSE(theirs.empty());
        auto ours = our_rows(modules, c.ratio);
        // zint's last row holds every bar; for PostNet its first row holds the
        // tall bars only.
        EXPECT_EQ(ours[1], theirs.back());
        if (c.type == BC_POSTNET) {
            ASSERT_EQ(theirs.size(), 2u);
            EXPECT_EQ(ours[0], theirs[0]);
        }
    }
}

TEST(LinearZint, Code39ExtendedCheckCharacterAgreesWithZint) {
    // zint computes the mod 43 character over the full-ASCII symbol characters
    // and appends it unshifted, as scanners expect.
    uint32_t state = 39;
    auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    std::vector<std::string> data = {"Ab", "A$", "a", "Code39 ext!", "%$/+", "zzz", "\x01~"};
    for (int round = 0; round < 40; ++round) {
        std::string s;
        for (size_t i = 0, n = 1 + next() % 12; i < n; ++i) s += static_cast<char>(1 + next() % 127);
        data.push_back(s);
    }
    for (const std::string& d : data) {
        SCOPED_TRACE(d);
        std::string modules;
        ASSERT_TRUE(encode_linear_barcode(complete_linear_barcode_data(BC_CODE39_EXT, d, 1), BC_CODE39_EXT, 1,
                                          modules, 0));
        auto theirs = zint_rows(BARCODE_EXCODE39, d, 1);
        ASSERT_EQ(theirs.size(), 1u);
        EXPECT_EQ(our_rows(modules, 2.0)[1], theirs[0]);
    }
}

TEST(LinearZint, RandomDataAgreesWithZint) {
    uint32_t state = 2024;
    auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    auto random_text = [&](const std::string& alphabet, size_t len) {
        std::string s;
        for (size_t i = 0; i < len; ++i) s += alphabet[next() % alphabet.size()];
        return s;
    };
    std::string ascii;
    for (int c = 1; c < 128; ++c) ascii += static_cast<char>(c);
    for (int round = 0; round < 150; ++round) {
        const std::string digits = random_text("0123456789", 1 + next() % 20);
        const std::string code11 = random_text("0123456789-", 1 + next() % 10);  // one check digit
        const std::string code11_long = random_text("0123456789-", 11 + next() % 10);
        const std::string telepen = random_text(ascii, 1 + next() % 20);
        const std::string even = digits.size() % 2 ? digits + "7" : digits;
        const size_t zip_lengths[] = {5, 9, 11};
        const std::string zip = random_text("0123456789", zip_lengths[next() % 3]);
        const Case cases[] = {
            {BC_MSI, digits, BARCODE_MSI_PLESSEY, 1, 2.0},
            {BC_CODE11, code11, BARCODE_CODE11, 1, 2.0},
            {BC_CODE11, code11_long, BARCODE_CODE11, 0, 2.0},
            {BC_TELEPEN, telepen, BARCODE_TELEPEN, 0, 3.0},
            {BC_INDUSTRIAL_2OF5, digits, BARCODE_C25IND, 0, 3.0},
            {BC_I2OF5, even, BARCODE_C25INTER, 0, 3.0},
            {BC_POSTNET, zip, BARCODE_POSTNET, 0, 2.0},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE("type " + std::to_string(c.type) + " data " + c.data);
            std::string modules;
            ASSERT_TRUE(encode_linear_barcode(c.data, c.type, 0, modules, 0));
            auto theirs = zint_rows(c.zint_symbology, c.data, c.zint_option_2);
            ASSERT_FALSE(theirs.empty());
            auto ours = our_rows(modules, c.ratio);
            EXPECT_EQ(ours[1], theirs.back());
            if (c.type == BC_POSTNET) {
                EXPECT_EQ(ours[0], theirs[0]);
            }
        }
    }
}

TEST(LinearZint, AutomaticCode128IsNeverWiderThanZints) {
    // Our set choice is a shortest one, so no symbol is wider than zint's.
    uint32_t state = 7;
    auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    const std::string pool = "0123456789012345678901234567890123456789ABCDEFabcdef \t\x01-+";
    for (int round = 0; round < 300; ++round) {
        std::string data;
        for (size_t i = 0, n = 1 + next() % 30; i < n; ++i) data += pool[next() % pool.size()];
        SCOPED_TRACE(data);
        std::string modules;
        ASSERT_TRUE(encode_linear_barcode(data, BC_CODE128_AUTO, 0, modules, 0));
        auto theirs = zint_rows(BARCODE_CODE128, data, 0);
        ASSERT_EQ(theirs.size(), 1u);
        EXPECT_LE(our_rows(modules, 2.0)[1].size(), theirs[0].size());
    }
}

TEST(LinearZint, MatrixTwoOfFiveDiffersFromZintOnlyInTheStartAndStopBar) {
    // Matrix 2 of 5: zint draws the wide bar of its start and stop characters
    // four modules wide; the standard's start/stop is one wide bar (the same
    // width as every other wide element) and four narrow elements, which is
    // what we draw. Everything between is the same.
    for (const std::string data : {"1234", "0987654321"}) {
        SCOPED_TRACE(data);
        std::string modules;
        ASSERT_TRUE(encode_linear_barcode(data, BC_MATRIX_2OF5, 0, modules, 0));
        auto theirs = zint_rows(BARCODE_C25STANDARD, data, 0);
        ASSERT_EQ(theirs.size(), 1u);
        Row ours = our_rows(modules, 3.0)[1];
        Row zint = theirs[0];
        ASSERT_EQ(zint.size(), ours.size() + 2);
        // Drop one module of each four-wide bar from zint's row.
        zint.erase(zint.begin());
        size_t stop = zint.size() - 1;
        while (stop >= 4 && !(zint[stop] == 1 && zint[stop - 1] == 1 && zint[stop - 2] == 1 && zint[stop - 3] == 1 &&
                             zint[stop - 4] == 0))
            --stop;
        zint.erase(zint.begin() + static_cast<long>(stop));
        EXPECT_EQ(ours, zint);
    }
}

}  // namespace

}  // namespace kv
