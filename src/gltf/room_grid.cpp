#include "room_grid.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// How far a vertex may lie from its place on the grid, as a part of the spacing: the places
// are written with six decimals.
constexpr double PLACE_TOLERANCE = 1e-4;

// True when `value` is `expected` within `tolerance`.
bool on_place(float value, double expected, double tolerance)
{
    return std::fabs(double(value) - expected) <= tolerance;
}

// How far a vertex of `room` may lie from its place on a grid of `spacing`: a part of the
// spacing, since the places are written with six decimals, and a few roundings of a float as
// large as the room's largest x or z, since far from the origin a float holds a place less
// exactly than that (the spacing, taken from two such floats, carries their roundings too).
double place_tolerance(const float* positions, uint32_t count, double spacing)
{
    double magnitude = 0;
    for (uint32_t k = 0; k < count; ++k)
        magnitude = std::max({magnitude, std::fabs(double(positions[3 * k])),
                              std::fabs(double(positions[3 * k + 2]))});
    return PLACE_TOLERANCE * std::fabs(spacing) + 8 * magnitude * FLT_EPSILON;
}

}  // namespace

bool room_height_grid(const Terrain& terrain, const TerrainRoom& room, HeightGrid* grid,
                      std::string* what)
{
    const uint32_t count = room.vertex_count;
    const float* const positions = terrain.positions.data() + 3 * room.first_vertex;
    uint32_t columns = 1;
    while (columns < count && positions[3 * columns + 2] == positions[2]) ++columns;
    if (count == 0 || count % columns != 0) {
        *what = "its " + std::to_string(count) + " vertices make no whole rows of " +
                std::to_string(columns);
        return false;
    }
    const uint32_t rows = count / columns;
    if (columns < 2 || rows < 2) {
        *what = "its vertices make " + std::to_string(rows) + " rows of " +
                std::to_string(columns) + ", too few for a square";
        return false;
    }
    const double x0 = positions[0], z0 = positions[2];
    // From the ends of the first row: a spacing that is no float (a picture's 512 / 1100,
    // say) is then off by a rounding error once, not once per column.
    const double spacing = (double(positions[3 * (columns - 1)]) - x0) / double(columns - 1);
    const double tolerance = place_tolerance(positions, count, spacing);
    if (spacing == 0 || !on_place(positions[3 * columns + 2], z0 + spacing, tolerance)) {
        *what = "its rows lie " + std::to_string(double(positions[3 * columns + 2]) - z0) +
                " apart, its columns " + std::to_string(spacing);
        return false;
    }
    for (uint32_t k = 0; k < count; ++k) {
        const double j = k % columns, n = k / columns;
        if (!on_place(positions[3 * k], x0 + j * spacing, tolerance) ||
            !on_place(positions[3 * k + 2], z0 + n * spacing, tolerance)) {
            *what = "its vertex " + std::to_string(k + 1) + " lies off the grid of its first " +
                    "vertices";
            return false;
        }
    }

    grid->columns = columns;
    grid->rows = rows;
    grid->heights.resize(count);
    for (uint32_t k = 0; k < count; ++k) grid->heights[k] = positions[3 * k + 1];
    const uint32_t* const corners = terrain.corners.data() + room.first_corner;
    grid->triangles.assign(corners, corners + room.corner_count);
    if (!is_height_grid(*grid)) {
        *what = "its triangles are not halves of its grid's squares, each once and wound alike";
        return false;
    }
    return true;
}
