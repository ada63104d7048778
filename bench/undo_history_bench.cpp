// Pushing and restoring an undo image of a 1,000-object label. Goal: under 5 ms each
// (the median is printed with the other aggregates).
#include <benchmark/benchmark.h>

#include "document/globals.h"
#include "document/label_document.h"
#include "document/testing/history_bytes.h"
#include "document/testing/sample_label.h"

namespace {

using namespace kv;

void make_label()
{
    reset_document_globals();
    g_picture_cache.clear();
    const LabelContent sample = testing::sample_label();
    g_label_header = sample.header;
    g_page_setup = sample.page_setup;
    g_print_settings = sample.print_settings;
    g_guide_lines = sample.guide_lines;
    for (int i = 0; g_objects.size() < 1000; ++i) {
        LabelObject o = testing::sample_object(1 + i % 14);
        o.name += std::to_string(i);
        o.shape.corners[0].x += static_cast<float>(i);
        g_objects.push_back(o);
    }
    g_document.set_undo_limit(11);
    g_document.reset_history();
}

void BM_PushUndoImage(benchmark::State& state)
{
    make_label();
    for (auto _ : state) {
        g_document.push_undo_snapshot();
        benchmark::DoNotOptimize(g_document.snapshots.back().objects.data());
    }
    state.counters["history_bytes"] = static_cast<double>(testing::history_held_bytes(g_document));
}
BENCHMARK(BM_PushUndoImage)->Unit(benchmark::kMillisecond)->Repetitions(15)->ReportAggregatesOnly(true);

// What an undo does with the image: read it back into the label's objects.
void BM_RestoreUndoImage(benchmark::State& state)
{
    make_label();
    for (auto _ : state) {
        g_document.restore_snapshot(1);
        benchmark::DoNotOptimize(g_objects.size());
    }
}
BENCHMARK(BM_RestoreUndoImage)->Unit(benchmark::kMillisecond)->Repetitions(15)->ReportAggregatesOnly(true);

} // namespace
