// Serial start values of a run: EAN/UPC and GS1-128 cuts, the internal-serial
// object, and the cache entries the run starts with.
#include "data/run_preparation.h"

#include "barcode/linear/barcode_types.h"
#include "data/fetch.h"
#include "document/globals.h"

#include <gtest/gtest.h>

namespace kv::data {
namespace {

// Builds the barcode of one table row; the defaults leave the add-on off and the segment list
// empty, so a row spells out only what it is about.
LinearBarcodeProps barcode(int32_t type, const std::string& data, bool addon = false, bool five = false,
                           const std::string& segments = {})
{
    LinearBarcodeProps b;
    b.type = type;
    b.data = data;
    b.options.ean.addon_on = addon;
    b.options.ean.addon_five = five ? 1 : 0;
    b.gs1_layout = segments;
    return b;
}

// Checks the start text and the flag together: the flag is set only for a GS1 cut, and EAN and UPC
// rows lose digits with it still false.
TEST(SerialStart, EanUpcAndGs1Cuts)
{
    // An 18-digit EAN-13 with a five-digit add-on loses 6 characters and keeps 12, while "12" is
    // shorter than that cut and stays whole. For GS1, "2-14" adds up to the 16 characters given,
    // so the AI is "01" and the last digit goes. With "2-14,2-6" the last element starts at 16
    // with AI "10", which has no check digit. The broken list "-9,x-y" adds up to 9, past the 5
    // characters of its data, so nothing is cut.
    const struct {
        const char* what;
        LinearBarcodeProps b;
        std::string start;
        bool removed;
    } cases[] = {
        {"EAN-13 loses its check digit", barcode(BC_EAN13, "6901234567892"), "690123456789", false},
        {"two-digit add-on", barcode(BC_EAN13, "690123456789212", true), "690123456789", false},
        {"five-digit add-on", barcode(BC_EAN13, "690123456789212345", true, true), "690123456789", false},
        {"EAN-8", barcode(BC_EAN8, "12345670"), "1234567", false},
        {"UPC-E inverted", barcode(BC_UPCE_INVERTED, "01234565"), "0123456", false},
        {"cut whether or not a check digit is there", barcode(BC_UPCA, "12345"), "1234", false},
        {"too short for its add-on: used whole", barcode(BC_EAN13, "12", true, true), "12", false},
        {"one digit: used whole", barcode(BC_EAN13, "7"), "7", false},
        {"empty data", barcode(BC_EAN13, ""), "", false},
        {"GS1 AI 01 ends the string", barcode(BC_GS1_128_MULTI, "0106901234567892", false, false, "2-14"),
         "010690123456789", true},
        {"GS1 AI 10 ends the string", barcode(BC_GS1_128_MULTI, "010690123456789210ABC123", false, false, "2-14,2-6"),
         "010690123456789210ABC123", false},
        {"GS1 segments that do not reach the end", barcode(BC_GS1_128_MULTI, "0106901234567892", false, false, "2-2"),
         "0106901234567892", false},
        {"GS1 without segments", barcode(BC_GS1_128_MULTI, "0106901234567892"), "0106901234567892", false},
        {"GS1 with broken segments", barcode(BC_GS1_128_MULTI, "01069", false, false, "-9,x-y"), "01069", false},
        {"Code 128 untouched", barcode(BC_CODE128_AUTO, "ABC1"), "ABC1", false},
    };
    for (const auto& c : cases) {
        const SerialStart s = barcode_serial_start(c.b);
        EXPECT_EQ(s.text, c.start) << c.what;
        EXPECT_EQ(s.gs1_check_digit_removed, c.removed) << c.what;
    }
}

TEST(SerialStart, InternalSerialObjectByNameOrNameAndAlias)
{
    LabelObject plain;
    plain.name = "N";
    LabelObject aliased = plain;
    aliased.shape.alias = "A";
    // An alias that repeats the object's own name must behave as no alias: "N" matches and "N(N)"
    // does not.
    LabelObject self_alias = plain;
    self_alias.shape.alias = "N";
    PrintQuantity q;
    q.internal_serial = true;
    const struct {
        const LabelObject* o;
        const char* layer;
        bool on;
        bool expected;
    } cases[] = {
        {&plain, "N", true, true},      {&plain, "N(A)", true, false}, {&aliased, "N", true, false},
        {&aliased, "N(A)", true, true}, {&self_alias, "N", true, true}, {&self_alias, "N(N)", true, false},
        {&plain, "N", false, false},
    };
    // Both the name and the switch are set anew for each row; the last row has a matching name
    // with the switch off and must still fail.
    for (const auto& c : cases) {
        q.serial_object = c.layer;
        q.internal_serial = c.on;
        EXPECT_EQ(is_internal_serial_object(*c.o, q), c.expected) << c.o->shape.alias << " " << c.layer;
    }
}

// Puts objects that must start a counter among others that must not, then checks the requests and
// the connection cache that the same run setup builds.
TEST(SerialStart, RunStartsEverySerialObjectAndBuildsTheCache)
{
    g_objects.clear();
    g_print_settings = PrintSettings{};
    LabelObject text;
    text.name = "t";
    text.shape.kind = OBJ_TEXT;
    text.shape.text.content_mode = CONTENT_SERIAL;
    text.shape.text.text = "A001";
    text.shape.text.serial.style = SERIAL_BASE36;
    LabelObject ean;
    ean.name = "e";
    ean.shape.kind = OBJ_BARCODE;
    ean.shape.barcode = barcode(BC_EAN13, "6901234567892");
    ean.shape.barcode.content_mode = CONTENT_SERIAL;
    // Copied from the serial text, so the unknown style is all that can keep it from starting.
    LabelObject odd = text;
    odd.shape.text.serial.style = 99;
    // Also a copy, this time with a valid style but fixed content.
    LabelObject fixed = text;
    fixed.shape.text.content_mode = CONTENT_FIXED;
    LabelObject src;
    src.name = "s1";
    src.shape.kind = OBJ_DATA_SOURCE;
    src.shape.data_source.kind = SRC_MYSQL;
    LabelObject src2 = src;
    src2.name = "s2";
    src2.shape.data_source.kind = SRC_TEXT;
    // The order sets the indexes, counted from 1: a source comes first, so the serial text is
    // object 2 and the barcode object 3.
    for (const auto* o : {&src, &text, &ean, &odd, &fixed, &src2})
        g_objects.push_back(*o);
    g_print_settings.quantity.internal_serial = true;
    g_print_settings.quantity.serial_object = "e";

    std::vector<SerialStartRequest> started;
    // Collects the requests instead of starting counters. It refers to the local `started`, so it
    // has to be uninstalled before the test ends.
    g_start_serial_counter = [&](const SerialStartRequest& r) { started.push_back(r); };
    prepare_print_run();
    start_serial_counters();
    g_start_serial_counter = nullptr;
    // A fatal check, because the lines below index into the vector; the same goes for the cache
    // size further down.
    ASSERT_EQ(started.size(), 2u) << "a style outside the list starts no counter";
    EXPECT_EQ(started[0].object_index, 2);
    EXPECT_EQ(started[0].start, "A001");
    EXPECT_EQ(started[0].base_code, 36);
    EXPECT_FALSE(started[0].is_internal_serial);
    // The barcode's request carries the cut value, 12 digits without the final 2, not the data as
    // stored.
    EXPECT_EQ(started[1].start, "690123456789");
    EXPECT_EQ(started[1].base_code, 10);
    EXPECT_TRUE(started[1].is_internal_serial);

    // Two entries for six objects: the cache holds the data sources alone, in object order, though
    // they stand first and last in the list.
    ASSERT_EQ(g_source_connections.size(), 2u);
    EXPECT_EQ(g_source_connections[0].name, "s1");
    EXPECT_EQ(g_source_connections[0].conn_class, CONN_MYSQL);
    EXPECT_EQ(g_source_connections[1].conn_class, CONN_TEXT);
    EXPECT_EQ(g_source_connections[1].record, 0);
    // The cache and the objects are global, so both are emptied for whatever test runs next.
    close_source_connections();
    g_objects.clear();
}

} // namespace
} // namespace kv::data
