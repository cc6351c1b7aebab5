# The maps of the simplifier benchmark's check, as the suite runs it: bench/simplify_bench
# writes three of the workload's 256 x 256 height maps into WORK (smooth hills, terraces, noise;
# the elevation map needs a sample the suite does not install), and vorn-terrain turns each
# into a geometry file at /R1 and /R4, in WORK/r1 and WORK/r4. The tests that follow run
# simplify_bench on each file: it simplifies every room at 1 and 0.5 and fails when a sample
# lies beyond the bound, the covered ground differs or the winding changed. Nothing is timed.
# cmake -DBENCH=simplify_bench -DTOOL=vorn-terrain -DWORK=DIR -P simplify_check.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${BENCH}" --maps "${WORK}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "simplify_bench --maps failed: ${status}")
endif()
foreach(rooms 1 4)
  file(MAKE_DIRECTORY "${WORK}/r${rooms}")
  foreach(map hills terraces noise)
    file(COPY "${WORK}/${map}.ico" DESTINATION "${WORK}/r${rooms}")
    execute_process(COMMAND "${TOOL}" "/R${rooms}" "${map}.ico"
                    WORKING_DIRECTORY "${WORK}/r${rooms}" INPUT_FILE /dev/null OUTPUT_QUIET
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "vorn-terrain /R${rooms} ${map}.ico failed: ${status}")
    endif()
  endforeach()
endforeach()
