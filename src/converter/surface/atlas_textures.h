// The textures of a simplified terrain as PNG streams: per atlas page (see texture_atlas.h), the
// picture of its rooms' colours and that of their full mesh's normals, each room's in its flat
// frame (see normal_texture.h). Neither needs the simplified triangles, so that they can be made
// while the rooms are simplified.
#pragma once

#include "room_stitching.h"
#include "terrain.h"
#include "texture_atlas.h"
#include "vertex_normals.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct AtlasTextures {
    TextureAtlas atlas;
    std::vector<RoomShape> shapes;  // per room, as laid out: columns == 0 for none
    // Per page made, the PNG streams of its colour and of its normal texture.
    std::vector<std::vector<unsigned char>> colours;
    std::vector<std::vector<unsigned char>> normals;
    // The pages made, from the first: all of atlas.pages, or up to the first that is too
    // large to encode.
    size_t made = 0;
};

// The shapes that the atlas of `terrain` lays out, from the rooms' grids `grids` (per room, as
// simplify_rooms sets them): a room without triangles takes no place.
std::vector<RoomShape> atlas_shapes(const Terrain& terrain, const std::vector<RoomShape>& grids);

// The shapes of atlas_shapes that a grid room is simplified on, its columns and rows, known
// before it is simplified; empty when a room with triangles is no grid room, whose grid only
// the simplifier finds.
std::vector<RoomShape> grid_room_shapes(const Terrain& terrain);

// The texels of the rooms of `shapes`, summed: 6 bytes a texel to encode, and up to that much
// of PNG streams to hold.
uint64_t atlas_texels(const std::vector<RoomShape>& shapes);

// Sets `textures` to the atlas of `shapes` (as atlas_shapes gives them) and the PNG streams of
// its pages, page after page until one is too large. Requires `normals` made by
// terrain_normals of `terrain`, and every room that takes a place to have a triangle and be
// the grid of its shape: a grid room's columns and rows, or, for another room, its vertices
// in grid order.
void make_atlas_textures(const Terrain& terrain, const TerrainNormals& normals,
                         const std::vector<RoomShape>& shapes, AtlasTextures* textures);
