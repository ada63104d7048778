# Helpers shared by every folder's CMakeLists.txt.
#
#   korvell_library(NAME SOURCES a.cpp ... [DEPS target ...] [QT])
#   korvell_test(NAME SOURCES a_test.cpp ... [DEPS target ...] [ENV VAR=value ...] [GROUP program])
#   korvell_bench(NAME SOURCES a_bench.cpp ... [DEPS target ...])

find_program(KORVELL_CLANGXX clang++)

# Precompiled headers: the standard headers, the Qt headers of the highest Qt module a
# target uses and, for the tests, GoogleTest are parsed once per kind of code instead of
# once per source. A precompiled header serves only compiles with the same optimisation
# and position-independence, so each kind (library code, or the tests' unoptimised code)
# and Qt level (none, Core, Gui, Widgets) has one carrier target that builds it; every
# target reuses its carrier's. A target gets only the headers of the modules it links,
# so a missing include still fails where the module is missing. gcc only: clang (the
# fuzz build) compiles without them, which also shows an include a source forgot.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(KORVELL_PCH_DEFAULT ON)
else()
  set(KORVELL_PCH_DEFAULT OFF)
endif()
option(KORVELL_PCH "Precompiled headers (gcc)" ${KORVELL_PCH_DEFAULT})
set(KORVELL_PCH_HEADERS_0
  <algorithm> <array> <chrono> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem>
  <fstream> <functional> <map> <memory> <optional> <set> <sstream> <string> <string_view>
  <unordered_map> <utility> <vector>)
set(KORVELL_PCH_HEADERS_1 ${KORVELL_PCH_HEADERS_0}
  <QByteArray> <QDir> <QFile> <QFileInfo> <QList> <QObject> <QPointer> <QString> <QStringList>
  <QTemporaryDir> <QTimer>)
set(KORVELL_PCH_HEADERS_2 ${KORVELL_PCH_HEADERS_1}
  <QColor> <QFont> <QFontMetrics> <QGuiApplication> <QImage> <QPainter> <QPixmap>)
set(KORVELL_PCH_HEADERS_3 ${KORVELL_PCH_HEADERS_2}
  <QAction> <QApplication> <QCheckBox> <QComboBox> <QDialog> <QGridLayout> <QGroupBox>
  <QHBoxLayout> <QLabel> <QLineEdit> <QListWidget> <QMenu> <QMessageBox> <QPushButton>
  <QRadioButton> <QTabWidget> <QTextEdit> <QVBoxLayout> <QWidget>)
set(KORVELL_PCH_QT_1 Qt6::Core)
set(KORVELL_PCH_QT_2 Qt6::Gui)
set(KORVELL_PCH_QT_3 Qt6::Widgets)

# kind: lib (the build's optimisation) or test (KORVELL_TEST_CODE_OPTIONS).
function(korvell_use_pch target kind)
  if(KORVELL_PCH)
    set_property(GLOBAL APPEND PROPERTY KORVELL_PCH_USERS "${target}:${kind}")
  endif()
endfunction()

# The highest Qt module (0 none, 1 Core, 2 Gui, 3 Widgets) among the given links, each
# with what its own usage requirements bring (private links of a library stay with it).
function(korvell_qt_level out)
  set(level 0)
  foreach(link IN LISTS ARGN)
    set(found 0)
    if(link MATCHES "^Qt6::(Widgets|PrintSupport)$")
      set(found 3)
    elseif(link STREQUAL "Qt6::Gui")
      set(found 2)
    elseif(link MATCHES "^Qt6::")
      set(found 1)
    elseif(TARGET ${link})
      get_property(known GLOBAL PROPERTY KORVELL_QT_USAGE_${link} SET)
      if(known)
        get_property(found GLOBAL PROPERTY KORVELL_QT_USAGE_${link})
      else()
        get_target_property(imported ${link} IMPORTED)
        get_target_property(usage ${link} INTERFACE_LINK_LIBRARIES)
        if(NOT imported AND usage)
          korvell_qt_level(found ${usage})
        endif()
        set_property(GLOBAL PROPERTY KORVELL_QT_USAGE_${link} ${found})
      endif()
    endif()
    if(found GREATER level)
      set(level ${found})
    endif()
  endforeach()
  set(${out} ${level} PARENT_SCOPE)
