/*
 * Checks the rules the data-source windows share for range boxes, previews and enabled-field
 * counts, mostly through tables of inputs and expected results run in one loop. The range tests
 * work on plain text and numbers and open no window. The preview tests fill a real QTreeWidget and
 * read back its header and rows, so they cover the layout as well as the arithmetic. One test
 * changes the process locale and the LOCPATH variable and puts both back before it checks its
 * results.
 */
#include "datasource/source_frame.h"

#include "platform/ui/qt_test_env.h"

#include <QByteArray>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace kv::data::windows {
namespace {

TEST(RangeBoxes, StartBoxNeverGoesBelowOne)
{
    struct Case {
        const char* typed;
        int step;
        const char* expected;
    };
    // Text that is no number reads as 0 and so ends at "1", as does an empty box. The step is
    // added before the lower bound is applied: "1" with step -1 gives 0, which becomes "1". A
    // fraction above 1 is kept, so "2.5" stays as typed.
    const Case cases[] = {
        {"0", 0, "1"}, {"-3", 0, "1"}, {"abc", 0, "1"}, {"", 0, "1"}, {"4", 0, "4"},
        {"1", -1, "1"}, {"1", 1, "2"}, {"7", -1, "6"}, {"0.5", 0, "1"}, {"2.5", 0, "2.5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(settle_start(c.typed, c.step), c.expected) << c.typed << " step " << c.step;
}

// A comma locale in force (as a Qt program sets it from the environment) must not
// cut "2.5" to 2 nor turn "+3" or a blank-led number into 0.
TEST(RangeBoxes, NumbersAreReadWithAPointUnderACommaLocale)
{
    // The locale is built into a temporary folder, so the test does not depend on which locales
    // the machine has installed.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string locales = folder.path().toStdString();
    const std::string build = "localedef -i de_DE -f UTF-8 '" + locales + "/de_DE.UTF-8' >/dev/null 2>&1";
    // The exit status is not looked at here; a failed build shows up below, when setlocale returns
    // null.
    std::system(build.c_str());
    const QByteArray kept_path = qgetenv("LOCPATH");
    qputenv("LOCPATH", QByteArray::fromStdString(locales));
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) {
        qputenv("LOCPATH", kept_path);
        FAIL() << "no de_DE locale could be built (the locales package; scripts/install-deps.sh installs it)";
    }
    // The probe shows that the comma locale really governs number formatting. Without it the
    // readings below could pass under a point locale and prove nothing.
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    const double half = read_number("2.5");
    const double signed_three = read_number("+3");
    // Leading blanks are skipped and reading stops at the first character that does not belong to
    // the number, so " \t12.25x" gives 12.25.
    const double blank_led = read_number(" \t12.25x");
    const std::string start = settle_start("2.5", 0);
    // The results are collected first and the locale is reset before they are compared, so a
    // failed check cannot leave the comma locale in force for later tests.
    std::setlocale(LC_NUMERIC, "C");
    qputenv("LOCPATH", kept_path);
    EXPECT_STREQ(probe, "0,5") << "the locale is in force";
    EXPECT_DOUBLE_EQ(half, 2.5);
    EXPECT_DOUBLE_EQ(signed_three, 3);
    EXPECT_DOUBLE_EQ(blank_led, 12.25);
    EXPECT_EQ(start, "2.5");
    // A doubled sign is not a number, and a value too large for a double gives 0 rather than
    // infinity.
    EXPECT_DOUBLE_EQ(read_number("+-1"), 0);
    EXPECT_DOUBLE_EQ(read_number("1e999"), 0);
    EXPECT_DOUBLE_EQ(read_number("-7"), -7);
}

TEST(RangeBoxes, EndBoxIsHeldToItsLimit)
{
    struct Case {
        const char* typed;
        int64_t limit, total;
        int step;
        const char* expected;
    };
    const Case cases[] = {
        {"1", 50, 50, -1, "50"},   // spinning down from 1 gives 0, which becomes the limit
        {"50", 50, 50, 1, "50"},   // past the limit stays at it
        {"-4", 50, 50, 0, "50"},   // a negative number gives the limit
        {"0", 50, 50, 0, "50"},
        {"60", 50, 50, 0, "50"},
        {"12", 50, 50, 0, "12"},
        {"12", 0, 30, 1, "13"},    // no limit yet: the record total holds
        {"31", 0, 30, 0, "30"},
        {"x", 10, 10, 0, "10"},
    };
    // With no step, a value from just above 0 up to the limit passes through unchanged. The limit
    // 0 means that none is set and the total takes its place, which is why "31" with a total of 30
    // gives "30".
    for (const Case& c : cases)
        EXPECT_EQ(settle_end(c.typed, c.limit, c.total, c.step), c.expected) << c.typed;
}

TEST(RangeCheck, CountsOrRefusesAReversedRange)
{
    struct Case {
        int64_t total;
        const char* start;
        const char* end;
        bool refused;
        int64_t count;
    };
    // The count is end - start + 1 with the fraction dropped: 3 to 10 gives 8, and 1.5 to 3 gives
    // 2.5, so 2. "junk" reads as 0 and is not raised to 1 here, so 0 to 3 counts 4.
    const Case cases[] = {
        {50, "3", "10", false, 8}, {50, "7", "5", true, 0}, {50, "5", "5", false, 1},
        {0, "7", "5", false, 0},   // nothing counted: no warning, the label reads 0
        {25, "1", "25", false, 25}, {25, "1.5", "3", false, 2}, {25, "junk", "3", false, 4},
    };
    for (const Case& c : cases) {
        const RangeVerdict v = check_range(c.total, c.start, c.end);
        EXPECT_EQ(v.refused, c.refused) << c.start << "-" << c.end;
        EXPECT_EQ(v.count, c.count) << c.start << "-" << c.end;
    }
}

TEST(Preview, ShowsTwentyRowsAndMarksOnlyRowsLeftOut)
{
    struct Case {
        int64_t total;
        int64_t shown;
        bool ellipsis;
    };
    // A total of -1 is what a failed statement count returns, and it shows as an empty preview.
    const Case cases[] = {{0, 0, false}, {1, 1, false}, {19, 19, false}, {20, 20, false},
                          {21, 20, true}, {25, 20, true}, {-1, 0, false}};
    for (const Case& c : cases) {
        const PreviewShape p = preview_shape(c.total);
        EXPECT_EQ(p.shown, c.shown) << c.total;
        EXPECT_EQ(p.ellipsis, c.ellipsis) << c.total;
    }
}

TEST(Preview, FillsTheListWithTheEllipsisRowLast)
{
    QTreeWidget list;
    std::vector<std::vector<std::string>> rows;
    for (int i = 1; i <= 25; ++i)
        rows.push_back({std::to_string(i), "v" + std::to_string(i)});
    fill_preview(&list, {"a", "b"}, rows, 25);
    // Twenty of the 25 rows plus the ellipsis row make 21. Index 19 is therefore the last real row
    // and index 20 the mark.
    ASSERT_EQ(list.topLevelItemCount(), 21);
    EXPECT_EQ(list.topLevelItem(19)->text(0), "20");
    EXPECT_EQ(list.topLevelItem(20)->text(0), "......");
    EXPECT_EQ(list.headerItem()->text(1), "b");

    // The same list is filled a second time, so a count of 20 also shows that the earlier rows and
    // their ellipsis row are gone.
    rows.resize(20);
    fill_preview(&list, {"a", "b"}, rows, 20);
    EXPECT_EQ(list.topLevelItemCount(), 20);
}

// The bounds at their edges: 200 columns show whole and 201 show 200 and the note; a
// value or title of 200 characters shows whole and one of 201 is cut, counted in
// characters, not bytes.
TEST(Preview, ColumnsAndTextsAreCutOnlyPastTheirBound)
{
    const auto chars = [](int n, const char* c) {
        std::string t;
        for (int i = 0; i < n; ++i)
            t += c;
        return t;
    };
    struct Case {
        size_t columns;
        std::string value;
        int shown_columns;      // columns of the list, the note's included
        std::string note;       // the last column's title when columns are left out
        std::string shown;      // the first value as shown
    };
    // "长" takes three bytes in UTF-8, so 200 of them are 600 bytes and still show whole. The third
    // case puts the cut among mixed widths: 199 "x" and two "长" are 201 characters, of which the
    // first "长" stays. Its 1000 columns show 200 and the note counts the other 800.
    const Case cases[] = {
        {200, chars(200, "长"), 200, "", chars(200, "长")},
        {201, chars(201, "长"), 201, "未显示的列：1", chars(200, "长") + "…"},
        {1000, chars(199, "x") + "长长", 201, "未显示的列：800", chars(199, "x") + "长…"},
        {1, "", 1, "", ""},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.columns) + " columns, " + std::to_string(c.value.size()) + " bytes";
        std::vector<std::string> titles;
        for (size_t i = 0; i < c.columns; ++i)
            titles.push_back(i == 0 ? c.value : "t" + std::to_string(i));
        // Both rows repeat the titles, so the long value stands in the header and in column 0 and
        // one case checks the cut in both places.
        std::vector<std::vector<std::string>> rows(2, titles);
        QTreeWidget list;
        fill_preview(&list, titles, rows, 2);
        ASSERT_EQ(list.columnCount(), c.shown_columns) << what;
        if (!c.note.empty()) {
            EXPECT_EQ(list.headerItem()->text(200).toStdString(), c.note) << what;
        } else {
            // Without a note the last column must still carry the source's own last title, "t199"
            // for 200 columns.
            EXPECT_EQ(list.headerItem()->text(c.shown_columns - 1).toStdString(), titles.back()) << what;
        }
        EXPECT_EQ(list.headerItem()->text(0).toStdString(), c.shown) << what;
        EXPECT_EQ(list.topLevelItem(1)->text(0).toStdString(), c.shown) << what;
    }
}

TEST(EnabledFields, TheStoredEmptyFormCountsAsNone)
{
    DataSourceProps d;
    EXPECT_EQ(enabled_field_count(d), 0);
    d.field_names = {"a", "b"};
    EXPECT_EQ(enabled_field_count(d), 2);
    // A list emptied after use must count as none, just like that of a fresh source.
    d.field_names.clear();
    EXPECT_EQ(enabled_field_count(d), 0);
}

} // namespace
} // namespace kv::data::windows
