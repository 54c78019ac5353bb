# Run by CTest when it starts (a TEST_INCLUDE_FILES script written by
# gw_add_test ... SUITES): registers one entry per test suite of a GoogleTest
# program, <name>.<suite>, which runs that suite alone. The suites come from
# the program's own list of its cases (--gtest_list_tests), kept beside the
# program and read again whenever the program is newer than the list, so
# that a suite added to the sources has its entry after the next build.
#
# Set by the caller: GW_SUITES_NAME, GW_SUITES_PROGRAM, GW_SUITES_DIRECTORY
# (the working folder), GW_SUITES_ENVIRONMENT, GW_SUITES_TIMEOUT and
# GW_SUITES_RESULTS (the folder of the GoogleTest result files).

set(_gw_list "${GW_SUITES_PROGRAM}.suites")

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
    add_test("${GW_SUITES_NAME}" "${GW_SUITES_PROGRAM}")
    set_tests_properties("${GW_SUITES_NAME}" PROPERTIES WORKING_DIRECTORY "${GW_SUITES_DIRECTORY}"
      ENVIRONMENT "${GW_SUITES_ENVIRONMENT}" TIMEOUT "${GW_SUITES_TIMEOUT}")
    return()
  endif()
  # "Suite." (a typed or parameterised suite may carry a "# ..." comment),
  # then its cases indented; the list keeps each suite with its case count.
  string(REPLACE ";" "," _gw_out "${_gw_out}")
  string(REPLACE "\n" ";" _gw_lines "${_gw_out}")
  set(_gw_suites "")
  set(_gw_suite "")
  set(_gw_count 0)
  foreach(_gw_line IN LISTS _gw_lines)
    if(_gw_line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
      if(_gw_suite)
        list(APPEND _gw_suites "${_gw_suite} ${_gw_count}")
      endif()
      set(_gw_suite "${CMAKE_MATCH_1}")
      set(_gw_count 0)
    elseif(_gw_line MATCHES "^  [^ ]" AND _gw_suite)
      math(EXPR _gw_count "${_gw_count} + 1")
    endif()
  endforeach()
  if(_gw_suite)
    list(APPEND _gw_suites "${_gw_suite} ${_gw_count}")
  endif()
  string(REPLACE ";" "\n" _gw_text "${_gw_suites}")
  file(WRITE "${_gw_list}" "${_gw_text}\n")
endif()

file(STRINGS "${_gw_list}" _gw_suites)
foreach(_gw_line IN LISTS _gw_suites)
  string(REPLACE " " ";" _gw_fields "${_gw_line}")
  list(GET _gw_fields 0 _gw_suite)
  list(GET _gw_fields 1 _gw_count)
  set(_gw_entry "${GW_SUITES_NAME}.${_gw_suite}")
  add_test("${_gw_entry}" "${GW_SUITES_PROGRAM}" "--gtest_filter=${_gw_suite}.*")
  # COST: CTest starts the larger suites first (with no times of an earlier
  # run to go by), so that no long one is left to run alone at the end.
  string(REPLACE "/" "." _gw_file "${_gw_entry}")
  set_tests_properties("${_gw_entry}" PROPERTIES WORKING_DIRECTORY "${GW_SUITES_DIRECTORY}"
    ENVIRONMENT "${GW_SUITES_ENVIRONMENT};GTEST_OUTPUT=xml:${GW_SUITES_RESULTS}/${_gw_file}.xml"
    TIMEOUT "${GW_SUITES_TIMEOUT}" COST "${_gw_count}")
endforeach()
