// The live page's script, bundled and minified from viewer/ at build time and compiled in.
#pragma once

#include <cstddef>

// The script's bytes (UTF-8); live_bundle_size is 0 in a build without the viewer.
extern const unsigned char live_bundle[];
extern const size_t live_bundle_size;
