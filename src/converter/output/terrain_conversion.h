// A geometry file (.obj) converted to its .glb (and its page), as input_conversion.h does for
// each such input, and the stored model that a picture's conversion builds too.
#pragma once

#include "problem.h"
#include "terrain_surface.h"
#include "unfilled_binary.h"

#include <tiny_gltf.h>

#include <string>

// How the .glb's streams are stored: with `quantize`, KHR_mesh_quantization's (see
// quantized_streams.h); with `compress` too, also EXT_meshopt_compression's (see
// meshopt_streams.h; requires have_compression(), and loads the library).
struct StreamOptions {
    bool quantize = false;
    bool compress = false;
};

// Fills `model` with `terrain`, read from `input`, and its `surface`, its streams as `streams`
// says (build_model, then compress_streams); false with `problem` set when it does not fit in
// one .glb file or `compress` finds no meshoptimizer library to load. When positions stay floats under `quantize`, `note` (unless null) says why.
// With `unfilled`, the buffer of one plain full grid room is left to it, as build_model leaves
// it.
bool build_stored_model(const Terrain& terrain, const TerrainSurface& surface,
                        const std::string& input, const StreamOptions& streams,
                        tinygltf::Model* model, Problem* problem, std::string* note,
                        UnfilledBinary* unfilled = nullptr);

// Converts `input` to `output`, and to the page `page` unless it is ""; false with `problem`
// set when it cannot. Its streams are as `streams` says; when positions stay floats under
// `quantize`, `note` (unless null) says why. The pipeline: read, simplify, build, write. Every file is written whole or not at all. `material_file`, unless null,
// is set to the material file read, as found, once the geometry file names one that opens.
// Precondition: have_viewer() when `page` is not "".
bool convert_terrain_file(const std::string& input, const std::string& output,
                          const std::string& page, const SurfaceOptions& options, Problem* problem,
                          std::string* material_file = nullptr, const StreamOptions& streams = {},
                          std::string* note = nullptr);
