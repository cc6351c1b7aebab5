#!/usr/bin/env bash
# The glTF converter on the geometry files of the benchmark's workload (terrain_bench's eight
# 256 x 256 images, at one room and at four rooms per side):
#   - MB/s of geometry text, the converter against tinyobjloader's LoadObj (bench/gltf_bench);
#   - peak resident memory (GNU time) of vorn-terrain-gltf on one geometry file, against the
#     size of that file.
#   bash bench/gltf.sh [BUILD_DIR]      (default: build; REPEATS=N for N rounds)
set -euo pipefail
build=$(realpath "${1:-build}")
command -v /usr/bin/time >/dev/null || { echo "needs /usr/bin/time (apt-get install time)"; exit 1; }

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$build/bench/terrain_bench" --icons "$dir"
status=0
for rooms in 1 4; do
  mkdir "$dir/r$rooms"
  cp "$dir/eight.ico" "$dir/r$rooms/"
  cd "$dir/r$rooms"
  "$build/vorn-terrain" "/R$rooms" eight.ico >/dev/null </dev/null
  echo "rooms $rooms:"
  "$build/bench/gltf_bench" --repeats "${REPEATS:-5}" eight_?.obj || status=1

  kib=$(/usr/bin/time -f %M "$build/vorn-terrain-gltf" -o peak.glb eight_0.obj 2>&1 | tail -n 1)
  obj=$(stat -c %s eight_0.obj)
  mtl=$(stat -c %s eight_0.mtl)
  echo "  peak memory of vorn-terrain-gltf on eight_0.obj: $kib KiB for $((obj / 1024)) KiB of" \
    "geometry and $((mtl / 1024)) KiB of material text:" \
    "$(python3 -c "print(f'{$kib * 1024 / $obj:.2f}')") x the geometry file"
done
echo "  the converter alone (--version): $(/usr/bin/time -f %M "$build/vorn-terrain-gltf" --version 2>&1 >/dev/null | tail -n 1) KiB"
exit $status
