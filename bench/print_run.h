// What the benchmarks that run the whole program share: where korvell is, the
// label sheet they print on, the Code 128 they bind to a field, the environment
// of a run through the private CUPS server, and a run measured by `/usr/bin/time -v`.

#pragma once

#include "document/records.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kv::bench {

// bin/korvell, or korvell in KORVELL_PROGRAM_DIR.
std::string program_path();

// Clears the document to 50 x 30 mm labels, 4 x 9 on A4, one label, one copy.
void start_a4_label();

// Adds a Code 128 with its text, bound to field `position` of the source `source`.
void add_code128_of_field(const std::string& source, int32_t position);

// Adds the data source "src" with these settings.
void add_source(const DataSourceProps& d);

// Adds a text bound to field `position` (and, where given, the field's name) of "src".
void add_field_text(int32_t position, const std::string& field_name = {});

// Adds a QR code bound to field `position` (and, where given, the field's name) of "src".
void add_field_qr(int32_t position, const std::string& field_name = {});

// This process's environment.
std::vector<std::string> own_environment();

// This process's environment with a run's own settings in place of any it had:
// offscreen, unattended, printing to the private CUPS server at `cups_socket`.
std::vector<std::string> print_environment(const std::string& runtime_dir, const std::string& cups_socket);

struct Exit {
    bool ran = false;  // spawned and waited for
    int code = -1;     // -1 when it did not run or was killed
    long peak_kb = 0;  // the child's peak resident memory
};

// Runs args[0] (looked up in PATH when it names no folder) and waits for it.
Exit run(std::vector<std::string> args, const std::vector<std::string>& env);

struct TimedPrint {
    bool ran = false;
    int code = -1;
    double seconds = -1;  // -1 when the report lacks the figure
    double peak_kb = -1;
};

// `/usr/bin/time -v -o report_path [limit...] korvell -Print label`; `limit` is a
// `timeout` command line to end a run that hangs, or empty.
TimedPrint timed_print(const std::string& label, const std::vector<std::string>& env,
                       const std::string& report_path, const std::vector<std::string>& limit);

} // namespace kv::bench
