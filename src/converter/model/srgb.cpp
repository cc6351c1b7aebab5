#include "srgb.h"

#include "terrain.h"

#include <array>
#include <cmath>

namespace {

// The sRGB decoding of `encoded`, from 0 to 1.
double decode(double encoded)
{
    return encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
}

// The linear values of byte/255 for every byte.
std::array<float, 256> byte_table()
{
    std::array<float, 256> table{};
    for (int byte = 0; byte < 256; ++byte) table[size_t(byte)] = float(decode(byte / 255.0));
    return table;
}

}  // namespace

float srgb_to_linear(float encoded)
{
    static const std::array<float, 256> table = byte_table();
    // The format writes byte/255 with six decimals: within 0.5e-6 of the byte's value, so
    // within 1.3e-4 after the multiplication. Such a value is taken as its byte, exactly.
    const float scaled = encoded * 255.0f;
    const float nearest = std::nearbyint(scaled);
    if (std::fabs(scaled - nearest) < 0.001f) return table[size_t(nearest)];
    return float(decode(encoded));
}

const std::array<float, 256>& linear_byte_values()
{
    static const std::array<float, 256> table = [] {
        std::array<float, 256> values{};
        for (int b = 0; b < 256; ++b)
            values[size_t(b)] = srgb_to_linear(byte_colour_value(uint8_t(b)));
        return values;
    }();
    return table;
}
