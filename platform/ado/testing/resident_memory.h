#pragma once
// For the tests that bound what a read may hold in memory.

#include <fstream>
#include <string>

namespace kv::ado::testing {

// The high-water mark of this process's resident memory in kB, from the last reset.
inline long resident_peak_kb()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

// Starts a new high-water mark at the memory now resident.
inline void reset_resident_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

} // namespace kv::ado::testing
