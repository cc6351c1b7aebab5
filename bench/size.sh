#!/usr/bin/env bash
# File sizes of vorn-terrain-gltf against gltfpack (npm, locked in bench/package.json, run with
# Node.js) on four 256 x 256 maps at /R4: a real elevation map (as bench/simplify.sh cuts it
# from python-matplotlib-data's sample), smooth hills, noise, and the browser tests' flat
# picture with square holes; each in full and at --max-error=1:
#   - the plain file, --quantize, --compress, and gltfpack -cc on the plain file (the same
#     triangles: gltfpack reorders and quantizes, it does not simplify);
#   - per file its bytes, triangles, geometry bytes (the binary chunk but the pictures) and
#     bytes and bits a triangle, JSON and picture bytes, the selection estimate
#     log2 C(samples, vertices) in bits a triangle and the bits a triangle over it, the preview
#     page's bytes, and the geometry bytes and whole file against gltfpack's;
#   - for --compress and gltfpack's file, the geometry bytes a triangle by stream;
#   - the JSON's share of the file at /R1, /R4, /R16 and /R64 (the elevation map, in full and
#     at --max-error=1000, every form), where a room's own JSON weighs most;
#   - the time to convert with --compress against the plain conversion, best of RUNS runs,
#     and against the --compress of the converter BASELINE when set (another build).
#   bash bench/size.sh [BUILD_DIR]      (default: build; a test build, for the holes picture)
set -euo pipefail
here=$(dirname "$(realpath "$0")")
build=$(realpath "${1:-build}")
sample=${ELEVATION_SAMPLE:-/usr/share/matplotlib/mpl-data/sample_data/jacksboro_fault_dem.npz}
for program in node npm python3; do
  command -v "$program" >/dev/null || { echo "needs $program"; exit 1; }
done
[ -r "$sample" ] ||
  { echo "needs the elevation sample $sample (apt-get install python-matplotlib-data)"; exit 1; }
for program in bench/simplify_bench tests/browser/make_browser_fixtures; do
  [ -x "$build/$program" ] || { echo "needs $build/$program (a test build)"; exit 1; }
done
npm ci --prefix "$here" --no-audit --no-fund --silent
gltfpack="node $here/node_modules/gltfpack/cli.js"

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
python3 "$here/elevation_sample.py" "$sample" "$dir/elevation.raw"
"$build/bench/simplify_bench" --maps "$dir" "$dir/elevation.raw"
"$build/tests/browser/make_browser_fixtures" "$dir" >/dev/null
cd "$dir"
converter=$build/vorn-terrain-gltf
heading() {
  printf 'map\tform\tbytes\ttriangles\tgeometry\tB/tri\tbit/tri\tJSON\tJSON share\tJSON/room\t'
  printf 'pictures\tselection bit/tri\tover selection\tpage\tgeometry/gltfpack\tfile/gltfpack\n'
}
heading
for map in elevation hills noise holes; do
  "$build/vorn-terrain" /R4 "$map.ico" >/dev/null </dev/null
  samples=$((256 * 256))
  for error in "" 1; do
    stem=$map${error:+-e$error}
    option=${error:+--max-error=$error}
    for form in plain quantize compress; do
      flag=$([ "$form" = plain ] && echo "" || echo "--$form")
      # shellcheck disable=SC2086
      "$converter" $option $flag --html -o "$stem-$form.glb" "${map}_0.obj" 2>/dev/null
    done
    $gltfpack -cc -i "$stem-plain.glb" -o "$stem-gltfpack.glb" >/dev/null
    for form in plain quantize compress; do
      node "$here/size_report.mjs" "$stem" "$form" "$samples" "$stem-$form.glb" \
        "$stem-$form.html" "$stem-gltfpack.glb"
    done
    node "$here/size_report.mjs" "$stem" "gltfpack -cc" "$samples" "$stem-gltfpack.glb"
    for form in compress gltfpack; do
      node "$here/stream_sizes.mjs" "$stem" "$form" "$stem-$form.glb" >>streams.tsv
    done
  done
done
printf '\nGeometry bytes a triangle by stream:\n'
cat streams.tsv

# The JSON against the rest as rooms get smaller: each room costs its node, mesh and accessors.
echo
heading
for rooms in 1 4 16 64; do
  mkdir -p "rooms$rooms"
  cp elevation.ico "rooms$rooms/"
  "$build/vorn-terrain" "/R$rooms" "rooms$rooms/elevation.ico" >/dev/null </dev/null
  for error in "" 1000; do
    option=${error:+--max-error=$error}
    for form in plain quantize compress; do
      flag=$([ "$form" = plain ] && echo "" || echo "--$form")
      out=rooms$rooms/e${error:-0}-$form.glb
      # shellcheck disable=SC2086
      "$converter" $option $flag -o "$out" "rooms$rooms/elevation_0.obj" 2>/dev/null
      node "$here/size_report.mjs" "elevation /R$rooms${error:+ E = $error}" "$form" "$samples" "$out"
    done
  done
done

# The time to write: the whole conversion, best of RUNS.
best() {
  local best_ns=0
  for _ in $(seq "${RUNS:-5}"); do
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    if [ "$best_ns" = 0 ] || [ $((end - start)) -lt "$best_ns" ]; then best_ns=$((end - start)); fi
  done
  echo $((best_ns / 1000000))
}
for error in "" 1; do
  option=${error:+--max-error=$error}
  # shellcheck disable=SC2086
  plain=$(best "$converter" $option -o timing.glb elevation_0.obj)
  # shellcheck disable=SC2086
  compressed=$(best "$converter" $option --compress -o timing.glb elevation_0.obj)
  echo "elevation${error:+ at E = $error}: plain ${plain} ms, --compress ${compressed} ms" \
    "($(python3 -c "print(f'{$compressed / max($plain, 1):.2f}')") times)"
  if [ -n "${BASELINE:-}" ]; then
    # shellcheck disable=SC2086
    before=$(best "$BASELINE" $option --compress -o timing.glb elevation_0.obj)
    echo "  --compress of $BASELINE: ${before} ms" \
      "(this one $(python3 -c "print(f'{$compressed / max($before, 1):.2f}')") times)"
  fi
done
