// Pushing and restoring an undo image of a 1,000-object label. Goal: under 5 ms each
// (the median is printed with the other aggregates).
#include <benchmark/benchmark.h>

#include <string>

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

// What an undo does with the image: read it back and move the objects into the label.
void BM_RestoreUndoImage(benchmark::State& state)
{
    make_label();
    for (auto _ : state) {
        g_document.restore_snapshot(1);
        g_objects = std::move(g_document.restored_objects);
        benchmark::DoNotOptimize(g_objects.size());
    }
}
BENCHMARK(BM_RestoreUndoImage)->Unit(benchmark::kMillisecond)->Repetitions(15)->ReportAggregatesOnly(true);

// A label of 250 texts of 1 MiB, each moved between two images: the texts are shared,
// not copied, so a push and an undo cost a comparison of the texts, not a copy.
// Goal: under 100 ms each.
void make_long_text_label()
{
    reset_document_globals();
    g_picture_cache.clear();
    for (int k = 0; k < 250; ++k) {
        LabelObject t;
        t.name = "text" + std::to_string(k);
        t.shape.kind = OBJ_TEXT;
        t.shape.corners = {PointF{100, static_cast<float>(k * 10)}, PointF{400, static_cast<float>(k * 10 + 100)}};
        t.shape.text.text = std::string(size_t{1} << 20, static_cast<char>('A' + k % 26));
        t.shape.text.text[0] = static_cast<char>('a' + k / 26);
        g_objects.push_back(std::move(t));
    }
    g_document.set_undo_limit(11);
    g_document.reset_history();
}

void BM_PushMoveOfLongTexts(benchmark::State& state)
{
    make_long_text_label();
    float dx = 1;
    for (auto _ : state) {
        for (LabelObject& o : g_objects)
            o.shape.corners[0].x += dx;
        dx = -dx;
        g_document.push_undo_snapshot();
    }
    state.counters["history_bytes"] = static_cast<double>(testing::history_held_bytes(g_document));
}
BENCHMARK(BM_PushMoveOfLongTexts)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_UndoRedoOfLongTexts(benchmark::State& state)
{
    make_long_text_label();
    for (LabelObject& o : g_objects)
        o.shape.corners[0].x += 1;
    g_document.push_undo_snapshot();
    for (auto _ : state) {
        g_document.undo();
        g_document.redo();
    }
}
BENCHMARK(BM_UndoRedoOfLongTexts)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
