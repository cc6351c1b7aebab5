// The PNG stream of an 8-bit RGB picture, written here with zlib's deflate (or, in a build
// without zlib, by stb_image_write). The stream, chunk by chunk (lengths and CRCs big-endian):
//
//   89 50 4E 47 0D 0A 1A 0A                     signature
//   IHDR  width, height, depth 8, colour type 2 (RGB), deflate, filter method 0, no interlace
//   IDAT  one zlib stream of every row, each row its filter byte then its filtered texels:
//           78 01                               zlib header (deflate, 32 KiB window)
//           strip 0 .. strip k-2                raw deflate, each ended by a sync flush
//           strip k-1                           raw deflate, the final block
//           adler32 of all rows                 combined from the strips' own
//   IEND
//
// The rows are cut into strips of a fixed number of rows that depends on the row's length
// alone, each strip filtered and compressed on its own, so that a large picture's strips are
// compressed in parallel threads and the stream is the same bytes however many threads run.
// Each strip starts with an empty window: a few bytes a strip more than one long stream.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// How the rows are filtered and compressed.
struct PngSettings {
    int filter = 1;          // PNG row filter: 0 none, 1 Sub, 2 Up, 3 Average, 4 Paeth
    int level = 0;           // zlib's compression level, 1 to 9; 0 for one by the picture's
                             // size (see texture_level)
    uint32_t strip_bytes = 1u << 17;  // raw bytes a strip at least (whole rows)
    int threads = 0;         // threads at most; 0 for as many as the machine has
};

// The settings the converter writes its textures with (see png_stream.cpp for the figures).
PngSettings texture_png_settings();

// The compression level of the textures for a picture of `texels` texels: 1 for a small
// picture, whose few strips leave the threads idle, 6 for a large one, whose many strips keep
// them busy, at 6 some 40% smaller than at 1 on smooth terrain.
int texture_level(uint64_t texels);

// Sets out[0 .. 3 * columns * (end - first) - 1] to the texels of rows [first, end).
using TexelRows = std::function<void(uint32_t first, uint32_t end, unsigned char* out)>;

// An RGB picture to encode: red, green and blue bytes per texel, row by row, `columns` a row;
// either held whole at `texels`, or, when `texels` is null, made strip by strip by `rows_of`
// as they are encoded, so that no whole copy is held.
struct RgbPicture {
    const unsigned char* texels;
    uint32_t columns;
    uint32_t rows;
    TexelRows rows_of = nullptr;
};

// Sets (*pngs)[k] to the PNG stream of pictures[k] as `settings` say, the strips of all of them
// deflated by one set of threads. Returns false when a picture is too large to encode (over 2^28
// bytes of texels); throws std::bad_alloc when zlib finds no memory for its state.
// Precondition: every picture's texels point to 3 * columns * rows bytes, or are null and its
// rows_of makes any rows asked of it, and columns and rows are at least 1.
bool encode_rgb_pngs(const std::vector<RgbPicture>& pictures,
                     std::vector<std::vector<unsigned char>>* pngs,
                     const PngSettings& settings = texture_png_settings());

// Sets `png` to the PNG stream of `texels`, red, green and blue bytes per texel, row by row,
// `columns` a row, as `settings` say. Returns false when the picture is too large to encode
// (over 2^28 bytes of texels). Precondition: texels points to 3 * columns * rows bytes;
// columns and rows are at least 1.
bool encode_rgb_png(const unsigned char* texels, uint32_t columns, uint32_t rows,
                    std::vector<unsigned char>* png,
                    const PngSettings& settings = texture_png_settings());
