// One benchmark of `korvell -Print`, shared by the benchmarks that print their own
// inputs on the private CUPS queue "kvbench".

#pragma once

#include "print_run.h"
#include "platform/printing/testing/private_cups.h"

#include <QFile>
#include <QString>
#include <benchmark/benchmark.h>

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

} // namespace kv::bench
