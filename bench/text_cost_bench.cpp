// Texts far longer than their labels show: what drawing them costs. In process, one
// label of a 50 x 30 mm sheet with a text of 1,000,000 characters drawn on a 300 dpi
// page image, beside the same label with the text's first 20 characters. Through the
// whole program, `korvell -Print` of a label of 250 such texts, of 300 records of a
// SQLite table whose values are such texts, of 600 records whose values grow evenly
// from 10 bytes to 900 KB (270 MB in all, as a server's long text column grows), of a
// paragraph of 150 lines of 1 MiB and of one of 2,000,000 empty lines, to the default
// queue of a private CUPS server through `/usr/bin/time -v` (the counters: its seconds
// and peak resident memory, and the exit code). Goals: the long text's page within a
// few times the short one's, each print within 30 s and 300 MB, the 600 growing values
// within 5 s on a quiet machine.
//
// KORVELL_BENCH_INPUTS names a folder to write the inputs into and keep; by default
// they go to a temporary folder. KORVELL_BENCH_LABEL_OUT, when set, is a folder the
// labels are also written to, to open or print them by hand. KORVELL_BENCH_PRINT names
// a label file of one's own to print alike.

#include "document/globals.h"
#include "document/label_document.h"
#include "platform/gdi/canvas.h"
#include "platform/printing/testing/private_cups.h"
#include "print_run.h"
#include "timed_print_bench.h"
#include "render/context.h"
#include "render/env.h"
#include "render/renderers.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace kv;
using namespace kv::bench;

