# The test tiers. The unit tests and the end-to-end tests of vorn-terrain need only the
# compiler, CMake and GoogleTest; every other tier needs programs or libraries of its own and is
# built only when they are found. Configure prints one line for each tier it leaves out, with
# the Debian packages that tier needs; VORN_REQUIRE_ALL_TESTS (tests/run-all.sh turns it on)
# makes a missing one an error instead, so that no tier passes there unseen.
#
# A tier is one call of vorn_test_tier below; its tests carry its name as their ctest label
# (`ctest -L gltf`), and the minimal tier's tests the label `minimal`. Another tier is one more
# call and an if(VORN_TIER_name) around its tests in tests/CMakeLists.txt.
option(VORN_REQUIRE_ALL_TESTS "Fail at configure when a test tier's tools are missing" OFF)
# Checks the minimal tier as a machine with only the compiler, CMake and GoogleTest meets it.
option(VORN_PRETEND_TOOLS_MISSING "Leave out every test tier but the minimal one" OFF)
# Tiers left out on purpose, even under VORN_REQUIRE_ALL_TESTS: the sanitizer build of
# tests/run-all.sh leaves out those that the normal build has run already.
set(VORN_LEAVE_OUT_TIERS "" CACHE STRING "Test tiers to leave out (a list: windows;package)")

# Sets VORN_TIER_<tier> to whether the tier can be built: every program in PROGRAMS is found
# (its absolute path in VORN_TEST_<program>, made a C identifier) and every variable named in
# REQUIRES is true; each of those is "VARIABLE=WHAT", WHAT naming it in the message. PACKAGES
# are the Debian packages that hold what the tier needs, for the message.
#   vorn_test_tier(TIER PACKAGES package... [PROGRAMS program...] [REQUIRES VARIABLE=WHAT...])
function(vorn_test_tier tier)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "PACKAGES;PROGRAMS;REQUIRES")
  set(missing)
  set(pretended)
  if(tier IN_LIST VORN_LEAVE_OUT_TIERS)
    message(STATUS "test tier ${tier} is left out: VORN_LEAVE_OUT_TIERS names it")
    set(VORN_TIER_${tier} OFF PARENT_SCOPE)
    return()
  endif()
  if(VORN_PRETEND_TOOLS_MISSING)
    list(TRANSFORM arg_REQUIRES REPLACE "^[^=]*=" "" OUTPUT_VARIABLE what)
    set(missing ${arg_PROGRAMS} ${what})
    set(pretended " (VORN_PRETEND_TOOLS_MISSING pretends they are missing)")
  else()
    foreach(program IN LISTS arg_PROGRAMS)
      string(MAKE_C_IDENTIFIER "VORN_TEST_${program}" variable)
      # Debian's wine64 keeps its launcher out of PATH.
      find_program(${variable} ${program} PATHS /usr/lib/wine)
      if(NOT ${variable})
        list(APPEND missing ${program})
      endif()
    endforeach()
    foreach(requirement IN LISTS arg_REQUIRES)
      string(REGEX MATCH "^([^=]*)=(.*)$" requirement "${requirement}")
      if(NOT ${CMAKE_MATCH_1})
        list(APPEND missing "${CMAKE_MATCH_2}")
      endif()
    endforeach()
  endif()
  if(missing)
    list(JOIN missing ", " missing)
    list(JOIN arg_PACKAGES " " packages)
    set(needs "it needs ${missing}${pretended} (Debian: ${packages})")
    if(VORN_REQUIRE_ALL_TESTS)
      message(FATAL_ERROR "test tier ${tier} is required (VORN_REQUIRE_ALL_TESTS), and ${needs}")
    endif()
    message(STATUS "test tier ${tier} is left out: ${needs}")
    set(VORN_TIER_${tier} OFF PARENT_SCOPE)
  else()
    set(VORN_TIER_${tier} ON PARENT_SCOPE)
  endif()
endfunction()

