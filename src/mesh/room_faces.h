// The triangles of one room, from its occupancy grid.
#pragma once

#include "terrain_options.h"
#include "text_buffer.h"

#include <cstdint>

// Appends the room's "f" lines to `geometry`. `occupancy` holds the alpha byte of each of the
// room's `sample_rows` x `row_length` samples, row by row; `vertex_count` is their number. Run
// directly after the room's last texture coordinate, so that sample (n, j) is vertex and texture
// coordinate n * row_length + j - vertex_count. Only `options.clockwise` is read.
void write_room_faces(TextBuffer* geometry, const uint8_t* occupancy, int row_length,
                      int sample_rows, int vertex_count, const TerrainOptions& options);
