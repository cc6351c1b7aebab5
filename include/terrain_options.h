// What the command line sets: the shape of the terrain and the kind of output.
#pragma once

#include <cstdint>

struct TerrainOptions {
    int32_t scale = 16;       // multiplier of the horizontal vertex positions
    int32_t rooms = 1;        // rooms per side; below 1 means no room at all
    int16_t texture_s = 128;  // texture S value times 16
    int16_t texture_t = 128;  // texture T value times 16
    uint8_t clockwise = 0;    // not 0: triangles are wound clockwise seen from above
};

// The output mode is a small unsigned value. The driver tests the bit of value 2 first, then
// the bit of value 1; a value with neither bit is the display-list mode.
using OutputMode = unsigned;
inline constexpr OutputMode MODE_DISPLAY_LIST = 0;
inline constexpr OutputMode MODE_WAVEFRONT = 1;
inline constexpr OutputMode MODE_N64_SOURCE = 2;
// Set while an output name of the current image was typed at a prompt.
inline constexpr OutputMode NAME_TYPED = 0x80;

// The second comment line of both output files of the Wavefront mode.
inline constexpr char CREDIT_LINE[] = "# c/o vorn-terrain (see README.md in its repository)\n";
