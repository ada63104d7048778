// 10,000 batch barcode images of a serial Code 128 barcode, written as 300 dpi BMP files
// through the batch export; prints the rate in images per second.
#include "document/barcode_types.h"
#include "designer/designer_state.h"
#include "document/globals.h"
#include "export/batch_images.h"
#include "platform/gdi/canvas.h"
#include "print/print_entry.h"
#include "vardata/core/serial_counter.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace kv;

namespace {

// Fills the document globals with a single barcode object, hooks the serial counters into the
// print services, then times the batch export. The export is handed only a folder, a start name
// and a canvas, not the label, so the reset, the object, the selection and the quantity must be in
// place before the loop starts. A batch that fails or writes fewer images than asked is reported
// as an error instead of a rate.
void BM_BatchImagesCode128Bmp300(benchmark::State& state)
{
    // Static because QGuiApplication keeps a reference to argc and uses argv for as long as it
    // lives.
    static int argc = 1;
    static char name[] = "kv_batch_images_bench";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
    constexpr int kImages = 10000;
    reset_document_globals();
    gdi::set_screen_dpi(300);  // the picture is drawn at 100 % on a 300 dpi surface
    LabelObject o;
    o.name = "bar";
    o.shape.kind = OBJ_BARCODE;
    o.shape.corners = {PointF{0, 0}, PointF{4000, 1200}};
    o.shape.barcode.type = BC_CODE128_AUTO;
    o.shape.barcode.data = "KV000001";
    o.shape.barcode.back_colour = COLOUR_NONE;
    o.shape.barcode.options.module_width = 10.0f;
    o.shape.barcode.content_mode = CONTENT_SERIAL;
    o.shape.barcode.serial.step = 1;
    g_objects.push_back(o);
    designer::selected_index() = 1;
    g_print_settings.label_quantity = kImages;
    print_entry_services().prepare_print_run = []() {
        vardata::reset_serial_counters();
        vardata::prepare_serial_counters(g_print_settings.quantity);
    };
    // Deletes the folder and its images when the function returns, so it must outlive the loop.
    QTemporaryDir dir;
    gdi::ImageCanvas canvas;
    exporting::BatchExportRequest request;
    request.folder = dir.path().toStdString();
    request.start_name = "img";
    int64_t images = 0;
    for (auto _ : state) {
        const exporting::BatchExportResult r = exporting::export_barcode_images_for_records(request, canvas);
        if (!r.ok || r.written != kImages)
            state.SkipWithError("the batch did not write every image");
        images += r.written;
    }
    state.SetItemsProcessed(images);
    state.counters["images_per_second"] = benchmark::Counter(double(images), benchmark::Counter::kIsRate);
    std::printf("batch images: %lld written\n", static_cast<long long>(images));
}

} // namespace

// One batch is the whole measurement; wall time also counts waiting for the disk.
BENCHMARK(BM_BatchImagesCode128Bmp300)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
