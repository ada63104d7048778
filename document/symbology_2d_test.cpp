#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "document/barcode_types.h"
#include "document/records.h"

namespace kv {
namespace {

TEST(Symbology2D, TwoDimensionalTypesAreTheTableRows)
{
    for (int32_t type : {BC_PDF417, BC_QR, BC_DATAMATRIX, BC_MAXICODE, BC_MICROPDF417})
        EXPECT_TRUE(is_2d_barcode_type(type)) << type;
    for (int32_t type : {0, 10, 48, 49, 55, 1000})
        EXPECT_FALSE(is_2d_barcode_type(type)) << type;
    // The list order names every row once, and every row has its own option page.
    std::vector<int32_t> pages;
    for (int32_t type : k2DTypes) {
        ASSERT_TRUE(is_2d_barcode_type(type)) << type;
        pages.push_back(symbology_2d(type).option_page);
    }
    std::sort(pages.begin(), pages.end());
    EXPECT_EQ(pages, (std::vector<int32_t>{0, 1, 2, 3, 4}));
}

// Each option the 2-D page sets through the table makes the record's rows or its
// fit out of date; keeping the cache makes it current again.
TEST(Symbology2D, KeptCacheFollowsEveryOptionThePageSets)
{
    using Field = int32_t* (*)(Barcode2DProps&);
    struct Option {
        const char* name;
        Field Symbology2D::*field;
        bool changes_rows;
    };
    const Option options[] = {{"first option", &Symbology2D::first_option, true},
                              {"rows", &Symbology2D::rows, true},
                              {"columns", &Symbology2D::columns, true},
                              {"row height", &Symbology2D::row_height, false}};
    for (int32_t type : k2DTypes) {
        const Symbology2D& s = symbology_2d(type);
        Barcode2DProps b;
        b.type = type;
        b.data = "Korvell";
        b.module_size = 20;
        s.keep_cached(b);
        b.cached_data = b.data;
        b.cached_module_size = b.module_size;
        EXPECT_EQ(rows_out_of_date(s, b), s.encode_every_draw) << type;
        EXPECT_FALSE(layout_out_of_date(s, b)) << type;
        for (const Option& o : options) {
            const Field field = s.*o.field;
            if (field == nullptr)
                continue;
            Barcode2DProps changed = b;
            *field(changed) += 1;
            EXPECT_EQ(rows_out_of_date(s, changed), o.changes_rows || s.encode_every_draw) << type << " " << o.name;
            EXPECT_TRUE(layout_out_of_date(s, changed)) << type << " " << o.name;
            EXPECT_EQ(s.same_encoding(b, changed), !o.changes_rows) << type << " " << o.name;
            s.keep_cached(changed);
            EXPECT_FALSE(layout_out_of_date(s, changed)) << type << " " << o.name;
        }
        Barcode2DProps resized = b;
        resized.module_size = 30;
        EXPECT_TRUE(layout_out_of_date(s, resized)) << type;
        Barcode2DProps new_data = b;
        new_data.data = "Other";
        EXPECT_TRUE(rows_out_of_date(s, new_data)) << type;
        // A hexagonal symbol's extent follows the module size alone.
        EXPECT_EQ(layout_out_of_date(s, new_data), !s.hexagonal) << type;
    }
}

} // namespace
} // namespace kv
