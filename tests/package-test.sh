#!/usr/bin/env bash
# Makes the Debian package of a POSIX build, installs it into a temporary root and runs the
# installed executable on examples/hill.ico:
#   bash tests/package-test.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "$1")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "package-test: $1" >&2
  exit 1
}

(cd "$build" && cpack -G DEB -B "$scratch/package" >/dev/null)
package=$(find "$scratch/package" -maxdepth 1 -name '*.deb')
[ "$(dpkg-deb -f "$package" Package)" = vorn-terrain ] || fail "the package is not named vorn-terrain"
[ "$(dpkg-deb -f "$package" Maintainer)" = vorn-terrain ] || fail "the maintainer is not vorn-terrain"
dpkg-deb -f "$package" Description | grep -q 'Wavefront terrain' || fail "the description is missing"

dpkg -x "$package" "$scratch/root"
files=$(cd "$scratch/root" && find . -type f | LC_ALL=C sort)
expected_files=$(printf '%s\n' ./usr/bin/vorn-terrain ./usr/bin/vorn-terrain-gltf \
  ./usr/share/doc/vorn-terrain/README.md ./usr/share/doc/vorn-terrain/doc/hill.png \
  ./usr/share/man/man1/vorn-terrain-gltf.1 ./usr/share/man/man1/vorn-terrain.1)
[ "$files" = "$expected_files" ] || fail "the package holds"$'\n'"$files"

# The installed executable and the built one on the example, each in a folder of its own.
for side in installed built; do
  mkdir "$scratch/$side"
  cp examples/hill.ico "$scratch/$side/"
done
status=0
(cd "$scratch/installed" && "$scratch/root/usr/bin/vorn-terrain" hill.ico < /dev/null > "$scratch/installed.out") ||
  status=$?
[ "$status" = 0 ] || fail "the installed executable ended with status $status"
(cd "$scratch/built" && "$build/vorn-terrain" hill.ico < /dev/null > "$scratch/built.out")
[ "$(ls "$scratch/installed" | tr '\n' ' ')" = "hill.ico hill_0.mtl hill_0.obj hill_1.mtl hill_1.obj " ] ||
  fail "the installed executable wrote: $(ls "$scratch/installed" | tr '\n' ' ')"
diff -r "$scratch/built" "$scratch/installed" >&2 || fail "the installed executable wrote other bytes"
cmp -s "$scratch/built.out" "$scratch/installed.out" || fail "the installed executable printed other text"
grep -q '^mtllib hill_0.mtl$' "$scratch/installed/hill_0.obj" || fail "hill_0.obj names no material file"

# The installed converter and the built one on the example's first geometry file.
status=0
(cd "$scratch/installed" && "$scratch/root/usr/bin/vorn-terrain-gltf" hill_0.obj) || status=$?
[ "$status" = 0 ] || fail "the installed converter ended with status $status"
(cd "$scratch/built" && "$build/vorn-terrain-gltf" hill_0.obj)
[ -s "$scratch/installed/hill_0.glb" ] || fail "the installed converter wrote no hill_0.glb"
cmp -s "$scratch/built/hill_0.glb" "$scratch/installed/hill_0.glb" ||
  fail "the installed converter wrote other bytes"
echo "package-test: $(basename "$package") installs and converts the example, to .glb too"
