/*
 * Runs the print entry against the real PrintEngine with the windows, driver and data services
 * replaced by recorders. The fixture resets the document globals, engine and service slots, then
 * fills the slots with lambdas that append to a call list, while a message hook collects the shown
 * texts. Tests change the globals, start a run and compare messages, call order and engine fields.
 * Table-driven tests call SetUp again for each case, so that one case's objects and settings do
 * not reach the next.
 */
#include "print/print_entry.h"

#include "document/globals.h"
#include "document/hooks.h"
#include "print/page_header.h"
#include "print/engine/print_engine.h"
#include "platform/ui/messages.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

LabelObject object(const std::string& name, int32_t kind)
{
    LabelObject o;
    o.name = name;
    o.shape.kind = kind;
    return o;
}

// The field list starts with an empty entry, which puts "qty" at index 1; the entry reads a field
// position of 0 as missing.
LabelObject source(const std::string& name, int32_t records)
{
    LabelObject o = object(name, OBJ_DATA_SOURCE);
    o.shape.data_source.record_count = records;
    o.shape.data_source.field_names = {"", "qty"};
    return o;
}

// An empty src still makes a bound object, since the content mode decides that and not the name.
LabelObject text_bound_to(const std::string& name, const std::string& src)
{
    LabelObject o = object(name, OBJ_TEXT);
    o.shape.text.content_mode = CONTENT_FIELD;
    o.shape.text.binding.source_name = src;
    return o;
}

// Records what the entry hands on: messages, the engine's job, and which way the
// run went.
struct EntryFixture : ::testing::Test {
    // Message texts in the order shown, after translation and joining.
    std::vector<std::string> messages;
    // Order matters here: the routing test compares the whole list, not just which calls occurred.
    std::vector<std::string> calls;
    int32_t printers = 1;
    // What the total_print_quantity slot returns; a value below 1 makes the entry refuse a field
    // quantity.
    int32_t quantity_total = 5;
    // Runs before each test through gtest and again inside the loops, so it also restores the
    // fixture's own members and not just the globals.
    void SetUp() override
    {
        messages.clear();
        calls.clear();
        printers = 1;
        quantity_total = 5;
        reset_document_globals();
        reset_document_hooks();
        reset_page_header_state();
        g_print_engine = PrintEngine();
        // Answers OK at once, so a run that shows a message goes on without waiting for a user.
        ui::set_message_hook([this](const ui::MessageRequest& r) {
            messages.push_back(r.text);
            return ui::ANSWER_OK;
        });
        PrintEntryServices& s = print_entry_services();
        // Empties all slots before filling some. find_source_object and count_bound_objects stay
        // unset, so these tests go through the entry's own scans of g_objects.
        s = PrintEntryServices();
        s.count_all_source_records = [this]() { calls.push_back("count"); };
        s.prepare_print_run = [this]() { calls.push_back("prepare"); };
        s.installed_printer_count = [this]() { return printers; };
        s.open_preview_window = [this]() { calls.push_back("preview"); };
        s.open_page_range_window = [this]() { calls.push_back("page range"); };
        s.print_pages = [this](const std::vector<int32_t>& pages, int32_t filter) {
            calls.push_back("print " + std::to_string(pages.size()) + "/" + std::to_string(filter));
        };
        s.open_print_settings_window = [this]() { calls.push_back("settings"); };
        print_engine_services() = PrintEngineServices();
        print_engine_services().total_print_quantity = [this]() { return quantity_total; };
        // The engine closes its source connections when its print state is reset, so "reset" in
        // the call list marks a reset.
        print_engine_services().close_source_connections = [this]() { calls.push_back("reset"); };

        // A sheet of 3 x 8 labels of 60 x 30 mm.
        PrintSettings& ps = g_print_settings;
        // Three columns of 60 take 180 of 210 and eight rows of 30 take 240 of 297, so 24 labels
        // fit and the default 10 need one page.
        ps.paper_width = 210;
        ps.paper_height = 297;
        ps.columns = 3;
        ps.rows = 8;
        ps.label_quantity = 10;
        ps.quantity.copies = 1;
        g_page_setup.width = 60;
        g_page_setup.height = 30;
    }
    void TearDown() override
    {
        // The hook and the slots hold lambdas that capture this fixture, so they must be dropped
        // before it is destroyed.
        ui::set_message_hook(nullptr);
        print_entry_services() = PrintEntryServices();
        print_engine_services() = PrintEngineServices();
    }
};

