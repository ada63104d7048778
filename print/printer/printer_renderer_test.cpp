// The printer frames drawn onto a recording canvas mapped in printer units: the
// calls they make, their places in 0.01 mm and in dots, and how each frame ends.

#include "platform/text/shell_services.h"
#include "print/printer/printer_renderer.h"

#include "data/counting.h"
#include "data/fetch.h"
#include "document/globals.h"
#include "document/hooks.h"
#include "platform/gdi/testing/recording_canvas.h"
#include "platform/text/ui_text.h"
#include "print/printer/testing/page_mark_frames.h"
#include "print/run_data.h"
#include "render/env.h"
#include "render/picture.h"
#include "render/render_testing.h"
#include "render/text_draw.h"
#include "render/ui_text.h"
#include "vardata/core/serial_counter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fstream>
#include <functional>
#include <map>

#include <gtest/gtest.h>

namespace kv {
namespace {

using gdi::testing::describe;
using gdi::testing::DrawCall;
using gdi::testing::RecordingCanvas;
using render::testing::make_object;
using Log = std::vector<std::string>;

// Fixture for the tests that draw on a page. Each test starts from reset globals, services and
// engine fields, because the drawing code reads its page, object list and print settings from
// globals, and TearDown clears them again so that one test's objects or lambdas don't reach the
// next.
class PrinterRender : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_document_globals();
        // Many expected numbers rest on this. At 96 dpi one screen pixel is 2540/96 = 26.46 units
        // of 0.01 mm, so a one-pixel pen is logged as 26, half a pixel as 13 and ten pixels as
        // 265.
        gdi::set_screen_dpi(96);
        printer_render_services() = PrinterRenderServices{};
        g_working_dpi = 0;
        // The page is 60 x 40 mm. With the label origin at (1000, 2000) below, its edges fall at
        // 7000 and 6000, the numbers the clip, background and guide logs repeat.
        g_page_setup.width = 60;
        g_page_setup.height = 40;
        // White with pattern 1 is the background that makes no fill call, so the logs hold just
        // what a test adds.
        g_page_setup.colour = 0xFFFFFF;
        g_page_setup.pattern = 1;
        g_page_setup.shape = 0;
        // The default is 0.01 mm; a test that wants dots calls use_dots afterwards, which replaces
        // both the page size and the mapping.
        use_mm100();
        frames.printer = &surface;
        // The label origin is in 0.01 mm in both modes; with the pixel driver it is turned into
        // dots together with the object's own coordinates.
        engine.label_x = 1000;
        engine.label_y = 2000;
        engine.record_number = 1;
        engine.first_on_page = 1;
        // Paper sizes are in tenths of a millimetre, unlike the label origin: 2100 x 2970 is A4
        // and comes out as 21000 x 29700 in the paper clip.
        engine.paper_width = 2100;
        engine.paper_height = 2970;
        engine.cut_line_colour = 0x0000FF;
    }
    void TearDown() override
    {
        // Closes whatever start_data_run opened, so that a later test doesn't meet a connection
        // cache built for these objects.
        data::close_source_connections();
        run_data_services() = RunDataServices{};
        reset_document_hooks();
        reset_shell_services();
        printer_render_services() = PrinterRenderServices{};
        g_working_dpi = 0;
        reset_document_globals();
    }
    // A run's data as the print driver takes it: the label's sources counted, the
    // connection cache built, and field values fetched through the data layer.
    void start_data_run()
    {
        // The hooks and shell services are reset before the handlers are set, so the order
        // matters: a reset after them would drop the message collector. The collector captures
        // this fixture, and TearDown resets the services before the fixture goes.
        reset_document_hooks();
        reset_shell_services();
        shell_services().show_error = [this](const std::string& m) { data_messages.push_back(m); };
        run_data_services().fetch_field_value = [](int32_t index, int32_t record) {
            return data::fetch_field_value(index, record, false);
        };
        data::count_all_source_records();
        data::prepare_print_run();
    }
    // The print driver's texts of a record, handed to this test's engine.
    void fetch_record(int32_t record)
    {
        // build_record_texts leaves its result in the global g_print_engine, but the frames under
        // test read the fixture's own engine, so the values are copied over. Call start_data_run
        // first, since the values come through the fetch service it installs.
        build_record_texts(record);
        engine.record_values = g_print_engine.record_values;
    }
    void use_mm100()
    {
        // The flag is what turns dots off. g_working_dpi keeps its last value here, which is
        // harmless because the conversions ignore it while pixel_driver is false.
        g_print_settings.pixel_driver = false;
        // 900 pixels at 96 dpi are about 23800 units, or 238 mm, so the page ends above the foot
        // of the A4 paper.
        page.resize(900, 900);
        page.set_mm100_mapping(96, 96);
    }
    void use_dots(int dpi)
    {
        // The flag, the working resolution and the mapping belong together: the drawing code
        // converts to dots by the first two, and the canvas then takes one logical unit as one
        // dot. Setting just some of them would scale the output twice or not at all.
        g_print_settings.pixel_driver = true;
        g_working_dpi = dpi;
        page.resize(1200, 1200);
        gdi::Mapping m;
        m.unit = gdi::MapUnit::pixel;
        m.dpi_x = m.dpi_y = dpi;
        page.set_mapping(m);
    }
    LabelObject& add(int32_t kind, float x1, float y1, float x2, float y2, const std::string& name = "obj")
    {
        // Returns a reference into g_objects so that a test can fill in the rest. The tests finish
        // with one object before they add the next, and so don't depend on a reference outliving
        // another push_back.
        LabelObject o = make_object(kind, x1, y1, x2, y2);
        o.name = name;
        g_objects.push_back(o);
        // g_objects counts from 1, so its size is also the index of the last object. The object
        // numbers given to draw_object_on_printer count the same way.
        return g_objects[g_objects.size()];
    }
    LabelObject& add_line(float x1, float y1, float x2, float y2, const std::string& name = "obj")
    {
        LabelObject& o = add(OBJ_LINE, x1, y1, x2, y2, name);
        // Stored pen styles are one higher than the logged ones: 1 gives pen0 (solid), 2 gives
        // pen1 (dashed) and 3 gives pen2 (dotted).
        o.shape.line.pen_style = 1;
        return o;
    }
    LabelObject& add_text(const std::string& text, float x1, float y1, float x2, float y2)
    {
        LabelObject& o = add(OBJ_TEXT, x1, y1, x2, y2);
        TextProps& t = o.shape.text;
        t.text = text;
        t.font.face = "Arial";
        // 3 mm in units of 0.01 mm. The tests that compute a text's width pass the same -300 to
        // measure_text_width; if one changes, the other must follow.
        t.char_height = -300;
        // No background, so a text adds no fill of its own to the log.
        t.back_colour = COLOUR_NONE;
        t.text_colour = 0;
        return o;
    }
    // The page's calls of the named kinds, as text and in the order they were made, so a test can
    // compare order as well as places.
    Log drawn(const std::vector<std::string>& ops) const { return page.log(ops); }

    RecordingCanvas page{1, 1};
    // Members are built in the order they are declared, and surface is bound to page as frames is
    // to engine; moving page or engine below its user would bind it to an object not yet
    // constructed.
    CanvasSurface surface{page};
    PrintEngine engine;
    PrinterFrames frames{engine};
    std::vector<std::string> data_messages;
};

// Record values of objects that all have one.
std::vector<data::FetchResult> values(std::initializer_list<std::string> texts)
{
    // Entry n belongs to object n+1 of g_objects. The status is ok even for "", so the callers
    // pass "" to fill the places of objects that use no value.
    std::vector<data::FetchResult> out;
    for (const std::string& t : texts)
        out.push_back({data::FetchStatus::ok, t});
    return out;
}

// ---------------------------------------------------------------- places

struct PlaceCase {
    const char* what;
    bool dots;
    int dpi;
    int frame;  // 0 label, 1 header objects, 2 one object
    // Only the start of the logged line, its two end points; the pen that follows isn't compared
    // here.
    std::string line;
};

// The frames take their origins differently. The label adds its origin in 0.01 mm before
// converting, so 1234.56 + 1000 gives 178.59 dots, rounded to 179. The header frame converts first
// and then adds an offset already in printer units: 1234.56 is 98.67 dots, rounded to 99, plus 500
// is 599. The single object takes its place from the offset and only its size from the box.
TEST_F(PrinterRender, EveryFramePlacesTheObjectBoxInPrinterUnits)
{
    const PlaceCase cases[] = {
        {"label, 0.01 mm: truncated", false, 0, 0, "line 2234,2000 5000,2000"},
        {"label, 203 dpi: 178.59 rounded", true, 203, 0, "line 179,160 400,160"},
        {"label, 300 dpi", true, 300, 0, "line 264,236 591,236"},
        {"header objects, 0.01 mm", false, 0, 1, "line 1734,700 4500,700"},
        {"header objects, 203 dpi: 99 + 500", true, 203, 1, "line 599,700 820,700"},
        {"one object, 0.01 mm", false, 0, 2, "line 200,100 2200,1100"},
        {"one object, 300 dpi: 236 and 118 added", true, 300, 2, "line 200,100 436,218"},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Empties the object list, so that the line added below is object 1, and comes before
        // use_dots or use_mm100, which set print settings of their own.
        reset_document_globals();
        page.calls.clear();
        if (c.dots)
            use_dots(c.dpi);
        else
            use_mm100();
        engine.label_x = 1000;
        engine.label_y = 2000;
        int32_t result = 0;
        if (c.frame == 2) {
            add_line(1000, 500, 3000, 1500);
            result = frames.draw_object_on_printer(surface, 1, 200, 100);
        } else {
            // The fraction tells truncation from rounding: 2234.56 must come out as 2234 in 0.01
            // mm, where rounding would give 2235.
            add_line(1234.56f, 0, 4000, 0);
            if (c.frame == 0) {
                result = frames.draw_label_on_printer(1);
            } else {
                // With a start of 1 all objects count as header objects.
                printer_render_services().header_objects_start = [] { return 1; };
                result = frames.draw_header_objects_on_printer(surface, 500, 700);
            }
        }
        EXPECT_EQ(result, 1);
        const Log lines = drawn({"line"});
        ASSERT_EQ(lines.size(), 1u);
        // Compared as a prefix, so the end points must match in full while the pen is left open.
        EXPECT_EQ(lines[0].substr(0, c.line.size()), c.line);
    }
}

