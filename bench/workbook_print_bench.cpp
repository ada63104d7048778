// The whole program printing labels bound to an Excel workbook: `korvell -Print
// label.kvd`, measured by `/usr/bin/time -v`, sends the labels to the default queue of
// a private CUPS server. Each label is a Code 128 of the sheet's first field.
//
// BM_PrintWorkbook/0: a workbook of 100,000 rows of 30 columns written by
//   libxlsxwriter, every record printed;
// /1: 1,000,001 rows of one number, records 1-10;
// /2: 10,000 sheets that all name one sheet part of 100,001 rows;
// /3: styles of 100 MB (about 256 KB in the archive) beside a sheet of 10 rows;
// /4: a sheet part that inflates to 2 GB;
// /5: an Excel 97-2003 workbook of 52 MB, 65,000 rows of 10 texts written by xlwt,
//   its last 3 records printed;
// /6: an Excel 97-2003 workbook of 5.5 KB whose table of strings claims 26 million;
// /7: an Excel 97-2003 workbook of 180 MB whose table holds 60,000,000 strings, all
//   empty but the last, which its one record shows (written record by record).
// Goal: each printed, or refused naming the file, within 30 s and 300 MB resident.
// Reports the program's wall-clock seconds and peak resident memory as /usr/bin/time
// gives them, and its exit code (0 printed, 1 refused). With KORVELL_BENCH_KEEP set to a
// folder, the workbooks and labels are left there; with KORVELL_BENCH_TIMEOUT set to
// seconds, a run is ended after that long (exit code 124).

#include "document/globals.h"
#include "document/label_document.h"
#include "platform/ado/testing/biff_writer.h"
#include "platform/printing/testing/private_cups.h"
#include "print_run.h"
#include "timed_print_bench.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace kv;
using namespace kv::bench;

namespace {

printing::testing::PrivateCups* g_cups = nullptr;

// The hostile archives, written by bench/hostile_workbook.py; the .xls workbooks by
// bench/xls_workbook.py.
const char* kWriter = KORVELL_BENCH_SOURCE_DIR "/hostile_workbook.py";
const char* kXlsWriter = KORVELL_BENCH_SOURCE_DIR "/xls_workbook.py";

// 100,000 rows of 30 columns as Excel would hold them: a header, numbers and
// shared strings.
bool write_real_workbook(const std::string& path)
{
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(path.c_str(), &options);
    if (!wb)
        return false;
    lxw_worksheet* ws = workbook_add_worksheet(wb, "S1");
    for (int c = 0; c < 30; ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), c == 0 ? "code" : ("F" + std::to_string(c + 1)).c_str(), nullptr);
    for (int r = 1; r <= 100000; ++r)
        for (int c = 0; c < 30; ++c) {
            if (c == 0 || c % 3)
                worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), double(100000 + r) + (c ? c * 0.5 : 0), nullptr);
            else
                worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), ("N-" + std::to_string(r)).c_str(), nullptr);
        }
    return workbook_close(wb) == LXW_NO_ERROR;
}

// 60,000,000 strings of three bytes each in the table of strings, then a sheet whose
// one record shows the last of them.
bool write_empty_strings_workbook(const std::string& path)
{
    using namespace kv::ado::testing;
    constexpr uint32_t kStrings = 60000000;
    return write_xls(path, biff_workbook(biff_sst(kStrings,
                                                  [](uint32_t i) { return biff_string(i + 1 == kStrings ? "L-1" : ""); }),
                                         {{"S1", biff_label(0, 0, biff_string("code")) +
                                                     biff_label_sst(1, 0, kStrings - 1)}}));
}

// 50 x 30 mm labels, 4 x 9 on A4, each a Code 128 of the record's first field.
void write_label(const std::string& path, const std::string& workbook, const std::string& range)
{
    start_a4_label();
    LabelObject o;
    o.name = "items";
    o.shape.kind = OBJ_DATA_SOURCE;
    o.shape.corners = {PointF{0, 0}, PointF{10, 10}};
    DataSourceProps& d = o.shape.data_source;
    d.kind = SRC_EXCEL;
    d.excel.path = workbook;
    d.excel.sheet_number = "1";
    d.excel.sheet = "S1$";
    d.excel.field_indexes = {1};
    d.excel.field_list = "code";
    d.excel.range = range;
    d.field_names = {"code"};
    g_objects.push_back(o);
    add_code128_of_field("items", 1);
    LabelDocument doc;
    doc.save_label_file(path);
}

void BM_PrintWorkbook(benchmark::State& state)
{
    static const char* const kinds[] = {"real",  "million", "sheets",   "styles",
                                        "inflates", "large", "sst_count", "empty_strings"};
    const std::string kind = kinds[state.range(0)];
    const bool xls = state.range(0) >= 5;
    QTemporaryDir temporary;
    const char* keep = std::getenv("KORVELL_BENCH_KEEP");
    const std::string dir = keep ? std::string(keep) : temporary.path().toStdString();
    QDir().mkpath(QString::fromStdString(dir));
    const std::string workbook = dir + "/" + kind + (xls ? ".xls" : ".xlsx"), label = dir + "/" + kind + ".kvd";
    const bool written = kind == "real"            ? write_real_workbook(workbook)
                         : kind == "empty_strings" ? write_empty_strings_workbook(workbook)
                                                   : run({"/usr/bin/python3", xls ? kXlsWriter : kWriter, kind, workbook},
                                                         own_environment())
                                                             .code == 0;
    if (!written) {
        state.SkipWithError("the workbook was not written");
        return;
    }
    write_label(label, workbook, kind == "million" ? "1-10" : kind == "large" ? "64998-65000" : "");
    const std::vector<std::string> env = print_environment(temporary.path().toStdString(), g_cups->socket_path());
    const std::string report = temporary.path().toStdString() + "/time.txt";
    std::vector<std::string> limit;
    if (const char* seconds = std::getenv("KORVELL_BENCH_TIMEOUT"))
        limit = {"timeout", seconds};
    TimedPrint r;
    for (auto _ : state) {
        r = timed_print(label, env, report, limit);
        if (r.code == 0 && !g_cups->wait_until_printed("kvbench", 600000))
            state.SkipWithError("the queue did not print the job");
    }
    state.SetLabel(kind);
    state.counters["exit_code"] = r.code;
    state.counters["program_s"] = r.seconds;
    state.counters["peak_rss_MB"] = r.peak_kb / 1024.0;
}
BENCHMARK(BM_PrintWorkbook)->DenseRange(0, 7)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv) { return run_print_benchmarks(argc, argv, g_cups); }
