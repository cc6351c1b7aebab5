#include "unfilled_binary.h"

#include "srgb.h"

#include <algorithm>
#include <cstring>

namespace {

// The bytes of a block, which go to `put` when it is full: small enough to stay in the cache
// between its filling and its writing.
constexpr size_t BLOCK_BYTES = size_t(256) << 10;

// A block of bytes on their way to `put`; `ok` turns false once put has failed.
struct Block {
    std::vector<unsigned char> bytes;
    const std::function<bool(const unsigned char*, size_t)>* put = nullptr;
    bool ok = true;
};

// Hands the bytes of `block` up to `end` to its put; returns the block's start.
unsigned char* flush(Block* block, unsigned char* end)
{
    unsigned char* const start = block->bytes.data();
    if (block->ok && end != start) block->ok = (*block->put)(start, size_t(end - start));
    return start;
}

// Where the next bytes of a block go, and its end: a value of its own in each loop that fills
// the block, so that the bytes it writes are not taken to change it.
struct Cursor {
    Block* block;
    unsigned char* at;
    unsigned char* end;
};

// A cursor at the start of `block`.
Cursor start_cursor(Block* block)
{
    return Cursor{block, block->bytes.data(), block->bytes.data() + block->bytes.size()};
}

// Makes room for `count` bytes at the cursor, flushing the block when it has not that much
// left. Precondition: count is at most the block's size. Inline: it runs for every value.
inline void make_room(Cursor* cursor, size_t count)
{
    if (size_t(cursor->end - cursor->at) < count) cursor->at = flush(cursor->block, cursor->at);
}

// Appends the `count` bytes at `data`. Precondition: count is at most the block's size.
inline void put_bytes(Cursor* cursor, const void* data, size_t count)
{
    make_room(cursor, count);
    std::memcpy(cursor->at, data, count);
    cursor->at += count;
}

// Appends `count` zero bytes.
void put_zeros(Cursor* cursor, uint64_t count)
{
    static const unsigned char zeros[64] = {};
    for (; count > 0; count -= std::min<uint64_t>(count, sizeof zeros))
        put_bytes(cursor, zeros, size_t(std::min<uint64_t>(count, sizeof zeros)));
}

// Calls visit(vertex, column, row) for each used vertex of the grid room, in vertex order.
template <typename Visit>
void visit_used_samples(const UnfilledBinary& binary, Visit visit)
{
    const TerrainRoom& room = *binary.room;
    const uint32_t* number = binary.numbers.numbers.data();
    uint32_t vertex = 0;
    for (uint32_t n = 0; n < room.rows; ++n)
        for (uint32_t j = 0; j < room.columns; ++j, ++vertex)
            if (number[vertex] != NOT_WRITTEN) visit(vertex, j, n);
}

// The most values of SIZE bytes that the block of `cursor` holds: at least 1.
template <size_t SIZE>
uint32_t values_per_block(const Cursor& cursor)
{
    return uint32_t(std::max<size_t>(1, cursor.block->bytes.size() / SIZE));
}

// Puts value(vertex, j, n, floats), SIZE bytes of floats, for each used vertex of the grid
// room, in vertex order. Every vertex's value is made, and the cursor moves on past the used
// ones': which vertices a picture's transparent pixels leave unused follows no pattern that a
// branch could learn. Room is made once for a run of a row's values, which are then written
// through a pointer of the loop's own, held in a register: the bytes written through the
// cursor could be taken to change it. Precondition: value may be asked for any vertex.
template <size_t SIZE, typename Value>
void put_used_values(const UnfilledBinary& binary, Cursor* cursor, Value value)
{
    const TerrainRoom& room = *binary.room;
    const uint32_t* number = binary.numbers.numbers.data();
    const uint32_t run = values_per_block<SIZE>(*cursor);
    uint32_t vertex = 0;
    for (uint32_t n = 0; n < room.rows; ++n) {
        for (uint32_t first = 0; first < room.columns; first += run) {
            const uint32_t end = std::min(room.columns, first + run);
            make_room(cursor, size_t(end - first) * SIZE);
            unsigned char* at = cursor->at;
            for (uint32_t j = first; j < end; ++j, ++vertex) {
                float floats[SIZE / 4];
                value(vertex, j, n, floats);
                std::memcpy(at, floats, SIZE);
                at += number[vertex] != NOT_WRITTEN ? SIZE : 0;
            }
            cursor->at = at;
        }
    }
}

// The normals of the used vertices, as build_model's NORMAL stream holds them.
void put_normals(const UnfilledBinary& binary, Cursor* cursor)
{
    const Terrain& terrain = *binary.terrain;
    const TerrainRoom& room = *binary.room;
    if (!binary.by_rows) {
        visit_used_samples(binary, [&](uint32_t vertex, uint32_t, uint32_t) {
            float xyz[3];
            vertex_normal(terrain, *binary.normals, room, vertex, xyz);
            put_bytes(cursor, xyz, sizeof xyz);
        });
        return;
    }
    NormalRows rows;
    start_normal_rows(terrain, *binary.normals, room, &rows);
    const float* row = nullptr;
    put_used_values<12>(binary, cursor, [&](uint32_t, uint32_t j, uint32_t n, float* xyz) {
        if (j == 0) row = normal_row(&rows, n);
        std::memcpy(xyz, row + 3 * size_t(j), 12);
    });
}

// The linear colours of the used vertices, as build_model's COLOR_0 stream holds them.
void put_colours(const UnfilledBinary& binary, Cursor* cursor)
{
    const Terrain& terrain = *binary.terrain;
    const TerrainRoom& room = *binary.room;
    const float* const linear = linear_byte_values().data();
    put_used_values<12>(binary, cursor, [&](uint32_t vertex, uint32_t, uint32_t, float* rgb) {
        linear_colour(terrain, room.first_colour + vertex, linear, rgb);
    });
}

// The indices of the full mesh as Index values, as visit_grid_triangles gives the triangles.
// A square's two triangles are written whether it has them or not, and the cursor moves on
// past those it has: the squares' halves, as a picture's transparent pixels leave them, follow
// no pattern that a branch on them could learn.
template <typename Index>
void put_indices(const UnfilledBinary& binary, Cursor* cursor)
{
    const Terrain& terrain = *binary.terrain;
    const TerrainRoom& room = *binary.room;
    const uint32_t* const number = binary.numbers.numbers.data();
    const uint32_t columns = room.columns;
    const uint8_t* square = terrain.squares.data() + room.first_square;
    // Per halves byte, its triangles' corners as square_triangles gives them, and their count.
    uint8_t triangles[256][4][3] = {};
    int counts[256] = {};
    for (int halves = 1; halves < 256; ++halves)
        counts[halves] = square_triangles(uint8_t(halves), terrain.clockwise, triangles[halves]);
    constexpr size_t SQUARE_BYTES = 6 * sizeof(Index);
    // The most a square puts: four triangles. Room is made once for a run of a row's squares,
    // as put_used_values makes it for values.
    constexpr size_t MOST_SQUARE_BYTES = 12 * sizeof(Index);
    const uint32_t run = values_per_block<MOST_SQUARE_BYTES>(*cursor);
    for (uint32_t n = 1; n < room.rows; ++n) {
        for (uint32_t first = 1; first < columns; first += run) {
            const uint32_t end = std::min(columns, first + run);
            make_room(cursor, size_t(end - first) * MOST_SQUARE_BYTES);
            unsigned char* at = cursor->at;
            for (uint32_t j = first; j < end; ++j, ++square) {
                const uint8_t halves = *square;
                const uint8_t(*const corners)[3] = triangles[halves];
                const Index at_corner[4] = {
                    Index(number[n * columns + j]), Index(number[n * columns + j - 1]),
                    Index(number[(n - 1) * columns + j]),
                    Index(number[(n - 1) * columns + j - 1])};
                if (counts[halves] > 2) {
                    // Halves of both diagonals, which a geometry file may give.
                    for (int t = 0; t < counts[halves]; ++t) {
                        const Index triangle[3] = {at_corner[corners[t][0]],
                                                   at_corner[corners[t][1]],
                                                   at_corner[corners[t][2]]};
                        std::memcpy(at, triangle, sizeof triangle);
                        at += sizeof triangle;
                    }
                    continue;
                }
                const Index values[6] = {
                    at_corner[corners[0][0]], at_corner[corners[0][1]], at_corner[corners[0][2]],
                    at_corner[corners[1][0]], at_corner[corners[1][1]], at_corner[corners[1][2]]};
                std::memcpy(at, values, SQUARE_BYTES);
                at += 3 * sizeof(Index) * size_t(counts[halves]);
            }
            cursor->at = at;
        }
    }
}

// The bytes of `part` of `binary`.
void put_part(const UnfilledBinary& binary, const UnfilledPart& part, Cursor* out)
{
    // A copy the loops below can keep in registers.
    Cursor local = *out;
    Cursor* const cursor = &local;
    const Terrain& terrain = *binary.terrain;
    const TerrainRoom& room = *binary.room;
    const float* const x = terrain.column_x.data() + room.first_column;
    const float* const z = terrain.row_z.data() + room.first_row;
    const float* const s = terrain.column_s.data() + room.first_column;
    const float* const t = terrain.row_t.data() + room.first_row;
    const float* const heights = terrain.heights.data() + room.first_sample;
    switch (part.stream) {
    case UnfilledStream::POSITION:
        put_used_values<12>(binary, cursor,
                            [&](uint32_t vertex, uint32_t j, uint32_t n, float* xyz) {
                                xyz[0] = x[j], xyz[1] = heights[vertex], xyz[2] = z[n];
                            });
        break;
    case UnfilledStream::NORMAL:
        put_normals(binary, cursor);
        break;
    case UnfilledStream::COLOR:
        put_colours(binary, cursor);
        break;
    case UnfilledStream::TEXCOORD:
        put_used_values<8>(binary, cursor, [&](uint32_t, uint32_t j, uint32_t n, float* st) {
            st[0] = s[j], st[1] = t[n];
        });
        break;
    case UnfilledStream::INDICES:
        if (binary.index_type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE)
            put_indices<uint8_t>(binary, cursor);
        else if (binary.index_type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT)
            put_indices<uint16_t>(binary, cursor);
        else
            put_indices<uint32_t>(binary, cursor);
        break;
    }
    *out = local;
}

}  // namespace

bool put_unfilled_binary(const UnfilledBinary& binary,
                         const std::function<bool(const unsigned char*, size_t)>& put)
{
    Block block;
    // At least the most that one value or square puts at once.
    block.bytes.resize(
        size_t(std::max<uint64_t>(std::min<uint64_t>(binary.length, BLOCK_BYTES), 64)));
    block.put = &put;
    Cursor cursor = start_cursor(&block);
    uint64_t at = 0;
    for (const UnfilledPart& part : binary.parts) {
        put_zeros(&cursor, part.offset - at);
        put_part(binary, part, &cursor);
        at = part.offset + part.length;
    }
    put_zeros(&cursor, binary.length - at);
    flush(&block, cursor.at);
    return block.ok;
}

void fill_unfilled_binary(tinygltf::Model* model, UnfilledBinary* binary)
{
    if (!binary->in_use) return;
    std::vector<unsigned char>& data = model->buffers[0].data;
    data.clear();
    data.reserve(size_t(binary->length));
    put_unfilled_binary(*binary, [&data](const unsigned char* bytes, size_t count) {
        data.insert(data.end(), bytes, bytes + count);
        return true;
    });
    binary->in_use = false;
}
