#!/usr/bin/env bash
# Builds the tool and runs every test: the normal build with every test tier (its Debian
# package and the Windows build under Wine among them), the minimal tier as a machine with only
# the compiler, CMake and GoogleTest builds it, the same suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, then a minute of each fuzz target. Installs what the machine
# lacks, after saying how much that is; it asks nothing, since CI runs it without input. Every
# stage runs even when an earlier one failed, unless it needs what failed; every skipped test
# is named with its reason on a line "run-all: TEST skipped: REASON"; the last line sums them
# all, "N passed, M failed, K skipped", and the status is non-zero when anything failed.
set -uo pipefail
cd "$(dirname "$0")/.."

# Debian packages the test tiers and the stages below need beyond the compiler, CMake and
# GoogleTest (cmake/test-tools.cmake names what each tier needs).
packages=(libgtest-dev icoutils libtinyobjloader-dev mandoc groff-base clang libclang-rt-14-dev
          dpkg-dev file lintian g++-mingw-w64-x86-64 wine64 libtinygltf-dev nlohmann-json3-dev
          libstb-dev libcpp-httplib-dev pkg-config libmeshoptimizer-dev blender python3-numpy
          chromium zlib1g-dev libz-mingw-w64-dev libpng-dev libdeflate-dev)
# Node.js and npm run the glTF validator and build the preview page's viewer: Debian's, unless
# the machine has its own.
command -v node >/dev/null && command -v npm >/dev/null || packages+=(nodejs npm)
missing=()
for package in "${packages[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done

# Says what installing MISSING... brings, from apt's own figures: the packages it would install
# (a simulated install), the bytes to download (the archives' sizes) and the disk they take
# (their Installed-Size); the time at a stated rate.
#   announce_install MISSING...
announce_install() {
  local names count download disk
  names=$(LC_ALL=C apt-get install -s --no-install-recommends "$@" |
    sed -En 's/^Inst ([^ ]+) \(([^ ]+) .*/\1=\2/p')
  count=$(grep -c . <<< "$names")
  download=$(LC_ALL=C apt-get install --print-uris -qq --no-install-recommends "$@" |
    awk '{ bytes += $3 } END { printf "%d", bytes / 1e6 }')
  # Installed-Size is in KiB.
  # shellcheck disable=SC2086
  disk=$(LC_ALL=C apt-cache show --no-all-versions $names |
    awk '/^Installed-Size:/ { kib += $2 } END { printf "%d", kib * 1024 / 1e6 }')
  # 5 MB/s to download, 20 MB/s to unpack and set up: this machine's pace, about 4 minutes for
  # the 850 packages of a machine that has only the compiler and CMake.
  local seconds=$(((download / 5) + (disk / 20)))
  echo "run-all: installing ${#missing[@]} Debian packages (${missing[*]}): $count packages" \
    "with what they need, $download MB to download, $disk MB on disk, about" \
    "$(((seconds + 30) / 60)) min at 5 MB/s to download and 20 MB/s to unpack; going on" \
    "without asking"
}

if [ ${#missing[@]} -gt 0 ]; then
  apt-get update || exit 1
  announce_install "${missing[@]}"
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" ||
    exit 1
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

# Every tier, each required: a missing tool fails at configure instead of passing unseen.
if build "normal build" build -DCMAKE_BUILD_TYPE=Release -DVORN_BUILD_TESTS=ON \
     -DVORN_REQUIRE_ALL_TESTS=ON; then
  run_ctest "normal build" build
fi

# The minimal tier as a contributor with only the compiler, CMake and GoogleTest meets it.
if build "minimal tier" build-minimal -DCMAKE_BUILD_TYPE=Release -DVORN_BUILD_TESTS=ON \
     -DVORN_PRETEND_TOOLS_MISSING=ON; then
  run_ctest "minimal tier" build-minimal
fi

# The normal build has run the package's and the Windows build's tests; the sanitizers would
# find nothing in those scripts that the other tiers miss.
if build "sanitizer build" build-sanitize -DCMAKE_BUILD_TYPE=Debug -DVORN_SANITIZE=ON \
     -DVORN_BUILD_TESTS=ON -DVORN_REQUIRE_ALL_TESTS=ON "-DVORN_LEAVE_OUT_TIERS=windows;package"; then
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
