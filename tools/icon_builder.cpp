/*
 * Serialises icon and cursor files in memory, low byte first, and moves whole files to and from
 * disk. The image makers pair directory fields with a data block, and icon_file then joins such
 * images into one file, computing each entry's offset from the data sizes before it. No state is
 * shared: each image carries its own bytes, so with_mask_bytes can alter one before icon_file lays
 * it out.
 */
#include "icon_builder.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

void append_u16(Bytes* bytes, uint16_t value)
{
    bytes->push_back(uint8_t(value));
    bytes->push_back(uint8_t(value >> 8));
}

void append_u32(Bytes* bytes, uint32_t value)
{
    append_u16(bytes, uint16_t(value));
    append_u16(bytes, uint16_t(value >> 16));
}

// The directory holds a side in one byte, so 256 is stored as 0; with_mask_bytes reverses this.
uint8_t side_byte(int side) { return uint8_t(side == 256 ? 0 : side); }

}  // namespace

// Overwrites bytes already present, unlike append_u16, so offset + 1 must lie inside the vector;
// nothing here checks it.
void put_u16(Bytes* bytes, size_t offset, uint16_t value)
{
    (*bytes)[offset] = uint8_t(value);
    (*bytes)[offset + 1] = uint8_t(value >> 8);
}

void put_u32(Bytes* bytes, size_t offset, uint32_t value)
{
    put_u16(bytes, offset, uint16_t(value));
    put_u16(bytes, offset + 2, uint16_t(value >> 16));
}

// The depth only fills its header field: pixels are stored as four-byte words whatever its value.
Bytes bitmap_data(int width, int height, const std::vector<uint32_t>& pixels, int depth)
{
    if (pixels.size() != size_t(width) * size_t(height))
        throw std::invalid_argument("bitmap_data: pixel count does not match the size");
    Bytes data;
    append_u32(&data, INFO_HEADER_SIZE);
    append_u32(&data, uint32_t(width));
    append_u32(&data, uint32_t(height * 2));  // the colour rows and the mask rows
    append_u16(&data, 1);
    append_u16(&data, uint16_t(depth));
    append_u32(&data, 0);  // no compression
    append_u32(&data, uint32_t(pixels.size() * 4));
    for (int field = 0; field < 4; ++field) append_u32(&data, 0);
    for (uint32_t word : pixels) append_u32(&data, word);
    // Mask rows hold one bit per pixel, rounded up to whole 32-bit units: width 16 gives 4 bytes,
    // width 33 gives 8.
    const size_t mask_row = (size_t(width) + 31) / 32 * 4;
    data.insert(data.end(), mask_row * size_t(height), 0);
    return data;
}

Bytes png_data()
{
    return Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
}

BuiltImage icon_bitmap(int width, int height, const std::vector<uint32_t>& pixels, int depth)
{
    return BuiltImage{side_byte(width), side_byte(height), 1, uint16_t(depth),
                      bitmap_data(width, height, pixels, depth)};
}

BuiltImage cursor_bitmap(int width, int height, const std::vector<uint32_t>& pixels,
                         uint16_t hotspot_x, uint16_t hotspot_y)
{
    return BuiltImage{side_byte(width), side_byte(height), hotspot_x, hotspot_y,
                      bitmap_data(width, height, pixels)};
}

BuiltImage png_image(int width, int height)
{
    return BuiltImage{side_byte(width), side_byte(height), 1, 32, png_data()};
}

BuiltImage with_mask_bytes(BuiltImage image, uint8_t byte)
{
    const size_t width = image.width_byte == 0 ? 256 : image.width_byte;
    const size_t height = image.height_byte == 0 ? 256 : image.height_byte;
    // For a 16 x 16 image this is 40 + 1024 = 1064, and the 64 mask bytes follow. The 16 bytes of
    // png_data fall short of it and throw.
    const size_t pixel_end = INFO_HEADER_SIZE + 4 * width * height;
    if (image.data.size() < pixel_end)
        throw std::invalid_argument("with_mask_bytes: not a 32-bit bitmap of its sides");
    std::fill(image.data.begin() + std::ptrdiff_t(pixel_end), image.data.end(), byte);
    return image;
}

Bytes icon_file(int type, const std::vector<BuiltImage>& images)
{
    Bytes file;
    append_u16(&file, 0);
    append_u16(&file, uint16_t(type));
    append_u16(&file, uint16_t(images.size()));
    // Offsets count from the start of the file. With two images the first data begins at 6 + 2 *
    // 16 = 38; if it is a 32 x 32 bitmap of 4264 bytes, the second begins at 4302.
    size_t data_offset = ICON_HEADER_SIZE + DIRECTORY_ENTRY_SIZE * images.size();
    for (const BuiltImage& image : images) {
        file.push_back(image.width_byte);
        file.push_back(image.height_byte);
        file.push_back(0);  // palette colours
        file.push_back(0);  // reserved
        append_u16(&file, image.word4);
        append_u16(&file, image.word6);
        append_u32(&file, uint32_t(image.data.size()));
        append_u32(&file, uint32_t(data_offset));
        data_offset += image.data.size();
    }
    // Must keep the directory's order, since the offsets were summed in it.
    for (const BuiltImage& image : images) file.insert(file.end(), image.data.begin(), image.data.end());
    return file;
}

std::vector<uint32_t> solid_pixels(int width, int height, uint32_t word)
{
    return std::vector<uint32_t>(size_t(width) * size_t(height), word);
}

void write_file(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // A failed open also leaves the stream in a failed state, so it is reported here too.
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
