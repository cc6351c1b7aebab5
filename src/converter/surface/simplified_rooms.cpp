#include "simplified_rooms.h"

#include "height_simplifier.h"
#include "parallel_jobs.h"
#include "room_grid.h"

#include <algorithm>

namespace {

// Threads that simplify rooms at once, each holding one room's working arrays at a time.
constexpr int ROOM_THREADS = 8;

// Threads that scan a room's large triangles at once, when it is the only room to simplify.
constexpr int SCAN_THREADS = 4;

}  // namespace

bool simplify_rooms(const Terrain& terrain, double max_error, const std::string& name,
                    SimplifiedRooms* rooms, Problem* problem)
{
    // First every room's grid. A grid room's field is a view of its arrays in the terrain;
    // another room's grid is held for the second pass: such rooms are a small part of the
    // terrain they come from.
    const size_t count = terrain.rooms.size();
    rooms->shapes.assign(count, RoomShape{});
    rooms->triangles.assign(count, {});
    std::vector<HeightGrid> grids(count);
    std::vector<GridSquares> squares(count);
    std::vector<HeightField> fields(count);
    std::string what;
    for (size_t k = 0; k < count; ++k) {
        const TerrainRoom& room = terrain.rooms[k];
        if (!room_field(terrain, room, &fields[k], &grids[k], &squares[k], &what)) {
            if (room.corner_count == 0) continue;  // it shows nothing and meets no room
            return fail(problem, name, room.line, room.name + " cannot be simplified: " + what);
        }
        rooms->shapes[k] = RoomShape{fields[k].columns, fields[k].rows};
    }

    // The outline corners along the sides of each room that shares one, which the rooms it
    // meets there keep; then every room, each on its own, the largest first so that the
    // threads end together.
    const std::vector<RoomSides> sides = find_room_sides(terrain, rooms->shapes);
    std::vector<std::vector<uint8_t>> corners(count);
    run_jobs(count, ROOM_THREADS, [&](size_t k) {
        const SideKind* const kinds = sides[k].kinds;
        if (std::find(kinds, kinds + 4, SideKind::shared) != kinds + 4)
            corners[k] = side_bytes(rooms->shapes[k], outline_corners(fields[k]));
    });
    std::vector<uint32_t> order;
    for (uint32_t k = 0; k < count; ++k)
        if (terrain.rooms[k].corner_count != 0) order.push_back(k);
    std::stable_sort(order.begin(), order.end(), [&fields](uint32_t a, uint32_t b) {
        return fields[a].samples > fields[b].samples;
    });
    const int scan_threads = order.size() == 1 ? SCAN_THREADS : 1;
    run_jobs(order.size(), ROOM_THREADS, [&](size_t i) {
        const uint32_t k = order[i];
        rooms->triangles[k] = simplify_room(fields[k],
                                            room_keep_bytes(sides, rooms->shapes, corners, k),
                                            max_error, scan_threads);
        grids[k] = HeightGrid{};
        squares[k] = GridSquares{};
    });
    return true;
}
