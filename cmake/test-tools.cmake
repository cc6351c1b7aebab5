# What the test build (VORN_BUILD_TESTS=ON, as tests/run-all.sh configures it) needs beyond the
# compiler, CMake and GoogleTest: the programs its tests and the later stages of
# tests/run-all.sh run. Every one is required, so a machine that lacks one stops at configure,
# with its name, instead of part-way through the tests. A plain build needs none of them.
# (tinyobjloader, the library the tests read the output back with, is found in tests/.)
set(vorn_test_programs
  icotool                  # icoutils: icons and cursors packed by a real program
  mandoc groff             # mandoc, groff-base: the manual page's lint
  clang++                  # clang: the fuzzer
  x86_64-w64-mingw32-g++   # g++-mingw-w64-x86-64: the Windows build
  wine64                   # wine64: runs the Windows build's tests
  dpkg-deb file lintian    # dpkg-dev, file, lintian: the Debian package and its checks
  node npm                 # Node.js: the glTF validator
  blender                  # blender (with python3-numpy): imports the converter's .glb files
  chromium                 # chromium: shows the preview pages in the browser tests
)
foreach(program IN LISTS vorn_test_programs)
  string(MAKE_C_IDENTIFIER "VORN_TEST_${program}" variable)
  # Debian's wine64 keeps its launcher out of PATH.
  find_program(${variable} ${program} PATHS /usr/lib/wine REQUIRED)
endforeach()

# clang's libFuzzer runtime (libclang-rt-14-dev) lies beside clang, not on a search path.
execute_process(COMMAND ${VORN_TEST_clang__} --print-runtime-dir
                OUTPUT_VARIABLE vorn_clang_runtime_dir OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT EXISTS "${vorn_clang_runtime_dir}/libclang_rt.fuzzer-x86_64.a")
  message(FATAL_ERROR "clang's libFuzzer runtime is missing (Debian: libclang-rt-14-dev)")
endif()
