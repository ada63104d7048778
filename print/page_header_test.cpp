/*
 * Checks the header merge step by step on objects put straight into g_header_objects, and as a
 * whole on label files written to a temporary folder. The fixture aims the print settings at
 * head.kvd beside the label path and collects shown errors in a list. Tests then fill g_objects,
 * merge, and look at names, bindings, the first index and what remains after removal. All of this
 * state is global, so it is reset before each test and again between the cases of a table.
 */
#include "print/page_header.h"

#include "document/globals.h"
#include "document/hooks.h"
#include "platform/text/shell_services.h"
#include "document/label_document.h"
#include "document/label_format.h"
#include "document/password.h"
#include "print/engine/print_engine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace kv {
namespace {

namespace fs = std::filesystem;

// The corners default to the origin, which will do where only names or counts matter.
LabelObject object(const std::string& name, int32_t kind, PointF a = {}, PointF b = {})
{
    LabelObject o;
    o.name = name;
    o.shape.kind = kind;
    o.shape.corners = {a, b};
    return o;
}

// The content mode must be set too: renumbering looks at the source name only when the content is
// bound to a field.
LabelObject text_bound_to(const std::string& name, const std::string& source)
{
    LabelObject o = object(name, OBJ_TEXT, {0, 0}, {100, 100});
    o.shape.text.content_mode = CONTENT_FIELD;
    o.shape.text.binding.source_name = source;
    return o;
}

// The errors list holds the messages in the order shown, so comparing it whole also catches an
// extra one.
struct PageHeaderFixture : ::testing::Test {
    fs::path dir;
    std::vector<std::string> errors;
    void SetUp() override
    {
        // The resets come first because they would undo the hook and the settings made below.
        reset_document_globals();
        reset_document_hooks();
        reset_shell_services();
        reset_page_header_state();
        shell_services().show_error = [this](const std::string& text) { errors.push_back(text); };
        // The process id and the test name keep parallel runs apart; remove_all clears what an
        // aborted run with the same id may have left.
        dir = fs::temp_directory_path() / ("kv_header_" + std::to_string(::getpid()) + "_"
                                           + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        // a.kvd is never written: only its folder matters, as the place where the relative header
        // path starts.
        g_label_path = (dir / "a.kvd").string();
        g_print_settings.page_header_on = 1;
        g_print_settings.page_header.header_kind = 2;
        g_print_settings.page_header.file_path = "head";
    }
    // A case of a table starts where SetUp left the first: the file header "head" of a.kvd.
    void start_case()
    {
        // The hooks are left alone here, so the error collector from SetUp goes on working.
        reset_document_globals();
        g_label_path = (dir / "a.kvd").string();
        g_print_settings.page_header_on = 1;
        g_print_settings.page_header.header_kind = 2;
        g_print_settings.page_header.file_path = "head";
        reset_page_header_state();
        errors.clear();
    }
    void TearDown() override
    {
        fs::remove_all(dir);
        reset_document_hooks();
        // The error hook captures this fixture and must not outlive it.
        reset_shell_services();
        reset_page_header_state();
    }
    // Returns the file as bytes, so that a test can damage a copy before writing it.
    static Bytes header_file(const std::vector<LabelObject>& objects)
    {
        LabelContent c;
        for (const LabelObject& o : objects)
            c.objects.push_back(o);
        return build_label_file(c, "", "");
    }
    void write(const std::string& name, const Bytes& bytes)
    {
        // Binary mode, since text mode changes line-end bytes on some platforms.
        std::ofstream out(dir / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    void label_objects(const std::vector<LabelObject>& objects)
    {
        for (const LabelObject& o : objects)
            g_objects.push_back(o);
    }
    // Runs to the end of the list, so starting at header_objects_start() gives the merged names
    // alone while the copies are last.
    std::vector<std::string> names_from(int32_t first) const
    {
        std::vector<std::string> out;
        for (int32_t i = first; i <= g_objects.size(); ++i)
            out.push_back(g_objects[i].name);
        return out;
    }
};

TEST_F(PageHeaderFixture, MergedObjectsGetFreshNamesAndFollowTheirSource)
{
    // The largest numbers in use are 5 for texts, 1 for data sources and 3 for barcodes; there is
    // no rectangle.
    label_objects({object("Ｔ文字1", OBJ_TEXT), object("Ｔ文字2", OBJ_TEXT), object("Ｔ文字5", OBJ_TEXT),
                   object("＠数据源1", OBJ_DATA_SOURCE), object("＃条码3", OBJ_BARCODE)});
    // The bound text stands before its source in the file, so its binding can follow only if the
    // sources are renamed in a pass of their own.
    write("head.kvd", header_file({text_bound_to("Ｔ文字1", "＠数据源1"), object("＠数据源1", OBJ_DATA_SOURCE),
                                   object("＃条码1", OBJ_BARCODE), object("□矩形2", OBJ_RECTANGLE)}));
    merge_page_header_file();
    ASSERT_TRUE(errors.empty());
    EXPECT_EQ(header_objects_start(), 6);
    // 1 + 5 = 6 for the text, 1 + 1 = 2 for the source and 1 + 3 = 4 for the barcode; the
    // rectangle keeps 2, as 0 is added. The order of the file is kept.
    EXPECT_EQ(names_from(6), (std::vector<std::string>{"Ｔ文字6", "＠数据源2", "＃条码4", "□矩形2"}));
    EXPECT_EQ(g_objects[6].shape.text.binding.source_name, "＠数据源2");
    for (int32_t i = 6; i <= 9; ++i)
        EXPECT_EQ(g_objects[i].shape.alias, g_objects[i].name);

    g_print_engine.reset_print_state();  // no hook: remove directly
    remove_header_objects();
    EXPECT_EQ(g_objects.size(), 5);
    EXPECT_EQ(header_objects_start(), 0);
}

TEST_F(PageHeaderFixture, RenumberingNeverTakesALabelName)
{
    struct Case {
        const char* what;
        std::vector<LabelObject> label;
        std::vector<LabelObject> header;
        std::vector<std::string> expected;
        std::string expected_binding;  // of the first header object, when bound
    };
    const std::vector<Case> cases = {
        {"tables and lines shift past the label's numbers",
         {object("≡表格1", OBJ_TABLE), object("≡表格4", OBJ_TABLE), object("＼直线9", OBJ_LINE)},
         {object("≡表格1", OBJ_TABLE), object("＼直线2", OBJ_LINE)},
         {"≡表格5", "＼直线11"}, ""},
        {"a name with no number lands past the label's largest",
         {object("Ｔ文字5", OBJ_TEXT)},
         {object("title", OBJ_TEXT), object("other", OBJ_TEXT)},
         {"Ｔ文字6", "Ｔ文字7"}, ""},
        {"a source the header lacks names none of the label's",
         {object("＠数据源1", OBJ_DATA_SOURCE), object("＠数据源2", OBJ_DATA_SOURCE)},
         {text_bound_to("Ｔ文字1", "＠数据源1")},
         {"Ｔ文字1"}, "＠数据源3"},
        {"a label name taken by the shifted number is skipped",
         {object("＃条码2", OBJ_BARCODE), object("＃条码3", OBJ_TEXT)},
         {object("＃条码1", OBJ_BARCODE)},
         {"＃条码4"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_document_globals();
        reset_page_header_state();
        label_objects(c.label);
        // Filled directly and not from a file, so that a failure here points at the renumbering
        // alone.
        for (const LabelObject& o : c.header)
            g_header_objects.push_back(o);
        renumber_header_objects();
        std::vector<std::string> got;
        for (const LabelObject& o : g_header_objects)
            got.push_back(o.name);
        EXPECT_EQ(got, c.expected);
        if (!c.expected_binding.empty()) {
            EXPECT_EQ(g_header_objects[1].shape.text.binding.source_name, c.expected_binding);
        }
    }
}

TEST_F(PageHeaderFixture, MeasureMovesTheBoxToTheOrigin)
{
    // Corners and points start out equal, so the checks below can tell which of the two moved.
    LabelObject polygon = object("☆多边形1", OBJ_POLYGON, {600, 400}, {700, 500});
    polygon.shape.polygon.points = {{600, 400}, {700, 500}};
    g_header_objects.push_back(object("□矩形1", OBJ_RECTANGLE, {500, 300}, {2500, 1300}));
    g_header_objects.push_back(object("＼直线1", OBJ_LINE, {800, 1500}, {1800, 1500}));
    // Lies outside the box of the others: if it counted, left and top would be 0 and the width
    // 2500.
    g_header_objects.push_back(object("＠数据源1", OBJ_DATA_SOURCE, {0, 0}, {100, 100}));
    g_header_objects.push_back(polygon);
    measure_header_objects();
    // Left 500, top 300 and right 2500 come from the rectangle, bottom 1500 from the line; the
    // polygon lies inside.
    EXPECT_EQ(g_header_width, 2000.0f);
    EXPECT_EQ(g_header_height, 1200.0f);
    EXPECT_EQ(g_header_objects[1].shape.corners[1].x, 2000.0f);
    EXPECT_EQ(g_header_objects[2].shape.corners[0].x, 300.0f);
    EXPECT_EQ(g_header_objects[2].shape.corners[0].y, 1200.0f);
    // Not measured, yet moved: 0 - 500 = -500 and 100 - 300 = -200.
    EXPECT_EQ(g_header_objects[3].shape.corners[0].x, -500.0f);
    EXPECT_EQ(g_header_objects[3].shape.corners[1].y, -200.0f);
    // A polygon moves its points and keeps its corners.
    EXPECT_EQ(g_header_objects[4].shape.corners[0].x, 600.0f);
    EXPECT_EQ(g_header_objects[4].shape.polygon.points[0].x, 100.0f);
    EXPECT_EQ(g_header_objects[4].shape.polygon.points[0].y, 100.0f);

    // Only a data source: nothing measured or moved.
    reset_page_header_state();
    // An arbitrary value that has to survive, since the early return must not touch the old size.
    g_header_width = 7.0f;
    g_header_objects.push_back(object("＠数据源1", OBJ_DATA_SOURCE, {50, 50}, {100, 100}));
    measure_header_objects();
    EXPECT_EQ(g_header_width, 7.0f);
    EXPECT_EQ(g_header_objects[1].shape.corners[0].x, 50.0f);
}

TEST_F(PageHeaderFixture, BadFilesAreRefusedAndMergeNothing)
{
    const Bytes good = header_file({object("first", OBJ_RECTANGLE, {0, 0}, {10, 10}),
                                    object("□矩形2", OBJ_RECTANGLE, {0, 0}, {10, 10})});
    // The object count stands right after the page setup; find it by the first name.
    const std::string first_name = "first";
    const auto at = std::search(good.begin(), good.end(), first_name.begin(), first_name.end());
    ASSERT_NE(at, good.end());
    // The count is expected eight bytes ahead of the name. The assert on 2, the number of objects
    // written, stops the test if the layout changes, before the copies are damaged at wrong
    // places.
    const size_t count_offset = size_t(at - good.begin()) - 8;
    ASSERT_EQ(good[count_offset], 2);

    // A newer version is read as ours, but a body that does not read whole is still refused.
    Bytes newer_cut(good.begin(), good.begin() + std::ptrdiff_t(count_offset + 20));
    // With the last four bytes put back, only the body is short. This copy differs from the plain
    // cut below in its version alone.
    newer_cut.insert(newer_cut.end(), good.end() - 4, good.end());
    const float nine = 9.0f;
    // The version is a float at byte 7; memcpy writes it there without needing alignment.
    std::memcpy(newer_cut.data() + 7, &nine, 4);
    Bytes huge = good;
    // The largest int32_t, against a file that holds two objects: the count cannot be met by the
    // bytes present.
    const int32_t many = 0x7fffffff;
    std::memcpy(huge.data() + count_offset, &many, 4);
    Bytes cut(good.begin(), good.begin() + std::ptrdiff_t(count_offset + 20));
    cut.insert(cut.end(), good.end() - 4, good.end());  // the trailer kept
    // One byte less is enough to spoil the four-byte trailer.
    Bytes no_trailer(good.begin(), good.end() - 1);
    Bytes not_a_label = good;
    not_a_label[0] = 'X';

    struct Case {
        const char* what;
        const Bytes* bytes;  // nullptr: no file at all, or a sparse one of sparse_size bytes
        std::string message;
        uintmax_t sparse_size = 0;
    };
    const std::string refused = "页眉文件打开失败！";
    const std::string damaged = refused + "\n标签文件已损坏：" + (dir / "head.kvd").string();
    // The first four cases share the damaged-file message; the others put a cause of their own
    // under the same headline.
    const Case cases[] = {{"newer version, cut", &newer_cut, damaged},
                          {"huge object count", &huge, damaged},
                          {"cut with its trailer", &cut, damaged},
                          {"no trailer", &no_trailer, damaged},
                          {"wrong magic", &not_a_label, refused + "\n不是 Korvell 标签文件：" + (dir / "head.kvd").string()},
                          {"missing", nullptr, refused + "\n文件不存在：" + (dir / "head.kvd").string()},
                          {"past the size bound", nullptr,
                           refused + "\n标签文件太大，无法打开（超过 256 MB）：" + (dir / "head.kvd").string(),
                           MAX_LABEL_FILE_SIZE + 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start_case();
        // An earlier header loaded fine: it must not stand in for the bad one.
        write("head.kvd", good);
        // A full round with the good file leaves g_header_objects filled, because the removal
        // empties only g_objects.
        merge_page_header_file();
        remove_header_objects();
        fs::remove(dir / "head.kvd");
        if (c.bytes != nullptr)
            write("head.kvd", *c.bytes);
        if (c.sparse_size != 0) {
            write("head.kvd", Bytes{});
            // Grown to one byte past the bound by resizing, so the test need not write that much
            // data.
            fs::resize_file(dir / "head.kvd", c.sparse_size);
        }
        label_objects({object("Ｔ文字1", OBJ_TEXT)});
        const OneBased<LabelObject> before = g_objects;
        merge_page_header_file();
        EXPECT_EQ(errors, std::vector<std::string>{c.message});
        EXPECT_EQ(g_objects, before);
        // One label object plus one: the index is set although nothing was merged, and the removal
        // that follows must not erase the label's object.
        EXPECT_EQ(header_objects_start(), 2);
        remove_header_objects();
        EXPECT_EQ(g_objects, before);
    }
}

// A header saved by a newer version, laid out as ours, loads without a word.
TEST_F(PageHeaderFixture, NewerVersionHeaderThatReadsWholeIsMerged)
{
    for (const float version : {8.5f, 9.0f, 100.0f}) {
        SCOPED_TRACE(version);
        start_case();
        LabelObject text = object("标题", OBJ_TEXT, {100, 200}, {900, 600});
        text.shape.text.text = "HEAD";
        Bytes newer = header_file({object("框", OBJ_RECTANGLE, {0, 0}, {1000, 800}), text});
        // Only the version number changes and the rest of the file stays whole, so a refusal could
        // come from the number alone.
        std::memcpy(newer.data() + 7, &version, 4);
        write("head.kvd", newer);
        label_objects({object("Ｔ文字1", OBJ_TEXT)});
        merge_page_header_file();
        EXPECT_EQ(errors, std::vector<std::string>{});
        ASSERT_EQ(header_objects_start(), 2);
        ASSERT_EQ(g_objects.size(), 3);
        EXPECT_EQ(g_objects[2].shape.kind, OBJ_RECTANGLE);
        EXPECT_EQ(g_objects[3].shape.kind, OBJ_TEXT);
        // The text is the second object, so finding its content shows that the body was read
        // beyond the first.
        EXPECT_EQ(g_objects[3].shape.text.text, "HEAD");
        remove_header_objects();
        EXPECT_EQ(g_objects.size(), 1);
    }
}

TEST_F(PageHeaderFixture, PasswordProtectedHeaderAsksThreeTimes)
{
    // The cost is shared by the whole process, so it is put back at the end for the tests that
    // follow.
    set_password_hash_cost(1, 8192);
    const std::string hash = *make_password_hash("secret");
    LabelContent c;
    c.objects.push_back(object("□矩形1", OBJ_RECTANGLE, {0, 0}, {10, 10}));
    write("head.kvd", build_label_file(c, encode_label_password(Bytes(hash.begin(), hash.end())), ""));
    struct Case {
        std::vector<std::optional<std::string>> answers;
        bool merged;
        size_t asked;
    };
    // The last list has the right password in fourth place: one question too many would merge the
    // header and fail the case. The empty optional is a prompt without an answer, which must end
    // the asking at once.
    const Case cases[] = {
        {{"wrong", "secret"}, true, 2},
        {{"a", "b", "secret"}, true, 3},
        {{std::nullopt}, false, 1},
        {{"a", "b", "c", "secret"}, false, 3},
    };
    for (const Case& k : cases) {
        // The print settings stay as SetUp made them, since they name the header file; only what a
        // merge leaves behind is cleared.
        reset_page_header_state();
        while (g_objects.size() > 0)
            g_objects.erase(1);
        errors.clear();
        size_t asked = 0;
        // Counts the questions and picks the answers with the same index, so a list must be at
        // least as long as the number of questions.
        document_hooks().ask_password = [&](const std::string&) { return k.answers[asked++]; };
        merge_page_header_file();
        EXPECT_EQ(asked, k.asked);
        EXPECT_EQ(g_objects.size(), k.merged ? 1 : 0);
        // The expected text lacks the header headline: it comes from the password step, as the
        // load adds nothing of its own when that is refused.
        EXPECT_EQ(errors, k.merged ? std::vector<std::string>{} : std::vector<std::string>{"文件打开失败！"});
    }
    reset_password_hash_cost();
}

TEST_F(PageHeaderFixture, PathsAndKinds)
{
    g_label_path = "/labels/a.kvd";
    // The header path starts from the label's folder, not from the label file, and backslashes
    // become forward slashes.
    EXPECT_EQ(header_file_path("head"), "/labels/head.kvd");
    EXPECT_EQ(header_file_path("aaa\\data.kvd"), "/labels/aaa/data.kvd");
    // An absolute path is kept as it is, and an ending in capitals does not count as .kvd.
    EXPECT_EQ(header_file_path("/hdr/HEAD.KVD"), "/hdr/HEAD.KVD.kvd");
    g_label_path.clear();
    EXPECT_EQ(header_file_path("head"), "head.kvd");

    // Header off, or another kind: nothing happens, not even a load.
    g_label_path = (dir / "a.kvd").string();
    write("head.kvd", header_file({object("□矩形1", OBJ_RECTANGLE)}));
    // The file is present and whole, so an empty g_header_objects shows that it was not read. The
    // index stays 0 here, unlike after a failed load.
    for (int kind : {0, 1}) {
        g_print_settings.page_header.header_kind = kind;
        merge_page_header_file();
        EXPECT_EQ(header_objects_start(), 0);
        EXPECT_EQ(g_header_objects.size(), 0);
    }
    g_print_settings.page_header.header_kind = 2;
    g_print_settings.page_header_on = 0;
    merge_page_header_file();
    EXPECT_EQ(header_objects_start(), 0);

    // An empty header file: the index is still set past the label.
    g_print_settings.page_header_on = 1;
    // Two label objects put the index at 3, with a count of 0 behind it.
    write("head.kvd", header_file({}));
    label_objects({object("Ｔ文字1", OBJ_TEXT), object("Ｔ文字2", OBJ_TEXT)});
    merge_page_header_file();
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(header_objects_start(), 3);
    EXPECT_EQ(g_objects.size(), 2);
}

} // namespace
} // namespace kv
