#include "room_texture.h"

#include <stb_image_write.h>

#include <cmath>

namespace {

// The encoder counts its bytes in int: a picture this size leaves it room to spare.
constexpr uint64_t LARGEST_PICTURE = uint64_t(1) << 28;

// Appends the `size` bytes at `data` to the std::vector<unsigned char> at `context`.
void append_bytes(void* context, void* data, int size)
{
    auto* const out = static_cast<std::vector<unsigned char>*>(context);
    const auto* const bytes = static_cast<const unsigned char*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

// The texel byte of the colour byte b: the Kd value b / 255 is written with six decimals, and
// rounding gives the byte back.
unsigned char texel_of_byte(uint8_t b)
{
    return (unsigned char)std::lround(byte_colour_value(b) * 255.0f);
}

// True when every colour byte is its own texel byte, so that a room's colour bytes are its
// texels as they lie.
bool bytes_are_texels()
{
    for (int b = 0; b < 256; ++b)
        if (texel_of_byte(uint8_t(b)) != b) return false;
    return true;
}

}  // namespace

bool room_texture(const Terrain& terrain, const TerrainRoom& room, uint32_t columns,
                  uint32_t rows, std::vector<unsigned char>* png)
{
    if (3 * uint64_t(columns) * rows > LARGEST_PICTURE) return false;
    // A Kd value is the byte / 255, written with six decimals: rounding gives the byte back.
    // Colours held as bytes are the texels themselves, which spares a copy of 3 bytes a sample.
    static const bool direct = bytes_are_texels();
    if (terrain.colour_values.empty() && direct)
        return encode_rgb_png(terrain.colour_bytes.data() + 3 * room.first_colour, columns, rows,
                              png);
    std::vector<unsigned char> texels(3 * size_t(room.vertex_count));
    for (size_t k = 0; k < texels.size(); ++k)
        texels[k] = (unsigned char)std::lround(
            colour_value(terrain, room.first_colour + k / 3, int(k % 3)) * 255.0f);
    return encode_rgb_png(texels.data(), columns, rows, png);
}

bool encode_rgb_png(const unsigned char* texels, uint32_t columns, uint32_t rows,
                    std::vector<unsigned char>* png)
{
    if (3 * uint64_t(columns) * rows > LARGEST_PICTURE) return false;
    png->clear();
    // The encoder's defaults try all five row filters on every row and search its matches
    // hard; on these pictures the Sub filter alone and the lightest search give files within
    // a few per cent of that in two thirds of the time (a 256 x 256 room: 3.9 ms instead of
    // 5.7), which was a tenth of the simplified conversion's extra time.
    stbi_write_force_png_filter = 1;
    stbi_write_png_compression_level = 5;
    return stbi_write_png_to_func(append_bytes, png, int(columns), int(rows), 3, texels,
                                  int(3 * columns)) != 0;
}
