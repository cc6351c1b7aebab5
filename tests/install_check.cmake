# Installs the build at BUILD_DIR into a fresh PREFIX and checks that the tool, its manual page
# and the README land in the standard places and that the installed tools run.
# cmake -DBUILD_DIR=... -DPREFIX=... -DSOURCE_DIR=... -P install_check.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()

foreach(installed bin/vorn-terrain share/man/man1/vorn-terrain.1 share/doc/vorn-terrain/README.md
                  share/doc/vorn-terrain/doc/hill.png bin/vorn-terrain-gltf
                  share/man/man1/vorn-terrain-gltf.1)
  if(NOT EXISTS "${PREFIX}/${installed}")
    message(FATAL_ERROR "not installed: ${installed}")
  endif()
endforeach()
foreach(page vorn-terrain vorn-terrain-gltf)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${SOURCE_DIR}/doc/${page}.1"
                          "${PREFIX}/share/man/man1/${page}.1" RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "the installed manual page differs from doc/${page}.1")
  endif()
endforeach()

# With the help option and no input at all: the help, the input prompt, then the exit status
# of an input that ended at a prompt.
execute_process(COMMAND "${PREFIX}/bin/vorn-terrain" /H INPUT_FILE /dev/null
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 101 OR NOT out MATCHES "usage: vorn-terrain <name>\\.ico")
  message(FATAL_ERROR "the installed tool did not run as expected: ${status}\n${out}\n${err}")
endif()
execute_process(COMMAND "${PREFIX}/bin/vorn-terrain-gltf" --version
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out STREQUAL "vorn-terrain-gltf 1.0.0\n")
  message(FATAL_ERROR "the installed converter did not run as expected: ${status}\n${out}\n${err}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
