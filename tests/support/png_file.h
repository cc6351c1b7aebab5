// Writes pictures as PNG streams, the input that ordinary icon makers take.
#pragma once

#include "icon_builder.h"

#include <cstdint>
#include <vector>

// A complete PNG stream of a `width` x `height` picture, 8-bit RGBA. `pixels` holds bgra()
// words, top row of the picture first: PNG order, the reverse of a bitmap's stored rows.
// The image data is deflated in stored (uncompressed) blocks: valid, only not smaller.
Bytes png_file(int width, int height, const std::vector<uint32_t>& pixels);
