#include "vertex_normals.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Adds twice the area-weighted normal of every triangle of `terrain` to its corners' sums.
void add_face_normals(const Terrain& terrain, std::vector<double>* sums)
{
    std::vector<uint32_t> corners;
    for (const TerrainRoom& room : terrain.rooms) {
        room_triangles(terrain, room, &corners);
        for (uint64_t k = 0; k < corners.size(); k += 3) {
            float pa[3], pb[3], pc[3];
            room_position(terrain, room, corners[k], pa);
            room_position(terrain, room, corners[k + 1], pb);
            room_position(terrain, room, corners[k + 2], pc);
            const uint64_t a = room.first_vertex + corners[k];
            const uint64_t b = room.first_vertex + corners[k + 1];
            const uint64_t c = room.first_vertex + corners[k + 2];
            double u[3], v[3];
            for (int axis = 0; axis < 3; ++axis) {
                u[axis] = double(pb[axis]) - pa[axis];
                v[axis] = double(pc[axis]) - pa[axis];
            }
            // glTF's front face runs counter-clockwise: u x v points out of it.
            const double normal[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                                      u[0] * v[1] - u[1] * v[0]};
            for (const uint64_t vertex : {a, b, c})
                for (int axis = 0; axis < 3; ++axis) (*sums)[3 * vertex + axis] += normal[axis];
        }
    }
}

// The bits of one coordinate, -0 as 0, since both are one place.
uint32_t coordinate_bits(float value)
{
    value += 0.0f;
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// A hash of the x, y and z at `place`, alike for -0 and 0.
uint64_t place_hash(const float* place)
{
    uint64_t hash = 0;
    for (int axis = 0; axis < 3; ++axis)
        hash = (hash ^ coordinate_bits(place[axis])) * 0x9E3779B97F4A7C15ull;
    return hash ^ (hash >> 29);
}

// The x, y and z of vertex `vertex` of `terrain`, in the numbering of all rooms' vertices.
// Precondition: vertex < terrain.vertex_count.
std::array<float, 3> place_of(const Terrain& terrain, uint64_t vertex)
{
    const auto after = std::upper_bound(
        terrain.rooms.begin(), terrain.rooms.end(), vertex,
        [](uint64_t v, const TerrainRoom& room) { return v < room.first_vertex; });
    const TerrainRoom& room = *(after - 1);
    std::array<float, 3> place;
    room_position(terrain, room, uint32_t(vertex - room.first_vertex), place.data());
    return place;
}

// Per vertex of `terrain`, the first vertex at the same place.
std::vector<uint64_t> first_at_place(const Terrain& terrain)
{
    const uint64_t count = terrain.vertex_count;
    uint64_t size = 1;
    while (size < 2 * count) size *= 2;
    constexpr uint64_t EMPTY = ~uint64_t(0);
    std::vector<uint64_t> table(size, EMPTY);
    std::vector<uint64_t> first(count);
    uint64_t vertex = 0;
    for (const TerrainRoom& room : terrain.rooms) {
        for (uint32_t k = 0; k < room.vertex_count; ++k, ++vertex) {
            std::array<float, 3> place;
            room_position(terrain, room, k, place.data());
            uint64_t slot = place_hash(place.data()) & (size - 1);
            while (table[slot] != EMPTY && place_of(terrain, table[slot]) != place)
                slot = (slot + 1) & (size - 1);
            if (table[slot] == EMPTY) table[slot] = vertex;
            first[vertex] = table[slot];
        }
    }
    return first;
}

}  // namespace

std::vector<float> vertex_normals(const Terrain& terrain)
{
    const uint64_t count = terrain.vertex_count;
    std::vector<double> sums(3 * count, 0.0);
    add_face_normals(terrain, &sums);

    // The first vertex at each place gathers the sums of all of them, which then share its
    // normal. The places are found in a hash table of vertex numbers, open addressed.
    const std::vector<uint64_t> first = first_at_place(terrain);
    for (uint64_t vertex = 0; vertex < count; ++vertex) {
        if (first[vertex] == vertex) continue;
        for (int axis = 0; axis < 3; ++axis)
            sums[3 * first[vertex] + axis] += sums[3 * vertex + axis];
    }
    std::vector<float> normals(3 * count);
    for (uint64_t vertex = 0; vertex < count; ++vertex) {
        const double* const total = &sums[3 * first[vertex]];
        const double length =
            std::sqrt(total[0] * total[0] + total[1] * total[1] + total[2] * total[2]);
        float* const normal = &normals[3 * vertex];
        if (length > 0) {
            for (int axis = 0; axis < 3; ++axis) normal[axis] = float(total[axis] / length);
        } else {
            normal[0] = 0.0f, normal[1] = 1.0f, normal[2] = 0.0f;
        }
    }
    return normals;
}
