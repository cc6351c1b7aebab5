// The triangles of one room, from its occupancy grid.
#pragma once

#include "terrain_options.h"
#include "text_buffer.h"

#include <cstdint>

// No room has longer sample rows: an image is at most 256 pixels wide.
inline constexpr int MAX_ROW_LENGTH = 256;

// Appends the room's "f" lines to `geometry`. `occupancy` holds the alpha byte of each of the
// room's `sample_rows` x `row_length` samples, row by row, `row_length` being at most
// MAX_ROW_LENGTH; `vertex_count` is their number. Run
// directly after the room's last texture coordinate, so that sample (n, j) is vertex and texture
// coordinate n * row_length + j - vertex_count. Only `options.clockwise` is read.
void write_room_faces(TextBuffer* geometry, const uint8_t* occupancy, int row_length,
                      int sample_rows, int vertex_count, const TerrainOptions& options);