// A line's direction must survive. The box runs from 3000 back to 1000, so the label gives 4000 to
// 2000, and the single object, placed at 200, gets a width of -2000 and ends at -1800. Sorting the
// corners would swap the ends, and with them the arrow heads.
TEST_F(PrinterRender, CornersStoredRightToLeftReachTheSectionUnordered)
{
    add_line(3000, 500, 1000, 500);
    EXPECT_EQ(frames.draw_label_on_printer(1), 1);
    EXPECT_EQ(drawn({"line"}), Log{"line 4000,2500 2000,2500 pen0/0 000000"});
    page.calls.clear();
    EXPECT_EQ(frames.draw_object_on_printer(surface, 1, 200, 100), 1);
    EXPECT_EQ(drawn({"line"}), Log{"line 200,100 -1800,100 pen0/0 000000"});
}

// The drawing is clipped twice, first to the label's shape and then to the paper, so the paper
// clip is the second entry. Half a screen pixel is 13.23 units, hence -13 on the near edges and
// 21000 + 13 and 29700 + 13 on the far ones.
TEST_F(PrinterRender, PaperClipIsThePaperWidenedByHalfAScreenPixel)
{
    struct Case {
        const char* what;
        int landscape;
        int printer_kind;
        std::string clip;
    } cases[] = {
        {"A4 portrait", 0, 0, "clip rect -13,-13 21013,29713"},
        {"landscape sheet printer: sides swapped", 1, 0, "clip rect -13,-13 29713,21013"},
        // The roll's row of labels runs down the turned page: the page as printed.
        {"landscape label printer: the turned page, sides swapped", 1, 1, "clip rect -13,-13 29713,21013"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        page.calls.clear();
        engine.landscape = c.landscape;
        g_print_settings.printer_kind = c.printer_kind;
        EXPECT_EQ(frames.draw_label_on_printer(1), 1);
        const Log clips = drawn({"clip"});
        ASSERT_EQ(clips.size(), 2u);  // the label's shape, then the paper
        EXPECT_EQ(clips[1], c.clip);
        // The frame leaves its clip region held; the caller gives it back with
        // release_clip_region.
        EXPECT_EQ(frames.clip_region, 1);
    }
    // Called twice to show that releasing with nothing held does no harm and leaves the field at
    // 0.
    frames.release_clip_region();
    frames.release_clip_region();
    EXPECT_EQ(frames.clip_region, 0);

    // With the pixel driver the paper is clipped in dots as well.
    page.calls.clear();
    engine.landscape = 0;
    use_dots(203);
    EXPECT_EQ(frames.draw_label_on_printer(1), 1);
    // 21000 units at 203 dpi are 1678.3 dots and 29700 are 2373.7; the half screen pixel is about
    // one dot more on each side.
    EXPECT_EQ(drawn({"clip"}).back(), "clip rect -1,-1 1679,2375");
}

// The clip is the label's box widened by 13 on each side, while the background is drawn on the
// exact box, so the fill's own edge isn't cut by the clip. White with pattern 1 makes no fill call
// at all, whatever the shape.
TEST_F(PrinterRender, LabelShapeClipsTheObjectsAndTakesTheBackground)
{
    struct Case {
        int shape;
        int32_t colour;
        int pattern;
        Log log;
    } cases[] = {
        {0, 0xFFFFFF, 1, {"clip rect 987,1987 7013,6013"}},
        {0, 0x00FFFF, 1, {"clip rect 987,1987 7013,6013", "fill_rect 1000,2000 7000,6000 solid 00FFFF back 00FFFF"}},
        {1, 0x00FFFF, 3,
         {"clip ellipse 987,1987 7013,6013", "ellipse 1000,2000 7000,6000 pen0/0 00FFFF hatch4 FF0000 back 00FFFF"}},
        {2, 0xFFFFFF, 1, {"clip round_rect 987,1987 7013,6013"}},
        {3, 0xFFFFFF, 1, {"clip polygon 987,1987 7013,6013"}},
        // A code the program does not know is a rectangle, as on the page view.
        {5, 0x00FFFF, 1, {"clip rect 987,1987 7013,6013", "fill_rect 1000,2000 7000,6000 solid 00FFFF back 00FFFF"}},
    };
    g_page_setup.pattern_colour = 0xFF0000;
    // Ten screen pixels are 264.6 units, which the checks at the end of the test expect as 265.
    g_page_setup.corner = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        page.calls.clear();
        g_page_setup.shape = c.shape;
        g_page_setup.colour = c.colour;
        g_page_setup.pattern = c.pattern;
        ASSERT_EQ(frames.draw_label_on_printer(1), 1);
        Log log = drawn({"clip", "fill_rect", "ellipse", "round_rect", "polygon"});
        // The last logged clip is the paper's, whose numbers another test checks.
        log.pop_back();  // the paper clip
        EXPECT_EQ(log, c.log);
    }
    // Shape 2 is the rounded rectangle, the one whose clip carries a corner size.
    g_page_setup.shape = 2;
    page.calls.clear();
    frames.draw_label_on_printer(1);
    // One corner size for the clip and both axes: 10 screen pixels as 0.01 mm.
    EXPECT_EQ(page.of("clip")[0].corner_w, 265);
    EXPECT_EQ(page.of("clip")[0].corner_h, 265);
}

// ---------------------------------------------------------------- guides

TEST_F(PrinterRender, GuidesAreDrawnAfterThePaperClipFirstSetFlagOnly)
{
    // The flags rank outline, inner lines, points, outer marks, and the first one set is drawn
    // alone. The upper cases also set lower flags to show that. Inner lines run 300 units inward
    // from each corner, points are one-pixel circles around the corners (1000 - 13 to 1000 + 13),
    // and outer marks start outer_cut_offset outside the edge and run 300 further.
    struct Case {
        const char* what;
        int border, inner, points, outer;
        Log log;
    } cases[] = {
        {"outline wins over the rest", 1, 1, 1, 1, {"rectangle 1000,2000 7000,6000 pen0/26 0000FF none back none"}},
        {"inner cut lines",
         0,
         1,
         1,
         0,
         {"line 1000,2000 1000,2300 pen0/26 0000FF", "line 1000,2000 1300,2000 pen0/26 0000FF",
          "line 1000,6000 1000,5700 pen0/26 0000FF", "line 1000,6000 1300,6000 pen0/26 0000FF",
          "line 7000,2000 7000,2300 pen0/26 0000FF", "line 7000,2000 6700,2000 pen0/26 0000FF",
          "line 7000,6000 7000,5700 pen0/26 0000FF", "line 7000,6000 6700,6000 pen0/26 0000FF"}},
        {"cut points",
         0,
         0,
         1,
         1,
         {"ellipse 987,1987 1013,2013 pen5/26 0000FF solid 0000FF back none",
          "ellipse 987,5987 1013,6013 pen5/26 0000FF solid 0000FF back none",
          "ellipse 6987,1987 7013,2013 pen5/26 0000FF solid 0000FF back none",
          "ellipse 6987,5987 7013,6013 pen5/26 0000FF solid 0000FF back none"}},
        {"outer cut marks of a one-label page, 1 mm out",
         0,
         0,
         0,
         1,
         {"line 1000,1900 1000,1600 pen0/26 0000FF", "line 900,2000 600,2000 pen0/26 0000FF",
          "line 1000,6100 1000,6400 pen0/26 0000FF", "line 900,6000 600,6000 pen0/26 0000FF",
          "line 7000,1900 7000,1600 pen0/26 0000FF", "line 7100,2000 7400,2000 pen0/26 0000FF",
          "line 7000,6100 7000,6400 pen0/26 0000FF", "line 7100,6000 7400,6000 pen0/26 0000FF"}},
    };
    engine.grid_rows = engine.grid_columns = 1;
    // The driver moves the slot on before the label is drawn, so the frame works back from the
    // next slot. In a grid of 1 x 1 the step from (0, 0) wraps the column and leaves row 1, column
    // 0.
    engine.row_index = 1;  // already stepped past the only slot
    engine.column_index = 0;
    // With the 100, the upper mark at the edge y = 2000 starts at 1900 and ends at 1600.
    engine.outer_cut_offset = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        page.calls.clear();
        engine.border = c.border;
        engine.inner_cut_lines = c.inner;
        engine.cut_points = c.points;
        engine.outer_cut_lines = c.outer;
        ASSERT_EQ(frames.draw_label_on_printer(1), 1);
        EXPECT_EQ(drawn({"line", "rectangle", "ellipse"}), c.log);
        // The guides close the frame: the last call is one of them and not a clip.
        EXPECT_EQ(page.calls.back().op != "clip", true);
        // The paper clip came before the guides.
        std::size_t paper = 0;
        // Finds the last clip of the frame, which must be the paper's and not the label shape's.
        for (std::size_t i = 0; i < page.calls.size(); ++i)
            if (page.calls[i].op == "clip")
                paper = i;
        EXPECT_EQ(describe(page.calls[paper]), "clip rect -13,-13 21013,29713");
    }
}

