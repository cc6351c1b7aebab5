// Turns one viable image into Wavefront rooms: materials, vertices, texture coordinates, faces.
#pragma once

#include "image_entry.h"
#include "terrain_options.h"

#include <cstdio>

// Writes the image of `entry` as rooms x rooms rooms. `input` is open for binary reading;
// `geometry` already holds its header lines and is open for writing; `material` is open for
// writing and empty. `entry` is viable, so its pixel array lies inside the input file.
// `options.rooms` is at most 100; below 1 only the material header is written. Both output
// files are left open. Ends the run with ERR_ALLOC when the working memory cannot be had.
void write_obj_terrain(FILE* input, FILE* geometry, FILE* material, const ImageEntry* entry,
                       const TerrainOptions* options);
