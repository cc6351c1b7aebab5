#!/usr/bin/env bash
# Tests the cross-built Windows executable under Wine, against the POSIX build:
#   bash tests/windows-test.sh POSIX_BUILD_DIR WINDOWS_BUILD_DIR
# 1. the end-to-end tests (run_tests of the POSIX build) against vorn-terrain.exe;
# 2. the same runs of both builds compared byte for byte (tests/compare-runs.sh);
# 3. the Windows .zip: its contents, the system DLLs the executables import, and a run of the
#    unpacked executable on examples/hill.ico, alone in its folder, compared with the POSIX build;
#    then the unpacked converter on those files (CR LF), in full and with --max-error, compared
#    with the POSIX converter on the POSIX files.
set -euo pipefail
cd "$(dirname "$0")/.."
posix_build=$(realpath "$1")
windows_build=$(realpath "$2")
wine=$(dpkg -L wine64 | grep '/wine64$' | head -n 1)
wineserver=$(dpkg -L libwine | grep '/wineserver$' | head -n 1)

scratch=$(mktemp -d)
# Wine's server sockets and the tests' folders go below the scratch folder too.
export TMPDIR=$scratch/tmp WINEPREFIX=$scratch/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  "$wineserver" -k 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# One server for every run, and the prefix made before the first test: its creation takes
# seconds and prints notes of its own.
started=$SECONDS
mkdir "$TMPDIR" "$WINEPREFIX"
"$wineserver" -p
"$wine" wineboot --init >/dev/null 2>&1
echo "windows-test: Wine prefix ready in $((SECONDS - started)) s"

started=$SECONDS
VORN_TERRAIN_PLATFORM=windows VORN_TERRAIN_EXE="$windows_build/vorn-terrain.exe" \
  VORN_TERRAIN_RUNNER="$wine" VORN_TERRAIN_RECORD="$scratch/windows" \
  "$posix_build/tests/run_tests" --gtest_brief=1
echo "windows-test: end-to-end tests of the Windows build took $((SECONDS - started)) s"

# The POSIX build under the same file name, so that the help prints the same program name.
mkdir "$scratch/posix-tool"
cp "$posix_build/vorn-terrain" "$scratch/posix-tool/vorn-terrain.exe"
VORN_TERRAIN_EXE="$scratch/posix-tool/vorn-terrain.exe" VORN_TERRAIN_RECORD="$scratch/posix" \
  "$posix_build/tests/run_tests" --gtest_brief=1 >/dev/null
bash tests/compare-runs.sh "$scratch/posix" "$scratch/windows"

# The release archive holds the executable and the README, and the executable needs no DLL
# but the system's.
(cd "$windows_build" && cpack -G ZIP -B "$scratch/package" >/dev/null)
archive=$(find "$scratch/package" -maxdepth 1 -name '*.zip')
folder=$(basename "$archive" .zip)
listing=$(cmake -E tar tf "$archive" | LC_ALL=C sort)
expected_listing=$(printf "$folder/%s\n" LICENSE README.md doc/ doc/hill.png examples/ examples/hill.ico \
  vorn-terrain-gltf.exe vorn-terrain.exe)
if [ "$listing" != "$expected_listing" ]; then
  printf 'windows-test: %s holds\n%s\n' "$archive" "$listing" >&2
  exit 1
fi
for executable in vorn-terrain.exe vorn-terrain-gltf.exe; do
  imports=$(x86_64-w64-mingw32-objdump -p "$windows_build/$executable" |
    sed -n 's/^\s*DLL Name: //p' | tr '[:upper:]' '[:lower:]' | LC_ALL=C sort)
  if [ "$imports" != $'kernel32.dll\nmsvcrt.dll' ]; then
    printf 'windows-test: %s imports\n%s\n' "$executable" "$imports" >&2
    exit 1
  fi
done

# The unpacked executable and the POSIX one on the example, each in a folder of its own.
mkdir "$scratch/unpacked"
(cd "$scratch/unpacked" && cmake -E tar xf "$archive")
for side in windows posix; do
  run=$scratch/example-$side/example/01
  mkdir -p "$run/files"
  cp examples/hill.ico "$run/files/"
  echo hill.ico > "$run/arguments"
  if [ $side = windows ]; then tool=("$wine" "$scratch/unpacked/$folder/vorn-terrain.exe"); else
    tool=("$posix_build/vorn-terrain"); fi
  status=0
  (cd "$run/files" && "${tool[@]}" hill.ico < /dev/null > "$run/stdout" 2> "$run/stderr") || status=$?
  echo "$status" > "$run/status"
done
bash tests/compare-runs.sh "$scratch/example-posix" "$scratch/example-windows"
run=$scratch/example-windows/example/01
if [ "$(cat "$run/status")" != 0 ] ||
  [ "$(ls "$run/files" | tr '\n' ' ')" != "hill.ico hill_0.mtl hill_0.obj hill_1.mtl hill_1.obj " ]; then
  echo "windows-test: the unpacked executable did not convert the example" >&2
  exit 1
fi

# The glTF files of both converters, each on its own build's files, must be the same bytes, in
# full and simplified (with its PNG textures).
posix_files=$scratch/example-posix/example/01/files
for simplify in "" --max-error=1; do
  (cd "$run/files" &&
    "$wine" "$scratch/unpacked/$folder/vorn-terrain-gltf.exe" $simplify hill_0.obj hill_1.obj) ||
    { echo "windows-test: the unpacked converter failed on the example ($simplify)" >&2; exit 1; }
  (cd "$posix_files" && "$posix_build/vorn-terrain-gltf" $simplify hill_0.obj hill_1.obj)
  for glb in hill_0.glb hill_1.glb; do
    cmp "$posix_files/$glb" "$run/files/$glb" ||
      { echo "windows-test: the converters wrote other bytes for $glb ($simplify)" >&2; exit 1; }
  done
done
echo "windows-test: passed"
