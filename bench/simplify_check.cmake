# The benchmark's check of the simplifier, run as a test: bench/simplify_bench writes three of
# the workload's 256 x 256 height maps (smooth hills, terraces, noise; the elevation map needs a
# sample the suite does not install), vorn-terrain turns each into a geometry file at /R1 and
# /R4, and simplify_bench simplifies every room at 1 and 0.5 and fails when a sample lies
# beyond the bound, the covered ground differs or the winding changed. Its figures are printed;
# nothing here is timed.
# cmake -DBENCH=simplify_bench -DTOOL=vorn-terrain -DWORK=DIR -P simplify_check.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${BENCH}" --maps "${WORK}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "simplify_bench --maps failed: ${status}")
endif()
set(files)
foreach(rooms 1 4)
  file(MAKE_DIRECTORY "${WORK}/r${rooms}")
  foreach(map hills terraces noise)
    file(COPY "${WORK}/${map}.ico" DESTINATION "${WORK}/r${rooms}")
    execute_process(COMMAND "${TOOL}" "/R${rooms}" "${map}.ico" WORKING_DIRECTORY "${WORK}/r${rooms}"
                    INPUT_FILE /dev/null OUTPUT_QUIET RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "vorn-terrain /R${rooms} ${map}.ico failed: ${status}")
    endif()
    list(APPEND files "r${rooms}/${map}_0.obj")
  endforeach()
endforeach()
execute_process(COMMAND "${BENCH}" --repeats 1 ${files} WORKING_DIRECTORY "${WORK}"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "simplify_bench found the simplifier's output wrong (above)")
endif()