// Marks are drawn only on the sides where the slot lies at the edge of the grid, two for each such
// side. Since row_index and column_index already name the next slot, each case has to be read one
// step back.
TEST_F(PrinterRender, OuterCutMarksFollowTheSlotAndTheMirror)
{
    engine.outer_cut_lines = 1;
    engine.grid_rows = 2;
    engine.grid_columns = 3;
    struct Case {
        const char* what;
        // Worked back in the grid of 2 x 3: row 0, column 2 was column 1, the middle, with two top
        // marks. Row 2, column 0 was the bottom row's last column, with two bottom and two right
        // marks. In column order, row 0, column 3 was that same slot. Row 0, column 1 was the
        // first column, at the top and at one side.
        int row_index, column_index, vertical, mirror;
        std::size_t marks;
        // The start of the first mark. No offset is set in this test, so marks begin right at the
        // label's edge, as in 2000 to 1700.
        std::string first;
    } cases[] = {
        {"middle of the top row: top marks only", 0, 2, 0, 0, 2, "line 1000,2000 1000,1700"},
        {"last of a full page, rows first: bottom row, last column", 2, 0, 0, 0, 4, "line 1000,6000 1000,6300"},
        {"last of a full page, columns first", 0, 3, 1, 0, 4, "line 1000,6000 1000,6300"},
        {"first column mirrored points right", 0, 1, 0, 1, 4, "line 1000,2000 1000,1700"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        page.calls.clear();
        engine.row_index = c.row_index;
        engine.column_index = c.column_index;
        engine.vertical_order = c.vertical;
        engine.mirror = c.mirror;
        frames.draw_label_on_printer(1);
        const Log lines = drawn({"line"});
        ASSERT_EQ(lines.size(), c.marks);
        EXPECT_EQ(lines[0].substr(0, c.first.size()), c.first);
    }
    // The mirrored first column again, for its second mark: the side mark sits on the right edge
    // at 7000 and points right, since mirroring puts the first column at the right of the sheet.
    page.calls.clear();
    engine.row_index = 0;
    engine.column_index = 1;
    engine.vertical_order = 0;
    engine.mirror = 1;
    frames.draw_label_on_printer(1);
    EXPECT_EQ(drawn({"line"})[1], "line 7000,2000 7300,2000 pen0/26 0000FF");
}

// ---------------------------------------------------------------- the frame's endings

TEST_F(PrinterRender, ASourceFailingOnTheThirdOfFiveObjectsStopsTheLabel)
{
    add_line(0, 0, 1000, 0);
    add_line(0, 100, 1000, 100);
    // Object 3 is the one that fails; the lines before and after it show where drawing stops.
    LabelObject& bound = add_text("", 0, 200, 1000, 500);
    bound.shape.text.content_mode = CONTENT_FIELD;
    bound.shape.text.binding.source_name = "gone";  // no data source bears it
    add_line(0, 300, 1000, 300);
    add_line(0, 400, 1000, 400);
    // Set so that the log would hold a rectangle if the guides were still drawn after the failure.
    engine.border = 1;
    start_data_run();
    fetch_record(1);
    EXPECT_EQ(data_messages.size(), 1u);  // the data layer reported the binding
    // Zero ends the label at once. What was drawn before the failure stays on the page, and the
    // rest of the objects, the paper clip and the guides are not drawn.
    EXPECT_EQ(frames.draw_label_on_printer(1), 0);
    EXPECT_EQ(drawn({"line", "text", "rectangle"}),
              (Log{"line 1000,2000 2000,2000 pen0/0 000000", "line 1000,2100 2000,2100 pen0/0 000000"}));
    EXPECT_EQ(drawn({"clip"}), Log{"clip rect 987,1987 7013,6013"});  // no paper clip
    EXPECT_EQ(engine.record_values.size(), 5u);  // handed back to the engine
}

TEST_F(PrinterRender, EmptyAndMissingFieldValuesSkipOnTheLabel)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath("row.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One record of three fields, the second of them empty. Position 4 lies beyond the last field.
    file.write("A,,C\r\n");
    // Closed before the run so that the buffered line is on disk when the data layer reads the
    // file.
    file.close();
    // The stored text "stored" stands in each object to show that it is not printed in place of a
    // value that is empty or not there.
    auto bind = [this](float y, int32_t position) {
        LabelObject& t = add_text("stored", 0, y, 1000, y + 300);
        t.shape.text.content_mode = CONTENT_FIELD;
        t.shape.text.binding.source_name = "row";
        // Field positions count from 1, so 1 is "A" and 2 the empty field.
        t.shape.text.binding.field_position = position;
    };
    bind(0, 1);     // A
    bind(400, 2);   // an empty value
    bind(800, 4);   // past the line's fields
    // An unbound line after the bound texts: it must still be drawn, because an empty value skips
    // its own object and does not end the label as a failed source does.
    add_line(0, 1200, 1000, 1200);
    // The bindings find their source by the object name "row"; the source may come after the texts
    // that use it.
    LabelObject& source = add(OBJ_DATA_SOURCE, 0, 0, 0, 0, "row");
    source.shape.data_source.kind = SRC_TEXT;
    source.shape.data_source.text.path = file.fileName().toStdString();
    source.shape.data_source.text.separator = ",";
    source.shape.data_source.text.separator_kind = SEP_COMMA;
    start_data_run();
    fetch_record(1);
    EXPECT_EQ(frames.draw_label_on_printer(1), 1);
    const auto texts = page.of("text");
    ASSERT_EQ(texts.size(), 1u);  // the empty value and the missing field are left out
    EXPECT_EQ(texts[0].text, "A");
    EXPECT_EQ(page.of("line").size(), 1u);

    // Beyond the source's one record every bound text is left out.
    page.calls.clear();
    // The source has one record, so record 2 has no values, yet the frame still returns 1.
    fetch_record(2);
    EXPECT_EQ(frames.draw_label_on_printer(1), 1);
    EXPECT_TRUE(page.of("text").empty());
    EXPECT_EQ(page.of("line").size(), 1u);
    // Neither the empty value, the field beyond the line nor the record beyond the source is
    // reported as an error.
    EXPECT_TRUE(data_messages.empty());
}

TEST_F(PrinterRender, AbortedJobDrawsNothing)
{
    add_line(0, 0, 1000, 0);
    // The abort is seen before anything is drawn, so not even the label's clip reaches the page.
    surface.aborted = true;
    EXPECT_EQ(frames.draw_label_on_printer(1), 0);
    EXPECT_TRUE(page.calls.empty());
    // Without a printer the frame gives the same 0 as for an aborted job.
    frames.printer = nullptr;
    EXPECT_EQ(frames.draw_label_on_printer(1), 0);
}

TEST_F(PrinterRender, SkipRulesOfTheLabel)
{
    // Objects 1 to 6 are the lines below, from "a" to "d". A header of kind 1 names one object
    // that the label must leave out, written as name or name(alias), so "Logo" means only the one
    // without an alias. With kind 2 the label ends before the index header_objects_start gives: at
    // 4 it draws objects 1 to 3.
    struct Case {
        const char* what;
        int header_on, header_kind;
        std::string header_name;
        int header_start;
        std::vector<std::string> expected;  // names drawn
    } cases[] = {
        {"header off: all but hidden and not printable", 0, 0, "", 0, {"a", "Logo", "Logo", "d"}},
        {"kind 1 Logo: the unaliased Logo is left out", 1, 1, "Logo", 0, {"a", "Logo", "d"}},
        {"kind 1 Logo(top): the aliased one is left out", 1, 1, "Logo(top)", 0, {"a", "Logo", "d"}},
        {"kind 2: stops at the first merged object, hidden or not", 1, 2, "", 4, {"a", "Logo", "Logo"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_document_globals();
        page.calls.clear();
        // Each line has a y of its own, 100 apart, because the log holds coordinates and no names;
        // the loop further down finds the objects again by that y.
        add_line(0, 100, 100, 100, "a");
        add_line(0, 200, 100, 200, "Logo");
        add_line(0, 300, 100, 300, "Logo").shape.alias = "top";
        add_line(0, 400, 100, 400, "hidden").is_hidden = true;
        add_line(0, 500, 100, 500, "off").not_printable = true;
        add_line(0, 600, 100, 600, "d");
        // Neither a data source nor a table has anything to print here; the source's icon belongs
        // to the screen.
        add(OBJ_DATA_SOURCE, 0, 0, 100, 100, "source");
        add(OBJ_TABLE, 0, 0, 100, 100, "table");
        g_print_settings.page_header_on = c.header_on;
        g_print_settings.page_header.header_kind = c.header_kind;
        g_print_settings.page_header.object_name = c.header_name;
        const int start = c.header_start;
        printer_render_services().header_objects_start = [start] { return start; };
        EXPECT_EQ(frames.draw_label_on_printer(1), 1);
        std::vector<std::string> names;
        for (const DrawCall& d : page.of("line")) {
            // Takes off label_y, which is 2000, to get back the y the object was stored with.
            const int y = d.rect.top - 2000;
            for (int32_t i = 1; i <= g_objects.size(); ++i)
                if (g_objects[i].shape.kind == OBJ_LINE && int(g_objects[i].shape.corners[0].y) == y)
                    names.push_back(g_objects[i].name);
        }
        EXPECT_EQ(names, c.expected);
        EXPECT_TRUE(page.of("image").empty());  // no data-source icon on paper
    }
}

// ---------------------------------------------------------------- shapes

TEST_F(PrinterRender, ShapesGoldenLog)
{
    // With the label at the origin the logged numbers are the objects' own coordinates.
    engine.label_x = 0;
    engine.label_y = 0;
    LabelObject& arrow = add_line(0, 0, 1000, 0);
    arrow.shape.line.width = 1;
    arrow.shape.line.head_arrow = arrow.shape.line.tail_arrow = true;
    // Size 1 gives a head 265 long and 132 to each side, which is 10 and 5 screen pixels. The tip
    // lies on the line's end: 1000 - 265 = 735.
    arrow.shape.line.arrow_size = 1;
    LabelObject& curve = add(OBJ_CURVE, 0, 0, 1000, 1000);
    curve.shape.curve.pen_style = 2;
    curve.shape.curve.width = 5;  // a dashed pen is one pixel whatever its width
    curve.shape.curve.colour = 0xFF0000;
    // In the log each leg of 1000 is cut at 250 and 750, and a line of no length joins the two
    // legs at the corner (1000, 0).
    curve.shape.curve.points = {{0, 0}, {1000, 0}, {1000, 1000}};
    curve.shape.curve.roughness = 100;
    // The odd width shows the rounding: half of 5 is truncated to 2, so the upper and lower tips
    // stand at x = 2.
    LabelObject& diamond = add(OBJ_DIAMOND, 0, 0, 5, 10);
    diamond.shape.diamond = {1, 0, 0x123456, static_cast<int32_t>(COLOUR_NONE), 1, 0};
    LabelObject& rounded = add(OBJ_RECTANGLE, 0, 0, 2000, 1000);
    rounded.shape.rectangle.pen_style = 1;
    rounded.shape.rectangle.fill_colour = 0x00FF00;
    rounded.shape.rectangle.hatch_style = 1;
    rounded.shape.rectangle.rounded = true;
    // This radius is in 0.01 mm and is used for both axes as it stands, unlike the page's own
    // corner, which is in screen pixels.
    rounded.shape.rectangle.corner_width = 300;
    // Stored from the lower right to the upper left. The gradient's box comes out ordered, unlike
    // the ends of a line, while the two colours keep their stored order.
    LabelObject& reversed = add(OBJ_FILLED_RECT, 2000, 1000, 0, 0);
    reversed.shape.filled_rect.colours = {0x0000FF, 0xFF0000};
    reversed.shape.filled_rect.mode = 0;
    EXPECT_EQ(frames.draw_label_on_printer(1), 1);
    // The entries follow the order of the objects. Within the arrow the line comes first, then the
    // head at its end and the one at its start.
    const Log expected = {
        "line 0,0 1000,0 pen0/26 000000",
        "polygon 1000,0 735,132 735,-132 pen0/1 000000 solid 000000 back none",
        "polygon 0,0 265,-132 265,132 pen0/1 000000 solid 000000 back none",
        "line 0,0 250,0 pen1/0 FF0000",
        "line 250,0 750,0 pen1/0 FF0000",
        "line 750,0 1000,0 pen1/0 FF0000",
        "line 1000,0 1000,0 pen1/0 FF0000",
        "line 1000,0 1000,250 pen1/0 FF0000",
        "line 1000,250 1000,750 pen1/0 FF0000",
        "line 1000,750 1000,1000 pen1/0 FF0000",
        "polygon 2,0 5,5 2,10 0,5 pen0/0 123456 none back none",
        "round_rect 0,0 2000,1000 corner 300,300 pen0/0 000000 solid 00FF00 back none",
        "gradient 0,0 2000,1000 dir 0 0000FF FF0000",
    };
    EXPECT_EQ(drawn({"line", "polygon", "round_rect", "gradient"}), expected);
}

TEST_F(PrinterRender, EachHatchPrintsInItsColourOverTheFill)
{
    engine.label_x = engine.label_y = 0;
    // Stored brush codes and the hatches they give (HatchStyle numbers).
    const std::pair<int, std::string> hatches[] = {{2, "hatch3"}, {3, "hatch4"}, {4, "hatch5"},
                                                   {5, "hatch2"}, {6, "hatch0"}, {7, "hatch1"}};
    for (const auto& [code, name] : hatches) {
        LabelObject& e = add(OBJ_ELLIPSE, 0, 0, 1000, 1000);
        // In order: pen style, pen width, pen colour, fill, brush code, hatch colour. A width of 2
        // screen pixels is 52.9 units and is logged as 53.
        e.shape.ellipse = {1, 2, 0, 0xFFFFFF, code, 0x00FF00};
    }
    // Pen style 3 is the dotted one, and without a fill colour the spaces between the hatch lines
    // must stay open.
    LabelObject& gaps = add(OBJ_ELLIPSE, 0, 0, 1000, 1000);
    gaps.shape.ellipse = {3, 2, 0, static_cast<int32_t>(COLOUR_NONE), 3, 0x00FF00};
    frames.draw_label_on_printer(1);
    const Log log = drawn({"ellipse"});
    ASSERT_EQ(log.size(), 7u);
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(log[i], "ellipse 0,0 1000,1000 pen0/53 000000 " + hatches[i].second + " 00FF00 back FFFFFF");
    // A dotted outline is one pixel wide; a transparent fill leaves the gaps unpainted.
    EXPECT_EQ(log[6], "ellipse 0,0 1000,1000 pen2/0 000000 hatch4 00FF00 back none");
}

// The polygon's points are stored in label coordinates, so the frame has to take off the box's
// corner, convert, and then add the offset. The point (2000, 2000) lies 1000 right of and 1000
// below the corner, which at 300 dpi is 118 dots each way from (50, 60).
TEST_F(PrinterRender, HeaderPolygonKeepsItsPlaceInItsBoxWithAndWithoutDots)
{
    for (const bool dots : {false, true}) {
        SCOPED_TRACE(dots);
        reset_document_globals();
        page.calls.clear();
        if (dots)
            use_dots(300);
        else
            use_mm100();
        LabelObject& p = add(OBJ_POLYGON, 1000, 1000, 3000, 2000);
        p.shape.polygon.pen_style = 1;
        p.shape.polygon.hatch_style = 1;
        p.shape.polygon.fill_colour = static_cast<int32_t>(COLOUR_NONE);
        p.shape.polygon.points = {{1000, 1000}, {3000, 1000}, {2000, 2000}};
        ASSERT_EQ(frames.draw_object_on_printer(surface, 1, 50, 60), 1);
        const DrawCall poly = page.of("polygon").at(0);
        // 2000 and 1000 units at 300 dpi are 236.2 and 118.1 dots.
        const int w = dots ? 236 : 2000, h = dots ? 118 : 1000;
        EXPECT_EQ(poly.points, (std::vector<gdi::Point>{{50, 60}, {50 + w, 60}, {50 + w / 2, 60 + h}}));
    }
}

// ---------------------------------------------------------------- texts

TEST_F(PrinterRender, TextStartsAtTheCornerItsTurnBeginsAndFillsItsMeasuredWidth)
{
    struct Case {
        // Stored rotations run clockwise in degrees, the font's escapement counter-clockwise in
        // tenths of a degree: 90 becomes (360 - 90) x 10 = 2700.
        int rotation;
        int escapement;
        // One of the two is always 0, so multiplying a step by them keeps only the movement along
        // the text.
        int dx, dy;  // direction of the characters
    } cases[] = {{0, 0, 1, 0}, {90, 2700, 0, 1}, {180, 1800, -1, 0}, {270, 900, 0, -1}};
    engine.label_x = engine.label_y = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        reset_document_globals();
        page.calls.clear();
        LabelObject& t = add_text("ABC", 1000, 1000, 4000, 2000);
        t.shape.text.rotation = c.rotation;
        ASSERT_EQ(frames.draw_label_on_printer(1), 1);
        const auto texts = page.of("text");
        // The text is written one character per call, which is why three calls carry "ABC".
        ASSERT_EQ(texts.size(), 3u);
        std::string chars;
        for (const DrawCall& d : texts) {
            chars += d.text;
            EXPECT_EQ(d.font.escapement, c.escapement);
        }
        EXPECT_EQ(chars, "ABC");
        // Far edge from the width on the screen: x2 (or y2) = x1 + W.
        const int W = render::measure_text_width(t.shape.text.font, "ABC", 0, -300, 0, t.shape.text.font_detail, 0);
        const bool vertical = c.dx == 0;
        // The measured width replaces the box's far edge along the text's direction only: a level
        // text keeps its stored y2, an upright one its stored x2 of 4000.
        const int x2 = vertical ? 4000 : 1000 + W, y2 = vertical ? 1000 + W : 2000;
        // The start goes round the box with the turn: upper left for 0, upper right for 90, lower
        // right for 180 and lower left for 270.
        const gdi::Point start = c.rotation == 0    ? gdi::Point{1000, 1000}
                                 : c.rotation == 90  ? gdi::Point{x2, 1000}
                                 : c.rotation == 180 ? gdi::Point{x2, y2}
                                                     : gdi::Point{1000, y2};
        EXPECT_EQ(texts[0].at, start);
        // Each character one step further in the text's direction, the last ending at the far edge.
        const std::vector<int> widths = page.char_widths("ABC");
        for (int k = 1; k < 3; ++k) {
            const int step = (texts[k].at.x - texts[k - 1].at.x) * c.dx + (texts[k].at.y - texts[k - 1].at.y) * c.dy;
            // Two units are allowed for rounding each character's place to whole units.
            EXPECT_GE(step, widths[k - 1] - 2);
            // An upright text must not drift sideways, and a level one must move in x at every
            // character.
            EXPECT_EQ(texts[k].at.x - texts[k - 1].at.x == 0, c.dx == 0);
        }
        // The distance from the start to the last character, measured along the text, plus that
        // character's own width has to come to W, give or take rounding.
        const int end = (texts[2].at.x - start.x) * c.dx + (texts[2].at.y - start.y) * c.dy + widths[2];
        EXPECT_NEAR(end, W, 3);
    }
}

// The turn belongs to a single object: a font left turned by the first text would show in the
// second one's calls. The first two calls are "AB", the last two "CD".
TEST_F(PrinterRender, AnUnturnedTextAfterATurnedOneIsUnturned)
{
    add_text("AB", 0, 0, 3000, 500).shape.text.rotation = 90;
    add_text("CD", 0, 1000, 3000, 1500).shape.text.rotation = 0;
    ASSERT_EQ(frames.draw_label_on_printer(1), 1);
    const auto texts = page.of("text");
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[1].font.escapement, 2700);
    EXPECT_EQ(texts[2].font.escapement, 0);
    EXPECT_EQ(texts[3].font.escapement, 0);
}

TEST_F(PrinterRender, TextPrintedAsAPictureUnderThePixelDriverHasTheObjectsScreenSize)
{
    use_dots(203);
    engine.label_x = engine.label_y = 0;
    // 4000 x 2000 units at 203 dpi are 319.7 x 159.8 dots, rounded to the 320 x 160 of the image's
    // place.
    LabelObject& t = add_text("AB", 0, 0, 4000, 2000);
    t.shape.text.print_as_picture = true;
    t.shape.text.text_align = TA_SPREAD;  // keeps the far edge: the box is the object's
    t.shape.text.designed_width = 4000;
    ASSERT_EQ(frames.draw_label_on_printer(1), 1);
    const auto images = page.of("image");
    ASSERT_EQ(images.size(), 1u);
    // 320 x 160 dots back to 0.01 mm, then screen pixels at 96 dpi.
    EXPECT_EQ(images[0].rect, (gdi::Rect{0, 0, 320, 160}));
    // The size is worked back from the rounded dots, not from the stored box: 320 dots are 4004
    // units and 160 are 2002. Using 4000 and 2000 here would test another calculation.
    EXPECT_EQ(images[0].image_size, QSize(gdi::label_to_pixels_x(4004), gdi::label_to_pixels_y(2002)));
}

TEST_F(PrinterRender, TextAlignmentMovesTheBox)
{
    engine.label_x = engine.label_y = 0;
    // Measured with the face and height that add_text gives its objects, so that W is the width
    // the frame finds for "ABCDE".
    const int W = render::measure_text_width(FontProps{0, false, false, false, false, 9, "Arial"}, "ABCDE", 0, -300,
                                             0, FontDetail{}, 0);
    // The free space, box width less W, decides the start. With 1000 to spare, right alignment
    // moves the text by 1000 to 2000 and centring by 500 to 1500. A spread text that is 1000 too
    // wide for its box starts half of that further left, at 500.
    struct Case {
        int align;
        int width;
        int first_x;
    } cases[] = {
        {TA_LEFT, W + 1000, 1000},
        {TA_RIGHT, W + 1000, 2000},
        {TA_CENTRE, W + 1000, 1500},
        {TA_SPREAD, W + 100, 1000},  // spread over the gaps, not moved
        {TA_SPREAD, W - 1000, 500},  // wider than its width: centred, to the left
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.align);
        reset_document_globals();
        page.calls.clear();
        LabelObject& t = add_text("ABCDE", 1000, 1000, 1000 + c.width, 2000);
        t.shape.text.text_align = c.align;
        // The alignment uses the designed width, so it is set to the width of the box.
        t.shape.text.designed_width = c.width;
        ASSERT_EQ(frames.draw_label_on_printer(1), 1);
        const auto texts = page.of("text");
        ASSERT_EQ(texts.size(), 5u);
        EXPECT_EQ(texts[0].at.x, c.first_x);
        if (c.align == TA_SPREAD && c.width > W) { // spread over the gaps: the last char ends at the width
            EXPECT_NEAR(texts[4].at.x + page.char_widths("E")[0], 1000 + c.width, 4);
        }
    }
}

