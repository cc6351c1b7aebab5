// The viewer's script, bundled and minified from viewer/ at build time and compiled in, so that
// the converter writes pages with no data file beside it.
#pragma once

#include <cstddef>

// The script's bytes (UTF-8, no "</script" or "<!--" in them); viewer_bundle_size is 0 in a
// build without the viewer.
extern const unsigned char viewer_bundle[];
extern const size_t viewer_bundle_size;

// The script and style directives of the policy of a page that holds the script inline, as
// "script-src ...; style-src ...; ..." (ASCII): they allow the script and the viewer's style
// sheet by their hashes. Empty in a build without the viewer.
extern const unsigned char viewer_policy[];
extern const size_t viewer_policy_size;
