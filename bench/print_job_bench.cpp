// The whole program printing a label run: `korvell -Print label.kvd` sends 1,000 and
// 10,000 labels (a serial-number text and a box) to the default queue of a private
// CUPS server, which writes the PDF. Reports labels per second and the program's
// peak resident memory; the goal is 10,000 labels within 5 s and 250 MB, linear
// from 1,000 on.

#include "document/globals.h"
#include "document/label_document.h"
#include "platform/printing/testing/pdf_pages.h"
#include "platform/printing/testing/private_cups.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>
#include <memory>

using namespace kv;

namespace {

printing::testing::PrivateCups* g_cups = nullptr;

QString program_path()
{
    const char* dir = std::getenv("KORVELL_PROGRAM_DIR");
    return QDir(dir != nullptr ? QString::fromLocal8Bit(dir) : QString("bin")).filePath("korvell");
}

void write_label(const std::string& path, int32_t labels)
{
    reset_document_globals();
    g_page_setup.width = 50;
    g_page_setup.height = 30;
    PrintSettings& ps = g_print_settings;
    ps.paper_width = 210;
    ps.paper_height = 297;
    ps.columns = 4;
    ps.rows = 9;
    ps.left_margin = 4;
    ps.top_margin = 8;
    ps.label_quantity = labels;
    ps.quantity.copies = 1;
    LabelObject box;
    box.name = "box";
    box.shape.kind = OBJ_RECTANGLE;
    box.shape.corners = {PointF{100, 100}, PointF{4900, 2900}};
    box.shape.rectangle = {0, 0, 0, 0, 1, 0, false, 0, 0};
    g_objects.push_back(box);
    LabelObject t;
    t.name = "serial";
    t.shape.kind = OBJ_TEXT;
    t.shape.corners = {PointF{400, 800}, PointF{4600, 1800}};
    t.shape.text.text = "A00001";
    t.shape.text.content_mode = CONTENT_SERIAL;
    t.shape.text.serial.step = 1;
    t.shape.text.font.face = "Arial";
    t.shape.text.char_height = -500;
    t.shape.text.back_colour = static_cast<int32_t>(COLOUR_NONE);
    g_objects.push_back(t);
    LabelDocument doc;
    doc.save_label_file(path);
}

long peak_child_rss_kb()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return u.ru_maxrss;
}

void BM_PrintCommand(benchmark::State& state)
{
    const int32_t labels = static_cast<int32_t>(state.range(0));
    QTemporaryDir dir;
    const std::string label = dir.filePath("run.kvd").toStdString();
    write_label(label, labels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", dir.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("KORVELL_UNATTENDED", "1");
    env.insert("CUPS_SERVER", QString::fromStdString(g_cups->socket_path()));
    for (auto _ : state) {
        QFile::remove(QString::fromStdString(g_cups->output_path("kvbench")));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(program_path(), {"-Print", QString::fromStdString(label)});
        if (!p.waitForFinished(600000) || p.exitCode() != 0) {
            state.SkipWithError("korvell -Print failed");
            break;
        }
        // The job counts once the queue has written it.
        if (!g_cups->wait_until_printed("kvbench", 600000)) {
            state.SkipWithError("the queue did not print the job");
            break;
        }
    }
    const auto info = printing::testing::pdf_info(g_cups->output_path("kvbench"));
    state.counters["labels_per_s"] = benchmark::Counter(double(labels), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["pages"] = info ? info->pages : -1;
    state.counters["peak_rss_MB"] = double(peak_child_rss_kb()) / 1024.0;
}
BENCHMARK(BM_PrintCommand)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    g_cups = new printing::testing::PrivateCups;
    if (!g_cups->start() || !g_cups->add_queue("kvbench", 300) || !g_cups->set_default("kvbench")) {
        std::fprintf(stderr, "private CUPS server: %s\n", g_cups->error().c_str());
        return 1;
    }
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete g_cups;
    return 0;
}
