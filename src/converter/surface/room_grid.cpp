#include "room_grid.h"

#include "grid_triangulation.h"

#include <algorithm>
#include <array>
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

// How far a vertex may lie from its place on a grid of `spacing`, where the room's largest x
// or z is `magnitude`: a part of the spacing, since the places are written with six decimals,
// and a few roundings of a float as large as `magnitude`, since far from the origin a float
// holds a place less exactly than that (the spacing, taken from two such floats, carries their
// roundings too).
double place_tolerance(double magnitude, double spacing)
{
    return PLACE_TOLERANCE * std::fabs(spacing) + 8 * magnitude * FLT_EPSILON;
}

// Sets `columns` and `rows` to the grid that the vertices of `room` lie on, or returns false
// with `what` set when they lie on none.
bool find_room_grid(const Terrain& terrain, const TerrainRoom& room, uint32_t* grid_columns,
                    uint32_t* grid_rows, std::string* what)
{
    const uint32_t count = room.vertex_count;
    // The x, y, z of vertex k.
    const auto at = [&terrain, &room](uint32_t k) {
        std::array<float, 3> xyz;
        room_position(terrain, room, k, xyz.data());
        return xyz;
    };
    uint32_t columns = 1;
    while (columns < count && at(columns)[2] == at(0)[2]) ++columns;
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
    const std::array<float, 3> first = at(0);
    const double x0 = first[0], z0 = first[2];
    // From the ends of the first row: a spacing that is no float (a picture's 512 / 1100, say)
    // is then off by a rounding error once, not once per column.
    const double spacing = (double(at(columns - 1)[0]) - x0) / double(columns - 1);
    const double row_z = at(columns)[2];
    // The largest x and z of the grid, along its first row and its first column.
    double magnitude = 0;
    for (uint32_t j = 0; j < columns; ++j)
        magnitude = std::max(magnitude, std::fabs(double(at(j)[0])));
    for (uint32_t n = 0; n < rows; ++n)
        magnitude = std::max(magnitude, std::fabs(double(at(n * columns)[2])));
    const double tolerance = place_tolerance(magnitude, spacing);
    if (spacing == 0 || !on_place(float(row_z), z0 + spacing, tolerance)) {
        *what = "its rows lie " + std::to_string(row_z - z0) + " apart, its columns " +
                std::to_string(spacing);
        return false;
    }
    // The first vertex off the grid, or count.
    uint32_t off_grid = count;
    const bool grid_room = room.columns == columns;
    if (grid_room) {
        // A grid room's x follow its column and its z its row: its first row and its first
        // column tell.
        for (uint32_t j = 0; j < columns && off_grid == count; ++j)
            if (!on_place(at(j)[0], x0 + j * spacing, tolerance)) off_grid = j;
        for (uint32_t n = 0; n < rows && n * columns < off_grid; ++n)
            if (!on_place(at(n * columns)[2], z0 + n * spacing, tolerance)) off_grid = n * columns;
    } else {
        for (uint32_t k = 0; k < count && off_grid == count; ++k) {
            const double j = k % columns, n = k / columns;
            const std::array<float, 3> place = at(k);
            if (!on_place(place[0], x0 + j * spacing, tolerance) ||
                !on_place(place[2], z0 + n * spacing, tolerance))
                off_grid = k;
        }
    }
    if (off_grid != count) {
        *what = "its vertex " + std::to_string(off_grid + 1) + " lies off the grid of its first " +
                "vertices";
        return false;
    }
    *grid_columns = columns;
    *grid_rows = rows;
    return true;
}

}  // namespace

bool room_height_grid(const Terrain& terrain, const TerrainRoom& room, HeightGrid* grid,
                      std::string* what)
{
    GridSquares squares;
    if (!room_squares(terrain, room, grid, &squares, what)) return false;
    if (!squares.halves.empty()) room_triangles(terrain, room, &grid->triangles);
    return true;
}

bool room_squares(const Terrain& terrain, const TerrainRoom& room, HeightGrid* grid,
                  GridSquares* squares, std::string* what)
{
    uint32_t columns = 0, rows = 0;
    if (!find_room_grid(terrain, room, &columns, &rows, what)) return false;
    const uint32_t count = room.vertex_count;
    const auto at = [&terrain, &room](uint32_t k) {
        std::array<float, 3> xyz;
        room_position(terrain, room, k, xyz.data());
        return xyz;
    };
    grid->columns = columns;
    grid->rows = rows;
    const bool grid_room = room.columns == columns;
    if (grid_room) {
        const float* const heights = terrain.heights.data() + room.first_sample;
        grid->heights.assign(heights, heights + count);
    } else {
        grid->heights.resize(count);
        for (uint32_t k = 0; k < count; ++k) grid->heights[k] = at(k)[1];
    }
    grid->triangles.clear();
    if (room.columns == columns) {
        // A grid room's squares are known. The tool's triangles run counter-clockwise seen from
        // above (+y, with z down the page), which is clockwise in (j, n).
        const uint8_t* const halves = terrain.squares.data() + room.first_square;
        squares->halves.assign(halves, halves + size_t(columns - 1) * (rows - 1));
        squares->clockwise = !terrain.clockwise;
        if (std::none_of(squares->halves.begin(), squares->halves.end(),
                         [](uint8_t bits) { return bits != 0; }))
            squares->halves.clear();
        if (squares->halves.empty() || (columns <= max_grid_side && rows <= max_grid_side))
            return true;
    }
    room_triangles(terrain, room, &grid->triangles);
    if (!grid_squares(*grid, squares)) {
        *what = "its triangles are not halves of its grid's squares, each once and wound alike";
        return false;
    }
    grid->triangles = std::vector<uint32_t>();
    return true;
}

bool room_field(const Terrain& terrain, const TerrainRoom& room, HeightField* field,
                HeightGrid* grid, GridSquares* squares, std::string* what)
{
    uint32_t columns = 0, rows = 0;
    if (!find_room_grid(terrain, room, &columns, &rows, what)) return false;
    if (room.columns == columns && columns <= max_grid_side && rows <= max_grid_side) {
        // A grid room's heights and squares, where they lie; the tool's triangles run
        // counter-clockwise seen from above (+y, with z down the page), which is clockwise in
        // (j, n).
        *field = HeightField{};
        field->columns = columns;
        field->rows = rows;
        field->samples = size_t(columns) * rows;
        field->heights = terrain.heights.data() + room.first_sample;
        const uint8_t* const halves = terrain.squares.data() + room.first_square;
        if (std::any_of(halves, halves + size_t(columns - 1) * (rows - 1),
                        [](uint8_t bits) { return bits != 0; }))
            field->halves = halves;
        field->clockwise = !terrain.clockwise;
        return true;
    }
    if (!room_squares(terrain, room, grid, squares, what)) return false;
    *field = height_field(*grid, *squares);
    return true;
}
