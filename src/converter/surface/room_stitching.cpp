#include "room_stitching.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

using Point = std::array<float, 3>;

// The x, y and z of `sample` of `room`. Requires sample < that room's vertex count.
Point position_of(const Terrain& terrain, uint32_t room, uint64_t sample)
{
    Point at;
    room_position(terrain, terrain.rooms[room], uint32_t(sample), at.data());
    return at;
}

// A side, found by its length and its two end points, the lower first.
struct SideEntry {
    uint32_t length;
    Point low, high;
    uint32_t room;
    uint8_t side;
};

// The order that brings sides with the same length and ends together.
bool entry_before(const SideEntry& a, const SideEntry& b)
{
    if (a.length != b.length) return a.length < b.length;
    if (a.low != b.low) return a.low < b.low;
    return a.high < b.high;
}

// Whether a and b may hold the same samples: the same length and the same ends.
bool same_ends(const SideEntry& a, const SideEntry& b)
{
    return a.length == b.length && a.low == b.low && a.high == b.high;
}

// True when side `b` of its room holds the samples of side `a`, in the same order or reversed
// (`reversed` says which).
bool same_samples(const Terrain& terrain, const std::vector<RoomShape>& shapes, const SideEntry& a,
                  const SideEntry& b, bool* reversed)
{
    const RoomShape shape_a = shapes[a.room], shape_b = shapes[b.room];
    const uint32_t last = a.length - 1;
    *reversed = position_of(terrain, a.room, side_sample(shape_a, a.side, 0)) !=
                position_of(terrain, b.room, side_sample(shape_b, b.side, 0));
    for (uint32_t t = 0; t <= last; ++t) {
        const uint32_t u = *reversed ? last - t : t;
        if (position_of(terrain, a.room, side_sample(shape_a, a.side, t)) !=
            position_of(terrain, b.room, side_sample(shape_b, b.side, u)))
            return false;
    }
    return true;
}

// The lowest and highest x and z of all of the terrain's vertices.
struct Bounds {
    float low_x = INFINITY, high_x = -INFINITY, low_z = INFINITY, high_z = -INFINITY;
};

Bounds terrain_bounds(const Terrain& terrain)
{
    Bounds bounds;
    for (const TerrainRoom& room : terrain.rooms) {
        if (room.columns != 0 && room.vertex_count != 0) {
            // A grid room's x and z are its columns' and rows': the same bounds as its samples
            // give, a column or row taken where its first sample would have been.
            for (uint32_t j = 0; j < room.columns; ++j) {
                const float x = terrain.column_x[room.first_column + j];
                bounds.low_x = std::min(bounds.low_x, x);
                bounds.high_x = std::max(bounds.high_x, x);
            }
            for (uint32_t n = 0; n < room.rows; ++n) {
                const float z = terrain.row_z[room.first_row + n];
                bounds.low_z = std::min(bounds.low_z, z);
                bounds.high_z = std::max(bounds.high_z, z);
            }
            continue;
        }
        for (uint32_t k = 0; k < room.vertex_count; ++k) {
            float at[3];
            room_position(terrain, room, k, at);
            bounds.low_x = std::min(bounds.low_x, at[0]);
            bounds.high_x = std::max(bounds.high_x, at[0]);
            bounds.low_z = std::min(bounds.low_z, at[2]);
            bounds.high_z = std::max(bounds.high_z, at[2]);
        }
    }
    return bounds;
}

// True when every sample of `side` of `room` lies on one face of the terrain's bounding box.
bool on_bounds(const Terrain& terrain, const std::vector<RoomShape>& shapes, const Bounds& bounds,
               uint32_t room, uint8_t side)
{
    bool low_x = true, high_x = true, low_z = true, high_z = true;
    for (uint32_t t = 0; t < side_length(shapes[room], side); ++t) {
        const Point at = position_of(terrain, room, side_sample(shapes[room], side, t));
        low_x = low_x && at[0] == bounds.low_x;
        high_x = high_x && at[0] == bounds.high_x;
        low_z = low_z && at[2] == bounds.low_z;
        high_z = high_z && at[2] == bounds.high_z;
    }
    return low_x || high_x || low_z || high_z;
}

}  // namespace

uint32_t side_length(RoomShape shape, uint8_t side)
{
    return side == BOTTOM_SIDE || side == TOP_SIDE ? shape.columns : shape.rows;
}

uint64_t side_sample(RoomShape shape, uint8_t side, uint32_t t)
{
    const uint64_t columns = shape.columns;
    switch (side) {
    case BOTTOM_SIDE: return t;
    case TOP_SIDE: return (shape.rows - 1) * columns + t;
    case LEFT_SIDE: return t * columns;
    default: return t * columns + columns - 1;
    }
}

