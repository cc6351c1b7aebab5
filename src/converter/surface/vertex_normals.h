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

// Per vertex of `room`, its normal as vertex_normal gives it, x, y, z, found in one pass over
// the room's triangles (24 bytes a vertex while it runs): for a stage that wants nearly all of
// a room's normals, which vertex by vertex would take each triangle's three times. Requires
// `normals` made by terrain_normals of `terrain` and room one of terrain.rooms.
std::vector<float> room_normals(const Terrain& terrain, const TerrainNormals& normals,
                                const TerrainRoom& room);

// Per vertex of `terrain`, numbered as TerrainRoom::first_vertex counts, its unit normal: x, y,
// z, as vertex_normal gives it.
std::vector<float> vertex_normals(const Terrain& terrain);
