// The field-link check after sources are deleted, redefined or lose a field,
// and the fetch of a binding whose column is gone.
#include "data/links.h"

#include "data/counting.h"
#include "data/fetch.h"
#include "document/globals.h"
#include "document/hooks.h"
#include "platform/text/shell_services.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>

namespace kv::data {
namespace {

namespace fs = std::filesystem;

class LinksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_objects.clear();
        g_print_settings = PrintSettings{};
        reset_document_hooks();
        reset_shell_services();
    }
    void TearDown() override
    {
        close_source_connections();
        g_objects.clear();
    }
    static LabelObject source(const std::string& name, int32_t kind, std::vector<std::string> fields,
                              std::vector<int32_t> positions)
    {
        LabelObject o;
        o.name = name;
        o.shape.kind = OBJ_DATA_SOURCE;
        o.shape.data_source.kind = kind;
        o.shape.data_source.field_names = std::move(fields);
        o.shape.data_source.sqlite.field_indexes = positions;
        o.shape.data_source.access.field_indexes = positions;
        return o;
    }
    static LabelObject bound(int32_t kind, const std::string& src, const std::string& field, int32_t position)
    {
        LabelObject o;
        o.name = "o" + std::to_string(g_objects.size() + 1);
        o.shape.kind = kind;
        FieldBinding* b = nullptr;
        switch (kind) {
        case OBJ_TEXT: o.shape.text.content_mode = CONTENT_FIELD; b = &o.shape.text.binding; break;
        case OBJ_PARAGRAPH: o.shape.paragraph.content_mode = CONTENT_FIELD; b = &o.shape.paragraph.binding; break;
        case OBJ_BARCODE: o.shape.barcode.content_mode = CONTENT_FIELD; b = &o.shape.barcode.binding; break;
        case OBJ_2D_BARCODE: o.shape.barcode_2d.content_mode = CONTENT_FIELD; b = &o.shape.barcode_2d.binding; break;
        case OBJ_PICTURE:
            o.shape.picture.source = PIC_FIELD;
            o.shape.picture.source_name = src;
            o.shape.picture.field_name = field;
            o.shape.picture.field_position = position;
            return o;
        }
        b->source_name = src;
        b->field_name = field;
        b->field_position = position;
        return o;
    }
};

TEST_F(LinksTest, LinksFollowTheirFieldOrBreak)
{
    g_objects.push_back(source("db", SRC_SQLITE, {"code", "qty", "name"}, {4, 0, 2}));
    g_objects.push_back(source("lines", SRC_TEXT, {"字段1", "字段2"}, {}));
    g_objects.push_back(bound(OBJ_TEXT, "db", "qty", 9));          // 3: moved to position 0
    g_objects.push_back(bound(OBJ_BARCODE, "db", "name", 1));      // 4: position 2
    g_objects.push_back(bound(OBJ_PARAGRAPH, "db", "Name", 1));    // 5: case differs: the same field
    g_objects.push_back(bound(OBJ_2D_BARCODE, "gone", "qty", 3));  // 6: no such source: broken
    g_objects.push_back(bound(OBJ_PICTURE, "gone", "img", 2));     // 7: back to the embedded image
    g_objects.push_back(bound(OBJ_TEXT, "lines", "字段2", 7));     // 8: a text source's place is its position
    LabelObject fixed = bound(OBJ_TEXT, "gone", "x", 5);            // 9: not in field mode: left alone
    fixed.shape.text.content_mode = CONTENT_SERIAL;
    g_objects.push_back(fixed);
    g_objects.push_back(bound(OBJ_2D_BARCODE, "db", "price", 4));  // 10: the source lacks the field: broken

    std::vector<std::string> shown;
    shell_services().show_error = [&](const std::string& m) { shown.push_back(m); };
    int32_t broken = -1;
    EXPECT_EQ(relink_source_fields(&broken), 1);
    EXPECT_EQ(broken, 3);
    EXPECT_EQ(g_objects[3].shape.text.binding.field_position, 0);
    EXPECT_EQ(g_objects[3].shape.text.content_mode, CONTENT_FIELD);
    EXPECT_EQ(g_objects[4].shape.barcode.binding.field_position, 2);
    EXPECT_EQ(g_objects[5].shape.paragraph.content_mode, CONTENT_FIELD);
    EXPECT_EQ(g_objects[5].shape.paragraph.binding.field_name, "name") << "spelled as the source spells it";
    EXPECT_EQ(g_objects[5].shape.paragraph.binding.field_position, 2);
    EXPECT_EQ(g_objects[6].shape.barcode_2d.content_mode, CONTENT_FIXED);
    EXPECT_EQ(g_objects[6].shape.barcode_2d.binding.source_name, "");
    EXPECT_EQ(g_objects[6].shape.barcode_2d.binding.field_name, "");
    EXPECT_EQ(g_objects[6].shape.barcode_2d.binding.field_position, 3) << "the position is kept";
    EXPECT_EQ(g_objects[7].shape.picture.source, 2);
    EXPECT_EQ(g_objects[7].shape.picture.source_name, "");
    EXPECT_EQ(g_objects[8].shape.text.binding.field_position, 2);
    EXPECT_EQ(g_objects[9].shape.text.binding.source_name, "gone");
    EXPECT_EQ(g_objects[9].shape.text.content_mode, CONTENT_SERIAL);
    EXPECT_EQ(g_objects[10].shape.barcode_2d.content_mode, CONTENT_FIXED);
    // One message names the objects whose source lacks their field; links to a source
    // that is gone break silently.
    EXPECT_EQ(shown, std::vector<std::string>{"以下对象与数据源字段的链接已断开，改用对象自身的内容：\no10 [price]"});
    shown.clear();
    relink_source_fields();
    EXPECT_TRUE(shown.empty()) << "nothing more went";
}

