# Small helpers shared by the folders' CMakeLists.txt.

find_package(GTest REQUIRED)

# The precompiled GoogleTest and GoogleMock headers, made once for the whole
# build (compiling them takes longer than most test files) and shared by every
# test program; the target's own object is an empty file and is never linked.
function(_gw_gtest_pch)
  if(TARGET gw_gtest_pch)
    return()
  endif()
  set(source ${CMAKE_BINARY_DIR}/gw_gtest_pch.cpp)
  if(NOT EXISTS ${source})
    file(WRITE ${source} "// The precompiled GoogleTest header's own (empty) source.\n")
  endif()
  add_library(gw_gtest_pch OBJECT ${source})
  target_link_libraries(gw_gtest_pch PRIVATE GTest::gtest GTest::gmock)
  target_precompile_headers(gw_gtest_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
  # Compiled as the test programs are (position-independent executables), so
  # that the compiler accepts the header for them.
  set_target_properties(gw_gtest_pch PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_compile_options(gw_gtest_pch PRIVATE -fPIE)
endfunction()

# gw_add_test(NAME name SOURCES ... LIBS ... [SHARDS n | SUITES] [TIMEOUT seconds]
#             [ENVIRONMENT VAR=value ...])
# One GoogleTest program per test folder. By default it is one CTest entry:
# the whole program runs in one process, so the set-up a process pays once
# (the sanitizers, fontconfig, the OpenGL context) is paid once per program,
# not once per test case. Run single cases with the program's --gtest_filter.
# A long program is cut so that `ctest -j` spreads it over the cores and no
# entry runs long:
#   SHARDS n  n entries name.shard1 ... name.shardN, each running every n-th
#             case (GoogleTest's GTEST_TOTAL_SHARDS and GTEST_SHARD_INDEX);
#   SUITES    one entry name.<suite> per test suite, read from the program's
#             own list of its cases when CTest starts (a suite added later
#             gets its entry without touching this file); for programs whose
#             suites share a costly set-up between their cases.
# TIMEOUT is each entry's time limit (default GW_TEST_TIMEOUT): set it from
# the entry's measured time with a wide margin (scripts/test prints the
# slowest entries and their share of the limit). ENVIRONMENT is added to
# every entry of the program; gw_test_environment adds more later.
# Each entry writes its GoogleTest results to a file of its own in
# <build>/gtest-results/, where scripts/test counts the cases.
set(GW_TEST_TIMEOUT 300)
set(GW_TEST_RESULTS ${CMAKE_BINARY_DIR}/gtest-results)
function(gw_add_test)
  cmake_parse_arguments(T "SUITES" "NAME;SHARDS;TIMEOUT" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  if(GW_FUZZ OR NOT GW_TESTS)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  # GoogleTest's headers dominate the compile time of small test files: every
  # test program uses the one precompiled header of gw_gtest_pch.
  _gw_gtest_pch()
  target_precompile_headers(${T_NAME} REUSE_FROM gw_gtest_pch)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT ${GW_TEST_TIMEOUT})
  endif()
  # XDG_CONFIG_HOME: a test that forgets to point the settings store at a
  # folder of its own still never touches the user's settings.
  set(base "GW_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data" "GW_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    "XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-config")
  if(GW_SANITIZE)
    # The leak check walks the dynamic thread-local storage of the libraries
    # that the OpenGL driver loads; with this C library the sanitizer's record
    # of it can be garbage, and the check then dies at the program's end after
    # every test passed. Without following that storage the check runs whole.
    list(APPEND base "ASAN_OPTIONS=intercept_tls_get_addr=0")
  endif()
  set_property(TARGET ${T_NAME} PROPERTY GW_TEST_ENVIRONMENT ${base} ${T_ENVIRONMENT})
  # The entries take the program's environment when the build is generated,
  # so that gw_test_environment reaches every entry, also those of SUITES.
  set(environment "$<TARGET_PROPERTY:${T_NAME},GW_TEST_ENVIRONMENT>")
  if(T_SUITES)
    gw_add_listed_tests(NAME ${T_NAME} PROGRAM ${T_NAME} EACH suite TIMEOUT ${T_TIMEOUT}
      ENVIRONMENT "${environment}")
    return()
  endif()
  if(T_SHARDS)
    foreach(i RANGE 1 ${T_SHARDS})
      set(entry ${T_NAME}.shard${i})
      math(EXPR index "${i} - 1")
      add_test(NAME ${entry} COMMAND ${T_NAME} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
      set_tests_properties(${entry} PROPERTIES TIMEOUT ${T_TIMEOUT}
        ENVIRONMENT "${environment};GTEST_TOTAL_SHARDS=${T_SHARDS};GTEST_SHARD_INDEX=${index};GTEST_OUTPUT=xml:${GW_TEST_RESULTS}/${entry}.xml")
    endforeach()
    return()
  endif()
  add_test(NAME ${T_NAME} COMMAND ${T_NAME} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "${environment};GTEST_OUTPUT=xml:${GW_TEST_RESULTS}/${T_NAME}.xml")
endfunction()

# gw_add_listed_tests(NAME name PROGRAM target EACH suite|case TIMEOUT seconds
#                     [LAUNCHER command ...] [SKIP_RETURN_CODE code] [COST n]
#                     [ENVIRONMENT VAR=value ...])
# The CTest entries of a GoogleTest program, one per test suite (EACH suite:
# name.<suite>) or one per test case (EACH case: name.<suite>.<case>), read
# from the program's own list of its cases when CTest starts
# (cmake/gw_test_suites.cmake): a suite or case added later gets its entry
# without touching the CMakeLists.txt. Each entry runs under LAUNCHER when one
# is given (for example the virtual X server's script), counts
# SKIP_RETURN_CODE as skipped, and has the time limit TIMEOUT; a case entry
# has the COST given (default 1), a suite entry its case count.
function(gw_add_listed_tests)
  cmake_parse_arguments(L "" "NAME;PROGRAM;EACH;TIMEOUT;SKIP_RETURN_CODE;COST" "LAUNCHER;ENVIRONMENT" ${ARGN})
  if(NOT L_COST)
    set(L_COST 1)
  endif()
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${L_NAME}_${L_EACH}s.cmake)
  file(GENERATE OUTPUT ${script} CONTENT "\
set(GW_SUITES_NAME [==[${L_NAME}]==])
set(GW_SUITES_PROGRAM [==[$<TARGET_FILE:${L_PROGRAM}>]==])
set(GW_SUITES_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(GW_SUITES_ENVIRONMENT [==[${L_ENVIRONMENT}]==])
set(GW_SUITES_TIMEOUT [==[${L_TIMEOUT}]==])
set(GW_SUITES_RESULTS [==[${GW_TEST_RESULTS}]==])
set(GW_SUITES_EACH [==[${L_EACH}]==])
set(GW_SUITES_LAUNCHER [==[${L_LAUNCHER}]==])
set(GW_SUITES_SKIP_CODE [==[${L_SKIP_RETURN_CODE}]==])
set(GW_SUITES_COST [==[${L_COST}]==])
include([==[${CMAKE_SOURCE_DIR}/cmake/gw_test_suites.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

# gw_test_environment(name VAR=value ...)
# Adds to the environment of every CTest entry of the test program `name`.
function(gw_test_environment name)
  if(TARGET ${name})
    set_property(TARGET ${name} APPEND PROPERTY GW_TEST_ENVIRONMENT ${ARGN})
  endif()
endfunction()

# gw_add_fuzzer(NAME name SOURCES ... LIBS ...)
# A libFuzzer target, built only in the fuzz configuration (clang). The CI runs
# each for a short bounded time over its regression corpus under fuzz/corpus/<name>.
function(gw_add_fuzzer)
  cmake_parse_arguments(F "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT GW_FUZZ)
    return()
  endif()
  add_executable(${F_NAME} ${F_SOURCES})
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  set_property(GLOBAL APPEND PROPERTY GW_FUZZERS ${F_NAME})
endfunction()

# gw_add_bench(NAME name SOURCES ... LIBS ...)
function(gw_add_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT GW_BENCH OR GW_FUZZ)
    return()
  endif()
  find_package(benchmark REQUIRED)
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark)
  set_property(GLOBAL APPEND PROPERTY GW_BENCHES ${B_NAME})
endfunction()

# Adds every sub-folder of the current folder that has a CMakeLists.txt.
macro(gw_add_subfolders)
  file(GLOB _gw_children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _gw_children)
  foreach(_gw_child ${_gw_children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${_gw_child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_gw_child}/CMakeLists.txt)
      add_subdirectory(${_gw_child})
    endif()
  endforeach()
endmacro()
