# Installs the build at BUILD_DIR into a fresh PREFIX as doc/packages.md says (cmake --install
# --strip) and checks that the tools, their manual pages, the README with what it names and the
# licence land in the standard places, that the tools are stripped and that the installed tools
# run.
# The converter and its manual page are looked for when CONVERTER is true, and its live
# program in LIVE_DIR unless that is empty (a build without the live preview); FILE is the
# file program.
# cmake -DBUILD_DIR=... -DPREFIX=... -DSOURCE_DIR=... -DFILE=... -DCONVERTER=ON|OFF
#       [-DLIVE_DIR=libexec/vorn-terrain] -P install_check.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}" --strip
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()

# The pages under doc/ that the README links lie beside it, each as it is in the source tree,
# and every link of the installed copy works. The listing below leaves them out.
set(doc_dir share/doc/vorn-terrain)
file(GLOB doc_pages RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/doc/*.md")
foreach(page IN LISTS doc_pages)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${SOURCE_DIR}/${page}"
                          "${PREFIX}/${doc_dir}/${page}" RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "${page} is not installed as ${doc_dir}/${page}")
  endif()
endforeach()
execute_process(COMMAND "${CMAKE_COMMAND}" -DDIR=${PREFIX}/${doc_dir}
                        -P "${CMAKE_CURRENT_LIST_DIR}/doc_links_check.cmake"
                RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the installed documentation has broken links:\n${err}")
endif()
list(TRANSFORM doc_pages PREPEND ${doc_dir}/)

file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${PREFIX}" "${PREFIX}/*")
list(REMOVE_ITEM installed ${doc_pages})
list(SORT installed)
set(programs vorn-terrain)
if(CONVERTER)
  list(APPEND programs vorn-terrain-gltf)
endif()
list(TRANSFORM programs PREPEND bin/ OUTPUT_VARIABLE expected)
list(TRANSFORM programs REPLACE "(.+)" "share/man/man1/\\1.1.gz" OUTPUT_VARIABLE pages)
set(executables ${expected})
if(CONVERTER AND LIVE_DIR)
  list(APPEND executables ${LIVE_DIR}/vorn-terrain-gltf-live)
  list(APPEND expected ${LIVE_DIR}/vorn-terrain-gltf-live)
endif()
list(APPEND expected share/doc/vorn-terrain/README.md share/doc/vorn-terrain/changelog.gz
            share/doc/vorn-terrain/copyright share/doc/vorn-terrain/doc/hill-page.png
            share/doc/vorn-terrain/doc/hill-simplified.png share/doc/vorn-terrain/doc/hill.png
            share/doc/vorn-terrain/doc/plateau-normal-texture.png
            share/doc/vorn-terrain/examples/hill.ico ${pages})
list(SORT expected)
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "installed:\n${installed}\nexpected:\n${expected}")
endif()
foreach(page IN LISTS programs)
  execute_process(COMMAND gzip -dc "${PREFIX}/share/man/man1/${page}.1.gz"
                  OUTPUT_FILE "${PREFIX}/${page}.1")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${SOURCE_DIR}/doc/${page}.1"
                          "${PREFIX}/${page}.1" RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "the installed manual page is not doc/${page}.1")
  endif()
endforeach()
foreach(program IN LISTS executables)
  execute_process(COMMAND "${FILE}" -b "${PREFIX}/${program}" OUTPUT_VARIABLE kind)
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
if(CONVERTER)
  execute_process(COMMAND "${PREFIX}/bin/vorn-terrain-gltf" --version
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT out STREQUAL "vorn-terrain-gltf 1.0.0\n")
    message(FATAL_ERROR "the installed converter did not run as expected: ${status}\n${out}\n${err}")
  endif()
  # The converter runs its live program for --watch, found from its own folder: with an input
  # that is not there the live preview still starts, says so and serves, until stopped.
  if(LIVE_DIR)
    execute_process(COMMAND bash "${SOURCE_DIR}/tests/live_start_check.sh"
                            "${PREFIX}/bin/vorn-terrain-gltf"
                    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "the installed converter's --watch did not start: ${out}\n${err}")
    endif()
  endif()
endif()
file(REMOVE_RECURSE "${PREFIX}")
