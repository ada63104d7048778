// One benchmark of `korvell -Print`, shared by the benchmarks that print their own
// inputs on the private CUPS queue "kvbench".

#pragma once

#include "print_run.h"
#include "platform/printing/testing/private_cups.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QString>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace kv::bench {

// Prints `label` under `/usr/bin/time -v`, ended after `kill_after` seconds, with its
// runtime folder and time report in `dir`; its exit code, seconds and peak memory
// become the counters.
inline void run_timed_print(benchmark::State& state, const std::string& label,
                            printing::testing::PrivateCups& cups, const QString& dir, int kill_after)
{
    if (label.empty()) {
        state.SkipWithError("the input could not be made");
        return;
    }
    const std::vector<std::string> env = print_environment(dir.toStdString(), cups.socket_path());
    const std::string report_path = (dir + "/time.txt").toStdString();
    TimedPrint r;
    for (auto _ : state) {
        QFile::remove(QString::fromStdString(cups.output_path("kvbench")));
        r = timed_print(label, env, report_path, {"timeout", "-s", "KILL", std::to_string(kill_after)});
        if (!r.ran) {
            state.SkipWithError("/usr/bin/time did not run");
            return;
        }
        if (r.code == 0)
            cups.wait_until_printed("kvbench", 120000);
    }
    state.counters["exit"] = r.code;
    state.counters["seconds"] = r.seconds;
    state.counters["peak_rss_MB"] = r.peak_kb / 1024.0;
}

// The main of a benchmark program that prints on the private CUPS queue "kvbench":
// `cups` holds the started server while the benchmarks run. With `temp` and `inputs`,
// a temporary folder, and the folder the inputs are written to (KORVELL_BENCH_INPUTS,
// which keeps them, else the temporary folder).
inline int run_print_benchmarks(int argc, char** argv, printing::testing::PrivateCups*& cups,
                                std::unique_ptr<QTemporaryDir>* temp = nullptr, std::string* inputs = nullptr)
{
    cups = new printing::testing::PrivateCups;
    if (!cups->start() || !cups->add_queue("kvbench", 300) || !cups->set_default("kvbench")) {
        std::fprintf(stderr, "private CUPS server: %s\n", cups->error().c_str());
        return 1;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    if (temp != nullptr) {
        *temp = std::make_unique<QTemporaryDir>();
        const char* keep = std::getenv("KORVELL_BENCH_INPUTS");
        *inputs = keep != nullptr ? std::string(keep) : (*temp)->path().toStdString();
        QDir().mkpath(QString::fromStdString(*inputs));
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (temp != nullptr)
        temp->reset();
    delete cups;
    cups = nullptr;
    return 0;
}

} // namespace kv::bench