TEST_F(PrinterRender, TextPrintedAsAPictureIsOneStretchedImage)
{
    engine.label_x = engine.label_y = 0;
    struct Case {
        int32_t text_colour, back_colour;
        // The colour of the image left unpainted. It must differ from the text's own, or the text
        // would vanish with its ground: black text goes on white, white text on black. With a
        // background colour nothing is transparent.
        gdi::Rgb transparent;
    } cases[] = {{0, static_cast<int32_t>(COLOUR_NONE), 0xFFFFFF},
                 {0xFFFFFF, static_cast<int32_t>(COLOUR_NONE), 0},
                 {0, 0x00FFFF, gdi::kNoColour}};
    gdi::ImageCanvas hidden;
    // The frame draws the text on this canvas first and then puts it on the page as one stretched
    // image.
    printer_render_services().variant_text_canvas = [&hidden] { return &hidden; };
    for (const Case& c : cases) {
        reset_document_globals();
        page.calls.clear();
        LabelObject& t = add_text("AB", 1000, 1000, 4000, 2000);
        t.shape.text.print_as_picture = true;
        t.shape.text.text_colour = c.text_colour;
        t.shape.text.back_colour = c.back_colour;
        ASSERT_EQ(frames.draw_label_on_printer(1), 1);
        // No character may reach the page itself, or the text would be printed twice.
        EXPECT_TRUE(page.of("text").empty());
        const auto images = page.of("image");
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(images[0].transparent, c.transparent);
        EXPECT_EQ(images[0].rect.left, 1000);
        EXPECT_EQ(images[0].rect.top, 1000);
        EXPECT_EQ(images[0].rect.bottom, 2000);
        // The hidden canvas holds the box at screen resolution.
        EXPECT_EQ(images[0].image_size.height(), gdi::label_to_pixels_y(1000));
    }
}

