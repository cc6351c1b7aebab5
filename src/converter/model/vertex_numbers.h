// The numbers of a room's vertices in its streams: the vertices that its triangles use, in
// vertex order. Dense, a number per vertex of the room (NOT_WRITTEN for the others), when many
// are used; else, as a simplified room's few, the used vertices alone in increasing order, a
// vertex's number found by bisection, so that the numbering takes no 4 bytes a sample.
#pragma once

#include "terrain.h"

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr uint32_t NOT_WRITTEN = 0xFFFFFFFFu;

struct VertexNumbers {
    bool dense = true;
    std::vector<uint32_t> numbers;  // dense: per vertex of the room; else the used vertices
    uint32_t used = 0;              // how many vertices are used
    // Dense numbers of few used vertices (a simplified room's) also list them, in increasing
    // order, so that each stream visits them, not every vertex of the room; else empty.
    std::vector<uint32_t> listed;
};

// Numbers the vertices of a room of `vertex_count` vertices that the `corner_count` corners at
// `corners` use. Precondition: every corner is below vertex_count.
VertexNumbers number_used_vertices(const uint32_t* corners, uint64_t corner_count,
                                   uint32_t vertex_count);

// Numbers the vertices of grid room `room` that its full mesh uses, as number_used_vertices
// numbers them from the corners of room_triangles, without a list of the corners.
// Precondition: room.columns != 0.
VertexNumbers number_grid_vertices(const Terrain& terrain, const TerrainRoom& room);

// The number of the used vertex `vertex` of sparse `numbers`, found by bisection. Requires it
// used.
uint32_t sparse_number_of(const VertexNumbers& numbers, uint32_t vertex);

// The number of the used vertex `vertex`. Requires it used. Inline: it runs for every corner.
inline uint32_t number_of(const VertexNumbers& numbers, uint32_t vertex)
{
    return numbers.dense ? numbers.numbers[vertex] : sparse_number_of(numbers, vertex);
}

// Calls visit(vertex, number) for each used vertex, in vertex order.
template <typename Visit>
void visit_used(const VertexNumbers& numbers, Visit visit)
{
    if (!numbers.dense || !numbers.listed.empty()) {
        const std::vector<uint32_t>& used = numbers.dense ? numbers.listed : numbers.numbers;
        for (uint32_t k = 0; k < numbers.used; ++k) visit(used[k], k);
        return;
    }
    for (size_t vertex = 0; vertex < numbers.numbers.size(); ++vertex)
        if (numbers.numbers[vertex] != NOT_WRITTEN)
            visit(uint32_t(vertex), numbers.numbers[vertex]);
}
