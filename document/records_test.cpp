#include <gtest/gtest.h>

#include "document/globals.h"
#include "document/records.h"

namespace kv {
namespace {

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
