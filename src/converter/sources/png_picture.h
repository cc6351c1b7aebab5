// Decodes a PNG stream into 8-bit RGBA, top row first. The chunks are walked and their CRCs
// checked first (the decoder below does not check them), so that a damaged stream is told as
// such; pictures with neither an alpha channel nor a tRNS chunk are told apart, since their
// alpha would be a flat 255 and no terrain.
//
//   stream: 8-byte signature 89 50 4E 47 0D 0A 1A 0A, then chunks:
//     0  u32  data length N, big-endian, below 2^31
//     4  4 letters: the chunk type ("IHDR" first, "IDAT" image data, "tRNS", "IEND" last)
//     8  N bytes of data
//   8+N  u32  CRC-32 of the type and the data
//   IHDR data: u32 width, u32 height, u8 bit depth, u8 colour type (0 grey, 2 RGB,
//   3 palette, 4 grey + alpha, 6 RGB + alpha), u8 compression, u8 filter, u8 interlace.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct RgbaPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;  // red, green, blue, alpha per pixel; top row first
};

enum class PngRead {
    decoded,   // `picture` is set
    no_alpha,  // the stream is whole but has no transparency: `what` says which kind it is
    damaged,   // `what` says what is wrong
};

// True when `bytes` (of `size`) begin with the PNG signature.
bool is_png_stream(const uint8_t* bytes, size_t size);

// Decodes the PNG stream in bytes[0 .. size - 1] when it is whole, has an alpha channel or a
// tRNS chunk, and is at most `largest_side` pixels on either side; 16-bit samples are cut to
// 8 bits. Otherwise sets `what` (a phrase such as "the PNG picture is cut short in its IDAT
// chunk") and leaves `picture` as it was. Throws std::bad_alloc when memory runs out, the
// decoder's as any other.
PngRead read_png(const uint8_t* bytes, size_t size, uint32_t largest_side,
                 RgbaPicture* picture, std::string* what);
