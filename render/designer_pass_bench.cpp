// A full designer pass over a label of 500 mixed objects at 96 dpi, and over
// the same label with ten of each 2-D kind among them (QR Code is encoded on
// every pass, the others draw from their row caches).
// Goal: a median under 16 ms for both.
#include "document/globals.h"
#include "platform/gdi/canvas.h"
#include "render/env.h"
#include "render/renderers.h"

#include <QBuffer>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace kv;
using namespace kv::render;

namespace {

void ensure_app()
{
    static QGuiApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "kv_render_bench";
        static char* argv[] = {name, nullptr};
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
}

LabelObject object(int32_t kind, float x, float y, float w, float h)
{
    LabelObject o;
    o.shape.kind = kind;
    o.shape.corners = {PointF{x, y}, PointF{x + w, y + h}};
    return o;
}

void build_label(bool with_2d = false)
{
    reset_document_globals();
    g_page_setup.width = 200;
    g_page_setup.height = 150;
    g_page_setup.colour = 0xFFFFFF;
    g_page_setup.pattern = 1;
    QImage img(64, 48, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    for (int i = 0; i < 500; ++i) {
        const float x = static_cast<float>((i % 20) * 1000), y = static_cast<float>((i / 20) * 600);
        if (with_2d && i % 10 == 9) {
            // Every tenth object 2-D: ten of each of the five kinds.
            static const int kTypes[5] = {50, 51, 52, 53, 54};
            LabelObject b = object(OBJ_2D_BARCODE, x, y, 900, 500);
            Barcode2DProps& p = b.shape.barcode_2d;
            p.type = kTypes[(i / 10) % 5];
            p.data = "Korvell " + std::to_string(i);
            p.module_size = 6;
            p.back_colour = 0xFFFFFF;
            p.pdf417 = {-1, -1, -1, 3, false};
            p.qr = {1, 0, true, -1, 0, 0};
            p.data_matrix = {-1, 0};
            p.micro_pdf417.row_height = 2;
            p.maxicode.mode = "2";
            p.maxicode.postal_code = "152382802";
            p.maxicode.country_code = "840";
            p.maxicode.service_class = "001";
            p.maxicode.secondary_message = "Korvell " + std::to_string(i);
            g_objects.push_back(b);
            continue;
        }
        switch (i % 5) {
        case 0: {
            LabelObject t = object(OBJ_TEXT, x, y, 900, 400);
            t.shape.text.text = "Text " + std::to_string(i);
            t.shape.text.back_colour = COLOUR_NONE;
            g_objects.push_back(t);
            break;
        }
        case 1: {
            LabelObject p = object(OBJ_PARAGRAPH, x, y, 900, 500);
            p.shape.paragraph.lines = {"first line of text", "second"};
            p.shape.paragraph.back_colour = COLOUR_NONE;
            g_objects.push_back(p);
            break;
        }
        case 2: {
            LabelObject b = object(OBJ_BARCODE, x, y, 900, 500);
            b.shape.barcode.type = 24;
            b.shape.barcode.data = "6901234567892";
            b.shape.barcode.options.module_width = 8;
            b.shape.barcode.back_colour = 0xFFFFFF;
            g_objects.push_back(b);
            break;
        }
        case 3: {
            LabelObject r = object(OBJ_RECTANGLE, x, y, 900, 500);
            r.shape.rectangle = {1, 1, 0, 0xFFFFFF, 6, 0xFF0000, true, 100, 100};
            g_objects.push_back(r);
            break;
        }
        default: {
            LabelObject e = object(i == 4 ? OBJ_PICTURE : OBJ_ELLIPSE, x, y, 900, 500);
            if (i == 4) {
                e.shape.picture.source = PIC_EMBEDDED;
                e.shape.picture.image = Bytes(png.begin(), png.end());
                e.shape.picture.transparent_colour = COLOUR_NONE;
            } else {
                e.shape.ellipse = {2, 1, 0xFF, COLOUR_NONE, 1, 0};
            }
            g_objects.push_back(e);
            break;
        }
        }
    }
}

void BM_DesignerPass(benchmark::State& state)
{
    ensure_app();
    gdi::set_screen_dpi(96);
    build_label(state.range(0) != 0);
    gdi::ImageCanvas main(1400, 900), back(1400, 900), work2(1400, 900);
    for (gdi::ImageCanvas* c : {&main, &back, &work2})
        c->set_mm100_mapping(96, 96);
    g_view = DesignerView{};
    g_view.main_canvas = &main;
    g_view.back_buffer = &back;
    g_view.work_canvas2 = &work2;
    for (auto _ : state) {
        invalidate_designer_buffer(); // a whole pass each time, not the repaint of nothing
        draw_all_objects();
    }
    g_view = DesignerView{};
}
BENCHMARK(BM_DesignerPass)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
