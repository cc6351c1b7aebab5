// The standard sRGB transfer function: a pixel's colour bytes are sRGB, glTF's vertex colours
// are linear.
#pragma once

#include <array>

// The linear value of the sRGB value `encoded`. Precondition: 0 <= encoded <= 1.
float srgb_to_linear(float encoded);

// The linear value of each colour byte of a terrain: srgb_to_linear(byte_colour_value(b)).
const std::array<float, 256>& linear_byte_values();
