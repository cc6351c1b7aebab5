#!/usr/bin/env bash
# vorn-terrain-gltf --watch --max-error=1 on a 256 x 256 icon (an image of terrain_bench's
# workload): from each of 50 saves, which alternate two such images, to the live page's new
# frame in the browser of the browser tests (headless chromium with software WebGL); the median
# and the worst, the median at most 250 ms.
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
# Two icons of one image each: the workload's first and second, its directory's first entry
# taken from the one or the other.
python3 - "$dir" <<'PY'
import sys
d = sys.argv[1]
eight = bytearray(open(d + "/eight.ico", "rb").read())
for k, name in enumerate(["a.ico", "b.ico"]):
    icon = bytearray(eight)
    icon[4:6] = (1).to_bytes(2, "little")
    icon[6:22] = eight[6 + 16 * k:22 + 16 * k]
    open(d + "/" + name, "wb").write(icon)
PY
node "$(dirname "$0")/live_bench.mjs" "$scripts" "$build/vorn-terrain-gltf" "$dir" a.ico b.ico \
  --max-error=1
