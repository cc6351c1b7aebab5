#include "vertex_numbers.h"

#include <algorithm>

VertexNumbers number_used_vertices(const uint32_t* corners, uint64_t corner_count,
                                   uint32_t vertex_count)
{
    VertexNumbers numbers;
    // A corner list an eighth of the vertices long or shorter uses few of them.
    numbers.dense = corner_count * 8 > vertex_count;
    if (!numbers.dense) {
        numbers.numbers.assign(corners, corners + corner_count);
        std::sort(numbers.numbers.begin(), numbers.numbers.end());
        numbers.numbers.erase(std::unique(numbers.numbers.begin(), numbers.numbers.end()),
                              numbers.numbers.end());
        numbers.used = uint32_t(numbers.numbers.size());
        return numbers;
    }
    numbers.numbers.assign(vertex_count, NOT_WRITTEN);
    for (uint64_t k = 0; k < corner_count; ++k) numbers.numbers[corners[k]] = 0;
    for (uint32_t& number : numbers.numbers)
        if (number != NOT_WRITTEN) number = numbers.used++;
    // A list of a quarter of the vertices at most, a byte a vertex, spares each of the
    // streams (five of a simplified room) its pass over all of them.
    if (uint64_t(numbers.used) * 4 <= vertex_count) {
        numbers.listed.reserve(numbers.used);
        for (uint32_t vertex = 0; vertex < vertex_count; ++vertex)
            if (numbers.numbers[vertex] != NOT_WRITTEN) numbers.listed.push_back(vertex);
    }
    return numbers;
}

VertexNumbers number_grid_vertices(const Terrain& terrain, const TerrainRoom& room)
{
    // Dense whatever the count: a full mesh of so few triangles that number_used_vertices
    // would list its vertices is rare, and these numbers take less than the record's samples.
    VertexNumbers numbers;
    numbers.numbers.assign(room.vertex_count, NOT_WRITTEN);
    uint32_t* const number = numbers.numbers.data();
    visit_grid_triangles(terrain, room, [number](uint32_t a, uint32_t b, uint32_t c) {
        number[a] = number[b] = number[c] = 0;
    });
    for (uint32_t& value : numbers.numbers)
        if (value != NOT_WRITTEN) value = numbers.used++;
    return numbers;
}

uint32_t sparse_number_of(const VertexNumbers& numbers, uint32_t vertex)
{
    return uint32_t(std::lower_bound(numbers.numbers.begin(), numbers.numbers.end(), vertex) -
                    numbers.numbers.begin());
}
