/*
 * Checks the document's records and the lists they are built from: the values a new record starts
 * with, that copies and moved records share no data, and that lists come back unchanged from a
 * label file. Most tests build their own objects in memory. The longest one also passes its
 * objects through build_label_file and straight on to read_label_file. The last test works on the
 * program's global document state, fills it and then expects the reset to bring it back to its
 * start values.
 */
#include <gtest/gtest.h>

#include "document/globals.h"
#include "document/label_format.h"
#include "document/records.h"

namespace kv {
namespace {

// Reads as a template preview does, an alias equal to the object's name kept.
ReadOptions keeping_alias() { ReadOptions o; o.keep_alias_equal_to_name = true; return o; }

// A new object is not blank: its lists begin with one entry, not none. The braces in the colour
// check mean a list holding the single value 0, not a list of length 0.
TEST(Records, StartValuesFollowTheFormat)
{
    LabelObject object;
    EXPECT_EQ(object.shape.corners[0], PointF{});
    EXPECT_EQ(object.shape.corners[1], PointF{});
    EXPECT_EQ(object.shape.text.font.face, "宋体");
    EXPECT_EQ(object.shape.text.font.size, 9);
    EXPECT_EQ(object.shape.paragraph.lines.size(), 1u);
    EXPECT_EQ(object.shape.polygon.points.size(), 1u);
    EXPECT_EQ(object.shape.curve.points.size(), 1u);
    EXPECT_EQ(object.shape.text.font_detail.face_bytes.size(), 33u);
    EXPECT_EQ(object.shape.text.multicolor.colours, std::vector<int32_t>{0});
    EXPECT_EQ(object.shape.barcode_2d.rows.size(), 1u);
    EXPECT_EQ(object.shape.data_source.field_names.size(), 1u);
    EXPECT_EQ(object.shape.data_source.access.tables.size(), 1u);
    EXPECT_EQ(PrintSettings{}.page_numbers.font.face, "宋体");
}

// Changes the copy in a different way per field (overwrite, append, clear), then looks only at the
// original. The digits show it in numbers: the copy grows to three entries while the original must
// stay at two.
TEST(Records, CopyIsDeep)
{
    LabelObject original;
    original.shape.kind = OBJ_LINE;
    original.shape.line.colour = 0x0000FF;
    original.shape.text.text = "abc";
    original.shape.text.serial.counter.digits = {"0", "1"};
    original.shape.barcode.data = "123";

    LabelObject copy = original;
    copy.shape.line.colour = 0x00FF00;
    copy.shape.text.text = "changed";
    copy.shape.text.serial.counter.digits.push_back("2");
    copy.shape.barcode.data.clear();

    EXPECT_EQ(original.shape.line.colour, 0x0000FF);
    EXPECT_EQ(original.shape.text.text, "abc");
    EXPECT_EQ(original.shape.text.serial.counter.digits.size(), 2u);
    EXPECT_EQ(original.shape.barcode.data, "123");
    EXPECT_NE(original, copy);
}

// The one-entry lists are held in the record itself until they grow; copies, moves
// and regrowth of the object list must keep every list the object's own, whether it
// is in place, grown or emptied, and the file must carry it either way.
TEST(Records, ListsStayTheirOwnThroughCopiesMovesAndGrowth)
{
    // The lengths cover empty, one entry and many. The face sizes lie below, at and above the 33
    // bytes a new record starts with.
    const std::vector<std::vector<std::string>> texts = {{}, {"one"}, {"a", "bb", "a text longer than the inline room"}};
    const std::vector<std::vector<int32_t>> numbers = {{}, {7}, {1, 2, 3, 4, 5, 6, 7, 8, 9}};
    const std::vector<size_t> face_sizes = {0, 2, 33, 40};

    std::vector<LabelObject> objects;  // no reservation: growing moves the objects
    // The offsets give the lists of one object different lengths. For i = 4 the lines have one
    // entry, the tables three, the field names none, the field indexes one and the colours nine.
    // The pattern repeats after 12 objects, so 24 run through it twice.
    for (size_t i = 0; i < 24; ++i) {
        LabelObject o;
        o.name = "o" + std::to_string(i);
        o.shape.kind = i % 2 == 0 ? OBJ_PARAGRAPH : OBJ_DATA_SOURCE;
        o.shape.paragraph.lines = texts[i % texts.size()];
        o.shape.data_source.kind = SRC_ACCESS;
        o.shape.data_source.access.tables = texts[(i + 1) % texts.size()];
        o.shape.data_source.access.field_indexes = numbers[i % numbers.size()];
        o.shape.data_source.field_names = texts[(i + 2) % texts.size()];
        o.shape.text.multicolor.colours = numbers[(i + 1) % numbers.size()];
        o.shape.text.font_detail.face_bytes.assign(face_sizes[i % face_sizes.size()], static_cast<std::uint8_t>(i));
        objects.push_back(o);
    }

    std::vector<LabelObject> copies = objects;
    // Each copy is changed by appending, clearing, inserting at the front and resizing, so a list
    // still sharing storage with its source would show up in the loop below.
    for (LabelObject& c : copies) {
        c.shape.paragraph.lines.push_back("added");
        c.shape.data_source.field_names.clear();
        c.shape.data_source.access.field_indexes.insert(c.shape.data_source.access.field_indexes.begin(), -1);
        c.shape.text.font_detail.face_bytes.resize(50, 0xEE);
    }
    // The expected values are worked out again from the index, so they do not depend on anything
    // the copies could have touched.
    for (size_t i = 0; i < objects.size(); ++i) {
        const LabelObject& o = objects[i];
        SCOPED_TRACE(o.name);
        EXPECT_EQ(o.shape.paragraph.lines, texts[i % texts.size()]);
        EXPECT_EQ(o.shape.data_source.access.tables, texts[(i + 1) % texts.size()]);
        EXPECT_EQ(o.shape.data_source.access.field_indexes, numbers[i % numbers.size()]);
        EXPECT_EQ(o.shape.data_source.field_names, texts[(i + 2) % texts.size()]);
        EXPECT_EQ(o.shape.text.multicolor.colours, numbers[(i + 1) % numbers.size()]);
        EXPECT_EQ(o.shape.text.font_detail.face_bytes.size(), face_sizes[i % face_sizes.size()]);
        EXPECT_NE(o, copies[i]);
    }

    // Moving out leaves an empty list that takes new entries; moving in takes them all.
    LabelObject moved = std::move(copies[2]);
    EXPECT_EQ(moved.shape.paragraph.lines.back(), "added");
    // A size of 1 after this push shows that the move left nothing behind; before it, this list
    // held four lines.
    copies[2].shape.paragraph.lines.push_back("again");
    EXPECT_EQ(copies[2].shape.paragraph.lines.size(), 1u);
    // The target already holds the line "added" from the loop above, which must be replaced, not
    // extended.
    copies[0] = std::move(moved);
    EXPECT_EQ(copies[0].shape.paragraph.lines, (std::vector<std::string>{"a", "bb", "a text longer than the inline room", "added"}));
    // Self-assignment must keep the contents; the list here is -1, 7 before and after.
    copies[1] = copies[1];
    EXPECT_EQ(copies[1].shape.data_source.access.field_indexes.front(), -1);

    LabelContent label;
    for (const LabelObject& o : objects)
        label.objects.push_back(o);
    const LabelFileRead read = read_label_file(build_label_file(label, "", ""), keeping_alias());
    // Stops the test on a count mismatch, since the loop below indexes both lists by the same
    // number.
    ASSERT_EQ(read.content.objects.size(), label.objects.size());
    // Label objects count from 1, so objects[0], a paragraph, is element 1 here. Only the part
    // belonging to the object's kind is compared.
    for (int32_t i = 1; i <= label.objects.size(); ++i) {
        const ShapeRecord& want = label.objects[i].shape;
        const ShapeRecord& got = read.content.objects[i].shape;
        if (want.kind == OBJ_PARAGRAPH)
            EXPECT_EQ(got.paragraph.lines, want.paragraph.lines) << i;
        else
            EXPECT_EQ(got.data_source, want.data_source) << i;
    }
}

// Follows one list through its changes: 10, 20 becomes 5, 10, 20 after the insert and 5, 20 after
// the erase. Index 0 is never valid, and find answers a bad index with a null pointer.
TEST(OneBased, IndexesCountFromOne)
{
    OneBased<int> list;
    EXPECT_FALSE(list.valid_index(0));
    EXPECT_FALSE(list.valid_index(1));
    list.push_back(10);
    list.push_back(20);
    list.insert(1, 5);  // becomes element 1
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[1], 5);
    EXPECT_EQ(list[3], 20);
    EXPECT_EQ(list.find(0), nullptr);
    EXPECT_EQ(list.find(4), nullptr);
    list.erase(2);
    EXPECT_EQ(list[2], 20);
    EXPECT_EQ(list.last(), 20);
}

TEST(DocumentGlobals, ResetEmptiesTheOpenLabel)
{
    // Each global gets a value other than its start value first; otherwise the checks after the
    // reset would pass even if it did nothing.
    g_objects.push_back(LabelObject{});
    g_guide_lines.push_back(GuideLine{1, 50.0f});
    g_label_path = "/tmp/x.kvd";
    g_modified = true;
    g_label_header.label_name = "x";
    reset_document_globals();
    EXPECT_TRUE(g_objects.empty());
    EXPECT_TRUE(g_guide_lines.empty());
    EXPECT_TRUE(g_label_path.empty());
    EXPECT_FALSE(g_modified);
    EXPECT_EQ(g_label_header, LabelHeader{});
}

} // namespace
} // namespace kv
