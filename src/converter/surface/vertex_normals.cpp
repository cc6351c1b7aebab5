#include "vertex_normals.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

// Adds the normal of the triangle at pa, pb, pc, as long as twice its area, to `sum`. Inline:
// it runs for every triangle.
inline void add_face_normal(const float* pa, const float* pb, const float* pc, double* sum)
{
    double u[3], v[3];
    for (int axis = 0; axis < 3; ++axis) {
        u[axis] = double(pb[axis]) - pa[axis];
        v[axis] = double(pc[axis]) - pa[axis];
    }
    // glTF's front face runs counter-clockwise: u x v points out of it.
    const double normal[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                              u[0] * v[1] - u[1] * v[0]};
    for (int axis = 0; axis < 3; ++axis) sum[axis] += normal[axis];
}

// Sets at[k] to corner k of the square (column, row) of grid room `room`, numbered by its cc
// corner, as room_triangles numbers them, cc, cp, pc, pp, and places[k] to its x, y, z, as
// room_position gives them. Requires 1 <= column < columns and 1 <= row < rows.
void square_corners(const Terrain& terrain, const TerrainRoom& room, uint32_t row,
                    uint32_t column, uint32_t* at, float (*places)[3])
{
    const uint32_t c = room.columns;
    const uint32_t rows[4] = {row, row, row - 1, row - 1};
    const uint32_t columns[4] = {column, column - 1, column, column - 1};
    for (int k = 0; k < 4; ++k) {
        at[k] = rows[k] * c + columns[k];
        places[k][0] = terrain.column_x[room.first_column + columns[k]];
        places[k][1] = terrain.heights[room.first_sample + at[k]];
        places[k][2] = terrain.row_z[room.first_row + rows[k]];
    }
}

// Sets `sum` to the sum of the face normals of the triangles of grid room `room` at its
// sample `vertex`, added in the order of room_triangles, as a sum over all triangles adds them.
void grid_sample_sum(const Terrain& terrain, const TerrainRoom& room, uint32_t vertex,
                     double* sum)
{
    sum[0] = sum[1] = sum[2] = 0.0;
    const uint32_t c = room.columns, j = vertex % c, n = vertex / c;
    // The squares with this sample as a corner, (J, N) numbered by their cc corner, row by row.
    for (uint32_t row = n; row <= n + 1; ++row) {
        if (row < 1 || row >= room.rows) continue;
        for (uint32_t column = j; column <= j + 1; ++column) {
            if (column < 1 || column >= c) continue;
            const uint8_t halves =
                terrain.squares[room.first_square + uint64_t(row - 1) * (c - 1) + (column - 1)];
            if (halves == 0) continue;
            uint32_t at[4];
            float places[4][3];
            square_corners(terrain, room, row, column, at, places);
            uint8_t triangles[4][3];
            const int count = square_triangles(halves, terrain.clockwise, triangles);
            for (int t = 0; t < count; ++t) {
                const uint8_t* const corner = triangles[t];
                if (at[corner[0]] == vertex || at[corner[1]] == vertex || at[corner[2]] == vertex)
                    add_face_normal(places[corner[0]], places[corner[1]], places[corner[2]], sum);
            }
        }
    }
}

