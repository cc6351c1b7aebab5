#include "room_texture.h"

#include <cmath>

namespace {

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

const unsigned char* room_colour_texels(const Terrain& terrain, const TerrainRoom& room,
                                       std::vector<unsigned char>* held)
{
    // A Kd value is the byte / 255, written with six decimals: rounding gives the byte back.
    // Colours held as bytes are the texels themselves, which spares a copy of 3 bytes a sample.
    static const bool direct = bytes_are_texels();
    if (terrain.colour_values.empty() && direct)
        return terrain.colour_bytes.data() + 3 * room.first_colour;
    held->resize(3 * size_t(room.vertex_count));
    for (size_t k = 0; k < held->size(); ++k)
        (*held)[k] = (unsigned char)std::lround(
            colour_value(terrain, room.first_colour + k / 3, int(k % 3)) * 255.0f);
    return held->data();
}
