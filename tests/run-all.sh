#!/usr/bin/env bash
# Builds the tool and runs every test: the normal build, then the same suite under
# AddressSanitizer and UndefinedBehaviorSanitizer, then a minute of the fuzzer. Installs what
# the machine lacks.
set -euo pipefail
cd "$(dirname "$0")/.."

# Debian packages the build and the tests need beyond the compiler, CMake and GoogleTest.
packages=(libgtest-dev icoutils libtinyobjloader-dev mandoc groff-base clang libclang-rt-14-dev
          dpkg-dev g++-mingw-w64-x86-64 wine64 libtinygltf-dev nlohmann-json3-dev blender
          python3-numpy)
# Node.js and npm run the glTF validator: Debian's, unless the machine has its own.
command -v node >/dev/null && command -v npm >/dev/null || packages+=(nodejs npm)
missing=()
for package in "${packages[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The glTF validator that the tests run, at the version its lock file pins.
npm ci --prefix tests/gltf --no-audit --no-fund

jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"
bash tests/package-test.sh build

# The Windows executable, cross-built, and its tests under Wine against the build above.
cmake -S . -B build-windows -DCMAKE_BUILD_TYPE=Release -DVORN_BUILD_TESTS=OFF \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
cmake --build build-windows -j "$jobs"
bash tests/windows-test.sh build build-windows

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DVORN_SANITIZE=ON
cmake --build build-sanitize -j "$jobs"
# Every report ends the process that makes it. Address and leak reports also go to files, of the
# tool run by the end-to-end tests too, since a test need not look at every status of the runs
# it makes: any file there fails the build.
reports="$PWD/build-sanitize/sanitizer-reports"
rm -rf "$reports" && mkdir -p "$reports"
status=0
ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=1:log_path="$reports/asan" \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:abort_on_error=1 \
  ctest --test-dir build-sanitize --output-on-failure -j "$jobs" || status=$?
if [ -n "$(ls -A "$reports")" ]; then
  cat "$reports"/*
  echo "sanitizer reports in $reports"
  status=1
fi
[ "$status" -eq 0 ]

bash fuzz/run-fuzzer.sh 60