TEST_F(EntryFixture, RefusalsStopBeforeAnyRun)
{
    struct Case {
        const char* what;
        std::function<void()> setup;
        std::string message;
        // True for the layout refusals, which offer the settings window because these runs use the
        // default RunStart.
        bool opens_settings;
    };
    const std::vector<Case> cases = {
        {"label printer, landscape, page numbers",
         []() {
             g_print_settings.printer_kind = 1;
             g_print_settings.landscape = 1;
             g_print_settings.page_numbers_on = 1;
         },
         "不支持标签横向的<页眉、页码>打印！", false},
        {"shared header source, header off",
         []() {
             // The header is left off on purpose: the exclusive-source rule applies as soon as the
             // header kind is an object.
             g_print_settings.page_header.header_kind = 1;
             g_print_settings.page_header.object_name = "Ｔ文字1";
             g_objects.push_back(text_bound_to("Ｔ文字1", "＠数据源1"));
             g_objects.push_back(text_bound_to("Ｔ文字2", "＠数据源1"));
         },
         "页眉图形“Ｔ文字1”连接的数据源不能被其他图形连接，请设置为独享！", false},
        {"bound label without a source",
         []() { g_objects.push_back(text_bound_to("Ｔ文字1", "＠数据源1")); }, "打印数量无效！", false},
        {"the only source has no record",
         []() {
             // A counted source with 0 records makes printable_record_count return -1 and gives
             // the warning; the case above has no source object at all, gets 0 and ends in the
             // invalid quantity message.
             g_objects.push_back(source("＠数据源1", 0));
             g_objects.push_back(text_bound_to("Ｔ文字1", "＠数据源1"));
         },
         "连接的数据源可打印记录数为0，请检查数据源是否连接正常！", false},
        {"quantity source missing",
         []() {
             // The 4 records of the existing source get the run past the record count, so that the
             // refusal comes from the lookup of the missing quantity source.
             g_print_settings.quantity.from_field = 1;
             g_print_settings.quantity.source_name = "＠数据源9";
             g_print_settings.quantity.field_name = "qty";
             g_objects.push_back(source("＠数据源1", 4));
         },
         "数据源丢失，请检查！", false},
        {"quantity field missing",
         []() {
             // Here the source is found, and the refusal comes from the field name, which is not
             // in its list.
             g_print_settings.quantity.from_field = 1;
             g_print_settings.quantity.source_name = "＠数据源1";
             g_print_settings.quantity.field_name = "gone";
             g_objects.push_back(source("＠数据源1", 4));
         },
         "数据源丢失，请检查！", false},
        {"paper smaller than a label",
         []() { g_page_setup.width = 300; }, "纸张页面尺寸小于标签尺寸！", true},
        {"negative gap", []() { g_print_settings.horizontal_gap = -1; }, "纸张页面尺寸小于标签尺寸！", true},
        {"margin wider than the paper",
         []() { g_print_settings.left_margin = 200; }, "纸张页面尺寸小于标签尺寸！", true},
        {"label quantity below 0", []() { g_print_settings.label_quantity = -3; }, "打印数量无效！", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        c.setup();
        start_print_or_preview(1, 0);
        // Compares the whole list, so a second message after the refusal would fail too.
        EXPECT_EQ(messages, std::vector<std::string>{c.message});
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "prepare"), 0);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "settings"), c.opens_settings ? 1 : 0);
        // The recorder writes the number of pages and the filter, so "print 0/0" is the driver
        // call with an empty page list and filter 0.
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "print 0/0"), 0);
    }
}

