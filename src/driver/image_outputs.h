// What each of the three modes writes for one viable image.
#pragma once

#include "image_entry.h"
#include "terrain_options.h"

#include <cstdio>
#include <string>

// What the outputs of one image are made from and where their names are kept.
struct ImageOutputs {
    FILE* input;
    const ImageEntry* entry;
    int index;                       // position of the entry in the directory, from 0
    const std::string* base_name;
    std::string output_name;         // the name that opened last
};

// Wavefront: BASE_INDEX.obj (text mode) with its header lines and the rooms of the image, and
// BASE_INDEX.mtl beside it, named in the geometry file's "mtllib" line as it was opened.
void write_wavefront_outputs(ImageOutputs* outputs, const TerrainOptions& options,
                             OutputMode* mode);

// Display list: BASE_INDEX.DL and its point table BASE_INDEX.pin, both created empty.
void write_display_list_outputs(ImageOutputs* outputs, OutputMode* mode);

// Source code: BASE_INDEX.h (text mode), created empty.
void write_source_outputs(ImageOutputs* outputs, OutputMode* mode);
