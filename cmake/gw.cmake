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

# gw_add_test(NAME name SOURCES ... LIBS ...)
# One GoogleTest program per test folder, registered as one CTest test: the
# whole program runs in one process, so the set-up a process pays once (the
# sanitizers, fontconfig, the OpenGL context) is paid once per program, not
# once per test case. Run single cases with the program's --gtest_filter.
function(gw_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(GW_FUZZ OR NOT GW_TESTS)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  # GoogleTest's headers dominate the compile time of small test files: every
  # test program uses the one precompiled header of gw_gtest_pch.
  _gw_gtest_pch()
  target_precompile_headers(${T_NAME} REUSE_FROM gw_gtest_pch)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  # XDG_CONFIG_HOME: a test that forgets to point the settings store at a
  # folder of its own still never touches the user's settings.
  set(_gw_env "GW_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data;GW_SOURCE_DIR=${CMAKE_SOURCE_DIR};XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-config")
  if(GW_SANITIZE)
    # The leak check walks the dynamic thread-local storage of the libraries
    # that the OpenGL driver loads; with this C library the sanitizer's record
    # of it can be garbage, and the check then dies at the program's end after
    # every test passed. Without following that storage the check runs whole.
    string(APPEND _gw_env ";ASAN_OPTIONS=intercept_tls_get_addr=0")
  endif()
  set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${_gw_env}")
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
