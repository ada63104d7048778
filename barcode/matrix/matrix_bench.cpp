// Encoding speed of our 2-D encoders against zint for the same data; after
// the runs it prints zint's CPU time over ours (the goal is at least 2). On a
// shared machine run it with --benchmark_repetitions=5: the medians are used.

#include "barcode/matrix/datamatrix/datamatrix_encoder.h"
#include "barcode/matrix/maxicode/maxicode_encoder.h"
#include "barcode/matrix/pdf417/pdf417_encoder.h"
#include "barcode/matrix/qr/qr_encoder.h"

#include <benchmark/benchmark.h>
#include <zint.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>

using namespace kv::matrix;

namespace {

// Repeats the phrase past n bytes and cuts it, so the length is exactly n.
std::string text(size_t n)
{
    std::string s;
    while (s.size() < n) s += "Korvell label 2026, lot A17-";
    s.resize(n);
    return s;
}

// Built once before main and shared by both sides of each pair, so the time to make them is not
// measured and the data is identical.
const std::string kQr = text(100);
const std::string kPdf = text(200);
const std::string kDm = text(100);

MaxiCodeOptions maxi()
{
    MaxiCodeOptions o;
    o.mode = "2";
    o.postal_code = "152382802";
    o.country = "840";
    o.service_class = "001";
    o.secondary_message = "[)>\\RS01\\GS961Z00004951\\GSUPSN\\GS06X610\\GS159\\GS1234567\\GS1/1\\GS\\GSY\\GS634 ALPHA DR"
                          "\\GSPITTSBURGH\\GSPA\\RS\\EOT";
    return o;
}

// The symbol is created and deleted inside the timed loop, so zint's allocation counts, just as
// the freeMe calls count on our side. Only the encoding is run; no image is rendered or written.
void zint_encode(benchmark::State& state, int symbology, int option_1, int option_2, const std::string& data,
                 const char* primary = nullptr)
{
    for (auto _ : state) {
        zint_symbol* s = ZBarcode_Create();
        s->symbology = symbology;
        s->option_1 = option_1;
        s->option_2 = option_2;
        // At most size - 1 bytes are copied, which leaves the final byte as the zero set by
        // ZBarcode_Create.
        if (primary) std::strncpy(s->primary, primary, sizeof s->primary - 1);
        int r = ZBarcode_Encode(s, reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
        benchmark::DoNotOptimize(r);
        ZBarcode_Delete(s);
    }
}

void Ours_QR(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(qr::encode_rows(1, 0, true, -1, kQr));
    }
}
// zint numbers the QR error correction levels from 1, so 2 is level M; the 0 leaves the version to
// zint.
void Zint_QR(benchmark::State& state) { zint_encode(state, BARCODE_QRCODE, 2, 0, kQr); }

void Ours_PDF417(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(pdf417Code(kPdf.c_str(), -1, -1, -1, 0));
        freeMe2();
    }
}
void Zint_PDF417(benchmark::State& state) { zint_encode(state, BARCODE_PDF417, -1, 0, kPdf); }

void Ours_DataMatrix(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(enDataMatrixCode(kDm.c_str(), -1, 0));
        freeMe5();
    }
}
void Zint_DataMatrix(benchmark::State& state) { zint_encode(state, BARCODE_DATAMATRIX, -1, 0, kDm); }

void Ours_MaxiCode(benchmark::State& state)
{
    // Filled in outside the loop, so that only the encoding is timed.
    const MaxiCodeOptions o = maxi();
    for (auto _ : state) {
        benchmark::DoNotOptimize(enMaxiCode(&o));
        freeMe3();
    }
}
void Zint_MaxiCode(benchmark::State& state)
{
    // zint takes the same structured message with the escapes resolved.
    std::string secondary = "[)>\x1E" "01\x1D" "961Z00004951\x1DUPSN\x1D" "06X610\x1D" "159\x1D" "1234567\x1D" "1/1\x1D\x1DY\x1D"
                            "634 ALPHA DR\x1DPITTSBURGH\x1DPA\x1E\x04";
    // The primary message is the postal code, country and service class of maxi() joined together:
    // 152382802, 840 and 001.
    zint_encode(state, BARCODE_MAXICODE, 2, 0, secondary, "152382802840001");
}

BENCHMARK(Ours_QR);
BENCHMARK(Zint_QR);
BENCHMARK(Ours_PDF417);
BENCHMARK(Zint_PDF417);
BENCHMARK(Ours_DataMatrix);
BENCHMARK(Zint_DataMatrix);
BENCHMARK(Ours_MaxiCode);
BENCHMARK(Zint_MaxiCode);

// Collects the real time per iteration of every run for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // With repetitions the median stands for the benchmark.
        for (const auto& r : runs) {
            std::string name = r.benchmark_name();
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            // An aggregate's name ends in its kind, so Ours_QR_median must become Ours_QR. The cut
            // is at the last underscore because the name has one of its own.
            if (median) name = name.substr(0, name.rfind('_'));
            // Single runs overwrite one another until a median is known, which then stays. Other
            // aggregates, such as the mean, keep their suffix and land under keys that Finalize
            // does not look up.
            if (median || !times_.count(name) || r.run_type != Run::RT_Aggregate) {
                // This is CPU time per iteration, in the time unit of the run. The ratio is
                // meaningful only while both sides of a pair use the same unit.
                if (median || !medians_.count(name)) times_[name] = r.GetAdjustedCPUTime();
            }
            if (median) medians_.insert(name);
        }
        // The base class prints the usual table; without this call the results would be collected
        // but not shown.
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const char* name : {"QR", "PDF417", "DataMatrix", "MaxiCode"}) {
            double ours = times_[std::string("Ours_") + name];
            double zint = times_[std::string("Zint_") + name];
            // A benchmark left out by a filter reads as 0 from the map, and the check then avoids
            // dividing by it. With 50 for ours and 125 for zint this prints 2.50.
            if (ours > 0) std::printf("%-11s zint / ours = %.2f\n", name, zint / ours);
        }
    }

private:
    std::map<std::string, double> times_;
    // Names whose entry in times_ is already a median, so that a later single run does not replace
    // it.
    std::set<std::string> medians_;
};

} // namespace

int main(int argc, char** argv)
{
    // Must come first: it takes the benchmark flags, such as the repetitions, out of argv before
    // the run uses them.
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
