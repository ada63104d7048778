#pragma once
// Questions to the print system about its printers. No state, no messages:
// callers decide what a failure means.

#include <string>
#include <vector>

namespace kv::printing {

// How many queues there are; 0 when none (or the print system does not answer).
int installed_printer_count();
// The default queue's name; empty when there is none.
std::string default_printer_name();
// True when a queue of that name exists.
bool printer_exists(const std::string& name);

// The resolution the named queue prints at by default, in dots per inch; -1
// when the queue cannot be found or reports no resolution.
int printer_print_quality(const std::string& name);

// A reported resolution snapped onto the standard design resolutions: 203 for
// exactly 203; 200, 300, 400, 600 or 1200 within 9 dpi; 120, 150, 180, 240,
// 360, 720 or 1440 within 4 dpi; 0 for anything else (negative values too).
int snap_printer_resolution(int dpi);

}  // namespace kv::printing
