#!/usr/bin/env bash
# Tests the cross-built Windows executable under Wine, against the POSIX build. Each step is a
# ctest test of the windows tier (tests/CMakeLists.txt, which also runs every end-to-end test of
# run_tests against vorn-terrain.exe, one ctest test each, recording their runs in
# WORK_DIR/windows):
#   build    configures and builds the Windows build in WINDOWS_BUILD_DIR (a fixture);
#   start    makes the Wine prefix in WORK_DIR and starts its server (a fixture, so that the
#            prefix's creation, seconds long and with notes of its own, precedes every run);
#   stop     stops the server (the fixture's cleanup);
#   compare  runs the end-to-end tests of the POSIX build, recorded, and compares both builds'
#            runs byte for byte (tests/compare-runs.sh);
#   package  checks the Windows .zip: its contents, the system DLLs the executables import, and
#            a run of the unpacked executable on examples/hill.ico, alone in its folder,
#            compared with the POSIX build; then the unpacked converter on those files (CR LF),
#            in full and with --max-error, compared with the POSIX converter on the POSIX files.
#   bash tests/windows-test.sh POSIX_BUILD_DIR WINDOWS_BUILD_DIR WORK_DIR STEP
set -euo pipefail
cd "$(dirname "$0")/.."
posix_build=$(realpath "$1")
windows_build=$(realpath -m "$2")
work=$(realpath -m "$3")
step=$4
wine=$(dpkg -L wine64 | grep '/wine64$' | head -n 1)
wineserver=$(dpkg -L libwine | grep '/wineserver$' | head -n 1)
# The build keeps the system's temporary folder: it runs beside the start step, which empties
# the work folder.
if [ "$step" = build ]; then
  cmake -S . -B "$windows_build" -DCMAKE_BUILD_TYPE=Release -DVORN_BUILD_TESTS=OFF \
    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake > "$work.build.log" 2>&1 &&
    cmake --build "$windows_build" -j "$(nproc)" >> "$work.build.log" 2>&1 ||
    { cat "$work.build.log" >&2; exit 1; }
  echo "windows-test: built $windows_build (log: $work.build.log)"
  exit 0
fi

# Wine's server sockets and the tests' folders go below the work folder too; these settings are
# the ones tests/CMakeLists.txt gives the end-to-end runs.
export TMPDIR=$work/tmp WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

case $step in
start)
  "$wineserver" -k 2>/dev/null || true
  rm -rf "$work" && mkdir -p "$TMPDIR" "$WINEPREFIX"
  started=$SECONDS
  # The server outlives this step: with ctest's output pipe open it would hold the step open.
  "$wineserver" -p < /dev/null > /dev/null 2>&1
  "$wine" wineboot --init >/dev/null 2>&1
  echo "windows-test: Wine prefix ready in $((SECONDS - started)) s"
  exit 0
  ;;
stop)
  "$wineserver" -k 2>/dev/null || true
  exit 0
  ;;
esac

scratch=$work/$step
rm -rf "$scratch" && mkdir -p "$scratch"

case $step in
compare)
  # The POSIX build under the same file name, so that the help prints the same program name.
  mkdir "$scratch/posix-tool"
  cp "$posix_build/vorn-terrain" "$scratch/posix-tool/vorn-terrain.exe"
  VORN_TERRAIN_EXE="$scratch/posix-tool/vorn-terrain.exe" VORN_TERRAIN_RECORD="$scratch/posix" \
    "$posix_build/tests/run_tests" --gtest_brief=1 >/dev/null
  bash tests/compare-runs.sh "$scratch/posix" "$work/windows"
  ;;

