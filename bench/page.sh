#!/usr/bin/env bash
# The preview page of vorn-terrain-gltf --html on the first of the benchmark's 256 x 256 images
# (terrain_bench's workload), at one room and at 16 x 16 rooms:
#   - the viewer bundle's size;
#   - each page's size against the bundle plus the .glb in base64 (4/3 of it), and what is
#     left over;
#   - from the page's load to its first frame in the browser of the browser tests (headless
#     chromium with software WebGL), at most 1 s each.
#   bash bench/page.sh [BUILD_DIR]      (default: build; ROUNDS=N loads per page, default 5)
# Needs the test build (VORN_BUILD_TESTS=ON), which installs the browser tests' packages.
set -euo pipefail
build=$(realpath "${1:-build}")
scripts=$build/tests/browser/scripts
bundle=$build/src/converter/output/viewer/viewer.min.js
if [ ! -f "$scripts/browser.mjs" ]; then
  echo "page.sh: build the tests first (VORN_BUILD_TESTS=ON)"
  exit 1
fi

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$build/bench/terrain_bench" --icons "$dir" >/dev/null
bundle_size=$(stat -c %s "$bundle")
echo "viewer bundle: $bundle_size bytes ($((bundle_size / 1024)) KiB)"
pages=()
for rooms in 1 16; do
  mkdir "$dir/r$rooms"
  cp "$dir/eight.ico" "$dir/r$rooms/"
  (cd "$dir/r$rooms" && "$build/vorn-terrain" "/R$rooms" eight.ico >/dev/null </dev/null &&
    "$build/vorn-terrain-gltf" --html -o "r$rooms.glb" eight_0.obj)
  glb=$(stat -c %s "$dir/r$rooms/r$rooms.glb")
  page=$(stat -c %s "$dir/r$rooms/r$rooms.html")
  base64=$(((glb + 2) / 3 * 4))
  echo "/R$rooms: .glb $glb bytes, page $page bytes = bundle + base64 of the .glb ($base64)" \
    "+ $((page - bundle_size - base64)) bytes"
  pages+=("$dir/r$rooms/r$rooms.html")
done
node "$(dirname "$0")/page_bench.mjs" "$scripts" "${ROUNDS:-5}" "${pages[@]}"
