// The standard sRGB transfer function: a pixel's colour bytes are sRGB, glTF's vertex colours
// are linear.
#pragma once

// The linear value of the sRGB value `encoded`. Precondition: 0 <= encoded <= 1.
float srgb_to_linear(float encoded);