TEST_F(PrinterRender, SerialTextsCountByRecordOrCopyAndLeaveTheLabelBelowZero)
{
    engine.label_x = engine.label_y = 0;
    LabelObject& t = add_text("", 0, 0, 3000, 500);
    t.shape.text.content_mode = CONTENT_SERIAL;
    // Direction 1 counts down, here by one for each label.
    t.shape.text.serial.step = 1;
    t.shape.text.serial.direction = 1;
    // Counting down from 3: labels 1 to 4 show 3 to 0, label 5 would go below zero.
    vardata::serial_set_start(t.shape.text.serial.counter, "3", 10, t.shape.text.serial.code_table);
    // A serial text counts by the record number, or by the copy number when per_copy is set.
    // Record 5 counted by record would show -1 and is left out, though the frame still returns 1;
    // counted by copy, copy 1 shows 3 again.
    struct Case {
        int record, copy;
        bool per_copy;
        std::size_t chars;
    } cases[] = {{1, 1, false, 1}, {4, 1, false, 1}, {5, 1, false, 0}, {5, 1, true, 1}};
    for (const Case& c : cases) {
        page.calls.clear();
        engine.record_number = c.record;
        // Changed in place: the counter keeps its start of 3 throughout, and the number shown
        // follows from the record or copy alone.
        g_objects[1].shape.text.serial.per_copy = c.per_copy;
        EXPECT_EQ(frames.draw_label_on_printer(c.copy), 1);
        EXPECT_EQ(page.of("text").size(), c.chars) << c.record;
    }
}

// ---------------------------------------------------------------- paragraphs

TEST_F(PrinterRender, BoundParagraphWrapsToItsWidthInPrinterUnitsAndKeepsAllItsText)
{
    engine.label_x = engine.label_y = 0;
    const std::string value = "alpha beta gamma delta epsilon zeta eta theta iota kappa";
    LabelObject& p = add(OBJ_PARAGRAPH, 500, 500, 2500, 3500);
    ParagraphProps& pp = p.shape.paragraph;
    pp.content_mode = CONTENT_FIELD;
    pp.back_colour = static_cast<int32_t>(COLOUR_NONE);
    pp.font.face = "Arial";
    pp.font.size = 9;
    // Handed to the engine directly, as the data layer would leave it for object 1.
    engine.record_values = {{data::FetchStatus::ok, value}};
    for (const bool dots : {false, true}) {
        SCOPED_TRACE(dots);
        page.calls.clear();
        // The second round keeps the same object and only switches the units, so any difference in
        // the lines comes from the conversion.
        if (dots)
            use_dots(300);
        ASSERT_EQ(frames.draw_label_on_printer(1), 1);
        const auto lines = page.of("text");
        ASSERT_GE(lines.size(), 3u);
        std::string joined;
        // 500 units at 300 dpi are 59.06 dots, and the box's 2000 are 236.2.
        const int x1 = dots ? 59 : 500, y1 = dots ? 59 : 500;
        const int width = dots ? 236 : 2000;
        // The canvas measures with the font set last, so the paragraph's own font must be set
        // before the extents below mean anything.
        page.set_font(lines[0].font);
        // The height of the letter "b" is the step from one line to the next.
        const int h = page.text_extent("b").cy;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            joined += lines[i].text;
            EXPECT_EQ(lines[i].at, (gdi::Point{x1, y1 + static_cast<int>(i) * h}));
            // A line may pass the box by up to one wide letter; the bound is not the box's exact
            // width.
            EXPECT_LE(page.text_extent(lines[i].text).cx, width + page.text_extent("m").cx) << lines[i].text;
        }
        // The breaks keep the spaces at the line ends, so the pieces joined as they are must give
        // back the value.
        EXPECT_EQ(joined, value);  // nothing dropped
    }
}

