// Writes a glTF model as one binary .glb file, whole or not at all.
#pragma once

#include "problem.h"

#include <tiny_gltf.h>

#include <string>

// Writes `model` to a new temporary file in the directory of `path`, then renames it to
// `path`. On failure nothing is left: neither the temporary file nor a partial `path`.
bool write_glb_file(const tinygltf::Model& model, const std::string& path, Problem* problem);

// The .glb file of `model` in `bytes`; false when tinygltf cannot write it.
bool glb_bytes(const tinygltf::Model& model, std::string* bytes);
