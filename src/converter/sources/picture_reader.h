// Reads the pictures of an icon (.ico), cursor (.cur) or PNG (.png) file, each as 8-bit RGBA
// with the top row first, or with the reason it cannot become terrain. The icon directory is
// read by the tool's own icon reader; inside an icon, the 32-bit bitmaps (bottom row first,
// blue, green, red and alpha) and PNG images can become terrain, other bitmaps cannot.
#pragma once

#include "problem.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The largest side of a picture, in pixels.
constexpr uint32_t LARGEST_PICTURE_SIDE = 4096;

struct Picture {
    int index = 0;             // position in the icon's directory from 0; 0 for a PNG file
    uint32_t width = 0;        // pixels
    uint32_t height = 0;
    std::vector<uint8_t> rgba;  // red, green, blue, alpha per pixel, top row first
    // The origin of the terrain in pixels: a cursor's hotspot as its directory holds it
    // (counted from the left and from the top, as icon editors count), else width / 2 and
    // height / 2.
    int32_t origin_x = 0;
    int32_t origin_y = 0;
    std::string unusable;  // why it cannot become terrain, "image 2 is ..."; "" when it can
    bool damaged = false;  // unusable because the file is damaged there, not for its kind
};

struct PictureFile {
    bool icon = false;  // an icon or cursor file, whose images are numbered
    std::vector<Picture> pictures;
};

// The most pixels that the images of one file may hold in all: twice the largest picture.
constexpr uint64_t LARGEST_PICTURE_FILE_PIXELS = 2 * uint64_t(LARGEST_PICTURE_SIDE) * LARGEST_PICTURE_SIDE;

// Reads `input`, open for binary reading and seekable, named `name` for messages: a PNG stream
// when it begins with the PNG signature, else an icon or cursor file. Returns false with
// `problem` set when the file cannot be read whole: not an icon, a directory cut short, a
// damaged PNG file, an image of an icon cut short or damaged, or images of more than
// LARGEST_PICTURE_FILE_PIXELS in all. An image with no alpha, or of a kind that is neither a
// bitmap nor PNG, is only marked unusable.
bool read_pictures(FILE* input, const std::string& name, PictureFile* pictures,
                   Problem* problem);

// Opens `path` and reads it as read_pictures does.
bool read_picture_file(const std::string& path, PictureFile* pictures, Problem* problem);