// The warning keeps its first line and names, after it, each source that gave no
// records and why, as the data layer said it.
TEST_F(EntryFixture, NoRecordsWarningNamesTheSourceAndTheCause)
{
    g_objects.push_back(source("＠数据源1", 0));
    g_objects.push_back(text_bound_to("Ｔ文字1", "＠数据源1"));
    // Stands in for the data layer's explanation; the entry adds it after a line break and leaves
    // its text unchanged.
    print_entry_services().source_count_failures = []() {
        return std::string("数据源“＠数据源1”：文件不存在：/labels/gone.csv");
    };
    start_print_or_preview(1, 0);
    EXPECT_EQ(messages, std::vector<std::string>{"连接的数据源可打印记录数为0，请检查数据源是否连接正常！\n"
                                                 "数据源“＠数据源1”：文件不存在：/labels/gone.csv"});
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "print 0/0"), 0);
}

TEST_F(EntryFixture, QuantityFieldThatSumsBelowOneIsRefused)
{
    g_print_settings.quantity.from_field = 1;
    g_print_settings.quantity.source_name = "＠数据源1";
    g_print_settings.quantity.field_name = "qty";
    g_objects.push_back(source("＠数据源1", 4));
    // quantity_source_failure is unset, so there is no cause to show and the general message about
    // the field appears.
    quantity_total = -1;  // the source cannot be reached
    start_print_or_preview(1, 0);
    EXPECT_EQ(messages, std::vector<std::string>{"所选字段的数量总和小于0或溢出！请确认字段类型是否为数值型！"});
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "prepare"), 0);

    messages.clear();
    quantity_total = 12;
    start_print_or_preview(1, 0);
    EXPECT_TRUE(messages.empty());
    // The field total of 12 lets the run pass, but the record quantity comes from the source's 4
    // records.
    EXPECT_EQ(g_print_engine.record_quantity, 4);
}

TEST_F(EntryFixture, TheLargestSourceCountIsTheQuantityInEitherOrder)
{
    // Trying both orders shows that the largest count is taken, rather than the first or the last.
    for (const bool larger_first : {false, true}) {
        SCOPED_TRACE(larger_first);
        SetUp();
        g_objects.push_back(source("＠数据源1", larger_first ? 25 : 10));
        g_objects.push_back(source("＠数据源2", larger_first ? 10 : 25));
        g_objects.push_back(text_bound_to("Ｔ文字1", "＠数据源1"));
        g_objects.push_back(text_bound_to("Ｔ文字2", "＠数据源2"));
        start_print_or_preview(1, 0);
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(g_print_engine.record_quantity, 25);
        // 25 labels on a sheet of 24 spill over to a second page.
        EXPECT_EQ(g_print_engine.page_count, 2);
    }

    // A one-object header's own source feeds the header, not the count.
    g_print_settings.page_header_on = 1;
    g_print_settings.page_header.header_kind = 1;
    g_print_settings.page_header.object_name = "Ｔ文字1";
    // The last round left source 1 with 25 records and source 2 with 10. The header object is
    // bound to source 1, so its 25 is skipped and 10 remains.
    EXPECT_EQ(printable_record_count(), 10);

    // The quantity field's source counts for the labels, even the header's own.
    g_print_settings.quantity.from_field = 1;
    g_print_settings.quantity.source_name = "＠数据源1";
    // Source 1 is still skipped as the header's, but comes back through the quantity field, so the
    // counts are 10 and 25.
    EXPECT_EQ(printable_record_count(), 25);
}

TEST_F(EntryFixture, RoutesToPreviewPageRangeOrPrint)
{
    struct Case {
        int32_t print, ask;
        int32_t printers;
        std::vector<std::string> calls;
        std::vector<std::string> messages;
    };
    // Preview ignores the page-range request and shows one reset, since closing its window is not
    // simulated. The print cases end with a second reset, even the one without a printer, which
    // has already been prepared.
    const Case cases[] = {
        {0, 1, 1, {"count", "reset", "prepare", "preview"}, {}},
        {1, 1, 1, {"count", "reset", "prepare", "page range", "reset"}, {}},
        {1, 0, 1, {"count", "reset", "prepare", "print 0/0", "reset"}, {}},
        {1, 0, 0, {"count", "reset", "prepare", "reset"}, {"没有发现安装打印机，无法打印！"}},
    };
    for (const Case& c : cases) {
        SetUp();
        printers = c.printers;
        start_print_or_preview(c.print, c.ask);
        EXPECT_EQ(calls, c.calls) << c.print << c.ask << c.printers;
        EXPECT_EQ(messages, c.messages);
    }
}

