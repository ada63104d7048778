// Every encoder beside its fastest peer on the same data, in one run: EAN-13,
// Code 128 and GS1-128 (three AIs, zint in GS1 mode with its checks, ours with
// ours) against zint; PDF417 (200 alphanumerics) and MaxiCode mode 2 against zint;
// Data Matrix (100 bytes) against zint's fast mode; QR Code (100 bytes, level M)
// against libqrencode. After the runs it prints each peer's time over ours beside
// the goal. On a shared machine run it with --benchmark_repetitions=5: the medians
// are used.

#include "document/barcode_types.h"
#include "barcode/linear/linear_encoders.h"
#include "barcode/matrix/datamatrix/datamatrix_encoder.h"
#include "barcode/matrix/maxicode/maxicode_encoder.h"
#include "barcode/matrix/pdf417/pdf417_encoder.h"
#include "barcode/matrix/qr/qr_encoder.h"

#include <benchmark/benchmark.h>
#include <qrencode.h>
#include <zint.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Registers the encoders and their peers as named pairs, runs them, and then compares the CPU
// times that RatioReporter gathered while the console output was printed. The benchmark name is
// the link between the stages: main stores it in a row when registering, the reporter files the
// time under it, and the closing table looks it up again. Registration must therefore come before
// the run, and the table after it. The inputs are built once, outside the timed loops.
std::string repeat(const std::string& unit, size_t n)
{
    // The unit must not be empty, or the loop would never end. The resize cuts the overshoot: four
    // copies of a 28-character unit make 112 characters, cut to 100.
    std::string s;
    while (s.size() < n) s += unit;
    s.resize(n);
    return s;
}

const std::string kText100 = repeat("Korvell label 2026, lot A17-", 100);
const std::string kAlnum200 = repeat("Korvell2026LotA17", 200);

kv::matrix::MaxiCodeOptions maxi()
{
    kv::matrix::MaxiCodeOptions o;
    o.mode = "2";
    o.postal_code = "152382802";
    o.country = "840";
    o.service_class = "001";
    // The separators are spelled out as backslash names here, while Zint_MaxiCode passes the
    // control characters themselves.
    o.secondary_message = "[)>\\RS01\\GS961Z00004951\\GSUPSN\\GS06X610\\GS159\\GS1234567\\GS1/1\\GS\\GSY\\GS634 ALPHA DR"
                          "\\GSPITTSBURGH\\GSPA\\RS\\EOT";
    return o;
}

void zint_encode(benchmark::State& state, int symbology, int option_1, int option_2, int input_mode,
                 const std::string& data, const char* primary = nullptr)
{
    for (auto _ : state) {
        // The symbol is created and deleted inside the loop, so both are part of the measured
        // time, unlike in Zint_Linear, which keeps one symbol.
        zint_symbol* s = ZBarcode_Create();
        s->symbology = symbology;
        s->option_1 = option_1;
        s->option_2 = option_2;
        s->input_mode = input_mode;
        // strncpy fills the rest of the field with zeros, so a short text such as the 15
        // characters of the MaxiCode primary message ends properly.
        if (primary) std::strncpy(s->primary, primary, sizeof s->primary - 1);
        int r = ZBarcode_Encode(s, reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
        benchmark::DoNotOptimize(r);
        ZBarcode_Delete(s);
    }
}

struct Linear {
    const char* name;
    int32_t type;
    std::string ours;
    int zint_symbology;
    std::string zint_data;
    int zint_input_mode;
};

// Each side gets the data in its own notation. For EAN-13 ours takes all 13 digits, while zint
// takes 12 and adds the check digit 1 itself. For GS1-128 ours takes the bare string and zint the
// AIs in brackets: 01 with 14 digits, 17 with 6, then 10, which has a variable length and comes
// last, so no separator is needed.
const Linear kLinear[] = {
    {"EAN-13", kv::BC_EAN13, "4006381333931", BARCODE_EANX, "400638133393", DATA_MODE},
    {"Code128", kv::BC_CODE128_AUTO, "Korvell-Label-0042ab", BARCODE_CODE128, "Korvell-Label-0042ab", DATA_MODE},
    {"GS1-128", kv::BC_GS1_128_AUTO, "01095011015300031714070410AB-123", BARCODE_GS1_128,
     "[01]09501101530003[17]140704[10]AB-123", GS1_MODE},
};

void Ours_Linear(benchmark::State& state, const Linear* s)
{
    // Declared outside the loop so that its storage can be reused from one symbol to the next.
    std::string modules;
    for (auto _ : state) {
        bool ok = kv::encode_linear_barcode(s->ours, s->type, 0, modules, 0);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(modules.data());
    }
}

void Zint_Linear(benchmark::State& state, const Linear* s)
{
    zint_symbol* sym = ZBarcode_Create();
    for (auto _ : state) {
        ZBarcode_Clear(sym);
        sym->symbology = s->zint_symbology;
        sym->input_mode = s->zint_input_mode;
        int rc = ZBarcode_Encode(sym, reinterpret_cast<const unsigned char*>(s->zint_data.data()),
                                 static_cast<int>(s->zint_data.size()));
        benchmark::DoNotOptimize(rc);
    }
    ZBarcode_Delete(sym);
}

void Ours_PDF417(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(kv::matrix::pdf417Code(kAlnum200.c_str(), -1, -1, -1, 0));
        // Each encoder has its own release call without an argument, and the numbers follow no
        // visible order: freeMe2 goes with pdf417Code, freeMe3 with enMaxiCode, freeMe5 with
        // enDataMatrixCode.
        kv::matrix::freeMe2();
    }
}
void Zint_PDF417(benchmark::State& state) { zint_encode(state, BARCODE_PDF417, -1, 0, DATA_MODE, kAlnum200); }

