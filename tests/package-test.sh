#!/usr/bin/env bash
# Makes the Debian package of a POSIX build and checks it as a Debian user would meet it: its
# control fields and files, lintian's verdict, and the installed executables (unpacked into a
# root of their own) on examples/hill.ico. Each check is a ctest test of the package tier
# (tests/CMakeLists.txt); `make` is their fixture, run first, and leaves the package and its
# unpacked root in WORK_DIR. The status is non-zero when the step or check failed.
#   bash tests/package-test.sh BUILD_DIR WORK_DIR make|fields|files|documentation|readme_names|
#                              lintian|installed_tool|installed_converter|installed_live
set -uo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "$1")
work=$(realpath -m "$2")
step=$3
root=$work/root
doc=$root/usr/share/doc/vorn-terrain
package() { find "$work/package" -maxdepth 1 -name '*.deb'; }
pages=(doc/*.md)  # the pages that the README links

# Makes WORK_DIR/NAME/installed and WORK_DIR/NAME/built anew, each holding a copy of the
# example icon, and sets `scratch` to WORK_DIR/NAME.
#   example_folders NAME
example_folders() {
  scratch=$work/$1
  rm -rf "$scratch"
  for side in installed built; do
    mkdir -p "$scratch/$side"
    cp examples/hill.ico "$scratch/$side/"
  done
}

case $step in
make)
  rm -rf "$work" && mkdir -p "$work"
  (cd "$build" && cpack -G DEB -B "$work/package" > "$work/cpack.log" 2>&1)
  if [ -z "$(package)" ] || ! dpkg -x "$(package)" "$root"; then
    cat "$work/cpack.log" >&2
    echo "package-test: cpack made no .deb that unpacks" >&2
    exit 1
  fi
  echo "package-test: $(basename "$(package)")"
  ;;

fields)
  # The maintainer is a placeholder address until the project has one of its own.
  expected_fields="Package: vorn-terrain
Version: 1.0.0
Architecture: amd64
Maintainer: vorn-terrain developers <vorn-terrain@example.org>
Section: graphics"
  fields=$(dpkg-deb -f "$(package)" Package Version Architecture Maintainer Section)
  diff <(echo "$expected_fields") <(echo "$fields") >&2
  ;;

files)
  files=$(cd "$root" && find . -type f | LC_ALL=C sort)
  expected_files=$(printf './usr/%s\n' bin/vorn-terrain bin/vorn-terrain-gltf \
    libexec/vorn-terrain/vorn-terrain-gltf-live \
    share/doc/vorn-terrain/README.md "${pages[@]/#/share/doc/vorn-terrain/}" \
    share/doc/vorn-terrain/changelog.gz share/doc/vorn-terrain/copyright \
    share/doc/vorn-terrain/doc/hill-page.png share/doc/vorn-terrain/doc/hill.png \
    share/doc/vorn-terrain/doc/hill-simplified.png \
    share/doc/vorn-terrain/doc/plateau-normal-texture.png \
    share/doc/vorn-terrain/examples/hill.ico \
    share/man/man1/vorn-terrain-gltf.1.gz share/man/man1/vorn-terrain.1.gz | LC_ALL=C sort)
  diff <(echo "$expected_files") <(echo "$files") >&2
  ;;

documentation)
  # Each file of the documentation is its source's bytes; the manual page and the changelog
  # compressed as Debian wants them, with gzip -9n (no name, no time stamp).
  status=0
  while read -r installed source; do
    if [[ $installed == *.gz ]]; then
      cmp "$root/$installed" <(gzip -9n -c "$source") >&2 || status=1
    else
      cmp "$root/$installed" "$source" >&2 || status=1
    fi
  done << END
usr/share/doc/vorn-terrain/copyright LICENSE
usr/share/doc/vorn-terrain/README.md README.md
usr/share/doc/vorn-terrain/changelog.gz doc/changelog
usr/share/doc/vorn-terrain/doc/hill-page.png doc/hill-page.png
usr/share/doc/vorn-terrain/doc/hill.png doc/hill.png
usr/share/doc/vorn-terrain/doc/hill-simplified.png doc/hill-simplified.png
usr/share/doc/vorn-terrain/doc/plateau-normal-texture.png doc/plateau-normal-texture.png
usr/share/doc/vorn-terrain/examples/hill.ico examples/hill.ico
usr/share/man/man1/vorn-terrain.1.gz doc/vorn-terrain.1
usr/share/man/man1/vorn-terrain-gltf.1.gz doc/vorn-terrain-gltf.1
$(for page in "${pages[@]}"; do echo "usr/share/doc/vorn-terrain/$page $page"; done)
END
  exit $status
  ;;

readme_names)
  # What the installed README links to (the file, without its #part) and the icons it converts
  # lie beside it.
  status=0
  while read -r name; do
    [ -e "$doc/$name" ] || { echo "package-test: the installed README names $name" >&2; status=1; }
  done < <(grep -oE '\]\([^)]+\)|examples/[A-Za-z0-9_]+\.(ico|cur)' "$doc/README.md" |
    sed -E 's/^\]\((.*)\)$/\1/' | grep -vE '^([a-z]+://|#)' | sed 's/#.*//' | LC_ALL=C sort -u)
  # Every link of the installed README and of its pages leads to a file and heading.
  cmake -DDIR="$doc" -P tests/doc_links_check.cmake >&2 || status=1
  exit $status
  ;;

lintian)
  # lintian reports no error and no warning (stripped executable, compressed manual page,
  # copyright file, changelog and the Maintainer field among them). Its notes of information
  # level are not shown here; see doc/packages.md.
  lintian_output=$(lintian --fail-on error,warning "$(package)")
  status=$?
  echo "package-test: lintian: ${lintian_output:-no error, no warning}"
  exit $status
  ;;

