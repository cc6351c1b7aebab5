#!/usr/bin/env bash
# The PNG encoders and settings on the converter's own textures (bench/texture_bench.cpp): the
# colour and normal textures of terrain_bench's 256 x 256 icon image (random heights and
# colours) and of smooth and rough 256 x 256 height maps at /R4, and of a smooth 4096 x 4096 and
# a rough 2048 x 2048 map in one room, all at --max-error=1; bytes and median milliseconds per
# encoder and setting, one PNG per room against one atlas of all rooms.
#   bash bench/textures.sh [BUILD_DIR]      (default: build; needs Debian's python3-numpy, and
#                                            zlib1g-dev libpng-dev libdeflate-dev for the build)
set -euo pipefail
build=$(realpath "${1:-build}")
bench=$(realpath "$(dirname "$0")")
[ -x "$build/bench/texture_bench" ] || { echo "needs $build/bench/texture_bench"; exit 1; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
"$build/bench/terrain_bench" --icons "$dir" >/dev/null
/usr/bin/python3 "$bench/height_pictures.py" "$dir" smooth 256 4096
/usr/bin/python3 "$bench/height_pictures.py" "$dir" rough 256 2048
for run in "--rooms 4 one.ico" "--rooms 4 smooth_256.png" "--rooms 4 rough_256.png" \
           "--runs 3 smooth_4096.png" "--runs 3 rough_2048.png"; do
  # shellcheck disable=SC2086
  "$build/bench/texture_bench" $run
  echo
done
