// The terrain as a glTF 2.0 model: one scene, one node and one mesh per room that has a
// triangle, each mesh one triangle primitive with POSITION, COLOR_0, TEXCOORD_0 and indices of
// the smallest type that fits, and one material for them all that shows the vertex colours.
#pragma once

#include "terrain_reader.h"

#include <tiny_gltf.h>

#include <string>

// Fills `model`, which must be empty. Vertices no triangle uses are left out; the others keep
// their order. Returns false with `what` set when the terrain does not fit in one .glb file.
bool build_model(const Terrain& terrain, tinygltf::Model* model, std::string* what);
