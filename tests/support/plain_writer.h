// The straightforward form of the terrain writer: one seek and one 4-byte read per sample and
// one fprintf per line. The tests hold the tool's output against it byte for byte, and the
// benchmark measures the tool against it.
#pragma once

#include "image_entry.h"
#include "terrain_options.h"

#include <cstdio>

// Writes what write_obj_terrain writes, with the same preconditions. Returns the number of
// samples inside the image whose 4-byte read came back short (0 for a well-formed input).
int plain_terrain(FILE* input, FILE* geometry, FILE* material, const ImageEntry* entry,
                  const TerrainOptions* options);
