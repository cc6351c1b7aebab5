// The terrain's textures as atlas pages: a simplified terrain has one colour and one normal
// texture a page, not a pair a room, so that its materials, textures and images stay a few
// whatever the number of rooms. Rooms lie on a page in rows of rooms, in room order, each room's
// texels in a rectangle of its grid's size (texel (j, n) of the room its sample (j, n)), two
// texels apart: between two rooms, each room's edge texels are repeated once, so that linear
// filtering at a room's edge texel centres, or a little past them, reads the room's own colours
// and never its neighbour's. The page's own edges need no frame: the sampler clamps to them. No
// mipmaps are asked for, which would mix rooms.
//
// A page is at most LARGEST_ATLAS_SIDE texels a side, what viewers take; a room larger than that
// gets a page of its own size, as it did when each room had its own texture.
#pragma once

#include "room_stitching.h"

#include <cstdint>
#include <vector>

constexpr uint32_t LARGEST_ATLAS_SIDE = 4096;

// Where a room's texel (0, 0) lies: its page, column and row.
struct AtlasPlace {
    uint32_t page = 0;
    uint32_t x = 0;
    uint32_t y = 0;
};

struct TextureAtlas {
    std::vector<RoomShape> pages;     // each page's size in texels
    std::vector<AtlasPlace> places;   // per room, as `shapes` of lay_out_atlas
};

// Lays out the rooms of grid `shapes` (a room with columns == 0 takes no place) in pages: rows of
// at most ceil(sqrt(rooms)) rooms, so that a picture's R x R rooms lie as in the picture.
TextureAtlas lay_out_atlas(const std::vector<RoomShape>& shapes);

// Copies the texels of room `room` of `atlas` (red, green, blue bytes, `shape` as laid out, row
// by row) into its place in `page_texels`, the texels of its page, with its frame of repeated
// edge texels wherever that lies on the page. Precondition: page_texels holds 3 bytes a texel of
// the room's page.
void place_room_texels(const TextureAtlas& atlas, size_t room, RoomShape shape,
                       const unsigned char* texels, unsigned char* page_texels);
