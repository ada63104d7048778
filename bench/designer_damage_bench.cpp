// The designer pass over a label of 500 objects of every kind, 2-D symbols among
// them, at 96 dpi on a 1400 x 900 back buffer: a whole pass, and the pass after one
// object moved (the part it covered before and after is repainted, the rest kept).
// Goals: a whole pass within 8 ms, a move within 2 ms.
#include "document/globals.h"
#include "document/label_document.h"
#include "document/label_format.h"
#include "platform/gdi/canvas.h"
#include "render/env.h"
#include "render/renderers.h"

#include <QBuffer>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>

using namespace kv;
using namespace kv::render;

namespace {

// Builds a label in the document globals, points the global designer view at three in-memory
// canvases and times draw_all_objects on them. One benchmark throws the back buffer away before
// each pass; the other paints it once, then shifts a single object between passes and counts how
// many passes stayed partial. Label, view and buffer are shared state, so both follow the same
// order: application, screen resolution, label, canvases, and only then the timed loop.
void ensure_app()
{
    static QGuiApplication* app = [] {
        // The final 0 keeps a platform already chosen in the environment; offscreen is only the
        // fallback.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "kv_designer_damage_bench";
        static char* argv[] = {name, nullptr};
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
}

// Kinds in turn: text, paragraph, EAN-13, rectangle, ellipse, picture, line, diamond,
// polygon, curve, gradient, and the five 2-D symbols.
constexpr int kKinds = 16;

// Starts from a reset, because the benchmark functions run again for each repetition and the
// objects would otherwise pile up in g_objects.
void build_label()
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
        // A grid of 20 columns and 25 rows: object 247 is in column 7, row 12, at (7000, 7200).
        // Boxes of 900 x 500 on a pitch of 1000 x 600 leave a gap of 100 between neighbours, so
        // the 50 that BM_MoveOne adds does not make two boxes overlap.
        const float x = static_cast<float>((i % 20) * 1000), y = static_cast<float>((i / 20) * 600);
        LabelObject o;
        o.name = "o" + std::to_string(i);
        o.shape.corners = {PointF{x, y}, PointF{x + 900, y + 500}};
        ShapeRecord& s = o.shape;
        const int kind = i % kKinds;
        switch (kind) {
        case 0:
            s.kind = OBJ_TEXT;
            s.text.text = "Text " + std::to_string(i);
            s.text.back_colour = COLOUR_NONE;
            break;
        case 1:
            s.kind = OBJ_PARAGRAPH;
            s.paragraph.lines = {"first line of text", "second"};
            s.paragraph.back_colour = COLOUR_NONE;
            break;
        case 2:
            s.kind = OBJ_BARCODE;
            s.barcode.type = 24;
            // The last digit is the EAN-13 check digit: 26 + 3 x 34 = 128, and 2 more reach 130.
            s.barcode.data = "6901234567892";
            s.barcode.options.module_width = 8;
            s.barcode.back_colour = 0xFFFFFF;
            break;
        case 3:
            s.kind = OBJ_RECTANGLE;
            // The brace lists here and below fill the records by position, so they depend on the
            // order in which the fields are declared.
            s.rectangle = {1, 1, 0, 0xFFFFFF, 6, 0xFF0000, true, 100, 100};
            break;
        case 4:
            s.kind = OBJ_ELLIPSE;
            s.ellipse = {2, 1, 0xFF, COLOUR_NONE, 1, 0};
            break;
        case 5:
            s.kind = OBJ_PICTURE;
            s.picture.source = PIC_EMBEDDED;
            s.picture.image = Bytes(png.begin(), png.end());
            s.picture.transparent_colour = COLOUR_NONE;
            break;
        case 6:
            s.kind = OBJ_LINE;
            s.line.width = 2;
            s.line.pen_style = 1;
            break;
        case 7:
            s.kind = OBJ_DIAMOND;
            s.diamond = {1, 1, 0x00AA00, 0x88FF88, 1, 0};
            break;
        case 8:
            s.kind = OBJ_POLYGON;
            // Points are label coordinates, not offsets from the corners, so whoever moves the
            // object must move them as well.
            s.polygon.points = {{x, y}, {x + 900, y + 200}, {x + 400, y + 500}};
            s.polygon.pen_style = 1;
            s.polygon.fill_colour = 0xFFAA00;
            s.polygon.hatch_style = 1;
            break;
        case 9:
            s.kind = OBJ_CURVE;
            s.curve.points = {{x, y + 500}, {x + 300, y}, {x + 600, y + 500}, {x + 900, y}};
            s.curve.pen_style = 1;
            break;
        case 10:
            s.kind = OBJ_FILLED_RECT;
            s.filled_rect = {{0xFF0000, 0x0000FF}, 3};
            break;
        default: {
            s.kind = OBJ_2D_BARCODE;
            Barcode2DProps& p = s.barcode_2d;
            // Kinds 11 to 15 become types 50 to 54. The options of all five symbols are filled in
            // each time, and the type tells them apart.
            p.type = 50 + (kind - 11);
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
            break;
        }
        }
        g_objects.push_back(o);
    }
    // KORVELL_BENCH_LABEL_OUT names a file to write this label to, to open it in the
    // designer and drag among its objects by hand.
    static bool written = false;
    // The flag keeps later repetitions, which build the same label again, from writing the file
    // again.
    if (const char* out = std::getenv("KORVELL_BENCH_LABEL_OUT"); out != nullptr && *out != '\0' && !written) {
        const Bytes file = build_label_file(capture_open_label(), "", "");
        std::ofstream(out, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        written = true;
    }
}

// Owns the canvases that g_view points to for the length of one benchmark run. The selection
// callback holds this object's address, so the object must stay where it was built.
struct Canvases {
    gdi::ImageCanvas main{1400, 900}, back{1400, 900}, work2{1400, 900};
    Canvases()
    {
        for (gdi::ImageCanvas* c : {&main, &back, &work2})
            c->set_mm100_mapping(96, 96);
        g_view = DesignerView{};
        g_view.main_canvas = &main;
        g_view.back_buffer = &back;
        g_view.work_canvas2 = &work2;
        g_view.selected_index = 1;
        g_view.draw_selection_marks = [this](int32_t) { main.fill_rect({0, 0, 50, 50}, gdi::Brush::solid(0xFF)); };
    }
    ~Canvases()
    {
        // The view is cleared while the canvases still exist, so no pointer to them or callback
        // into this object is left in the global after they are gone.
        g_view = DesignerView{};
        invalidate_designer_buffer();
    }
};

void BM_WholePass(benchmark::State& state)
{
    ensure_app();
    gdi::set_screen_dpi(96);
    build_label();
    Canvases c;
    for (auto _ : state) {
        // Without this, passes after the first could reuse what the back buffer already holds.
        invalidate_designer_buffer();
        draw_all_objects();
    }
}
BENCHMARK(BM_WholePass)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// One object of the given kind (in the middle of the label) moved by 0.5 mm and
// back, a pass after each step, as a drag commits it.
void BM_MoveOne(benchmark::State& state)
{
    ensure_app();
    gdi::set_screen_dpi(96);
    build_label();
    Canvases c;
    const int kind = static_cast<int>(state.range(0));
    // 12 * 20 + 8 is 248; taking off 248 % 16 = 8 gives 240, a multiple of 16, so object 240 +
    // kind has the wanted kind. The + 1 turns that zero-based loop number into a one-based
    // position: kind 5 gives 246.
    const int32_t index = 12 * 20 + 8 - ((12 * 20 + 8) % kKinds) + kind + 1;
    // Paints the buffer once outside the timing, so that the first timed pass already has
    // something to keep.
    draw_all_objects();
    float step = 50;
    int partial = 0, passes = 0;
    for (auto _ : state) {
        ShapeRecord& s = g_objects[index].shape;
        for (PointF& p : s.corners)
            p.x += step;
        for (PointF& p : s.polygon.points)
            p.x += step;
        for (PointF& p : s.curve.points)
            p.x += step;
        // Alternates +50 and -50, so the object never drifts further than one step from its place.
        step = -step;
        draw_all_objects();
        partial += last_designer_pass().full ? 0 : 1;
        ++passes;
    }
    // The share of passes that were not full: 1 means each move was repainted in part, 0 that each
    // one redrew everything.
    state.counters["partial"] = passes > 0 ? double(partial) / passes : 0;
    // Taken from the last pass only, not an average.
    state.counters["drawn"] = last_designer_pass().objects_drawn;
}
BENCHMARK(BM_MoveOne)
    ->DenseRange(0, kKinds - 1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

} // namespace
