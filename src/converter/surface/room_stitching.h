// Where the rooms of a terrain meet. vorn-terrain's neighbouring rooms share their edge samples:
// the same x, y and z on both sides, sample for sample. Simplified on its own, each room would
// keep other vertices along such a side than its neighbour and open cracks; so each room keeps
// there, besides its own, the vertices its neighbour needs whatever the heights (the
// neighbour's outline corners), and both then simplify the side alike. When the room count does
// not divide the image's side, the sampling of neighbouring bands runs askew and their sides do
// not meet: such a side is kept whole, as the full mesh has it.
#pragma once

#include "terrain.h"

#include <cstdint>
#include <vector>

// The grid of a room's samples; columns == 0 when the room is no grid (it then meets no room).
struct RoomShape {
    uint32_t columns = 0;
    uint32_t rows = 0;
};

// The sides of a room, by number.
enum RoomSide : uint8_t { BOTTOM_SIDE, RIGHT_SIDE, TOP_SIDE, LEFT_SIDE };  // row 0, last column,
                                                                             // last row, column 0

enum class SideKind : uint8_t {
    outer,   // on the bounding box of the whole terrain: simplified freely
    shared,  // the same samples as a side of one or more other rooms
    alone,   // neither: kept whole
};

// A side of another room with the same samples, in the same order or `reversed`.
struct SideMatch {
    uint32_t room;
    uint8_t side;
    bool reversed;
};

struct RoomSides {
    SideKind kinds[4] = {SideKind::alone, SideKind::alone, SideKind::alone, SideKind::alone};
    std::vector<SideMatch> matches[4];  // of each shared side
};

// The samples along `side` of a room of `shape`, and the number of the t-th of them (from the
// first column or row up).
uint32_t side_length(RoomShape shape, uint8_t side);
uint64_t side_sample(RoomShape shape, uint8_t side, uint32_t t);

// The sides of every room of `terrain`, whose grids `shapes` gives room by room.
std::vector<RoomSides> find_room_sides(const Terrain& terrain,
                                       const std::vector<RoomShape>& shapes);

// The bytes of `corners` (one per sample of a room of `shape`) along the room's four sides, side
// after side by number, each from its first column or row up: what a neighbour needs of them,
// a few bytes a side sample instead of one a sample.
std::vector<uint8_t> side_bytes(RoomShape shape, const std::vector<uint8_t>& corners);

// The keep bytes of room `room` for simplify_room: on its shared sides the outline corners of
// the rooms it meets there (`side_corners[k]` of room k, as side_bytes gives them), on its sides
// alone 1, elsewhere 0. Precondition: shapes[room].columns != 0 and side_corners[k] is made for
// shapes[k] where that room is a grid.
std::vector<uint8_t> room_keep_bytes(const std::vector<RoomSides>& sides,
                                     const std::vector<RoomShape>& shapes,
                                     const std::vector<std::vector<uint8_t>>& side_corners,
                                     uint32_t room);
