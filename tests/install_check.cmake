# Installs the build at BUILD_DIR into a fresh PREFIX as the README says (cmake --install
# --strip) and checks that the tools, their manual pages, the README with what it names and the
# licence land in the standard places, that the tools are stripped and that the installed tools
# run.
# cmake -DBUILD_DIR=... -DPREFIX=... -DSOURCE_DIR=... -P install_check.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}" --strip
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()

file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${PREFIX}" "${PREFIX}/*")
list(SORT installed)
set(expected bin/vorn-terrain bin/vorn-terrain-gltf share/doc/vorn-terrain/README.md
             share/doc/vorn-terrain/changelog.gz share/doc/vorn-terrain/copyright
             share/doc/vorn-terrain/doc/hill-page.png share/doc/vorn-terrain/doc/hill.png
             share/doc/vorn-terrain/examples/hill.ico
             share/man/man1/vorn-terrain-gltf.1.gz share/man/man1/vorn-terrain.1.gz)
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "installed:\n${installed}\nexpected:\n${expected}")
endif()
foreach(page vorn-terrain vorn-terrain-gltf)
  execute_process(COMMAND gzip -dc "${PREFIX}/share/man/man1/${page}.1.gz"
                  OUTPUT_FILE "${PREFIX}/${page}.1")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${SOURCE_DIR}/doc/${page}.1"
                          "${PREFIX}/${page}.1" RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "the installed manual page is not doc/${page}.1")
  endif()
endforeach()
foreach(program vorn-terrain vorn-terrain-gltf)
  execute_process(COMMAND file -b "${PREFIX}/bin/${program}" OUTPUT_VARIABLE kind)
  if(NOT kind MATCHES ", stripped\n$")
    message(FATAL_ERROR "cmake --install --strip left ${program} unstripped: ${kind}")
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
