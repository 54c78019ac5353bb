# Run by CTest when it starts (a TEST_INCLUDE_FILES script written by
# gw_add_listed_tests, for gw_add_test ... SUITES among others): registers the
# entries of a GoogleTest program from the program's own list of its cases
# (--gtest_list_tests), kept beside the program and read again whenever the
# program is newer than the list, so that a suite or case added to the
# sources has its entry after the next build. Each entry runs its part of the
# program alone:
#   suite  one entry <name>.<suite> per test suite;
#   case   one entry <name>.<suite>.<case> per test case (the suite without
#          the prefix of its instantiation), for programs whose every case is
#          a long run of its own.
#
# Set by the caller: GW_SUITES_NAME, GW_SUITES_PROGRAM, GW_SUITES_DIRECTORY
# (the working folder), GW_SUITES_ENVIRONMENT, GW_SUITES_TIMEOUT,
# GW_SUITES_RESULTS (the folder of the GoogleTest result files),
# GW_SUITES_EACH (suite or case), GW_SUITES_LAUNCHER (a command the program
# runs under, or empty), GW_SUITES_SKIP_CODE (an exit code that counts as
# skipped, or empty) and GW_SUITES_COST (the COST of a case entry; a suite
# entry's is its case count).

set(_gw_list "${GW_SUITES_PROGRAM}.cases")

# Not built yet: one entry that fails and says so.
if(NOT EXISTS "${GW_SUITES_PROGRAM}")
  add_test("${GW_SUITES_NAME}_NOT_BUILT" "${GW_SUITES_NAME}_NOT_BUILT")
  return()
endif()

if(NOT EXISTS "${_gw_list}" OR "${GW_SUITES_PROGRAM}" IS_NEWER_THAN "${_gw_list}")
  # With a result file named in the environment, the listing would write one
  # too, and its cases would be counted as run: the listing goes without it.
  set(_gw_output_set FALSE)
  if(DEFINED ENV{GTEST_OUTPUT})
    set(_gw_output_set TRUE)
    set(_gw_output "$ENV{GTEST_OUTPUT}")
    unset(ENV{GTEST_OUTPUT})
  endif()
  execute_process(COMMAND "${GW_SUITES_PROGRAM}" --gtest_list_tests
    WORKING_DIRECTORY "${GW_SUITES_DIRECTORY}"
    OUTPUT_VARIABLE _gw_out ERROR_VARIABLE _gw_err RESULT_VARIABLE _gw_rc TIMEOUT 120)
  if(_gw_output_set)
    set(ENV{GTEST_OUTPUT} "${_gw_output}")
  endif()
  if(NOT _gw_rc EQUAL 0)
    # The program cannot list its cases: one entry runs it whole, so that
    # the failure is seen with its output.
    file(REMOVE "${_gw_list}")
    add_test("${GW_SUITES_NAME}" ${GW_SUITES_LAUNCHER} "${GW_SUITES_PROGRAM}")
    set_tests_properties("${GW_SUITES_NAME}" PROPERTIES WORKING_DIRECTORY "${GW_SUITES_DIRECTORY}"
      ENVIRONMENT "${GW_SUITES_ENVIRONMENT}" TIMEOUT "${GW_SUITES_TIMEOUT}")
    return()
  endif()
  # "Suite." (a typed or parameterised suite may carry a "# ..." comment),
  # then its cases indented, each maybe with a comment: the list keeps one
  # line "Suite Case" per case.
  string(REPLACE ";" "," _gw_out "${_gw_out}")
  string(REPLACE "\n" ";" _gw_lines "${_gw_out}")
  set(_gw_cases "")
  set(_gw_suite "")
  foreach(_gw_line IN LISTS _gw_lines)
    if(_gw_line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
      set(_gw_suite "${CMAKE_MATCH_1}")
    elseif(_gw_line MATCHES "^  ([^ ]+)" AND _gw_suite)
      list(APPEND _gw_cases "${_gw_suite} ${CMAKE_MATCH_1}")
    endif()
  endforeach()
  string(REPLACE ";" "\n" _gw_text "${_gw_cases}")
  file(WRITE "${_gw_list}" "${_gw_text}\n")
endif()

# Adds one entry running the cases the filter picks.
function(_gw_listed_entry entry filter cost)
  add_test("${entry}" ${GW_SUITES_LAUNCHER} "${GW_SUITES_PROGRAM}" "--gtest_filter=${filter}")
  string(REPLACE "/" "." file "${entry}")
  # COST: CTest starts the costlier entries first (with no times of an
  # earlier run to go by), so that no long one is left to run alone at the end.
  set_tests_properties("${entry}" PROPERTIES WORKING_DIRECTORY "${GW_SUITES_DIRECTORY}"
    ENVIRONMENT "${GW_SUITES_ENVIRONMENT};GTEST_OUTPUT=xml:${GW_SUITES_RESULTS}/${file}.xml"
    TIMEOUT "${GW_SUITES_TIMEOUT}" COST "${cost}")
  if(NOT "${GW_SUITES_SKIP_CODE}" STREQUAL "")
    set_tests_properties("${entry}" PROPERTIES SKIP_RETURN_CODE "${GW_SUITES_SKIP_CODE}")
  endif()
endfunction()

file(STRINGS "${_gw_list}" _gw_cases)
set(_gw_suites "")
foreach(_gw_line IN LISTS _gw_cases)
  string(REPLACE " " ";" _gw_fields "${_gw_line}")
  list(GET _gw_fields 0 _gw_suite)
  list(GET _gw_fields 1 _gw_case)
  if(GW_SUITES_EACH STREQUAL "case")
    string(REGEX REPLACE "^.*/" "" _gw_short "${_gw_suite}")
    _gw_listed_entry("${GW_SUITES_NAME}.${_gw_short}.${_gw_case}" "${_gw_suite}.${_gw_case}" "${GW_SUITES_COST}")
  else()
    # The suites in their order, each with its case count.
    string(MAKE_C_IDENTIFIER "${_gw_suite}" _gw_key)
    if(NOT DEFINED _gw_count_${_gw_key})
      list(APPEND _gw_suites "${_gw_suite}")
      set(_gw_count_${_gw_key} 0)
    endif()
    math(EXPR _gw_count_${_gw_key} "${_gw_count_${_gw_key}} + 1")
  endif()
endforeach()
foreach(_gw_suite IN LISTS _gw_suites)
  string(MAKE_C_IDENTIFIER "${_gw_suite}" _gw_key)
  _gw_listed_entry("${GW_SUITES_NAME}.${_gw_suite}" "${_gw_suite}.*" "${_gw_count_${_gw_key}}")
endforeach()
