#!/usr/bin/env bash
# Builds the tool and runs every test: the normal build with the tests and its Debian package,
# the Windows build under Wine against it, the same suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, then a minute of the fuzzer. Installs what the machine lacks.
# Every stage runs even when an earlier one failed, unless it needs what failed; the last line
# sums them all, "N passed, M failed, K skipped", and the status is non-zero when anything
# failed.
set -uo pipefail
cd "$(dirname "$0")/.."

# Debian packages the test build and the stages below need beyond the compiler, CMake and
# GoogleTest (cmake/test-tools.cmake requires the programs among them).
packages=(libgtest-dev icoutils libtinyobjloader-dev mandoc groff-base clang libclang-rt-14-dev
          dpkg-dev file lintian g++-mingw-w64-x86-64 wine64 libtinygltf-dev nlohmann-json3-dev
          libstb-dev blender python3-numpy)
# Node.js and npm run the glTF validator: Debian's, unless the machine has its own.
command -v node >/dev/null && command -v npm >/dev/null || packages+=(nodejs npm)
missing=()
for package in "${packages[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update && DEBIAN_FRONTEND=noninteractive \
    apt-get install -y --no-install-recommends "${missing[@]}" || exit 1
fi

# The glTF validator that the tests run, at the version its lock file pins.
npm ci --prefix tests/gltf --no-audit --no-fund

jobs=$(nproc)
passed=0 failed=0 skipped=0
# Adds the counts of one stage to the totals and prints them.
#   tally STAGE PASSED FAILED [SKIPPED]
tally() {
  passed=$((passed + $2)) failed=$((failed + $3)) skipped=$((skipped + ${4:-0}))
  echo "run-all: $1: $2 passed, $3 failed${4:+, $4 skipped}"
}

# Configures and builds BUILD_DIR with the given cache settings; a failure counts as one failed
# test of STAGE, whose tests then do not run.
#   build STAGE BUILD_DIR CMAKE_ARGUMENTS...
build() {
  local stage=$1 dir=$2
  shift 2
  cmake -S . -B "$dir" "$@" && cmake --build "$dir" -j "$jobs" && return 0
  tally "$stage" 0 1
  return 1
}

# Runs the tests of BUILD_DIR with ctest and tallies them. ctest counts a skipped test as
# passed and does not print why it was skipped; the reason, GoogleTest's message, is taken
# from ctest's log.
#   run_ctest STAGE BUILD_DIR
run_ctest() {
  local stage=$1 dir=$2 log=$2/ctest.log
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" 2>&1 | tee "$log"
  local summary
  summary=$(sed -En 's/^[0-9]+% tests passed, ([0-9]+) tests? failed out of ([0-9]+)$/\1 \2/p' "$log")
  if [ -z "$summary" ]; then
    echo "run-all: $stage: ctest printed no summary"
    tally "$stage" 0 1
    return
  fi
  local names
  names=$(sed -En 's/^\s*[0-9]+ - (.*) \(Skipped\)$/\1/p' "$log")
  local test_failed=${summary% *} total=${summary#* } test_skipped=0
  if [ -n "$names" ]; then
    test_skipped=$(wc -l <<< "$names")
    awk -v names="$names" '
      BEGIN { split(names, list, "\n"); for (i in list) wanted[list[i]] = 1 }
      /^[0-9]+\/[0-9]+ Test: / { name = $3; reason = ""; inside = 0 }
      name in wanted && /^\[  SKIPPED \]/ && !(name in said) {
        printf "run-all: %s skipped: %s\n", name, reason == "" ? "(no reason given)" : reason
        said[name] = 1
      }
      name in wanted && inside { reason = reason == "" ? $0 : reason " " $0 }
      name in wanted && /: Skipped$/ { inside = 1 }
    ' "$dir/Testing/Temporary/LastTest.log"
  fi
  tally "$stage" $((total - test_failed - test_skipped)) "$test_failed" "$test_skipped"
}

if build "normal build" build -DCMAKE_BUILD_TYPE=Release -DVORN_BUILD_TESTS=ON; then
  run_ctest "normal build" build

  # package-test.sh ends with "package-test: N passed, M failed".
  bash tests/package-test.sh build 2>&1 | tee build/package-test.log
  counts=$(sed -En 's/^package-test: ([0-9]+) passed, ([0-9]+) failed$/\1 \2/p' build/package-test.log)
  if [ -n "$counts" ]; then tally "package checks" $counts; else tally "package checks" 0 1; fi

  # The Windows executable, cross-built, and the end-to-end tests under Wine against the build
  # above; then both builds' runs compared byte for byte and the .zip checked, which count as
  # one more test.
  if build "Windows build" build-windows -DCMAKE_BUILD_TYPE=Release -DVORN_BUILD_TESTS=OFF \
       -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake; then
    bash tests/windows-test.sh build build-windows 2>&1 | tee build-windows/windows-test.log
    status=${PIPESTATUS[0]}
    # GoogleTest's closing lines of the Windows run: "[  PASSED  ] N tests.", and
    # "[  SKIPPED ] N tests." and "[  FAILED  ] N tests, listed below:" when there are any.
    count() { sed -En "s/^\[  $1 *\] ([0-9]+) tests?[.,].*/\1/p" build-windows/windows-test.log | head -n 1; }
    windows_passed=$(count PASSED)
    if [ -z "$windows_passed" ]; then
      tally "Windows build" 0 1
    else
      windows_failed=$(count FAILED)
      windows_failed=${windows_failed:-0}
      if [ "$status" -eq 0 ]; then windows_passed=$((windows_passed + 1)); else
        windows_failed=$((windows_failed + 1)); fi
      windows_skipped=$(count SKIPPED)
      tally "Windows build" "$windows_passed" "$windows_failed" "${windows_skipped:-0}"
    fi
  fi
else
  echo "run-all: the package checks and the Windows build are not run: the normal build failed"
fi

if build "sanitizer build" build-sanitize -DCMAKE_BUILD_TYPE=Debug -DVORN_SANITIZE=ON \
     -DVORN_BUILD_TESTS=ON; then
  # Every report ends the process that makes it. Address and leak reports also go to files, of
  # the tool run by the end-to-end tests too, since a test need not look at every status of the
  # runs it makes: any file there fails the stage.
  reports="$PWD/build-sanitize/sanitizer-reports"
  rm -rf "$reports" && mkdir -p "$reports"
  ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=1:log_path="$reports/asan" \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:abort_on_error=1 \
    run_ctest "sanitizer build" build-sanitize
  if [ -n "$(ls -A "$reports")" ]; then
    cat "$reports"/*
    echo "run-all: sanitizer reports in $reports"
    tally "sanitizer reports" 0 1
  fi
fi

# run-fuzzer.sh ends with "run-fuzzer: N passed, M failed", a fuzz target or check each.
mkdir -p build-fuzz
bash fuzz/run-fuzzer.sh 60 2>&1 | tee build-fuzz/run-fuzzer.log
counts=$(sed -En 's/^run-fuzzer: ([0-9]+) passed, ([0-9]+) failed$/\1 \2/p' build-fuzz/run-fuzzer.log)
if [ -n "$counts" ]; then tally fuzzer $counts; else tally fuzzer 0 1; fi

echo "$passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
