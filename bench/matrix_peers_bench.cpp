// Our 2-D encoders beside the fastest library for each symbol, on the same
// data: QR Code against libqrencode, MicroPDF417 against zint, Data Matrix
// against libdmtx. After the runs it prints each peer's time over ours; the
// goals are 5 (QR), 2 (MicroPDF417) and 1.25 (Data Matrix). On a shared
// machine run it with --benchmark_repetitions=5: the medians are used.

#include "barcode/matrix/datamatrix/datamatrix_encoder.h"
#include "barcode/matrix/micropdf417/micropdf417_encoder.h"
#include "barcode/matrix/qr/qr_encoder.h"

#include <benchmark/benchmark.h>
#include <dmtx.h>
#include <qrencode.h>
#include <zint.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

std::string text(size_t n)
{
    std::string s;
    while (s.size() < n) s += "Korvell label 2026, lot A17-";
    s.resize(n);
    return s;
}

const std::string kQr = text(100);
const std::string kMicro = text(30);
const std::string kDm = text(100);

void Ours_QR(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(kv::matrix::qr::encode_rows(1, 0, true, -1, kQr));
    }
}

void Libqrencode_QR(benchmark::State& state)
{
    for (auto _ : state) {
        ::QRcode* q = QRcode_encodeString(kQr.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
        benchmark::DoNotOptimize(q);
        QRcode_free(q);
    }
}

void Ours_MicroPDF417(benchmark::State& state)
{
    const kv::matrix::MicroPdf417Params p{kMicro, 0, 0};
    for (auto _ : state) {
        benchmark::DoNotOptimize(kv::matrix::enMicropdf417(&p));
        kv::matrix::freeMe4();
    }
}

void Zint_MicroPDF417(benchmark::State& state)
{
    for (auto _ : state) {
        zint_symbol* s = ZBarcode_Create();
        s->symbology = BARCODE_MICROPDF417;
        int r = ZBarcode_Encode(s, reinterpret_cast<const unsigned char*>(kMicro.data()), static_cast<int>(kMicro.size()));
        benchmark::DoNotOptimize(r);
        ZBarcode_Delete(s);
    }
}

void Ours_DataMatrix(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(kv::matrix::enDataMatrixCode(kDm.c_str(), -1, 0));
        kv::matrix::freeMe5();
    }
}

// libdmtx as a caller who wants the modules sets it up: ASCII, the smallest
// square, one pixel per module and no margin.
void Libdmtx_DataMatrix(benchmark::State& state)
{
    std::vector<unsigned char> input(kDm.begin(), kDm.end());
    for (auto _ : state) {
        DmtxEncode* enc = dmtxEncodeCreate();
        dmtxEncodeSetProp(enc, DmtxPropMarginSize, 0);
        dmtxEncodeSetProp(enc, DmtxPropModuleSize, 1);
        dmtxEncodeSetProp(enc, DmtxPropScheme, DmtxSchemeAscii);
        dmtxEncodeSetProp(enc, DmtxPropSizeRequest, DmtxSymbolSquareAuto);
        benchmark::DoNotOptimize(dmtxEncodeDataMatrix(enc, static_cast<int>(input.size()), input.data()));
        dmtxEncodeDestroy(&enc);
    }
}

BENCHMARK(Ours_QR);
BENCHMARK(Libqrencode_QR);
BENCHMARK(Ours_MicroPDF417);
BENCHMARK(Zint_MicroPDF417);
BENCHMARK(Ours_DataMatrix);
BENCHMARK(Libdmtx_DataMatrix);

// Keeps each benchmark's time per iteration (the median with repetitions).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& r : runs) {
            std::string name = r.benchmark_name();
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (median) {
                name = name.substr(0, name.rfind('_'));
                times_[name] = r.GetAdjustedCPUTime();
                medians_[name] = true;
            } else if (r.run_type != Run::RT_Aggregate && !medians_[name]) {
                times_[name] = r.GetAdjustedCPUTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const struct {
            const char *symbol, *peer;
            double goal;
        } pairs[] = {{"QR", "Libqrencode", 5}, {"MicroPDF417", "Zint", 2}, {"DataMatrix", "Libdmtx", 1.25}};
        for (const auto& p : pairs) {
            const double ours = times_[std::string("Ours_") + p.symbol];
            const double peer = times_[std::string(p.peer) + "_" + p.symbol];
            if (ours > 0)
                std::printf("%-12s %s / ours = %.2f (goal %.2f)\n", p.symbol, p.peer, peer / ours, p.goal);
        }
    }

private:
    std::map<std::string, double> times_;
    std::map<std::string, bool> medians_;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
