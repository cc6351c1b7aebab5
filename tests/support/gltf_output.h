// The converter as the tests run it, and its .glb files read back with tinygltf, as glTF
// programs read them, their PNG images decoded (with stb_image) into Image::image.
#pragma once

#include <tiny_gltf.h>

#include <cstdint>
#include <string>
#include <vector>

struct ReadGlb {
    bool ok;              // the reader's verdict
    std::string error;    // "" when nothing
    std::string warning;  // "" when nothing
    tinygltf::Model model;
};

ReadGlb read_glb(const std::string& path);

// The float components of accessor `index`, all of them in order. Precondition: the accessor
// is of floats, tightly packed, and lies inside its buffer.
std::vector<float> accessor_floats(const tinygltf::Model& model, int index);

// The components of accessor `index`, all of them in order, of any component type and stride,
// as stored: a normalized accessor's integers are not scaled.
std::vector<double> accessor_components(const tinygltf::Model& model, int index);

// The values of index accessor `index` (of unsigned bytes, shorts or ints).
std::vector<uint32_t> accessor_indices(const tinygltf::Model& model, int index);

// Runs the built converter in `directory` with `arguments`; see run_program in tool_run.h.
struct ToolRun;
ToolRun run_converter(const std::string& directory, const std::vector<std::string>& arguments);