endfunction()

# Run once every folder is read: gives each registered target its carrier's header.
function(korvell_assign_pchs)
  get_property(users GLOBAL PROPERTY KORVELL_PCH_USERS)
  foreach(entry IN LISTS users)
    string(REPLACE ":" ";" parts "${entry}")
    list(GET parts 0 target)
    list(GET parts 1 kind)
    get_target_property(links ${target} LINK_LIBRARIES)
    if(NOT links)
      set(links)
    endif()
    korvell_qt_level(level ${links})
    set(carrier kv_pch_${kind}_${level})
    if(NOT TARGET ${carrier})
      file(WRITE ${CMAKE_BINARY_DIR}/pch/${carrier}.cpp "// Builds the precompiled header ${carrier}.\n")
      add_library(${carrier} STATIC ${CMAKE_BINARY_DIR}/pch/${carrier}.cpp)
      set(headers ${KORVELL_PCH_HEADERS_${level}})
      if(level GREATER 0)
        target_link_libraries(${carrier} PRIVATE ${KORVELL_PCH_QT_${level}})
      endif()
      if(kind STREQUAL "test")
        target_compile_options(${carrier} PRIVATE ${KORVELL_TEST_CODE_OPTIONS})
        target_link_libraries(${carrier} PRIVATE GTest::gtest)
        list(APPEND headers <gtest/gtest.h>)
      endif()
      target_precompile_headers(${carrier} PRIVATE ${headers})
    endif()
    target_precompile_headers(${target} REUSE_FROM ${carrier})
  endforeach()
endfunction()
cmake_language(DEFER CALL korvell_assign_pchs)

# moc runs only for the libraries that declare Qt objects: a library gets AUTOMOC when one
# of its sources, or the header beside one, holds Q_OBJECT or Q_GADGET (read when cmake
# configures: after giving a library its first Qt object, run cmake again). Every other
# target would run the moc step and compile its empty output for nothing.
function(korvell_needs_moc out)
  set(${out} OFF PARENT_SCOPE)
  foreach(source IN LISTS ARGN)
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    get_filename_component(dir ${path} DIRECTORY)
    get_filename_component(stem ${path} NAME_WE)
    foreach(file IN ITEMS ${path} ${dir}/${stem}.h ${dir}/${stem}.hpp)
      if(EXISTS ${file})
        file(STRINGS ${file} found REGEX "Q_OBJECT|Q_GADGET" LIMIT_COUNT 1)
        if(found)
          set(${out} ON PARENT_SCOPE)
          return()
        endif()
      endif()
    endforeach()
  endforeach()
endfunction()

# Unity builds (the clang check of scripts/check-clang.sh turns them on): a library's sources
# are compiled a few at a time as one, so the headers they share are parsed once per batch.
# Names local to a source must then differ from those of the other sources of its library.
option(KORVELL_UNITY "Compile each library's sources in batches" OFF)

