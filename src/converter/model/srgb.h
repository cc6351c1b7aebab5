// The standard sRGB transfer function: a pixel's colour bytes are sRGB, glTF's vertex colours
// are linear.
#pragma once

#include "terrain.h"

#include <array>

// The linear value of the sRGB value `encoded`. Precondition: 0 <= encoded <= 1.
float srgb_to_linear(float encoded);

// The linear value of each colour byte of a terrain: srgb_to_linear(byte_colour_value(b)).
const std::array<float, 256>& linear_byte_values();

// Sets rgb to the linear red, green and blue of colour `colour` of `terrain`, its bytes' values
// looked up in `linear`, linear_byte_values(). Inline: it runs for every vertex.
inline void linear_colour(const Terrain& terrain, uint64_t colour, const float* linear,
                          float* rgb)
{
    if (terrain.colour_values.empty()) {
        const uint8_t* const bytes = &terrain.colour_bytes[3 * colour];
        rgb[0] = linear[bytes[0]], rgb[1] = linear[bytes[1]], rgb[2] = linear[bytes[2]];
        return;
    }
    for (int channel = 0; channel < 3; ++channel)
        rgb[channel] = srgb_to_linear(colour_value(terrain, colour, channel));
}