// The unit normal along `total`, or straight up when it has no length.
void unit_normal(const double* total, float* normal)
{
    const double length =
        std::sqrt(total[0] * total[0] + total[1] * total[1] + total[2] * total[2]);
    if (length > 0) {
        for (int axis = 0; axis < 3; ++axis) normal[axis] = float(total[axis] / length);
    } else {
        normal[0] = 0.0f, normal[1] = 1.0f, normal[2] = 0.0f;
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

// The lowest and highest x and z of a room's vertices; NaN places, which equal no place, left
// out.
struct RoomBounds {
    float low_x = INFINITY, high_x = -INFINITY, low_z = INFINITY, high_z = -INFINITY;
};

// Widens `bounds` by the value `value` on the axis of `low` and `high`.
void widen(float value, float* low, float* high)
{
    if (value < *low) *low = value;
    if (value > *high) *high = value;
}

RoomBounds room_bounds(const Terrain& terrain, const TerrainRoom& room)
{
    RoomBounds bounds;
    if (room.columns != 0) {
        for (uint32_t j = 0; j < room.columns; ++j)
            widen(terrain.column_x[room.first_column + j], &bounds.low_x, &bounds.high_x);
        for (uint32_t n = 0; n < room.rows; ++n)
            widen(terrain.row_z[room.first_row + n], &bounds.low_z, &bounds.high_z);
        return bounds;
    }
    for (uint32_t k = 0; k < room.vertex_count; ++k) {
        float at[3];
        room_position(terrain, room, k, at);
        widen(at[0], &bounds.low_x, &bounds.high_x);
        widen(at[2], &bounds.low_z, &bounds.high_z);
    }
    return bounds;
}

// True when the values[0 .. count - 1] rise or fall strictly: no two are equal.
bool strictly_monotone(const float* values, uint32_t count)
{
    bool rising = true, falling = true;
    for (uint32_t k = 1; k < count; ++k) {
        rising = rising && values[k - 1] < values[k];
        falling = falling && values[k - 1] > values[k];
    }
    return rising || falling;
}

// The rooms whose bounds a room's meet, counted up to this many: beyond it, as in a stack of
// rooms one over the other that a file may hold, every vertex of the room may share its place,
// so that the bounds held stay a few per room and not one per pair of rooms.
constexpr size_t MOST_MEETING_ROOMS = 64;

// True when every vertex of `room` may share its place with another room's: a general room's,
// or a grid room's some of whose columns or rows share an x or z.
bool all_may_share(const Terrain& terrain, const TerrainRoom& room)
{
    return room.columns == 0 ||
           !strictly_monotone(&terrain.column_x[room.first_column], room.columns) ||
           !strictly_monotone(&terrain.row_z[room.first_row], room.rows);
}

// The local numbers of the vertices of `room` whose place another vertex may share: a vertex
// at the place of another room's vertex lies within that room's bounds, and a grid room whose
// columns and rows each have their own x and z has no two samples at one place. Every vertex
// of a general room is one. `others` are the bounds of the rooms whose bounds meet `room`'s,
// or more than MOST_MEETING_ROOMS of them, when all are taken.
std::vector<uint32_t> sharing_vertices(const Terrain& terrain, const TerrainRoom& room,
                                       const std::vector<RoomBounds>& others)
{
    std::vector<uint32_t> local;
    const bool all = others.size() > MOST_MEETING_ROOMS || all_may_share(terrain, room);
    if (all) {
        for (uint32_t k = 0; k < room.vertex_count; ++k) local.push_back(k);
        return local;
    }
    std::vector<uint32_t> columns, rows;
    for (const RoomBounds& other : others) {
        columns.clear(), rows.clear();
        for (uint32_t j = 0; j < room.columns; ++j) {
            const float x = terrain.column_x[room.first_column + j];
            if (x >= other.low_x && x <= other.high_x) columns.push_back(j);
        }
        for (uint32_t n = 0; n < room.rows; ++n) {
            const float z = terrain.row_z[room.first_row + n];
            if (z >= other.low_z && z <= other.high_z) rows.push_back(n);
        }
        for (const uint32_t n : rows)
            for (const uint32_t j : columns) local.push_back(n * room.columns + j);
    }
    std::sort(local.begin(), local.end());
    local.erase(std::unique(local.begin(), local.end()), local.end());
    return local;
}

// True when the bounds a and b meet (boundaries included).
bool bounds_meet(const RoomBounds& a, const RoomBounds& b)
{
    return a.low_x <= b.high_x && b.low_x <= a.high_x && a.low_z <= b.high_z &&
           b.low_z <= a.high_z;
}

// A vertex that may share its place: which room, which of its vertices.
struct SharingVertex {
    uint32_t room;
    uint32_t vertex;
};

// The vertices of `terrain` whose place another vertex may share, in increasing order of
// their number in all rooms.
std::vector<SharingVertex> sharing_vertices(const Terrain& terrain)
{
    const size_t count = terrain.rooms.size();
    std::vector<RoomBounds> bounds(count);
    for (size_t k = 0; k < count; ++k) bounds[k] = room_bounds(terrain, terrain.rooms[k]);
    // The rooms by their lowest x, so that each meets only those that start before it ends.
    std::vector<uint32_t> by_x(count);
    for (uint32_t k = 0; k < count; ++k) by_x[k] = k;
    std::sort(by_x.begin(), by_x.end(), [&bounds](uint32_t a, uint32_t b) {
        return bounds[a].low_x < bounds[b].low_x || (bounds[a].low_x == bounds[b].low_x && a < b);
    });
    // Only the rooms that look at the bounds they meet hold them, and at most one beyond the
    // bound, which tells that every vertex is taken.
    std::vector<std::vector<RoomBounds>> meeting(count);
    std::vector<uint8_t> holds(count);
    for (size_t k = 0; k < count; ++k) holds[k] = !all_may_share(terrain, terrain.rooms[k]);
    const auto add_meeting = [&](uint32_t room, const RoomBounds& other) {
        if (holds[room] && meeting[room].size() <= MOST_MEETING_ROOMS)
            meeting[room].push_back(other);
    };
    for (size_t a = 0; a < count; ++a) {
        for (size_t b = a + 1; b < count && bounds[by_x[b]].low_x <= bounds[by_x[a]].high_x; ++b) {
            if (!bounds_meet(bounds[by_x[a]], bounds[by_x[b]])) continue;
            add_meeting(by_x[a], bounds[by_x[b]]);
            add_meeting(by_x[b], bounds[by_x[a]]);
        }
    }
    std::vector<SharingVertex> sharing;
    for (uint32_t k = 0; k < count; ++k) {
        const TerrainRoom& room = terrain.rooms[k];
        if (room.vertex_count == 0) continue;
        for (const uint32_t vertex : sharing_vertices(terrain, room, meeting[k]))
            sharing.push_back(SharingVertex{k, vertex});
    }
    return sharing;
}

// Sets `sums` to the face normal sums of `sharing`'s vertices, three each.
void sharing_sums(const Terrain& terrain, const std::vector<SharingVertex>& sharing,
                  std::vector<double>* sums)
{
    sums->assign(3 * sharing.size(), 0.0);
    std::vector<uint32_t> corners;
    for (size_t first = 0; first < sharing.size();) {
        const uint32_t number = sharing[first].room;
        size_t end = first;
        while (end < sharing.size() && sharing[end].room == number) ++end;
        const TerrainRoom& room = terrain.rooms[number];
        if (room.columns != 0) {
            for (size_t i = first; i < end; ++i)
                grid_sample_sum(terrain, room, sharing[i].vertex, &(*sums)[3 * i]);
        } else {
            // A general room's vertices are all there, in order: its triangles add to them.
            room_triangles(terrain, room, &corners);
            double* const room_sum = &(*sums)[3 * first];
            for (size_t t = 0; t + 2 < corners.size(); t += 3) {
                float places[3][3];
                for (int k = 0; k < 3; ++k)
                    room_position(terrain, room, corners[t + size_t(k)], places[k]);
                double normal[3] = {0.0, 0.0, 0.0};
                add_face_normal(places[0], places[1], places[2], normal);
                for (size_t c = t; c < t + 3; ++c)
                    for (int axis = 0; axis < 3; ++axis)
                        room_sum[3 * size_t(corners[c]) + axis] += normal[axis];
            }
        }
        first = end;
    }
}

}  // namespace

TerrainNormals terrain_normals(const Terrain& terrain)
{
    const std::vector<SharingVertex> sharing = sharing_vertices(terrain);
    const size_t count = sharing.size();
    std::vector<double> sums;
    sharing_sums(terrain, sharing, &sums);

    // The first vertex at each place gathers the sums of all of them, which then share its
    // normal. The places are found in a hash table of the vertices, open addressed.
    const auto place_of = [&terrain, &sharing](size_t i) {
        std::array<float, 3> place;
        room_position(terrain, terrain.rooms[sharing[i].room], sharing[i].vertex, place.data());
        return place;
    };
    size_t size = 1;
    while (size < 2 * count) size *= 2;
    constexpr size_t EMPTY = ~size_t(0);
    std::vector<size_t> table(size, EMPTY), first(count);
    for (size_t i = 0; i < count; ++i) {
        const std::array<float, 3> place = place_of(i);
        size_t slot = place_hash(place.data()) & (size - 1);
        while (table[slot] != EMPTY && place_of(table[slot]) != place)
            slot = (slot + 1) & (size - 1);
        if (table[slot] == EMPTY) table[slot] = i;
        first[i] = table[slot];
    }
    table = std::vector<size_t>();
    for (size_t i = 0; i < count; ++i) {
        if (first[i] == i) continue;
        for (int axis = 0; axis < 3; ++axis) sums[3 * first[i] + axis] += sums[3 * i + axis];
    }
    TerrainNormals normals;
    normals.shared.resize(count);
    normals.shared_normals.resize(3 * count);
    for (size_t i = 0; i < count; ++i) {
        normals.shared[i] = terrain.rooms[sharing[i].room].first_vertex + sharing[i].vertex;
        unit_normal(&sums[3 * first[i]], &normals.shared_normals[3 * i]);
    }
    return normals;
}

void vertex_normal(const Terrain& terrain, const TerrainNormals& normals, const TerrainRoom& room,
                   uint32_t vertex, float* normal)
{
    const uint64_t number = room.first_vertex + vertex;
    const auto at = std::lower_bound(normals.shared.begin(), normals.shared.end(), number);
    if (at != normals.shared.end() && *at == number) {
        const float* const held = &normals.shared_normals[3 * size_t(at - normals.shared.begin())];
        normal[0] = held[0], normal[1] = held[1], normal[2] = held[2];
        return;
    }
    // Not shared, so a grid room's sample: every vertex of a general room is held.
    double sum[3];
    grid_sample_sum(terrain, room, vertex, sum);
    unit_normal(sum, normal);
}

void start_normal_rows(const Terrain& terrain, const TerrainNormals& normals,
                       const TerrainRoom& room, NormalRows* rows)
{
    rows->terrain = &terrain;
    rows->normals = &normals;
    rows->room = &room;
    rows->next_row = 0;
    rows->sums.assign(6 * size_t(room.columns), 0.0);
    rows->finished.assign(3 * size_t(room.columns), 0.0f);
    for (int halves = 0; halves < 16; ++halves)
        rows->counts[halves] =
            square_triangles(uint8_t(halves), terrain.clockwise, rows->triangles[halves]);
}

namespace {

// The normal of the triangle at pa, pb, pc, as long as twice its area, added to `sums` of each
// of its corners: add_face_normal of places already in doubles. Inline: it runs for every
// triangle.
inline void add_corner_normals(const double* pa, const double* pb, const double* pc, double* sa,
                               double* sb, double* sc)
{
    double u[3], v[3];
    for (int axis = 0; axis < 3; ++axis) {
        u[axis] = pb[axis] - pa[axis];
        v[axis] = pc[axis] - pa[axis];
    }
    const double normal[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                              u[0] * v[1] - u[1] * v[0]};
    for (int axis = 0; axis < 3; ++axis) sa[axis] += normal[axis];
    for (int axis = 0; axis < 3; ++axis) sb[axis] += normal[axis];
    for (int axis = 0; axis < 3; ++axis) sc[axis] += normal[axis];
}

// add_square_row of a terrain whose triangles run clockwise when CLOCKWISE: the full squares'
// corners known here, so that most squares take no look-up.
template <bool CLOCKWISE>
void add_wound_square_row(NormalRows* rows, uint32_t row)
{
    const Terrain& terrain = *rows->terrain;
    const TerrainRoom& room = *rows->room;
    const uint32_t c = room.columns;
    const uint8_t* const squares =
        terrain.squares.data() + room.first_square + uint64_t(row - 1) * (c - 1);
    // The places of the squares' corners, as room_position gives them, and their sums, by row.
    const float* const x = terrain.column_x.data() + room.first_column;
    const float* const heights = terrain.heights.data() + room.first_sample;
    const float* const current_heights = heights + size_t(row) * c;
    const float* const previous_heights = heights + size_t(row - 1) * c;
    const double current_z = terrain.row_z[room.first_row + row];
    const double previous_z = terrain.row_z[room.first_row + row - 1];
    double* const current_sums = rows->sums.data() + 3 * size_t(row % 2) * c;
    double* const previous_sums = rows->sums.data() + 3 * size_t((row - 1) % 2) * c;
    // The corners cc, cp, pc, pp, as square_triangles numbers them; cc and pc of one square are
    // cp and pp of the next.
    double places[4][3] = {{x[0], current_heights[0], current_z}, {},
                           {x[0], previous_heights[0], previous_z}, {}};
    for (uint32_t column = 1; column < c; ++column) {
        for (int axis = 0; axis < 3; ++axis) {
            places[1][axis] = places[0][axis];
            places[3][axis] = places[2][axis];
        }
        places[0][0] = places[2][0] = x[column];
        places[0][1] = current_heights[column];
        places[0][2] = current_z;
        places[2][1] = previous_heights[column];
        places[2][2] = previous_z;
        const uint8_t halves = squares[column - 1];
        if (halves == 0) continue;
        double* const sums[4] = {current_sums + 3 * size_t(column),
                                 current_sums + 3 * size_t(column - 1),
                                 previous_sums + 3 * size_t(column),
                                 previous_sums + 3 * size_t(column - 1)};
        if (halves == FULL_SQUARE_HALVES) {
            // The full square's triangles: cc, pc, pp and pp, cp, cc, or pp, pc, cc and cc,
            // cp, pp when clockwise.
            constexpr int A = CLOCKWISE ? 3 : 0, B = 2, C = CLOCKWISE ? 0 : 3;
            add_corner_normals(places[A], places[B], places[C], sums[A], sums[B], sums[C]);
            add_corner_normals(places[C], places[1], places[A], sums[C], sums[1], sums[A]);
            continue;
        }
        uint8_t own[4][3];
        const bool known = halves < 16;
        const int count = known ? rows->counts[halves] : square_triangles(halves, CLOCKWISE, own);
        for (int t = 0; t < count; ++t) {
            const uint8_t* const corner = known ? rows->triangles[halves][t] : own[t];
            add_corner_normals(places[corner[0]], places[corner[1]], places[corner[2]],
                               sums[corner[0]], sums[corner[1]], sums[corner[2]]);
        }
    }
}

// Adds the face normals of the triangles of square row `row` (its squares' cc corners in that
// row) to the sums of `rows`, triangle after triangle as room_triangles gives them, so that
// each sample's sum adds them in the order of a sum over all triangles.
void add_square_row(NormalRows* rows, uint32_t row)
{
    if (rows->terrain->clockwise)
        add_wound_square_row<true>(rows, row);
    else
        add_wound_square_row<false>(rows, row);
}

// Finishes row rows->next_row into rows->finished and moves on to the next.
void finish_row(NormalRows* rows)
{
    const TerrainRoom& room = *rows->room;
    const std::vector<uint64_t>& shared = rows->normals->shared;
    const uint32_t row = rows->next_row, c = room.columns;
    // Square row `row` was added with the row before; the one below completes this row.
    if (row + 1 < room.rows) add_square_row(rows, row + 1);
    double* const sums = &rows->sums[3 * size_t(row % 2) * c];
    const uint64_t first = room.first_vertex + uint64_t(row) * c;
    float* const finished = rows->finished.data();
    for (uint32_t j = 0; j < c; ++j) unit_normal(&sums[3 * size_t(j)], &finished[3 * size_t(j)]);
    // The shared vertices of the row, in increasing order like its samples, take their held
    // normals instead.
    for (auto held = std::lower_bound(shared.begin(), shared.end(), first);
         held != shared.end() && *held < first + c; ++held) {
        const float* const value =
            &rows->normals->shared_normals[3 * size_t(held - shared.begin())];
        float* const normal = &finished[3 * size_t(*held - first)];
        normal[0] = value[0], normal[1] = value[1], normal[2] = value[2];
    }
    // The slot is row + 2's now.
    std::fill(sums, sums + 3 * size_t(c), 0.0);
    rows->next_row = row + 1;
}

}  // namespace

void start_normal_rows_at(const Terrain& terrain, const TerrainNormals& normals,
                          const TerrainRoom& room, uint32_t first_row, NormalRows* rows)
{
    start_normal_rows(terrain, normals, room, rows);
    if (first_row == 0) return;
    // Row first_row's sums hold square row first_row's faces before the next row's, as they
    // would after finishing the row before; that row's slot is the next one's, empty.
    add_square_row(rows, first_row);
    const size_t c = room.columns;
    double* const before = &rows->sums[3 * size_t((first_row - 1) % 2) * c];
    std::fill(before, before + 3 * c, 0.0);
    rows->next_row = first_row;
}

const float* normal_row(NormalRows* rows, uint32_t row)
{
    while (rows->next_row <= row) finish_row(rows);
    return rows->finished.data();
}

std::vector<float> room_normals(const Terrain& terrain, const TerrainNormals& normals,
                                const TerrainRoom& room)
{
    std::vector<float> result(3 * size_t(room.vertex_count));
    if (room.columns == 0) {
        // A general room's vertices are all held.
        for (uint32_t k = 0; k < room.vertex_count; ++k)
            vertex_normal(terrain, normals, room, k, &result[3 * size_t(k)]);
        return result;
    }
    NormalRows rows;
    start_normal_rows(terrain, normals, room, &rows);
    for (uint32_t n = 0; n < room.rows; ++n) {
        const float* const row = normal_row(&rows, n);
        std::copy(row, row + 3 * size_t(room.columns), &result[3 * size_t(n) * room.columns]);
    }
    return result;
}

std::vector<float> vertex_normals(const Terrain& terrain)
{
    const TerrainNormals normals = terrain_normals(terrain);
    std::vector<float> all(3 * terrain.vertex_count);
    for (const TerrainRoom& room : terrain.rooms)
        for (uint32_t k = 0; k < room.vertex_count; ++k)
            vertex_normal(terrain, normals, room, k, &all[3 * (room.first_vertex + k)]);
    return all;
}
