// Reading and writing a label file of 1,000 objects of every kind, in process:
// the image built from the records, and the records read back from the image.
// Goal: read + write <= 2 ms.
// Also a file of 10,000 objects whose selection list names them over and over: its
// repeats are dropped in one pass. Goal: time linear in the entries (10 times the
// entries, about 10 times the time).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "document/label_format.h"
#include "document/testing/sample_label.h"

namespace {

using namespace kv;

LabelContent thousand_objects()
{
    LabelContent label = testing::sample_label();
    label.objects.clear();
    for (int i = 0; label.objects.size() < 1000; ++i) {
        LabelObject o = testing::sample_object(1 + i % 14);
        o.name += std::to_string(i);
        o.shape.corners[0].x += static_cast<float>(i);
        label.objects.push_back(o);
    }
    return label;
}

void BM_WriteLabelFile(benchmark::State& state)
{
    const LabelContent label = thousand_objects();
    size_t size = 0;
    for (auto _ : state) {
        Bytes image = build_label_file(label, "", label.header.modified_time);
        size = image.size();
        benchmark::DoNotOptimize(image.data());
    }
    state.counters["file_bytes"] = static_cast<double>(size);
}

void BM_ReadLabelFile(benchmark::State& state)
{
    const LabelContent label = thousand_objects();
    const Bytes image = build_label_file(label, "", label.header.modified_time);
    for (auto _ : state) {
        LabelFileRead read = read_label_file(image);
        benchmark::DoNotOptimize(read.content.objects.size());
    }
    state.counters["file_bytes"] = static_cast<double>(image.size());
}

void BM_ReadAndWriteLabelFile(benchmark::State& state)
{
    const LabelContent label = thousand_objects();
    const Bytes image = build_label_file(label, "", label.header.modified_time);
    for (auto _ : state) {
        LabelFileRead read = read_label_file(image);
        Bytes again = build_label_file(read.content, read.stored_password, read.content.header.modified_time);
        benchmark::DoNotOptimize(again.data());
    }
    state.counters["file_bytes"] = static_cast<double>(image.size());
}

// The floor under reading: 1,000 objects built with their start values (every kind's
// record, with its one-entry lists) and freed again, with no file involved.
void BM_BuildAndFreeObjects(benchmark::State& state)
{
    for (auto _ : state) {
        LabelContent content;
        content.objects.reserve(1000);
        for (int i = 0; i < 1000; ++i)
            content.objects.emplace_back();
        benchmark::DoNotOptimize(content.objects.size());
    }
}

// 10,000 lines and `entries` selection entries, each object named entries / 10,000 times.
Bytes repeated_selection_label(size_t entries)
{
    LabelContent label = testing::sample_label();
    label.objects.clear();
    LabelObject line = testing::sample_object(OBJ_LINE);
    label.objects.storage().assign(10000, line);
    label.view.selection.resize(entries);
    for (size_t i = 0; i < label.view.selection.size(); ++i)
        label.view.selection[i] = static_cast<int32_t>(1 + (i * 7919) % 10000);
    return build_label_file(label, "", label.header.modified_time);
}

void BM_ReadRepeatedSelection(benchmark::State& state)
{
    // KORVELL_BENCH_LABEL_OUT: the file to write such a label of 50,000,000 entries to
    // (201 MB), to open it in the program.
    static const bool written = [] {
        const char* out = std::getenv("KORVELL_BENCH_LABEL_OUT");
        if (out == nullptr)
            return false;
        const Bytes big = repeated_selection_label(50000000);
        std::FILE* f = std::fopen(out, "wb");
        const bool ok = f != nullptr && std::fwrite(big.data(), 1, big.size(), f) == big.size();
        if (f != nullptr)
            std::fclose(f);
        return ok;
    }();
    benchmark::DoNotOptimize(written);
    const Bytes image = repeated_selection_label(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        LabelFileRead read = read_label_file(image);
        benchmark::DoNotOptimize(read.content.view.selection.size());
    }
    state.counters["file_bytes"] = static_cast<double>(image.size());
}

BENCHMARK(BM_WriteLabelFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLabelFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAndWriteLabelFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildAndFreeObjects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadRepeatedSelection)->Arg(100000)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);

} // namespace
