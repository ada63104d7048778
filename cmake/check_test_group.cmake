# cmake -DPROGRAM=... -DFILTER=... -P check_test_group.cmake
# Lists the cases of a grouped test program that none of its tests' filters selects.
execute_process(COMMAND ${PROGRAM} --gtest_list_tests "--gtest_filter=-${FILTER}"
  OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests ended with ${rc}")
endif()
string(REGEX MATCHALL "\n  [^\n]+" orphans "${listing}")
if(orphans)
  message(FATAL_ERROR "cases of ${PROGRAM} that no test runs:\n${listing}")
endif()
