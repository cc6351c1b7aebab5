// The surface of a terrain, what its model is built of: the smooth normals of the full mesh
// and, when it is simplified, every room's simplified triangles, stitched where rooms meet, and
// the textures of its atlas, made while the rooms are simplified where their grids are known.
#pragma once

#include "atlas_textures.h"
#include "problem.h"
#include "simplified_rooms.h"
#include "terrain.h"
#include "vertex_normals.h"

#include <string>
#include <vector>

struct SurfaceOptions {
    bool simplify = false;  // to within max_error of every sample's height
    double max_error = 0;   // >= 0
};

struct TerrainSurface {
    TerrainNormals normals;    // of the full mesh, for vertex_normal (see vertex_normals.h)
    bool simplified = false;     // the rooms' triangles are those of `rooms`, else the full mesh
    SimplifiedRooms rooms;       // when simplified
    // When simplified and `textured`, the atlas textures of the simplified rooms, as
    // make_atlas_textures makes them of atlas_shapes of rooms.shapes; else the model's stage
    // makes them.
    bool textured = false;
    AtlasTextures textures;
};

// Makes the surface of `terrain`, read from `name`, into `surface`. Returns false with
// `problem` set, at the room's line, when a room to be simplified is no grid of samples.
bool make_surface(const Terrain& terrain, const SurfaceOptions& options, const std::string& name,
                  TerrainSurface* surface, Problem* problem);
