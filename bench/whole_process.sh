#!/usr/bin/env bash
# Whole-process figures of the built tool, on the benchmark's workload icons:
#   - wall time for one 256 x 256 image with default options, against cat writing the same
#     bytes (hyperfine; every run of both writes new files: the previous ones are removed
#     first, so neither pays for truncating them);
#   - peak resident memory (GNU time) for a run that writes nothing, for one image and for
#     eight.
#   bash bench/whole_process.sh [BUILD_DIR]      (default: build; RUNS=N for N timed runs)
set -euo pipefail
build=$(realpath "${1:-build}")
for program in hyperfine /usr/bin/time; do
  command -v "$program" >/dev/null || { echo "needs $program (apt-get install hyperfine time)"; exit 1; }
done

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$build/bench/terrain_bench" --icons "$dir"
cd "$dir"

# The tool's own output is what cat copies.
"$build/vorn-terrain" one.ico >/dev/null
mv one_0.obj source.obj
mv one_0.mtl source.mtl
echo "output of one image: $(($(stat -c %s source.obj) + $(stat -c %s source.mtl))) bytes"
hyperfine --warmup 5 --runs "${RUNS:-60}" --prepare 'rm -f one_0.obj one_0.mtl copy.out' \
  --export-json times.json "$build/vorn-terrain one.ico" 'cat source.obj source.mtl > copy.out'
python3 - <<'PYTHON'
import json
tool, cat = (result["median"] for result in json.load(open("times.json"))["results"])
print(f"medians: tool {tool * 1e3:.2f} ms, cat {cat * 1e3:.2f} ms, tool/cat {tool / cat:.2f} (<= 2)")
PYTHON

peak_kib() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null </dev/null | tail -n 1; }
echo "peak resident memory (KiB):"
echo "  no image (help, then end of input) $(peak_kib "$build/vorn-terrain" /?)"
echo "  one 256 x 256 image                $(peak_kib "$build/vorn-terrain" one.ico)"
echo "  eight 256 x 256 images             $(peak_kib "$build/vorn-terrain" eight.ico)"
echo "  eight images, 4 rooms, clockwise   $(peak_kib "$build/vorn-terrain" /R4 /C eight.ico)"
