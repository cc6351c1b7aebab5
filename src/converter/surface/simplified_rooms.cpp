#include "simplified_rooms.h"

#include "height_simplifier.h"
#include "room_grid.h"

bool simplify_rooms(const Terrain& terrain, double max_error, const std::string& name,
                    SimplifiedRooms* rooms, Problem* problem)
{
    // First every room's grid and outline corners, which its neighbours keep. The grids are
    // held for the second pass: they are a small part of the terrain they come from.
    const size_t count = terrain.rooms.size();
    rooms->shapes.assign(count, RoomShape{});
    rooms->triangles.assign(count, {});
    std::vector<std::vector<uint8_t>> corners(count);
    std::vector<HeightGrid> grids(count);
    std::vector<GridSquares> squares(count);
    std::string what;
    for (size_t k = 0; k < count; ++k) {
        const TerrainRoom& room = terrain.rooms[k];
        if (!room_squares(terrain, room, &grids[k], &squares[k], &what)) {
            if (room.corner_count == 0) continue;  // it shows nothing and meets no room
            return fail(problem, name, room.line, room.name + " cannot be simplified: " + what);
        }
        rooms->shapes[k] = RoomShape{grids[k].columns, grids[k].rows};
        corners[k] = outline_corners(grids[k], squares[k]);
    }

    const std::vector<RoomSides> sides = find_room_sides(terrain, rooms->shapes);
    for (size_t k = 0; k < count; ++k) {
        if (terrain.rooms[k].corner_count == 0) continue;
        rooms->triangles[k] = simplify_room(
            grids[k], squares[k], room_keep_bytes(sides, rooms->shapes, corners, uint32_t(k)),
            max_error);
        grids[k] = HeightGrid{};
        squares[k] = GridSquares{};
    }
    return true;
}