package)
  # The release archive holds the executable and the README, and the executable needs no DLL
  # but the system's.
  (cd "$windows_build" && cpack -G ZIP -B "$scratch/package" >/dev/null)
  archive=$(find "$scratch/package" -maxdepth 1 -name '*.zip')
  folder=$(basename "$archive" .zip)
  listing=$(cmake -E tar tf "$archive" | LC_ALL=C sort)
  expected_listing=$(printf "$folder/%s\n" LICENSE README.md doc/ doc/hill-page.png doc/hill.png \
    doc/hill-simplified.png doc/plateau-normal-texture.png doc/*.md examples/ examples/hill.ico \
    vorn-terrain-gltf.exe vorn-terrain.exe | LC_ALL=C sort)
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
    (cd "$run/files" && "${tool[@]}" hill.ico < /dev/null > "$run/stdout" 2> "$run/stderr") ||
      status=$?
    echo "$status" > "$run/status"
  done
  bash tests/compare-runs.sh "$scratch/example-posix" "$scratch/example-windows"
  run=$scratch/example-windows/example/01
  if [ "$(cat "$run/status")" != 0 ] ||
    [ "$(ls "$run/files" | tr '\n' ' ')" != "hill.ico hill_0.mtl hill_0.obj hill_1.mtl hill_1.obj " ]; then
    echo "windows-test: the unpacked executable did not convert the example" >&2
    exit 1
  fi

  # The glTF files and preview pages of both converters, each on its own build's files, must be
  # the same bytes, in full and simplified (with its PNG textures): the Windows converter carries
  # the same viewer (bundled by the build machine's Node.js).
  posix_files=$scratch/example-posix/example/01/files
  for simplify in "" --max-error=1; do
    (cd "$run/files" &&
      "$wine" "$scratch/unpacked/$folder/vorn-terrain-gltf.exe" --html $simplify hill_0.obj \
        hill_1.obj) ||
      { echo "windows-test: the unpacked converter failed on the example ($simplify)" >&2; exit 1; }
    (cd "$posix_files" && "$posix_build/vorn-terrain-gltf" --html $simplify hill_0.obj hill_1.obj)
    for file in hill_0.glb hill_1.glb hill_0.html hill_1.html; do
      cmp "$posix_files/$file" "$run/files/$file" ||
        { echo "windows-test: the converters wrote other bytes for $file ($simplify)" >&2; exit 1; }
    done
  done

  # Pictures read by the converters themselves: the example icon, an icon with a PNG image and
  # a 24-bit bitmap, and 16-bit PNG files; the same bytes and messages from both.
  for side in windows posix; do
    mkdir -p "$scratch/pictures-$side"
    cp examples/hill.ico "$scratch/pictures-$side/"
    cp fuzz/picture_corpus/icon_bitmap_and_png "$scratch/pictures-$side/mixed.ico"
    cp fuzz/picture_corpus/png_rgba16 "$scratch/pictures-$side/deep.png"
    cp fuzz/picture_corpus/png_palette_trns "$scratch/pictures-$side/palette.png"
    if [ $side = windows ]; then converter=("$wine" "$scratch/unpacked/$folder/vorn-terrain-gltf.exe")
    else converter=("$posix_build/vorn-terrain-gltf"); fi
    (cd "$scratch/pictures-$side" &&
      "${converter[@]}" --html --max-error=1 hill.ico mixed.ico deep.png 2> stderr-simplified &&
      "${converter[@]}" --rooms=3 --scale=auto palette.png) ||
      { echo "windows-test: the $side converter failed on the pictures" >&2; exit 1; }
  done
  # Standard error is a text stream: the Windows build ends its lines in CR LF.
  tr -d '\r' < "$scratch/pictures-windows/stderr-simplified" > "$scratch/pictures-windows/stderr"
  cp "$scratch/pictures-posix/stderr-simplified" "$scratch/pictures-posix/stderr"
  for file in hill_0.glb hill_1.glb hill_0.html mixed_0.glb mixed_1.glb deep.glb palette.glb \
    stderr; do
    cmp "$scratch/pictures-posix/$file" "$scratch/pictures-windows/$file" ||
      { echo "windows-test: the converters wrote other bytes for the picture file $file" >&2
        exit 1; }
  done
  # The Windows build has no live preview, and says so as a wrong command line does.
  status=0
  said=$(cd "$run/files" &&
    "$wine" "$scratch/unpacked/$folder/vorn-terrain-gltf.exe" --watch hill_0.obj 2>&1) ||
    status=$?
  if [ $status != 2 ] || [[ $said != *"option '--watch' is not available"* ]]; then
    echo "windows-test: --watch gave status $status: $said" >&2
    exit 1
  fi
  ;;

*)
  echo "windows-test: no step $step" >&2
  exit 2
  ;;
esac
echo "windows-test: $step passed"
