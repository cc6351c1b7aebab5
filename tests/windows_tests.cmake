# Read by ctest at its start (a TEST_INCLUDE_FILES entry that tests/CMakeLists.txt generates with
# the settings below): one ctest test per end-to-end test of run_tests, each run against the
# Windows build's vorn-terrain.exe under Wine, with its runs recorded for the windows.compare
# test. Settings: RUN_TESTS, CMAKE, WINE, WINDOWS_EXE, WORK (the Wine prefix and the records).
execute_process(COMMAND "${RUN_TESTS}" --gtest_list_tests
                OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  # Fails, and shows why, as a test of its own.
  add_test(windows.list_tests "${RUN_TESTS}" --gtest_list_tests)
  set_tests_properties(windows.list_tests PROPERTIES WILL_FAIL ON LABELS windows)
  return()
endif()

string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  if(line MATCHES "^([A-Za-z0-9_/]+)\\.")
    set(suite ${CMAKE_MATCH_1})
  elseif(line MATCHES "^  ([A-Za-z0-9_/]+)")
    set(test ${suite}.${CMAKE_MATCH_1})
    add_test(windows.${test} "${CMAKE}" -E env VORN_TERRAIN_PLATFORM=windows
             "VORN_TERRAIN_EXE=${WINDOWS_EXE}" "VORN_TERRAIN_RUNNER=${WINE}"
             "VORN_TERRAIN_RECORD=${WORK}/windows" "TMPDIR=${WORK}/tmp" "WINEPREFIX=${WORK}/prefix"
             WINEDEBUG=-all "WINEDLLOVERRIDES=mscoree,mshtml=" "${RUN_TESTS}" "--gtest_filter=${test}")
    set_tests_properties(windows.${test} PROPERTIES
                         FIXTURES_REQUIRED "windows_build;wine" FIXTURES_SETUP windows_record
                         SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]" LABELS windows)
  endif()
endforeach()
