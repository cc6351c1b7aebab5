// A terrain simplified room by room within a height error, the rooms stitched where they meet:
// the grids, their shared sides and the simplifier put together.
#pragma once

#include "problem.h"
#include "room_stitching.h"
#include "terrain.h"

#include <cstdint>
#include <string>
#include <vector>

struct SimplifiedRooms {
    std::vector<RoomShape> shapes;                 // per room of the terrain
    std::vector<std::vector<uint32_t>> triangles;  // per room, three room-local vertex numbers
                                                   // each; none for a room without triangles
};

// Simplifies every room of `terrain`, read from the geometry file `name`, so that its surface
// stays within `max_error` (>= 0) of every sample's height. Returns false with `problem` set,
// at the room's o line, when a room that has triangles is no grid of samples.
bool simplify_rooms(const Terrain& terrain, double max_error, const std::string& name,
                    SimplifiedRooms* rooms, Problem* problem);
