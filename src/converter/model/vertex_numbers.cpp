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
    numbers.numbers.assign(room.vertex_count, 0);
    uint32_t* const used = numbers.numbers.data();
    // Per halves byte, the corners cc, cp, pc, pp (bits 0 to 3) that its triangles use.
    uint32_t corners_used[256] = {};
    for (int halves = 1; halves < 256; ++halves) {
        uint8_t triangles[4][3];
        const int count = square_triangles(uint8_t(halves), terrain.clockwise, triangles);
        for (int t = 0; t < count; ++t)
            for (const uint8_t corner : triangles[t]) corners_used[halves] |= 1u << corner;
    }
    // Each square marks its corners, without a branch: the squares of a picture's transparent
    // pixels follow no pattern.
    const uint8_t* square = terrain.squares.data() + room.first_square;
    const uint32_t columns = room.columns;
    for (uint32_t n = 1; n < room.rows; ++n) {
        uint32_t* const current = used + size_t(n) * columns;
        uint32_t* const previous = current - columns;
        for (uint32_t j = 1; j < columns; ++j, ++square) {
            const uint32_t corners = corners_used[*square];
            current[j] |= corners & 1;
            current[j - 1] |= corners >> 1 & 1;
            previous[j] |= corners >> 2 & 1;
            previous[j - 1] |= corners >> 3 & 1;
        }
    }
    uint32_t next = 0;
    for (uint32_t& value : numbers.numbers) {
        const uint32_t mark = value;
        value = mark != 0 ? next : NOT_WRITTEN;
        next += mark;
    }
    numbers.used = next;
    return numbers;
}

uint32_t sparse_number_of(const VertexNumbers& numbers, uint32_t vertex)
{
    return uint32_t(std::lower_bound(numbers.numbers.begin(), numbers.numbers.end(), vertex) -
                    numbers.numbers.begin());
}
