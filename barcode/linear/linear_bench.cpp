// Encoding speed of our linear encoders against zint for the same data.
// Run by hand: build-*/bench/kv_barcode_linear_bench
#include <benchmark/benchmark.h>
#include <zint.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "document/barcode_types.h"
#include "barcode/linear/linear_encoders.h"

using namespace kv;

namespace {

// One symbol in the two forms the encoders expect. Ours takes EAN-13 data with its check digit,
// zint gets 12 digits and adds it; for GS1, zint reads the AIs in brackets.
struct Sample {
    const char* name;
    int32_t type;
    std::string ours;
    int zint_symbology;
    std::string zint_data;
    int zint_input_mode;
};

// Registered benchmarks keep pointers to these entries, so the array must outlive the run.
const Sample kSamples[] = {
    {"EAN-13", BC_EAN13, "4006381333931", BARCODE_EANX, "400638133393", DATA_MODE},
    {"Code128-20", BC_CODE128_AUTO, "Korvell-Label-0042ab", BARCODE_CODE128, "Korvell-Label-0042ab", DATA_MODE},
    {"GS1-128-3AI", BC_GS1_128_AUTO, "01095011015300031714070410AB-123", BARCODE_GS1_128,
     "[01]09501101530003[17]140704[10]AB-123", GS1_MODE},
    {"Code39-12", BC_CODE39, "KORVELL-0042", BARCODE_CODE39, "KORVELL-0042", DATA_MODE},
};

void BM_Ours(benchmark::State& state, const Sample* s) {
    std::string modules;
    for (auto _ : state) {
        bool ok = encode_linear_barcode(s->ours, s->type, 0, modules, 0);
        // Keeps the compiler from dropping the encoding as unused work.
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(modules.data());
    }
}

void BM_Zint(benchmark::State& state, const Sample* s) {
    zint_symbol* sym = ZBarcode_Create();
    for (auto _ : state) {
        // The symbol is reused, so the previous round's output is cleared first. That and the
        // settings below count towards zint's time.
        ZBarcode_Clear(sym);
        sym->symbology = s->zint_symbology;
        sym->input_mode = s->zint_input_mode;
        int rc = ZBarcode_Encode(sym, reinterpret_cast<const unsigned char*>(s->zint_data.data()),
                                 static_cast<int>(s->zint_data.size()));
        benchmark::DoNotOptimize(rc);
    }
    ZBarcode_Delete(sym);
}

// Console output plus the time per symbol of every run, for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> times;
    void ReportRuns(const std::vector<Run>& runs) override {
        // Keyed by benchmark name; a later run of the same name replaces the earlier time.
        for (const Run& r : runs) times[r.benchmark_name()] = r.GetAdjustedRealTime();
        // The base class still prints the usual table.
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    for (const Sample& s : kSamples) {
        benchmark::RegisterBenchmark((std::string("ours/") + s.name).c_str(), BM_Ours, &s);
        benchmark::RegisterBenchmark((std::string("zint/") + s.name).c_str(), BM_Zint, &s);
    }
    // Takes the benchmark library's own options out of argc and argv, such as a filter.
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nzint time / our time per symbol (goal: at least 2):\n");
    for (const Sample& s : kSamples) {
        auto ours = reporter.times.find(std::string("ours/") + s.name);
        auto zint = reporter.times.find(std::string("zint/") + s.name);
        // A filter can leave out either side, and a zero time can't be a divisor. A ratio of 2
        // means zint took twice as long.
        if (ours != reporter.times.end() && zint != reporter.times.end() && ours->second > 0)
            std::printf("  %-12s %.2f\n", s.name, zint->second / ours->second);
    }
    benchmark::Shutdown();
    return 0;
}
