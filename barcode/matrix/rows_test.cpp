#include "barcode/matrix/rows.h"

#include <gtest/gtest.h>

using namespace kv::matrix;

TEST(RunLengthRows, WriterAlternatesRunsAndEndsEveryRow)
{
    std::string out;
    RunLengthWriter w(out);
    for (bool m : {true, true, true, false, false, true}) w.module(m);
    w.end_row();
    for (bool m : {false, true}) w.module(m);
    w.end_row();
    w.finish();
    EXPECT_EQ(out, "3,-2,1#-1,1#");
}

TEST(RunLengthRows, SplitDropsOnlyTheFinalEmptyElement)
{
    EXPECT_EQ(split_rows(""), RowsArray{});
    EXPECT_EQ(split_rows("3,-2,1#"), RowsArray{"3,-2,1"});
    EXPECT_EQ(split_rows("1#2#3#4#5#").size(), 5u);
    EXPECT_EQ(split_rows("1#2"), (RowsArray{"1", "2"}));
}

TEST(RunLengthRows, ModuleCountAndMatrix)
{
    EXPECT_EQ(row_module_count("3,-2,1"), 6);
    EXPECT_EQ(row_module_count("-4,3,-2"), 9);
    EXPECT_EQ(row_module_count("x,2"), 2);
    // 2 x 2 from rows summing to 3 modules: the last byte stays 0.
    EXPECT_EQ(rows_to_matrix({"1,-1", "1"}, 2), (std::vector<uint8_t>{1, 0, 1, 0}));
    // Extra modules beyond size x size are dropped.
    EXPECT_EQ(rows_to_matrix({"-1,3", "2"}, 2), (std::vector<uint8_t>{0, 1, 1, 1}));
    EXPECT_TRUE(rows_to_matrix({"1"}, 0).empty());
}
