// A geometry file (.obj) converted to its .glb (and its page), as input_conversion.h does for
// each such input.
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
