// The smooth normals, found sample by sample from the squares around each with only the
// vertices that may share a place summed beforehand, against the plain rule they must keep:
// per vertex the sum of the face normals of all triangles of the full mesh at it, the sums of
// all vertices at one place (x, y and z equal) added up in vertex order, then made unit length.
// Bit for bit, vertex by vertex, a room at once and row by row from any row, on terrains where
// places are shared in every way a record allows.
#include "terrain.h"
#include "vertex_normals.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Adds a grid room over columns at `xs` and rows at `zs` with `heights` row by row, and the
// halves byte `halves` for every square but those in `other_squares` (square number, byte).
void add_grid_room(Terrain* terrain, const std::vector<float>& xs, const std::vector<float>& zs,
                   const std::vector<float>& heights, uint8_t halves,
                   const std::vector<std::pair<size_t, uint8_t>>& other_squares = {})
{
    TerrainRoom room;
    room.name = "room_" + std::to_string(terrain->rooms.size());
    room.line = 0;
    room.first_vertex = terrain->vertex_count;
    room.vertex_count = uint32_t(xs.size() * zs.size());
    room.first_colour = 0;
    room.corner_count = 0;  // counted below, from the squares
    room.columns = uint32_t(xs.size());
    room.rows = uint32_t(zs.size());
    room.first_sample = terrain->heights.size();
    room.first_column = terrain->column_x.size();
    room.first_row = terrain->row_z.size();
    room.first_square = terrain->squares.size();
    terrain->column_x.insert(terrain->column_x.end(), xs.begin(), xs.end());
    terrain->column_s.insert(terrain->column_s.end(), xs.begin(), xs.end());
    terrain->row_z.insert(terrain->row_z.end(), zs.begin(), zs.end());
    terrain->row_t.insert(terrain->row_t.end(), zs.begin(), zs.end());
    terrain->heights.insert(terrain->heights.end(), heights.begin(), heights.end());
    std::vector<uint8_t> squares((xs.size() - 1) * (zs.size() - 1), halves);
    for (const auto& [square, bits] : other_squares) squares[square] = bits;
    terrain->squares.insert(terrain->squares.end(), squares.begin(), squares.end());
    std::vector<uint32_t> corners;
    terrain->rooms.push_back(room);
    room_triangles(*terrain, terrain->rooms.back(), &corners);
    terrain->rooms.back().corner_count = corners.size();
    terrain->vertex_count += room.vertex_count;
}

// Adds a general room of the x, y, z `positions` and the triangles `corners`.
void add_general_room(Terrain* terrain, const std::vector<float>& positions,
                      const std::vector<uint32_t>& corners)
{
    TerrainRoom room;
    room.name = "room_" + std::to_string(terrain->rooms.size());
    room.line = 0;
    room.first_vertex = terrain->vertex_count;
    room.vertex_count = uint32_t(positions.size() / 3);
    room.first_colour = 0;
    room.corner_count = corners.size();
    room.first_point = terrain->positions.size() / 3;
    room.first_corner = terrain->corners.size();
    terrain->positions.insert(terrain->positions.end(), positions.begin(), positions.end());
    terrain->texcoords.insert(terrain->texcoords.end(), positions.size() / 3 * 2, 0.0f);
    terrain->corners.insert(terrain->corners.end(), corners.begin(), corners.end());
    terrain->rooms.push_back(room);
    terrain->vertex_count += room.vertex_count;
}

// The rule itself, over all triangles and all pairs of vertices.
std::vector<float> reference_normals(const Terrain& terrain)
{
    const uint64_t count = terrain.vertex_count;
    std::vector<double> sums(3 * count, 0.0);
    std::vector<std::array<float, 3>> places(count);
    std::vector<uint32_t> corners;
    for (const TerrainRoom& room : terrain.rooms) {
        for (uint32_t k = 0; k < room.vertex_count; ++k)
            room_position(terrain, room, k, places[room.first_vertex + k].data());
        room_triangles(terrain, room, &corners);
        for (size_t t = 0; t < corners.size(); t += 3) {
            const std::array<float, 3>& a = places[room.first_vertex + corners[t]];
            const std::array<float, 3>& b = places[room.first_vertex + corners[t + 1]];
            const std::array<float, 3>& c = places[room.first_vertex + corners[t + 2]];
            double u[3], v[3];
            for (int axis = 0; axis < 3; ++axis) {
                u[axis] = double(b[axis]) - a[axis];
                v[axis] = double(c[axis]) - a[axis];
            }
            const double normal[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                                      u[0] * v[1] - u[1] * v[0]};
            for (size_t k = t; k < t + 3; ++k)
                for (int axis = 0; axis < 3; ++axis)
                    sums[3 * (room.first_vertex + corners[k]) + axis] += normal[axis];
        }
    }
    std::vector<uint64_t> first(count);
    for (uint64_t v = 0; v < count; ++v) {
        first[v] = v;
        for (uint64_t w = 0; w < v; ++w)
            if (places[w] == places[v]) {
                first[v] = w;
                break;
            }
        if (first[v] != v)
            for (int axis = 0; axis < 3; ++axis) sums[3 * first[v] + axis] += sums[3 * v + axis];
    }
    std::vector<float> normals(3 * count);
    for (uint64_t v = 0; v < count; ++v) {
        const double* total = &sums[3 * first[v]];
        const double length =
            std::sqrt(total[0] * total[0] + total[1] * total[1] + total[2] * total[2]);
        for (int axis = 0; axis < 3; ++axis)
            normals[3 * v + axis] =
                length > 0 ? float(total[axis] / length) : (axis == 1 ? 1.0f : 0.0f);
    }
    return normals;
}

