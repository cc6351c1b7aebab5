// Builds icon and cursor files byte by byte, as fixtures for the tests, the example and the
// benchmarks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// The sizes of the file's parts: the header, one directory entry, a bitmap's info header.
constexpr size_t ICON_HEADER_SIZE = 6;
constexpr size_t DIRECTORY_ENTRY_SIZE = 16;
constexpr size_t INFO_HEADER_SIZE = 40;

// One pixel word: blue, green, red and alpha, lowest byte first.
constexpr uint32_t bgra(uint8_t blue, uint8_t green, uint8_t red, uint8_t alpha)
{
    return uint32_t(blue) | uint32_t(green) << 8 | uint32_t(red) << 16 | uint32_t(alpha) << 24;
}

// One directory entry and the image data it points at.
struct BuiltImage {
    uint8_t width_byte;   // 0 means 256
    uint8_t height_byte;
    uint16_t word4;       // icon: colour planes; cursor: hotspot x
    uint16_t word6;       // icon: bits per pixel; cursor: hotspot y
    Bytes data;
};

// A bitmap with a 40-byte info header, `pixels` (width*height words, first stored row first,
// that is the bottom row of the picture) and an all-zero transparency mask.
Bytes bitmap_data(int width, int height, const std::vector<uint32_t>& pixels, int depth = 32);

// The start of a PNG stream: its signature and a few bytes.
Bytes png_data();

BuiltImage icon_bitmap(int width, int height, const std::vector<uint32_t>& pixels,
                       int depth = 32);
BuiltImage cursor_bitmap(int width, int height, const std::vector<uint32_t>& pixels,
                         uint16_t hotspot_x, uint16_t hotspot_y);
BuiltImage png_image(int width, int height);

// `image`, a bitmap made above, with every byte after its pixel array (the transparency mask)
// set to `byte`: a fixture in which reading past the pixels shows.
BuiltImage with_mask_bytes(BuiltImage image, uint8_t byte);

// A whole file: header of `type` (1 icon, 2 cursor), the directory, then each image's data in
// order, right after the directory.
Bytes icon_file(int type, const std::vector<BuiltImage>& images);

// Pixels of a width x height image all of one word.
std::vector<uint32_t> solid_pixels(int width, int height, uint32_t word);

void put_u16(Bytes* bytes, size_t offset, uint16_t value);
void put_u32(Bytes* bytes, size_t offset, uint32_t value);

void write_file(const std::string& path, const Bytes& bytes);
std::string read_file(const std::string& path);
