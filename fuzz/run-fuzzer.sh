#!/usr/bin/env bash
# Builds the fuzz targets with clang++ and runs each for SECONDS (default 60) on its committed
# seeds. Any crash, leak, sanitizer report, timeout or excess of memory fails that target and
# leaves the input that caused it in build-fuzz/artifacts/TARGET/. Each target's whole output
# (libFuzzer's line per new input, its dictionary) goes to build-fuzz/TARGET.log; only a
# summary is printed, and the last line is "run-fuzzer: N passed, M failed", a target or check
# each. The status is non-zero when anything failed.
#   bash fuzz/run-fuzzer.sh [SECONDS]
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVORN_FUZZ=ON -DVORN_BUILD_TESTS=OFF && cmake --build build-fuzz -j 4 || {
  echo "run-fuzzer: 0 passed, 1 failed"
  exit 1
}
passed=0 failed=0
# Counts one check: its name and whether it passed (status 0).
#   tally NAME STATUS
tally() {
  if [ "$2" -eq 0 ]; then passed=$((passed + 1)); else
    failed=$((failed + 1)) && echo "run-fuzzer: $1 failed"; fi
}

# Fuzzes TARGET (in build-fuzz/fuzz/) from the committed seeds in SEEDS; OPTIONS are its own
# libFuzzer options. New inputs go to build-fuzz/corpus/TARGET, never into the committed seeds.
#   fuzz_target TARGET SEEDS OPTIONS...
fuzz_target() {
  local target=$1 seeds=$2 log=build-fuzz/$1.log
  shift 2
  rm -rf "build-fuzz/corpus/$target" "build-fuzz/artifacts/$target"
  mkdir -p "build-fuzz/corpus/$target" "build-fuzz/artifacts/$target"
  local status=0
  "build-fuzz/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="build-fuzz/artifacts/$target/" "$@" "build-fuzz/corpus/$target" "$seeds" \
    > "$log" 2>&1 || status=$?
  # libFuzzer's closing lines: "Done N runs in S second(s)" and its final statistics.
  local runs new_units peak
  runs=$(sed -En 's/^Done ([0-9]+ runs in [0-9]+ second).*/\1s/p' "$log")
  new_units=$(sed -En 's/^stat::new_units_added: *([0-9]+)/\1/p' "$log")
  peak=$(sed -En 's/^stat::peak_rss_mb: *([0-9]+)/\1/p' "$log")
  if [ "$status" -eq 0 ] && [ -n "$runs" ]; then
    echo "run-fuzzer: $target: $runs, $new_units new inputs, peak $peak MB; output in $log"
  else
    status=1
    echo "run-fuzzer: $target: the last lines of $log (inputs that failed are in" \
      "build-fuzz/artifacts/$target/):"
    tail -n 60 "$log"
  fi
  tally "$target" "$status"
}

# The committed seeds of the icon fuzzer must be what the generator makes now.
rm -rf build-fuzz/seeds && mkdir -p build-fuzz/seeds
build-fuzz/fuzz/make_fuzz_corpus build-fuzz/seeds && diff -r fuzz/corpus build-fuzz/seeds
tally "the icon fuzzer's seeds (build-fuzz/fuzz/make_fuzz_corpus fuzz/corpus makes them)" $?

# 4110 bytes hold the options and a whole directory of 255 entries; a viable image then has at
# most 1024 pixels, but either side can reach 256. A run writes at most 100 x 100 rooms (see
# icon_fuzzer.cpp), which takes well under a second even in this build, so 10 s for one input
# means a hang.
fuzz_target icon_fuzzer fuzz/corpus -max_len=4110 -timeout=10 -rss_limit_mb=1024
# The glTF converter's reader and model, on hand-made seeds (see gltf_fuzzer.cpp).
fuzz_target gltf_fuzzer fuzz/gltf_corpus -max_len=8192 -timeout=10 -rss_limit_mb=1024
# The height simplifier held to its promises on grids of up to 10 x 10 samples, whose input
# takes at most 5 + 81 + 100 + 13 bytes (see simplifier_fuzzer.cpp); hand-made seeds.
fuzz_target simplifier_fuzzer fuzz/simplifier_corpus -max_len=256 -timeout=10 -rss_limit_mb=1024
# The picture reader, on hand-made icons, cursors and PNG files (fuzz/picture_corpus, made by
# fuzz/make_picture_corpus.py). A PNG may claim up to 4096 x 4096 pixels, which the decoder
# allocates (64 MiB) before it finds the data missing.
fuzz_target picture_fuzzer fuzz/picture_corpus -max_len=8192 -timeout=10 -rss_limit_mb=1024

echo "run-fuzzer: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
