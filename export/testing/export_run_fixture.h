/*
 * Lets an export test run against real data code while keeping its files and messages to itself.
 * SetUp clears the document state first, then plugs the data layer and serial counters into the
 * print services and routes messages into a list. A test fills g_objects through add_csv_source
 * and add, using the barcode builders and bind, then reads exported pictures back with
 * decode_file. TearDown takes the plugged-in functions out again, because they live in
 * process-wide objects that outlast the test.
 */
#pragma once
// The program's run services over the real data layer and serial counters, a label
// built in the test, a temporary folder and the messages shown; for the export tests.

#include "barcode/paint/testing/paint_test_support.h"
#include "data/counting.h"
#include "data/fetch.h"
#include "designer/designer_state.h"
#include "document/globals.h"
#include "document/hooks.h"
#include "document/label_document.h"
#include "document/label_format.h"
#include "platform/gdi/canvas.h"
#include "platform/image/image.h"
#include "platform/text/shell_services.h"
#include "platform/ui/messages.h"
#include "print/engine/print_engine.h"
#include "print/print_entry.h"
#include "print/run_data.h"
#include "render/env.h"
#include "vardata/core/serial_counter.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace kv::testing {

class ExportRunFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The resets come before the hooks below are installed; resetting the shell services later
        // would drop the show_error set here.
        reset_document_globals();
        reset_document_hooks();
        reset_shell_services();
        gdi::set_screen_dpi(96);
        // A failed ASSERT leaves SetUp at once and the test body is skipped, but TearDown still
        // runs.
        ASSERT_TRUE(dir.isValid());
        // Answering OK straight away keeps a test from waiting on a message box. The lambda holds
        // this, so TearDown has to remove it before the fixture is destroyed.
        ui::set_message_hook([this](const ui::MessageRequest& r) {
            messages.push_back(r.text);
            return ui::ANSWER_OK;
        });
        shell_services().show_error = [this](const std::string& m) { messages.push_back(m); };
        PrintEntryServices& p = print_entry_services();
        p.count_all_source_records = []() { data::count_all_source_records(0); };
        p.count_bound_objects = []() {
            int32_t count = 0;
            data::count_bound_objects(count, true, 0);
            return count;
        };
        p.find_source_object = [](const std::string& name) { return data::find_source_object(name); };
        // Counters are reset before they are prepared. The quantity is read when a run starts, so
        // a test may change g_print_settings after SetUp.
        p.prepare_print_run = []() {
            data::prepare_print_run();
            vardata::reset_serial_counters();
            vardata::prepare_serial_counters(g_print_settings.quantity);
        };
        print_engine_services().close_source_connections = []() { data::close_source_connections(); };
        run_data_services().fetch_field_value = [](int32_t index, int32_t record) {
            return data::fetch_field_value(index, record, false);
        };
    }
    void TearDown() override
    {
        // Closed while the temporary folder still exists: dir is a member and is removed only
        // after TearDown.
        data::close_source_connections();
        ui::set_message_hook({});
        print_entry_services() = PrintEntryServices();
        run_data_services() = RunDataServices();
        // SetUp replaced just this one function of the engine services, so it alone is cleared.
        print_engine_services().close_source_connections = nullptr;
        reset_document_hooks();
        reset_shell_services();
        designer::selected_index() = 0;
        reset_document_globals();
    }

    std::string path(const std::string& name) const { return dir.filePath(QString::fromStdString(name)).toStdString(); }
    std::string folder() const { return dir.path().toStdString() + "/"; }
    // Sorted by name so a test can compare with a fixed list; CSV sources written by
    // add_csv_source appear in it too.
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files, QDir::Name); }

    // A comma-separated text source, one record a line (fields count from 1); returns its name.
    std::string add_csv_source(const std::string& name, const std::vector<std::string>& lines)
    {
        const std::string file = path(name + ".csv");
        std::string bytes;
        for (const std::string& l : lines)
            bytes += l + "\r\n";
        // Binary mode keeps "\r\n" exactly as built, and the unnamed stream closes at the end of
        // the statement, so the file is complete before anything reads it. Lines {"a,b", "c,d"}
        // become "a,b\r\nc,d\r\n", where field 2 of the second line is d.
        std::ofstream(file, std::ios::binary) << bytes;
        LabelObject o;
        o.name = name;
        o.shape.kind = OBJ_DATA_SOURCE;
        o.shape.corners = {PointF{0, 0}, PointF{10, 10}};
        o.shape.data_source.kind = SRC_TEXT;
        o.shape.data_source.text.path = file;
        o.shape.data_source.text.separator = ",";
        o.shape.data_source.text.separator_kind = SEP_COMMA;
        g_objects.push_back(o);
        return name;
    }
    int32_t add(const LabelObject& o)
    {
        g_objects.push_back(o);
        // The size after the push is the new object's position counted from 1: the first object on
        // an empty label gives 1.
        return g_objects.size();
    }
    Bytes label_bytes() { return build_label_file(capture_open_label(), "", "2026-01-01"); }

    // The picture file read back and decoded.
    Decoded decode_file(const std::string& file, const std::string& formats, bool addon = false)
    {
        const image::Loaded img = image::load_file(file);
        EXPECT_TRUE(img.ok()) << file << ": " << img.message;
        // EXPECT does not stop the function, so an unreadable file ends here with a default
        // Decoded.
        if (!img.ok())
            return {};
        // Barcode readers need blank space around a symbol, which a tightly cropped export may not
        // have.
        const Decoded d = decode(with_margin(img.image, 20), formats, addon);
        // With KV_DUMP set, a picture that fails to decode is kept for viewing, without the added
        // margin.
        if (!d.ok && std::getenv("KV_DUMP"))
            img.image.save(QString::fromStdString("/tmp/kv_dump_" + QFileInfo(QString::fromStdString(file)).fileName().toStdString() + ".png"));
        return d;
    }

    QTemporaryDir dir;
    gdi::ImageCanvas canvas;
    std::vector<std::string> messages;
};

