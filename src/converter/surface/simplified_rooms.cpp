#include "simplified_rooms.h"

#include "height_simplifier.h"
#include "room_grid.h"

#include <algorithm>

namespace {

// Sets `field` to `grid`'s heights and full mesh `squares`, or, where they are the same as a
// grid room's own arrays in `terrain`, to those, and then lets `grid`'s and `squares`' copies go.
void room_field(const Terrain& terrain, const TerrainRoom& room, HeightGrid* grid,
                GridSquares* squares, HeightField* field)
{
    *field = height_field(*grid, *squares);
    if (room.columns != grid->columns || room.rows != grid->rows) return;
    // room_squares took the heights of a grid room from the terrain as they are.
    field->heights = terrain.heights.data() + room.first_sample;
    grid->heights = std::vector<float>();
    const size_t square_count = size_t(grid->columns - 1) * (grid->rows - 1);
    const uint8_t* const own = terrain.squares.data() + room.first_square;
    if (field->halves && std::equal(own, own + square_count, field->halves)) {
        field->halves = own;
        squares->halves = std::vector<uint8_t>();
    }
}

}  // namespace

bool simplify_rooms(const Terrain& terrain, double max_error, const std::string& name,
                    SimplifiedRooms* rooms, Problem* problem)
{
    // First every room's grid and outline corners along its sides, which its neighbours keep. A grid room's
    // field is a view of its arrays in the terrain; another room's grid is held for the second
    // pass: such rooms are a small part of the terrain they come from.
    const size_t count = terrain.rooms.size();
    rooms->shapes.assign(count, RoomShape{});
    rooms->triangles.assign(count, {});
    std::vector<std::vector<uint8_t>> corners(count);
    std::vector<HeightGrid> grids(count);
    std::vector<GridSquares> squares(count);
    std::vector<HeightField> fields(count);
    std::string what;
    for (size_t k = 0; k < count; ++k) {
        const TerrainRoom& room = terrain.rooms[k];
        if (!room_squares(terrain, room, &grids[k], &squares[k], &what)) {
            if (room.corner_count == 0) continue;  // it shows nothing and meets no room
            return fail(problem, name, room.line, room.name + " cannot be simplified: " + what);
        }
        room_field(terrain, room, &grids[k], &squares[k], &fields[k]);
        rooms->shapes[k] = RoomShape{grids[k].columns, grids[k].rows};
        corners[k] = side_bytes(rooms->shapes[k], outline_corners(fields[k]));
    }

    const std::vector<RoomSides> sides = find_room_sides(terrain, rooms->shapes);
    for (size_t k = 0; k < count; ++k) {
        if (terrain.rooms[k].corner_count == 0) continue;
        rooms->triangles[k] = simplify_room(
            fields[k], room_keep_bytes(sides, rooms->shapes, corners, uint32_t(k)), max_error);
        grids[k] = HeightGrid{};
        squares[k] = GridSquares{};
    }
    return true;
}