// An uneven height at (x, z), the same wherever rooms put that place.
float height_at(float x, float z) { return std::round(40 * std::sin(0.7f * x + 1.3f * z * z)) / 4; }

// The heights of a grid over columns at `xs` and rows at `zs`, row by row.
std::vector<float> heights_of(const std::vector<float>& xs, const std::vector<float>& zs)
{
    std::vector<float> heights;
    for (const float z : zs)
        for (const float x : xs) heights.push_back(height_at(x, z));
    return heights;
}

// Adds a grid room whose heights are height_at its places.
void add_room(Terrain* terrain, const std::vector<float>& xs, const std::vector<float>& zs,
              uint8_t halves, const std::vector<std::pair<size_t, uint8_t>>& other_squares = {})
{
    add_grid_room(terrain, xs, zs, heights_of(xs, zs), halves, other_squares);
}

}  // namespace

TEST(VertexNormals, SampleBySampleTheyAreTheSumsOverAllTrianglesAtEachPlace)
{
    struct Case {
        const char* name;
        Terrain terrain;
    };
    std::vector<Case> cases;
    // Two rooms side by side sharing a column, as the tool cuts them, both windings.
    for (const bool clockwise : {false, true}) {
        Case c{clockwise ? "side by side, clockwise" : "side by side", {}};
        c.terrain.clockwise = clockwise;
        add_room(&c.terrain, {0, 1, 2, 3}, {0, 1, 2}, FULL_SQUARE_HALVES);
        add_room(&c.terrain, {3, 4, 5, 6}, {0, 1, 2}, FULL_SQUARE_HALVES);
        cases.push_back(c);
    }
    {
        // Four rooms meeting at one corner, x and z falling along their columns and rows (the
        // terrain turned half round), -0 against 0 where they meet, holes and lone halves.
        Case c{"four rooms, turned, with holes", {}};
        add_room(&c.terrain, {2, 1, 0}, {2, 1, 0}, FULL_SQUARE_HALVES,
                 {{0, 0}, {3, 1 << CORNER_CC}});
        add_room(&c.terrain, {-0.0f, -1, -2}, {2, 1, 0}, FULL_SQUARE_HALVES);
        add_room(&c.terrain, {2, 1, 0}, {-0.0f, -1, -2}, 1 << CORNER_PP);
        add_room(&c.terrain, {0, -1, -2}, {0, -1, -2}, FULL_SQUARE_HALVES, {{1, 1 << CORNER_PC}});
        cases.push_back(c);
    }
    {
        // A room whose columns repeat an x: two samples of one room at each place there.
        Case c{"a column repeated", {}};
        add_room(&c.terrain, {0, 1, 1, 2}, {0, 1, 2}, FULL_SQUARE_HALVES);
        cases.push_back(c);
    }
    {
        // A general room laid over a grid room's inside, three of its vertices at samples'
        // places, one beside any; and a grid room beyond both that meets neither.
        Case c{"a general room over a grid", {}};
        add_room(&c.terrain, {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}, FULL_SQUARE_HALVES);
        add_general_room(&c.terrain,
                         {1, height_at(1, 1), 1, 3, height_at(3, 3), 3, 2.5f, 7, 1.5f, 1,
                          height_at(1, 3), 3},
                         {0, 1, 2, 0, 3, 1});
        add_room(&c.terrain, {10, 11, 12}, {0, 1}, FULL_SQUARE_HALVES);
        cases.push_back(c);
    }
    {
        // No triangle at a vertex: straight up.
        Case c{"an empty room", {}};
        add_grid_room(&c.terrain, {0, 1, 2}, {0, 1}, {1, 2, 3, 4, 5, 6}, 0);
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> expected = reference_normals(c.terrain);
        const std::vector<float> normals = vertex_normals(c.terrain);
        ASSERT_EQ(normals.size(), expected.size());
        for (size_t k = 0; k < normals.size(); ++k)
            EXPECT_EQ(normals[k], expected[k]) << "vertex " << k / 3 << " axis " << k % 3;
        // A room's normals in one pass are the same.
        const TerrainNormals held = terrain_normals(c.terrain);
        for (const TerrainRoom& room : c.terrain.rooms) {
            const std::vector<float> of_room = room_normals(c.terrain, held, room);
            for (size_t k = 0; k < of_room.size(); ++k)
                EXPECT_EQ(of_room[k], expected[3 * room.first_vertex + k])
                    << room.name << " vertex " << k / 3 << " axis " << k % 3;
            // And row by row from any row on, as bands of rows are made side by side.
            if (room.columns == 0) continue;
            for (uint32_t first = 0; first < room.rows; ++first) {
                NormalRows rows;
                start_normal_rows_at(c.terrain, held, room, first, &rows);
                for (uint32_t n = first; n < room.rows; ++n) {
                    const float* const row = normal_row(&rows, n);
                    for (size_t k = 0; k < 3 * size_t(room.columns); ++k)
                        EXPECT_EQ(row[k],
                                  expected[3 * (room.first_vertex + n * room.columns) + k])
                            << room.name << " from row " << first << ", row " << n
                            << ", column " << k / 3 << " axis " << k % 3;
                }
            }
        }
    }
}
