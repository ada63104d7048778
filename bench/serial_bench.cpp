// 1,000,000 base-36 serial values of a label run with a restart threshold, as the
// renderers ask for them label by label; prints the rate in values per second.
#include "vardata/core/serial_counter.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace kv;
using namespace kv::vardata;

namespace {

void BM_Base36SerialsWithThreshold(benchmark::State& state)
{
    SerialSettings s;
    s.style = SERIAL_BASE36;
    s.step = 7;
    s.threshold_on = true;
    s.threshold = 100000;
    serial_set_start(s.counter, "00A0Z9", serial_base_code(s.style), s.code_table);
    constexpr std::int64_t kValues = 1000000;
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (std::int64_t n = 1; n <= kValues; ++n) {
            const std::int64_t offset = serial_offset(s.step, n);
            const std::int64_t base = serial_cycle_base(s.step, n, s.threshold_on, s.threshold);
            const std::string v = serial_value_of(s.counter, BigInt(offset - base));
            bytes += v.size();
        }
    }
    benchmark::DoNotOptimize(bytes);
    state.SetItemsProcessed(state.iterations() * kValues);
    state.counters["values/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kValues), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Base36SerialsWithThreshold)->Unit(benchmark::kMillisecond);

} // namespace
