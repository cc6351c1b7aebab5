// The terrain as a glTF 2.0 model: one scene, one node and one mesh per room that has a
// triangle, each mesh one triangle primitive with POSITION, NORMAL and indices of the smallest
// type that fits, and
//   in full: NORMAL smooth, from the full mesh, COLOR_0 and TEXCOORD_0 (the vt values), and one
//            material for all rooms that shows the vertex colours;
//   simplified: NORMAL and TANGENT the room's flat frame (see normal_texture.h), TEXCOORD_0 at
//            the centres of the texels of the room's textures, TEXCOORD_1 (the vt values), and
//            per room a material whose base colour texture holds the colours of all its
//            samples, one texel each, and whose normal texture holds the full mesh's normals
//            there. glTF would multiply vertex colours with the texture, so there are none.
// With `quantize`, the streams of KHR_mesh_quantization (see quantized_streams.h): normals and
// tangents in normalized bytes, the texel centres as sample places under KHR_texture_transform,
// and, with `grid_positions`, positions as whole steps of the terrain's grid, which each node's
// scale and translation take back to the positions; both extensions are required.
#pragma once

#include "problem.h"
#include "quantized_streams.h"
#include "terrain.h"
#include "terrain_surface.h"
#include "unfilled_binary.h"

#include <tiny_gltf.h>

#include <string>

struct ModelOptions {
    bool quantize = false;        // the streams of KHR_mesh_quantization
    bool compress = false;        // indices of 2 bytes at least, as EXT_meshopt_compression
                                  // takes them (see meshopt_streams.h)
    bool grid_positions = false;  // with quantize: positions as steps of `grid`, which
    PositionGrid grid{};          // find_position_grid found for the terrain
};

// Fills `model`, which must be empty, with `terrain`, read from the geometry file `name`, and
// its `surface` (make_surface), as `options` say. Vertices no triangle uses are left out; the
// others keep their order. Returns false with `problem` set when the terrain does not fit in
// one .glb file. With `unfilled`, a model of one plain full grid room leaves its buffer's bytes
// to that record, which then makes them as the file is written (see unfilled_binary.h), and
// `terrain` and `surface` must last until then; unfilled->in_use tells whether it did.
bool build_model(const Terrain& terrain, const TerrainSurface& surface, const std::string& name,
                 tinygltf::Model* model, Problem* problem, const ModelOptions& options = {},
                 UnfilledBinary* unfilled = nullptr);
