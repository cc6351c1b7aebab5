#!/usr/bin/env bash
# The simplifier against delatin (npm, run with Node.js) on four hole-free 256 x 256 height maps
# made here: a real elevation map (cut from the sample that python-matplotlib-data ships),
# smooth hills, terraces and noise.
#   - triangles of vorn-terrain-gltf --max-error=E (E 1 and 0.5) at /R1 and /R4, summed over
#     the rooms of the .glb, against delatin's count for the whole image's heights;
#   - the simplification step alone (simplify_room in process, bench/simplify_bench) against
#     delatin in process (bench/delatin_bench.mjs), best of REPEATS rounds, on the same heights;
#   - the whole conversion with --max-error=1 against the plain one (hyperfine, RUNS runs);
#   - peak resident memory (GNU time) of both conversions, against the geometry file.
# Prints every figure and exits 1 when a limit is missed (bench/simplify_report.py has them).
#   bash bench/simplify.sh [BUILD_DIR]      (default: build)
set -euo pipefail
here=$(dirname "$(realpath "$0")")
build=$(realpath "${1:-build}")
sample=${ELEVATION_SAMPLE:-/usr/share/matplotlib/mpl-data/sample_data/jacksboro_fault_dem.npz}
for program in node npm hyperfine /usr/bin/time python3; do
  command -v "$program" >/dev/null || { echo "needs $program"; exit 1; }
done
[ -r "$sample" ] ||
  { echo "needs the elevation sample $sample (apt-get install python-matplotlib-data)"; exit 1; }
[ -x "$build/bench/simplify_bench" ] ||
  { echo "needs $build/bench/simplify_bench (build first)"; exit 1; }
npm ci --prefix "$here" --no-audit --no-fund --silent

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
maps="elevation hills terraces noise"
python3 "$here/elevation_sample.py" "$sample" "$dir/elevation.raw"
"$build/bench/simplify_bench" --maps "$dir" "$dir/elevation.raw"
for rooms in 1 4; do
  mkdir "$dir/r$rooms"
  for map in $maps; do
    cp "$dir/$map.ico" "$dir/r$rooms/"
    (cd "$dir/r$rooms" && "$build/vorn-terrain" "/R$rooms" "$map.ico" >/dev/null </dev/null)
  done
done

cd "$dir/r1"
echo "delatin and simplify_room, in process, on the /R1 heights..."
node "$here/delatin_bench.mjs" --repeats "${REPEATS:-5}" ./*_0.obj >"$dir/delatin.tsv"
bound=0
"$build/bench/simplify_bench" --repeats "${REPEATS:-5}" ./*_0.obj >"$dir/simplify.tsv" || bound=1

converter=$build/vorn-terrain-gltf
simplifies=yes
if "$converter" --max-error=1 -o probe.glb hills_0.obj 2>"$dir/probe.err"; then
  rm probe.glb
else
  simplifies=no
  echo "the converter does not simplify: $(head -n 1 "$dir/probe.err")"
fi

[ $simplifies = no ] || echo "the conversions, timed..."
for rooms in 1 4; do
  cd "$dir/r$rooms"
  for map in $maps; do
    [ $simplifies = yes ] || break
    for error in 1 0.5; do
      "$converter" "--max-error=$error" -o "${map}_$error.glb" "${map}_0.obj"
    done
    hyperfine -N --warmup 3 --runs "${RUNS:-20}" --style none \
      --export-json "$dir/time_r${rooms}_$map.json" \
      "$converter -o plain.glb ${map}_0.obj" \
      "$converter --max-error=1 -o simplified.glb ${map}_0.obj" >/dev/null 2>"$dir/hyperfine.err" ||
      { cat "$dir/hyperfine.err"; exit 1; }
  done
done

cd "$dir/r1"
peak_kib() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null </dev/null | tail -n 1; }
for map in $maps; do
  plain=$(peak_kib "$converter" -o plain.glb "${map}_0.obj")
  simplified=-
  [ $simplifies = no ] ||
    simplified=$(peak_kib "$converter" --max-error=1 -o simplified.glb "${map}_0.obj")
  echo "$map $plain $simplified $(stat -c %s "${map}_0.obj")" >>"$dir/memory.tsv"
done

echo
python3 "$here/simplify_report.py" "$dir" || exit 1
[ $bound = 0 ] || { echo "simplify_room broke the error bound (see above)"; exit 1; }
