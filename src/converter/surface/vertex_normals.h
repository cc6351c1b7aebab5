// Smooth normals of a terrain, from its full-resolution triangles: at each vertex the sum of the
// normals of the triangles around it, each as long as twice its area, so that large triangles
// count more. A place that several rooms share (the same x, y and z) is one point: its sum runs
// over the triangles of all of them, so that the rooms' normals there are equal and lighting
// runs on smoothly across rooms. Normals point to the side the triangles face.
//
// A grid room's sample has its normal from the few squares around it, found when it is asked
// for: only the vertices whose place another vertex may share (a general room's, and a grid
// room's samples where another room's bounds reach, its sides where rooms meet) are summed
// beforehand and held, so that the normals cost a few bytes a shared vertex, not 12 bytes a
// sample, and a stage that wants the normal of every sample (a texture of them) reads them
// sample by sample.
#pragma once

#include "terrain.h"

#include <cstdint>
#include <vector>

struct TerrainNormals {
    std::vector<uint64_t> shared;  // vertices, numbered as TerrainRoom::first_vertex counts,
                                   // whose place another vertex may share, in increasing order
    std::vector<float> shared_normals;  // per vertex of `shared`, its normal: x, y, z
};

// The normals of `terrain` that vertex_normal needs beforehand.
TerrainNormals terrain_normals(const Terrain& terrain);

// Sets `normal` (x, y, z) to the unit normal of vertex `vertex` of `room`; a vertex that no
// triangle of some area touches gets (0, 1, 0), straight up. Requires `normals` made by
// terrain_normals of `terrain`, room one of terrain.rooms and vertex < room.vertex_count.
void vertex_normal(const Terrain& terrain, const TerrainNormals& normals, const TerrainRoom& room,
                   uint32_t vertex, float* normal);

// A grid room's normals row by row, found in one pass over its squares that holds the sums of
// two rows at a time: for a stage that wants nearly all of a room's normals, which vertex by
// vertex would take each triangle's three times. Start it with start_normal_rows.
struct NormalRows {
    const Terrain* terrain = nullptr;
    const TerrainNormals* normals = nullptr;
    const TerrainRoom* room = nullptr;
    uint32_t next_row = 0;      // the row that normal_row finishes next
    std::vector<double> sums;   // x, y, z per sample of rows next_row and next_row + 1, which
                                // take the slots (row % 2) * columns + column
    std::vector<float> finished;  // x, y, z per sample of row next_row - 1
    uint8_t triangles[16][4][3];  // per halves byte, its triangles as square_triangles gives
    int counts[16];               // them, and how many
};

// Starts `rows` on grid room `room` of `terrain`. Requires `normals` made by terrain_normals of
// `terrain`, room one of terrain.rooms and room.columns != 0; the three must outlive `rows`.
void start_normal_rows(const Terrain& terrain, const TerrainNormals& normals,
                       const TerrainRoom& room, NormalRows* rows);

// Starts `rows` on grid room `room` of `terrain` at row `first_row`, as start_normal_rows and
// normal_row up to first_row - 1 would leave it, so that bands of rows can be finished side by
// side with the same results. Requires what start_normal_rows does, and first_row < room.rows.
void start_normal_rows_at(const Terrain& terrain, const TerrainNormals& normals,
                          const TerrainRoom& room, uint32_t first_row, NormalRows* rows);

// The normals of row `row` of the room, x, y, z per sample, as vertex_normal gives them; valid
// until the next call. Requires first_row <= row < room.rows and rows asked for in increasing
// order.
const float* normal_row(NormalRows* rows, uint32_t row);

// Per vertex of `room`, its normal as vertex_normal gives it, x, y, z: a grid room's by
// normal_row. Requires `normals` made by terrain_normals of `terrain` and room one of
// terrain.rooms.
std::vector<float> room_normals(const Terrain& terrain, const TerrainNormals& normals,
                                const TerrainRoom& room);

// Per vertex of `terrain`, numbered as TerrainRoom::first_vertex counts, its unit normal: x, y,
// z, as vertex_normal gives it.
std::vector<float> vertex_normals(const Terrain& terrain);
