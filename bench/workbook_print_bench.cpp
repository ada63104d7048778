// The whole program printing labels bound to an Excel workbook: `korvell -Print
// label.kvd`, measured by `/usr/bin/time -v`, sends the labels to the default queue of
// a private CUPS server. Each label is a Code 128 of the sheet's first field.
//
// BM_PrintWorkbook/0: a workbook of 100,000 rows of 30 columns written by
//   libxlsxwriter, every record printed;
// /1: 1,000,001 rows of one number, records 1-10;
// /2: 10,000 sheets that all name one sheet part of 100,001 rows;
// /3: styles of 100 MB (about 256 KB in the archive) beside a sheet of 10 rows;
// /4: a sheet part that inflates to 2 GB.
// Goal: each printed, or refused naming the file, within 30 s and 300 MB resident.
// Reports the program's wall-clock seconds and peak resident memory as /usr/bin/time
// gives them, and its exit code (0 printed, 1 refused). With KORVELL_BENCH_KEEP set to a
// folder, the workbooks and labels are left there; with KORVELL_BENCH_TIMEOUT set to
// seconds, a run is ended after that long (exit code 124).

#include "document/globals.h"
#include "document/label_document.h"
#include "platform/printing/testing/private_cups.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

using namespace kv;

namespace {

printing::testing::PrivateCups* g_cups = nullptr;

std::string program_path()
{
    const char* dir = std::getenv("KORVELL_PROGRAM_DIR");
    return QDir(dir != nullptr ? QString::fromLocal8Bit(dir) : QString("bin")).filePath("korvell").toStdString();
}

int run(std::vector<std::string> args, const std::vector<std::string>& env)
{
    std::vector<char*> argv, envp;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> e = env;
    for (std::string& v : e)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The hostile archives, streamed out by Python's zipfile so that none is held whole.
const char* kWriter = R"(import sys, zipfile
kind, path = sys.argv[1], sys.argv[2]
rels = '<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>'
def workbook(sheets):
    return ('<workbook xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>' +
            ''.join('<sheet name="S%d" sheetId="%d" r:id="rId1"/>' % (i, i) for i in range(1, sheets + 1)) +
            '</sheets></workbook>')
def rows(f, n):
    f.write(b'<worksheet><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>code</t></is></c></row>')
    for r in range(2, n + 2, 1000):
        f.write(''.join('<row r="%d"><c r="A%d"><v>%d</v></c></row>' % (k, k, 100000 + k)
                        for k in range(r, min(r + 1000, n + 2))).encode())
    f.write(b'</sheetData></worksheet>')
with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('xl/_rels/workbook.xml.rels', rels)
    z.writestr('xl/workbook.xml', workbook(10000 if kind == 'sheets' else 1))
    with z.open('xl/worksheets/sheet1.xml', 'w', force_zip64=True) as f:
        if kind == 'million':
            rows(f, 1000000)
        elif kind == 'sheets':
            rows(f, 100000)
        elif kind == 'styles':
            rows(f, 10)
        else:
            f.write(b'<worksheet><sheetData><row r="1"><c r="A1"><v>1</v></c></row>')
            blank = b' ' * (1 << 24)
            for _ in range(128):
                f.write(blank)
            f.write(b'</sheetData></worksheet>')
    if kind == 'styles':
        with z.open('xl/styles.xml', 'w', force_zip64=True) as f:
            f.write(b'<styleSheet><fonts>')
            font = b'<font><sz val="11"/><name val="Calibri"/></font>' * 10000
            for _ in range(150):
                f.write(font)
            f.write(b'</fonts><cellXfs><xf numFmtId="0"/></cellXfs><dxfs>')
            for _ in range(60):
                f.write(font)
            f.write(b'</dxfs></styleSheet>')
)";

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

// 50 x 30 mm labels, 4 x 9 on A4, each a Code 128 of the record's first field.
void write_label(const std::string& path, const std::string& workbook, const std::string& range)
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
    ps.label_quantity = 1;
    ps.quantity.copies = 1;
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
    LabelObject c;
    c.name = "code";
    c.shape.kind = OBJ_BARCODE;
    c.shape.corners = {PointF{400, 400}, PointF{4000, 2400}};
    LinearBarcodeProps& b = c.shape.barcode;
    b.type = 33;  // Code 128, code sets chosen by the data
    b.fore_colour = 0;
    b.back_colour = 0xFFFFFF;
    b.show_text = true;
    b.font.face = "Arial";
    b.font.size = 8;
    b.options.module_width = 10;
    b.options.ratio = 2.5f;
    b.content_mode = CONTENT_FIELD;
    b.binding.source_name = "items";
    b.binding.field_position = 1;
    g_objects.push_back(c);
    LabelDocument doc;
    doc.save_label_file(path);
}

