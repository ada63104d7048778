#include "document/page_header_objects.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

// One rule for every reader: what each switch and kind takes from the labels.
TEST(PageHeaderObjects, KindsAndSwitchTakeTheirObjects)
{
    struct Case {
        int32_t on, kind, start;
        bool object, file, more_than_text;
        int32_t own_of_ten;  // the label's own objects of ten
    } cases[] = {
        {0, HEADER_TEXT, 0, false, false, false, 10},
        {0, HEADER_OBJECT, 0, false, false, false, 10},
        {0, HEADER_FILE, 7, false, false, false, 10},
        {1, HEADER_TEXT, 7, false, false, false, 10},
        {1, HEADER_OBJECT, 7, true, false, true, 10},
        {1, HEADER_FILE, 7, false, true, true, 6},
        {1, HEADER_FILE, 0, false, true, true, 10},
        {1, HEADER_FILE, 11, false, true, true, 10},
        {1, HEADER_FILE, 1, false, true, true, 0},
        {1, 3, 7, false, false, true, 10},
        {1, -1, 7, false, false, false, 10},
    };
    for (const Case& c : cases) {
        PrintSettings ps;
        ps.page_header_on = c.on;
        ps.page_header.header_kind = c.kind;
        ps.page_header.object_name = "header";
        const PageHeaderObjects header(ps, c.start);
        const std::string what = std::to_string(c.on) + "/" + std::to_string(c.kind) + "/" + std::to_string(c.start);
        EXPECT_EQ(PageHeaderObjects::shows_object(ps), c.object) << what;
        EXPECT_EQ(PageHeaderObjects::shows_file(ps), c.file) << what;
        EXPECT_EQ(PageHeaderObjects::shows_more_than_text(ps), c.more_than_text) << what;
        EXPECT_EQ(header.label_object_count(10), c.own_of_ten) << what;
        for (int32_t i = 1; i <= 10; ++i)
            EXPECT_EQ(header.label_ends_at(i), i > c.own_of_ten) << what << " object " << i;
        LabelObject o;
        o.name = "header";
        EXPECT_EQ(header.is_header_picture(o), c.object) << what;
    }
}

} // namespace
} // namespace kv
