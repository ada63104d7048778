# Helpers shared by every folder's CMakeLists.txt.
#
#   korvell_library(NAME SOURCES a.cpp ... [DEPS target ...] [QT])
#   korvell_test(NAME SOURCES a_test.cpp ... [DEPS target ...] [ENV VAR=value ...])
#   korvell_bench(NAME SOURCES a_bench.cpp ... [DEPS target ...])

find_program(KORVELL_CLANGXX clang++)

function(korvell_library name)
  cmake_parse_arguments(K "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${K_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  if(K_DEPS)
    target_link_libraries(${name} PUBLIC ${K_DEPS})
  endif()
endfunction()

# Environment every test runs in: no display, fixed dpi, the project's fonts.
set(KORVELL_TEST_ENV
  QT_QPA_PLATFORM=offscreen
  QT_FONT_DPI=96
  QT_ENABLE_HIGHDPI_SCALING=0
  QT_SCALE_FACTOR=1
  FONTCONFIG_FILE=${PROJECT_SOURCE_DIR}/testdata/fonts/fonts.conf
  KORVELL_TESTDATA=${PROJECT_SOURCE_DIR}/testdata
  KORVELL_SOURCE_DIR=${PROJECT_SOURCE_DIR}
  KORVELL_PROGRAM_DIR=${KORVELL_PROGRAM_DIR}
  LANG=C.UTF-8
  LC_ALL=C.UTF-8
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1
  LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/testdata/lsan.supp:print_suppressions=0
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1)

function(korvell_test name)
  if(NOT KORVELL_TESTS)
    return()
  endif()
  cmake_parse_arguments(K "" "TIMEOUT" "SOURCES;DEPS;ENV" ${ARGN})
  # Every test program works on its own temporary program folder and home (tests/test_folders.cpp).
  if(NOT TARGET kv_test_folders)
    add_library(kv_test_folders OBJECT ${PROJECT_SOURCE_DIR}/tests/test_folders.cpp)
  endif()
  add_executable(${name} ${K_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${K_DEPS} kv_test_folders GTest::gtest GTest::gmock GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT K_TIMEOUT)
    set(K_TIMEOUT 900)
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${KORVELL_TEST_ENV};${K_ENV}" TIMEOUT ${K_TIMEOUT})
endfunction()

function(korvell_bench name)
  if(NOT KORVELL_BENCH)
    return()
  endif()
  find_package(benchmark QUIET)
  if(NOT benchmark_FOUND)
    return()
  endif()
  cmake_parse_arguments(K "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${K_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  target_link_libraries(${name} PRIVATE ${K_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# A libFuzzer target, built only when the compiler is clang (configure with CXX=clang++).
# Its seed corpus is replayed by ctest so the seeds stay valid inputs.
function(korvell_fuzzer name)
  cmake_parse_arguments(K "" "CORPUS" "SOURCES;DEPS" ${ARGN})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_executable(${name} ${K_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ${K_DEPS})
  endif()
endfunction()

# Every fuzz target also gets a replay program, built with any compiler, that runs
# the target over its seed corpus under ctest.
function(korvell_fuzz_replay name)
  cmake_parse_arguments(K "" "CORPUS" "SOURCES;DEPS" ${ARGN})
  korvell_fuzzer(${name} SOURCES ${K_SOURCES} DEPS ${K_DEPS})
  if(NOT KORVELL_TESTS)
    return()
  endif()
  add_executable(${name}_replay ${K_SOURCES} ${PROJECT_SOURCE_DIR}/cmake/fuzz_replay_main.cpp)
  set_target_properties(${name}_replay PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name}_replay PRIVATE ${K_DEPS})
  add_test(NAME ${name}_replay COMMAND ${name}_replay ${K_CORPUS})
  set_tests_properties(${name}_replay PROPERTIES ENVIRONMENT "${KORVELL_TEST_ENV}")
endfunction()
