// The light of a simplified room, carried by a normal texture instead of its vertex normals.
// A large simplified triangle would spread the normal of its corners' samples over ground that
// slopes otherwise; so its vertices all get one normal, straight up (or down, for a room whose
// triangles face down), and one tangent, along the grid's columns, and the room's normal
// texture holds, one texel per sample, the full mesh's vertex normal at that sample in the
// frame of that normal and tangent. The frame is the same at every vertex, so interpolation
// leaves it alone, and it is the frame that glTF's MikkTSpace rule rebuilds from the texel
// centres' texture coordinates (x along the columns as u grows, z along the rows as v grows):
// a viewer that computes its own tangents, as Blender does, lights the texel as one that reads
// them from the file.
#pragma once

#include "terrain.h"
#include "vertex_normals.h"

#include <cstdint>
#include <vector>

// A simplified room's vertex normal and glTF tangent (x, y, z, and w the bitangent's sign),
// the same at every vertex.
struct FlatFrame {
    float normal[3];
    float tangent[4];
};

// The frame of `room`, whose triangles the full mesh of `terrain` holds. Precondition: the room
// is a grid of samples (see room_grid.h) and has a triangle.
FlatFrame flat_frame(const Terrain& terrain, const TerrainRoom& room);

// Per sample of `room`, row by row, the red, green and blue bytes of its normal texture: the
// full mesh's vertex normal at each of the room's vertices (vertex_normal of `normals`, see
// vertex_normals.h), in `frame`, each component c in [-1, 1] as the byte
// round((c + 1) * 127.5). Requires `normals` made by terrain_normals of `terrain` and room one
// of terrain.rooms.
std::vector<unsigned char> normal_texels(const Terrain& terrain, const TerrainNormals& normals,
                                         const TerrainRoom& room, const FlatFrame& frame);

// Rows [first, end) of normal_texels of grid room `room`, at `out` (3 * columns bytes a row),
// for a stage that wants them a few rows at a time. Requires what normal_texels requires,
// room.columns != 0 and first < end <= room.rows.
void normal_texel_rows(const Terrain& terrain, const TerrainNormals& normals,
                       const TerrainRoom& room, const FlatFrame& frame, uint32_t first,
                       uint32_t end, unsigned char* out);