// A bound paragraph of a megabyte wraps into many thousand lines: it prints what its first
// lines print, as far as they run down the page, and no line after the last that can
// reach the page is written.
TEST_F(PrinterRender, AMegabyteParagraphPrintsWhatItsFirstLinesPrintAndStopsAtThePagesEnd)
{
    engine.label_x = engine.label_y = 0;
    std::string value;
    while (value.size() < 1000000)
        value += "alpha beta gamma delta epsilon zeta eta theta iota kappa ";
    // The cut may fall within a word, but that changes only lines below the end of the page, which
    // aren't printed in either run.
    const std::string first = value.substr(0, 4000);  // more lines than the page holds
    // Draws one paragraph on an empty page and returns its lines with their places, so the two
    // runs are compared in text and position alike.
    const auto printed = [&](const std::string& text) {
        g_objects.clear();
        page.calls.clear();
        LabelObject& p = add(OBJ_PARAGRAPH, 500, 500, 2500, 3500);
        ParagraphProps& pp = p.shape.paragraph;
        pp.content_mode = CONTENT_FIELD;
        pp.back_colour = static_cast<int32_t>(COLOUR_NONE);
        pp.font.face = "Arial";
        pp.font.size = 9;
        engine.record_values = {{data::FetchStatus::ok, text}};
        EXPECT_EQ(frames.draw_label_on_printer(1), 1);
        std::vector<std::pair<std::string, gdi::Point>> lines;
        for (const DrawCall& d : page.of("text"))
            lines.emplace_back(d.text, d.at);
        return lines;
    };
    const auto first_lines = printed(first);
    EXPECT_EQ(printed(value), first_lines);
    // Guards against both runs agreeing because hardly anything was printed.
    EXPECT_GT(first_lines.size(), 3u);
    // The page is 900 pixels high, a line about 14.
    EXPECT_LT(first_lines.size(), 100u);
}

TEST_F(PrinterRender, ParagraphLinesBreaksPromptsAndAlignment)
{
    engine.label_x = engine.label_y = 0;
    LabelObject& p = add(OBJ_PARAGRAPH, 1000, 0, 3000, 3000);
    ParagraphProps& pp = p.shape.paragraph;
    pp.back_colour = static_cast<int32_t>(COLOUR_NONE);
    pp.font.face = "Arial";
    pp.lines = {"x", "wider line"};
    pp.text_align = TA_RIGHT;
    ASSERT_EQ(frames.draw_label_on_printer(1), 1);
    auto lines = page.of("text");
    ASSERT_EQ(lines.size(), 2u);
    page.set_font(lines[0].font);
    // Right alignment goes line by line: each one ends at the box's right edge, 3000, whatever its
    // own width.
    EXPECT_EQ(lines[0].at.x, 3000 - page.text_extent("x").cx);
    EXPECT_EQ(lines[1].at.x, 3000 - page.text_extent("wider line").cx);

    // A print-time entry with a line break: one line per piece.
    page.calls.clear();
    // Mode 2 prints the text entered at print time in place of the stored lines.
    g_objects[1].shape.paragraph.content_mode = 2;
    // A carriage return with its line feed counts as one break, not as an empty line between two.
    g_objects[1].shape.paragraph.prompt.entered_text = "one\r\ntwo";
    g_objects[1].shape.paragraph.text_align = TA_LEFT;
    ASSERT_EQ(frames.draw_label_on_printer(1), 1);
    lines = page.of("text");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "one");
    EXPECT_EQ(lines[1].text, "two");

    // As a header object it lines up by the page header's alignment.
    page.calls.clear();
    g_objects[1].shape.paragraph.content_mode = CONTENT_FIXED;
    // The object itself has just been set to the left, so a result at the right shows that the
    // page header's alignment wins in this frame.
    g_print_settings.page_header.alignment = 2;
    ASSERT_EQ(frames.draw_object_on_printer(surface, 1, 100, 100), 1);
    lines = page.of("text");
    ASSERT_EQ(lines.size(), 2u);
    // The box is 2000 wide and starts at the offset 100, so the line ends at 2100.
    EXPECT_EQ(lines[0].at.x, 100 - (page.text_extent("x").cx - 2000));
}

TEST_F(PrinterRender, AHeaderParagraphLineWiderThanItsBoxIsBrokenByColumnsOfTheLetterB)
{
    const std::string value = "ab cdefgh ijk lmnop qrs";
    LabelObject& p = add(OBJ_PARAGRAPH, 0, 0, 1000, 3000);
    ParagraphProps& pp = p.shape.paragraph;
    pp.back_colour = static_cast<int32_t>(COLOUR_NONE);
    pp.font.face = "Courier New";  // every letter as wide as "b"
    pp.content_mode = CONTENT_FIELD;
    pp.binding.source_name = "items";
    // The header frame fetches a bound value itself through this service; the label takes its
    // values from engine.record_values, which stays unset here.
    printer_render_services().fetch_field_value = [&value](int32_t, int32_t) {
        return data::FetchResult{data::FetchStatus::ok, value};
    };
    ASSERT_EQ(frames.draw_object_on_printer(surface, 1, 0, 0), 1);
    const auto lines = page.of("text");
    ASSERT_FALSE(lines.empty());
    page.set_font(lines[0].font);
    const int b = page.text_extent("b").cx;
    ASSERT_GT(b, 0);
    // The number of whole letters that fit in the box of 1000 units, at least one, so that a
    // letter wider than the box still moves the cutting forward.
    const std::size_t n = std::max<std::size_t>(1, std::size_t(1000 / b));
    // Makes sure the value is longer than one line, so that a break really has to happen.
    ASSERT_LT(n, value.size());
    // Cut every n columns, spaces or not (a label's own paragraph breaks after a space).
    std::vector<std::string> want;
    for (std::size_t at = 0; at < value.size(); at += n)
        want.push_back(value.substr(at, n));
    std::vector<std::string> got;
    for (const auto& l : lines)
        got.push_back(l.text);
    EXPECT_EQ(got, want);
}

// ---------------------------------------------------------------- pictures

class PrinterPictures : public PrinterRender {
protected:
    void SetUp() override
    {
        // The base class comes first because it resets printer_render_services; the message
        // collector set below would otherwise be lost.
        PrinterRender::SetUp();
        ASSERT_TRUE(dir.isValid());
        // Twice as wide as high, so that a square box shows whether the proportions are kept.
        QImage img(200, 100, QImage::Format_RGB32);
        img.fill(Qt::black);
        QDir(dir.path()).mkdir("pics");
        good = dir.filePath("pics/good.png").toStdString();
        ASSERT_TRUE(img.save(QString::fromStdString(good)));
        QFile f(QString::fromStdString(good));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray all = f.readAll();
        // Forty bytes hold the PNG signature (8) and the header chunk (25) but no complete picture
        // data: the file looks like a PNG and still can't be decoded.
        truncated.assign(all.begin(), all.begin() + 40);
        // Relative picture paths are taken from the folder of this label file; the file itself
        // isn't created.
        g_label_path = dir.filePath("label.kvd").toStdString();
        printer_render_services().show_error = [this](const std::string& text) { messages.push_back(text); };
        engine.label_x = engine.label_y = 0;
    }
    LabelObject& picture(int source, float x1, float y1, float x2, float y2)
    {
        LabelObject& o = add(OBJ_PICTURE, x1, y1, x2, y2);
        o.shape.picture.source = source;
        // No colour is left out of the picture, so it is drawn in full.
        o.shape.picture.transparent_colour = static_cast<int32_t>(COLOUR_NONE);
        return o;
    }
    QTemporaryDir dir;
    std::string good;
    Bytes truncated;
    std::vector<std::string> messages;
};

// On the label a picture that can't be loaded is skipped and the frame goes on, returning 1.
// Objects 1 to 3 are a missing link, a broken image and an empty one; 4 to 6 get field values that
// name no usable local file; 7 is good and 8 is the line.
TEST_F(PrinterPictures, BadPicturesPrintNothingTheRestPrintsOneReport)
{
    picture(PIC_LINKED, 0, 0, 1000, 1000).shape.picture.path = dir.filePath("gone.png").toStdString();
    picture(PIC_EMBEDDED, 0, 0, 1000, 1000).shape.picture.image = truncated;
    picture(PIC_EMBEDDED, 0, 0, 1000, 1000);  // no bytes
    picture(PIC_FIELD, 0, 0, 1000, 1000);
    picture(PIC_FIELD, 0, 0, 1000, 1000);
    picture(PIC_FIELD, 0, 0, 1000, 1000);
    picture(PIC_FIELD, 2000, 0, 3000, 1000);
    add_line(0, 2000, 1000, 2000);
    // One value for each of the eight objects, in their order. The seventh uses a backslash, which
    // must be read as a folder separator.
    engine.record_values = values({"", "", "", "http://example.com/good.png", "/dev/zero", "missing\\x.png",
                                   "pics\\good.png", ""});
    // Two labels are drawn to show that the report comes once for the engine and not once for each
    // label.
    for (int label = 0; label < 2; ++label) {
        page.calls.clear();
        EXPECT_EQ(frames.draw_label_on_printer(1), 1);
        // Only the good field-bound picture, from the label's folder, and the line.
        ASSERT_EQ(page.of("image").size(), 1u);
        EXPECT_EQ(page.of("image")[0].rect, (gdi::Rect{2000, 0, 3000, 1000}));
        EXPECT_EQ(page.of("line").size(), 1u);
    }
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("gone.png"), std::string::npos);
    // This field is what keeps the second label quiet.
    EXPECT_EQ(engine.picture_error_shown, 1);
}

