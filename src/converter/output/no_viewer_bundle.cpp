// The viewer of a build without Node.js and npm: none, and so no --html.
#include "viewer_bundle.h"

const unsigned char viewer_bundle[] = {0};
const size_t viewer_bundle_size = 0;
const unsigned char viewer_policy[] = {0};
const size_t viewer_policy_size = 0;
