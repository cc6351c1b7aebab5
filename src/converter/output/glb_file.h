// Writes a glTF model as one binary .glb file, whole or not at all.
#pragma once

#include "problem.h"
#include "unfilled_binary.h"

#include <tiny_gltf.h>

#include <string>

// Writes `model` to a new temporary file in the directory of `path`, then renames it to
// `path`. On failure nothing is left: neither the temporary file nor a partial `path`.
// The bytes of the model's buffer are written from where they are, with no copy: they are
// lent out of the model while tinygltf writes the rest, and back in place on return. With
// `unfilled` in use, the buffer's bytes are those it makes as they are written.
bool write_glb_file(tinygltf::Model* model, const std::string& path, Problem* problem,
                    const UnfilledBinary* unfilled = nullptr);

// The .glb file of `model` in `bytes`, its buffer lent out as write_glb_file lends it; false
// when tinygltf cannot write it.
bool glb_bytes(tinygltf::Model* model, std::string* bytes);