void Ours_MaxiCode(benchmark::State& state)
{
    const kv::matrix::MaxiCodeOptions o = maxi();
    for (auto _ : state) {
        benchmark::DoNotOptimize(kv::matrix::enMaxiCode(&o));
        kv::matrix::freeMe3();
    }
}
void Zint_MaxiCode(benchmark::State& state)
{
    // zint takes the same structured message with the escapes resolved.
    std::string secondary = "[)>\x1E" "01\x1D" "961Z00004951\x1DUPSN\x1D" "06X610\x1D" "159\x1D" "1234567\x1D" "1/1\x1D\x1DY\x1D"
                            "634 ALPHA DR\x1DPITTSBURGH\x1DPA\x1E\x04";
    // The primary message joins the fields that maxi() sets one by one: postal code 152382802,
    // country 840, service class 001.
    zint_encode(state, BARCODE_MAXICODE, 2, 0, DATA_MODE, secondary, "152382802840001");
}

void Ours_DataMatrix(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(kv::matrix::enDataMatrixCode(kText100.c_str(), -1, 0));
        kv::matrix::freeMe5();
    }
}
void ZintFast_DataMatrix(benchmark::State& state)
{
    zint_encode(state, BARCODE_DATAMATRIX, -1, 0, DATA_MODE | FAST_MODE, kText100);
}

void Ours_QR(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(kv::matrix::qr::encode_rows(1, 0, true, -1, kText100));
    }
}
void Libqrencode_QR(benchmark::State& state)
{
    for (auto _ : state) {
        ::QRcode* q = QRcode_encodeString(kText100.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
        benchmark::DoNotOptimize(q);
        QRcode_free(q);
    }
}

// Console output plus the median (else the only) CPU time of every benchmark.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Holds a time for each function name, plus a "name#median" entry that marks the time as a
    // median.
    std::map<std::string, double> times;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            // The function name carries no suffix for repetitions, so it equals the name stored in
            // main's rows.
            const std::string name = r.run_name.function_name;
            if (r.run_type == Run::RT_Aggregate) {
                if (r.aggregate_name == "median") times[name] = r.GetAdjustedCPUTime();
            } else if (!times.count(name + "#median")) {
                times[name] = r.GetAdjustedCPUTime();
            }
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") times[name + "#median"] = 1;
        }
        // The base class still has to be called, as it prints the normal console lines.
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv)
{
    struct Row {
        std::string ours, peer;
        double goal;
    };
    std::vector<Row> rows;
    for (const Linear& s : kLinear) {
        const std::string ours = std::string("ours/") + s.name, peer = std::string("zint/") + s.name;
        // The address points into kLinear, which outlives the run; s must stay a reference,
        // because a copy would be gone when the loop moves on.
        benchmark::RegisterBenchmark(ours.c_str(), Ours_Linear, &s);
        benchmark::RegisterBenchmark(peer.c_str(), Zint_Linear, &s);
        rows.push_back({ours, peer, 4.0});
    }
    auto add = [&](const char* ours, void (*o)(benchmark::State&), const char* peer, void (*p)(benchmark::State&),
                   double goal) {
        benchmark::RegisterBenchmark(ours, o);
        benchmark::RegisterBenchmark(peer, p);
        rows.push_back({ours, peer, goal});
    };
    add("ours/PDF417-200-alnum", Ours_PDF417, "zint/PDF417-200-alnum", Zint_PDF417, 3.0);
    add("ours/MaxiCode-mode2", Ours_MaxiCode, "zint/MaxiCode-mode2", Zint_MaxiCode, 2.5);
    add("ours/DataMatrix-100", Ours_DataMatrix, "zint-fast/DataMatrix-100", ZintFast_DataMatrix, 1.5);
    add("ours/QR-100-M", Ours_QR, "libqrencode/QR-100-M", Libqrencode_QR, 10.0);
    // Takes the benchmark flags, such as a filter or the repetitions, out of the arguments before
    // the run.
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\npeer CPU time / our CPU time per symbol:\n");
    for (const Row& r : rows) {
        const auto o = reporter.times.find(r.ours), p = reporter.times.find(r.peer);
        // A benchmark left out by a filter has no time, so its row is skipped; the last test also
        // prevents a division by zero.
        if (o == reporter.times.end() || p == reporter.times.end() || o->second <= 0) continue;
        // A peer at 2000 ns against our 500 ns prints as 4.00x. The ns label holds because no
        // benchmark here sets another time unit.
        std::printf("  %-24s %8.0f ns  %-26s %8.0f ns  %5.2fx  (goal %.1fx)\n", r.ours.c_str(), o->second,
                    r.peer.c_str(), p->second, p->second / o->second, r.goal);
    }
    return 0;
}
