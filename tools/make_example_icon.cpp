// Writes examples/hill.ico: a 32 x 32 and a 16 x 16 image of a hill with a transparent pond.
//   make_example_icon OUTPUT.ico
#include "icon_builder.h"

#include <cmath>
#include <cstdio>
#include <exception>

namespace {

// A round hill whose height is the alpha byte, coloured from grass to rock to snow, with a
// pond of alpha 0 on its southern slope.
std::vector<uint32_t> hill_pixels(int size)
{
    std::vector<uint32_t> pixels;
    const double centre = (size - 1) / 2.0;
    for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column) {
            const double dx = (column - centre) / size, dy = (row - centre) / size;
            const double height = std::exp(-(dx * dx + dy * dy) * 9.0);
            const double pond_x = (column - size * 0.3) / size, pond_y = (row - size * 0.3) / size;
            if (pond_x * pond_x + pond_y * pond_y < 0.012) {
                pixels.push_back(bgra(200, 120, 40, 0));
                continue;
            }
            const uint8_t alpha = uint8_t(1 + std::lround(height * 254));
            uint8_t red = 60, green = 150, blue = 50;                               // grass
            if (height > 0.6) red = 120, green = 110, blue = 100;                   // rock
            if (height > 0.9) red = 245, green = 245, blue = 250;                   // snow
            pixels.push_back(bgra(blue, green, red, alpha));
        }
    }
    return pixels;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_example_icon OUTPUT.ico\n");
        return 2;
    }
    try {
        write_file(argv[1], icon_file(1, {icon_bitmap(32, 32, hill_pixels(32)),
                                          icon_bitmap(16, 16, hill_pixels(16))}));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
