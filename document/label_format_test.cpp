/*
 * Checks the label format from three sides: sample objects and labels are written, read and
 * written again; hand-made bytes in old and new layouts are read and compared field by field; and
 * stored fixture files are rewritten and hashed against a manifest. Round trips alone would accept
 * a wrong field order that writer and reader share, which is why the hand-made bytes are needed.
 * The helpers for old records lay out the fields of a given version and put the marker 0x77 behind
 * them; a reader that takes a field too many or too few misses the marker. Cursors count from 1,
 * so after n bytes the cursor is n + 1. The tests share the document hooks, which the fixture
 * resets before and after each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "document/hooks.h"
#include "document/label_document.h"
#include "document/label_format.h"
#include "document/testing/raw_bytes.h"
#include "document/testing/sample_label.h"
#include "platform/text/encoding.h"

namespace kv {
namespace {

// Reads as a template preview does, an alias equal to the object's name kept.
ReadOptions keeping_alias() { ReadOptions o; o.keep_alias_equal_to_name = true; return o; }

using testing::Raw;

// The hooks outlive a test, and some tests install lambdas here, one of them holding a reference
// to a local variable. Resetting on both sides keeps a test independent of what ran before it and
// leaves no such lambda installed for the next.
class LabelFormat : public ::testing::Test {
protected:
    void SetUp() override { reset_document_hooks(); }
    void TearDown() override { reset_document_hooks(); }
};

// Gives one object's entry alone, without the label around it, so tests can count its bytes,
// append a second value or hand it straight to read_entry.
Bytes entry_bytes(const LabelObject& object)
{
    ByteWriter out;
    write_object_entry(out, object);
    return out.take();
}

// Keeps the alias by default, unlike ReadOptions itself: a round trip has to return the object
// exactly, and dropping an alias that equals the name would count as a difference. Pass keep_alias
// as false to read as the editor does.
LabelObject read_entry(const Bytes& bytes, float version = 8.0f, bool keep_alias = true)
{
    ByteReader in(bytes);
    ReadOptions options;
    options.keep_alias_equal_to_name = keep_alias;
    return read_object_entry(in, version, options);
}

// ---------------------------------------------------------------- encodings

TEST_F(LabelFormat, EmptyTextIsFourZeroBytes)
{
    ByteWriter out;
    out.put_text("");
    EXPECT_EQ(out.bytes(), (Bytes{0, 0, 0, 0}));
    ByteReader in(out.bytes());
    EXPECT_EQ(in.read_text(), "");
    // The four length bytes sit at positions 1 to 4, so the next unread position is 5.
    EXPECT_EQ(in.cursor(), 5);
}

TEST_F(LabelFormat, TextsAreGbkInTheFile)
{
    ByteWriter out;
    out.put_text("○圆形1");
    // The length counts stored bytes and not characters: three two-byte characters and one digit
    // give 3 * 2 + 1 = 7. Counting the UTF-8 input instead would give 10.
    EXPECT_EQ(out.bytes(), (Bytes{7, 0, 0, 0, 0xA1, 0xF0, 0xD4, 0xB2, 0xD0, 0xCE, '1'}));
    ByteReader in(out.bytes());
    EXPECT_EQ(in.read_text(), "○圆形1");
}

// Reading and writing a text give what the code-page converter gives, for every
// two-byte character between ASCII neighbours.
TEST_F(LabelFormat, EveryTwoByteCharacterConvertsAsTheConverterDoes)
{
    std::vector<std::string> wrong;
    // The ranges also take in pairs that name no character, such as a trail of 0x7F. That is why
    // the expected bytes are the converter's own result and not the pair that went in: such a pair
    // need not come back unchanged.
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            // The letters on both sides show that a pair uses up exactly two bytes: a lookup that
            // took one or three would damage the neighbour.
            std::string stored = "a";
            stored += static_cast<char>(lead);
            stored += static_cast<char>(trail);
            stored += "b";
            const std::string utf8 = text::code_page_to_utf8(stored);
            const std::string again = text::utf8_to_code_page(utf8);
            Raw r;
            r.txt(stored);
            ByteReader in(r.b);
            ByteWriter out;
            out.put_text(utf8);
            Raw want;
            want.txt(again);
            if (in.read_text() != utf8 || file_text_to_utf8(stored) != utf8 || out.bytes() != want.b ||
                utf8_to_file_text(utf8) != again) {
                char name[8];
                std::snprintf(name, sizeof name, "%02X %02X", lead, trail);
                wrong.push_back(name);
            }
        }
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty vector. Collecting the failures first gives one message with a count instead of
    // thousands of lines.
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " characters, first " << wrong.front();
}

// Texts with what no two-byte lookup covers keep their bytes through a read and a write.
TEST_F(LabelFormat, TextsBeyondTheTwoByteCharactersKeepTheirBytes)
{
    const std::string_view cases[] = {
        "\xA2\xE3",                  // the euro sign's two-byte form
        "5\x80\xB0\xA1",            // the euro sign's one byte, then a character
        "\x81\x30\x81\x30x",       // a four-byte character
        "\xB0\xA1\xB0",             // a lead byte with no trail at the end
        "\xFF\xB0\xA1",             // a byte that starts no character
        "\xB0\x7F",                  // a lead byte before DEL
        "\x95\x32\x82\x36\xB0\xA1",  // a character outside the basic plane, then one inside
    };
    // Here the original bytes themselves must survive, a stricter demand than in the test of the
    // two-byte pairs, where the converter's result is enough. Both ways to the stored form are
    // checked: put_text, which adds the length, and utf8_to_file_text, which gives the bytes
    // alone.
    for (std::string_view stored : cases) {
        Raw r;
        r.txt(stored);
        ByteReader in(r.b);
        const std::string utf8 = in.read_text();
        EXPECT_EQ(utf8, text::code_page_to_utf8(stored)) << ::testing::PrintToString(stored);
        ByteWriter out;
        out.put_text(utf8);
        EXPECT_EQ(out.bytes(), r.b) << ::testing::PrintToString(stored);
        EXPECT_EQ(utf8_to_file_text(utf8), stored) << ::testing::PrintToString(stored);
    }
}

TEST_F(LabelFormat, ReadersStayInsideTheImage)
{
    // A text cut at a zero byte still moves the cursor past all its bytes.
    Raw r;
    // The explicit length 5 is needed because a string literal turned into a view would stop at
    // the zero byte. The image is 4 + 5 + 4 + 2 = 15 bytes long: a text, a whole int and two bytes
    // that are only half an int.
    r.txt(std::string_view("ab\0cd", 5)).i32(42).u8(0x34).u8(0x12);
    ByteReader in(r.b);
    EXPECT_EQ(in.read_text(), "ab");
    EXPECT_EQ(in.cursor(), 10);
    EXPECT_EQ(in.read_int(), 42);
    // Two bytes left: they are the low half of the int.
    EXPECT_EQ(in.read_int(), 0x1234);
    // The short read moved the cursor by the full four bytes, from 14 to 18, although only
    // positions 14 and 15 exist. The position therefore depends on what was asked for and not on
    // what was there.
    EXPECT_EQ(in.cursor(), static_cast<int64_t>(r.size()) + 3);
    // Past the end: zeros and empty values, the cursor still advances.
    EXPECT_EQ(in.read_int(), 0);
    EXPECT_EQ(in.read_float(), 0.0f);
    EXPECT_FALSE(in.read_bool());
    EXPECT_EQ(in.read_byte(), 0);
    EXPECT_EQ(in.read_text(), "");
    EXPECT_TRUE(in.read_bytes().empty());
    // The added widths are those of the reads above in order: int, float and bool take four bytes,
    // a byte takes one, and a text and a byte array take only their four length bytes, since a
    // length read past the end is zero.
    EXPECT_EQ(in.cursor(), static_cast<int64_t>(r.size()) + 3 + 4 + 4 + 4 + 1 + 4 + 4);
}

TEST_F(LabelFormat, DamagedCountsNeitherRewindNorOverreach)
{
    Raw r;
    r.i32(-100).i32(7);
    ByteReader in(r.b);
    EXPECT_EQ(in.read_text(), "");
    EXPECT_EQ(in.cursor(), 5);  // a negative length never moves back
    EXPECT_EQ(in.read_int(), 7);

    // Only two int32 items remain: none are made, and the cursor stays after the count.
    Raw counts;
    // A million items of four bytes cannot fit in the eight bytes that remain, so read_count gives
    // 0 and sets overran. A caller that sizes a list by the result is thus kept from a huge
    // allocation.
    counts.i32(1000000).i32(1).i32(2);
    ByteReader list(counts.b);
    EXPECT_EQ(list.read_count(4), 0);
    EXPECT_TRUE(list.overran());
    EXPECT_EQ(list.cursor(), 5);
    Raw two;
    // The limit is inclusive: two items of four bytes fill the remaining eight exactly and are
    // accepted.
    two.i32(2).i32(1).i32(2);
    ByteReader exact(two.b);
    EXPECT_EQ(exact.read_count(4), 2);
    EXPECT_FALSE(exact.overran());
    Raw huge;
    huge.i32(0x7FFFFFFF);
    ByteReader h(huge.b);
    EXPECT_EQ(h.read_count(1), 0);

    // A text or byte array longer than the rest of the image reads as empty, none of
    // its bytes taken, and the cursor moves past all it claimed.
    Raw cut;
    // The length claims 9 bytes and 8 follow. Returning the 8 would hide the damage, so the result
    // is empty, overran is set and the cursor goes to 1 + 4 + 9 = 14, one beyond the position 13
    // that a complete read would have left.
    cut.i32(9).raw("abcdefgh");
    for (int kind = 0; kind < 2; ++kind) {
        SCOPED_TRACE(kind);
        ByteReader in(cut.b);
        if (kind == 0)
            EXPECT_EQ(in.read_text(), "");
        else
            EXPECT_TRUE(in.read_bytes().empty());
        EXPECT_TRUE(in.overran());
        EXPECT_EQ(in.cursor(), 1 + 4 + 9);
    }
}

TEST_F(LabelFormat, DocumentReadersUseTheOneBasedCursor)
{
    LabelDocument doc;
    Raw r;
    r.raw("Korvell").f32(8.0f).txt("x").u8(9).i32(1);
    doc.byte_image = r.b;
    // Position 8 is the first byte after the seven of the magic, where the float version starts.
    doc.read_cursor = 8;
    EXPECT_EQ(doc.read_float(), 8.0f);
    EXPECT_EQ(doc.read_text(), "x");
    EXPECT_EQ(doc.read_byte(), 9);
    EXPECT_TRUE(doc.read_bool());
    EXPECT_EQ(doc.read_int(), 0);
    // The image has 7 + 4 + 5 + 1 + 4 = 21 bytes. Reading all of it leaves the cursor at 22, and
    // the int read past the end adds 4, which gives 26, or the size plus 5.
    EXPECT_EQ(doc.read_cursor, static_cast<int32_t>(r.size()) + 5);
}

TEST_F(LabelFormat, DocumentCopyIsIndependent)
{
    LabelDocument doc;
    doc.restored_objects.push_back(testing::sample_object(OBJ_TEXT));
    doc.snapshots.push_back(HistoryStep{Bytes{1, 2, 3}, {}});
    LabelDocument copy = doc.copy();
    // Restored objects are counted from 1 while the snapshots are a list counted from 0. Both
    // changes go deep into the copy, to a text inside an object and a byte inside a step, so
    // storage shared with the original at either level would show.
    copy.restored_objects[1].shape.text.text = "changed";
    copy.snapshots[0].records[0] = 9;
    EXPECT_EQ(doc.restored_objects[1].shape.text.text, testing::sample_object(OBJ_TEXT).shape.text.text);
    EXPECT_EQ(doc.snapshots[0].records[0], 1);
}

// ---------------------------------------------------------------- byte counts

TEST_F(LabelFormat, EntrySizesMatchTheFormat)
{
    LabelObject ellipse;
    ellipse.name = "○圆形1";
    ellipse.shape.kind = OBJ_ELLIPSE;
    // An entry without texts takes 56 bytes: three empty texts (12), five ints (20), four floats
    // (16), the kind (4) and the interface flag (4). The name adds 7 here, so 24 of the 87 bytes
    // are the ellipse's own record.
    EXPECT_EQ(entry_bytes(ellipse).size(), 87u);

    LabelObject table;
    table.name = "≡表格1";
    table.shape.kind = OBJ_TABLE;
    // 56 + 7 = 63, so a table's entry is framing alone, with no property record. The tests below
    // rely on this when they use a table as the base to measure other kinds.
    EXPECT_EQ(entry_bytes(table).size(), 63u);

    // The property record is what an entry holds beyond a table's.
    LabelObject base;
    base.shape.kind = OBJ_TABLE;
    const size_t framing = entry_bytes(base).size();
    LabelObject filled;
    filled.shape.kind = OBJ_FILLED_RECT;
    EXPECT_EQ(entry_bytes(filled).size() - framing, 12u);
    LabelObject polygon;
    polygon.shape.kind = OBJ_POLYGON;
    polygon.shape.polygon.points = {{0, 0}, {1, 0}, {0, 1}};
    EXPECT_EQ(entry_bytes(polygon).size() - framing, 52u);
}

TEST_F(LabelFormat, CurvePointsStandBetweenColourAndRoughness)
{
    LabelObject curve;
    curve.shape.kind = OBJ_CURVE;
    curve.shape.curve = {PEN_SOLID, 2, 0x0000FF, {{100, 100}, {500, 300}}, 3};
    Bytes bytes = entry_bytes(curve);
    Raw expected;
    // The last 0 is not part of the curve: it is the interface flag that closes an entry. Before
    // it stand pen style, width, colour, the point count 2, the points as float pairs and the
    // roughness 3.
    expected.i32(PEN_SOLID).i32(2).i32(0x0000FF).i32(2).f32(100).f32(100).f32(500).f32(300).i32(3).i32(0);
    // Without this check a short entry would make the iterator on the next line step before the
    // start of the buffer.
    ASSERT_GE(bytes.size(), expected.size());
    EXPECT_EQ(Bytes(bytes.end() - static_cast<std::ptrdiff_t>(expected.size()), bytes.end()), expected.b);
}

TEST_F(LabelFormat, PlainPrintSettingsTake149Bytes)
{
    PrintSettings settings;
    ByteWriter out;
    write_print_settings(out, settings);
    // The size alone would not notice two fields of equal width that changed places, so the
    // hand-made bytes below are read as well and must give the same default record.
    EXPECT_EQ(out.bytes().size(), 149u);
    // Hand-made version 8.0 bytes read to the same record.
    Raw r = testing::raw_plain_print_settings(8.0f);
    ASSERT_EQ(r.size(), 149u);
    ByteReader in(r.b);
    EXPECT_EQ(read_print_settings(in, 8.0f), settings);
}

TEST_F(LabelFormat, NewLabelFileHasEveryTopLevelPart)
{
    LabelContent empty;
    Bytes file = build_label_file(empty, "", "2024年1月2日");
    Raw expected;
    expected.raw("Korvell").f32(8.0f);
    // Nine empty texts follow the version, four zero bytes each, before the first numbers of the
    // body.
    for (int i = 0; i < 9; ++i)
        expected.txt("");
    // The literal is split because a hex escape takes in all hex digits after it: written in one
    // piece, the digit 1 would become part of the escape before it.
    expected.i32(0).i32(0).txt("").txt("").txt("2024\xC4\xEA" "1\xD4\xC2" "2\xC8\xD5");
    expected.i32(0).i32(0).f32(1.0f).txt("");
    expected.f32(0).f32(0).i32(0).i32(0).i32(0).i32(0).txt("").i32(0).i32(0).txt("");
    expected.i32(0).append(testing::raw_plain_print_settings(8.0f)).i32(0).i32(1586898);
    EXPECT_EQ(file, expected.b);
    ASSERT_GE(file.size(), 4u);
    // The trailer 1586898 is 0x001836D2 and is stored low byte first.
    EXPECT_EQ(Bytes(file.end() - 4, file.end()), (Bytes{0xD2, 0x36, 0x18, 0x00}));
}

TEST_F(LabelFormat, SavedTimeNamesTheLastUnitThatIsNotZero)
{
    // Units are cut from the right until one is not zero, but a zero left of a kept unit stays. So
    // 14:00:00 ends at the hour, while 00:00:07 still names hour and minute; without them the 7
    // could not be placed.
    struct Case {
        LocalDateTime time;
        const char* text;
    } cases[] = {
        {{2009, 2, 25, 1, 25, 31}, "2009年2月25日1时25分31秒"},
        {{2009, 2, 25, 14, 0, 0}, "2009年2月25日14时"},
        {{2009, 2, 25, 9, 5, 0}, "2009年2月25日9时5分"},
        {{2009, 2, 25, 0, 0, 0}, "2009年2月25日"},
        {{2009, 2, 25, 0, 0, 7}, "2009年2月25日0时0分7秒"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(format_saved_time(c.time), c.text);
}

// ---------------------------------------------------------------- round trips

void expect_entry_round_trip(const LabelObject& object)
{
    // Comparing the objects shows that no field is lost, and comparing the bytes shows that a
    // second write adds or changes nothing. An object given to this helper must hold defaults in
    // the fields its modes do not store, or the first comparison fails.
    Bytes first = entry_bytes(object);
    LabelObject back = read_entry(first);
    EXPECT_EQ(back, object);
    EXPECT_EQ(entry_bytes(back), first);
    // The entry is self-delimiting: a following value is read in step.
    Bytes twice = first;
    twice.insert(twice.end(), first.begin(), first.end());
    ByteReader in(twice);
    read_object_entry(in, 8.0f, keeping_alias());
    // The second copy makes the end visible: the cursor has to stand on its first byte. Reading
    // too far would otherwise meet only the end of the image, where values come back as zeros
    // without an error.
    EXPECT_EQ(in.cursor(), static_cast<int64_t>(first.size()) + 1);
}

TEST_F(LabelFormat, EveryObjectKindRoundTrips)
{
    for (int32_t kind = 0; kind <= 15; ++kind) {
        SCOPED_TRACE(kind);
        expect_entry_round_trip(testing::sample_object(kind));
    }
    // A kind the format does not know is still kept as read by the entry reader, with framing
    // only, which is why a table serves as the sample. Refusing such a kind is left to the reader
    // of a whole body.
    LabelObject unknown = testing::sample_object(OBJ_TABLE);
    unknown.shape.kind = 99;
    expect_entry_round_trip(unknown);
}

TEST_F(LabelFormat, TextContentModesRoundTrip)
{
    for (int32_t mode = 0; mode <= 6; ++mode) {
        SCOPED_TRACE(mode);
        LabelObject o = testing::sample_object(OBJ_TEXT);
        o.shape.text = testing::sample_text(mode);
        expect_entry_round_trip(o);
        // In the second pass the optional groups are off. What stands behind a flag that is off is
        // not written, so the texts are cleared too; otherwise the object read back would differ
        // from this one.
        o.shape.text.extra_on = false;
        o.shape.text.head_text.clear();
        o.shape.text.tail_text.clear();
        o.shape.text.segment_on = false;
        o.shape.text.segment_separator.clear();
        o.shape.text.segment_rule.clear();
        o.shape.text.multicolor = MulticolorSettings{};
        // A default MulticolorSettings is not what the reader gives for a record with multicolour
        // off: that has no colours and the range -65535, so both are set by hand to match.
        o.shape.text.multicolor.colours.clear();
        o.shape.text.multicolor.range = "-65535";
        expect_entry_round_trip(o);
    }
}

TEST_F(LabelFormat, ParagraphContentModesRoundTrip)
{
    for (int32_t mode = 0; mode <= 3; ++mode) {
        SCOPED_TRACE(mode);
        LabelObject o = testing::sample_object(OBJ_PARAGRAPH);
        ParagraphProps& p = o.shape.paragraph;
        p.content_mode = mode;
        // The binding is stored only for text bound to a field. In the other modes the sample's
        // binding would be lost on the way and the comparison would fail.
        if (mode != CONTENT_FIELD)
            p.binding = FieldBinding{};
        if (mode == CONTENT_PROMPT_PARAGRAPH)
            p.prompt = {"输入:", 5, ""};
        expect_entry_round_trip(o);
    }
    LabelObject empty_lines = testing::sample_object(OBJ_PARAGRAPH);
    empty_lines.shape.paragraph.lines.clear();
    expect_entry_round_trip(empty_lines);
}

TEST_F(LabelFormat, LinearBarcodeRoundTrips)
{
    for (int32_t mode = 0; mode <= 4; ++mode) {
        SCOPED_TRACE(mode);
        LabelObject o = testing::sample_object(OBJ_BARCODE);
        o.shape.barcode = testing::sample_linear_barcode(mode);
        expect_entry_round_trip(o);
    }
    // Types the reader keeps as stored: no options group, or the full one.
    for (int32_t type : {6, 7, 9, -3, 10, 48, 200}) {
        SCOPED_TRACE(type);
        LabelObject o = testing::sample_object(OBJ_BARCODE);
        o.shape.barcode.type = type;
        // Types below 10 have no options group in the file, so the options must be defaults to
        // survive. Types 0 to 5 are missing from the list because the reader turns them into newer
        // codes; they have a test of their own.
        if (type < 10)
            o.shape.barcode.options = LinearBarcodeOptions{};
        expect_entry_round_trip(o);
    }
}

TEST_F(LabelFormat, FirstGenerationBarcodeTypesStayAligned)
{
    // Records of the old type codes are written in the form their reader takes,
    // so whatever follows them is read in step.
    for (int32_t type = 0; type <= 5; ++type) {
        SCOPED_TRACE(type);
        LabelObject o = testing::sample_object(OBJ_BARCODE);
        o.shape.barcode.type = type;
        Bytes first = entry_bytes(o);
        // The extra byte stands for whatever follows the entry. With it included in the size, a
        // cursor equal to that size points exactly at it, since positions count from 1.
        first.push_back(0x5A);
        ByteReader in(first);
        LabelObject back = read_object_entry(in, 8.0f, keeping_alias());
        EXPECT_EQ(in.cursor(), static_cast<int64_t>(first.size()));
        // The whole object cannot be compared, because reading changes the type and fills in
        // options: type 2, for example, comes back as 25. These two fields are stored after the
        // options, so their values show that the options were read with the right width.
        EXPECT_EQ(back.shape.barcode.bar_adjust, o.shape.barcode.bar_adjust);
        EXPECT_EQ(back.shape.barcode.multicolor, o.shape.barcode.multicolor);
    }
}

TEST_F(LabelFormat, TwoDimensionalBarcodeRoundTrips)
{
    for (int32_t type : {50, 51, 52, 53, 54, 55}) {
        for (int32_t mode = 0; mode <= 4; ++mode) {
            // The number names both loops in a failure message: 513 is type 51 in mode 3.
            SCOPED_TRACE(type * 10 + mode);
            LabelObject o = testing::sample_object(OBJ_2D_BARCODE);
            o.shape.barcode_2d = testing::sample_barcode_2d(type, mode);
            expect_entry_round_trip(o);
        }
    }
}

TEST_F(LabelFormat, MemoryOnlyFieldsAreNotStored)
{
    LabelObject o = testing::sample_object(OBJ_2D_BARCODE);
    Barcode2DProps& b = o.shape.barcode_2d;
    b.rows = {"3,-2,5#", "1,-1#"};
    b.cached_data = "old";
    b.cached_module_size = 9.0f;
    b.cached_qr.version = 5;
    b.prompt.entered_text = "typed";
    LabelObject back = read_entry(entry_bytes(o));
    // The rows come back as one empty row and not as an empty list; code that looks at the first
    // row of a barcode just read finds one.
    EXPECT_EQ(back.shape.barcode_2d.rows, std::vector<std::string>{""});
    EXPECT_TRUE(back.shape.barcode_2d.cached_data.empty());
    EXPECT_EQ(back.shape.barcode_2d.cached_qr, QrOptions{});
    EXPECT_TRUE(back.shape.barcode_2d.prompt.entered_text.empty());

    LabelObject picture = testing::sample_object(OBJ_PICTURE);
    // For a linked picture the path is stored and the image is not, so the image read back is
    // empty even if the object held one in memory.
    picture.shape.picture.source = PIC_LINKED;
    picture.shape.picture.field_image = {1, 2};
    LabelObject linked = read_entry(entry_bytes(picture));
    EXPECT_TRUE(linked.shape.picture.image.empty());
    EXPECT_TRUE(linked.shape.picture.field_image.empty());
    EXPECT_EQ(linked.shape.picture.path, picture.shape.picture.path);
}

TEST_F(LabelFormat, PictureSourcesRoundTrip)
{
    for (int32_t source : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(source);
        LabelObject o = testing::sample_object(OBJ_PICTURE);
        PictureProps& p = o.shape.picture;
        p.source = source;
        // Image bytes are written for an embedded picture only; with any other source they would
        // be missing from the object read back.
        if (source != PIC_EMBEDDED)
            p.image.clear();
        if (source == PIC_FIELD) {
            p.source_name = "数据源1";
            p.field_name = "图片";
            p.field_position = 2;
        }
        expect_entry_round_trip(o);
    }
}

TEST_F(LabelFormat, EveryDataSourceKindRoundTrips)
{
    for (int32_t kind = 0; kind <= 12; ++kind) {
        SCOPED_TRACE(kind);
        LabelObject o = testing::sample_object(OBJ_DATA_SOURCE);
        o.shape.data_source = testing::sample_data_source(kind);
        expect_entry_round_trip(o);
    }
    // Passwords of data sources stay as typed.
    LabelObject access = testing::sample_object(OBJ_DATA_SOURCE);
    access.shape.data_source = testing::sample_data_source(SRC_ACCESS);
    EXPECT_EQ(read_entry(entry_bytes(access)).shape.data_source.access.password, "secret");
}

TEST_F(LabelFormat, PrintSettingsRoundTrip)
{
    for (bool numbers : {false, true}) {
        for (int32_t header : {-1, 0, 1, 2, 3}) {
            // The header kinds run from -1 to 3 and are combined with page numbers off and on,
            // since both groups are optional and an error in one would shift the other.
            SCOPED_TRACE(std::to_string(numbers) + "/" + std::to_string(header));
            PrintSettings p = testing::sample_print_settings(numbers, header);
            ByteWriter out;
            write_print_settings(out, p);
            Bytes first = out.take();
            ByteReader in(first);
            PrintSettings back = read_print_settings(in, 8.0f);
            EXPECT_EQ(back, p);
            EXPECT_EQ(in.cursor(), static_cast<int64_t>(first.size()) + 1);
            ByteWriter again;
            write_print_settings(again, back);
            EXPECT_EQ(again.bytes(), first);
        }
    }
}

TEST_F(LabelFormat, WholeLabelRoundTrips)
{
    LabelContent label = testing::sample_label();
    Bytes file = build_label_file(label, "STORED", label.header.modified_time);
    LabelFileRead read = read_label_file(file);
    ASSERT_EQ(read.status, LabelFileStatus::ok);
    EXPECT_EQ(read.version, 8.0f);
    EXPECT_EQ(read.stored_password, "STORED");
    EXPECT_EQ(read.content, label);
    // The password is passed in again from outside because reading returns it apart from the
    // content; content alone would not rebuild the same file.
    EXPECT_EQ(build_label_file(read.content, "STORED", read.content.header.modified_time), file);

    // The in-memory image carries the same content without magic, trailer and zoom;
    // a current object drops the selection list, and the picture comes back through
    // the cache.
    OneBased<Bytes> cache;
    Bytes snapshot = build_snapshot_image(label, cache);
    // The target is a fresh content, so whatever the image leaves alone stays at its default. This
    // is why the expected magic is empty, version and trailer are 0 and the zoom is 1.
    LabelContent restored;
    read_snapshot_image(snapshot, cache, restored);
    LabelContent expected = label;
    expected.header.magic.clear();
    expected.header.format_version = 0.0f;
    expected.header.trailer_mark = 0;
    expected.view.zoom = 1.0f;
    expected.view.selection.clear();
    EXPECT_EQ(restored, expected);
}

TEST_F(LabelFormat, OpeningForEditingDropsAnAliasEqualToTheName)
{
    LabelObject o = testing::sample_object(OBJ_LINE);
    o.shape.alias = o.name;
    EXPECT_TRUE(read_entry(entry_bytes(o), 8.0f, false).shape.alias.empty());
    EXPECT_EQ(read_entry(entry_bytes(o), 8.0f, true).shape.alias, o.name);
}

TEST_F(LabelFormat, ViewIndexesOutsideTheObjectsAndRepeatsAreDropped)
{
    LabelContent label = testing::sample_label();
    // The sample label has 14 objects counted from 1, so 14 is the last valid index and 15 the
    // first invalid one. An invalid current object becomes 0, meaning none, and the selection 0,
    // 14, 1, 14, 15, -3, 1 shrinks to 14, 1.
    label.view.selected_index = 15;
    label.view.selection = {0, 14, 1, 14, 15, -3, 1};
    LabelFileRead read = read_label_file(build_label_file(label, "", ""));
    ASSERT_EQ(read.status, LabelFileStatus::ok);
    EXPECT_EQ(read.content.view.selected_index, 0);
    // A repeated entry would be moved or copied twice; the first stays.
    EXPECT_EQ(read.content.view.selection, (std::vector<int32_t>{14, 1}));

    // Many entries in a scattered order, most of them repeats and some naming no object:
    // each object named keeps the place of its first entry.
    label.objects.storage().resize(500, testing::sample_object(OBJ_LINE));
    label.view.selection.clear();
    std::vector<int32_t> expected;
    // One place more than there are objects, because they are counted from 1; place 0 is not used.
    std::vector<bool> named(501, false);
    for (int32_t k = 0; k < 20000; ++k) {
        // Gives indexes from -10 to 509, so some fall on either side of the 500 objects. The first
        // values are -10, 109, 228 and 348. The largest product is about 158 million and fits an
        // int32.
        const int32_t i = (k * 7919 + k / 3) % 520 - 10;
        label.view.selection.push_back(i);
        if (i >= 1 && i <= 500 && !named[static_cast<size_t>(i)]) {
            named[static_cast<size_t>(i)] = true;
            expected.push_back(i);
        }
    }
    // Guards the test itself: if the formula reached only a few objects, the comparison below
    // would pass without proving much about order.
    ASSERT_GT(expected.size(), 400u);
    read = read_label_file(build_label_file(label, "", ""));
    ASSERT_EQ(read.status, LabelFileStatus::ok);
    EXPECT_EQ(read.content.view.selection, expected);
}

// ---------------------------------------------------------------- identity and versions

TEST_F(LabelFormat, IdentityIsCheckedBeforeAnythingElse)
{
    Raw good = testing::raw_label_file(8.0f, 0, Raw{}, testing::raw_plain_print_settings(8.0f));
    EXPECT_EQ(read_label_file(good.b).status, LabelFileStatus::ok);

    Bytes lower = good.b;
    // The magic is compared with regard to case.
    lower[0] = 'k';
    EXPECT_EQ(read_label_file(lower).status, LabelFileStatus::not_a_label);
    Bytes trailer = good.b;
    trailer.back() = 1;
    EXPECT_EQ(read_label_file(trailer).status, LabelFileStatus::not_a_label);
    EXPECT_EQ(read_label_file(Bytes{}).status, LabelFileStatus::not_a_label);
    // The magic alone has neither version nor trailer; being too short gives the same status as a
    // wrong magic.
    EXPECT_EQ(read_label_file(Bytes{'K', 'o', 'r', 'v', 'e', 'l', 'l'}).status, LabelFileStatus::not_a_label);
}

TEST_F(LabelFormat, EveryTruncationOfAValidFileIsRefused)
{
    Bytes file = build_label_file(testing::sample_label(), "", "");
    // A cut file is recognised by its last four bytes not being the trailer, so this also shows
    // that the trailer's value does not occur inside the sample's body. ASSERT stops at the first
    // bad length instead of repeating the failure thousands of times.
    for (size_t n = 0; n < file.size(); ++n) {
        Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n));
        ASSERT_EQ(read_label_file(cut).status, LabelFileStatus::not_a_label) << n;
    }
}

TEST_F(LabelFormat, NewerVersionsAreRefused)
{
    struct Case {
        float version;
        LabelFileStatus status;
        const char* text;
    } cases[] = {
        {8.0f, LabelFileStatus::ok, "8.0"},
        {8.5f, LabelFileStatus::newer_version, "8.5"},
        {9.0f, LabelFileStatus::newer_version, "9.0"},
        {8.1f, LabelFileStatus::newer_version, "8.1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The settings keep the 8.0 layout whatever the version says, because a file that is
        // refused for its version has no body read.
        Raw file = testing::raw_label_file(c.version, 0, Raw{}, testing::raw_plain_print_settings(8.0f));
        EXPECT_EQ(read_label_file(file.b).status, c.status);
        // The text is the shortest decimal that names the float32, so 8.1 stays 8.1; widened to
        // double the same value would print as 8.10000038.
        EXPECT_EQ(format_version_text(c.version), c.text);
    }
}

TEST_F(LabelFormat, OldTopLevelsReadWithDefaults)
{
    // 3.0: no created or saved time; 1.5: no guide lines; a zero zoom opens at 1.
    // Every threshold and the version just below it; the guide lines after the
    // print settings show that each part was read in step.
    const float thresholds[] = {1.1f, 1.15f, 1.2f, 1.3f, 1.35f, 1.5f, 1.92f, 2.2f, 2.5f, 2.6f, 2.7f, 3.0f, 3.01f,
                                3.1f, 3.2f, 3.5f, 3.6f, 3.8f, 3.9f, 4.2f, 4.5f, 5.0f, 6.5f, 6.6f, 6.9f, 7.0f, 8.0f};
    std::vector<float> versions = {1.0f};
    for (float v : thresholds) {
        // The float just below a threshold has to close the gate and the threshold itself to open
        // it. This pins the comparison in float32: 1.3f is about 1.29999995, less than the double
        // 1.3, so comparing with a double would wrongly take a 1.3 file for an older one.
        versions.push_back(std::nextafter(v, 0.0f));
        versions.push_back(v);
    }
    for (float version : versions) {
        SCOPED_TRACE(version);
        Raw objects;
        // A line's record begins with pen, width, colour and the two arrow ends. The arrow size
        // joined at 1.3 and the interface flag at 1.5, so an older version has to find neither.
        objects.append(testing::raw_entry_head(version, "line", OBJ_LINE)).i32(1).i32(2).i32(3).i32(1).i32(0);
        if (version >= 1.3f)
            objects.i32(4);
        if (version >= 1.5f)
            objects.i32(1);
        // The fifth argument is the stored zoom 0, which must open as 1, and the last asks for two
        // guide lines. They stand at the end of the body, so their positions come out right only
        // if all before them was read in step.
        Raw file = testing::raw_label_file(version, 1, objects, testing::raw_plain_print_settings(version), 0.0f, 2);
        LabelFileRead read = read_label_file(file.b);
        ASSERT_EQ(read.status, LabelFileStatus::ok);
        ASSERT_EQ(read.content.objects.size(), 1);
        EXPECT_EQ(read.content.objects[1].shape.line.arrow_size, version >= 1.3f ? 4 : 0);
        EXPECT_EQ(read.content.objects[1].shape.is_interface_variable, version >= 1.5f);
        EXPECT_EQ(read.content.view.zoom, 1.0f);
        ASSERT_EQ(read.content.guide_lines.size(), version >= 1.92f ? 2 : 0);
        if (version >= 1.92f) {
            EXPECT_EQ(read.content.guide_lines[2].position, 200.0f);
        }
        // Before 3.5 the stored flag had the opposite sense, so the same stored 0 gives 1 in an
        // older file and 0 in a newer one.
        EXPECT_EQ(read.content.print_settings.auto_layout, version >= 3.5f ? 0 : 1);
        EXPECT_EQ(read.content.header.format_version, version);
        EXPECT_EQ(read.content.page_setup.width, 80.0f);
        EXPECT_EQ(read.content.print_settings.quantity.copies, 1);
    }
}

// ---------------------------------------------------------------- old object records

TEST_F(LabelFormat, ObjectFramingByVersion)
{
    struct Case {
        float version;
        int32_t arrow_size;
        bool interface_variable;
        const char* lock;
    } cases[] = {
        {1.2f, 0, false, ""},
        {1.3f, 5, false, ""},
        {1.4f, 5, false, ""},
        {1.5f, 5, true, ""},
        {4.4f, 5, true, ""},
        {4.5f, 5, true, "lock"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        Raw r;
        r.txt("L").i32(1).i32(0).i32(1).i32(7).i32(0);
        if (c.version >= 4.5f)
            r.txt("lock");
        r.txt("").f32(1).f32(2).f32(3).f32(4).i32(OBJ_LINE);
        r.i32(PEN_SOLID).i32(2).i32(0xFF).i32(1).i32(0);
        if (c.version >= 1.3f)
            r.i32(5);
        if (c.version >= 1.5f)
            r.i32(1);
        // The value differs from the fields before it, so a reader that stops early or runs on
        // gets another number here.
        r.i32(0x77);  // a following value
        ByteReader in(r.b);
        LabelObject o = read_object_entry(in, c.version);
        EXPECT_EQ(o.shape.line.arrow_size, c.arrow_size);
        EXPECT_EQ(o.shape.is_interface_variable, c.interface_variable);
        EXPECT_EQ(o.lock_password, c.lock);
        EXPECT_EQ(o.reserved_1, 7);
        EXPECT_TRUE(o.is_locked && o.not_printable && !o.is_hidden);
        EXPECT_EQ(in.read_int(), 0x77);
    }
}

TEST_F(LabelFormat, OldNamesSayParagraphForText)
{
    for (float version : {1.1f, 1.15f}) {
        // The name holds the old word twice, at the start and at the end, so replacing only the
        // first occurrence would fail. From 1.15 on, the word is what the user sees and must be
        // left alone in both name and alias.
        Raw r = testing::raw_entry_head(version, std::string(testing::GBK_WENZI) + "1" + std::string(testing::GBK_WENZI),
                                        OBJ_TABLE, testing::GBK_WENZI);
        ByteReader in(r.b);
        LabelObject o = read_object_entry(in, version, keeping_alias());
        if (version < 1.15f) {
            EXPECT_EQ(o.name, "段落1段落");
            EXPECT_EQ(o.shape.alias, "段落");
        } else {
            EXPECT_EQ(o.name, "文字1文字");
            EXPECT_EQ(o.shape.alias, "文字");
        }
    }
}

TEST_F(LabelFormat, TwoOldObjectsDoNotShareFields)
{
    // Two entries of different versions come from one reader. The first sets the arrow size to 9
    // and the interface flag; the second is too old to hold either and must show defaults, not
    // values left over from the first.
    Raw objects;
    objects.append(testing::raw_entry_head(4.4f, "a", OBJ_LINE)).i32(1).i32(2).i32(3).i32(1).i32(1).i32(9).i32(1);
    objects.append(testing::raw_entry_head(1.2f, "b", OBJ_LINE)).i32(1).i32(2).i32(3).i32(0).i32(0);
    ByteReader in(objects.b);
    LabelObject first = read_object_entry(in, 4.4f);
    LabelObject second = read_object_entry(in, 1.2f);
    EXPECT_EQ(first.shape.line.arrow_size, 9);
    EXPECT_EQ(second.shape.line.arrow_size, 0);
    EXPECT_FALSE(second.shape.is_interface_variable);
}

// A text record of the given version, content mode 0 unless given.
Raw raw_text_record(float version, std::string_view head, std::string_view tail, int32_t rotation,
                    int32_t mode, const Raw& content)
{
    Raw r;
    r.txt("T");
    if (version >= 8.0f) {
        // From 8.0 on, a flag says whether head and tail follow at all; older records always hold
        // both texts, even when they are empty.
        r.i32(head.empty() && tail.empty() ? 0 : 1);
        if (!head.empty() || !tail.empty())
            r.txt(head).txt(tail);
    } else {
        r.txt(head).txt(tail);
    }
    r.i32(-2).i32(10);  // spacing, width
    // This limit is exclusive: a file of exactly 1.2 does not have the field, unlike most other
    // gates, which include their own version.
    if (version > 1.2f)
        r.i32(6);
    r.txt(testing::GBK_SONGTI).i32(11).i32(1).i32(0).i32(1).i32(0).i32(0);
    if (version >= 3.6f)
        r.f32(10.5f).i32(300);
    r.i32(0).i32(0).i32(rotation).i32(mode).append(content);
    if (version >= 2.5f)
        r.i32(SPECIAL_UPPER).i32(0).i32(0).i32(0).i32(0);
    if (version >= 3.0f)
        r.i32(1);
    if (version >= 3.01f) {
        // Five single bytes, then the face as a byte array with its length 2, then the flag for
        // printing as a picture. The five bytes differ from each other, so a swapped order shows
        // up.
        r.u8(1).u8(2).u8(3).u8(4).u8(5).i32(2).u8('A').u8('B').i32(1);
    }
    if (version >= 7.0f)
        r.i32(TA_RIGHT).i32(999);
    if (version >= 8.0f)
        r.i32(0).i32(0);  // segmentation off, multicolour off
    r.i32(0x77);
    return r;
}

// The corners matter only for old records: before 3.6 no character height is stored, and the
// reader takes it from the object's box. The default box is 2000 wide and 500 high.
TextProps read_text(float version, const Raw& record, PointF c1 = {0, 0}, PointF c2 = {2000, 500})
{
    Raw r = testing::raw_entry_head(version, "t", OBJ_TEXT, "", c1, c2).append(record);
    if (version >= 1.5f) {
        // the interface flag sits after the record, before the marker
        r.b.insert(r.b.end() - 4, {0, 0, 0, 0});
    }
    ByteReader in(r.b);
    LabelObject o = read_object_entry(in, version);
    EXPECT_EQ(in.read_int(), 0x77) << "record not read in step";
    return o.shape.text;
}

TEST_F(LabelFormat, OldTextRecordsReadWithTheirDefaults)
{
    // The factor 10 makes the conversion visible: the stored width 10 becomes 100 in a 3.5 record
    // and remains 10 in a 3.6 record, which already holds label units.
    document_hooks().device_pixels_to_label_units = [](int32_t px) { return px * 10; };
    // 3.5: no float size, no height; the height comes from the box.
    TextProps t35 = read_text(3.5f, raw_text_record(3.5f, "", "", 0, 0, Raw{}));
    EXPECT_EQ(t35.font_size, 11.0f);
    EXPECT_EQ(t35.char_width, 100);
    EXPECT_EQ(t35.char_height, 500);
    EXPECT_EQ(t35.special.mode, SPECIAL_UPPER);
    EXPECT_TRUE(t35.right_to_left);
    // A text turned by 90 degrees has its height along the box's width, so 1999.9 is used here and
    // not 10. The fraction is cut off, not rounded, which gives 1999.
    TextProps rotated = read_text(3.5f, raw_text_record(3.5f, "", "", 90, 0, Raw{}), {0.0f, 0.0f}, {1999.9f, 10.0f});
    EXPECT_EQ(rotated.char_height, 1999);
    // 3.6 holds them.
    TextProps t36 = read_text(3.6f, raw_text_record(3.6f, "", "", 0, 0, Raw{}));
    EXPECT_EQ(t36.font_size, 10.5f);
    EXPECT_EQ(t36.char_height, 300);
    EXPECT_EQ(t36.char_width, 10);
    // Extra spacing only after 1.2.
    EXPECT_EQ(read_text(1.2f, raw_text_record(1.2f, "", "", 0, 0, Raw{})).extra_spacing, 0);
    EXPECT_EQ(read_text(1.3f, raw_text_record(1.3f, "", "", 0, 0, Raw{})).extra_spacing, 6);
    // Head and tail before 8.0 switch the flag on when either is set.
    TextProps head = read_text(7.0f, raw_text_record(7.0f, "A", "", 0, 0, Raw{}));
    EXPECT_TRUE(head.extra_on);
    EXPECT_EQ(head.head_text, "A");
    EXPECT_FALSE(read_text(7.0f, raw_text_record(7.0f, "", "", 0, 0, Raw{})).extra_on);
    // Font details arrived in 3.01; older records take the installed font.
    TextProps t301 = read_text(3.01f, raw_text_record(3.01f, "", "", 0, 0, Raw{}));
    EXPECT_EQ(t301.font_detail.pitch_and_family, 5);
    EXPECT_EQ(t301.font_detail.face_bytes, (Bytes{'A', 'B'}));
    EXPECT_TRUE(t301.print_as_picture);
    // A 3.0 record stores no font details. No installed font has been offered through the hook
    // yet, so they stay at their defaults; the same record is read again below once a font can be
    // found.
    TextProps t30 = read_text(3.0f, raw_text_record(3.0f, "", "", 0, 0, Raw{}));
    EXPECT_EQ(t30.font_detail, FontDetail{});
    EXPECT_FALSE(t30.print_as_picture);
    EXPECT_EQ(t30.text_align, 0);
    FontDetail installed;
    installed.charset = 134;
    document_hooks().find_installed_font = [&](const std::string& face) -> std::optional<FontDetail> {
        // The face arrives already converted to UTF-8, although the record holds it in GBK. A hook
        // that compares names can use ordinary text.
        return face == "宋体" ? std::optional<FontDetail>(installed) : std::nullopt;
    };
    EXPECT_EQ(read_text(3.0f, raw_text_record(3.0f, "", "", 0, 0, Raw{})).font_detail.charset, 134);
    TextProps t70 = read_text(7.0f, raw_text_record(7.0f, "", "", 0, 0, Raw{}));
    EXPECT_EQ(t70.text_align, TA_RIGHT);
    EXPECT_EQ(t70.designed_width, 999);
    EXPECT_EQ(t70.multicolor.range, "-65535");
    EXPECT_TRUE(t70.multicolor.colours.empty());
}

TEST_F(LabelFormat, OldTextContentGroups)
{
    // 7.0, bound: segmentation inside the group.
    Raw bound;
    // In order: source, field, position 2, then the segmentation flag with its separator and rule.
    // In this version the three segmentation values belong to the content group and not to the end
    // of the record.
    bound.txt("src").txt("f").i32(2).i32(1).txt("-").txt("4,4");
    TextProps b70 = read_text(7.0f, raw_text_record(7.0f, "", "", 0, CONTENT_FIELD, bound));
    EXPECT_TRUE(b70.segment_on);
    EXPECT_EQ(b70.segment_rule, "4,4");
    EXPECT_EQ(b70.binding.field_position, 2);
    // 1.4, serial: no segmentation, no threshold.
    Raw serial14;
    serial14.i32(SERIAL_HEX).i32(COUNT_DOWN).i32(2);
    TextProps s14 = read_text(1.4f, raw_text_record(1.4f, "", "", 0, CONTENT_SERIAL, serial14));
    EXPECT_EQ(s14.serial.style, SERIAL_HEX);
    EXPECT_FALSE(s14.segment_on);
    EXPECT_FALSE(s14.serial.threshold_on);
    // 6.9 serial: segmentation, threshold, update flag, no code table.
    Raw serial69;
    // After style, direction and step come the segmentation flag 0, the threshold flag 1 with its
    // value 10, and the update flag 1. A reader that expected a code table would run into the
    // fields after the group and miss the marker.
    serial69.i32(SERIAL_DEC).i32(0).i32(1).i32(0).i32(1).i32(10).i32(1);
    TextProps s69 = read_text(6.9f, raw_text_record(6.9f, "", "", 0, CONTENT_SERIAL, serial69));
    EXPECT_EQ(s69.serial.threshold, 10);
    EXPECT_TRUE(s69.serial.update_after_print);
    EXPECT_TRUE(s69.serial.code_table.empty());
    // Date styles from 36 on moved by three in 8.0; offsets only after 5.0.
    struct DateCase {
        float version;
        int32_t stored;
        int32_t expected;
        bool offset;
    } dates[] = {{7.0f, 36, 39, true}, {7.0f, 35, 35, true}, {8.0f, 36, 36, true},
                 {5.0f, 40, 43, false}, {5.1f, 1, 1, true}};
    for (const auto& d : dates) {
        SCOPED_TRACE(d.version);
        Raw date;
        date.i32(d.stored);
        if (d.offset)
            date.i32(-4);
        TextProps t = read_text(d.version, raw_text_record(d.version, "", "", 0, CONTENT_DATE, date));
        EXPECT_EQ(t.date.style, d.expected);
        EXPECT_EQ(t.date.day_offset, d.offset ? -4 : 0);
    }
    Raw time50;
    time50.i32(3);
    EXPECT_EQ(read_text(5.0f, raw_text_record(5.0f, "", "", 0, CONTENT_TIME, time50)).time.minute_offset, 0);
    Raw prompt;
    prompt.txt("P").i32(4);
    EXPECT_EQ(read_text(8.0f, raw_text_record(8.0f, "", "", 0, CONTENT_PROMPT, prompt)).prompt.max_length, 4);
}

Raw raw_paragraph(bool bound_flag)
{
    Raw r;
    // In 1.4 the content is chosen by a plain flag after the font, and source, field and position
    // follow only when it is 1. The font flags are 0, 1, 0, 0, so reading them in the wrong order
    // would lose the bold setting.
    r.i32(1).txt("line").txt("line").i32(1).i32(0).i32(0);
    r.i32(0).i32(1).i32(0).i32(0).i32(9).txt(testing::GBK_SONGTI);
    r.i32(bound_flag ? 1 : 0);
    if (bound_flag)
        r.txt("src").txt("f").i32(3);
    return r;
}

TEST_F(LabelFormat, OldParagraphBoundFlag)
{
    for (bool bound : {false, true}) {
        // No interface flag is added before the marker, because entries got one only with 1.5.
        Raw r = testing::raw_entry_head(1.4f, "p", OBJ_PARAGRAPH).append(raw_paragraph(bound)).i32(0x77);
        ByteReader in(r.b);
        LabelObject o = read_object_entry(in, 1.4f);
        EXPECT_EQ(in.read_int(), 0x77);
        EXPECT_EQ(o.shape.paragraph.content_mode, bound ? CONTENT_FIELD : CONTENT_FIXED);
        EXPECT_EQ(o.shape.paragraph.binding.field_position, bound ? 3 : 0);
        EXPECT_TRUE(o.shape.paragraph.font.bold);
        EXPECT_FALSE(o.shape.paragraph.font.strikeout);
    }
}

// One hand-made linear barcode. The caller supplies the options bytes in the layout that belongs
// to version and type, since that group differs most between records; read_old_barcode lays out
// the rest around them.
struct OldBarcode {
    float version;
    int32_t type;
    Raw options;
    std::string data = "12";
};

// Builds the record for the version and returns the barcode read from it. The gates below follow
// the place of each field in the record and not the age of the versions, which is why a field from
// 1.92 comes after one from 3.0; sorting them would break the layout.
LinearBarcodeProps read_old_barcode(const OldBarcode& c, bool bound = false)
{
    Raw r = testing::raw_entry_head(c.version, "b", OBJ_BARCODE);
    r.i32(c.type).txt(c.data).i32(0).i32(0).i32(0).i32(1);
    r.i32(bound ? 1 : 0);
    if (c.version >= 1.1f)
        r.i32(0).i32(1).i32(0).i32(0).i32(14).txt("Arial");
    if (bound) {
        r.txt("src").txt("f").i32(1);
        if (c.version >= 1.5f)
            r.i32(0);
    }
    if (c.version >= 2.2f)
        r.i32(0);
    if (c.version >= 3.0f)
        r.i32(0);
    r.append(c.options);
    if (c.version >= 1.92f)
        r.i32(BTA_LEFT);
    if (c.version >= 3.01f)
        r.f32(0.25f);
    if (c.version >= 3.1f)
        r.i32(0).i32(0).i32(0).i32(0);
    if (c.version >= 3.5f)
        r.txt("");
    if (c.version >= 4.2f)
        r.i32(0);
    if (c.version >= 6.5f)
        r.i32(-3);
    if (c.version >= 8.0f)
        r.i32(0);
    if (c.version >= 1.5f)
        r.i32(0);
    r.i32(0x77);
    ByteReader in(r.b);
    LabelObject o = read_object_entry(in, c.version);
    EXPECT_EQ(in.read_int(), 0x77) << "record not read in step";
    return o.shape.barcode;
}

Raw raw_options(float version, float ratio, bool int_width)
{
    Raw r;
    // The module width was once an int and is now a float. The caller picks the form, and the
    // values 10 and 10.5 tell them apart. The last float of the group that joined at 3.2 is the
    // gap before an EAN add-on, here 7.0.
    r.i32(0).f32(ratio).i32(0);
    if (int_width)
        r.i32(10);
    else
        r.f32(10.5f);
    r.f32(0).i32(0);
    if (version >= 3.2f)
        r.f32(0).i32(0).i32(0).i32(1).i32(1).i32(0).f32(7.0f);
    if (version >= 6.5f)
        r.i32(1);
    return r;
}

TEST_F(LabelFormat, OldLinearBarcodeRecords)
{
    // Version 1.0: no font; version 1.4: the bound flag.
    LinearBarcodeProps v10 = read_old_barcode({1.0f, 20, raw_options(1.0f, 2.0f, true)});
    EXPECT_EQ(v10.font.face, "宋体");
    EXPECT_EQ(v10.font.size, 9);
    EXPECT_EQ(v10.options.module_width, 10.0f);
    LinearBarcodeProps bound = read_old_barcode({1.4f, 20, raw_options(1.4f, 2.0f, true)}, true);
    EXPECT_EQ(bound.content_mode, CONTENT_FIELD);
    EXPECT_EQ(bound.binding.source_name, "src");
    EXPECT_EQ(read_old_barcode({1.4f, 20, raw_options(1.4f, 2.0f, true)}).content_mode, CONTENT_FIXED);

    // First-generation type codes.
    Raw ean;
    // A first-generation EAN or UPC record holds only the magnification step and the mark flag.
    // Step 4 gives a module width of 12.992, and the old type 2 becomes 25; the ratio 2.0 is
    // supplied by the reader.
    ean.f32(4.0f).i32(1);
    LinearBarcodeProps upca = read_old_barcode({1.1f, 2, ean});
    EXPECT_EQ(upca.type, 25);
    EXPECT_FLOAT_EQ(upca.options.module_width, 12.992f);
    EXPECT_EQ(upca.options.ratio, 2.0f);
    EXPECT_EQ(upca.options.ean.magnification, 4.0f);
    EXPECT_TRUE(upca.options.ean.quiet_zone_marks);
    Raw free_width;
    free_width.f32(0.0f).i32(0);
    // Step 0 is outside 1 to 14 and therefore has no width of its own, so the reader asks the
    // panel through this hook. The unusual 13.5 shows that the value really came from there.
    document_hooks().panel_module_width = [] { return 13.5f; };
    EXPECT_EQ(read_old_barcode({1.1f, 0, free_width}).options.module_width, 13.5f);
    Raw codabar;
    codabar.f32(1.0f).i32(1);
    LinearBarcodeProps cb = read_old_barcode({1.1f, 4, codabar});
    EXPECT_EQ(cb.type, 22);
    EXPECT_EQ(cb.options.module_width, 10.0f);
    EXPECT_FLOAT_EQ(cb.options.ratio, 2.6f);
    Raw code39;
    // In 1.1 six values are stored, the fourth being the module width 12.0. The 1.0 record below
    // ends after three, so reading six there would run over the marker.
    code39.i32(1).f32(2.0f).i32(0).f32(12.0f).f32(3.0f).i32(1);
    LinearBarcodeProps c39 = read_old_barcode({1.1f, 5, code39});
    EXPECT_EQ(c39.type, 13);
    EXPECT_EQ(c39.options.module_width, 12.0f);
    EXPECT_EQ(c39.options.ratio, 2.0f);  // none stored; it writes back as a newer record
    Raw code39_old;
    code39_old.i32(1).f32(2.0f).i32(0);
    EXPECT_EQ(read_old_barcode({1.0f, 5, code39_old}).type, 13);
    // Types 6 to 9 hold no options group.
    LinearBarcodeProps seven = read_old_barcode({3.5f, 7, Raw{}});
    EXPECT_EQ(seven.type, 7);
    EXPECT_EQ(seven.text_align, BTA_LEFT);

    // 3.0: int module width, no EAN options, no character spacing; ratio 0 is 2.0.
    LinearBarcodeProps v30 = read_old_barcode({3.0f, 20, raw_options(3.0f, 0.0f, true)});
    EXPECT_EQ(v30.options.module_width, 10.0f);
    EXPECT_EQ(v30.options.ratio, 2.0f);
    EXPECT_EQ(v30.options.ean, EanOptions{});
    EXPECT_EQ(v30.char_spacing, 0.0f);
    LinearBarcodeProps v65 = read_old_barcode({6.5f, 20, raw_options(6.5f, 3.0f, false)});
    EXPECT_EQ(v65.options.module_width, 10.5f);
    EXPECT_EQ(v65.options.ean.addon_gap, 7.0f);
    EXPECT_EQ(v65.options.code128_start, 1);
    EXPECT_EQ(v65.bar_adjust, -3);
    EXPECT_EQ(v65.multicolor.range, "-65535");
}

TEST_F(LabelFormat, OldGs1DataLosesIdentifierAndCheckDigit)
{
    struct Case {
        float version;
        int32_t type;
        std::string data;
        std::string expected;
        bool check;
    } cases[] = {
        {6.9f, 38, "0112345678901231", "1234567890123", true},
        {6.9f, 37, "00123", "12", true},
        {6.9f, 40, "01", "", true},  // too short to hold identifier and check digit
        {6.9f, 20, "0112345678901231", "0112345678901231", false},
        {7.0f, 38, "0112345678901231", "0112345678901231", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        LinearBarcodeProps b = read_old_barcode({c.version, c.type, raw_options(c.version, 2.0f, false), c.data});
        EXPECT_EQ(b.data, c.expected);
        EXPECT_EQ(b.options.check_digit, c.check);
    }
}

// Lays out type, data and three ints, which the versions used here have in common. The caller's
// tail must hold everything after them, including the closing interface flag, because the marker
// is put straight behind it.
Barcode2DProps read_old_2d(float version, int32_t type, const Raw& tail)
{
    Raw r = testing::raw_entry_head(version, "q", OBJ_2D_BARCODE);
    r.i32(type).txt("DATA").i32(0).i32(0).i32(0).append(tail);
    r.i32(0x77);
    ByteReader in(r.b);
    LabelObject o = read_object_entry(in, version);
    EXPECT_EQ(in.read_int(), 0x77) << "record not read in step";
    return o.shape.barcode_2d;
}

TEST_F(LabelFormat, OldTwoDimensionalRecords)
{
    Raw pdf34;
    // In 3.4 the module size 12.0 stands inside the type's options, after three ints and before
    // the row height. Later records put it in front of the options, as the 6.8 one below does.
    pdf34.i32(2).i32(10).i32(4).f32(12.0f).i32(3).i32(0).i32(0);  // options, mode 0, iface
    Barcode2DProps p = read_old_2d(3.4f, 50, pdf34);
    EXPECT_EQ(p.module_size, 12.0f);
    EXPECT_EQ(p.pdf417.row_height, 3);
    EXPECT_FALSE(p.pdf417.truncated);

    Raw qr34;
    qr34.i32(1).i32(5).i32(1).i32(-1).f32(11.0f).i32(0).i32(0);
    Barcode2DProps q = read_old_2d(3.4f, 51, qr34);
    EXPECT_EQ(q.module_size, 11.0f);
    EXPECT_EQ(q.qr.mask, -1);
    EXPECT_EQ(q.qr.utf8, 0);

    Raw qr68;
    qr68.f32(9.0f).i32(1).i32(5).i32(1).i32(2).i32(0).i32(0).i32(0).i32(0);  // size, options, mode, extra, adjust, iface
    Barcode2DProps q68 = read_old_2d(6.8f, 51, qr68);
    EXPECT_EQ(q68.module_size, 9.0f);
    EXPECT_EQ(q68.qr.input_form, 0);
    // The default colour range of a 2-D barcode is 1, while texts and linear barcodes get -65535.
    // A common default for all kinds would break one of them.
    EXPECT_EQ(q68.multicolor.range, "1");

    Raw dm34;
    dm34.i32(-1).i32(2).i32(0).i32(0);
    Barcode2DProps dm = read_old_2d(3.4f, 52, dm34);
    // An old Data Matrix record has no module size at all, and the reader gives 0 instead of
    // inventing a size.
    EXPECT_EQ(dm.module_size, 0.0f);
    EXPECT_EQ(dm.data_matrix.scheme, 2);

    Raw t55;
    t55.f32(5.0f).i32(CONTENT_PROMPT_BARCODE).txt("?").i32(3).i32(0).i32(0).i32(0);
    Barcode2DProps other = read_old_2d(6.5f, 55, t55);
    EXPECT_EQ(other.prompt.max_length, 3);

    Raw serial49;
    serial49.f32(5.0f).i32(-1).i32(2).i32(CONTENT_SERIAL).i32(0).i32(1).i32(1).i32(1).txt("x").txt("y");
    serial49.i32(0).i32(0);  // extra off, iface
    Barcode2DProps s = read_old_2d(4.9f, 52, serial49);
    EXPECT_EQ(s.serial.aux_text_2, "y");
    EXPECT_FALSE(s.serial.threshold_on);
    EXPECT_TRUE(s.serial.code_table.empty());
}

TEST_F(LabelFormat, OldPictureAndDataSourceRecords)
{
    Raw pic;
    pic.i32(PIC_LINKED).txt("a.png").i32(0).i32(1).i32(0).i32(-90).i32(0x77);
    Raw r = testing::raw_entry_head(6.5f, "p", OBJ_PICTURE).append(pic);
    // The marker is already at the end of the bytes, so the interface flag is inserted in front of
    // it instead of being appended.
    r.b.insert(r.b.end() - 4, {0, 0, 0, 0});
    ByteReader in(r.b);
    LabelObject o = read_object_entry(in, 6.5f);
    EXPECT_EQ(in.read_int(), 0x77);
    EXPECT_FALSE(o.shape.picture.keep_aspect);
    EXPECT_EQ(o.shape.picture.rotation, -90);

    struct Case {
        float version;
        int32_t kind;
        Raw settings;
    };
    std::vector<Case> cases;
    Raw text25;
    text25.txt("a.txt").txt(",").txt("");
    cases.push_back({2.5f, SRC_TEXT, text25});
    Raw text38 = text25;
    text38.i32(SEP_COMMA);
    cases.push_back({3.8f, SRC_TEXT, text38});
    Raw excel11;
    excel11.txt("b.xls").txt("1").txt("S").i32(1).i32(1).txt("A");
    cases.push_back({1.1f, SRC_EXCEL, excel11});
    Raw dbf37;
    dbf37.txt("c.dbf").txt("").i32(1).txt("N").i32(1).i32(0).txt("");
    cases.push_back({3.7f, SRC_DBF, dbf37});
    for (auto& c : cases) {
        SCOPED_TRACE(c.version);
        Raw entry = testing::raw_entry_head(c.version, "d", OBJ_DATA_SOURCE);
        entry.i32(c.kind).append(c.settings).i32(1).txt("F").i32(12);
        if (c.version >= 6.9f)
            entry.i32(0);
        if (c.version >= 1.5f)
            entry.i32(0);
        entry.i32(0x77);
        ByteReader din(entry.b);
        DataSourceProps d = read_object_entry(din, c.version).shape.data_source;
        EXPECT_EQ(din.read_int(), 0x77);
        EXPECT_EQ(d.field_names, std::vector<std::string>{"F"});
        EXPECT_EQ(d.record_count, 12);
        EXPECT_TRUE(d.first_record.empty());
        if (c.kind == SRC_TEXT) {
            // The 2.5 record does hold a comma as its separator text, but not the kind of
            // separator. The kind then falls back to SEP_LINE; it is not worked out from the text.
            EXPECT_EQ(d.text.separator_kind, c.version >= 2.6f ? SEP_COMMA : SEP_LINE);
            EXPECT_FALSE(d.text.reserved_flag);
        } else if (c.kind == SRC_EXCEL) {
            EXPECT_TRUE(d.excel.range.empty());
            EXPECT_EQ(d.excel.sheet_record_count, 0);
        } else {
            EXPECT_EQ(d.dbf.driver, DBF_JET);
        }
    }
}

// ---------------------------------------------------------------- old print settings

TEST_F(LabelFormat, OldPrintSettings)
{
    // Before 3.6 a 3.5 file stores an index into a list of resolutions: 2 means 203 and 13 means
    // 1440. Index 0 and indexes outside the list, such as 20 or -1, take the printer's own value,
    // here 600. From 3.6 on the number is the resolution itself, so 2 stays 2.
    document_hooks().printer_dpi = [] { return 600; };
    struct Case {
        float version;
        int32_t auto_stored;
        int32_t auto_expected;
        int32_t dpi_stored;
        int32_t dpi_expected;
    } cases[] = {
        {3.0f, 0, 1, 0, 0},   {3.0f, 1, 0, 0, 0},     {3.5f, 0, 0, 2, 203}, {3.5f, 0, 0, 0, 600},
        {3.5f, 0, 0, 13, 1440}, {3.5f, 0, 0, 20, 600}, {3.5f, 0, 0, -1, 600}, {3.6f, 1, 1, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.version) + " " + std::to_string(c.dpi_stored));
        Raw r;
        r.i32(0).i32(0).zeros(24).i32(0).i32(0).i32(c.auto_stored).i32(0);
        r.i32(0).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0);  // border .. printer columns
        r.i32(0).i32(0).i32(0);                               // columns, rows, header
        r.f32(0).f32(0);                                      // corrections
        if (c.version >= 3.5f)
            r.i32(c.dpi_stored).i32(0);
        r.i32(0x77);
        ByteReader in(r.b);
        PrintSettings p = read_print_settings(in, c.version);
        EXPECT_EQ(in.read_int(), 0x77);
        // The first record holds nothing but zeros, yet the start position and the copies come
        // back as 1: the reader raises or supplies both.
        EXPECT_EQ(p.start_position, 1);
        EXPECT_EQ(p.auto_layout, c.auto_expected);
        EXPECT_EQ(p.printer_dpi, c.dpi_expected);
        EXPECT_EQ(p.quantity.copies, 1);
    }
}

TEST_F(LabelFormat, PageNumberGroupsByVersion)
{
    for (float version : {2.5f, 2.7f, 3.0f}) {
        SCOPED_TRACE(version);
        Raw r;
        r.i32(0).i32(0).zeros(24).i32(1).i32(0).i32(0).i32(1);
        r.i32(0).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0);
        r.i32(0).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0).i32(9).txt(testing::GBK_SONGTI).i32(0).txt("").txt("");
        if (version >= 3.0f)
            r.f32(2.5f).f32(3.5f);
        else
            r.i32(2);
        if (version >= 2.7f)
            r.i32(1).i32(4).txt(" - ").i32(1).i32(-1);
        r.i32(0).i32(0).i32(0);
        if (version >= 3.0f)
            r.f32(0).f32(0);
        r.i32(0x77);
        ByteReader in(r.b);
        PrintSettings p = read_print_settings(in, version);
        EXPECT_EQ(in.read_int(), 0x77);
        // Up to 3.0 the top margin is a single int, and the left margin does not exist and reads
        // as 0. From 3.0 on there are two floats, so the group grows by four bytes and an error
        // would move all that follows.
        EXPECT_EQ(p.page_numbers.top_margin, version >= 3.0f ? 2.5f : 2.0f);
        EXPECT_EQ(p.page_numbers.left_margin, version >= 3.0f ? 3.5f : 0.0f);
        EXPECT_EQ(p.page_numbers.production_mark_on, version >= 2.7f);
        EXPECT_EQ(p.page_numbers.page_filter, version >= 2.7f ? -1 : 0);
    }
}

TEST_F(LabelFormat, OldPageNumbersAndQuantity)
{
    // 2.5, page numbers on: int top margin, no production-line fields.
    Raw r;
    r.i32(0).i32(0).zeros(24).i32(1).i32(0).i32(0).i32(1);
    r.i32(0).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0);
    r.i32(1).i32(0).i32(2).i32(3).i32(1).i32(0).i32(0).i32(0).i32(10).txt("Arial").i32(0xFF).txt("P").txt("S");
    r.i32(12);
    // Columns, rows and the header kind stand right behind the page-number group. Columns reading
    // as 2 shows that the group ended where it should.
    r.i32(2).i32(3).i32(0);
    r.i32(0x77);
    ByteReader in(r.b);
    PrintSettings p = read_print_settings(in, 2.5f);
    EXPECT_EQ(in.read_int(), 0x77);
    EXPECT_EQ(p.page_numbers.top_margin, 12.0f);
    EXPECT_EQ(p.page_numbers.left_margin, 0.0f);
    EXPECT_EQ(p.page_numbers.page_filter, 0);
    EXPECT_EQ(p.page_numbers.font.face, "Arial");
    EXPECT_EQ(p.page_numbers.font.size, 10);
    EXPECT_EQ(p.columns, 2);

    // 3.9 quantity binding: kept as stored (checked when printing); copies 0 is 1.
    Raw q = testing::raw_plain_print_settings(3.9f);
    // Takes the quantity group off the end to put a bound one in its place. The group is a byte,
    // an int, two texts and an int; with empty texts that is 1 + 4 + 4 + 4 + 4 = 17 bytes.
    q.b.erase(q.b.end() - 17, q.b.end());
    q.u8(1).i32(0).txt("missing").txt("qty").i32(2).i32(0x77);
    ByteReader qin(q.b);
    PrintSettings pq = read_print_settings(qin, 3.9f);
    EXPECT_EQ(qin.read_int(), 0x77);
    EXPECT_EQ(pq.quantity.from_field, 1);
    EXPECT_EQ(pq.quantity.copies, 1);
    EXPECT_EQ(pq.quantity.source_name, "missing");
    EXPECT_FALSE(pq.quantity.internal_serial);
}


// ---------------------------------------------------------------- stored fixtures

// Every seed file (one per format version, every object kind, the sample label)
// read and written again, as a label file and as an undo image, must give the
// bytes this format wrote when the fixtures were made; the manifest holds their
// size and FNV-1a hash. The sample label is also read under every version
// threshold (and the floats either side), so that each version rule of the
// reader is pinned, misaligned reads included. The last column says whether an
// undo image read and built again is the same (a current object drops the
// selection). KORVELL_WRITE_FIXTURES=1 rewrites the manifest.
uint64_t fnv1a(const Bytes& bytes)
{
    // The manifest depends on this start value and the multiplier below, and on the order of the
    // two steps. Changing any of them invalidates the stored lines although the format is the
    // same. The product wraps at 64 bits, which is defined for unsigned numbers.
    uint64_t h = 1469598103934665603ull;
    for (std::uint8_t b : bytes) {
        h ^= b;
        h *= 1099511628211ull;
    }
    return h;
}

std::filesystem::path document_source_dir()
{
    // Without the variable the tests look for the document folder under the current directory, so
    // they must then be started from the source root.
    const char* source = std::getenv("KORVELL_SOURCE_DIR");
    return std::filesystem::path(source ? source : ".") / "document";
}

Bytes file_bytes_of(const std::filesystem::path& path)
{
    // Binary mode keeps line-end bytes as they are. A file that cannot be opened gives an empty
    // image and no error, so callers have to check the size or the status.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string fixture_line(const Bytes& image)
{
    // Gives one manifest line for an image: size and hash of the rewritten file, size and hash of
    // the undo image, and whether the undo image is stable. A refused image gives its status
    // number instead, so a change from refused to accepted is noticed too.
    LabelFileRead read = read_label_file(image);
    if (read.status != LabelFileStatus::ok)
        return "refused " + std::to_string(static_cast<int>(read.status));
    Bytes rewritten = build_label_file(read.content, read.stored_password, read.content.header.modified_time);
    OneBased<Bytes> cache;
    Bytes snapshot = build_snapshot_image(read.content, cache);
    LabelContent restored;
    read_snapshot_image(snapshot, cache, restored);
    // The second build starts from a copy of the filled cache. Pictures already in it must be
    // found again; if the copy grows, a picture changed on its way through the image and the line
    // says differs.
    OneBased<Bytes> cache_again = cache;
    Bytes snapshot_again = build_snapshot_image(restored, cache_again);
    char line[160];
    std::snprintf(line, sizeof line, "%zu %016llx %zu %016llx %s", rewritten.size(),
                  static_cast<unsigned long long>(fnv1a(rewritten)), snapshot.size(),
                  static_cast<unsigned long long>(fnv1a(snapshot)),
                  snapshot_again == snapshot && cache_again.size() == cache.size() ? "same" : "differs");
    return line;
}

std::vector<float> every_version_threshold()
{
    std::vector<float> thresholds = {1.0f,  1.1f, 1.15f, 1.2f, 1.3f, 1.35f, 1.5f, 1.92f, 2.2f, 2.5f,
                                     2.6f,  2.7f, 3.0f,  3.01f, 3.1f, 3.2f, 3.5f, 3.6f, 3.8f, 3.9f,
                                     4.2f,  4.5f, 5.0f,  6.5f, 6.6f, 6.9f, 7.0f, 8.0f};
    std::vector<float> versions;
    for (float v : thresholds) {
        versions.push_back(std::nextafter(v, 0.0f));
        versions.push_back(v);
        // There is no step above 8.0, because the next float is already a newer version and would
        // be refused. The 28 thresholds thus give 83 versions.
        if (v < 8.0f)
            versions.push_back(std::nextafter(v, 9.0f));
    }
    return versions;
}

TEST_F(LabelFormat, StoredFixturesRewriteToTheSameBytes)
{
    // The map sorts the lines by name. The order in which a directory is listed is not specified,
    // and without sorting the text could differ from the manifest between machines.
    std::map<std::string, std::string> lines;
    const auto corpus = document_source_dir() / "fuzz_corpus";
    int newest = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        const Bytes image = file_bytes_of(entry.path());
        lines["file " + entry.path().filename().string()] = fixture_line(image);
        // A file this writer made comes back byte for byte (a first-generation
        // record in a newest-version file is written back in its newer form).
        const std::string name = entry.path().filename().string();
        const bool made_by_writer = name == "sample.kvd" || name == "empty.kvd" || name == "password.kvd" ||
                                    name.starts_with("kind");
        LabelFileRead read = read_label_file(image);
        if (made_by_writer) {
            ASSERT_EQ(read.version, LABEL_FILE_VERSION);
            SCOPED_TRACE(entry.path().filename().string());
            ++newest;
            EXPECT_EQ(build_label_file(read.content, read.stored_password, read.content.header.modified_time), image);
        }
    }
    // The three named files and those beginning with kind must come to 17. A missing file, or one
    // renamed so that the byte comparison skips it, fails here. Adding a fixture of this sort
    // means raising the number.
    EXPECT_EQ(newest, 17);
    ASSERT_GE(lines.size(), 45u);
    const Bytes sample = file_bytes_of(corpus / "sample.kvd");
    ASSERT_GT(sample.size(), 100u);
    for (float version : every_version_threshold()) {
        Bytes patched = sample;
        // The version stands directly behind the seven bytes of the magic. It is copied bytewise
        // because that position is not aligned for a float. The body keeps its 8.0 layout, so most
        // of these reads are out of step on purpose.
        std::memcpy(patched.data() + 7, &version, 4);
        char name[64];
        // Nine significant digits tell any two float32 values apart. With fewer, neighbours such
        // as 1.29999995 and 1.29999983 would get the same name and overwrite each other in the
        // map.
        std::snprintf(name, sizeof name, "sample-as %.9g", static_cast<double>(version));
        lines[name] = fixture_line(patched);
    }
    std::ostringstream text;
    for (const auto& [name, line] : lines)
        text << name << ": " << line << "\n";
    const auto manifest = document_source_dir() / "testing" / "rewrite_fixtures.txt";
    if (const char* write = std::getenv("KORVELL_WRITE_FIXTURES"); write && std::strcmp(write, "1") == 0) {
        std::ofstream(manifest, std::ios::trunc) << text.str();
        // A run that writes the manifest ends as skipped, so it cannot be mistaken for one that
        // compared anything. Run the test again without the variable to check the new manifest.
        GTEST_SKIP() << "manifest written";
    }
    std::ifstream stored_in(manifest);
    std::stringstream stored;
    stored << stored_in.rdbuf();
    // A missing manifest reads as empty text and fails here. On a mismatch the line's name tells
    // which file or which version threshold now behaves differently.
    EXPECT_EQ(text.str(), stored.str());
}

} // namespace
} // namespace kv