TEST_F(EntryFixture, LabelPrinterStripAndColumns)
{
    struct Case {
        const char* what;
        int32_t kind, landscape, stored_columns;
        float paper_width, paper_height;
        // The stored setting after the run, which can differ from the column count the job used.
        int32_t columns_after;
    };
    // Engine sizes are ten times the settings. Three columns of 50 with two gaps of 2 make 154, so
    // 1540; in landscape two labels of height 30 and one gap make 62, so 620, and the width of 50
    // becomes the 500.
    const Case cases[] = {
        {"3 columns of 50 mm with a 2 mm gap", 1, 0, 3, 1540, 300, 3},
        {"0 columns used as 1 but kept", 1, 0, 0, 500, 300, 0},
        {"the file trailer value is no count", 1, 0, 1586898, 500, 300, 1},
        {"landscape turns the strip", 1, 1, 2, 620, 500, 2},
        {"a sheet printer has one column", 0, 0, 4, 2100, 2970, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        g_page_setup.width = 50;
        g_page_setup.height = 30;
        g_print_settings.printer_kind = c.kind;
        g_print_settings.landscape = c.landscape;
        g_print_settings.horizontal_gap = 2;
        g_print_settings.printer_columns = c.stored_columns;
        g_print_settings.top_margin = 1;
        g_print_settings.left_margin = 3;
        // Preview is enough to check the configured engine. The landscape case gets past the first
        // refusal because header and page numbers are off.
        start_print_or_preview(0, 0);
        EXPECT_FLOAT_EQ(g_print_engine.paper_width, c.paper_width);
        EXPECT_FLOAT_EQ(g_print_engine.paper_height, c.paper_height);
        EXPECT_EQ(g_print_settings.printer_columns, c.columns_after);
        // In landscape the left margin of 3 takes the place of the top margin of 1.
        EXPECT_EQ(g_print_engine.top_margin, c.landscape ? 3.0f : 1.0f);
    }
}

TEST_F(EntryFixture, UnboundLabelPrintsTheLabelQuantityAndZeroMeansOne)
{
    // There are no objects, so the label counts as unbound and its own quantity is used, with 0
    // raised to 1.
    g_print_settings.label_quantity = 0;
    start_print_or_preview(1, 0);
    EXPECT_EQ(g_print_engine.record_quantity, 1);
}

TEST_F(EntryFixture, ObjectsByNameAndExclusiveSources)
{
    LabelObject a = object("Ｔ文字1", OBJ_TEXT);
    // The alias is set on the first of two objects with the same name, so the display name can
    // tell them apart.
    a.shape.alias = "title";
    g_objects.push_back(a);
    g_objects.push_back(object("Ｔ文字1", OBJ_TEXT));
    g_objects.push_back(object("Ｔ文字3", OBJ_TEXT));
    EXPECT_EQ(find_object_by_name("Ｔ文字1(title)"), 1);
    // Both objects carry this plain name, and the later one wins.
    EXPECT_EQ(find_object_by_name("Ｔ文字1"), 2);
    EXPECT_EQ(find_object_by_name("nothing"), 0);

    // Not bound: exclusive unless another object is in field mode with no source name.
    EXPECT_EQ(data_source_is_exclusive("Ｔ文字3"), 1);
    g_objects.push_back(text_bound_to("Ｔ文字4", ""));
    // The unbound object has an empty source, which now equals the empty source name of the new
    // field-mode object.
    EXPECT_EQ(data_source_is_exclusive("Ｔ文字3"), 0);
    g_objects.push_back(text_bound_to("Ｔ文字5", "＠数据源1"));
    // The other bound object has an empty source name, which differs from this one, so the source
    // is still exclusive.
    EXPECT_EQ(data_source_is_exclusive("Ｔ文字5"), 1);
    LabelObject picture = object("※图片1", OBJ_PICTURE);
    // A picture keeps its source name in the picture record rather than in a binding, so this
    // checks that the comparison works across object kinds.
    picture.shape.picture.source = PIC_FIELD;
    picture.shape.picture.source_name = "＠数据源1";
    g_objects.push_back(picture);
    EXPECT_EQ(data_source_is_exclusive("Ｔ文字5"), 0);
}

} // namespace
} // namespace kv