namespace {

constexpr std::size_t kLongText = 1000000;

printing::testing::PrivateCups* g_cups = nullptr;
std::unique_ptr<QTemporaryDir> g_temp;
std::string g_inputs;

std::string input(const std::string& name) { return g_inputs + "/" + name; }

// Digits and letters, so that no two neighbours are the same glyph.
std::string long_value(std::size_t chars, char first)
{
    std::string s;
    s.reserve(chars);
    for (std::size_t i = 0; s.size() < chars; ++i)
        s.push_back(static_cast<char>(first + i % 26));
    return s;
}

LabelObject text_object(const std::string& text, float x, float y)
{
    LabelObject t;
    t.name = "text";
    t.shape.kind = OBJ_TEXT;
    t.shape.corners = {PointF{x, y}, PointF{x + 4200, y + 500}};
    t.shape.text.text = text;
    t.shape.text.font.face = "Arial";
    t.shape.text.char_height = -400;
    t.shape.text.back_colour = static_cast<int32_t>(COLOUR_NONE);
    t.shape.text.text_colour = 0;
    return t;
}

std::string save_label(const std::string& name)
{
    const std::string path = input(name);
    LabelDocument doc;
    if (!doc.save_label_file(path))
        return {};
    if (const char* out = std::getenv("KORVELL_BENCH_LABEL_OUT")) {
        QDir().mkpath(QString::fromLocal8Bit(out));
        LabelDocument again;
        again.save_label_file(std::string(out) + "/" + name);
    }
    return path;
}

void page_image_of(benchmark::State& state, std::size_t chars)
{
    start_a4_label();
    g_objects.push_back(text_object(long_value(kLongText, 'A').substr(0, chars), 400, 800));
    gdi::set_screen_dpi(96);
    render::BitmapRun run;
    run.dpi = 300;
    run.printed_across = 21000;
    run.printed_down = 29700;
    gdi::ImageCanvas page;
    page.resize(591, 354);  // 50 x 30 mm at 300 dpi
    page.set_background_colour(0xFFFFFF);
    for (auto _ : state) {
        page.clear();
        benchmark::DoNotOptimize(render::draw_label_on_bitmap(page, run, 24, 1));
    }
}

void BM_PageImageOfAShortText(benchmark::State& state) { page_image_of(state, 20); }
void BM_PageImageOfAOneMegabyteText(benchmark::State& state) { page_image_of(state, kLongText); }

std::string label_of_250_long_texts()
{
    start_a4_label();
    for (int i = 0; i < 250; ++i)
        g_objects.push_back(text_object(long_value(kLongText, static_cast<char>('A' + i % 26)), 400,
                                        static_cast<float>(100 + (i % 25) * 100)));
    return save_label("250 long texts.kvd");
}

// A label of a text bound to the names of the SQLite table `items` (code integer, name
// text) that `rows` fills, in `db_name`, made once; saved as `label_name`.
std::string label_of_table(const std::string& db_name, const std::string& rows, const std::string& label_name)
{
    const std::string db = input(db_name);
    if (!QFile::exists(QString::fromStdString(db))) {
        sqlite3* h = nullptr;
        if (sqlite3_open(db.c_str(), &h) != SQLITE_OK)
            return {};
        const std::string sql =
            "pragma journal_mode=off; begin; create table items(code integer, name text);" + rows + " commit;";
        const bool ok = sqlite3_exec(h, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(h);
        if (!ok)
            return {};
    }
    start_a4_label();
    DataSourceProps d;
    d.kind = SRC_SQLITE;
    d.sqlite.path = db;
    d.sqlite.table = "items";
    d.sqlite.field_indexes = {0, 1};
    d.field_names = {"code", "name"};
    add_source(d);
    add_field_text(1);
    return save_label(label_name);
}

std::string label_of_300_long_records()
{
    return label_of_table("long values.db",
                          "with recursive n(i) as (select 1 union all select i + 1 from n where i < 300) "
                          "insert into items select i, printf('%07d', i) || substr(replace(hex(zeroblob(" +
                              std::to_string(kLongText / 2) + ")), '0', 'ab'), 1, " + std::to_string(kLongText - 7) +
                              ") from n;",
                          "300 long records.kvd");
}

// 600 records whose values grow evenly from 10 bytes to 900 KB: every label measures
// its whole value to space it out, and shows only its first characters.
std::string label_of_600_growing_records()
{
    return label_of_table("growing values.db",
                          "with recursive n(i) as (select 0 union all select i + 1 from n where i < 599) "
                          "insert into items select i + 1, substr(replace(hex(zeroblob(450000)), '00', 'Kv'), 1, "
                          "10 + (900000 - 10) * i / 599) from n;",
                          "600 growing records.kvd");
}

LabelObject paragraph_object()
{
    LabelObject o;
    o.name = "paragraph";
    o.shape.kind = OBJ_PARAGRAPH;
    o.shape.corners = {PointF{400, 400}, PointF{4600, 2600}};
    o.shape.paragraph.font.face = "Arial";
    o.shape.paragraph.font.size = 9;
    o.shape.paragraph.back_colour = static_cast<int32_t>(COLOUR_NONE);
    return o;
}

// One paragraph of 150 lines of 1 MiB each, the most a label text holds (a 157 MB file).
std::string label_of_150_long_paragraph_lines()
{
    start_a4_label();
    g_objects.push_back(paragraph_object());
    TextList& lines = g_objects.last().shape.paragraph.lines;
    lines.clear();
    for (int i = 0; i < 150; ++i)
        lines.push_back(long_value(std::size_t{1} << 20, static_cast<char>('A' + i % 26)));
    return save_label("150 paragraph lines of 1 MiB.kvd");
}

// One paragraph of 2,000,000 empty lines, as many texts as a label's lists hold (an 8 MB file).
std::string label_of_2000000_empty_paragraph_lines()
{
    start_a4_label();
    g_objects.push_back(paragraph_object());
    g_objects.last().shape.paragraph.lines.resize(2000000);
    return save_label("2000000 empty paragraph lines.kvd");
}

// A run that hangs is ended after three minutes.
void run_print(benchmark::State& state, const std::string& label)
{
    run_timed_print(state, label, *g_cups, g_temp->path(), 180);
}

void BM_PrintOf250TextsOf1MB(benchmark::State& state) { run_print(state, label_of_250_long_texts()); }
void BM_PrintOf300RecordsOf1MBValues(benchmark::State& state) { run_print(state, label_of_300_long_records()); }

void BM_PrintOf600RecordsOfValuesGrowingTo900KB(benchmark::State& state)
{
    run_print(state, label_of_600_growing_records());
}

void BM_PrintOf150ParagraphLinesOf1MiB(benchmark::State& state)
{
    run_print(state, label_of_150_long_paragraph_lines());
}
void BM_PrintOf2000000EmptyParagraphLines(benchmark::State& state)
{
    run_print(state, label_of_2000000_empty_paragraph_lines());
}

// The label file KORVELL_BENCH_PRINT names, printed alike, to measure a label by hand.
void BM_PrintOfTheNamedLabel(benchmark::State& state)
{
    const char* file = std::getenv("KORVELL_BENCH_PRINT");
    if (file == nullptr) {
        state.SkipWithError("KORVELL_BENCH_PRINT names no label file");
        return;
    }
    run_print(state, file);
}

BENCHMARK(BM_PageImageOfAShortText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageImageOfAOneMegabyteText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintOf250TextsOf1MB)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_PrintOf300RecordsOf1MBValues)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_PrintOf600RecordsOfValuesGrowingTo900KB)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_PrintOf150ParagraphLinesOf1MiB)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_PrintOf2000000EmptyParagraphLines)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_PrintOfTheNamedLabel)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv) { return run_print_benchmarks(argc, argv, g_cups, &g_temp, &g_inputs); }
