#!/usr/bin/env bash
# The converter on pictures, against the tool and against delatin:
#   - a 256 x 256 icon image (terrain_bench's one.ico) to a plain .glb and with --max-error=1,
#     against vorn-terrain writing its .obj and .mtl (hyperfine medians; goals: the plain
#     conversion faster than the tool, the simplified one within 1.5 times the tool), and a
#     run of each program that does nothing but start, which both times include;
#   - the same race at --max-error=1 on an icon image as people draw one (terrain_bench's
#     drawn.ico: flat plateaus, steps, a slope, a dome, transparent corners): random noise is
#     the simplifier's worst case, a drawing its typical one;
#   - a smooth 4096 x 4096 and a rough 2048 x 2048 PNG height map at --max-error=1: the whole
#     run (GNU time) against delatin building and running on the same heights in Node.js
#     (bench/delatin_bench.mjs, best of REPEATS; goal: at most half delatin's time), and the
#     peak resident memory against 12 bytes a sample + 100 bytes a kept triangle;
#   - how time and memory grow with the side, smooth maps from 256 to 4096.
#   bash bench/pictures.sh [BUILD_DIR]      (default: build; needs npm ci --prefix bench,
#                                            hyperfine, GNU time and Debian's python3-numpy)
set -euo pipefail
build=$(realpath "${1:-build}")
bench=$(realpath "$(dirname "$0")")
for program in hyperfine /usr/bin/time node; do
  command -v "$program" >/dev/null || { echo "needs $program"; exit 1; }
done
[ -d "$bench/node_modules/delatin" ] || { echo "needs npm ci --prefix bench"; exit 1; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"

"$build/bench/terrain_bench" --icons "$dir"
echo "one 256 x 256 icon image:"
hyperfine --warmup 3 --runs "${RUNS:-20}" --export-json icon.json \
  --prepare 'rm -f one_0.obj one_0.mtl one_0.glb' "$build/vorn-terrain one.ico" \
  "$build/vorn-terrain-gltf --scale=16 one.ico" \
  "$build/vorn-terrain-gltf --scale=16 --max-error=1 one.ico" >/dev/null
hyperfine --warmup 3 --runs "${RUNS:-20}" --export-json drawn.json \
  --prepare 'rm -f drawn_0.obj drawn_0.mtl drawn_0.glb' "$build/vorn-terrain drawn.ico" \
  "$build/vorn-terrain-gltf --scale=16 --max-error=1 drawn.ico" >/dev/null
# vorn-terrain asks for a file when it has none; hyperfine's empty standard input ends it (with
# its status for that, hence -i, and hyperfine's warning about it left out).
hyperfine -N --warmup 3 --runs "${RUNS:-20}" --export-json start.json -i \
  "$build/vorn-terrain" "$build/vorn-terrain-gltf --version" >/dev/null 2>&1
python3 - <<'PYTHON'
import json
tool, plain, simplified = (r["median"] for r in json.load(open("icon.json"))["results"])
tool_start, start = (r["median"] for r in json.load(open("start.json"))["results"])
print(f"  medians: vorn-terrain {tool * 1e3:.1f} ms, plain .glb {plain * 1e3:.1f} ms "
      f"({plain / tool:.2f} x, goal < 1), --max-error=1 {simplified * 1e3:.1f} ms "
      f"({simplified / tool:.2f} x, goal <= 1.5)")
print(f"  a run that only starts: vorn-terrain {tool_start * 1e3:.1f} ms, "
      f"vorn-terrain-gltf --version {start * 1e3:.1f} ms")
drawn_tool, drawn = (r["median"] for r in json.load(open("drawn.json"))["results"])
print(f"  drawn icon image: vorn-terrain {drawn_tool * 1e3:.1f} ms, --max-error=1 "
      f"{drawn * 1e3:.1f} ms ({drawn / drawn_tool:.2f} x, goal <= 1.5)")
PYTHON

# Runs the converter at --max-error=1 on PICTURE; prints seconds, peak KiB and triangles.
#   measure PICTURE
measure() {
  local stats
  stats=$(/usr/bin/time -f "%e %M" "$build/vorn-terrain-gltf" --max-error=1 "$1" 2>&1 >/dev/null |
          tail -n 1)
  local triangles
  triangles=$(python3 - "${1%.png}.glb" <<'PYTHON'
import json, struct, sys
data = open(sys.argv[1], "rb").read()
length = struct.unpack("<I", data[12:16])[0]
model = json.loads(data[20:20 + length])
print(sum(model["accessors"][p["indices"]]["count"] // 3
          for mesh in model["meshes"] for p in mesh["primitives"]))
PYTHON
)
  echo "$stats $triangles"
}

echo "height maps at --max-error=1 (converter: the whole run; delatin: build and run):"
/usr/bin/python3 "$bench/height_pictures.py" "$dir" smooth 4096
/usr/bin/python3 "$bench/height_pictures.py" "$dir" rough 2048
for map in smooth_4096 rough_2048; do
  read -r seconds kib triangles <<< "$(measure $map.png)"
  delatin=$(node "$bench/delatin_bench.mjs" --repeats "${REPEATS:-1}" $map.heights | awk '$2 == 1 {print $3, $4}')
  read -r delatin_triangles delatin_seconds <<< "$delatin"
  python3 - "$map" "$seconds" "$kib" "$triangles" "$delatin_seconds" "$delatin_triangles" <<'PYTHON'
import sys
name, seconds, kib, triangles, delatin, delatin_triangles = sys.argv[1:]
side = int(name.split("_")[1])
samples = side * side
budget = 12 * samples + 100 * int(triangles)
print(f"  {name}: {float(seconds):.2f} s, {triangles} triangles; delatin {float(delatin):.2f} s, "
      f"{delatin_triangles} triangles: {float(seconds) / float(delatin):.2f} x delatin (goal <= 0.5); "
      f"peak {int(kib) / 1024:.0f} MiB, {int(kib) * 1024 / samples:.1f} bytes a sample, "
      f"{int(kib) * 1024 / budget:.2f} x the budget of {budget / 2**20:.0f} MiB")
PYTHON
done

echo "growth, smooth maps at --max-error=1:"
for side in 256 512 1024 2048 4096; do
  [ -f smooth_$side.png ] || /usr/bin/python3 "$bench/height_pictures.py" "$dir" smooth $side
  read -r seconds kib triangles <<< "$(measure smooth_$side.png)"
  python3 -c "
side, s, kib = $side, $seconds, $kib
print(f'  {side:5} a side: {s:6.2f} s, {s * 1e9 / side**2:6.1f} ns a sample, '
      f'peak {kib / 1024:7.0f} MiB, {kib * 1024 / side**2:5.1f} bytes a sample, $triangles triangles')"
done