// "Elapsed (wall clock) time (h:mm:ss or m:ss): 0:01.52" in seconds.
double wall_seconds(const std::string& text)
{
    const size_t colon = text.rfind(": ");
    double s = 0;
    std::stringstream parts(text.substr(colon + 2));
    for (std::string part; std::getline(parts, part, ':');)
        s = s * 60 + std::atof(part.c_str());
    return s;
}

void BM_PrintWorkbook(benchmark::State& state)
{
    static const char* const kinds[] = {"real", "million", "sheets", "styles", "inflates"};
    const std::string kind = kinds[state.range(0)];
    QTemporaryDir temporary;
    const char* keep = std::getenv("KORVELL_BENCH_KEEP");
    const std::string dir = keep ? std::string(keep) : temporary.path().toStdString();
    QDir().mkpath(QString::fromStdString(dir));
    const std::string workbook = dir + "/" + kind + ".xlsx", label = dir + "/" + kind + ".kvd";
    std::vector<std::string> env;
    for (char** v = environ; *v != nullptr; ++v)
        env.push_back(*v);
    const bool written = kind == "real" ? write_real_workbook(workbook)
                                        : run({"/usr/bin/python3", "-c", kWriter, kind, workbook}, env) == 0;
    if (!written) {
        state.SkipWithError("the workbook was not written");
        return;
    }
    write_label(label, workbook, kind == "million" ? "1-10" : "");
    env.push_back("XDG_RUNTIME_DIR=" + temporary.path().toStdString());
    env.push_back("QT_QPA_PLATFORM=offscreen");
    env.push_back("KORVELL_UNATTENDED=1");
    env.push_back("CUPS_SERVER=" + g_cups->socket_path());
    const std::string report = temporary.path().toStdString() + "/time.txt";
    int code = -1;
    double seconds = 0, peak_mb = 0;
    for (auto _ : state) {
        std::vector<std::string> command{"/usr/bin/time", "-v", "-o", report};
        if (const char* limit = std::getenv("KORVELL_BENCH_TIMEOUT"))
            command.insert(command.end(), {"timeout", limit});
        command.insert(command.end(), {program_path(), "-Print", label});
        code = run(command, env);
        std::ifstream in(report);
        for (std::string line; std::getline(in, line);) {
            if (line.find("Elapsed (wall clock)") != std::string::npos)
                seconds = wall_seconds(line);
            else if (line.find("Maximum resident set size") != std::string::npos)
                peak_mb = std::atof(line.substr(line.rfind(": ") + 2).c_str()) / 1024.0;
            else if (line.find("Command exited with non-zero status") != std::string::npos)
                code = std::atoi(line.substr(line.rfind(' ') + 1).c_str());
        }
        if (code == 0 && !g_cups->wait_until_printed("kvbench", 600000))
            state.SkipWithError("the queue did not print the job");
    }
    state.SetLabel(kind);
    state.counters["exit_code"] = code;
    state.counters["program_s"] = seconds;
    state.counters["peak_rss_MB"] = peak_mb;
}
BENCHMARK(BM_PrintWorkbook)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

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
