// The converter's surface on terrains written by hand: normals weighted by area where a cliff
// makes them differ, and rooms that stitch where they share a side, whichever way their samples
// run along it, with a neighbour's outline corners kept and "-0" the same place as 0.
#include "hand_terrain.h"
#include "simplified_rooms.h"
#include "surface_checks.h"
#include "vertex_normals.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

// Flat ground up to x = 0, a cliff of 3 to x = 1.
double cliff(double x, double) { return x >= 1 ? 3 : 0; }

TEST(RoomSurface, NormalsOnACliffStepAreWeightedByArea)
{
    // Worked by hand, over the squares from x = -1 to 0 (flat) and from 0 to 1 (the cliff),
    // both cut along the diagonal from (x, z) = (-1, 0) or (0, 0) to the opposite corner. A
    // triangle's normal before its length is taken (the cross product of two of its sides, as
    // long as twice its area) is (0, 1, 0) on the flat and (-3, 1, 0) on the cliff. At (0, 0)
    // one flat and two cliff triangles meet: (-6, 3, 0), so (-2, 1, 0) / sqrt 5; at (0, 1) two
    // flat and one cliff triangle: (-3, 3, 0), so (-1, 1, 0) / sqrt 2. Unit normals summed
    // instead would lean 14 and 23 degrees less.
    const double s5 = std::sqrt(5.0), s2 = std::sqrt(2.0), s10 = std::sqrt(10.0);
    const std::map<std::array<float, 2>, std::array<double, 3>> expected = {
        {{-1, 0}, {0, 1, 0}},          {{-1, 1}, {0, 1, 0}},
        {{0, 0}, {-2 / s5, 1 / s5, 0}}, {{0, 1}, {-1 / s2, 1 / s2, 0}},
        {{1, 0}, {-3 / s10, 1 / s10, 0}}, {{1, 1}, {-3 / s10, 1 / s10, 0}},
    };
    HandRoom flat{-1, 0, 1, 2, 2, {}, false}, step{0, 0, 1, 2, 2, {}, false};
    HandRoom flat_negative_zero = flat, turned_step{1, 1, -1, 2, 2, {}, false};
    flat_negative_zero.negative_zero = true;
    struct Case {
        const char* name;
        std::vector<HandRoom> rooms;
    };
    const Case cases[] = {
        {"one room", {HandRoom{-1, 0, 1, 3, 2, {}, false}}},
        {"two rooms", {flat, step}},
        {"two rooms, the flat one writes -0", {flat_negative_zero, step}},
        {"two rooms, the cliff's turned half round", {flat, turned_step}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Terrain terrain;
        Problem problem;
        ASSERT_TRUE(hand_terrain(c.rooms, cliff, &terrain, &problem)) << problem.what;
        const std::vector<float> normals = vertex_normals(terrain);
        ASSERT_EQ(normals.size(), 3 * terrain.vertex_count);
        for (const TerrainRoom& room : terrain.rooms) {
            for (uint32_t v = 0; v < room.vertex_count; ++v) {
                float at[3];
                room_position(terrain, room, v, at);
                const auto want = expected.find({at[0] + 0.0f, at[2] + 0.0f});
                ASSERT_NE(want, expected.end()) << at[0] << ", " << at[2];
                const float* normal = &normals[3 * (room.first_vertex + v)];
                for (size_t axis = 0; axis < 3; ++axis)
                    EXPECT_NEAR(normal[axis], want->second[axis], 1e-6)
                        << "at x " << at[0] << ", z " << at[2] << ", axis " << axis;
            }
        }
    }
}

// Flat along x = 0, curved away from it: a room beside the side keeps no sample of it for its
// own sake, only those its neighbour needs.
double trough(double x, double) { return 0.25 * x * x; }

// The z of the vertices at x = 0 (where the rooms meet) that `triangles` use, in order.
std::vector<float> side_vertices(const Terrain& terrain, const TerrainRoom& room,
                                 const std::vector<uint32_t>& triangles)
{
    std::map<float, bool> found;
    for (const uint32_t v : triangles) {
        float at[3];
        room_position(terrain, room, v, at);
        if (at[0] == 0) found[at[2] + 0.0f] = true;
    }
    std::vector<float> z;
    for (const auto& entry : found) z.push_back(entry.first);
    return z;
}

// The rooms of `terrain` as one surface, with `triangles` per room (room-local numbers).
Surface union_of(const Terrain& terrain, const std::vector<std::vector<uint32_t>>& triangles)
{
    Surface surface;
    for (size_t k = 0; k < terrain.rooms.size(); ++k) {
        const TerrainRoom& room = terrain.rooms[k];
        for (uint32_t v = 0; v < room.vertex_count; ++v) {
            float at[3];
            room_position(terrain, room, v, at);
            surface.xyz.insert(surface.xyz.end(), {at[0], at[1], at[2]});
        }
        for (const uint32_t v : triangles[k])
            surface.triangles.push_back(uint32_t(room.first_vertex + v));
    }
    return surface;
}

TEST(RoomSurface, RoomsKeepTheirNeighboursCornersOnASharedSide)
{
    // Two rooms of 5 x 5 samples meet along x = 0, z = 0 to 4. The first lies at x <= 0 and
    // runs as x and z do; the second lies at x >= 0, same way, or turned half round so that
    // along the side its samples run from z = 4 down. A notch of missing squares beside the
    // side puts the second room's outline corners on it, which the first must keep as
    // vertices though its own heights there are flat.
    const HandRoom first{-4, 0, 1, 5, 5, {}, false};
    HandRoom first_negative_zero = first;
    first_negative_zero.negative_zero = true;
    // The square beside the side is the second room's column 0 same way, its column 3 turned.
    const HandRoom middle_notch{0, 0, 1, 5, 5, {"####", ".###", ".###", "####"}, false};
    const HandRoom turned_low_end{4, 4, -1, 5, 5, {"###.", "####", "####", "####"}, false};
    const HandRoom turned_high_end{4, 4, -1, 5, 5, {"####", "####", "####", "###."}, false};
    struct Case {
        const char* name;
        std::vector<HandRoom> rooms;
        std::vector<float> first_side, second_side;  // z of each room's vertices on the side
    };
    const Case cases[] = {
        {"a notch in the side's middle", {first, middle_notch}, {0, 1, 3, 4}, {0, 1, 3, 4}},
        // The missing square leaves the side's end at z = 4 unused in the turned room.
        {"turned, the square at z = 4 missing", {first, turned_low_end}, {0, 3, 4}, {0, 3}},
        {"turned, the square at z = 0 missing", {first, turned_high_end}, {0, 1, 4}, {1, 4}},
        {"the first room writes -0", {first_negative_zero, middle_notch}, {0, 1, 3, 4},
         {0, 1, 3, 4}},
        {"turned, the first room writes -0", {first_negative_zero, turned_low_end}, {0, 3, 4},
         {0, 3}},
    };
    for (const Case& c : cases) {
        Terrain terrain;
        Problem problem;
        ASSERT_TRUE(hand_terrain(c.rooms, trough, &terrain, &problem)) << c.name << problem.what;
        std::vector<std::vector<uint32_t>> full(terrain.rooms.size());
        for (size_t k = 0; k < terrain.rooms.size(); ++k)
            room_triangles(terrain, terrain.rooms[k], &full[k]);
        for (const double max_error : {0.0, 1.0}) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(max_error));
            SimplifiedRooms rooms;
            ASSERT_TRUE(simplify_rooms(terrain, max_error, "hand.obj", &rooms, &problem))
                << problem.what;
            EXPECT_EQ(side_vertices(terrain, terrain.rooms[0], rooms.triangles[0]), c.first_side);
            EXPECT_EQ(side_vertices(terrain, terrain.rooms[1], rooms.triangles[1]), c.second_side);
            const Surface whole = union_of(terrain, full);
            const Surface joined = union_of(terrain, rooms.triangles);
            EXPECT_EQ(t_junctions(joined), "");
            EXPECT_EQ(ground_difference(whole, joined), "");
            EXPECT_LE(worst_vertical_error(whole, joined), max_error + 1e-9);
        }
    }
}

}  // namespace
