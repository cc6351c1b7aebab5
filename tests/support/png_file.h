// Writes pictures as PNG streams, the input that ordinary icon makers take.
#pragma once

#include "icon_builder.h"

#include <cstdint>
#include <string>
#include <vector>

// A chunk of a PNG stream: its four-letter type and its data.
struct PngChunk {
    std::string type;
    Bytes data;
};

// A complete PNG stream of any kind: IHDR of `width`, `height`, bit `depth` and `colour_type`,
// then the chunks `before_data` (a PLTE or tRNS, say), the image data and IEND. `rows` holds
// the picture's rows as the format stores them (samples big-endian, packed), top row first,
// without their filter bytes; every row has rows.size() / height bytes.
Bytes png_stream(int width, int height, int depth, int colour_type, const Bytes& rows,
                 const std::vector<PngChunk>& before_data = {});

// Appends one chunk to `png`, with its length and CRC.
void put_chunk(Bytes* png, const std::string& type, const Bytes& data);

// A complete PNG stream of a `width` x `height` picture, 8-bit RGBA. `pixels` holds bgra()
// words, top row of the picture first: PNG order, the reverse of a bitmap's stored rows.
// The image data is deflated in stored (uncompressed) blocks: valid, only not smaller.
Bytes png_file(int width, int height, const std::vector<uint32_t>& pixels);
