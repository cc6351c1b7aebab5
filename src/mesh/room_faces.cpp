#include "room_faces.h"

#include <utility>

namespace {

// The corners of square (n, j): its row is the current n or the previous n - 1, its column the
// current j or the previous j - 1.
enum Corner { CC, CP, PC, PP };

struct Triangle {
    Corner corners[3];
};

// A fully occupied square is split along its diagonal from pp to cc, by winding:
// FULL_SQUARE[clockwise][k] is the k-th triangle.
constexpr Triangle FULL_SQUARE[2][2] = {
    {{{CC, PC, PP}}, {{PP, CP, CC}}},
    {{{PP, PC, CC}}, {{CC, CP, PP}}},
};

// A square with one empty corner gets the one triangle through the other three:
// ONE_EMPTY_CORNER[clockwise][empty corner].
constexpr Triangle ONE_EMPTY_CORNER[2][4] = {
    {{{PP, CP, PC}}, {{PP, CC, PC}}, {{PP, CP, CC}}, {{PC, CP, CC}}},
    {{{PP, PC, CP}}, {{PP, PC, CC}}, {{PP, CC, CP}}, {{PC, CC, CP}}},
};

// The corner texts " k/k" of sample row `row`: sample (row, j) is number
// row * row_length + j - vertex_count, for vertex and texture coordinate alike.
void format_corner_row(TextPiece* corners, int row, int row_length, int vertex_count)
{
    const int32_t first = row * row_length - vertex_count;
    for (int j = 0; j < row_length; ++j) {
        TextPiece& corner = corners[j];
        corner = TextPiece{};
        add_text(&corner, " ");
        add_integer(&corner, first + j);
        const std::string_view number(corner.text + 1, corner.length - 1);
        add_text(&corner, "/");
        add_text(&corner, number);
    }
}

void append_face(TextBuffer* geometry, const Triangle& triangle,
                 const TextPiece* const (&corners)[4])
{
    reserve_line(geometry);
    append_text(geometry, "f");
    for (Corner corner : triangle.corners) append_piece(geometry, *corners[corner]);
    append_text(geometry, "\n");
}

}  // namespace

void write_room_faces(TextBuffer* geometry, const uint8_t* occupancy, int row_length,
                      int sample_rows, int vertex_count, const TerrainOptions& options)
{
    const int winding = options.clockwise != 0 ? 1 : 0;
    // Every sample is a corner of up to four squares, in this row of squares and the next:
    // its text is formatted once, with its row, and kept while the next row needs it.
    TextPiece corner_rows[2][MAX_ROW_LENGTH];
    TextPiece* previous_corners = corner_rows[0];
    TextPiece* current_corners = corner_rows[1];
    if (sample_rows > 1) format_corner_row(previous_corners, 0, row_length, vertex_count);
    for (int n = 1; n < sample_rows; ++n) {
        format_corner_row(current_corners, n, row_length, vertex_count);
        const uint8_t* current_row = occupancy + n * row_length;
        const uint8_t* previous_row = current_row - row_length;
        for (int j = 1; j < row_length; ++j) {
            const bool occupied[4] = {current_row[j] != 0, current_row[j - 1] != 0,
                                      previous_row[j] != 0, previous_row[j - 1] != 0};
            const int count = occupied[CC] + occupied[CP] + occupied[PC] + occupied[PP];
            if (count < 3) continue;

            const TextPiece* const corners[4] = {&current_corners[j], &current_corners[j - 1],
                                                 &previous_corners[j], &previous_corners[j - 1]};
            if (count == 4) {
                append_face(geometry, FULL_SQUARE[winding][0], corners);
                append_face(geometry, FULL_SQUARE[winding][1], corners);
                continue;
            }
            int empty = CC;
            while (occupied[empty]) ++empty;
            append_face(geometry, ONE_EMPTY_CORNER[winding][empty], corners);
        }
        std::swap(previous_corners, current_corners);
    }
}