// Names that differ only in case are one field, as the databases take them; the name
// spelled exactly wins.
TEST_F(LinksTest, FieldNamesMatchWhateverTheirCaseTheExactSpellingFirst)
{
    DataSourceProps dbf;
    dbf.kind = SRC_DBF;
    dbf.field_names = {"CODE", "NAME", "Name", "名称"};
    const struct {
        std::string name;
        int32_t place;
    } cases[] = {{"CODE", 1}, {"Code", 1}, {"code", 1}, {"Name", 3}, {"name", 2}, {"NAME", 2},
                 {"名称", 4},  {"CODES", 0}, {"COD", 0}, {"", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(find_source_field(dbf, c.name), c.place) << c.name;
}

TEST_F(LinksTest, ADroppedColumnFailsTheFetchAndTheCheckBreaksIt)
{
    const fs::path dir = fs::temp_directory_path() / ("kvlinks-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string db = (dir / "t.db").string();
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(h, "CREATE TABLE t (code TEXT); INSERT INTO t VALUES ('a'), ('b');", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    sqlite3_close(h);
    // The label still lists the column "old" that the table no longer has.
    LabelObject src = source("db", SRC_SQLITE, {"code", "old"}, {0, 1});
    src.shape.data_source.sqlite.path = db;
    src.shape.data_source.sqlite.table = "t";
    g_objects.push_back(src);
    g_objects.push_back(bound(OBJ_TEXT, "db", "old", 1));
    g_objects.push_back(bound(OBJ_TEXT, "db", "code", 0));
    count_all_source_records();
    prepare_print_run();
    std::vector<std::string> shown;
    shell_services().show_error = [&](const std::string& m) { shown.push_back(m); };
    EXPECT_EQ(fetch_field_value(2, 1, false).status, FetchStatus::failed);
    const FetchResult code = fetch_field_value(3, 2, false);
    EXPECT_EQ(code.status, FetchStatus::ok);
    EXPECT_EQ(code.text, "b");
    EXPECT_EQ(shown, std::vector<std::string>{"连接Sqlite数据库失败！"});

    // The source is defined again with the fields it has; the check breaks the link.
    g_objects[1].shape.data_source.field_names = {"code"};
    g_objects[1].shape.data_source.sqlite.field_indexes = {0};
    int32_t broken = 0;
    relink_source_fields(&broken);
    EXPECT_EQ(broken, 1);
    EXPECT_EQ(g_objects[2].shape.text.content_mode, CONTENT_FIXED);
    fs::remove_all(dir);
}

// A text source's fields are its columns: a name any UI language wrote finds its column.
TEST_F(LinksTest, ATextColumnIsFoundByItsNameInEveryUiLanguageOrByItsNumber)
{
    document_hooks().ui_text_in_every_language = [](const std::string& text) {
        return text == "字段" ? std::vector<std::string>{"字段", "欄位", "Field"} : std::vector<std::string>{text};
    };
    DataSourceProps english;
    english.kind = SRC_TEXT;
    english.field_names = {"Field 1", "Field 2", "Field 3"};
    DataSourceProps table = english;
    table.kind = SRC_SQLITE;
    const struct {
        std::string name;
        int32_t column;  // text_field_column
        int32_t place;   // find_source_field on the English text source
        int32_t table_place;
    } cases[] = {
        {"字段 2", 2, 2, 0}, {"字段2", 2, 2, 0},    {"欄位 3", 3, 3, 0},    {"Field 1", 1, 1, 1},
        {"Field1", 1, 1, 0}, {"3", 3, 3, 0},        {"字段 4", 4, 0, 0},    {"字段 0", 0, 0, 0},
        {"字段", 0, 0, 0},   {"Spalte 2", 0, 0, 0}, {"", 0, 0, 0},          {"字段 99999999999", 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text_field_column(c.name), c.column);
        EXPECT_EQ(find_source_field(english, c.name), c.place);
        EXPECT_EQ(find_source_field(table, c.name), c.table_place);
    }

    // Relinked, a link written in another language keeps its column.
    LabelObject src = source("lines", SRC_TEXT, english.field_names, {});
    g_objects.push_back(src);
    g_objects.push_back(bound(OBJ_TEXT, "lines", "字段 2", 9));
    g_print_settings.quantity.from_field = 1;
    g_print_settings.quantity.source_name = "lines";
    g_print_settings.quantity.field_name = "字段 3";
    int32_t broken = -1;
    relink_source_fields(&broken);
    EXPECT_EQ(broken, 0);
    EXPECT_EQ(g_objects[2].shape.text.content_mode, CONTENT_FIELD);
    EXPECT_EQ(g_objects[2].shape.text.binding.field_position, 2);
    EXPECT_EQ(g_print_settings.quantity.from_field, 1);
    EXPECT_EQ(g_print_settings.quantity.field_position, 3);
}

// The print settings' quantity field follows its source like an object's link.
TEST_F(LinksTest, TheQuantityFieldFollowsItsFieldByNameOrGoesBackToFixedCopiesWithAMessage)
{
    std::vector<std::string> shown;
    shell_services().show_error = [&](const std::string& m) { shown.push_back(m); };
    // Once a SQLite table with qty as its second column, now a sheet with qty third.
    LabelObject sheet = source("db", SRC_EXCEL, {"code", "price", "qty"}, {});
    sheet.shape.data_source.excel.field_indexes = {1, 2, 3};
    g_objects.push_back(sheet);
    PrintQuantity& q = g_print_settings.quantity;
    q.from_field = 1;
    q.copies = 4;
    q.source_name = "db";
    q.field_name = "qty";
    q.field_position = 1;
    relink_source_fields();
    EXPECT_EQ(q.from_field, 1);
    EXPECT_EQ(q.field_name, "qty");
    EXPECT_EQ(q.field_position, 3);
    EXPECT_TRUE(shown.empty());

    // Defined again without the field: fixed copies, and the user is told.
    g_objects[1].shape.data_source.field_names = {"code", "price"};
    g_objects[1].shape.data_source.excel.field_indexes = {1, 2};
    relink_source_fields();
    EXPECT_EQ(q.from_field, 0);
    EXPECT_EQ(q.copies, 1);
    EXPECT_EQ(q.source_name, "");
    EXPECT_EQ(q.field_name, "");
    EXPECT_EQ(shown, std::vector<std::string>{"以下对象与数据源字段的链接已断开，改用对象自身的内容：\n打印设置中的打印数量 [qty]"});
    // Copies not from a field: nothing to follow, nothing said.
    shown.clear();
    relink_source_fields();
    EXPECT_TRUE(shown.empty());
}

} // namespace
} // namespace kv::data