// A picture whose file is there but too large to draw ends its label, naming the
// bound it passes, not saying that the file may be missing, in the UI's language; a
// missing file still says to check the link and is left out.
TEST_F(PrinterPictures, APictureTooLargeToDrawEndsTheLabelNamingTheBoundNotAsMissing)
{
    // A BMP header of 8192 x 8192 pixels with the file's full length, sparse on disk.
    const std::string bmp = dir.filePath("huge.bmp").toStdString();
    {
        const int w = 8192, h = 8192;
        // 8192 x 3 x 8192 is 192 MB, well past the 64 MB bound, while the number of pixels is
        // exactly 67108864 and so doesn't pass that one. A row of 24576 bytes is a multiple of 4
        // and needs no padding.
        const std::uint32_t data = std::uint32_t(w) * 3u * std::uint32_t(h);
        // A BMP's two headers: 14 bytes for the file and 40 for the image.
        std::string head(54, '\0');
        // Writes a number with its lowest byte first, as the BMP format stores it.
        auto put32 = [&head](int at, std::uint32_t v) {
            for (int k = 0; k < 4; ++k)
                head[std::size_t(at + k)] = char((v >> (8 * k)) & 0xFF);
        };
        head[0] = 'B', head[1] = 'M';
        // The fields in turn: the file's length, where the pixels start, the size of the image
        // header, width and height, then one plane of 24 bits a pixel, and the length of the pixel
        // data.
        put32(2, 54 + data);
        put32(10, 54);
        put32(14, 40);
        put32(18, std::uint32_t(w));
        put32(22, std::uint32_t(h));
        head[26] = 1, head[28] = 24;
        put32(34, data);
        QFile f(QString::fromStdString(bmp));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(head.data(), qint64(head.size()));
        // Extends the file to the length its header states without writing the pixels, so that the
        // size is what stops it and not a short file.
        ASSERT_TRUE(f.resize(qint64(54) + data));
    }
    // A PNG wider than any side a picture may have.
    const std::string wide = dir.filePath("wide.png").toStdString();
    {
        // 40000 passes the side bound of 32767, while the picture has far fewer pixels and bytes
        // than the other bounds allow.
        QImage img(40000, 1, QImage::Format_RGB32);
        img.fill(Qt::black);
        ASSERT_TRUE(img.save(QString::fromStdString(wide)));
    }
    std::map<std::string, std::string> english;
    {
        // The translations are looked for under this folder, or under the current one if the
        // variable is not set.
        const char* root = std::getenv("KORVELL_SOURCE_DIR");
        std::ifstream tsv(std::string(root ? root : ".") + "/resources/translations.tsv", std::ios::binary);
        for (std::string line; std::getline(tsv, line);) {
            const std::size_t tab = line.find('\t');
            // The first column is the program's own text, the second its translation. On a line
            // with no second tab the length comes out huge, and substr then takes all that is
            // left.
            if (tab != std::string::npos)
                english[line.substr(0, tab)] = line.substr(tab + 1, line.find('\t', tab + 1) - tab - 1);
        }
        // Stops here if the table wasn't found; otherwise the English rounds would fail with
        // untranslated messages and hide the cause.
        ASSERT_FALSE(english.empty());
    }
    const struct {
        const char* what;
        std::string path;
        const char* chinese;
        const char* english;
        int drawn;  // what draw_label_on_printer gives
    } cases[] = {
        {"a BMP past the bytes read of a picture", bmp, "”的图片太大，无法绘制（超过 64 MB）：",
         "\" is too large to draw (more than 64 MB): ", 0},
        {"a PNG wider than a picture may be", wide, "”的图片太大，无法绘制（超过每边 32767 像素或共 67108864 像素）：",
         "\" is too large to draw (more than 32767 pixels a side or 67108864 pixels in all): ", 0},
        {"a file that is gone", dir.filePath("gone.png").toStdString(), "请检查图片连接文件是否存在！",
         "Please check that the linked picture file exists!", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool in_english : {false, true}) {
            SCOPED_TRACE(in_english ? "English" : "Chinese");
            if (in_english)
                text::set_ui_translator([&english](const std::string& t) {
                    const auto it = english.find(t);
                    return it == english.end() ? t : it->second;
                });
            g_objects.clear();
            picture(PIC_LINKED, 0, 0, 1000, 1000).shape.picture.path = c.path;
            messages.clear();
            // Without clearing this the second draw would report nothing, since the engine shows a
            // picture error once.
            engine.picture_error_shown = 0;
            page.calls.clear();
            EXPECT_EQ(frames.draw_label_on_printer(1), c.drawn);
            EXPECT_TRUE(page.of("image").empty());
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_NE(messages[0].find(c.path), std::string::npos) << messages[0];
            EXPECT_NE(messages[0].find(in_english ? c.english : c.chinese), std::string::npos) << messages[0];
            // Taken out after every round, because the lambda holds a reference to the local table
            // and the next Chinese round needs the plain texts.
            text::set_ui_translator({});
        }
    }
}

// The 200 x 100 picture in a box of 1000 x 1000 becomes 1000 x 500 and is centred, from 250 to 750
// in height. Turned by 90 degrees it is 500 x 1000 and centred in width: 2000 + 250 to 2000 + 750.
TEST_F(PrinterPictures, KeptProportionsAndTheMarkText)
{
    LabelObject& wide = picture(PIC_LINKED, 0, 0, 1000, 1000);
    wide.shape.picture.path = good;
    wide.shape.picture.keep_aspect = true;
    LabelObject& tall = picture(PIC_LINKED, 2000, 0, 3000, 1000);
    tall.shape.picture.path = good;
    tall.shape.picture.keep_aspect = true;
    tall.shape.picture.rotation = 90;
    LabelObject& field = picture(PIC_FIELD, 4000, 0, 5000, 1000);
    (void)field;
    engine.record_values = values({"", "", "pics/good.png"});
    // Makes object 3, the field picture, the page's mark; its mark text is the resolved full path
    // and not the field's value.
    g_print_settings.page_numbers.mark_object = 3;
    ASSERT_EQ(frames.draw_label_on_printer(1), 1);
    const auto images = page.of("image");
    ASSERT_EQ(images.size(), 3u);
    EXPECT_EQ(images[0].rect, (gdi::Rect{0, 250, 1000, 750}));
    EXPECT_EQ(images[1].rect, (gdi::Rect{2250, 0, 2750, 1000}));
    EXPECT_EQ(engine.first_mark_text, dir.filePath("pics/good.png").toStdString());
}

