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

namespace {

// Sets the `columns` marks at `used` to 1 for the vertices of a sample row that a square of the
// rows above and below it uses, else 0: `above` and `below` hold, for squares 1 to columns - 1
// of those square rows, the corners (bits cc, cp, pc, pp) that their triangles use, 0 for the
// squares beyond the ends (0 and columns) and for a row beyond the room. Without a branch on
// each vertex, so that the loop runs many at once.
void mark_used_row(const uint8_t* above, const uint8_t* below, uint32_t columns, uint8_t* used)
{
    for (uint32_t j = 0; j < columns; ++j)
        used[j] = uint8_t((above[j] | above[j + 1] >> 1 | below[j] >> 2 | below[j + 1] >> 3) & 1);
}

}  // namespace

VertexNumbers number_grid_vertices(const Terrain& terrain, const TerrainRoom& room)
{
    // Dense whatever the count: a full mesh of so few triangles that number_used_vertices
    // would list its vertices is rare, and these numbers take less than the record's samples.
    VertexNumbers numbers;
    numbers.numbers.resize(room.vertex_count);
    // Per halves byte, the corners cc, cp, pc, pp (bits 0 to 3) that its triangles use.
    uint8_t corners_used[256] = {};
    for (int halves = 1; halves < 256; ++halves) {
        uint8_t triangles[4][3];
        const int count = square_triangles(uint8_t(halves), terrain.clockwise, triangles);
        for (int t = 0; t < count; ++t)
            for (const uint8_t corner : triangles[t])
                corners_used[halves] = uint8_t(corners_used[halves] | 1u << corner);
    }
    const uint8_t* square = terrain.squares.data() + room.first_square;
    const uint32_t columns = room.columns;
    // The corners used of the square rows above and below a sample row, square j at j (0 and
    // columns: no square), and the sample row's marks.
    std::vector<uint8_t> above(size_t(columns) + 1), below(size_t(columns) + 1), used(columns);
    uint32_t next = 0;
    for (uint32_t n = 0; n < room.rows; ++n) {
        above.swap(below);
        std::fill(below.begin(), below.end(), uint8_t(0));
        if (n + 1 < room.rows)
            for (uint32_t j = 1; j < columns; ++j, ++square) below[j] = corners_used[*square];
        mark_used_row(above.data(), below.data(), columns, used.data());
        uint32_t* const row = numbers.numbers.data() + size_t(n) * columns;
        // NOT_WRITTEN has every bit set: an unused vertex's mask makes it that.
        for (uint32_t j = 0; j < columns; ++j) {
            row[j] = next | (uint32_t(used[j]) - 1);
            next += used[j];
        }
    }
    numbers.used = next;
    return numbers;
}

uint32_t sparse_number_of(const VertexNumbers& numbers, uint32_t vertex)
{
    return uint32_t(std::lower_bound(numbers.numbers.begin(), numbers.numbers.end(), vertex) -
                    numbers.numbers.begin());
}