std::vector<RoomSides> find_room_sides(const Terrain& terrain,
                                       const std::vector<RoomShape>& shapes)
{
    std::vector<SideEntry> entries;
    for (uint32_t room = 0; room < shapes.size(); ++room) {
        if (shapes[room].columns == 0) continue;
        for (uint8_t side = 0; side < 4; ++side) {
            const uint32_t length = side_length(shapes[room], side);
            Point low = position_of(terrain, room, side_sample(shapes[room], side, 0));
            Point high = position_of(terrain, room, side_sample(shapes[room], side, length - 1));
            if (high < low) std::swap(low, high);
            entries.push_back(SideEntry{length, low, high, room, side});
        }
    }
    std::sort(entries.begin(), entries.end(), entry_before);

    std::vector<RoomSides> sides(shapes.size());
    // Sides with the same ends are compared pair by pair, a few in a terrain the tool writes.
    // Where more lie on one line (a file may stack rooms), each is kept whole instead, which
    // stitches to any side with its samples, so that the work stays linear in the sides.
    constexpr size_t MOST_SIDES_COMPARED = 8;
    std::vector<std::array<bool, 4>> crowded(shapes.size(), {false, false, false, false});
    for (size_t first = 0; first < entries.size();) {
        size_t end = first + 1;
        while (end < entries.size() && same_ends(entries[first], entries[end])) ++end;
        if (end - first > MOST_SIDES_COMPARED) {
            for (size_t a = first; a < end; ++a) crowded[entries[a].room][entries[a].side] = true;
            first = end;
            continue;
        }
        for (size_t a = first; a < end; ++a) {
            for (size_t b = first; b < end; ++b) {
                bool reversed = false;
                if (entries[a].room == entries[b].room ||
                    !same_samples(terrain, shapes, entries[a], entries[b], &reversed))
                    continue;
                RoomSides& room_sides = sides[entries[a].room];
                room_sides.kinds[entries[a].side] = SideKind::shared;
                room_sides.matches[entries[a].side].push_back(
                    SideMatch{entries[b].room, entries[b].side, reversed});
            }
        }
        first = end;
    }

    const Bounds bounds = terrain_bounds(terrain);
    for (uint32_t room = 0; room < shapes.size(); ++room) {
        if (shapes[room].columns == 0) continue;
        for (uint8_t side = 0; side < 4; ++side)
            if (sides[room].kinds[side] == SideKind::alone && !crowded[room][side] &&
                on_bounds(terrain, shapes, bounds, room, side))
                sides[room].kinds[side] = SideKind::outer;
    }
    return sides;
}

namespace {

// Where side `side` of a room of `shape` begins in its side bytes.
size_t side_offset(RoomShape shape, uint8_t side)
{
    size_t offset = 0;
    for (uint8_t before = 0; before < side; ++before) offset += side_length(shape, before);
    return offset;
}

}  // namespace

std::vector<uint8_t> side_bytes(RoomShape shape, const std::vector<uint8_t>& corners)
{
    std::vector<uint8_t> bytes;
    for (uint8_t side = 0; side < 4; ++side)
        for (uint32_t t = 0; t < side_length(shape, side); ++t)
            bytes.push_back(corners[side_sample(shape, side, t)]);
    return bytes;
}

std::vector<uint8_t> room_keep_bytes(const std::vector<RoomSides>& sides,
                                     const std::vector<RoomShape>& shapes,
                                     const std::vector<std::vector<uint8_t>>& side_corners,
                                     uint32_t room)
{
    const RoomShape shape = shapes[room];
    std::vector<uint8_t> keep(uint64_t(shape.columns) * shape.rows, 0);
    for (uint8_t side = 0; side < 4; ++side) {
        const uint32_t length = side_length(shape, side);
        if (sides[room].kinds[side] == SideKind::alone) {
            for (uint32_t t = 0; t < length; ++t) keep[side_sample(shape, side, t)] = 1;
            continue;
        }
        for (const SideMatch& match : sides[room].matches[side]) {
            const uint8_t* const theirs = side_corners[match.room].data() +
                                          side_offset(shapes[match.room], match.side);
            for (uint32_t t = 0; t < length; ++t) {
                const uint32_t u = match.reversed ? length - 1 - t : t;
                if (theirs[u] != 0)
                    keep[side_sample(shape, side, t)] = 1;
            }
        }
    }
    return keep;
}
