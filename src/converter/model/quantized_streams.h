// The vertex streams of --quantize (glTF's KHR_mesh_quantization), laid out as that extension
// allows them: positions as whole steps of one grid, the steps and the grid's origin in each
// room's node; normals and tangents as normalized signed bytes; the texel centres of a
// simplified room as its samples' column and row, which KHR_texture_transform takes to the
// centres. Every element starts on a 4-byte boundary, as glTF requires of vertex streams, so a
// stream of three 16-bit or 8-bit components is padded to 8 or 4 bytes an element.
//
// A vertex's place in a stream is its number in `numbers` (see vertex_numbers.h); each value
// is made as its vertex is written, so no array of them over a room's samples is held.
#pragma once

#include "terrain.h"
#include "vertex_numbers.h"

#include <tiny_gltf.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Every position of a terrain is origin + step * k on each axis, k a whole number from 0 to
// `largest`, exactly: the float that a reader gets from step * k + origin, in float or in
// double arithmetic, is the position's float.
struct PositionGrid {
    float step[3];
    float origin[3];
    uint32_t largest[3];
};

// Finds the grid of the vertices of `terrain`'s rooms that have triangles. Returns false, with
// `why` set to what a user can act on, when some coordinate is no whole step of a grid along
// its axis or lies more than 65535 steps from the least.
bool find_position_grid(const Terrain& terrain, PositionGrid* grid, std::string* why);

// Appends the positions of `room`'s used vertices as steps of `grid`: unsigned bytes when
// every axis has at most 255 steps, else unsigned shorts. Returns the accessor, with its
// bounds in steps, or -1 when the buffer is full. Precondition: `grid` was found for
// `terrain`, room one of terrain.rooms.
int add_grid_positions(tinygltf::Model* model, const VertexNumbers& numbers,
                       const Terrain& terrain, const TerrainRoom& room, const PositionGrid& grid);

// Sets values[0 .. components) to the values of vertex `vertex`.
using VertexValues = std::function<void(uint32_t vertex, float* values)>;

// Appends `components` (3 or 4) values a used vertex, as `value` sets them, each in [-1, 1],
// as normalized signed bytes (round(value * 127)), and its accessor of glTF `type`; -1 when
// the buffer is full.
int add_normalized_bytes(tinygltf::Model* model, const VertexNumbers& numbers, int components,
                         int type, const VertexValues& value);

// Appends, for a room whose vertices are the samples of a grid `columns` wide, each vertex's
// column and row as unsigned shorts, the room's texel (0, 0) at column x and row y of its
// texture, and its accessor; -1 when the buffer is full. Precondition: x + columns and y + rows
// are at most 65536.
int add_sample_places(tinygltf::Model* model, const VertexNumbers& numbers, uint32_t columns,
                      uint32_t x, uint32_t y);

// The KHR_texture_transform of a texture sampled at sample places (see add_sample_places) of
// a grid of `columns` x `rows`: (j, n) to the texel centre ((j + 0.5) / columns,
// (n + 0.5) / rows).
tinygltf::Value texel_centre_transform(uint32_t columns, uint32_t rows);
