# CTest runs a unit-test program once per test suite (--gtest_filter=Suite.*) rather than once per
# test. In the sanitizer build a test program takes about a tenth of a second to start and to check
# for leaks as it exits, which over 2,400 tests came to minutes of a two-core machine; the tests of
# a suite share their fixture's code and never depended on a process of their own. GoogleTest's
# output still names every test that fails.
function(vellumark_add_test_suites target)
  cmake_parse_arguments(ARG "" "" "ENVIRONMENT" ${ARGN})
  set(suites_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
  # The suites are listed by the program itself once it is linked, as gtest_discover_tests does.
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} "-Dprogram=$<TARGET_FILE:${target}>" "-Doutput=${suites_file}"
            "-Denvironment=${ARG_ENVIRONMENT}" "-Dcosts=${PROJECT_SOURCE_DIR}/tests/suite_costs.txt"
            -P "${PROJECT_SOURCE_DIR}/cmake/list_test_suites.cmake"
    VERBATIM)
  file(WRITE "${include_file}"
    "if(EXISTS [==[${suites_file}]==])\n"
    "  include([==[${suites_file}]==])\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
