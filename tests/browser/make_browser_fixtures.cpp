// Writes the icons that the browser tests convert and show, and what their pictures must show:
//   make_browser_fixtures DIRECTORY
// gives DIRECTORY/holes.ico, clockwise.ico and rooms.ico (one 256 x 256 picture, flat, in four
// colours, with square holes; three names, so that each conversion has files of its own) and
// DIRECTORY/holes.json: the colour of known parts, the holes and the room edges at /R4, in
// pixels (column, row of the picture as stored: row 0 is its bottom row); ramp.ico and
// ramp.json, a picture whose every pixel has an alpha of its own and the alpha of known
// pixels (column, row from the top-left, as an image editor counts them); pyramid.ico, four
// slopes in one grey; and the two terrains of the lighting check (see lighting_pictures.h):
// plateau.ico and map.ico, the hills.
#include "icon_builder.h"
#include "lighting_pictures.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int SIZE = 256;
constexpr uint8_t HEIGHT = 200;  // alpha: flat ground, so that its shading is the colour itself
constexpr int HOLE = 20;         // side of a square hole, in pixels

struct Colour {
    uint8_t red, green, blue;
};

// The four quadrants' colours: columns below SIZE / 2 first, rows below SIZE / 2 first.
constexpr Colour QUADRANTS[2][2] = {{{200, 60, 40}, {40, 90, 200}},
                                    {{60, 170, 70}, {230, 200, 60}}};

// The lower-left corners of the holes, inside rooms and clear of their edges at /R4 (every 64
// pixels) and of the quadrants' borders.
constexpr int HOLES[][2] = {{20, 20}, {150, 30}, {90, 170}, {200, 200}};

bool in_hole(int column, int row)
{
    for (const auto& hole : HOLES)
        if (column >= hole[0] && column < hole[0] + HOLE && row >= hole[1] && row < hole[1] + HOLE)
            return true;
    return false;
}

const Colour& colour_at(int column, int row)
{
    return QUADRANTS[column >= SIZE / 2][row >= SIZE / 2];
}

std::vector<uint32_t> picture()
{
    std::vector<uint32_t> pixels;
    for (int row = 0; row < SIZE; ++row)
        for (int column = 0; column < SIZE; ++column) {
            const Colour& c = colour_at(column, row);
            pixels.push_back(bgra(c.blue, c.green, c.red, in_hole(column, row) ? 0 : HEIGHT));
        }
    return pixels;
}

// The expectations as JSON: parts in the middle of each quadrant's rooms, away from holes.
std::string expectations()
{
    std::string parts, holes;
    for (int column = 32; column < SIZE; column += 64)
        for (int row = 32; row < SIZE; row += 64) {
            if (in_hole(column, row)) continue;
            const Colour& c = colour_at(column, row);
            parts += std::string(parts.empty() ? "" : ",\n    ") + "{\"column\": " +
                     std::to_string(column) + ", \"row\": " + std::to_string(row) +
                     ", \"colour\": [" + std::to_string(c.red) + ", " + std::to_string(c.green) +
                     ", " + std::to_string(c.blue) + "]}";
        }
    for (const auto& hole : HOLES)
        holes += std::string(holes.empty() ? "" : ", ") + "{\"column\": " +
                 std::to_string(hole[0] + HOLE / 2) + ", \"row\": " +
                 std::to_string(hole[1] + HOLE / 2) + "}";
    return "{\n  \"size\": " + std::to_string(SIZE) + ",\n  \"height\": " + std::to_string(HEIGHT) +
           ",\n  \"parts\": [\n    " + parts + "\n  ],\n  \"holes\": [" + holes +
           "],\n  \"room_edges\": [64, 128, 192]\n}\n";
}

// The ramp: RAMP_WIDTH x RAMP_HEIGHT, not square, so that a column read as a row shows, in one
// grey, its alpha rising along the columns and down the rows by steps of their own, so that
// each pixel's alpha names it.
constexpr int RAMP_WIDTH = 24;
constexpr int RAMP_HEIGHT = 16;

// The ramp's alpha at `column` and `row`, counted from the picture's top-left pixel.
uint8_t ramp_alpha(int column, int row)
{
    return uint8_t(40 + 3 * column + 6 * row);
}

// The ramp's pixels, first stored row (the picture's bottom row) first.
std::vector<uint32_t> ramp()
{
    std::vector<uint32_t> pixels;
    for (int stored = 0; stored < RAMP_HEIGHT; ++stored)
        for (int column = 0; column < RAMP_WIDTH; ++column)
            pixels.push_back(bgra(150, 150, 150, ramp_alpha(column, RAMP_HEIGHT - 1 - stored)));
    return pixels;
}

// Known pixels of the ramp as JSON, counted from its top-left pixel: corners and inside.
std::string ramp_expectations()
{
    const int known[][2] = {{0, 0}, {23, 0}, {0, 15}, {23, 15},
                            {5, 3}, {17, 11}, {11, 7}, {2, 13}};
    std::string samples;
    for (const auto& pixel : known)
        samples += std::string(samples.empty() ? "" : ",\n    ") + "{\"column\": " +
                   std::to_string(pixel[0]) + ", \"row\": " + std::to_string(pixel[1]) +
                   ", \"alpha\": " + std::to_string(ramp_alpha(pixel[0], pixel[1])) + "}";
    return "{\n  \"width\": " + std::to_string(RAMP_WIDTH) + ",\n  \"height\": " +
           std::to_string(RAMP_HEIGHT) + ",\n  \"samples\": [\n    " + samples + "\n  ]\n}\n";
}

// The pyramid: PYRAMID_SIZE square, in one grey, its four faces sloping down from the middle
// pixel, so that the side the light comes from shows.
constexpr int PYRAMID_SIZE = 33;

std::vector<uint32_t> pyramid()
{
    std::vector<uint32_t> pixels;
    const int middle = PYRAMID_SIZE / 2;
    for (int row = 0; row < PYRAMID_SIZE; ++row)
        for (int column = 0; column < PYRAMID_SIZE; ++column) {
            const int from_middle = std::max(std::abs(column - middle), std::abs(row - middle));
            pixels.push_back(bgra(150, 150, 150, uint8_t(220 - 5 * from_middle)));
        }
    return pixels;
}

// Writes `text` to `path`.
void write_text(const std::string& path, const std::string& text)
{
    std::ofstream file(path);
    file << text;
    if (!file.flush()) throw std::runtime_error("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_browser_fixtures DIRECTORY\n");
        return 2;
    }
    try {
        const std::string directory = argv[1];
        const Bytes icon = icon_file(1, {icon_bitmap(SIZE, SIZE, picture())});
        for (const char* name : {"holes.ico", "clockwise.ico", "rooms.ico"})
            write_file(directory + "/" + name, icon);
        write_text(directory + "/holes.json", expectations());
        write_file(directory + "/ramp.ico",
                   icon_file(1, {icon_bitmap(RAMP_WIDTH, RAMP_HEIGHT, ramp())}));
        write_text(directory + "/ramp.json", ramp_expectations());
        write_file(directory + "/pyramid.ico",
                   icon_file(1, {icon_bitmap(PYRAMID_SIZE, PYRAMID_SIZE, pyramid())}));
        write_file(directory + "/plateau.ico",
                   icon_file(1, {icon_bitmap(SIZE, SIZE, plateau_picture())}));
        write_file(directory + "/map.ico", icon_file(1, {icon_bitmap(SIZE, SIZE, hills_picture())}));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_browser_fixtures: %s\n", error.what());
        return 1;
    }
    return 0;
}
