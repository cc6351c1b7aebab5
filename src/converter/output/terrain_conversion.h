// One input converted to its .glb (and its page): what a run does for each input, and what the
// live preview does again at each save.
#pragma once

#include "problem.h"
#include "terrain_surface.h"

#include <string>

// Converts `input` to `output`, and to the page `page` unless it is ""; false with `problem`
// set when it cannot. The pipeline: read, simplify, build, write. Every file is written whole or not at all. `material_file`, unless null,
// is set to the material file read, as found, once the geometry file names one that opens.
// Precondition: have_viewer() when `page` is not "".
bool convert_terrain_file(const std::string& input, const std::string& output,
                          const std::string& page, const SurfaceOptions& options, Problem* problem,
                          std::string* material_file = nullptr);

// As convert_terrain_file, with running out of memory and every other exception turned into
// `problem` too.
bool convert_terrain_file_caught(const std::string& input, const std::string& output,
                                 const std::string& page, const SurfaceOptions& options,
                                 Problem* problem, std::string* material_file = nullptr);
