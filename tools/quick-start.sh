#!/usr/bin/env bash
# The quick start's first command: from a checkout on Debian 12 to a terrain one can look at.
# Installs the Debian packages that both programs need and that are missing (so it runs as root
# when one is missing), builds vorn-terrain and vorn-terrain-gltf in build/, converts
# examples/hill.ico in one step to .glb files and, when the converter can write the preview
# page, .html files, and ends by naming the files it wrote, how to open them and how to convert
# one's own picture.
#   bash tools/quick-start.sh        (sudo bash tools/quick-start.sh when not root)
# The plain `cmake -S . -B build` needs none of these packages; it leaves the converter out.
set -euo pipefail
cd "$(dirname "$0")/.."
say() { echo "quick-start: $*"; }

# Each package with what shows it installed: a program on PATH or a header. A program that came
# from elsewhere (Node.js and npm from another source, say) counts too, so that apt is not asked
# to replace it.
packages=(
  "g++ program g++"
  "make program make"
  "cmake program cmake"
  "libtinygltf-dev header /usr/include/tiny_gltf.h"
  "nlohmann-json3-dev header /usr/include/nlohmann/json.hpp"
  "libstb-dev header /usr/include/stb/stb_image.h"
  "libcpp-httplib-dev header /usr/include/httplib.h"
  "pkg-config program pkg-config"
  "libmeshoptimizer-dev header /usr/include/meshoptimizer.h"
  "zlib1g-dev header /usr/include/zlib.h"
  "nodejs program node"
  "npm program npm"
)
missing=()
for entry in "${packages[@]}"; do
  read -r package kind what <<< "$entry"
  if [ "$kind" = program ]; then
    command -v "$what" > /dev/null || missing+=("$package")
  else
    [ -e "$what" ] || missing+=("$package")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    say "missing ${missing[*]}; run as root to install them: sudo bash tools/quick-start.sh" >&2
    exit 1
  fi
  say "installing ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" \
    > /dev/null
fi

say "building vorn-terrain and vorn-terrain-gltf in build/"
cmake -S . -B build > /dev/null
cmake --build build -j "$(nproc)" > /dev/null
if [ ! -x build/vorn-terrain-gltf ]; then
  say "build/vorn-terrain-gltf was not built; see the configure output of cmake -S . -B build" >&2
  exit 1
fi

say "converting examples/hill.ico in one step"
cd examples
rm -f hill_[0-9]*.obj hill_[0-9]*.mtl hill_[0-9]*.glb hill_[0-9]*.html
# The preview page comes with a converter that lists --html in its help.
html=()
if ../build/vorn-terrain-gltf --help | grep -q -- '--html'; then html=(--html); fi
../build/vorn-terrain-gltf "${html[@]}" --max-error=1 hill.ico

written=(hill_0.glb hill_1.glb)
[ ${#html[@]} -eq 0 ] || written+=(hill_0.html hill_1.html)
for name in "${written[@]}"; do
  [ -s "$name" ] || { say "examples/$name was not written" >&2; exit 1; }
done
# What was written, one line a kind, each with how to open it.
say "wrote examples/hill_0.glb, examples/hill_1.glb: binary glTF with every pixel's colour;"
say "  open it in Blender (File > Import > glTF 2.0; see README.md), Godot or a glTF viewer"
if [ ${#html[@]} -gt 0 ]; then
  say "wrote examples/hill_0.html, examples/hill_1.html: open one in a web browser"
fi
say "your own picture (.ico, .cur or .png, its alpha the height):"
say "  build/vorn-terrain-gltf ${html[*]}${html:+ }--max-error=1 PICTURE.png"