function(korvell_library name)
  cmake_parse_arguments(K "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${K_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  if(K_DEPS)
    target_link_libraries(${name} PUBLIC ${K_DEPS})
  endif()
  korvell_needs_moc(moc ${K_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC ${moc} UNITY_BUILD ${KORVELL_UNITY})
  korvell_use_pch(${name} lib)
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

# The tests' own code compiles without optimisation: with the sanitizers on, that halves
# its compile time, and the code under test keeps the build's optimisation (-O1 under them).
set(KORVELL_TEST_CODE_OPTIONS -O0)
if(KORVELL_SANITIZE)
  # The undefined-behaviour checks stay on the code under test (its libraries, and the test
  # libraries beside it); in the tests' own code they cost a third of its compile time.
  # An inline function of a header that a test also compiles may be linked from the test's
  # copy, without them. AddressSanitizer stays everywhere, so a test that reads what the
  # code freed is caught.
  list(APPEND KORVELL_TEST_CODE_OPTIONS -fno-sanitize=undefined)
endif()

# The gtest filter that selects the tests defined in the given sources.
function(korvell_test_filter out)
  set(patterns)
  set(ws "[ \t\r\n]*")
  set(id "[A-Za-z_][A-Za-z0-9_]*")
  foreach(source IN LISTS ARGN)
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    if(NOT path MATCHES "_test\\.cpp$")
      continue()
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
    file(READ ${path} text)
    string(REGEX MATCHALL "(^|[^A-Za-z0-9_])(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)${ws}\\(${ws}${id}${ws},${ws}${id}${ws}\\)"
      found "${text}")
    foreach(macro IN LISTS found)
      string(REGEX REPLACE "^.*(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)${ws}\\(${ws}(${id})${ws},${ws}(${id})${ws}\\)$"
        "\\1;\\2;\\3" parts "${macro}")
      list(GET parts 0 kind)
      list(GET parts 1 suite)
      list(GET parts 2 test)
      if(kind STREQUAL "TEST_P")
        list(APPEND patterns "${suite}.${test}/*" "*/${suite}.${test}/*")
      elseif(kind STREQUAL "TYPED_TEST")
        list(APPEND patterns "${suite}/*.${test}")
      elseif(kind STREQUAL "TYPED_TEST_P")
        list(APPEND patterns "*/${suite}/*.${test}")
      else()
        list(APPEND patterns "${suite}.${test}")
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES patterns)
  list(JOIN patterns ":" filter)
  set(${out} "${filter}" PARENT_SCOPE)
endfunction()

# GROUP puts the test's code into one program shared with the other tests of that group
# (fewer large programs to link); each test stays a ctest test of its own name that runs
# only its own cases, through a gtest filter made from its sources.
function(korvell_test name)
  if(NOT KORVELL_TESTS)
    return()
  endif()
  cmake_parse_arguments(K "" "TIMEOUT;GROUP" "SOURCES;DEPS;ENV" ${ARGN})
  if(NOT K_TIMEOUT)
    set(K_TIMEOUT 900)
  endif()
  # Every test program works on its own temporary program folder and home (tests/test_folders.cpp).
  if(NOT TARGET kv_test_folders)
    add_library(kv_test_folders OBJECT ${PROJECT_SOURCE_DIR}/tests/test_folders.cpp)
    # The main of the programs without one of their own: a run with skipped cases ends
    # with the skip code (tests/test_result.h). An archive, so that a program's own main wins.
    add_library(kv_test_main STATIC ${PROJECT_SOURCE_DIR}/tests/test_main.cpp)
    target_include_directories(kv_test_main PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(kv_test_main PUBLIC GTest::gtest)
  endif()
  if(K_GROUP)
    # An object library under the test's name keeps target_* calls on it working.
    add_library(${name} OBJECT ${K_SOURCES})
    target_link_libraries(${name} PUBLIC ${K_DEPS} GTest::gtest GTest::gmock)
    target_compile_options(${name} PRIVATE ${KORVELL_TEST_CODE_OPTIONS})
    korvell_use_pch(${name} test)
    korvell_test_filter(filter ${K_SOURCES})
    if(NOT filter)
      message(FATAL_ERROR "${name}: no test found in ${K_SOURCES}")
    endif()
    if(NOT TARGET ${K_GROUP})
      add_executable(${K_GROUP} $<TARGET_OBJECTS:kv_test_folders>)
      set_target_properties(${K_GROUP} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
      target_link_libraries(${K_GROUP} PRIVATE kv_test_main GTest::gtest GTest::gmock)
      # A deferred call reads its arguments when it runs: write the name in now.
      cmake_language(EVAL CODE "cmake_language(DEFER CALL korvell_test_group_check [[${K_GROUP}]])")
    endif()
    target_link_libraries(${K_GROUP} PRIVATE ${name})
    set_property(TARGET ${K_GROUP} APPEND PROPERTY KORVELL_GROUP_FILTERS "${filter}")
    # The cases that parts of the test run (korvell_test_part) are left out of its own run.
    set_target_properties(${name} PROPERTIES KORVELL_GROUP ${K_GROUP})
    add_test(NAME ${name} COMMAND ${K_GROUP} "--gtest_filter=${filter}$<TARGET_PROPERTY:${name},KORVELL_PART_EXCLUDE>")
  else()
    add_executable(${name} ${K_SOURCES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_link_libraries(${name} PRIVATE ${K_DEPS} kv_test_folders kv_test_main GTest::gtest GTest::gmock)
    target_compile_options(${name} PRIVATE ${KORVELL_TEST_CODE_OPTIONS})
    korvell_use_pch(${name} test)
    add_test(NAME ${name} COMMAND ${name})
  endif()
  # A run whose cases passed but some were skipped (GTEST_SKIP) shows as skipped, not as
  # passed (tests/test_result.h). Not SKIP_REGULAR_EXPRESSION on gtest's "[  SKIPPED ]":
  # ctest honours that whatever the exit code, so one skipped case would hide a failed
  # case or a leak report of the same program.
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${KORVELL_TEST_ENV};${K_ENV}" TIMEOUT ${K_TIMEOUT})
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
endfunction()

# Every case of a group's program is run by one of its tests: a case that no test's
# filter selects (a test macro the filter does not know) fails this check.
function(korvell_test_group_check group)
  get_target_property(filters ${group} KORVELL_GROUP_FILTERS)
  list(JOIN filters ":" all)
  add_test(NAME ${group}_runs_every_case
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${group}> "-DFILTER=${all}"
      -P ${PROJECT_SOURCE_DIR}/cmake/check_test_group.cmake)
  set_tests_properties(${group}_runs_every_case PROPERTIES ENVIRONMENT "${KORVELL_TEST_ENV}")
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

# The fuzz build (on by default when the compiler is clang): every target of the
# project is compiled with libFuzzer's coverage and comparison hooks, so that a fuzzer
# sees the code of the libraries it links; only the fuzz targets link libFuzzer.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(KORVELL_FUZZ_DEFAULT ON)
else()
  set(KORVELL_FUZZ_DEFAULT OFF)
endif()
option(KORVELL_FUZZ "Build the fuzz targets and instrument every target for them (clang only)" ${KORVELL_FUZZ_DEFAULT})
if(KORVELL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "KORVELL_FUZZ needs clang (configure with CXX=clang++ CC=clang)")
  endif()
  add_compile_options($<$<COMPILE_LANG_AND_ID:CXX,Clang>:-fsanitize=fuzzer-no-link>
                      $<$<COMPILE_LANG_AND_ID:C,Clang>:-fsanitize=fuzzer-no-link>)
  # Programs other than the fuzz targets get the hooks' empty defaults.
  add_link_options(-fsanitize=fuzzer-no-link)
  # Each fuzz target with its seed corpus, one a line, for scripts/fuzz.sh.
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz_targets.txt "")
endif()

# A libFuzzer target, built only in the fuzz build.
function(korvell_fuzzer name)
  cmake_parse_arguments(K "" "CORPUS" "SOURCES;DEPS" ${ARGN})
  if(KORVELL_FUZZ)
    add_executable(${name} ${K_SOURCES})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ${K_DEPS})
  endif()
endfunction()

# Every fuzz target also gets a replay program, built with any compiler, that runs
# the target over its seed corpus under ctest. Both programs compile only the harness
# (SOURCES) and link the fuzzed code from its library (DEPS), which the fuzz build
# instruments with the rest of the project.
function(korvell_fuzz_replay name)
  cmake_parse_arguments(K "" "CORPUS" "SOURCES;DEPS" ${ARGN})
  korvell_fuzzer(${name} SOURCES ${K_SOURCES} DEPS ${K_DEPS})
  if(KORVELL_FUZZ)
    file(APPEND ${CMAKE_BINARY_DIR}/fuzz_targets.txt "${name}\t${K_CORPUS}\n")
  endif()
  if(NOT KORVELL_TESTS)
    return()
  endif()
  add_executable(${name}_replay ${K_SOURCES} ${PROJECT_SOURCE_DIR}/cmake/fuzz_replay_main.cpp)
  set_target_properties(${name}_replay PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name}_replay PRIVATE ${K_DEPS})
  korvell_use_pch(${name}_replay lib)
  add_test(NAME ${name}_replay COMMAND ${name}_replay ${K_CORPUS})
  set_tests_properties(${name}_replay PROPERTIES ENVIRONMENT "${KORVELL_TEST_ENV}")
endfunction()

# Spreads a test program's cases over more ctest tests, so that ctest runs them side by
# side: NAME.PART runs the cases of the listed suites (with their parameters and types) and
# those the CASES patterns (gtest filters) match, and NAME runs every case that no part
# takes, so that each case still runs once. A part that runs no case fails. A test of a
# GROUP program has its parts run by that program.
#   korvell_test_part(NAME PART [SUITES Suite ...] [CASES pattern ...] [TIMEOUT seconds])
function(korvell_test_part name part)
  if(NOT KORVELL_TESTS)
    return()
  endif()
  cmake_parse_arguments(K "" "TIMEOUT" "SUITES;CASES" ${ARGN})
  get_target_property(sources ${name} SOURCES)
  korvell_test_filter(all ${sources})
  set(patterns ${K_CASES})
  foreach(suite IN LISTS K_SUITES)
    if(NOT ":${all}" MATCHES "[:/]${suite}[./]")
      message(FATAL_ERROR "${name}: no test suite ${suite} in ${sources}")
    endif()
    list(APPEND patterns "${suite}.*" "*/${suite}.*" "${suite}/*" "*/${suite}/*")
  endforeach()
  if(NOT patterns)
    message(FATAL_ERROR "${name}.${part}: no SUITES or CASES")
  endif()
  list(JOIN patterns ":" filter)
  # A case an earlier part took runs there only.
  get_test_property(${name} KORVELL_PART_FILTERS earlier)
  if(earlier)
    list(JOIN earlier ":" earlier)
    string(APPEND filter "-${earlier}")
  endif()
  get_test_property(${name} KORVELL_WHOLE_ENVIRONMENT env)
  if(NOT env)
    get_test_property(${name} ENVIRONMENT env)
    set_tests_properties(${name} PROPERTIES KORVELL_WHOLE_ENVIRONMENT "${env}")
  endif()
  get_test_property(${name} TIMEOUT timeout)
  if(K_TIMEOUT)
    set(timeout ${K_TIMEOUT})
  endif()
  # A test of a group's program runs its parts in that program.
  get_target_property(group ${name} KORVELL_GROUP)
  if(group)
    add_test(NAME ${name}.${part} COMMAND ${group} --gtest_filter=${filter})
  else()
    add_test(NAME ${name}.${part} COMMAND ${name} --gtest_filter=${filter})
  endif()
  set_tests_properties(${name}.${part} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${timeout}
    FAIL_REGULAR_EXPRESSION "\\[  PASSED  \\] 0 tests")
  get_test_property(${name} SKIP_RETURN_CODE skip)
  if(skip)
    set_tests_properties(${name}.${part} PROPERTIES SKIP_RETURN_CODE ${skip})
  endif()
  # The program's own test takes what is left; gtest reads the filter from its environment.
  set_property(TEST ${name} APPEND PROPERTY KORVELL_PART_FILTERS ${patterns})
  get_test_property(${name} KORVELL_PART_FILTERS taken)
  list(JOIN taken ":" rest)
  if(group)
    # Its filter is on its command line, which gtest reads over the environment.
    set_target_properties(${name} PROPERTIES KORVELL_PART_EXCLUDE "-${rest}")
  else()
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env};GTEST_FILTER=-${rest}")
  endif()
endfunction()
