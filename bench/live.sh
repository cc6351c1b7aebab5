#!/usr/bin/env bash
# vorn-terrain-gltf --watch --max-error=1 on two of the benchmark's 256 x 256 images
# (terrain_bench's workload, converted to .obj by vorn-terrain): from each of 50 saves, which
# alternate the two, to the live page's new frame in the browser of the browser tests (headless
# chromium with software WebGL); the median and the worst, the median at most 250 ms.
#   bash bench/live.sh [BUILD_DIR]      (default: build)
# Needs the test build (VORN_BUILD_TESTS=ON), which installs the browser tests' packages.
set -euo pipefail
build=$(realpath "${1:-build}")
scripts=$build/tests/browser/scripts
if [ ! -f "$scripts/live.mjs" ]; then
  echo "live.sh: build the tests first (VORN_BUILD_TESTS=ON, with cpp-httplib)"
  exit 1
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$build/bench/terrain_bench" --icons "$dir" >/dev/null
(cd "$dir" && "$build/vorn-terrain" eight.ico >/dev/null </dev/null)
# The two images' geometry files name their own material files, both beside them.
node "$(dirname "$0")/live_bench.mjs" "$scripts" "$build/vorn-terrain-gltf" "$dir" \
  eight_0.obj eight_1.obj --max-error=1
