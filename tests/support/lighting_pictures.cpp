/*
 * Computes both pictures pixel by pixel from fixed shapes, row by row, with the alpha byte serving
 * as height. Nothing is random, so each call gives the same pixels.
 */
#include "lighting_pictures.h"

#include "icon_builder.h"

#include <algorithm>
#include <cmath>

std::vector<uint32_t> plateau_picture()
{
    constexpr int TOWERS[][2] = {{80, 80}, {150, 100}, {100, 170}};
    std::vector<uint32_t> pixels;
    for (int row = 0; row < LIGHTING_PICTURE_SIZE; ++row)
        for (int column = 0; column < LIGHTING_PICTURE_SIZE; ++column) {
            bool tower = false;
            for (const auto& t : TOWERS)
                tower |= column >= t[0] && column < t[0] + 8 && row >= t[1] && row < t[1] + 8;
            const bool plateau = column >= 48 && column < 208 && row >= 40 && row < 216;
            // The tower test comes first because the towers stand inside the plateau's rectangle
            // and would otherwise be painted as plateau.
            pixels.push_back(tower     ? bgra(180, 180, 180, 250)
                             : plateau ? bgra(0, 128, 255, 80)
                                       : bgra(60, 140, 60, 20));
        }
    return pixels;
}

std::vector<uint32_t> hills_picture()
{
    struct Bump {
        double x, y, radius, height;
    };
    constexpr Bump BUMPS[] = {{60, 70, 40, 90},  {180, 60, 30, 70},  {130, 150, 55, 110},
                              {40, 200, 25, 60}, {210, 200, 35, 80}, {100, 30, 20, -40}};
    std::vector<uint32_t> pixels;
    for (int row = 0; row < LIGHTING_PICTURE_SIZE; ++row)
        for (int column = 0; column < LIGHTING_PICTURE_SIZE; ++column) {
            double height = 40 + 10 * std::sin(column / 23.0) * std::cos(row / 31.0);
            for (const Bump& b : BUMPS) {
                // Distance is measured in radii, so a bump adds its full height at its centre and
                // 1/e of it one radius away: 110 falls to about 40.
                const double dx = (column - b.x) / b.radius, dy = (row - b.y) / b.radius;
                height += b.height * std::exp(-(dx * dx + dy * dy));
            }
            // The bounds keep the height within a byte and above 0; they are long to match what
            // lround returns.
            const int alpha = int(std::clamp(std::lround(height), 1l, 255l));
            const double t = alpha / 255.0;
            const auto mix = [&](double low, double high) {
                return uint8_t(std::lround(low + (high - low) * t));
            };
            pixels.push_back(bgra(mix(50, 240), mix(150, 230), mix(60, 240), uint8_t(alpha)));
        }
    return pixels;
}

