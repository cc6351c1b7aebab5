// One record per directory entry of an icon or cursor file.
#pragma once

#include <cstdint>

struct ImageEntry {
    uint16_t width;        // pixels, 1 to 256 (a directory byte of 0 means 256)
    uint16_t height;       // pixels, 1 to 256
    int32_t pixel_offset;  // bitmap: first byte of the pixel array; otherwise the image data
    int32_t mask_offset;   // bitmap: pixel_offset + width*height*4 (wrapping); otherwise 0
    uint8_t viable;        // 1: a 32-bit bitmap whose whole pixel array lies inside the file
    int32_t origin_x;      // terrain origin in pixels: cursor hotspot, or width / 2 for an icon
    int32_t origin_y;      // cursor hotspot, or height / 2 for an icon
};
