#pragma once

// How a test program ends, for ctest (SKIP_RETURN_CODE in cmake/korvell.cmake): a run
// whose cases passed but some were skipped ends with kSkippedExitCode, so that it shows
// as skipped, not as passed; a run that selected no case at all fails, so that a filter
// that no longer matches cannot pass in silence.

#include <gtest/gtest.h>

#include <cstdio>

namespace kv::testing {

inline constexpr int kSkippedExitCode = 77;

inline int run_all_tests()
{
    const int result = RUN_ALL_TESTS();
    if (result != 0 || GTEST_FLAG_GET(list_tests))
        return result;
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    if (unit.test_to_run_count() == 0) {
        std::fprintf(stderr, "no test case was selected: nothing was checked\n");
        return 1;
    }
    if (unit.skipped_test_count() > 0)
        return kSkippedExitCode;
    return 0;
}

} // namespace kv::testing
