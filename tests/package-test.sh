#!/usr/bin/env bash
# Makes the Debian package of a POSIX build and checks it as a Debian user would meet it: its
# control fields and files, lintian's verdict, and the installed executable (unpacked into a
# temporary root) on examples/hill.ico. Ends with "package-test: N passed, M failed"; the
# status is non-zero when a check failed.
#   bash tests/package-test.sh BUILD_DIR
set -uo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "$1")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
passed=0 failed=0
# Counts one check: its description and whether it passed (status 0).
#   check DESCRIPTION STATUS
check() {
  if [ "$2" -eq 0 ]; then passed=$((passed + 1)); else
    failed=$((failed + 1)) && echo "package-test: FAILED: $1" >&2; fi
}
summary() { echo "package-test: $passed passed, $failed failed"; }

(cd "$build" && cpack -G DEB -B "$scratch/package" > "$scratch/cpack.log" 2>&1)
package=$(find "$scratch/package" -maxdepth 1 -name '*.deb')
if [ -z "$package" ] || ! dpkg -x "$package" "$scratch/root"; then
  cat "$scratch/cpack.log" >&2
  check "cpack makes a .deb that unpacks" 1
  summary
  exit 1
fi
echo "package-test: $(basename "$package")"
doc=$scratch/root/usr/share/doc/vorn-terrain

# The maintainer is a placeholder address until the project has one of its own.
expected_fields="Package: vorn-terrain
Version: 1.0.0
Architecture: amd64
Maintainer: vorn-terrain developers <vorn-terrain@example.org>
Section: graphics"
fields=$(dpkg-deb -f "$package" Package Version Architecture Maintainer Section)
diff <(echo "$expected_fields") <(echo "$fields") >&2
check "the control fields" $?

files=$(cd "$scratch/root" && find . -type f | LC_ALL=C sort)
expected_files=$(printf './usr/%s\n' bin/vorn-terrain bin/vorn-terrain-gltf \
  share/doc/vorn-terrain/README.md \
  share/doc/vorn-terrain/changelog.gz share/doc/vorn-terrain/copyright \
  share/doc/vorn-terrain/doc/hill-page.png share/doc/vorn-terrain/doc/hill.png \
  share/doc/vorn-terrain/examples/hill.ico \
  share/man/man1/vorn-terrain-gltf.1.gz share/man/man1/vorn-terrain.1.gz)
diff <(echo "$expected_files") <(echo "$files") >&2
check "the package's files" $?

# Each file of the documentation is its source's bytes; the manual page and the changelog
# compressed as Debian wants them, with gzip -9n (no name, no time stamp).
status=0
while read -r installed source; do
  if [[ $installed == *.gz ]]; then
    cmp "$scratch/root/$installed" <(gzip -9n -c "$source") >&2 || status=1
  else
    cmp "$scratch/root/$installed" "$source" >&2 || status=1
  fi
done << EOF
usr/share/doc/vorn-terrain/copyright LICENSE
usr/share/doc/vorn-terrain/README.md README.md
usr/share/doc/vorn-terrain/changelog.gz doc/changelog
usr/share/doc/vorn-terrain/doc/hill-page.png doc/hill-page.png
usr/share/doc/vorn-terrain/doc/hill.png doc/hill.png
usr/share/doc/vorn-terrain/examples/hill.ico examples/hill.ico
usr/share/man/man1/vorn-terrain.1.gz doc/vorn-terrain.1
usr/share/man/man1/vorn-terrain-gltf.1.gz doc/vorn-terrain-gltf.1
EOF
check "the documentation files are their sources" $status

# What the installed README links to and the icons it converts lie beside it.
status=0
while read -r name; do
  [ -e "$doc/$name" ] || { echo "package-test: the installed README names $name" >&2; status=1; }
done < <(grep -oE '\]\([^)]+\)|examples/[A-Za-z0-9_]+\.(ico|cur)' "$doc/README.md" | sed -E 's/^\]\((.*)\)$/\1/' |
  grep -vE '^([a-z]+://|#)' | LC_ALL=C sort -u)
check "the installed README names only installed files" $status

# lintian reports no error and no warning (stripped executable, compressed manual page,
# copyright file, changelog and the Maintainer field among them). Its notes of information
# level are not shown here; see the README.
lintian_output=$(lintian --fail-on error,warning "$package")
status=$?
echo "package-test: lintian: ${lintian_output:-no error, no warning}"
check "lintian reports neither error nor warning" $status

# The installed executable and the built one on the example, each in a folder of its own.
for side in installed built; do
  mkdir "$scratch/$side"
  cp examples/hill.ico "$scratch/$side/"
done
status=0
(cd "$scratch/installed" && "$scratch/root/usr/bin/vorn-terrain" hill.ico < /dev/null > "$scratch/installed.out") ||
  status=$?
(cd "$scratch/built" && "$build/vorn-terrain" hill.ico < /dev/null > "$scratch/built.out")
[ "$status" = 0 ] &&
  [ "$(ls "$scratch/installed" | tr '\n' ' ')" = "hill.ico hill_0.mtl hill_0.obj hill_1.mtl hill_1.obj " ] &&
  diff -r "$scratch/built" "$scratch/installed" >&2 &&
  cmp -s "$scratch/built.out" "$scratch/installed.out" &&
  grep -q '^mtllib hill_0.mtl$' "$scratch/installed/hill_0.obj"
check "the installed executable converts the example as the built one does (status $status)" $?

# The installed converter and the built one on the example's first geometry file, each with
# the preview page, which carries the viewer compiled into the converter.
status=0
(cd "$scratch/installed" && "$scratch/root/usr/bin/vorn-terrain-gltf" --html hill_0.obj) ||
  status=$?
(cd "$scratch/built" && "$build/vorn-terrain-gltf" --html hill_0.obj)
[ "$status" = 0 ] && [ -s "$scratch/installed/hill_0.glb" ] &&
  cmp -s "$scratch/built/hill_0.glb" "$scratch/installed/hill_0.glb" &&
  cmp -s "$scratch/built/hill_0.html" "$scratch/installed/hill_0.html" &&
  grep -q '<title>hill_0.glb (loading)</title>' "$scratch/installed/hill_0.html"
check "the installed converter writes hill_0's .glb and page as the built one (status $status)" $?

summary
[ "$failed" -eq 0 ]
