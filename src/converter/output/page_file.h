// Writes a glTF model as one binary .glb file and its preview page, both whole or neither.
#pragma once

#include "problem.h"

#include <tiny_gltf.h>

#include <string>

// Writes `model` to `glb_path` and the preview page of it to `html_path` (see html_page.h),
// both to temporary files first, renamed once both are whole. On failure neither temporary
// file is left.
// The model's buffer is lent out as write_glb_file lends it. Precondition: have_viewer().
bool write_glb_file_and_page(tinygltf::Model* model, const std::string& glb_path,
                             const std::string& html_path, Problem* problem);