// Whatever its kind, the mark object's text becomes the page's mark on the label; the
// same object drawn in the page header's frame leaves the mark alone.
TEST_F(PrinterPictures, EveryKindOfMarkObjectMarksThePageFromTheLabelNotFromTheHeader)
{
    struct Case {
        const char* what;
        std::function<void()> add_object;
        std::string mark;
    };
    const Case cases[] = {
        {"text with head and tail",
         [this] {
             TextProps& t = add_text("T1", 0, 0, 3000, 600).shape.text;
             t.extra_on = true;
             t.head_text = "[";
             t.tail_text = "]";
         },
         "[T1]"},
        {"paragraph of one line",
         [this] {
             ParagraphProps& p = add(OBJ_PARAGRAPH, 0, 0, 3000, 1500).shape.paragraph;
             p.lines = {"P1"};
             p.back_colour = static_cast<int32_t>(COLOUR_NONE);
             p.font.face = "Arial";
             p.font.size = 9;
         },
         "P1"},
        {"field picture",
         [this] { picture(PIC_FIELD, 0, 0, 1000, 1000); },
         dir.filePath("pics/good.png").toStdString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_objects.clear();
        c.add_object();
        // The label takes a bound value from here and the header frame from the service set below,
        // so both are needed for the field picture to be drawn in either frame.
        engine.record_values = values({"pics/good.png"});
        printer_render_services().fetch_field_value = [](int32_t, int32_t) {
            return data::FetchResult{data::FetchStatus::ok, "pics/good.png"};
        };
        const printing::testing::MarkFrames m = printing::testing::mark_after_header_and_label(frames, surface, engine, page);
        // Without this check the header would pass by drawing nothing, which leaves the mark
        // unchanged too.
        EXPECT_FALSE(m.header_ops.empty()) << "the header object is drawn";
        EXPECT_EQ(m.after_header, "unchanged");
        EXPECT_EQ(m.after_label, c.mark);
    }
}

TEST(PrinterPicturePaths, FieldValuesNameOnlyLocalFiles)
{
    // Backslashes become slashes, a relative path is joined to the label's folder, and absolute
    // and drive paths stay as they are. URLs, network shares, device names, anything under /dev
    // and an empty value are refused. The case "../../dev/zero" shows that the path is resolved
    // before it is judged.
    struct Case {
        const char* value;
        const char* label;
        bool ok;
        const char* path;
    } cases[] = {
        {"img\\logo.bmp", "/labels/a.kvd", true, "/labels/img/logo.bmp"},
        {"/pics/logo.bmp", "/labels/a.kvd", true, "/pics/logo.bmp"},
        {"D:\\pics\\logo.bmp", "/labels/a.kvd", true, "D:/pics/logo.bmp"},
        {"http://host/logo.png", "/labels/a.kvd", false, ""},
        {"file:///etc/passwd", "/labels/a.kvd", false, ""},
        {"\\\\server\\share\\a.png", "/labels/a.kvd", false, ""},
        {"\\\\.\\COM1", "/labels/a.kvd", false, ""},
        {"/dev/zero", "/labels/a.kvd", false, ""},
        {"../../dev/zero", "/a.kvd", false, ""},
        {"", "/labels/a.kvd", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        std::string out;
        EXPECT_EQ(render::local_field_picture_path(c.value, c.label, out), c.ok);
        if (c.ok) {
            EXPECT_EQ(out, c.path);
        }
    }
}

// ---------------------------------------------------------------- header renderers

TEST_F(PrinterRender, HeaderObjectsDrawAtTheOffsetAndAHiddenOneIsLeftOut)
{
    add_line(0, 0, 1000, 0, "label");
    add_line(0, 100, 500, 100, "h1");
    add_line(0, 200, 500, 200, "h2");
    add_line(0, 300, 500, 300, "h3");
    // Object 1 belongs to the label and objects 2 to 4 to the header.
    printer_render_services().header_objects_start = [] { return 2; };
    g_print_settings.page_header_on = 1;
    g_print_settings.page_header.header_kind = 2;

    // With a header of kind 2 the label stops before object 2, so only its own line is drawn.
    EXPECT_EQ(frames.draw_label_on_printer(1), 1);
    EXPECT_EQ(drawn({"line"}), Log{"line 1000,2000 2000,2000 pen0/0 000000"});

    page.calls.clear();
    EXPECT_EQ(frames.draw_header_objects_on_printer(surface, 500, 700), 1);
    // The offset is added to each object's own coordinates: the first line, stored at y = 100,
    // comes out at 800.
    EXPECT_EQ(drawn({"line"}), (Log{"line 500,800 1000,800 pen0/0 000000", "line 500,900 1000,900 pen0/0 000000",
                                    "line 500,1000 1000,1000 pen0/0 000000"}));

    page.calls.clear();
    // Object 3 is "h2"; it is passed over and the one after it is still drawn.
    g_objects[3].is_hidden = true;
    EXPECT_EQ(frames.draw_header_objects_on_printer(surface, 500, 700), 1);
    EXPECT_EQ(drawn({"line"}),
              (Log{"line 500,800 1000,800 pen0/0 000000", "line 500,1000 1000,1000 pen0/0 000000"}));

    page.calls.clear();
    // There are four objects, so a start of 5 lies one past the end; that is success with nothing
    // drawn, not even a clip.
    printer_render_services().header_objects_start = [] { return 5; };  // a header file without objects
    EXPECT_EQ(frames.draw_header_objects_on_printer(surface, 500, 700), 1);
    EXPECT_TRUE(page.calls.empty());
}

TEST_F(PrinterRender, HeaderFramesFailWhereTheLabelSkips)
{
    LabelObject& t = add_text("", 0, 0, 1000, 300);
    t.shape.text.content_mode = CONTENT_FIELD;
    add_line(0, 500, 500, 500);
    // Collects the object and record of each fetch, to show that the header asks for
    // header_record_number and asks once.
    std::vector<std::pair<int32_t, int32_t>> asked;
    printer_render_services().fetch_field_value = [&asked](int32_t index, int32_t record) {
        asked.emplace_back(index, record);
        return record <= 2 ? data::FetchResult{data::FetchStatus::ok, "R" + std::to_string(record)}
                           : data::FetchResult{data::FetchStatus::empty, {}};
    };
    printer_render_services().header_objects_start = [] { return 1; };
    // The engine's record_number is 1 here, so the "R2" on the page shows which of the two numbers
    // the header uses.
    engine.header_record_number = 2;
    EXPECT_EQ(frames.draw_header_objects_on_printer(surface, 0, 0), 1);
    // "R2" is written one character per call, hence two calls.
    ASSERT_EQ(page.of("text").size(), 2u);
    EXPECT_EQ(page.of("text")[1].text, "2");
    EXPECT_EQ(asked, (std::vector<std::pair<int32_t, int32_t>>{{1, 2}}));

    // Beyond the source's records: the header pass leaves the text out and goes on;
    // as the one header object it prints nothing.
    page.calls.clear();
    engine.header_record_number = 3;
    EXPECT_EQ(frames.draw_header_objects_on_printer(surface, 0, 0), 1);
    EXPECT_TRUE(page.of("text").empty());
    EXPECT_EQ(page.of("line").size(), 1u);
    page.calls.clear();
    // The same empty value that the header pass steps over makes the single-object frame return 0.
    EXPECT_EQ(frames.draw_object_on_printer(surface, 1, 0, 0), 0);
    EXPECT_TRUE(page.of("text").empty());

    // A source that cannot be read ends the pass.
    page.calls.clear();
    printer_render_services().fetch_field_value = [](int32_t, int32_t) {
        return data::FetchResult{data::FetchStatus::failed, {}};
    };
    EXPECT_EQ(frames.draw_header_objects_on_printer(surface, 0, 0), 0);
    EXPECT_TRUE(page.of("line").empty());

    // A missing linked picture ends the header pass too.
    page.calls.clear();
    // Turns the text into a linked picture in place; the line after it stays as the witness of
    // whether the pass went on.
    g_objects[1].shape.kind = OBJ_PICTURE;
    g_objects[1].shape.picture.source = PIC_LINKED;
    g_objects[1].shape.picture.path = "/nonexistent/picture.png";
    // The label's frame skips such a picture and returns 1; the header pass returns 0.
    EXPECT_EQ(frames.draw_header_objects_on_printer(surface, 0, 0), 0);
    EXPECT_TRUE(page.of("line").empty());
}

TEST_F(PrinterRender, OneObjectRendererEndings)
{
    // A hidden or not printable object gives 0, but a data source gives 1: it has nothing to print
    // and so has not failed. None of the three makes a call on the page.
    add_line(0, 0, 1000, 0).is_hidden = true;
    add(OBJ_DATA_SOURCE, 0, 0, 100, 100, "source");
    add_line(0, 0, 1000, 0).not_printable = true;
    EXPECT_EQ(frames.draw_object_on_printer(surface, 1, 0, 0), 0);
    EXPECT_EQ(frames.draw_object_on_printer(surface, 2, 0, 0), 1);
    EXPECT_EQ(frames.draw_object_on_printer(surface, 3, 0, 0), 0);
    EXPECT_TRUE(page.calls.empty());
}

TEST(PrinterUnits, RoundValueTurnsDotsBackIntoHundredthsOfAMillimetre)
{
    // These tests run without the fixture, so they set the globals they need themselves.
    reset_document_globals();
    g_print_settings.pixel_driver = true;
    g_working_dpi = 203;
    // 160 dots are 160 x 2540 / 203 = 2001.97 units, rounded to 2002, and converting back gives
    // 160 again, so a value already on a dot doesn't wander.
    EXPECT_EQ(printer_round_value(160), 2002.0f);
    EXPECT_EQ(to_printer_dots(2002), 160);
    // Without the pixel driver the value passes through unchanged, fraction included, even though
    // g_working_dpi is still 203.
    g_print_settings.pixel_driver = false;
    EXPECT_EQ(printer_round_value(160.5f), 160.5f);
    // No TearDown restores this here, so it is put back by hand for the tests that follow.
    g_working_dpi = 0;
}

} // namespace
} // namespace kv

namespace kv {
namespace {

// A printer whose conversion halves and truncates, so pieces and one step differ.
class HalvingSurface : public PrinterSurface {
public:
    gdi::Canvas& canvas() override { return canvas_; }
    bool job_aborted() const override { return false; }
    // Integer division drops the half, so converting in pieces loses it more than once: 32768 / 2
    // is 16384, but 32767 / 2 + 1 / 2 is 16383.
    int convert_units(int value, int) const override { return value / 2; }

private:
    // The interface asks for a canvas; nothing is drawn on it.
    gdi::ImageCanvas canvas_{1, 1};
};

TEST(PrinterUnits, LargeValuesConvertInPiecesOnlyOffTheNtFamily)
{
    HalvingSurface surface;
    PrintEngine engine;
    PrinterFrames frames{engine};
    // The conversion goes through the printer, so it must be set before the first call.
    frames.printer = &surface;
    // With system type 2 a value above 32767 is split into q pieces of 32767 and a remainder r,
    // and each is converted by itself: 70000 = 2 x 32767 + 4466 gives 2 x 16383 + 2233 = 34999.
    // Type 3 converts it in one step to 35000. Negative values go through in one step on type 2 as
    // well.
    struct Case {
        int32_t value;
        int32_t os_type;
        int32_t result;
    } cases[] = {
        {32767, 2, 16383},                 // one piece on every system
        {32768, 2, 16383 + 0},             // conversion(32767) + conversion(1)
        {32768, 3, 16384},                 // one piece
        {70000, 2, 2 * 16383 + 4466 / 2},  // q = 2, r = 4466
        {70000, 3, 35000},
        {-70000, 2, -35000},  // negative values directly
    };
    for (const Case& c : cases)
        EXPECT_EQ(frames.to_printer_units_chunked(c.value, 1, c.os_type), c.result) << c.value << " " << c.os_type;
}

} // namespace
} // namespace kv
