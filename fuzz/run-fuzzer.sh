#!/usr/bin/env bash
# Builds the icon fuzzer with clang++ and runs it for SECONDS (default 60) on the committed
# seeds, then the glTF converter's fuzzer for as long. Any crash, leak, sanitizer report, timeout or excess of memory ends the run with a
# non-zero status and leaves the input that caused it in build-fuzz/artifacts/.
#   bash fuzz/run-fuzzer.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVORN_FUZZ=ON -DVORN_BUILD_TESTS=OFF
cmake --build build-fuzz -j 4

# The committed seeds must be what the generator makes now.
rm -rf build-fuzz/seeds build-fuzz/corpus build-fuzz/artifacts
mkdir -p build-fuzz/seeds build-fuzz/corpus build-fuzz/artifacts
build-fuzz/fuzz/make_fuzz_corpus build-fuzz/seeds
diff -r fuzz/corpus build-fuzz/seeds

# New inputs go to build-fuzz/corpus, never into the committed seeds. 4110 bytes hold the
# options and a whole directory of 255 entries; a viable image then has at most 1024 pixels,
# but either side can reach 256. A run writes at most 100 x 100 rooms (see icon_fuzzer.cpp), which
# takes well under a second even in this build, so 10 s for one input means a hang.
build-fuzz/fuzz/icon_fuzzer -max_len=4110 -max_total_time="$seconds" -timeout=10 \
  -rss_limit_mb=1024 -print_final_stats=1 -artifact_prefix=build-fuzz/artifacts/ \
  build-fuzz/corpus fuzz/corpus

# The glTF converter's reader for as long, on its own hand-made seeds (see gltf_fuzzer.cpp).
rm -rf build-fuzz/gltf-corpus && mkdir -p build-fuzz/gltf-corpus
build-fuzz/fuzz/gltf_fuzzer -max_len=8192 -max_total_time="$seconds" -timeout=10 \
  -rss_limit_mb=1024 -print_final_stats=1 -artifact_prefix=build-fuzz/artifacts/ \
  build-fuzz/gltf-corpus fuzz/gltf_corpus