inline LabelObject linear_barcode(int32_t type, const std::string& data, float x = 500, float y = 500)
{
    LabelObject o;
    o.name = "bar";
    o.shape.kind = OBJ_BARCODE;
    o.shape.corners = {PointF{x, y}, PointF{x + 8000, y + 1800}};
    auto& b = o.shape.barcode;
    b.type = type;
    b.data = data;
    b.fore_colour = 0;
    b.back_colour = COLOUR_NONE;
    b.show_text = false;
    b.font.face = "Arial";
    b.font.size = 9;
    b.options.ratio = 2.0f;
    b.options.module_width = 20.8333f;  // 2 pixels at 96 dpi
    return o;
}

inline LabelObject qr_code(const std::string& data, float x = 500, float y = 500)
{
    LabelObject o;
    o.name = "qr";
    o.shape.kind = OBJ_2D_BARCODE;
    o.shape.corners = {PointF{x, y}, PointF{x + 3000, y + 3000}};
    auto& b = o.shape.barcode_2d;
    b.type = 51;
    b.data = data;
    b.fore_colour = 0;
    b.back_colour = 0xFFFFFF;
    // On the scale of linear_barcode, where 20.8333 is 2 pixels at 96 dpi, this is 3 pixels.
    b.module_size = 31.25f;
    b.qr = {1, 0, true, -1, 0, 0};
    return o;
}

// Any kind other than OBJ_BARCODE is treated as a 2D barcode, so pass only those two. The source
// is found by name, as returned by add_csv_source.
inline void bind(LabelObject& o, const std::string& source, int32_t field)
{
    if (o.shape.kind == OBJ_BARCODE) {
        o.shape.barcode.content_mode = CONTENT_FIELD;
        o.shape.barcode.binding.source_name = source;
        o.shape.barcode.binding.field_position = field;
    } else {
        o.shape.barcode_2d.content_mode = CONTENT_FIELD;
        o.shape.barcode_2d.binding.source_name = source;
        o.shape.barcode_2d.binding.field_position = field;
    }
}

} // namespace kv::testing
