// The triangles of one room, from its occupancy grid.
#pragma once

#include "terrain_options.h"
#include "text_buffer.h"

#include <cstdint>

// No room has longer sample rows: an image is at most 256 pixels wide.
inline constexpr int MAX_ROW_LENGTH = 256;

// The face step's working memory, owned by the caller: the corner texts of two sample rows.
// Every sample is a corner of up to four squares, in its row of squares and the next, so its
// text is formatted once, with its row, and kept while the next row needs it. A line copies a
// corner's whole slot, so the record must be zero-filled before its first use: the bytes of a
// slot past its text are then set before they are ever copied.
struct CornerRows {
    TextPiece rows[2][MAX_ROW_LENGTH];
};

// Appends the room's "f" lines to `geometry`. `occupancy` holds the alpha byte of each of the
// room's `sample_rows` x `row_length` samples, row by row, `row_length` being at most
// MAX_ROW_LENGTH; `vertex_count` is their number. Run
// directly after the room's last texture coordinate, so that sample (n, j) is vertex and texture
// coordinate n * row_length + j - vertex_count. Only `options.clockwise` is read.
// `corner_rows` was zero-filled before its first use; every call overwrites its texts.
void write_room_faces(TextBuffer* geometry, CornerRows* corner_rows, const uint8_t* occupancy,
                      int row_length, int sample_rows, int vertex_count,
                      const TerrainOptions& options);
