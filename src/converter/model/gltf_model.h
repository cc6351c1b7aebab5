// The terrain as a glTF 2.0 model: one scene, one node and one mesh per room that has a
// triangle, each mesh one triangle primitive with POSITION, NORMAL (smooth, from the full
// mesh) and indices of the smallest type that fits, and
//   in full: COLOR_0 and TEXCOORD_0 (the vt values), and one material for all rooms that shows
//            the vertex colours;
//   simplified: TEXCOORD_0 at the centres of the texels of the room's texture, TEXCOORD_1 (the
//            vt values), and per room a material whose base colour texture holds the colours
//            of all its samples, one texel each. glTF would multiply vertex colours with the
//            texture, so there are none.
#pragma once

#include "problem.h"
#include "terrain.h"
#include "terrain_surface.h"

#include <tiny_gltf.h>

#include <string>

// Fills `model`, which must be empty, with `terrain`, read from the geometry file `name`, and
// its `surface` (make_surface). Vertices no triangle uses are left out; the others keep their
// order. Returns false with `problem` set when the terrain does not fit in one .glb file.
bool build_model(const Terrain& terrain, const TerrainSurface& surface, const std::string& name,
                 tinygltf::Model* model, Problem* problem);
