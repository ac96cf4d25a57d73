# Writes the CTest file of a unit-test program's suites: one test per suite, running the program
# with --gtest_filter=Suite.*. Run after the program is linked:
#   cmake -Dprogram=PATH -Doutput=FILE [-Denvironment=NAME=VALUE] [-Dcosts=FILE]
#         -P list_test_suites.cmake
# The costs file (tests/suite_costs.txt) has a line "Suite seconds" for each long suite.
execute_process(COMMAND "${program}" --gtest_list_tests
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 60)
if(NOT result EQUAL 0)
  file(REMOVE "${output}")
  message(FATAL_ERROR "${program} --gtest_list_tests failed (${result}):\n${errors}")
endif()

set(suite_costs "")
if(costs)
  file(STRINGS "${costs}" suite_costs REGEX "^[^#]")
endif()

set(content "")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  # A suite's line is its name and a dot, at the start of the line; a typed or parameterised
  # suite's carries a comment after it. Its tests' lines are indented.
  if(line MATCHES "^([A-Za-z0-9_/]+)\\.( |$)")
    set(suite "${CMAKE_MATCH_1}")
    string(APPEND content
      "add_test([==[${suite}]==] [==[${program}]==] [==[--gtest_filter=${suite}.*]==])\n")
    if(environment)
      string(APPEND content
        "set_tests_properties([==[${suite}]==] PROPERTIES ENVIRONMENT [==[${environment}]==])\n")
    endif()
    foreach(cost_line IN LISTS suite_costs)
      if(cost_line MATCHES "^([^ ]+) ([0-9]+)$" AND CMAKE_MATCH_1 STREQUAL suite)
        string(APPEND content
          "set_tests_properties([==[${suite}]==] PROPERTIES COST ${CMAKE_MATCH_2})\n")
      endif()
    endforeach()
  endif()
endforeach()
if(content STREQUAL "")
  file(REMOVE "${output}")
  message(FATAL_ERROR "${program} --gtest_list_tests listed no test suite")
endif()
file(WRITE "${output}" "${content}")
