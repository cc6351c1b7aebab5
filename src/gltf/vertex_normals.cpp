/*
 * Computes a unit normal for each vertex, shared by all vertices at exactly the same place, even
 * when they belong to different rooms. Triangle cross products are first summed per vertex, left
 * unnormalised so that larger triangles weigh more. The vertices are then sorted by place, and
 * each run of equal places pools its sums and gets the one normalised result, so that room borders
 * shade without a crease.
 */
#include "vertex_normals.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// Adds twice the area-weighted normal of every triangle of `terrain` to its corners' sums.
void add_face_normals(const Terrain& terrain, std::vector<double>* sums)
{
    const float* const positions = terrain.positions.data();
    for (const TerrainRoom& room : terrain.rooms) {
        const uint32_t* const corners = terrain.corners.data() + room.first_corner;
        for (uint64_t k = 0; k < room.corner_count; k += 3) {
            // Corners count from their room's first vertex, while positions and sums are indexed
            // over the whole terrain.
            const uint64_t a = room.first_vertex + corners[k];
            const uint64_t b = room.first_vertex + corners[k + 1];
            const uint64_t c = room.first_vertex + corners[k + 2];
            double u[3], v[3];
            for (int axis = 0; axis < 3; ++axis) {
                u[axis] = double(positions[3 * b + axis]) - positions[3 * a + axis];
                v[axis] = double(positions[3 * c + axis]) - positions[3 * a + axis];
            }
            // glTF's front face runs counter-clockwise: u x v points out of it.
            const double normal[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                                      u[0] * v[1] - u[1] * v[0]};
            // With a = (0, 0, 0), b = (0, 0, 1) and c = (1, 0, 0) this adds (0, 1, 0), whose
            // length 1 is twice the area.
            for (const uint64_t vertex : {a, b, c})
                for (int axis = 0; axis < 3; ++axis) (*sums)[3 * vertex + axis] += normal[axis];
        }
    }
}

}  // namespace

std::vector<float> vertex_normals(const Terrain& terrain)
{
    const uint64_t count = terrain.positions.size() / 3;
    std::vector<double> sums(3 * count, 0.0);
    add_face_normals(terrain, &sums);

    // The vertices in order of their places, so that those at one place stand together.
    std::vector<uint64_t> order(count);
    std::iota(order.begin(), order.end(), uint64_t(0));
    const float* const positions = terrain.positions.data();
    const auto place_before = [positions](uint64_t a, uint64_t b) {
        return std::lexicographical_compare(positions + 3 * a, positions + 3 * a + 3,
                                            positions + 3 * b, positions + 3 * b + 3);
    };
    std::sort(order.begin(), order.end(), place_before);

    std::vector<float> normals(3 * count);
    for (uint64_t first = 0; first < count;) {
        // After the sort no later vertex comes before an earlier one, so "not before" means the
        // same place; 0 and -0 compare equal.
        uint64_t end = first + 1;
        while (end < count && !place_before(order[first], order[end])) ++end;
        double total[3] = {0, 0, 0};
        for (uint64_t k = first; k < end; ++k)
            for (int axis = 0; axis < 3; ++axis) total[axis] += sums[3 * order[k] + axis];
        const double length = std::sqrt(total[0] * total[0] + total[1] * total[1] +
                                        total[2] * total[2]);
        // Straight up is kept when the sum is zero, as for a vertex that no triangle uses, which
        // also avoids dividing by zero.
        float normal[3] = {0.0f, 1.0f, 0.0f};
        if (length > 0)
            for (int axis = 0; axis < 3; ++axis) normal[axis] = float(total[axis] / length);
        for (uint64_t k = first; k < end; ++k)
            std::copy(normal, normal + 3, &normals[3 * order[k]]);
        first = end;
    }
    return normals;
}
