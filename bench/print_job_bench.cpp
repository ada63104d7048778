// The whole program printing a label run: `korvell -Print label.kvd` sends its labels
// to the default queue of a private CUPS server, which writes the PDF.
// BM_PrintCommand: 1,000 and 10,000 labels of a serial-number text and a box.
// BM_PrintBoundCode128: 1,000, 10,000 and 100,000 records of a text file or an SQLite
// table, each label a Code 128 of the record's code. Goals: 10,000 within 1 s,
// 100,000 within 10 s, the peak memory the same at every count.
// BM_PrintRollOfCode128: the same from a text file on a label printer's roll of 60 x 40 mm
// labels, 8,000 and 32,000 one a page, 100,000 and 430,000 ten a page; the seconds and the peak
// are /usr/bin/time's of `korvell -Print` alone.
// Reports the seconds of the run (until the queue holds the PDF), labels per second and
// the program's own peak resident memory.

#include "document/globals.h"
#include "document/label_document.h"
#include "platform/printing/testing/pdf_pages.h"
#include "platform/printing/testing/private_cups.h"
#include "print_run.h"
#include "timed_print_bench.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sqlite3.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace kv;
using namespace kv::bench;

namespace {

printing::testing::PrivateCups* g_cups = nullptr;

void write_label(const std::string& path, int32_t labels)
{
    start_a4_label();
    g_print_settings.label_quantity = labels;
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
        p.start(QString::fromStdString(program_path()), {"-Print", QString::fromStdString(label)});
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

// code: 100001, 100002, ...; the text file as "code,name" lines, the table items(code, name).
std::string write_source(const QTemporaryDir& dir, bool sqlite, int32_t records)
{
    if (!sqlite) {
        const QString path = dir.filePath(QString("items%1.txt").arg(records));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return {};
        std::string text;
        for (int32_t r = 1; r <= records; ++r)
            text += std::to_string(100000 + r) + ",Item " + std::to_string(r) + "\r\n";
        f.write(text.data(), qint64(text.size()));
        return path.toStdString();
    }
    const std::string path = dir.filePath(QString("items%1.db").arg(records)).toStdString();
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
        return {};
    sqlite3_exec(db, "begin; create table items(code text, name text);", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "insert into items values(?, ?)", -1, &st, nullptr);
    for (int32_t r = 1; r <= records; ++r) {
        const std::string code = std::to_string(100000 + r), name = "Item " + std::to_string(r);
        sqlite3_bind_text(st, 1, code.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "commit;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return path;
}

// Each label a Code 128 of the record's code with its text: 50 x 30 mm labels, 4 x 9 on
// A4, or with `roll_columns` a label printer's roll of 60 x 40 mm labels, that many across
// a page of their own size.
void write_bound_label(const std::string& path, bool sqlite, const std::string& source, int32_t records,
                       int32_t roll_columns = 0)
{
    start_a4_label();
    if (roll_columns > 0) {
        g_page_setup.width = 60;
        g_page_setup.height = 40;
        g_print_settings.printer_kind = 1;
        g_print_settings.printer_columns = roll_columns;
        g_print_settings.left_margin = 0;
        g_print_settings.top_margin = 0;
    }
    LabelObject o;
    o.name = "items";
    o.shape.kind = OBJ_DATA_SOURCE;
    o.shape.corners = {PointF{0, 0}, PointF{10, 10}};
    DataSourceProps& d = o.shape.data_source;
    if (sqlite) {
        d.kind = SRC_SQLITE;
        d.sqlite.path = source;
        d.sqlite.table = "items";
        d.sqlite.field_indexes = {0, 1};
        d.field_names = {"code", "name"};
    } else {
        d.kind = SRC_TEXT;
        d.text.path = source;
        d.text.separator = ",";
        d.text.separator_kind = SEP_COMMA;
        d.field_names = {"字段1", "字段2"};
    }
    d.record_count = records;
    g_objects.push_back(o);
    add_code128_of_field("items", sqlite ? 0 : 1);  // text positions count from 1
    LabelDocument doc;
    doc.save_label_file(path);
}

void BM_PrintBoundCode128(benchmark::State& state)
{
    const int32_t records = static_cast<int32_t>(state.range(0));
    const bool sqlite = state.range(1) == 1;
    QTemporaryDir dir;
    const std::string source = write_source(dir, sqlite, records);
    const std::string label = dir.filePath("bound.kvd").toStdString();
    write_bound_label(label, sqlite, source, records);
    const std::vector<std::string> env = print_environment(dir.path().toStdString(), g_cups->socket_path());
    long peak_kb = 0;
    double program_s = 0;
    for (auto _ : state) {
        QFile::remove(QString::fromStdString(g_cups->output_path("kvbench")));
        const auto started = std::chrono::steady_clock::now();
        const Exit done = run({program_path(), "-Print", label}, env);
        peak_kb = done.peak_kb;
        program_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (done.code != 0) {
            state.SkipWithError("korvell -Print failed");
            break;
        }
        if (!g_cups->wait_until_printed("kvbench", 600000)) {
            state.SkipWithError("the queue did not print the job");
            break;
        }
    }
    const auto info = printing::testing::pdf_info(g_cups->output_path("kvbench"));
    state.SetLabel(sqlite ? "sqlite" : "text file");
    state.counters["labels_per_s"] = benchmark::Counter(double(records), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["pages"] = info ? info->pages : -1;
    state.counters["peak_rss_MB"] = double(peak_kb) / 1024.0;
    state.counters["program_s"] = program_s;  // until korvell exits; the rest is the queue's
    state.counters["cores"] = double(std::thread::hardware_concurrency());
}
BENCHMARK(BM_PrintBoundCode128)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->ArgNames({"records", "sqlite"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// A label printer's everyday job: a roll of labels from a text file, `korvell -Print`
// measured by /usr/bin/time -v. Goal: the job's cost grows with its pages, 32,000 labels
// within 5 times the time of 8,000.
void BM_PrintRollOfCode128(benchmark::State& state)
{
    const int32_t records = static_cast<int32_t>(state.range(0));
    QTemporaryDir dir;
    const std::string source = write_source(dir, false, records);
    const std::string label = dir.filePath("roll.kvd").toStdString();
    write_bound_label(label, false, source, records, static_cast<int32_t>(state.range(1)));
    run_timed_print(state, label, *g_cups, dir.path(), 3600);
    // The queue's own pass over a long roll takes minutes: the pages are counted once it is done.
    const bool printed = state.counters["exit"] == 0 && g_cups->wait_until_printed("kvbench", 1800000);
    const auto info = printed ? printing::testing::pdf_info(g_cups->output_path("kvbench")) : std::nullopt;
    state.counters["pages"] = info ? info->pages : -1;
}
BENCHMARK(BM_PrintRollOfCode128)
    ->Args({8000, 1})
    ->Args({32000, 1})
    ->Args({100000, 10})
    ->Args({430000, 10})
    ->ArgNames({"records", "across"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace

int main(int argc, char** argv) { return run_print_benchmarks(argc, argv, g_cups); }
