// Where the fuzzer's inline coverage counters of this program lie, for the Access
// target's forked reader to copy its own back. Compiled without coverage: in an
// instrumented file the compiler's own references to these names would clash.
#include <cstdint>

extern "C" __attribute__((weak)) uint8_t __start___sancov_cntrs[];
extern "C" __attribute__((weak)) uint8_t __stop___sancov_cntrs[];

void fuzz_coverage_counters(uint8_t*& start, uint8_t*& stop)
{
    start = __start___sancov_cntrs;
    stop = __stop___sancov_cntrs;
}