installed_tool)
  # The installed executable and the built one on the example, each in a folder of its own.
  example_folders installed_tool
  status=0
  (cd "$scratch/installed" && "$root/usr/bin/vorn-terrain" hill.ico < /dev/null > "$scratch/installed.out") ||
    status=$?
  (cd "$scratch/built" && "$build/vorn-terrain" hill.ico < /dev/null > "$scratch/built.out")
  echo "package-test: the installed executable ended with status $status"
  [ "$status" = 0 ] &&
    [ "$(ls "$scratch/installed" | tr '\n' ' ')" = "hill.ico hill_0.mtl hill_0.obj hill_1.mtl hill_1.obj " ] &&
    diff -r "$scratch/built" "$scratch/installed" >&2 &&
    cmp -s "$scratch/built.out" "$scratch/installed.out" &&
    grep -q '^mtllib hill_0.mtl$' "$scratch/installed/hill_0.obj"
  ;;

installed_converter)
  # The installed converter and the built one on the example's first geometry file, each with
  # the preview page, which carries the viewer compiled into the converter.
  example_folders installed_converter
  for side in installed built; do
    (cd "$scratch/$side" && "$build/vorn-terrain" hill.ico < /dev/null > /dev/null)
  done
  status=0
  (cd "$scratch/installed" && "$root/usr/bin/vorn-terrain-gltf" --html hill_0.obj) || status=$?
  (cd "$scratch/built" && "$build/vorn-terrain-gltf" --html hill_0.obj)
  echo "package-test: the installed converter ended with status $status"
  [ "$status" = 0 ] && [ -s "$scratch/installed/hill_0.glb" ] &&
    cmp -s "$scratch/built/hill_0.glb" "$scratch/installed/hill_0.glb" &&
    cmp -s "$scratch/built/hill_0.html" "$scratch/installed/hill_0.html" &&
    grep -q '<title>hill_0.glb (loading)</title>' "$scratch/installed/hill_0.html"
  ;;

installed_live)
  # The installed converter's --watch runs the installed live program.
  bash tests/live_start_check.sh "$root/usr/bin/vorn-terrain-gltf"
  ;;

*)
  echo "package-test: no step $step" >&2
  exit 2
  ;;
esac