# What the tiers need beyond programs, found before the calls that name them.
if(NOT VORN_PRETEND_TOOLS_MISSING)
  find_package(tinyobjloader CONFIG QUIET)
  # Blender runs its own Python, which takes its library folders from the first python3 on
  # PATH: Debian's python3 beside Debian's blender, so that its numpy is found whatever
  # interpreter comes first on the user's PATH.
  find_program(VORN_TEST_blender blender)
  if(VORN_TEST_blender)
    get_filename_component(vorn_blender_dir "${VORN_TEST_blender}" REALPATH)
    get_filename_component(vorn_blender_dir "${vorn_blender_dir}" DIRECTORY)
    find_program(VORN_TEST_blender_python python3 PATHS "${vorn_blender_dir}" NO_DEFAULT_PATH)
    if(VORN_TEST_blender_python)
      execute_process(COMMAND "${VORN_TEST_blender_python}" -c "import numpy"
                      RESULT_VARIABLE vorn_numpy_status OUTPUT_QUIET ERROR_QUIET)
      if(vorn_numpy_status EQUAL 0)
        set(VORN_BLENDER_NUMPY_FOUND ON)
      endif()
    endif()
  endif()
  if(EXISTS ${PROJECT_SOURCE_DIR}/tests/gltf/node_modules/gltf-validator/package.json)
    set(VORN_GLTF_VALIDATOR_FOUND ON)
  endif()
  # clang's libFuzzer runtime lies beside clang, not on a search path.
  find_program(VORN_TEST_clang__ clang++)
  if(VORN_TEST_clang__)
    execute_process(COMMAND ${VORN_TEST_clang__} --print-runtime-dir
                    OUTPUT_VARIABLE vorn_clang_runtime_dir OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(EXISTS "${vorn_clang_runtime_dir}/libclang_rt.fuzzer-x86_64.a")
      set(VORN_LIBFUZZER_FOUND ON)
    endif()
  endif()
endif()

vorn_test_tier(real_tools PACKAGES icoutils libtinyobjloader-dev
               PROGRAMS icotool REQUIRES tinyobjloader_FOUND=tinyobjloader)
vorn_test_tier(man PACKAGES mandoc groff-base PROGRAMS mandoc groff)
vorn_test_tier(install PACKAGES file PROGRAMS file)
vorn_test_tier(gltf PACKAGES libtinygltf-dev nlohmann-json3-dev libstb-dev
               REQUIRES "VORN_GLTF_FOUND=tinygltf with nlohmann-json and stb")
vorn_test_tier(gltf_clients
               PACKAGES libtinygltf-dev nlohmann-json3-dev libstb-dev nodejs npm blender python3-numpy
                        "and npm ci --prefix tests/gltf"
               PROGRAMS node blender
               REQUIRES "VORN_GLTF_FOUND=tinygltf with nlohmann-json and stb"
                        "VORN_GLTF_VALIDATOR_FOUND=the glTF validator in tests/gltf"
                        "VORN_BLENDER_NUMPY_FOUND=numpy for Debian's python3 beside blender")
vorn_test_tier(package PACKAGES dpkg-dev file lintian libtinygltf-dev nlohmann-json3-dev libstb-dev
               PROGRAMS dpkg-deb file lintian REQUIRES "VORN_GLTF_FOUND=tinygltf with nlohmann-json and stb")
vorn_test_tier(windows PACKAGES g++-mingw-w64-x86-64 wine64 libtinygltf-dev nlohmann-json3-dev libstb-dev
               PROGRAMS x86_64-w64-mingw32-g++ x86_64-w64-mingw32-objdump wine64 wineserver
               REQUIRES "VORN_GLTF_FOUND=tinygltf with nlohmann-json and stb")
vorn_test_tier(browser PACKAGES chromium nodejs npm libtinygltf-dev nlohmann-json3-dev libstb-dev
               PROGRAMS chromium node
               REQUIRES "VORN_VIEWER_FOUND=a converter with --html (Node.js and npm at configure)")
# The fuzzer is built apart, with clang (fuzz/run-fuzzer.sh); this tier has no ctest test.
vorn_test_tier(fuzz PACKAGES clang libclang-rt-14-dev PROGRAMS clang++
               REQUIRES "VORN_LIBFUZZER_FOUND=clang's libFuzzer runtime")
