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

// Sets `unit`, a normal (three components) or a tangent (four, w kept) that a reader should
// get, to the one to store under a node that scales by `grid`'s steps: a reader takes a
// stored normal through the inverse transpose of the node's scale, a tangent through the
// scale, each then made unit length again.
void before_node_scale(const PositionGrid& grid, bool tangent, float* unit);

// Sets values[0 .. components) to the values of vertex `vertex`.
using VertexValues = std::function<void(uint32_t vertex, float* values)>;

// Appends `components` (3 or 4) values a used vertex, as `value` sets them, each in [-1, 1],
// as normalized signed bytes (round(value * 127)), and its accessor of glTF `type`; -1 when
// the buffer is full. With `octahedral`, for normals (3 components of unit length), the bytes
// are instead those nearest each normal that EXT_meshopt_compression's octahedral filter gives
// back (see octahedral_normals.h), which --compress stores in two bytes.
int add_normalized_bytes(tinygltf::Model* model, const VertexNumbers& numbers, int components,
                         int type, const VertexValues& value, bool octahedral = false);

// Appends `components` values a used vertex, as `value` sets them, each in [0, 1], as
// normalized unsigned shorts (round(value * 65535)): for linear colours, 16 bits take every
// colour of 8 bits an sRGB channel back to itself. Returns the accessor of glTF `type`; -1 when
// the buffer is full.
int add_normalized_shorts(tinygltf::Model* model, const VertexNumbers& numbers, int components,
                          int type, const VertexValues& value);

// Appends two values a used vertex, as `value` sets them, and their VEC2 accessor: as unsigned
// or signed shorts when every one is a whole number that fits, else as floats. -1 when the
// buffer is full.
int add_whole_pairs(tinygltf::Model* model, const VertexNumbers& numbers,
                    const VertexValues& value);

// Appends, for a room whose vertices are the samples of a grid `columns` wide, each vertex's
// column and row as unsigned shorts, the room's texel (0, 0) at column x and row y of its
// texture, and its accessor; -1 when the buffer is full. Precondition: x + columns and y + rows
// are at most 65536.
int add_sample_places(tinygltf::Model* model, const VertexNumbers& numbers, uint32_t columns,
                      uint32_t x, uint32_t y);

// A simplified room's texture coordinates as read (room_texcoord) as a function of its sample
// places, when they are one exactly: s = step[0] * column + start[0], t = step[1] * row +
// start[1]. The default is the sample places themselves.
struct TexcoordLine {
    double step[2] = {1, 1};
    double start[2] = {0, 0};
};

// Finds the line of `room`'s texture coordinates over its grid of `columns` x `rows`; false,
// `line` left as it is, when they lie on none (or on one of step 0). Precondition: room is a grid room of that many
// columns and rows.
bool find_texcoord_line(const Terrain& terrain, const TerrainRoom& room, uint32_t columns,
                        uint32_t rows, TexcoordLine* line);

// The KHR_texture_transform of a texture of a grid of `columns` x `rows` sampled at texture
// coordinates on `line`: (s, t) to the centre of the texel of sample (j, n),
// ((j + 0.5) / columns, (n + 0.5) / rows).
tinygltf::Value texel_centre_transform(uint32_t columns, uint32_t rows,
                                       const TexcoordLine& line = TexcoordLine{});
